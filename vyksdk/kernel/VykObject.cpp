// The object base class: identity, names, flags, the root page with its class
// page, creation through the manager, the ownership rule on destruction,
// copying and cloning, documents, implementations, reference sources, user
// data, swapping and the notification slots.
#include "vyksdk/kernel/VykObject.h"

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykLogSink.h"
#include "vyksdk/foundation/VykMessage.h"
#include "vyksdk/kernel/VykConnectionPoint.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykEvent.h"
#include "vyksdk/kernel/VykKernelClassRoles.h"
#include "vyksdk/kernel/VykKernelRoles.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykPropertyPage.h"
#include "vyksdk/kernel/VykRootObjects.h"
#include "vyksdk/kernel/VykSwapStore.h"
#include "vyksdk/kernel/VykTeardown.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

namespace vyk_object_detail {

// Process-wide, never reset: ids stay unique across managers, also when
// managers make objects on several threads at once. Each thread takes the
// ids in runs, so that an object made takes one without an atomic step; on
// one thread they follow each other.
constinit std::atomic<uint64_t> gNextUniqueId{0};

uint64_t TakeUniqueId()
{
    constexpr uint64_t kRun = 4096;
    constinit thread_local uint64_t next = 0;
    constinit thread_local uint64_t end = 0;
    if (next == end) {
        next = gNextUniqueId.fetch_add(kRun, std::memory_order_relaxed);
        end = next + kRun;
    }
    return next++;
}
// Set by the teardown running on this thread; a teardown on another thread
// (of another manager) does not change how this one destroys.
constinit thread_local bool gFastDestroy = false;
// The innermost bulk teardown of this thread.
thread_local VykTeardownSet* gTeardownSet = nullptr;

// The room for the root page of the object whose Construct runs (objects
// made while it runs set and restore their own).
struct PendingPageRoom
{
    const VykObject* object = nullptr;
    void* room = nullptr;
    // The object is connected to a container once made.
    bool inContainer = false;
    // The entries the room holds after the page.
    uint8_t roomNodes = 0;
};
thread_local PendingPageRoom gPendingPageRoom;

// The page room left for object, taken once; null when none. *inContainer
// tells whether the object goes into a container once made, *roomNodes how
// many entries the room holds after the page.
void* TakePendingPageRoom(const VykObject* object, bool* inContainer, int* roomNodes)
{
    *inContainer = false;
    *roomNodes = 0;
    if (gPendingPageRoom.object != object)
        return nullptr;
    gPendingPageRoom.object = nullptr;
    *inContainer = gPendingPageRoom.inContainer;
    *roomNodes = gPendingPageRoom.roomNodes;
    return gPendingPageRoom.room;
}

// The entries the room of a new instance's page holds after the page: as
// many as the last instance destroyed held itself; before any, a first local
// block's worth for an object going into a container (its root is connected
// at once). None while allocation hooks other than the run-time functions
// are installed, or under the address sanitizer, so that every node block
// stays a block of its own there.
int RoomNodesFor(const VykClassPages& pages, bool inContainer, int classRoomNodes)
{
#if defined(__SANITIZE_ADDRESS__)
    (void)pages;
    (void)inContainer;
    (void)classRoomNodes;
    return 0;
#else
    if (!VykAllocHooksAreRunTime())
        return 0;
    if (pages.mRoomNodes >= 0)
        return pages.mRoomNodes;
    if (!inContainer)
        return 0;
    return classRoomNodes >= 0 ? std::min(classRoomNodes, int(VykPropertyPage::kMostRoomNodes))
                               : VykPropertyPage::kFirstLocalBlockNodes;
#endif
}

// Whether the class page holds nothing below its root: an instance that
// defines nothing of its own can then read nothing from its own page (nor
// keep a handle to a property of it) but the root.
bool ClassPageIsBare(const VykPropertyHandle* classRoot)
{
    return classRoot && classRoot->IsValid() && classRoot->GetPage()->GetEntryCount() == 1;
}

// The owner of the root whose point is listed when it passes the object
// criteria (as a member query finds it).
VykObject* ObjectOfPoint(const VykConnectionPoint* point)
{
    VykObject* owner = VykPropertyHandle::RootOwnerOf(point);
    return owner && owner->GetRuntimeClassId().Is(VykObject::ClassId) ? owner : nullptr;
}

// The first document the object's root is connected to.
VykObject* DocumentOf(const VykObject* object)
{
    return VykRootObjectAt(object, VykRootSide::Destinations, VykKernelDocumentClass(), 0);
}

// The document an object joins (as the document and as the object it is),
// with its root's point (null while the document has none).
struct Joining
{
    VykDocument* document;
    VykObject* documentObject;
    const VykConnectionPoint* documentPoint;
};

// The object whose root point source is, when it is to join the document:
// one that has no document yet. A point listing the document's root among
// its destinations has one.
VykObject* SourceToJoin(const VykConnectionPoint* source, const Joining& joining)
{
    if (joining.documentPoint && source->FindDst(joining.documentPoint) >= 0)
        return nullptr;
    VykObject* object = ObjectOfPoint(source);
    return object && object != joining.documentObject && !DocumentOf(object) ? object : nullptr;
}

bool IsSourceToJoin(const VykConnectionPoint* source, void* joining)
{
    return SourceToJoin(source, *static_cast<const Joining*>(joining)) != nullptr;
}

// An object to join a document.
struct Join
{
    VykObject* object;
    VykDocument* document;
};

// The joins waiting in the thread's outermost SetDocument, the next one
// last; null outside one. The SetDocument calls below it leave their joins
// here rather than nesting a call per level of the source graph.
thread_local VykArray<Join>* tWaitingJoins = nullptr;

// Adds every object connected as a source of the property that has no
// document yet, in the order of the sources.
void CollectSourcesToJoin(const VykPropertyHandle& property, const Joining& joining, VykArray<Join>& found)
{
    const VykConnectionEntries* sources = property.GetSrcEntries();
    if (!sources)
        return;
    for (int i = 0; i < sources->GetCount(); ++i) {
        if (VykObject* source = SourceToJoin((*sources)[i].mPoint, joining))
            found.Add(Join{source, joining.document});
    }
}

// Each found object joins its document, with all it brings, before the next
// one: the order of a depth-first walk, with the waiting joins in a list. An
// object that joined on the way (reached twice) is passed over.
void JoinInOrder(const VykArray<Join>& found)
{
    // Nothing found adds nothing to wait for, nor to a walk of its own.
    if (found.GetCount() == 0)
        return;
    VykArray<Join>* waiting = tWaitingJoins;
    VykArray<Join> own;
    if (!waiting)
        waiting = &own;
    for (int i = found.GetCount() - 1; i >= 0; --i)
        waiting->Add(found[i]);
    if (waiting != &own)
        return;
    // The list is this thread's until the walk ends, even by an exception.
    struct Owned
    {
        explicit Owned(VykArray<Join>* list) { tWaitingJoins = list; }
        ~Owned() { tWaitingJoins = nullptr; }
        Owned(const Owned&) = delete;
        Owned& operator=(const Owned&) = delete;
    } owned(&own);
    while (own.GetCount() > 0) {
        const Join join = own[own.GetCount() - 1];
        own.RemoveLast();
        const VykObject* documentObject = VykKernelRoles::InForce().classes->DocumentObject(join.document);
        if (join.object != documentObject && !DocumentOf(join.object))
            join.object->SetDocument(join.document);
    }
}

// What the walk over an owner's sources decided for each entry of the list,
// read back in list order as the entries are dropped: the entry's object was
// added to the teardown set, stays, or was dying already when met (listed
// before, or flagged by another teardown), when the set is asked.
enum class Verdict : uint8_t { Stays, Leaves, Ask };

struct Leaving
{
    const VykTeardownSet* set;
    const Verdict* verdicts;
    int next;
};

// Picks the entries whose objects die in the teardown set of the context,
// from the verdicts of the walk, so that the sources are not read again.
bool LeavesWith(const VykConnectionPoint* source, void* context)
{
    Leaving* leaving = static_cast<Leaving*>(context);
    const Verdict verdict = leaving->verdicts[leaving->next++];
    if (verdict != Verdict::Ask)
        return verdict == Verdict::Leaves;
    const VykObject* object = VykRegisteredOwnerOf(source);
    return object && object->IsDyingWithScene() && leaving->set->Holds(object);
}

// Whether the class page of the class may be kept aside when its last
// instance goes and handed to the next first instance (marked at class
// registration). A class derived from a marked one has a record of its own
// and is not kept.
bool KeepsClassPage(const VykClassId& classId)
{
    const VykClassInfo* info = classId.GetClassInfo();
    return info && info->mKeepsClassPage;
}

// The class pages of the manager's objects of the class (VykClassId::GetPages),
// reached inline: every object made and destroyed asks for them, and a call
// costs about as much as the lookup.
[[gnu::always_inline]] inline VykClassPages* PagesOf(const VykClassId& classId, VykManager* manager)
{
    VykClassInfo* info = classId.GetClassInfo();
    if (!info)
        return nullptr;
    return manager ? &manager->GetClassPages(*info) : &info->mUnmanaged;
}

} // namespace vyk_object_detail

