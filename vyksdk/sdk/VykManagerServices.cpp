/*
 * Gives a manager its service set and format registry, and carries out the plug-in, library and
 * IO-settings work asked of that set. Start hangs both objects on the manager, and End frees them,
 * so the other calls that reach the set belong between the two. Plug-ins are held as library sets
 * in pluginSets: loading appends a set, while queries and events walk the sets in load order. The
 * root library pointers are filled by AddSystemObjects and nulled again by RemoveSystemObjects.
 */
#include "vyksdk/sdk/VykManagerServices.h"

#include "vyksdk/scene/animation/VykAnimEvaluator.h"
#include "vyksdk/scene/animation/evaluation/VykAnimEvalClassic.h"
#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykPluginLibrarySet.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/foundation/VykLogSink.h"
#include "vyksdk/scene/materials/VykLibrary.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykManagerBindPoses.h"

#include <cstring>

namespace vyk_manager_services_detail {

// Initialises a new set with the manager; false only when every plug-in failed.
bool StartPluginSet(VykManager* manager, VykPluginLibrarySet* set, VykArray<VykPluginLibrarySet*>& sets)
{
    if (!set)
        return false;
    VykPluginData data;
    // Plug-ins get the set's own listener list, the same list that EmitPluginsEvent later emits
    // to.
    data.emitter = &set->GetListeners();
    data.manager = manager;
    const int status = set->Initialize(data);
    // The set is kept even when the result is false, so pluginSets owns it and UnloadPlugins still
    // terminates and deletes it.
    sets.Add(set);
    return status != eVykPluginsAllFailed;
}

} // namespace vyk_manager_services_detail

VykSdkManagerServices& VykSdkServices::ServicesOf(VykManager& manager)
{
    // The cast is unchecked and the pointer is dereferenced, so this is valid only after Start and
    // before End nulls mServices.
    return *static_cast<VykSdkManagerServices*>(manager.mServices);
}

void VykSdkServices::Start(VykManager& manager) const
{
    manager.mServices = new VykSdkManagerServices();
    // The registry's constructor registers the built-in formats, so it is already filled when the
    // manager receives it. End deletes both objects.
    manager.mFormatRegistry = new VykFormatRegistry();
}

void VykSdkServices::AddSystemObjects(VykManager& manager) const
{
    VykSdkManagerServices* services = &ServicesOf(manager);
    services->libraries = VykLibrary::Create(&manager, "Vyk Libraries");
    if (services->libraries) {
        services->libraries->SetObjectFlags(eVykObjectSystem, true);
        // The cast passes the root library as a VykObject, so both child libraries are created
        // from it and not from the manager. If the root could not be made, both stay null and the
        // checks below skip them.
        services->systemLibraries = VykLibrary::Create(static_cast<VykObject*>(services->libraries), "Vyk System Libraries");
        services->userLibraries = VykLibrary::Create(static_cast<VykObject*>(services->libraries), "Vyk User   Libraries");
    }
    if (services->systemLibraries)
        services->systemLibraries->SetObjectFlags(eVykObjectSystem, true);
    if (services->userLibraries)
        services->userLibraries->SetObjectFlags(eVykObjectSystem, true);
}

void VykSdkServices::Stop(VykManager& manager) const
{
    manager.UnloadPlugins();
}

void VykSdkServices::RemoveSystemObjects(VykManager& manager) const
{
    VykSdkManagerServices* services = &ServicesOf(manager);
    // Children come before the root that they were created from. The array holds the addresses of
    // the members, so the loop nulls the members themselves and a repeated call destroys nothing
    // twice.
    VykLibrary** libraries[] = {&services->userLibraries, &services->systemLibraries, &services->libraries};
    for (VykLibrary** library : libraries) {
        if (*library)
            (*library)->Destroy(false);
        *library = nullptr;
    }
}

void VykSdkServices::End(VykManager& manager) const
{
    // Runs first, while the registry and the service set still exist.
    manager.ReleaseUserNotification();
    delete manager.mFormatRegistry;
    manager.mFormatRegistry = nullptr;
    // Deleting through the concrete type pairs the class's own operator new and delete, VykMalloc
    // with VykFree.
    delete &ServicesOf(manager);
    manager.mServices = nullptr;
}

void VykSdkServices::ForgetObject(VykManager& manager, VykObject* object) const
{
    // Only the manager's pointer is cleared; the object itself is not deleted here.
    if (object == manager.mIOSettings)
        manager.mIOSettings = nullptr;
}

