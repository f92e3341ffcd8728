#include "vyksdk/objectmodel/kernel/VykKernelHooks.h"

#include "vyksdk/objectmodel/kernel/VykObject.h"

// Stand-ins for the link anchors that every class file names
// (VykObjectClass.h), for a kernel linked alone; the SDK's own definitions
// (VykSceneHooks.cpp, VykRegistrationHooks.cpp) take their place.
extern "C" __attribute__((weak)) const int VykSceneHooksLinked = 0;
extern "C" __attribute__((weak)) const int VykBuiltInFormatsLinked = 0;

// The scene level's hooks (VykSceneHooks.cpp). Weak: a kernel linked alone
// has none, and finding them needs no static initialiser of another file.
extern "C" const VykKernelHooks* VykSceneKernelHooks() __attribute__((weak));

namespace {

// Constant-initialised: read before and after main alike.
constinit VykKernelHooks gHooks;
constinit bool gInstalled = false;

} // namespace

const VykKernelHooks& VykGetKernelHooks() { return gHooks; }

void VykInstallKernelHooks(const VykKernelHooks& hooks)
{
    gHooks = hooks;
    gInstalled = true;
}

bool VykResolveKernelHooks()
{
    if (!gInstalled && VykSceneKernelHooks) {
        if (const VykKernelHooks* hooks = VykSceneKernelHooks())
            VykInstallKernelHooks(*hooks);
    }
    return gInstalled;
}

bool VykIsOfKernelClass(const VykObject* object, const VykClassId* classId)
{
    return object && classId && classId->IsValid() && object->GetClassId().Is(*classId);
}
