// The services the SDK adds to every manager: the root libraries, the loaded
// plug-in libraries, the external-reference resolver and the format registry
// with the built-in formats. VykSdkServices makes and releases them as the
// kernel's service provider; the manager's members that use them are defined
// beside them.
#pragma once

#include "vyksdk/iocore/base/VykXRefResolver.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/kernel/VykServiceProvider.h"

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
};

class VykSdkServices final : public VykServiceProvider
{
public:
    // Makes the services and the format registry (before the classes exist).
    void Start(VykManager& manager) const override;
    // Makes the three root libraries, as system objects.
    void AddSystemObjects(VykManager& manager) const override;
    // Unloads the plug-ins.
    void Stop(VykManager& manager) const override;
    // Destroys the root libraries.
    void RemoveSystemObjects(VykManager& manager) const override;
    // Releases the issue log, the format registry and the services.
    void End(VykManager& manager) const override;
    // Forgets the object when it is the manager's IO settings.
    void ForgetObject(VykManager& manager, VykObject* object) const override;
    // Drops the default evaluator's cached states.
    void ClearCaches(VykManager& manager) const override;
};
