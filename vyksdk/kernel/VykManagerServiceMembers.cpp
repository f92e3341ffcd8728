// The manager's members that use the services of the levels above the kernel:
// each asks the manager's service set (VykManagerServices.h), and a manager
// without one answers as a bare manager does.
#include "vyksdk/foundation/VykLogSink.h"
#include "vyksdk/kernel/VykKernelClassRoles.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykManagerServices.h"
#include "vyksdk/kernel/VykObject.h"

// Null does not only mean an index out of range: a listed document whose removal is pending, or a
// manager without class roles, gives null too. A caller that walks the indexes has to test each
// result.
VykDocument* VykManager::GetDocument(int index) const
{
    if (index < 0 || index >= mDocuments.GetCount() || !mRoles.classes)
        return nullptr;
    VykObject* document = mDocuments[index];
    // A document destroyed while removals are deferred stays listed until the
    // deferral ends; it is never handed out.
    if (mDeferredDocumentRemovals.GetCount() > 0 && mDeferredDocumentRemovals.Find(document) >= 0)
        return nullptr;
    // The list holds plain VykObject pointers, so the class roles turn the entry into a
    // VykDocument.
    return mRoles.classes->ObjectDocument(document);
}

// ---- Bind poses

int VykManager::GetBindPoseCount(const VykScene* scene) const
{
    return mServices ? mServices->GetBindPoseCount(scene) : 0;
}

void VykManager::CreateMissingBindPoses(VykScene* scene)
{
    if (mServices)
        mServices->CreateMissingBindPoses(*this, scene);
}

// ---- Services

void VykManager::FillIOSettings(VykIOSettings* settings, bool import)
{
    if (settings && mServices)
        mServices->FillIOSettings(*this, settings, import);
}

// Readers and writers share one service call; the last argument picks the readers here and the
// writers in FillWriterIOSettings.
void VykManager::FillReaderIOSettings(VykIOSettings* settings)
{
    if (mServices)
        mServices->FillFormatIOSettings(*this, settings, true);
}

void VykManager::FillWriterIOSettings(VykIOSettings* settings)
{
    if (mServices)
        mServices->FillFormatIOSettings(*this, settings, false);
}

void VykManager::ReleaseUserNotification()
{
    if (mUserNotification && mServices)
        mServices->DestroyIssueLog(*this);
    // Cleared only after the service call, so the member is still set while the issue log is being
    // destroyed.
    mUserNotification = nullptr;
}

// The manager owns the list it is given and deletes it when a later call replaces it. Sinks of the
// earlier list carry over to the new one, and a null list stands for a new, empty one. The answer
// is false only when the list is already the current one.
bool VykManager::SetLogSinkList(VykLogSinkList* list)
{
    // Without this test the loop below would add to the very list it reads, and the delete would
    // free the list about to be kept.
    if (list && list == mLogSinkList)
        return false;
    VykLogSinkList* target = list ? list : new VykLogSinkList();
    if (mLogSinkList) {
        for (int i = 0; i < mLogSinkList->GetCount(); ++i)
            target->Add(mLogSinkList->Get(i));
        delete mLogSinkList;
    }
    mLogSinkList = target;
    // The earlier list is deleted by now, so an existing issue log has to be pointed at the new
    // one.
    if (mUserNotification && mServices)
        mServices->SetIssueLogSinks(mUserNotification, mLogSinkList);
    return true;
}

VykXRefResolver* VykManager::GetXRefManager() const { return mServices ? mServices->XRefResolver() : nullptr; }

VykLibrary* VykManager::GetRootLibrary() const
{
    return mServices ? mServices->RootLibrary(VykRootLibraryKind::eAll) : nullptr;
}

VykLibrary* VykManager::GetSystemRootLibrary() const
{
    return mServices ? mServices->RootLibrary(VykRootLibraryKind::eSystem) : nullptr;
}

VykLibrary* VykManager::GetUserRootLibrary() const
{
    return mServices ? mServices->RootLibrary(VykRootLibraryKind::eUser) : nullptr;
}

// Made on the first call that has services, then kept. A failed attempt leaves the member null, so
// the next call tries again.
VykObject* VykManager::GetDefaultEvaluator()
{
    if (mDefaultEvaluator || !mServices)
        return mDefaultEvaluator;
    mDefaultEvaluator = mServices->MakeDefaultEvaluator(*this);
    if (mDefaultEvaluator)
        mDefaultEvaluator->SetObjectFlags(eVykObjectSystem, true);
    return mDefaultEvaluator;
}

// ---- Plug-ins

bool VykManager::LoadPluginsDirectory(const char* folder, const char* extension)
{
    return mServices && mServices->LoadPluginsDirectory(*this, folder, extension);
}

bool VykManager::LoadPlugin(const char* filePath) { return mServices && mServices->LoadPlugin(*this, filePath); }

// Without services there is nothing to unload, which counts as success, whereas the load members
// answer false.
bool VykManager::UnloadPlugins() { return !mServices || mServices->UnloadPlugins(); }

// Without services the array is left as it came, not emptied.
void VykManager::GetPlugins(VykArray<VykPluginModule*>& plugins) const
{
    if (mServices)
        mServices->GetPlugins(plugins);
}

int VykManager::GetPluginCount() const { return mServices ? mServices->GetPluginCount() : 0; }

VykPluginModule* VykManager::FindPlugin(const char* name, const char* version) const
{
    return mServices ? mServices->FindPlugin(name, version) : nullptr;
}

bool VykManager::EmitPluginsEvent(const VykEvent& event) { return !mServices || mServices->EmitPluginsEvent(event); }