VykClassId VykObject::ClassId;
constinit thread_local bool VykObject::tNextMadeInContainer = false;

void VykSetFastDestroy(bool fastDestroy) { vyk_object_detail::gFastDestroy = fastDestroy; }
bool VykIsFastDestroy() { return vyk_object_detail::gFastDestroy; }

VykObject::VykObject(VykManager* manager, const char* name)
    : mName(name), mManager(manager),
      mUniqueId(vyk_object_detail::TakeUniqueId())
{
}

VykObject::~VykObject()
{
    if (!mExtras)
        return;
    VykFree(mExtras->userData);
    delete mExtras;
}

VykObject::Extras& VykObject::MakeExtras()
{
    if (!mExtras)
        mExtras = new Extras();
    return *mExtras;
}

VykObject* VykObject::Allocate(VykManager* manager, const char* name, VykObject* source)
{
    const VykObjectBlockPool::Block block = TakeBlock(manager, sizeof(VykObject), ClassId);
    VykObject* object = nullptr;
    try {
        object = new (block.memory) VykObject(manager, name);
    } catch (...) {
        GiveBackBlock(manager, block);
        throw;
    }
    return FinishAllocate(object, source, block, kBaseConnectNotify | kBaseDefineProperties | kConnectChangesOnly |
                                                       kPropertyWritesOnly);
}

