// Extraction of the first face of a TrueType collection into a standalone font file.
#include "font_extract.h"

#include <cstdint>
#include <vector>

namespace {

// Copies the tables of a collection's first face into a new file with its own directory, while a
// source without the collection tag comes back untouched. The big-endian readers check bounds and
// report failure, so a source that ends too early gives an empty result. Tables are gathered and
// checked first, then copied, and the checksums come last because they are taken over the finished
// bytes.
struct table_rec_t {
    uint32_t tag;
    uint32_t offset;
    uint32_t length;
};

bool be32_at(const QByteArray &b, qsizetype pos, uint32_t *out)
{
    if (pos < 0 || pos + 4 > b.size()) return false;
    const auto *p = reinterpret_cast<const uint8_t *>(b.constData()) + pos;
    *out = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    return true;
}

bool be16_at(const QByteArray &b, qsizetype pos, uint16_t *out)
{
    if (pos < 0 || pos + 2 > b.size()) return false;
    const auto *p = reinterpret_cast<const uint8_t *>(b.constData()) + pos;
    *out = uint16_t((p[0] << 8) | p[1]);
    return true;
}

void put_be32(QByteArray &b, qsizetype pos, uint32_t v)
{
    b[pos] = char(v >> 24);
    b[pos + 1] = char(v >> 16);
    b[pos + 2] = char(v >> 8);
    b[pos + 3] = char(v);
}

// Sum of the big-endian 32-bit words of [pos, pos + len), the last word zero-padded.
uint32_t checksum(const QByteArray &b, qsizetype pos, uint32_t len)
{
    uint32_t sum = 0;
    for (uint32_t i = 0; i < len; i += 4) {
        uint32_t word = 0;
        for (uint32_t k = 0; k < 4; ++k) {
            word <<= 8;
            if (i + k < len) word |= uint8_t(b[pos + i + k]);
        }
        sum += word;
    }
    return sum;
}

constexpr uint32_t TAG_TTCF = 0x74746366;  // "ttcf"
constexpr uint32_t TAG_HEAD = 0x68656164;  // "head"

}  // namespace

QByteArray font_extract_first_face(const QByteArray &src)
{
    uint32_t tag = 0;
    if (!be32_at(src, 0, &tag)) return {};
    if (tag != TAG_TTCF) return src;

    uint32_t face = 0;
    uint16_t count = 0;
    // The face offset is read at byte 12, then the table count 4 bytes into that face; a face
    // without tables counts as malformed.
    if (!be32_at(src, 12, &face) || !be16_at(src, qsizetype(face) + 4, &count) || count == 0) return {};

    std::vector<table_rec_t> tables;
    for (uint16_t i = 0; i < count; ++i) {
        const qsizetype rec = qsizetype(face) + 12 + 16 * qsizetype(i);
        table_rec_t t{};
        if (!be32_at(src, rec, &t.tag) || !be32_at(src, rec + 8, &t.offset) || !be32_at(src, rec + 12, &t.length))
            return {};
        // Where qsizetype has 64 bits, a large offset plus length cannot wrap at 32 bits and slip
        // past this check.
        if (qsizetype(t.offset) + t.length > src.size()) return {};
        tables.push_back(t);
    }

    // Offset table (version and the search fields) as in the collection, then the records.
    QByteArray out = src.mid(face, 12);
    // Room for the directory comes first: 10 tables take 12 + 160 = 172 bytes, so the first table
    // starts at 172.
    out.resize(12 + 16 * qsizetype(count), '\0');
    qsizetype head_pos = -1;
    for (size_t i = 0; i < tables.size(); ++i) {
        while (out.size() % 4) out.append('\0');
        const qsizetype pos = out.size();
        out.append(src.constData() + tables[i].offset, tables[i].length);
        if (tables[i].tag == TAG_HEAD && tables[i].length >= 12) {
            head_pos = pos;
            put_be32(out, pos + 8, 0);  // checkSumAdjustment, computed last
        }
        const qsizetype rec = 12 + 16 * qsizetype(i);
        put_be32(out, rec, tables[i].tag);
        put_be32(out, rec + 8, uint32_t(pos));
        put_be32(out, rec + 12, tables[i].length);
    }
    while (out.size() % 4) out.append('\0');
    for (size_t i = 0; i < tables.size(); ++i) {
        const qsizetype rec = 12 + 16 * qsizetype(i);
        uint32_t pos = 0;
        be32_at(out, rec + 8, &pos);
        put_be32(out, rec + 4, checksum(out, pos, tables[i].length));
    }
    // The whole-file sum has to run while the adjustment field is still zero and after the record
    // checksums are stored, as both are part of it.
    if (head_pos >= 0) put_be32(out, head_pos + 8, 0xB1B0AFBAu - checksum(out, 0, uint32_t(out.size())));
    return out;
}
