/*
 * Describes the COLLADA reader and writer to the plugin list as constant tables and fills in the
 * writer's export options from a table of rows. The group row stands before the options whose
 * paths lie under it.
 */
#include "vyksdk/formats/collada/VykColladaFormat.h"

#include "vyksdk/formats/collada/VykColladaReader.h"
#include "vyksdk/formats/collada/VykColladaWriter.h"
#include "vyksdk/io/VykFormatPlugin.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykIOSettingsTable.h"

namespace vyk_collada_format_detail {

using namespace vyk_io_settings_table;

// The group is hidden once its options exist.
constexpr Row kExportRows[] = {
    {"Export|AdvOptGrp", "Collada", "Collada", DT::KString, Kind::Group, kNone, "yyy", eVykIOSHidden},
    {"Export|AdvOptGrp|Collada", "Triangulate", "Triangulate", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {"Export|AdvOptGrp|Collada", "SingleMatrix", "Single Matrix", DT::Bool, Kind::Option, Bool(true), "yyy"},
    {"Export|AdvOptGrp|Collada", "FrameRate", "Frame Rate", DT::Number, Kind::Option, Number(30.0), "yyy"},
};

// The null in the last place means the reader has no function that fills options, while the writer
// names one.
constexpr VykReaderPlugin kReaders[] = {{&VykCreateColladaReader, &VykColladaReaderInfo, nullptr}};
constexpr VykWriterPlugin kWriters[] = {
    {&VykColladaWriter::Create, &VykColladaWriter::Info, &VykFillColladaExportOptions}};

} // namespace vyk_collada_format_detail

bool VykFillColladaExportOptions(VykIOSettings* settings)
{
    return vyk_io_settings_table::FillRows(settings, vyk_collada_format_detail::kExportRows);
}

// constinit makes the compiler reject any initializer that needs code at startup, so other static
// objects can use this one during their own setup. The extern declaration in the header gives the
// const object external linkage.
constinit const VykFormatPlugins kVykColladaFormat{vyk_collada_format_detail::kReaders,
                                                   vyk_collada_format_detail::kWriters};
