#include "vyksdk/formats/VykFormatsStartup.h"

#include "vyksdk/formats/VykFormatList.h"
#include "vyksdk/io/VykIOServices.h"
#include "vyksdk/io/VykIOStartup.h"
#include "vyksdk/scene/document/VykSceneClassRoles.h"
#include "vyksdk/scene/document/VykSceneOwnership.h"
#include "vyksdk/scene/document/VykSceneProcessSetup.h"

namespace vyk_formats_startup_detail {

// No state and trivially destructible: nothing to construct or destroy.
constinit const VykSceneClassRoles kClasses;
constinit const VykSceneOwnership kOwnership;
constinit const VykSceneProcessSetup kProcess;
constinit const VykIOServices kServices{VykRegisterBuiltInFormats};
constinit const VykKernelRoles kRoles{&kClasses, &kOwnership, &kProcess, &kVykBuiltInClasses, &kServices};

} // namespace vyk_formats_startup_detail

const VykKernelRoles& VykFormatsKernelRoles() { return vyk_formats_startup_detail::kRoles; }
