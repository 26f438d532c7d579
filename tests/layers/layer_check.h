// The layer rule of the source tree: which folder may include which, read from the sources of
// app/ and platform/. The tests of layer_tests apply it to the real tree and to planted ones.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

enum layer_id_t : uint8_t {
    LAYER_POSIX,     // platform/linux/posix: threads, settings file, serial port
    LAYER_BASE,      // app/base: what model and protocol need from the spine
    LAYER_MODEL,     // app/model
    LAYER_PROTOCOL,  // app/protocol
    LAYER_SPINE,     // app/*.{h,cpp}: start-up and main loop
    LAYER_DESKTOP,   // platform/linux/*.{h,cpp}: beside the UI framework, below it
    LAYER_UI,        // app/ui
    LAYER_WIDGETS,   // app/widgets
    LAYER_DIALOGS,   // app/dialogs
    LAYER_MIXING,    // app/pages/mixing
    LAYER_SYSTEM,    // app/pages/system
    LAYER_SHELL,     // app/shell: main, page registration, the composition of everything
    LAYER_COUNT,
    LAYER_NONE = 0xFF,
};

// One source file: its path from the source root, its layer, the project headers it includes
// (paths from the source root) and the angle-bracket headers it includes.
struct layer_file_t {
    std::string path;
    layer_id_t layer;
    std::vector<std::string> includes;
    std::vector<std::string> system_includes;
};

// The layer of a path from the source root; LAYER_NONE when no row of the table holds it.
layer_id_t layer_of(const std::string &path);
const char *layer_name(layer_id_t layer);
// Whether a file of layer `from` may include a header of layer `to`.
bool layer_may_include(layer_id_t from, layer_id_t to);
// Whether the layer belongs to the Qt-free core.
bool layer_is_qt_free(layer_id_t layer);

// Every .h/.cpp file under root/app and root/platform, sorted by path.
std::vector<layer_file_t> layer_scan(const std::filesystem::path &root);

// Every include of a higher or a sideways layer, as "file -> header", sorted.
std::set<std::string> layer_violations(const std::vector<layer_file_t> &files);
// Every Qt header included by a file of the core, as "file -> <Header>", sorted.
std::set<std::string> layer_qt_in_core(const std::vector<layer_file_t> &files);
// The folder graph of the includes, as (folder, folder) edges.
std::set<std::pair<std::string, std::string>> layer_folder_edges(const std::vector<layer_file_t> &files);
// The module graph of the Qt-free core, as (module, module) edges. A module is a file pair
// name.{h,cpp}, named by its path without the extension; A depends on B when A.h or A.cpp
// includes B.h. Only modules of the core's layers count, and a file pair never depends on itself.
std::set<std::pair<std::string, std::string>> layer_core_module_edges(const std::vector<layer_file_t> &files);
// The module graph of the pages (both page folders), the same way; a page's internal header
// name_internal.h belongs to the module name.
std::set<std::pair<std::string, std::string>> layer_page_module_edges(const std::vector<layer_file_t> &files);
// One circle of the graph as "a -> b -> ... -> a"; empty when there is none.
std::string layer_find_cycle(const std::set<std::pair<std::string, std::string>> &edges);
