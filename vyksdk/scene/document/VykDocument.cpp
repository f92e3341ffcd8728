/*
 * Keeps a document's members, root members, information, take records and off-load store in step
 * while it is built, copied, moved, cleared and destroyed. Membership and parentage are property
 * connections, so moving a document means reconnecting its root property. Questions about
 * references share one recursive walk, WalkMembers, whose mode decides what CollectFromMember
 * gathers; the public Collect methods then add the document's own references. Take records and the
 * document information are owned through raw pointers, and Destruct releases both before the base
 * class runs.
 */
#include "vyksdk/scene/document/VykDocument.h"

#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/materials/VykBindingTable.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykVideo.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykTakeInfo.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykManager.h"

#include <cstring>
#include <new>

VYK_OBJECT_IMPLEMENT(VykDocument)

namespace vyk_document_detail {

// Guards the casts to VykDocument made below: null gives false, and so does any object while the
// class has no valid id.
bool IsDocument(const VykObject* object)
{
    return object && VykDocument::ClassId.IsValid() && object->GetClassId().Is(VykDocument::ClassId);
}

// Searches before appending, so the order of first discovery is kept: A, B, A leaves A, B. Null is
// dropped here, which lets callers pass a GetDocument() result without testing it.
template <typename T>
void AddUnique(VykArray<T*>& items, T* item)
{
    if (item && items.Find(item) < 0)
        items.Add(item);
}

// The members of a class, taken before a pass that may add members.
template <typename T>
VykArray<T*> MembersOfClass(const VykDocument* document)
{
    // A class without a valid id gives an empty array, so a loop over the result needs no check of
    // its own.
    VykArray<T*> members;
    if (!T::ClassId.IsValid())
        return members;
    const VykCriteria criteria = VykCriteria::ObjectType(T::ClassId);
    const int count = document->GetMemberCount(criteria);
    for (int i = 0; i < count; ++i)
        members.Add(static_cast<T*>(document->GetMember(criteria, i)));
    return members;
}

// A single connected clip is enough to make CreateMissingMediaClips leave the object alone.
bool HasVideoSource(const VykProperty& property)
{
    return property.GetSrcObjectCountByCriteria(VykCriteria::ObjectType(VykVideo::ClassId)) > 0;
}

// The documents from the object's document outwards, each once: a loop of
// nested documents ends where a document comes round again.
VykArray<VykDocument*> EnclosingDocuments(const VykObject* object)
{
    // Starts at the object's parent. With the object in B and B in A the result is B, A; if A lies
    // in B again, Find meets B a second time and the loop ends.
    VykArray<VykDocument*> documents;
    for (VykDocument* document = object->GetDocument(); document && documents.Find(document) < 0;
         document = document->GetDocument())
        documents.Add(document);
    return documents;
}

// What the reference walks collect from one member.
enum class Walk { ReferringDocuments, ReferredDocuments, ReferringObjectsOf, ReferredObjectsIn };

// One instance serves a whole recursive walk, so that every level shares visited. The target stays
// null for the two document modes, which do not read it.
struct WalkState {
    Walk walk;
    const VykDocument* target; // the document the objects belong to (object walks)
    VykArray<const VykDocument*> visited;
};

// An object's referencing objects are those instanced from it; its reference source is the one it
// is instanced from. The document modes gather the documents at the far end, the object modes
// gather objects once the source's document has matched the target.
void CollectFromMember(const VykObject* member, WalkState& state, VykArray<VykObject*>& out)
{
    switch (state.walk) {
    case Walk::ReferringDocuments:
        for (int i = 0; i < member->GetReferencingCount(); ++i) {
            const VykObject* referring = member->GetReferencingObject(i);
            if (referring)
                AddUnique<VykObject>(out, referring->GetDocument());
        }
        break;
    case Walk::ReferredDocuments:
        if (const VykObject* source = member->GetReferenceSource())
            AddUnique<VykObject>(out, source->GetDocument());
        break;
    // In this mode the walk runs over the other document, so the member is itself the referring
    // object and is what gets collected.
    case Walk::ReferringObjectsOf: {
        const VykObject* source = member->GetReferenceSource();
        if (source && source->GetDocument() == state.target)
            AddUnique(out, const_cast<VykObject*>(member));
        break;
    }
    // Here the source is collected instead of the member. Three members instanced from one source
    // add it once.
    case Walk::ReferredObjectsIn: {
        VykObject* source = member->GetReferenceSource();
        if (source && source->GetDocument() == state.target)
            AddUnique(out, source);
        break;
    }
    }
}

// Walks the document's members and, recursively, those of nested documents;
// each document is walked once.
void WalkMembers(const VykDocument* document, WalkState& state, VykArray<VykObject*>& out)
{
    if (state.visited.Find(document) >= 0)
        return;
    // Marked before its members are visited: a nested document that contains this one again then
    // returns at the test above instead of recursing without end.
    state.visited.Add(document);
    const int count = document->GetMemberCount();
    for (int i = 0; i < count; ++i) {
        const VykObject* member = document->GetMember(i);
        if (!member)
            continue;
        CollectFromMember(member, state, out);
        // A nested document is handled twice: just above as a member with references of its own,
        // and here as a container to walk through.
        if (IsDocument(member))
            WalkMembers(static_cast<const VykDocument*>(member), state, out);
    }
}

// The walk gathers plain objects so that one function can serve all modes. The downcast holds
// because in the document modes each element came from GetDocument. The result is appended, so
// callers clear the array first; otherwise the returned count would include older elements.
template <typename T>
int CopyOut(const VykArray<VykObject*>& found, VykArray<T*>& out)
{
    for (VykObject* object : found)
        out.Add(static_cast<T*>(object));
    return out.GetCount();
}

} // namespace vyk_document_detail

