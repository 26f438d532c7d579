// Soak benchmark: whether the program's memory stays flat through a long show. The real program
// (the build's executable, its own start-up and main loop, on the offscreen platform) runs
// against the mixer simulator (meters moving, a USB disk in the media unit) and is driven by a
// user loaded into it (bench/soak_user.cpp): it connects through the device list, shows every
// page, view and editor once, and then, for the run's length, does a seeded random mix of taps,
// long presses, drags, wheel turns, keys, page changes, editors opened and closed, names typed,
// scenes called and reconnects through the device list, while this side makes the link lose,
// hold back or stop answering frames for a few seconds (the simulator's drop, delay and silent
// commands) and restarts the simulator now and then. It samples the program's resident memory
// (and, from inside it, the heap's own figures and the number of widgets) every 30 s, and
// reports them after every page was built, at the end of the warm-up and every 5 minutes, with
// the growth after the warm-up per 30 minutes (the least-squares slope of the samples, and the
// last sample less the warm-up's) beside the goals.
//
// Usage: netjail --lan bench_soak [--minutes N] [--warmup N] [--seed N]
//   --minutes  length of the mixed actions, warm-up included (default 30)
//   --warmup   minutes of mixed actions before the memory is taken as settled (default 5)
//   --seed     seed of the action mix, the user's choices and the simulator's faults (default 1)
//   --program  the executable to run (default: this build's program), e.g. to compare builds
//   --under    a command the program runs under, its words split at spaces, for a profiler:
//              --under "heaptrack -o /tmp/soak"; the program is then killed at the end, so that
//              the profile holds what it kept alive, not what it freed on the way out
// It refuses to run where the device list's broadcast could leave the private namespace, and
// ends with 1 on figures that cannot be right: no action done, an action kind that never
// succeeded, the memory not read, the program gone or stuck.
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/protocol/link.h"
#include "app/protocol/sync.h"
#include "tests/support/program.h"
#include "tests/support/sim_harness.h"

namespace {

using soak_clock_t = std::chrono::steady_clock;

constexpr double SOAK_GOAL_MB = 120.0;
constexpr double SOAK_GOAL_GROWTH_MB = 2.0;  // per 30 minutes after the warm-up
constexpr int SOAK_SAMPLE_S = 30;
constexpr int SOAK_REPORT_MIN = 5;
// An action that takes longer is stuck (a full read after a reconnect takes a few seconds).
constexpr int SOAK_ACTION_LIMIT_MS = 60000;
constexpr int SOAK_HELLO_LIMIT_MS = 60000;
// A kind of action tried this often without one success, or that failed more often than it
// succeeded, cannot be right: the user was stuck (behind a dialog, a list), not using the program.
constexpr int SOAK_KIND_TRIES = 5;

// The simulator as in a show: meters moving ten times a second, a USB disk with songs.
const std::vector<std::string> SOAK_SIM_ARGS = {"--udp", std::to_string(LINK_UDP_PORT), "--meter-rate", "10",
                                                "--media-gen", "6:60"};

constexpr const char *SOAK_SCREEN_JSON =
    R"({"screens": [{"name": "soak", "x": 0, "y": 0, "width": 1280, "height": 800, "logicalDpi": 96,)"
    R"( "logicalBaseDpi": 96, "dpr": 1}]})";

struct soak_args_t {
    int minutes = 30;
    int warmup = 5;
    uint32_t seed = 1;
    std::vector<std::string> under;
    std::string program = VELLANTO_EXE;
};

// The descriptors the user inside the program talks on, and its seed; set before the program
// starts (soak_setup runs in its child process).
int soak_cmd_read = -1;
int soak_reply_write = -1;
uint32_t soak_seed = 1;

void soak_setup()
{
    // The program's console goes to a file in its folder: nothing here waits on it.
    const int log = open("program.log", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (log >= 0) {
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
    }
    fcntl(soak_cmd_read, F_SETFD, 0);
    fcntl(soak_reply_write, F_SETFD, 0);
    // A screen of the window's size, so that the window is shown as on the mixer, not maximised
    // to the offscreen platform's default screen.
    std::ofstream("screen.json") << SOAK_SCREEN_JSON;
    setenv("QT_QPA_PLATFORM", "offscreen:configfile=screen.json", 1);
    setenv("LD_PRELOAD", SOAK_USER_LIB, 1);
    setenv("SOAK_USER_CMD_FD", std::to_string(soak_cmd_read).c_str(), 1);
    setenv("SOAK_USER_REPLY_FD", std::to_string(soak_reply_write).c_str(), 1);
    setenv("SOAK_USER_SEED", std::to_string(soak_seed).c_str(), 1);
}

bool soak_parse(int argc, char **argv, soak_args_t *args)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc)
            return false;
        if (a == "--program") {
            args->program = argv[++i];
            continue;
        }
        if (a == "--under") {
            std::istringstream words(argv[++i]);
            for (std::string w; words >> w;)
                args->under.push_back(w);
            if (args->under.empty())
                return false;
            continue;
        }
        char *end = nullptr;
        const unsigned long v = std::strtoul(argv[++i], &end, 10);
        if (!end || *end)
            return false;
        if (a == "--minutes" && v >= 1)
            args->minutes = static_cast<int>(v);
        else if (a == "--warmup")
            args->warmup = static_cast<int>(v);
        else if (a == "--seed")
            args->seed = static_cast<uint32_t>(v);
        else
            return false;
    }
    return args->warmup < args->minutes;
}

