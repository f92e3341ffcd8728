/*
 * Resolves the type and subtype text of a file record to a class id in the manager, so that a
 * record of an unfamiliar kind still gets a class. The public functions share one routine and
 * differ only in the base they hand it. That base matters only when a class is registered: the
 * searches ignore it, so a class they find may derive from something else. Registration comes last
 * because it adds to the manager, which the searches only read.
 */
#include "vyksdk/formats/vyk/common/VykClassLookup.h"

#include "vyksdk/foundation/VykString.h"
#include "vyksdk/scene/geometry/VykDeformer.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/nodes/VykConstraint.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykObject.h"

#include <cstring>

namespace vyk_class_lookup_detail {

struct RetiredType
{
    const char* type;
    const char* className;
};

constexpr RetiredType kRetiredTypes[] = {
    {"KVykProceduralGeometry", "QRVNProceduralGeometryDefinition"},
    {"KVykEnvironment", "QRVNEnvironmentDefinition"},
    {"KVykSwatchScene", "QRVNSwatchSceneDefinition"},
};

VykClassId FindOrRegister(const char* type, const char* subtype, VykManager* manager, const VykClassId& base)
{
    if (!manager || !type)
        return VykClassId();
    // The name calls and the string building below need a real string, so a null subtype counts as
    // an empty one.
    if (!subtype)
        subtype = "";
    for (const RetiredType& retired : kRetiredTypes) {
        if (std::strcmp(type, retired.type) != 0)
            continue;
        if (const VykClassId found = manager->FindClass(retired.className); found.IsValid())
            return found;
        // The type names in the table are distinct, so one match ends the scan. When its
        // replacement class is not registered, the ordinary searches below take over.
        break;
    }
    if (const VykClassId found = manager->FindClassByFileType(type, subtype); found.IsValid())
        return found;
    // A class found by its bare name is returned without being listed under the pair, so the next
    // record of the pair repeats these searches.
    if (const VykClassId found = manager->FindClass(subtype); found.IsValid())
        return found;
    if (const VykClassId found = manager->FindClass(type); found.IsValid())
        return found;

    // For example, type "Geometry" with subtype "Blob" gives "Geometry_Blob".
    VykString name(type);
    name += "_";
    name += subtype;
    // Another manager of the process may have registered the pair's class
    // already: the name is taken, so that class is listed here too instead
    // of a second record under the same name.
    if (const VykClassId existing = manager->FindClass(name.Buffer()); existing.IsValid()) {
        manager->AddFileTypeClass(type, subtype, existing);
        return existing;
    }
    // A base without class info still gets a class registered, with a null allocation function.
    const VykClassInfo* baseInfo = base.GetClassInfo();
    return manager->RegisterRuntimeClass(name.Buffer(), base, baseInfo ? baseInfo->mAllocate : nullptr, type,
                                         subtype);
}

} // namespace vyk_class_lookup_detail

VykClassId VykFindOrRegisterClass(const char* type, const char* subtype, VykManager* manager,
                                   const VykClassId& base)
{
    return vyk_class_lookup_detail::FindOrRegister(type, subtype, manager, base);
}

VykClassId VykFindOrRegisterObjectClass(const char* type, const char* subtype, VykManager* manager)
{
    return vyk_class_lookup_detail::FindOrRegister(type, subtype, manager, VykObject::ClassId);
}

VykClassId VykFindOrRegisterGeometryClass(const char* type, const char* subtype, VykManager* manager)
{
    return vyk_class_lookup_detail::FindOrRegister(type, subtype, manager, VykGeometry::ClassId);
}

VykClassId VykFindOrRegisterDeformerClass(const char* type, const char* subtype, VykManager* manager)
{
    return vyk_class_lookup_detail::FindOrRegister(type, subtype, manager, VykDeformer::ClassId);
}

VykClassId VykFindOrRegisterConstraintClass(const char* type, const char* subtype, VykManager* manager)
{
    return vyk_class_lookup_detail::FindOrRegister(type, subtype, manager, VykConstraint::ClassId);
}

VykClassId VykFindOrRegisterNodeAttributeClass(const char* type, const char* subtype, VykManager* manager)
{
    return vyk_class_lookup_detail::FindOrRegister(type, subtype, manager, VykNodeAttribute::ClassId);
}
