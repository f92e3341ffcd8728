#include "vyksdk/kernel/VykManager.h"

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykLocalization.h"
#include "vyksdk/foundation/VykLogSink.h"
#include "vyksdk/foundation/VykMap.h"
#include "vyksdk/foundation/VykTemporaryFolders.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/foundation/VykVersion.h"
#include "vyksdk/kernel/VykClassCatalogue.h"
#include "vyksdk/kernel/VykClassRegistration.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykEvent.h"
#include "vyksdk/kernel/VykKernelClassRoles.h"
#include "vyksdk/kernel/VykNamePool.h"
#include "vyksdk/kernel/VykObject.h"
#include "vyksdk/kernel/VykObjectBlockPool.h"
#include "vyksdk/kernel/VykOwnershipRule.h"
#include "vyksdk/kernel/VykProcessSetup.h"
#include "vyksdk/kernel/VykProperty.h"
#include "vyksdk/kernel/VykPropertyInfo.h"
#include "vyksdk/kernel/VykPropertyPage.h"
#include "vyksdk/kernel/VykServiceProvider.h"
#include "vyksdk/kernel/VykSwapStore.h"

#include <libxml/parser.h>

#include <algorithm>
#include <functional>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace vyk_manager_detail {

// Process-wide; managers are created and destroyed on one thread.
constinit int32_t gManagerCount = 0;
constinit VykManager* gDefaultManager = nullptr;

// Every manager alive, in creation order. Function-local and never
// destroyed, for managers made or destroyed by static initialisers and exit
// functions.
VykArray<VykManager*>& GetManagers()
{
    static VykArray<VykManager*>& managers = *new VykArray<VykManager*>();
    return managers;
}

constexpr const char* kVersionFull = VYK_SDK_CREATOR_VERSION " Release (532efe5f8)";
constexpr const char* kVersionShort = VYK_SDK_CREATOR_VERSION;
constexpr int kFileVersion = 7700;

// {file type name, type name}; a missing text is the empty text.
struct FileTypeKey
{
    VykString fileTypeName;
    VykString typeName;
};

// Byte-wise, file type name first.
struct FileTypeLess
{
    bool operator()(const FileTypeKey& a, const FileTypeKey& b) const
    {
        const int first = std::strcmp(a.fileTypeName.Buffer(), b.fileTypeName.Buffer());
        if (first != 0)
            return first < 0;
        return std::strcmp(a.typeName.Buffer(), b.typeName.Buffer()) < 0;
    }
};

using FileTypeMap = VykMap<FileTypeKey, VykClassId, FileTypeLess>;

bool IsA(const VykObject* object, const VykClassId& classId)
{
    return object && classId.IsValid() && object->GetClassId().Is(classId);
}

// Sorts pointers by address, ascending. Usually only the entries added since
// the last sort are out of order: those are sorted apart and merged in from
// the back (equal addresses are one pointer, so this is the full sort).
// The first sortedPrefix entries are known to be in order.
template <typename T>
void SortByAddress(VykArray<T*>& array, int sortedPrefix)
{
    const auto less = [](const T* a, const T* b) { return std::less<const T*>()(a, b); };
    T** first = array.begin();
    const int known = std::min(sortedPrefix, array.GetCount());
    T** unsorted = std::is_sorted_until(first + (known > 0 ? known - 1 : 0), array.end(), less);
    if (unsorted == array.end())
        return;
    VykArray<T*> tail;
    tail.Resize(static_cast<int>(array.end() - unsorted));
    std::copy(unsorted, array.end(), tail.begin());
    std::sort(tail.begin(), tail.end(), less);
    int from = static_cast<int>(unsorted - first) - 1;
    int next = tail.GetCount() - 1;
    for (int to = array.GetCount() - 1; next >= 0; --to) {
        if (from >= 0 && less(tail[next], first[from]))
            first[to] = first[from--];
        else
            first[to] = tail[next--];
    }
}

