/*
 * Resolves a file type and subtype to a class by asking the manager in a fixed order, where the
 * first valid answer wins, and registers a class only once each lookup has failed.
 */
#include "vyksdk/fileio/vyk7/VykVyk7ClassLookupBridge.h"

#include "vyksdk/objectmodel/VykManager.h"

#include <cstring>

namespace vyk_vyk7_class_lookup_detail {

struct LegacyName
{
    const char* fileType;
    const char* className;
};

constexpr LegacyName kLegacyNames[] = {
    {"KVykProceduralGeometry", "QRVNProceduralGeometryDefinition"},
    {"KVykEnvironment", "QRVNEnvironmentDefinition"},
    {"KVykSwatchScene", "QRVNSwatchSceneDefinition"},
};

} // namespace vyk_vyk7_class_lookup_detail

VykClassId VykVyk7FindOrRegisterClass(VykManager* manager, const VykClassId& base, const char* fileType,
                                      const char* subtype)
{
    using namespace vyk_vyk7_class_lookup_detail;
    if (!manager || !fileType || !*fileType)
        return VykClassId();
    const char* type = subtype ? subtype : "";
    for (const LegacyName& legacy : kLegacyNames) {
        // A match does not end the search: if "KVykEnvironment" matches but
        // "QRVNEnvironmentDefinition" is not a known class, the general lookups below still run.
        if (std::strcmp(legacy.fileType, fileType) == 0) {
            const VykClassId found = manager->FindClass(legacy.className);
            if (found.IsValid())
                return found;
        }
    }
    VykClassId found = manager->FindClassByFileType(fileType, type);
    if (!found.IsValid() && *type)
        found = manager->FindClass(type);
    if (!found.IsValid())
        found = manager->FindClass(fileType);
    if (found.IsValid())
        return found;
    // An empty subtype leaves the underscore at the end: "Foo" with "" gives "Foo_".
    VykString name(fileType);
    name += "_";
    name += type;
    // The new class takes over the allocate function of base; without class info for base it is
    // registered with a null one.
    VykClassInfo* info = base.GetClassInfo();
    return manager->RegisterRuntimeClass(name.Buffer(), base, info ? info->mAllocate : nullptr, fileType, type);
}