VykDocument::VykDocument(VykManager* manager, const char* name)
    : VykCollection(manager, name)
{
}

VykDocument::~VykDocument() = default;

// ---- Object slots

VykObject& VykDocument::Copy(const VykObject& other)
{
    // The class ids must be equal, not merely related, for the cast below. Stopping a self copy
    // matters as well: the take loop would otherwise append to the array it is reading.
    if (&other == this || other.GetClassId() != GetClassId())
        return *this;
    VykCollection::Copy(other);
    const VykDocument& document = static_cast<const VykDocument&>(other);
    mOffloadPeripheral = document.mOffloadPeripheral;
    ActiveAnimStackName.Set(document.ActiveAnimStackName.GetString());
    for (const VykTakeInfo* takeInfo : document.mTakeInfos) {
        if (!takeInfo)
            continue;
        // Until Add succeeds nothing else holds the copy, so an exception has to free it here.
        // Copies go behind the records already present; when both documents have a take of one
        // name, FindTakeInfo keeps returning this document's own.
        VykTakeInfo* copy = new VykTakeInfo(*takeInfo);
        try {
            mTakeInfos.Add(copy);
        } catch (...) {
            delete copy;
            throw;
        }
    }
    // Clearing comes before the other's information is looked at, so it happens even when the
    // other document has none.
    if (mDocumentInfo)
        mDocumentInfo->Clear();
    if (document.mDocumentInfo) {
        // A document left without information (after Clear) gets one of its
        // own rather than losing the other's.
        if (!mDocumentInfo)
            mDocumentInfo = CreateOwnDocumentInfo();
        if (mDocumentInfo)
            mDocumentInfo->Copy(*document.mDocumentInfo);
    }
    return *this;
}

void VykDocument::Compact()
{
    if (mCompacting)
        return;
    mCompacting = true;
    const int count = GetMemberCount();
    for (int i = 0; i < count; ++i) {
        if (VykObject* member = GetMember(i))
            member->Compact();
    }
    mTakeInfos.Resize(mTakeInfos.GetCount());
    VykCollection::Compact();
    mCompacting = false;
}

void VykDocument::Construct(const VykObject* source)
{
    VykCollection::Construct(source);
    mOffloadPeripheral = nullptr;
    // Created before the source is examined, so a document built from null or from an object that
    // is not a document gets its information too.
    mDocumentInfo = CreateOwnDocumentInfo();
    if (!vyk_document_detail::IsDocument(source))
        return;
    VykDocumentInfo* sourceInfo = static_cast<const VykDocument*>(source)->mDocumentInfo;
    if (!sourceInfo || !mDocumentInfo)
        return;
    // The copy comes first so that the thumbnail set after it is the one that stays.
    mDocumentInfo->Copy(*sourceInfo);
    // Both share the one thumbnail.
    mDocumentInfo->SetSceneThumbnail(sourceInfo->GetSceneThumbnail());
}

