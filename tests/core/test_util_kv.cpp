// Byte helpers, the IPv4 check and the key=value reader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/protocol/kv_reader.h"
#include "app/protocol/util.h"

TEST(Util, BigEndianFieldsThroughTheByteHelpers)
{
    uint8_t buf[3] = {0, 0, 0};
    // The high byte goes to the lower address whatever the host's own order, so 0x1234 is stored
    // as 0x12 in buf[1] and 0x34 in buf[2]. The load must undo exactly that.
    util_store16_be(buf + 1, 0x1234);  // unaligned
    EXPECT_EQ(buf[1], 0x12);
    EXPECT_EQ(buf[2], 0x34);
    EXPECT_EQ(util_load16_be(buf + 1), 0x1234);
    EXPECT_EQ(util_swap16(0xABCD), 0xCDAB);
}

TEST(Util, Ipv4Check)
{
    struct row {
        const char *text;
        bool valid;
    };
    // Most bad rows break a single rule: three parts, 256 above the byte limit, an empty part,
    // four digits, or a stray dot, sign, letter or space at either end. Empty and null texts are
    // plain false, not errors.
    const row rows[] = {
        {"192.168.1.10", true},  {"0.0.0.0", true},         {"255.255.255.255", true},
        {"192.168.1", false},    {"192.168.1.256", false},  {"1..2.3.4", false},
        {"192.168.100.1000", false}, {"a.b.c.d", false},    {"1.2.3.4 ", false},
        {"1.2.3.4.", false},     {".1.2.3.4", false},       {"1.2.3.4x", false},
        {"-1.2.3.4", false},     {"", false},               {nullptr, false},
    };
    for (const auto &r : rows)
        EXPECT_EQ(util_ipv4_is_valid(r.text), r.valid) << (r.text ? r.text : "NULL");
}

namespace {

struct pair_t {
    std::string key, val;
};

// Both sizes count the terminating NUL. The two buffers are reused for every line, so each pair is
// copied into strings before the next call. A reader that did not open gives an empty list.
std::vector<pair_t> read_all(const std::string &text, int32_t key_size = 32, int32_t val_size = 64)
{
    std::vector<pair_t> out;
    auto r = kv_open(text.data(), static_cast<uint32_t>(text.size()));
    std::vector<char> key(static_cast<size_t>(key_size)), val(static_cast<size_t>(val_size));
    while (r && kv_next(r.get(), key.data(), key_size, val.data(), val_size))
        out.push_back({key.data(), val.data()});
    return out;
}

} // namespace

TEST(KvReader, LinesWithSpacesCrLfAndEmptyValues)
{
    auto pairs = read_all("A = 1\r\nB=two words  \nC=\n");
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0].key, "A");
    EXPECT_EQ(pairs[0].val, "1");
    EXPECT_EQ(pairs[1].key, "B");
    EXPECT_EQ(pairs[1].val, "two words");
    EXPECT_EQ(pairs[2].key, "C");
    EXPECT_EQ(pairs[2].val, "");
}

TEST(KvReader, MalformedLinesAreSkipped)
{
    // An empty key, a line without an equals sign and blank lines yield nothing and do not end the
    // reading. Only the first equals sign splits, so "k=a=b" gives "a=b", and the last line needs
    // no newline.
    auto pairs = read_all(" =x\nnoequals\n   \n\nk=a=b\nlast=tail");
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].key, "k");
    EXPECT_EQ(pairs[0].val, "a=b");
    EXPECT_EQ(pairs[1].key, "last");
    EXPECT_EQ(pairs[1].val, "tail");
}

TEST(KvReader, OversizeKeysAndValuesSkipTheLine)
{
    // key buffer 4: "abc" fits, "abcd" does not; value buffer 4 likewise.
    auto pairs = read_all("abcd=1\nabc=2\nx=wxyz\ny=wxy\n", 4, 4);
    // A line that does not fit is dropped whole, not cut: "wxyz" needs five bytes with its NUL, so
    // x disappears and reading goes on with y.
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].key, "abc");
    EXPECT_EQ(pairs[0].val, "2");
    EXPECT_EQ(pairs[1].key, "y");
    EXPECT_EQ(pairs[1].val, "wxy");
}

TEST(KvReader, NeverReadsPastTheGivenLength)
{
    // The text is not NUL-terminated: the reader sees only the first 5 bytes.
    const char raw[] = {'K', '=', 'v', 'a', 'l', 'X', 'Y', 'Z'};
    auto r = kv_open(raw, 5);
    char key[8], val[8];
    ASSERT_EQ(kv_next(r.get(), key, 8, val, 8), 1);
    EXPECT_STREQ(val, "val");
    // All five bytes are used up by "K=val", so the next call reports the end instead of taking X,
    // Y and Z. A length of zero gives no reader at all.
    EXPECT_EQ(kv_next(r.get(), key, 8, val, 8), 0);
    EXPECT_EQ(kv_open(raw, 0), nullptr);
}

TEST(KvReader, FindKeepsThePositionAndTakesTheFirstMatch)
{
    std::string text = "RESULT=OK\nDEVNAME=one\nDEVNAME=two\nFW_VER=1.2\n";
    auto r = kv_open(text.data(), static_cast<uint32_t>(text.size()));
    char key[32], val[32];
    ASSERT_EQ(kv_next(r.get(), key, 32, val, 32), 1);
    EXPECT_STREQ(key, "RESULT");
    ASSERT_EQ(kv_find(r.get(), "DEVNAME", val, 32), 1);
    EXPECT_STREQ(val, "one");
    // A failed search still writes the output: the "one" left by the search before is replaced by
    // an empty text.
    EXPECT_EQ(kv_find(r.get(), "MISSING", val, 32), 0);
    EXPECT_STREQ(val, "");
    // Only RESULT has been consumed so far. If either search had moved the position, this call
    // would return a later line than the first DEVNAME.
    ASSERT_EQ(kv_next(r.get(), key, 32, val, 32), 1);
    EXPECT_STREQ(key, "DEVNAME");
    EXPECT_STREQ(val, "one");
    // Closing also clears the caller's handle, so it cannot be used again by mistake.
    kv_close(r);
    EXPECT_EQ(r, nullptr);
}
