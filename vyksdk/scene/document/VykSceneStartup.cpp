#include "vyksdk/scene/document/VykSceneStartup.h"

#include "vyksdk/scene/document/VykSceneClassRoles.h"
#include "vyksdk/scene/document/VykSceneClasses.h"
#include "vyksdk/scene/document/VykSceneOwnership.h"
#include "vyksdk/scene/document/VykSceneProcessSetup.h"
#include "vyksdk/scene/document/VykSceneServices.h"

namespace vyk_scene_startup_detail {

// No state and trivially destructible: nothing to construct or destroy.
constinit const VykSceneClassRoles kClasses;
constinit const VykSceneOwnership kOwnership;
constinit const VykSceneProcessSetup kProcess;
constinit const VykSceneServices kServices;
constinit const VykKernelRoles kRoles{&kClasses, &kOwnership, &kProcess, &kVykSceneCatalogue, &kServices};

} // namespace vyk_scene_startup_detail

const VykKernelRoles& VykSceneKernelRoles() { return vyk_scene_startup_detail::kRoles; }
