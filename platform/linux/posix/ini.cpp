// Reader and writer of an INI file in the private-profile manner: section and key names
// ignore case, values are trimmed and may be quoted, other lines are kept as they are.
#include "platform/linux/posix/ini.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/posix/plat_file.h"

namespace {

std::string ini_path = INI_DEFAULT_PATH;

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool iequal(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

enum ini_file_t { INI_FILE_ABSENT, INI_FILE_READ, INI_FILE_DAMAGED, INI_FILE_NOT_FILE, INI_FILE_UNREADABLE };

// The path whose state was told: one console line per file and run.
std::string ini_told;

// Tells once per file why its settings are ignored.
void ini_tell(const char *why)
{
    if (ini_told == ini_path)
        return;
    ini_told = ini_path;
    std::printf("settings file %s %s: its settings are ignored\n", ini_path.c_str(), why);
}

// Why the file's bytes (without the zero bytes that end it) are no text ("is not text (...)"), or
// empty. A settings file is text unless it starts with a UTF-16 byte-order mark (an editor's
// "Unicode") or holds a zero byte in a line before the line's first '=' (or in a line without
// one), as UTF-16 without the mark and other binary files do; a zero byte after the '=' only ends
// that value.
std::string ini_not_text(std::string_view text)
{
    if (plat_file_utf16(text))
        return "is not text (a UTF-16 byte-order mark)";
    size_t line = 1;
    bool in_value = false;
    for (const char c : text) {
        if (c == '\n') {
            ++line;
            in_value = false;
        } else if (c == '=') {
            in_value = true;
        } else if (c == '\0' && !in_value) {
            return "is not text (a zero byte in line " + std::to_string(line) + ")";
        }
    }
    return {};
}

// The lines of the settings file, read the way every outside file is (plat_file_read): a FIFO
// or a device at its name must not hold up the start. A file larger than INI_MAX_BYTES, or one
// that is no text, is damaged: its settings are the defaults, and damage says why. Whatever
// keeps the settings from being read is told.
ini_file_t read_lines(std::vector<std::string> &lines, std::string &damage)
{
    lines.clear();
    damage.clear();
    std::string text;
    switch (plat_file_read(ini_path.c_str(), INI_MAX_BYTES, text)) {
    case PLAT_FILE_OK:
        break;
    case PLAT_FILE_ABSENT:
        return INI_FILE_ABSENT;
    case PLAT_FILE_TOO_LARGE:
        damage = "is larger than " + std::to_string(INI_MAX_BYTES) + " bytes";
        ini_tell(damage.c_str());
        return INI_FILE_DAMAGED;
    case PLAT_FILE_NOT_FILE:
        ini_tell("is not a regular file");
        return INI_FILE_NOT_FILE;
    default:
        ini_tell("cannot be read");
        return INI_FILE_UNREADABLE;
    }
    // Zero bytes that end the file are no part of it (the tail a crash may leave in a file
    // being written).
    text.resize(text.find_last_not_of('\0') + 1);
    damage = ini_not_text(text);
    if (!damage.empty()) {
        ini_tell(damage.c_str());
        return INI_FILE_DAMAGED;
    }
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        lines.emplace_back(text, at, end - at);
        at = end + 1;
    }
    return INI_FILE_READ;
}

// Section name of a "[name]" line, or nullopt-like empty view with ok = false.
bool section_of(std::string_view line, std::string_view &name)
{
    line = trim(line);
    if (line.size() < 2 || line.front() != '[')
        return false;
    size_t close = line.find(']');
    if (close == std::string_view::npos)
        return false;
    name = trim(line.substr(1, close - 1));
    return true;
}

// Key and value of a "key=value" line.
bool entry_of(std::string_view line, std::string_view &key, std::string_view &value)
{
    std::string_view t = trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '#')
        return false;
    size_t eq = t.find('=');
    if (eq == std::string_view::npos)
        return false;
    key = trim(t.substr(0, eq));
    // A value is text: a zero byte in the file ends it.
    std::string_view raw = t.substr(eq + 1);
    value = trim(raw.substr(0, raw.find('\0')));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return !key.empty();
}

} // namespace

void ini_set_path(const char *path)
{
    ini_path = path ? path : INI_DEFAULT_PATH;
    ini_told.clear();
}

bool ini_read(const char *key, char *buf, int32_t size)
{
    if (!buf || size <= 0)
        return false;
    buf[0] = '\0';
    bool in_app = false;
    std::vector<std::string> lines;
    std::string damage;
    read_lines(lines, damage);
    for (const std::string &line : lines) {
        std::string_view name, k, v;
        if (section_of(line, name)) {
            in_app = iequal(name, INI_SECTION);
            continue;
        }
        if (in_app && entry_of(line, k, v) && iequal(k, key)) {
            size_t n = std::min(v.size(), static_cast<size_t>(size - 1));
            std::memcpy(buf, v.data(), n);
            buf[n] = '\0';
            return n > 0;
        }
    }
    return false;
}

void ini_read_lang(char *buf, int32_t size)
{
    if (!buf || size <= 0)
        return;
    buf[0] = '\0';
    if (!ini_read("LANG", buf, size) || buf[0] == '\0')
        std::snprintf(buf, static_cast<size_t>(size), "%s", "en");
}

bool ini_write_lang(const char *code)
{
    // A file that cannot be read is not replaced: its other settings would be lost. A damaged
    // one holds none the program can read, nor does what is no regular file: the writer replaces
    // either by the section with LANG alone, unless it is a folder; the damaged file's bytes are
    // kept beside it first, for the user to mend.
    std::vector<std::string> lines;
    std::string damage;
    const ini_file_t file = read_lines(lines, damage);
    if (file == INI_FILE_UNREADABLE) {
        plat_file_tell_unwritten(INI_WHAT, ini_path.c_str(),
                                 "it cannot be read, and its other settings would be lost");
        return false;
    }
    const std::string entry = std::string("LANG=") + (code ? code : "");
    bool in_app = false, done = false;
    size_t app_end = lines.size();
    bool have_app = false;
    for (size_t i = 0; i < lines.size() && !done; ++i) {
        std::string_view name, k, v;
        if (section_of(lines[i], name)) {
            if (in_app) {
                app_end = i;
                break;
            }
            in_app = iequal(name, INI_SECTION);
            have_app = have_app || in_app;
            continue;
        }
        if (in_app && entry_of(lines[i], k, v) && iequal(k, "LANG")) {
            lines[i] = entry;
            done = true;
        }
    }
    if (!done) {
        if (have_app) {
            while (app_end > 0 && trim(lines[app_end - 1]).empty())
                --app_end;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(app_end), entry);
        } else {
            lines.emplace_back("[app]");
            lines.push_back(entry);
        }
    }
    std::string text;
    for (const std::string &line : lines)
        text.append(line).push_back('\n');
    if (file != INI_FILE_DAMAGED)
        return plat_file_write(INI_WHAT, ini_path.c_str(), text.data(), text.size()) == PLAT_FILE_OK;
    bool kept = false;
    const plat_file_status_t status =
        plat_file_write_keeping(INI_WHAT, ini_path.c_str(), text.data(), text.size(), INI_DAMAGED_SUFFIX, kept);
    if (kept)
        std::printf("settings file %s %s: kept as %s%s\n", ini_path.c_str(), damage.c_str(), ini_path.c_str(),
                    INI_DAMAGED_SUFFIX);
    return status == PLAT_FILE_OK;
}
