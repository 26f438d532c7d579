// The source tree keeps its layers: includes go down the layer table, the folders form no circle,
// the modules of the core and the pages form none either, and the core includes no Qt header.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "layers/layer_check.h"

namespace fs = std::filesystem;

namespace {

// Applies the layer checks to two kinds of input: the Layers tests scan the real source tree and
// expect no finding, while the LayerTable and LayerCheck tests use known input, so that a checker
// which misses faults fails too. Planted trees are real files in a temporary folder, written first
// and then read by layer_scan like the sources. Expected circles are compared as text, which works
// because edges are visited in sorted order. A new source folder under app or platform needs a row
// in the layer table before these tests pass.
const fs::path SOURCE_ROOT = VELLANTO_SOURCE_DIR;

std::string listed(const std::set<std::string> &entries)
{
    std::string text;
    for (const std::string &entry : entries)
        text += "\n  " + entry;
    return text;
}

// A source tree of a few files in a temporary folder, removed at the end.
struct planted_tree_t {
    fs::path root;

    planted_tree_t()
    {
        // mkdtemp writes the chosen name over the six X in place, so it needs a mutable buffer. On
        // failure root is empty, which a test has to assert before it calls write, because the
        // paths would then be relative to the working directory.
        std::string pattern = (fs::temp_directory_path() / "layers-XXXXXX").string();
        root = mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
    }
    ~planted_tree_t()
    {
        // With an error code, remove_all reports a file system failure instead of throwing, which
        // in a destructor would end the program.
        std::error_code ec;
        if (!root.empty())
            fs::remove_all(root, ec);
    }
    planted_tree_t(const planted_tree_t &) = delete;
    planted_tree_t &operator=(const planted_tree_t &) = delete;

    void write(const std::string &path, const std::string &text) const
    {
        fs::create_directories((root / path).parent_path());
        // The stream is a temporary that closes at the end of the statement, so the text is
        // written out before layer_scan reads it.
        std::ofstream(root / path) << text;
    }
};

} // namespace

TEST(Layers, EverySourceFileHasALayer)
{
    const auto files = layer_scan(SOURCE_ROOT);
    // A wrong root gives an empty scan, and a check over no files would find nothing and pass.
    ASSERT_FALSE(files.empty()) << SOURCE_ROOT;
    std::set<std::string> homeless;
    for (const layer_file_t &file : files) {
        // The module graphs leave out files without a layer, and layer_violations notices them
        // just when a project header is involved, so they need a test of their own.
        if (file.layer == LAYER_NONE)
            homeless.insert(file.path);
    }
    EXPECT_TRUE(homeless.empty()) << "files in a folder the layer table does not know:" << listed(homeless);
}

TEST(Layers, NoIncludeGoesUpOrSideways)
{
    const auto found = layer_violations(layer_scan(SOURCE_ROOT));
    EXPECT_TRUE(found.empty()) << "includes into a higher or a sideways layer:" << listed(found);
}

TEST(Layers, FoldersFormNoCircle)
{
    // Works on folder names rather than on the table, so a circle allowed by a mistake in the
    // masks would still show.
    EXPECT_EQ(layer_find_cycle(layer_folder_edges(layer_scan(SOURCE_ROOT))), "");
}

TEST(Layers, CoreModulesFormNoCircle)
{
    // The layer table allows includes within one layer, so two model modules including each other
    // show up here and not in the folder graph.
    EXPECT_EQ(layer_find_cycle(layer_core_module_edges(layer_scan(SOURCE_ROOT))), "")
        << "modules of the core include each other, directly or round a circle: move the names the "
           "lower one needs down (into it or into a small module below both)";
}

TEST(Layers, PageModulesFormNoCircle)
{
    EXPECT_EQ(layer_find_cycle(layer_page_module_edges(layer_scan(SOURCE_ROOT))), "")
        << "pages include each other, directly or round a circle: hand the name over through a hook "
           "or move it below the pages";
}

