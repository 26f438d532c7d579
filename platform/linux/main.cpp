// Process entry: prepares the platform, runs the start-up and then the main loop
// until the program is asked to stop.
#include <csignal>

#include "app/app.h"
#include "app/model/preset.h"

namespace {

volatile std::sig_atomic_t quit_requested = 0;

void on_quit_signal(int)
{
    quit_requested = 1;
    app_wake();
}

} // namespace

int main(int argc, char **argv)
{
    std::signal(SIGINT, on_quit_signal);
    std::signal(SIGTERM, on_quit_signal);

    preset_file_write(APP_PRESET_FILE);
    app_early_cmdline(argc, argv);
    app_init(argc, argv);
    while (!quit_requested)
        app_tick();
    return 0;
}
