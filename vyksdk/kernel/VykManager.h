// The manager creates, owns and destroys every object of a registered class.
// It keeps the live objects and documents, the format registry, the issue log,
// the log sinks, the localisation managers, the scene references, the default
// evaluator, the external-reference resolver, three root libraries and the
// loaded plug-in libraries. The first manager of the process sets up the
// process-wide state (class and data-type registries, key-curve pools, plug-in
// map, swap stores) and the last one tears it down. What lies above the
// kernel (the built-in classes, documents, libraries, plug-ins, the format
// registry) comes in through the roles the manager is made with
// (VykKernelRoles.h); the members that use those services ask the manager's
// service set (kernel/VykManagerServices.h). The public Create, which passes
// the SDK's roles, is defined by the SDK's start-up (VykSdkStartup.cpp).
//
// Threads (README.md, "Threads", says the same):
// - Managers are created and destroyed on one thread; the first and the last
//   while no other thread uses the SDK. A global object of the program may
//   make and destroy one, before and after main.
// - Each manager, with everything made in it, is used by one thread at a
//   time; different managers may be used on different threads at once
//   (class pages and file-type maps are per manager; the name pool,
//   key-curve pools, event types and id counter are guarded; criteria caches
//   are per thread). Objects of two managers are never connected.
// - While a non-blocking import or export runs, its caller only polls it and
//   reads its progress; runs on different managers may overlap.
// - One scene is read from several threads at once only between
//   VykScene::BeginConcurrentReads and EndConcurrentReads, both called on one
//   thread while no reader runs; meanwhile nothing changes the manager's
//   scenes, evaluators keep a cache per thread (readers evaluate at times of
//   their own, with pivot set 0) and reads store no lazily made lookup.
// - Run-time classes, data types, plug-ins and process-wide settings are
//   registered or set before other threads use the SDK.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/kernel/VykClassId.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykKernelRoles.h"
#include "vyksdk/kernel/VykType.h"

#include <cstdint>

class VykDocument;
class VykEvent;
class VykFormatRegistry;
class VykIOSettings;
class VykIssueLog;
class VykLibrary;
class VykLocalizationManager;
class VykLogSinkList;
class VykObject;
class VykObjectBlockPool;
class VykPluginModule;
class VykXRefResolver;
struct VykManagerRecord;
struct VykManagerServices;
class VykIOServices;

class VykScene;
class VykTemporaryFolders;

class VykManager
{
public:
    // ---- Life
    // A new manager with every class, service and format of the SDK; the
    // first one alive sets up the process-wide state and becomes the default
    // manager. Defined by the SDK's start-up, above the kernel.
    static VykManager* Create();
    // A new manager made with those roles (VykKernelRoles.h): the kernel's
    // own entry, which Create calls; with no roles, a bare manager of the
    // kernel alone.
    static VykManager* Create(const VykKernelRoles& roles);
    // Runs the destructor and frees the block; nothing for null.
    virtual void Destroy();
    virtual VykIOSettings* GetIOSettings();
    // Stores the pointer only; the settings object stays in the objects array.
    virtual void SetIOSettings(VykIOSettings* settings);
    virtual ~VykManager();

    VykManager(const VykManager&) = delete;
    VykManager& operator=(const VykManager&) = delete;

    // The first manager created while none existed; null when none lives and
    // after the default manager itself was destroyed.
    static VykManager* GetDefaultManager();
    // Number of managers alive.
    static int GetManagerCount();
    // "2020.1 Release (532efe5f8)" when full, else "2020.1".
    static const char* GetVersion(bool full = true);
    // The file version 7700 as 7, 7, 0.
    static void GetFileVersion(int& major, int& minor, int& revision);

