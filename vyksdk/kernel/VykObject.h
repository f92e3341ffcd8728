// The base class of every registered object class: identity (unique id,
// names), the root property through which its properties and connections are
// reached, the creating manager, object flags, user data, event listeners,
// and the 23-slot virtual interface that derived classes extend from slot 23.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/kernel/VykClassId.h"
#include "vyksdk/kernel/VykListenerList.h"
#include "vyksdk/kernel/VykNameRecord.h"
#include "vyksdk/kernel/VykObjectBlockPool.h"
#include "vyksdk/kernel/VykProperty.h"
#include "vyksdk/kernel/VykStringList.h"

#include <cstdint>

class VykCloneSet;
class VykDocument;
class VykIOStream;
class VykLibrary;
class VykManager;
class VykMessage;
class VykObject;
class VykScene;
class VykSwapStore;

// Object flag bits; 0x10000 and above belong to derived classes.
enum VykObjectFlag : uint32_t {
    eVykObjectConstructed = 0x1, // Construct has run: property access consults the object
    eVykObjectSystem = 0x2,
    eVykObjectSavable = 0x4,
    eVykObjectSelected = 0x8,
    eVykObjectSwappedIn = 0x20,
};

// Filters the implementations an object reports.
class VykImplementationPredicate
{
public:
    virtual ~VykImplementationPredicate() = default;
    virtual bool Test(const VykObject* object) const = 0;
};

class VykObject
{
public:
    // The process-wide identifier of this class (null until registered).
    static VykClassId ClassId;

    // The allocate callback: TakeBlock, constructor, Construct(source), then
    // the constructed flag.
    static VykObject* Allocate(VykManager* manager, const char* name, VykObject* source);
    // A new object of this class in the manager; null for a null manager.
    static VykObject* Create(VykManager* manager, const char* name);
    // A new object in the container's manager, connected as a source of the
    // container; null for a null container or one without a manager.
    static VykObject* Create(VykObject* container, const char* name);

    // The steps every class's Create and Allocate share (VykObjectClass.h).
    // VykManager::CreateObject (classId, name, no container, no source); null
    // for a null manager.
    static VykObject* CreateOfClass(VykManager* manager, const VykClassId& classId, const char* name);
    // VykManager::CreateObject in the container's manager with the container.
    static VykObject* CreateInContainer(VykObject* container, const VykClassId& classId, const char* name);
    // The block a new object of the class, size bytes, is constructed in:
    // from the manager's pool, or a VykMalloc block of its own without a
    // manager. Room for the root page beside the object is left out for the
    // first instance of the class and, unless the object goes into a
    // container, for a class whose instances usually leave their page unmade
    // (see Construct). classRoomNodes, when not negative, is the number of
    // entries the class knows its instances' pages hold: the room made
    // beside an object going into a container until an instance destroyed
    // tells how many it held.
    static VykObjectBlockPool::Block TakeBlock(VykManager* manager, size_t size, const VykClassId& classId,
                                               int classRoomNodes = -1);
    // Gives back a block whose object could not be constructed.
    static void GiveBackBlock(VykManager* manager, const VykObjectBlockPool::Block& block);
    // The slots of this base class that a class is known to keep (no class
    // between overrides them); 0 when nothing is known.
    enum BaseSlot : uint8_t {
        kBaseConnectNotify = 0x1,
        kBaseDefineProperties = 0x2,
        // The ConnectNotify in force accepts every request and does nothing
        // before a change (see HearsOnlyConnectChanges).
        kConnectChangesOnly = 0x4,
        // The PropertyNotify in force accepts every read or write request
        // and does nothing for it (see HearsOnlyPropertyWrites).
        kPropertyWritesOnly = 0x8,
    };
    // Construct(source) on an object freshly constructed at the start of the
    // block (its root page goes in the block's page room when it has one),
    // then the constructed flag; returns the object. baseSlots are the
    // BaseSlot bits of the object's class (VYK_OBJECT_IMPLEMENT passes what
    // its class declares).
    static VykObject* FinishAllocate(VykObject* object, VykObject* source, const VykObjectBlockPool::Block& block,
                                     uint8_t baseSlots = 0);

    // Unregisters from the manager (when there is one), Destruct(recursive),
    // runs the destructor and gives the block back. Sources that the ownership rule
    // selects are destroyed with the object (VykManager::ShouldDestroySource).
    void Destroy(bool recursive = false);