VykObjectBlockPool::Block VykObject::TakeBlock(VykManager* manager, size_t size, const VykClassId& classId,
                                               int classRoomNodes)
{
    if (!manager) {
        VykObjectBlockPool::Block block;
        block.memory = VykMalloc(size);
        return block;
    }
    // The first instance, which builds the class page, keeps its page apart
    // too. An object going into a container has its page made at once, even
    // over a bare class page.
    const VykClassPages* pages = vyk_object_detail::PagesOf(classId, manager);
    const VykPropertyHandle* classRoot = pages ? &pages->mRootProperty : nullptr;
    const bool pageBeside = classRoot && classRoot->IsValid() &&
                            (tNextMadeInContainer || !vyk_object_detail::ClassPageIsBare(classRoot));
    if (!pageBeside)
        return manager->GetObjectBlockPool().Take(size, 0);
    int roomNodes = vyk_object_detail::RoomNodesFor(*pages, tNextMadeInContainer, classRoomNodes);
    // An object whose slot cannot hold the nodes too keeps the page beside it alone.
    if (size + VykPropertyPage::RoomBytes(roomNodes) + 2 * VykObjectBlockPool::kGranule >
        VykObjectBlockPool::kLargestSlot)
        roomNodes = 0;
    // The pool places the room at the first pointer-aligned byte after the object.
    static_assert(alignof(VykPropertyPage) <= alignof(void*) && alignof(VykPageEntryNode) <= alignof(void*));
    VykObjectBlockPool::Block block = manager->GetObjectBlockPool().Take(size, VykPropertyPage::RoomBytes(roomNodes));
    block.pageRoomNodes = block.pageRoom ? static_cast<uint8_t>(roomNodes) : 0;
    return block;
}

void VykObject::GiveBackBlock(VykManager* manager, const VykObjectBlockPool::Block& block)
{
    if (manager)
        manager->GetObjectBlockPool().Give(block.memory, block.sizeClass, block.inSlab);
    else
        VykFree(block.memory);
}

VykObject* VykObject::FinishAllocate(VykObject* object, VykObject* source, const VykObjectBlockPool::Block& block,
                                     uint8_t baseSlots)
{
    // Destroy gives back the block at the object's address.
    assert(static_cast<void*>(object) == block.memory);
    object->mBlockSizeClass = block.sizeClass;
    object->mBlockInSlab = block.inSlab;
    // Before Construct: what it connects already tells the object.
    object->mBaseSlots = baseSlots;
    vyk_object_detail::PendingPageRoom& pending = vyk_object_detail::gPendingPageRoom;
    const vyk_object_detail::PendingPageRoom outer = pending;
    pending = {object, block.pageRoom, tNextMadeInContainer, block.pageRoomNodes};
    tNextMadeInContainer = false;
    try {
        object->Construct(source);
    } catch (...) {
        pending = outer;
        throw;
    }
    pending = outer;
    object->SetObjectFlags(eVykObjectConstructed, true);
    return object;
}

VykObject* VykObject::Create(VykManager* manager, const char* name)
{
    return CreateOfClass(manager, ClassId, name);
}

VykObject* VykObject::Create(VykObject* container, const char* name)
{
    return CreateInContainer(container, ClassId, name);
}

VykObject* VykObject::CreateOfClass(VykManager* manager, const VykClassId& classId, const char* name)
{
    if (!manager)
        return nullptr;
    return manager->CreateObject(classId, name, nullptr, nullptr);
}

VykObject* VykObject::CreateInContainer(VykObject* container, const VykClassId& classId, const char* name)
{
    if (!container || !container->GetManager())
        return nullptr;
    return container->GetManager()->CreateObject(classId, name, container, nullptr);
}

void VykObject::Destroy(bool recursive)
{
    if (mDestroying)
        return;
    mDestroying = true;
    // A worker still reading or writing through this object registers and
    // unregisters objects in the manager's lists: it ends before anything here
    // touches them.
    if (mBackgroundWork)
        EndBackgroundWork();
    if (mDyingWithScene)
        VykTeardownSet::NoteDestroyed(this);
    if (mManager)
        mManager->UnregisterObject(this);
    Destruct(recursive);
    VykObjectBlockPool::Block block;
    block.memory = this;
    block.sizeClass = mBlockSizeClass;
    block.inSlab = mBlockInSlab;
    VykManager* manager = mManager;
    this->~VykObject();
    GiveBackBlock(manager, block);
}

// ---- Virtual interface

VykClassId VykObject::GetClassId() const { return ClassId; }

void VykObject::EndBackgroundWork() {}

void VykObject::NoteBackgroundWork(bool running)
{
    if (running == mBackgroundWork)
        return;
    mBackgroundWork = running;
    if (!mManager)
        return;
    if (running)
        mManager->AddBackgroundWork(this);
    else
        mManager->RemoveBackgroundWork(this);
}

VykObject& VykObject::Copy(const VykObject& other)
{
    if (&other == this || other.GetClassId() != GetClassId())
        return *this;
    mName = other.mName;
    VykCopyPropertyTree(GetRootProperty(), other.GetRootProperty());
    return *this;
}