// Removes from main (sorted by address; its first sortedPrefix entries
// already are) one entry per deferred entry, in any order of the deferred
// list, and frees the deferred list. Every deferred object is looked up over
// the whole array, so none stays listed. True when main was sorted.
template <typename T>
bool RemoveDeferred(VykArray<T*>& main, VykArray<T*>& deferred, int sortedPrefix)
{
    if (deferred.GetCount() == 0) {
        deferred.Clear();
        return false;
    }
    const auto less = [](const T* a, const T* b) { return std::less<const T*>()(a, b); };
    SortByAddress(main, sortedPrefix);
    // n deferred entries of one address drop the first n entries of that
    // address: with both lists sorted, the dropped slots come in ascending order.
    SortByAddress(deferred, 0);
    const int count = main.GetCount();
    VykArray<int> dropped;
    for (int d = 0; d < deferred.GetCount();) {
        T* entry = deferred[d];
        int run = 0;
        while (d < deferred.GetCount() && deferred[d] == entry) {
            ++run;
            ++d;
        }
        for (int i = int(std::lower_bound(main.begin(), main.end(), entry, less) - main.begin());
             run > 0 && i < count && main[i] == entry; ++i, --run)
            dropped.Add(i);
    }
    // Compacted in place from the first dropped slot, the order kept.
    int kept = dropped.GetCount() > 0 ? dropped[0] : count;
    for (int i = kept, next = 0; i < count; ++i) {
        if (next < dropped.GetCount() && dropped[next] == i)
            ++next;
        else
            main[kept++] = main[i];
    }
    if (kept != count)
        main.Resize(kept);
    deferred.Clear();
    return true;
}

// While removals are deferred, a destroyed object's block may come back as a
// new object: the old entry goes now, so that the new object is listed once
// and not taken for the destroyed one.
// The index of the entry removed from main, -1 when none.
template <typename T>
int DropStaleEntry(VykArray<T*>& main, VykArray<T*>& deferred, T* object)
{
    if (deferred.GetCount() == 0)
        return -1;
    const int at = deferred.Find(object);
    if (at < 0)
        return -1;
    deferred.RemoveAt(at);
    return main.RemoveIt(object);
}

} // namespace vyk_manager_detail

// The part of a manager that is kept by pointer.
struct VykManagerRecord
{
    static void* operator new(size_t size) { return VykMalloc(size); }
    static void operator delete(void* block) { VykFree(block); }

    // First member: destroyed last, after everything that may still hold objects.
    VykObjectBlockPool objectBlocks;
    // Destroyed with the record, after every object that may name a file in them.
    VykTemporaryFolders temporaryFolders;
    vyk_manager_detail::FileTypeMap fileTypes;
    // Set while CreateObject registers its new object.
    bool creating = false;
    // Set once RegisterObject is called from outside CreateObject: until then
    // each object is listed at most once.
    bool registeredFromOutside = false;
    // The leading objects known to be in address order (as a deferral that
    // ends leaves them, or as objects that came in ascending addresses);
    // objects added later follow them.
    int sortedObjects = 0;
    // While DestroyListed destroys documents: objects leaving empty their
    // slots, looked for from just after the last slot emptied (a document
    // takes its members along mostly in the order they were listed).
    bool teardownEmptying = false;
    int teardownHint = 0;
    // Slots emptied outside a teardown (counted in mObjectHoles) are closed
    // up lazily; objects at or after this index may have moved since their
    // slot was noted (INT32_MAX: none).
    int32_t slotsStaleFrom = INT32_MAX;
};

namespace vyk_manager_detail {

// Notes that the object at index left the list.
void ForgetObjectAt(VykManagerRecord* record, int index)
{
    if (record && index >= 0 && index < record->sortedObjects)
        --record->sortedObjects;
}

} // namespace vyk_manager_detail

// ---- Life

VykManager* VykManager::Create(const VykKernelRoles& roles)
{
    void* block = VykMalloc(sizeof(VykManager));
    try {
        return new (block) VykManager(roles);
    } catch (...) {
        VykFree(block);
        throw;
    }
}