void VykDocument::DefineProperties(bool forceSet)
{
    VykCollection::DefineProperties(forceSet);
    bool created = false;
    SourceObject = VykProperty::DefineOnObject(this, VykGetStandardDataType(VykStandardDataType::Object),
                                               "SourceObject", nullptr, eVykUndefined, forceSet, &created);
    if (SourceObject.IsValid()) {
        // A first definition or a forced reset starts with no root members. Defining the
        // properties again without force leaves the existing connections alone.
        if (forceSet || created)
            SourceObject.DisconnectAllSrcObject();
        SourceObject.ModifyFlag(eVykPropertyDefined, true);
    }
    ActiveAnimStackName = VykProperty::DefineOnObject(this, VykGetStandardDataType(VykStandardDataType::KString),
                                                      "ActiveAnimStackName", "", forceSet);
}

void VykDocument::Destruct(bool recursive)
{
    // The records are plain heap objects reached through mTakeInfos, so they have to be deleted
    // while that array still exists.
    DestroyTakeInfos();
    if (VykDocumentInfo* info = mDocumentInfo) {
        // Forgotten before it is destroyed: the information calls ReleaseDocumentInfo on its way
        // out, and that call then finds null and has nothing to do.
        mDocumentInfo = nullptr;
        info->Destroy(false);
    }
    VykCollection::Destruct(recursive);
}

VykSwapStore* VykDocument::GetSwapStore() const
{
    return mOffloadPeripheral;
}

void VykDocument::SetDocument(VykDocument* document)
{
    // A document is never its own parent; staying with the same parent
    // changes nothing.
    if (document == this)
        return;
    // The parent is whichever document this root property is connected to. A move from A to B
    // disconnects A and then connects B; with null only the first step runs.
    VykProperty root = GetRootProperty();
    VykDocument* current = GetDocument();
    if (current && current != document)
        root.DisconnectDstObject(current);
    // When the given document is already the parent, the step above kept its connection, and this
    // test avoids making it again.
    if (document && !root.IsConnectedDstObject(document))
        root.ConnectDstObject(document, 0);
}

// Only a request can be turned down here, and only one aimed at the root property; connecting an
// existing member to SourceObject as well is not refused by this test.
bool VykDocument::ConnectNotify(const VykConnectEvent& event)
{
    // Whichever end the connection is made from, an object already connected
    // to this document's root is not connected a second time.
    if (event.phase == VykConnectPhase::ConnectRequest && event.src && event.dst &&
        *event.dst == GetRootProperty() && event.src->IsConnectedDstObject(this))
        return false;
    // Other events, and an object's first connection to the root, are left to the collection to
    // decide.
    return VykCollection::ConnectNotify(event);
}

// ---- Collection slots

void VykDocument::Clear()
{
    // Detached first and destroyed second, as in Destruct. No replacement is made, so
    // GetDocumentInfo gives null until SetDocumentInfo or Copy supplies another. The take records
    // are not touched here.
    if (VykDocumentInfo* info = mDocumentInfo) {
        mDocumentInfo = nullptr;
        info->Destroy(false);
    }
    VykCollection::Clear();
}

bool VykDocument::IsRootMember(const VykObject* object) const
{
    // This link is separate from ordinary membership, which hangs on the root property: being a
    // member does not by itself make an object a root member.
    return object && SourceObject.IsConnectedSrcObject(object);
}

// ---- Root members

int VykDocument::GetRootMemberCount() const { return SourceObject.GetSrcObjectCount(); }

int VykDocument::GetRootMemberCount(const VykCriteria& criteria) const
{
    return SourceObject.GetSrcObjectCountByCriteria(criteria);
}

VykObject* VykDocument::GetRootMember(int index) const
{
    if (index < 0 || index >= GetRootMemberCount())
        return nullptr;
    return SourceObject.GetSrcObject(index);
}

