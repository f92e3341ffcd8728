// The services a manager of the IO library has: the scene library's (the
// root libraries, the external-reference resolver, the default evaluator),
// the IO settings' groups, the loaded plug-in libraries and the format
// registry, which the formats' list the provider is made with fills.
// VykIOServices makes and releases them as the kernel's service provider; the
// manager's members that use them call them as its service set.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/scene/document/VykSceneServices.h"

class VykManager;
class VykPluginLibrarySet;
// The scene library's services, with the IO settings' groups, the formats'
// options and the plug-ins.
class VykIOManagerServices final : public VykSceneManagerServices
{
public:
    void FillIOSettings(VykManager& manager, VykIOSettings* settings, bool import) override;
    void FillFormatIOSettings(VykManager& manager, VykIOSettings* settings, bool readers) override;
    bool LoadPluginsDirectory(VykManager& manager, const char* folder, const char* extension) override;
    bool LoadPlugin(VykManager& manager, const char* filePath) override;
    bool UnloadPlugins() override;
    void GetPlugins(VykArray<VykPluginModule*>& plugins) const override;
    int GetPluginCount() const override;
    VykPluginModule* FindPlugin(const char* name, const char* version) const override;
    bool EmitPluginsEvent(const VykEvent& event) override;

    VykArray<VykPluginLibrarySet*> pluginSets;
};

// The scene library's provider, making the IO library's service set and the
// format registry, and unloading the plug-ins.
class VykIOServices final : public VykSceneServices
{
public:
    // Each manager's registry gets the formats registers (none when null).
    constexpr explicit VykIOServices(VykFormatRegistry::FormatList formats) : mFormats(formats) {}

    // Makes the services and the format registry (before the classes exist).
    void Start(VykManager& manager) const override;
    // Unloads the plug-ins.
    void Stop(VykManager& manager) const override;
    // Releases the issue log, the format registry and the services.
    void End(VykManager& manager) const override;

private:
    VykFormatRegistry::FormatList mFormats;
};