    // ---- Objects
    // The only way registered objects are made: allocates through the class,
    // sets the runtime class (the source's when given), connects the object
    // as a source of the container's root property and registers it. Null for
    // a null or abstract class. With quietLink the link to the container is
    // made without connection notices, for a caller that knows that neither
    // end would act on them.
    VykObject* CreateObject(const VykClassId& classId, const char* name, VykObject* container = nullptr,
                            VykObject* source = nullptr, bool quietLink = false);
    // Appends a document to the documents and any other object to the
    // objects; returns its index. An entry left by a destroyed object of the
    // same address, waiting for the end of a deferral, goes first.
    int RegisterObject(VykObject* object);
    // Removes the first occurrence (keeping the others' order), or, while
    // removals are deferred, notes it for EndDeferredRemovals.
    void UnregisterObject(VykObject* object);
    void RegisterObjects(const VykArray<VykObject*>& objects);
    void UnregisterObjects(const VykArray<VykObject*>& objects);
    // Makes the pages that this manager's listed objects of exactly that
    // class left unmade (VykObject::GetRootProperty).
    void MakeDeferredRootPages(const VykClassId& classId);
    // The class root page, instance count and kept page of this manager's
    // objects of the class: each manager has its own, so that objects of
    // different managers share no page.
    VykClassPages& GetClassPages(const VykClassInfo& info)
    {
        // Every object made and destroyed comes here: one unsigned comparison
        // covers a class without a slot yet (-1) and a slot past the array,
        // so the element is read without the array's own index check.
        const auto slot = static_cast<uint32_t>(info.mSlot);
        if (slot < static_cast<uint32_t>(mClassPages.GetCount())) {
            if (VykClassPages* pages = mClassPages.GetArray()[slot])
                return *pages;
        }
        return MakeClassPages(info);
    }
    // Drops what every manager keeps of the class (its record is being freed).
    static void ForgetClassPages(const VykClassInfo& info);
    void BeginDeferredRemovals();
    // Removes the noted objects and documents; the survivors end up in address
    // order. Nothing when no deferral is open.
    void EndDeferredRemovals();
    int GetDeferralDepth() const { return mDeferralDepth; }
    // Where this manager's objects get their blocks (VykObjectBlockPool.h).
    VykObjectBlockPool& GetObjectBlockPool();
    // The folders this manager's imports made (extracted archives, embedded
    // media with nowhere else to go): removed, with all they hold, once the
    // manager's objects are gone.
    VykTemporaryFolders& GetTemporaryFolders();

    int GetDocumentCount() const { return mDocuments.GetCount(); }
    // Null for an index outside 0..count-1, and for a document destroyed
    // while removals are deferred (it is still counted until they end).
    VykDocument* GetDocument(int index) const;
    // Every live object that is not a document, in registration order.
    int GetObjectCount() const { return mObjects.GetCount() - mObjectHoles; }
    // Null for an index outside 0..count-1.
    VykObject* GetObject(int index) const;
    // Destroys every document and object except system objects (flag 0x2):
    // the root libraries, the default evaluator and the scene references stay.
    void DestroyAllObjects();

    // ---- Bind poses
    // The number of the scene's poses that are bind poses; 0 for null.
    int GetBindPoseCount(const VykScene* scene) const;
    // Gives every skinned mesh node of the scene that no bind pose holds a
    // place in one new "VykSDKBindPose", built from its first skin's cluster
    // matrices (0.5 per element counts as equal).
    void CreateMissingBindPoses(VykScene* scene);
    // The ownership rule: whether destroying owner also destroys source.
    static bool ShouldDestroySource(const VykObject* owner, const VykObject* source, bool recursive);

