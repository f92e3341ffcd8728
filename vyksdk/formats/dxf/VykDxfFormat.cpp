/*
 * Declares the DXF import and export options as constant tables and ties them to the reader and
 * writer in one format record. The plugin entries carry the two fill functions as pointers, and
 * each fill function hands its own table to the shared FillRows.
 */
#include "vyksdk/formats/dxf/VykDxfFormat.h"

#include "vyksdk/formats/dxf/VykDxfReader.h"
#include "vyksdk/formats/dxf/VykDxfWriter.h"
#include "vyksdk/io/VykFormatPlugin.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykIOSettingsTable.h"

namespace vyk_dxf_format_detail {

using namespace vyk_io_settings_table;

// The null ends the list. The ObjectDerivation default, Int(0), counts from the first item, so
// reordering the items changes the default from "By layer".
constexpr const char* kDerivationItems[] = {"By layer", "By entity", "By block", nullptr};
// Parent path and name together must spell the paths in VykDxfOptionPaths.h, such as
// "Import|AdvOptGrp|Dxf" and "WeldVertices".
constexpr Row kImportRows[] = {
    {"Import|AdvOptGrp", "Dxf", "Dxf", DT::KString, Kind::Group, kNone, "yyy", eVykIOSHidden},
    {"Import|AdvOptGrp|Dxf", "WeldVertices", "Weld Vertices", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {"Import|AdvOptGrp|Dxf", "ObjectDerivation", "Object Derivation", DT::Enum, Kind::Option, Int(0), "yyy", 0,
     Items::Fixed, kDerivationItems},
    {"Import|AdvOptGrp|Dxf", "ReferenceNode", "Reference Node", DT::Bool, Kind::Option, Bool(true), "yyy"},
};
constexpr Row kExportRows[] = {
    {"Export|AdvOptGrp", "Dxf", "Dxf", DT::KString, Kind::Group, kNone, "yyy", eVykIOSHidden},
    {"Export|AdvOptGrp|Dxf", "Deformation", "Deformed Models", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {"Export|AdvOptGrp|Dxf", "Triangulate", "Triangulate", DT::Bool, Kind::Option, Bool(true), "yyy"},
};

constexpr VykReaderPlugin kReaders[] = {{&VykCreateDxfReader, &VykDxfReaderInfo, &VykFillDxfImportOptions}};
constexpr VykWriterPlugin kWriters[] = {{&VykCreateDxfWriter, &VykDxfWriterInfo, &VykFillDxfExportOptions}};

} // namespace vyk_dxf_format_detail

bool VykFillDxfImportOptions(VykIOSettings* settings)
{
    return vyk_io_settings_table::FillRows(settings, vyk_dxf_format_detail::kImportRows);
}

bool VykFillDxfExportOptions(VykIOSettings* settings)
{
    return vyk_io_settings_table::FillRows(settings, vyk_dxf_format_detail::kExportRows);
}

// constinit rejects an initialiser that would run at startup, so static initialisers elsewhere can
// already read this.
constinit const VykFormatPlugins kVykDxfFormat{vyk_dxf_format_detail::kReaders, vyk_dxf_format_detail::kWriters};
