// One reset of the core's global state for test fixtures: nothing pending to read or write, the
// reply handlers and the link watchdog as before their first run, and every record through which
// the core tells the screen back to its no-op defaults; and the writes the core holds, as tests
// read them.
#pragma once

#include <cstdint>
#include <vector>

void core_reset();

// Every id marked for writing, in id order.
std::vector<uint16_t> core_pending_writes();
