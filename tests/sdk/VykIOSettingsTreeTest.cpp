#include "vyksdk/io/VykIOSettings.h"

#include "vyksdk/formats/3ds/Vyk3dsFormat.h"
#include "vyksdk/formats/dxf/VykDxfFormat.h"
#include "vyksdk/formats/motion/VykMotionFormat.h"
#include "vyksdk/formats/obj/VykObjFormat.h"
#include "vyksdk/formats/vyk/VykNativeFormat.h"
#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/kernel/VykManager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace vyk_io_settings_tree_test {

// One node as the option tables describe it: its path, label, data type,
// default ("-" for none), the letters shown/saved/enabled, further flags
// (G group, X "UIX", P "UIP", B "UIBG", T top group 0x80000, S 0x200000,
// L limits 0.0 and 1.0, H hidden after it is added) and its items.
struct Node
{
    const char* path;
    const char* label;
    const char* type;
    const char* value;
    const char* ui;
    const char* flags;
    const char* items;
};

const Node kStandardNodes[] = {
    {"Import", "Import", "KString", "-", "yyy", "G T", ""},
    {"Import|FirstTimeRunNotice", "Welcome!", "KString", "-", "yny", "G X", ""},
    {"Import|FirstTimeRunNotice|FirstTimeRunNotice", "FirstTimeRunNotice", "Warning", "*** Welcome! ***", "yyy", "", ""},
    {"Import|PlugInGrp", "Plugin Information", "KString", "-", "nyy", "G", ""},
    {"Import|PresetsGrp", "Presets", "KString", "-", "yyy", "G P", ""},
    {"Import|PresetsGrp|Presets", "Current Preset", "Presets", "-", "yyy", "", ""},
    {"Import|StatisticsGrp", "Statistics", "KString", "-", "yyy", "G X", ""},
    {"Import|StatisticsGrp|Statistics", "Statistics", "Statistics", "-", "yyy", "", ""},
    {"Import|IncludeGrp", "Include", "KString", "-", "yyy", "G X", ""},
    {"Import|IncludeGrp|MergeMode", "File content", "Enum", "1", "yyy", "", "Add;Add and update animation;Update animation"},
    {"Import|IncludeGrp|MergeModeDescription", "MergeModeDescription", "TextLine", "---", "yny", "", ""},
    {"Import|IncludeGrp|OneClickMerge", "One Click Merge", "Bool", "false", "nny", "", ""},
    {"Import|IncludeGrp|OneClickMergeTexture", "One Click Merge for Texture only", "Bool", "false", "nny", "", ""},
    {"Import|IncludeGrp|Geometry", "Geometry", "KString", "-", "yyy", "G", ""},
    {"Import|IncludeGrp|Animation", "Animation", "Bool", "true", "yyy", "B", ""},
    {"Import|IncludeGrp|Animation|ExtraGrp", "Extra Options", "KString", "-", "yyy", "G", ""},
    {"Import|IncludeGrp|CameraGrp", "Cameras", "KString", "-", "yyy", "G", ""},
    {"Import|IncludeGrp|LightGrp", "Lights", "KString", "-", "yyy", "G", ""},
    {"Import|IncludeGrp|Audio", "Audio", "Bool", "true", "yyy", "B", ""},
    {"Import|IncludeGrp|EmbedTexture", "Embed Media", "KString", "-", "nny", "G", ""},
    {"Import|IncludeGrp|EmbedTexture|ExtractFolder", "Extract Folder", "KString", "", "yyy", "", ""},
    {"Import|IncludeGrp|Animation|Deformation", "Deformations", "Bool", "true", "yyy", "B", ""},
    {"Import|AdvOptGrp", "Advanced Options", "KString", "-", "yyy", "G", ""},
    {"Import|VYKExtentionsSDK", "VYK Extensions SDK", "KString", "-", "nyy", "G", ""},
    {"Import|VYKExtentionsSDK|VYKExtentionsSDKWarning", "VYK Extensions SDK Warning", "Warning", "Add your custom properties here.", "yyy", "", ""},
    {"Import|AdvOptGrp|UnitsGrp", "Units", "KString", "-", "yyy", "G", ""},
    {"Import|AdvOptGrp|AxisConvGrp", "Axis Conversion", "KString", "-", "nny", "G", ""},
    {"Import|AdvOptGrp|UI", "UI", "KString", "-", "yyy", "G", ""},
    {"Import|AdvOptGrp|Cache", "Cache", "KString", "-", "nny", "G", ""},
    {"Export", "Export", "KString", "-", "yyy", "G T", ""},
    {"Export|FirstTimeRunNotice", "Welcome!", "KString", "-", "yny", "G X", ""},
    {"Export|FirstTimeRunNotice|FirstTimeRunNotice", "FirstTimeRunNotice", "Warning", "*** Welcome! ***", "yyy", "", ""},
    {"Export|PlugInGrp", "Plugin Information", "KString", "-", "nyy", "G", ""},
    {"Export|PresetsGrp", "Presets", "KString", "-", "yyy", "G P", ""},
    {"Export|PresetsGrp|Presets", "Current Preset", "Presets", "-", "yyy", "", ""},
    {"Export|StatisticsGrp", "Statistics", "KString", "-", "nyy", "G X", ""},
    {"Export|StatisticsGrp|Statistics", "Statistics", "Statistics", "-", "yyy", "", ""},
    {"Export|IncludeGrp", "Include", "KString", "-", "yyy", "G X", ""},
    {"Export|IncludeGrp|Geometry", "Geometry", "KString", "-", "yyy", "G", ""},
    {"Export|IncludeGrp|Animation", "Animation", "Bool", "true", "yyy", "B", ""},
    {"Export|IncludeGrp|Animation|ExtraGrp", "Extra Options", "KString", "-", "yyy", "G", ""},
    {"Export|IncludeGrp|CameraGrp", "Cameras", "KString", "-", "yyy", "G", ""},
    {"Export|IncludeGrp|LightGrp", "Lights", "KString", "-", "yyy", "G", ""},
    {"Export|IncludeGrp|Audio", "Audio", "Bool", "true", "yyy", "B", ""},
    {"Export|IncludeGrp|EmbedTextureGrp", "Embed Media", "KString", "-", "yyy", "G", ""},
    {"Export|IncludeGrp|Animation|BakeComplexAnimation", "Bake Animation", "Bool", "false", "yyy", "B", ""},
    {"Export|AdvOptGrp", "Advanced Options", "KString", "-", "yyy", "G", ""},
    {"Export|VYKExtentionsSDK", "VYK Extensions SDK", "KString", "-", "nyy", "G", ""},
    {"Export|VYKExtentionsSDK|VYKExtentionsSDKWarning", "VYK Extensions SDK Warning", "Warning", "Add your custom properties here.", "yyy", "", ""},
    {"Export|AdvOptGrp|UnitsGrp", "Units", "KString", "-", "yyy", "G", ""},
    {"Export|AdvOptGrp|AxisConvGrp", "Axis Conversion", "KString", "-", "yyy", "G", ""},
    {"Export|AdvOptGrp|UI", "UI", "KString", "-", "yyy", "G", ""},
    {"Export|IncludeGrp|Animation|Deformation", "Deformations", "Bool", "true", "yyy", "B", ""},
    {"Export|AdvOptGrp|Cache", "Cache", "KString", "-", "nny", "G", ""},
    {"Import|PlugInGrp|PlugInUIWidth", "Plugin UI Width", "Integer", "500", "nyy", "", ""},
    {"Import|PlugInGrp|PlugInUIHeight", "Plugin UI Height", "Integer", "500", "nyy", "", ""},
    {"Import|PlugInGrp|PlugInUIXpos", "Plugin UI X Position", "Integer", "100", "nyy", "", ""},
    {"Import|PlugInGrp|PlugInUIYpos", "Plugin UI Y Position", "Integer", "100", "nyy", "", ""},
    {"Import|PlugInGrp|PresetSelected", "Preset Selected", "KString", "", "nyy", "", ""},
    {"Import|PlugInGrp|UILIndex", "UI language", "Enum", "0", "nyy", "", "ENU;DEU;FRA;JPN;KOR;CHS;PTB"},
    {"Import|PlugInGrp|PluginProductFamily", "Plugin product family", "KString", "", "yyy", "", ""},
    {"Import|AdvOptGrp|UnitsGrp|ScaleConversion", "Use Scale Conversion", "Bool", "true", "nny", "", ""},
    {"Import|AdvOptGrp|UnitsGrp|TotalUnitsScale", "Total Units Scale", "TextLine", "-", "yyy", "", ""},
    {"Import|AdvOptGrp|UnitsGrp|DynamicScaleConversion", "Automatic", "Bool", "true", "yyy", "S", ""},
    {"Import|AdvOptGrp|UnitsGrp|UnitsSelector", "File units converted to", "Enum", "0", "yyn", "", "Millimeters;Centimeters;Decimeters;Meters;Kilometers;Inches;Feet;Yards;Miles"},
    {"Import|AdvOptGrp|UnitsGrp|MasterScale", "Additional Scale Factor", "Number", "1.0", "nny", "", ""},
    {"Import|AdvOptGrp|UnitsGrp|UnitsScale", "Units Conversion Factor", "Number", "1.0", "nny", "", ""},
    {"Import|IncludeGrp|Animation|SamplingPanel", "Sampling Rate", "KString", "-", "nny", "G", ""},
    {"Import|IncludeGrp|Animation|SamplingPanel|SamplingRateSelector", "Use sampling rate from", "Enum", "0", "yyy", "", "Scene;File;Custom"},
    {"Import|IncludeGrp|Animation|SamplingPanel|CurveFilterSamplingRate", "Convert Animation Curves At: (fps)", "Number", "30.0", "yyy", "", ""},
    {"Import|IncludeGrp|Animation|CurveFilter", "Curve Filters", "Bool", "false", "nyy", "B", ""},
    {"Import|IncludeGrp|Animation|ExtraGrp|Take", "Animation Take", "Enum", "-1", "yyy", "", ""},
    {"Import|IncludeGrp|Animation|ExtraGrp|KeepFrameRate", "Keep file frame", "Bool", "false", "nny", "", ""},
    {"Import|IncludeGrp|Animation|ExtraGrp|TimeLine", "Fill Timeline", "Bool", "false", "yyy", "", ""},
    {"Import|IncludeGrp|Animation|ExtraGrp|TimeLineSpan", "Fill Timeline Span", "Bool", "false", "nny", "", ""},
    {"Import|IncludeGrp|Animation|ExtraGrp|BakeAnimationLayers", "Bake Animation Layers", "Bool", "true", "yyy", "", ""},
    {"Import|IncludeGrp|Animation|ExtraGrp|Markers", "Optical Markers", "Bool", "false", "yyy", "", ""},
    {"Import|IncludeGrp|CameraGrp|Camera", "Cameras", "Bool", "true", "yyy", "", ""},
    {"Import|IncludeGrp|LightGrp|Light", "Lights", "Bool", "true", "yyy", "", ""},
    {"Import|AdvOptGrp|UI|ShowWarningsManager", "Show Warning Manager", "Bool", "true", "yyy", "", ""},
    {"Import|AdvOptGrp|UI|GenerateLogData", "Generate Log Data", "Bool", "true", "yyy", "", ""},
    {"Import|AdvOptGrp|UI|PluginVersionsURL", "Plugin Versions URL", "KString", "", "nyy", "", ""},
    {"Import|AdvOptGrp|UI|ShowUIMode", "Show UI", "Bool", "true", "nny", "", ""},
    {"Import|IncludeGrp|Animation|Deformation|Skins", "Skins", "Bool", "true", "yyy", "", ""},
    {"Import|IncludeGrp|Animation|Deformation|UseMatrixFromPose", "Use Matrix From Pose", "Bool", "false", "nny", "", ""},
    {"Import|AdvOptGrp|AxisConvGrp|AxisConversion", "Axis Conversion", "Bool", "true", "yyy", "", ""},
    {"Import|AdvOptGrp|AxisConvGrp|AutoAxis", "Auto Axis Conversion", "Bool", "true", "nny", "", ""},
    {"Import|AdvOptGrp|Cache|CacheSize", "Cache size", "Integer", "8", "nny", "", ""},
    {"Export|PlugInGrp|PlugInUIWidth", "Plugin UI Width", "Integer", "500", "nyy", "", ""},
    {"Export|PlugInGrp|PlugInUIHeight", "Plugin UI Height", "Integer", "500", "nyy", "", ""},
    {"Export|PlugInGrp|PlugInUIXpos", "Plugin UI X Position", "Integer", "100", "nyy", "", ""},
    {"Export|PlugInGrp|PlugInUIYpos", "Plugin UI Y Position", "Integer", "100", "nyy", "", ""},
    {"Export|PlugInGrp|UILIndex", "UI language", "Enum", "0", "nyy", "", "ENU;DEU;FRA;JPN;KOR;CHS;PTB"},
    {"Export|PlugInGrp|PluginProductFamily", "Plugin product family", "KString", "", "yyy", "", ""},
    {"Export|PlugInGrp|PresetSelected", "Preset Selected", "KString", "", "nyy", "", ""},
    {"Export|PlugInGrp|UseTmpFilePeripheral", "Use Offload Peripheral", "Bool", "false", "nny", "", ""},
    {"Export|AdvOptGrp|UnitsGrp|TotalUnitsScale", "Total Units Scale", "TextLine", "-", "yyy", "", ""},
    {"Export|AdvOptGrp|UnitsGrp|DynamicScaleConversion", "Automatic", "Bool", "true", "yyy", "S", ""},
    {"Export|AdvOptGrp|UnitsGrp|UnitsSelector", "Scene units converted to", "Enum", "0", "yyn", "", ""},
    {"Export|AdvOptGrp|UnitsGrp|UnitsScale", "Unit Scale Factor", "Number", "1.0", "nny", "", ""},
    {"Export|AdvOptGrp|UnitsGrp|MasterScale", "Additional Scale Factor", "Number", "1.0", "nny", "", ""},
    {"Export|IncludeGrp|Animation|BakeComplexAnimation|BakeFrameStart", "Start", "Integer", "1", "yyy", "", ""},
    {"Export|IncludeGrp|Animation|BakeComplexAnimation|BakeFrameEnd", "End", "Integer", "200", "yyy", "", ""},
    {"Export|IncludeGrp|Animation|BakeComplexAnimation|BakeFrameStep", "Step", "Integer", "1", "yyy", "", ""},
    {"Export|IncludeGrp|Animation|BakeComplexAnimation|ResampleAnimationCurves", "Resample All", "Bool", "false", "yyy", "", ""},
    {"Export|IncludeGrp|Animation|BakeComplexAnimation|BakeFrameStartNoReset", "Bake Frame Start No Reset", "Bool", "false", "nny", "", ""},
    {"Export|IncludeGrp|Animation|BakeComplexAnimation|BakeFrameEndNoReset", "Bake Frame End No Reset", "Bool", "false", "nny", "", ""},
    {"Export|IncludeGrp|Animation|BakeComplexAnimation|BakeFrameStepNoReset", "Bake Frame Step No Reset", "Bool", "false", "nny", "", ""},
    {"Export|IncludeGrp|Animation|CurveFilter", "Curve Filters", "Bool", "false", "yyy", "B", ""},
    {"Export|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed", "Constant Key Reducer", "Bool", "false", "yyy", "B", ""},
    {"Export|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|CurveFilterSamplingRate", "Resampling Rate (fps)", "Number", "30.0", "nny", "", ""},
    {"Export|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|CurveFilterCstKeyRedTPrec", "Translation Precision", "Number", "0.00009", "yyy", "L", ""},
    {"Export|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|CurveFilterCstKeyRedRPrec", "Rotation Precision", "Number", "0.009", "yyy", "L", ""},
    {"Export|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|CurveFilterCstKeyRedSPrec", "Scaling Precision", "Number", "0.004", "yyy", "L", ""},
    {"Export|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|CurveFilterCstKeyRedOPrec", "Other Precision", "Number", "0.009", "yyy", "L", ""},
    {"Export|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|AutoTangentsOnly", "Auto tangents only", "Bool", "true", "yyy", "", ""},
    {"Export|IncludeGrp|Animation|ExtraGrp|UseSceneName", "Use scene name", "Bool", "false", "yyy", "", ""},
    {"Export|IncludeGrp|Animation|ExtraGrp|RemoveSingleKey", "Remove single key", "Bool", "false", "yyy", "", ""},
    {"Export|IncludeGrp|BindPose", "Bind Pose", "Bool", "true", "nyy", "", ""},
    {"Export|IncludeGrp|PivotToNulls", "Pivot To Null", "Bool", "false", "nyy", "", ""},
    {"Export|IncludeGrp|EmbedTextureGrp|EmbedTexture", "Embed Media", "Bool", "false", "yyy", "", ""},
    {"Export|IncludeGrp|CameraGrp|Camera", "Cameras", "Bool", "true", "yyy", "", ""},
    {"Export|IncludeGrp|LightGrp|Light", "Lights", "Bool", "true", "yyy", "", ""},
    {"Export|IncludeGrp|Animation|Deformation|Skins", "Skins", "Bool", "true", "yyy", "", ""},
    {"Export|AdvOptGrp|UI|ShowWarningsManager", "Show Warning Manager", "Bool", "true", "yyy", "", ""},
    {"Export|AdvOptGrp|UI|GenerateLogData", "Generate Log Data", "Bool", "true", "yyy", "", ""},
    {"Export|AdvOptGrp|UI|PluginVersionsURL", "Plugin Versions URL", "KString", "", "nyy", "", ""},
    {"Export|AdvOptGrp|UI|ShowUIMode", "Show UI", "Bool", "true", "nny", "", ""},
    {"Export|AdvOptGrp|Cache|CacheSize", "Cache size", "Integer", "8", "nny", "", ""},
    {"Import|AdvOptGrp|FileFormat", "File Format", "KString", "-", "nyy", "G", ""},
    {"Export|AdvOptGrp|FileFormat", "File Format", "KString", "-", "nyy", "G", ""},
};

