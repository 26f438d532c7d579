// Child-process control and the loopback clients used by the simulator tests.
#include "tests/support/sim_harness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "app/protocol/frame.h"

namespace simtest {

namespace {

using clock_t_ = std::chrono::steady_clock;

// Never negative, because poll() takes a negative timeout as "wait forever". A deadline 5 ms in
// the past gives 0, so the caller still makes one last look without blocking.
int remaining_ms(clock_t_::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_t_::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool readable(int fd, int timeout_ms)
{
    pollfd p{fd, POLLIN, 0};
    // POLLHUP counts as readable: once the child has closed its end, the read that follows returns
    // 0 and the caller meets the end of file at once instead of waiting out its timeout.
    return poll(&p, 1, timeout_ms) > 0 && (p.revents & (POLLIN | POLLHUP));
}

int spawn(const std::vector<std::string> &args, int &to_child, int &from_child)
{
    int in_pipe[2];
    int out_pipe[2];
    if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        // Has the kernel kill the simulator when the test that forked it dies, so a crashed test
        // leaves none running. The setting outlasts execv.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(in_pipe[0], STDIN_FILENO);
        dup2(out_pipe[1], STDOUT_FILENO);
        close(in_pipe[0]);
        // If the child kept this write end, its own stdin would never reach end of file and
        // end_input() would have no effect.
        close(in_pipe[1]);
        close(out_pipe[0]);
        close(out_pipe[1]);
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(MIXER_SIM_EXE));
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(MIXER_SIM_EXE, argv.data());
        // _exit, not exit: the forked copy must not run the test's exit handlers or flush its
        // copied stdio buffers. A failed execv thus shows up as exit status 127.
        _exit(127);
    }
    close(in_pipe[0]);
    // The parent drops its copy of the child's output end; while one stayed open, line() would
    // never see the end of file that marks the simulator's exit.
    close(out_pipe[1]);
    to_child = in_pipe[1];
    from_child = out_pipe[0];
    return pid;
}

} // namespace

sim_process_t::~sim_process_t()
{
    // wait_exit() sets pid to -1 once it has reaped the child, so no signal goes to a number the
    // system may have given to another process. The wait after SIGTERM has no time limit.
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    if (to_child >= 0)
        close(to_child);
    if (from_child >= 0)
        close(from_child);
}

bool sim_process_t::start(const std::vector<std::string> &args)
{
    pid = spawn(args, to_child, from_child);
    if (pid <= 0)
        return false;
    // Takes the addresses announced before "ready": "udp 5000" sets udp_port to 5000, the 4
    // skipping the prefix. The timeout holds for each line, not for the whole start; silence or
    // the end of the console gives false.
    while (auto l = line()) {
        if (*l == "ready")
            return true;
        if (l->rfind("udp ", 0) == 0)
            udp_port = static_cast<uint16_t>(std::atoi(l->c_str() + 4));
        else if (l->rfind("tcp ", 0) == 0)
            tcp_port = static_cast<uint16_t>(std::atoi(l->c_str() + 4));
        else if (l->rfind("pty ", 0) == 0)
            pty_path = l->substr(4);
    }
    return false;
}

std::optional<std::string> sim_process_t::line(int timeout_ms)
{
    auto deadline = clock_t_::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Lines already buffered are handed out before the pipe is touched, even with a timeout of
        // 0. After a read of "udp 1\nrea" this returns "udp 1" and keeps "rea" until its newline
        // arrives; a last line without newline is never returned.
        size_t nl = out.find('\n');
        if (nl != std::string::npos) {
            std::string l = out.substr(0, nl);
            out.erase(0, nl + 1);
            return l;
        }
        if (!readable(from_child, remaining_ms(deadline)))
            return std::nullopt;
        char buf[512];
        ssize_t n = read(from_child, buf, sizeof buf);
        if (n <= 0)
            return std::nullopt;
        out.append(buf, static_cast<size_t>(n));
    }
}

