// Scene export and import: the two state machines that move one scene between the mixer and
// the transfer buffers block by block, and the scene file's JSON document built from and
// read into those buffers. Nothing of a transfer reaches a locked mixer: neither machine
// starts while the lock screen is up (an imported file's text taken then is dropped), and one
// under way stops at its next step once the lock comes, before it sends anything more, its busy
// overlay hidden; each is told by a toast and a console line.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <string>

#include "platform/linux/scnfile.h"

constexpr uint32_t SCENE_XFER_STEP_MS = 10;
constexpr uint16_t SCENE_XFER_BLOCK = 60;
constexpr uint32_t SCENE_XFER_TIMEOUT_MS = 3000;
constexpr uint32_t SCENE_XFER_RESEND_MS = 100;
constexpr uint32_t SCENE_XFER_COMMIT_RESEND_MS = 500;
constexpr uint32_t SCENE_XFER_SEND_NOW_MS = 200;
constexpr uint32_t SCENE_XFER_TOAST_MS = 2000;
constexpr uint32_t SCENE_XFER_WRONG_FILE_MS = 1500;
constexpr int32_t SCENE_XFER_RECORD_LEN = 8;
constexpr int32_t SCENE_XFER_DATA_LEN = 3413 * SCENE_XFER_RECORD_LEN;
constexpr int32_t SCENE_XFER_ID_TEXT_MAX = 15;

// Export states.
enum scene_export_state_t : int32_t {
    SCENE_EXPORT_FINISH = 0,
    SCENE_EXPORT_VALUES = 1,
    SCENE_EXPORT_TEXTS = 2,
    SCENE_EXPORT_NAME = 3,
    SCENE_EXPORT_SUCCESS = 4,
    SCENE_EXPORT_FAILURE = 5,
};
// Import states.
enum scene_import_state_t : int32_t {
    SCENE_IMPORT_FINISH = 0,
    SCENE_IMPORT_VALUES = 1,
    SCENE_IMPORT_TEXTS = 2,
    SCENE_IMPORT_NAME = 3,
    SCENE_IMPORT_COMMIT = 4,
    SCENE_IMPORT_SUCCESS = 5,
    SCENE_IMPORT_FAILURE = 6,
};

// The transfer of one scene between the mixer and a scene file; the scene page holds one.
struct scene_xfer_t {
    QWidget *page;                 // the page the step timers belong to
    QPointer<QTimer> export_timer; // 10 ms export step; NULL while no export runs
    QPointer<QTimer> import_timer; // 10 ms import step; NULL while no import runs
    int32_t export_state;
    int32_t import_state;
    uint8_t scene;                 // scene (1-12) of the running export or import
    uint16_t block_start;
    uint32_t block_size;
    uint8_t text_index;
};

// Outcome of reading a scene document.
enum scene_doc_result_t : int32_t {
    SCENE_DOC_OK = 0,
    SCENE_DOC_NOT_JSON = 1,     // "WRONG SCENE FILE!"
    SCENE_DOC_BAD = 2,          // "IMPORT FAIL!"
    SCENE_DOC_WRONG_DEVICE = 3, // "WRONG DEVICE CODE!"
};

// The printed document of the transfer buffers for scene (code, type, magic, one scene).
std::string scene_xfer_doc_build(uint8_t scene);
// Checks a document and, when it is good, fills the transfer buffers from its first scene.
// Nothing is changed for a bad document.
scene_doc_result_t scene_xfer_doc_load(const char *text);

// True while an export or an import runs.
bool scene_xfer_running(const scene_xfer_t *rec);
// Starts the export of rec->scene; false (nothing done) while a transfer runs, and false, told,
// while the mixer is locked.
bool set_scene_export_start(scene_xfer_t *rec);
// Starts writing the transfer buffers into rec->scene; false, told, while the mixer is locked.
bool set_scene_import_start(scene_xfer_t *rec);
// The 10 ms steps of the two machines. While the mixer is locked a step stops a transfer that
// would still send (or open the save dialog) instead: "EXPORT SCENE STOPPED: MIXER LOCKED!" or
// "IMPORT SCENE STOPPED: MIXER LOCKED!" in red for SCENE_XFER_TOAST_MS below the lock screen's
// controls, and a console line.
void set_scene_export_step(scene_xfer_t *rec);
void set_scene_import_step(scene_xfer_t *rec);
// The 20 ms check for an imported file's text.
void set_scene_import_poll(scene_xfer_t *rec);
// Shows how a scene-file transfer ended (the handler of the scene-file dialogs): "EXPORT SCENE
// SUCCESS!" in green, "EXPORT SCENE FAIL!" and "IMPORT SCENE FAIL!" in red for
// SCENE_XFER_TOAST_MS, "WRONG SCENE FILE!" in red for SCENE_XFER_WRONG_FILE_MS with input
// blocked; an imported text is left to the import poll.
void scene_xfer_file_outcome(scnfile_outcome_t outcome);
