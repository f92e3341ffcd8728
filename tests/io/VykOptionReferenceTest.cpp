// docs/options.md, the reference of every import and export option, is made
// here from the option tree of a new VykIOSettings, so that it cannot drift
// from the tree. The meaning of an option is the comment of its constant in
// vyksdk/io/VykOptionPaths.h when it has one, else the option's label.
//   VYK_UPDATE_DOCS=1 vyktest_io --gtest_filter='OptionReference.*'
// writes the page anew.
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykOptionPaths.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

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

// Path -> meaning, from the comment lines right above each constant of the header.
std::map<std::string, std::string> HeaderMeanings()
{
    std::map<std::string, std::string> meanings;
    std::istringstream header(ReadText(SourceRoot() + "/vyksdk/io/VykOptionPaths.h"));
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

// One line per option (every node that is not a group), depth first.
void ListOptions(const VykIOSettings& settings, const VykProperty& node, const std::string& path, bool saved,
                 const std::map<std::string, std::string>& meanings, std::string& page)
{
    for (VykProperty child = node.GetChild(); child.IsValid(); child = child.GetSibling()) {
        const std::string childPath = path + "|" + child.GetName();
        const bool childSaved = saved && !child.GetFlag(eVykIOSNotSaved);
        if (!child.GetFlag(eVykIOSGroup)) {
            const auto meaning = meanings.find(childPath);
            page += "- `" + childPath + "`: " + TypeOf(child) + ", default " + DefaultOf(childPath, child) + ". ";
            page += Sentence(meaning != meanings.end() ? meaning->second
                                                        : std::string(settings.GetLabel(child).Buffer()));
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
        "writers read. Options marked \"Not in presets\" are left out of the XML\n"
        "presets that `WriteXMLFile` writes. This page is generated by the test\n"
        "`OptionReference.ThePageListsEveryOptionOfANewTree`\n"
        "(tests/io/VykOptionReferenceTest.cpp); do not edit it by hand.\n";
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
    const std::string header = ReadText(SourceRoot() + "/vyksdk/io/VykOptionPaths.h");
    size_t constants = 0;
    for (size_t at = header.find("inline constexpr"); at != std::string::npos;
         at = header.find("inline constexpr", at + 1))
        ++constants;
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

} // namespace vyk_option_reference_test
