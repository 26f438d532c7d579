// Command-line options, frame traces and the parameter-name list.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/base/idnames.h"
#include "app/base/options.h"
#include "app/base/trace.h"
#include "app/cmdline.h"
#include "app/model/group.h"
#include "app/model/param_codes.h"
#include "app/protocol/id_24ch.h"
#include "app/protocol/media_log.h"
#include "app/protocol/reply_state.h"
#include "platform/linux/posix/plat.h"
#include "tests/support/frames.h"
#include "tests/support/temp_dir.h"

namespace {

// Builds an argc and argv pair from plain strings. The pointers lead into the strings held in
// words, so the object must outlive the parse and must not be copied: a copy's pointers would
// still lead into the original. No null entry follows the last word, so a reader has to go by
// argc.
struct argv_t {
    std::vector<std::string> words;
    std::vector<char *> ptrs;
    explicit argv_t(std::vector<std::string> w) : words(std::move(w))
    {
        // The loop variable is a reference because a pointer into a copied string would dangle
        // after each round. The words are complete by now, as a growing vector could move short
        // strings and their characters with them.
        for (auto &s : words)
            ptrs.push_back(s.data());
    }
    int argc() const { return static_cast<int>(ptrs.size()); }
    char **argv() { return ptrs.data(); }
};

// The options are globals shared by the whole test program. The defaults are therefore set before
// each test and again after it, so that later tests do not see a changed option.
struct options_fixture : ::testing::Test {
    void SetUp() override
    {
        app_opt_print_tx = 0;
        app_opt_print_rx = 0;
        app_opt_navbar = 0;
        media_set_log_level(MEDIA_LOG_DEFAULT_LEVEL);
    }
    void TearDown() override { SetUp(); }
};

} // namespace

using CommandLine = options_fixture;

TEST_F(CommandLine, ValueOptionsConsumeTheirNumber)
{
    // The value 2 for -gbar ends up as 1, since that option keeps just zero or not zero, while
    // -log6951 keeps its number. The words "word" and -wdc must pass without upsetting the options
    // around them.
    argv_t a({"vellanto", "-ps", "1", "-pr", "0", "-gbar", "2", "-log6951", "3", "word", "-wdc"});
    ASSERT_EQ(app_cmdline_parse(a.argc(), a.argv()), APP_CMDLINE_OK);
    EXPECT_EQ(app_opt_print_tx, 1);
    EXPECT_EQ(app_opt_print_rx, 0);
    EXPECT_EQ(app_opt_navbar, 1);
    EXPECT_EQ(media_get_log_level(), 3);
}

// A value option given last has no value: the pass ends there, refused, and that option sets
// nothing.
TEST_F(CommandLine, ValueOptionGivenLastIsRefused)
{
    // Set to 1 beforehand so that a stray write of 0 by the refused option would show.
    app_opt_navbar = 1;
    argv_t a({"vellanto", "-ps", "1", "-gbar"});
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(app_cmdline_parse(a.argc(), a.argv()), APP_CMDLINE_REFUSED);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("parameter '-gbar' needs a value!\n") + APP_CMDLINE_USAGE);
    EXPECT_EQ(app_opt_navbar, 1);
}

// Both lines of a refusal go to the standard error output; the options before the unknown one
// are taken as the pass reads them, the ones after it are not.
TEST_F(CommandLine, UnknownOptionIsReportedWithTheUsage)
{
    // The unknown option stands in the middle of the line, so the -gbar behind it shows whether
    // the pass really stopped.
    argv_t a({"vellanto", "-ps", "1", "-x", "-gbar", "1"});
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(app_cmdline_parse(a.argc(), a.argv()), APP_CMDLINE_REFUSED);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("unknow parameter '-x'!\n") + APP_CMDLINE_USAGE);
    EXPECT_EQ(app_opt_navbar, 0);
}

