// One reset of the core's global state for test fixtures: nothing pending to read or write, the
// reply handlers and the link watchdog as before their first run, and every record through which
// the core tells the screen back to its no-op defaults.
#pragma once

void core_reset();
