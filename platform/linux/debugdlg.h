// The start-up dialog of debug mode: chooses the serial port and baud rate of the serial link
// and switches the diagnostic options for this run only. OK writes the choices into the
// option flags and start-up goes on; Cancel or closing the dialog ends the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t DEBUGDLG_WIDTH = 560;
constexpr int32_t DEBUGDLG_HEIGHT = 350;
constexpr int32_t DEBUGDLG_FONT_PX = 16;
constexpr int32_t DEBUGDLG_BAUD_MAX_CHARS = 11;

// Control ids; each control's object name is "debugdlg_" followed by its id.
enum debugdlg_id_t : int32_t {
    DEBUGDLG_ID_PORT = 101,       // editable list of serial devices
    DEBUGDLG_ID_BAUD = 102,       // editable list of baud rates
    DEBUGDLG_ID_OK = 103,
    DEBUGDLG_ID_CANCEL = 104,
    DEBUGDLG_ID_BOX_FIRST = 105,  // the nine option boxes, 105 .. 113, top to bottom
    DEBUGDLG_ID_BOX_LAST = 113,
};

// Where the serial devices are found: device nodes and the kernel's tty descriptions.
constexpr const char *DEBUGDLG_DEV_DIR = "/dev";
constexpr const char *DEBUGDLG_SYS_TTY_DIR = "/sys/class/tty";

// Runs the dialog: 1 when OK was pressed, 0 when it was cancelled or closed, -1 when it could
// not be shown (no application object).
int32_t debugdlg_run();

// The serial devices present, as full paths: USB adapters (ttyUSB*), modem-class USB devices
// (ttyACM*) and the built-in ports (ttyS*) whose kernel description names a real UART, each
// kind in numeric order. Pseudo-terminals are not listed.
std::vector<std::string> debugdlg_serial_ports(const char *dev_dir, const char *sys_tty_dir);
