// Remote folder scanner: walks the folder tree of the USB disk in the mixer with two requests
// (enter folder, read item), one list record per answer, and reports every file to the player
// through the item_found callback and the end of the walk through scan_finished. It keeps only
// the folders still to be visited: the path from the root and the queued subfolders.
#pragma once

#include <cstdint>


constexpr int32_t MEDIA_SCAN_RETRIES = 10;         // unanswered requests repeated before giving up
constexpr uint32_t MEDIA_SCAN_ANSWER_MS = 2000;    // a request is repeated after longer without an answer
constexpr int32_t MEDIA_SCAN_NODE_LIMIT = 65536;   // folder nodes held at once

// Most folder nodes the scanner holds at once; making one more counts as out of memory.
// Fixed in the program; tests lower it.
extern int32_t media_scan_node_limit;

// Starts a walk at "ROOT"; only a warning while a scan runs.
void media_scan_start();
// Ends a running scan with MEDIA_SCAN_STOPPED; while idle it only empties the list ring.
void media_scan_stop();
// One step of the walk for the list record just parsed, or for the pacing after a folder's end.
void media_scan_step();
// The requests: read the item after `index` of the current folder; enter the current folder.
void media_scan_read_item(uint16_t index);
void media_scan_enter_folder();
// Frees the tree, empties the list ring and, when a scan was running, reports the finish code.
void media_scan_finish(int32_t code);
// Repeats an unanswered request and gives up after MEDIA_SCAN_RETRIES; false when the scan
// was finished (the media step stops there).
bool media_scan_watchdog(uint32_t now);
// Folder nodes alive now: 0 whenever no scan runs.
int32_t media_scan_node_count();