uint32_t ExpectedFlags(const Node& node)
{
    uint32_t flags = 0;
    if (node.ui[0] == 'n')
        flags |= eVykIOSHidden;
    if (node.ui[1] == 'n')
        flags |= eVykIOSNotSaved;
    if (node.ui[2] == 'n')
        flags |= eVykIOSDisabled;
    for (const char* c = node.flags; *c; ++c) {
        switch (*c) {
        case 'G': flags |= eVykIOSGroup; break;
        case 'X': flags |= eVykIOSExpanded; break;
        case 'P': flags |= eVykIOSPresetsGroup; break;
        case 'B': flags |= eVykIOSBoolGroup; break;
        case 'T': flags |= eVykIOSTopGroup; break;
        case 'S': flags |= eVykIOSScaleHint; break;
        case 'H': flags |= eVykIOSHidden; break;
        default: break;
        }
    }
    return flags;
}

constexpr uint32_t kUIFlags = eVykIOSNotSaved | eVykIOSDisabled | eVykIOSGroup | eVykIOSBoolGroup | eVykIOSExpanded |
                              eVykIOSTopGroup | eVykIOSPresetsGroup | eVykIOSScaleHint | eVykIOSHidden;

std::string Items(const VykProperty& node)
{
    std::string items;
    for (int i = 0; i < node.GetEnumCount(); ++i) {
        if (i > 0)
            items += ';';
        items += node.GetEnumValue(i);
    }
    return items;
}

