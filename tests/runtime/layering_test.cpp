// Every project include of the libraries against two tables: a library
// includes itself and the libraries below it, nothing else; inside a layered
// library, a folder includes itself and the folders below it, never one above
// or beside it, and every source file lies in one of the table's folders.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifndef ZELK_SOURCE_DIR
#error "the test needs the source tree's path"
#endif

namespace {

namespace fs = std::filesystem;

// The project's top-level folders that an include can name.
const std::set<std::string>& projectFolders() {
    static const std::set<std::string> folders = {"foundation", "zones",  "diagrams", "modellang",
                                                  "runtime",    "engine", "server",   "tests",
                                                  "bench",      "fuzz",   "tools"};
    return folders;
}

// The allowed uses of each library (itself included).
const std::map<std::string, std::set<std::string>>& allowedUses() {
    static const std::map<std::string, std::set<std::string>> table = {
        {"foundation", {"foundation"}},
        {"zones", {"zones", "foundation"}},
        {"diagrams", {"diagrams", "zones", "foundation"}},
        {"modellang", {"modellang"}},
        {"runtime", {"runtime", "foundation", "zones", "diagrams", "modellang"}},
        {"engine", {"engine", "runtime", "foundation", "zones", "diagrams", "modellang"}},
        {"server", {"server", "engine", "runtime", "foundation", "zones", "diagrams", "modellang"}},
    };
    return table;
}

// The layer folders of each layered library, bottom-up. A row may hold several
// folders side by side: they include the rows below, not each other.
//   runtime: the system lays out and hands out the state blocks, and a state
//            calls back into its system, so the system sits in state/ with the
//            states, above the tables, edges and processes of model/.
//   server:  the commands drive the checker, so commands/ (with the program)
//            sits above checker/.
using LayerRows = std::vector<std::vector<std::string>>;
const std::map<std::string, LayerRows>& layerTable() {
    static const std::map<std::string, LayerRows> table = {
        {"runtime", {{"expressions"}, {"model"}, {"state"}, {"compiler", "query"}, {"builder"}}},
        {"engine",
         {{"step"},
          {"normalisation"},
          {"deadlock"},
          {"trace"},
          {"stores"},
          {"search"},
          {"liveness"}}},
        {"server", {{"protocol"}, {"checker"}, {"commands"}}},
    };
    return table;
}

// The row of a library's layer folder, or -1 when the table has no such folder.
int layerRow(const std::string& library, const std::string& folder) {
    const LayerRows& rows = layerTable().at(library);
    for (size_t row = 0; row < rows.size(); ++row) {
        for (const std::string& name : rows[row]) {
            if (name == folder) {
                return static_cast<int>(row);
            }
        }
    }
    return -1;
}

// The layer folder of a path below a library's folder ("model/edge.h" ->
// "model"); empty for a file at the library's top level.
std::string layerFolder(const std::string& pathInLibrary) {
    const size_t slash = pathInLibrary.find('/');
    return slash == std::string::npos ? std::string() : pathInLibrary.substr(0, slash);
}

struct Violation {
    std::string file;
    int line;
    std::string include;
};

// The folder and the rest of a quoted project include on one line
// (#include "folder/rest"), or false when the line is no such include.
bool parseInclude(const std::string& line, std::string& folder, std::string& rest) {
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') {
        return false;
    }
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) {
        return false;
    }
    at = line.find_first_not_of(" \t", at + 7);
    if (at == std::string::npos || line[at] != '"') {
        return false;
    }
    const size_t close = line.find('"', at + 1);
    const size_t slash = line.find('/', at + 1);
    if (close == std::string::npos || slash == std::string::npos || slash > close ||
        slash == at + 1) {
        return false;
    }
    folder = line.substr(at + 1, slash - at - 1);
    rest = line.substr(slash + 1, close - slash - 1);
    return true;
}

// The includes of one library's source text that the table refuses.
std::vector<Violation> checkText(const std::string& library, const std::string& file,
                                 const std::string& text) {
    std::vector<Violation> violations;
    const std::set<std::string>& allowed = allowedUses().at(library);
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::string folder;
        std::string rest;
        if (!parseInclude(line, folder, rest)) {
            continue;
        }
        if (projectFolders().count(folder) != 0 && allowed.count(folder) == 0) {
            violations.push_back({file, number, folder + "/" + rest});
        }
    }
    return violations;
}

// The includes of a layered library's file (its path below the library's
// folder) that run to a folder above or beside the file's own.
std::vector<Violation> checkLayers(const std::string& library, const std::string& pathInLibrary,
                                   const std::string& text) {
    std::vector<Violation> violations;
    const std::string own = layerFolder(pathInLibrary);
    const int ownRow = layerRow(library, own);
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::string folder;
        std::string rest;
        if (!parseInclude(line, folder, rest) || folder != library) {
            continue;
        }
        const std::string target = layerFolder(rest);
        if (target == own && ownRow >= 0) {
            continue;
        }
        const int targetRow = layerRow(library, target);
        if (ownRow < 0 || targetRow < 0 || targetRow >= ownRow) {
            violations.push_back({library + "/" + pathInLibrary, number, folder + "/" + rest});
        }
    }
    return violations;
}

bool isSource(const fs::path& path) {
    static const std::set<std::string> extensions = {".h", ".hpp", ".cpp", ".cc", ".y", ".l"};
    return extensions.count(path.extension().string()) != 0;
}

