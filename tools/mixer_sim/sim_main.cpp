// mixer-sim: a stand-in mixer for trying the program and for its end-to-end tests. It listens
// where it is told (UDP, TCP, a serial line or a pseudo-terminal it creates), answers as the
// mixer does, pushes changes, injects faults on request, and takes console commands until
// "quit" or the end of its input.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/protocol/link.h"
#include "platform/linux/posix/plat.h"
#include "tools/mixer_sim/sim.h"
#include "tools/mixer_sim/sim_cmd.h"
#include "tools/mixer_sim/sim_media.h"

namespace {

const char *const SIM_USAGE =
    "usage: mixer-sim [options]\n"
    "  --udp PORT         answer on UDP port PORT (0: any free port)\n"
    "  --tcp PORT         accept TCP clients on PORT (0: any free port)\n"
    "  --pty              create a pseudo-terminal and talk on it\n"
    "  --serial DEV       talk on the serial device DEV, raw 8N1\n"
    "  --baud N           speed of --serial, any rate (default 115200; the program\n"
    "                     talks at 128000)\n"
    "  --bind ADDR        address of the UDP and TCP listeners\n"
    "                     (default 0.0.0.0 for UDP, 127.0.0.1 for TCP)\n"
    "                     without --udp, --tcp, --pty and --serial: UDP 8086 and TCP 8087\n"
    "  --name TEXT        device name (default \"unnamed\", as a mixer never named reports it:\n"
    "                     the program's device list shows it as \"Vellanto\", and once connected\n"
    "                     the program writes that name to it)\n"
    "  --model CODE:TYPE  claim another model (default 0xE001:0x23)\n"
    "  --push-rate HZ     push one value per period on its own, ids in turn\n"
    "  --meter-rate HZ    move every meter word and push them all, HZ times a second\n"
    "  --heartbeat MS     serial heartbeat poll period (default 1000, 0: none)\n"
    "  --drop PCT, --dup PCT, --corrupt PCT\n"
    "                     drop, duplicate or corrupt PCT percent of what passes\n"
    "  --delay MS[:PCT]   hold back PCT percent (default all) for MS milliseconds\n"
    "  --delay MIN-MAX[:PCT]\n"
    "                     each copy held back for a time drawn from MIN..MAX ms (reorders)\n"
    "                     each fault option also as --NAME-in / --NAME-out for one direction\n"
    "  --seed N           seed of the fault draws (default 1)\n"
    "  --media-tree FILE  a USB disk in the media unit with the folders and files of FILE:\n"
    "                     one path per line, folders ending in '/'\n"
    "  --media-gen FOLDERS:FILES\n"
    "                     a USB disk with a generated tree of nested folders and files\n"
    "  --verbose          print every frame: \"R: <hex> ts: <tick>\" received, \"S: ...\" sent\n"
    "  --help             this text\n"
    "Prints \"udp PORT\", \"tcp PORT\", \"pty PATH\" or \"serial DEV\" per link, then \"ready\".\n"
    "Console commands on standard input: type \"help\". \"quit\" or the end of the input\n"
    "(Ctrl-D, or the end of a file or pipe) ends the simulator.\n";

// The handler only sets this flag. It is volatile sig_atomic_t, the type the language lets a
// handler write while the main loop reads it.
volatile std::sig_atomic_t sim_stop = 0;

void sim_on_signal(int)
{
    sim_stop = 1;
}

struct sim_options_t {
    bool udp = false;
    bool tcp = false;
    bool pty = false;
    uint16_t udp_port = LINK_UDP_PORT;
    uint16_t tcp_port = LINK_TCP_PORT;
    std::string serial;
    int32_t baud = 115200;
    std::string bind;
    std::string name = "unnamed";
    uint16_t device_code = MSG_DEVICE_CODE;
    uint8_t device_type = MSG_DEVICE_TYPE;
    uint32_t push_period_ms = 0;
    uint32_t meter_period_ms = 0;
    uint32_t heartbeat_ms = SIM_HEARTBEAT_DEFAULT_MS;
    uint64_t seed = 1;
    std::string media_tree;
    std::string media_gen;
    bool verbose = false;
    sim_faults_t faults;
};

// A fault option "--NAME", "--NAME-in" or "--NAME-out"; false when the option is none of them.
bool sim_fault_option(const std::string &opt, std::string &name, uint32_t &mask)
{
    static const char *const names[] = {"drop", "dup", "corrupt", "delay"};
    for (const char *n : names) {
        const std::string base = std::string("--") + n;
        mask = 0;
        // The mask has one bit per direction, and the plain name sets bits 0 and 1. Thus
        // "--drop-in" yields the name "drop" with only the SIM_DIR_IN bit.
        if (opt == base)
            mask = 3;
        else if (opt == base + "-in")
            mask = 1u << SIM_DIR_IN;
        else if (opt == base + "-out")
            mask = 1u << SIM_DIR_OUT;
        if (mask) {
            name = n;
            return true;
        }
    }
    return false;
}

// 0 to go on, otherwise the exit status (1 for an error, 0 after --help).
int sim_parse_options(int argc, char **argv, sim_options_t &o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string opt = argv[i];
        // The last word has no follower, so arg is null and ok starts out false. The branches that
        // parse a value test ok first and so never pass the null on; the check after the chain
        // reports the missing value.
        const char *arg = i + 1 < argc ? argv[i + 1] : nullptr;
        unsigned long v = 0;
        std::string fault;
        uint32_t mask = 0;
        bool used_arg = true;
        bool ok = arg != nullptr;
        if (opt == "--help") {
            std::fputs(SIM_USAGE, stdout);
            // Zero already means go on, so help returns -1, which main turns into exit status 0.
            return -1;
        } else if (opt == "--pty" || opt == "--verbose") {
            (opt == "--pty" ? o.pty : o.verbose) = true;
            // An option without a value must not swallow the next word, which is an option of its
            // own.
            used_arg = false;
            ok = true;
        } else if (opt == "--udp" || opt == "--tcp") {
            ok = ok && sim_cmd_parse_uint(arg, 0xFFFF, v);
            (opt == "--udp" ? o.udp : o.tcp) = true;
            (opt == "--udp" ? o.udp_port : o.tcp_port) = static_cast<uint16_t>(v);
        } else if (opt == "--serial") {
            o.serial = arg ? arg : "";
        } else if (opt == "--baud") {
            ok = ok && sim_cmd_parse_uint(arg, 4000000, v);
            o.baud = static_cast<int32_t>(v);
        } else if (opt == "--bind") {
            o.bind = arg ? arg : "";
        } else if (opt == "--name") {
            o.name = arg ? arg : "";
        } else if (opt == "--model") {
            ok = ok && sim_cmd_parse_model(arg, o.device_code, o.device_type);
        } else if (opt == "--push-rate" || opt == "--meter-rate") {
            // A rate becomes a period in whole milliseconds: 30 Hz gives 33 ms and the highest
            // rate, 1000 Hz, gives 1 ms. A rate of 0 is refused, and the division runs only when
            // ok holds, so it never divides by zero.
            ok = ok && sim_cmd_parse_uint(arg, 1000, v) && v > 0;
            (opt == "--push-rate" ? o.push_period_ms : o.meter_period_ms) = ok ? static_cast<uint32_t>(1000 / v) : 0;
        } else if (opt == "--heartbeat") {
            ok = ok && sim_cmd_parse_uint(arg, 3600000, v);
            o.heartbeat_ms = static_cast<uint32_t>(v);
        } else if (opt == "--media-tree" || opt == "--media-gen") {
            (opt == "--media-tree" ? o.media_tree : o.media_gen) = arg ? arg : "";
        } else if (opt == "--seed") {
            ok = ok && sim_cmd_parse_uint(arg, ~0ul, v);
            o.seed = v;
        } else if (sim_fault_option(opt, fault, mask)) {
            // Fault options add up in one sim_faults_t, so several of them can be given, each for
            // its own direction.
            ok = ok && sim_fault_set(o.faults, fault.c_str(), arg, mask);
        } else {
            std::fprintf(stderr, "mixer-sim: unknown option '%s' (try --help)\n", opt.c_str());
            return 1;
        }
        if (!ok) {
            std::fprintf(stderr, "mixer-sim: bad or missing value for %s\n", opt.c_str());
            return 1;
        }
        if (used_arg)
            ++i;
    }
    // This also applies when only other options such as --bind or --name were given. The ports are
    // then the defaults set in sim_options_t.
    if (!o.udp && !o.tcp && !o.pty && o.serial.empty())
        o.udp = o.tcp = true;
    return 0;
}