// The check before the start takes every option of the program with a good value, and words
// that are no options; it refuses anything else with the reason and the usage line on the
// standard error output, and sets nothing. A value is decimal digits alone, from 0 up (for
// -log6951 up to 3, its highest level): a word, a sign, a blank or an option in its place is
// refused, so that an option whose value was left out does not swallow the next one.
TEST_F(CommandLine, CheckTakesTheProgramsOptionsAndRefusesTheRest)
{
    // One command line without the program name, which the loop below puts in front.
    struct case_t {
        std::vector<std::string> args;
        const char *told; // the reason told, nullptr when the line is taken
    };
    // The rows pin the edges of a value. Leading zeros are fine, so "007" is taken. 2147483647 is
    // the largest number taken and 2147483648 is refused. The log level has its own range and its
    // own message, which is told even for a number far too large for an int.
    const case_t cases[] = {
        {{}, nullptr},
        {{"-mkdef"}, nullptr},
        {{"-wdc", "word"}, nullptr},
        {{"-ps", "1", "-pr", "0", "-gbar", "2", "-log6951", "3"}, nullptr},
        {{"-ps", "007", "-log6951", "0", "-gbar", "2147483647"}, nullptr},
        {{"-x"}, "unknow parameter '-x'!"},
        {{"--help"}, "unknow parameter '--help'!"},
        {{"-"}, "unknow parameter '-'!"},
        {{"-platform", "offscreen"}, "unknow parameter '-platform'!"},
        {{"-PS", "1"}, "unknow parameter '-PS'!"},
        {{"-mkdef", "-gbar", "1", "-wdcx"}, "unknow parameter '-wdcx'!"},
        {{"-ps"}, "parameter '-ps' needs a value!"},
        {{"-ps", "1", "-log6951"}, "parameter '-log6951' needs a value!"},
        {{"-ps", "abc"}, "bad value 'abc' for parameter '-ps' (a whole number, 0 or more)!"},
        {{"-gbar", "-1"}, "bad value '-1' for parameter '-gbar' (a whole number, 0 or more)!"},
        {{"-gbar", "-x"}, "bad value '-x' for parameter '-gbar' (a whole number, 0 or more)!"},
        {{"-gbar", "-mkdef"}, "bad value '-mkdef' for parameter '-gbar' (a whole number, 0 or more)!"},
        {{"-pr", "+1"}, "bad value '+1' for parameter '-pr' (a whole number, 0 or more)!"},
        {{"-pr", " 1"}, "bad value ' 1' for parameter '-pr' (a whole number, 0 or more)!"},
        {{"-pr", "1x"}, "bad value '1x' for parameter '-pr' (a whole number, 0 or more)!"},
        {{"-pr", "1.5"}, "bad value '1.5' for parameter '-pr' (a whole number, 0 or more)!"},
        {{"-pr", ""}, "bad value '' for parameter '-pr' (a whole number, 0 or more)!"},
        {{"-ps", "2147483648"}, "bad value '2147483648' for parameter '-ps' (a whole number, 0 or more)!"},
        {{"-log6951", "4"}, "bad value '4' for parameter '-log6951' (0 to 3)!"},
        {{"-log6951", "99999999999"}, "bad value '99999999999' for parameter '-log6951' (0 to 3)!"},
    };
    for (const case_t &c : cases) {
        std::vector<std::string> words{"vellanto"};
        words.insert(words.end(), c.args.begin(), c.args.end());
        argv_t a(words);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const bool taken = app_cmdline_check(a.argc(), a.argv());
        // Both texts are collected before the first expectation, because a failure message printed
        // during the capture would be swallowed and would also spoil the comparison.
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        std::string what;
        // The quotes make an empty value or a leading blank visible in a failure message.
        for (const std::string &w : c.args)
            what += "'" + w + "' ";
        EXPECT_EQ(taken, c.told == nullptr) << what;
        EXPECT_EQ(out, "") << what;
        EXPECT_EQ(err, c.told ? std::string(c.told) + "\n" + APP_CMDLINE_USAGE : "") << what;
        // This holds for the accepted lines too: "-ps 1 -gbar 2" passes the check, yet the options
        // keep their defaults until the line is parsed.
        EXPECT_EQ(app_opt_print_tx, 0) << what;
        EXPECT_EQ(app_opt_navbar, 0) << what;
        EXPECT_EQ(media_get_log_level(), MEDIA_LOG_DEFAULT_LEVEL) << what;
    }
}

