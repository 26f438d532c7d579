// The settings file's DEBUG switch at start: anything but "yes" starts the program normally
// (splash, then the start-up); "yes" shows the debug dialog first, and a quit request while it
// is shown ends the program like Cancel, with exit code 0 and before any start-up step.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct run_result {
    int exit_code = -1;
    std::string out;
};

// Runs the program in a fresh working directory holding nativecfg.ini with ini (none when
// empty), sends SIGTERM after stop_after_ms and collects its output.
run_result run_with_settings(const std::string &ini, int stop_after_ms)
{
    char dir_template[] = "/tmp/vellanto-debug-XXXXXX";
    const std::string dir = mkdtemp(dir_template);
    if (!ini.empty())
        std::ofstream(dir + "/nativecfg.ini") << ini;
    const std::string cmd = "cd " + dir + " && (TMPDIR=" + dir + " " + VELLANTO_EXE + " 2>&1 & pid=$!; sleep " +
                            std::to_string(stop_after_ms / 1000.0) + "; kill -TERM $pid; wait $pid)";
    run_result r;
    FILE *p = popen(cmd.c_str(), "r");
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        r.out.append(buf.data(), n);
    const int status = pclose(p);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::system(("rm -rf " + dir).c_str());
    return r;
}

} // namespace

TEST(ProgramDebugSwitch, OnlyYesShowsTheDebugDialog)
{
    struct case_t {
        const char *ini;
        bool starts;  // the start-up runs (no dialog in the way)
    };
    const case_t cases[] = {
        {"", true},
        {"[app]\nDEBUG=no\n", true},
        {"[app]\nDEBUG=Yes\n", true},  // exactly "yes" only
        {"[app]\nLANG=en\n", true},
        {"[app]\nDEBUG=yes\n", false},
    };
    for (const case_t &c : cases) {
        const run_result r = run_with_settings(c.ini, 1000);
        EXPECT_EQ(r.exit_code, 0) << c.ini << r.out;
        const bool started = r.out.find("parsing cmdline...\nparse cmdline finished!\n") != std::string::npos;
        EXPECT_EQ(started, c.starts) << "settings: " << c.ini << "\noutput: " << r.out;
    }
}
