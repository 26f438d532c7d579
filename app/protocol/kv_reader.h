// Reader of key=value text ("KEY=value" lines) as the mixer sends it; it does not copy the text.
#pragma once

#include <cstdint>
#include <memory>

struct kv_reader_t {
    const char *begin;
    const char *last;
    const char *cur;
};

using kv_reader_ptr = std::unique_ptr<kv_reader_t>;

constexpr int32_t KV_FIND_KEY_SIZE = 32;

kv_reader_ptr kv_open(const char *buf, uint32_t len);
int32_t kv_next(kv_reader_t *r, char *key, int32_t key_size, char *val, int32_t val_size);
int32_t kv_find(kv_reader_t *r, const char *key, char *val, int32_t val_size);
void kv_close(kv_reader_ptr &r);
