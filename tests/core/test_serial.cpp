// Serial port driver and the link's serial transport over a pseudo-terminal pair: the
// port opens the terminal side, the test plays the device on the master side.
#include <gtest/gtest.h>

#include <algorithm>
#include <asm/termbits.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/app.h"
#include "app/base/options.h"
#include "app/base/wake.h"
#include "app/protocol/frame.h"
#include "app/protocol/link.h"
#include "platform/linux/posix/serial.h"

namespace {

using bytes = std::vector<uint8_t>;

constexpr int WAIT_MS = 2000;
constexpr int ABSENT_MS = 100;  // how long to look for something that must not happen
// The longest a write may take: it never waits for the line (a full line used to hold it 1 s).
constexpr int64_t WRITE_MAX_MS = 50;

int64_t ms_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

bytes pattern(size_t n)
{
    bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(i * 13 + 1);
    return b;
}

// What the receive callback has seen, and a semaphore released per chunk.
struct rx_log_t {
    std::mutex lock;
    std::vector<bytes> chunks;
    plat_sem_t sem = nullptr;
};
rx_log_t rx_log;

void rx_log_cb(serial_port_t *, const uint8_t *data, int32_t length)
{
    {
        std::lock_guard guard(rx_log.lock);
        rx_log.chunks.emplace_back(data, data + length);
    }
    plat_sem_post(rx_log.sem);
}

// A receiver with a given room: it takes no more than that, and each chunk uses it up.
std::atomic<int32_t> rx_room{0};

int32_t rx_room_cb(serial_port_t *)
{
    return rx_room.load();
}

void rx_room_log_cb(serial_port_t *port, const uint8_t *data, int32_t length)
{
    rx_room -= length;
    rx_log_cb(port, data, length);
}

class SerialTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        slave_name = ptsname(master);
        rx_log.sem = plat_sem_create();
        rx_log.chunks.clear();
    }

    void TearDown() override
    {
        if (master >= 0)
            close(master);
        plat_sem_destroy(rx_log.sem);
        rx_log.sem = nullptr;
    }

    // Everything the callback received, once at least n bytes have arrived (or the wait ran out).
    bytes received(size_t n)
    {
        for (;;) {
            bytes all;
            {
                std::lock_guard guard(rx_log.lock);
                for (const auto &c : rx_log.chunks)
                    all.insert(all.end(), c.begin(), c.end());
            }
            if (all.size() >= n || plat_sem_wait(rx_log.sem, WAIT_MS) == 0)
                return all;
        }
    }

    // What the device side reads, until n bytes have come (or the wait ran out).
    bytes master_read(size_t n)
    {
        bytes all;
        while (all.size() < n) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, WAIT_MS) <= 0)
                break;
            uint8_t buf[512];
            ssize_t got = read(master, buf, sizeof buf);
            if (got <= 0)
                break;
            all.insert(all.end(), buf, buf + got);
        }
        return all;
    }

    int master = -1;
    std::string slave_name;
};

TEST_F(SerialTest, CarriesBytesBothWaysInChunksOfAtMost256)
{
    serial_port_ptr port = serial_open(slave_name.c_str(), 128000);
    ASSERT_TRUE(port) << "128000 baud refused on " << slave_name;
    serial_set_callback(port.get(), rx_log_cb);

    bytes burst = pattern(600);
    ASSERT_EQ(write(master, burst.data(), burst.size()), 600);
    EXPECT_EQ(received(600), burst);
    {
        std::lock_guard guard(rx_log.lock);
        for (const auto &c : rx_log.chunks) {
            EXPECT_GE(c.size(), 1u);
            EXPECT_LE(c.size(), 256u);
        }
    }

    bytes out = pattern(300);
    EXPECT_NE(serial_write(port.get(), out.data(), 300), 0);
    EXPECT_EQ(master_read(300), out);

    serial_close(port.get());
    EXPECT_FALSE(port->reader.joinable());
    EXPECT_EQ(serial_write(port.get(), out.data(), 3), -1);
    serial_close(port.get());
}