// Opens the requested links in a fixed order and announces each one as soon as it is open. The
// first failure ends the work with false; links opened before it stay open, and main then exits.
bool sim_open_links(sim_t &sim, const sim_options_t &o)
{
    std::string err;
    uint16_t bound = 0;
    if (o.udp) {
        // Without --bind, UDP listens on every interface while TCP below listens on the loopback
        // address only.
        if (!sim_transport_open_udp(sim, o.bind.empty() ? "0.0.0.0" : o.bind, o.udp_port, bound, err))
            return std::fprintf(stderr, "mixer-sim: udp: %s\n", err.c_str()), false;
        // The port printed is the one the call reports back, not the one requested, because a
        // request for port 0 leaves the choice of a free port to the system.
        sim_say("udp " + std::to_string(bound));
    }
    if (o.tcp) {
        if (!sim_transport_open_tcp(sim, o.bind.empty() ? "127.0.0.1" : o.bind, o.tcp_port, bound, err))
            return std::fprintf(stderr, "mixer-sim: tcp: %s\n", err.c_str()), false;
        sim_say("tcp " + std::to_string(bound));
    }
    if (o.pty) {
        std::string path;
        if (!sim_transport_open_pty(sim, path, err))
            return std::fprintf(stderr, "mixer-sim: pty: %s\n", err.c_str()), false;
        sim_say("pty " + path);
    }
    if (!o.serial.empty()) {
        if (!sim_transport_open_serial(sim, o.serial, o.baud, err))
            return std::fprintf(stderr, "mixer-sim: serial: %s\n", err.c_str()), false;
        sim_say("serial " + o.serial);
    }
    return true;
}

