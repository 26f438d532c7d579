// The real executable: command-line handling, start-up lines and a clean exit on SIGTERM.
#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct run_result {
    int exit_code = -1;
    std::string out;
};

// Runs the program with the arguments (in a fresh working directory) and collects its output.
run_result run_program(const std::string &args, int stop_after_ms = -1)
{
    char dir_template[] = "/tmp/vellanto-program-XXXXXX";
    std::string dir = mkdtemp(dir_template);
    std::string cmd = "cd " + dir + " && TMPDIR=" + dir + " exec " + VELLANTO_EXE + " " + args + " 2>&1";
    if (stop_after_ms >= 0)
        cmd = "cd " + dir + " && (TMPDIR=" + dir + " " + VELLANTO_EXE + " " + args + " 2>&1 & pid=$!; sleep " +
              std::to_string(stop_after_ms / 1000.0) + "; kill -TERM $pid; wait $pid)";
    run_result r;
    FILE *p = popen(cmd.c_str(), "r");
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        r.out.append(buf.data(), n);
    int status = pclose(p);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::system(("rm -rf " + dir).c_str());
    return r;
}

} // namespace

TEST(Program, UnknownOptionEndsWithExitCode1)
{
    run_result r = run_program("-x");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("parsing cmdline...\nunknow parameter '-x'!\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("parse cmdline finished!"), std::string::npos);
}

TEST(Program, RunsUntilSigtermAndExitsZero)
{
    run_result r = run_program("-ps 1 -pr 0 plainword", 300);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find("parsing cmdline...\nparse cmdline finished!\n"), std::string::npos) << r.out;
}
