/*
 * Describes the VYK format to the I/O registry as constant tables: option rows, file extensions,
 * descriptions, and the create, info and option callbacks of one reader and two writers.
 * kVykNativeFormat at the end gathers these tables, so control enters through the callbacks they
 * hold. A writer's create callback settles the constructor and sub-format, then
 * VykCreateNativeWriterWith turns the sub-format into a file type and calls that constructor. The
 * info callbacks hand out pointers to the static lists kept here. Sub-formats 0, 1 and 2 mean
 * binary, ASCII and encrypted throughout, and the lists, the range checks and the file type table
 * all rely on that order.
 */
#include "vyksdk/formats/vyk/VykNativeFormat.h"

#include "vyksdk/formats/vyk/VykNativeReaderPicker.h"
#include "vyksdk/formats/vyk/common/VykNativeOptionPaths.h"
#include "vyksdk/formats/vyk/common/VykNativeOptionVersion.h"
#include "vyksdk/formats/vyk/v5/VykNestedDocumentFormat5.h"
#include "vyksdk/formats/vyk/v6/VykNativeWriter6.h"
#include "vyksdk/formats/vyk/v7/VykNativeWriter7.h"
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykFormatPlugin.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykIOSettingsTable.h"
#include "vyksdk/io/VykNativeVersions.h"