void ExpectNode(const VykIOSettings& settings, const Node& expected)
{
    SCOPED_TRACE(expected.path);
    const VykProperty node = settings.FindProperty(expected.path);
    ASSERT_TRUE(node.IsValid());
    EXPECT_STREQ(node.GetLabel(), expected.label);
    ASSERT_NE(VykIOSettings::GetLabelList(node), nullptr);
    EXPECT_STREQ(VykIOSettings::GetLabelList(node)->texts[0], expected.label);
    EXPECT_STREQ(node.GetPropertyDataType().GetName(), expected.type);
    EXPECT_EQ(node.GetFlags() & kUIFlags, ExpectedFlags(expected));
    EXPECT_EQ(Items(node), expected.items);
    if (std::strchr(expected.flags, 'L')) {
        EXPECT_DOUBLE_EQ(node.GetMinLimit(), 0.0);
        EXPECT_DOUBLE_EQ(node.GetMaxLimit(), 1.0);
    }
    if (std::strcmp(expected.value, "-") == 0)
        return;
    const std::string type = expected.type;
    if (type == "Bool")
        EXPECT_EQ(settings.GetBool(expected.path, false), std::strcmp(expected.value, "true") == 0);
    else if (type == "Integer")
        EXPECT_EQ(settings.GetInt(expected.path, -999), std::atoi(expected.value));
    else if (type == "Number")
        EXPECT_DOUBLE_EQ(settings.GetDouble(expected.path, -999.0), std::strtod(expected.value, nullptr));
    else if (type == "Time")
        EXPECT_EQ(settings.GetTime(expected.path, VykTime(-1)), VykTime(std::atoll(expected.value)));
    else if (type == "Enum" || type == "Alias")
        EXPECT_EQ(settings.GetEnum(expected.path, -999), std::atoi(expected.value));
    else
        EXPECT_STREQ(settings.GetString(expected.path, "none"), expected.value);
}

