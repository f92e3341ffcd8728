// The base class of every registered object class: identity (unique id,
// names), the root property through which its properties and connections are
// reached, the creating manager, object flags, user data, event listeners,
// and the 23-slot virtual interface that derived classes extend from slot 23.
#pragma once

#include "vyksdk/foundation/VykString.h"
#include "vyksdk/objectmodel/VykClassId.h"
#include "vyksdk/objectmodel/VykListenerList.h"
#include "vyksdk/objectmodel/VykNameRecord.h"
#include "vyksdk/objectmodel/VykProperty.h"
#include "vyksdk/objectmodel/VykStringList.h"

#include <cstdint>

class VykCloneSet;
class VykDocument;
class VykIOStream;
class VykManager;
class VykSwapStore;

// Object flag bits; 0x10000 and above belong to derived classes.
enum VykObjectFlag : uint32_t {
    eVykObjectConstructed = 0x1, // Construct has run: property access consults the object
    eVykObjectSystem = 0x2,
    eVykObjectSavable = 0x4,
    eVykObjectSelected = 0x8,
    eVykObjectSwappedIn = 0x20,
};

class VykObject
{
public:
    // The process-wide identifier of this class (null until registered).
    static VykClassId ClassId;

    // The allocate callback: VykMalloc, constructor, Construct(source), then
    // the constructed flag.
    static VykObject* Allocate(VykManager* manager, const char* name, VykObject* source);
    // Unregisters from the manager (when there is one), Destruct(recursive),
    // runs the destructor and frees the block.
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
    // Told before reads and writes and after writes of its properties; false
    // for a request vetoes it. The base sends VykObjectPropertyChanged to its
    // listeners after a write and always returns true.
    virtual bool PropertyNotify(VykPropertyNotifyType type, VykProperty& property);

    // ---- Flags and identity
    void SetObjectFlags(uint32_t bits, bool value);
    // True when any of the bits is set.
    bool GetObjectFlags(uint32_t bits) const { return (mObjectFlags & bits) != 0; }
    uint32_t GetObjectFlags() const { return mObjectFlags; }
    void SetAllObjectFlags(uint32_t flags) { mObjectFlags = flags; }
    uint64_t GetUniqueID() const { return mUniqueId; }
    VykManager* GetManager() const { return mManager; }
    void SetRuntimeClassId(const VykClassId& classId) { mRuntimeClassId = classId; }
    VykClassId GetRuntimeClassId() const;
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
    const VykNameRecord& GetNameRecord() const { return mName; }

    // ---- Properties
    VykProperty GetRootProperty() const { return mRootProperty; }
    // Child of the root by name; invalid when absent.
    VykProperty FindProperty(const char* name, bool caseSensitive = true) const;
    // Descendant of the root by a "|"-separated path; invalid when absent.
    VykProperty FindPropertyHierarchical(const char* path, bool caseSensitive = true) const;
    // Number of properties below the root, depth first.
    int GetPropertyCount() const;
    void CopyPropertyValues(const VykObject* other);

    // ---- Reference sources: objects whose page another object's page is instanced from
    bool HasReferenceSource() const;
    VykObject* GetReferenceSource() const;

    // ---- Implementations and swapping
    VykObject* GetDefaultImplementation() const { return mDefaultImplementation; }
    bool HasDefaultImplementation() const { return mDefaultImplementation != nullptr; }
    bool IsSwappedIn() const { return GetObjectFlags(eVykObjectSwappedIn); }
    void LockSwap() { ++mSwapLockCount; }
    // Lowers a positive count by one; returns the count.
    int UnlockSwap() { return mSwapLockCount > 0 ? --mSwapLockCount : mSwapLockCount; }
    bool IsSwapLocked() const { return mSwapLockCount > 0; }

    // ---- Listeners
    VykListenerList& GetListeners() { return mListeners; }

    // ---- User data (keys compared as pointers)
    void SetUserData(const void* key, void* value);
    void* GetUserData(const void* key) const;

protected:
    VykObject(VykManager* manager, const char* name);
    VykObject(const VykObject&) = delete;
    VykObject& operator=(const VykObject&) = delete;

private:
    struct UserDataPair {
        const void* key;
        void* value;
    };

    VykListenerList mListeners;
    VykProperty mRootProperty;
    VykNameRecord mName;
    VykClassId mRuntimeClassId;
    UserDataPair* mUserData = nullptr;
    VykManager* mManager = nullptr;
    VykObject* mDefaultImplementation = nullptr;
    uint64_t mUniqueId = 0;
    uint32_t mObjectFlags = eVykObjectSavable | eVykObjectSwappedIn;
    int32_t mSwapLockCount = 1;
    int32_t mUserDataCount = 0;
};

// The process-wide fast-destroy flag (false at start): while set, destruction
// neither destroys owned sources nor disconnects anything, and released
// connection points drop their lists without telling their peers.
void VykSetFastDestroy(bool fastDestroy);
bool VykIsFastDestroy();