namespace vyk_native_format_detail {

using namespace vyk_io_settings_table;

// Parent path of the rows below and also the group path that VykFillVykImportOptions passes on, so
// it has to agree with the group that the first row declares.
constexpr const char* kVykImport = "Import|AdvOptGrp|FileFormat|Vyk";
// The first row declares the group and the others name it as their parent, so it stays at the top.
// VykCharacterPoseDocument.cpp spells out the full paths of eight of these switches, Model to
// Global_Settings, as literals; a row renamed here must be renamed there too, or its switch is no
// longer turned off around a nested pose document.
constexpr Row kVykImportRows[] = {
    {kImportFileFormats, "Vyk", "Vyk", DT::KString, Kind::Group, kNone, "yyy"},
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

// The position is the stored enum value: 0 is Binary and 1 is ASCII, and CreateVykWriter7 tests
// for that 1. The null ends the list.
constexpr const char* kAsciiItems[] = {"Binary", "ASCII", nullptr};

constexpr const char* kVykExport = "Export|AdvOptGrp|Vyk";
// Laid out like the import rows, with the group first. The pose document code also names nine of
// these paths literally, EMBEDDED among them. AsciiVyk starts at item 0, so an untouched export is
// binary.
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

// The VYK 7 and VYK 6 writer constructors.
constexpr VykNativeWriterConstructor kNativeWriter7 = &VykNativeWriter7::Construct;
constexpr VykNativeWriterConstructor kNativeWriter6 = &VykNativeWriter6::Construct;

// A variable rather than a literal because the info callbacks return its address, which must stay
// valid after the call.
const unsigned char kNative = 1;

// Documents nested in an open field file are read and written as VYK 5.
constinit const VykNestedDocumentFormat5 kNestedDocuments;

// The info callbacks return these lists without a count, so the closing null is the only mark of
// their end.
const char* const kReaderExtensions[] = {"vyk", nullptr};
const char* const kReaderDescriptions[] = {"VYK (*.vyk)", nullptr};

// One entry per sub-format, in the order binary, ASCII, encrypted, matching the description lists
// below. The three extensions are equal, so an extension alone cannot tell the forms apart.
const char* const kWriterExtensions[] = {"vyk", "vyk", "vyk", nullptr};
const char* const kWriter7Descriptions[] = {"VYK binary (*.vyk)", "VYK ascii (*.vyk)", "VYK encrypted (*.vyk)",
                                            nullptr};
const char* const kWriter6Descriptions[] = {"VYK 6.0 binary (*.vyk)", "VYK 6.0 ascii (*.vyk)",
                                            "VYK 6.0 encrypted (*.vyk)", nullptr};

// Requests 2 to 4 are answered, for sub-formats 0 to 2 only, from the
// constant version lists of the writer of that major version.
void* AnswerWriterInfo(int request, int subFormat, const char* const* descriptions, int major)
{
    switch (request) {
    case eExtensions:
        // The cast is needed because the callback returns a plain void pointer. The arrays
        // themselves are const, so callers may only read through it.
        return const_cast<char**>(kWriterExtensions);
    case eDescriptions:
        return const_cast<char**>(descriptions);
    case eVersions:
    case eCompatibilityTexts:
    case eUILabels:
        // Only the version requests depend on the sub-format. With sub-format 3 they give null,
        // while the extension and description requests still return their whole lists.
        if (subFormat < 0 || subFormat > 2)
            return nullptr;
        return const_cast<char**>(VykGetNativeVersionList(major, request));
    case eNativeFlag:
        return const_cast<unsigned char*>(&kNative);
    default:
        return nullptr;
    }
}

// A VYK writer that the exporter chose by the file name's extension takes
// its form from the VYK options: "ASCII" writes the ASCII form, a VYK 6
// version (when the caller set no version) the VYK 6 writer. A writer chosen
// by index keeps its own form and major version.
VykFileWriter* CreateVykWriter7(VykManager* manager, VykExporter* exporter, int subFormat, int writerId)
{
    VykNativeWriterConstructor create = kNativeWriter7;
    // Without an exporter settings stays null, and the test below then stops before it uses the
    // exporter.
    const VykIOSettings* settings = exporter ? exporter->GetSettings() : nullptr;
    if (settings && exporter->IsWriterChosenByExtension()) {
        // Only the binary sub-format gives way to the option; an encrypted writer, sub-format 2,
        // stays encrypted.
        if (subFormat == 0 && settings->GetEnum(kVykExportVykAscii, 0) == 1)
            subFormat = 1;
        // Independent of the ASCII choice above, so both can apply: the ASCII option with a VYK 6
        // version gives the VYK 6 constructor and sub-format 1, which becomes file type 0.
        if (exporter->GetFileExportVersion().IsEmpty() &&
            VykIsListedVersion(kVykNative6Versions, settings->GetEnumText(kVykExportVykFileVersion, "")))
            create = kNativeWriter6;
    }
    return VykCreateNativeWriterWith(create, manager, exporter, subFormat, writerId);
}

// Reads no options: the sub-format passed in alone decides the form.
VykFileWriter* CreateVykWriter6(VykManager* manager, VykExporter* exporter, int subFormat, int writerId)
{
    return VykCreateNativeWriterWith(kNativeWriter6, manager, exporter, subFormat, writerId);
}

// The VYK reader and the VYK 7 writer come first: their first entries are
// the registry's native reader and writer. The reader's own animation switch
// leaves a read's animation out like the import's; its current-take option
// gives the importer the file's current take.
constexpr VykReaderPlugin kReaders[] = {
    {&VykCreateNativeReader, &VykNativeReaderInfo, &VykFillVykImportOptions, true, kVykImportVykAnimation,
     kVykImportVykCurrentTakeName},
};
// Two rows of three sub-formats make up writers 0 to 5. Both rows share one option filler, which
// is harmless because a second run finds the group and returns.
constexpr VykWriterPlugin kWriters[] = {
    {&CreateVykWriter7, &VykNativeWriter7Info, &VykFillVykExportOptions, true},
    {&CreateVykWriter6, &VykNativeWriter6Info, &VykFillVykExportOptions},
};

} // namespace vyk_native_format_detail

bool VykFillVykImportOptions(VykIOSettings* settings)
{
    using namespace vyk_native_format_detail;
    // An existing group stops the fill, so values changed since the first call survive a repeat.
    // For the same reason, a group created elsewhere beforehand would keep these rows from being
    // added.
    return FillRowsOnce(settings, kVykImport, kVykImportRows);
}

bool VykFillVykExportOptions(VykIOSettings* settings)
{
    using namespace vyk_native_format_detail;
    return FillRowsOnce(settings, kVykExport, kVykExportRows);
}

// The sub-format is ignored because the answers are the same for every value. Version requests
// fall to the default and give null.
void* VykNativeReaderInfo(int request, int)
{
    using namespace vyk_native_format_detail;
    switch (request) {
    case eExtensions:
        return const_cast<char**>(kReaderExtensions);
    case eDescriptions:
        return const_cast<char**>(kReaderDescriptions);
    case eNativeFlag:
        return const_cast<unsigned char*>(&kNative);
    default:
        return nullptr;
    }
}

void* VykNativeWriter7Info(int request, int subFormat)
{
    using namespace vyk_native_format_detail;
    // The description list and the major number have to name the same version, since the number
    // selects the version lists.
    return AnswerWriterInfo(request, subFormat, kWriter7Descriptions, 7);
}

void* VykNativeWriter6Info(int request, int subFormat)
{
    using namespace vyk_native_format_detail;
    return AnswerWriterInfo(request, subFormat, kWriter6Descriptions, 6);
}

int VykNativeFileTypeOfSubFormat(int subFormat)
{
    // Indexed by sub-format. Binary and ASCII trade numbers here, so a sub-format must not be
    // passed on as a file type.
    static constexpr int kFileTypes[] = {1, 0, 2};
    return subFormat >= 0 && subFormat <= 2 ? kFileTypes[subFormat] : -1;
}

VykFileWriter* VykCreateNativeWriterWith(VykNativeWriterConstructor create, VykManager* manager,
                                         VykExporter* exporter, int subFormat, int writerId)
{
    const int fileType = VykNativeFileTypeOfSubFormat(subFormat);
    // Checked before the call, so a constructor only ever receives file type 0, 1 or 2.
    if (fileType < 0 || !create)
        return nullptr;
    // A null exporter is passed through together with a null status, so a constructor used here
    // has to accept both.
    return create(manager, exporter, fileType, writerId, exporter ? &exporter->GetStatus() : nullptr);
}

// The extern declaration in the header gives this const object external linkage. With constinit it
// is ready before any dynamic initializer runs, so everything it is built from must remain a
// constant expression.
constinit const VykFormatPlugins kVykNativeFormat{vyk_native_format_detail::kReaders,
                                                  vyk_native_format_detail::kWriters,
                                                  &vyk_native_format_detail::kNestedDocuments};