    // ---- Virtual interface, slot order fixed (slot 0 is the destructor)
    virtual ~VykObject();
    virtual VykClassId GetClassId() const;
    virtual VykObject& Copy(const VykObject& other);
    virtual VykObject* Clone(int cloneType, VykObject* container = nullptr, VykCloneSet* cloneSet = nullptr) const;
    virtual bool IsSelected() const;
    virtual void SetSelected(bool selected);
    virtual bool WriteSwapData(VykIOStream* stream);
    virtual bool ReadSwapData(VykIOStream* stream);
    virtual const char* Localize(const char* text, const char* defaultText = nullptr) const;
    virtual VykString GetUrl() const;
    virtual bool SetUrl(const char* url);
    virtual void Compact();
    virtual void Construct(const VykObject* source);
    virtual void DefineProperties(bool forceSet);
    virtual void Destruct(bool recursive);
    virtual void ClearSwapData();
    virtual VykSwapStore* GetSwapStore() const;
    virtual bool IsSwappable() const;
    virtual void SetDocument(VykDocument* document);
    virtual const char* GetTypeName() const;
    virtual VykStringList GetTypeFlags() const;
    // Told about every connection change through properties, the source's
    // owner first; false in phases 0 and 3 vetoes. The base never vetoes.
    virtual bool ConnectNotify(const VykConnectEvent& event);
    // Whether the object's class is known to keep this base ConnectNotify
    // (no class between overrides it): it then vetoes nothing and reacts only
    // to its root being connected, so connections need not tell it the other
    // phases.
    bool KeepsBaseConnectNotify() const { return (mBaseSlots & kBaseConnectNotify) != 0; }
    // Whether the object's ConnectNotify is known to accept every request
    // and to do nothing before a change (the base's, or that of a class
    // naming itself in ConnectNotifyHearsOnlyChanges): a connection then
    // tells it only of the change made.
    bool HearsOnlyConnectChanges() const { return (mBaseSlots & kConnectChangesOnly) != 0; }
    // The class whose ConnectNotify hears only changes; a class overriding
    // ConnectNotify that way names itself here (VYK_OBJECT_BASE_SLOTS).
    using ConnectNotifyHearsOnlyChanges = VykObject;
    // Told before reads and writes and after writes of its properties; false
    // for a request vetoes it. The base sends VykObjectPropertyChanged to its
    // listeners after a write and always returns true.
    virtual bool PropertyNotify(VykPropertyNotifyType type, VykProperty& property);
    // Whether the object's PropertyNotify is known to accept every request
    // and to do nothing for it (the base's, or that of a class naming itself
    // in PropertyNotifyHearsOnlyWrites): reads and writes then tell it only
    // of the writes made.
    bool HearsOnlyPropertyWrites() const { return (mBaseSlots & kPropertyWritesOnly) != 0; }
    using PropertyNotifyHearsOnlyWrites = VykObject;
    // Waits for the work the object runs on another thread (a non-blocking
    // read or write) to end. For an object that noted such work (see
    // NoteBackgroundWork), Destroy and the manager's teardown call it before
    // they touch anything that work uses. The base runs no such work.
    virtual void EndBackgroundWork();

    // ---- Flags and identity
    void SetObjectFlags(uint32_t bits, bool value);
    // True when any of the bits is set.
    bool GetObjectFlags(uint32_t bits) const { return (mObjectFlags & bits) != 0; }
    // Whether Destroy runs for this object.
    bool IsBeingDestroyed() const { return mDestroying; }
    // Whether the object belongs to a bulk teardown under way (a scene's Clear
    // or destruction, see VykTeardownSet): it is destroyed before the teardown
    // ends, together with every other object for which this is true. Code that
    // destroys such an object may skip work whose only effect is on objects
    // dying in the same teardown (keeping their connections or caches tidy);
    // work that other objects see must still be done.
    bool IsDyingWithScene() const { return mDyingWithScene; }
    uint32_t GetObjectFlags() const { return mObjectFlags; }
    void SetAllObjectFlags(uint32_t flags) { mObjectFlags = flags; }
    uint64_t GetUniqueID() const { return mUniqueId; }
    VykManager* GetManager() const { return mManager; }
    void SetRuntimeClassId(const VykClassId& classId) { mRuntimeClassId = classId; }
    VykClassId GetRuntimeClassId() const { return mRuntimeClassId.IsValid() ? mRuntimeClassId : GetClassId(); }
    bool IsRuntime(const VykClassId& classId) const;
    bool IsRuntimePlug() const;
    bool IsSameClassAs(const VykObject* other) const;
    // A copy of the static class's root property (invalid for a null class).
    VykProperty GetClassRootProperty() const;
    void SetClassRootProperty(const VykProperty& property);

