// The real executable as a child process of a test.
#include "tests/support/program.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using child_clock_t = std::chrono::steady_clock;

// How often a condition without a descriptor to wait on (a signal handler) is looked at.
constexpr int PROGRAM_LOOK_MS = 10;

} // namespace

// Moves the calling process into a new network namespace, whose loopback starts down and is
// brought up here. When the namespace is refused, the process stays in the network it had.
void program_own_network()
{
    if (unshare(CLONE_NEWNET) != 0)
        return;
    const int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock < 0)
        return;
    ifreq req{};
    std::snprintf(req.ifr_name, sizeof req.ifr_name, "lo");
    // The flags are read first so that IFF_UP is added to those already set.
    if (ioctl(sock, SIOCGIFFLAGS, &req) == 0) {
        req.ifr_flags = static_cast<short>(req.ifr_flags | IFF_UP);
        ioctl(sock, SIOCSIFFLAGS, &req);
    }
    close(sock);
}

// The loader reads these variables when a program starts, so they must be set before the exec.
void program_user()
{
    setenv("LD_PRELOAD", PROGRAM_USER_LIB, 1);
    // The sanitizers' runtime must otherwise come first of the libraries the program loads.
    const char *asan = std::getenv("ASAN_OPTIONS");
    // Options already set are kept, joined by a colon: "a=1" becomes
    // "a=1:verify_asan_link_order=0".
    const std::string options = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "verify_asan_link_order=0";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
}

void program_user_opening_scene_file()
{
    program_own_network();
    program_user();
    setenv("PROGRAM_USER_PLAN", "scene-file", 1);
}

bool program_on_x11()
{
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    const char *display = std::getenv("DISPLAY");
    return platform && std::string(platform) == "xcb" && display && *display;
}

bool program_private_lan()
{
    if (unshare(CLONE_NEWNET) != 0)
        return false;
    // The shell inherits the new namespace. The chain stops at the first command that fails, and
    // only a full run gives 0. Both ends of the veth pair are brought up, since lan0 has no
    // carrier while its peer is down.
    return std::system("ip link set lo up && ip link add lan0 type veth peer name lan0peer && "
                       "ip link set lan0peer up && ip addr add 10.77.0.1/24 brd 10.77.0.255 dev lan0 && "
                       "ip link set lan0 up") == 0;
}

namespace {

// The signals the process catches, from the SigCgt line of its status.
unsigned long long caught_signals(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigCgt:", 0) == 0)
            return std::strtoull(line.c_str() + 7, nullptr, 16);
    return 0;
}

int child_ms_left(child_clock_t::time_point end)
{
    // Never negative, because poll would take a negative timeout as no limit.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - child_clock_t::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

const char *program_ui_review_exe()
{
    return UI_REVIEW_EXE;
}

program_child_t::program_child_t(const std::vector<std::string> &args, const std::string &ini, program_setup_t setup,
                                 const char *exe)
{
    if (work_dir.path().empty())
        return;
    if (!ini.empty())
        std::ofstream(work_dir.path() + "/nativecfg.ini") << ini;
    std::vector<std::string> all{exe ? exe : VELLANTO_EXE};
    all.insert(all.end(), args.begin(), args.end());
    // The pointers lead into the strings of all, so all must be complete before they are taken.
    std::vector<char *> argv;
    for (std::string &a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::array<int, 2> fds{};
    // The exec closes both pipe ends in the program, while the copies dup2 makes for stdout and
    // stderr lack the flag and stay open.
    if (pipe2(fds.data(), O_CLOEXEC) != 0)
        return;
    pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        if (chdir(work_dir.path().c_str()) != 0)
            _exit(127);
        setenv("TMPDIR", work_dir.path().c_str(), 1);
        // What the program does on a write past the file-size limit is its own: an ignored
        // signal of the test process would be inherited across exec.
        std::signal(SIGXFSZ, SIG_DFL);
        // Runs in the child only, so changes to environment or network don't touch the test
        // process; what it prints lands in the pipe.
        if (setup)
            setup();
        execv(argv[0], argv.data());
        // Reached only when the exec failed; _exit leaves the exit handlers and stream buffers
        // copied from the test process alone.
        _exit(127);
    }
    // With this copy left open, the reader would never see the end of the output.
    close(fds[1]);
    out_fd = fds[0];
}

program_child_t::~program_child_t()
{
    // A child already reaped is left alone, since its pid may belong to another process by now.
    if (pid > 0 && !ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    if (out_fd >= 0)
        close(out_fd);
}

// Makes at most one read of up to 4096 bytes, so callers loop. From the end of the output on,
// out_fd is -1, which tells them nothing more will come.
void program_child_t::read_output(int timeout_ms)
{
    if (out_fd < 0)
        return;
    pollfd p{out_fd, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0)
        return;
    std::array<char, 4096> buf{};
    const ssize_t n = read(out_fd, buf.data(), buf.size());
    if (n > 0) {
        out.append(buf.data(), static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
        close(out_fd);
        out_fd = -1;
    }
}

bool program_child_t::wait_for_output(const std::string &text, int limit_ms, int times)
{
    const auto end = child_clock_t::now() + std::chrono::milliseconds(limit_ms);
    const auto seen = [&] {
        int n = 0;
        // Searches everything collected since the start, so text that came before the call counts
        // too. Stepping by one counts overlaps: "aa" is found twice in "aaa".
        for (size_t at = out.find(text); at != std::string::npos && n < times; at = out.find(text, at + 1))
            ++n;
        return n >= times;
    };
    while (!seen()) {
        if (out_fd < 0 || child_clock_t::now() >= end)
            return false;
        read_output(child_ms_left(end));
    }
    return true;
}

bool program_child_t::wait_for_handler(int signo, int limit_ms)
{
    const auto end = child_clock_t::now() + std::chrono::milliseconds(limit_ms);
    // Signal 1 is bit 0 of the mask, so SIGTERM (15) is bit 14, 0x4000.
    const unsigned long long bit = 1ULL << (signo - 1);
    while (!(caught_signals(pid) & bit)) {
        if (!running() || child_clock_t::now() >= end)
            return false;
        pause_ms(PROGRAM_LOOK_MS);
    }
    return true;
}

void program_child_t::signal(int signo)
{
    if (running())
        kill(pid, signo);
}

int program_child_t::wait_exit(int limit_ms)
{
    const auto end = child_clock_t::now() + std::chrono::milliseconds(limit_ms);
    // Each pause also empties the pipe; a child printing more than it holds would otherwise block
    // and not exit.
    while (running()) {
        if (child_clock_t::now() >= end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ended = true;
            return PROGRAM_STUCK;
        }
        pause_ms(PROGRAM_LOOK_MS);
    }
    // Output written just before the exit may still be in the pipe. The deadline holds here too,
    // as a process the child started can keep the write end open.
    while (out_fd >= 0 && child_clock_t::now() < end)
        read_output(child_ms_left(end));
    if (pid <= 0)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool program_child_t::running()
{
    if (pid <= 0 || ended)
        return false;
    // A child can be reaped only once, so ended records it and status keeps the result for
    // wait_exit.
    if (waitpid(pid, &status, WNOHANG) == pid)
        ended = true;
    return !ended;
}

// Collects output for up to ms (less when some arrives).
void program_child_t::pause_ms(int ms)
{
    // Once the pipe is closed read_output returns at once, and without the sleep the waiting loops
    // would spin.
    if (out_fd >= 0)
        read_output(ms);
    else
        usleep(static_cast<useconds_t>(ms) * 1000);
}
