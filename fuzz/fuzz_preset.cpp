// Fuzz target of the default preset file: what lies at "preset.bin" in the temporary folder
// before the start-up check, which reads it and replaces it when it is not current. The first
// input byte chooses what lies there:
//   0: a file holding the rest of the input;
//   1: a current file (16 good records) changed by the rest of the input: a new length, then
//      (offset, byte) patches;
//   2: a symbolic link to a file holding the rest of the input;
//   3: a folder or a named pipe.
// Properties: afterwards the name holds a regular file of exactly the 16 records (a folder
// cannot be replaced and stays); a current file is left as it is, not rewritten; the file a
// link points to is never written; no temporary file is left behind.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/model/preset.h"
#include "fuzz/fuzz_support.h"

namespace fs = std::filesystem;

namespace {

enum fuzz_preset_mode_t : uint8_t {
    FUZZ_PRESET_BYTES = 0,
    FUZZ_PRESET_PATCHED = 1,
    FUZZ_PRESET_LINK = 2,
    FUZZ_PRESET_SPECIAL = 3,
};

std::string fuzz_preset_path;
std::string fuzz_preset_decoy;
std::string fuzz_preset_good;  // the 16 records of a current file
// Reused from run to run: a preset file is large, and allocating it every run is slow.
std::string fuzz_preset_bytes;
std::string fuzz_preset_read;

// Removes whatever the previous run left at the name and beside it.
void fuzz_preset_clear()
{
    std::error_code ec;
    for (const fs::directory_entry &e : fs::directory_iterator(fuzz_dir()))
        fs::remove_all(e.path(), ec);
}

// A current file changed by the input: its new length (kept when the input says so), then patches.
void fuzz_preset_patch(fuzz_input_t &in, std::string &bytes)
{
    bytes = fuzz_preset_good;
    const uint8_t length_mode = in.byte();
    if (length_mode & 1)
        bytes.resize((static_cast<size_t>(in.word()) << 2 | (length_mode >> 6)) % (2 * bytes.size()), '\0');
    while (in.left >= 4) {
        const size_t at = (static_cast<size_t>(in.byte()) << 16 | in.word()) % (bytes.empty() ? 1 : bytes.size());
        const uint8_t value = in.byte();
        if (!bytes.empty())
            bytes[at] = static_cast<char>(value);
    }
}

struct stat fuzz_preset_stat(const std::string &path)
{
    struct stat st {};
    FUZZ_REQUIRE(lstat(path.c_str(), &st) == 0);
    return st;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setenv("TMPDIR", fuzz_dir().c_str(), 1);
    fuzz_preset_path = preset_file_path(PRESET_FILE_NAME);
    FUZZ_REQUIRE(fuzz_preset_path == fuzz_path(PRESET_FILE_NAME));
    fuzz_preset_decoy = fuzz_path("decoy");
    preset_record_t record{};
    preset_record_build(record);
    for (int32_t r = 0; r < PRESET_RECORD_COUNT; ++r)
        fuzz_preset_good.append(reinterpret_cast<const char *>(record.data()), record.size());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_preset_clear();
    fuzz_input_t in{data, size};
    const uint8_t mode = in.byte();
    bool current = false;
    bool folder = false;
    std::string decoy;
    switch (mode & 3) {
    case FUZZ_PRESET_BYTES:
        fuzz_file_put(fuzz_preset_path, in.next, in.left);
        current = std::string(reinterpret_cast<const char *>(in.next), in.left) == fuzz_preset_good;
        break;
    case FUZZ_PRESET_PATCHED:
        fuzz_preset_patch(in, fuzz_preset_bytes);
        fuzz_file_put(fuzz_preset_path, reinterpret_cast<const uint8_t *>(fuzz_preset_bytes.data()),
                      fuzz_preset_bytes.size());
        current = fuzz_preset_bytes == fuzz_preset_good;
        break;
    case FUZZ_PRESET_LINK:
        decoy.assign(reinterpret_cast<const char *>(in.next), in.left);
        fuzz_file_put(fuzz_preset_decoy, in.next, in.left);
        FUZZ_REQUIRE(symlink(fuzz_preset_decoy.c_str(), fuzz_preset_path.c_str()) == 0);
        break;
    default:
        folder = (mode & 4) != 0;
        if (folder)
            FUZZ_REQUIRE(mkdir(fuzz_preset_path.c_str(), 0700) == 0);
        else
            FUZZ_REQUIRE(mkfifo(fuzz_preset_path.c_str(), 0600) == 0);
        break;
    }
    const struct stat before = fuzz_preset_stat(fuzz_preset_path);

    preset_file_write(PRESET_FILE_NAME);

    const struct stat after = fuzz_preset_stat(fuzz_preset_path);
    size_t expected_entries = 1;
    if (folder) {
        FUZZ_REQUIRE(S_ISDIR(after.st_mode) && after.st_ino == before.st_ino);
    } else {
        FUZZ_REQUIRE(S_ISREG(after.st_mode));
        fuzz_file_get(fuzz_preset_path, fuzz_preset_read);
        FUZZ_REQUIRE(fuzz_preset_read == fuzz_preset_good);
        // A current file is compared and kept: same file, not written again.
        FUZZ_REQUIRE(current == (after.st_ino == before.st_ino));
        if (current)
            FUZZ_REQUIRE(after.st_mtim.tv_sec == before.st_mtim.tv_sec &&
                         after.st_mtim.tv_nsec == before.st_mtim.tv_nsec);
    }
    if ((mode & 3) == FUZZ_PRESET_LINK) {
        fuzz_file_get(fuzz_preset_decoy, fuzz_preset_read);
        FUZZ_REQUIRE(fuzz_preset_read == decoy);
        expected_entries = 2;
    }
    size_t entries = 0;
    for (const fs::directory_entry &e : fs::directory_iterator(fuzz_dir())) {
        (void)e;
        ++entries;
    }
    FUZZ_REQUIRE(entries == expected_entries);
    return 0;
}
