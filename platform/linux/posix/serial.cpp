// Serial port driver on a tty device. The line is set up through termios2, so any
// rate, also one without a B-constant such as 128000, goes to the driver as a number.
// This file uses the kernel's termios structures and must not include <termios.h>.
#include "platform/linux/posix/serial.h"

#include <algorithm>
#include <array>
#include <asm/termbits.h>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

bool serial_configure(int fd, int32_t baud)
{
    if (baud <= 0 || baud > SERIAL_BAUD_MAX)
        return false;
    termios2 tio{};
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return false;
    tio.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT) | CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT) | CS8 | CREAD | CLOCAL;
    tio.c_ispeed = static_cast<speed_t>(baud);
    tio.c_ospeed = static_cast<speed_t>(baud);
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | INPCK);
    tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    return ioctl(fd, TCSETS2, &tio) == 0;
}

namespace {

// Gives up the exclusive claim and closes the device; the caller holds fd_lock.
void serial_close_fd(serial_port_t *port)
{
    if (port->fd < 0)
        return;
    ioctl(port->fd, TIOCNXCL);
    close(port->fd);
    port->fd = -1;
}

// The device went away under the reader: close it here, so later writes report a closed port.
void serial_reader_lost(serial_port_t *port)
{
    port->running.store(0);
    std::lock_guard lock(port->fd_lock);
    serial_close_fd(port);
}

// How many bytes the reader may read now: what the receiver takes, at most a chunk.
int32_t serial_reader_room(serial_port_t *port)
{
    const serial_room_cb_t room = port->room.load();
    return room ? std::min(room(port), SERIAL_RX_CHUNK) : SERIAL_RX_CHUNK;
}

} // namespace

serial_port_t::~serial_port_t()
{
    serial_close(this);
}

serial_port_ptr serial_open(const char *name, int32_t baud)
{
    if (!name || !*name || baud <= 0 || baud > SERIAL_BAUD_MAX)
        return nullptr;
    int fd = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    if (ioctl(fd, TIOCEXCL) != 0 || !serial_configure(fd, baud)) {
        close(fd);
        return nullptr;
    }
    ioctl(fd, TCFLSH, TCIOFLUSH);

    auto port = std::make_unique<serial_port_t>();
    port->fd = fd;
    port->wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    port->running.store(1);
    try {
        port->reader = std::thread(serial_reader_thread, port.get());
    } catch (const std::system_error &) {
        port->running.store(0);
        return nullptr;
    }
    return port;
}

void serial_set_callback(serial_port_t *port, serial_rx_cb_t callback, serial_room_cb_t room)
{
    if (!port)
        return;
    // The callback first: a chunk read in between goes to it rather than being discarded.
    port->callback.store(callback);
    port->room.store(room);
}

void serial_wake(serial_port_t *port)
{
    if (port && port->wake_fd >= 0)
        eventfd_write(port->wake_fd, 1);
}

int32_t serial_write(serial_port_t *port, const uint8_t *bytes, int32_t length)
{
    if (!port)
        return -1;
    std::lock_guard lock(port->fd_lock);
    if (port->fd < 0)
        return -1;
    // The device is open non-blocking: a full line takes part of the bytes or none, at once.
    int32_t done = 0;
    while (done < length) {
        const ssize_t n = write(port->fd, bytes + done, static_cast<size_t>(length - done));
        if (n > 0)
            done += static_cast<int32_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    return done;
}

bool serial_rx_waiting(serial_port_t *port)
{
    if (!port)
        return false;
    std::lock_guard<std::mutex> lock(port->fd_lock);
    if (port->fd < 0)
        return false;
    pollfd p{port->fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

void serial_close(serial_port_t *port)
{
    if (!port)
        return;
    port->running.store(0);
    serial_wake(port);
    if (port->reader.joinable()) {
        if (port->reader.get_id() == std::this_thread::get_id())
            port->reader.detach();
        else
            port->reader.join();
    }
    std::lock_guard lock(port->fd_lock);
    serial_close_fd(port);
    if (port->wake_fd >= 0) {
        close(port->wake_fd);
        port->wake_fd = -1;
    }
}

int32_t serial_reader_thread(serial_port_t *port)
{
    while (port->running.load()) {
        // Without room the line is not looked at: its bytes (and a hang-up after them) wait there.
        const bool room_before = serial_reader_room(port) > 0;
        std::array<pollfd, 2> fds{{{room_before ? port->fd : -1, POLLIN, 0}, {port->wake_fd, POLLIN, 0}}};
        int ready = poll(fds.data(), fds.size(), SERIAL_POLL_MS);
        if (ready == 0 || (ready < 0 && errno == EINTR))
            continue;
        if (ready < 0) {
            serial_reader_lost(port);
            break;
        }
        if (fds[1].revents) {
            eventfd_t taken;
            eventfd_read(port->wake_fd, &taken);
        }
        const short revents = fds[0].revents;
        if (revents == 0)
            continue;
        if (revents & POLLIN) {
            // The room as it is now: the receiver may have been set up while the reader waited.
            const int32_t room = serial_reader_room(port);
            if (room == 0)
                continue;
            ssize_t n = read(port->fd, port->rx_buf.data(), static_cast<size_t>(room));
            if (n > 0) {
                serial_rx_cb_t cb = port->callback.load();
                if (cb)
                    cb(port, port->rx_buf.data(), static_cast<int32_t>(n));
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
        }
        serial_reader_lost(port);
        break;
    }
    return 0;
}
