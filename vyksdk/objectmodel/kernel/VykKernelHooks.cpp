#include "vyksdk/objectmodel/kernel/VykKernelHooks.h"

#include "vyksdk/objectmodel/kernel/VykObject.h"

namespace {

// Constant-initialised: the hooks are in place before any dynamic
// initialisation installs them.
constinit VykKernelHooks gHooks;

} // namespace

const VykKernelHooks& VykGetKernelHooks() { return gHooks; }

void VykInstallKernelHooks(const VykKernelHooks& hooks) { gHooks = hooks; }

bool VykIsOfKernelClass(const VykObject* object, const VykClassId* classId)
{
    return object && classId && classId->IsValid() && object->GetClassId().Is(*classId);
}
