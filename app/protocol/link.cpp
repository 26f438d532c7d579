// Link transport: one table of transport operations per link operation, indexed by
// link_mode, and the serial, UDP and TCP transports behind them.
#include "app/protocol/link.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/base/options.h"
#include "app/base/trace.h"
#include "app/base/wake.h"
#include "app/protocol/frame.h"

#if defined(VELLANTO_LINK_MODE_SERIAL)
link_mode_t link_mode = LINK_MODE_SERIAL;
#elif defined(VELLANTO_LINK_MODE_TCP)
link_mode_t link_mode = LINK_MODE_TCP;
#elif defined(VELLANTO_LINK_MODE_NONE)
link_mode_t link_mode = LINK_MODE_NONE;
#elif defined(VELLANTO_LINK_MODE_STOPPED)
link_mode_t link_mode = LINK_MODE_STOPPED;
#elif defined(VELLANTO_LINK_MODE_UDP)
link_mode_t link_mode = LINK_MODE_UDP;
#else
#error "the build gives this file its link mode (VELLANTO_LINK_MODE_...)"
#endif

std::atomic<uint32_t> link_target_ip{0};
uint16_t link_udp_port = LINK_UDP_PORT;
uint16_t link_tcp_port = LINK_TCP_PORT;
uint16_t link_probe_port = LINK_PROBE_PORT;
uint8_t app_local_device = 0;
uint8_t app_link_alive = 0;
uint32_t app_link_tick = 0;

