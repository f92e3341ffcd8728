#include "vyksdk/io/VykIOSettings.h"

#include "vyksdk/foundation/VykXml.h"
#include "vyksdk/kernel/VykManager.h"

#include "tests/sdk/VykIOSettingsSnapshot.h"
#include "tests/support/VykFileSizeLimit.h"
#include "tests/support/VykFolderListing.h"
#include "tests/support/VykTestTempFolder.h"
#include "vyksdk/iocore/base/VykIssueLog.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vyk_io_settings_preset_test {

std::string DataPath(const char* name)
{
    const char* root = std::getenv("VYK_TEST_DATA_DIR");
    return std::string(root ? root : VYK_TEST_DATA_DIR) + "/iosettings/" + name;
}

using vyk_io_settings_snapshot::Snapshot;

class VykIOSettingsPresetTest : public VykTempFolderTest
{
protected:
    void SetUp() override
    {
        VykTempFolderTest::SetUp();
        mManager = VykManager::Create();
        mSettings = VykIOSettings::Create(mManager, "IOSRoot");
        ASSERT_NE(mSettings, nullptr);
    }
    void TearDown() override { mManager->Destroy(); }

    VykManager* mManager = nullptr;
    VykIOSettings* mSettings = nullptr;
};

TEST_F(VykIOSettingsPresetTest, APresetReadIntoAFreshTreeGivesBackEverySavedNode)
{
    VykIOSettings& s = *mSettings;
    s.SetBool("Import|IncludeGrp|Audio", false);
    s.SetInt("Export|IncludeGrp|Animation|BakeComplexAnimation|BakeFrameEnd", -40);
    s.SetDouble("Import|IncludeGrp|Animation|SamplingPanel|CurveFilterSamplingRate", 12.5);
    s.SetString("Import|PlugInGrp|PluginProductFamily", "Family & <friends>");
    s.SetEnum("Export|AdvOptGrp|Vyk|ExportFileVersion", 9);
    s.SetEnum("Import|IncludeGrp|MergeMode", 2);
    s.SetBool("Export|AdvOptGrp|FileFormat|Obj|Triangulate", false);
    s.SetDouble("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate", 48.0);
    s.SetFlag("Import|IncludeGrp|Geometry", eVykIOSDisabled, true);
    s.SetFlag("Import|IncludeGrp|CameraGrp|Camera", eVykIOSHidden, true);
    VykIOSettings::SetLabel(s.FindProperty("Export|AdvOptGrp|UI"), "Interface");
    VykProperty units = s.FindProperty("Export|AdvOptGrp|UnitsGrp|UnitsSelector");
    units.AddEnumValue("Meters");
    units.AddEnumValue("Feet");
    s.SetEnum("Export|AdvOptGrp|UnitsGrp|UnitsSelector", 1);
    const VykProperty parent = s.FindProperty("Export|AdvOptGrp|UI");
    const VykTime time(3 * VykTime::kTicksPerSecond + VykTime::kTicksPerSecond / 30 * 7);
    s.AddOption(parent, "When", VykGetStandardDataType(VykStandardDataType::Time), "When", &time);
    const int width = 640;
    const double low = -5.0;
    const double high = 5000.0;
    s.AddRangedOption(parent, "Width", VykGetStandardDataType(VykStandardDataType::Integer), "Width", &width, &low,
                      &high);

    const std::string path = PathOf("round.xml");
    ASSERT_TRUE(s.WriteXMLFile(path.c_str()));
    VykIOSettings* fresh = VykIOSettings::Create(mManager, "IOSRoot");
    const VykProperty freshParent = fresh->FindProperty("Export|AdvOptGrp|UI");
    fresh->AddOption(freshParent, "When", VykGetStandardDataType(VykStandardDataType::Time), "When");
    fresh->AddOption(freshParent, "Width", VykGetStandardDataType(VykStandardDataType::Integer), "Width");
    ASSERT_TRUE(fresh->ReadXMLFile(path.c_str()));

    const auto expected = Snapshot(s, true);
    const auto actual = Snapshot(*fresh, true);
    EXPECT_GT(expected.size(), 100u);
    for (const auto& [nodePath, description] : expected) {
        const auto found = actual.find(nodePath);
        ASSERT_NE(found, actual.end()) << nodePath;
        EXPECT_EQ(found->second, description) << nodePath;
    }
    EXPECT_EQ(fresh->GetTime("Export|AdvOptGrp|UI|When", VykTime()), time);
    EXPECT_EQ(fresh->GetInt("Export|AdvOptGrp|UI|Width", 0), 640);
    // The per-format options travel with the preset.
    EXPECT_FALSE(fresh->GetBool("Export|AdvOptGrp|FileFormat|Obj|Triangulate", true));
    EXPECT_DOUBLE_EQ(fresh->GetDouble("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate", 0.0), 48.0);
}