    // ---- Names
    void SetName(const char* name);
    const char* GetName() const;
    VykString GetNameString() const;
    void SetInitialName(const char* name);
    const char* GetInitialName() const;
    void SetNamespace(const VykString& nameSpace);
    const char* GetNamespace() const;
    // Appends the namespace's parts, last part first; free them with
    // VykNameRecord::DeleteNamespaceArray.
    void GetNamespaceArray(char separator, VykArray<VykString*>& parts) const;
    // The current name with the namespace text and the separator after it
    // removed; the current name when the namespace is empty.
    VykString GetNameWithoutNamespace() const;
    // The runtime class's object-name prefix ("Model::"), inherited when the
    // class has none.
    const char* GetNamePrefix() const;
    VykString GetNameWithPrefix() const;
    const VykNameRecord& GetNameRecord() const { return mName; }

    // ---- Documents, scene, library: the first destination of that class
    VykDocument* GetDocument() const;
    // The outermost document above this object; the object itself when it is
    // a document without one; null otherwise.
    VykDocument* GetRootDocument() const;
    VykScene* GetScene() const;
    VykLibrary* GetLibrary() const;

    // ---- Properties
    // The object's own page is made here first when Construct left it unmade.
    VykProperty GetRootProperty() const
    {
        if (mRootPageDeferred)
            MakeDeferredRootPage();
        return mRootProperty;
    }
    // Child of the root by name; invalid when absent.
    VykProperty FindProperty(const char* name, bool caseSensitive = true) const;
    // Descendant of the root by a "|"-separated path; invalid when absent.
    VykProperty FindPropertyHierarchical(const char* path, bool caseSensitive = true) const;
    // Number of properties below the root, depth first.
    int GetPropertyCount() const;
    void CopyPropertyValues(const VykObject* other);
    // Same class, same number of properties, and every non-reference property
    // equal to the one at the same place in other (or, when the order differs,
    // to other's root child of the same name and data type).
    bool HasSamePropertyValues(const VykObject* other) const;
    bool HasDifferentPropertyValues(const VykObject* other) const { return !HasSamePropertyValues(other); }
    // Copies the class defaults over the object's values.
    void ResetPropertiesToClassDefaults();

    // ---- Reference sources: objects whose page another object's page is instanced from
    bool HasReferenceSource() const;
    VykObject* GetReferenceSource() const;
    // Whether other objects' pages are instanced from this object's root page.
    bool IsReferenceSource() const;
    int GetReferencingCount() const;
    // Owner of the index-th page instanced from the root page; null out of range.
    VykObject* GetReferencingObject(int index) const;

    // ---- Implementations: destinations of the root that are VykImplementation objects
    void AddImplementation(VykObject* implementation);
    void RemoveImplementation(VykObject* implementation);
    // False when the implementation is not a connected destination.
    bool SetDefaultImplementation(VykObject* implementation);
    VykObject* GetDefaultImplementation() const { return mExtras ? mExtras->defaultImplementation : nullptr; }
    bool HasDefaultImplementation() const { return GetDefaultImplementation() != nullptr; }
    // Those that the predicate accepts, when one is given.
    int GetImplementationCount(const VykImplementationPredicate* predicate = nullptr) const;
    // Null when there is none at that index.
    VykObject* GetImplementation(int index, const VykImplementationPredicate* predicate = nullptr) const;

    // ---- Swapping through the document's swap store
    bool IsSwappedIn() const { return GetObjectFlags(eVykObjectSwappedIn); }
    void LockSwap() { ++mSwapLockCount; }
    // Lowers a positive count by one; returns the count.
    int UnlockSwap() { return mSwapLockCount > 0 ? --mSwapLockCount : mSwapLockCount; }
    bool IsSwapLocked() const { return mSwapLockCount > 0; }
    int GetSwapLockCount() const { return mSwapLockCount; }
    // 0 nothing done (no store, still locked, or the write failed), 1 written
    // out and released, 2 not resident.
    int SwapOut();
    // 0 no store or the read failed, 1 read back, 2 already resident.
    int SwapIn();

    // ---- Other operations
    // Hands the message to the manager's log sinks, then destroys it.
    void EmitLogMessage(VykMessage* message) const;
    // Frees the root's connection lists without telling anyone.
    void WipeRootConnections();

    // ---- Listeners
    VykListenerList& GetListeners() { return mListeners; }

    // ---- User data (keys compared as pointers)
    void SetUserData(const void* key, void* value);
    void* GetUserData(const void* key) const;

protected:
    VykObject(VykManager* manager, const char* name);
    // Notes that the object has started (true) or ended (false) work on
    // another thread, which then ends (EndBackgroundWork) before the object
    // or its manager is torn down. Called on the thread that owns the object.
    void NoteBackgroundWork(bool running);
    VykObject(const VykObject&) = delete;
    VykObject& operator=(const VykObject&) = delete;

private:
    // Makes the page Construct left unmade: an empty page instanced from the
    // class page, as Construct would have left it.
    void MakeDeferredRootPage() const;

    friend class VykManager;
    friend class VykScene;
    friend class VykTeardownSet;

