// The services one manager has from the levels above the kernel (the issue
// log's and IO settings' helpers, the external-reference resolver, the root
// libraries, the default evaluator, bind poses, the plug-ins). The manager's service
// provider makes one per manager (VykServiceProvider::Start) and the
// manager's members of those services call it; a manager without one answers
// as a bare manager: nothing filled, null pointers, no plug-ins.
#pragma once

#include "vyksdk/foundation/VykArray.h"

class VykEvent;
class VykIOSettings;
class VykIssueLog;
class VykLibrary;
class VykLogSinkList;
class VykManager;
class VykObject;
class VykPluginModule;
class VykScene;
class VykXRefResolver;

// The three root libraries a manager has.
enum class VykRootLibraryKind
{
    eAll,
    eSystem,
    eUser
};

struct VykManagerServices
{
    // ---- IO settings and the issue log
    // The import or export groups, the plug-ins' options and the file-format group.
    virtual void FillIOSettings(VykManager& manager, VykIOSettings* settings, bool import) = 0;
    // The options of every registered reader (or writer).
    virtual void FillFormatIOSettings(VykManager& manager, VykIOSettings* settings, bool readers) = 0;
    // Destroys the manager's issue log.
    virtual void DestroyIssueLog(VykManager& manager) = 0;
    // The issue log writes to those sinks from now on.
    virtual void SetIssueLogSinks(VykIssueLog* issueLog, VykLogSinkList* sinks) = 0;

    // ---- Objects of the services
    virtual VykXRefResolver* XRefResolver() = 0;
    virtual VykLibrary* RootLibrary(VykRootLibraryKind kind) const = 0;
    // A new default evaluator of the manager; null when it cannot be made.
    virtual VykObject* MakeDefaultEvaluator(VykManager& manager) = 0;

    // ---- Bind poses (VykManager's members of the same names)
    virtual int GetBindPoseCount(const VykScene* scene) const = 0;
    virtual void CreateMissingBindPoses(VykManager& manager, VykScene* scene) = 0;

    // ---- Plug-ins (VykManager's members of the same names)
    virtual bool LoadPluginsDirectory(VykManager& manager, const char* folder, const char* extension) = 0;
    virtual bool LoadPlugin(VykManager& manager, const char* filePath) = 0;
    virtual bool UnloadPlugins() = 0;
    virtual void GetPlugins(VykArray<VykPluginModule*>& plugins) const = 0;
    virtual int GetPluginCount() const = 0;
    virtual VykPluginModule* FindPlugin(const char* name, const char* version) const = 0;
    virtual bool EmitPluginsEvent(const VykEvent& event) = 0;

protected:
    // Destroyed by the provider that made it, through its own class.
    ~VykManagerServices() = default;
};
