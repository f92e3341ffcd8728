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

#include <cstring>

void VykSdkServices::Start(VykManager& manager) const
{
    manager.mServices = new VykManagerServices();
    manager.mFormatRegistry = new VykFormatRegistry();
}

void VykSdkServices::AddSystemObjects(VykManager& manager) const
{
    VykManagerServices* services = manager.mServices;
    services->libraries = VykLibrary::Create(&manager, "Vyk Libraries");
    if (services->libraries) {
        services->libraries->SetObjectFlags(eVykObjectSystem, true);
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
    manager.mServices->pluginSets.Clear();
}

void VykSdkServices::RemoveSystemObjects(VykManager& manager) const
{
    VykManagerServices* services = manager.mServices;
    VykLibrary** libraries[] = {&services->userLibraries, &services->systemLibraries, &services->libraries};
    for (VykLibrary** library : libraries) {
        if (*library)
            (*library)->Destroy(false);
        *library = nullptr;
    }
}

void VykSdkServices::End(VykManager& manager) const
{
    manager.ReleaseUserNotification();
    delete manager.mFormatRegistry;
    manager.mFormatRegistry = nullptr;
    delete manager.mServices;
    manager.mServices = nullptr;
}

void VykSdkServices::ForgetObject(VykManager& manager, VykObject* object) const
{
    if (object == manager.mIOSettings)
        manager.mIOSettings = nullptr;
}

void VykSdkServices::ClearCaches(VykManager& manager) const
{
    if (VykObject* evaluator = manager.FindDefaultEvaluator())
        static_cast<VykAnimEvaluator*>(evaluator)->ClearStateCache();
}

VykDocument* VykManager::GetDocument(int index) const
{
    if (index < 0 || index >= mDocuments.GetCount())
        return nullptr;
    VykObject* document = mDocuments[index];
    // A document destroyed while removals are deferred stays listed until the
    // deferral ends; it is never handed out.
    if (mDeferredDocumentRemovals.GetCount() > 0 && mDeferredDocumentRemovals.Find(document) >= 0)
        return nullptr;
    return static_cast<VykDocument*>(document);
}

// ---- Services

void VykManager::FillIOSettings(VykIOSettings* settings, bool import)
{
    if (!settings)
        return;
    if (import) {
        VykIOSettings::AddImportGroups(this, settings);
        VykIOSettings::AddImportPluginOptions(this, settings);
        VykIOSettings::AddImportFileFormatGroup(this, settings);
    } else {
        VykIOSettings::AddExportGroups(this, settings);
        VykIOSettings::AddExportPluginOptions(this, settings);
        VykIOSettings::AddExportFileFormatGroup(this, settings);
    }
}

void VykManager::FillReaderIOSettings(VykIOSettings* settings)
{
    if (mFormatRegistry)
        mFormatRegistry->FillReaderIOSettings(settings);
}

void VykManager::FillWriterIOSettings(VykIOSettings* settings)
{
    if (mFormatRegistry)
        mFormatRegistry->FillWriterIOSettings(settings);
}

void VykManager::ReleaseUserNotification()
{
    if (mUserNotification)
        VykIssueLog::Destroy(this);
    mUserNotification = nullptr;
}

bool VykManager::SetLogSinkList(VykLogSinkList* list)
{
    if (list && list == mLogSinkList)
        return false;
    VykLogSinkList* target = list ? list : new VykLogSinkList();
    if (mLogSinkList) {
        for (int i = 0; i < mLogSinkList->GetCount(); ++i)
            target->Add(mLogSinkList->Get(i));
        delete mLogSinkList;
    }
    mLogSinkList = target;
    if (mUserNotification)
        mUserNotification->SetLogSinkList(mLogSinkList);
    return true;
}

VykXRefResolver* VykManager::GetXRefManager() const { return &mServices->xrefResolver; }
VykLibrary* VykManager::GetRootLibrary() const { return mServices->libraries; }
VykLibrary* VykManager::GetSystemRootLibrary() const { return mServices->systemLibraries; }
VykLibrary* VykManager::GetUserRootLibrary() const { return mServices->userLibraries; }

VykObject* VykManager::GetDefaultEvaluator()
{
    if (mDefaultEvaluator)
        return mDefaultEvaluator;
    mDefaultEvaluator = VykAnimEvalClassic::Create(this, "VykSdkDefaultEvaluator");
    if (mDefaultEvaluator)
        mDefaultEvaluator->SetObjectFlags(eVykObjectSystem, true);
    return mDefaultEvaluator;
}

// ---- Plug-ins

namespace vyk_manager_services_detail {

// Initialises a new set with the manager; false only when every plug-in failed.
bool StartPluginSet(VykManager* manager, VykPluginLibrarySet* set, VykArray<VykPluginLibrarySet*>& sets)
{
    if (!set)
        return false;
    VykPluginData data;
    data.emitter = &set->GetListeners();
    data.manager = manager;
    const int status = set->Initialize(data);
    sets.Add(set);
    return status != eVykPluginsAllFailed;
}

} // namespace vyk_manager_services_detail

bool VykManager::LoadPluginsDirectory(const char* folder, const char* extension)
{
    return vyk_manager_services_detail::StartPluginSet(this, VykPluginLibrarySet::CreateFolderSet(folder, extension),
                                              mServices->pluginSets);
}

bool VykManager::LoadPlugin(const char* filePath)
{
    return vyk_manager_services_detail::StartPluginSet(this, VykPluginLibrarySet::CreateLibrarySet(filePath),
                                              mServices->pluginSets);
}

bool VykManager::UnloadPlugins()
{
    for (VykPluginLibrarySet* set : mServices->pluginSets)
        set->Terminate();
    for (VykPluginLibrarySet* set : mServices->pluginSets)
        delete set;
    mServices->pluginSets.Clear();
    return true;
}

void VykManager::GetPlugins(VykArray<VykPluginModule*>& plugins) const
{
    for (VykPluginLibrarySet* set : mServices->pluginSets) {
        for (int i = 0; i < set->GetPluginCount(); ++i)
            plugins.Add(set->GetPlugin(i));
    }
}

int VykManager::GetPluginCount() const
{
    int count = 0;
    for (VykPluginLibrarySet* set : mServices->pluginSets)
        count += set->GetPluginCount();
    return count;
}

VykPluginModule* VykManager::FindPlugin(const char* name, const char* version) const
{
    const char* wantedName = name ? name : "";
    const char* wantedVersion = version ? version : "";
    for (VykPluginLibrarySet* set : mServices->pluginSets) {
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

bool VykManager::EmitPluginsEvent(const VykEvent& event)
{
    for (VykPluginLibrarySet* set : mServices->pluginSets)
        set->GetListeners().Emit(event);
    return true;
}