TEST_F(VykIOSettingsPresetTest, ThePresetHoldsOnlySavedNodesWithTheirAttributes)
{
    const std::string path = PathOf("new.xml");
    ASSERT_TRUE(mSettings->WriteXMLFile(path.c_str()));
    xmlNode* root = VykXmlReadFile(path.c_str(), 0);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(root->name), "IOSRoot");
    const char* rootAttributes[][2] = {{"UIH", "1"}, {"UID", "0"}, {"UIG", "1"}};
    for (const auto& attribute : rootAttributes) {
        char* value = VykIOSettings::GetXmlAttribute(root, attribute[0]);
        ASSERT_NE(value, nullptr) << attribute[0];
        EXPECT_STREQ(value, attribute[1]);
        VykFree(value);
    }
    struct Case
    {
        const char* path;
        bool present;
    };
    const Case cases[] = {
        {"Import|FirstTimeRunNotice", false},    {"Export|FirstTimeRunNotice", false},
        {"Import|AdvOptGrp|Cache", false},       {"Export|AdvOptGrp|Cache", false},
        {"Import|IncludeGrp|EmbedTexture", false}, {"Import|AdvOptGrp|AxisConvGrp", false},
        // The per-format groups are kept; their hidden VYK options are not.
        {"Import|AdvOptGrp|FileFormat|Obj|ReferenceNode", true},
        {"Export|AdvOptGrp|FileFormat|Obj|Triangulate", true},
        {"Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate", true},
        {"Import|AdvOptGrp|FileFormat|Ketra_3ds|Smoothgroup", true},
        {"Import|AdvOptGrp|FileFormat|Vyk", true},
        {"Import|AdvOptGrp|FileFormat|Vyk|Password", false},
        {"Export|AdvOptGrp|Vyk|Password", false},
        {"Import|AdvOptGrp|FileFormat|Biovision_BVH", false},
        {"Import|IncludeGrp|OneClickMerge", false}, {"Export|AdvOptGrp|Vyk|VersionsUIAlias", false},
        {"Export|AdvOptGrp|AxisConvGrp", true},  {"Export|AdvOptGrp|Vyk|ExportFileVersion", true},
        {"Import|IncludeGrp|MergeMode", true},   {"Export|AdvOptGrp|Collada|FrameRate", true},
    };
    for (const Case& c : cases) {
        xmlNode* element = root;
        std::string remaining = c.path;
        while (element && !remaining.empty()) {
            const size_t cut = remaining.find('|');
            element = VykIOSettings::FindXmlChild(element, remaining.substr(0, cut).c_str());
            remaining = cut == std::string::npos ? "" : remaining.substr(cut + 1);
        }
        EXPECT_EQ(element != nullptr, c.present) << c.path;
    }
    VykXmlFreeDocumentOf(root);

    const std::string text = VykTestTempFolder::ReadFile(path);
    EXPECT_NE(text.find("<CurveFilterCstKeyRedTPrec UIH=\"0\" UID=\"0\" UIG=\"0\" lbENU=\"Translation Precision\" "
                        "dt=\"Number\" v=\"9e-05\" min=\"0\" max=\"1\"/>"),
              std::string::npos);
    EXPECT_NE(text.find("<Animation UIH=\"0\" UID=\"0\" UIG=\"0\" UIBG=\"1\" UIX=\"0\" lbENU=\"Animation\" dt=\"Bool\" "
                        "v=\"1\">"),
              std::string::npos);
    EXPECT_NE(text.find("<MergeMode UIH=\"0\" UID=\"0\" UIG=\"0\" lbENU=\"File content\" dt=\"Enum\" "
                        "enumSelected=\"Add and update animation\" v=\"1\" enumItem_0=\"Add\" "
                        "enumItem_1=\"Add and update animation\" enumItem_2=\"Update animation\"/>"),
              std::string::npos);
    // Without a selection neither the selected text nor the value is written.
    EXPECT_NE(text.find("<Take UIH=\"0\" UID=\"0\" UIG=\"0\" lbENU=\"Animation Take\" dt=\"Enum\"/>"),
              std::string::npos);
}

