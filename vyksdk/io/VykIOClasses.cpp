#include "vyksdk/io/VykIOClasses.h"

#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykIOBase.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/kernel/VykObject.h"

namespace vyk_io_classes_detail {

// Columns: place in the built-in order, class, parent, file type name, type
// name, object-name prefix.
constexpr VykClassRow kRows[] = {
    VykPlacedClass(8, VykCreatedClass<VykIOSettings, VykObject>("VykIOSettings", nullptr, nullptr, nullptr)),
    VykPlacedClass(11, VykCreatedClass<VykIOBase, VykObject>("VykIOBase", nullptr, nullptr, nullptr)),
    VykPlacedClass(36, VykCreatedClass<VykImporter, VykIOBase>("VykImporter", nullptr, nullptr, nullptr)),
    VykPlacedClass(37, VykCreatedClass<VykExporter, VykIOBase>("VykExporter", nullptr, nullptr, nullptr)),
};

} // namespace vyk_io_classes_detail

constinit const VykClassTable kVykIOClasses{vyk_io_classes_detail::kRows, nullptr, nullptr};
