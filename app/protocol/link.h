// Link transport: moves link frames between this program and the mixer's engine over a
// serial port, UDP datagrams or a local TCP connection, chosen by link_mode. Received
// bytes end up in the protocol's receive ring; serial and UDP hand them over from a
// thread of their own through a byte FIFO, TCP is polled on the main thread. Also holds
// the two start-up probes for an engine on the same computer.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "app/protocol/fifo.h"
#include "app/protocol/ringbuf.h"
#include "platform/linux/posix/plat.h"
#include "platform/linux/posix/serial.h"

enum link_mode_t : uint8_t {
    LINK_MODE_SERIAL = 1,
    LINK_MODE_UDP = 2,
    LINK_MODE_TCP = 3,
    LINK_MODE_NONE = 4,
    LINK_MODE_STOPPED = 5,  // the connected mixer is of another model: every link operation does nothing
};

enum link_tcp_state_t : uint8_t {
    LINK_TCP_IDLE = 0,
    LINK_TCP_CONNECTING = 1,
    LINK_TCP_CONNECTED = 2,
};

constexpr uint16_t LINK_UDP_PORT = 8086;
constexpr uint16_t LINK_TCP_PORT = 8087;
constexpr uint16_t LINK_PROBE_PORT = 1080;
// A datagram is taken whole or waits in the socket: the receive buffer holds the largest one,
// and the FIFO a burst of some 14,000 nine-byte pushes as well as any datagram.
constexpr int32_t LINK_UDP_DATAGRAM_MAX = 65536;
constexpr int32_t LINK_FIFO_SIZE = 2 * LINK_UDP_DATAGRAM_MAX;
// The socket buffer asked for, which holds a burst while the receive thread waits for room: the
// kernel grants twice the size and counts some 830 bytes of it for a nine-byte datagram, so about
// 10,000 of them (where the system allows that size; its default keeps some 256).
constexpr int LINK_UDP_RCVBUF = 4 * 1024 * 1024;
constexpr int32_t LINK_RX_BUF_SIZE = 1024;
// Received bytes a main-loop pass takes at most from a receive FIFO, and never more than the
// ring has room for: the rest waits for the next pass, which follows at once.
constexpr int32_t LINK_DRAIN_CHUNK = 1024;
constexpr uint32_t LINK_UDP_WAIT_MS = 10;  // pause of the receive thread after a failed wait
constexpr int32_t LINK_UDP_WAKE_EVERY = 64;  // datagrams taken between two wake-ups of the main loop
constexpr uint32_t LINK_TCP_CONNECT_POLL_MS = 20;  // a connect in progress is looked at this often
constexpr uint32_t LINK_TCP_RETRY_MS = 5000;    // an idle connection tries again after more than this
constexpr uint32_t LINK_TCP_CONNECT_MS = 2000;  // a connect attempt is abandoned after more than this
constexpr uint32_t LINK_PROBE_WAIT_MS = 100;
constexpr uint32_t LINK_WAIT_DC_WAIT_MS = 200;
constexpr uint32_t LINK_WAIT_DC_PAUSE_MS = 200;
constexpr int32_t LINK_PROBE_TRIES = 3;
constexpr int32_t LINK_WAIT_DC_REPLIES = 3;
constexpr int32_t LINK_PROBE_REPLY_MAX = 16;

// A read request for parameter 0: the heartbeat of the probes.
constexpr std::array<uint8_t, 7> LINK_HEARTBEAT = {0x80, 0x05, 0x06, 0x00, 0x00, 0x13, 0xC5};

extern link_mode_t link_mode;
// IPv4 address (network byte order) of the chosen mixer; 0: none, UDP sends are dropped.
// Read by the UDP receive thread.
extern std::atomic<uint32_t> link_target_ip;

// A mixer engine answered on this computer at start-up (link_probe_local): the front panel
// is then this program's own.
extern uint8_t app_local_device;

// The link is up: a read reply arrived within the last APP_LINK_TIMEOUT_MS (set by the
// dispatcher with app_link_tick, cleared by the watchdog).
constexpr uint32_t APP_LINK_TIMEOUT_MS = 5100;
extern uint8_t app_link_alive;
// Tick of the last read reply.
extern uint32_t app_link_tick;