VykManager::VykManager(const VykKernelRoles& roles) : mRoles(roles)
{
    const bool first = vyk_manager_detail::gManagerCount == 0;
    if (first) {
        VykKernelRoles::PutInForce(roles);
        VykInitGlobalTimeMode();
        VykNamePool::Create();
        if (roles.process)
            roles.process->Start();
        VykSwapStoreCreateDefaults();
        vyk_manager_detail::gDefaultManager = this;
    }
    mRecord = new VykManagerRecord();
    if (roles.services)
        roles.services->Start(*this);
    // Every manager enters the built-in classes into its own file-type map
    // (the readers find classes there); the records and the data types are
    // made by the first one only.
    RegisterClasses();
    if (first)
        RegisterDataTypes();
    if (roles.services)
        roles.services->AddSystemObjects(*this);
    vyk_manager_detail::GetManagers().Add(this);
    ++vyk_manager_detail::gManagerCount;
}

void VykManager::Destroy()
{
    this->~VykManager();
    VykFree(this);
}

VykManager::~VykManager()
{
    EndBackgroundWork();
    const VykServiceProvider* services = mRoles.services;
    if (services)
        services->Stop(*this);

    // Removals still deferred would keep destroyed objects listed: apply them
    // so the teardown below sees only live objects.
    while (mDeferralDepth > 0)
        EndDeferredRemovals();

    if (services)
        services->RemoveSystemObjects(*this);
    DestroyListed();
    mIOSettings = nullptr;
    mDefaultEvaluator = nullptr;
    if (services)
        services->End(*this);

    FreeClassPages();
    const bool last = vyk_manager_detail::gManagerCount == 1;
    if (last) {
        UnregisterDataTypes();
        UnregisterClasses();
    }

    delete mRecord;
    mRecord = nullptr;
    delete mLogSinkList;
    mLogSinkList = nullptr;

    // A default manager destroyed before the others leaves no default behind
    // rather than a pointer to freed memory.
    if (vyk_manager_detail::gDefaultManager == this)
        vyk_manager_detail::gDefaultManager = nullptr;
    if (last) {
        if (const VykProcessSetup* process = VykKernelRoles::InForce().process)
            process->End();
        VykSwapStoreDestroyDefaults();
        VykQueryCache::Destroy();
        // The event-type ids stay: handlers keep them past any manager.
        VykNamePool::Destroy();
        CleanupXmlParser();
        VykKernelRoles::PutInForce(VykKernelRoles());
    }
    vyk_manager_detail::GetManagers().RemoveIt(this);
    if (vyk_manager_detail::GetManagers().GetCount() == 0)
        vyk_manager_detail::GetManagers().Clear();
    if (vyk_manager_detail::gManagerCount > 0)
        --vyk_manager_detail::gManagerCount;
    // The arrays free themselves.
}

VykIOSettings* VykManager::GetIOSettings() { return mIOSettings; }
void VykManager::SetIOSettings(VykIOSettings* settings) { mIOSettings = settings; }

VykManager* VykManager::GetDefaultManager() { return vyk_manager_detail::gDefaultManager; }
int VykManager::GetManagerCount() { return vyk_manager_detail::gManagerCount; }

const char* VykManager::GetVersion(bool full)
{
    return full ? vyk_manager_detail::kVersionFull : vyk_manager_detail::kVersionShort;
}

void VykManager::GetFileVersion(int& major, int& minor, int& revision)
{
    const int version = vyk_manager_detail::kFileVersion;
    major = version / 1000;
    minor = (version % 1000) / 100;
    revision = version % 100;
}

// ---- Objects

VykObjectBlockPool& VykManager::GetObjectBlockPool() { return mRecord->objectBlocks; }

VykTemporaryFolders& VykManager::GetTemporaryFolders() { return mRecord->temporaryFolders; }