VykObject* VykObject::Clone(int cloneType, VykObject* container, VykCloneSet*) const
{
    if ((cloneType != 0 && cloneType != 1) || !mManager)
        return nullptr;
    // Type 1 instances the clone's page from this object's page.
    VykObject* source = cloneType == 1 ? const_cast<VykObject*>(this) : nullptr;
    VykObject* clone = mManager->CreateObject(GetClassId(), GetName(), container, source);
    if (clone)
        clone->Copy(*this);
    return clone;
}

bool VykObject::IsSelected() const { return GetObjectFlags(eVykObjectSelected); }
void VykObject::SetSelected(bool selected) { SetObjectFlags(eVykObjectSelected, selected); }
bool VykObject::WriteSwapData(VykIOStream*) { return false; }
bool VykObject::ReadSwapData(VykIOStream*) { return false; }

const char* VykObject::Localize(const char* text, const char* defaultText) const
{
    if (mManager)
        return mManager->Localize(text, defaultText);
    return defaultText ? defaultText : text;
}

VykString VykObject::GetUrl() const
{
    const VykProperty url = FindProperty("Url", true);
    return url.IsValid() ? url.GetString() : VykString();
}

bool VykObject::SetUrl(const char* url)
{
    VykProperty property = FindProperty("Url", true);
    if (!property.IsValid())
        return false;
    property.Set(url);
    return true;
}

void VykObject::Compact() {}

void VykObject::Construct(const VykObject* source)
{
    VykClassId classId = GetClassId();
    VykClassPages* pages = vyk_object_detail::PagesOf(classId, mManager);
    VykPropertyHandle* classRoot = pages ? &pages->mRootProperty : nullptr;
    if (pages)
        ++pages->mInstanceCount;

    bool inContainer = false;
    int roomNodes = 0;
    void* pageRoom = vyk_object_detail::TakePendingPageRoom(this, &inContainer, &roomNodes);
    bool forceSet = false;
    // An object made without room for its page beside it, of a class whose
    // page holds nothing below its root, leaves its page unmade when
    // DefineProperties gives it nothing of its own: it would only repeat the
    // class page, and costs memory of its own only once it is asked for
    // (which connecting it to a container does at once).
    bool deferrable = false;
    if (source && classId.Is(source->GetClassId())) {
        mRootProperty =
            VykProperty(VykPropertyHandle::CreateInstancedPage(source->GetRootProperty().GetHandle(), pageRoom,
                                                               roomNodes));
        mObjectFlags = source->mObjectFlags;
    } else if (!classRoot) {
        // An unregistered class has no class page: the object keeps its own.
        mRootProperty = VykProperty(VykPropertyHandle::CreateRootPage(classId.GetName(), eVykUndefined));
        forceSet = true;
    } else {
        if (!classRoot->IsValid()) {
            // A kept class page holds what filling it again would give: the
            // instance defines its properties as any later instance does.
            VykPropertyPage* kept =
                vyk_object_detail::KeepsClassPage(classId) ? VykPropertyPage::TakeParked(pages->mParked) : nullptr;
            if (kept) {
                *classRoot = VykPropertyHandle(kept, 0);
            } else {
                *classRoot = VykPropertyHandle::CreateRootPage(classId.GetName(), eVykUndefined);
                forceSet = true;
            }
        }
        deferrable =
            !forceSet && !pageRoom && !inContainer && mManager && vyk_object_detail::ClassPageIsBare(classRoot);
        mRootProperty = VykProperty(VykPropertyHandle::CreateInstancedPage(*classRoot, pageRoom, roomNodes));
    }

    VykPropertyHandle root = mRootProperty.GetHandle();
    root.SetOwner(this);
    // A class keeping the base DefineProperties defines nothing.
    if (!(mBaseSlots & kBaseDefineProperties)) {
        root.BeginNameIndex();
        DefineProperties(forceSet);
        root.EndNameIndex();
    }
    if (forceSet && classRoot) {
        root.PushDefinitionsToParent();
        if (vyk_object_detail::KeepsClassPage(classId) && classRoot->IsValid() && classRoot->GetId() == 0)
            classRoot->GetPage()->RecordFilledState();
    }
    if (deferrable && root.GetPage()->GetEntryCount() == 0 && root.GetPage()->GetInstancedPageCount() == 0 &&
        vyk_object_detail::ClassPageIsBare(classRoot)) {
        root.Destroy();
        mRootProperty = VykProperty();
        mRootPageDeferred = true;
    }
}

void VykObject::MakeDeferredRootPage() const
{
    const VykPropertyHandle* classRoot = GetClassId().GetRootProperty(mManager);
    // The class page lives as long as an instance does.
    if (classRoot && classRoot->IsValid()) {
        mRootProperty = VykProperty(VykPropertyHandle::CreateInstancedPage(*classRoot, nullptr));
        mRootProperty.GetHandle().SetOwner(const_cast<VykObject*>(this));
    }
    mRootPageDeferred = false;
}

void VykObject::DefineProperties(bool) {}