TEST_F(VykIOSettingsPresetTest, IntegerLimitsAreWrittenAsIntegers)
{
    const int value = 3;
    const double low = -2.75;
    const double high = 1e12;
    mSettings->AddRangedOption(mSettings->FindProperty("Import|PlugInGrp"), "Count",
                               VykGetStandardDataType(VykStandardDataType::Integer), "Count", &value, &low, &high);
    const std::string path = PathOf("limits.xml");
    ASSERT_TRUE(mSettings->WriteXMLFile(path.c_str(), "Import|PlugInGrp|Count"));
    const std::string text = VykTestTempFolder::ReadFile(path);
    EXPECT_NE(text.find("dt=\"Integer\" v=\"3\" min=\"-2\" max=\"2147483647\""), std::string::npos) << text;
}

TEST_F(VykIOSettingsPresetTest, ANodeWhoseNameIsNoXmlNameStaysOutAndThePresetStaysReadable)
{
    const VykProperty ui = mSettings->FindProperty("Export|AdvOptGrp|UI");
    const VykDataType& boolean = VykGetStandardDataType(VykStandardDataType::Bool);
    const bool on = true;
    const VykProperty odd = mSettings->AddGroup(ui, "Two Words", VykGetStandardDataType(VykStandardDataType::KString), "");
    mSettings->AddOption(odd, "Inner", boolean, "Inner", &on);
    mSettings->AddOption(ui, "1st", boolean, "First", &on);
    mSettings->AddOption(ui, "After", boolean, "After", &on);
    const std::string path = PathOf("odd.xml");
    ASSERT_TRUE(mSettings->WriteXMLFile(path.c_str()));
    const std::string text = VykTestTempFolder::ReadFile(path);
    EXPECT_EQ(text.find("Two Words"), std::string::npos);
    EXPECT_EQ(text.find("Inner"), std::string::npos);
    EXPECT_EQ(text.find("<1st"), std::string::npos);
    mSettings->SetBool("Export|AdvOptGrp|UI|After", false);
    ASSERT_TRUE(mSettings->ReadXMLFile(path.c_str()));
    EXPECT_TRUE(mSettings->GetBool("Export|AdvOptGrp|UI|After", false));
}

TEST_F(VykIOSettingsPresetTest, ASubtreeIsWrittenFromItsNodeAndReadBackOnlyAsATopGroup)
{
    const std::string path = PathOf("sub.xml");
    EXPECT_FALSE(mSettings->WriteXMLFile(path.c_str(), "Import|Nothing"));
    ASSERT_TRUE(mSettings->WriteXMLFile(path.c_str(), "Export"));
    mSettings->SetBool("Export|IncludeGrp|Audio", false);
    EXPECT_TRUE(mSettings->ReadXMLFile(path.c_str()));
    EXPECT_TRUE(mSettings->GetBool("Export|IncludeGrp|Audio", false));

    // A preset of a deeper node names no top group: nothing changes.
    ASSERT_TRUE(mSettings->WriteXMLFile(path.c_str(), "Export|IncludeGrp"));
    mSettings->SetBool("Export|IncludeGrp|Audio", false);
    mSettings->SetBool("Import|IncludeGrp|Audio", false);
    const auto before = Snapshot(*mSettings, false);
    EXPECT_TRUE(mSettings->ReadXMLFile(path.c_str()));
    EXPECT_EQ(Snapshot(*mSettings, false), before);
}

