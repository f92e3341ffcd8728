#include "vyksdk/io/VykIOStartup.h"

#include "vyksdk/io/VykIOClasses.h"
#include "vyksdk/io/VykIOServices.h"
#include "vyksdk/scene/document/VykSceneClassRoles.h"
#include "vyksdk/scene/document/VykSceneClasses.h"
#include "vyksdk/scene/document/VykSceneOwnership.h"
#include "vyksdk/scene/document/VykSceneProcessSetup.h"

namespace vyk_io_startup_detail {

constinit const VykClassTable* const kTables[] = {&kVykSceneClasses, &kVykIOClasses};

// No state and trivially destructible: nothing to construct or destroy.
constinit const VykSceneClassRoles kClasses;
constinit const VykSceneOwnership kOwnership;
constinit const VykSceneProcessSetup kProcess;
constinit const VykIOServices kServices{nullptr};
constinit const VykKernelRoles kRoles{&kClasses, &kOwnership, &kProcess, &kVykBuiltInClasses, &kServices};

} // namespace vyk_io_startup_detail

constinit const VykClassTableCatalogue kVykBuiltInClasses{vyk_io_startup_detail::kTables};

const VykKernelRoles& VykIOKernelRoles() { return vyk_io_startup_detail::kRoles; }
