// Shared by the fuzz targets that fill the player's folder lists: each row of a list stands for
// its folder record, with a terminated name and the folder's file count as its suffix.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "app/pages/system/player.h"
#include "app/widgets/scroll_list.h"
#include "fuzz/fuzz_support.h"

// Checks the list's rows against their folder records; returns the number of file records.
inline int32_t fuzz_check_folder_rows(slist_widget_t *list, const player_folders_t &folders)
{
    const int32_t rows = slist_get_count(list);
    FUZZ_REQUIRE(rows == static_cast<int32_t>(folders.size()));
    int32_t files = 0;
    for (int32_t i = 0; i < rows; ++i) {
        const slist_item_t *row = slist_get_item(list, i);
        const player_folder_t *folder = folders[static_cast<size_t>(i)].get();
        FUZZ_REQUIRE(row && row->user == folder);
        FUZZ_REQUIRE(strnlen(row->text.data(), row->text.size()) < row->text.size());
        char suffix[SLIST_SUFFIX_SIZE];
        std::snprintf(suffix, sizeof suffix, "(%d)", static_cast<int>(folder->files.size()));
        FUZZ_REQUIRE(std::strcmp(row->suffix.data(), suffix) == 0);
        for (const player_file_t &file : folder->files)
            FUZZ_REQUIRE(strnlen(file.name.data(), file.name.size()) < file.name.size());
        files += static_cast<int32_t>(folder->files.size());
    }
    return files;
}