VykObject* VykManager::CreateObject(const VykClassId& classId, const char* name, VykObject* container,
                                    VykObject* source, bool quietLink)
{
    VykObject::tNextMadeInContainer = container != nullptr;
    VykObject* object = nullptr;
    try {
        object = classId.Create(this, name, source);
    } catch (...) {
        VykObject::tNextMadeInContainer = false;
        throw;
    }
    VykObject::tNextMadeInContainer = false;
    if (!object)
        return nullptr;
    object->SetRuntimeClassId(source ? source->GetRuntimeClassId() : classId);
    if (container && quietLink)
        container->GetRootProperty().GetHandle().ConnectSrc(object->GetRootProperty().GetHandle(),
                                                             VykNormaliseConnectionType(0));
    else if (container)
        container->GetRootProperty().ConnectSrcObject(object, 0);
    if (mRecord)
        mRecord->creating = true;
    RegisterObject(object);
    if (mRecord)
        mRecord->creating = false;
    return object;
}

int VykManager::RegisterObject(VykObject* object)
{
    using vyk_manager_detail::DropStaleEntry;
    if (!object)
        return -1;
    if (mRecord && !mRecord->creating && !mRecord->registeredFromOutside) {
        // From now on an object may be listed twice: slots are no longer kept.
        CloseObjectSlots();
        mRecord->registeredFromOutside = true;
    }
    if (VykIsOfKernelClass(object, VykKernelDocumentClass())) {
        DropStaleEntry(mDocuments, mDeferredDocumentRemovals, object);
        return mDocuments.Add(object);
    }
    const int dropped = DropStaleEntry(mObjects, mDeferredObjectRemovals, object);
    vyk_manager_detail::ForgetObjectAt(mRecord, dropped);
    if (dropped >= 0)
        NoteObjectsMoved(dropped);
    // Objects made one after another usually ascend in address: while they
    // do, the address-ordered part grows with them.
    const int count = mObjects.GetCount();
    if (mRecord && mRecord->sortedObjects == count &&
        (count == 0 || (mObjects[count - 1] && std::less<const VykObject*>()(mObjects[count - 1], object))))
        ++mRecord->sortedObjects;
    const int index = mObjects.Add(object);
    object->mManagerSlot = index;
    return index - mObjectHoles;
}

bool VykManager::KeepsObjectSlots() const { return mRecord && !mRecord->registeredFromOutside; }

void VykManager::NoteObjectsMoved(int from)
{
    if (!KeepsObjectSlots())
        return;
    mRecord->slotsStaleFrom = std::min(mRecord->slotsStaleFrom, from);
    // Listed objects may be renumbered only while none of them is a destroyed
    // object waiting for the end of a deferral.
    if (mDeferredObjectRemovals.GetCount() > 0)
        return;
    for (int i = mRecord->slotsStaleFrom; i < mObjects.GetCount(); ++i) {
        if (mObjects[i])
            mObjects[i]->mManagerSlot = i;
    }
    mRecord->slotsStaleFrom = INT32_MAX;
}

void VykManager::CloseObjectSlots()
{
    if (mObjectHoles == 0)
        return;
    int kept = 0;
    int sorted = 0;
    const int sortedBefore = mRecord ? mRecord->sortedObjects : 0;
    int firstMoved = -1;
    for (int i = 0; i < mObjects.GetCount(); ++i) {
        VykObject* object = mObjects[i];
        if (!object)
            continue;
        if (i < sortedBefore)
            ++sorted;
        if (kept != i && firstMoved < 0)
            firstMoved = kept;
        mObjects[kept++] = object;
    }
    // The list keeps its room: a manager that is filled and emptied again
    // (a scene cleared between imports) does not grow it anew each time.
    while (mObjects.GetCount() > kept)
        mObjects.RemoveLast();
    mObjectHoles = 0;
    if (mRecord)
        mRecord->sortedObjects = sorted;
    if (firstMoved >= 0)
        NoteObjectsMoved(firstMoved);
}

