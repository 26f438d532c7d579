// Plausibility of the benchmarks' figures. A figure that cannot be right (a time of zero or below
// what the work needs, a count that must be positive and is not, a rate beyond what the work
// allows, work that was never done) is a defect of the measurement, not a result: each such
// figure is told on the standard error as "IMPLAUSIBLE: ..." and the benchmark ends with a
// non-zero exit. Goals are never checked here: a slow or loaded machine is not a defect.
#pragma once

// No core moves more bytes of memory a second than this: work on n bytes that takes less than
// n / BENCH_MAX_BYTES_PER_S was not done.
constexpr double BENCH_MAX_BYTES_PER_S = 100e9;

// Whether ok holds; when it does not, tells what (a printf format) and marks the run failed.
bool bench_check(bool ok, const char *format, ...) __attribute__((format(printf, 2, 3)));
// The benchmark could not measure what it names (the simulator did not start ...): tells what,
// as "FAILED: ...", and marks the run failed.
void bench_fail(const char *format, ...) __attribute__((format(printf, 1, 2)));
// A time (ms) that real work took: above zero and the steady clock's resolution, and at least
// min_ms (the least the work can take, 0 when unknown).
bool bench_check_time(double ms, double min_ms, const char *what);
// A process's share of one core (percent) over a time in which it worked: above zero, and at
// most what the machine's cores give.
bool bench_check_share(double pct, const char *what);
// The least time (ms) that moving this many bytes of memory takes.
double bench_bytes_min_ms(double bytes);
// Prints the machine's load average, so that figures taken on a loaded machine say so.
void bench_print_load();
// The benchmark's exit code: rc, or 1 once a check failed.
int bench_check_exit(int rc);