// Runs the complete lines waiting on standard input. At the end of the input (or when it cannot
// be read) the last line runs even without its line end, and the simulator ends, as a console
// program does.
void sim_read_console(sim_t &sim, std::string &pending)
{
    char buf[512];
    // One read per call: the poll has reported input, so this read does not hold up the links, and
    // a second one could.
    const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    // An interrupted read or one with no data yet is not the end of the input, so the simulator
    // carries on.
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    // At the end of the input, text without a line end gets one here, so that the loop below runs
    // it like any other line.
    if (n > 0)
        pending.append(buf, static_cast<size_t>(n));
    else if (!pending.empty())
        pending += '\n';
    size_t nl;
    // The quit flag is tested before each line, so lines that follow "quit" in the same block are
    // not run. A line still without its end stays in pending for the next call.
    while (!sim.quit && (nl = pending.find('\n')) != std::string::npos) {
        std::string line = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        sim_cmd_run(sim, line);
    }
    // Set only after the loop, since the loop stops at quit and would otherwise skip the last
    // line.
    if (n <= 0)
        sim.quit = true;
}

// SIGINT and SIGTERM are blocked except while waiting, so a stop request is never missed
// between the check of the flag and the wait.
void sim_run(sim_t &sim, const sigset_t &wait_mask)
{
    std::string pending;
    std::vector<pollfd> fds;
    while (!sim.quit && !sim_stop) {
        // Timers run before the descriptors are gathered, so whatever they change in the links is
        // already reflected in the list polled.
        const uint32_t now = plat_tick_ms();
        sim_transport_timers(sim, now);
        sim_media_timers(sim, now);
        fds.clear();
        sim_transport_poll_fds(sim, fds);
        // Standard input goes in last, which is what lets fds.back() find it after the wait.
        fds.push_back({STDIN_FILENO, POLLIN, 0});
        // Output to a pipe or file is buffered in blocks, so without this flush a program reading
        // it could wait for a line that is still held here.
        std::fflush(stdout);
        // The tick is read again because the timers above may have taken time; the old value would
        // make the wait too long.
        const uint32_t later = plat_tick_ms();
        const int wait_ms = std::min(sim_transport_timeout(sim, later), sim_media_timeout(later));
        // The wait is split into seconds and nanoseconds: 1500 ms becomes 1 s and 500000000 ns.
        const timespec wait = {wait_ms / 1000, (wait_ms % 1000) * 1000000L};
        // The mask is swapped in and out as one step with the wait. A signal that came earlier is
        // pending and interrupts the wait at once; the loop condition then sees sim_stop.
        int ready = ppoll(fds.data(), fds.size(), &wait, &wait_mask);
        // On a timeout there is nothing to serve, and after an error the revents fields cannot be
        // relied on. Both go round again, which runs the timers and tests the flags.
        if (ready <= 0)
            continue;
        sim_transport_service(sim, fds);
        // A closed pipe can report a hang-up without POLLIN. Reading then returns 0, which is how
        // the end of the input is noticed; ignoring it would make the loop spin.
        if (fds.back().revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))
            sim_read_console(sim, pending);
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    sim_options_t o;
    int status = sim_parse_options(argc, argv, o);
    // Negative means help was printed, which is a success for the caller of the program.
    if (status != 0)
        return status < 0 ? 0 : status;

    struct sigaction sa{};
    sa.sa_handler = sim_on_signal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // Writing to a peer that has closed would otherwise kill the process; with the signal ignored
    // the write fails with EPIPE instead.
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t stop_signals;
    sigset_t wait_mask;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    // From here on a stop signal stays pending until the wait in sim_run. The previous mask is
    // saved in wait_mask, which ppoll puts in force during the wait.
    sigprocmask(SIG_BLOCK, &stop_signals, &wait_mask);

    sim_t sim;
    sim.state = sim_state_create(o.name);
    sim.state->device_code = o.device_code;
    sim.state->device_type = o.device_type;
    sim.faults = o.faults;
    sim_rng_seed(sim.rng, o.seed);
    sim.verbose = o.verbose;
    std::string err;
    // With both options given, the file's tree is loaded first and the generated folders and files
    // are added to the same disk.
    if ((!o.media_tree.empty() && !sim_media_load_tree(sim_media(), o.media_tree, err)) ||
        (!o.media_gen.empty() && !sim_media_generate(sim_media(), o.media_gen, err))) {
        std::fprintf(stderr, "mixer-sim: %s\n", err.c_str());
        return 1;
    }
    sim.push_period_ms = o.push_period_ms;
    sim.meter_period_ms = o.meter_period_ms;
    sim.heartbeat_ms = o.heartbeat_ms;
    // All three periodic timers count from the same start tick, so none begins with a backlog.
    sim.next_push = sim.next_meter = sim.next_heartbeat = plat_tick_ms();
    if (!sim_open_links(sim, o))
        return 1;
    // Printed only once every requested link is open, so a program that starts the simulator can
    // wait for this line before connecting.
    sim_say("ready");
    sim_run(sim, wait_mask);
    return 0;
}