    // Set by VykManager::CreateObject while the class makes an object it then
    // connects to a container: the object's page is needed at once, so
    // Construct leaves it made. FinishAllocate takes it for its object.
    // Declared constinit so that other files reach it directly, without the
    // call through a thread-local initialisation wrapper.
    static constinit thread_local bool tNextMadeInContainer;

    struct UserDataPair {
        const void* key;
        void* value;
    };
    // What few objects have, made when first set and freed with the object:
    // the default implementation and the user data.
    struct Extras {
        VykObject* defaultImplementation = nullptr;
        UserDataPair* userData = nullptr;
        int32_t userDataCount = 0;
    };
    Extras& MakeExtras();

    // The run-time class, the root property and the name first: walks over
    // many objects read them together.
    VykClassId mRuntimeClassId;
    // Invalid while mRootPageDeferred is set.
    mutable VykProperty mRootProperty;
    VykNameRecord mName;
    VykListenerList mListeners;
    Extras* mExtras = nullptr;
    VykManager* mManager = nullptr;
    uint64_t mUniqueId = 0;
    uint32_t mObjectFlags = eVykObjectSavable | eVykObjectSwappedIn;
    int32_t mSwapLockCount = 1;
    // Set while Destroy runs, so that a cycle of owned sources cannot destroy
    // this object a second time.
    bool mDestroying = false;
    // Set between NoteBackgroundWork(true) and NoteBackgroundWork(false).
    bool mBackgroundWork = false;
    // How many times a scene took this object as its root node or evaluator,
    // less the times a scene let it go (kept at 255 once there): no scene
    // holds it as such when 0, so its destruction looks for none.
    uint8_t mFixedSceneCount = 0;
    // The BaseSlot bits of the object's class (see KeepsBaseConnectNotify).
    uint8_t mBaseSlots = 0;
    // The object's place in its manager's object list (-1: not listed).
    int32_t mManagerSlot = -1;
    // Where the object's block came from (VykObjectBlockPool::Block).
    uint8_t mBlockSizeClass = 0;
    bool mBlockInSlab = false;
    // The object's page would only repeat its class page: it is made when
    // the root property is first asked for (GetRootProperty).
    mutable bool mRootPageDeferred = false;
    // See IsDyingWithScene.
    bool mDyingWithScene = false;
    // While mDyingWithScene is set: the object's place in its teardown set.
    int32_t mTeardownSlot = -1;
};

// The objects that die together in one bulk teardown. Each object added is
// flagged (VykObject::IsDyingWithScene) until it is destroyed; the set notes
// which of its objects are destroyed, by whatever path, and clears the flag of
// those still alive when it goes. Sets live on the stack of the teardown that
// makes them and nest.
class VykTeardownSet
{
public:
    VykTeardownSet();
    ~VykTeardownSet();
    VykTeardownSet(const VykTeardownSet&) = delete;
    VykTeardownSet& operator=(const VykTeardownSet&) = delete;

    // Adds and flags an object; false (nothing done) for null and for an
    // object already dying with a scene.
    bool Add(VykObject* object);
    // Makes room for count objects in all.
    void Reserve(int count) { mObjects.Reserve(count); }
    // The objects in the order added, null in place of each one destroyed
    // since.
    int GetCount() const { return mObjects.GetCount(); }
    VykObject* GetAt(int index) const { return mObjects[index]; }
    // Whether the object, alive, is one of the set's (by the place it keeps).
    bool Holds(const VykObject* live) const
    {
        const int slot = live->mTeardownSlot;
        return slot >= 0 && slot < mObjects.GetCount() && mObjects[slot] == live;
    }
    // Called by VykObject::Destroy for a flagged object.
    static void NoteDestroyed(const VykObject* object);

private:
    // The objects added, each one at the place it keeps (VykObject's teardown
    // slot) until it is destroyed and its place is emptied.
    VykArray<VykObject*> mObjects;
    VykTeardownSet* mOuter = nullptr;
};

// The fast-destroy flag of the calling thread (false at start): while set,
// destruction neither destroys owned sources nor disconnects anything, and
// released connection points drop their lists without telling their peers.
// Each thread has its own, so a teardown on one thread leaves objects of
// other managers on other threads alone.
void VykSetFastDestroy(bool fastDestroy);
bool VykIsFastDestroy();

// The text after the first "::", or the whole text when it has none.
VykString VykStripNamePrefix(const VykString& name);
VykString VykStripNamePrefix(const char* name);
// The text after the last ':', or the whole text when it has none.
VykString VykGetNameAfterLastColon(const char* name);
// The name without its text up to the first "::"; prefixed with prefix when
// both are non-empty.
VykString VykReplaceNamePrefix(const char* prefix, const char* name);
