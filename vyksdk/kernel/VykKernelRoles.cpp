/*
 * Keeps one process-wide copy of the roles and answers the kernel's class questions from it.
 * VykManager sets it when its first manager is made and resets it when the last one goes. The
 * pointers are copied, not what they point at.
 */
#include "vyksdk/kernel/VykKernelRoles.h"

#include "vyksdk/kernel/VykKernelClassRoles.h"
#include "vyksdk/kernel/VykObject.h"

namespace vyk_kernel_roles_detail {

// Constant-initialised: read before and after main alike.
constinit VykKernelRoles gInForce;
// Static because it is returned by reference whenever there is no class to name.
constinit const VykClassId kNoClass;

} // namespace vyk_kernel_roles_detail

const VykKernelRoles& VykKernelRoles::InForce() { return vyk_kernel_roles_detail::gInForce; }

void VykKernelRoles::PutInForce(const VykKernelRoles& roles) { vyk_kernel_roles_detail::gInForce = roles; }

const VykClassId& VykKernelClassRoles::LibraryClass() const { return vyk_kernel_roles_detail::kNoClass; }
VykScene* VykKernelClassRoles::ObjectScene(VykObject*) const { return nullptr; }
VykLibrary* VykKernelClassRoles::ObjectLibrary(VykObject*) const { return nullptr; }

const VykClassId& VykKernelDocumentClass()
{
    // Looked up on every call, so the answer follows the roles now in force.
    const VykKernelClassRoles* classes = vyk_kernel_roles_detail::gInForce.classes;
    return classes ? classes->DocumentClass() : vyk_kernel_roles_detail::kNoClass;
}

const VykClassId& VykKernelSceneClass()
{
    const VykKernelClassRoles* classes = vyk_kernel_roles_detail::gInForce.classes;
    return classes ? classes->SceneClass() : vyk_kernel_roles_detail::kNoClass;
}

const VykClassId& VykKernelImplementationClass()
{
    const VykKernelClassRoles* classes = vyk_kernel_roles_detail::gInForce.classes;
    return classes ? classes->ImplementationClass() : vyk_kernel_roles_detail::kNoClass;
}

bool VykIsOfKernelClass(const VykObject* object, const VykClassId& classId)
{
    // The validity test makes the null class match nothing. With no document class in force, for
    // example, RegisterObject lists every object among the ordinary ones.
    return object && classId.IsValid() && object->GetClassId().Is(classId);
}
