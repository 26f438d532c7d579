// Serial port driver: opens a tty device raw at 8N1 without flow control, runs one
// reader thread per open port that hands each received chunk to a callback, writes what
// the line takes without waiting and closes the port. The reader reads no more than the
// receiver has room for and waits, the bytes left on the line, until it is told of room
// again. It knows nothing of frames.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

constexpr int32_t SERIAL_RX_CHUNK = 256;         // largest chunk handed to the callback
constexpr int32_t SERIAL_POLL_MS = 100;          // the reader looks again at least this often
constexpr int32_t SERIAL_BAUD_MAX = 12000000;    // no serial adapter runs faster

struct serial_port_t;

// Called on the reader thread with 1 to SERIAL_RX_CHUNK bytes.
using serial_rx_cb_t = void (*)(serial_port_t *port, const uint8_t *bytes, int32_t length);
// Called on the reader thread before each read: how many bytes the receiver takes now. At 0
// the reader reads nothing until serial_wake, and the receiver calls that once it has room.
using serial_room_cb_t = int32_t (*)(serial_port_t *port);

struct serial_port_t {
    int fd = -1;                   // the open device; -1 once closed
    int wake_fd = -1;              // readable once the reader is to look again (room, a close)
    std::mutex fd_lock;            // a write in progress against the reader closing a removed device
    std::thread reader;            // joined by serial_close
    std::atomic<int32_t> running{0};
    std::array<uint8_t, SERIAL_RX_CHUNK> rx_buf{};  // owned by the reader thread
    std::atomic<serial_rx_cb_t> callback{nullptr};
    std::atomic<serial_room_cb_t> room{nullptr};  // none: the receiver takes every chunk

    serial_port_t() = default;
    serial_port_t(const serial_port_t &) = delete;
    serial_port_t &operator=(const serial_port_t &) = delete;
    ~serial_port_t();
};

using serial_port_ptr = std::unique_ptr<serial_port_t>;

// Sets the open tty fd raw at 8N1 without flow control, at any rate from 1 to SERIAL_BAUD_MAX
// (also one without a B-constant, such as 128000); false when the rate is out of range or the
// device refuses.
bool serial_configure(int fd, int32_t baud);
// Opens and configures the device at the given rate and starts its reader thread;
// empty when the name is empty, the rate is out of range or the device refuses.
serial_port_ptr serial_open(const char *name, int32_t baud);
void serial_set_callback(serial_port_t *port, serial_rx_cb_t callback, serial_room_cb_t room = nullptr);
// The receiver has room again: the reader looks at the line at once (any thread).
void serial_wake(serial_port_t *port);
// Writes as many of the bytes as the line takes now, without waiting for it: returns how many it
// took (0 when the line is full or failed), -1 when the port is closed. The caller keeps the rest.
int32_t serial_write(serial_port_t *port, const uint8_t *bytes, int32_t length);
// Whether received bytes wait in the device for the reader thread (no wait).
bool serial_rx_waiting(serial_port_t *port);
// Stops and joins the reader thread at once, also while it waits for room, and closes the
// device; a second call does nothing.
void serial_close(serial_port_t *port);
int32_t serial_reader_thread(serial_port_t *port);