void VykObject::Destruct(bool recursive)
{
    VykPropertyHandle root = mRootProperty.GetHandle();
    if (!VykIsFastDestroy() && root.IsValid()) {
        // A scene's sources all go with it (VykManager::ShouldDestroySource):
        // they leave its lists together first.
        if (VykIsOfKernelClass(this, VykKernelSceneClass()))
            VykDestroySourcesTogether(this, recursive);
        // Destroy what this object owns; each destruction takes the source out
        // of the list, so the index stays. A root without sources owns nothing.
        const VykPageEntry* own = root.GetPage()->FindLocal(root.GetId());
        if (own && own->holder && own->holder->GetPoint()->GetSrcCount() > 0) {
            int i = 0;
            while (i < root.GetSrcCount()) {
                // The holder of the source's root names its object: the
                // source's page is not read.
                VykObject* source = VykPropertyHandle::RootOwnerOf(root.GetConnectionPoint()->GetSrc(i));
                if (source && source != this && !source->mDestroying &&
                    VykManager::ShouldDestroySource(this, source, recursive))
                    source->Destroy(recursive);
                else
                    ++i;
            }
            own = root.GetPage()->FindLocal(root.GetId());
        }
        // Every source, then every destination, last first. The root's own
        // point is emptied directly: its page is about to go, so no entry is
        // searched for at this end and no acceptance test is made.
        if (own && own->holder)
            own->holder->GetPoint()->DisconnectAll();
    }

    if (mExtras && mExtras->userData) {
        VykFree(mExtras->userData);
        mExtras->userData = nullptr;
        mExtras->userDataCount = 0;
    }

    VykClassId classId = GetClassId();
    VykClassPages* pages = vyk_object_detail::PagesOf(classId, mManager);
    // The next instance's page gets room for as many entries as this one held.
    if (pages && root.IsValid() && root.GetId() == 0) {
        const int held = root.GetPage()->GetEntryCount();
        pages->mRoomNodes =
            static_cast<int8_t>(held < VykPropertyPage::kMostRoomNodes ? held : VykPropertyPage::kMostRoomNodes);
    }
    root.Destroy();
    mRootProperty = VykProperty();
    mRootPageDeferred = false;

    if (pages && --pages->mInstanceCount == 0) {
        VykPropertyHandle* classRoot = &pages->mRootProperty;
        const bool kept = vyk_object_detail::KeepsClassPage(classId) && classRoot->IsValid() &&
                          classRoot->GetId() == 0 && VykPropertyPage::Park(pages->mParked, classRoot->GetPage());
        if (!kept)
            classRoot->Destroy();
        *classRoot = VykPropertyHandle();
    }
}

void VykObject::ClearSwapData() {}

VykSwapStore* VykObject::GetSwapStore() const
{
    // The document's own store (VykDocument overrides this).
    const VykObject* document = vyk_object_detail::DocumentOf(this);
    return document ? document->GetSwapStore() : nullptr;
}

bool VykObject::IsSwappable() const { return false; }

void VykObject::SetDocument(VykDocument* document)
{
    using namespace vyk_object_detail;
    VykProperty root = GetRootProperty();
    if (!document) {
        if (VykObject* current = DocumentOf(this))
            root.DisconnectDstObject(current);
        return;
    }
    // A document exists only where a manager was made with the class roles.
    VykObject* documentObject = VykKernelRoles::InForce().classes->DocumentObject(document);
    // The document's root point, when it has one, tells the document apart
    // among the destinations without a class test.
    auto documentPoint = [&]() -> const VykConnectionPoint* {
        return documentObject->mRootPageDeferred ? nullptr
                                                 : documentObject->GetRootProperty().GetHandle().GetConnectionPoint();
    };
    Joining joining{document, documentObject, documentPoint()};
    // An object whose only connection is to the document's root (one just
    // made in it), and whose page holds nothing else, has joined it already.
    if (joining.documentPoint && root.IsValid()) {
        const VykPropertyPage* page = root.GetHandle().GetPage();
        const VykConnectionPoint* point = page->GetEntryCount() == 1 ? root.GetHandle().GetConnectionPoint() : nullptr;
        if (point && point->GetSrcCount() == 0 && point->GetDstCount() == 1 &&
            point->GetDst(0) == joining.documentPoint)
            return;
    }
    // A root whose first destination is the document's root is in it: the
    // first document among the destinations is that one.
    const VykConnectionPoint* rootPoint = root.IsValid() ? root.GetHandle().GetConnectionPoint() : nullptr;
    const bool firstIsDocument = joining.documentPoint && rootPoint && rootPoint->GetDstCount() > 0 &&
                                 rootPoint->GetDst(0) == joining.documentPoint;
    VykObject* current = firstIsDocument ? documentObject : DocumentOf(this);
    if (current && current != documentObject)
        return;
    if (!current) {
        root.ConnectDstObject(documentObject, 0);
        joining.documentPoint = documentPoint();
    }

    // Everything connected below this object that has no document joins it.
    VykArray<Join> found;
    CollectSourcesToJoin(root.GetHandle(), joining, found);
    // Only a property of the object's own page can have a source: an object
    // whose page holds none to join below the root needs no walk of its
    // properties (a join only gives documents, so none is due in the walk).
    if (root.IsValid() && root.GetHandle().GetPage()->HoldsSourcesBelowRoot(&IsSourceToJoin, &joining)) {
        for (VykProperty p = root.GetFirstDescendent(); p.IsValid(); p = root.GetNextDescendent(p))
            CollectSourcesToJoin(p.GetHandle(), joining, found);
    }
    JoinInOrder(found);
}

