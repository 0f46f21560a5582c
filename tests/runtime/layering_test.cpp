// Every project include of the libraries against the one table of allowed
// uses: a library includes itself and the libraries below it, nothing else.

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