// Ports in host byte order: the mixer's UDP port (also the local engine's), the local
// engine's TCP port and the probes' own port. Fixed in the program; tests move them.
extern uint16_t link_udp_port;
extern uint16_t link_tcp_port;
extern uint16_t link_probe_port;

struct link_serial_t {
    serial_port_ptr port;  // empty when the port did not open
    bool fresh = false;            // opened since the last poll: a new stream begins
    std::vector<uint8_t> tx_tail;  // the rest of a frame the line took only in part
    fifo_t fifo;
    std::array<uint8_t, LINK_FIFO_SIZE> fifo_buf{};
};

struct link_udp_t {
    std::atomic<int> sock{-1};  // closed by the receive thread when it ends
    int wake_fd = -1;           // readable once the receive thread is asked to end or room was freed
    std::array<uint8_t, LINK_UDP_DATAGRAM_MAX> rx_buf{};
    fifo_t fifo;
    std::array<uint8_t, LINK_FIFO_SIZE> fifo_buf{};
    plat_thread_t thread = 0;
    uint32_t mixer = 0;         // the chosen mixer as the last poll saw it (0: none chosen yet)
};

struct link_tcp_t {
    link_tcp_state_t state = LINK_TCP_IDLE;
    uint32_t tick = 0;  // of the last state change
    int sock = -1;
    std::array<uint8_t, LINK_RX_BUF_SIZE> rx_buf{};
    std::vector<uint8_t> tx_tail;  // the rest of a frame the socket took only in part
};

void link_open();
void link_close();
// The end of the run: closes every transport still open, whatever link_mode says now (a link
// stopped for another model keeps its transport open), and joins their receive threads.
void link_shutdown();
void link_send(const uint8_t *bytes, int32_t length);
// Moves received bytes into the ring, as many as it has room for; returns how many were taken in
// (0: nothing new).
int32_t link_poll(ringbuf_t *ring);
// Takes at most LINK_DRAIN_CHUNK bytes from the FIFO into the ring, no more than the ring has
// room for (the rest stays in the FIFO); returns how many were taken.
int32_t link_drain_fifo(ringbuf_t *ring, fifo_t *fifo);
// Asks for a receive buffer of the size on the socket, beyond the system's limit
// (net.core.rmem_max) where the process may; returns the size the kernel granted (it doubles what
// is asked, for its bookkeeping).
int link_rcvbuf_request(int sock, int bytes);
// Does an engine on this computer answer the heartbeat? Blocks for at most about 300 ms.
bool link_probe_local();
// Blocks until the local engine has answered three heartbeats, or until the program is asked
// to end (plat_quit_requested, checked by the caller); false only when the probe socket cannot
// be bound.
bool link_wait_datacenter();
void link_serial_rx_cb(serial_port_t *port, const uint8_t *bytes, int32_t length);
// The serial reader's room: what the FIFO takes now (0: the reader waits until a drain frees room).
int32_t link_serial_room_cb(serial_port_t *port);
int32_t link_udp_rx_thread(void *unused);
// Milliseconds from the tick now until link_poll has work that no wake-up announces: 0 while
// received bytes wait in a receive FIFO (a pass takes at most LINK_DRAIN_CHUNK of them, and the
// next pass follows at once), LINK_TCP_CONNECT_POLL_MS while a TCP connect is in progress, the
// next connect attempt while TCP is idle; UINT32_MAX otherwise.
uint32_t link_due_in(uint32_t now);
// Whether bytes taken off the line, or waiting in the connected socket, have not been moved into
// the ring yet: answers may be among them, so none can be judged overdue now.
bool link_rx_pending();
// True while the UDP receive thread runs.
bool link_udp_is_running();
// State of the TCP transport; LINK_TCP_IDLE while it is not open.
link_tcp_state_t link_tcp_state();
// Connections the transport has completed since the program started (TCP; the other transports
// make none): each one is a new link to the engine.
uint32_t link_connections();
// Byte streams begun since the program started: a TCP connection made, a serial port opened,
// another mixer chosen over UDP (the same one chosen again goes on with its stream). Where a TCP
// or serial stream begins the receive ring is emptied, so that nothing of the old stream (a frame
// cut off in the middle) is read in front of the new.
uint32_t link_streams();
// The descriptor that becomes readable when received bytes wait for link_poll and no receive
// thread wakes the main loop for them (the connected TCP socket); -1 otherwise.
int link_wake_fd();
