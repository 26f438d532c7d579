// Every file the program reads from outside (the settings file, the play list cache, a scene
// file, the parameter-name header, the preset file): a FIFO nobody writes, a folder or a file
// larger than the reader takes at its name is refused at once, and the same content in a small
// regular file is read.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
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
