/*
 * Gives each manager its own set of scene services and carries that set through the manager's
 * life. Start allocates it, AddSystemObjects fills in the root libraries, RemoveSystemObjects
 * destroys them and End frees the set. The provider adds no fields of its own; what changes is
 * kept in the manager and its set.
 */
#include "vyksdk/scene/document/VykSceneServices.h"

#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/animation/VykAnimEvaluator.h"
#include "vyksdk/scene/animation/evaluation/VykAnimEvalClassic.h"
#include "vyksdk/scene/document/VykManagerBindPoses.h"
#include "vyksdk/scene/materials/VykLibrary.h"

// The cast is unchecked and the pointer is not tested for null. Call this only between Start and
// End, and only when the set stored in the manager is a VykSceneManagerServices or derives from
// it.
VykSceneManagerServices& VykSceneServices::ServicesOf(VykManager& manager)
{
    return *static_cast<VykSceneManagerServices*>(manager.mServices);
}

void VykSceneServices::Start(VykManager& manager) const { manager.mServices = new VykSceneManagerServices(); }

void VykSceneServices::AddSystemObjects(VykManager& manager) const
{
    VykSceneManagerServices* services = &ServicesOf(manager);
    services->libraries = VykLibrary::Create(&manager, "Vyk Libraries");
    // The other two libraries are created under this one, so if it could not be made they are not
    // attempted and their pointers stay null.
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

void VykSceneServices::RemoveSystemObjects(VykManager& manager) const
{
    VykSceneManagerServices* services = &ServicesOf(manager);
    // The two inner libraries go before the one they were created under. Each pointer is cleared
    // after its library is destroyed, so RootLibrary then returns null and a second call finds
    // nothing to destroy.
    VykLibrary** libraries[] = {&services->userLibraries, &services->systemLibraries, &services->libraries};
    for (VykLibrary** library : libraries) {
        if (*library)
            (*library)->Destroy(false);
        *library = nullptr;
    }
}

void VykSceneServices::End(VykManager& manager) const
{
    manager.ReleaseUserNotification();
    // The destructor is virtual, so a set of a derived class is destroyed whole, and the class's
    // own operator delete gives back the block that its operator new took from VykMalloc.
    delete &ServicesOf(manager);
    manager.mServices = nullptr;
}

void VykSceneServices::ForgetObject(VykManager& manager, VykObject* object) const
{
    // The IO settings class sits above the scene library; it derives from
    // VykObject alone, so an object and the settings it is share an address.
    if (object && static_cast<const void*>(object) == static_cast<const void*>(manager.mIOSettings))
        manager.mIOSettings = nullptr;
}

void VykSceneServices::ClearCaches(VykManager& manager) const
{
    // With no default evaluator there is nothing to clear. The cast is unchecked, so the object
    // found must be a VykAnimEvaluator.
    if (VykObject* evaluator = manager.FindDefaultEvaluator())
        static_cast<VykAnimEvaluator*>(evaluator)->ClearStateCache();
}

void VykSceneManagerServices::DestroyIssueLog(VykManager& manager) { VykIssueLog::Destroy(&manager); }

void VykSceneManagerServices::SetIssueLogSinks(VykIssueLog* issueLog, VykLogSinkList* sinks)
{
    issueLog->SetLogSinkList(sinks);
}

// Every kind but system and user gets the outer library. The result is null before
// AddSystemObjects, after RemoveSystemObjects, or when that library could not be made.
VykLibrary* VykSceneManagerServices::RootLibrary(VykRootLibraryKind kind) const
{
    switch (kind) {
    case VykRootLibraryKind::eSystem:
        return systemLibraries;
    case VykRootLibraryKind::eUser:
        return userLibraries;
    case VykRootLibraryKind::eAll:
        break;
    }
    return libraries;
}

VykObject* VykSceneManagerServices::MakeDefaultEvaluator(VykManager& manager)
{
    return VykAnimEvalClassic::Create(&manager, "VykSdkDefaultEvaluator");
}

int VykSceneManagerServices::GetBindPoseCount(const VykScene* scene) const { return VykCountBindPoses(scene); }

void VykSceneManagerServices::CreateMissingBindPoses(VykManager& manager, VykScene* scene)
{
    VykCreateMissingBindPoses(&manager, scene);
}
