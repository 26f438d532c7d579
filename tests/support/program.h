// The real executable as a child process of a test: started in a fresh working directory (also
// its TMPDIR), its output collected, and waited on for things it shows (a console line, a
// signal handler in place) instead of for a fixed time.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "tests/support/temp_dir.h"

// Generous upper bounds: reached only when the program is stuck, never on a slow machine.
constexpr int PROGRAM_START_LIMIT_MS = 60000;
constexpr int PROGRAM_EXIT_LIMIT_MS = 60000;
// What program_child_t::wait_exit returns when the program did not end in time (it is killed).
constexpr int PROGRAM_STUCK = -2;

// Runs in the child, in the working directory, just before the program starts.
using program_setup_t = void (*)();

// A setup: the program runs in a network namespace of its own holding only loopback, so that
// nothing of the other tests answers or holds its ports (left out where namespaces are not
// available).
void program_own_network();

// A setup: the program gets a user (tests/support/program_user.cpp, loaded into it) who taps the
// first mixer of the device list and "Connect", printing "program user: tapped Connect", and
// who closes the window on SIGUSR1 ("program user: closing the window").
void program_user();

// A setup: the program runs in a network namespace of its own (program_own_network) and gets the
// same user, who works offline ("Demo"), goes to the scene page, chooses scene 1 and IMPORT and
// prints "program user: the scene-file dialog is open" once it is; on SIGUSR1 it closes the window,
// on an X server as the window manager does ("program user: closing the window as the window
// manager does").
void program_user_opening_scene_file();

// True when the tests run on an X server (the ...OnX11 cases, under Xvfb): the program started
// from them shows its window there.
bool program_on_x11();

// Moves the calling test process (and what it starts from now on: the simulator, the program)
// into a network namespace of its own with loopback and the test adapter lan0, 10.77.0.1/24, the
// only adapter a broadcast leaves by; false when no namespace could be made or set up.
bool program_private_lan();

// The review tool (tools/ui_review), for program_child_t's exe.
const char *program_ui_review_exe();

class program_child_t {
public:
    // Writes nativecfg.ini with ini into the working directory first when ini is not empty. exe
    // is the executable to run, the program when it is null.
    explicit program_child_t(const std::vector<std::string> &args, const std::string &ini = "",
                             program_setup_t setup = nullptr, const char *exe = nullptr);
    ~program_child_t();
    program_child_t(const program_child_t &) = delete;
    program_child_t &operator=(const program_child_t &) = delete;

    // True once the output holds text (times times); false when the program ended or limit_ms
    // passed first.
    bool wait_for_output(const std::string &text, int limit_ms = PROGRAM_START_LIMIT_MS, int times = 1);
    // True once the program catches the signal (its handler is installed).
    bool wait_for_handler(int signo, int limit_ms = PROGRAM_START_LIMIT_MS);
    void signal(int signo);
    // The exit code; -1 when a signal ended it; PROGRAM_STUCK (and killed) after limit_ms.
    int wait_exit(int limit_ms = PROGRAM_EXIT_LIMIT_MS);

    const std::string &output() const { return out; }
    const std::string &dir() const { return work_dir.path(); }

private:
    void read_output(int timeout_ms);
    bool running();
    void pause_ms(int ms);

    temp_dir_t work_dir{"vellanto-program"};
    std::string out;
    pid_t pid = -1;
    int out_fd = -1;
    int status = -1;
    bool ended = false;
};
