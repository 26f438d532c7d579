// One reset of the core's global state for test fixtures: nothing pending to read or write, the
// link watchdog as before its first run, and every record through which the core tells the
// screen back to its no-op defaults.
#pragma once

void core_reset();