VykObject* VykDocument::GetRootMember(const VykCriteria& criteria, int index) const
{
    // The index counts only the root members that meet the criteria. With sources mesh, light,
    // mesh and a criterion for meshes, 0 and 1 are valid and 2 gives null.
    if (index < 0 || index >= GetRootMemberCount(criteria))
        return nullptr;
    return SourceObject.GetSrcObjectByCriteria(criteria, index);
}

// ---- Document information

void VykDocument::SetDocumentInfo(VykDocumentInfo* info)
{
    // Destroying the information the document already holds before keeping
    // the pointer would leave it pointing at freed memory.
    if (info == mDocumentInfo)
        return;
    if (VykDocumentInfo* old = mDocumentInfo) {
        mDocumentInfo = nullptr;
        old->Destroy(false);
    }
    // Ownership moves before the pointer is stored, so an information that document A held is
    // already gone from A when this document starts to keep it.
    if (info)
        TakeOwnership(info);
    mDocumentInfo = info;
}

void VykDocument::ReleaseDocumentInfo(const VykDocumentInfo* info)
{
    // The comparison matters: an information destroyed after it was replaced must not make the
    // document forget its successor.
    if (info && info == mDocumentInfo)
        mDocumentInfo = nullptr;
}

void VykDocument::TakeOwnership(VykDocumentInfo* info)
{
    VykManager* manager = info->GetManager();
    if (!manager)
        return;
    // Only the document destroys its information: were the manager to list it,
    // clearing the manager's objects would destroy it under the document.
    manager->UnregisterObject(info);
    // An information belongs to one document, the one it records as holding
    // it; that one lets it go rather than destroy it a second time.
    VykDocument* holder = info->GetHoldingDocument();
    // The holder's field is compared as well, because the holder may by now keep a different
    // information, which must stay in place.
    if (holder && holder != this && holder->mDocumentInfo == info)
        holder->mDocumentInfo = nullptr;
    info->SetHoldingDocument(this);
}

VykDocumentInfo* VykDocument::CreateOwnDocumentInfo()
{
    VykManager* manager = GetManager();
    VykDocumentInfo* info = VykDocumentInfo::Create(manager, "");
    if (info) {
        // The information is brand new, so there is no earlier holder to look for as TakeOwnership
        // does. A failed creation is passed on as null, and Construct and Copy test for it.
        manager->UnregisterObject(info);
        info->SetHoldingDocument(this);
    }
    return info;
}

// ---- Off-load store

unsigned int VykDocument::OffloadObjects(VykStatus* status)
{
    return SwapMembers(true, status);
}

unsigned int VykDocument::ReloadObjects(VykStatus* status)
{
    return SwapMembers(false, status);
}

unsigned int VykDocument::SwapMembers(bool offload, VykStatus* status)
{
    const int count = GetMemberCount();
    if (count == 0)
        return 0;
    if (status)
        status->Clear();
    // This applies to reloading too: without a store neither direction is attempted and no member
    // is asked.
    if (!mOffloadPeripheral) {
        if (status)
            status->SetCodeMessage(1, "There is no Off-load peripheral associated to the Document");
        return 0;
    }
    unsigned int done = 0;
    for (int i = 0; i < count; ++i) {
        VykObject* member = GetMember(i);
        if (!member)
            continue;
        // The answer 1 counts as done and 0 as a failure; other values are neither counted nor
        // reported. A failure does not end the loop: answers 1, 0, 1 return 2 and leave code 1 in
        // the status.
        const int answer = offload ? member->SwapOut() : member->SwapIn();
        if (answer == 1)
            ++done;
        else if (answer == 0 && status)
            status->SetCodeMessage(1, "Failed to off-load one or more objects");
    }
    return done;
}

// ---- References between documents

int VykDocument::CollectReferringDocuments(VykArray<VykDocument*>& documents) const
{
    using namespace vyk_document_detail;
    documents.Clear();
    WalkState state{Walk::ReferringDocuments, nullptr, {}};
    VykArray<VykObject*> found;
    WalkMembers(this, state, found);
    // The walk looks at members, not at the document it starts from, so objects instanced from the
    // document itself are added afterwards.
    for (int i = 0; i < GetReferencingCount(); ++i) {
        const VykObject* referring = GetReferencingObject(i);
        VykDocument* document = referring ? referring->GetDocument() : nullptr;
        // A null document passes this test and is then dropped by AddUnique.
        if (document != this)
            AddUnique<VykObject>(found, document);
    }
    return CopyOut(found, documents);
}

