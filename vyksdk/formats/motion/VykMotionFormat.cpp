/*
 * Registers the motion-file readers and writers and supplies the option trees they work from. The
 * options are held as constant rows; a filler adds the rows of its side to the IO settings, the
 * shared motion base first and the format's own group after it. The two plug-in tables tie the
 * create and info functions of a format to one of these fillers, and kVykMotionFormat hands out
 * both tables with the record options. No state is kept here: whether the shared group was already
 * added is read from the settings themselves.
 */
#include "vyksdk/formats/motion/VykMotionFormat.h"

#include "vyksdk/formats/motion/VykAcclaimReaders.h"
#include "vyksdk/formats/motion/VykAcclaimWriters.h"
#include "vyksdk/formats/motion/VykAoaPlugins.h"
#include "vyksdk/formats/motion/VykBvhReader.h"
#include "vyksdk/formats/motion/VykBvhWriter.h"
#include "vyksdk/formats/motion/VykC3dPlugins.h"
#include "vyksdk/formats/motion/VykHtrReader.h"
#include "vyksdk/formats/motion/VykHtrWriter.h"
#include "vyksdk/formats/motion/VykMotionFileOptionPaths.h"
#include "vyksdk/formats/motion/VykTrcPlugins.h"
#include "vyksdk/io/VykFormatPlugin.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykIOSettingsTable.h"