TEST(Layers, CoreIncludesNoQtHeader)
{
    const auto found = layer_qt_in_core(layer_scan(SOURCE_ROOT));
    EXPECT_TRUE(found.empty()) << "Qt headers in the Qt-free core:" << listed(found);
}

TEST(LayerTable, IncludesGoDownOnly)
{
    struct rule_case_t {
        layer_id_t from;
        layer_id_t to;
        bool allowed;
    };
    // Several pairs appear in both directions, since a wrong mask can allow too much as well as
    // too little. The last row checks that LAYER_NONE is refused rather than used as a shift
    // count.
    const rule_case_t cases[] = {
        {LAYER_MODEL, LAYER_MODEL, true},     {LAYER_MODEL, LAYER_BASE, true},
        {LAYER_MODEL, LAYER_PROTOCOL, false}, {LAYER_PROTOCOL, LAYER_MODEL, true},
        {LAYER_PROTOCOL, LAYER_SPINE, false}, {LAYER_BASE, LAYER_MODEL, false},
        {LAYER_POSIX, LAYER_BASE, false},     {LAYER_SPINE, LAYER_POSIX, true},
        {LAYER_SPINE, LAYER_UI, false},       {LAYER_UI, LAYER_DESKTOP, true},
        {LAYER_DESKTOP, LAYER_UI, false},     {LAYER_DESKTOP, LAYER_SPINE, true},
        {LAYER_UI, LAYER_WIDGETS, false},     {LAYER_WIDGETS, LAYER_UI, true},
        {LAYER_WIDGETS, LAYER_DIALOGS, false}, {LAYER_DIALOGS, LAYER_WIDGETS, true},
        {LAYER_MIXING, LAYER_DIALOGS, true},  {LAYER_MIXING, LAYER_SYSTEM, false},
        {LAYER_SYSTEM, LAYER_MIXING, false},  {LAYER_UI, LAYER_MIXING, false},
        {LAYER_SHELL, LAYER_SYSTEM, true},    {LAYER_SYSTEM, LAYER_SHELL, false},
        {LAYER_NONE, LAYER_MODEL, false},
    };
    for (const rule_case_t &c : cases) {
        EXPECT_EQ(layer_may_include(c.from, c.to), c.allowed) << layer_name(c.from) << " -> " << layer_name(c.to);
    }
}

TEST(LayerTable, FilesBelongToTheRowOfTheirOwnFolder)
{
    EXPECT_EQ(layer_of("app/app.cpp"), LAYER_SPINE);
    EXPECT_EQ(layer_of("app/model/chan.h"), LAYER_MODEL);
    EXPECT_EQ(layer_of("platform/linux/window.cpp"), LAYER_DESKTOP);
    EXPECT_EQ(layer_of("platform/linux/posix/plat.h"), LAYER_POSIX);
    EXPECT_EQ(layer_of("app/base/options.h"), LAYER_BASE);
    EXPECT_EQ(layer_of("app/dialogs/pwddlg.h"), LAYER_DIALOGS);
    EXPECT_EQ(layer_of("app/shell/page_table.cpp"), LAYER_SHELL);
    // app/pages has no row itself; its subfolders mixing and system do.
    EXPECT_EQ(layer_of("app/pages/page_table.cpp"), LAYER_NONE);
    EXPECT_EQ(layer_of("app/pages/mixing/home.h"), LAYER_MIXING);
    EXPECT_EQ(layer_of("app/model/sub/x.h"), LAYER_NONE);
    EXPECT_EQ(layer_of("tools/x.cpp"), LAYER_NONE);
}