int VykDocument::CollectReferringObjects(const VykDocument* fromDocument, VykArray<VykObject*>& objects) const
{
    using namespace vyk_document_detail;
    objects.Clear();
    if (!fromDocument)
        return 0;
    // The search runs from the other side: it goes through fromDocument, nested documents
    // included, and asks which members have their source directly in this document.
    WalkState state{Walk::ReferringObjectsOf, this, {}};
    WalkMembers(fromDocument, state, objects);
    // Instances of the document object itself are not matched by the walk, because their source
    // lies in this document's parent. Those belonging directly to fromDocument are added here.
    for (int i = 0; i < GetReferencingCount(); ++i) {
        VykObject* referring = GetReferencingObject(i);
        if (referring && referring->GetDocument() == fromDocument)
            AddUnique(objects, referring);
    }
    return objects.GetCount();
}

int VykDocument::CollectReferredDocuments(VykArray<VykDocument*>& documents) const
{
    using namespace vyk_document_detail;
    documents.Clear();
    WalkState state{Walk::ReferredDocuments, nullptr, {}};
    VykArray<VykObject*> found;
    WalkMembers(this, state, found);
    // The document may itself be instanced from another one; the document holding that source
    // counts as referred to.
    if (const VykObject* source = GetReferenceSource())
        AddUnique<VykObject>(found, source->GetDocument());
    return CopyOut(found, documents);
}

int VykDocument::CollectReferredObjects(const VykDocument* toDocument, VykArray<VykObject*>& objects) const
{
    using namespace vyk_document_detail;
    objects.Clear();
    if (!toDocument)
        return 0;
    WalkState state{Walk::ReferredObjectsIn, toDocument, {}};
    WalkMembers(this, state, objects);
    VykObject* source = GetReferenceSource();
    // This is the source of the document itself, which the walk over its members does not ask for.
    if (source && source->GetDocument() == toDocument)
        AddUnique(objects, source);
    return objects.GetCount();
}

// ---- Paths

VykString VykDocument::GetRootPathName(const VykObject* object)
{
    if (!object)
        return VykString();
    const VykArray<VykDocument*> documents = vyk_document_detail::EnclosingDocuments(object);
    VykString path;
    // The array has the innermost document first, hence the backward loop. For Cube in Part in
    // Scene the path grows from Scene to Scene::Part, and the object's name completes
    // Scene::Part::Cube.
    for (int i = documents.GetCount() - 1; i >= 0; --i) {
        // The test looks at the path built so far, so outer documents with empty names put no
        // separator at the front.
        if (!path.IsEmpty())
            path += "::";
        path += documents[i]->GetNameWithoutNamespace();
    }
    if (!path.IsEmpty())
        path += "::";
    path += object->GetNameWithoutNamespace();
    return path;
}

void VykDocument::GetDocumentChain(const VykObject* object, VykArray<VykObject*>& chain, bool clear)
{
    if (clear)
        chain.Clear();
    if (!object)
        return;
    // Each insertion at index 0 pushes the earlier ones back, so the object goes in first and the
    // outermost document last. With clear false the chain lands ahead of the old contents: X
    // becomes Scene, Part, Cube, X.
    chain.InsertAt(0, const_cast<VykObject*>(object));
    for (VykDocument* document : vyk_document_detail::EnclosingDocuments(object))
        chain.InsertAt(0, document);
}

// ---- Animation stacks and takes

bool VykDocument::CreateAnimStackWithLayer(const char* name, VykStatus* status)
{
    if (status)
        status->Clear();
    const char* stackName = name ? name : "";
    // Other methods find stacks by name and take the first match, so a second stack of the same
    // name would be out of their reach. A null name has become the empty name by now and is
    // checked like any other.
    if (HasAnimStackNamed(stackName)) {
        if (status)
            status->SetCodeMessage(1, "An AnimStack with this name already exists: %s", stackName);
        return false;
    }
    VykAnimStack* stack = VykAnimStack::Create(this, stackName);
    VykAnimLayer* layer = stack ? VykAnimLayer::Create(this, "Layer0") : nullptr;
    if (!stack || !layer) {
        if (status)
            status->SetCodeMessage(1, "Unable to create the the animation stack: %s", stackName);
        return false;
    }
    stack->AddMember(layer);
    return true;
}

