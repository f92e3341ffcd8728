#include "vyksdk/sdk/VykSdkStartup.h"

#include "vyksdk/formats/VykFormatsStartup.h"
#include "vyksdk/kernel/VykManager.h"

// The SDK's managers have every library's piece: the scene's and the IO
// library's classes and services, and the formats library's formats.
const VykKernelRoles& VykSdkKernelRoles() { return VykFormatsKernelRoles(); }

VykManager* VykManager::Create() { return Create(VykSdkKernelRoles()); }
