// Sockets, the serial line and the pseudo-terminal of the simulator, with the fault stage on
// every unit received and every frame sent. Everything runs on one thread around poll().
#include "tools/mixer_sim/sim_transport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/errqueue.h>
#include <netinet/ip_icmp.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "app/base/trace.h"
#include "app/protocol/frame.h"
#include "app/protocol/link.h"
#include "app/protocol/util.h"
#include "platform/linux/posix/serial.h"
#include "tools/mixer_sim/sim.h"

// The rate the pseudo-terminal's own side is set to; a pseudo-terminal passes bytes at any rate.
constexpr int32_t SIM_PTY_BAUD = 115200;

sim_fd_t::sim_fd_t(sim_fd_t &&other) noexcept : fd(other.fd)
{
    other.fd = -1;
}

sim_fd_t &sim_fd_t::operator=(sim_fd_t &&other) noexcept
{
    if (this != &other) {
        reset(other.fd);
        other.fd = -1;
    }
    return *this;
}

sim_fd_t::~sim_fd_t()
{
    reset();
}

void sim_fd_t::reset(int f)
{
    if (fd >= 0)
        close(fd);
    fd = f;
}

namespace {

constexpr int32_t SIM_RING_SIZE = 4096;
constexpr size_t SIM_RX_CHUNK = 2048;
constexpr int32_t SIM_UDP_BURST = 64;  // datagrams taken per wake-up at most
constexpr int SIM_MAX_WAIT_MS = 1000;
// Bytes a stream keeps for a line that takes nothing; beyond them they are lost, as on a real line.
constexpr size_t SIM_UNSENT_MAX = 4 * 1024 * 1024;

bool sim_due(uint32_t now, uint32_t due)
{
    return static_cast<int32_t>(now - due) >= 0;
}

std::string sim_errno_text(const char *what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

bool sim_set_nonblocking(int fd)
{
    int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool sim_parse_addr(const std::string &text, uint16_t port, sockaddr_in &addr)
{
    addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    return inet_pton(AF_INET, text.c_str(), &addr.sin_addr) == 1;
}

bool sim_bind_socket(int type, const std::string &bind_addr, uint16_t port, sim_fd_t &out, uint16_t &bound, std::string &err)
{
    sockaddr_in addr{};
    if (!sim_parse_addr(bind_addr, port, addr)) {
        err = "bad address " + bind_addr;
        return false;
    }
    sim_fd_t sock(socket(AF_INET, type, 0));
    if (sock.fd < 0) {
        err = sim_errno_text("socket");
        return false;
    }
    int on = 1;
    setsockopt(sock.fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(sock.fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
        err = sim_errno_text("bind");
        return false;
    }
    socklen_t len = sizeof addr;
    getsockname(sock.fd, reinterpret_cast<sockaddr *>(&addr), &len);
    bound = ntohs(addr.sin_port);
    if (!sim_set_nonblocking(sock.fd)) {
        err = sim_errno_text("fcntl");
        return false;
    }
    out = std::move(sock);
    return true;
}

sim_link_t &sim_link_add(sim_t &sim, sim_link_kind_t kind)
{
    sim_link_t &link = sim.links.emplace_back();
    link.kind = kind;
    link.ring = ringbuf_create(SIM_RING_SIZE, 0);
    return link;
}

bool sim_same_peer(const sockaddr_in &a, const sockaddr_in &b)
{
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// The errors the network reported for datagrams sent (a closed port, an unreachable host): the
// program at that address is gone. It is served no more at once; what waits for it is dropped at
// the next safe point (sim_drop_gone), as this may run while those lists are being walked.
void sim_udp_take_errors(sim_t &sim, size_t li)
{
    sim_link_t &link = sim.links[li];
    for (;;) {
        sockaddr_in offender{};
        std::array<uint8_t, 64> data{};
        std::array<uint8_t, 256> control{};
        iovec io{data.data(), data.size()};
        msghdr msg{};
        msg.msg_name = &offender;
        msg.msg_namelen = sizeof offender;
        msg.msg_iov = &io;
        msg.msg_iovlen = 1;
        msg.msg_control = control.data();
        msg.msg_controllen = control.size();
        if (recvmsg(link.io.fd, &msg, MSG_ERRQUEUE | MSG_DONTWAIT) < 0)
            return;
        for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level != SOL_IP || c->cmsg_type != IP_RECVERR)
                continue;
            sock_extended_err err{};
            std::memcpy(&err, CMSG_DATA(c), sizeof err);
            if (err.ee_origin != SO_EE_ORIGIN_ICMP || err.ee_type != ICMP_DEST_UNREACH)
                continue;
            std::erase_if(link.peers, [&](const sim_peer_t &p) { return sim_same_peer(p.addr, offender); });
            sim.gone.push_back({li, offender});
        }
    }
}

// Writes what a stream kept for its line, as far as the line takes it now.
void sim_flush(sim_t &sim, sim_link_t &link)
{
    size_t done = 0;
    while (link.io.fd >= 0 && done < link.unsent.size()) {
        const uint8_t *at = link.unsent.data() + done;
        const size_t left = link.unsent.size() - done;
        const ssize_t n = link.kind == SIM_LINK_TCP ? send(link.io.fd, at, left, MSG_NOSIGNAL | MSG_DONTWAIT)
                                                    : write(link.io.fd, at, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    sim.counters.tx_bytes += done;
    link.unsent.erase(link.unsent.begin(), link.unsent.begin() + static_cast<long>(done));
}

// Puts bytes on the wire now; a stream keeps what its line cannot take yet and writes it, in
// order, once the line has room.
void sim_write_now(sim_t &sim, size_t li, const sockaddr_in &to, const std::vector<uint8_t> &bytes)
{
    sim_link_t &link = sim.links[li];
    if (link.io.fd < 0 || bytes.empty())
        return;
    if (sim.verbose)
        trace_hex("S: ", bytes.data(), static_cast<int32_t>(bytes.size()));
    if (link.kind != SIM_LINK_UDP) {
        if (link.unsent.size() + bytes.size() > SIM_UNSENT_MAX)
            return;
        link.unsent.insert(link.unsent.end(), bytes.begin(), bytes.end());
        ++sim.counters.tx_frames;
        sim_flush(sim, link);
        return;
    }
    auto send_udp = [&] {
        return sendto(link.io.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    };
    ssize_t n = send_udp();
    // An error reported for an earlier datagram fails this send: take it, and send again.
    if (n < 0) {
        sim_udp_take_errors(sim, li);
        n = send_udp();
    }
    if (n > 0) {
        ++sim.counters.tx_frames;
        sim.counters.tx_bytes += static_cast<uint64_t>(n);
    }
}

void sim_on_frame(sim_t &sim, size_t li, const uint8_t *frame, int32_t length, const sockaddr_in &from);
void sim_send(sim_t &sim, size_t li, const sockaddr_in &to, const sim_frame_t &frame);

bool sim_stream(const sim_link_t &link)
{
    return link.kind != SIM_LINK_UDP;
}

// Puts bytes on the wire: at once, or on a stream in pieces at the pace set.
void sim_write_paced(sim_t &sim, size_t li, const sockaddr_in &to, const std::vector<uint8_t> &bytes)
{
    sim_link_t &link = sim.links[li];
    if (!sim_stream(link) || sim.pace.bytes == 0) {
        sim_write_now(sim, li, to, bytes);
        return;
    }
    const uint32_t now = plat_tick_ms();
    if (static_cast<int32_t>(link.paced_until - now) < 0)
        link.paced_until = now;
    for (size_t at = 0; at < bytes.size(); at += sim.pace.bytes) {
        const size_t n = std::min<size_t>(sim.pace.bytes, bytes.size() - at);
        std::vector<uint8_t> piece(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + n));
        if (link.paced_until == now && sim.pace.gap_ms == 0)
            sim_write_now(sim, li, to, piece);
        else
            sim.delayed.push_back({link.paced_until, li, SIM_DIR_OUT, to, std::move(piece), true});
        link.paced_until += sim.pace.gap_ms;
    }
}

// A UDP program heard from: it is served from now on, the most recent at the end. A frame that
// claims the panel puts it in the line for the panel, once.
void sim_note_peer(sim_t &sim, sim_link_t &link, const sockaddr_in &from, bool claims_panel)
{
    sim_peer_t peer{from, 0};
    auto known = std::find_if(link.peers.begin(), link.peers.end(), [&](const sim_peer_t &p) { return sim_same_peer(p.addr, from); });
    if (known != link.peers.end()) {
        peer = *known;
        link.peers.erase(known);
    } else if (link.peers.size() >= SIM_UDP_PEERS_MAX) {
        link.peers.erase(link.peers.begin());
    }
    if (claims_panel && peer.panel_claim == 0)
        peer.panel_claim = sim.next_panel_claim++;
    link.peers.push_back(peer);
}

// The programs a link serves now: its UDP peers, or the one program of a stream link (address all
// zero) while it is there.
std::vector<sockaddr_in> sim_served(const sim_t &sim, size_t li)
{
    const sim_link_t &link = sim.links[li];
    std::vector<sockaddr_in> out;
    if (link.kind == SIM_LINK_UDP) {
        for (const sim_peer_t &p : link.peers)
            out.push_back(p.addr);
    } else if (link.io.fd >= 0) {
        out.push_back(sockaddr_in{});
    }
    return out;
}

bool sim_serves(const sim_t &sim, size_t li, const sockaddr_in &addr)
{
    const sim_link_t &link = sim.links[li];
    if (link.kind != SIM_LINK_UDP)
        return link.io.fd >= 0;
    return std::any_of(link.peers.begin(), link.peers.end(), [&](const sim_peer_t &p) { return sim_same_peer(p.addr, addr); });
}

// Sends frames to one program; a pushed change is sent again until the program echoes it back.
void sim_send_to(sim_t &sim, size_t li, const sockaddr_in &addr, const std::vector<sim_frame_t> &frames)
{
    for (const sim_frame_t &f : frames) {
        if (!sim_serves(sim, li, addr))
            return;  // it went away meanwhile
        ++sim.counters.pushes_sent;
        sim_send(sim, li, addr, f);
        if (f[2] == MSG_PARAM_PUSH && sim_serves(sim, li, addr))
            sim_push_wait(sim.pushes, li, addr, f, plat_tick_ms());
    }
}

// Sends frames to every program served, but the one at (except_link, except_addr) when given.
void sim_send_to_all(sim_t &sim, const std::vector<sim_frame_t> &frames, size_t except_link, const sockaddr_in *except_addr)
{
    for (size_t li = 0; li < sim.links.size(); ++li)
        for (const sockaddr_in &addr : sim_served(sim, li))
            if (!(except_addr && li == except_link && sim_same_peer(addr, *except_addr)))
                sim_send_to(sim, li, addr, frames);
}

// Drops what waits for the programs gone: pushes, held-back bytes and late answers.
void sim_drop_gone(sim_t &sim)
{
    for (const sim_gone_t &g : sim.gone) {
        std::erase_if(sim.pushes, [&](const sim_push_pending_t &p) { return sim_push_same_program(p.link, p.addr, g.link, g.addr); });
        std::erase_if(sim.delayed, [&](const sim_delayed_t &d) {
            return d.dir == SIM_DIR_OUT && sim_push_same_program(d.link, d.addr, g.link, g.addr);
        });
        sim_late_drop_if(sim.late, [&](const sim_late_answer_t &a) { return sim_push_same_program(a.link, a.addr, g.link, g.addr); });
    }
    sim.gone.clear();
}

// Parses a unit of received bytes into frames; a datagram is parsed on its own.
void sim_feed(sim_t &sim, size_t li, const std::vector<uint8_t> &bytes, const sockaddr_in &from)
{
    ringbuf_t *ring = sim.links[li].ring.get();
    if (sim.links[li].kind == SIM_LINK_UDP)
        ringbuf_clear(ring);
    const int32_t n = static_cast<int32_t>(std::min(bytes.size(), static_cast<size_t>(SIM_RING_SIZE)));
    if (!ringbuf_write(ring, bytes.data(), n)) {
        ringbuf_clear(ring);
        ringbuf_write(ring, bytes.data(), n);
    }
    std::array<uint8_t, FRAME_MAX_LEN> frame{};
    for (int32_t scan = 0; scan <= 1; ++scan) {
        if (scan && ringbuf_count(ring) == 0)
            break;
        int32_t len;
        while ((len = frame_extract(ring, frame.data(), FRAME_MAX_LEN, scan)) != 0) {
            if (len > 0)
                sim_on_frame(sim, li, frame.data(), len, from);
        }
    }
}

// A frame to send, through the outgoing faults.
void sim_send(sim_t &sim, size_t li, const sockaddr_in &to, const sim_frame_t &frame)
{
    const sim_fault_plan_t plan = sim_fault_plan(sim.faults[SIM_DIR_OUT], sim.rng, static_cast<int32_t>(frame.size()));
    if (plan.drop) {
        ++sim.counters.dropped_out;
        return;
    }
    std::vector<uint8_t> bytes = frame;
    if (plan.corrupt_at >= 0)
        bytes[static_cast<size_t>(plan.corrupt_at)] ^= plan.corrupt_xor;
    sim.counters.duplicated_out += static_cast<uint64_t>(plan.copies - 1);
    for (int32_t c = 0; c < plan.copies; ++c) {
        const uint32_t delay = c == 0 ? plan.delay_ms : plan.dup_delay_ms;
        if (delay > 0)
            sim.delayed.push_back({plat_tick_ms() + delay, li, SIM_DIR_OUT, to, bytes});
        else
            sim_write_paced(sim, li, to, bytes);
    }
}

// A unit received (a datagram or a chunk of a stream), through the incoming faults.
void sim_receive(sim_t &sim, size_t li, std::vector<uint8_t> bytes, const sockaddr_in &from)
{
    const sim_fault_plan_t plan = sim_fault_plan(sim.faults[SIM_DIR_IN], sim.rng, static_cast<int32_t>(bytes.size()));
    if (plan.drop) {
        ++sim.counters.dropped_in;
        return;
    }
    if (plan.corrupt_at >= 0)
        bytes[static_cast<size_t>(plan.corrupt_at)] ^= plan.corrupt_xor;
    sim.counters.duplicated_in += static_cast<uint64_t>(plan.copies - 1);
    for (int32_t c = 0; c < plan.copies; ++c) {
        const uint32_t delay = c == 0 ? plan.delay_ms : plan.dup_delay_ms;
        if (delay > 0)
            sim.delayed.push_back({plat_tick_ms() + delay, li, SIM_DIR_IN, from, bytes});
        else
            sim_feed(sim, li, bytes, from);
    }
}

void sim_on_frame(sim_t &sim, size_t li, const uint8_t *frame, int32_t length, const sockaddr_in &from)
{
    if (sim.verbose)
        trace_hex("R: ", frame, length);
    ++sim.counters.rx_frames;
    if (sim.silent)
        return;
    sim_link_t &link = sim.links[li];
    if (link.kind == SIM_LINK_SERIAL && length == static_cast<int32_t>(MSG_HEARTBEAT_REPLY.size()) &&
        std::equal(MSG_HEARTBEAT_REPLY.begin(), MSG_HEARTBEAT_REPLY.end(), frame)) {
        ++sim.counters.heartbeats_answered;
        return;
    }
    // Identity requests (the device list's search) make no program served; heartbeats (the
    // start-up probe for a local engine) make none the panel's.
    if (frame[2] != MSG_DEVICE_INFO) {
        const bool heartbeat = length == static_cast<int32_t>(LINK_HEARTBEAT.size()) &&
                               std::equal(LINK_HEARTBEAT.begin(), LINK_HEARTBEAT.end(), frame);
        if (link.kind == SIM_LINK_UDP)
            sim_note_peer(sim, link, from, !heartbeat);
        else if (!heartbeat && link.panel_claim == 0)
            link.panel_claim = sim.next_panel_claim++;
    }
    if (frame[2] == MSG_PARAM_PUSH)
        sim_push_echoed(sim.pushes, li, from, frame, length);  // the program has it
    std::vector<sim_frame_t> answers;
    std::vector<sim_late_ids_t> late;
    sim_proto_handle(*sim.state, sim.counters, frame, length, answers, late);
    for (const sim_frame_t &a : answers)
        sim_send(sim, li, from, a);
    const uint32_t now = plat_tick_ms();
    for (sim_late_ids_t &group : late)
        sim_late_add(sim.late, group.hold_ms, now, {0, li, from, std::move(group.ids)});
    // A value written by one program reaches the others as a change made elsewhere; the writer's
    // own waiting pushes of those ids are out of date.
    if (frame[2] == MSG_PARAM_WRITE && !answers.empty() && answers.front()[2] == MSG_PARAM_WRITE) {
        const std::vector<uint16_t> ids = sim_proto_pair_ids(answers.front());
        sim_push_supersede(sim.pushes, li, from, ids);
        std::vector<sim_frame_t> pushes;
        sim_proto_push(*sim.state, ids, pushes);
        sim_send_to_all(sim, pushes, li, &from);
    }
}

void sim_service_udp(sim_t &sim, size_t li)
{
    sim_udp_take_errors(sim, li);
    std::vector<uint8_t> buf(SIM_RX_CHUNK);
    for (int32_t i = 0; i < SIM_UDP_BURST; ++i) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        ssize_t n = recvfrom(sim.links[li].io.fd, buf.data(), buf.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&from), &len);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            sim_udp_take_errors(sim, li);  // an error reported for a datagram sent came first
            continue;
        }
        if (n <= 0)
            return;
        sim_receive(sim, li, std::vector<uint8_t>(buf.begin(), buf.begin() + n), from);
    }
}

void sim_service_stream(sim_t &sim, size_t li)
{
    sim_link_t &link = sim.links[li];
    std::vector<uint8_t> buf(SIM_RX_CHUNK);
    ssize_t n = read(link.io.fd, buf.data(), buf.size());
    if (n > 0) {
        buf.resize(static_cast<size_t>(n));
        sim_receive(sim, li, std::move(buf), sockaddr_in{});
        return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    // The program went away: nothing more leaves for it, it gives up the panel, and its slot may
    // serve another.
    link.io.reset();
    link.unsent.clear();
    link.panel_claim = 0;
    ringbuf_clear(link.ring.get());
    std::erase_if(sim.delayed, [li](const sim_delayed_t &d) { return d.link == li; });
    std::erase_if(sim.pushes, [li](const sim_push_pending_t &p) { return p.link == li; });
    sim_late_drop_if(sim.late, [li](const sim_late_answer_t &a) { return a.link == li; });
}

// A new TCP client is a link of its own, in a slot a closed client left or a new one.
void sim_service_accept(sim_t &sim, size_t li)
{
    const int fd = accept(sim.links[li].listener.fd, nullptr, nullptr);
    if (fd < 0)
        return;
    sim_set_nonblocking(fd);
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    size_t slot = sim.links.size();
    for (size_t i = 0; i < sim.links.size(); ++i)
        if (sim.links[i].kind == SIM_LINK_TCP && sim.links[i].listener.fd < 0 && sim.links[i].io.fd < 0)
            slot = i;
    if (slot == sim.links.size())
        sim_link_add(sim, SIM_LINK_TCP);
    sim_link_t &client = sim.links[slot];
    client.io.reset(fd);
    client.panel_claim = 0;
    client.paced_until = 0;
    client.unsent.clear();
    ringbuf_clear(client.ring.get());
}

} // namespace

bool sim_transport_open_udp(sim_t &sim, const std::string &bind_addr, uint16_t port, uint16_t &bound, std::string &err)
{
    sim_fd_t sock;
    if (!sim_bind_socket(SOCK_DGRAM, bind_addr, port, sock, bound, err))
        return false;
    // The echoes of a burst of pushes arrive while it is still being sent.
    link_rcvbuf_request(sock.fd, LINK_UDP_RCVBUF);
    // The network's reports of undeliverable datagrams tell which programs went away.
    int on = 1;
    if (setsockopt(sock.fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on) != 0) {
        err = sim_errno_text("setsockopt");
        return false;
    }
    sim_link_add(sim, SIM_LINK_UDP).io = std::move(sock);
    return true;
}

bool sim_transport_open_tcp(sim_t &sim, const std::string &bind_addr, uint16_t port, uint16_t &bound, std::string &err)
{
    sim_fd_t sock;
    if (!sim_bind_socket(SOCK_STREAM, bind_addr, port, sock, bound, err))
        return false;
    if (listen(sock.fd, 4) != 0) {
        err = sim_errno_text("listen");
        return false;
    }
    sim_link_add(sim, SIM_LINK_TCP).listener = std::move(sock);
    return true;
}

bool sim_transport_open_pty(sim_t &sim, std::string &path, std::string &err)
{
    sim_fd_t master(posix_openpt(O_RDWR | O_NOCTTY));
    if (master.fd < 0 || grantpt(master.fd) != 0 || unlockpt(master.fd) != 0) {
        err = sim_errno_text("pseudo-terminal");
        return false;
    }
    std::array<char, 128> name{};
    if (ptsname_r(master.fd, name.data(), name.size()) != 0) {
        err = sim_errno_text("ptsname");
        return false;
    }
    sim_fd_t slave(open(name.data(), O_RDWR | O_NOCTTY));
    if (slave.fd < 0 || !serial_configure(slave.fd, SIM_PTY_BAUD) || !sim_set_nonblocking(master.fd)) {
        err = sim_errno_text(name.data());
        return false;
    }
    sim_link_t &link = sim_link_add(sim, SIM_LINK_SERIAL);
    link.io = std::move(master);
    link.slave = std::move(slave);
    path = name.data();
    return true;
}

bool sim_transport_open_serial(sim_t &sim, const std::string &device, int32_t baud, std::string &err)
{
    if (baud <= 0 || baud > SERIAL_BAUD_MAX) {
        err = "unsupported baud rate " + std::to_string(baud);
        return false;
    }
    sim_fd_t fd(open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK));
    if (fd.fd < 0 || !serial_configure(fd.fd, baud)) {
        err = sim_errno_text(device.c_str());
        return false;
    }
    sim_link_add(sim, SIM_LINK_SERIAL).io = std::move(fd);
    return true;
}

void sim_transport_poll_fds(const sim_t &sim, std::vector<pollfd> &fds)
{
    for (const sim_link_t &link : sim.links) {
        const short out = link.unsent.empty() ? 0 : POLLOUT;
        fds.push_back({link.listener.fd >= 0 ? link.listener.fd : link.io.fd, static_cast<short>(POLLIN | out), 0});
    }
}

void sim_transport_service(sim_t &sim, const std::vector<pollfd> &fds)
{
    for (size_t li = 0; li < sim.links.size() && li < fds.size(); ++li) {
        if (fds[li].fd >= 0 && (fds[li].revents & POLLOUT))
            sim_flush(sim, sim.links[li]);
        if (fds[li].fd < 0 || !(fds[li].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        if (sim.links[li].kind == SIM_LINK_UDP)
            sim_service_udp(sim, li);
        else if (sim.links[li].listener.fd >= 0)
            sim_service_accept(sim, li);
        else
            sim_service_stream(sim, li);
    }
    sim_drop_gone(sim);
}

void sim_transport_timers(sim_t &sim, uint32_t now)
{
    sim_drop_gone(sim);
    std::vector<sim_delayed_t> due;
    auto split = std::stable_partition(sim.delayed.begin(), sim.delayed.end(), [&](const sim_delayed_t &d) { return !sim_due(now, d.due); });
    std::move(split, sim.delayed.end(), std::back_inserter(due));
    sim.delayed.erase(split, sim.delayed.end());
    for (const sim_delayed_t &d : due) {
        if (d.dir == SIM_DIR_IN)
            sim_feed(sim, d.link, d.bytes, d.addr);
        else if (d.piece)
            sim_write_now(sim, d.link, d.addr, d.bytes);
        else
            sim_write_paced(sim, d.link, d.addr, d.bytes);
    }

    // Late answers leave with the values held now; a silent mixer answers nothing.
    std::vector<sim_late_answer_t> answers;
    sim_late_take_due(sim.late, now, answers);
    for (const sim_late_answer_t &a : answers) {
        std::vector<sim_frame_t> frames;
        if (!sim.silent)
            sim_proto_read_answer(*sim.state, sim.counters, a.ids, frames);
        for (const sim_frame_t &f : frames)
            sim_send(sim, a.link, a.addr, f);
    }

    // Sent again: copies, as sending may report a program gone and change the list.
    std::vector<sim_push_pending_t> again;
    for (sim_push_pending_t &p : sim.pushes) {
        if (!sim_due(now, p.due) || sim.silent)
            continue;
        p.due = now + SIM_PUSH_GAP_MS;
        --p.tries_left;
        if (sim_push_refresh(p, *sim.state))
            again.push_back(p);
        else
            p.tries_left = 0;  // every value in it has changed since
    }
    std::erase_if(sim.pushes, [](const sim_push_pending_t &p) { return p.tries_left == 0; });
    for (const sim_push_pending_t &p : again)
        if (sim_serves(sim, p.link, p.addr))
            sim_send(sim, p.link, p.addr, p.frame);

    if (sim.push_period_ms > 0 && sim_due(now, sim.next_push)) {
        sim.next_push = now + sim.push_period_ms;
        if (sim.push_cursor == SIM_PARAM_CURRENT_SCENE)
            ++sim.push_cursor;
        std::vector<sim_frame_t> frames;
        sim_proto_push(*sim.state, {sim.push_cursor}, frames);
        sim.push_cursor = static_cast<uint16_t>((sim.push_cursor + 1) % PARAM_COUNT);
        sim_transport_push(sim, frames);
    }

    if (sim.meter_period_ms > 0 && sim_due(now, sim.next_meter)) {
        sim.next_meter = now + sim.meter_period_ms;
        std::vector<uint16_t> ids;
        sim_state_step_meters(*sim.state, sim.meter_step++, ids);
        std::vector<sim_frame_t> frames;
        sim_proto_push(*sim.state, ids, frames);
        sim_transport_push(sim, frames);
    }

    if (sim.heartbeat_ms > 0 && sim_due(now, sim.next_heartbeat)) {
        sim.next_heartbeat = now + sim.heartbeat_ms;
        const sim_frame_t poll_frame(LINK_HEARTBEAT.begin(), LINK_HEARTBEAT.end());
        for (size_t li = 0; li < sim.links.size(); ++li)
            if (!sim.silent && sim.links[li].kind == SIM_LINK_SERIAL && sim.links[li].io.fd >= 0)
                sim_send(sim, li, sockaddr_in{}, poll_frame);
    }
}

int sim_transport_timeout(const sim_t &sim, uint32_t now)
{
    int wait = SIM_MAX_WAIT_MS;
    auto until = [&](uint32_t due) { return sim_due(now, due) ? 0 : static_cast<int>(due - now); };
    for (const sim_delayed_t &d : sim.delayed)
        wait = std::min(wait, until(d.due));
    for (const sim_push_pending_t &p : sim.pushes)
        wait = std::min(wait, until(p.due));
    uint32_t late_due = 0;
    if (sim_late_next(sim.late, late_due))
        wait = std::min(wait, until(late_due));
    if (sim.push_period_ms > 0)
        wait = std::min(wait, until(sim.next_push));
    if (sim.meter_period_ms > 0)
        wait = std::min(wait, until(sim.next_meter));
    const bool serial = std::any_of(sim.links.begin(), sim.links.end(), [](const sim_link_t &l) { return l.kind == SIM_LINK_SERIAL; });
    if (sim.heartbeat_ms > 0 && serial)
        wait = std::min(wait, until(sim.next_heartbeat));
    return wait;
}

void sim_transport_push(sim_t &sim, const std::vector<sim_frame_t> &frames)
{
    if (!sim.silent)
        sim_send_to_all(sim, frames, 0, nullptr);
}

void sim_transport_panel_event(sim_t &sim, const sim_frame_t &frame)
{
    if (sim.silent)
        return;
    // The panel's program: the one first in the line of those still served.
    uint64_t first = 0;
    size_t owner_link = 0;
    sockaddr_in owner_addr{};
    auto consider = [&](uint64_t claim, size_t li, const sockaddr_in &addr) {
        if (claim != 0 && (first == 0 || claim < first)) {
            first = claim;
            owner_link = li;
            owner_addr = addr;
        }
    };
    for (size_t li = 0; li < sim.links.size(); ++li) {
        const sim_link_t &link = sim.links[li];
        if (link.kind == SIM_LINK_UDP) {
            for (const sim_peer_t &p : link.peers)
                consider(p.panel_claim, li, p.addr);
        } else if (link.io.fd >= 0) {
            consider(link.panel_claim, li, sockaddr_in{});
        }
    }
    if (first == 0)
        sim_send_to_all(sim, {frame}, 0, nullptr);
    else
        sim_send_to(sim, owner_link, owner_addr, {frame});
}
