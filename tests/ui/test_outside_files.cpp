// Every file the program reads from outside (the settings file, the play list cache, a scene
// file, the parameter-name header, the preset file): a FIFO nobody writes, a folder or a file
// larger than the reader takes at its name is refused at once, and the same content in a small
// regular file is read. Every file the program writes (the settings file, the play list cache,
// the preset file, a scene file): a link at its name is replaced and what it points to left as it
// was, nothing at its name is waited on, and a name that cannot be written is told on the
// console.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <set>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/base/idnames.h"
#include "app/model/preset.h"
#include "app/pages/system/player.h"
#include "app/widgets/scroll_list.h"
#include "platform/linux/posix/ini.h"
#include "platform/linux/posix/plat_file.h"
#include "platform/linux/posix/scnfile_scramble.h"
#include "tests/support/outside_file.h"
#include "tests/support/temp_dir.h"

namespace {

// One reader: the file's name, the limit beyond which it refuses, a content it takes, and what
// it did with the thing at the path (true: it took the content).
struct reader_t {
    const char *name;
    uint64_t limit;
    std::string head;
    std::function<bool(const std::string &path)> read;
};

std::string idnames_header()
{
    std::string text = "typedef enum {\n";
    for (int32_t i = 0; i + 1 < IDNAMES_COUNT; ++i)
        text += "    ID_" + std::to_string(i) + ",\n";
    return text + "    ID_M0_END\n} param_id_t;\n";
}

std::string preset_current()
{
    preset_record_t record{};
    preset_record_build(record);
    std::string text;
    for (int32_t r = 0; r < PRESET_RECORD_COUNT; ++r)
        text.append(reinterpret_cast<const char *>(record.data()), record.size());
    return text;
}

std::string scrambled(std::string text)
{
    scnfile_scramble(reinterpret_cast<uint8_t *>(text.data()), text.size());
    return text;
}

std::string file_text(const std::string &path)
{
    std::string text;
    return plat_file_read(path.c_str(), 1024 * 1024, text, PLAT_FILE_NO_FOLLOW) == PLAT_FILE_OK ? text : "(none)";
}

std::set<std::string> names_in(const std::string &dir)
{
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// One writer: the file's name, what its console line calls it, how it writes the file at a path
// (true: written), and what a written file holds.
struct writer_t {
    const char *name;
    const char *file;
    const char *what;
    std::function<bool(const std::string &path)> write;
    std::function<bool(const std::string &text)> holds;
};

const char *const PLAY_LIST = R"({"folders":[{"c":"0","n":"Live","files":[{"c":"7","n":"Intro.mp3"}]}]})";

// What a test puts at the name of a file the program writes.
enum planted_t : uint8_t {
    PLANTED_LINK_TO_FILE,
    PLANTED_LINK_TO_FIFO,
    PLANTED_FIFO,
    PLANTED_FOLDER,
    PLANTED_UNWRITABLE,  // the name's folder is a regular file: no one, root included, can write there
};

struct planted_case_t {
    const char *what;
    planted_t kind;
    bool written;  // the name ends as a regular file with the new content
};

constexpr planted_case_t PLANTED_CASES[] = {
    {"link to a file", PLANTED_LINK_TO_FILE, true},
    {"link to a FIFO", PLANTED_LINK_TO_FIFO, true},
    {"FIFO", PLANTED_FIFO, true},
    {"folder", PLANTED_FOLDER, false},
    {"unwritable place", PLANTED_UNWRITABLE, false},
};

class OutsideFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(tmp.path().empty());
        if (const char *t = std::getenv("TMPDIR"))
            saved_tmpdir = t;
        setenv("TMPDIR", tmp.path().c_str(), 1);
        rec.folder_list = shown.get();
        rec.standby_list = standby.get();
    }
    void TearDown() override
    {
        if (saved_tmpdir)
            setenv("TMPDIR", saved_tmpdir->c_str(), 1);
        else
            unsetenv("TMPDIR");
        ini_set_path(nullptr);
        idnames_load(nullptr);
    }