namespace {

// The UDP receive thread runs while this is set.
std::atomic<uint8_t> link_udp_running{0};

std::unique_ptr<link_serial_t> link_serial;
// Masking state of the received-bytes trace, which sees the stream in chunks.
trace_mask_t link_rx_mask;
std::unique_ptr<link_udp_t> link_udp;
std::unique_ptr<link_tcp_t> link_tcp;
// Connections the TCP transport completed since the program started.
uint32_t link_tcp_connections = 0;
uint32_t link_streams_begun = 0;

// Closes a socket that a function opened for itself when the function returns.
struct link_socket_guard_t {
    int fd;
    explicit link_socket_guard_t(int socket_fd) : fd(socket_fd) {}
    link_socket_guard_t(const link_socket_guard_t &) = delete;
    link_socket_guard_t &operator=(const link_socket_guard_t &) = delete;
    ~link_socket_guard_t()
    {
        if (fd >= 0)
            close(fd);
    }
};

sockaddr_in link_loopback(uint16_t port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    return addr;
}

// Readiness of one descriptor within the time given; 0 when it is not ready.
short link_wait_fd(int fd, short events, int timeout_ms)
{
    pollfd p{fd, events, 0};
    int ready = poll(&p, 1, timeout_ms);
    return ready > 0 ? p.revents : 0;
}

// A new byte stream begins: nothing of the one before stays in front of it.
void link_stream_begins(ringbuf_t *ring)
{
    ringbuf_clear(ring);
    ++link_streams_begun;
}

// Writes what the line takes now, without waiting; returns how many of the bytes it took.
using link_write_fn_t = int32_t (*)(const uint8_t *bytes, int32_t length);

// Sends what is left of a frame the line took only in part; true when nothing is left.
bool link_flush_tail(std::vector<uint8_t> &tail, link_write_fn_t write)
{
    if (tail.empty())
        return true;
    const int32_t n = write(tail.data(), static_cast<int32_t>(tail.size()));
    if (n > 0)
        tail.erase(tail.begin(), tail.begin() + n);
    return tail.empty();
}

// A frame goes out whole or not at all: the rest of one the line took in part goes first, and a
// frame that finds the line full is left out whole (the senders' retries cover it). A frame cut
// off in the middle would make the mixer read the next one's bytes as its end.
void link_send_whole(std::vector<uint8_t> &tail, link_write_fn_t write, const uint8_t *bytes, int32_t length)
{
    if (!link_flush_tail(tail, write))
        return;
    const int32_t n = write(bytes, length);
    if (n > 0 && n < length)
        tail.assign(bytes + n, bytes + length);
}

// Serial.

void link_serial_open()
{
    if (link_serial)
        return;
    link_serial = std::make_unique<link_serial_t>();
    fifo_init(&link_serial->fifo, link_serial->fifo_buf.data(), LINK_FIFO_SIZE);
    link_serial->port = serial_open(app_opt_com_name, app_opt_baud);
    if (link_serial->port) {
        link_serial->fresh = true;
        serial_set_callback(link_serial->port.get(), link_serial_rx_cb, link_serial_room_cb);
        std::printf("open serial port '%s' success!\r\n", app_opt_com_name);
    } else {
        std::printf("open serial port '%s' fail\r\n", app_opt_com_name);
    }
}

int32_t link_serial_write(const uint8_t *bytes, int32_t length)
{
    return std::max(serial_write(link_serial->port.get(), bytes, length), 0);
}

void link_serial_send(const uint8_t *bytes, int32_t length)
{
    if (link_serial && link_serial->port)
        link_send_whole(link_serial->tx_tail, link_serial_write, bytes, length);
}

int32_t link_serial_poll(ringbuf_t *ring)
{
    if (!link_serial || !link_serial->port)
        return 0;
    if (link_serial->fresh) {
        link_serial->fresh = false;
        link_stream_begins(ring);
    }
    link_flush_tail(link_serial->tx_tail, link_serial_write);
    const int32_t n = link_drain_fifo(ring, &link_serial->fifo);
    if (n > 0 && fifo_room_freed(&link_serial->fifo))
        serial_wake(link_serial->port.get());
    return n;
}

void link_serial_close()
{
    if (!link_serial)
        return;
    if (link_serial->port)
        serial_close(link_serial->port.get());
    link_serial.reset();
}

// UDP.

void link_udp_open()
{
    if (link_udp)
        return;
    link_udp = std::make_unique<link_udp_t>();
    fifo_init(&link_udp->fifo, link_udp->fifo_buf.data(), LINK_FIFO_SIZE);
    int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock < 0)
        return;
    // An ephemeral port from the start, so the receive thread can wait on the socket
    // before the first send.
    sockaddr_in any{};
    any.sin_family = AF_INET;
    bind(sock, reinterpret_cast<const sockaddr *>(&any), sizeof any);
    link_rcvbuf_request(sock, LINK_UDP_RCVBUF);
    link_udp->sock.store(sock);
    link_udp->wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    link_udp_running.store(1);
    if (plat_thread_create(&link_udp->thread, nullptr, link_udp_rx_thread, nullptr) != 0) {
        link_udp_running.store(0);
        close(link_udp->sock.exchange(-1));
    }
}

void link_udp_send(const uint8_t *bytes, int32_t length)
{
    if (!link_udp)
        return;
    int sock = link_udp->sock.load();
    uint32_t target = link_target_ip.load();
    if (sock < 0 || target == 0)
        return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = target;
    to.sin_port = htons(link_udp_port);
    sendto(sock, bytes, static_cast<size_t>(length), MSG_NOSIGNAL, reinterpret_cast<const sockaddr *>(&to), sizeof to);
}

void link_udp_wake_thread()
{
    if (link_udp->wake_fd >= 0)
        eventfd_write(link_udp->wake_fd, 1);
}

int32_t link_udp_poll(ringbuf_t *ring)
{
    if (!link_udp)
        return 0;
    // Another mixer is another line. Its datagrams hold whole frames, and the receive thread took
    // only those of the mixer chosen when each came: nothing is emptied.
    const uint32_t target = link_target_ip.load();
    if (target != 0 && target != link_udp->mixer) {
        if (link_udp->mixer != 0)
            ++link_streams_begun;
        link_udp->mixer = target;
    }
    const int32_t n = link_drain_fifo(ring, &link_udp->fifo);
    if (n > 0 && fifo_room_freed(&link_udp->fifo))
        link_udp_wake_thread();
    return n;
}