const char* VykObject::GetTypeName() const { return GetRuntimeClassId().GetTypeName(); }
VykStringList VykObject::GetTypeFlags() const { return VykStringList(); }

bool VykObject::ConnectNotify(const VykConnectEvent& event)
{
    // Only this object's root, connected to another object's root, moves it
    // into a document. A root page not made yet has no connection.
    if (event.phase != VykConnectPhase::Connected || event.direction != 0 || !event.src || !event.dst ||
        mRootPageDeferred || event.src->GetHandle() != mRootProperty.GetHandle())
        return true;
    VykObject* owner = event.dst->GetHandle().GetRootOwner();
    if (!owner)
        return true;
    const VykKernelClassRoles* classes = VykKernelRoles::InForce().classes;
    if (!classes)
        return true;
    if (VykIsOfKernelClass(owner, classes->DocumentClass())) {
        SetDocument(classes->ObjectDocument(owner));
        return true;
    }
    if (VykObject* document = vyk_object_detail::DocumentOf(owner))
        SetDocument(classes->ObjectDocument(document));
    return true;
}

bool VykObject::PropertyNotify(VykPropertyNotifyType type, VykProperty& property)
{
    // Without a listener there is no one to tell.
    if (type != VykPropertyNotifyType::Set || !mListeners.HasHead())
        return true;
    VykObjectPropertyChanged event(property);
    mListeners.Emit(event);
    return true;
}

// ---- Flags and identity

void VykObject::SetObjectFlags(uint32_t bits, bool value)
{
    mObjectFlags = value ? (mObjectFlags | bits) : (mObjectFlags & ~bits);
}

bool VykObject::IsRuntime(const VykClassId& classId) const { return GetRuntimeClassId().Is(classId); }
bool VykObject::IsRuntimePlug() const { return mRuntimeClassId.IsValid() && mRuntimeClassId != GetClassId(); }

bool VykObject::IsSameClassAs(const VykObject* other) const
{
    return other && other != this && other->GetClassId() == GetClassId();
}

VykProperty VykObject::GetClassRootProperty() const
{
    const VykPropertyHandle* classRoot = GetClassId().GetRootProperty(mManager);
    return classRoot ? VykProperty(*classRoot) : VykProperty();
}

void VykObject::SetClassRootProperty(const VykProperty& property)
{
    VykPropertyHandle* classRoot = GetClassId().GetRootProperty(mManager);
    if (!classRoot)
        return;
    // Instances that have not made their page yet keep reading the page
    // they were made with.
    if (*classRoot != property.GetHandle() && mManager)
        mManager->MakeDeferredRootPages(GetClassId());
    *classRoot = property.GetHandle();
}

// ---- Names

void VykObject::SetName(const char* name) { mName.SetCurrentName(name); }
const char* VykObject::GetName() const { return mName.GetCurrentName(); }
VykString VykObject::GetNameString() const { return VykString(mName.GetCurrentName()); }
void VykObject::SetInitialName(const char* name) { mName.SetName(name); }
const char* VykObject::GetInitialName() const { return mName.GetInitialName(); }
void VykObject::SetNamespace(const VykString& nameSpace) { mName.SetNamespace(nameSpace); }
const char* VykObject::GetNamespace() const { return mName.GetNamespace(); }

void VykObject::GetNamespaceArray(char separator, VykArray<VykString*>& parts) const
{
    mName.GetNamespaceArray(separator, parts);
}

VykString VykObject::GetNameWithoutNamespace() const
{
    const char* name = GetName();
    const char* nameSpace = GetNamespace();
    if (!nameSpace || !*nameSpace)
        return VykString(name);
    const char* found = std::strstr(name, nameSpace);
    // A name outside its namespace keeps every character.
    if (!found)
        return VykString(name);
    // Drop the namespace and the separator that follows it.
    const size_t before = static_cast<size_t>(found - name);
    const char* after = found + std::strlen(nameSpace);
    if (*after)
        ++after;
    VykString result;
    result.Append(name, before);
    result += after;
    return result;
}

const char* VykObject::GetNamePrefix() const { return GetRuntimeClassId().GetObjectNamePrefix(); }

VykString VykObject::GetNameWithPrefix() const
{
    VykString result(GetNamePrefix());
    result += GetName();
    return result;
}

VykString VykStripNamePrefix(const char* name)
{
    if (!name)
        return VykString();
    const char* separator = std::strstr(name, "::");
    return VykString(separator ? separator + 2 : name);
}

VykString VykStripNamePrefix(const VykString& name) { return VykStripNamePrefix(name.Buffer()); }

VykString VykGetNameAfterLastColon(const char* name)
{
    if (!name)
        return VykString();
    const char* colon = std::strrchr(name, ':');
    return VykString(colon ? colon + 1 : name);
}

VykString VykReplaceNamePrefix(const char* prefix, const char* name)
{
    VykString stripped = VykStripNamePrefix(name);
    if (stripped.IsEmpty() || !prefix || !*prefix)
        return stripped;
    VykString result(prefix);
    result += stripped;
    return result;
}

VykObject* VykFirstDestinationOfClass(const VykObject* object, const VykClassId& classId)
{
    return VykRootObjectAt(object, VykRootSide::Destinations, classId, 0);
}

// ---- Implementations