    std::vector<reader_t> readers()
    {
        return {
            {"settings file", INI_MAX_BYTES, "[app]\nLANG=zh-cn\n",
             [](const std::string &path) {
                 ini_set_path(path.c_str());
                 char lang[12];
                 ini_read_lang(lang, sizeof lang);
                 return std::string(lang) == "zh-cn";
             }},
            {"play list cache", PLAYER_LIST_FILE_MAX,
             R"({"folders":[{"c":"0","n":"Live","files":[{"c":"7","n":"Intro.mp3"}]}]})",
             [this](const std::string &path) {
                 rec.standby_folders.clear();
                 slist_clear(rec.standby_list);
                 return player_list_load(&rec, path.c_str()) == 1 && slist_get_count(rec.standby_list) == 1;
             }},
            {"scene file", SCNFILE_MAX_BYTES, scrambled(R"({"code":1})"),
             [](const std::string &path) {
                 std::string text;
                 return scnfile_read_file(path.c_str(), text) == SCNFILE_IO_OK && text == R"({"code":1})";
             }},
            {"parameter-name header", IDNAMES_FILE_MAX, idnames_header(),
             [](const std::string &path) {
                 idnames_load(path.c_str());
                 return idnames_count() == IDNAMES_COUNT;
             }},
            // The preset file is only checked: what is not a current file is replaced by a new
            // one (or, a folder, reported); a current one is left as it is.
            {"preset file", PRESET_FILE_SIZE, preset_current(),
             [](const std::string &path) {
                 struct stat before {}, after {};
                 lstat(path.c_str(), &before);
                 return preset_file_write(PRESET_FILE_NAME) == 0 && lstat(path.c_str(), &after) == 0 &&
                        after.st_ino == before.st_ino;
             }},
        };
    }

    std::vector<writer_t> writers()
    {
        return {
            {"settings file", "nativecfg.ini", INI_WHAT,
             [](const std::string &path) {
                 ini_set_path(path.c_str());
                 return ini_write_lang("zh-cn");
             },
             [](const std::string &text) { return text.ends_with("[app]\nLANG=zh-cn\n"); }},
            {"play list cache", PLAYER_LIST_FILE, PLAYER_LIST_WHAT,
             [this](const std::string &path) { return player_list_save(&rec, path.c_str()); },
             [](const std::string &text) { return text == PLAY_LIST; }},
            {"preset file", PRESET_FILE_NAME, PRESET_FILE_WHAT,
             [](const std::string &path) {
                 setenv("TMPDIR", std::filesystem::path(path).parent_path().c_str(), 1);
                 return preset_file_write(PRESET_FILE_NAME) == PLAT_FILE_OK;
             },
             [](const std::string &text) { return text == preset_current(); }},
            {"scene file", "scene.scn", SCNFILE_WHAT,
             [](const std::string &path) {
                 return scnfile_write_file(path.c_str(), R"({"code":1})", 10) == SCNFILE_IO_OK;
             },
             [](const std::string &text) { return text == scrambled(R"({"code":1})"); }},
        };
    }

    // Puts the case at path; the thing a link points to, or the file standing for a folder, is
    // beside it.
    std::string plant(planted_t kind, const std::string &path)
    {
        const std::string aside = tmp.path() + "/aside";
        switch (kind) {
        case PLANTED_LINK_TO_FILE:
            std::ofstream(aside) << "precious\n";
            std::filesystem::create_symlink(aside, path);
            return aside;
        case PLANTED_LINK_TO_FIFO:
            outside_make(OUTSIDE_FIFO, aside);
            std::filesystem::create_symlink(aside, path);
            return aside;
        case PLANTED_FIFO:
            outside_make(OUTSIDE_FIFO, path);
            return path;
        case PLANTED_FOLDER:
            outside_make(OUTSIDE_FOLDER, path);
            return path;
        case PLANTED_UNWRITABLE:
            std::ofstream(aside) << "precious\n";
            return aside + "/" + std::filesystem::path(path).filename().string();
        }
        return path;
    }

