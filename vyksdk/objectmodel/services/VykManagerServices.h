// The services the scene level adds to every manager: the root libraries, the
// loaded plug-in libraries, the external-reference resolver and the format
// registry. The kernel's manager makes and releases them through the hooks
// below (VykKernelHooks); the manager's members that use them are defined
// beside them.
#pragma once

#include "vyksdk/fileio/base/VykXRefResolver.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykArray.h"

#include <cstddef>

class VykLibrary;
class VykManager;
class VykObject;
class VykPluginLibrarySet;

struct VykManagerServices
{
    static void* operator new(size_t size) { return VykMalloc(size); }
    static void operator delete(void* block) { VykFree(block); }

    VykXRefResolver xrefResolver;
    VykLibrary* libraries = nullptr;
    VykLibrary* systemLibraries = nullptr;
    VykLibrary* userLibraries = nullptr;
    VykArray<VykPluginLibrarySet*> pluginSets;

    // Makes the services and the format registry (before the classes exist).
    static void Start(VykManager& manager);
    // Makes the three root libraries, as system objects.
    static void AddSystemObjects(VykManager& manager);
    // Unloads the plug-ins.
    static void Stop(VykManager& manager);
    // Destroys the root libraries.
    static void RemoveSystemObjects(VykManager& manager);
    // Releases the issue log, the format registry and the services.
    static void End(VykManager& manager);
    // Forgets the object when it is the manager's IO settings.
    static void ForgetObject(VykManager& manager, VykObject* object);
    // Drops the default evaluator's cached states.
    static void ClearCaches(VykManager& manager);
};