bool sim_process_t::send(const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(to_child, text.data() + done, text.size() - done);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::optional<std::string> sim_process_t::answer_line(int timeout_ms)
{
    auto deadline = clock_t_::now() + std::chrono::milliseconds(timeout_ms);
    // One deadline covers all the skipped traces, so each of them shortens the time left for the
    // answer.
    while (auto l = line(remaining_ms(deadline))) {
        if (l->rfind("R: ", 0) != 0 && l->rfind("S: ", 0) != 0)
            return l;
    }
    return std::nullopt;
}

void sim_process_t::end_input()
{
    if (to_child >= 0)
        close(to_child);
    // Keeps the destructor from closing the number again, and makes a later send() fail, which
    // command() reports as "error: console closed".
    to_child = -1;
}

std::string sim_process_t::command(const std::string &cmd)
{
    if (!send(cmd + "\n"))
        return "error: console closed";
    // Takes the first line that is no trace, so an earlier line left unread would pass for this
    // command's answer.
    std::optional<std::string> l = answer_line();
    return l ? *l : "error: no answer";
}

int sim_process_t::wait_exit(int timeout_ms)
{
    auto deadline = clock_t_::now() + std::chrono::milliseconds(timeout_ms);
    // The console closes when the process ends, so waiting for its end of file bounds the wait.
    while (line(remaining_ms(deadline))) {
    }
    int status = 0;
    // line() returns nothing both on timeout and at end of file; time left means end of file, so
    // waitpid should return soon. On timeout pid is kept and the destructor still ends the
    // process. A death by signal also gives -1.
    if (remaining_ms(deadline) == 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int run_sim(const std::vector<std::string> &args, std::string &output)
{
    sim_process_t p;
    // Spawned directly instead of through start(), which would swallow the output up to "ready"
    // that belongs in the result here.
    p.pid = spawn(args, p.to_child, p.from_child);
    output.clear();
    while (auto l = p.line())
        output += *l + "\n";
    return p.wait_exit();
}

udp_client_t::udp_client_t()
{
    fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in addr is still 0, so the kernel picks a free one and clients do not collide.
    bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    int on = 1;
    // Without this option sendto() refuses a broadcast address.
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
}

udp_client_t::~udp_client_t()
{
    close(fd);
}

bool udp_client_t::send_to(const bytes_t &datagram, uint16_t port, const char *addr)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, addr, &to.sin_addr);
    return sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to) ==
           static_cast<ssize_t>(datagram.size());
}

std::optional<bytes_t> udp_client_t::recv(int timeout_ms)
{
    if (!readable(fd, timeout_ms))
        return std::nullopt;
    bytes_t buf(2048);
    ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
    // Only a negative count is a failure: an empty datagram is valid and comes back as an empty
    // vector.
    if (n < 0)
        return std::nullopt;
    buf.resize(static_cast<size_t>(n));
    return buf;
}

bool udp_client_t::pending()
{
    return readable(fd, 0);
}

stream_client_t::stream_client_t() : ring(ringbuf_create(4096, 0)) {}

stream_client_t::~stream_client_t()
{
    if (fd >= 0)
        close(fd);
}

bool stream_client_t::connect_tcp(uint16_t port)
{
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0;
}

bool stream_client_t::open_line(const std::string &path)
{
    fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    termios tio{};
    if (fd < 0 || tcgetattr(fd, &tio) != 0)
        return false;
    // Raw mode keeps the terminal layer from echoing, holding bytes back until a newline or
    // rewriting them (0x0D to 0x0A), which would break binary frames.
    cfmakeraw(&tio);
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

bool stream_client_t::send(const bytes_t &bytes)
{
    return write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

std::optional<bytes_t> stream_client_t::recv(int timeout_ms)
{
    auto deadline = clock_t_::now() + std::chrono::milliseconds(timeout_ms);
    std::array<uint8_t, FRAME_MAX_LEN> frame{};
    for (;;) {
        // The ring is tried before the descriptor, so a second frame from one read is returned by
        // the next call without waiting, and a partial frame stays there until its rest arrives.
        int32_t n = frame_extract(ring.get(), frame.data(), FRAME_MAX_LEN, 0);
        if (n > 0)
            return bytes_t(frame.begin(), frame.begin() + n);
        if (!readable(fd, remaining_ms(deadline)))
            return std::nullopt;
        std::array<uint8_t, 1024> buf{};
        ssize_t got = read(fd, buf.data(), buf.size());
        if (got <= 0 || !ringbuf_write(ring.get(), buf.data(), static_cast<int32_t>(got)))
            return std::nullopt;
    }
}

std::optional<bytes_t> stream_client_t::recv_type(uint8_t type, int timeout_ms)
{
    auto deadline = clock_t_::now() + std::chrono::milliseconds(timeout_ms);
    // Frames of other types are consumed, so a later recv() will not see them; they share the one
    // deadline.
    while (auto f = recv(remaining_ms(deadline))) {
        if (frame_type(*f) == type)
            return f;
    }
    return std::nullopt;
}

} // namespace simtest