// The reader reads no more than the receiver takes; the rest waits on the line until the
// receiver tells of room again. A close ends a reader that waits for room.
TEST_F(SerialTest, ReadsNoMoreThanTheReceiverTakesAndWaitsOnTheLineForRoom)
{
    serial_port_ptr port = serial_open(slave_name.c_str(), 128000);
    ASSERT_TRUE(port);
    rx_room = 0;
    serial_set_callback(port.get(), rx_room_log_cb, rx_room_cb);
    // Waits until no chunk came for ABSENT_MS; everything received by then.
    auto settled = [this] {
        while (plat_sem_wait(rx_log.sem, ABSENT_MS) == -1) {
        }
        return received(0);
    };
    const bytes burst = pattern(600);
    ASSERT_EQ(write(master, burst.data(), burst.size()), 600);
    EXPECT_EQ(settled().size(), 0u);

    rx_room = 100;
    serial_wake(port.get());
    EXPECT_EQ(received(100), bytes(burst.begin(), burst.begin() + 100));
    EXPECT_EQ(settled().size(), 100u);

    rx_room = 1000;
    serial_wake(port.get());
    EXPECT_EQ(received(600), burst);

    rx_room = 0;
    ASSERT_EQ(write(master, burst.data(), 10), 10);
    serial_close(port.get());
    EXPECT_FALSE(port->reader.joinable());
}

// Line settings as the device sees them. Opening the terminal a second time is refused
// for anyone but a privileged user, which shows the exclusive claim just as well.
TEST_F(SerialTest, SetsRawEightNOneAtAnyRateExclusively)
{
    for (int32_t baud : {128000, 115200, 9600, 250000, 1000000}) {
        SCOPED_TRACE(baud);
        serial_port_ptr port = serial_open(slave_name.c_str(), baud);
        ASSERT_TRUE(port);
        int probe = open(slave_name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (probe < 0) {
            EXPECT_EQ(errno, EBUSY);
            continue;
        }
        termios2 tio{};
        ASSERT_EQ(ioctl(probe, TCGETS2, &tio), 0);
        int exclusive = 0;
        ASSERT_EQ(ioctl(probe, TIOCGEXCL, &exclusive), 0);
        close(probe);
        EXPECT_EQ(tio.c_ospeed, static_cast<speed_t>(baud));
        EXPECT_EQ(tio.c_ispeed, static_cast<speed_t>(baud));
        EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
        EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL), 0u);
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(tio.c_oflag & OPOST, 0u);
        EXPECT_EQ(exclusive, 1);
    }
}

TEST_F(SerialTest, RefusesBadNamesAndRates)
{
    struct refused_case_t {
        const char *name;  // nullptr: the pseudo-terminal
        int32_t baud;
    };
    const refused_case_t cases[] = {
        {nullptr, 0},        {nullptr, -9600},          {nullptr, 20000000}, {"", 128000},
        {"/dev/null", 128000}, {"/nonexistent/ttyUSB9", 128000},
    };
    for (const auto &c : cases) {
        const char *name = c.name ? c.name : slave_name.c_str();
        SCOPED_TRACE(std::string(name) + " @ " + std::to_string(c.baud));
        EXPECT_FALSE(serial_open(name, c.baud));
    }
    EXPECT_FALSE(serial_open(nullptr, 128000));
    // A refused open leaves the device free for the next one.
    EXPECT_TRUE(serial_open(slave_name.c_str(), 128000));
}

