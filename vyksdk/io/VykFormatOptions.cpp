/*
 * Holds the default import and export options of several file formats as constant row tables and
 * adds them to a settings tree on request. A table names a group and the options below it, and
 * each public filler hands one side's table to a helper. The VYK and motion base tables are
 * guarded by a lookup of their group, while the 3ds, OBJ, DXF and Collada tables go straight to
 * AddRows. A motion format adds the motion base of its side before its own group. Nothing is
 * remembered between calls except in the settings tree itself.
 */
#include "vyksdk/io/VykFormatOptions.h"

#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykIOSettingsTable.h"

namespace vyk_format_options_detail {

using namespace vyk_io_settings_table;

// Parent paths for the group rows. The bar separates levels: a group row with this parent and the
// name Obj gives Import|AdvOptGrp|FileFormat|Obj, which its options then name as their parent. The
// longer paths below are written out in full and not built from these two, so a changed segment
// has to be changed there as well.
constexpr const char* kImportFormats = "Import|AdvOptGrp|FileFormat";
constexpr const char* kExportFormats = "Export|AdvOptGrp|FileFormat";

// This path is both the parent of the option rows and the one FillOnce looks up to see whether the
// table is already in. It has to equal the first row's parent and name joined by a bar; otherwise
// the lookup would miss the group and a second call would run AddRows again.
constexpr const char* kVykImport = "Import|AdvOptGrp|FileFormat|Vyk";
// A row gives parent, name, label, data type, kind, default value and a three-letter string, with
// further fields where needed. The group row carries no value (kNone). The Bool options start as
// true except Merge_Layer_and_Timewarp, Template, Password_Enable, RelaxedVykCheck and
// KeepProducerCamSrcObj, and the count options start at 0.
constexpr Row kVykImportRows[] = {
    {kImportFormats, "Vyk", "Vyk", DT::KString, Kind::Group, kNone, "yyy"},
    {kVykImport, "Current_Take_Name", "Current Take Name", DT::KString, Kind::Option, Text(""), "nny"},
    {kVykImport, "Model", "Model", DT::Bool, Kind::Option, Bool(true), "nny"},
    {kVykImport, "Texture", "Texture", DT::Bool, Kind::Option, Bool(true), "nny"},
    {kVykImport, "Material", "Material", DT::Bool, Kind::Option, Bool(true), "nny"},
    {kVykImport, "Link", "Link", DT::Bool, Kind::Option, Bool(true), "nny"},
    {kVykImport, "Shape", "Shape", DT::Bool, Kind::Option, Bool(true), "nny"},
    {kVykImport, "Gobo", "Gobo", DT::Bool, Kind::Option, Bool(true), "nny"},
    {kVykImport, "Audio", "Audio", DT::Bool, Kind::Option, Bool(true), "nny"},
    {kVykImport, "Animation", "Animation", DT::Bool, Kind::Option, Bool(true), "nny"},
    {kVykImport, "Character", "Character", DT::Bool, Kind::Option, Bool(true), "nny"},
    {kVykImport, "Global_Settings", "Global Settings", DT::Bool, Kind::Option, Bool(true), "nny"},
    {kVykImport, "Pivot", "Pivot", DT::Bool, Kind::Option, Bool(true), "nny"},
    {kVykImport, "Merge_Layer_and_Timewarp", "Merge Layer and Timewarp", DT::Bool, Kind::Option, Bool(false), "nny"},
    {kVykImport, "Template", "Template", DT::Bool, Kind::Option, Bool(false), "nny"},
    {kVykImport, "Constraint", "Constraint", DT::Bool, Kind::Option, Bool(true), "nny"},
    {kVykImport, "ExtractEmbeddedData", "ExtractEmbeddedData", DT::Bool, Kind::Option, Bool(true), "nny"},
    {kVykImport, "Password_Enable", "Password Enable", DT::Bool, Kind::Option, Bool(false), "nny"},
    {kVykImport, "Password", "Password", DT::KString, Kind::Option, Text(""), "nny"},
    {kVykImport, "Model_Count", "Model Count", DT::Integer, Kind::Option, Int(0), "nny"},
    {kVykImport, "Device_Count", "Device Count", DT::Integer, Kind::Option, Int(0), "nny"},
    {kVykImport, "Character_Count", "Character Count", DT::Integer, Kind::Option, Int(0), "nny"},
    {kVykImport, "Actor_Count", "Actor Count", DT::Integer, Kind::Option, Int(0), "nny"},
    {kVykImport, "Constraint_Count", "Constraint Count", DT::Integer, Kind::Option, Int(0), "nny"},
    {kVykImport, "Media_Count", "Media Count", DT::Integer, Kind::Option, Int(0), "nny"},
    {kVykImport, "RelaxedVykCheck", "RelaxedVykCheck", DT::Bool, Kind::Option, Bool(false), "nny"},
    {kVykImport, "KeepProducerCamSrcObj", "KeepProducerCamSrcObj", DT::Bool, Kind::Option, Bool(false), "nny"},
};

// A row hands this list over without a length, so the nullptr has to stay last. The order matters
// too: the default Int(0) of the AsciiVyk row refers to the first entry, Binary.
constexpr const char* kAsciiItems[] = {"Binary", "ASCII", nullptr};

// Unlike the import group, this one sits directly below AdvOptGrp with no FileFormat level, so
// swapping the first word of the import path does not give this path.
constexpr const char* kVykExport = "Export|AdvOptGrp|Vyk";
// The three version rows name a kind of item source (Versions, VersionLabels, VersionTexts) and
// pass no list, as their choices do not come from this table. The 0 before the item kind only
// fills the flags field, because braces fill fields by position. Some names differ from their
// labels in more than case, such as AsciiVyk with the label Type, so look an option up by its name
// as spelled here.
constexpr Row kVykExportRows[] = {
    {"Export|AdvOptGrp", "Vyk", "VYK File Format", DT::KString, Kind::Group, kNone, "yyy"},
    {kVykExport, "AsciiVyk", "Type", DT::Enum, Kind::Option, Int(0), "yyy", 0, Items::Fixed, kAsciiItems},
    {kVykExport, "ExportFileVersion", "Version", DT::Alias, Kind::Option, Int(0), "yyy", 0, Items::Versions},
    {kVykExport, "VersionsUIAlias", "Labels", DT::Enum, Kind::Option, Int(0), "nny", 0, Items::VersionLabels},
    {kVykExport, "VersionsCompDescriptions", "Desc", DT::Enum, Kind::Option, Int(0), "nny", 0, Items::VersionTexts},
    {kVykExport, "Model", "Model", DT::Bool, Kind::Option, Bool(true), "nny"},
    {kVykExport, "Texture", "Texture", DT::Bool, Kind::Option, Bool(true), "nny"},
    {kVykExport, "Material", "Material", DT::Bool, Kind::Option, Bool(true), "nny"},
    {kVykExport, "Shape", "Shape", DT::Bool, Kind::Option, Bool(true), "nny"},
    {kVykExport, "Gobo", "Gobo", DT::Bool, Kind::Option, Bool(true), "nny"},
    {kVykExport, "Audio", "Audio", DT::Bool, Kind::Option, Bool(true), "nny"},
    {kVykExport, "Animation", "Animation", DT::Bool, Kind::Option, Bool(true), "nny"},
    {kVykExport, "Character", "Character", DT::Bool, Kind::Option, Bool(true), "nny"},
    {kVykExport, "Global_Settings", "Global settings", DT::Bool, Kind::Option, Bool(true), "nny"},
    {kVykExport, "Pivot", "Pivot", DT::Bool, Kind::Option, Bool(true), "nny"},
    {kVykExport, "Template", "Template", DT::Bool, Kind::Option, Bool(false), "nny"},
    {kVykExport, "Constraint", "Constraint", DT::Bool, Kind::Option, Bool(true), "nny"},
    {kVykExport, "EMBEDDED", "Embedded", DT::Bool, Kind::Option, Bool(false), "nny"},
    {kVykExport, "Password_Enable", "Password Enable", DT::Bool, Kind::Option, Bool(false), "nny"},
    {kVykExport, "Password", "Password", DT::KString, Kind::Option, Text(""), "nny"},
    {kVykExport, "COLLAPSE EXTERNALS", "Collapse Externals", DT::Bool, Kind::Option, Bool(true), "nny"},
    {kVykExport, "Compress_Arrays", "Compress Arrays", DT::Bool, Kind::Option, Bool(true), "nny"},
    {kVykExport, "Compress_Level", "Compress Level", DT::Integer, Kind::Option, Int(1), "nny"},
    {kVykExport, "Compress_Minsize", "Compress MinSize", DT::Integer, Kind::Option, Int(1024), "nny"},
    {kVykExport, "Embedded_Skipped_Properties", "Skipped Properties", DT::KString, Kind::Option, Text(""), "nny"},
};

// One group serves the BVH, HTR, TRC, ASF and AMC importers, so a value set here is common to them
// and not tied to one format.
constexpr const char* kMotionImport = "Import|AdvOptGrp|FileFormat|Motion_Base";
// MotionFrameRate starts at 0.0 on this side, while the export table below takes kGlobalRate as
// its default.
constexpr Row kMotionImportRows[] = {
    {kImportFormats, "Motion_Base", "Motion_Base", DT::KString, Kind::Group, kNone, "yyy"},
    {kMotionImport, "MotionStart", "Frame Start", DT::Time, Kind::Option, kTimeZero, "yyy"},
    {kMotionImport, "MotionFrameCount", "Frame Count", DT::Integer, Kind::Option, Int(0), "yyy"},
    {kMotionImport, "MotionFrameRate", "Frame Rate", DT::Number, Kind::Option, Number(0.0), "yyy"},
    {kMotionImport, "MotionActorPrefix", "Actor Prefix", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {kMotionImport, "MotionRenameDuplicateNames", "Rename Duplicate Names", DT::Bool, Kind::Option, Bool(true),
     "yyy"},
    {kMotionImport, "MotionExactZeroAsOccluded", "Exact Zero As Occluded", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {kMotionImport, "MotionSetOccludedToLastValidPos", "Set Occluded To Last Valid Pos", DT::Bool, Kind::Option,
     Bool(true), "yyy"},
    {kMotionImport, "MotionAsOpticalSegments", "As Optical Segments", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {kMotionImport, "MotionASFSceneOwned", "ASF Scene Owned", DT::Bool, Kind::Option, Bool(true), "yyy"},
};

constexpr const char* kMotionExport = "Export|AdvOptGrp|FileFormat|Motion_Base";
// Not a mirror of the import table: start, frame count, frame rate and MotionASFSceneOwned exist
// on both sides, the other options on one side only. An option added to one table therefore does
// not appear on the other side.
constexpr Row kMotionExportRows[] = {
    {kExportFormats, "Motion_Base", "Motion_Base", DT::KString, Kind::Group, kNone, "yyy"},
    {kMotionExport, "MotionStart", "Frame Start", DT::Time, Kind::Option, kTimeZero, "yyy"},
    {kMotionExport, "MotionFrameCount", "Frame Count", DT::Integer, Kind::Option, Int(0), "yyy"},
    {kMotionExport, "MotionFromGlobalPosition", "From Global Position", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {kMotionExport, "MotionFrameRate", "Frame Rate", DT::Number, Kind::Option, kGlobalRate, "yyy"},
    {kMotionExport, "MotionGapsAsValidData", "Gaps As Valid Data", DT::Bool, Kind::Option, Bool(false), "yyy"},
    {kMotionExport, "MotionC3DRealFormat", "C3d Real Format", DT::Bool, Kind::Option, Bool(false), "yyy"},
    {kMotionExport, "MotionASFSceneOwned", "ASF Scene Owned", DT::Bool, Kind::Option, Bool(true), "yyy"},
};

// The option row names its parent in full, so group and option fit in one table and FillMotion
// needs no separate options argument. The path has to match the group row's parent and name.
constexpr Row kBvhImportRows[] = {
    {kImportFormats, "Biovision_BVH", "Biovision .bvh", DT::KString, Kind::Group, kNone, "yny"},
    {"Import|AdvOptGrp|FileFormat|Biovision_BVH", "MotionCreateReferenceNode", "Create Reference Node", DT::Bool,
     Kind::Option, Bool(true), "yyy"},
};
constexpr Row kBvhExportRows[] = {
    {kExportFormats, "Biovision_BVH", "Biovision .bvh", DT::KString, Kind::Group, kNone, "yny"},
    {"Export|AdvOptGrp|FileFormat|Biovision_BVH", "MotionTranslation", "Translation", DT::Bool, Kind::Option,
     Bool(true), "yyy"},
};

constexpr const char* kHtrImport = "Import|AdvOptGrp|FileFormat|MotionAnalysis_HTR";
// These three options recur in the Acclaim import list further down, but under another parent, so
// they are separate properties with values of their own.
constexpr Row kHtrImportRows[] = {
    {kImportFormats, "MotionAnalysis_HTR", "Motionanalysis .htr", DT::KString, Kind::Group, kNone, "yny"},
    {kHtrImport, "MotionCreateReferenceNode", "Create reference node", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {kHtrImport, "MotionBaseTInOffset", "Rename Base T in Offset", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {kHtrImport, "MotionBaseRInPrerotation", "Rename Base R in Prerotation", DT::Bool, Kind::Option, Bool(true),
     "yyy"},
};
// A group without options of its own: what a user can set for HTR export comes from the motion
// base. The TRC tables below work the same way on both sides.
constexpr Row kHtrExportRows[] = {
    {kExportFormats, "MotionAnalysis_HTR", "Motionanalysis .htr", DT::KString, Kind::Group, kNone, "yny"},
};
constexpr Row kTrcImportRows[] = {
    {kImportFormats, "MotionAnalysis_TRC", "Motionanalysis .trc", DT::KString, Kind::Group, kNone, "yny"},
};
constexpr Row kTrcExportRows[] = {
    {kExportFormats, "MotionAnalysis_TRC", "Motionanalysis .trc", DT::KString, Kind::Group, kNone, "yny"},
};

// The ASF and AMC groups hold the same options; rows without a parent path go
// below the group.
constexpr Row kAcclaimImportOptions[] = {
    {nullptr, "MotionCreateReferenceNode", "Create reference node", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {nullptr, "MotionDummyNodes", "Dummy nodes", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {nullptr, "MotionLimits", "Limits", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {nullptr, "MotionBaseTInOffset", "Rename Base T in Offset", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {nullptr, "MotionBaseRInPrerotation", "Rename Base R in Prerotation", DT::Bool, Kind::Option, Bool(true), "yyy"},
};
// MotionWriteDefaultAsBaseTR is the one option here that starts as false. The null parents mean
// that these rows only make sense together with a parent property passed to AddRows, as FillMotion
// does.
constexpr Row kAcclaimExportOptions[] = {
    {nullptr, "MotionTranslation", "Translation", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {nullptr, "MotionFrameRateUsed", "Frame rate used", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {nullptr, "MotionFrameRange", "Frame range", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {nullptr, "MotionWriteDefaultAsBaseTR", "Write default as base TR", DT::Bool, Kind::Option, Bool(false), "yyy"},
};
// The group stands alone here because its options come from the shared Acclaim list. FillMotion
// takes the parent and name of the first row to find where they go, so a row added to this table
// has to follow the group.
constexpr Row kAsfImportRows[] = {
    {kImportFormats, "Acclaim_ASF", "Acclaim .asf", DT::KString, Kind::Group, kNone, "yny"},
};
constexpr Row kAsfExportRows[] = {
    {kExportFormats, "Acclaim_ASF", "Acclaim .asf", DT::KString, Kind::Group, kNone, "yny"},
};
// AMC has its own group, so it gets its own copy of the shared options, and changing one under
// Acclaim_ASF leaves the one under Acclaim_AMC as it is.
constexpr Row kAmcImportRows[] = {
    {kImportFormats, "Acclaim_AMC", "Acclaim .amc", DT::KString, Kind::Group, kNone, "yny"},
};
constexpr Row kAmcExportRows[] = {
    {kExportFormats, "Acclaim_AMC", "Acclaim .amc", DT::KString, Kind::Group, kNone, "yny"},
};

constexpr const char* k3ds = "Import|AdvOptGrp|FileFormat|Ketra_3ds";
// Filter is the one option that starts as false here; in the export table below it starts as true.
constexpr Row k3dsImportRows[] = {
    {kImportFormats, "Ketra_3ds", "Ketra", DT::KString, Kind::Group, kNone, "yyy"},
    {k3ds, "ReferenceNode", "Reference node", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {k3ds, "Texture", "Texture", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {k3ds, "Material", "Material", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {k3ds, "Animation", "Animation", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {k3ds, "Mesh", "Mesh", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {k3ds, "Light", "Light", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {k3ds, "Camera", "Camera", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {k3ds, "AmbientLight", "Ambien light", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {k3ds, "Rescaling", "Rescaling light", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {k3ds, "Filter", "Filter", DT::Bool, Kind::Option, Bool(false), "yyy"},
    {k3ds, "Smoothgroup", "Smoothgroup", DT::Bool, Kind::Option, Bool(true), "yyy"},
};

constexpr const char* k3dsExport = "Export|AdvOptGrp|FileFormat|Ketra_3ds";
// Carries the same option names as the import table plus TexuvbyPoly, though in a different order.
constexpr Row k3dsExportRows[] = {
    {kExportFormats, "Ketra_3ds", "Ketra", DT::KString, Kind::Group, kNone, "yyy"},
    {k3dsExport, "ReferenceNode", "Reference node", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {k3dsExport, "AmbientLight", "Ambiant light", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {k3dsExport, "Texture", "Texture", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {k3dsExport, "Material", "Material", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {k3dsExport, "Animation", "Animation", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {k3dsExport, "Mesh", "Mesh", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {k3dsExport, "Light", "Light", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {k3dsExport, "Camera", "Camera", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {k3dsExport, "Rescaling", "Rescaling light", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {k3dsExport, "Filter", "Filter", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {k3dsExport, "Smoothgroup", "Smoothgroup", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {k3dsExport, "TexuvbyPoly", "Texture UV by Polygon", DT::Bool, Kind::Option, Bool(true), "yyy"},
};

constexpr Row kObjImportRows[] = {
    {kImportFormats, "Obj", "Obj", DT::KString, Kind::Group, kNone, "yyy"},
    {"Import|AdvOptGrp|FileFormat|Obj", "ReferenceNode", "Reference Node", DT::Bool, Kind::Option, Bool(true), "yyy"},
};
// The import side has only ReferenceNode and the export side only these two, so no OBJ option is
// shared between the directions.
constexpr Row kObjExportRows[] = {
    {kExportFormats, "Obj", "Obj", DT::KString, Kind::Group, kNone, "yyy"},
    {"Export|AdvOptGrp|FileFormat|Obj", "Triangulate", "Triangulate", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {"Export|AdvOptGrp|FileFormat|Obj", "Deformation", "Deformation", DT::Bool, Kind::Option, Bool(true), "yyy"},
};

// Ends in nullptr for the same reason as the Binary and ASCII list. The default Int(0) of
// ObjectDerivation refers to the first entry, By layer.
constexpr const char* kDerivationItems[] = {"By layer", "By entity", "By block", nullptr};
// The DXF group sits directly below AdvOptGrp and is marked eVykIOSHidden; its option rows do not
// carry that flag. ObjectDerivation writes 0 in the flags position only to reach the item fields
// after it.
constexpr Row kDxfImportRows[] = {
    {"Import|AdvOptGrp", "Dxf", "Dxf", DT::KString, Kind::Group, kNone, "yyy", eVykIOSHidden},
    {"Import|AdvOptGrp|Dxf", "WeldVertices", "Weld Vertices", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {"Import|AdvOptGrp|Dxf", "ObjectDerivation", "Object Derivation", DT::Enum, Kind::Option, Int(0), "yyy", 0,
     Items::Fixed, kDerivationItems},
    {"Import|AdvOptGrp|Dxf", "ReferenceNode", "Reference Node", DT::Bool, Kind::Option, Bool(true), "yyy"},
};
// Deformation has the label Deformed Models here and Deformation in the OBJ table; the name is the
// same in both, so only the parent path tells the two options apart.
constexpr Row kDxfExportRows[] = {
    {"Export|AdvOptGrp", "Dxf", "Dxf", DT::KString, Kind::Group, kNone, "yyy", eVykIOSHidden},
    {"Export|AdvOptGrp|Dxf", "Deformation", "Deformed Models", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {"Export|AdvOptGrp|Dxf", "Triangulate", "Triangulate", DT::Bool, Kind::Option, Bool(true), "yyy"},
};

// The group is hidden once its options exist.
constexpr Row kColladaExportRows[] = {
    {"Export|AdvOptGrp", "Collada", "Collada", DT::KString, Kind::Group, kNone, "yyy", eVykIOSHidden},
    {"Export|AdvOptGrp|Collada", "Triangulate", "Triangulate", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {"Export|AdvOptGrp|Collada", "SingleMatrix", "Single Matrix", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {"Export|AdvOptGrp|Collada", "FrameRate", "Frame Rate", DT::Number, Kind::Option, Number(30.0), "yyy"},
};

// True means that AddRows reported something above zero, not that every row of the table went in.
bool Fill(VykIOSettings* settings, std::span<const Row> rows)
{
    return AddRows(settings, rows) > 0;
}

// The fillers that run once per tree: nothing when their group exists.
bool FillOnce(VykIOSettings* settings, const char* groupPath, std::span<const Row> rows)
{
    // The null test has to come first, as the lookup goes through settings. Only the group is
    // looked up: a tree that holds the group but lacks some of its options counts as filled, and
    // the missing ones are not added.
    if (!settings || settings->FindProperty(groupPath).IsValid())
        return false;
    return Fill(settings, rows);
}

bool FillMotionBase(VykIOSettings* settings, bool exportSide)
{
    // Each side has its own guard path, so filling the import base does not keep the export base
    // from being added to the same tree.
    return exportSide ? FillOnce(settings, kMotionExport, kMotionExportRows)
                      : FillOnce(settings, kMotionImport, kMotionImportRows);
}

// A motion format's filler: the motion base of its side first, then its group
// (the first of groupRows) and the options below the group.
bool FillMotion(VykIOSettings* settings, bool exportSide, std::span<const Row> groupRows,
                std::span<const Row> options = {})
{
    // The result is dropped on purpose: false is normal when another motion format came first.
    // After BVH import options, a call for HTR finds Motion_Base in place, adds nothing to it and
    // goes on to the HTR group.
    FillMotionBase(settings, exportSide);
    // Without a newly added group the shared options are left out as well, and the caller gets
    // false even if the motion base was added just above.
    if (AddRows(settings, groupRows) == 0)
        return false;
    // Empty for BVH, HTR and TRC, whose tables hold all their rows; only ASF and AMC pass a list.
    if (!options.empty()) {
        const Row& group = groupRows.front();
        // The group has to be in the tree before this lookup. For ASF import it finds
        // Import|AdvOptGrp|FileFormat first and then its child Acclaim_ASF, which becomes the
        // parent of the options.
        const VykProperty parent = VykIOSettings::FindChild(settings->FindProperty(group.parent), group.name);
        // The count is not checked, so the result depends on the group alone.
        AddRows(settings, options, parent);
    }
    return true;
}

} // namespace vyk_format_options_detail

using namespace vyk_format_options_detail;

// True only for the call that adds the rows. A second call on the same tree returns false because
// the group is there, so false does not by itself mean that the options are absent.
bool VykFillVykImportOptions(VykIOSettings* settings) { return FillOnce(settings, kVykImport, kVykImportRows); }
bool VykFillVykExportOptions(VykIOSettings* settings) { return FillOnce(settings, kVykExport, kVykExportRows); }

// Lets a caller add the motion base without any format. A later motion filler for the same side
// then finds it and adds only its own group.
bool VykFillMotionBaseImportOptions(VykIOSettings* settings) { return FillMotionBase(settings, false); }
bool VykFillMotionBaseExportOptions(VykIOSettings* settings) { return FillMotionBase(settings, true); }

// In the motion fillers the flag and the table have to be of the same side: false goes with import
// rows and true with export rows. A mix would put the motion base in one branch and the format's
// group in the other.
bool VykFillBvhImportOptions(VykIOSettings* settings) { return FillMotion(settings, false, kBvhImportRows); }
bool VykFillBvhExportOptions(VykIOSettings* settings) { return FillMotion(settings, true, kBvhExportRows); }
bool VykFillHtrImportOptions(VykIOSettings* settings) { return FillMotion(settings, false, kHtrImportRows); }
bool VykFillHtrExportOptions(VykIOSettings* settings) { return FillMotion(settings, true, kHtrExportRows); }
bool VykFillTrcImportOptions(VykIOSettings* settings) { return FillMotion(settings, false, kTrcImportRows); }
bool VykFillTrcExportOptions(VykIOSettings* settings) { return FillMotion(settings, true, kTrcExportRows); }

bool VykFillAsfImportOptions(VykIOSettings* settings)
{
    // The same option list is passed for AMC import below, so an edit to kAcclaimImportOptions
    // changes both formats.
    return FillMotion(settings, false, kAsfImportRows, kAcclaimImportOptions);
}

bool VykFillAsfExportOptions(VykIOSettings* settings)
{
    // ASF and AMC export share kAcclaimExportOptions in the same way.
    return FillMotion(settings, true, kAsfExportRows, kAcclaimExportOptions);
}

bool VykFillAmcImportOptions(VykIOSettings* settings)
{
    return FillMotion(settings, false, kAmcImportRows, kAcclaimImportOptions);
}

bool VykFillAmcExportOptions(VykIOSettings* settings)
{
    return FillMotion(settings, true, kAmcExportRows, kAcclaimExportOptions);
}

// From here on the fillers do not look for an existing group first, so each call passes its whole
// table to AddRows, and what a repeated call does is decided there.
bool VykFill3dsImportOptions(VykIOSettings* settings) { return Fill(settings, k3dsImportRows); }
bool VykFill3dsExportOptions(VykIOSettings* settings) { return Fill(settings, k3dsExportRows); }
bool VykFillObjImportOptions(VykIOSettings* settings) { return Fill(settings, kObjImportRows); }
bool VykFillObjExportOptions(VykIOSettings* settings) { return Fill(settings, kObjExportRows); }
bool VykFillDxfImportOptions(VykIOSettings* settings) { return Fill(settings, kDxfImportRows); }
bool VykFillDxfExportOptions(VykIOSettings* settings) { return Fill(settings, kDxfExportRows); }
// Collada has a table for the export side only, so there is no import filler beside this one.
bool VykFillColladaExportOptions(VykIOSettings* settings) { return Fill(settings, kColladaExportRows); }