void VykManager::UnregisterObject(VykObject* object)
{
    if (!object)
        return;
    // The object is going away: no pointer of the manager may keep it.
    if (mSceneReferences.GetCount() > 0)
        mSceneReferences.RemoveIt(object);
    if (object == mDefaultEvaluator)
        mDefaultEvaluator = nullptr;
    if (mRoles.services)
        mRoles.services->ForgetObject(*this, object);

    // An object that knows its slot is no document (documents are listed
    // apart and keep none): the common case asks nothing of its class.
    const bool slotted = mDeferralDepth == 0 && KeepsObjectSlots() && object->mManagerSlot >= 0;
    const bool isDocument = !slotted && VykIsOfKernelClass(object, VykKernelDocumentClass());
    if (mDeferralDepth > 0) {
        if (isDocument) {
            mDeferredDocumentRemovals.Add(object);
        } else {
            mDeferredObjectRemovals.Add(object);
            // It leaves the list when the deferral ends (a destroyed one is
            // not touched again).
            if (!object->IsBeingDestroyed())
                object->mManagerSlot = -1;
        }
        return;
    }
    if (isDocument) {
        mDocuments.RemoveIt(object);
        return;
    }
    if (KeepsObjectSlots()) {
        // Each object is listed once at most and knows its slot: it leaves an
        // empty slot, closed up later (see CloseObjectSlots).
        const int slot = object->mManagerSlot;
        object->mManagerSlot = -1;
        if (slot < 0)
            return;
        VykObject** listed = mObjects.GetArray();
        if (slot < mObjects.GetCount() && listed[slot] == object) {
            listed[slot] = nullptr;
            if (mTeardownCursor >= 0 || mRecord->teardownEmptying)
                return;
            ++mObjectHoles;
            // Closed up once half the list is empty slots: each slot is moved
            // a bounded number of times per removal.
            if (mObjectHoles > 64 && mObjectHoles * 2 > mObjects.GetCount())
                CloseObjectSlots();
            return;
        }
        // Not where it was noted (it should not happen): looked for below.
    }
    if (mTeardownCursor >= 0) {
        // The object is usually the one at the cursor or a source of it further
        // on; before the cursor only objects the walk keeps are still listed.
        for (int i = mTeardownCursor; i < mObjects.GetCount(); ++i) {
            if (mObjects[i] == object) {
                mObjects[i] = nullptr;
                return;
            }
        }
        for (int i = 0; i < mTeardownCursor && i < mObjects.GetCount(); ++i) {
            if (mObjects[i] == object) {
                mObjects[i] = nullptr;
                return;
            }
        }
        return;
    }
    if (mRecord && mRecord->teardownEmptying) {
        // Slots are emptied, never removed: no shift of the list per object.
        const int count = mObjects.GetCount();
        int& hint = mRecord->teardownHint;
        for (int k = 0; k < count; ++k) {
            const int i = hint + k < count ? hint + k : hint + k - count;
            if (mObjects[i] == object) {
                mObjects[i] = nullptr;
                hint = i + 1 < count ? i + 1 : 0;
                return;
            }
        }
        return;
    }
    const int index = mObjects.RemoveIt(object);
    vyk_manager_detail::ForgetObjectAt(mRecord, index);
    if (index >= 0)
        NoteObjectsMoved(index);
}

void VykManager::RegisterObjects(const VykArray<VykObject*>& objects)
{
    for (VykObject* object : objects)
        RegisterObject(object);
}

void VykManager::UnregisterObjects(const VykArray<VykObject*>& objects)
{
    for (VykObject* object : objects)
        UnregisterObject(object);
}

void VykManager::MakeDeferredRootPages(const VykClassId& classId)
{
    for (VykObject* object : mObjects) {
        if (object && object->mRootPageDeferred && object->GetClassId() == classId)
            object->MakeDeferredRootPage();
    }
}

