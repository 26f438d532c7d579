// The layer table and the scan of the sources against it.
#include "layers/layer_check.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string_view>

namespace fs = std::filesystem;

namespace {

// Turns the sources into data that the layer rule can be checked on. layer_scan walks the tree and
// reads the include lines of each source file into a layer_file_t, whose layer comes from its
// folder through layer_of. The checks then work on that list alone: some compare includes with the
// LAYER_BELOW masks or a Qt naming pattern, others reduce them to edges between folders or
// modules, which layer_find_cycle searches for a circle. Paths must be relative to the source root
// with forward slashes, since folders are compared as text.
struct layer_row_t {
    const char *path;
    layer_id_t layer;
};

// A file belongs to the row of its own folder (subfolders have rows of their own).
constexpr std::array<layer_row_t, 12> LAYER_FOLDERS = {{
    {"platform/linux/posix", LAYER_POSIX},
    {"app/base", LAYER_BASE},
    {"app/model", LAYER_MODEL},
    {"app/protocol", LAYER_PROTOCOL},
    {"app", LAYER_SPINE},
    {"platform/linux", LAYER_DESKTOP},
    {"app/ui", LAYER_UI},
    {"app/widgets", LAYER_WIDGETS},
    {"app/dialogs", LAYER_DIALOGS},
    {"app/pages/mixing", LAYER_MIXING},
    {"app/pages/system", LAYER_SYSTEM},
    {"app/shell", LAYER_SHELL},
}};

// Indexed by layer_id_t, so the order must follow the enum. A layer added there without a name
// here leaves a null pointer at the end.
constexpr std::array<const char *, LAYER_COUNT> LAYER_NAMES = {
    "posix", "base", "model", "protocol", "spine", "desktop", "ui", "widgets", "dialogs", "mixing", "system", "shell",
};

// Needs a layer below LAYER_COUNT: a shift by LAYER_NONE, 255, would be undefined, so callers test
// the range first.
constexpr uint32_t layer_bit(layer_id_t layer)
{
    return 1u << layer;
}

// Each mask up to CORE extends the one before it. BELOW_MODEL is posix and base, bits 0 and 1, or
// 3; CORE is bits 0 to 4, or 31.
constexpr uint32_t BELOW_BASE = layer_bit(LAYER_POSIX);
constexpr uint32_t BELOW_MODEL = BELOW_BASE | layer_bit(LAYER_BASE);
constexpr uint32_t BELOW_PROTOCOL = BELOW_MODEL | layer_bit(LAYER_MODEL);
constexpr uint32_t BELOW_SPINE = BELOW_PROTOCOL | layer_bit(LAYER_PROTOCOL);
constexpr uint32_t CORE = BELOW_SPINE | layer_bit(LAYER_SPINE);
constexpr uint32_t BELOW_WIDGETS = CORE | layer_bit(LAYER_DESKTOP) | layer_bit(LAYER_UI);
constexpr uint32_t BELOW_DIALOGS = BELOW_WIDGETS | layer_bit(LAYER_WIDGETS);
constexpr uint32_t BELOW_PAGES = BELOW_DIALOGS | layer_bit(LAYER_DIALOGS);
constexpr uint32_t EVERY_LAYER = (1u << LAYER_COUNT) - 1;

// What each layer may include besides itself. The desktop pieces sit beside the UI framework
// and never include it; the two page folders never include each other.
constexpr std::array<uint32_t, LAYER_COUNT> LAYER_BELOW = {
    0,                 // posix
    BELOW_BASE,        // base
    BELOW_MODEL,       // model
    BELOW_PROTOCOL,    // protocol
    BELOW_SPINE,       // spine
    CORE,              // desktop
    CORE | layer_bit(LAYER_DESKTOP),  // ui
    BELOW_WIDGETS,     // widgets
    BELOW_DIALOGS,     // dialogs
    BELOW_PAGES,       // mixing
    BELOW_PAGES,       // system
    EVERY_LAYER,       // shell
};

std::string path_text(const fs::path &path)
{
    // Normalising gives one file one name. Included from app/model as "../model/names.h", a header
    // would otherwise be app/model/../model/names.h, whose folder matches no row.
    return path.lexically_normal().generic_string();
}

std::string folder_of(const std::string &path)
{
    return fs::path(path).parent_path().generic_string();
}

// The module of a file: its path without the extension (name.h and name.cpp are one module).
std::string module_of(const std::string &path)
{
    return (fs::path(path).parent_path() / fs::path(path).stem()).generic_string();
}

// A page's internal header (name_internal.h) belongs to the page's module.
std::string page_module_of(const std::string &path)
{
    constexpr std::string_view INTERNAL = "_internal";
    std::string module = module_of(path);
    if (module.size() > INTERNAL.size() && module.ends_with(INTERNAL))
        module.resize(module.size() - INTERNAL.size());
    return module;
}

bool layer_is_page(layer_id_t layer)
{
    return layer == LAYER_MIXING || layer == LAYER_SYSTEM;
}

// The module graph of the files whose layer passes `counts`, modules named by `name_of`.
template <typename Counts, typename NameOf>
std::set<std::pair<std::string, std::string>> module_edges(const std::vector<layer_file_t> &files, Counts counts,
                                                           NameOf name_of)
{
    std::set<std::pair<std::string, std::string>> edges;
    for (const layer_file_t &file : files) {
        if (!counts(file.layer))
            continue;
        const std::string from = name_of(file.path);
        for (const std::string &header : file.includes) {
            // Edges from a module to itself, as when x.cpp includes x.h, are dropped because
            // layer_find_cycle would report them as circles.
            const std::string to = name_of(header);
            if (to != from && counts(layer_of(header)))
                edges.emplace(from, to);
        }
    }
    return edges;
}

// The project header an include names, as a path from the source root; empty when the file
// is not in the source tree (a generated file such as a moc output).
std::string resolve_include(const fs::path &root, const std::string &file, const std::string &name)
{
    const fs::path beside = fs::path(file).parent_path() / name;
    if (fs::is_regular_file(root / beside))
        return path_text(beside);
    if (fs::is_regular_file(root / name))
        return path_text(name);
    return {};
}

layer_file_t scan_file(const fs::path &root, const std::string &path)
{
    // Group 1 is the opening delimiter, group 2 the name. The match goes line by line and knows no
    // preprocessor conditions, so an include under a false #if counts too; one behind // does not,
    // as nothing but blanks may precede the #.
    static const std::regex include_line(R"(^\s*#\s*include\s*([<"])([^">]+)[">])");
    layer_file_t file{path, layer_of(path), {}, {}};
    std::ifstream in(root / path);
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (!std::regex_search(line, m, include_line))
            continue;
        if (m[1] == "<") {
            file.system_includes.push_back(m[2]);
            continue;
        }
        std::string header = resolve_include(root, path, m[2]);
        if (!header.empty())
            file.includes.push_back(std::move(header));
    }
    return file;
}