// The conversion is laxer than the check before the start. It skips leading blanks, accepts a
// sign, stops at the first character that is no digit, gives 0 when there is no digit at all and
// holds numbers out of range at the nearest int32_t limit.
TEST(CommandLineNumber, ReadsLikeADecimalConversion)
{
    struct row {
        const char *text;
        int32_t value;
    };
    // The lowest value is written as a subtraction because 2147483648 does not fit an int, so
    // negating it would not be an int expression.
    const row rows[] = {{"12", 12}, {"  7", 7}, {"+3", 3}, {"-4", -4}, {"5abc", 5}, {"abc", 0}, {"", 0},
                        {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1}};
    for (const auto &r : rows)
        EXPECT_EQ(app_cmdline_number(r.text), r.value) << r.text;
}

namespace {
// A fixed clock for the traces: every line then ends in the same "ts: 1234" and can be compared as
// text.
uint32_t tick_1234()
{
    return 1234;
}
} // namespace

TEST(Trace, HexLineWithTick)
{
    plat_tick_set_source(tick_1234);
    const uint8_t frame[] = {0x80, 0x04, 0x00, 0x00, 0x25, 0x68};
    testing::internal::CaptureStdout();
    // Each byte becomes two hex digits without a gap, so the 6 bytes give 12 digits between the
    // prefix and the tick.
    trace_hex("S: ", frame, 6);
    std::fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    // The source is taken out before the comparison, so the fixed tick does not stay behind for
    // other tests.
    plat_tick_set_source(nullptr);
    EXPECT_EQ(out, "S: 800400002568 ts: 1234\n");
}

namespace {

// The stream is a temporary and closes at the end of its statement, so the file is completely
// written before its path is handed to a loader.
std::string write_header(const temp_dir_t &dir, const std::string &name, const std::string &text)
{
    auto path = std::filesystem::path(dir.path()) / name;
    std::ofstream(path) << text;
    return path.string();
}

// Makes an enumeration of exactly count names: numbered ones first, then last. With a count of 3
// and "ID_X" these are ID_P0, ID_P1 and ID_X. The extra text goes in right after the opening
// brace, where it could disturb the numbering of all names behind it.
std::string enum_header(int count, const std::string &last, const std::string &extra = "")
{
    std::string body = "/* header */\ntypedef enum {\n" + extra;
    for (int i = 0; i < count - 1; ++i)
        body += "    ID_P" + std::to_string(i) + ",\n";
    body += "    " + last + "\n} param_ids;\n";
    return body;
}

} // namespace

TEST(IdNames, LoadsACompleteEnumeration)
{
    const temp_dir_t tmp("vellanto-idnames");
    ASSERT_FALSE(tmp.path().empty());
    // The extra text holds names inside both kinds of comment. Had the loader counted them, the
    // list would be too long and index 0 would not be ID_P0.
    std::string path = write_header(tmp, "idnames_ok.h",
                                    enum_header(IDNAMES_COUNT, "ID_M0_END", "  // ID_COMMENTED,\n  /* ID_BLOCK, ID_B2 */\n"));
    idnames_load(path.c_str());
    EXPECT_EQ(idnames_count(), IDNAMES_COUNT);
    EXPECT_STREQ(idnames_get(0), "ID_P0");
    EXPECT_STREQ(idnames_get(5), "ID_P5");
    // The last name sits at 2981, so a complete list has 2982 entries and 2982 is the first index
    // without a name.
    EXPECT_STREQ(idnames_get(2981), "ID_M0_END");
    EXPECT_STREQ(idnames_get(2982), "ID_UNDEF");
}

TEST(IdNames, IncompleteOrMalformedHeadersLeaveTheListEmpty)
{
    // The first three texts are well formed but one name short, wrongly ended and one name too
    // long, so both the count and the last name must match. The others break the form: no opening
    // brace, no typedef, no closing brace and no text at all.
    const std::string cases[] = {
        enum_header(IDNAMES_COUNT - 1, "ID_M0_END"),
        enum_header(IDNAMES_COUNT, "ID_OTHER_END"),
        enum_header(IDNAMES_COUNT + 1, "ID_M0_END"),
        "typedef enum  ID_A, ID_B }",
        "enum { ID_A };",
        "typedef enum { ID_A, ID_B",
        "",
    };
    const temp_dir_t tmp("vellanto-idnames");
    ASSERT_FALSE(tmp.path().empty());
    for (const auto &text : cases) {
        std::string path = write_header(tmp, "idnames_bad.h", text);
        idnames_load(path.c_str());
        // A list loaded earlier in the same process must be gone as well, so a failed load empties
        // the list and does not keep the old names.
        EXPECT_EQ(idnames_count(), 0);
        EXPECT_STREQ(idnames_get(5), "ID_UNDEF");
    }
}

