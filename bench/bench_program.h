// The real program in its window, as the benchmarks that measure its own main loop run it: the
// window and the UI installed on the offscreen platform, main-loop passes until something
// holds, and the device list closed as its "Demo" button closes it.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

// Before the QApplication exists: the offscreen platform unless another is set, no scaling.
void bench_program_env();
// After it exists: the number format, the assets, the window and the UI's part of the start-up
// (app_init follows).
std::unique_ptr<QWidget> bench_program_window();
// Main-loop passes (app_tick) until done() holds or limit_ms have passed; before each pass
// each() runs, when given. Whether done() held.
bool bench_run_until(const std::function<bool()> &done, int limit_ms, const std::function<void()> &each = {});
// Taps the device list's "Demo" button and runs until the list has closed.
bool bench_close_devlist(int limit_ms);