bool is_qt_header(const std::string &name)
{
    return name.size() >= 2 && name[0] == 'Q' && (std::isupper(static_cast<unsigned char>(name[1])) || name[1] == 't');
}

} // namespace

layer_id_t layer_of(const std::string &path)
{
    const std::string folder = folder_of(path);
    // The folder must equal the row exactly, so row order does not matter and a subfolder does not
    // inherit: app/model/sub/x.h gets LAYER_NONE.
    for (const layer_row_t &row : LAYER_FOLDERS) {
        if (folder == row.path)
            return row.layer;
    }
    return LAYER_NONE;
}

const char *layer_name(layer_id_t layer)
{
    return layer < LAYER_COUNT ? LAYER_NAMES[layer] : "none";
}

bool layer_may_include(layer_id_t from, layer_id_t to)
{
    // Guards both the index and the shift below. A header outside the table is thus refused even
    // to the shell, and layer_violations reports it.
    if (from >= LAYER_COUNT || to >= LAYER_COUNT)
        return false;
    return from == to || (LAYER_BELOW[from] & layer_bit(to)) != 0;
}

bool layer_is_qt_free(layer_id_t layer)
{
    return layer < LAYER_COUNT && (CORE & layer_bit(layer)) != 0;
}

std::vector<layer_file_t> layer_scan(const fs::path &root)
{
    std::vector<layer_file_t> files;
    for (const char *top : {"app", "platform"}) {
        if (!fs::is_directory(root / top))
            continue;
        for (const fs::directory_entry &entry : fs::recursive_directory_iterator(root / top)) {
            const fs::path &p = entry.path();
            if (!entry.is_regular_file() || (p.extension() != ".h" && p.extension() != ".cpp"))
                continue;
            files.push_back(scan_file(root, path_text(fs::relative(p, root))));
        }
    }
    // Directory order is unspecified, so sorting is what makes positions in the result repeatable.
    std::sort(files.begin(), files.end(),
              [](const layer_file_t &a, const layer_file_t &b) { return a.path < b.path; });
    return files;
}