TEST(IdNames, MissingFileIsReportedOnStandardError)
{
    testing::internal::CaptureStderr();
    idnames_load("/nonexistent/id_24ch.h");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error reading file\n");
    EXPECT_EQ(idnames_count(), 0);
}

// The header of the source tree names every identifier of the channel blocks below 2982 by its
// channel and word, as the identifier layout places them (checked against param_id, both through
// the header's enumerators and through the names the program reads from it); identifiers above
// 2981 have no name. The program finds the header from any working directory, and takes an
// id_32ch.h of the working directory first.
TEST(IdNames, TheSourceTreeHeaderNamesEveryChannelTypesWords)
{
    const temp_dir_t tmp("vellanto-idnames");
    ASSERT_FALSE(tmp.path().empty());
    // The working directory belongs to the whole process. It is put back before the first
    // assertion on the paths, since a failed ASSERT leaves the function at once.
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(tmp.path());
    // Asked while the temporary directory is still empty, so the search has to fall through to the
    // source tree. The second call comes after the local header is written and must prefer it.
    const char *source_tree = app_idnames_path();
    std::ofstream(APP_IDNAMES_LOCAL) << enum_header(IDNAMES_COUNT, "ID_M0_END");
    const char *local = app_idnames_path();
    std::filesystem::current_path(saved);
    ASSERT_NE(source_tree, nullptr);
    EXPECT_TRUE(std::string(source_tree).ends_with("/app/protocol/id_24ch.h")) << source_tree;
    EXPECT_STREQ(local, APP_IDNAMES_LOCAL);

    idnames_load(source_tree);
    ASSERT_EQ(idnames_count(), IDNAMES_COUNT);
    EXPECT_STREQ(idnames_get(2981), "ID_M0_END");
    // Ties the compiled enumeration to the list read at run time: both end at the same number.
    EXPECT_EQ(ID_M0_END, 2981);

    // The enumerator is an int so that -1 can stand for a word without a name.
    struct row_t {
        uint8_t type;
        uint8_t index;
        uint8_t code;
        int enumerator; // -1: no name
        const char *name;
    };
    // Names count channels from 1 while indexes count from 0, so input 3 is ID_CH4. Inputs 24 and
    // 25 are named DIGI_L and DIGI_R, and buses 8 and 9 LEFT and RIGHT. The rows take the ends of
    // the blocks as well as words inside them, where a shifted layout would show.
    const row_t rows[] = {
        {CHAN_TYPE_INPUT, 0, PARAM_CODE_LEVEL, ID_CH1_LEVEL, "ID_CH1_LEVEL"},
        {CHAN_TYPE_INPUT, 0, PARAM_CODE_ON, ID_CH1_ON, "ID_CH1_ON"},
        {CHAN_TYPE_INPUT, 0, INPUT_CODE_OPTIONS, ID_CH1_OPTIONS, "ID_CH1_OPTIONS"},
        {CHAN_TYPE_INPUT, 3, INPUT_CODE_AUX1, ID_CH4_SEND_AUX1, "ID_CH4_SEND_AUX1"},
        {CHAN_TYPE_INPUT, 15, INPUT_CODE_GAIN, ID_CH16_GAIN, "ID_CH16_GAIN"},
        {CHAN_TYPE_INPUT, 16, PARAM_CODE_SOLO, ID_CH17_SOLO_L, "ID_CH17_SOLO_L"},
        {CHAN_TYPE_INPUT, 19, INPUT_CODE_COMP_THRESHOLD, ID_CH20_COMP_THRESHOLD, "ID_CH20_COMP_THRESHOLD"},
        {CHAN_TYPE_INPUT, 24, PARAM_CODE_LEVEL, ID_DIGI_L_LEVEL, "ID_DIGI_L_LEVEL"},
        {CHAN_TYPE_INPUT, 25, INPUT_CODE_LAST, ID_DIGI_R_EQ5_Q, "ID_DIGI_R_EQ5_Q"},
        {CHAN_TYPE_FX, 0, PARAM_CODE_LEVEL, ID_FX1_LEVEL, "ID_FX1_LEVEL"},
        {CHAN_TYPE_FX, 1, PARAM_CODE_SOLO, ID_FX2_SOLO_L, "ID_FX2_SOLO_L"},
        {CHAN_TYPE_FX, 1, FX_CODE_TYPE, ID_FX2_TYPE, "ID_FX2_TYPE"},
        {CHAN_TYPE_FX, 0, FX_CODE_BAND1_GAIN, ID_FX1_EQ1_GAIN, "ID_FX1_EQ1_GAIN"},
        {CHAN_TYPE_BUS, 0, PARAM_CODE_LEVEL, ID_AUX1_LEVEL, "ID_AUX1_LEVEL"},
        {CHAN_TYPE_BUS, 7, BUS_CODE_COMP_RATIO, ID_AUX8_COMP_RATIO, "ID_AUX8_COMP_RATIO"},
        {CHAN_TYPE_BUS, 8, PARAM_CODE_ON, ID_LEFT_ON, "ID_LEFT_ON"},
        {CHAN_TYPE_BUS, 9, BUS_CODE_MONITOR_RIGHT, ID_RIGHT_SOLO_R, "ID_RIGHT_SOLO_R"},
        {CHAN_TYPE_BUS, 9, BUS_CODE_LAST, ID_RIGHT_EQ22_Q, "ID_RIGHT_EQ22_Q"},
        {CHAN_TYPE_DCA, 0, PARAM_CODE_LEVEL, -1, "ID_UNDEF"},
        {CHAN_TYPE_MUTE_GROUP, 1, MUTE_GROUP_CODE_SWITCH, -1, "ID_UNDEF"},
        {CHAN_TYPE_FX, 0, FX_CODE_SELECT, -1, "ID_UNDEF"},
    };
    for (const row_t &r : rows) {
        const param_id_t id = param_id(r.type, r.index, r.code);
        // A word without an enumerator must lie above the last named identifier. Were it below, it
        // would share its number with some other word's name.
        if (r.enumerator >= 0)
            EXPECT_EQ(r.enumerator, id) << r.name;
        else
            EXPECT_GT(id, ID_M0_END) << r.name;
        EXPECT_STREQ(idnames_get(id), r.name) << id;
    }
    // Identifiers outside the channel blocks. The offsets added to the recording bases equal the
    // number in the name: 1 gives REC_IN1 and 16 gives TRACK16.
    const std::pair<param_id_t, const char *> globals[] = {
        {CHAN_PHONES_LEVEL_ID, "ID_PHONES_LEVEL"}, {REPLY_PARAM_SCENE, "ID_SCENE_CURRENT"},
        {PARAM_REC_IN_SOURCE + 1, "ID_REC_IN1_SOURCE"}, {PARAM_REC_SWITCH + 16, "ID_REC_TRACK16_SOURCE"}};
    for (const auto &[id, name] : globals)
        EXPECT_STREQ(idnames_get(id), name) << id;

    // Every word of every channel: the channel's own prefix, and the same word name as the first
    // channel of its type.
    struct block_t {
        // The range of words to walk for one channel type, with last included. The FX range covers
        // the named words, and the select word tested above is not among them.
        uint8_t type;
        uint8_t count;
        uint8_t first;
        uint8_t last;
    };
    const block_t blocks[] = {{CHAN_TYPE_INPUT, 26, 0, INPUT_CODE_LAST},
                              {CHAN_TYPE_FX, 2, FX_CODE_LEVEL, FX_CODE_PARAM4},
                              {CHAN_TYPE_BUS, 10, BUS_CODE_LEVEL, BUS_CODE_LAST}};
    // Gives the part of a name that depends on the channel, with the same special cases as the
    // rows above: bus 7 gives "ID_AUX8_" and bus 8 gives "ID_LEFT_".
    const auto prefix = [](uint8_t type, uint8_t index) -> std::string {
        if (type == CHAN_TYPE_INPUT)
            return index < 24 ? "ID_CH" + std::to_string(index + 1) + "_" : index == 24 ? "ID_DIGI_L_" : "ID_DIGI_R_";
        if (type == CHAN_TYPE_FX)
            return "ID_FX" + std::to_string(index + 1) + "_";
        return index < 8 ? "ID_AUX" + std::to_string(index + 1) + "_" : index == 8 ? "ID_LEFT_" : "ID_RIGHT_";
    };
    for (const block_t &b : blocks) {
        for (uint8_t index = 0; index < b.count; ++index) {
            // The counter is an int because a uint8_t could never pass a last word of 255 and the
            // loop would not end.
            for (int code = b.first; code <= b.last; ++code) {
                const param_id_t id = param_id(b.type, index, static_cast<uint8_t>(code));
                const std::string name = idnames_get(id);
                const std::string first = idnames_get(param_id(b.type, 0, static_cast<uint8_t>(code)));
                const std::string want = prefix(b.type, index);
                // This has to be an ASSERT: the substr below throws when its start lies beyond the
                // end of the name. Channel 0 is walked first, so the name used for comparison has
                // passed the same test by then.
                ASSERT_TRUE(name.starts_with(want)) << id << " " << name << ", want " << want;
                // For input 3 "ID_CH4_SEND_AUX1" leaves "SEND_AUX1", which must equal what
                // "ID_CH1_SEND_AUX1" leaves for input 0.
                EXPECT_EQ(name.substr(want.size()), first.substr(prefix(b.type, 0).size())) << id;
            }
        }
    }
    // The capture is taken and thrown away to keep whatever this load reports out of the test log.
    testing::internal::CaptureStderr();
    idnames_load(""); // empty again for the other tests
    testing::internal::GetCapturedStderr();
}

