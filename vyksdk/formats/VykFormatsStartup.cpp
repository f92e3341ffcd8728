#include "vyksdk/formats/VykFormatsStartup.h"

#include "vyksdk/formats/VykFormatList.h"
#include "vyksdk/io/VykIOServices.h"
#include "vyksdk/io/VykIOStartup.h"
#include "vyksdk/scene/document/VykSceneClassRoles.h"
#include "vyksdk/scene/document/VykSceneOwnership.h"
#include "vyksdk/scene/document/VykSceneProcessSetup.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

namespace vyk_formats_startup_detail {

constinit const VykIOServices kServices{VykRegisterBuiltInFormats};
constinit const VykKernelRoles kRoles{&kVykSceneClassRoles, &kVykSceneOwnership, &kVykSceneProcessSetup,
                                      &kVykBuiltInClasses, &kServices};

} // namespace vyk_formats_startup_detail

const VykKernelRoles& VykFormatsKernelRoles() { return vyk_formats_startup_detail::kRoles; }
