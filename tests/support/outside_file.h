// What a test puts at the name of a file the program reads, in place of a small regular file:
// a FIFO nobody writes, a folder, or a file larger than the reader takes (sparse, so it costs
// no disk), a bounded run of a reader that frees an open left stuck on the FIFO, and for the
// writers a full disk and a writer killed in the middle of its write.
#pragma once

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>

#include "platform/linux/posix/plat_file.h"

enum outside_kind_t : uint8_t {
    OUTSIDE_FIFO,
    OUTSIDE_FOLDER,
    OUTSIDE_OVERSIZED,
};

struct outside_case_t {
    const char *what;
    outside_kind_t kind;
};

constexpr std::array<outside_case_t, 3> OUTSIDE_CASES = {{
    {"FIFO", OUTSIDE_FIFO},
    {"folder", OUTSIDE_FOLDER},
    {"oversized file", OUTSIDE_OVERSIZED},
}};

// Upper bound for a reader refusing the thing at once; reached only when it is stuck.
constexpr int OUTSIDE_LIMIT_MS = 20000;

// Makes the thing at path. An oversized file starts with head (a content the reader would take)
// and is size bytes long, the rest zero bytes.
inline bool outside_make(outside_kind_t kind, const std::string &path, const std::string &head = "",
                         uint64_t size = 0)
{
    switch (kind) {
    case OUTSIDE_FIFO:
        return mkfifo(path.c_str(), 0600) == 0;
    case OUTSIDE_FOLDER:
        return std::filesystem::create_directory(path);
    case OUTSIDE_OVERSIZED: {
        std::ofstream(path, std::ios::binary) << head;
        std::error_code ec;
        std::filesystem::resize_file(path, size, ec);
        return !ec;
    }
    }
    return false;
}

// Runs fn on a thread of its own; true when it returned within OUTSIDE_LIMIT_MS. When it did not
// (an open stuck on a FIFO at path, for reading or for writing), writers and readers come and go
// at path until it returns, so that the test ends and reports instead of hanging.
inline bool outside_returns(const std::function<void()> &fn, const std::string &path)
{
    auto run = std::async(std::launch::async, fn);
    if (run.wait_for(std::chrono::milliseconds(OUTSIDE_LIMIT_MS)) == std::future_status::ready)
        return true;
    // The reader stays until fn returns, so that a stuck writer's first writes find one.
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    do
        close(open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    while (run.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready);
    close(reader);
    return false;
}

// While it lives, no file of the process grows beyond limit bytes: a write past it fails with
// EFBIG as on a full disk, for root too (the signal such a write raises is ignored meanwhile).
// Pipes and terminals are not files: the console still works.
class outside_full_disk_t {
public:
    explicit outside_full_disk_t(rlim_t limit = 0)
    {
        getrlimit(RLIMIT_FSIZE, &saved_limit);
        const rlimit full{limit, saved_limit.rlim_max};
        setrlimit(RLIMIT_FSIZE, &full);
        saved_handler = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~outside_full_disk_t()
    {
        setrlimit(RLIMIT_FSIZE, &saved_limit);
        std::signal(SIGXFSZ, saved_handler);
    }
    outside_full_disk_t(const outside_full_disk_t &) = delete;
    outside_full_disk_t &operator=(const outside_full_disk_t &) = delete;

private:
    rlimit saved_limit{};
    void (*saved_handler)(int) = SIG_DFL;
};

// Writes n bytes to path with the program's writer in a child process that the kernel ends in
// the middle of the write, before the rename, as a kill or a power cut would: its file-size limit
// is half the bytes and SIGXFSZ does what it does by default (without a core dump). What the
// writer made beside path stays there. True when the child was ended so.
inline bool outside_killed_write(const std::string &path, size_t n)
{
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_DUMPABLE, 0);
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit half{n / 2, n / 2};
        setrlimit(RLIMIT_FSIZE, &half);
        const std::string bytes(n, 'k');
        plat_file_write("killed file", path.c_str(), bytes.data(), bytes.size());
        _exit(0);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}
