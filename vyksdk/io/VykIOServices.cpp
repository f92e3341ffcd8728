/*
 * Ties the IO library into a manager's life: Start installs the service set and the format
 * registry, Stop unloads the plug-ins, and End takes down the rest. In between, the service set
 * answers for settings groups, format options and plug-ins. Its shared state is pluginSets, with
 * one entry for each folder or single library loaded; it owns those sets until UnloadPlugins
 * deletes them, and look-ups and events walk them in load order.
 */
#include "vyksdk/io/VykIOServices.h"

#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykPluginLibrarySet.h"
#include "vyksdk/kernel/VykManager.h"

#include <cstring>

namespace vyk_io_services_detail {

// Initialises a new set with the manager; false only when every plug-in failed.
bool StartPluginSet(VykManager* manager, VykPluginLibrarySet* set, VykArray<VykPluginLibrarySet*>& sets)
{
    if (!set)
        return false;
    VykPluginData data;
    // The set gets its own listener list as the emitter, the same list that EmitPluginsEvent later
    // sends to. Both fields have to be filled before Initialize reads them.
    data.emitter = &set->GetListeners();
    data.manager = manager;
    const int status = set->Initialize(data);
    // The set is kept whatever the status says, so a set whose plug-ins all failed is still
    // terminated and deleted by UnloadPlugins.
    sets.Add(set);
    return status != eVykPluginsAllFailed;
}

} // namespace vyk_io_services_detail

void VykIOServices::Start(VykManager& manager) const
{
    manager.mServices = new VykIOManagerServices();
    manager.mFormatRegistry = new VykFormatRegistry(mFormats);
}

void VykIOServices::Stop(VykManager& manager) const
{
    manager.UnloadPlugins();
}

void VykIOServices::End(VykManager& manager) const
{
    // The issue log goes before the registry it may name formats of.
    manager.ReleaseUserNotification();
    delete manager.mFormatRegistry;
    manager.mFormatRegistry = nullptr;
    VykSceneServices::End(manager);
}

// ---- The manager's service set

void VykIOManagerServices::FillIOSettings(VykManager& manager, VykIOSettings* settings, bool import)
{
    if (import) {
        VykIOSettings::AddImportGroups(&manager, settings);
        VykIOSettings::AddImportPluginOptions(&manager, settings);
        VykIOSettings::AddImportFileFormatGroup(&manager, settings);
    } else {
        VykIOSettings::AddExportGroups(&manager, settings);
        VykIOSettings::AddExportPluginOptions(&manager, settings);
        VykIOSettings::AddExportFileFormatGroup(&manager, settings);
    }
}

void VykIOManagerServices::FillFormatIOSettings(VykManager& manager, VykIOSettings* settings, bool readers)
{
    VykFormatRegistry* registry = manager.GetIOPluginRegistry();
    // Without a registry there are no formats to ask, and the settings stay as they are.
    if (!registry)
        return;
    if (readers)
        registry->FillReaderIOSettings(settings);
    else
        registry->FillWriterIOSettings(settings);
}

// ---- Plug-ins

bool VykIOManagerServices::LoadPluginsDirectory(VykManager& manager, const char* folder, const char* extension)
{
    return vyk_io_services_detail::StartPluginSet(&manager, VykPluginLibrarySet::CreateFolderSet(folder, extension),
                                                  pluginSets);
}

bool VykIOManagerServices::LoadPlugin(VykManager& manager, const char* filePath)
{
    return vyk_io_services_detail::StartPluginSet(&manager, VykPluginLibrarySet::CreateLibrarySet(filePath),
                                                  pluginSets);
}

bool VykIOManagerServices::UnloadPlugins()
{
    // Two passes: every set is terminated while all the others still exist, and only then is the
    // first one deleted.
    for (VykPluginLibrarySet* set : pluginSets)
        set->Terminate();
    for (VykPluginLibrarySet* set : pluginSets)
        delete set;
    pluginSets.Clear();
    return true;
}

// Appends to the caller's array without clearing it, set by set and in index order within a set.
void VykIOManagerServices::GetPlugins(VykArray<VykPluginModule*>& plugins) const
{
    for (VykPluginLibrarySet* set : pluginSets) {
        for (int i = 0; i < set->GetPluginCount(); ++i)
            plugins.Add(set->GetPlugin(i));
    }
}

int VykIOManagerServices::GetPluginCount() const
{
    int count = 0;
    for (VykPluginLibrarySet* set : pluginSets)
        count += set->GetPluginCount();
    return count;
}

// Both texts must match exactly, case included, and a null argument counts as an empty text: a
// null version finds only a plug-in whose version is empty, not just any version. With duplicates
// the set loaded first wins.
VykPluginModule* VykIOManagerServices::FindPlugin(const char* name, const char* version) const
{
    const char* wantedName = name ? name : "";
    const char* wantedVersion = version ? version : "";
    for (VykPluginLibrarySet* set : pluginSets) {
        for (int i = 0; i < set->GetPluginCount(); ++i) {
            VykPluginModule* plugin = set->GetPlugin(i);
            const VykPluginDefinition& definition = plugin->GetDefinition();
            if (std::strcmp(definition.name.Buffer(), wantedName) == 0 &&
                std::strcmp(definition.version.Buffer(), wantedVersion) == 0)
                return plugin;
        }
    }
    return nullptr;
}

bool VykIOManagerServices::EmitPluginsEvent(const VykEvent& event)
{
    for (VykPluginLibrarySet* set : pluginSets)
        set->GetListeners().Emit(event);
    return true;
}
