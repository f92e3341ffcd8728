/*
 * Defines the scene's stateless role objects and gathers their addresses, with the class catalogue
 * and the service provider, into one table. Managers made from that table share these same
 * objects.
 */
#include "vyksdk/scene/document/VykSceneStartup.h"

#include "vyksdk/scene/document/VykSceneClassRoles.h"
#include "vyksdk/scene/document/VykSceneClasses.h"
#include "vyksdk/scene/document/VykSceneOwnership.h"
#include "vyksdk/scene/document/VykSceneProcessSetup.h"
#include "vyksdk/scene/document/VykSceneServices.h"

// No state and trivially destructible: nothing to construct or destroy.
constinit const VykSceneClassRoles kVykSceneClassRoles;
constinit const VykSceneOwnership kVykSceneOwnership;
constinit const VykSceneProcessSetup kVykSceneProcessSetup;

namespace vyk_scene_startup_detail {

constinit const VykSceneServices kServices;
// Holds only addresses of static objects, which are constant expressions; constinit makes the
// build fail if an entry ever needs work at run time.
constinit const VykKernelRoles kRoles{&kVykSceneClassRoles, &kVykSceneOwnership, &kVykSceneProcessSetup,
                                      &kVykSceneCatalogue, &kServices};

} // namespace vyk_scene_startup_detail

const VykKernelRoles& VykSceneKernelRoles() { return vyk_scene_startup_detail::kRoles; }
