// The option table of the command line, its check before the start and its second pass, and the
// number reader of the options.
#include "app/cmdline.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "app/base/options.h"
#include "app/protocol/media_log.h"

int32_t app_cmdline_number(const char *text)
{
    const char *p = text;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    int64_t value = 0;
    while (*p >= '0' && *p <= '9') {
        if (value < 0x80000000LL)
            value = value * 10 + (*p - '0');
        ++p;
    }
    if (value > 0x7FFFFFFFLL)
        value = negative ? 0x80000000LL : 0x7FFFFFFFLL;
    return static_cast<int32_t>(negative ? -value : value);
}

const char *const APP_CMDLINE_USAGE = "usage: vellanto [-mkdef] [-wdc] [-ps N] [-pr N] [-gbar N] [-log6951 N]\n";

namespace {

// Options without a value, taken by the first pass.
constexpr const char *flag_options[] = {"-mkdef", "-wdc"};

struct value_option_t {
    const char *name;
    void (*apply)(int32_t value);
};

constexpr value_option_t value_options[] = {
    {"-ps", [](int32_t v) { app_opt_print_tx = v != 0; }},
    {"-pr", [](int32_t v) { app_opt_print_rx = v != 0; }},
    {"-gbar", [](int32_t v) { app_opt_navbar = v != 0; }},
    {"-log6951", [](int32_t v) { media_set_log_level(v); }},
};

// Walks the options as the passes read them; apply sets what the value options set.
app_cmdline_result_t app_cmdline_walk(int argc, char **argv, bool apply)
{
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (arg[0] != '-')
            continue;
        bool flag = false;
        for (const char *name : flag_options)
            flag = flag || std::strcmp(arg, name) == 0;
        if (flag)
            continue;
        const value_option_t *option = nullptr;
        for (const auto &o : value_options)
            if (std::strcmp(arg, o.name) == 0)
                option = &o;
        if (!option) {
            std::printf("unknow parameter '%s'!\n", arg);
            std::fputs(APP_CMDLINE_USAGE, stderr);
            return APP_CMDLINE_UNKNOWN;
        }
        // A value option given last has no value and changes nothing.
        if (i + 1 < argc) {
            ++i;
            if (apply)
                option->apply(app_cmdline_number(argv[i]));
        }
    }
    return APP_CMDLINE_OK;
}

} // namespace

app_cmdline_result_t app_cmdline_parse(int argc, char **argv)
{
    return app_cmdline_walk(argc, argv, true);
}

bool app_cmdline_check(int argc, char **argv)
{
    return app_cmdline_walk(argc, argv, false) == APP_CMDLINE_OK;
}
