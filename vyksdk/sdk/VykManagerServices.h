// The services the SDK adds to every manager: the root libraries, the loaded
// plug-in libraries, the external-reference resolver and the format registry
// with the built-in formats. VykSdkServices makes and releases them as the
// kernel's service provider; the manager's members that use them call them
// as its service set.
#pragma once

#include "vyksdk/iocore/base/VykXRefResolver.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/kernel/VykManagerServices.h"
#include "vyksdk/kernel/VykServiceProvider.h"

#include <cstddef>

class VykLibrary;
class VykManager;
class VykObject;
class VykPluginLibrarySet;

class VykSdkManagerServices final : public VykManagerServices
{
public:
    static void* operator new(size_t size) { return VykMalloc(size); }
    static void operator delete(void* block) { VykFree(block); }

    void FillIOSettings(VykManager& manager, VykIOSettings* settings, bool import) override;
    void FillFormatIOSettings(VykManager& manager, VykIOSettings* settings, bool readers) override;
    void DestroyIssueLog(VykManager& manager) override;
    void SetIssueLogSinks(VykIssueLog* issueLog, VykLogSinkList* sinks) override;
    VykXRefResolver* XRefResolver() override { return &xrefResolver; }
    VykLibrary* RootLibrary(VykRootLibraryKind kind) const override;
    VykObject* MakeDefaultEvaluator(VykManager& manager) override;
    int GetBindPoseCount(const VykScene* scene) const override;
    void CreateMissingBindPoses(VykManager& manager, VykScene* scene) override;
    bool LoadPluginsDirectory(VykManager& manager, const char* folder, const char* extension) override;
    bool LoadPlugin(VykManager& manager, const char* filePath) override;
    bool UnloadPlugins() override;
    void GetPlugins(VykArray<VykPluginModule*>& plugins) const override;
    int GetPluginCount() const override;
    VykPluginModule* FindPlugin(const char* name, const char* version) const override;
    bool EmitPluginsEvent(const VykEvent& event) override;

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

private:
    // The manager's service set, which Start made.
    static VykSdkManagerServices& ServicesOf(VykManager& manager);
};
