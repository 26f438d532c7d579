// Fuzz target of the play-list cache "playlist.json": the input is the file, loaded into the
// player's standby folder list as the page does when it is built. The lists are the page's own
// scrolling lists, made once on the offscreen platform.
// Properties: the count returned is the number of file records loaded; each folder row holds
// its own record list and shows its file count; every name is terminated within its buffer;
// and the loaded list, saved as the page saves a scanned list and loaded again, is the same
// list (folder names, file identifiers and names, in order).
#include <QApplication>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "app/pages/system/player.h"
#include "app/widgets/scroll_list.h"
#include "fuzz/fuzz_player_rows.h"
#include "fuzz/fuzz_support.h"

namespace {

// The application object and the two folder lists, destroyed lists first.
struct fuzz_playlist_ui_t {
    int argc = 1;
    char name[16] = "fuzz_playlist";
    char *argv[2] = {name, nullptr};
    QApplication app{argc, argv};
    std::unique_ptr<slist_widget_t> shown{slist_create(nullptr)};
    std::unique_ptr<slist_widget_t> standby{slist_create(nullptr)};
    player_t rec{};
};

// Kept to the end of the process: Qt's own globals are gone before this file's static
// objects would be destroyed.
fuzz_playlist_ui_t *fuzz_playlist_ui = nullptr;
std::string fuzz_playlist_file;
std::string fuzz_playlist_saved;

void fuzz_playlist_clear(player_t &rec)
{
    slist_clear(rec.folder_list);
    slist_clear(rec.standby_list);
    rec.folders.clear();
    rec.standby_folders.clear();
}

bool fuzz_playlist_same_files(const player_folder_t &a, const player_folder_t &b)
{
    if (a.files.size() != b.files.size())
        return false;
    for (size_t i = 0; i < a.files.size(); ++i)
        if (a.files[i].id != b.files[i].id || std::strcmp(a.files[i].name.data(), b.files[i].name.data()) != 0)
            return false;
    return true;
}

} // namespace

// The font configuration library keeps a cache of its own to the end of the process.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The load's log lines are printed but not kept.
    if (!std::freopen("/dev/null", "w", stdout))
        return 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    fuzz_playlist_ui = new fuzz_playlist_ui_t;
    fuzz_playlist_ui->rec.folder_list = fuzz_playlist_ui->shown.get();
    fuzz_playlist_ui->rec.standby_list = fuzz_playlist_ui->standby.get();
    fuzz_playlist_file = fuzz_path("playlist.json");
    fuzz_playlist_saved = fuzz_path("saved.json");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    player_t &rec = fuzz_playlist_ui->rec;
    fuzz_playlist_clear(rec);
    fuzz_file_put(fuzz_playlist_file, data, size);
    const int32_t loaded = player_list_load(&rec, fuzz_playlist_file.c_str());
    FUZZ_REQUIRE(loaded == fuzz_check_folder_rows(rec.standby_list, rec.standby_folders));

    // Save it as the shown list (as after a scan) and load it back into the standby list.
    std::swap(rec.folder_list, rec.standby_list);
    std::swap(rec.folders, rec.standby_folders);
    FUZZ_REQUIRE(player_list_save(&rec, fuzz_playlist_saved.c_str()));
    FUZZ_REQUIRE(player_list_load(&rec, fuzz_playlist_saved.c_str()) == loaded);
    FUZZ_REQUIRE(fuzz_check_folder_rows(rec.standby_list, rec.standby_folders) == loaded);
    const int32_t rows = slist_get_count(rec.folder_list);
    FUZZ_REQUIRE(slist_get_count(rec.standby_list) == rows);
    for (int32_t i = 0; i < rows; ++i) {
        FUZZ_REQUIRE(std::strcmp(slist_get_item(rec.folder_list, i)->text.data(),
                                 slist_get_item(rec.standby_list, i)->text.data()) == 0);
        FUZZ_REQUIRE(fuzz_playlist_same_files(*rec.folders[static_cast<size_t>(i)],
                                              *rec.standby_folders[static_cast<size_t>(i)]));
    }
    std::swap(rec.folder_list, rec.standby_list);
    std::swap(rec.folders, rec.standby_folders);
    return 0;
}
