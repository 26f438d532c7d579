// Throughput of frame extraction over a stream of valid frames and over junk with a
// valid frame every 4 KiB, fed through a 1024-byte ring in 320-byte chunks as the link does.
// Every frame of the valid stream must be found, and a frame of the junk stream at least; a
// rate beyond what a core reads of memory, or a benchmark that ends in error, ends it with a
// non-zero exit.
#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "app/protocol/frame.h"
#include "bench/bench_check.h"

namespace {

constexpr size_t STREAM_BYTES = 1 << 20;
constexpr int32_t CHUNK = 320;

// Frames in the valid stream.
int64_t valid_frames = 0;

std::vector<uint8_t> valid_stream()
{
    std::vector<uint8_t> out;
    std::mt19937 rng(1);
    std::array<uint8_t, 256> frame{};
    valid_frames = 0;
    while (out.size() < STREAM_BYTES) {
        ++valid_frames;
        std::array<uint8_t, 240> payload{};
        for (auto &b : payload)
            b = static_cast<uint8_t>(rng());
        int32_t n = frame_build(frame.data(), 256, 0x25, payload.data(), 240);
        out.insert(out.end(), frame.begin(), frame.begin() + n);
    }
    return out;
}

std::vector<uint8_t> junk_stream()
{
    std::vector<uint8_t> out;
    std::mt19937 rng(2);
    std::array<uint8_t, 256> frame{};
    const uint8_t payload[4] = {0x00, 0x10, 0x04, 0xB0};
    int32_t n = frame_build(frame.data(), 256, 0x25, payload, 4);
    while (out.size() < STREAM_BYTES) {
        for (int i = 0; i < 4096 - n; ++i)
            out.push_back(static_cast<uint8_t>(rng()));
        out.insert(out.end(), frame.begin(), frame.begin() + n);
    }
    return out;
}

// Feeds the stream as the sync engine does: normal extraction until nothing more, then scan
// extraction while bytes remain. Returns the number of frames found.
int64_t run_stream(const std::vector<uint8_t> &stream)
{
    auto ring = ringbuf_create(1024, 0);
    std::array<uint8_t, 256> out{};
    int64_t frames = 0;
    size_t pos = 0;
    while (pos < stream.size()) {
        int32_t room = 1024 - ringbuf_count(ring.get());
        int32_t n = static_cast<int32_t>(std::min<size_t>(std::min(CHUNK, room), stream.size() - pos));
        if (n <= 0) {
            ringbuf_drop(ring.get(), CHUNK);  // a full ring of junk: the link would lose this chunk
            continue;
        }
        ringbuf_write(ring.get(), stream.data() + pos, n);
        pos += static_cast<size_t>(n);
        int32_t r;
        while ((r = frame_extract(ring.get(), out.data(), 256, 0)) != 0)
            frames += r > 0;
        while (ringbuf_count(ring.get()) > 0 && (r = frame_extract(ring.get(), out.data(), 256, 1)) != 0)
            frames += r > 0;
    }
    return frames;
}

void BM_ExtractValid(benchmark::State &state)
{
    auto stream = valid_stream();
    int64_t frames = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(frames = run_stream(stream));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
    if (frames != valid_frames)
        state.SkipWithError(("found " + std::to_string(frames) + " of " + std::to_string(valid_frames) + " frames").c_str());
}

void BM_ExtractJunk(benchmark::State &state)
{
    auto stream = junk_stream();
    int64_t frames = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(frames = run_stream(stream));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
    state.counters["frames"] = static_cast<double>(frames);
    if (frames <= 0)
        state.SkipWithError("found no frame among the junk");
}

// Prints as the console does, and puts each run through the plausibility checks.
class checked_reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const std::string name = run.benchmark_name();
            if (!bench_check(!run.error_occurred, "%s: %s", name.c_str(), run.error_message.c_str()))
                continue;
            const auto rate = run.counters.find("bytes_per_second");
            if (rate != run.counters.end() && run.run_type == Run::RT_Iteration)
                bench_check(rate->second.value > 0 && rate->second.value <= BENCH_MAX_BYTES_PER_S,
                            "%s: %.3g bytes a second, beyond what a core reads", name.c_str(), rate->second.value);
        }
    }
};

} // namespace

BENCHMARK(BM_ExtractValid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractJunk)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    bench_print_load();
    checked_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return bench_check_exit(0);
}