void link_udp_close()
{
    if (!link_udp)
        return;
    link_udp_running.store(0);
    link_udp_wake_thread();
    if (link_udp->thread != 0)
        plat_thread_join(link_udp->thread, nullptr);
    int sock = link_udp->sock.exchange(-1);
    if (sock >= 0)
        close(sock);
    if (link_udp->wake_fd >= 0)
        close(link_udp->wake_fd);
    link_udp.reset();
}

// Takes the datagrams waiting in the socket into the FIFO, each whole, and wakes the main loop
// after every few of them and at the end. False when the next datagram waits in the socket for
// room in the FIFO (the main loop wakes the thread once it has taken enough).
bool link_udp_take(link_udp_t *udp, int sock)
{
    bool room = true;
    int32_t taken = 0;
    for (;;) {
        const int32_t free = fifo_room(&udp->fifo);
        if (free < LINK_UDP_DATAGRAM_MAX) {
            const ssize_t len = recv(sock, nullptr, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
            if (len < 0)
                break;
            if (len > free && fifo_wait_room(&udp->fifo, static_cast<int32_t>(len)) < len) {
                room = false;
                break;
            }
        }
        sockaddr_in from{};
        socklen_t from_len = sizeof from;
        const ssize_t n = recvfrom(sock, udp->rx_buf.data(), udp->rx_buf.size(), MSG_DONTWAIT,
                                   reinterpret_cast<sockaddr *>(&from), &from_len);
        if (n < 0)
            break;
        const uint32_t target = link_target_ip.load();
        if (n == 0 || target == 0 || from.sin_family != AF_INET || from.sin_addr.s_addr != target)
            continue;
        fifo_write(&udp->fifo, udp->rx_buf.data(), static_cast<int32_t>(n));
        if (++taken % LINK_UDP_WAKE_EVERY == 0)
            app_wake();
    }
    if (taken % LINK_UDP_WAKE_EVERY != 0)
        app_wake();
    return room;
}

// TCP.

void link_tcp_set_state(link_tcp_state_t state, uint32_t now)
{
    link_tcp->state = state;
    link_tcp->tick = now;
}

void link_tcp_drop_socket(uint32_t now)
{
    if (link_tcp->sock >= 0) {
        close(link_tcp->sock);
        link_tcp->sock = -1;
    }
    link_tcp->tx_tail.clear();
    link_tcp_set_state(LINK_TCP_IDLE, now);
}

void link_tcp_connect()
{
    uint32_t now = plat_tick_ms();
    link_tcp_drop_socket(now);
    int sock = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (sock < 0)
        return;
    int one = 1;
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in to = link_loopback(link_tcp_port);
    if (connect(sock, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0 && errno != EINPROGRESS &&
        errno != EINTR) {
        // Refused at once (nothing listens on loopback): wait for the next retry.
        close(sock);
        return;
    }
    link_tcp->sock = sock;
    link_tcp_set_state(LINK_TCP_CONNECTING, now);
}

void link_tcp_open()
{
    if (link_tcp)
        return;
    link_tcp = std::make_unique<link_tcp_t>();
    link_tcp_connect();
}

int32_t link_tcp_write(const uint8_t *bytes, int32_t length)
{
    const ssize_t n = send(link_tcp->sock, bytes, static_cast<size_t>(length), MSG_NOSIGNAL | MSG_DONTWAIT);
    return n > 0 ? static_cast<int32_t>(n) : 0;
}

void link_tcp_send(const uint8_t *bytes, int32_t length)
{
    if (link_tcp && link_tcp->sock >= 0)
        link_send_whole(link_tcp->tx_tail, link_tcp_write, bytes, length);
}

int32_t link_tcp_poll_connected(ringbuf_t *ring, uint32_t now)
{
    link_flush_tail(link_tcp->tx_tail, link_tcp_write);
    // Take no more than the ring can hold: the rest waits in the socket, so the byte
    // stream keeps no holes.
    int32_t room = ring->size - ringbuf_count(ring);
    if (room <= 0)
        return 0;
    if (!(link_wait_fd(link_tcp->sock, POLLIN, 0) & (POLLIN | POLLHUP | POLLERR)))
        return 0;
    size_t want = static_cast<size_t>(room < LINK_RX_BUF_SIZE ? room : LINK_RX_BUF_SIZE);
    ssize_t n = recv(link_tcp->sock, link_tcp->rx_buf.data(), want, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return 0;
    if (n <= 0) {
        link_tcp_drop_socket(now);
        return 0;
    }
    if (app_opt_print_rx)
        trace_masked("R: ", link_tcp->rx_buf.data(), static_cast<int32_t>(n), &link_rx_mask);
    ringbuf_write(ring, link_tcp->rx_buf.data(), static_cast<int32_t>(n));
    return static_cast<int32_t>(n);
}

int32_t link_tcp_poll(ringbuf_t *ring)
{
    if (!link_tcp)
        return 0;
    uint32_t now = plat_tick_ms();
    switch (link_tcp->state) {
    case LINK_TCP_IDLE:
        if (now - link_tcp->tick > LINK_TCP_RETRY_MS)
            link_tcp_connect();
        return 0;
    case LINK_TCP_CONNECTING: {
        if (now - link_tcp->tick > LINK_TCP_CONNECT_MS) {
            link_tcp_connect();
            return 0;
        }
        if (!link_wait_fd(link_tcp->sock, POLLOUT, 0))
            return 0;
        int err = 0;
        socklen_t len = sizeof err;
        if (getsockopt(link_tcp->sock, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) {
            link_tcp_set_state(LINK_TCP_CONNECTED, now);
            ++link_tcp_connections;
            link_stream_begins(ring);
        } else
            link_tcp_drop_socket(now);
        return 0;
    }
    case LINK_TCP_CONNECTED:
        return link_tcp_poll_connected(ring, now);
    }
    return 0;
}

void link_tcp_close()
{
    if (!link_tcp)
        return;
    if (link_tcp->sock >= 0)
        close(link_tcp->sock);
    link_tcp.reset();
}

// The dispatch tables, indexed by link mode; LINK_MODE_NONE has no transport.

using link_open_fn_t = void (*)();
using link_close_fn_t = void (*)();
using link_send_fn_t = void (*)(const uint8_t *bytes, int32_t length);
using link_poll_fn_t = int32_t (*)(ringbuf_t *ring);

constexpr std::array<link_open_fn_t, 5> link_open_table = {nullptr, link_serial_open, link_udp_open, link_tcp_open,
                                                           nullptr};
constexpr std::array<link_close_fn_t, 5> link_close_table = {nullptr, link_serial_close, link_udp_close,
                                                             link_tcp_close, nullptr};
constexpr std::array<link_send_fn_t, 5> link_send_table = {nullptr, link_serial_send, link_udp_send, link_tcp_send,
                                                           nullptr};
constexpr std::array<link_poll_fn_t, 5> link_poll_table = {nullptr, link_serial_poll, link_udp_poll, link_tcp_poll,
                                                           nullptr};

// The table entry of the current mode, or nullptr in modes without a transport.
template <typename fn_t>
fn_t link_pick(const std::array<fn_t, 5> &table)
{
    size_t mode = link_mode;
    return mode < table.size() ? table[mode] : nullptr;
}

// The probes' socket, bound to 127.0.0.1 on the probe port; -1 when that fails.
int link_probe_socket()
{
    int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock < 0)
        return -1;
    sockaddr_in local = link_loopback(link_probe_port);
    if (bind(sock, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
        close(sock);
        return -1;
    }
    return sock;
}

// Waits at most wait_ms for a datagram on the probe socket; a request to end the program ends
// the wait at once (false).
bool link_probe_wait(int sock, uint32_t wait_ms)
{
    std::array<pollfd, 2> fds{{{sock, POLLIN, 0}, {plat_quit_fd(), POLLIN, 0}}};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    for (;;) {
        if (plat_quit_requested())
            return false;
        const int left = plat_ms_left(deadline);
        const int ready = poll(fds.data(), fds.size(), left);
        if (ready > 0)
            return (fds[0].revents & POLLIN) && !plat_quit_requested();
        if ((ready < 0 && errno != EINTR) || left == 0)
            return false;
    }
}

// Sends the heartbeat to the local engine and waits for one datagram: true when it
// arrived in time and holds a valid frame.
bool link_probe_once(int sock, uint32_t wait_ms)
{
    sockaddr_in engine = link_loopback(link_udp_port);
    sendto(sock, LINK_HEARTBEAT.data(), LINK_HEARTBEAT.size(), MSG_NOSIGNAL,
           reinterpret_cast<const sockaddr *>(&engine), sizeof engine);
    if (!link_probe_wait(sock, wait_ms))
        return false;
    std::array<uint8_t, LINK_PROBE_REPLY_MAX> reply{};
    ssize_t n = recv(sock, reply.data(), reply.size(), MSG_DONTWAIT);
    return n > 0 && frame_check(reply.data(), static_cast<int32_t>(n));
}

} // namespace

void link_open()
{
    if (auto fn = link_pick(link_open_table))
        fn();
}

void link_close()
{
    if (auto fn = link_pick(link_close_table))
        fn();
}

void link_shutdown()
{
    link_serial_close();
    link_udp_close();
    link_tcp_close();
}

void link_send(const uint8_t *bytes, int32_t length)
{
    if (auto fn = link_pick(link_send_table))
        fn(bytes, length);
    if (app_opt_print_tx) {
        trace_mask_t mask;
        trace_masked("S: ", bytes, length, &mask);
    }
}

int32_t link_poll(ringbuf_t *ring)
{
    auto fn = link_pick(link_poll_table);
    return fn ? fn(ring) : 0;
}

int32_t link_drain_fifo(ringbuf_t *ring, fifo_t *fifo)
{
    std::array<uint8_t, LINK_DRAIN_CHUNK> chunk;
    const int32_t room = ring->size - ringbuf_count(ring);
    const int32_t n = fifo_read(fifo, chunk.data(), std::min(room, LINK_DRAIN_CHUNK));
    if (n == 0)
        return 0;
    if (app_opt_print_rx)
        trace_masked("R: ", chunk.data(), n, &link_rx_mask);
    ringbuf_write(ring, chunk.data(), n);
    return n;
}

int link_rcvbuf_request(int sock, int bytes)
{
    if (setsockopt(sock, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) != 0)
        setsockopt(sock, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    int granted = 0;
    socklen_t len = sizeof granted;
    getsockopt(sock, SOL_SOCKET, SO_RCVBUF, &granted, &len);
    return granted;
}

bool link_probe_local()
{
    link_socket_guard_t sock{link_probe_socket()};
    if (sock.fd < 0)
        return false;
    for (int32_t i = 0; i < LINK_PROBE_TRIES; ++i) {
        if (link_probe_once(sock.fd, LINK_PROBE_WAIT_MS))
            return true;
    }
    return false;
}

bool link_wait_datacenter()
{
    link_socket_guard_t sock{link_probe_socket()};
    if (sock.fd < 0)
        return false;
    const int quit_fd = plat_quit_fd();
    for (int32_t replies = 0; replies < LINK_WAIT_DC_REPLIES && !plat_quit_requested();) {
        if (link_probe_once(sock.fd, LINK_WAIT_DC_WAIT_MS)) {
            ++replies;
            link_wait_fd(quit_fd, POLLIN, static_cast<int>(LINK_WAIT_DC_PAUSE_MS));
        }
    }
    return true;
}

void link_serial_rx_cb(serial_port_t *, const uint8_t *bytes, int32_t length)
{
    // The reader read no more than link_serial_room_cb gave room for.
    fifo_write(&link_serial->fifo, bytes, length);
    app_wake();
}

int32_t link_serial_room_cb(serial_port_t *)
{
    fifo_t *fifo = &link_serial->fifo;
    const int32_t room = fifo_room(fifo);
    return room > 0 ? room : fifo_wait_room(fifo, 1);
}

int32_t link_udp_rx_thread(void *)
{
    link_udp_t *udp = link_udp.get();
    int sock = udp->sock.load();
    // The thread sleeps until a datagram arrives (while the FIFO has room for it), room is freed
    // or the close asks it to end; without a wake-up descriptor it looks again every
    // LINK_UDP_WAIT_MS.
    const int timeout = udp->wake_fd >= 0 ? -1 : static_cast<int>(LINK_UDP_WAIT_MS);
    bool room = true;
    while (link_udp_running.load()) {
        std::array<pollfd, 2> fds{{{room ? sock : -1, POLLIN, 0}, {udp->wake_fd, POLLIN, 0}}};
        int ready = poll(fds.data(), fds.size(), timeout);
        if (ready < 0) {
            plat_sleep_ms(LINK_UDP_WAIT_MS);
            continue;
        }
        if (fds[1].revents) {
            eventfd_t woken;
            eventfd_read(udp->wake_fd, &woken);
        }
        if (link_udp_running.load() && (fds[0].revents || !room))
            room = link_udp_take(udp, sock);
    }
    close(udp->sock.exchange(-1));
    return 0;
}

uint32_t link_due_in(uint32_t now)
{
    switch (link_mode) {
    case LINK_MODE_SERIAL:
        return link_serial && link_serial->port && fifo_count(&link_serial->fifo) > 0 ? 0 : UINT32_MAX;
    case LINK_MODE_UDP:
        return link_udp && fifo_count(&link_udp->fifo) > 0 ? 0 : UINT32_MAX;
    case LINK_MODE_TCP:
        if (!link_tcp || link_tcp->state == LINK_TCP_CONNECTED)
            return UINT32_MAX;
        if (link_tcp->state == LINK_TCP_CONNECTING)
            return LINK_TCP_CONNECT_POLL_MS;
        return now - link_tcp->tick > LINK_TCP_RETRY_MS ? 0 : LINK_TCP_RETRY_MS + 1 - (now - link_tcp->tick);
    default:
        return UINT32_MAX;
    }
}

bool link_rx_pending()
{
    switch (link_mode) {
    case LINK_MODE_SERIAL:
        return link_serial && link_serial->port &&
               (fifo_count(&link_serial->fifo) > 0 || serial_rx_waiting(link_serial->port.get()));
    case LINK_MODE_UDP: {
        if (!link_udp)
            return false;
        const int sock = link_udp->sock.load();
        return fifo_count(&link_udp->fifo) > 0 || (sock >= 0 && (link_wait_fd(sock, POLLIN, 0) & POLLIN));
    }
    case LINK_MODE_TCP:
        return link_tcp && link_tcp->state == LINK_TCP_CONNECTED && (link_wait_fd(link_tcp->sock, POLLIN, 0) & POLLIN);
    default:
        return false;
    }
}

bool link_udp_is_running()
{
    return link_udp_running.load() != 0;
}

uint32_t link_connections()
{
    return link_tcp_connections;
}

uint32_t link_streams()
{
    return link_streams_begun;
}

link_tcp_state_t link_tcp_state()
{
    return link_tcp ? link_tcp->state : LINK_TCP_IDLE;
}

int link_wake_fd()
{
    return link_mode == LINK_MODE_TCP && link_tcp && link_tcp->state == LINK_TCP_CONNECTED ? link_tcp->sock : -1;
}
