// The player page's play list cache: the folder list of the last scanned disk, read from and
// written to "playlist.json" (cJSON).
#include "app/pages/system/player.h"

#include <QElapsedTimer>

#include <cjson/cJSON.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "app/pages/system/player_internal.h"
#include "app/widgets/scroll_list.h"
#include "platform/linux/posix/plat_file.h"

namespace {

struct cjson_free_t {
    void operator()(cJSON *j) const { cJSON_Delete(j); }
};
using cjson_ptr_t = std::unique_ptr<cJSON, cjson_free_t>;

struct cjson_text_free_t {
    void operator()(char *p) const { cJSON_free(p); }
};

// The unsigned 32-bit number of a text's leading decimal digits (0 without one).
uint32_t player_parse_id(const char *text)
{
    uint32_t v = 0;
    for (const char *p = text; *p >= '0' && *p <= '9'; ++p)
        v = v * 10 + static_cast<uint32_t>(*p - '0');
    return v;
}

// A file's record out of a play list file object; false when a key is missing or mistyped.
bool player_file_from_json(const cJSON *obj, player_file_t *file)
{
    const cJSON *c = cJSON_GetObjectItem(obj, "c");
    const cJSON *n = cJSON_GetObjectItem(obj, "n");
    if (!cJSON_IsObject(obj) || !cJSON_IsString(c) || !cJSON_IsString(n))
        return false;
    file->id = player_parse_id(c->valuestring);
    player_copy_name(&file->name, n->valuestring);
    return true;
}

// Tells in one console line why a play list file is not loaded.
void player_list_tell(const char *path, const std::string &why)
{
    std::printf("%s %s %s: nothing is loaded from it\n", PLAYER_LIST_WHAT, path, why.c_str());
}

// How deep the text's arrays and objects nest at its end (brackets inside strings not counted).
int32_t player_list_depth(std::string_view text)
{
    int32_t depth = 0;
    bool in_string = false, escaped = false;
    for (const char c : text) {
        if (escaped)
            escaped = false;
        else if (in_string && c == '\\')
            escaped = true;
        else if (c == '"')
            in_string = !in_string;
        else if (!in_string && (c == '[' || c == '{'))
            ++depth;
        else if (!in_string && (c == ']' || c == '}'))
            --depth;
    }
    return depth;
}

// Why the text did not parse: nested deeper than cJSON goes, ended before its JSON did, or not
// JSON from an offset on.
std::string player_list_parse_why(std::string_view text, const char *end)
{
    const size_t offset = end && end >= text.data() && end <= text.data() + text.size()
                              ? static_cast<size_t>(end - text.data())
                              : text.size();
    if (player_list_depth(text.substr(0, offset)) >= CJSON_NESTING_LIMIT)
        return "nests deeper than " + std::to_string(CJSON_NESTING_LIMIT) + " levels";
    if (offset >= text.size())
        return "is cut short (its JSON does not end)";
    return "is not valid JSON at offset " + std::to_string(offset);
}

} // namespace

int32_t player_list_load(player_t *rec, const char *path)
{
    QElapsedTimer clock;
    clock.start();
    // Read as every outside file is: a FIFO, a folder or a huge file at its name loads nothing
    // and never holds up the page. Whatever keeps a file there from loading is told.
    std::string text;
    switch (plat_file_read(path, PLAYER_LIST_FILE_MAX, text)) {
    case PLAT_FILE_OK:
        break;
    case PLAT_FILE_ABSENT:
        return 0;
    case PLAT_FILE_TOO_LARGE:
        player_list_tell(path, "is larger than " + std::to_string(PLAYER_LIST_FILE_MAX) + " bytes");
        return 0;
    case PLAT_FILE_NOT_FILE:
        player_list_tell(path, "is not a regular file");
        return 0;
    default:
        player_list_tell(path, "cannot be read");
        return 0;
    }
    std::printf("play list file size: %d\n", static_cast<int>(text.size()));
    if (text.empty())
        return 0;
    if (plat_file_utf16(text)) {
        player_list_tell(path, "is not text (a UTF-16 byte-order mark)");
        return 0;
    }
    std::printf("parsing play list file...\n");
    const char *end = nullptr;
    const cjson_ptr_t root(cJSON_ParseWithOpts(text.c_str(), &end, false));
    if (!root) {
        player_list_tell(path, player_list_parse_why(text, end));
        return 0;
    }
    int32_t loaded = 0;
    const cJSON *folders = cJSON_GetObjectItem(root.get(), "folders");
    if (cJSON_IsObject(root.get()) && cJSON_IsArray(folders)) {
        const cJSON *folder = nullptr;
        cJSON_ArrayForEach(folder, folders)
        {
            const cJSON *c = cJSON_GetObjectItem(folder, "c");
            const cJSON *n = cJSON_GetObjectItem(folder, "n");
            const cJSON *files = cJSON_GetObjectItem(folder, "files");
            if (!cJSON_IsObject(folder) || !cJSON_IsString(c) || !cJSON_IsString(n) || !cJSON_IsArray(files))
                continue;
            const int32_t row = player_add_folder(rec->standby_list, &rec->standby_folders, n->valuestring);
            player_folder_t *rec_files = rec->standby_folders.back().get();
            const cJSON *file = nullptr;
            cJSON_ArrayForEach(file, files)
            {
                player_file_t entry{};
                if (player_file_from_json(file, &entry))
                    rec_files->files.push_back(entry);
            }
            loaded += static_cast<int32_t>(rec_files->files.size());
            player_set_suffix(rec->standby_list, row);
        }
    }
    std::printf("parse play list file finished!  elapsed time: %ums\n", static_cast<unsigned>(clock.elapsed()));
    return loaded;
}

bool player_list_save(const player_t *rec, const char *path)
{
    const cjson_ptr_t root(cJSON_CreateObject());
    cJSON *folders = cJSON_CreateArray();
    cJSON_AddItemToObject(root.get(), "folders", folders);
    const int32_t count = slist_get_count(rec->folder_list);
    for (int32_t i = 0; i < count; ++i) {
        slist_item_t *item = slist_get_item(rec->folder_list, i);
        const auto *folder = static_cast<const player_folder_t *>(item->user);
        cJSON *obj = cJSON_CreateObject();
        cJSON_AddItemToArray(folders, obj);
        cJSON_AddStringToObject(obj, "c", "0");
        cJSON_AddStringToObject(obj, "n", item->text.data());
        cJSON *files = cJSON_CreateArray();
        cJSON_AddItemToObject(obj, "files", files);
        for (const player_file_t &file : folder->files) {
            char id[16];
            std::snprintf(id, sizeof id, "%u", static_cast<unsigned>(file.id));
            cJSON *fo = cJSON_CreateObject();
            cJSON_AddItemToArray(files, fo);
            cJSON_AddStringToObject(fo, "c", id);
            cJSON_AddStringToObject(fo, "n", file.name.data());
        }
    }
    const std::unique_ptr<char, cjson_text_free_t> text(cJSON_PrintUnformatted(root.get()));
    if (!text) {
        plat_file_tell_unwritten(PLAYER_LIST_WHAT, path, "no memory to print it as JSON");
        return false;
    }
    // Written as every file of the program is: a link at the name is replaced, never followed.
    return plat_file_write(PLAYER_LIST_WHAT, path, text.get(), std::strlen(text.get())) == PLAT_FILE_OK;
}