// The children of each parent appear in table order (other children, such as
// the format groups, may stand between them).
void ExpectChildOrder(const VykIOSettings& settings, const Node* nodes, size_t count)
{
    std::vector<std::string> parents;
    for (size_t i = 0; i < count; ++i) {
        const std::string path = nodes[i].path;
        const size_t cut = path.rfind('|');
        const std::string parent = cut == std::string::npos ? "IOSRoot" : path.substr(0, cut);
        bool seen = false;
        for (const std::string& p : parents)
            seen = seen || p == parent;
        if (!seen)
            parents.push_back(parent);
    }
    for (const std::string& parent : parents) {
        std::vector<std::string> expected;
        for (size_t i = 0; i < count; ++i) {
            const std::string path = nodes[i].path;
            const size_t cut = path.rfind('|');
            if ((cut == std::string::npos ? "IOSRoot" : path.substr(0, cut)) == parent)
                expected.push_back(cut == std::string::npos ? path : path.substr(cut + 1));
        }
        std::vector<std::string> actual;
        for (VykProperty child = settings.FindProperty(parent.c_str()).GetChild(); child.IsValid();
             child = child.GetSibling()) {
            for (const std::string& name : expected) {
                if (name == child.GetName())
                    actual.push_back(name);
            }
        }
        EXPECT_EQ(actual, expected) << parent;
    }
}

class VykIOSettingsTreeTest : public ::testing::Test
{
protected:
    void SetUp() override { mManager = VykManager::Create(); }
    void TearDown() override { mManager->Destroy(); }

    VykManager* mManager = nullptr;
};

TEST_F(VykIOSettingsTreeTest, EveryStandardNodeHasItsLabelTypeDefaultFlagsAndItems)
{
    VykIOSettings* settings = VykIOSettings::Create(mManager, "IOSRoot");
    ASSERT_NE(settings, nullptr);
    for (const Node& node : kStandardNodes)
        ExpectNode(*settings, node);
    ExpectChildOrder(*settings, kStandardNodes, std::size(kStandardNodes));
}

TEST_F(VykIOSettingsTreeTest, StandardOptionsAnswerTheirDocumentedReads)
{
    VykIOSettings* settings = VykIOSettings::Create(mManager, "IOSRoot");
    EXPECT_EQ(settings->GetInt("Import|AdvOptGrp|Cache|CacheSize", 0), 8);
    EXPECT_EQ(settings->GetInt("Export|AdvOptGrp|Cache|CacheSize", 0), 8);
    EXPECT_DOUBLE_EQ(settings->GetDouble("Import|AdvOptGrp|UnitsGrp|UnitsScale", 0.0), 1.0);
    EXPECT_STREQ(settings->GetEnumText("Import|IncludeGrp|MergeMode", ""), "Add and update animation");
    EXPECT_EQ(settings->GetEnum("Import|IncludeGrp|Animation|ExtraGrp|Take", 0), -1);
    EXPECT_STREQ(settings->GetEnumText("Import|IncludeGrp|Animation|ExtraGrp|Take", "none"), "none");
    EXPECT_EQ(settings->FindProperty("Import|AdvOptGrp|UnitsGrp|UnitsSelector").GetEnumCount(), 9);
    EXPECT_EQ(settings->FindProperty("Export|AdvOptGrp|UnitsGrp|UnitsSelector").GetEnumCount(), 0);
    EXPECT_STREQ(settings->GetString("Import|AdvOptGrp|UI|PluginVersionsURL", "none"), "");
    // The import side has no precision options: reads fall back to the caller's default.
    EXPECT_DOUBLE_EQ(settings->GetDouble(
                         "Import|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|CurveFilterCstKeyRedTPrec",
                         0.5),
                     0.5);
    EXPECT_TRUE(settings->FindProperty("Export|StatisticsGrp").GetFlag(eVykIOSHidden));
}

TEST_F(VykIOSettingsTreeTest, AddingTheStandardGroupsAgainKeepsOneNodePerPath)
{
    VykIOSettings* settings = VykIOSettings::Create(mManager, "IOSRoot");
    const int count = settings->GetPropertyCount();
    settings->SetInt("Import|AdvOptGrp|Cache|CacheSize", 3);
    mManager->FillIOSettings(settings, true);
    mManager->FillIOSettings(settings, false);
    EXPECT_EQ(settings->GetPropertyCount(), count);
    EXPECT_EQ(settings->GetInt("Import|AdvOptGrp|Cache|CacheSize", 0), 8);
    EXPECT_EQ(settings->FindProperty("Import|IncludeGrp|MergeMode").GetEnumCount(), 3);
}


