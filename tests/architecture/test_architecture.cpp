// The program's libraries form a stack whose links all point down (see
// DEVELOPERS.md). This test holds the build to it: it reads the layers and
// the libraries' direct links from the build (architecture.txt, written by
// tests/CMakeLists.txt), the source files' includes and declarations from the
// source tree, and the symbols of each library's archive.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kRoot = TAPELOUNET_SOURCE_DIR;

struct Target {
    std::string folder;             // the source folder it builds, relative to the root
    std::string archive;            // a library's archive file; empty for executables
    std::vector<std::string> links; // direct links to targets of this build
};

struct Build {
    std::vector<std::vector<std::string>> layers; // library folders, bottom layer first
    std::map<std::string, Target> targets;        // by target name
    std::map<std::string, std::string> folderTarget;
    std::vector<std::string> libraries; // the program's libraries, by target name

    int LayerOf(const std::string& target) const
    {
        const auto found = targets.find(target);
        if (found == targets.end())
            return -1;
        for (size_t i = 0; i < layers.size(); ++i)
            for (const std::string& folder : layers[i])
                if (folder == found->second.folder)
                    return int(i);
        return -1;
    }

    // The target and everything it links, directly or through others.
    std::set<std::string> Closure(const std::string& target) const
    {
        std::set<std::string> seen;
        std::function<void(const std::string&)> visit = [&](const std::string& name) {
            if (!seen.insert(name).second)
                return;
            const auto found = targets.find(name);
            if (found != targets.end())
                for (const std::string& link : found->second.links)
                    visit(link);
        };
        visit(target);
        return seen;
    }
};

std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

Build ReadBuild()
{
    Build build;
    std::ifstream in(TAPELOUNET_ARCHITECTURE_FILE);
    std::vector<std::pair<std::string, std::vector<std::string>>> pending;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> w = Words(line);
        if (w.size() < 2)
            continue;
        if (w[0] == "layer") {
            build.layers.emplace_back(w.begin() + 1, w.end());
        } else if (w[0] == "library" && w.size() >= 4) {
            build.targets[w[1]] = Target{w[2], w[3], {}};
            build.folderTarget[w[2]] = w[1];
            build.libraries.push_back(w[1]);
            pending.emplace_back(w[1], std::vector<std::string>(w.begin() + 4, w.end()));
        } else if (w[0] == "folder" && w.size() >= 3) {
            build.targets[w[2]] = Target{w[1], {}, {}};
            build.folderTarget[w[1]] = w[2];
            pending.emplace_back(w[2], std::vector<std::string>(w.begin() + 3, w.end()));
        }
    }
    // Only links to targets of this build count (Qt, GoogleTest... do not).
    for (auto& [name, links] : pending)
        for (const std::string& link : links)
            if (build.targets.count(link))
                build.targets[name].links.push_back(link);
    return build;
}

const Build& TheBuild()
{
    static const Build build = ReadBuild();
    return build;
}

// The folder that owns a file: its first folder below the root, or
// "tests/<folder>" for the tests.
std::string OwnerFolder(const fs::path& file)
{
    const fs::path relative = fs::relative(file, kRoot);
    auto part = relative.begin();
    if (part == relative.end())
        return {};
    std::string first = part->string();
    if (first == "tests" && ++part != relative.end())
        return "tests/" + part->string();
    return first;
}

std::vector<fs::path> SourceFiles(const std::string& folder)
{
    std::vector<fs::path> files;
    const fs::path dir = kRoot / folder;
    if (!fs::is_directory(dir))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp"))
            files.push_back(entry.path());
    }
    return files;
}

std::vector<std::string> Lines(const fs::path& file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Where an include names a file of this source tree: beside the including
// file, from the root, or from the tests' root. Empty when it names none.
fs::path Resolve(const fs::path& includer, const std::string& name)
{
    for (const fs::path& base : {includer.parent_path(), kRoot, kRoot / "tests"}) {
        const fs::path candidate = base / name;
        if (fs::is_regular_file(candidate))
            return fs::weakly_canonical(candidate);
    }
    return {};
}

// The checked folders with the target whose links their files may use.
std::vector<std::pair<std::string, std::string>> CheckedFolders()
{
    std::vector<std::pair<std::string, std::string>> folders;
    for (const auto& [folder, target] : TheBuild().folderTarget)
        folders.emplace_back(folder, target);
    return folders;
}

// A folder may use its own files and those of the targets its own links.
bool MayUse(const std::string& folder, const std::string& target, const std::string& usedFolder)
{
    if (usedFolder == folder)
        return true;
    const Build& build = TheBuild();
    // A test folder's helpers (a fixture) stand for the library it tests.
    std::string key = usedFolder;
    if (key.rfind("tests/", 0) == 0 && build.folderTarget.count(key.substr(6)))
        key = key.substr(6);
    std::string used;
    if (const auto found = build.folderTarget.find(key); found != build.folderTarget.end())
        used = found->second;
    if (used.empty())
        return false;
    return build.Closure(target).count(used) > 0;
}

// Classes defined in the headers of each library folder.
std::map<std::string, std::string> ClassOwners()
{
    static const std::regex definition(R"(^\s*(?:class|struct)\s+(\w+)\s*(?:final\s*)?(?::[^:]|\{|$))");
    std::map<std::string, std::string> owners;
    for (const std::string& library : TheBuild().libraries) {
        const std::string folder = TheBuild().targets.at(library).folder;
        for (const fs::path& file : SourceFiles(folder)) {
            if (file.extension() != ".h")
                continue;
            for (const std::string& line : Lines(file)) {
                std::smatch m;
                if (std::regex_search(line, m, definition) && line.find("enum") == std::string::npos)
                    owners.emplace(m[1], folder);
            }
        }
    }
    return owners;
}

// nm's view of an archive: the symbols it needs and those it defines for
// good (weak and inline definitions, which many objects share, left out).
// Names stay mangled: they hold no blank, so each line splits on blanks at
// once; only a failure's message spells them out (Readable).
struct Symbols {
    std::set<std::string> undefined;
    std::set<std::string> defined;
};

Symbols ReadSymbols(const std::string& archive)
{
    Symbols symbols;
    // External symbols alone: a library can use no other of another.
    const std::string command = "nm -P -g --no-sort '" + archive + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return symbols;
    char buffer[8192];
    std::string text;
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        text.append(buffer, n);
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // "name type [value size]"; an object's header line ends with ":".
        std::istringstream words(line);
        std::string name;
        std::string type;
        if (!(words >> name >> type) || type.size() != 1)
            continue;
        if (type[0] == 'U')
            symbols.undefined.insert(name);
        else if (std::string("TDBR").find(type[0]) != std::string::npos)
            symbols.defined.insert(name);
    }
    return symbols;
}