// A device that stops reading: the line fills, and a write takes what still fits and returns at
// once; on a full line it takes nothing, and once the device reads again it takes bytes again.
TEST_F(SerialTest, WriteTakesWhatTheLineHoldsWithoutWaiting)
{
    serial_port_ptr port = serial_open(slave_name.c_str(), 128000);
    ASSERT_TRUE(port);
    serial_set_callback(port.get(), rx_log_cb);
    const bytes out = pattern(1 << 20);  // far more than the line holds
    // Each write takes what the line holds now and returns at once; the line moves what it took on
    // by itself for a while, so writes take more until it is full and takes nothing.
    bytes taken;
    int32_t n = 0;
    for (int i = 0; i < 1000; ++i) {
        const auto start = std::chrono::steady_clock::now();
        n = serial_write(port.get(), out.data(), static_cast<int32_t>(out.size()));
        EXPECT_LT(ms_since(start), WRITE_MAX_MS);
        ASSERT_GE(n, 0);
        ASSERT_LT(n, static_cast<int32_t>(out.size()));
        taken.insert(taken.end(), out.begin(), out.begin() + n);
        if (n == 0)
            break;
    }
    EXPECT_EQ(n, 0) << "the line never filled";
    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(master_read(taken.size()), taken);
    // Read, the line takes writes again.
    EXPECT_EQ(serial_write(port.get(), out.data(), 100), 100);
    EXPECT_EQ(master_read(100), bytes(out.begin(), out.begin() + 100));
}

TEST_F(SerialTest, RemovedDeviceClosesThePortWithoutCrash)
{
    serial_port_ptr port = serial_open(slave_name.c_str(), 128000);
    ASSERT_TRUE(port);
    serial_set_callback(port.get(), rx_log_cb);
    close(master);
    master = -1;

    const uint8_t byte = 0x55;
    int32_t result = 0;
    for (int i = 0; i < WAIT_MS / 5 && (result = serial_write(port.get(), &byte, 1)) != -1; ++i)
        plat_sleep_ms(5);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(port->running.load(), 0);
    serial_close(port.get());
    serial_close(port.get());
    EXPECT_FALSE(port->reader.joinable());
}

// The link's serial transport: a frame from the device reaches the ring and wakes the
// main loop; a sent frame reaches the device.
class LinkSerialTest : public SerialTest {
protected:
    void SetUp() override
    {
        SerialTest::SetUp();
        std::memcpy(saved_name, app_opt_com_name, sizeof saved_name);
        saved_mode = link_mode;
        link_mode = LINK_MODE_SERIAL;
        app_wake_sem = plat_sem_create();
        ring = ringbuf_create(1024, 0);
    }

    void TearDown() override
    {
        link_mode = LINK_MODE_SERIAL;
        link_close();
        link_mode = saved_mode;
        std::memcpy(app_opt_com_name, saved_name, sizeof saved_name);
        plat_sem_destroy(app_wake_sem);
        app_wake_sem = nullptr;
        SerialTest::TearDown();
    }

    void set_port_name(const std::string &name)
    {
        std::snprintf(app_opt_com_name, APP_OPT_COM_NAME_SIZE, "%s", name.c_str());
    }

    char saved_name[APP_OPT_COM_NAME_SIZE];
    link_mode_t saved_mode = LINK_MODE_UDP;
    ringbuf_ptr ring;
};

TEST_F(LinkSerialTest, FramesBothWays)
{
    set_port_name(slave_name);
    testing::internal::CaptureStdout();
    link_open();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "open serial port '" + slave_name + "' success!\r\n");

    ASSERT_EQ(write(master, LINK_HEARTBEAT.data(), LINK_HEARTBEAT.size()), 7);
    int32_t got = 0;
    while (got < 7 && plat_sem_wait(app_wake_sem, WAIT_MS) == -1)
        got += link_poll(ring.get());
    ASSERT_EQ(got, 7);
    bytes in(7);
    ringbuf_read_at(ring.get(), in.data(), 7, 0);
    EXPECT_EQ(in, bytes(LINK_HEARTBEAT.begin(), LINK_HEARTBEAT.end()));

    const bytes reply = {0x80, 0x07, 0x06, 0x00, 0x00, 0x00, 0x00, 0x7F, 0x13};
    link_send(reply.data(), 9);
    EXPECT_EQ(master_read(9), reply);
}

