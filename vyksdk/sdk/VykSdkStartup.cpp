#include "vyksdk/sdk/VykSdkStartup.h"

#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneClassRoles.h"
#include "vyksdk/scene/document/VykSceneOwnership.h"
#include "vyksdk/scene/document/VykSceneProcessSetup.h"
#include "vyksdk/sdk/VykBuiltInClasses.h"
#include "vyksdk/sdk/VykManagerServices.h"

namespace vyk_sdk_startup_detail {

// The scene library's roles, the classes of the scene and IO libraries, and
// the SDK's services. No state and trivially destructible: nothing to
// construct or destroy.
constinit const VykSceneClassRoles kClasses;
constinit const VykSceneOwnership kOwnership;
constinit const VykSceneProcessSetup kProcess;
constinit const VykSdkServices kServices;
constinit const VykKernelRoles kRoles{&kClasses, &kOwnership, &kProcess, &kVykBuiltInClasses, &kServices};

} // namespace vyk_sdk_startup_detail

const VykKernelRoles& VykSdkKernelRoles() { return vyk_sdk_startup_detail::kRoles; }

VykManager* VykManager::Create() { return Create(vyk_sdk_startup_detail::kRoles); }
