// The standard import and export groups every settings object is built with,
// as tables of nodes in creation order (the order of children and of preset
// elements).
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykIOSettingsTable.h"

namespace vyk_io_settings_groups_detail {

using namespace vyk_io_settings_table;

// An item's position is the value the option holds: the MergeMode row starts with Int(1), which
// selects "Add and update animation", and GetMergeModeDescription takes the modes 0, 1 and 2, as
// many as there are items here. Reordering the items or inserting one in front would change what
// the default and any stored selection mean. A row keeps a pointer to the list and no length, so
// the closing null has to stay last to mark the end.
constexpr const char* kMergeModeItems[] = {"Add", "Add and update animation", "Update animation", nullptr};
// The choices of SamplingRateSelector, numbered from 0 in the same way, so its default Int(0)
// means "Scene". A further choice belongs between "Custom" and the null, which leaves the numbers
// 0, 1 and 2 as they are.
constexpr const char* kSamplingItems[] = {"Scene", "File", "Custom", nullptr};

// A row names its parent by full path; null puts the node directly below the root. Rows are
// applied from top to bottom, so a parent must precede its children: IncludeGrp comes before
// Animation, and Animation before ExtraGrp and Deformation. The three letters follow the shown,
// saved and enabled arguments of the add operations. A group that is not saved keeps its whole
// subtree out of presets, whatever the letters below it say: the FirstTimeRunNotice group is
// "yny", so the "yyy" option of the same name inside it is not written either.
constexpr Row kImportGroups[] = {
    {nullptr, "Import", "Import", DT::KString, Kind::TopGroup, kNone, "yyy", eVykIOSTopGroup},
    {"Import", "FirstTimeRunNotice", "Welcome!", DT::KString, Kind::Group, kNone, "yny", eVykIOSExpanded},
    {"Import|FirstTimeRunNotice", "FirstTimeRunNotice", "FirstTimeRunNotice", DT::Warning, Kind::Option,
     Text("*** Welcome! ***"), "yyy"},
    {"Import", "PlugInGrp", "Plugin Information", DT::KString, Kind::Group, kNone, "nyy"},
    {"Import", "PresetsGrp", "Presets", DT::KString, Kind::Group, kNone, "yyy", eVykIOSPresetsGroup},
    {"Import|PresetsGrp", "Presets", "Current Preset", DT::Presets, Kind::Option, kNone, "yyy"},
    {"Import", "StatisticsGrp", "Statistics", DT::KString, Kind::Group, kNone, "yyy", eVykIOSExpanded},
    {"Import|StatisticsGrp", "Statistics", "Statistics", DT::Statistics, Kind::Option, kNone, "yyy"},
    {"Import", "IncludeGrp", "Include", DT::KString, Kind::Group, kNone, "yyy", eVykIOSExpanded},
    {"Import|IncludeGrp", "MergeMode", "File content", DT::Enum, Kind::Option, Int(1), "yyy", 0, Items::Fixed,
     kMergeModeItems},
    {"Import|IncludeGrp", "MergeModeDescription", "MergeModeDescription", DT::TextLine, Kind::Option, Text("---"),
     "yny"},
    {"Import|IncludeGrp", "OneClickMerge", "One Click Merge", DT::Bool, Kind::Option, Bool(false), "nny"},
    {"Import|IncludeGrp", "OneClickMergeTexture", "One Click Merge for Texture only", DT::Bool, Kind::Option,
     Bool(false), "nny"},
    {"Import|IncludeGrp", "Geometry", "Geometry", DT::KString, Kind::Group, kNone, "yyy"},
    {"Import|IncludeGrp", "Animation", "Animation", DT::Bool, Kind::Option, Bool(true), "yyy", eVykIOSBoolGroup},
    {"Import|IncludeGrp|Animation", "ExtraGrp", "Extra Options", DT::KString, Kind::Group, kNone, "yyy"},
    {"Import|IncludeGrp", "CameraGrp", "Cameras", DT::KString, Kind::Group, kNone, "yyy"},
    {"Import|IncludeGrp", "LightGrp", "Lights", DT::KString, Kind::Group, kNone, "yyy"},
    {"Import|IncludeGrp", "Audio", "Audio", DT::Bool, Kind::Option, Bool(true), "yyy", eVykIOSBoolGroup},
    {"Import|IncludeGrp", "EmbedTexture", "Embed Media", DT::KString, Kind::Group, kNone, "nny"},
    {"Import|IncludeGrp|EmbedTexture", "ExtractFolder", "Extract Folder", DT::KString, Kind::Option, Text(""),
     "yyy"},
    {"Import|IncludeGrp|Animation", "Deformation", "Deformations", DT::Bool, Kind::Option, Bool(true), "yyy",
     eVykIOSBoolGroup},
    {"Import", "AdvOptGrp", "Advanced Options", DT::KString, Kind::Group, kNone, "yyy"},
    {"Import", "VYKExtentionsSDK", "VYK Extensions SDK", DT::KString, Kind::Group, kNone, "nyy"},
    {"Import|VYKExtentionsSDK", "VYKExtentionsSDKWarning", "VYK Extensions SDK Warning", DT::Warning, Kind::Option,
     Text("Add your custom properties here."), "yyy"},
    {"Import|AdvOptGrp", "UnitsGrp", "Units", DT::KString, Kind::Group, kNone, "yyy"},
    {"Import|AdvOptGrp", "AxisConvGrp", "Axis Conversion", DT::KString, Kind::Group, kNone, "nny"},
    {"Import|AdvOptGrp", "UI", "UI", DT::KString, Kind::Group, kNone, "yyy"},
    {"Import|AdvOptGrp", "Cache", "Cache", DT::KString, Kind::Group, kNone, "nny"},
};

// Largely the import layout under another root, but swapping the first path component does not
// convert every path: media embedding sits in EmbedTextureGrp here and in EmbedTexture on the
// import side, and MergeMode exists for imports alone. BakeComplexAnimation is a Bool option
// flagged as a switch, so it has a value of its own (false) and is also the parent of the bake
// rows in kExportOptions. The flags column takes combined bits: eVykIOSExpanded | eVykIOSHidden is
// 0x40000 | 0x400000 = 0x440000.
constexpr Row kExportGroups[] = {
    {nullptr, "Export", "Export", DT::KString, Kind::TopGroup, kNone, "yyy", eVykIOSTopGroup},
    {"Export", "FirstTimeRunNotice", "Welcome!", DT::KString, Kind::Group, kNone, "yny", eVykIOSExpanded},
    {"Export|FirstTimeRunNotice", "FirstTimeRunNotice", "FirstTimeRunNotice", DT::Warning, Kind::Option,
     Text("*** Welcome! ***"), "yyy"},
    {"Export", "PlugInGrp", "Plugin Information", DT::KString, Kind::Group, kNone, "nyy"},
    {"Export", "PresetsGrp", "Presets", DT::KString, Kind::Group, kNone, "yyy", eVykIOSPresetsGroup},
    {"Export|PresetsGrp", "Presets", "Current Preset", DT::Presets, Kind::Option, kNone, "yyy"},
    // Added as shown, then hidden once its option exists.
    {"Export", "StatisticsGrp", "Statistics", DT::KString, Kind::Group, kNone, "yyy", eVykIOSExpanded | eVykIOSHidden},
    {"Export|StatisticsGrp", "Statistics", "Statistics", DT::Statistics, Kind::Option, kNone, "yyy"},
    {"Export", "IncludeGrp", "Include", DT::KString, Kind::Group, kNone, "yyy", eVykIOSExpanded},
    {"Export|IncludeGrp", "Geometry", "Geometry", DT::KString, Kind::Group, kNone, "yyy"},
    {"Export|IncludeGrp", "Animation", "Animation", DT::Bool, Kind::Option, Bool(true), "yyy", eVykIOSBoolGroup},
    {"Export|IncludeGrp|Animation", "ExtraGrp", "Extra Options", DT::KString, Kind::Group, kNone, "yyy"},
    {"Export|IncludeGrp", "CameraGrp", "Cameras", DT::KString, Kind::Group, kNone, "yyy"},
    {"Export|IncludeGrp", "LightGrp", "Lights", DT::KString, Kind::Group, kNone, "yyy"},
    {"Export|IncludeGrp", "Audio", "Audio", DT::Bool, Kind::Option, Bool(true), "yyy", eVykIOSBoolGroup},
    {"Export|IncludeGrp", "EmbedTextureGrp", "Embed Media", DT::KString, Kind::Group, kNone, "yyy"},
    {"Export|IncludeGrp|Animation", "BakeComplexAnimation", "Bake Animation", DT::Bool, Kind::Option, Bool(false),
     "yyy", eVykIOSBoolGroup},
    {"Export", "AdvOptGrp", "Advanced Options", DT::KString, Kind::Group, kNone, "yyy"},
    {"Export", "VYKExtentionsSDK", "VYK Extensions SDK", DT::KString, Kind::Group, kNone, "nyy"},
    {"Export|VYKExtentionsSDK", "VYKExtentionsSDKWarning", "VYK Extensions SDK Warning", DT::Warning, Kind::Option,
     Text("Add your custom properties here."), "yyy"},
    {"Export|AdvOptGrp", "UnitsGrp", "Units", DT::KString, Kind::Group, kNone, "yyy"},
    {"Export|AdvOptGrp", "AxisConvGrp", "Axis Conversion", DT::KString, Kind::Group, kNone, "yyy"},
    {"Export|AdvOptGrp", "UI", "UI", DT::KString, Kind::Group, kNone, "yyy"},
    {"Export|IncludeGrp|Animation", "Deformation", "Deformations", DT::Bool, Kind::Option, Bool(true), "yyy",
     eVykIOSBoolGroup},
    {"Export|AdvOptGrp", "Cache", "Cache", DT::KString, Kind::Group, kNone, "nny"},
};

// To be applied after kImportGroups, which makes the parents used here except SamplingPanel; that
// group is a row of this table and must stay above its two options. It is "nny", so both options
// stay out of presets although they are "yyy" themselves, and the same goes for AxisConversion
// below the "nny" group AxisConvGrp. Take starts at Int(-1), meaning nothing is selected:
// GetEnumText then returns the caller's default text, whereas an index past the items gives an
// empty string.
constexpr Row kImportOptions[] = {
    {"Import|PlugInGrp", "PlugInUIWidth", "Plugin UI Width", DT::Integer, Kind::Option, Int(500), "nyy"},
    {"Import|PlugInGrp", "PlugInUIHeight", "Plugin UI Height", DT::Integer, Kind::Option, Int(500), "nyy"},
    {"Import|PlugInGrp", "PlugInUIXpos", "Plugin UI X Position", DT::Integer, Kind::Option, Int(100), "nyy"},
    {"Import|PlugInGrp", "PlugInUIYpos", "Plugin UI Y Position", DT::Integer, Kind::Option, Int(100), "nyy"},
    {"Import|PlugInGrp", "PresetSelected", "Preset Selected", DT::KString, Kind::Option, Text(""), "nyy"},
    {"Import|PlugInGrp", "UILIndex", "UI language", DT::Enum, Kind::Option, Int(0), "nyy", 0, Items::Languages},
    {"Import|PlugInGrp", "PluginProductFamily", "Plugin product family", DT::KString, Kind::Option, Text(""), "yyy"},
    {"Import|AdvOptGrp|UnitsGrp", "ScaleConversion", "Use Scale Conversion", DT::Bool, Kind::Option, Bool(true),
     "nny"},
    {"Import|AdvOptGrp|UnitsGrp", "TotalUnitsScale", "Total Units Scale", DT::TextLine, Kind::Option, kNone, "yyy"},
    {"Import|AdvOptGrp|UnitsGrp", "DynamicScaleConversion", "Automatic", DT::Bool, Kind::Option, Bool(true), "yyy",
     eVykIOSScaleHint},
    // Added enabled, then disabled.
    {"Import|AdvOptGrp|UnitsGrp", "UnitsSelector", "File units converted to", DT::Enum, Kind::Option, Int(0), "yyy",
     eVykIOSDisabled, Items::UnitLabels},
    {"Import|AdvOptGrp|UnitsGrp", "MasterScale", "Additional Scale Factor", DT::Number, Kind::Option, Number(1.0),
     "nny"},
    {"Import|AdvOptGrp|UnitsGrp", "UnitsScale", "Units Conversion Factor", DT::Number, Kind::Option, Number(1.0),
     "nny"},
    {"Import|IncludeGrp|Animation", "SamplingPanel", "Sampling Rate", DT::KString, Kind::Group, kNone, "nny"},
    {"Import|IncludeGrp|Animation|SamplingPanel", "SamplingRateSelector", "Use sampling rate from", DT::Enum,
     Kind::Option, Int(0), "yyy", 0, Items::Fixed, kSamplingItems},
    {"Import|IncludeGrp|Animation|SamplingPanel", "CurveFilterSamplingRate", "Convert Animation Curves At: (fps)",
     DT::Number, Kind::Option, Number(30.0), "yyy"},
    {"Import|IncludeGrp|Animation", "CurveFilter", "Curve Filters", DT::Bool, Kind::Option, Bool(false), "nyy",
     eVykIOSBoolGroup},
    {"Import|IncludeGrp|Animation|ExtraGrp", "Take", "Animation Take", DT::Enum, Kind::Option, Int(-1), "yyy"},
    {"Import|IncludeGrp|Animation|ExtraGrp", "KeepFrameRate", "Keep file frame", DT::Bool, Kind::Option,
     Bool(false), "nny"},
    {"Import|IncludeGrp|Animation|ExtraGrp", "TimeLine", "Fill Timeline", DT::Bool, Kind::Option, Bool(false),
     "yyy"},
    {"Import|IncludeGrp|Animation|ExtraGrp", "TimeLineSpan", "Fill Timeline Span", DT::Bool, Kind::Option,
     Bool(false), "nny"},
    {"Import|IncludeGrp|Animation|ExtraGrp", "BakeAnimationLayers", "Bake Animation Layers", DT::Bool, Kind::Option,
     Bool(true), "yyy"},
    {"Import|IncludeGrp|Animation|ExtraGrp", "Markers", "Optical Markers", DT::Bool, Kind::Option, Bool(false),
     "yyy"},
    {"Import|IncludeGrp|CameraGrp", "Camera", "Cameras", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {"Import|IncludeGrp|LightGrp", "Light", "Lights", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {"Import|AdvOptGrp|UI", "ShowWarningsManager", "Show Warning Manager", DT::Bool, Kind::Option, Bool(true),
     "yyy"},
    {"Import|AdvOptGrp|UI", "GenerateLogData", "Generate Log Data", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {"Import|AdvOptGrp|UI", "PluginVersionsURL", "Plugin Versions URL", DT::KString, Kind::Option, Text(""), "nyy"},
    {"Import|AdvOptGrp|UI", "ShowUIMode", "Show UI", DT::Bool, Kind::Option, Bool(true), "nny"},
    {"Import|IncludeGrp|Animation|Deformation", "Skins", "Skins", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {"Import|IncludeGrp|Animation|Deformation", "UseMatrixFromPose", "Use Matrix From Pose", DT::Bool, Kind::Option,
     Bool(false), "nny"},
    {"Import|AdvOptGrp|AxisConvGrp", "AxisConversion", "Axis Conversion", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {"Import|AdvOptGrp|AxisConvGrp", "AutoAxis", "Auto Axis Conversion", DT::Bool, Kind::Option, Bool(true), "nny"},
    {"Import|AdvOptGrp|Cache", "CacheSize", "Cache size", DT::Integer, Kind::Option, Int(8), "nny"},
};

// The parent of the seven bake rows in kExportOptions. The node itself comes from the
// BakeComplexAnimation row of kExportGroups, so renaming or moving that row means changing this
// path too: names are compared case-sensitively, and a path that differs in one component finds no
// node.
constexpr const char* kBake = "Export|IncludeGrp|Animation|BakeComplexAnimation";
// Unlike kBake, this path leads to a node that kExportOptions makes itself. The CurveFilter row
// and then the CurveFilterApplyCstKeyRed row must therefore stay above the first row that uses it.
// Animation, CurveFilter and CurveFilterApplyCstKeyRed are all Bool options flagged as switches,
// so each step of the path below IncludeGrp has an on/off value as well as children.
constexpr const char* kKeyReducer = "Export|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed";

// To be applied after kExportGroups. The order across both tables decides the order of siblings:
// below Animation, the groups table has already made ExtraGrp, BakeComplexAnimation and
// Deformation, so CurveFilter becomes the fourth child. Columns are positional, which is why the
// four precision rows spell out 0, Items::None and nullptr before their final true.
// CurveFilterSamplingRate sits below the key reducer here but below SamplingPanel on the import
// side, so code serving both sides needs two separate paths.
constexpr Row kExportOptions[] = {
    {"Export|PlugInGrp", "PlugInUIWidth", "Plugin UI Width", DT::Integer, Kind::Option, Int(500), "nyy"},
    {"Export|PlugInGrp", "PlugInUIHeight", "Plugin UI Height", DT::Integer, Kind::Option, Int(500), "nyy"},
    {"Export|PlugInGrp", "PlugInUIXpos", "Plugin UI X Position", DT::Integer, Kind::Option, Int(100), "nyy"},
    {"Export|PlugInGrp", "PlugInUIYpos", "Plugin UI Y Position", DT::Integer, Kind::Option, Int(100), "nyy"},
    {"Export|PlugInGrp", "UILIndex", "UI language", DT::Enum, Kind::Option, Int(0), "nyy", 0, Items::Languages},
    {"Export|PlugInGrp", "PluginProductFamily", "Plugin product family", DT::KString, Kind::Option, Text(""), "yyy"},
    {"Export|PlugInGrp", "PresetSelected", "Preset Selected", DT::KString, Kind::Option, Text(""), "nyy"},
    {"Export|PlugInGrp", "UseTmpFilePeripheral", "Use Offload Peripheral", DT::Bool, Kind::Option, Bool(false),
     "nny"},
    {"Export|AdvOptGrp|UnitsGrp", "TotalUnitsScale", "Total Units Scale", DT::TextLine, Kind::Option, kNone, "yyy"},
    {"Export|AdvOptGrp|UnitsGrp", "DynamicScaleConversion", "Automatic", DT::Bool, Kind::Option, Bool(true), "yyy",
     eVykIOSScaleHint},
    {"Export|AdvOptGrp|UnitsGrp", "UnitsSelector", "Scene units converted to", DT::Enum, Kind::Option, Int(0), "yyy",
     eVykIOSDisabled},
    {"Export|AdvOptGrp|UnitsGrp", "UnitsScale", "Unit Scale Factor", DT::Number, Kind::Option, Number(1.0), "nny"},
    {"Export|AdvOptGrp|UnitsGrp", "MasterScale", "Additional Scale Factor", DT::Number, Kind::Option, Number(1.0),
     "nny"},
    {kBake, "BakeFrameStart", "Start", DT::Integer, Kind::Option, Int(1), "yyy"},
    {kBake, "BakeFrameEnd", "End", DT::Integer, Kind::Option, Int(200), "yyy"},
    {kBake, "BakeFrameStep", "Step", DT::Integer, Kind::Option, Int(1), "yyy"},
    {kBake, "ResampleAnimationCurves", "Resample All", DT::Bool, Kind::Option, Bool(false), "yyy"},
    {kBake, "BakeFrameStartNoReset", "Bake Frame Start No Reset", DT::Bool, Kind::Option, Bool(false), "nny"},
    {kBake, "BakeFrameEndNoReset", "Bake Frame End No Reset", DT::Bool, Kind::Option, Bool(false), "nny"},
    {kBake, "BakeFrameStepNoReset", "Bake Frame Step No Reset", DT::Bool, Kind::Option, Bool(false), "nny"},
    {"Export|IncludeGrp|Animation", "CurveFilter", "Curve Filters", DT::Bool, Kind::Option, Bool(false), "yyy",
     eVykIOSBoolGroup},
    {"Export|IncludeGrp|Animation|CurveFilter", "CurveFilterApplyCstKeyRed", "Constant Key Reducer", DT::Bool,
     Kind::Option, Bool(false), "yyy", eVykIOSBoolGroup},
    {kKeyReducer, "CurveFilterSamplingRate", "Resampling Rate (fps)", DT::Number, Kind::Option, Number(30.0), "nny"},
    {kKeyReducer, "CurveFilterCstKeyRedTPrec", "Translation Precision", DT::Number, Kind::Option, Number(0.00009),
     "yyy", 0, Items::None, nullptr, true},
    {kKeyReducer, "CurveFilterCstKeyRedRPrec", "Rotation Precision", DT::Number, Kind::Option, Number(0.009), "yyy",
     0, Items::None, nullptr, true},
    {kKeyReducer, "CurveFilterCstKeyRedSPrec", "Scaling Precision", DT::Number, Kind::Option, Number(0.004), "yyy",
     0, Items::None, nullptr, true},
    {kKeyReducer, "CurveFilterCstKeyRedOPrec", "Other Precision", DT::Number, Kind::Option, Number(0.009), "yyy", 0,
     Items::None, nullptr, true},
    {kKeyReducer, "AutoTangentsOnly", "Auto tangents only", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {"Export|IncludeGrp|Animation|ExtraGrp", "UseSceneName", "Use scene name", DT::Bool, Kind::Option, Bool(false),
     "yyy"},
    {"Export|IncludeGrp|Animation|ExtraGrp", "RemoveSingleKey", "Remove single key", DT::Bool, Kind::Option,
     Bool(false), "yyy"},
    {"Export|IncludeGrp", "BindPose", "Bind Pose", DT::Bool, Kind::Option, Bool(true), "nyy"},
    {"Export|IncludeGrp", "PivotToNulls", "Pivot To Null", DT::Bool, Kind::Option, Bool(false), "nyy"},
    {"Export|IncludeGrp|EmbedTextureGrp", "EmbedTexture", "Embed Media", DT::Bool, Kind::Option, Bool(false), "yyy"},
    {"Export|IncludeGrp|CameraGrp", "Camera", "Cameras", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {"Export|IncludeGrp|LightGrp", "Light", "Lights", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {"Export|IncludeGrp|Animation|Deformation", "Skins", "Skins", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {"Export|AdvOptGrp|UI", "ShowWarningsManager", "Show Warning Manager", DT::Bool, Kind::Option, Bool(true),
     "yyy"},
    {"Export|AdvOptGrp|UI", "GenerateLogData", "Generate Log Data", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {"Export|AdvOptGrp|UI", "PluginVersionsURL", "Plugin Versions URL", DT::KString, Kind::Option, Text(""), "nyy"},
    {"Export|AdvOptGrp|UI", "ShowUIMode", "Show UI", DT::Bool, Kind::Option, Bool(true), "nny"},
    {"Export|AdvOptGrp|Cache", "CacheSize", "Cache size", DT::Integer, Kind::Option, Int(8), "nny"},
};

// Shared by both sides, which differ only in the path they pass: "Import|AdvOptGrp" yields
// "Import|AdvOptGrp|FileFormat". The group is hidden but enabled. A second call makes no
// duplicate, because AddGroup reuses a child of the same name; it does store the flags again and
// give the node a new label list, so a changed label or a group shown in the meantime goes back to
// the state given here.
void AddFileFormatGroup(VykIOSettings* settings, const char* advancedPath)
{
    // A null object is accepted and leaves nothing to do; the look-up below would otherwise call a
    // method through the null pointer.
    if (!settings)
        return;
    // The look-up gives an invalid node when the side's groups have not been built yet. In that
    // case nothing is added and the caller gets no sign of it, so the groups table has to be
    // applied before this function is called.
    const VykProperty advanced = settings->FindProperty(advancedPath);
    // Saved, so that presets keep the per-format options below it (those
    // that are saved themselves).
    if (advanced.IsValid())
        settings->AddGroup(advanced, "FileFormat", VykGetStandardDataType(VykStandardDataType::KString), "File Format",
                           false, true, true);
}

} // namespace vyk_io_settings_groups_detail

// The first step for the import side: it makes the "Import" node and the groups that
// AddImportPluginOptions and AddImportFileFormatGroup look up by path. The manager parameter is
// unnamed and plays no part; being static, the function works on the object passed as settings.
void VykIOSettings::AddImportGroups(VykManager*, VykIOSettings* settings)
{
    vyk_io_settings_groups_detail::AddRows(settings, vyk_io_settings_groups_detail::kImportGroups);
}

// The counterpart for the "Export" node. No row of either side names a parent on the other, so the
// two sides can be built in either order, but within this side the groups must come before the
// options.
void VykIOSettings::AddExportGroups(VykManager*, VykIOSettings* settings)
{
    vyk_io_settings_groups_detail::AddRows(settings, vyk_io_settings_groups_detail::kExportGroups);
}

// Fills the groups made by AddImportGroups and relies on their paths, for example
// "Import|AdvOptGrp|Cache" as the parent of CacheSize. It also adds one group of its own,
// SamplingPanel.
void VykIOSettings::AddImportPluginOptions(VykManager*, VykIOSettings* settings)
{
    vyk_io_settings_groups_detail::AddRows(settings, vyk_io_settings_groups_detail::kImportOptions);
}

// Relies on AddExportGroups in the same way, including its BakeComplexAnimation switch, under
// which the bake range and its companion options are placed.
void VykIOSettings::AddExportPluginOptions(VykManager*, VykIOSettings* settings)
{
    vyk_io_settings_groups_detail::AddRows(settings, vyk_io_settings_groups_detail::kExportOptions);
}

// Needs only "Import|AdvOptGrp" to exist, so it may run before or after AddImportPluginOptions;
// the choice affects just the position of FileFormat among new siblings, and that table adds none
// directly below AdvOptGrp.
void VykIOSettings::AddImportFileFormatGroup(VykManager*, VykIOSettings* settings)
{
    vyk_io_settings_groups_detail::AddFileFormatGroup(settings, "Import|AdvOptGrp");
}

// Depends on AddExportGroups for "Export|AdvOptGrp" and is independent of the import side's
// FileFormat group, which is a separate node with its own flags and labels.
void VykIOSettings::AddExportFileFormatGroup(VykManager*, VykIOSettings* settings)
{
    vyk_io_settings_groups_detail::AddFileFormatGroup(settings, "Export|AdvOptGrp");
}
