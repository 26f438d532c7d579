// Shared by the fuzz targets: a property check that aborts (so libFuzzer records the input as a
// crash), a reader that takes an input apart into fields, and a private folder for the targets that read files, made once per process in
// memory (/dev/shm) when there is one, so that millions of runs do not wear a disk; it is
// removed when the process ends. A target that works inside that folder makes libFuzzer's
// paths absolute first.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

// Aborts with the failed condition and its place when a property does not hold.
#define FUZZ_REQUIRE(cond)                                                                          \
    do {                                                                                            \
        if (!(cond)) {                                                                              \
            std::fprintf(stderr, "%s:%d: property violated: %s\n", __FILE__, __LINE__, #cond);      \
            std::abort();                                                                           \
        }                                                                                           \
    } while (0)

// Takes an input apart front to back; past its end every field reads as zero.
struct fuzz_input_t {
    const uint8_t *next;
    size_t left;

    uint8_t byte()
    {
        if (left == 0)
            return 0;
        --left;
        return *next++;
    }
    uint16_t word()
    {
        const uint16_t high = byte();
        return static_cast<uint16_t>(high << 8 | byte());
    }
    // Up to n bytes; returns how many there were.
    size_t take(uint8_t *out, size_t n)
    {
        const size_t got = n < left ? n : left;
        std::copy(next, next + got, out);
        next += got;
        left -= got;
        return got;
    }
};

inline const std::string &fuzz_dir();

inline void fuzz_dir_remove()
{
    std::error_code ec;
    std::filesystem::remove_all(fuzz_dir(), ec);
}

inline std::string fuzz_dir_make()
{
    std::error_code ec;
    const std::string base = std::filesystem::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0
                                 ? std::string("/dev/shm")
                                 : std::filesystem::temp_directory_path(ec).string();
    std::string tmpl = base + "/vellanto-fuzz-XXXXXX";
    if (!mkdtemp(tmpl.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    return tmpl;
}

// The private folder of this process (made on the first call, removed at exit).
inline const std::string &fuzz_dir()
{
    static const std::string dir = fuzz_dir_make();
    // Registered after the string exists, so it runs before the string is destroyed.
    static const bool removed_at_exit = std::atexit(fuzz_dir_remove) == 0;
    (void)removed_at_exit;
    return dir;
}

// A path of that name in the private folder.
inline std::string fuzz_path(const char *name)
{
    return fuzz_dir() + "/" + name;
}

// Replaces the file at path with exactly these bytes; aborts when that fails (the harness,
// not the program under test, is broken then).
inline void fuzz_file_put(const std::string &path, const uint8_t *data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    out.close();
    FUZZ_REQUIRE(out.good());
}

// The whole content of the file at path into bytes ("" when it cannot be read); the string's
// storage is reused, so that large files do not cost an allocation per run.
inline void fuzz_file_get(const std::string &path, std::string &bytes)
{
    bytes.clear();
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return;
    bytes.resize(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!in)
        bytes.clear();
}

// For a target that works in its own folder (chdir): turns the paths among libFuzzer's arguments
// (corpus folders and inputs, and the paths of the path-taking flags) into absolute ones, so
// that they still name what they named. Call it in LLVMFuzzerInitialize, before changing folder:
// libFuzzer reads the arguments after that.
inline void fuzz_args_absolute(int *argc, char ***argv)
{
    static std::vector<std::string> kept;
    constexpr std::string_view path_flags[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict=",
                                               "-seed_inputs=@", "-features_dir=", "-mutation_graph_file="};
    kept.reserve(static_cast<size_t>(*argc));
    for (int i = 1; i < *argc; ++i) {
        const std::string_view arg = (*argv)[i];
        size_t at = std::string_view::npos;
        if (!arg.empty() && arg[0] != '-')
            at = 0;
        for (std::string_view flag : path_flags)
            if (arg.substr(0, flag.size()) == flag)
                at = flag.size();
        if (at == std::string_view::npos || at == arg.size())
            continue;
        // A prefix of file names ("crash-") keeps its last part: absolute() only puts the
        // working folder before it.
        kept.push_back(std::string(arg.substr(0, at)) + std::filesystem::absolute(std::string(arg.substr(at))).string());
        (*argv)[i] = kept.back().data();
    }
}
