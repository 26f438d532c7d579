// Byte FIFO and receive ring: capacity rules, wrap-around, overwrite mode, and the
// single-producer single-consumer hand-over across threads with the producer's wait for room.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "app/protocol/fifo.h"
#include "app/protocol/ringbuf.h"
#include "platform/linux/posix/plat.h"

TEST(Fifo, HoldsSizeMinusOneBytesAndKeepsOrder)
{
    std::array<uint8_t, 1024> storage{};
    fifo_t fifo;
    fifo_init(&fifo, storage.data(), 1024);
    for (int i = 0; i < 1023; ++i) {
        const auto b = static_cast<uint8_t>(i);
        ASSERT_EQ(fifo_write(&fifo, &b, 1), 1) << i;
    }
    const uint8_t extra = 0xEE;
    EXPECT_EQ(fifo_write(&fifo, &extra, 1), 0);
    EXPECT_EQ(fifo_count(&fifo), 1023);
    EXPECT_EQ(fifo_room(&fifo), 0);
    uint8_t b = 0;
    for (int i = 0; i < 1023; ++i) {
        ASSERT_EQ(fifo_read(&fifo, &b, 1), 1);
        ASSERT_EQ(b, static_cast<uint8_t>(i));
    }
    EXPECT_EQ(fifo_read(&fifo, &b, 1), 0);
    EXPECT_EQ(fifo_count(&fifo), 0);
}

// A piece goes in whole or not at all, also across the end of the storage; a read takes what
// there is, in order, up to what it asks for.
TEST(Fifo, PiecesGoInWholeOrNotAtAllAndComeOutInOrder)
{
    std::array<uint8_t, 16> storage{};
    fifo_t fifo;
    fifo_init(&fifo, storage.data(), 16);
    std::vector<uint8_t> in(15);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<uint8_t>(0x40 + i);
    ASSERT_EQ(fifo_write(&fifo, in.data(), 10), 1);
    std::vector<uint8_t> out(16, 0);
    ASSERT_EQ(fifo_read(&fifo, out.data(), 7), 7);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 7), std::vector<uint8_t>(in.begin(), in.begin() + 7));
    // 3 held, 12 free: 13 bytes are refused and leave nothing behind, 12 wrap past the end.
    EXPECT_EQ(fifo_room(&fifo), 12);
    EXPECT_EQ(fifo_write(&fifo, in.data(), 13), 0);
    EXPECT_EQ(fifo_count(&fifo), 3);
    ASSERT_EQ(fifo_write(&fifo, in.data(), 12), 1);
    EXPECT_EQ(fifo_room(&fifo), 0);
    EXPECT_EQ(fifo_read(&fifo, out.data(), 16), 15);
    std::vector<uint8_t> expected(in.begin() + 7, in.begin() + 10);
    expected.insert(expected.end(), in.begin(), in.begin() + 12);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 15), expected);
    EXPECT_EQ(fifo_write(&fifo, in.data(), 0), 0);
}

// A producer that waits for room is told once the room it waits for is there, and only then.
TEST(Fifo, WaitingProducerIsToldOnceItsRoomIsFreed)
{
    std::array<uint8_t, 16> storage{};
    fifo_t fifo;
    fifo_init(&fifo, storage.data(), 16);
    const std::vector<uint8_t> ten(10, 0x11);
    ASSERT_EQ(fifo_write(&fifo, ten.data(), 10), 1);
    std::vector<uint8_t> out(16);
    fifo_read(&fifo, out.data(), 1);
    EXPECT_FALSE(fifo_room_freed(&fifo));  // nobody waits
    // 6 free: a piece of 8 waits.
    EXPECT_EQ(fifo_wait_room(&fifo, 8), 6);
    fifo_read(&fifo, out.data(), 1);
    EXPECT_FALSE(fifo_room_freed(&fifo));  // 7 free, 8 wanted
    fifo_read(&fifo, out.data(), 1);
    EXPECT_TRUE(fifo_room_freed(&fifo));
    fifo_read(&fifo, out.data(), 1);
    EXPECT_FALSE(fifo_room_freed(&fifo));  // told once
    // Room already there when the producer looks: it goes on, and nobody is told.
    EXPECT_EQ(fifo_wait_room(&fifo, 8), 9);
    fifo_read(&fifo, out.data(), 1);
    EXPECT_FALSE(fifo_room_freed(&fifo));
}