TEST(LayerCheck, PlantedUpwardIncludesAreCaught)
{
    planted_tree_t tree;
    ASSERT_FALSE(tree.root.empty());
    tree.write("app/model/chan.h", "#pragma once\n");
    // One include for each outcome: same layer, upward, Qt and standard header. Only the second
    // and third may be reported.
    tree.write("app/model/planted.cpp",
               "#include \"app/model/chan.h\"\n#include \"app/ui/page.h\"\n#include <QWidget>\n#include <cstdint>\n");
    tree.write("app/ui/page.h", "#pragma once\n#include \"app/model/chan.h\"\n#include <QWidget>\n");
    // page.h is found beside the file and recorded as app/ui/page.h; page.moc exists nowhere in
    // the tree and is dropped.
    tree.write("app/ui/page.cpp", "#include \"page.h\"\n#include \"page.moc\"\n");
    tree.write("platform/linux/editbox.cpp", "  #  include \"app/ui/page.h\"\n");

    const auto files = layer_scan(tree.root);
    // Fatal, because files[2] is read next. Sorted by path, the two app/model files come first,
    // then page.cpp before page.h.
    ASSERT_EQ(files.size(), 5u);
    EXPECT_EQ(files[2].path, "app/ui/page.cpp");
    EXPECT_EQ(files[2].includes, std::vector<std::string>{"app/ui/page.h"});

    const std::set<std::string> upward = {
        "app/model/planted.cpp -> app/ui/page.h",
        "platform/linux/editbox.cpp -> app/ui/page.h",
    };
    EXPECT_EQ(layer_violations(files), upward);
    EXPECT_EQ(layer_qt_in_core(files), std::set<std::string>{"app/model/planted.cpp -> <QWidget>"});

    // model -> ui -> model is a circle.
    EXPECT_EQ(layer_find_cycle(layer_folder_edges(files)), "app/model -> app/ui -> app/model");
}

TEST(LayerCheck, CircleThroughSeveralFoldersIsFound)
{
    // The extra edge c -> d is a dead end and must not disturb the result. The second graph
    // reaches c by two ways, which is no circle because no edge leads back.
    EXPECT_EQ(layer_find_cycle({{"a", "b"}, {"b", "c"}, {"c", "a"}, {"c", "d"}}), "a -> b -> c -> a");
    EXPECT_EQ(layer_find_cycle({{"a", "b"}, {"b", "c"}, {"a", "c"}}), "");
}

namespace {

// A planted tree and the circle its module graph must show ("" for none).
struct circle_case_t {
    const char *what;
    std::vector<std::pair<std::string, std::string>> files;
    std::string circle;
};

// Takes the edge function as a parameter so that core and page cases share the steps. A failed
// ASSERT returns from this function alone, so the caller's loop goes on to its remaining cases.
void expect_planted_circle(const circle_case_t &c,
                           std::set<std::pair<std::string, std::string>> (*module_edges)(const std::vector<layer_file_t> &))
{
    planted_tree_t tree;
    ASSERT_FALSE(tree.root.empty());
    for (const auto &[path, text] : c.files)
        tree.write(path, text);
    const auto files = layer_scan(tree.root);
    // Catches a planted file that the scan missed; a case expecting no circle could otherwise pass
    // on a smaller graph.
    ASSERT_EQ(files.size(), c.files.size()) << c.what;
    EXPECT_EQ(layer_find_cycle(module_edges(files)), c.circle) << c.what;
}

} // namespace

