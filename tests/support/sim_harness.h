// Test harness of the mixer simulator: starts it as a child process on loopback, talks to its
// console, and small UDP, TCP and serial-line clients built on the link's frame codec (the
// frames themselves from frames.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/protocol/ringbuf.h"
#include "tests/support/frames.h"

namespace simtest {

using bytes_t = std::vector<uint8_t>;

// Upper bound for anything the simulator is expected to do.
constexpr int WAIT_MS = 2000;

// The simulator as a child process. start() returns once it has printed "ready".
struct sim_process_t {
    int pid = -1;
    int to_child = -1;
    int from_child = -1;
    std::string out;  // console output not yet taken
    uint16_t udp_port = 0;
    uint16_t tcp_port = 0;
    std::string pty_path;

    sim_process_t() = default;
    sim_process_t(const sim_process_t &) = delete;
    sim_process_t &operator=(const sim_process_t &) = delete;
    ~sim_process_t();

    bool start(const std::vector<std::string> &args);
    // The next console line, frame traces included; nothing after the timeout.
    std::optional<std::string> line(int timeout_ms = WAIT_MS);
    // The next console line that is not a frame trace; nothing after the timeout.
    std::optional<std::string> answer_line(int timeout_ms = WAIT_MS);
    // Writes text to the console; false when the console is closed.
    bool send(const std::string &text);
    // Closes the console's input: the simulator meets the end of its input.
    void end_input();
    // Sends a console command and returns its answer line (frame traces skipped).
    std::string command(const std::string &cmd);
    // Waits for the process to end; its exit status, or -1 after the timeout.
    int wait_exit(int timeout_ms = WAIT_MS);
};

// Runs the simulator with args until it exits; its exit status and console output.
int run_sim(const std::vector<std::string> &args, std::string &output);

// A UDP client on 127.0.0.1 with a port of its own.
struct udp_client_t {
    int fd = -1;

    udp_client_t();
    udp_client_t(const udp_client_t &) = delete;
    udp_client_t &operator=(const udp_client_t &) = delete;
    ~udp_client_t();

    bool send_to(const bytes_t &datagram, uint16_t port, const char *addr = "127.0.0.1");
    // The next datagram, or nothing after the timeout.
    std::optional<bytes_t> recv(int timeout_ms = WAIT_MS);
    // Is a datagram waiting right now?
    bool pending();
};

// A byte-stream client (TCP or a serial line); frames are taken with the frame codec.
struct stream_client_t {
    int fd = -1;
    ringbuf_ptr ring;

    stream_client_t();
    stream_client_t(const stream_client_t &) = delete;
    stream_client_t &operator=(const stream_client_t &) = delete;
    ~stream_client_t();

    bool connect_tcp(uint16_t port);
    bool open_line(const std::string &path);
    bool send(const bytes_t &bytes);
    // The next valid frame, or nothing after the timeout.
    std::optional<bytes_t> recv(int timeout_ms = WAIT_MS);
    // The next valid frame of the given type; frames of other types are skipped.
    std::optional<bytes_t> recv_type(uint8_t type, int timeout_ms = WAIT_MS);
};

} // namespace simtest