void VykObject::AddImplementation(VykObject* implementation)
{
    GetRootProperty().ConnectDstObject(implementation, 0);
}

void VykObject::RemoveImplementation(VykObject* implementation)
{
    if (mExtras && mExtras->defaultImplementation == implementation)
        mExtras->defaultImplementation = nullptr;
    GetRootProperty().DisconnectDstObject(implementation);
}

bool VykObject::SetDefaultImplementation(VykObject* implementation)
{
    if (!implementation || !GetRootProperty().IsConnectedDstObject(implementation))
        return false;
    MakeExtras().defaultImplementation = implementation;
    return true;
}

int VykObject::GetImplementationCount(const VykImplementationPredicate* predicate) const
{
    const VykProperty root = GetRootProperty();
    const VykClassId implementationClass = VykKernelImplementationClass();
    if (!root.IsValid() || !implementationClass.IsValid())
        return 0;
    const VykCriteria criteria = VykCriteria::ObjectType(implementationClass);
    const int count = root.GetDstObjectCountByCriteria(criteria);
    if (!predicate)
        return count;
    int accepted = 0;
    for (int i = 0; i < count; ++i) {
        if (predicate->Test(root.GetDstObjectByCriteria(criteria, i)))
            ++accepted;
    }
    return accepted;
}

VykObject* VykObject::GetImplementation(int index, const VykImplementationPredicate* predicate) const
{
    const VykProperty root = GetRootProperty();
    const VykClassId implementationClass = VykKernelImplementationClass();
    if (index < 0 || !root.IsValid() || !implementationClass.IsValid())
        return nullptr;
    const VykCriteria criteria = VykCriteria::ObjectType(implementationClass);
    if (!predicate)
        return root.GetDstObjectByCriteria(criteria, index);
    const int count = root.GetDstObjectCountByCriteria(criteria);
    for (int i = 0; i < count; ++i) {
        VykObject* implementation = root.GetDstObjectByCriteria(criteria, i);
        if (predicate->Test(implementation) && index-- == 0)
            return implementation;
    }
    return nullptr;
}

// ---- Properties

VykProperty VykObject::FindProperty(const char* name, bool caseSensitive) const
{
    return GetRootProperty().Find(name, caseSensitive);
}

VykProperty VykObject::FindPropertyHierarchical(const char* path, bool caseSensitive) const
{
    return GetRootProperty().FindHierarchical(path, "|", caseSensitive);
}

int VykObject::GetPropertyCount() const
{
    int count = 0;
    const VykProperty root = GetRootProperty();
    for (VykProperty p = root.GetFirstDescendent(); p.IsValid(); p = root.GetNextDescendent(p))
        ++count;
    return count;
}

void VykObject::CopyPropertyValues(const VykObject* other)
{
    if (other)
        VykCopyPropertyTree(GetRootProperty(), other->GetRootProperty());
}

bool VykObject::HasSamePropertyValues(const VykObject* other) const
{
    if (!other || other->GetClassId() != GetClassId() || other->GetPropertyCount() != GetPropertyCount())
        return false;
    const VykProperty otherRoot = other->GetRootProperty();
    const VykProperty root = GetRootProperty();
    VykProperty b = otherRoot.GetFirstDescendent();
    for (VykProperty a = root.GetFirstDescendent(); a.IsValid();
         a = root.GetNextDescendent(a), b = b.IsValid() ? otherRoot.GetNextDescendent(b) : b) {
        if (a.GetPropertyType() == eVykReference)
            continue;
        if (b.IsValid() && std::strcmp(a.GetName(), b.GetName()) == 0) {
            if (!a.CompareValue(b))
                return false;
            continue;
        }
        const VykProperty match = otherRoot.Find(a.GetName(), a.GetPropertyDataType(), true);
        if (!match.IsValid() || !a.CompareValue(match))
            return false;
    }
    return true;
}

void VykObject::ResetPropertiesToClassDefaults()
{
    const VykProperty classRoot = GetClassRootProperty();
    if (classRoot.IsValid())
        VykCopyPropertyTree(GetRootProperty(), classRoot);
}

// ---- Reference sources

bool VykObject::HasReferenceSource() const { return GetRootProperty().GetHandle().HasInstancedFromOwner(); }
VykObject* VykObject::GetReferenceSource() const { return GetRootProperty().GetHandle().GetInstancedFromOwner(); }
bool VykObject::IsReferenceSource() const { return GetRootProperty().GetHandle().HasInstancedPages(); }
int VykObject::GetReferencingCount() const { return GetRootProperty().GetHandle().GetInstancedPageCount(); }

VykObject* VykObject::GetReferencingObject(int index) const
{
    const VykPropertyPage* page = GetRootProperty().GetHandle().GetPage();
    if (!page || index < 0 || index >= page->GetInstancedPageCount())
        return nullptr;
    const VykPropertyPage* referencing = page->GetInstancedPage(index);
    return referencing ? referencing->GetOwner() : nullptr;
}

// ---- Swapping

int VykObject::SwapOut()
{
    VykSwapStore* store = GetSwapStore();
    if (!store)
        return 0;
    if (!IsSwappedIn())
        return 2;
    if (mSwapLockCount > 0 && --mSwapLockCount > 0)
        return 0;
    if (!store->WriteObject(this))
        return 0;
    ClearSwapData();
    SetObjectFlags(eVykObjectSwappedIn, false);
    return 1;
}

