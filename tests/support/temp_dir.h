// A temporary folder for one test: made under /tmp with a name of its own, removed with
// everything in it when the object goes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

class temp_dir_t {
public:
    // prefix starts the folder's name; path() is empty when no folder could be made.
    explicit temp_dir_t(const std::string &prefix = "vellanto-test")
    {
        std::string name = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (mkdtemp(name.data()))
            dir = name;
    }
    ~temp_dir_t()
    {
        std::error_code ec;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ec);
    }
    temp_dir_t(const temp_dir_t &) = delete;
    temp_dir_t &operator=(const temp_dir_t &) = delete;

    const std::string &path() const { return dir; }

private:
    std::string dir;
};