std::set<std::string> layer_violations(const std::vector<layer_file_t> &files)
{
    std::set<std::string> found;
    for (const layer_file_t &file : files) {
        for (const std::string &header : file.includes) {
            if (!layer_may_include(file.layer, layer_of(header)))
                found.insert(file.path + " -> " + header);
        }
    }
    return found;
}

std::set<std::string> layer_qt_in_core(const std::vector<layer_file_t> &files)
{
    std::set<std::string> found;
    for (const layer_file_t &file : files) {
        if (!layer_is_qt_free(file.layer))
            continue;
        for (const std::string &header : file.system_includes) {
            if (is_qt_header(header))
                found.insert(file.path + " -> <" + header + ">");
        }
    }
    return found;
}

std::set<std::pair<std::string, std::string>> layer_folder_edges(const std::vector<layer_file_t> &files)
{
    std::set<std::pair<std::string, std::string>> edges;
    for (const layer_file_t &file : files) {
        const std::string from = folder_of(file.path);
        for (const std::string &header : file.includes) {
            const std::string to = folder_of(header);
            if (from != to)
                edges.emplace(from, to);
        }
    }
    return edges;
}

std::set<std::pair<std::string, std::string>> layer_core_module_edges(const std::vector<layer_file_t> &files)
{
    return module_edges(files, layer_is_qt_free, module_of);
}

std::set<std::pair<std::string, std::string>> layer_page_module_edges(const std::vector<layer_file_t> &files)
{
    return module_edges(files, layer_is_page, page_module_of);
}

std::string layer_find_cycle(const std::set<std::pair<std::string, std::string>> &edges)
{
    std::map<std::string, std::vector<std::string>> next;
    for (const auto &[from, to] : edges) {
        next[from].push_back(to);
        // Gives a node with no outgoing edges an entry too, so next[node] in visit does not insert
        // while the map is being walked.
        next[to];
    }
    enum mark_t : uint8_t { UNSEEN, ON_PATH, DONE };
    // mark[] creates missing entries with value 0, so UNSEEN has to stay the first enumerator.
    std::map<std::string, mark_t> mark;
    std::vector<std::string> path;
    std::string cycle;

    // Depth-first search; the lambda receives itself as self to recurse. path holds the ON_PATH
    // nodes in order, so meeting one of them again closes a circle. With m -> x, x -> y, y -> x,
    // path is m, x, y when x is met again; the text starts at x and leaves m out.
    auto visit = [&](auto &&self, const std::string &node) -> bool {
        mark[node] = ON_PATH;
        path.push_back(node);
        for (const std::string &to : next[node]) {
            if (mark[to] == ON_PATH) {
                auto start = std::find(path.begin(), path.end(), to);
                std::ostringstream text;
                for (auto it = start; it != path.end(); ++it)
                    text << *it << " -> ";
                text << to;
                cycle = text.str();
                return true;
            }
            if (mark[to] == UNSEEN && self(self, to))
                return true;
        }
        path.pop_back();
        // Whatever node leads to has been searched and holds no circle, so a second way in skips
        // it. For a -> b, a -> c, b -> c, c is already DONE when a tries it.
        mark[node] = DONE;
        return false;
    };
    // The graph may have separate parts, so the search restarts from each node still unseen.
    // Starts and edges come in sorted order, so the same graph yields the same circle.
    for (const auto &entry : next) {
        if (mark[entry.first] == UNSEEN && visit(visit, entry.first))
            break;
    }
    return cycle;
}