namespace vyk_motion_format_detail {

using namespace vyk_io_settings_table;

constexpr const char* kMotionImport = "Import|AdvOptGrp|FileFormat|Motion_Base";
// The group row stands first because the rows after it name that group as their parent. The rate
// of 0.0 counts as no rate in VykMotionSetSceneRate, which leaves the scene's time mode alone
// until a positive one is stored.
constexpr Row kMotionImportRows[] = {
    {kImportFileFormats, "Motion_Base", "Motion_Base", DT::KString, Kind::Group, kNone, "yyy"},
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
// Unlike the import side, the rate defaults to kGlobalRate and not to 0.0. With the default frame
// count of 0 the start row has no effect, as the active take's span is written then.
constexpr Row kMotionExportRows[] = {
    {kExportFileFormats, "Motion_Base", "Motion_Base", DT::KString, Kind::Group, kNone, "yyy"},
    {kMotionExport, "MotionStart", "Frame Start", DT::Time, Kind::Option, kTimeZero, "yyy"},
    {kMotionExport, "MotionFrameCount", "Frame Count", DT::Integer, Kind::Option, Int(0), "yyy"},
    {kMotionExport, "MotionFromGlobalPosition", "From Global Position", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {kMotionExport, "MotionFrameRate", "Frame Rate", DT::Number, Kind::Option, kGlobalRate, "yyy"},
    {kMotionExport, "MotionGapsAsValidData", "Gaps As Valid Data", DT::Bool, Kind::Option, Bool(false), "yyy"},
    {kMotionExport, "MotionC3DRealFormat", "C3d Real Format", DT::Bool, Kind::Option, Bool(false), "yyy"},
    {kMotionExport, "MotionASFSceneOwned", "ASF Scene Owned", DT::Bool, Kind::Option, Bool(true), "yyy"},
};

// The option row spells out its parent path, so one AddRows call places both rows and FillMotion
// needs no lookup. Parent and name together give kVykImportBvhReferenceNode.
constexpr Row kBvhImportRows[] = {
    {kImportFileFormats, "Biovision_BVH", "Biovision .bvh", DT::KString, Kind::Group, kNone, "yny"},
    {"Import|AdvOptGrp|FileFormat|Biovision_BVH", "MotionCreateReferenceNode", "Create Reference Node", DT::Bool,
     Kind::Option, Bool(true), "yyy"},
};
constexpr Row kBvhExportRows[] = {
    {kExportFileFormats, "Biovision_BVH", "Biovision .bvh", DT::KString, Kind::Group, kNone, "yny"},
    {"Export|AdvOptGrp|FileFormat|Biovision_BVH", "MotionTranslation", "Translation", DT::Bool, Kind::Option,
     Bool(true), "yyy"},
};

constexpr const char* kHtrImport = "Import|AdvOptGrp|FileFormat|MotionAnalysis_HTR";
constexpr Row kHtrImportRows[] = {
    {kImportFileFormats, "MotionAnalysis_HTR", "Motionanalysis .htr", DT::KString, Kind::Group, kNone, "yny"},
    {kHtrImport, "MotionCreateReferenceNode", "Create reference node", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {kHtrImport, "MotionBaseTInOffset", "Rename Base T in Offset", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {kHtrImport, "MotionBaseRInPrerotation", "Rename Base R in Prerotation", DT::Bool, Kind::Option, Bool(true),
     "yyy"},
};
// A group without options: what acts on an HTR write sits in the export side's Motion_Base group.
constexpr Row kHtrExportRows[] = {
    {kExportFileFormats, "MotionAnalysis_HTR", "Motionanalysis .htr", DT::KString, Kind::Group, kNone, "yny"},
};
// TRC has no options of its own on either side; the marker options, such as MotionActorPrefix,
// come from Motion_Base.
constexpr Row kTrcImportRows[] = {
    {kImportFileFormats, "MotionAnalysis_TRC", "Motionanalysis .trc", DT::KString, Kind::Group, kNone, "yny"},
};
constexpr Row kTrcExportRows[] = {
    {kExportFileFormats, "MotionAnalysis_TRC", "Motionanalysis .trc", DT::KString, Kind::Group, kNone, "yny"},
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
// Both Acclaim export groups receive all four rows, though the public paths name the translation
// and base TR options below ASF and the two frame options below AMC.
constexpr Row kAcclaimExportOptions[] = {
    {nullptr, "MotionTranslation", "Translation", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {nullptr, "MotionFrameRateUsed", "Frame rate used", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {nullptr, "MotionFrameRange", "Frame range", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {nullptr, "MotionWriteDefaultAsBaseTR", "Write default as base TR", DT::Bool, Kind::Option, Bool(false), "yyy"},
};
// The group must stay the first row, since FillMotion takes that row as the parent of the shared
// Acclaim options.
constexpr Row kAsfImportRows[] = {
    {kImportFileFormats, "Acclaim_ASF", "Acclaim .asf", DT::KString, Kind::Group, kNone, "yny"},
};
constexpr Row kAsfExportRows[] = {
    {kExportFileFormats, "Acclaim_ASF", "Acclaim .asf", DT::KString, Kind::Group, kNone, "yny"},
};
constexpr Row kAmcImportRows[] = {
    {kImportFileFormats, "Acclaim_AMC", "Acclaim .amc", DT::KString, Kind::Group, kNone, "yny"},
};
constexpr Row kAmcExportRows[] = {
    {kExportFileFormats, "Acclaim_AMC", "Acclaim .amc", DT::KString, Kind::Group, kNone, "yny"},
};

// Path and rows have to be picked for the same side: the path tells whether the group exists, the
// rows are what gets added when it does not.
bool FillMotionBase(VykIOSettings* settings, bool exportSide)
{
    return exportSide ? FillRowsOnce(settings, kMotionExport, kMotionExportRows)
                      : FillRowsOnce(settings, kMotionImport, kMotionImportRows);
}

// A motion format's filler: the motion base of its side first, then its group
// (the first of groupRows) and the options below the group.
bool FillMotion(VykIOSettings* settings, bool exportSide, std::span<const Row> groupRows,
                std::span<const Row> options = {})
{
    // The result is dropped on purpose of order: a base group that another format's filler added
    // earlier must not keep this format's own group from being added.
    FillMotionBase(settings, exportSide);
    if (AddRows(settings, groupRows) == 0)
        return false;
    if (!options.empty()) {
        const Row& group = groupRows.front();
        // The shared rows carry no parent, so the group just added is looked up and passed in. For
        // an ASF import that is Acclaim_ASF below the import file formats, and the row
        // MotionLimits ends up at the path kVykImportAsfLimits.
        const VykProperty parent = VykIOSettings::FindChild(settings->FindProperty(group.parent), group.name);
        AddRows(settings, options, parent);
    }
    // Success rests on the group row alone; the number of options added below it does not change
    // the result.
    return true;
}

// Eight entries mean eight requests for the import motion base, five through FillMotion and three
// direct, of which the first adds the rows.
constexpr VykReaderPlugin kReaders[] = {
    {&VykCreateBvhReader, &VykBvhReaderInfo, &VykFillBvhImportOptions},
    {&VykCreateHtrReader, &VykHtrReaderInfo, &VykFillHtrImportOptions},
    {&VykCreateTrcReader, &VykTrcReaderInfo, &VykFillTrcImportOptions},
    {&VykCreateAsfReader, &VykAsfReaderInfo, &VykFillAsfImportOptions},
    {&VykCreateAmcReader, &VykAmcReaderInfo, &VykFillAmcImportOptions},
    {&VykCreateC3dReader, &VykC3dReaderInfo, &VykFillMotionBaseImportOptions},
    {&VykCreateAoaReader, &VykAoaReaderInfo, &VykFillMotionBaseImportOptions},
    {&VykCreateMcdReader, &VykMcdReaderInfo, &VykFillMotionBaseImportOptions},
};
// Matches kReaders entry for entry. Import and export fillers have the same signature, so the
// compiler accepts one in the wrong table, where it would fill the other side's options.
constexpr VykWriterPlugin kWriters[] = {
    {&VykCreateBvhWriter, &VykBvhWriterInfo, &VykFillBvhExportOptions},
    {&VykCreateHtrWriter, &VykHtrWriterInfo, &VykFillHtrExportOptions},
    {&VykCreateTrcWriter, &VykTrcWriterInfo, &VykFillTrcExportOptions},
    {&VykCreateAsfWriter, &VykAsfWriterInfo, &VykFillAsfExportOptions},
    {&VykCreateAmcWriter, &VykAmcWriterInfo, &VykFillAmcExportOptions},
    {&VykCreateC3dWriter, &VykC3dWriterInfo, &VykFillMotionBaseExportOptions},
    {&VykCreateAoaWriter, &VykAoaWriterInfo, &VykFillMotionBaseExportOptions},
    {&VykCreateMcdWriter, &VykMcdWriterInfo, &VykFillMotionBaseExportOptions},
};

// The options of the IO settings' motion-file records.
constexpr VykMotionFileOptionPaths kRecordOptions{
    {kVykImportMotionFrameRate, kVykExportMotionFrameRate},
    {kVykImportMotionAsfSceneOwned, kVykExportMotionAsfSceneOwned},
};

} // namespace vyk_motion_format_detail

namespace mfd = vyk_motion_format_detail;

bool VykFillMotionBaseImportOptions(VykIOSettings* settings) { return mfd::FillMotionBase(settings, false); }
bool VykFillMotionBaseExportOptions(VykIOSettings* settings) { return mfd::FillMotionBase(settings, true); }

// Each wrapper fixes a side and a row table, which leaves a plain function whose address the
// plug-in tables can hold. Flag and rows must agree: the flag selects only the motion base, while
// the rows name their own side in their parent paths.
bool VykFillBvhImportOptions(VykIOSettings* settings) { return mfd::FillMotion(settings, false, mfd::kBvhImportRows); }
bool VykFillBvhExportOptions(VykIOSettings* settings) { return mfd::FillMotion(settings, true, mfd::kBvhExportRows); }
bool VykFillHtrImportOptions(VykIOSettings* settings) { return mfd::FillMotion(settings, false, mfd::kHtrImportRows); }
bool VykFillHtrExportOptions(VykIOSettings* settings) { return mfd::FillMotion(settings, true, mfd::kHtrExportRows); }
bool VykFillTrcImportOptions(VykIOSettings* settings) { return mfd::FillMotion(settings, false, mfd::kTrcImportRows); }
bool VykFillTrcExportOptions(VykIOSettings* settings) { return mfd::FillMotion(settings, true, mfd::kTrcExportRows); }

bool VykFillAsfImportOptions(VykIOSettings* settings)
{
    return mfd::FillMotion(settings, false, mfd::kAsfImportRows, mfd::kAcclaimImportOptions);
}

bool VykFillAsfExportOptions(VykIOSettings* settings)
{
    return mfd::FillMotion(settings, true, mfd::kAsfExportRows, mfd::kAcclaimExportOptions);
}

// Differs from the ASF filler only in the group row, so the same option rows land below
// Acclaim_AMC.
bool VykFillAmcImportOptions(VykIOSettings* settings)
{
    return mfd::FillMotion(settings, false, mfd::kAmcImportRows, mfd::kAcclaimImportOptions);
}

bool VykFillAmcExportOptions(VykIOSettings* settings)
{
    return mfd::FillMotion(settings, true, mfd::kAmcExportRows, mfd::kAcclaimExportOptions);
}

// The header's extern declaration gives this const object external linkage. With constinit it is
// initialised at compile time, so static initialisers in other source files can read it whatever
// order they run in.
constinit const VykFormatPlugins kVykMotionFormat{mfd::kReaders, mfd::kWriters, nullptr, &mfd::kRecordOptions};
