/*
 * Describes the 3DS format as constant tables: the option rows of each side, and one reader and
 * one writer entry that join a create function, an info function and the filler for those rows.
 * The format object at the end ties both entries together, so whoever takes it up gets the options
 * along with the reader and writer.
 */
#include "vyksdk/formats/3ds/Vyk3dsFormat.h"

#include "vyksdk/formats/3ds/Vyk3dsReader.h"
#include "vyksdk/formats/3ds/Vyk3dsWriter.h"
#include "vyksdk/io/VykFormatPlugin.h"
#include "vyksdk/io/VykIOSettingsTable.h"

namespace vyk_3ds_format_detail {

using namespace vyk_io_settings_table;

// Vyk3dsReader::ReadOptions looks up this same path and the row names below it, and
// Vyk3dsOptionPaths.h spells them out again. A name changed only here would no longer be found
// there, and the reader counts a missing option as on.
constexpr const char* kImport = "Import|AdvOptGrp|FileFormat|Ketra_3ds";
// The group's own row stands first, since the rows after it name that group as their parent.
// Filter is the one switch that starts off, so keys are reduced only on request.
constexpr Row kImportRows[] = {
    {kImportFileFormats, "Ketra_3ds", "Ketra", DT::KString, Kind::Group, kNone, "yyy"},
    {kImport, "ReferenceNode", "Reference node", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {kImport, "Texture", "Texture", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {kImport, "Material", "Material", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {kImport, "Animation", "Animation", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {kImport, "Mesh", "Mesh", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {kImport, "Light", "Light", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {kImport, "Camera", "Camera", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {kImport, "AmbientLight", "Ambien light", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {kImport, "Rescaling", "Rescaling light", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {kImport, "Filter", "Filter", DT::Bool, Kind::Option, Bool(false), "yyy"},
    {kImport, "Smoothgroup", "Smoothgroup", DT::Bool, Kind::Option, Bool(true), "yyy"},
};

constexpr const char* kExport = "Export|AdvOptGrp|FileFormat|Ketra_3ds";
// Unlike on import, Filter starts on here, and TexuvbyPoly has no counterpart among the import
// rows.
constexpr Row kExportRows[] = {
    {kExportFileFormats, "Ketra_3ds", "Ketra", DT::KString, Kind::Group, kNone, "yyy"},
    {kExport, "ReferenceNode", "Reference node", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {kExport, "AmbientLight", "Ambiant light", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {kExport, "Texture", "Texture", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {kExport, "Material", "Material", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {kExport, "Animation", "Animation", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {kExport, "Mesh", "Mesh", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {kExport, "Light", "Light", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {kExport, "Camera", "Camera", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {kExport, "Rescaling", "Rescaling light", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {kExport, "Filter", "Filter", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {kExport, "Smoothgroup", "Smoothgroup", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {kExport, "TexuvbyPoly", "Texture UV by Polygon", DT::Bool, Kind::Option, Bool(true), "yyy"},
};

// The entries hold only function addresses; no reader or writer is made until its create function
// is called.
constexpr VykReaderPlugin kReaders[] = {{&VykCreate3dsReader, &Vyk3dsReaderInfo, &VykFill3dsImportOptions}};
constexpr VykWriterPlugin kWriters[] = {{&Vyk3dsWriter::Create, &Vyk3dsWriter::Info, &VykFill3dsExportOptions}};

} // namespace vyk_3ds_format_detail

bool VykFill3dsImportOptions(VykIOSettings* settings)
{
    return vyk_io_settings_table::FillRows(settings, vyk_3ds_format_detail::kImportRows);
}

bool VykFill3dsExportOptions(VykIOSettings* settings)
{
    return vyk_io_settings_table::FillRows(settings, vyk_3ds_format_detail::kExportRows);
}

// With constinit the object is ready before any code runs, so start-up code in another source file
// can use it whatever the order of initialisation. The extern declaration in the header gives this
// const object its external linkage.
constinit const VykFormatPlugins kVyk3dsFormat{vyk_3ds_format_detail::kReaders, vyk_3ds_format_detail::kWriters};
