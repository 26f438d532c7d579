// The simulator's links: a UDP socket, a TCP listener with its clients, and a serial line (a
// device or a pseudo-terminal it creates). Like a mixer, it serves several programs at once:
// received frames are answered to the program that sent them, a write is pushed to the others,
// and its own pushes go to all. The front panel belongs to one program: the first one still
// there that sent more than identity requests and heartbeats; while none has, panel events go to
// all. A UDP program whose datagrams the network reports undeliverable (its port closed) is gone,
// as a TCP client that disconnects. Bytes pass the injected faults in both directions; stream
// bytes it sends may go out in pieces at a pace.
#pragma once

#include <netinet/in.h>
#include <poll.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/protocol/ringbuf.h"
#include "tools/mixer_sim/sim_fault.h"
#include "tools/mixer_sim/sim_proto.h"

struct sim_t;

// An owned file descriptor, closed when the owner goes.
struct sim_fd_t {
    int fd = -1;

    sim_fd_t() = default;
    explicit sim_fd_t(int f) : fd(f) {}
    sim_fd_t(const sim_fd_t &) = delete;
    sim_fd_t &operator=(const sim_fd_t &) = delete;
    sim_fd_t(sim_fd_t &&other) noexcept;
    sim_fd_t &operator=(sim_fd_t &&other) noexcept;
    ~sim_fd_t();
    void reset(int f = -1);
};

enum sim_link_kind_t : uint8_t {
    SIM_LINK_UDP = 0,
    SIM_LINK_TCP = 1,
    SIM_LINK_SERIAL = 2,
};

// Programs a UDP link serves at most; a new one replaces the one heard from longest ago.
constexpr size_t SIM_UDP_PEERS_MAX = 8;

// A program a UDP link serves.
struct sim_peer_t {
    sockaddr_in addr{};
    uint64_t panel_claim = 0;  // its place in the line for the front panel (0: not in it)
};

struct sim_link_t {
    sim_link_kind_t kind = SIM_LINK_UDP;
    sim_fd_t io;         // UDP socket, an accepted TCP client, the serial line or pty master
    sim_fd_t listener;   // TCP: the listening socket (its link carries no bytes itself)
    sim_fd_t slave;      // pty: the slave end, held so the line stays usable between programs
    // UDP: the senders of frames other than identity requests, the one heard from last at the end.
    std::vector<sim_peer_t> peers;
    uint64_t panel_claim = 0;  // stream: its program's place in the line for the front panel
    ringbuf_ptr ring;    // bytes received and not yet parsed
    uint32_t paced_until = 0;  // stream: when its last paced piece leaves
    std::vector<uint8_t> unsent;  // stream: bytes the line could not take yet, written first
};

// A UDP program the network reported gone, whose waiting frames are still to be dropped.
struct sim_gone_t {
    size_t link = 0;
    sockaddr_in addr{};
};

// Stream bytes sent in pieces: `bytes` at a time, `gap_ms` apart (0: each piece written on its
// own at once); bytes 0: whole frames.
struct sim_pace_t {
    uint32_t bytes = 0;
    uint32_t gap_ms = 0;
};

// Bytes held back by an injected delay.
struct sim_delayed_t {
    uint32_t due = 0;
    size_t link = 0;
    sim_dir_t dir = SIM_DIR_OUT;
    sockaddr_in addr{};
    std::vector<uint8_t> bytes;
    bool piece = false;  // a paced piece: written as it is when due
};

// Each opener prints nothing; on failure it returns false with a reason in err.
bool sim_transport_open_udp(sim_t &sim, const std::string &bind_addr, uint16_t port, uint16_t &bound, std::string &err);
bool sim_transport_open_tcp(sim_t &sim, const std::string &bind_addr, uint16_t port, uint16_t &bound, std::string &err);
bool sim_transport_open_pty(sim_t &sim, std::string &path, std::string &err);
bool sim_transport_open_serial(sim_t &sim, const std::string &device, int32_t baud, std::string &err);

// The descriptors to wait on, one entry per link first (fd -1 when the link waits for nothing).
void sim_transport_poll_fds(const sim_t &sim, std::vector<pollfd> &fds);
// Serves the links whose entries of fds (as filled above) are ready.
void sim_transport_service(sim_t &sim, const std::vector<pollfd> &fds);
// Runs what is due at tick now: delayed bytes, late answers, pushes sent again, the push rate
// and the serial heartbeat poll.
void sim_transport_timers(sim_t &sim, uint32_t now);
// Milliseconds until the next timer is due (at most 1000).
int sim_transport_timeout(const sim_t &sim, uint32_t now);

// Sends frames on its own to every program it serves; nothing while silent.
void sim_transport_push(sim_t &sim, const std::vector<sim_frame_t> &frames);
// Sends a front-panel event frame to the program the panel belongs to (to all while it belongs
// to none); nothing while silent.
void sim_transport_panel_event(sim_t &sim, const sim_frame_t &frame);