// A mangled name as the source spells it.
std::string Readable(const std::string& mangled)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? std::string(name.get()) : mangled;
}

} // namespace

TEST(Architecture, TheBuildDescribesTheLayersAndEveryLibrary)
{
    const Build& build = TheBuild();
    ASSERT_GE(build.layers.size(), 3u) << "architecture.txt names no layers";
    ASSERT_FALSE(build.libraries.empty());
    for (const std::string& library : build.libraries) {
        EXPECT_GE(build.LayerOf(library), 0) << library << " stands in no layer of TAPELOUNET_LAYERS";
        EXPECT_TRUE(fs::is_regular_file(build.targets.at(library).archive)) << library;
    }
}

TEST(Architecture, LibrariesLinkOnlyLowerLayers)
{
    const Build& build = TheBuild();
    for (const std::string& library : build.libraries)
        for (const std::string& link : build.targets.at(library).links) {
            const int layer = build.LayerOf(link);
            if (layer < 0)
                continue; // not a library of the program
            EXPECT_LT(layer, build.LayerOf(library))
                << library << " links " << link << ", which does not stand in a lower layer";
        }
}

TEST(Architecture, NoTargetLinksBackToItself)
{
    const Build& build = TheBuild();
    for (const auto& [name, target] : build.targets) {
        // A circle through name: name is reached again from one of its links.
        for (const std::string& link : target.links)
            EXPECT_EQ(build.Closure(link).count(name), 0u) << name << " links " << link << ", which links back to it";
    }
}

TEST(Architecture, FilesIncludeOnlyWhatTheirTargetLinks)
{
    static const std::regex include(R"rx(^\s*#\s*include\s*"([^"]+)")rx");
    for (const auto& [folder, target] : CheckedFolders())
        for (const fs::path& file : SourceFiles(folder))
            for (const std::string& line : Lines(file)) {
                std::smatch m;
                if (!std::regex_search(line, m, include))
                    continue;
                const fs::path included = Resolve(file, m[1]);
                if (included.empty())
                    continue; // generated, or not ours
                const std::string usedFolder = OwnerFolder(included);
                EXPECT_TRUE(MayUse(folder, target, usedFolder))
                    << fs::relative(file, kRoot).string() << " includes " << m[1] << " of " << usedFolder
                    << ", which " << target << " does not link";
            }
}

TEST(Architecture, NoFileDeclaresWhatItsTargetDoesNotLink)
{
    static const std::regex forward(R"(^\s*(?:class|struct)\s+(\w+)\s*;)");
    static const std::regex externDeclaration(R"rx(^\s*extern\s+(?!"C"))rx");
    const std::map<std::string, std::string> owners = ClassOwners();
    for (const auto& [folder, target] : CheckedFolders())
        for (const fs::path& file : SourceFiles(folder)) {
            const std::string where = fs::relative(file, kRoot).string();
            for (const std::string& line : Lines(file)) {
                std::smatch m;
                if (std::regex_search(line, m, forward)) {
                    const auto owner = owners.find(m[1]);
                    if (owner != owners.end()) {
                        EXPECT_TRUE(MayUse(folder, target, owner->second))
                            << where << " declares class " << m[1] << " of " << owner->second
                            << ", which " << target << " does not link";
                    }
                }
                // A global is declared by the header of the module that
                // defines it, never again in a source file.
                if (file.extension() == ".cpp") {
                    EXPECT_FALSE(std::regex_search(line, externDeclaration)) << where << ": " << line;
                }
            }
        }
}

TEST(Architecture, LibrariesUseNoSymbolOfAHigherLibrary)
{
    const Build& build = TheBuild();
    std::map<std::string, Symbols> symbols;
    for (const std::string& library : build.libraries)
        symbols[library] = ReadSymbols(build.targets.at(library).archive);
    for (const std::string& library : build.libraries) {
        const std::set<std::string> linked = build.Closure(library);
        std::set<std::string> available;
        for (const std::string& name : linked)
            if (symbols.count(name))
                available.insert(symbols[name].defined.begin(), symbols[name].defined.end());
        for (const std::string& other : build.libraries) {
            if (linked.count(other))
                continue;
            for (const std::string& symbol : symbols[library].undefined)
                if (symbols[other].defined.count(symbol) && !available.count(symbol))
                    ADD_FAILURE() << library << " uses " << Readable(symbol) << " of " << other
                                  << ", which it does not link";
        }
    }
}
