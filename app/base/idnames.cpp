// Parses "typedef enum { ... }" of the parameter-name header; keeps the list only when it is complete.
#include "app/base/idnames.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/linux/posix/plat_file.h"

namespace {

// Turns the first typedef enum of a C header into a table from parameter id to name, the id being
// the name's position in the enumeration. idnames_load empties the list and refills it only after
// a full parse, and idnames_get and idnames_count read it. A pointer taken from the list is valid
// only until the next load.
std::vector<std::string> names;

bool is_name_char(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

std::vector<std::string> parse_enum_body(const std::string &text)
{
    std::vector<std::string> out;
    size_t te = text.find("typedef enum");
    if (te == std::string::npos)
        return out;
    size_t open = text.find('{', te);
    if (open == std::string::npos)
        return out;
    size_t close = text.find('}', open);
    if (close == std::string::npos)
        return out;
    size_t i = open + 1;
    while (i < close) {
        if (text.compare(i, 2, "/*") == 0) {
            size_t e = text.find("*/", i + 2);
            i = (e == std::string::npos || e >= close) ? close : e + 2;
        } else if (text.compare(i, 2, "//") == 0) {
            size_t e = text.find('\n', i + 2);
            i = (e == std::string::npos || e >= close) ? close : e + 1;
        } else if (is_name_char(text[i])) {
            // Digits are name characters too, so "A = 5, B" yields the three entries A, 5 and B,
            // which puts B at id 2 instead of 1.
            size_t start = i;
            while (i < close && is_name_char(text[i]))
                ++i;
            out.emplace_back(text, start, i - start);
        } else {
            ++i;
        }
    }
    return out;
}

} // namespace

void idnames_load(const char *path)
{
    names.clear();
    std::string text;
    if (plat_file_read(path, IDNAMES_FILE_MAX, text) != PLAT_FILE_OK) {
        std::fputs("Error reading file\n", stderr);
        return;
    }
    std::vector<std::string> parsed = parse_enum_body(text);
    // The count is compared first, so back() is never called on an empty vector; on a mismatch the
    // list stays empty and every id reads as ID_UNDEF.
    if (static_cast<int32_t>(parsed.size()) == IDNAMES_COUNT && parsed.back() == "ID_M0_END")
        names = std::move(parsed);
}

const char *idnames_get(uint16_t id)
{
    return id < names.size() ? names[id].c_str() : "ID_UNDEF";
}

int32_t idnames_count()
{
    return static_cast<int32_t>(names.size());
}
