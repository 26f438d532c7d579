// Fuzz target of the key=value reader. The first two input bytes choose the key and value
// buffer sizes, the rest is the text, copied into a buffer of exactly its length without a
// terminator (as a received frame hands it over), so that any read beyond it is caught.
// Properties: every pair comes from the one line that kv_next consumed for it (the key is the
// line's first word before '=', the value lies after it in the same line), both fit their
// buffers, and kv_find finds the first line of a key without moving the reader.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/protocol/kv_reader.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr int32_t FUZZ_KV_BUF_MAX = 64;

struct fuzz_kv_pair_t {
    std::string key;
    std::string val;
};

// Checks one pair against the line [line, line_end) it came from.
void fuzz_kv_check_pair(std::string_view line, const char *key, int32_t key_size, const char *val, int32_t val_size)
{
    const size_t key_len = std::strlen(key);
    const size_t val_len = std::strlen(val);
    FUZZ_REQUIRE(key_len > 0 && static_cast<int32_t>(key_len) < key_size);
    FUZZ_REQUIRE(static_cast<int32_t>(val_len) < val_size);
    const size_t start = line.find_first_not_of(' ');
    FUZZ_REQUIRE(start != std::string_view::npos);
    FUZZ_REQUIRE(line.substr(start, key_len) == std::string_view(key, key_len));
    const size_t eq = line.find('=', start + 1);
    FUZZ_REQUIRE(eq != std::string_view::npos && eq >= start + key_len);
    // Between the key and '=' only spaces, unless the key holds a zero byte (its C text ends early).
    const std::string_view gap = line.substr(start + key_len, eq - start - key_len);
    FUZZ_REQUIRE(gap.find_first_not_of(' ') == std::string_view::npos || gap[0] == '\0');
    if (val_len > 0)
        FUZZ_REQUIRE(line.find(std::string_view(val, val_len), eq + 1) != std::string_view::npos);
    FUZZ_REQUIRE(std::memchr(val, '\n', val_len) == nullptr && std::memchr(val, '\r', val_len) == nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_input_t in{data, size};
    const int32_t key_size = 1 + in.byte() % FUZZ_KV_BUF_MAX;
    const int32_t val_size = 1 + in.byte() % FUZZ_KV_BUF_MAX;
    const auto len = static_cast<uint32_t>(in.left);
    std::vector<char> text(len);
    in.take(reinterpret_cast<uint8_t *>(text.data()), len);

    kv_reader_ptr r = kv_open(text.data(), len);
    if (len == 0) {
        FUZZ_REQUIRE(!r);
        return 0;
    }
    FUZZ_REQUIRE(r && r->begin == text.data() && r->last == text.data() + len - 1 && r->cur == r->begin);

    char key[FUZZ_KV_BUF_MAX];
    char val[FUZZ_KV_BUF_MAX];
    const char *end = text.data() + len;
    for (;;) {
        const char *before = r->cur;
        if (!kv_next(r.get(), key, key_size, val, val_size))
            break;
        const char *after = r->cur;
        // The reader consumed whole lines; the pair's line is the last of them.
        FUZZ_REQUIRE(after > before && after <= end);
        FUZZ_REQUIRE(after == end || after[-1] == '\n');
        const std::string_view consumed(before, static_cast<size_t>(after - before));
        const size_t prev_lf = consumed.size() >= 2 ? consumed.rfind('\n', consumed.size() - 2) : std::string_view::npos;
        const std::string_view line = prev_lf == std::string_view::npos ? consumed : consumed.substr(prev_lf + 1);
        fuzz_kv_check_pair(line, key, key_size, val, val_size);
    }
    FUZZ_REQUIRE(r->cur == end);
    FUZZ_REQUIRE(!kv_next(r.get(), key, key_size, val, val_size));

    // kv_find against a sweep with its own key buffer: the first line of each key wins.
    r->cur = r->begin;
    std::vector<fuzz_kv_pair_t> pairs;
    char find_key[KV_FIND_KEY_SIZE];
    while (kv_next(r.get(), find_key, KV_FIND_KEY_SIZE, val, val_size))
        pairs.push_back({find_key, val});
    const char *mid = r->begin + len / 2;
    r->cur = mid;
    for (size_t i = 0; i < pairs.size() && i < 8; ++i) {
        size_t first = 0;
        while (pairs[first].key != pairs[i].key)
            ++first;
        std::memset(val, 'x', sizeof val);
        FUZZ_REQUIRE(kv_find(r.get(), pairs[i].key.c_str(), val, val_size) == 1);
        FUZZ_REQUIRE(pairs[first].val == val);
        FUZZ_REQUIRE(r->cur == mid);
    }
    const char *missing = "\x01missing";
    bool listed = false;
    for (const fuzz_kv_pair_t &p : pairs)
        listed = listed || p.key == missing;
    std::memset(val, 'x', sizeof val);
    if (!listed)
        FUZZ_REQUIRE(kv_find(r.get(), missing, val, val_size) == 0 && val[0] == '\0' && r->cur == mid);
    kv_close(r);
    FUZZ_REQUIRE(!r);
    return 0;
}