VykClassPages& VykManager::MakeClassPages(const VykClassInfo& info)
{
    const int slot = info.mSlot;
    if (slot < 0)
        return const_cast<VykClassInfo&>(info).mUnmanaged;
    while (mClassPages.GetCount() <= slot)
        mClassPages.Add(nullptr);
    if (!mClassPages[slot])
        mClassPages[slot] = new (VykMalloc(sizeof(VykClassPages))) VykClassPages();
    return *mClassPages[slot];
}

namespace vyk_manager_detail {

// Frees what a manager keeps of one class: the kept page, and the class page
// when no instance reads it any more.
void FreeClassPagesOf(VykClassPages*& pages)
{
    if (!pages)
        return;
    VykPropertyPage::DropParked(pages->mParked);
    if (pages->mInstanceCount <= 0)
        pages->mRootProperty.Destroy();
    for (VykPropertyInfo* definition : pages->mSharedDefinitions)
        definition->Release();
    pages->~VykClassPages();
    VykFree(pages);
    pages = nullptr;
}

} // namespace vyk_manager_detail

void VykManager::FreeClassPages()
{
    for (VykClassPages*& pages : mClassPages)
        vyk_manager_detail::FreeClassPagesOf(pages);
    mClassPages.Clear();
}

void VykManager::ForgetClassPages(const VykClassInfo& info)
{
    const int slot = info.mSlot;
    for (VykManager* manager : vyk_manager_detail::GetManagers()) {
        if (slot >= 0 && slot < manager->mClassPages.GetCount())
            vyk_manager_detail::FreeClassPagesOf(manager->mClassPages[slot]);
    }
}

void VykManager::BeginDeferredRemovals()
{
    // Removals noted now are applied to a list without empty slots.
    CloseObjectSlots();
    ++mDeferralDepth;
}

void VykManager::EndDeferredRemovals()
{
    if (mDeferralDepth <= 0)
        return;
    vyk_manager_detail::RemoveDeferred(mDocuments, mDeferredDocumentRemovals, 0);
    CloseObjectSlots();
    if (vyk_manager_detail::RemoveDeferred(mObjects, mDeferredObjectRemovals, mRecord ? mRecord->sortedObjects : 0) &&
        mRecord) {
        mRecord->sortedObjects = mObjects.GetCount();
        NoteObjectsMoved(0);
    }
    --mDeferralDepth;
}

VykObject* VykManager::GetObject(int index) const
{
    // Empty slots left by removals are closed up before counting places
    // (never while a teardown walks the list).
    if (mObjectHoles > 0 && mTeardownCursor < 0 && !(mRecord && mRecord->teardownEmptying))
        const_cast<VykManager*>(this)->CloseObjectSlots();
    if (index < 0 || index >= mObjects.GetCount())
        return nullptr;
    return mObjects[index];
}

void VykManager::DestroyListed(bool keepSystem)
{
    const auto kept = [keepSystem](const VykObject* object) {
        return keepSystem && object->GetObjectFlags(eVykObjectSystem);
    };
    // Objects that leave while the documents go (a document takes its members
    // along) leave empty slots, rather than each costing a shift of the list.
    // Empty slots left by earlier removals are skipped by the walk below.
    if (mRecord && mDeferralDepth == 0) {
        mRecord->sortedObjects = 0;
        mRecord->teardownEmptying = true;
        mRecord->teardownHint = 0;
    }
    // Each object leaves the list before it is destroyed, so the loops end even
    // for an object that does not unregister itself from this manager. Kept
    // documents stay listed, so that objects going now still find them (an
    // animation stack tells every listed scene that it goes).
    for (;;) {
        int next = 0;
        while (next < mDocuments.GetCount() && kept(mDocuments[next]))
            ++next;
        if (next == mDocuments.GetCount())
            break;
        VykObject* document = mDocuments[next];
        mDocuments.RemoveAt(next);
        document->Destroy(false);
    }
    if (mRecord)
        mRecord->teardownEmptying = false;
    // Objects go first to last. Rather than removing each from the front of the
    // array (a shift per object), the walk empties slots: an object that
    // unregisters during the walk has its slot cleared (see UnregisterObject),
    // so objects destroyed along with an earlier one are skipped.
    if (mRecord)
        mRecord->sortedObjects = 0;
    for (mTeardownCursor = 0; mTeardownCursor < mObjects.GetCount(); ++mTeardownCursor) {
        VykObject* object = mObjects[mTeardownCursor];
        if (!object || kept(object))
            continue;
        DestroyOwnedObject(object);
        mObjects[mTeardownCursor] = nullptr;
    }
    mTeardownCursor = -1;
    // Objects that left meanwhile left empty slots.
    int count = 0;
    for (int i = 0; i < mObjects.GetCount(); ++i) {
        if (mObjects[i])
            mObjects[count++] = mObjects[i];
    }
    if (count == 0)
        mObjects.Clear();
    else
        mObjects.Resize(count);
    mObjectHoles = 0;
    NoteObjectsMoved(0);
    // A deferral that ended during the walk may have sorted slots emptied later.
    if (mRecord)
        mRecord->sortedObjects = 0;
}