// Nodes of the format groups, from the format option tables.
const Node kFormatNodes[] = {
    {"Import|AdvOptGrp|FileFormat|Vyk", "Vyk", "KString", "-", "yyy", "G", ""},
    {"Import|AdvOptGrp|FileFormat|Vyk|Current_Take_Name", "Current Take Name", "KString", "", "nny", "", ""},
    {"Import|AdvOptGrp|FileFormat|Vyk|Model", "Model", "Bool", "true", "nny", "", ""},
    {"Import|AdvOptGrp|FileFormat|Vyk|Texture", "Texture", "Bool", "true", "nny", "", ""},
    {"Import|AdvOptGrp|FileFormat|Vyk|Material", "Material", "Bool", "true", "nny", "", ""},
    {"Import|AdvOptGrp|FileFormat|Vyk|Link", "Link", "Bool", "true", "nny", "", ""},
    {"Import|AdvOptGrp|FileFormat|Vyk|Shape", "Shape", "Bool", "true", "nny", "", ""},
    {"Import|AdvOptGrp|FileFormat|Vyk|Gobo", "Gobo", "Bool", "true", "nny", "", ""},
    {"Import|AdvOptGrp|FileFormat|Vyk|Audio", "Audio", "Bool", "true", "nny", "", ""},
    {"Import|AdvOptGrp|FileFormat|Vyk|Animation", "Animation", "Bool", "true", "nny", "", ""},
    {"Import|AdvOptGrp|FileFormat|Vyk|Character", "Character", "Bool", "true", "nny", "", ""},
    {"Import|AdvOptGrp|FileFormat|Vyk|Global_Settings", "Global Settings", "Bool", "true", "nny", "", ""},
    {"Import|AdvOptGrp|FileFormat|Vyk|Pivot", "Pivot", "Bool", "true", "nny", "", ""},
    {"Import|AdvOptGrp|FileFormat|Vyk|Merge_Layer_and_Timewarp", "Merge Layer and Timewarp", "Bool", "false", "nny",
     "", ""},
    {"Import|AdvOptGrp|FileFormat|Vyk|Template", "Template", "Bool", "false", "nny", "", ""},
    {"Import|AdvOptGrp|FileFormat|Vyk|Constraint", "Constraint", "Bool", "true", "nny", "", ""},
    {"Import|AdvOptGrp|FileFormat|Vyk|ExtractEmbeddedData", "ExtractEmbeddedData", "Bool", "true", "nny", "", ""},
    {"Import|AdvOptGrp|FileFormat|Vyk|Password_Enable", "Password Enable", "Bool", "false", "nny", "", ""},
    {"Import|AdvOptGrp|FileFormat|Vyk|Password", "Password", "KString", "", "nny", "", ""},
    {"Import|AdvOptGrp|FileFormat|Vyk|Model_Count", "Model Count", "Integer", "0", "nny", "", ""},
    {"Import|AdvOptGrp|FileFormat|Vyk|Device_Count", "Device Count", "Integer", "0", "nny", "", ""},
    {"Import|AdvOptGrp|FileFormat|Vyk|Character_Count", "Character Count", "Integer", "0", "nny", "", ""},
    {"Import|AdvOptGrp|FileFormat|Vyk|Actor_Count", "Actor Count", "Integer", "0", "nny", "", ""},
    {"Import|AdvOptGrp|FileFormat|Vyk|Constraint_Count", "Constraint Count", "Integer", "0", "nny", "", ""},
    {"Import|AdvOptGrp|FileFormat|Vyk|Media_Count", "Media Count", "Integer", "0", "nny", "", ""},
    {"Import|AdvOptGrp|FileFormat|Vyk|RelaxedVykCheck", "RelaxedVykCheck", "Bool", "false", "nny", "", ""},
    {"Import|AdvOptGrp|FileFormat|Vyk|KeepProducerCamSrcObj", "KeepProducerCamSrcObj", "Bool", "false", "nny", "", ""},
    {"Export|AdvOptGrp|Vyk", "VYK File Format", "KString", "-", "yyy", "G", ""},
    {"Export|AdvOptGrp|Vyk|AsciiVyk", "Type", "Enum", "0", "yyy", "", "Binary;ASCII"},
    {"Export|AdvOptGrp|Vyk|ExportFileVersion", "Version", "Alias", "0", "yyy", "",
     "VYK202000;VYK201900;VYK201800;VYK201600;VYK201400;VYK201300;VYK201200;VYK201100;VYK201000;VYK200900;"
     "VYK200611"},
    {"Export|AdvOptGrp|Vyk|VersionsUIAlias", "Labels", "Enum", "0", "nny", "",
     "VYK 2020;VYK 2019;VYK 2018;VYK 2016/2017;VYK 2014/2015;VYK 2013;VYK 2012;VYK 2011;VYK 2010;VYK 2009;VYK 2006"},
    {"Export|AdvOptGrp|Vyk|VersionsCompDescriptions", "Desc", "Enum", "0", "nny", "",
     "Compatible with Quorvane 2020 applications/VYK plug-ins;Compatible with Quorvane 2019 applications/VYK plug-ins;"
     "Compatible with Quorvane 2018 applications/VYK plug-ins;"
     "Compatible with Quorvane 2016/2017 applications/VYK plug-ins;"
     "Compatible with Quorvane 2014/2015 applications/VYK plug-ins;Compatible with Quorvane 2013 applications/VYK plug-ins;"
     "Compatible with Quorvane 2012 applications/VYK plug-ins;Compatible with Quorvane 2011 applications/VYK plug-ins;"
     "Compatible with Quorvane 2010 applications/VYK plug-ins and Cinemorph 2009;"
     "Compatible with Quorvane 2009 applications/VYK plug-ins;"
     "Compatible with Quorvane 2006 VYK plug-ins and Cinemorph 7.5, 7.0 and 6.0"},
    {"Export|AdvOptGrp|Vyk|Model", "Model", "Bool", "true", "nny", "", ""},
    {"Export|AdvOptGrp|Vyk|Texture", "Texture", "Bool", "true", "nny", "", ""},
    {"Export|AdvOptGrp|Vyk|Material", "Material", "Bool", "true", "nny", "", ""},
    {"Export|AdvOptGrp|Vyk|Shape", "Shape", "Bool", "true", "nny", "", ""},
    {"Export|AdvOptGrp|Vyk|Gobo", "Gobo", "Bool", "true", "nny", "", ""},
    {"Export|AdvOptGrp|Vyk|Audio", "Audio", "Bool", "true", "nny", "", ""},
    {"Export|AdvOptGrp|Vyk|Animation", "Animation", "Bool", "true", "nny", "", ""},
    {"Export|AdvOptGrp|Vyk|Character", "Character", "Bool", "true", "nny", "", ""},
    {"Export|AdvOptGrp|Vyk|Global_Settings", "Global settings", "Bool", "true", "nny", "", ""},
    {"Export|AdvOptGrp|Vyk|Pivot", "Pivot", "Bool", "true", "nny", "", ""},
    {"Export|AdvOptGrp|Vyk|Template", "Template", "Bool", "false", "nny", "", ""},
    {"Export|AdvOptGrp|Vyk|Constraint", "Constraint", "Bool", "true", "nny", "", ""},
    {"Export|AdvOptGrp|Vyk|EMBEDDED", "Embedded", "Bool", "false", "nny", "", ""},
    {"Export|AdvOptGrp|Vyk|Password_Enable", "Password Enable", "Bool", "false", "nny", "", ""},
    {"Export|AdvOptGrp|Vyk|Password", "Password", "KString", "", "nny", "", ""},
    {"Export|AdvOptGrp|Vyk|COLLAPSE EXTERNALS", "Collapse Externals", "Bool", "true", "nny", "", ""},
    {"Export|AdvOptGrp|Vyk|Compress_Arrays", "Compress Arrays", "Bool", "true", "nny", "", ""},
    {"Export|AdvOptGrp|Vyk|Compress_Level", "Compress Level", "Integer", "1", "nny", "", ""},
    {"Export|AdvOptGrp|Vyk|Compress_Minsize", "Compress MinSize", "Integer", "1024", "nny", "", ""},
    {"Export|AdvOptGrp|Vyk|Embedded_Skipped_Properties", "Skipped Properties", "KString", "", "nny", "", ""},
    {"Import|AdvOptGrp|FileFormat|Motion_Base", "Motion_Base", "KString", "-", "yyy", "G", ""},
    {"Import|AdvOptGrp|FileFormat|Motion_Base|MotionStart", "Frame Start", "Time", "0", "yyy", "", ""},
    {"Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", "Frame Count", "Integer", "0", "yyy", "", ""},
    {"Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate", "Frame Rate", "Number", "0.0", "yyy", "", ""},
    {"Import|AdvOptGrp|FileFormat|Motion_Base|MotionActorPrefix", "Actor Prefix", "Bool", "true", "yyy", "", ""},
    {"Import|AdvOptGrp|FileFormat|Motion_Base|MotionRenameDuplicateNames", "Rename Duplicate Names", "Bool", "true",
     "yyy", "", ""},
    {"Import|AdvOptGrp|FileFormat|Motion_Base|MotionExactZeroAsOccluded", "Exact Zero As Occluded", "Bool", "true",
     "yyy", "", ""},
    {"Import|AdvOptGrp|FileFormat|Motion_Base|MotionSetOccludedToLastValidPos", "Set Occluded To Last Valid Pos",
     "Bool", "true", "yyy", "", ""},
    {"Import|AdvOptGrp|FileFormat|Motion_Base|MotionAsOpticalSegments", "As Optical Segments", "Bool", "true", "yyy",
     "", ""},
    {"Import|AdvOptGrp|FileFormat|Motion_Base|MotionASFSceneOwned", "ASF Scene Owned", "Bool", "true", "yyy", "", ""},
    {"Export|AdvOptGrp|FileFormat|Motion_Base", "Motion_Base", "KString", "-", "yyy", "G", ""},
    {"Export|AdvOptGrp|FileFormat|Motion_Base|MotionStart", "Frame Start", "Time", "0", "yyy", "", ""},
    {"Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", "Frame Count", "Integer", "0", "yyy", "", ""},
    {"Export|AdvOptGrp|FileFormat|Motion_Base|MotionFromGlobalPosition", "From Global Position", "Bool", "true", "yyy",
     "", ""},
    {"Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate", "Frame Rate", "Number", "-", "yyy", "", ""},
    {"Export|AdvOptGrp|FileFormat|Motion_Base|MotionGapsAsValidData", "Gaps As Valid Data", "Bool", "false", "yyy", "",
     ""},
    {"Export|AdvOptGrp|FileFormat|Motion_Base|MotionC3DRealFormat", "C3d Real Format", "Bool", "false", "yyy", "", ""},
    {"Export|AdvOptGrp|FileFormat|Motion_Base|MotionASFSceneOwned", "ASF Scene Owned", "Bool", "true", "yyy", "", ""},
    {"Import|AdvOptGrp|FileFormat|Biovision_BVH", "Biovision .bvh", "KString", "-", "yny", "G", ""},
    {"Import|AdvOptGrp|FileFormat|Biovision_BVH|MotionCreateReferenceNode", "Create Reference Node", "Bool", "true",
     "yyy", "", ""},
    {"Export|AdvOptGrp|FileFormat|Biovision_BVH", "Biovision .bvh", "KString", "-", "yny", "G", ""},
    {"Export|AdvOptGrp|FileFormat|Biovision_BVH|MotionTranslation", "Translation", "Bool", "true", "yyy", "", ""},
    {"Import|AdvOptGrp|FileFormat|MotionAnalysis_HTR", "Motionanalysis .htr", "KString", "-", "yny", "G", ""},
    {"Import|AdvOptGrp|FileFormat|MotionAnalysis_HTR|MotionCreateReferenceNode", "Create reference node", "Bool",
     "true", "yyy", "", ""},
    {"Import|AdvOptGrp|FileFormat|MotionAnalysis_HTR|MotionBaseTInOffset", "Rename Base T in Offset", "Bool", "true",
     "yyy", "", ""},
    {"Import|AdvOptGrp|FileFormat|MotionAnalysis_HTR|MotionBaseRInPrerotation", "Rename Base R in Prerotation", "Bool",
     "true", "yyy", "", ""},
    {"Export|AdvOptGrp|FileFormat|MotionAnalysis_HTR", "Motionanalysis .htr", "KString", "-", "yny", "G", ""},
    {"Import|AdvOptGrp|FileFormat|MotionAnalysis_TRC", "Motionanalysis .trc", "KString", "-", "yny", "G", ""},
    {"Export|AdvOptGrp|FileFormat|MotionAnalysis_TRC", "Motionanalysis .trc", "KString", "-", "yny", "G", ""},
    {"Import|AdvOptGrp|FileFormat|Acclaim_ASF", "Acclaim .asf", "KString", "-", "yny", "G", ""},
    {"Import|AdvOptGrp|FileFormat|Acclaim_ASF|MotionCreateReferenceNode", "Create reference node", "Bool", "true",
     "yyy", "", ""},
    {"Import|AdvOptGrp|FileFormat|Acclaim_ASF|MotionDummyNodes", "Dummy nodes", "Bool", "true", "yyy", "", ""},
    {"Import|AdvOptGrp|FileFormat|Acclaim_ASF|MotionLimits", "Limits", "Bool", "true", "yyy", "", ""},
    {"Import|AdvOptGrp|FileFormat|Acclaim_ASF|MotionBaseTInOffset", "Rename Base T in Offset", "Bool", "true", "yyy",
     "", ""},
    {"Import|AdvOptGrp|FileFormat|Acclaim_ASF|MotionBaseRInPrerotation", "Rename Base R in Prerotation", "Bool",
     "true", "yyy", "", ""},
    {"Export|AdvOptGrp|FileFormat|Acclaim_ASF", "Acclaim .asf", "KString", "-", "yny", "G", ""},
    {"Export|AdvOptGrp|FileFormat|Acclaim_ASF|MotionTranslation", "Translation", "Bool", "true", "yyy", "", ""},
    {"Export|AdvOptGrp|FileFormat|Acclaim_ASF|MotionFrameRateUsed", "Frame rate used", "Bool", "true", "yyy", "", ""},
    {"Export|AdvOptGrp|FileFormat|Acclaim_ASF|MotionFrameRange", "Frame range", "Bool", "true", "yyy", "", ""},
    {"Export|AdvOptGrp|FileFormat|Acclaim_ASF|MotionWriteDefaultAsBaseTR", "Write default as base TR", "Bool", "false",
     "yyy", "", ""},
    {"Import|AdvOptGrp|FileFormat|Acclaim_AMC", "Acclaim .amc", "KString", "-", "yny", "G", ""},
    {"Import|AdvOptGrp|FileFormat|Acclaim_AMC|MotionCreateReferenceNode", "Create reference node", "Bool", "true",
     "yyy", "", ""},
    {"Import|AdvOptGrp|FileFormat|Acclaim_AMC|MotionDummyNodes", "Dummy nodes", "Bool", "true", "yyy", "", ""},
    {"Import|AdvOptGrp|FileFormat|Acclaim_AMC|MotionLimits", "Limits", "Bool", "true", "yyy", "", ""},
    {"Import|AdvOptGrp|FileFormat|Acclaim_AMC|MotionBaseTInOffset", "Rename Base T in Offset", "Bool", "true", "yyy",
     "", ""},
    {"Import|AdvOptGrp|FileFormat|Acclaim_AMC|MotionBaseRInPrerotation", "Rename Base R in Prerotation", "Bool",
     "true", "yyy", "", ""},
    {"Export|AdvOptGrp|FileFormat|Acclaim_AMC", "Acclaim .amc", "KString", "-", "yny", "G", ""},
    {"Export|AdvOptGrp|FileFormat|Acclaim_AMC|MotionTranslation", "Translation", "Bool", "true", "yyy", "", ""},
    {"Export|AdvOptGrp|FileFormat|Acclaim_AMC|MotionFrameRateUsed", "Frame rate used", "Bool", "true", "yyy", "", ""},
    {"Export|AdvOptGrp|FileFormat|Acclaim_AMC|MotionFrameRange", "Frame range", "Bool", "true", "yyy", "", ""},
    {"Export|AdvOptGrp|FileFormat|Acclaim_AMC|MotionWriteDefaultAsBaseTR", "Write default as base TR", "Bool", "false",
     "yyy", "", ""},
    {"Import|AdvOptGrp|FileFormat|Ketra_3ds", "Ketra", "KString", "-", "yyy", "G", ""},
    {"Import|AdvOptGrp|FileFormat|Ketra_3ds|ReferenceNode", "Reference node", "Bool", "true", "yyy", "", ""},
    {"Import|AdvOptGrp|FileFormat|Ketra_3ds|Texture", "Texture", "Bool", "true", "yyy", "", ""},
    {"Import|AdvOptGrp|FileFormat|Ketra_3ds|Material", "Material", "Bool", "true", "yyy", "", ""},
    {"Import|AdvOptGrp|FileFormat|Ketra_3ds|Animation", "Animation", "Bool", "true", "yyy", "", ""},
    {"Import|AdvOptGrp|FileFormat|Ketra_3ds|Mesh", "Mesh", "Bool", "true", "yyy", "", ""},
    {"Import|AdvOptGrp|FileFormat|Ketra_3ds|Light", "Light", "Bool", "true", "yyy", "", ""},
    {"Import|AdvOptGrp|FileFormat|Ketra_3ds|Camera", "Camera", "Bool", "true", "yyy", "", ""},
    {"Import|AdvOptGrp|FileFormat|Ketra_3ds|AmbientLight", "Ambien light", "Bool", "true", "yyy", "", ""},
    {"Import|AdvOptGrp|FileFormat|Ketra_3ds|Rescaling", "Rescaling light", "Bool", "true", "yyy", "", ""},
    {"Import|AdvOptGrp|FileFormat|Ketra_3ds|Filter", "Filter", "Bool", "false", "yyy", "", ""},
    {"Import|AdvOptGrp|FileFormat|Ketra_3ds|Smoothgroup", "Smoothgroup", "Bool", "true", "yyy", "", ""},
    {"Export|AdvOptGrp|FileFormat|Ketra_3ds", "Ketra", "KString", "-", "yyy", "G", ""},
    {"Export|AdvOptGrp|FileFormat|Ketra_3ds|ReferenceNode", "Reference node", "Bool", "true", "yyy", "", ""},
    {"Export|AdvOptGrp|FileFormat|Ketra_3ds|AmbientLight", "Ambiant light", "Bool", "true", "yyy", "", ""},
    {"Export|AdvOptGrp|FileFormat|Ketra_3ds|Texture", "Texture", "Bool", "true", "yyy", "", ""},
    {"Export|AdvOptGrp|FileFormat|Ketra_3ds|Material", "Material", "Bool", "true", "yyy", "", ""},
    {"Export|AdvOptGrp|FileFormat|Ketra_3ds|Animation", "Animation", "Bool", "true", "yyy", "", ""},
    {"Export|AdvOptGrp|FileFormat|Ketra_3ds|Mesh", "Mesh", "Bool", "true", "yyy", "", ""},
    {"Export|AdvOptGrp|FileFormat|Ketra_3ds|Light", "Light", "Bool", "true", "yyy", "", ""},
    {"Export|AdvOptGrp|FileFormat|Ketra_3ds|Camera", "Camera", "Bool", "true", "yyy", "", ""},
    {"Export|AdvOptGrp|FileFormat|Ketra_3ds|Rescaling", "Rescaling light", "Bool", "true", "yyy", "", ""},
    {"Export|AdvOptGrp|FileFormat|Ketra_3ds|Filter", "Filter", "Bool", "true", "yyy", "", ""},
    {"Export|AdvOptGrp|FileFormat|Ketra_3ds|Smoothgroup", "Smoothgroup", "Bool", "true", "yyy", "", ""},
    {"Export|AdvOptGrp|FileFormat|Ketra_3ds|TexuvbyPoly", "Texture UV by Polygon", "Bool", "true", "yyy", "", ""},
    {"Import|AdvOptGrp|FileFormat|Obj", "Obj", "KString", "-", "yyy", "G", ""},
    {"Import|AdvOptGrp|FileFormat|Obj|ReferenceNode", "Reference Node", "Bool", "true", "yyy", "", ""},
    {"Export|AdvOptGrp|FileFormat|Obj", "Obj", "KString", "-", "yyy", "G", ""},
    {"Export|AdvOptGrp|FileFormat|Obj|Triangulate", "Triangulate", "Bool", "true", "yyy", "", ""},
    {"Export|AdvOptGrp|FileFormat|Obj|Deformation", "Deformation", "Bool", "true", "yyy", "", ""},
    {"Import|AdvOptGrp|Dxf", "Dxf", "KString", "-", "yyy", "G H", ""},
    {"Import|AdvOptGrp|Dxf|WeldVertices", "Weld Vertices", "Bool", "true", "yyy", "", ""},
    {"Import|AdvOptGrp|Dxf|ObjectDerivation", "Object Derivation", "Enum", "0", "yyy", "", "By layer;By entity;By block"},
    {"Import|AdvOptGrp|Dxf|ReferenceNode", "Reference Node", "Bool", "true", "yyy", "", ""},
    {"Export|AdvOptGrp|Dxf", "Dxf", "KString", "-", "yyy", "G H", ""},
    {"Export|AdvOptGrp|Dxf|Deformation", "Deformed Models", "Bool", "true", "yyy", "", ""},
    {"Export|AdvOptGrp|Dxf|Triangulate", "Triangulate", "Bool", "true", "yyy", "", ""},
    {"Export|AdvOptGrp|Collada", "Collada", "KString", "-", "yyy", "G H", ""},
    {"Export|AdvOptGrp|Collada|Triangulate", "Triangulate", "Bool", "true", "yyy", "", ""},
    {"Export|AdvOptGrp|Collada|SingleMatrix", "Single Matrix", "Bool", "true", "yyy", "", ""},
    {"Export|AdvOptGrp|Collada|FrameRate", "Frame Rate", "Number", "30.0", "yyy", "", ""},
};

