/*
 * Gives the format list its OBJ entry: for each side one record of a create function, an info
 * function and an option filler. The fillers pass the row tables below to the shared FillRows.
 */
#include "vyksdk/formats/obj/VykObjFormat.h"

#include "vyksdk/formats/obj/VykObjReader.h"
#include "vyksdk/formats/obj/VykObjWriter.h"
#include "vyksdk/io/VykFormatPlugin.h"
#include "vyksdk/io/VykIOSettingsTable.h"

namespace vyk_obj_format_detail {

using namespace vyk_io_settings_table;

// The group row stands before the options that name it as their parent. The option names must
// match the last part of the paths in VykObjOptionPaths.h, by which the reader looks its option
// up.
constexpr Row kImportRows[] = {
    {kImportFileFormats, "Obj", "Obj", DT::KString, Kind::Group, kNone, "yyy"},
    {"Import|AdvOptGrp|FileFormat|Obj", "ReferenceNode", "Reference Node", DT::Bool, Kind::Option, Bool(true), "yyy"},
};
constexpr Row kExportRows[] = {
    {kExportFileFormats, "Obj", "Obj", DT::KString, Kind::Group, kNone, "yyy"},
    {"Export|AdvOptGrp|FileFormat|Obj", "Triangulate", "Triangulate", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {"Export|AdvOptGrp|FileFormat|Obj", "Deformation", "Deformation", DT::Bool, Kind::Option, Bool(true), "yyy"},
};

constexpr VykReaderPlugin kReaders[] = {{&VykCreateObjReader, &VykObjReaderInfo, &VykFillObjImportOptions}};
constexpr VykWriterPlugin kWriters[] = {{&VykCreateObjWriter, &VykObjWriterInfo, &VykFillObjExportOptions}};

} // namespace vyk_obj_format_detail

bool VykFillObjImportOptions(VykIOSettings* settings)
{
    return vyk_io_settings_table::FillRows(settings, vyk_obj_format_detail::kImportRows);
}

bool VykFillObjExportOptions(VykIOSettings* settings)
{
    return vyk_io_settings_table::FillRows(settings, vyk_obj_format_detail::kExportRows);
}

// Being initialised at compile time, this can be used from other static initialisers.
constinit const VykFormatPlugins kVykObjFormat{vyk_obj_format_detail::kReaders, vyk_obj_format_detail::kWriters};