namespace {

// Traces one piece of text and returns just its hex digits, cutting off the 3 characters of the
// prefix and everything from the tick on. The mask belongs to the caller, so passing the same one
// again continues a stream and a new one starts afresh.
std::string masked_trace(const std::string &text, trace_mask_t &mask)
{
    testing::internal::CaptureStdout();
    trace_masked("S: ", reinterpret_cast<const uint8_t *>(text.data()), static_cast<int32_t>(text.size()), &mask);
    std::fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    return out.substr(3, out.find(" ts:") - 3);
}

std::string hex_of(const std::string &text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // The characters are read as unsigned because a byte from 0x80 up could be negative as a char,
    // and the shift would then give a negative index.
    for (unsigned char c : text) {
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 15]);
    }
    return out;
}

} // namespace

TEST(Trace, SecretValuesAreShownAsStars)
{
    plat_tick_set_source(tick_1234);
    struct row {
        std::string text, shown;
    };
    // Each secret byte becomes one star, so the length stays visible, and line ends, a carriage
    // return included, are kept. The last row guards against masking too much: there KEY stands in
    // a value and in the middle of a name, and neither is a secret.
    const row rows[] = {
        {"CMD=CHGPWD\nPWD=old1\nNEWPWD=new22\n", "CMD=CHGPWD\nPWD=****\nNEWPWD=*****\n"},
        {"WIFI_MODE=ap\nAP_SSID=Stage\nAP_KEY=secret99\n", "WIFI_MODE=ap\nAP_SSID=Stage\nAP_KEY=********\n"},
        {"STA_KEY=abc\r\nDEVNAME=desk", "STA_KEY=***\r\nDEVNAME=desk"},
        {"DEVNAME=my_KEY\nSCENEKEYLOCK=ON\n", "DEVNAME=my_KEY\nSCENEKEYLOCK=ON\n"},
    };
    for (const auto &r : rows) {
        // Each row gets a new mask, so nothing from a text without a final line end carries over
        // into the next.
        trace_mask_t mask;
        EXPECT_EQ(masked_trace(r.text, mask), hex_of(r.shown)) << r.text;
    }
    plat_tick_set_source(nullptr);
}

