#include "vyksdk/sdk/VykBuiltInClasses.h"

#include "vyksdk/io/VykIOClasses.h"
#include "vyksdk/kernel/VykClassRegistration.h"
#include "vyksdk/scene/document/VykSceneClasses.h"

namespace vyk_built_in_classes_detail {

constinit const VykClassTable* const kTables[] = {&kVykSceneClasses, &kVykIOClasses};

} // namespace vyk_built_in_classes_detail

constinit const VykClassTableCatalogue kVykBuiltInClasses{vyk_built_in_classes_detail::kTables};

int VykClassRegistration::GetBuiltInCount() { return kVykBuiltInClasses.GetCount(); }

const char* VykClassRegistration::GetBuiltInName(int index)
{
    const VykClassRow* row = kVykBuiltInClasses.GetRow(index);
    return row ? row->name : nullptr;
}