TEST_F(VykIOSettingsPresetTest, ElementsApplyTheirSelectionItemsAndFlags)
{
    const std::string path = MakeFile("edit.xml", R"(<?xml version="1.0"?>
<IOSRoot>
  <Import>
    <IncludeGrp UIH="yes" UIX="1" UIG="0">
      <MergeMode dt="Enum" v="0" enumItem_0="add" enumItem_1="Extra" enumItem_2="Update animation" enumSelected="Extra"/>
      <Animation dt="Bool" v="0" UIBG="0" lbENU="Moving">
        <ExtraGrp>
          <Take dt="Enum" enumItem_0="Take 001"/>
        </ExtraGrp>
      </Animation>
    </IncludeGrp>
  </Import>
</IOSRoot>
)");
    mSettings->SetFlag("Import|IncludeGrp", eVykIOSHidden, true);
    ASSERT_TRUE(mSettings->ReadXMLFile(path.c_str()));
    const VykProperty include = mSettings->FindProperty("Import|IncludeGrp");
    EXPECT_FALSE(include.GetFlag(eVykIOSHidden));
    EXPECT_TRUE(include.GetFlag(eVykIOSExpanded));
    EXPECT_FALSE(include.GetFlag(eVykIOSGroup));
    const VykProperty merge = mSettings->FindProperty("Import|IncludeGrp|MergeMode");
    ASSERT_EQ(merge.GetEnumCount(), 4);
    EXPECT_STREQ(merge.GetEnumValue(3), "Extra");
    EXPECT_STREQ(mSettings->GetEnumText("Import|IncludeGrp|MergeMode", ""), "Extra");
    EXPECT_FALSE(mSettings->GetBool("Import|IncludeGrp|Animation", true));
    const VykProperty animation = mSettings->FindProperty("Import|IncludeGrp|Animation");
    EXPECT_FALSE(animation.GetFlag(eVykIOSBoolGroup));
    EXPECT_STREQ(mSettings->GetLabel(animation), "Moving");
    EXPECT_STREQ(animation.GetLabel(), "Animation");
    // An enumeration element without "v" changes neither items nor selection.
    EXPECT_EQ(mSettings->FindProperty("Import|IncludeGrp|Animation|ExtraGrp|Take").GetEnumCount(), 0);
    EXPECT_EQ(mSettings->GetEnum("Import|IncludeGrp|Animation|ExtraGrp|Take", 0), -1);
}

// Items are merged by index from 0 up to the first gap, whatever the order of
// the attributes, each unless an equal item ignoring case is there already;
// an attribute name that "enumItem_%d" does not write names no item.
TEST_F(VykIOSettingsPresetTest, EnumerationItemsMergeByIndexUpToTheFirstGap)
{
    struct Case
    {
        const char* attributes;
        std::vector<std::string> added;
    };
    const Case cases[] = {
        {R"(enumItem_0="add" enumItem_1="Gamma" enumItem_2="GAMMA" enumItem_3="Delta")", {"Gamma", "Delta"}},
        {R"(enumItem_2="C" enumItem_0="A" enumItem_1="B")", {"A", "B", "C"}},
        {R"(enumItem_1="B")", {}},
        {R"(enumItem_0="A" enumItem_01="B" enumItem_2="C")", {"A"}},
        {R"(enumItem_0="A" enumItem_="B" enumItem_-1="C" enumItem_1x="D")", {"A"}},
        {R"(enumItem_0="A" enumItem_2147483647="B" enumItem_99999999999999999999="C")", {"A"}},
        {R"(enumItem_0="" enumItem_1="")", {""}},
    };
    for (const Case& c : cases) {
        const std::string path = MakeFile("items.xml", "<IOSRoot><Import><IncludeGrp><MergeMode dt=\"Enum\" v=\"1\" " +
                                                           std::string(c.attributes) +
                                                           "/></IncludeGrp></Import></IOSRoot>");
        VykIOSettings* settings = VykIOSettings::Create(mManager, "IOSRoot");
        ASSERT_TRUE(settings->ReadXMLFile(path.c_str())) << c.attributes;
        const VykProperty merge = settings->FindProperty("Import|IncludeGrp|MergeMode");
        std::vector<std::string> added;
        for (int i = 3; i < merge.GetEnumCount(); ++i)
            added.push_back(merge.GetEnumValue(i));
        EXPECT_EQ(added, c.added) << c.attributes;
        EXPECT_STREQ(merge.GetEnumValue(0), "Add") << c.attributes;
        EXPECT_EQ(settings->GetEnum("Import|IncludeGrp|MergeMode", -9), 1) << c.attributes;
        settings->Destroy();
    }
}