bool VykDocument::DestroyAnimStackByName(const char* name)
{
    if (!name || !VykAnimStack::ClassId.IsValid())
        return false;
    // The sources of the root property are the members, so stacks outside this document are not
    // found.
    VykObject* stack = GetRootProperty().FindSrcObjectByCriteria(VykCriteria::ObjectType(VykAnimStack::ClassId), name);
    if (!stack)
        return false;
    stack->Destroy(false);
    return true;
}

void VykDocument::FillAnimStackNameArray(VykArray<VykString*>& names) const
{
    // The old strings are freed as well as removed, so the array must hold nothing but strings
    // that VykDeleteStringArray can free.
    VykDeleteStringArray(names);
    for (const VykAnimStack* stack : vyk_document_detail::MembersOfClass<VykAnimStack>(this)) {
        // The string is constructed in place in a VykMalloc block, so it must not be released with
        // a plain delete.
        void* block = VykMalloc(sizeof(VykString));
        VykString* text = nullptr;
        try {
            text = new (block) VykString(stack->GetName());
            names.Add(text);
        } catch (...) {
            // The steps are undone in reverse: the destructor runs only if construction succeeded,
            // while the block is freed in either case.
            if (text)
                text->~VykString();
            VykFree(block);
            throw;
        }
    }
}

bool VykDocument::HasAnimStackNamed(const char* name) const
{
    if (!name)
        return false;
    for (const VykAnimStack* stack : vyk_document_detail::MembersOfClass<VykAnimStack>(this)) {
        // The comparison is exact and case-sensitive: "Take" and "take" are two different stacks.
        if (std::strcmp(stack->GetName(), name) == 0)
            return true;
    }
    return false;
}

bool VykDocument::SetTakeInfo(const VykTakeInfo& takeInfo)
{
    // Null names are turned away here too, so the lookups that follow get a real string.
    if (!HasAnimStackNamed(takeInfo.name))
        return false;
    VykTakeInfo* record = FindTakeInfo(takeInfo.name);
    // Overwriting keeps the record's address and its place in the array, so pointers obtained from
    // GetTakeInfo or FindTakeInfo stay usable.
    if (record) {
        *record = takeInfo;
    } else {
        record = new VykTakeInfo(takeInfo);
        try {
            mTakeInfos.Add(record);
        } catch (...) {
            delete record;
            throw;
        }
    }
    VykObject* stack =
        GetRootProperty().FindSrcObjectByCriteria(VykCriteria::ObjectType(VykAnimStack::ClassId), takeInfo.name);
    // The stack is given the stored record, not the caller's argument, so what it receives
    // outlives this call.
    if (stack)
        static_cast<VykAnimStack*>(stack)->Reset(record);
    return true;
}

// Returns the document's own record, not a copy; the pointer is good until RemoveTakeInfo or
// DestroyTakeInfos deletes it.
VykTakeInfo* VykDocument::FindTakeInfo(const char* name) const
{
    if (!name)
        return nullptr;
    for (VykTakeInfo* takeInfo : mTakeInfos) {
        if (takeInfo && std::strcmp(takeInfo->name, name) == 0)
            return takeInfo;
    }
    return nullptr;
}

bool VykDocument::RemoveTakeInfo(const char* name)
{
    if (!name)
        return false;
    for (int i = 0; i < mTakeInfos.GetCount(); ++i) {
        VykTakeInfo* takeInfo = mTakeInfos[i];
        if (takeInfo && std::strcmp(takeInfo->name, name) == 0) {
            // Taken out of the array before it is deleted, so the array does not hold a freed
            // pointer. Returning right after means the shifted indices cannot upset the loop.
            mTakeInfos.RemoveAt(i);
            delete takeInfo;
            return true;
        }
    }
    return false;
}