void VykManager::DestroyOwnedObject(VykObject* object)
{
    // A character pose owns none of its sources, so a plain destroy already
    // leaves them alone. Destroying it in fast-destroy mode would also skip its
    // disconnection and leave every object connected to it (the scene holding
    // it among them) with a freed connection.
    object->Destroy(false);
}

void VykManager::DestroyAllObjects()
{
    EndBackgroundWork();
    // Caches above the kernel (evaluation states) point at the objects about to go.
    if (mRoles.services)
        mRoles.services->ClearCaches(*this);
    // A deferral open now would keep every destroyed object listed.
    const int32_t depth = mDeferralDepth;
    while (mDeferralDepth > 0)
        EndDeferredRemovals();

    // System objects stay listed in their places while the rest goes: set
    // aside, one that an ordinary scene destroys with its members would come
    // back as a freed pointer, and a kept scene would miss the release of its
    // active stack.
    DestroyListed(true);
    mDeferralDepth = depth;
}

bool VykManager::ShouldDestroySource(const VykObject* owner, const VykObject* source, bool recursive)
{
    if (!owner || !source)
        return false;
    if (const VykOwnershipRule* ownership = VykKernelRoles::InForce().ownership)
        return ownership->OwnsSource(owner, source, recursive);
    return recursive;
}

// ---- Classes

VykClassId VykManager::FindClass(const char* name) const
{
    if (!name)
        return VykClassId();
    return VykClassRegistration::Find(name);
}

VykClassId VykManager::FindClassByFileType(const char* fileTypeName, const char* typeName) const
{
    const vyk_manager_detail::FileTypeKey key{VykString(fileTypeName), VykString(typeName)};
    const auto* node = mRecord->fileTypes.Find(key);
    return node ? node->value : VykClassId();
}

int VykManager::GetRegisteredClassCount() const { return VykClassRegistration::GetCount(); }

VykClassId VykManager::GetNextRegisteredClass(const VykClassId& classId) const
{
    return VykClassRegistration::GetNext(classId);
}

bool VykManager::AddFileTypeClass(const char* fileTypeName, const char* typeName, const VykClassId& classId)
{
    if (!fileTypeName || !*fileTypeName || !classId.IsValid())
        return false;
    return mRecord->fileTypes.Insert({VykString(fileTypeName), VykString(typeName)}, classId).second;
}

bool VykManager::RemoveFileTypeClass(const char* fileTypeName, const char* typeName, const VykClassId& classId)
{
    const vyk_manager_detail::FileTypeKey key{VykString(fileTypeName), VykString(typeName)};
    const auto* node = mRecord->fileTypes.Find(key);
    if (!node || node->value != classId)
        return false;
    return mRecord->fileTypes.Remove(key);
}

VykClassId VykManager::RegisterRuntimeClass(const char* name, const VykClassId& parent, VykAllocateCallback allocate,
                                            const char* fileTypeName, const char* typeName)
{
    VykClassId classId;
    VykClassId::Register(classId, name, parent, allocate, fileTypeName, typeName);
    VykClassRegistration::Insert(classId);
    AddFileTypeClass(fileTypeName, typeName, classId);
    return classId;
}