TEST(LayeringTest, TheCheckRefusesIncludesAgainstTheTable) {
    const std::string text = "#include \"foundation/object.h\"\n"
                             "#include \"zones/dbm.h\"\n"
                             "  #  include \"engine/stage.h\"\n"
                             "#include \"tests/support/x.h\"\n"
                             "#include \"local.h\"\n"
                             "#include <vector>\n";
    const std::vector<Violation> zones = checkText("zones", "z.cpp", text);
    ASSERT_EQ(zones.size(), 2u);
    EXPECT_EQ(zones[0].include, "engine/stage.h");
    EXPECT_EQ(zones[0].line, 3);
    EXPECT_EQ(zones[1].include, "tests/support/x.h");
    EXPECT_EQ(checkText("modellang", "m.cpp", text).size(), 4u);
    EXPECT_EQ(checkText("server", "s.cpp", text).size(), 1u);
}

TEST(LayeringTest, TheCheckRefusesIncludesUpwardAndSideways) {
    const std::string text = "#include \"runtime/model/edge.h\"\n"
                             "#include \"runtime/state/system.h\"\n"
                             "#include \"runtime/query/or_expr.h\"\n"
                             "#include \"runtime/builder/common_builder.h\"\n"
                             "#include \"runtime/loose.h\"\n"
                             "#include \"runtime/nowhere/x.h\"\n"
                             "#include \"engine/search/reachability_filter.h\"\n"
                             "#include \"compiler/local.h\"\n";
    // From compiler/: model and state lie below; query beside, builder above,
    // a top-level file and an unknown folder in no row; other libraries and
    // a folder-relative include are the library table's business.
    const std::vector<Violation> compiler = checkLayers("runtime", "compiler/program.cpp", text);
    ASSERT_EQ(compiler.size(), 4u);
    EXPECT_EQ(compiler[0].include, "runtime/query/or_expr.h");
    EXPECT_EQ(compiler[0].line, 3);
    EXPECT_EQ(compiler[0].file, "runtime/compiler/program.cpp");
    EXPECT_EQ(compiler[1].include, "runtime/builder/common_builder.h");
    EXPECT_EQ(compiler[2].include, "runtime/loose.h");
    EXPECT_EQ(compiler[3].include, "runtime/nowhere/x.h");
    // From builder/, the top row, only the folderless ones are refused; from
    // model/, everything above it too.
    EXPECT_EQ(checkLayers("runtime", "builder/b.cpp", text).size(), 2u);
    EXPECT_EQ(checkLayers("runtime", "model/m.cpp", text).size(), 5u);
    // A file in no folder of the table is refused whatever it includes.
    EXPECT_EQ(checkLayers("runtime", "loose.cpp", text).size(), 6u);
    EXPECT_EQ(layerRow("runtime", "compiler"), layerRow("runtime", "query"));
    EXPECT_EQ(layerFolder("model/edge.h"), "model");
    EXPECT_EQ(layerFolder("loose.cpp"), "");
}

TEST(LayeringTest, EveryLayerIncludesOnlyItselfAndTheLayersBelow) {
    const fs::path root(ZELK_SOURCE_DIR);
    std::vector<Violation> violations;
    std::vector<std::string> outside;
    int files = 0;
    for (const auto& [library, rows] : layerTable()) {
        ASSERT_EQ(allowedUses().count(library), 1u) << library;
        for (const std::vector<std::string>& row : rows) {
            for (const std::string& folder : row) {
                EXPECT_TRUE(fs::is_directory(root / library / folder)) << library << "/" << folder;
            }
        }
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / library)) {
            if (!entry.is_regular_file() || !isSource(entry.path())) {
                continue;
            }
            const std::string inLibrary = fs::relative(entry.path(), root / library).string();
            if (layerRow(library, layerFolder(inLibrary)) < 0) {
                outside.push_back(library + "/" + inLibrary);
            }
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::vector<Violation> found = checkLayers(library, inLibrary, text.str());
            violations.insert(violations.end(), found.begin(), found.end());
            ++files;
        }
    }
    for (const Violation& v : violations) {
        ADD_FAILURE() << v.file << ":" << v.line << " includes " << v.include
                      << " (above, beside or outside its layer)";
    }
    for (const std::string& file : outside) {
        ADD_FAILURE() << file << " lies in no layer folder of the table";
    }
    EXPECT_GT(files, 300) << "the layered libraries were found";
}

TEST(LayeringTest, EveryLibraryIncludesOnlyWhatItMayUse) {
    const fs::path root(ZELK_SOURCE_DIR);
    ASSERT_TRUE(fs::is_directory(root / "foundation")) << root;
    std::vector<Violation> violations;
    int files = 0;
    for (const auto& [library, allowed] : allowedUses()) {
        (void)allowed;
        const fs::path folder = root / library;
        if (!fs::is_directory(folder)) {
            continue;
        }
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file() || !isSource(entry.path())) {
                continue;
            }
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::vector<Violation> found =
                checkText(library, fs::relative(entry.path(), root).string(), text.str());
            violations.insert(violations.end(), found.begin(), found.end());
            ++files;
        }
    }
    for (const Violation& v : violations) {
        ADD_FAILURE() << v.file << ":" << v.line << " includes " << v.include;
    }
    EXPECT_GT(files, 100) << "the source tree was found";
}

} // namespace