// The names of parent's children that the list holds, in the tree's order:
// the groups of formats the test does not know may stand among them.
std::vector<std::string> KnownChildren(const VykProperty& parent, const std::vector<std::string>& known)
{
    std::vector<std::string> names;
    for (VykProperty child = parent.GetChild(); child.IsValid(); child = child.GetSibling()) {
        if (std::find(known.begin(), known.end(), child.GetName()) != known.end())
            names.push_back(child.GetName());
    }
    return names;
}

int CountChildrenNamed(const VykProperty& parent, const char* name)
{
    int count = 0;
    for (VykProperty child = parent.GetChild(); child.IsValid(); child = child.GetSibling())
        count += std::strcmp(child.GetName(), name) == 0 ? 1 : 0;
    return count;
}

// The manager's registry holds every built-in format's entries with its
// option fillers (the formats' own list), so the tree is the complete one.
class VykIOSettingsFullTreeTest : public VykIOSettingsTreeTest
{
protected:
    void SetUp() override
    {
        VykIOSettingsTreeTest::SetUp();
        mSavedMode = VykGetGlobalTimeMode();
    }
    void TearDown() override
    {
        if (mSavedMode != VykTimeMode::Default)
            VykSetGlobalTimeMode(mSavedMode);
        VykIOSettingsTreeTest::TearDown();
    }