// A port opened again is a stream of its own: what is left of a frame cut off before is not read in
// front of the first frame that comes after.
TEST_F(LinkSerialTest, PortOpenedAgainStartsItsStreamWithNothingOfTheOldInFront)
{
    set_port_name(slave_name);
    const uint32_t streams = link_streams();
    testing::internal::CaptureStdout();
    link_open();
    const bytes cut = {0x80, 0xC8, 0x06, 0x00, 0x01};  // the first bytes of a 200-byte frame
    ASSERT_EQ(write(master, cut.data(), cut.size()), static_cast<ssize_t>(cut.size()));
    int32_t got = 0;
    while (got < 5 && plat_sem_wait(app_wake_sem, WAIT_MS) == -1)
        got += link_poll(ring.get());
    ASSERT_EQ(got, 5);
    EXPECT_EQ(link_streams(), streams + 1);
    link_close();
    link_open();
    testing::internal::GetCapturedStdout();
    const bytes reply = {0x80, 0x07, 0x06, 0x00, 0x00, 0x00, 0x00, 0x7F, 0x13};
    ASSERT_EQ(write(master, reply.data(), reply.size()), 9);
    got = 0;
    while (got < 9 && plat_sem_wait(app_wake_sem, WAIT_MS) == -1)
        got += link_poll(ring.get());
    ASSERT_EQ(got, 9);
    EXPECT_EQ(link_streams(), streams + 2);
    bytes in(static_cast<size_t>(ringbuf_count(ring.get())));
    ringbuf_read_at(ring.get(), in.data(), static_cast<int32_t>(in.size()), 0);
    EXPECT_EQ(in, reply);
}

// More bytes than the FIFO holds arrive while the main loop takes none: the reader leaves them on
// the line until the FIFO has room, and every byte reaches the ring in order as the loop drains.
TEST_F(LinkSerialTest, StreamBeyondTheFifoReachesTheRingWholeWhileTheLoopLagsBehind)
{
    set_port_name(slave_name);
    testing::internal::CaptureStdout();
    link_open();
    testing::internal::GetCapturedStdout();
    bytes stream(static_cast<size_t>(LINK_FIFO_SIZE) + 60000);
    for (size_t i = 0; i < stream.size(); ++i)
        stream[i] = static_cast<uint8_t>(i * 13 + (i >> 8) * 7 + 1);
    plat_sem_t filled = plat_sem_create();
    std::thread device([&] {
        size_t done = 0;
        bool told = false;
        while (done < stream.size()) {
            // In pieces: a blocking write to the terminal returns only once all of it went.
            const ssize_t n = write(master, stream.data() + done, std::min<size_t>(stream.size() - done, 4096));
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
            if (!told && done >= static_cast<size_t>(LINK_FIFO_SIZE)) {
                plat_sem_post(filled);
                told = true;
            }
        }
    });
    // Nothing is taken until the device has written what the FIFO holds.
    EXPECT_EQ(plat_sem_wait(filled, WAIT_MS * 5), -1);
    bytes got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS * 5);
    while (got.size() < stream.size() && std::chrono::steady_clock::now() < deadline) {
        if (link_poll(ring.get()) == 0) {
            plat_sem_wait(app_wake_sem, WAIT_MS);
            continue;
        }
        bytes part(static_cast<size_t>(ringbuf_count(ring.get())));
        ringbuf_read_at(ring.get(), part.data(), static_cast<int32_t>(part.size()), 0);
        got.insert(got.end(), part.begin(), part.end());
        ringbuf_clear(ring.get());
    }
    link_close();  // a device still blocked in its write sees the line hang up
    device.join();
    plat_sem_destroy(filled);
    ASSERT_EQ(got.size(), stream.size());
    EXPECT_TRUE(got == stream);
}

