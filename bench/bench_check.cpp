// Plausibility checks of the benchmarks' figures, and the failure they turn into.
#include "bench/bench_check.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {

// Failed checks and outright failures each write a line to standard error and set this flag, which
// nothing here clears. The time and share checks derive their bounds and pass through bench_check.
// Only bench_check_exit turns the flag into an exit code, so it must be called after the last
// check.
bool bench_failed = false;

void bench_report(const char *prefix, const char *format, va_list args)
{
    bench_failed = true;
    // After what was printed so far, so that the line stands beside the figure it is about.
    std::fflush(stdout);
    std::fputs(prefix, stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
}

double bench_clock_resolution_ms()
{
    // Zeroed first, so a failed clock_getres yields a resolution of 0.
    timespec res{};
    clock_getres(CLOCK_MONOTONIC, &res);
    return static_cast<double>(res.tv_sec) * 1e3 + static_cast<double>(res.tv_nsec) / 1e6;
}

} // namespace

bool bench_check(bool ok, const char *format, ...)
{
    if (ok)
        return true;
    va_list args;
    va_start(args, format);
    bench_report("IMPLAUSIBLE: ", format, args);
    va_end(args);
    return false;
}

void bench_fail(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    bench_report("FAILED: ", format, args);
    va_end(args);
}

bool bench_check_time(double ms, double min_ms, const char *what)
{
    // With min_ms 0 and a 1 ns resolution the floor is 0.000001 ms; a time equal to the floor
    // fails too.
    const double floor_ms = min_ms > bench_clock_resolution_ms() ? min_ms : bench_clock_resolution_ms();
    return bench_check(ms > floor_ms, "%s took %.6f ms, which real work cannot (at least %.6f ms)", what, ms, floor_ms);
}

bool bench_check_share(double pct, const char *what)
{
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    // Four cores allow 400 %; when sysconf fails with -1, one core is assumed.
    const double most = 100.0 * static_cast<double>(cores > 0 ? cores : 1);
    return bench_check(pct > 0.0 && pct <= most, "%s: %.3f %% of a core, outside (0, %.0f] for a process that worked",
                       what, pct, most);
}

double bench_bytes_min_ms(double bytes)
{
    // For example, 1e9 bytes give 10 ms.
    return bytes / BENCH_MAX_BYTES_PER_S * 1e3;
}

void bench_print_load()
{
    double load[3] = {};
    if (getloadavg(load, 3) == 3)
        std::printf("load average: %.2f %.2f %.2f (on %ld cores)\n", load[0], load[1], load[2],
                    sysconf(_SC_NPROCESSORS_ONLN));
}

int bench_check_exit(int rc)
{
    // A non-zero rc, such as 2, is kept even after a failure.
    return bench_failed && rc == 0 ? 1 : rc;
}