    // ---- Classes
    // The class of that exact name; the null class id when none.
    VykClassId FindClass(const char* name) const;
    // The class this manager has for the pair (both compared exactly, the
    // file type name first); the null class id when none.
    VykClassId FindClassByFileType(const char* fileTypeName, const char* typeName) const;
    int GetRegisteredClassCount() const;
    // With the null class id the class whose name sorts first; otherwise the
    // class whose name follows the given class's name. Null after the last
    // one and for a class that is not registered.
    VykClassId GetNextRegisteredClass(const VykClassId& classId) const;
    // Builds a class record and enters it by name and, with a file type name,
    // into this manager's file-type map. Existing entries of the same name or
    // pair stay; the new id is returned all the same.
    VykClassId RegisterRuntimeClass(const char* name, const VykClassId& parent, VykAllocateCallback allocate,
                                    const char* fileTypeName = nullptr, const char* typeName = nullptr);
    // Enters an existing record by name; false for a null id or a taken name.
    bool RegisterClass(const VykClassId& classId);
    VykClassId OverrideClassAllocator(const VykClassId& classId, VykAllocateCallback allocate);
    // Destroys every document and object of this manager whose class or
    // runtime class is the class or derives from it, and removes the class
    // from the registry and from this manager's file-type map. The record
    // stays until the last manager goes: objects of other managers, derived
    // classes and kept identifiers may still point at it.
    void UnregisterRuntimeClass(const VykClassId& classId);
    // Enters the pair into this manager's file-type map when it is absent and
    // a file type name is given; true when entered. Used by class registration.
    bool AddFileTypeClass(const char* fileTypeName, const char* typeName, const VykClassId& classId);
    // Removes the pair's entry when it designates classId; true when removed.
    bool RemoveFileTypeClass(const char* fileTypeName, const char* typeName, const VykClassId& classId);

    // Registers the built-in classes into the process-wide registry and this
    // manager's file-type map / undoes it (defined with the class registration).
    void RegisterClasses();
    void UnregisterClasses();

    // ---- Data types (defined with the data-type registration)
    void RegisterDataTypes();
    void UnregisterDataTypes();
    VykDataType RegisterDataType(const char* name, VykType baseType);
    // The registered type (case-insensitive), else the type of an older name
    // (exact), else the undefined data type.
    VykDataType FindDataTypeByName(const char* name) const;
    int GetDataTypeCount() const;
    // The index must lie in 0..count-1.
    VykDataType GetDataType(int index) const;

    // ---- Services
    void FillIOSettings(VykIOSettings* settings, bool import);
    void FillReaderIOSettings(VykIOSettings* settings);
    void FillWriterIOSettings(VykIOSettings* settings);
    VykFormatRegistry* GetIOPluginRegistry() const { return mFormatRegistry; }
    VykIssueLog* GetUserNotification() const { return mUserNotification; }
    // Stores the pointer; the previous log is not released.
    void SetUserNotification(VykIssueLog* issueLog) { mUserNotification = issueLog; }
    // Destroys the issue log (closing it first when open) and clears the pointer.
    void ReleaseUserNotification();
    // The log sink list, created empty on first use.
    VykLogSinkList* GetLogSinkList();
    // Moves the current sinks into list (a new empty list for null), destroys
    // the old list and stores the new one; false when list is the current one.
    bool SetLogSinkList(VykLogSinkList* list);
    void AddLocalizationManager(VykLocalizationManager* localizationManager);
    void RemoveLocalizationManager(VykLocalizationManager* localizationManager);
    // False when there is no localisation manager or one lacks the language.
    bool SetLanguage(const char* language);
    // The first translation found; otherwise defaultText when given, else text.
    const char* Localize(const char* text, const char* defaultText = nullptr) const;
    VykXRefResolver* GetXRefManager() const;
    VykLibrary* GetRootLibrary() const;
    VykLibrary* GetSystemRootLibrary() const;
    VykLibrary* GetUserRootLibrary() const;
    // The evaluator "VykSdkDefaultEvaluator", made (as a system object) on
    // first use; null when it cannot be made.
    VykObject* GetDefaultEvaluator();
    // The default evaluator when it exists; never makes one.
    VykObject* FindDefaultEvaluator() const { return mDefaultEvaluator; }
    static void CleanupXmlParser();

