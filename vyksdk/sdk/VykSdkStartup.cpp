#include "vyksdk/sdk/VykSdkStartup.h"

#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/sdk/VykBuiltInClasses.h"
#include "vyksdk/sdk/VykManagerServices.h"
#include "vyksdk/sdk/VykSceneClassRoles.h"
#include "vyksdk/sdk/VykSceneOwnership.h"
#include "vyksdk/sdk/VykSceneProcessSetup.h"

namespace vyk_sdk_startup_detail {

// No state and trivially destructible: nothing to construct or destroy.
constinit const VykSceneClassRoles kClasses;
constinit const VykSceneOwnership kOwnership;
constinit const VykSceneProcessSetup kProcess;
constinit const VykBuiltInClasses kCatalogue;
constinit const VykSdkServices kServices;
constinit const VykKernelRoles kRoles{&kClasses, &kOwnership, &kProcess, &kCatalogue, &kServices};

} // namespace vyk_sdk_startup_detail

const VykKernelRoles& VykSdkKernelRoles() { return vyk_sdk_startup_detail::kRoles; }

VykManager* VykManager::Create() { return Create(vyk_sdk_startup_detail::kRoles); }