TEST(Trace, MaskingCarriesAcrossChunks)
{
    plat_tick_set_source(tick_1234);
    // One mask serves all three chunks. The first cut falls inside the name PWD and the second
    // inside its value, so the mask has to remember both a half-read name and an open secret.
    trace_mask_t stream;
    EXPECT_EQ(masked_trace("CMD=CHGLOCK\nPW", stream), hex_of("CMD=CHGLOCK\nPW"));
    EXPECT_EQ(masked_trace("D=abc", stream), hex_of("D=***"));
    EXPECT_EQ(masked_trace("def\nLOCK=ON\n", stream), hex_of("***\nLOCK=ON\n"));
    plat_tick_set_source(nullptr);
}

namespace {

// Returns the frame as a string so that frames can be joined and cut at any byte like plain text.
std::string link_frame(uint8_t type, const std::string &payload)
{
    const frame_bytes_t frame = make_frame(type, text_bytes(payload));
    return std::string(frame.begin(), frame.end());
}

// A stream traced in chunks of the given sizes (the rest in one last chunk), as one hex text.
std::string traced_in_chunks(const std::string &stream, std::initializer_list<size_t> sizes)
{
    // One mask lives through all chunks. Since each byte gives two digits wherever the cuts fall,
    // the joined text can be compared with that of an uncut stream. The sizes must not add up to
    // more than the stream, or the last substr throws.
    trace_mask_t mask;
    std::string out;
    size_t at = 0;
    for (size_t n : sizes) {
        out += masked_trace(stream.substr(at, n), mask);
        at += n;
    }
    return out + masked_trace(stream.substr(at), mask);
}

} // namespace