// Only loopback and the private adapter lan0 (10.77.0.0/24) carry IPv4 addresses: the
// namespace netjail --lan makes, where the device list's broadcast reaches nothing else.
bool soak_in_private_lan()
{
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool lan = false;
    bool outside = false;
    for (const ifaddrs *a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET)
            continue;
        const uint32_t ip = ntohl(reinterpret_cast<const sockaddr_in *>(a->ifa_addr)->sin_addr.s_addr);
        if (std::strcmp(a->ifa_name, "lo") == 0)
            continue;
        if (std::strcmp(a->ifa_name, "lan0") == 0 && (ip >> 8) == ((10u << 16) | (77u << 8)))
            lan = true;
        else
            outside = true;
    }
    freeifaddrs(list);
    return lan && !outside;
}

// The user's answers, a line at a time.
struct soak_replies_t {
    int fd = -1;
    std::string buf;

    std::optional<std::string> line(int timeout_ms)
    {
        const auto end = soak_clock_t::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            const size_t nl = buf.find('\n');
            if (nl != std::string::npos) {
                std::string l = buf.substr(0, nl);
                buf.erase(0, nl + 1);
                return l;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - soak_clock_t::now()).count();
            if (left <= 0)
                return std::nullopt;
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left)) <= 0)
                continue;
            char chunk[512];
            const ssize_t n = read(fd, chunk, sizeof chunk);
            if (n <= 0)
                return std::nullopt;
            buf.append(chunk, static_cast<size_t>(n));
        }
    }
};

struct soak_kind_t {
    int tried = 0;
    int done = 0;
    std::string last_fail;  // the user's word on the last one that failed
};

struct soak_sample_t {
    double minute;
    double rss_mb;
    std::string stats;
};

struct soak_run_t {
    soak_args_t args;
    int cmd_fd = -1;
    soak_replies_t replies;
    pid_t pid = -1;
    std::unique_ptr<simtest::sim_process_t> sim;
    std::mt19937 rng;
    std::map<std::string, soak_kind_t> kinds;
    std::vector<soak_sample_t> samples;
    soak_clock_t::time_point start;
    // The link fault in force, and when it ends.
    std::string fault_off;
    soak_clock_t::time_point fault_end;
    bool broken = false;
};

double soak_minutes(const soak_run_t &run)
{
    return std::chrono::duration<double>(soak_clock_t::now() - run.start).count() / 60.0;
}

// The program's resident memory in MB; 0 when it cannot be read.
double soak_rss_mb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0.0;
}