bool VykManager::RegisterClass(const VykClassId& classId)
{
    if (!classId.IsValid())
        return false;
    return VykClassRegistration::Insert(classId);
}

VykClassId VykManager::OverrideClassAllocator(const VykClassId& classId, VykAllocateCallback allocate)
{
    VykClassId copy = classId;
    copy.SetAllocator(allocate);
    return copy;
}

void VykManager::UnregisterRuntimeClass(const VykClassId& classId)
{
    using vyk_manager_detail::IsA;
    if (!classId.IsValid())
        return;
    // Objects made through the class carry it as their runtime class only;
    // they go too. Documents first: a document takes its members along.
    const auto doomed = [&](const VykObject* object) {
        return object && (IsA(object, classId) || object->GetRuntimeClassId().Is(classId));
    };
    VykArray<VykObject*> documents;
    for (VykObject* document : mDocuments) {
        if (doomed(document) && mDeferredDocumentRemovals.Find(document) < 0)
            documents.Add(document);
    }
    VykArray<VykObject*> objects;
    for (VykObject* object : mObjects) {
        if (doomed(object) && mDeferredObjectRemovals.Find(object) < 0)
            objects.Add(object);
    }
    // Destroying one may destroy another of the lists as its source: only the
    // ones still listed, and not waiting for a deferred removal, are destroyed.
    for (VykObject* document : documents) {
        if (mDocuments.Find(document) >= 0 && mDeferredDocumentRemovals.Find(document) < 0)
            document->Destroy(false);
    }
    for (VykObject* object : objects) {
        if (mObjects.Find(object) >= 0 && mDeferredObjectRemovals.Find(object) < 0)
            object->Destroy(false);
    }
    RemoveFileTypeClass(classId.GetFileTypeName(false), classId.GetTypeName(), classId);
    // Objects of other managers, classes derived from this one and identifiers
    // kept by callers may still point at the record: it stays until the last
    // manager goes.
    VykClassRegistration::Retire(classId);
}

// ---- Services

VykLogSinkList* VykManager::GetLogSinkList()
{
    if (!mLogSinkList)
        mLogSinkList = new VykLogSinkList();
    return mLogSinkList;
}

void VykManager::AddLocalizationManager(VykLocalizationManager* localizationManager)
{
    mLocalizationManagers.Add(localizationManager);
}

void VykManager::RemoveLocalizationManager(VykLocalizationManager* localizationManager)
{
    mLocalizationManagers.RemoveIt(localizationManager);
}

bool VykManager::SetLanguage(const char* language)
{
    if (mLocalizationManagers.GetCount() == 0)
        return false;
    bool all = true;
    for (VykLocalizationManager* localizationManager : mLocalizationManagers) {
        if (localizationManager && !localizationManager->SetCurrentLanguage(language))
            all = false;
    }
    return all;
}

const char* VykManager::Localize(const char* text, const char* defaultText) const
{
    for (VykLocalizationManager* localizationManager : mLocalizationManagers) {
        if (!localizationManager)
            continue;
        const VykLocalizationTable table = localizationManager->GetCurrentTable();
        if (table && table.Contains(text))
            return table.Lookup(text, defaultText);
    }
    return defaultText ? defaultText : text;
}

void VykManager::CleanupXmlParser() { xmlCleanupParser(); }

// ---- Scene references

int VykManager::AddSceneReference(VykObject* object)
{
    if (!object)
        return -1;
    object->SetObjectFlags(eVykObjectSystem, true);
    return mSceneReferences.Add(object);
}

bool VykManager::RemoveSceneReference(VykObject* object) { return mSceneReferences.RemoveIt(object) >= 0; }

bool VykManager::ClearSystemFlag(VykObject* object)
{
    if (object)
        object->SetObjectFlags(eVykObjectSystem, false);
    return true;
}