TEST_F(VykIOSettingsPresetTest, DamagedPresetsChangeOnlyWhatTheyValidlyName)
{
    struct Case
    {
        const char* file;
        bool read;
    };
    const Case cases[] = {
        {"truncated.xml", false},       {"malformed-attribute.xml", false}, {"empty.xml", false},
        {"no-root.xml", false},         {"deep-nesting.xml", false},        {"wrong-types.xml", true},
        {"external-entity.xml", false}, {"missing-file.xml", false},
    };
    for (const Case& c : cases) {
        const auto before = Snapshot(*mSettings, false);
        // A refused preset is refused quietly.
        testing::internal::CaptureStderr();
        EXPECT_EQ(mSettings->ReadXMLFile(DataPath(c.file).c_str()), c.read) << c.file;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.file;
        EXPECT_EQ(Snapshot(*mSettings, false), before) << c.file;
    }
    EXPECT_FALSE(mSettings->ReadXMLFile(nullptr));
    EXPECT_FALSE(mSettings->ReadXMLFile(mTemp.Path().c_str()));
}

// The fixtures double as the fuzz target's seeds: each is read onto a fresh
// full tree, as the fuzz target does.
TEST_F(VykIOSettingsPresetTest, EveryPresetFixtureReadsOntoAFreshTree)
{
    const std::filesystem::path folder = std::filesystem::path(DataPath("")).parent_path();
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        VykIOSettings* settings = VykIOSettings::Create(mManager, "IOSRoot");
        settings->ReadXMLFile(entry.path().c_str());
        settings->Destroy();
        ++files;
    }
    EXPECT_GE(files, 10);
    ASSERT_TRUE(mSettings->ReadXMLFile(DataPath("full-preset.xml").c_str()));
    EXPECT_EQ(mSettings->GetEnum("Import|IncludeGrp|MergeMode", 0), 2);
    EXPECT_EQ(mSettings->GetInt("Import|PlugInGrp|PlugInUIWidth", 0), 640);
    EXPECT_STREQ(mSettings->GetEnumText("Export|AdvOptGrp|Vyk|ExportFileVersion", ""), "VYK201000");
    EXPECT_FALSE(mSettings->GetBool("Export|IncludeGrp|Audio", true));
}

TEST_F(VykIOSettingsPresetTest, OutOfRangeValuesAreClampedOrRefused)
{
    ASSERT_TRUE(mSettings->ReadXMLFile(DataPath("out-of-range.xml").c_str()));
    const VykProperty width = mSettings->FindProperty("Import|PlugInGrp|PlugInUIWidth");
    EXPECT_EQ(mSettings->GetInt("Import|PlugInGrp|PlugInUIWidth", 0), INT_MAX);
    EXPECT_DOUBLE_EQ(width.GetMinLimit(), static_cast<double>(INT_MIN));
    EXPECT_DOUBLE_EQ(width.GetMaxLimit(), static_cast<double>(INT_MAX));
    EXPECT_EQ(mSettings->GetInt("Import|PlugInGrp|PlugInUIHeight", 0), INT_MIN);
    EXPECT_EQ(mSettings->GetEnum("Import|PlugInGrp|UILIndex", -9), 0);
    EXPECT_EQ(mSettings->GetEnum("Import|IncludeGrp|MergeMode", -9), 0);
    EXPECT_EQ(mSettings->FindProperty("Import|IncludeGrp|MergeMode").GetEnumCount(), 3);
}