int VykObject::SwapIn()
{
    if (IsSwappedIn()) {
        ++mSwapLockCount;
        return 2;
    }
    VykSwapStore* store = GetSwapStore();
    if (!store || !store->ReadObject(this))
        return 0;
    ++mSwapLockCount;
    SetObjectFlags(eVykObjectSwappedIn, true);
    return 1;
}

// ---- Other operations

void VykObject::EmitLogMessage(VykMessage* message) const
{
    if (!message)
        return;
    if (!mManager) {
        message->Destroy();
        return;
    }
    mManager->GetLogSinkList()->PostAndDestroy(message);
}

void VykObject::WipeRootConnections()
{
    if (mRootProperty.IsValid())
        mRootProperty.GetHandle().WipeConnections();
}

// ---- User data

void VykObject::SetUserData(const void* key, void* value)
{
    Extras& extras = MakeExtras();
    for (int32_t i = 0; i < extras.userDataCount; ++i) {
        if (extras.userData[i].key == key) {
            extras.userData[i].value = value;
            return;
        }
    }
    if (extras.userDataCount == INT32_MAX)
        return;
    const size_t bytes = static_cast<size_t>(VykMultiplyChecked(static_cast<uint64_t>(extras.userDataCount) + 1,
                                                                sizeof(UserDataPair)));
    extras.userData = static_cast<UserDataPair*>(VykRealloc(extras.userData, bytes));
    extras.userData[extras.userDataCount++] = UserDataPair{key, value};
}

void* VykObject::GetUserData(const void* key) const
{
    if (!mExtras)
        return nullptr;
    for (int32_t i = 0; i < mExtras->userDataCount; ++i) {
        if (mExtras->userData[i].key == key)
            return mExtras->userData[i].value;
    }
    return nullptr;
}

// ---- Bulk teardowns

VykTeardownSet::VykTeardownSet() : mOuter(vyk_object_detail::gTeardownSet)
{
    vyk_object_detail::gTeardownSet = this;
}

VykTeardownSet::~VykTeardownSet()
{
    for (VykObject* object : mObjects) {
        if (object) {
            object->mDyingWithScene = false;
            object->mTeardownSlot = -1;
        }
    }
    vyk_object_detail::gTeardownSet = mOuter;
}

bool VykTeardownSet::Add(VykObject* object)
{
    if (!object || object->mDyingWithScene)
        return false;
    object->mTeardownSlot = mObjects.Add(object);
    object->mDyingWithScene = true;
    return true;
}

void VykTeardownSet::NoteDestroyed(const VykObject* object)
{
    const int slot = object->mTeardownSlot;
    for (VykTeardownSet* set = vyk_object_detail::gTeardownSet; set; set = set->mOuter) {
        if (slot >= 0 && slot < set->mObjects.GetCount() && set->mObjects[slot] == object) {
            set->mObjects[slot] = nullptr;
            return;
        }
    }
}

VykObject* VykRegisteredOwnerOf(const VykConnectionPoint* point)
{
    VykObject* owner = VykPropertyHandle::RootOwnerOf(point);
    return owner && owner->GetRuntimeClassId().IsValid() ? owner : nullptr;
}

void VykDestroySourcesTogether(VykObject* owner, bool recursive, const VykObject* keep, const VykObject* alsoKeep)
{
    using namespace vyk_object_detail;
    const VykPropertyHandle root = owner ? owner->GetRootProperty().GetHandle() : VykPropertyHandle();
    const VykPageEntry* own = root.IsValid() ? root.GetPage()->FindLocal(root.GetId()) : nullptr;
    VykConnectionPoint* point = own && own->holder ? own->holder->GetPoint() : nullptr;
    // The list is edited directly: only a holder's point without parent
    // sends nothing anyone listens to.
    if (!point || point->GetParent() || VykIsFastDestroy())
        return;
    VykTeardownSet dying;
    const VykConnectionEntries& sources = point->GetConnections().mSources;
    const int count = sources.GetCount();
    dying.Reserve(count);
    VykArray<Verdict> verdicts;
    // Every slot is written in the walk below.
    verdicts.ResizeForOverwrite(count);
    VykConnectionEntries::Cursor entry(sources);
    for (int i = 0; i < count; ++i, entry.Next()) {
        VykObject* source = VykRegisteredOwnerOf((*entry).mPoint);
        Verdict verdict = Verdict::Stays;
        // Only an object listed twice or flagged by another teardown needs
        // the set asked whether it is one of this teardown's.
        if (source && source->IsDyingWithScene())
            verdict = Verdict::Ask;
        else if (source && source != owner && source != keep && source != alsoKeep && !source->IsBeingDestroyed() &&
                 dying.Add(source))
            verdict = Verdict::Leaves;
        verdicts[i] = verdict;
    }
    if (dying.GetCount() == 0)
        return;
    // DropSources asks once per entry, in list order.
    Leaving leaving{&dying, verdicts.GetArray(), 0};
    point->DropSources(&LeavesWith, &leaving);
    for (int i = 0; i < dying.GetCount(); ++i) {
        if (VykObject* victim = dying.GetAt(i))
            victim->Destroy(recursive);
    }
}