void VykSdkServices::ClearCaches(VykManager& manager) const
{
    if (VykObject* evaluator = manager.FindDefaultEvaluator())
        static_cast<VykAnimEvaluator*>(evaluator)->ClearStateCache();
}

// ---- The manager's service set


void VykSdkManagerServices::FillIOSettings(VykManager& manager, VykIOSettings* settings, bool import)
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

void VykSdkManagerServices::FillFormatIOSettings(VykManager& manager, VykIOSettings* settings, bool readers)
{
    VykFormatRegistry* registry = manager.GetIOPluginRegistry();
    // Without a registry the settings are left as they were.
    if (!registry)
        return;
    if (readers)
        registry->FillReaderIOSettings(settings);
    else
        registry->FillWriterIOSettings(settings);
}

void VykSdkManagerServices::DestroyIssueLog(VykManager& manager) { VykIssueLog::Destroy(&manager); }

void VykSdkManagerServices::SetIssueLogSinks(VykIssueLog* issueLog, VykLogSinkList* sinks)
{
    issueLog->SetLogSinkList(sinks);
}

VykLibrary* VykSdkManagerServices::RootLibrary(VykRootLibraryKind kind) const
{
    switch (kind) {
    case VykRootLibraryKind::eSystem:
        return systemLibraries;
    case VykRootLibraryKind::eUser:
        return userLibraries;
    case VykRootLibraryKind::eAll:
        // Leaves the switch for the root library that holds the other two. The result is null for
        // any kind whose library does not exist.
        break;
    }
    return libraries;
}

VykObject* VykSdkManagerServices::MakeDefaultEvaluator(VykManager& manager)
{
    return VykAnimEvalClassic::Create(&manager, "VykSdkDefaultEvaluator");
}

int VykSdkManagerServices::GetBindPoseCount(const VykScene* scene) const { return VykCountBindPoses(scene); }

void VykSdkManagerServices::CreateMissingBindPoses(VykManager& manager, VykScene* scene)
{
    VykCreateMissingBindPoses(&manager, scene);
}

// ---- Plug-ins

bool VykSdkManagerServices::LoadPluginsDirectory(VykManager& manager, const char* folder, const char* extension)
{
    return vyk_manager_services_detail::StartPluginSet(&manager, VykPluginLibrarySet::CreateFolderSet(folder, extension),
                                                       pluginSets);
}

bool VykSdkManagerServices::LoadPlugin(VykManager& manager, const char* filePath)
{
    return vyk_manager_services_detail::StartPluginSet(&manager, VykPluginLibrarySet::CreateLibrarySet(filePath),
                                                       pluginSets);
}

bool VykSdkManagerServices::UnloadPlugins()
{
    // Every set is terminated before the first is deleted, so no set disappears while another is
    // still shutting down.
    for (VykPluginLibrarySet* set : pluginSets)
        set->Terminate();
    for (VykPluginLibrarySet* set : pluginSets)
        delete set;
    // Drops the dangling pointers; a second call then finds no sets and does nothing.
    pluginSets.Clear();
    return true;
}

void VykSdkManagerServices::GetPlugins(VykArray<VykPluginModule*>& plugins) const
{
    // Appends without clearing the caller's array. With sets of 2 and 3 plug-ins and an empty
    // array, the second set's first plug-in lands at index 2.
    for (VykPluginLibrarySet* set : pluginSets) {
        for (int i = 0; i < set->GetPluginCount(); ++i)
            plugins.Add(set->GetPlugin(i));
    }
}

int VykSdkManagerServices::GetPluginCount() const
{
    int count = 0;
    for (VykPluginLibrarySet* set : pluginSets)
        count += set->GetPluginCount();
    return count;
}

VykPluginModule* VykSdkManagerServices::FindPlugin(const char* name, const char* version) const
{
    // Null is compared as empty text and is no wildcard: a null version matches only a plug-in
    // whose version is empty. Both texts must match exactly, including case, and the earliest
    // loaded match wins.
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

bool VykSdkManagerServices::EmitPluginsEvent(const VykEvent& event)
{
    for (VykPluginLibrarySet* set : pluginSets)
        set->GetListeners().Emit(event);
    // The result is true even when no set is loaded, so it does not tell whether a listener
    // received the event.
    return true;
}