// Pieces of many sizes cross from a producer thread that waits whenever one does not fit; the
// consumer takes what there is, in pieces of other sizes, and wakes it. Every byte arrives in
// order, and no wake-up is lost (a lost one would leave the producer waiting for the bound).
TEST(Fifo, ProducerThreadHandsEveryByteOverInOrder)
{
    std::array<uint8_t, 64> storage{};
    fifo_t fifo;
    fifo_init(&fifo, storage.data(), 64);
    constexpr int total = 200000;
    constexpr uint32_t WAIT_BOUND_MS = 2000;
    plat_sem_t room = plat_sem_create();
    std::atomic<int> waits_timed_out{0};
    std::thread producer([&] {
        std::array<uint8_t, 40> piece{};
        for (int i = 0; i < total && waits_timed_out == 0;) {
            const int n = std::min(1 + i % 40, total - i);
            for (int k = 0; k < n; ++k)
                piece[static_cast<size_t>(k)] = static_cast<uint8_t>((i + k) * 7);
            if (fifo_write(&fifo, piece.data(), n)) {
                i += n;
                continue;
            }
            if (fifo_wait_room(&fifo, n) < n && plat_sem_wait(room, WAIT_BOUND_MS) != -1)
                ++waits_timed_out;
        }
    });
    int received = 0;
    bool in_order = true;
    std::array<uint8_t, 64> out{};
    while (received < total && waits_timed_out == 0) {
        const int n = fifo_read(&fifo, out.data(), 1 + received % 23);
        for (int k = 0; k < n; ++k)
            in_order = in_order && out[static_cast<size_t>(k)] == static_cast<uint8_t>((received + k) * 7);
        received += n;
        if (n > 0 && fifo_room_freed(&fifo))
            plat_sem_post(room);
        if (n == 0)
            std::this_thread::yield();
    }
    producer.join();
    plat_sem_destroy(room);
    EXPECT_EQ(received, total);
    EXPECT_TRUE(in_order);
    EXPECT_EQ(waits_timed_out, 0);
}

TEST(Ringbuf, CreateRefusesImpossibleSizes)
{
    EXPECT_EQ(ringbuf_create(0, 0), nullptr);
    EXPECT_EQ(ringbuf_create(-5, 0), nullptr);
    auto ring = ringbuf_create(16, 0);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ringbuf_count(ring.get()), 0);
}

TEST(Ringbuf, FullRingRefusesWithoutOverwrite)
{
    auto ring = ringbuf_create(16, 0);
    std::vector<uint8_t> data(16, 0x11);
    ASSERT_EQ(ringbuf_write(ring.get(), data.data(), 16), 1);
    EXPECT_EQ(ring->full, 1);
    EXPECT_EQ(ringbuf_count(ring.get()), 16);
    uint8_t one = 1;
    EXPECT_EQ(ringbuf_write(ring.get(), &one, 1), 0);
    EXPECT_EQ(ringbuf_write(ring.get(), data.data(), 17), 0);
    EXPECT_EQ(ringbuf_write(ring.get(), data.data(), 0), 0);
}

TEST(Ringbuf, WrapKeepsOrderForPeekAndReadAt)
{
    auto ring = ringbuf_create(8, 0);
    const uint8_t first[6] = {1, 2, 3, 4, 5, 6};
    ringbuf_write(ring.get(), first, 6);
    EXPECT_EQ(ringbuf_drop(ring.get(), 5), 5);
    const uint8_t second[5] = {7, 8, 9, 10, 11};
    ASSERT_EQ(ringbuf_write(ring.get(), second, 5), 1);
    EXPECT_EQ(ring->data[0], 9);  // the tail wrapped to index 0
    std::array<uint8_t, 6> out{};
    EXPECT_EQ(ringbuf_read_at(ring.get(), out.data(), 10, 0), 6);
    EXPECT_EQ(out, (std::array<uint8_t, 6>{6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(ringbuf_read_at(ring.get(), out.data(), 2, 3), 2);
    EXPECT_EQ(out[0], 9);
    EXPECT_EQ(out[1], 10);
    uint8_t b = 0x55;
    EXPECT_EQ(ringbuf_peek(ring.get(), &b, 5), 1);
    EXPECT_EQ(b, 11);
    b = 0x55;
    EXPECT_EQ(ringbuf_peek(ring.get(), &b, 6), 0);
    EXPECT_EQ(b, 0x55);
    EXPECT_EQ(ringbuf_read_at(ring.get(), out.data(), 4, 6), 0);
}

TEST(Ringbuf, DropMoreThanHeldEmptiesTheRing)
{
    auto ring = ringbuf_create(16, 0);
    std::vector<uint8_t> data(16, 0x22);
    ringbuf_write(ring.get(), data.data(), 16);
    EXPECT_EQ(ringbuf_drop(ring.get(), 100), 16);
    EXPECT_EQ(ringbuf_count(ring.get()), 0);
    EXPECT_EQ(ring->full, 0);
    EXPECT_EQ(ringbuf_drop(ring.get(), 1), 0);
}

TEST(Ringbuf, OverwriteModeKeepsTheNewestBytes)
{
    auto ring = ringbuf_create(16, 1);
    std::vector<uint8_t> data(16);
    for (int i = 0; i < 16; ++i)
        data[i] = static_cast<uint8_t>(i);
    ringbuf_write(ring.get(), data.data(), 16);
    std::vector<uint8_t> more(10);
    for (int i = 0; i < 10; ++i)
        more[i] = static_cast<uint8_t>(100 + i);
    ASSERT_EQ(ringbuf_write(ring.get(), more.data(), 10), 1);
    EXPECT_EQ(ring->full, 1);
    std::array<uint8_t, 16> out{};
    ASSERT_EQ(ringbuf_read_at(ring.get(), out.data(), 16, 0), 16);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out[i], 10 + i);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(out[6 + i], 100 + i);
}

TEST(Ringbuf, NullDataAppendsZeros)
{
    auto ring = ringbuf_create(8, 0);
    ASSERT_EQ(ringbuf_write(ring.get(), nullptr, 3), 1);
    std::array<uint8_t, 3> out{9, 9, 9};
    ringbuf_read_at(ring.get(), out.data(), 3, 0);
    EXPECT_EQ(out, (std::array<uint8_t, 3>{0, 0, 0}));
}
