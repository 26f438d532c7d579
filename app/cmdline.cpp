// The option table of the command line, its check before the start and its second pass, the
// reading of the options' values, and the number reader of the debug dialog's fields.
#include "app/cmdline.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <string>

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
    int32_t max; // the values taken: 0 ... max
    void (*apply)(int32_t value);
};

constexpr int32_t APP_CMDLINE_ANY = INT32_MAX;

constexpr value_option_t value_options[] = {
    {"-ps", APP_CMDLINE_ANY, [](int32_t v) { app_opt_print_tx = v != 0; }},
    {"-pr", APP_CMDLINE_ANY, [](int32_t v) { app_opt_print_rx = v != 0; }},
    {"-gbar", APP_CMDLINE_ANY, [](int32_t v) { app_opt_navbar = v != 0; }},
    {"-log6951", MEDIA_LOG_INFO, [](int32_t v) { media_set_log_level(v); }},
};

// A value as the options take it: decimal digits alone, 0 ... max; false for anything else (a
// sign, a blank, a letter, nothing, a number past max).
bool app_cmdline_value(const char *text, int32_t max, int32_t *value)
{
    if (!*text)
        return false;
    int64_t v = 0;
    for (const char *p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        v = v * 10 + (*p - '0');
        if (v > max)
            return false;
    }
    *value = static_cast<int32_t>(v);
    return true;
}

// A refused command line: the reason, then the usage line, both on the standard error output.
app_cmdline_result_t app_cmdline_refuse(const std::string &reason)
{
    std::fprintf(stderr, "%s\n%s", reason.c_str(), APP_CMDLINE_USAGE);
    return APP_CMDLINE_REFUSED;
}

// Walks the options as the passes read them; apply sets what the value options set.
app_cmdline_result_t app_cmdline_walk(int argc, char **argv, bool apply)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg[0] != '-')
            continue;
        bool flag = false;
        for (const char *name : flag_options)
            flag = flag || arg == name;
        if (flag)
            continue;
        const value_option_t *option = nullptr;
        for (const auto &o : value_options)
            if (arg == o.name)
                option = &o;
        if (!option)
            return app_cmdline_refuse("unknow parameter '" + arg + "'!");
        if (i + 1 >= argc)
            return app_cmdline_refuse("parameter '" + arg + "' needs a value!");
        ++i;
        int32_t value = 0;
        if (!app_cmdline_value(argv[i], option->max, &value)) {
            const std::string range = option->max == APP_CMDLINE_ANY ? "a whole number, 0 or more"
                                                                     : "0 to " + std::to_string(option->max);
            return app_cmdline_refuse("bad value '" + std::string(argv[i]) + "' for parameter '" + arg + "' (" +
                                      range + ")!");
        }
        if (apply)
            option->apply(value);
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
