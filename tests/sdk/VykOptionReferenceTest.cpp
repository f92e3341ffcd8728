// docs/options.md, the reference of every import and export option, is made
// here from the option tree of a new VykIOSettings, so that it cannot drift
// from the tree. The meaning of an option, and the formats that act on it,
// are the comment of its constant in one of the headers that
// vyksdk/io/VykOptionPaths.h gathers (the standard groups' and each
// format's); an option without a constant is one no reader or writer reads,
// and the page says so.
//   VYK_UPDATE_DOCS=1 vyktest_io --gtest_filter='OptionReference.*'
// writes the page anew.
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykOptionPaths.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace vyk_option_reference_test {

std::string SourceRoot()
{
    const char* data = std::getenv("VYK_TEST_DATA_DIR");
    return std::string(data ? data : VYK_TEST_DATA_DIR) + "/../..";
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The public list of option paths, which only gathers the headers whose
// comments are the page's meanings; the motion plug-ins' aliases name
// options too.
const char* const kOptionList = "vyksdk/io/VykOptionPaths.h";
const char* const kAliasHeaders[] = {
    "vyksdk/formats/motion/VykMotionOptionPaths.h",
    "vyksdk/formats/motion/VykMarkerOptionPaths.h",
};

// The headers the public list gathers, in its order.
std::vector<std::string> GatheredHeaders()
{
    std::vector<std::string> headers;
    std::istringstream list(ReadText(SourceRoot() + "/" + kOptionList));
    const std::regex include(R"re(^#include "([^"]+)")re");
    for (std::string line; std::getline(list, line);) {
        std::smatch match;
        if (std::regex_search(line, match, include))
            headers.push_back(match[1]);
    }
    return headers;
}

// Path -> comment, from the comment lines right above each constant of the
// gathered headers.
std::map<std::string, std::string> HeaderMeanings()
{
    std::map<std::string, std::string> meanings;
    std::string text;
    for (const std::string& path : GatheredHeaders())
        text += ReadText(SourceRoot() + "/" + path) + "\n";
    std::istringstream header(text);
    const std::regex literal("\"([^\"]+)\"");
    std::string line;
    std::string comment;
    std::string statement;
    while (std::getline(header, line)) {
        if (line.starts_with("// ")) {
            comment += (comment.empty() ? "" : " ") + line.substr(3);
            continue;
        }
        if (line.starts_with("inline constexpr") || !statement.empty())
            statement += line;
        std::smatch match;
        if (!statement.empty() && std::regex_search(statement, match, literal)) {
            meanings[match[1]] = comment;
            statement.clear();
        }
        if (statement.empty())
            comment.clear();
    }
    return meanings;
}

// A constant's comment: its meaning, then "Acts on: <formats>." (or
// "Acts on: none.") and, for a result, "Set by: <formats>.".
struct OptionNote
{
    std::string meaning;
    std::string actsOn;
    std::string setBy;
};

OptionNote ParseNote(const std::string& comment)
{
    static const std::regex form(R"(^(.*?)\s*(?:Acts on: ([^.]+)\.)?\s*(?:Set by: ([^.]+)\.)?$)");
    std::smatch match;
    if (!std::regex_match(comment, match, form))
        return {comment, "", ""};
    return {match[1], match[2], match[3]};
}

const std::set<std::string> kFormatNames = {
    "VYK", "VYK 5", "VYK 6",   "VYK 7", "COLLADA", "3DS", "OBJ",     "DXF",     "BVH",
    "HTR", "TRC",   "ASF/AMC", "ASF",   "AMC",     "C3D", "AOA/MCD", "AOA",     "MCD", "Alembic",
};

// The entries of a format list ("VYK (5, 6), COLLADA") that are no known
// format, optionally followed by one parenthesised remark.
std::vector<std::string> UnknownFormats(const std::string& list)
{
    std::vector<std::string> unknown;
    static const std::regex entry(R"(\s*([^,(]+?)(?:\s*\([^)]*\))?\s*(?:,|$))");
    size_t covered = 0;
    for (auto it = std::sregex_iterator(list.begin(), list.end(), entry); it != std::sregex_iterator(); ++it) {
        if (static_cast<size_t>(it->position()) != covered)
            break;
        covered += it->length();
        if (!kFormatNames.contains((*it)[1]))
            unknown.push_back((*it)[1]);
        if (covered == list.size())
            break;
    }
    if (covered != list.size())
        unknown.push_back(list.substr(covered));
    return unknown;
}

std::string Number(double value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

// Defaults that depend on the process rather than on the tree.
const std::map<std::string, std::string> kDefaultTexts = {
    {"Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate",
     "the rate of the global time mode when the tree is made (30)"},
};

std::string TypeOf(const VykProperty& node)
{
    std::string type = node.GetPropertyDataType().GetName();
    if (node.GetEnumCount() > 0) {
        type += ": ";
        for (int i = 0; i < node.GetEnumCount(); ++i)
            type += std::string(i ? ", " : "") + "\"" + node.GetEnumValue(i) + "\"";
    }
    return type;
}

std::string DefaultOf(const std::string& path, const VykProperty& node)
{
    if (const auto found = kDefaultTexts.find(path); found != kDefaultTexts.end())
        return found->second;
    switch (node.GetPropertyType()) {
    case eVykBool:
        return node.GetBool() ? "`true`" : "`false`";
    case eVykInt:
        return "`" + std::to_string(node.GetInt()) + "`";
    case eVykDouble:
        return "`" + Number(node.GetDouble()) + "`";
    case eVykTime:
        return "`" + Number(node.GetTime().GetSecondDouble()) + " s`";
    case eVykEnum: {
        const int selected = node.GetInt();
        if (selected < 0 || selected >= node.GetEnumCount())
            return "`" + std::to_string(selected) + "` (no item)";
        return "`" + std::to_string(selected) + "` (\"" + node.GetEnumValue(selected) + "\")";
    }
    default:
        return "`\"" + std::string(node.GetString().Buffer()) + "\"`";
    }
}

std::string Sentence(std::string text)
{
    if (!text.empty() && text.back() != '.' && text.back() != ':' && text.back() != '!')
        text += '.';
    return text;
}

// What the page says an option does: its constant's comment, or, for an
// option no reader or writer reads or acts on, its label and that plain fact.
std::string Description(const VykIOSettings& settings, const VykProperty& option, const std::string& path,
                        const std::map<std::string, std::string>& meanings)
{
    const auto meaning = meanings.find(path);
    if (meaning == meanings.end())
        return "Labelled \"" + std::string(settings.GetLabel(option).Buffer()) +
               "\". No reader or writer of this SDK reads it.";
    const OptionNote note = ParseNote(meaning->second);
    if (note.actsOn == "none" && note.setBy.empty())
        return Sentence(note.meaning) +
               " No reader or writer of this SDK acts on it.";
    return Sentence(meaning->second);
}

// One line per option (every node that is not a group), depth first.
void ListOptions(const VykIOSettings& settings, const VykProperty& node, const std::string& path, bool saved,
                 const std::map<std::string, std::string>& meanings, std::string& page)
{
    for (VykProperty child = node.GetChild(); child.IsValid(); child = child.GetSibling()) {
        const std::string childPath = path + "|" + child.GetName();
        const bool childSaved = saved && !child.GetFlag(eVykIOSNotSaved);
        if (!child.GetFlag(eVykIOSGroup)) {
            page += "- `" + childPath + "`: " + TypeOf(child) + ", default " + DefaultOf(childPath, child) + ". ";
            page += Description(settings, child, childPath, meanings);
            if (!childSaved)
                page += " Not in presets.";
            page += "\n";
        }
        ListOptions(settings, child, childPath, childSaved, meanings, page);
    }
}

std::string GeneratePage()
{
    VykManager* manager = VykManager::Create();
    VykIOSettings* settings = VykIOSettings::Create(manager, "IOSRoot");
    const std::map<std::string, std::string> meanings = HeaderMeanings();
    std::string page =
        "# Import and export options\n"
        "\n"
        "Every option of a new `VykIOSettings` tree, with its path, data type,\n"
        "default and meaning. An option is read and set by its path:\n"
        "\n"
        "```cpp\n"
        "#include \"vyksdk/io/VykOptionPaths.h\"\n"
        "\n"
        "settings->SetBool(kVykExportObjTriangulate, false);\n"
        "settings->SetString(\"Import|AdvOptGrp|FileFormat|Vyk|Password\", \"secret\");\n"
        "```\n"
        "\n"
        "`vyksdk/io/VykOptionPaths.h` names the options that readers and\n"
        "writers read. \"Acts on\" lists the formats whose reader or writer\n"
        "honours the option; \"Set by\" the formats whose reader or writer stores\n"
        "a result in it. \"VYK (5, 6, 7)\" names the VYK readers or writers of those\n"
        "major versions; on the export side, VYK 5 is the layout of the documents\n"
        "nested in a VYK file. An option that no reader or writer of this SDK reads\n"
        "or acts on says so: the tree keeps it for user interfaces, presets and\n"
        "other programs. Options marked \"Not in presets\" are left out of the XML\n"
        "presets that `WriteXMLFile` writes. This page is generated by the test\n"
        "`OptionReference.ThePageListsEveryOptionOfANewTree`\n"
        "(tests/sdk/VykOptionReferenceTest.cpp); do not edit it by hand.\n";
    const VykProperty root = settings->GetRootProperty();
    for (VykProperty top = root.GetChild(); top.IsValid(); top = top.GetSibling()) {
        page += std::string("\n## ") + top.GetName() + "\n\n";
        ListOptions(*settings, top, top.GetName(), !top.GetFlag(eVykIOSNotSaved), meanings, page);
    }
    manager->Destroy();
    return page;
}

TEST(OptionReference, ThePageListsEveryOptionOfANewTree)
{
    const std::string path = SourceRoot() + "/docs/options.md";
    const std::string page = GeneratePage();
    if (std::getenv("VYK_UPDATE_DOCS")) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << page;
        out.close();
        ASSERT_TRUE(out) << "cannot write " << path;
    }
    EXPECT_TRUE(ReadText(path) == page)
        << "docs/options.md differs from the option tree; write it anew with\n"
           "  VYK_UPDATE_DOCS=1 build/tests/vyktest_io --gtest_filter='OptionReference.*'\n"
           "and commit the result.";
}

TEST(OptionReference, EveryPathTheHeaderNamesIsAnOption)
{
    VykManager* manager = VykManager::Create();
    const VykIOSettings* settings = VykIOSettings::Create(manager, "IOSRoot");
    const std::map<std::string, std::string> meanings = HeaderMeanings();
    // One path per constant: the parse missed none, and no two name the same option.
    const std::vector<std::string> gathered = GatheredHeaders();
    EXPECT_GT(gathered.size(), 1u) << kOptionList << " gathers no headers";
    size_t constants = 0;
    for (const std::string& path : gathered) {
        const std::string header = ReadText(SourceRoot() + "/" + path);
        EXPECT_FALSE(header.empty()) << path;
        for (size_t at = header.find("inline constexpr"); at != std::string::npos;
             at = header.find("inline constexpr", at + 1))
            ++constants;
    }
    EXPECT_EQ(meanings.size(), constants);
    EXPECT_GT(meanings.size(), 60u);
    for (const auto& [path, meaning] : meanings) {
        const VykProperty option = settings->FindProperty(path.c_str());
        EXPECT_TRUE(option.IsValid()) << path;
        EXPECT_FALSE(option.GetFlag(eVykIOSGroup)) << path << " is a group";
        EXPECT_FALSE(meaning.empty()) << path << " has no comment";
    }
    // The constants are the texts the header parse found.
    EXPECT_EQ(meanings.count(kVykExportObjTriangulate), 1u);
    EXPECT_EQ(meanings.count(kVykImportVykPassword), 1u);
    manager->Destroy();
}

TEST(OptionReference, EveryConstantSaysWhichFormatsActOnIt)
{
    const OptionNote both = ParseNote("The take. Acts on: VYK 5. Set by: VYK (5, 6, 7).");
    EXPECT_EQ(both.meaning, "The take.");
    EXPECT_EQ(both.actsOn, "VYK 5");
    EXPECT_EQ(both.setBy, "VYK (5, 6, 7)");
    EXPECT_EQ(ParseNote("Reads cameras.").actsOn, "");
    EXPECT_EQ(UnknownFormats("VYK (5, 6, 7), COLLADA, ASF/AMC"), std::vector<std::string>{});
    EXPECT_EQ(UnknownFormats("VYK, FBX"), std::vector<std::string>{"FBX"});
    EXPECT_EQ(UnknownFormats("VYK; DXF"), std::vector<std::string>{"VYK; DXF"});

    for (const auto& [path, comment] : HeaderMeanings()) {
        const OptionNote note = ParseNote(comment);
        EXPECT_FALSE(note.meaning.empty()) << path << ": no meaning before the formats";
        EXPECT_FALSE(note.actsOn.empty() && note.setBy.empty())
            << path << ": the comment ends neither with \"Acts on: <formats>.\" nor with \"Set by: <formats>.\"";
        if (!note.actsOn.empty() && note.actsOn != "none") {
            EXPECT_EQ(UnknownFormats(note.actsOn), std::vector<std::string>{}) << path;
        }
        if (!note.setBy.empty()) {
            EXPECT_EQ(UnknownFormats(note.setBy), std::vector<std::string>{}) << path;
        }
    }
}

// Paths the sources read although a new tree has no such option: the import
// side has no constant-key reducer precisions, and the read takes its default.
const std::set<std::string> kReadPathsOutsideTheTree = {
    "Import|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|CurveFilterCstKeyRedRPrec",
};

// The file that builds the standard groups names options as the parents of
// the options below them; that is no read.
const char* const kTreeBuilder = "vyksdk/io/VykIOSettingsGroups.cpp";

TEST(OptionReference, EveryOptionPathTheSourcesQuoteHasAConstant)
{
    namespace fs = std::filesystem;
    const std::regex quoted(R"re("((?:Import|Export)(?:\|[A-Za-z0-9_ ]+)+)")re");
    const fs::path root = fs::path(SourceRoot());
    std::set<std::string> constants;
    std::set<std::string> skipped = {kTreeBuilder, kOptionList};
    std::vector<std::string> optionHeaders = GatheredHeaders();
    optionHeaders.insert(optionHeaders.end(), std::begin(kAliasHeaders), std::end(kAliasHeaders));
    for (const std::string& header : optionHeaders) {
        skipped.insert(header);
        const std::string text = ReadText((root / header).string());
        for (auto it = std::sregex_iterator(text.begin(), text.end(), quoted); it != std::sregex_iterator(); ++it)
            constants.insert((*it)[1]);
    }

    VykManager* manager = VykManager::Create();
    const VykIOSettings* settings = VykIOSettings::Create(manager, "IOSRoot");
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root / "vyksdk")) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp"))
            continue;
        const std::string name = entry.path().lexically_relative(root).generic_string();
        if (skipped.contains(name))
            continue;
        ++files;
        const std::string text = ReadText(entry.path().string());
        for (auto it = std::sregex_iterator(text.begin(), text.end(), quoted); it != std::sregex_iterator(); ++it) {
            const std::string path = (*it)[1];
            if (constants.contains(path))
                continue;
            const VykProperty node = settings->FindProperty(path.c_str());
            if (node.IsValid() && node.GetFlag(eVykIOSGroup))
                continue;
            if (!node.IsValid()) {
                EXPECT_TRUE(kReadPathsOutsideTheTree.contains(path))
                    << name << ": \"" << path << "\" names no option of a new tree";
                continue;
            }
            ADD_FAILURE() << name << ": \"" << path << "\" has no constant in the options headers; add one to "
                          << "the option paths of its format (gathered by " << kOptionList
                          << ") with its meaning and the formats that act on it";
        }
    }
    EXPECT_GT(files, 100u) << "no sources found below " << (root / "vyksdk").string();
    manager->Destroy();
}

} // namespace vyk_option_reference_test
