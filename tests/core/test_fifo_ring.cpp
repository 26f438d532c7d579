// Byte FIFO and receive ring: capacity rules, wrap-around, overwrite mode, and the
// single-producer single-consumer hand-over across threads.
#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

#include "app/protocol/fifo.h"
#include "app/protocol/ringbuf.h"

TEST(Fifo, HoldsSizeMinusOneBytesAndKeepsOrder)
{
    std::array<uint8_t, 1024> storage{};
    fifo_t fifo;
    fifo_init(&fifo, storage.data(), 1024);
    for (int i = 0; i < 1023; ++i)
        ASSERT_EQ(fifo_push(&fifo, static_cast<uint8_t>(i)), 1) << i;
    EXPECT_EQ(fifo_push(&fifo, 0xEE), 0);
    EXPECT_EQ(fifo_count(&fifo), 1023);
    uint8_t b = 0;
    for (int i = 0; i < 1023; ++i) {
        ASSERT_EQ(fifo_pop(&fifo, &b), 1);
        ASSERT_EQ(b, static_cast<uint8_t>(i));
    }
    EXPECT_EQ(fifo_pop(&fifo, &b), 0);
    EXPECT_EQ(fifo_count(&fifo), 0);
}

TEST(Fifo, ProducerThreadHandsEveryByteOverInOrder)
{
    std::array<uint8_t, 64> storage{};
    fifo_t fifo;
    fifo_init(&fifo, storage.data(), 64);
    constexpr int total = 200000;
    std::thread producer([&] {
        for (int i = 0; i < total;) {
            if (fifo_push(&fifo, static_cast<uint8_t>(i * 7)))
                ++i;
            else
                std::this_thread::yield();
        }
    });
    int received = 0;
    bool in_order = true;
    while (received < total) {
        uint8_t b;
        if (fifo_pop(&fifo, &b)) {
            in_order = in_order && b == static_cast<uint8_t>(received * 7);
            ++received;
        } else {
            std::this_thread::yield();
        }
    }
    producer.join();
    EXPECT_TRUE(in_order);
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
