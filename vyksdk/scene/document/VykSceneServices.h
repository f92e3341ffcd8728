// The services a manager has from the scene library alone: the external-
// reference resolver, the three root libraries, the default evaluator, bind
// poses and the issue log's sinks. What needs the IO library (the IO
// settings' groups, the format registry, plug-ins) answers as a bare manager
// does. The IO library's services (VykIOServices.h) build on these, adding
// the IO settings' groups, the format registry and the plug-ins.
#pragma once

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/iocore/base/VykXRefResolver.h"
#include "vyksdk/kernel/VykManagerServices.h"
#include "vyksdk/kernel/VykServiceProvider.h"

#include <cstddef>

class VykSceneManagerServices : public VykManagerServices
{
public:
    virtual ~VykSceneManagerServices() = default;
    static void* operator new(size_t size) { return VykMalloc(size); }
    static void operator delete(void* block) { VykFree(block); }

    void FillIOSettings(VykManager&, VykIOSettings*, bool) override {}
    void FillFormatIOSettings(VykManager&, VykIOSettings*, bool) override {}
    void DestroyIssueLog(VykManager& manager) override;
    void SetIssueLogSinks(VykIssueLog* issueLog, VykLogSinkList* sinks) override;
    VykXRefResolver* XRefResolver() override { return &xrefResolver; }
    VykLibrary* RootLibrary(VykRootLibraryKind kind) const override;
    VykObject* MakeDefaultEvaluator(VykManager& manager) override;
    int GetBindPoseCount(const VykScene* scene) const override;
    void CreateMissingBindPoses(VykManager& manager, VykScene* scene) override;
    bool LoadPluginsDirectory(VykManager&, const char*, const char*) override { return false; }
    bool LoadPlugin(VykManager&, const char*) override { return false; }
    bool UnloadPlugins() override { return true; }
    void GetPlugins(VykArray<VykPluginModule*>&) const override {}
    int GetPluginCount() const override { return 0; }
    VykPluginModule* FindPlugin(const char*, const char*) const override { return nullptr; }
    bool EmitPluginsEvent(const VykEvent&) override { return true; }

    VykXRefResolver xrefResolver;
    VykLibrary* libraries = nullptr;
    VykLibrary* systemLibraries = nullptr;
    VykLibrary* userLibraries = nullptr;
};

class VykSceneServices : public VykServiceProvider
{
public:
    // Makes the services (before the classes exist).
    void Start(VykManager& manager) const override;
    // Makes the three root libraries, as system objects.
    void AddSystemObjects(VykManager& manager) const override;
    void Stop(VykManager&) const override {}
    // Destroys the root libraries.
    void RemoveSystemObjects(VykManager& manager) const override;
    // Releases the issue log and the services.
    void End(VykManager& manager) const override;
    // Forgets the object when it is the manager's IO settings.
    void ForgetObject(VykManager& manager, VykObject* object) const override;
    // Drops the default evaluator's cached states.
    void ClearCaches(VykManager& manager) const override;

protected:
    // The manager's service set, which Start made.
    static VykSceneManagerServices& ServicesOf(VykManager& manager);
};