// Sends one command to the user and waits for its answer.
std::optional<std::string> soak_ask(soak_run_t &run, const std::string &cmd, int limit_ms = SOAK_ACTION_LIMIT_MS)
{
    const std::string line = cmd + "\n";
    if (write(run.cmd_fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        return std::nullopt;
    return run.replies.line(limit_ms);
}

// One action of the user; false when the program no longer answers.
bool soak_user_action(soak_run_t &run, const std::string &kind)
{
    soak_kind_t &k = run.kinds[kind];
    ++k.tried;
    const std::optional<std::string> answer = soak_ask(run, kind);
    if (!answer) {
        std::printf("the program did not answer \"%s\" within %d s\n", kind.c_str(), SOAK_ACTION_LIMIT_MS / 1000);
        return false;
    }
    if (*answer == "ok " + kind)
        ++k.done;
    else if (*answer == "fail " + kind + ": locked") {
        // The mixer locked the screen (its lock word came with a scene or a restart): unlocked
        // at the mixer, as a user would, and counted.
        ++run.kinds["unlock"].tried;
        if (run.sim && run.sim->command("set " + std::to_string(SYNC_LOCK_STATE_ID) + " 0") == "ok")
            ++run.kinds["unlock"].done;
    } else if (answer->rfind("fail " + kind, 0) == 0)
        k.last_fail = answer->substr(5);
    else {
        std::printf("the program's user answered \"%s\" to \"%s\"\n", answer->c_str(), kind.c_str());
        return false;
    }
    return true;
}

bool soak_sim_start(soak_run_t &run)
{
    run.sim = std::make_unique<simtest::sim_process_t>();
    std::vector<std::string> args = SOAK_SIM_ARGS;
    args.insert(args.end(), {"--seed", std::to_string(run.rng())});
    return run.sim->start(args);
}

void soak_fault_end(soak_run_t &run)
{
    if (!run.fault_off.empty() && run.sim)
        run.sim->command(run.fault_off);
    run.fault_off.clear();
}

// A link fault of a few seconds: frames lost, held back, or no answer at all.
void soak_fault(soak_run_t &run)
{
    soak_fault_end(run);
    std::uniform_int_distribution<int> pick(0, 2);
    std::uniform_int_distribution<int> secs(3, 20);
    ++run.kinds["fault"].tried;
    std::string on;
    switch (pick(run.rng)) {
    case 0:
        on = "drop " + std::to_string(std::uniform_int_distribution<int>(10, 60)(run.rng));
        run.fault_off = "drop 0";
        break;
    case 1:
        on = "delay 20-" + std::to_string(std::uniform_int_distribution<int>(50, 400)(run.rng));
        run.fault_off = "delay 0";
        break;
    default:
        on = "silent on";
        run.fault_off = "silent off";
        break;
    }
    if (run.sim->command(on) == "ok")
        ++run.kinds["fault"].done;
    run.fault_end = soak_clock_t::now() + std::chrono::seconds(secs(run.rng));
}

bool soak_sim_restart(soak_run_t &run)
{
    ++run.kinds["restart"].tried;
    run.fault_off.clear();
    run.sim.reset();
    if (!soak_sim_start(run)) {
        std::printf("the mixer simulator did not start again\n");
        return false;
    }
    ++run.kinds["restart"].done;
    return true;
}

bool soak_sample(soak_run_t &run)
{
    const double rss = soak_rss_mb(run.pid);
    const std::optional<std::string> stats = soak_ask(run, "stats");
    if (rss <= 0.0 || !stats || stats->rfind("stats ", 0) != 0) {
        std::printf("the program's memory could not be read (resident %.1f MB, the user said \"%s\")\n", rss,
                    stats ? stats->c_str() : "nothing");
        return false;
    }
    run.samples.push_back({soak_minutes(run), rss, stats->substr(6)});
    return true;
}

void soak_print_sample(const char *what, const soak_sample_t &s)
{
    std::printf("%-22s %6.1f min  resident %6.1f MB  (%s)\n", what, s.minute, s.rss_mb, s.stats.c_str());
    std::fflush(stdout);
}

// Least-squares slope of the resident memory over the samples from index first, in MB per 30 min.
double soak_slope_per_30(const std::vector<soak_sample_t> &samples, size_t first)
{
    const size_t n = samples.size() - first;
    if (n < 2)
        return 0.0;
    double mx = 0.0, my = 0.0;
    for (size_t i = first; i < samples.size(); ++i) {
        mx += samples[i].minute;
        my += samples[i].rss_mb;
    }
    mx /= static_cast<double>(n);
    my /= static_cast<double>(n);
    double sxy = 0.0, sxx = 0.0;
    for (size_t i = first; i < samples.size(); ++i) {
        sxy += (samples[i].minute - mx) * (samples[i].rss_mb - my);
        sxx += (samples[i].minute - mx) * (samples[i].minute - mx);
    }
    return sxx > 0.0 ? sxy / sxx * 30.0 : 0.0;
}

// The action mix: weights per kind; "fault" and "restart" are this side's.
struct soak_weight_t {
    const char *kind;
    int weight;
};
constexpr std::array<soak_weight_t, 11> SOAK_MIX = {{
    {"tap", 300}, {"drag", 140}, {"wheel", 120}, {"key", 100}, {"page", 140}, {"editor", 60},
    {"text", 40}, {"scene", 20}, {"reconnect", 5}, {"fault", 20}, {"restart", 2},
}};

const char *soak_pick_kind(soak_run_t &run)
{
    int total = 0;
    for (const soak_weight_t &w : SOAK_MIX)
        total += w.weight;
    int r = std::uniform_int_distribution<int>(0, total - 1)(run.rng);
    for (const soak_weight_t &w : SOAK_MIX) {
        if (r < w.weight)
            return w.kind;
        r -= w.weight;
    }
    return SOAK_MIX[0].kind;
}

void soak_pause(int ms)
{
    poll(nullptr, 0, ms);
}

// The mixed actions until the run's end, sampling as it goes; false when the program stopped
// answering or its memory could not be read.
bool soak_mix(soak_run_t &run, size_t *warm_index)
{
    const double end = run.samples.front().minute + run.args.minutes;
    const double warm = run.samples.front().minute + run.args.warmup;
    double next_sample = run.samples.front().minute + SOAK_SAMPLE_S / 60.0;
    double next_report = warm + SOAK_REPORT_MIN;
    std::uniform_int_distribution<int> pause(50, 300);
    while (soak_minutes(run) < end) {
        if (!run.fault_off.empty() && soak_clock_t::now() >= run.fault_end)
            soak_fault_end(run);
        const std::string kind = soak_pick_kind(run);
        if (kind == "fault")
            soak_fault(run);
        else if (kind == "restart") {
            if (!soak_sim_restart(run))
                return false;
        } else if (!soak_user_action(run, kind))
            return false;
        soak_pause(pause(run.rng));
        if (soak_minutes(run) >= next_sample) {
            if (!soak_sample(run))
                return false;
            next_sample += SOAK_SAMPLE_S / 60.0;
            const soak_sample_t &s = run.samples.back();
            if (*warm_index == 0 && s.minute >= warm) {
                *warm_index = run.samples.size() - 1;
                soak_print_sample("warm-up over", s);
            } else if (*warm_index != 0 && s.minute >= next_report) {
                next_report += SOAK_REPORT_MIN;
                soak_print_sample("", s);
            }
        }
    }
    soak_fault_end(run);
    return soak_sample(run);
}

} // namespace

int main(int argc, char **argv)
{
    soak_run_t run;
    if (!soak_parse(argc, argv, &run.args)) {
        std::printf("usage: bench_soak [--minutes N] [--warmup N] [--seed N] [--program PATH] [--under CMD] (warm-up shorter than the "
                    "run)\n");
        return 2;
    }
    if (!soak_in_private_lan()) {
        std::printf("run inside netjail --lan: the device list broadcasts on every adapter\n");
        return 2;
    }
    run.rng.seed(run.args.seed);
    std::printf("soak: %d min of mixed actions (%d min warm-up), seed %u\n", run.args.minutes, run.args.warmup,
                run.args.seed);
    if (!soak_sim_start(run)) {
        std::printf("the mixer simulator did not start\n");
        return 1;
    }
    int cmd_pipe[2];
    int reply_pipe[2];
    if (pipe2(cmd_pipe, O_CLOEXEC) != 0 || pipe2(reply_pipe, O_CLOEXEC) != 0)
        return 1;
    soak_cmd_read = cmd_pipe[0];
    soak_reply_write = reply_pipe[1];
    soak_seed = run.args.seed;
    run.cmd_fd = cmd_pipe[1];
    run.replies.fd = reply_pipe[0];

    int rc = 1;
    {
        // Under a profiler: env finds its command on the path and runs the program under it.
        std::vector<std::string> under = run.args.under;
        if (!under.empty())
            under.push_back(run.args.program);
        program_child_t program(under, "", soak_setup, under.empty() ? run.args.program.c_str() : "/usr/bin/env");
        close(cmd_pipe[0]);
        close(reply_pipe[1]);
        const std::optional<std::string> hello = run.replies.line(SOAK_HELLO_LIMIT_MS);
        if (!hello || hello->rfind("hello ", 0) != 0) {
            std::printf("the program's user did not start\n");
            return 1;
        }
        run.pid = static_cast<pid_t>(std::atoi(hello->c_str() + 6));
        run.start = soak_clock_t::now();

        const std::optional<std::string> connected = soak_ask(run, "connect");
        const std::optional<std::string> built = soak_ask(run, "build", 5 * SOAK_ACTION_LIMIT_MS);
        if (connected != "ok connect" || built != "ok build") {
            std::printf("connecting or building every page failed: %s / %s\n",
                        connected ? connected->c_str() : "no answer", built ? built->c_str() : "no answer");
            return 1;
        }
        if (!soak_sample(run))
            return 1;
        soak_print_sample("every page built", run.samples.front());

        size_t warm = 0;
        const bool ran = soak_mix(run, &warm);
        if (ran) {
            soak_print_sample("end", run.samples.back());
            if (run.args.under.empty())
                soak_ask(run, "quit");
            else
                kill(run.pid, SIGKILL);
            program.wait_exit();
        }

        int total_done = 0;
        bool kind_broken = false;
        std::printf("actions (done / tried):");
        for (const auto &[kind, k] : run.kinds) {
            std::printf(" %s %d/%d", kind.c_str(), k.done, k.tried);
            total_done += k.done;
            kind_broken = kind_broken || (k.tried >= SOAK_KIND_TRIES && (k.done == 0 || 2 * k.done < k.tried));
        }
        std::printf("\n");
        for (const auto &[kind, k] : run.kinds)
            if (!k.last_fail.empty())
                std::printf("  last failed %s\n", k.last_fail.substr(0, 600).c_str());
        if (!ran || warm == 0 || total_done == 0 || kind_broken) {
            std::printf("FAILED: %s\n", !ran ? "the run broke off"
                                        : warm == 0 ? "no sample after the warm-up"
                                        : total_done == 0 ? "no action was done"
                                                          : "a kind of action failed more often than it succeeded");
            std::ifstream log(program.dir() + "/program.log");
            const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
            std::printf("program's console (end):\n%s\n", text.substr(text.size() > 3000 ? text.size() - 3000 : 0).c_str());
            return 1;
        }
        const soak_sample_t &first = run.samples.front();
        const soak_sample_t &settled = run.samples[warm];
        const soak_sample_t &last = run.samples.back();
        const double peak = std::max_element(run.samples.begin(), run.samples.end(), [](const auto &a, const auto &b) {
                                return a.rss_mb < b.rss_mb;
                            })->rss_mb;
        const double span = last.minute - settled.minute;
        const double slope = soak_slope_per_30(run.samples, warm);
        const double diff = span > 0 ? (last.rss_mb - settled.rss_mb) / span * 30.0 : 0.0;
        std::printf("resident memory: %.1f MB with every page built, %.1f MB after the warm-up, %.1f MB at the end, "
                    "peak %.1f MB (goal: under %.0f MB)%s\n",
                    first.rss_mb, settled.rss_mb, last.rss_mb, peak, SOAK_GOAL_MB,
                    peak < SOAK_GOAL_MB ? "" : "  GOAL MISSED");
        std::printf("growth after the warm-up: %+.2f MB per 30 min (slope of %zu samples over %.1f min), "
                    "%+.2f MB per 30 min (end less warm-up) (goal: under %.0f MB per 30 min)%s\n",
                    slope, run.samples.size() - warm, span, diff, SOAK_GOAL_GROWTH_MB,
                    std::max(slope, diff) < SOAK_GOAL_GROWTH_MB ? "" : "  GOAL MISSED");
        rc = 0;
    }
    return rc;
}
