// Fuzz target of scene-file import: a file is read and unscrambled as the import worker does,
// and its text is checked and loaded into the transfer buffers as the scene page does. The
// first input byte chooses how the rest becomes the file:
//   bit 0 clear: the rest is the file's bytes as they lie on disk (scrambled);
//   bit 0 set: the rest is the scene text, scrambled on the way into the file, so that the
//   fuzzer works on the JSON itself;
//   bit 1 (with bit 0): before that, the two checksums ("magic") of the text up to its first
//   zero byte are set right, so that the fuzzer gets past them to the scene's contents.
// Properties: a file is handed over as its unscrambled text up to the first zero byte; a
// refused document leaves the transfer buffers and completion flags exactly as they were; a
// loaded scene, exported again, loads back into the same buffers.
#include <cjson/cJSON.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "app/base/crc16.h"
#include "app/pages/system/scene_xfer.h"
#include "app/protocol/frame.h"
#include "app/protocol/request.h"
#include "fuzz/fuzz_support.h"
#include "platform/linux/posix/scnfile_scramble.h"

namespace {

std::string fuzz_scene_file;

// What a document may change: the transfer buffers and the completion flags.
struct fuzz_scene_state_t {
    decltype(scene_xfer_values) values;
    decltype(scene_xfer_texts) texts;
    decltype(scene_xfer_name) name;
    uint8_t done;

    bool operator==(const fuzz_scene_state_t &) const = default;
};

fuzz_scene_state_t fuzz_scene_state()
{
    return {scene_xfer_values, scene_xfer_texts, scene_xfer_name, scene_xfer_done};
}

// Buffers that no document leaves as they are: every byte and value set, seeded per run.
void fuzz_scene_fill(uint8_t seed)
{
    for (size_t i = 0; i < scene_xfer_values.size(); ++i)
        scene_xfer_values[i] = static_cast<uint16_t>(0xA000 + i + seed);
    for (auto &slot : scene_xfer_texts)
        slot.fill(static_cast<char>('a' + seed % 26));
    scene_xfer_name.fill(static_cast<char>('A' + seed % 26));
    scene_xfer_done = seed;
}

uint16_t fuzz_scene_crc(const char *text)
{
    return frame_crc16(reinterpret_cast<const uint8_t *>(text), static_cast<int32_t>(std::strlen(text)));
}

// The text with its two checksums set right, when it is a JSON object; else as it is.
std::string fuzz_scene_fix_magic(const std::string &text)
{
    struct doc_free_t {
        void operator()(cJSON *doc) const { cJSON_Delete(doc); }
    };
    const std::unique_ptr<cJSON, doc_free_t> doc(cJSON_ParseWithLength(text.data(), text.size()));
    if (!cJSON_IsObject(doc.get()))
        return text;
    const cJSON *code = cJSON_GetObjectItem(doc.get(), "code");
    const cJSON *type = cJSON_GetObjectItem(doc.get(), "type");
    if (cJSON_IsString(code) && cJSON_IsString(type)) {
        const std::string both = std::string(code->valuestring) + type->valuestring;
        cJSON_DeleteItemFromObject(doc.get(), "magic");
        cJSON_AddNumberToObject(doc.get(), "magic", fuzz_scene_crc(both.c_str()));
    }
    cJSON *scene = cJSON_GetArrayItem(cJSON_GetObjectItem(doc.get(), "scenes"), 0);
    const cJSON *data = cJSON_GetObjectItem(scene, "data");
    if (cJSON_IsObject(scene) && cJSON_IsString(data)) {
        const uint16_t crc = fuzz_scene_crc(data->valuestring);
        cJSON_DeleteItemFromObject(scene, "magic");
        cJSON_AddNumberToObject(scene, "magic", crc);
    }
    const std::unique_ptr<char, void (*)(void *)> printed(cJSON_PrintUnformatted(doc.get()), cJSON_free);
    return printed ? std::string(printed.get()) : text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_scene_file = fuzz_path("scene.scn");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_input_t in{data, size};
    const uint8_t mode = in.byte();
    std::string bytes(reinterpret_cast<const char *>(in.next), in.left);
    if (mode & 1) {
        if (mode & 2) {
            const size_t nul = bytes.find('\0');
            const std::string fixed = fuzz_scene_fix_magic(bytes.substr(0, nul));
            bytes = nul == std::string::npos ? fixed : fixed + bytes.substr(nul);
        }
        scnfile_scramble(reinterpret_cast<uint8_t *>(bytes.data()), bytes.size());
    }
    fuzz_file_put(fuzz_scene_file, reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());

    std::string text;
    FUZZ_REQUIRE(scnfile_read_file(fuzz_scene_file.c_str(), text) == SCNFILE_IO_OK);
    std::string plain = bytes;
    scnfile_scramble(reinterpret_cast<uint8_t *>(plain.data()), plain.size());
    FUZZ_REQUIRE(text == plain.substr(0, plain.find('\0')));

    fuzz_scene_fill(mode);
    const fuzz_scene_state_t before = fuzz_scene_state();
    if (scene_xfer_doc_load(text.c_str()) != SCENE_DOC_OK) {
        FUZZ_REQUIRE(fuzz_scene_state() == before);
        return 0;
    }
    const fuzz_scene_state_t loaded = fuzz_scene_state();
    FUZZ_REQUIRE(loaded.done == before.done);
    const std::string again = scene_xfer_doc_build(static_cast<uint8_t>(1 + mode % 12));
    fuzz_scene_fill(static_cast<uint8_t>(mode + 1));
    FUZZ_REQUIRE(scene_xfer_doc_load(again.c_str()) == SCENE_DOC_OK);
    FUZZ_REQUIRE(fuzz_scene_state().values == loaded.values);
    FUZZ_REQUIRE(fuzz_scene_state().texts == loaded.texts);
    FUZZ_REQUIRE(fuzz_scene_state().name == loaded.name);
    return 0;
}