// A masked frame carries the checksum of the bytes as traced: the real one would give the
// secret away (a 4-digit PIN in 10,000 tries). The value ends with the payload, so the next
// frame is traced as it is, in one chunk or cut anywhere.
TEST(Trace, MaskedFramesCarryTheChecksumOfWhatIsShown)
{
    plat_tick_set_source(tick_1234);
    const std::string lock = link_frame(58, "CMD=CHGLOCK\nPWD=1234");
    // The length is given because the first byte is 0, at which a string made from the bare
    // literal would end.
    const std::string write = link_frame(3, std::string("\x00\x10\x04\xB0", 4));
    const std::string shown_lock = link_frame(58, "CMD=CHGLOCK\nPWD=****");
    // Makes sure that the real and the shown checksum differ here. If they were equal, a trace
    // that leaked the real one would pass unnoticed.
    ASSERT_NE(lock.substr(lock.size() - 2), shown_lock.substr(shown_lock.size() - 2));
    const std::string expected = hex_of(shown_lock + write);
    EXPECT_EQ(traced_in_chunks(lock + write, {}), expected);
    // Runs through each cut that leaves bytes on both sides, so names, values, checksums and the
    // border between the frames all get split once.
    for (size_t cut = 1; cut < lock.size() + write.size(); ++cut)
        EXPECT_EQ(traced_in_chunks(lock + write, {cut}), expected) << "cut after byte " << cut;
    EXPECT_EQ(traced_in_chunks(lock + write, {3, 16, 1, 2, 1}), expected);

    // The trace is the same whatever the secret.
    for (const char *pin : {"0000", "9999", "4711"})
        EXPECT_EQ(traced_in_chunks(link_frame(58, std::string("CMD=CHGLOCK\nPWD=") + pin), {}), hex_of(shown_lock));

    // A value that ends with a line end inside the payload; frames without secrets keep their bytes.
    const std::string wifi = link_frame(58, "AP_KEY=secret99\nAP_SSID=Stage");
    // The secret comes first here, so masking has to stop at the line end and show the rest of the
    // payload, while the checksum still has to cover the stars.
    EXPECT_EQ(traced_in_chunks(wifi + write, {}), hex_of(link_frame(58, "AP_KEY=********\nAP_SSID=Stage") + write));
    EXPECT_EQ(traced_in_chunks(write + write, {5}), hex_of(write + write));
    plat_tick_set_source(nullptr);
}

TEST(Trace, ABrokenMaskedFrameStillShowsABrokenChecksum)
{
    plat_tick_set_source(tick_1234);
    std::string broken = link_frame(58, "PWD=1234");
    // Flipping one bit of the last byte is enough to make the checksum wrong for its frame.
    broken.back() = static_cast<char>(broken.back() ^ 0x01);
    const std::string shown = link_frame(58, "PWD=****");
    std::string expected = shown;
    // A broken frame is shown with the checksum that fits the stars, but with its last byte
    // inverted, for example 0x3C as 0xC3. An inverted byte never equals the original, so the frame
    // stays recognisable as broken without its real checksum being shown. The outer cast keeps the
    // low 8 bits of the int that the inversion yields.
    expected.back() = static_cast<char>(~static_cast<unsigned char>(expected.back()));
    EXPECT_EQ(traced_in_chunks(broken, {}), hex_of(expected));
    plat_tick_set_source(nullptr);
}