// Module circles of the core, planted: two and three modules of one layer, which the layer
// table allows. A module's own header, a one-way chain and a circle above the core are no fault here.
TEST(LayerCheck, PlantedModuleCirclesInTheCoreAreCaught)
{
    // A circle is written from its first module in sorted order: reply sorts before sync, so the
    // text starts there although sync is planted first. In the second case "../model/names.h" must
    // be normalised to app/model/names.h for the circle to close. The last case has a real circle,
    // but its modules are pages, so the core graph has no edges.
    const circle_case_t cases[] = {
        {"two protocol modules",
         {{"app/protocol/sync.h", "#pragma once\n"},
          {"app/protocol/sync.cpp", "#include \"app/protocol/sync.h\"\n#include \"app/protocol/reply.h\"\n"},
          {"app/protocol/reply.h", "#pragma once\n"},
          {"app/protocol/reply.cpp", "#include \"app/protocol/reply.h\"\n#include \"app/protocol/sync.h\"\n"}},
         "app/protocol/reply -> app/protocol/sync -> app/protocol/reply"},
        {"three model modules, through a header and a relative include",
         {{"app/model/names.h", "#pragma once\n#include \"app/model/store.h\"\n"},
          {"app/model/store.h", "#pragma once\n"},
          {"app/model/store.cpp", "#include \"store.h\"\n#include \"app/model/value.h\"\n"},
          {"app/model/value.h", "#pragma once\n"},
          {"app/model/value.cpp", "#include \"app/model/value.h\"\n#include \"../model/names.h\"\n"}},
         "app/model/names -> app/model/store -> app/model/value -> app/model/names"},
        {"one-way chain and own headers",
         {{"app/base/a.h", "#pragma once\n"},
          {"app/base/a.cpp", "#include \"a.h\"\n"},
          {"app/model/b.h", "#pragma once\n#include \"app/base/a.h\"\n"},
          {"app/model/b.cpp", "#include \"app/model/b.h\"\n#include \"app/base/a.h\"\n"}},
         ""},
        {"a circle between two pages",
         {{"app/pages/mixing/x.h", "#pragma once\n"},
          {"app/pages/mixing/x.cpp", "#include \"app/pages/mixing/y.h\"\n"},
          {"app/pages/mixing/y.h", "#pragma once\n"},
          {"app/pages/mixing/y.cpp", "#include \"app/pages/mixing/x.h\"\n"}},
         ""},
    };
    for (const circle_case_t &c : cases)
        expect_planted_circle(c, layer_core_module_edges);
}

// Module circles of the pages, planted. A page's internal header is part of the page, so the page
// including its internal header and back is no circle; a circle through an internal header is one.
TEST(LayerCheck, PlantedModuleCirclesInThePagesAreCaught)
{
    // In the second case p_internal takes the name p, so both includes become p to p and are
    // dropped; as separate modules they would form a circle. In the third, e_internal.h including
    // f.h becomes e -> f, and f.cpp closes the circle back to e.
    const circle_case_t cases[] = {
        {"two pages of one folder",
         {{"app/pages/mixing/x.h", "#pragma once\n"},
          {"app/pages/mixing/x.cpp", "#include \"app/pages/mixing/y.h\"\n"},
          {"app/pages/mixing/y.h", "#pragma once\n"},
          {"app/pages/mixing/y.cpp", "#include \"app/pages/mixing/x.h\"\n"}},
         "app/pages/mixing/x -> app/pages/mixing/y -> app/pages/mixing/x"},
        {"a page and its internal header",
         {{"app/pages/system/p.h", "#pragma once\n"},
          {"app/pages/system/p_internal.h", "#pragma once\n#include \"app/pages/system/p.h\"\n"},
          {"app/pages/system/p.cpp", "#include \"app/pages/system/p_internal.h\"\n"}},
         ""},
        {"a circle through an internal header",
         {{"app/pages/mixing/e.h", "#pragma once\n"},
          {"app/pages/mixing/e_internal.h", "#pragma once\n#include \"app/pages/mixing/f.h\"\n"},
          {"app/pages/mixing/e.cpp", "#include \"app/pages/mixing/e_internal.h\"\n"},
          {"app/pages/mixing/f.h", "#pragma once\n"},
          {"app/pages/mixing/f.cpp", "#include \"app/pages/mixing/e.h\"\n"}},
         "app/pages/mixing/e -> app/pages/mixing/f -> app/pages/mixing/e"},
    };
    for (const circle_case_t &c : cases)
        expect_planted_circle(c, layer_page_module_edges);
}
