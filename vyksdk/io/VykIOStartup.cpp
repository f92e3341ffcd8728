/*
 * Joins the scene and IO class tables into one catalogue and packs it, with the scene library's
 * roles and the IO services, into the roles that a manager is created from.
 */
#include "vyksdk/io/VykIOStartup.h"

#include "vyksdk/io/VykIOClasses.h"
#include "vyksdk/io/VykIOServices.h"
#include "vyksdk/scene/document/VykSceneClasses.h"
#include "vyksdk/scene/document/VykSceneClassRoles.h"
#include "vyksdk/scene/document/VykSceneOwnership.h"
#include "vyksdk/scene/document/VykSceneProcessSetup.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

namespace vyk_io_startup_detail {

// The array order is the registration order, so the scene classes come before the IO classes.
constinit const VykClassTable* const kTables[] = {&kVykSceneClasses, &kVykIOClasses};

constinit const VykIOServices kServices{nullptr};
constinit const VykKernelRoles kRoles{&kVykSceneClassRoles, &kVykSceneOwnership, &kVykSceneProcessSetup,
                                      &kVykBuiltInClasses, &kServices};

} // namespace vyk_io_startup_detail

constinit const VykClassTableCatalogue kVykBuiltInClasses{vyk_io_startup_detail::kTables};

const VykKernelRoles& VykIOKernelRoles() { return vyk_io_startup_detail::kRoles; }