// A device that stops reading for a while: the line fills up, and what the link sends meanwhile
// reaches the device as whole frames in order, those the full line could not take left out whole,
// never the start of one followed by another; no send waits for the line.
TEST_F(LinkSerialTest, FramesGoOutWholeOrNotAtAllWhileTheDeviceStopsReading)
{
    set_port_name(slave_name);
    testing::internal::CaptureStdout();
    link_open();
    testing::internal::GetCapturedStdout();
    // Frames of 205 bytes, each numbered in its first payload bytes: the line's room (some 17 KB on
    // a pseudo-terminal) runs out in the middle of one, which it takes in part.
    constexpr uint8_t PAYLOAD = 200;
    constexpr uint32_t FRAMES = 2000;  // some 400 KB, far more than the line holds
    const auto frame_of = [](uint32_t k) {
        bytes payload(PAYLOAD);
        for (size_t i = 0; i < payload.size(); ++i)
            payload[i] = static_cast<uint8_t>(k * 31 + i * 7);
        std::memcpy(payload.data(), &k, sizeof k);
        bytes f(FRAME_MAX_LEN);
        f.resize(static_cast<size_t>(frame_build(f.data(), FRAME_MAX_LEN, 0x06, payload.data(), PAYLOAD)));
        return f;
    };
    int64_t longest_ms = 0;
    for (uint32_t k = 0; k < FRAMES && longest_ms < WRITE_MAX_MS; ++k) {
        const bytes f = frame_of(k);
        const auto start = std::chrono::steady_clock::now();
        link_send(f.data(), static_cast<int32_t>(f.size()));
        longest_ms = std::max(longest_ms, ms_since(start));
    }
    EXPECT_LT(longest_ms, WRITE_MAX_MS) << "a send waited for the line";

    // The device reads again while the link's passes go on.
    bytes got;
    for (pollfd p{master, POLLIN, 0}; poll(&p, 1, 200) > 0;) {
        uint8_t buf[4096];
        const ssize_t n = read(master, buf, sizeof buf);
        ASSERT_GT(n, 0);
        got.insert(got.end(), buf, buf + n);
        link_poll(ring.get());
    }
    // Every byte belongs to a whole frame, and the frames come in the order sent.
    int64_t last = -1;
    size_t at = 0;
    while (at < got.size()) {
        const int32_t left = static_cast<int32_t>(got.size() - at);
        ASSERT_TRUE(frame_check(&got[at], left)) << "byte " << at << " of " << got.size() << " starts no whole frame";
        const size_t length = got[at + 1] + 2u;
        uint32_t k = 0;
        std::memcpy(&k, &got[at + 3], sizeof k);
        ASSERT_TRUE(k < FRAMES && k > last) << "frame " << k << " at byte " << at << " after " << last;
        ASSERT_EQ(bytes(got.begin() + static_cast<ptrdiff_t>(at), got.begin() + static_cast<ptrdiff_t>(at + length)),
                  frame_of(k));
        last = k;
        at += length;
    }
    EXPECT_LT(last + 1, static_cast<int64_t>(FRAMES)) << "the line never filled";
    EXPECT_GT(got.size(), 0u);

    const bytes next = frame_of(FRAMES);
    link_send(next.data(), static_cast<int32_t>(next.size()));
    EXPECT_EQ(master_read(next.size()), next);
}

TEST_F(LinkSerialTest, PortThatDoesNotOpenIsReportedAndLeavesTheLinkQuiet)
{
    set_port_name("/nonexistent/ttyUSB9");
    testing::internal::CaptureStdout();
    link_open();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "open serial port '/nonexistent/ttyUSB9' fail\r\n");
    link_send(LINK_HEARTBEAT.data(), 7);
    EXPECT_EQ(link_poll(ring.get()), 0);
    EXPECT_EQ(ringbuf_count(ring.get()), 0);
}

} // namespace