    // ---- Scene references
    // Appends the object and marks it as a system object; returns its index.
    int AddSceneReference(VykObject* object);
    // False when absent; the object keeps its system flag.
    bool RemoveSceneReference(VykObject* object);
    int GetSceneReferenceCount() const { return mSceneReferences.GetCount(); }
    // The index must lie in 0..count-1.
    VykObject* GetSceneReference(int index) const { return mSceneReferences[index]; }
    bool ClearSystemFlag(VykObject* object);

    // ---- Plug-ins
    // Loads every file of folder whose extension equals extension ("so" for
    // null) as one plug-in library set; false only when every plug-in found
    // failed its initialisation.
    bool LoadPluginsDirectory(const char* folder, const char* extension = nullptr);
    bool LoadPlugin(const char* filePath);
    bool UnloadPlugins();
    void GetPlugins(VykArray<VykPluginModule*>& plugins) const;
    int GetPluginCount() const;
    // The plug-in objects whose read and write notifications the readers and
    // writers call: one per loaded plug-in.
    int GetPluginObjectCount() const { return GetPluginCount(); }
    // Null when no module has both that name and that version.
    VykPluginModule* FindPlugin(const char* name, const char* version) const;
    bool EmitPluginsEvent(const VykEvent& event);

private:
    explicit VykManager(const VykKernelRoles& roles);
    friend class VykObject;
    // The objects running work on other threads (VykObject::NoteBackgroundWork).
    void AddBackgroundWork(VykObject* object);
    void RemoveBackgroundWork(VykObject* object);
    // Ends the work of each of them (VykObject::EndBackgroundWork): their
    // workers create objects in this manager and fill its documents.
    void EndBackgroundWork();
    // Destroys every listed document, then every listed object.
    // Destroys every listed document, then every listed object; with
    // keepSystem, system objects stay listed (unless an owner destroys them).
    void DestroyListed(bool keepSystem = false);
    // Destroys the object (not recursively).
    static void DestroyOwnedObject(VykObject* object);
    // Whether every listed object knows its place (VykObject's manager slot):
    // true until RegisterObject is called from outside CreateObject.
    bool KeepsObjectSlots() const;
    // Renumbers the objects listed from index on (now, or once no destroyed
    // object waits for the end of a deferral).
    void NoteObjectsMoved(int from);
    // Removes the empty slots that removals left, keeping the order.
    void CloseObjectSlots();
    VykClassPages& MakeClassPages(const VykClassInfo& info);
    // Frees the class pages left once every object is gone.
    void FreeClassPages();

    VykArray<VykObject*> mObjects;
    // Documents are listed apart (as objects: the kernel knows their class only
    // through its class roles).
    VykArray<VykObject*> mDocuments;
    VykIOSettings* mIOSettings = nullptr;
    VykFormatRegistry* mFormatRegistry = nullptr;
    VykIssueLog* mUserNotification = nullptr;
    VykLogSinkList* mLogSinkList = nullptr;
    VykArray<VykLocalizationManager*> mLocalizationManagers;
    VykArray<VykObject*> mSceneReferences;
    VykObject* mDefaultEvaluator = nullptr;
    // See AddBackgroundWork.
    VykArray<VykObject*> mBackgroundWork;
    VykArray<VykObject*> mDeferredObjectRemovals;
    VykArray<VykObject*> mDeferredDocumentRemovals;
    int32_t mDeferralDepth = 0;
    // While DestroyListed walks the objects, the slot it has reached; -1 otherwise.
    int32_t mTeardownCursor = -1;
    // Empty slots in mObjects left by removals outside a teardown.
    int32_t mObjectHoles = 0;
    // By the classes' slots (VykClassInfo::mSlot); made on first use.
    VykArray<VykClassPages*> mClassPages;
    VykManagerRecord* mRecord = nullptr;
    // What this manager was made with.
    VykKernelRoles mRoles;
    // The services of the levels above the kernel (root libraries, plug-ins,
    // external references), made and released by its service provider.
    VykManagerServices* mServices = nullptr;

    // The service providers that make and release the services.
    friend class VykIOServices;
    friend class VykSceneServices;
};
