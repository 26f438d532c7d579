// Fuzz target of the parameter-name header read for the write traces: the input is the header
// file. Properties: the list is either empty or complete (2982 names, the last "ID_M0_END");
// every name is a non-empty run of letters, digits and '_', and the names occur in the header
// in their order; every identifier past the list is named "ID_UNDEF".
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "app/base/idnames.h"
#include "fuzz/fuzz_support.h"

namespace {

std::string fuzz_idnames_file;

bool fuzz_idnames_is_name(std::string_view s)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_idnames_file = fuzz_path("ids.h");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_file_put(fuzz_idnames_file, data, size);
    idnames_load(fuzz_idnames_file.c_str());
    const int32_t count = idnames_count();
    FUZZ_REQUIRE(count == 0 || count == IDNAMES_COUNT);
    if (count == IDNAMES_COUNT) {
        FUZZ_REQUIRE(std::strcmp(idnames_get(IDNAMES_COUNT - 1), "ID_M0_END") == 0);
        const std::string_view header(reinterpret_cast<const char *>(data), size);
        size_t at = 0;
        for (int32_t id = 0; id < count; ++id) {
            const std::string_view name = idnames_get(static_cast<uint16_t>(id));
            FUZZ_REQUIRE(fuzz_idnames_is_name(name));
            at = header.find(name, at);
            FUZZ_REQUIRE(at != std::string_view::npos);
            at += name.size();
        }
    }
    for (uint32_t id : {static_cast<uint32_t>(count), 3412u, 65535u})
        FUZZ_REQUIRE(std::strcmp(idnames_get(static_cast<uint16_t>(id)), "ID_UNDEF") == 0);
    return 0;
}