    temp_dir_t tmp{"vellanto-outside"};
    std::optional<std::string> saved_tmpdir;
    std::unique_ptr<slist_widget_t> shown{slist_create(nullptr)};
    std::unique_ptr<slist_widget_t> standby{slist_create(nullptr)};
    player_t rec{};
};

} // namespace

TEST_F(OutsideFiles, WhatIsNotASmallRegularFileIsRefusedAtOnce)
{
    for (const reader_t &r : readers()) {
        const std::string path = tmp.path() + "/" + (r.name == std::string("preset file") ? PRESET_FILE_NAME : "file");
        for (const outside_case_t &c : OUTSIDE_CASES) {
            ASSERT_TRUE(outside_make(c.kind, path, r.head, r.limit + 1)) << r.name << ", " << c.what;
            bool taken = true;
            EXPECT_TRUE(outside_returns([&] { taken = r.read(path); }, path)) << r.name << ", " << c.what << ": stuck";
            EXPECT_FALSE(taken) << r.name << ", " << c.what;
            std::filesystem::remove_all(path);
        }
        std::ofstream(path, std::ios::binary) << r.head;
        EXPECT_TRUE(r.read(path)) << r.name << ": the same content in a small regular file is read";
        std::filesystem::remove_all(path);
    }
}

// Each file the program writes, with a link (to a file, to a FIFO), a FIFO, a folder or an
// unwritable place at its name: the writer never blocks, never writes through a link, replaces
// what it may by a regular file with the new content, and tells what it cannot write in one
// console line. No new file is left behind.
TEST_F(OutsideFiles, WritersFollowNoLinkWaitOnNothingAndTellFailures)
{
    // The play list saved is the one the reader loaded, shown as after a scan.
    temp_dir_t source{"vellanto-outside-source"};
    const std::string loaded_from = source.path() + "/" + PLAYER_LIST_FILE;
    std::ofstream(loaded_from) << PLAY_LIST;
    ASSERT_EQ(player_list_load(&rec, loaded_from.c_str()), 1);
    std::swap(rec.folder_list, rec.standby_list);
    std::swap(rec.folders, rec.standby_folders);

    for (const writer_t &w : writers()) {
        for (const planted_case_t &c : PLANTED_CASES) {
            SCOPED_TRACE(std::string(w.name) + ", " + c.what);
            const std::string name = tmp.path() + "/" + w.file;
            const std::string aside = tmp.path() + "/aside";
            const std::string path = plant(c.kind, name);
            const auto aside_type = std::filesystem::symlink_status(aside).type();
            const std::set<std::string> before = names_in(tmp.path());

            testing::internal::CaptureStdout();
            bool written = !c.written;
            EXPECT_TRUE(outside_returns([&] { written = w.write(c.kind == PLANTED_UNWRITABLE ? path : name); }, name))
                << "the writer blocked";
            const std::string out = testing::internal::GetCapturedStdout();

            EXPECT_EQ(written, c.written);
            const std::string told = std::string("cannot write the ") + w.what + " ";
            const size_t at = out.find(told);
            EXPECT_EQ(at != std::string::npos, !c.written) << out;
            if (at != std::string::npos) {
                EXPECT_EQ(out.find(told, at + 1), std::string::npos) << "one line: " << out;
            }
            EXPECT_EQ(names_in(tmp.path()), before) << "no new file is left beside the name";
            if (c.written) {
                EXPECT_EQ(std::filesystem::symlink_status(name).type(), std::filesystem::file_type::regular);
                EXPECT_TRUE(w.holds(file_text(name))) << file_text(name);
            }
            if (c.kind == PLANTED_FOLDER) {
                EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::symlink_status(name)));
            }
            if (aside_type != std::filesystem::file_type::not_found) {
                EXPECT_EQ(std::filesystem::symlink_status(aside).type(), aside_type) << "what the link points to";
                if (aside_type == std::filesystem::file_type::regular) {
                    EXPECT_EQ(file_text(aside), "precious\n") << "what the link points to";
                }
            }
            std::filesystem::remove_all(name);
            std::filesystem::remove_all(aside);
            ini_set_path(nullptr);
            setenv("TMPDIR", tmp.path().c_str(), 1);
        }
    }
}
