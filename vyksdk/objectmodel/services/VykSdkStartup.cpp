/*
 * Binds the SDK's service objects into one constant role table, which VykSdkKernelRoles exposes
 * and the VykManager::Create without arguments passes to the overload taking roles.
 */
#include "vyksdk/objectmodel/services/VykSdkStartup.h"

#include "vyksdk/objectmodel/kernel/VykManager.h"
#include "vyksdk/objectmodel/services/VykBuiltInClasses.h"
#include "vyksdk/objectmodel/services/VykManagerServices.h"
#include "vyksdk/objectmodel/services/VykSceneClassRoles.h"
#include "vyksdk/objectmodel/services/VykSceneOwnership.h"
#include "vyksdk/objectmodel/services/VykSceneProcessSetup.h"

namespace vyk_sdk_startup_detail {

// No state and trivially destructible: nothing to construct or destroy.
constinit const VykSceneClassRoles kClasses;
constinit const VykSceneOwnership kOwnership;
constinit const VykSceneProcessSetup kProcess;
constinit const VykBuiltInClasses kCatalogue;
constinit const VykSdkServices kServices;
// Holds only the addresses of the objects above; constinit guarantees the table is filled before
// any dynamic initializer runs, whatever the order of the translation units.
constinit const VykKernelRoles kRoles{&kClasses, &kOwnership, &kProcess, &kCatalogue, &kServices};

} // namespace vyk_sdk_startup_detail

const VykKernelRoles& VykSdkKernelRoles() { return vyk_sdk_startup_detail::kRoles; }

VykManager* VykManager::Create() { return Create(vyk_sdk_startup_detail::kRoles); }