TEST_F(VykIOSettingsPresetTest, UnknownElementsAreSkippedWithTheirSubtrees)
{
    ASSERT_TRUE(mSettings->ReadXMLFile(DataPath("unknown-nodes.xml").c_str()));
    EXPECT_EQ(mSettings->GetInt("Import|AdvOptGrp|Cache|CacheSize", 0), 8);
    EXPECT_EQ(mSettings->GetInt("Export|AdvOptGrp|Cache|CacheSize", 0), 5);
    // The root has no label list: its label stays.
    EXPECT_STREQ(mSettings->GetLabel(mSettings->GetRootProperty()), "IOSRoot");
}

TEST_F(VykIOSettingsPresetTest, DocumentsPresetsLiveBelowTheDocumentsFolder)
{
    const char* savedXdg = std::getenv("XDG_DOCUMENTS_DIR");
    const std::string xdg = savedXdg ? savedXdg : "";
    const char* savedHome = std::getenv("HOME");
    const std::string home = savedHome ? savedHome : "";

    setenv("XDG_DOCUMENTS_DIR", mTemp.Path().c_str(), 1);
    EXPECT_STREQ(VykIOSettings::GetDocumentsFolder(), mTemp.Path().c_str());
    ASSERT_TRUE(std::filesystem::create_directories(PathOf("presets")));
    EXPECT_FALSE(mSettings->WriteXMLFileToDocuments("/presets", "mine.xml", "Nothing"));
    ASSERT_TRUE(mSettings->WriteXMLFileToDocuments("/presets", "mine.xml", "IOSRoot"));
    EXPECT_TRUE(std::filesystem::exists(mTemp.Path() + "/presets//mine.xml"));
    EXPECT_TRUE(mSettings->ReadXMLFileFromDocuments("/presets", "mine.xml"));
    EXPECT_FALSE(mSettings->ReadXMLFileFromDocuments("/presets", "other.xml"));

    unsetenv("XDG_DOCUMENTS_DIR");
    setenv("HOME", "/home/someone", 1);
    EXPECT_STREQ(VykIOSettings::GetDocumentsFolder(), "/home/someone/Documents");
    unsetenv("HOME");
    EXPECT_STREQ(VykIOSettings::GetDocumentsFolder(), "");
    EXPECT_FALSE(VykIOSettings::RegistryKeyExists("Software"));

    if (savedXdg)
        setenv("XDG_DOCUMENTS_DIR", xdg.c_str(), 1);
    if (savedHome)
        setenv("HOME", home.c_str(), 1);
}