    VykTimeMode mSavedMode = VykTimeMode::Default;
};

TEST_F(VykIOSettingsFullTreeTest, TheRegistryHoldsTheBuiltInEntriesInTableOrder)
{
    const VykFormatRegistry* registry = mManager->GetIOPluginRegistry();
    // Every entry is built in and listed once: the test's table added none.
    std::set<std::string> readers;
    for (int i = 0; i < registry->GetReaderFormatCount(); ++i) {
        EXPECT_TRUE(registry->IsBuiltInReader(i)) << i;
        EXPECT_TRUE(readers.insert(registry->GetReaderFormatDescription(i)).second) << i;
    }
    std::set<std::string> writers;
    for (int i = 0; i < registry->GetWriterFormatCount(); ++i) {
        EXPECT_TRUE(registry->IsBuiltInWriter(i)) << i;
        EXPECT_TRUE(writers.insert(registry->GetWriterFormatDescription(i)).second) << i;
    }
    // Entries follow table order whether built in or added here: MCD right after AOA.
    int aoa = -1;
    ASSERT_TRUE(registry->DetectReaderFileFormat("take.aoa", aoa));
    EXPECT_STREQ(registry->GetReaderFormatDescription(aoa + 1), "Superfluo MCD (*.mcd)");
    EXPECT_STREQ(registry->GetReaderFormatDescription(registry->FindReaderByExtension("zip")), "(*.zip)");
    EXPECT_STREQ(registry->GetWriterFormatDescription(5), "VYK 6.0 encrypted (*.vyk)");
    // The 3DS writer registers itself behind the writers built so far; the
    // entries added for the test follow in table order.
    int writer = -1;
    ASSERT_TRUE(registry->DetectWriterFileFormat("scene.3ds", writer));
    EXPECT_STREQ(registry->GetWriterFormatDescription(writer), "Velmar 3DS (*.3ds)");
    ASSERT_TRUE(registry->DetectWriterFileFormat("take.aoa", aoa));
    EXPECT_STREQ(registry->GetWriterFormatDescription(aoa + 1), "Superfluo MCD (*.mcd)");
}

