// Line-by-line key=value parsing; every scan stays inside the current line.
#include "app/protocol/kv_reader.h"

#include <cstring>

// The text is walked in place by a cursor that kv_next moves forward until a line yields a pair.
// kv_find runs the same walk from the beginning and then restores the cursor, so a lookup may sit
// inside a kv_next loop. The reader keeps pointers only, so the text must outlive it. Null or
// empty text gives a null reader, which both functions treat as holding no pairs.
kv_reader_ptr kv_open(const char *buf, uint32_t len)
{
    if (!buf || len == 0)
        return nullptr;
    return std::make_unique<kv_reader_t>(kv_reader_t{buf, buf + len - 1, buf});
}

namespace {

// Parses one line [line, end); returns true with key and value stored when it yields a pair.
bool kv_parse_line(const char *line, const char *end, char *key, int32_t key_size, char *val, int32_t val_size)
{
    const char *p = line;
    while (p < end && *p == ' ')
        ++p;
    if (p == end || *p == '\0' || *p == '\n')
        return false;
    const char *key_start = p;
    const char *eq = nullptr;
    // The search starts after the key's first character, so a key is never empty; the first '='
    // found splits, and "a=b=c" gives "a" and "b=c".
    for (const char *q = key_start + 1; q < end; ++q) {
        if (*q == '=') {
            eq = q;
            break;
        }
    }
    if (!eq)
        return false;
    const char *key_end = eq;
    while (key_end > key_start && key_end[-1] == ' ')
        --key_end;
    int32_t key_len = static_cast<int32_t>(key_end - key_start);
    // An equal length is refused too, as the terminator needs a byte; an oversize pair is skipped,
    // not cut.
    if (key_len >= key_size)
        return false;

    const char *v = eq + 1;
    while (v < end && *v == ' ')
        ++v;
    const char *v_end = v;
    if (v < end && *v != '\0' && *v != '\n' && *v != '\r') {
        const char *cr = static_cast<const char *>(std::memchr(v, '\r', static_cast<size_t>(end - v)));
        if (cr) {
            v_end = cr;
        } else {
            const char *lf = static_cast<const char *>(std::memchr(v, '\n', static_cast<size_t>(end - v)));
            if (lf) {
                v_end = lf;
            } else {
                // Without CR or LF this is the text's last line, which may end in a NUL.
                const char *nul = static_cast<const char *>(std::memchr(v, '\0', static_cast<size_t>(end - v)));
                v_end = nul ? nul : end;
            }
        }
        while (v_end > v && v_end[-1] == ' ')
            --v_end;
    }
    int32_t val_len = static_cast<int32_t>(v_end - v);
    if (val_len >= val_size)
        return false;
    // Both lengths are checked by now, so a rejected line leaves key and val untouched.
    std::memcpy(key, key_start, static_cast<size_t>(key_len));
    key[key_len] = '\0';
    std::memcpy(val, v, static_cast<size_t>(val_len));
    val[val_len] = '\0';
    return true;
}

} // namespace

int32_t kv_next(kv_reader_t *r, char *key, int32_t key_size, char *val, int32_t val_size)
{
    if (!r)
        return 0;
    const char *text_end = r->last + 1;
    while (r->cur < text_end) {
        const char *line = r->cur;
        const char *lf = static_cast<const char *>(std::memchr(line, '\n', static_cast<size_t>(text_end - line)));
        const char *line_end = lf ? lf + 1 : text_end;
        // Moving on before parsing keeps a rejected line from being read again.
        r->cur = line_end;
        if (kv_parse_line(line, line_end, key, key_size, val, val_size))
            return 1;
    }
    return 0;
}

int32_t kv_find(kv_reader_t *r, const char *key, char *val, int32_t val_size)
{
    if (val && val_size > 0)
        val[0] = '\0';
    if (!r || !key)
        return 0;
    const char *saved = r->cur;
    r->cur = r->begin;
    char found[KV_FIND_KEY_SIZE];
    int32_t hit = 0;
    while (kv_next(r, found, KV_FIND_KEY_SIZE, val, val_size)) {
        if (std::strcmp(found, key) == 0) {
            hit = 1;
            break;
        }
    }
    r->cur = saved;
    // The walk left other keys' values in val, so a miss must clear it again.
    if (!hit && val && val_size > 0)
        val[0] = '\0';
    return hit;
}

void kv_close(kv_reader_ptr &r)
{
    r.reset();
}
