// Fuzz target of the settings file "nativecfg.ini": the input is the file, read through the
// program's own calls and then rewritten with a language, as the system page does. The first
// input byte chooses the buffer size of the reads (a settings value is cut to fit) and the
// language written. Properties: a read value fits its buffer and is reported exactly when it is
// not empty; the language always reads as something; after the write, the language reads back
// as written while DEBUG reads as before; and writing the same language again changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/linux/posix/ini.h"

namespace {

constexpr int32_t FUZZ_INI_BUF_MAX = 32;
constexpr const char *FUZZ_INI_LANGS[] = {"en", "zh-cn"};

std::string fuzz_ini_file;

// Reads key with a buffer of size bytes and checks what the reader reports.
std::string fuzz_ini_read(const char *key, int32_t size)
{
    char buf[FUZZ_INI_BUF_MAX + 1];
    std::memset(buf, 'x', sizeof buf);
    const bool got = ini_read(key, buf, size);
    const size_t n = strnlen(buf, static_cast<size_t>(size));
    FUZZ_REQUIRE(n < static_cast<size_t>(size));
    FUZZ_REQUIRE(got == (n > 0));
    FUZZ_REQUIRE(buf[size] == 'x');
    return std::string(buf, n);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_ini_file = fuzz_path("nativecfg.ini");
    ini_set_path(fuzz_ini_file.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_input_t in{data, size};
    const uint8_t mode = in.byte();
    const int32_t buf_size = 1 + mode % FUZZ_INI_BUF_MAX;
    const char *lang = FUZZ_INI_LANGS[(mode >> 5) & 1];
    fuzz_file_put(fuzz_ini_file, in.next, in.left);

    const std::string debug = fuzz_ini_read("DEBUG", buf_size);
    FUZZ_REQUIRE(fuzz_ini_read("debug", buf_size) == debug);  // keys ignore case
    fuzz_ini_read("LANG", buf_size);
    char lang_buf[FUZZ_INI_BUF_MAX + 1] = {};
    ini_read_lang(lang_buf, buf_size);
    FUZZ_REQUIRE(lang_buf[0] != '\0' || buf_size == 1);

    FUZZ_REQUIRE(ini_write_lang(lang));
    std::string written;
    fuzz_file_get(fuzz_ini_file, written);
    FUZZ_REQUIRE(fuzz_ini_read("LANG", FUZZ_INI_BUF_MAX) == lang);
    FUZZ_REQUIRE(fuzz_ini_read("DEBUG", buf_size) == debug);
    FUZZ_REQUIRE(ini_write_lang(lang));
    std::string again;
    fuzz_file_get(fuzz_ini_file, again);
    FUZZ_REQUIRE(again == written);
    return 0;
}