TEST_F(VykIOSettingsFullTreeTest, EveryFormatNodeHasItsLabelTypeDefaultAndFlags)
{
    VykIOSettings* settings = VykIOSettings::Create(mManager, "IOSRoot");
    for (const Node& node : kFormatNodes)
        ExpectNode(*settings, node);
    // The standard groups are still complete and come first.
    for (const Node& node : kStandardNodes)
        ExpectNode(*settings, node);
    // Readers' groups come before writers', each in entry order (the DXF
    // writer before the COLLADA writer).
    const std::vector<std::string> advanced = {"UnitsGrp", "AxisConvGrp", "UI", "Cache", "FileFormat", "Vyk",
                                               "Dxf", "Collada"};
    EXPECT_EQ(KnownChildren(settings->FindProperty("Export|AdvOptGrp"), advanced), advanced);
    // The groups each reader's filler adds below "FileFormat", met in the
    // registry's entry order (formats built in so far come before the ones
    // the test registers).
    const std::vector<std::pair<std::string, std::vector<std::string>>> groupsOfReader = {
        {"VYK (*.vyk)", {"Vyk"}},
        {"Tessil OBJ (*.obj)", {"Obj"}},
        {"Velmar 3DS (*.3ds)", {"Ketra_3ds"}},
        {"Biovision BVH (*.bvh)", {"Motion_Base", "Biovision_BVH"}},
        {"Motion Analysis HTR (*.htr)", {"Motion_Base", "MotionAnalysis_HTR"}},
        {"Motion Analysis TRC (*.trc)", {"Motion_Base", "MotionAnalysis_TRC"}},
        {"Acclaim ASF (*.asf)", {"Motion_Base", "Acclaim_ASF"}},
        {"Acclaim AMC (*.amc)", {"Motion_Base", "Acclaim_AMC"}},
        {"Vicon C3D (*.c3d)", {"Motion_Base"}},
        {"Adaptive Optics AOA (*.aoa)", {"Motion_Base"}},
        {"Superfluo MCD (*.mcd)", {"Motion_Base"}},
    };
    std::vector<std::string> importFormats;
    const VykFormatRegistry* registry = mManager->GetIOPluginRegistry();
    for (int i = 0; i < registry->GetReaderFormatCount(); ++i) {
        for (const auto& [description, groups] : groupsOfReader) {
            if (description != registry->GetReaderFormatDescription(i))
                continue;
            for (const std::string& group : groups) {
                if (std::find(importFormats.begin(), importFormats.end(), group) == importFormats.end())
                    importFormats.push_back(group);
            }
        }
    }
    ASSERT_EQ(importFormats.size(), 9u);
    EXPECT_EQ(KnownChildren(settings->FindProperty("Import|AdvOptGrp|FileFormat"), importFormats), importFormats);
}

TEST_F(VykIOSettingsFullTreeTest, OnceOnlyFillersLeaveOneGroupAndNoRepeatedItems)
{
    VykIOSettings* settings = VykIOSettings::Create(mManager, "IOSRoot");
    const VykProperty versions = settings->FindProperty("Export|AdvOptGrp|Vyk|ExportFileVersion");
    ASSERT_EQ(versions.GetEnumCount(), 11);
    EXPECT_STREQ(versions.GetEnumValue(0), "VYK202000");
    EXPECT_STREQ(versions.GetEnumValue(10), "VYK200611");
    EXPECT_EQ(settings->FindProperty("Export|AdvOptGrp|Vyk|VersionsCompDescriptions").GetEnumCount(), 11);
    EXPECT_EQ(CountChildrenNamed(settings->FindProperty("Import|AdvOptGrp|FileFormat"), "Motion_Base"), 1);
    EXPECT_EQ(CountChildrenNamed(settings->FindProperty("Export|AdvOptGrp|FileFormat"), "Motion_Base"), 1);
    EXPECT_EQ(CountChildrenNamed(settings->FindProperty("Export|AdvOptGrp"), "Vyk"), 1);
    // Running a once-only filler again changes nothing.
    settings->SetBool("Import|AdvOptGrp|FileFormat|Motion_Base|MotionActorPrefix", false);
    EXPECT_FALSE(VykFillMotionBaseImportOptions(settings));
    EXPECT_FALSE(VykFillVykExportOptions(settings));
    EXPECT_FALSE(settings->GetBool("Import|AdvOptGrp|FileFormat|Motion_Base|MotionActorPrefix", true));
    EXPECT_EQ(versions.GetEnumCount(), 11);
}

TEST_F(VykIOSettingsFullTreeTest, TheExportFrameRateFollowsTheDefaultTimeModeWhenTheTreeIsBuilt)
{
    VykSetGlobalTimeMode(VykTimeMode::Frames30);
    VykIOSettings* first = VykIOSettings::Create(mManager, "IOSRoot");
    VykSetGlobalTimeMode(VykTimeMode::PAL);
    VykIOSettings* second = VykIOSettings::Create(mManager, "IOSRoot");
    const char* rate = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate";
    EXPECT_DOUBLE_EQ(first->GetDouble(rate, 0.0), 30.0);
    EXPECT_DOUBLE_EQ(second->GetDouble(rate, 0.0), 25.0);
    EXPECT_DOUBLE_EQ(second->GetDouble("Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate", -1.0), 0.0);
}

TEST_F(VykIOSettingsFullTreeTest, WithoutTheImportFormatGroupOnlyTheDxfGroupIsAdded)
{
    VykIOSettings* settings = VykIOSettings::Create(mManager, "IOSRoot");
    for (const char* path : {"Import|AdvOptGrp|FileFormat", "Import|AdvOptGrp|Dxf"}) {
        VykProperty node = settings->FindProperty(path);
        VykIOSettings::DetachLabelLists(node);
        node.DestroyRecursively();
    }
    using Filler = bool (*)(VykIOSettings*);
    for (Filler fill : {VykFillVykImportOptions, VykFillMotionBaseImportOptions, VykFillBvhImportOptions,
                        VykFillHtrImportOptions, VykFillTrcImportOptions, VykFillAsfImportOptions,
                        VykFillAmcImportOptions, VykFill3dsImportOptions, VykFillObjImportOptions})
        EXPECT_FALSE(fill(settings));
    EXPECT_TRUE(VykFillDxfImportOptions(settings));
    EXPECT_FALSE(settings->FindProperty("Import|AdvOptGrp|FileFormat").IsValid());
    EXPECT_TRUE(settings->FindProperty("Import|AdvOptGrp|Dxf|ObjectDerivation").IsValid());
}

} // namespace vyk_io_settings_tree_test