VykTakeInfo* VykDocument::GetTakeInfo(int index) const
{
    if (index < 0 || index >= mTakeInfos.GetCount())
        return nullptr;
    return mTakeInfos[index];
}

void VykDocument::DestroyTakeInfos()
{
    // Deleting null does nothing, so empty entries need no test. Clearing the array afterwards
    // lets a second call find nothing left to delete.
    for (VykTakeInfo* takeInfo : mTakeInfos)
        delete takeInfo;
    mTakeInfos.Clear();
}

// ---- Media

void VykDocument::CreateMissingMediaClips(VykArray<VykObject*>* created)
{
    using namespace vyk_document_detail;
    // Three passes follow: file textures, nodes with lights, binding tables. Each skips an object
    // that already has a clip, so a second run makes none for those the first run connected.
    VykManager* manager = GetManager();
    if (!manager || !VykVideo::ClassId.IsValid())
        return;

    for (VykFileTexture* texture : MembersOfClass<VykFileTexture>(this)) {
        // Textures instanced from another are passed over; the next pass treats nodes and lights
        // the same way.
        if (!texture || texture->HasReferenceSource())
            continue;
        const VykString fileName(texture->GetFileName());
        const VykString relativeFileName(texture->GetRelativeFileName());
        const VykString mediaName(texture->GetMediaName());
        // Any one of the three names is enough. A texture with only a media name gets a clip of
        // that name with both file names empty.
        if (fileName.IsEmpty() && relativeFileName.IsEmpty() && mediaName.IsEmpty())
            continue;
        if (HasVideoSource(texture->GetRootProperty()))
            continue;
        VykVideo* video = VykVideo::Create(manager, mediaName.IsEmpty() ? texture->GetName() : mediaName.Buffer());
        if (!video)
            continue;
        video->SetFileName(fileName);
        video->SetRelativeFileName(relativeFileName);
        // This connection is what HasVideoSource looks for on the next run.
        texture->GetRootProperty().ConnectSrcObject(video);
        if (created)
            created->Add(video);
    }

    for (VykNode* node : MembersOfClass<VykNode>(this)) {
        if (!node || node->HasReferenceSource())
            continue;
        const VykLight* light = node->GetLight();
        if (!light || light->HasReferenceSource())
            continue;
        // The property is looked up by name, and a light without it is treated like one whose file
        // name is empty: no clip is made.
        const VykProperty goboProperty = light->FindProperty("FileName");
        const VykString gobo = goboProperty.IsValid() ? goboProperty.GetString() : VykString();
        // The file name comes from the light, but the clip is connected to the node, so the node's
        // root property is where an existing one is looked for.
        if (gobo.IsEmpty() || HasVideoSource(node->GetRootProperty()))
            continue;
        VykVideo* video = VykVideo::Create(manager, VykPathUtils::GetFileName(gobo, true));
        if (!video)
            continue;
        video->SetFileName(gobo);
        node->GetRootProperty().ConnectSrcObject(video);
        if (created)
            created->Add(video);
    }

    for (VykBindingTable* table : MembersOfClass<VykBindingTable>(this)) {
        if (!table)
            continue;
        VykProperty absolute = table->FindProperty("DescAbsoluteURL");
        const VykProperty relative = table->FindProperty("DescRelativeURL");
        const VykString absoluteUrl = absolute.IsValid() ? absolute.GetString() : VykString();
        const VykString relativeUrl = relative.IsValid() ? relative.GetString() : VykString();
        // The clip hangs on the absolute property, so without that property none is made, even if
        // a relative URL is given. If the property exists but is empty, a relative URL alone is
        // enough.
        if ((absoluteUrl.IsEmpty() && relativeUrl.IsEmpty()) || !absolute.IsValid() || HasVideoSource(absolute))
            continue;
        VykVideo* video = VykVideo::Create(manager, table->GetName());
        if (!video)
            continue;
        video->SetFileName(absoluteUrl);
        video->SetRelativeFileName(relativeUrl);
        absolute.ConnectSrcObject(video);
        // The clip was created from the manager and connected to a table's property, so it is made
        // a member here unless it already is one.
        if (!IsMember(video))
            AddMember(video);
        if (created)
            created->Add(video);
    }
}