TEST_F(VykIOSettingsPresetTest, PresetsAreSavedThroughTheFileLayer)
{
    // Backslash separators name the file below its folder, and a folder that does
    // not exist fails with nothing on standard error.
    ASSERT_TRUE(std::filesystem::create_directories(PathOf("presets")));
    testing::internal::CaptureStderr();
    EXPECT_TRUE(mSettings->WriteXMLFile((mTemp.Path() + "\\presets\\mine.xml").c_str()));
    EXPECT_FALSE(mSettings->WriteXMLFile(PathOf("missing/mine.xml").c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(mSettings->ReadXMLFile(PathOf("presets/mine.xml").c_str()));
}

TEST_F(VykIOSettingsPresetTest, AFailedSaveNamesTheFileAndTheCauseKeepsTheEarlierFileAndPrintsNothing)
{
    VykIssueLog::Create(mManager, VykString(), VykString());
    ASSERT_TRUE(std::filesystem::create_directories(PathOf("folder.xml")));
    const std::string earlier = MakeFile("limited.xml", "the earlier preset");
    struct Case
    {
        std::string path;
        std::string message; // after the path
        rlim_t sizeLimit;    // 0: none
    };
    std::vector<Case> cases = {
        {PathOf("folder.xml"), ": Is a directory", 0},
        {PathOf("missing/mine.xml"), ": No such file or directory", 0},
        {earlier, ": File too large", 16},
    };
    std::set<std::string> listed = {"folder.xml", "limited.xml"};
    if (std::filesystem::exists("/dev/full")) {
        std::filesystem::create_symlink("/dev/full", PathOf("full.xml"));
        cases.push_back({PathOf("full.xml"), ": No space left on device", 0});
        listed.insert("full.xml");
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        bool saved = true;
        testing::internal::CaptureStderr();
        {
            std::unique_ptr<VykFileSizeLimit> limit;
            if (c.sizeLimit != 0)
                limit = std::make_unique<VykFileSizeLimit>(c.sizeLimit);
            saved = mSettings->WriteXMLFile(c.path.c_str());
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_FALSE(saved);
        const VykStatus& status = mSettings->GetXmlWriteStatus();
        const std::string lead = c.sizeLimit != 0 || c.path == PathOf("full.xml") ? "File not written: "
                                                                                   : "File not created: ";
        EXPECT_EQ(status.GetCode(), 1);
        EXPECT_EQ(std::string(status.GetErrorString()), lead + c.path + c.message);
        VykIssueEntry* entry = mManager->GetUserNotification()->GetEntry(VykIssueLog::eFileNotWritten);
        EXPECT_GE(entry->FindDetail((lead + c.path + c.message).c_str()), 0);
    }
    EXPECT_EQ(ReadAll(earlier), "the earlier preset");
    EXPECT_EQ(VykFolderNames(mTemp.Path()), listed);
    EXPECT_TRUE(mSettings->WriteXMLFile(PathOf("good.xml").c_str()));
    EXPECT_EQ(mSettings->GetXmlWriteStatus().GetCode(), 0);
    VykIssueLog::Destroy(mManager);
}

// An element of count attributes: dt, v and enumItem_0, enumItem_1, ...
std::string MergeModeWith(int count)
{
    std::string element = R"(<MergeMode dt="Enum" v="1")";
    for (int i = 0; i + 2 < count; ++i)
        element += " enumItem_" + std::to_string(i) + "=\"I" + std::to_string(i) + "\"";
    return element + "/>";
}

std::string Preset(const std::string& element, const std::string& doctype = "")
{
    return doctype + "<IOSRoot><Import><IncludeGrp>" + element + "</IncludeGrp></Import></IOSRoot>";
}

// The bytes of ASCII text in UTF-16 with its byte order mark, little end first.
std::string Utf16(const std::string& text)
{
    std::string bytes = "\xFF\xFE";
    for (char c : text) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

// libxml2 parses one element in time quadratic in its attributes: a preset
// that may hold more on one element than a preset holds is refused before
// the parse, quietly and leaving the tree as it was.
TEST_F(VykIOSettingsPresetTest, APresetWithMoreAttributesOnOneElementThanAPresetHoldsIsRefused)
{
    const int most = static_cast<int>(VykIOSettings::kMaxXmlAttributes);
    std::string defaults = "<!DOCTYPE IOSRoot [<!ATTLIST MergeMode";
    for (int i = 0; i <= most; ++i)
        defaults += " d" + std::to_string(i) + " CDATA 'x'";
    defaults += ">]>";
    const struct
    {
        const char* what;
        std::string bytes;
        bool read;
    } kCases[] = {
        {"as many as a preset holds", Preset(MergeModeWith(most)), true},
        {"one more", Preset(MergeModeWith(most + 1)), false},
        {"64000 on one element", Preset(MergeModeWith(64000)), false},
        {"64000 in UTF-16", Utf16(Preset(MergeModeWith(64000))), false},
        {"a DTD declaring more for one element", Preset("<MergeMode/>", defaults), false},
        {"in an encoding that may hide a tag", "<?xml version='1.0' encoding='UTF-7'?>" + Preset("<MergeMode/>"),
         false},
    };
    for (const auto& c : kCases) {
        const std::string path = MakeFile("many.xml", c.bytes);
        VykIOSettings* settings = VykIOSettings::Create(mManager, "IOSRoot");
        const auto before = Snapshot(*settings, false);
        EXPECT_EQ(settings->ReadXMLFile(path.c_str()), c.read) << c.what;
        if (!c.read)
            EXPECT_EQ(Snapshot(*settings, false), before) << c.what;
        else
            EXPECT_STREQ(settings->FindProperty("Import|IncludeGrp|MergeMode").GetEnumValue(3), "I0") << c.what;
        settings->Destroy();
    }
}

TEST_F(VykIOSettingsPresetTest, ANodeWithMoreAttributesThanAPresetHoldsIsNotSaved)
{
    // The enumeration's element holds seven attributes besides its items.
    const std::string path = PathOf("items.xml");
    VykProperty merge = mSettings->FindProperty("Import|IncludeGrp|MergeMode");
    const int most = static_cast<int>(VykIOSettings::kMaxXmlAttributes);
    while (merge.GetEnumCount() + 7 < most)
        merge.AddEnumValue(("Item" + std::to_string(merge.GetEnumCount())).c_str());
    ASSERT_TRUE(mSettings->WriteXMLFile(path.c_str()));
    VykIOSettings* fresh = VykIOSettings::Create(mManager, "IOSRoot");
    ASSERT_TRUE(fresh->ReadXMLFile(path.c_str()));
    EXPECT_EQ(fresh->FindProperty("Import|IncludeGrp|MergeMode").GetEnumCount(), merge.GetEnumCount());
    merge.AddEnumValue("OneMore");
    EXPECT_FALSE(mSettings->WriteXMLFile(PathOf("more.xml").c_str()));
    EXPECT_FALSE(std::filesystem::exists(PathOf("more.xml")));
}

TEST(VykIOSettingsXmlHelperTest, HelpersRefuseBlankNamesAndCompareNamesExactly)
{
    xmlDoc* document = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    xmlNode* root = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("Root"));
    xmlDocSetRootElement(document, root);
    EXPECT_EQ(VykIOSettings::AddXmlChild(root, "two words", "x"), nullptr);
    EXPECT_EQ(VykIOSettings::SetXmlAttribute(root, "two words", "x"), nullptr);
    EXPECT_EQ(VykIOSettings::AddXmlChild(nullptr, "Child", "x"), nullptr);
    EXPECT_EQ(VykIOSettings::SetXmlAttribute(root, nullptr, "x"), nullptr);
    xmlNode* child = VykIOSettings::AddXmlChild(root, "Child", "a & b");
    ASSERT_NE(child, nullptr);
    EXPECT_NE(VykIOSettings::SetXmlAttribute(child, "name", "value"), nullptr);
    EXPECT_EQ(VykIOSettings::FindXmlChild(root, "Child"), child);
    EXPECT_EQ(VykIOSettings::FindXmlChild(root, "child"), nullptr);
    EXPECT_EQ(VykIOSettings::FindXmlChild(nullptr, "Child"), nullptr);
    char* text = VykIOSettings::GetXmlText(child);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "a & b");
    VykFree(text);
    EXPECT_EQ(VykIOSettings::GetXmlText(root), nullptr);
    char* value = VykIOSettings::GetXmlAttribute(child, "name");
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, "value");
    VykFree(value);
    EXPECT_EQ(VykIOSettings::GetXmlAttribute(child, "absent"), nullptr);
    EXPECT_EQ(VykIOSettings::GetXmlAttribute(nullptr, "name"), nullptr);
    xmlFreeDoc(document);
}

} // namespace vyk_io_settings_preset_test
