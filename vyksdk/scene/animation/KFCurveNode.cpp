// The KF curve-node tree: construction, children, header sharing, the
// curve, the counted time warp, the layer type's "W" child, marks, locks and
// change callbacks.
#include "vyksdk/scene/animation/KFCurveNode.h"

#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNodeDataType.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykAscii.h"

#include <cstring>
#include <new>

namespace kf_curve_node_detail {

// Returns a header with one share already counted for the node that asked for it. Null names are
// stored as empty text. The block comes from VykMalloc with placement new, so ReleaseHeader has to
// run the destructor by hand and give the block to VykFree.
KFCurveNodeHeader* NewHeader(const char* name, const char* userName, KFCurveNodeDataType* dataType)
{
    void* block = VykMalloc(sizeof(KFCurveNodeHeader));
    KFCurveNodeHeader* header = new (block) KFCurveNodeHeader();
    header->name = name ? name : "";
    header->userName = userName ? userName : "";
    header->dataType = dataType;
    header->shareCount = 1;
    return header;
}

// Gives up one share. With two nodes on a header, the first call only lowers the count from 2 to 1
// and the second frees it. A null header is ignored, which ShareHeader needs for a node that has
// none yet.
void ReleaseHeader(KFCurveNodeHeader* header)
{
    if (header && --header->shareCount < 1) {
        header->~KFCurveNodeHeader();
        VykFree(header);
    }
}

// Compares addresses, not names, so a type matches only if it is the very object Find returns for
// that name. The null test keeps an untyped node from matching a name that Find does not know.
bool IsNamedType(const KFCurveNodeDataType* type, const char* name)
{
    return type && type == KFCurveNodeDataType::Find(name);
}

} // namespace kf_curve_node_detail

// Nodes live in VykMalloc memory, so the plain new and delete expressions used here pair with
// VykFree.
void* KFCurveNode::operator new(size_t size) { return VykMalloc(size); }
void KFCurveNode::operator delete(void* block) { VykFree(block); }

KFCurveNode::KFCurveNode(const char* name, const char* userName, KFCurveNodeDataType* dataType, int32_t layerType,
                         int32_t layerId)
    : mHeader(kf_curve_node_detail::NewHeader(name, userName, dataType)), mLayerRoot(this)
{
    SetLayerType(layerType, nullptr);
    mLayerId = layerId;
}

// Shares the source's header instead of copying it, so a later SetUserName on either node shows in
// both. Children, curve, time warp and following layers are not taken over. The source is kept as
// a bare pointer without a reference count.
KFCurveNode::KFCurveNode(KFCurveNode* source) : mLayerRoot(this), mSourceNode(source)
{
    ShareHeader(source->mHeader);
    SetLayerType(source->mLayerType, nullptr);
    mRotationOrder = source->mRotationOrder;
    mQuaternionInterpolation = source->mQuaternionInterpolation;
    mCandidateState = source->mCandidateState;
    mCandidateValidity = source->mCandidateValidity;
    std::memcpy(mCandidate, source->mCandidate, sizeof mCandidate);
    mCandidateTime = source->mCandidateTime;
}

// The destroyed notice goes out first, while children, curve and header can still be read by the
// callbacks. Once the callback record is gone, CallbackNotify returns at once, so the remaining
// teardown steps report nothing from this node.
KFCurveNode::~KFCurveNode()
{
    CallbackNotify(kKFCurveNodeChangeDestroyed);
    if (mCallbacks) {
        mCallbacks->~KFCurveNodeCallbackRecord();
        VykFree(mCallbacks);
        mCallbacks = nullptr;
    }
    DropChildren();
    ReleaseLinks();
    // Still set only when the node is deleted directly rather than through Remove, Delete or
    // DeleteChild of an owning parent. Taking it off the list here keeps the parent from holding a
    // dangling pointer.
    if (mParent) {
        mParent->mChildren.RemoveAt(mParent->mChildren.Find(this));
        mParent->mChildCount = mParent->mChildren.GetCount();
    }
    kf_curve_node_detail::ReleaseHeader(mHeader);
}

KFCurveNode* KFCurveNode::Create(const char* name, KFCurveNodeDataType* dataType, int32_t layerType,
                                 int32_t layerId)
{
    // A time warp node gets an empty user name; other nodes use the same text for both names.
    const bool warp = kf_curve_node_detail::IsNamedType(dataType, "TimeWarp");
    return new KFCurveNode(name, warp ? "" : name, dataType, layerType, layerId);
}

KFCurveNode* KFCurveNode::CreateByTypeName(const char* name, const char* userName, const char* dataTypeName,
                                           int32_t layerType, int32_t layerId)
{
    return new KFCurveNode(name, userName, KFCurveNodeDataType::Find(dataTypeName), layerType, layerId);
}

// Picks the layer type from the data type: 2 for the rotation types, 3 for the scaling types, 1
// for the rest and for null. A type with two or more components gets one untyped child each,
// without curves; a type with fewer gets none.
KFCurveNode* KFCurveNode::CreateForDataType(KFCurveNodeDataType* dataType, const char* name)
{
    using kf_curve_node_detail::IsNamedType;
    int32_t layerType = 1;
    for (const char* rotation : {"Rotation", "Lcl Rotation", "Matrix Rotation"}) {
        if (IsNamedType(dataType, rotation))
            layerType = 2;
    }
    for (const char* scaling : {"Scaling", "Lcl Scaling", "Matrix Scaling", "Scaling UV"}) {
        if (IsNamedType(dataType, scaling))
            layerType = 3;
    }
    KFCurveNode* node = Create(name, dataType, layerType, 0);
    const int components = dataType ? dataType->GetComponentCount() : 0;
    if (components >= 2) {
        for (int i = 0; i < components; ++i) {
            // Only the first three components have a letter: four components give children named
            // X, Y, Z and a single space.
            const char childName[2] = {i < 3 ? "XYZ"[i] : ' ', '\0'};
            node->Add(new KFCurveNode(childName, childName, nullptr, 0, 0));
        }
    }
    return node;
}

KFCurveNode* KFCurveNode::CreateHeaderCopy(KFCurveNode* source) { return source ? new KFCurveNode(source) : nullptr; }

void KFCurveNode::Destroy(KFCurveNode* node) { delete node; }

// ---- Children ----

void KFCurveNode::DropChildren()
{
    // Runs from the last index down, because both calls shorten the list. A non-owning node only
    // unlinks its children; an owning one deletes them with their subtrees.
    for (int i = mChildren.GetCount() - 1; i >= 0; --i) {
        if (mFlags & kFlagNonOwning)
            Remove(i);
        else
            Delete(i);
    }
    mChildren.Clear();
    mChildCount = 0;
}

// The curve and the following layers belong to this node and are destroyed; deleting the next
// layer runs this method there too, so the whole rest of the chain goes. A time warp may be shared
// between nodes, so only one reference is given back.
void KFCurveNode::ReleaseLinks()
{
    if (mCurve) {
        KFCurve::Destroy(mCurve);
        mCurve = nullptr;
    }
    KFCurveNode* next = mNextLayer;
    mNextLayer = nullptr;
    delete next;
    KFCurveNode* warp = mTimeWarp;
    mTimeWarp = nullptr;
    if (warp)
        warp->ReleaseReference();
}

// Empties the node but keeps its header, callbacks and flags, so it can be filled again under the
// same name.
void KFCurveNode::Clear()
{
    DropChildren();
    ReleaseLinks();
    mLayerRoot = this;
}

bool KFCurveNode::AcceptsChild(const KFCurveNode* child, bool listed) const
{
    if (!child || listed)
        return false;
    // The walk starts at this node, so it refuses the node itself as well as its ancestors.
    // Accepting one would close a loop that the recursive searches and the destructor would never
    // leave.
    for (const KFCurveNode* up = this; up; up = up->mParent) {
        if (up == child)
            return false;
    }
    return true;
}

// Returns the new index, or -1 for null, for a child already listed here, or for an ancestor. In
// an owning node the parent pointer is tested first, which saves searching the list for a child
// that belongs elsewhere.
int KFCurveNode::Add(KFCurveNode* child)
{
    // An owned child names its parent: only one naming this node may be here.
    const bool listed = child && (mFlags & kFlagNonOwning || child->mParent == this) && FindChild(child) >= 0;
    if (!AcceptsChild(child, listed))
        return -1;
    if (!(mFlags & kFlagNonOwning))
        child->mParent = this;
    const int index = mChildren.Add(child);
    mChildCount = mChildren.GetCount();
    return index;
}

// Hands the child to the caller, who must delete it or add it elsewhere. Clearing the parent
// pointer first means its destructor will not look for itself in this list again. An index out of
// range gives null.
KFCurveNode* KFCurveNode::Remove(int index)
{
    KFCurveNode* child = Get(index);
    if (!child)
        return nullptr;
    if (!(mFlags & kFlagNonOwning))
        child->mParent = nullptr;
    mChildren.RemoveAt(index);
    mChildCount = mChildren.GetCount();
    return child;
}

// An index out of range makes Remove return null, and deleting null does nothing. The result is
// null in either case.
KFCurveNode* KFCurveNode::Delete(int index)
{
    KFCurveNode* child = Remove(index);
    delete child;
    return nullptr;
}

int KFCurveNode::GetCount() const { return mChildren.GetCount(); }

KFCurveNode* KFCurveNode::Get(int index) const
{
    return index >= 0 && index < mChildren.GetCount() ? mChildren[index] : nullptr;
}

bool KFCurveNode::IsChild(const KFCurveNode* node, bool recursive) const
{
    for (int i = 0; i < GetCount(); ++i) {
        if (mChildren[i] == node || (recursive && mChildren[i]->IsChild(node, true)))
            return true;
    }
    return false;
}

// Looks at direct children only. A null data type finds the first child that has none.
KFCurveNode* KFCurveNode::FindByDataType(const KFCurveNodeDataType* dataType) const
{
    for (int i = 0; i < GetCount(); ++i) {
        if (mChildren[i]->GetDataType() == dataType)
            return mChildren[i];
    }
    return nullptr;
}

int KFCurveNode::FindChild(const KFCurveNode* node) const
{
    for (int i = 0; i < GetCount(); ++i) {
        if (mChildren[i] == node)
            return i;
    }
    return -1;
}

// Ignores case and looks at direct children only; a null name is searched for as the empty name.
int KFCurveNode::Find(const char* name) const
{
    for (int i = 0; i < GetCount(); ++i) {
        if (VykCompareNoCase(mChildren[i]->GetName(), name ? name : "") == 0)
            return i;
    }
    return -1;
}

int KFCurveNode::AddSorted(KFCurveNode* child)
{
    if (!AcceptsChild(child, child && FindChild(child) >= 0))
        return -1;
    int at = 0;
    // Stops at the first child whose name is not smaller, ignoring case. Adding "b" to A, C gives
    // index 1, and a child with an equal name goes in front of the one already there. The position
    // is right only if the list is already sorted.
    while (at < GetCount() && VykCompareNoCase(mChildren[at]->GetName(), child->GetName()) < 0)
        ++at;
    mChildren.InsertAt(at, child);
    mChildCount = mChildren.GetCount();
    return at;
}

void KFCurveNode::DeleteChild(KFCurveNode* child)
{
    const int index = FindChild(child);
    if (index < 0)
        return;
    if (!(mFlags & kFlagNonOwning))
        child->mParent = nullptr;
    mChildren.RemoveAt(index);
    mChildCount = mChildren.GetCount();
    delete child;
}

// Searches depth first: each child is tested, then its whole subtree, before the next sibling.
// This node itself is not tested. The names T, R and S also match a child by its local transform
// type; that shortcut is case-sensitive while the name comparison is not.
KFCurveNode* KFCurveNode::FindRecursive(const char* name) const
{
    if (!name)
        return nullptr;
    const char* lclType = std::strcmp(name, "T") == 0   ? "Lcl Translation"
                          : std::strcmp(name, "R") == 0 ? "Lcl Rotation"
                          : std::strcmp(name, "S") == 0 ? "Lcl Scaling"
                                                        : nullptr;
    for (int i = 0; i < GetCount(); ++i) {
        KFCurveNode* child = mChildren[i];
        if (VykCompareNoCase(child->GetName(), name) == 0 ||
            (lclType && kf_curve_node_detail::IsNamedType(child->GetDataType(), lclType)))
            return child;
        if (KFCurveNode* found = child->FindRecursive(name))
            return found;
    }
    return nullptr;
}

KFCurveNode* KFCurveNode::FindRecursiveByDataType(const KFCurveNodeDataType* dataType) const
{
    for (int i = 0; i < GetCount(); ++i) {
        KFCurveNode* child = mChildren[i];
        if (child->GetDataType() == dataType)
            return child;
        if (KFCurveNode* found = child->FindRecursiveByDataType(dataType))
            return found;
    }
    return nullptr;
}

// Find gives -1 for a missing name and Get turns that into null, which triggers the creation. With
// withCurve set, an existing child that lacks a curve gets one too, while a curve already there is
// kept.
KFCurveNode* KFCurveNode::FindOrCreate(const char* name, bool withCurve)
{
    KFCurveNode* child = Get(Find(name));
    if (!child) {
        child = new KFCurveNode(name, name, nullptr, 0, 0);
        Add(child);
    }
    if (withCurve && !child->mCurve)
        child->SetCurve(KFCurve::Create(), true);
    return child;
}

// Fills all nine slots, with null where a node or curve is missing, and returns true only if none
// is null. The curves stay owned by their nodes.
bool KFCurveNode::GetTRSCurves(KFCurve* T[3], KFCurve* R[3], KFCurve* S[3]) const
{
    const char* const names[3] = {"T", "R", "S"};
    const char* const types[3] = {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"};
    KFCurve** curves[3] = {T, R, S};
    bool complete = true;
    for (int n = 0; n < 3; ++n) {
        const KFCurveNode* node = FindRecursive(names[n]);
        if (!node)
            node = FindRecursiveByDataType(KFCurveNodeDataType::Find(types[n]));
        for (int c = 0; c < 3; ++c) {
            // The literal packs three one-letter strings two bytes apart: c = 1 points at offset
            // 2, which reads as "Y".
            const KFCurveNode* component = node ? node->FindRecursive(&"X\0Y\0Z"[c * 2]) : nullptr;
            curves[n][c] = component ? component->mCurve : nullptr;
            complete = complete && curves[n][c];
        }
    }
    return complete;
}

// ---- Header and fields ----

void KFCurveNode::ShareHeader(KFCurveNodeHeader* header)
{
    // Needed because the old share is released before the new one is counted: a header with a
    // single share would otherwise be freed and then stored again.
    if (header == mHeader)
        return;
    kf_curve_node_detail::ReleaseHeader(mHeader);
    mHeader = header;
    if (header)
        ++header->shareCount;
}

const char* KFCurveNode::GetName() const { return mHeader ? mHeader->name.Buffer() : ""; }
const char* KFCurveNode::GetUserName() const { return mHeader ? mHeader->userName.Buffer() : ""; }

void KFCurveNode::SetUserName(const char* userName)
{
    if (mHeader)
        mHeader->userName = userName ? userName : "";
}

KFCurveNodeDataType* KFCurveNode::GetDataType() const { return mHeader ? mHeader->dataType : nullptr; }

const char* KFCurveNode::GetDataTypeName() const
{
    const KFCurveNodeDataType* type = GetDataType();
    return type ? type->GetName() : "";
}

int32_t KFCurveNode::GetStateCode() const
{
    // Moves the flag bits from bit 9 upwards down by one place and drops those below, so bit 9
    // contributes 0x100. The lowest bit of the result is set only for a marked node that has a
    // curve.
    return int32_t((mFlags >> 9) << 8) + ((mFlags & kFlagMarked) && mCurve ? 1 : 0);
}

// Returns true when this call deleted the node; the caller must not use the pointer after that.
bool KFCurveNode::ReleaseReference()
{
    if (--mReferenceCount >= 1)
        return false;
    delete this;
    return true;
}

// ---- Curve ----

KFCurve* KFCurveNode::SetCurve(KFCurve* curve, bool destroyOld)
{
    if (curve == mCurve)
        return nullptr;
    KFCurve* old = mCurve;
    if (destroyOld) {
        KFCurve::Destroy(old);
        old = nullptr;
    }
    mCurve = curve;
    CallbackNotify(kKFCurveNodeChangeCurve);
    return old;
}

// Only nodes without children receive a curve, and existing ones are kept, so repeated calls
// change nothing more. HasLeafCurves applies the same rule and ignores curves on nodes that have
// children.
void KFCurveNode::CreateLeafCurves()
{
    if (GetCount() == 0) {
        if (!mCurve)
            SetCurve(KFCurve::Create(), true);
        return;
    }
    for (int i = 0; i < GetCount(); ++i)
        mChildren[i]->CreateLeafCurves();
}

bool KFCurveNode::HasLeafCurves() const
{
    if (GetCount() == 0)
        return mCurve != nullptr;
    for (int i = 0; i < GetCount(); ++i) {
        if (!mChildren[i]->HasLeafCurves())
            return false;
    }
    return true;
}

// ---- Time warp ----

void KFCurveNode::SetTimeWarp(KFCurveNode* warp)
{
    // A node warping itself would hold a count on itself and be freed twice.
    if (warp == mTimeWarp || warp == this)
        return;
    KFCurveNode* old = mTimeWarp;
    mTimeWarp = warp;
    // The new warp is counted before the old one is released, so it survives even if the old warp
    // held the last reference to it. Null just removes the warp.
    if (warp)
        warp->AddReference();
    if (old)
        old->ReleaseReference();
    CallbackNotify(kKFCurveNodeChangeTimeWarp);
}

// ---- Layers ----

void KFCurveNode::SetLayerType(int32_t type, KFCurveNode* layerRoot)
{
    if (type == mLayerType)
        return;
    const int count = GetCount();
    // Type 2 wants three children and type 4 wants four; other types accept the count as it is.
    // Going from three children to type 4 adds a W child with its own curve, and going from 4 back
    // to 2 deletes it. With other counts, such as the empty list during construction, only the
    // type is recorded.
    const int wanted = type == 2 ? 3 : type == 4 ? 4 : count;
    if (wanted != count) {
        if (count == 3 && type == 4) {
            KFCurveNode* w = new KFCurveNode("W", "W", KFCurveNodeDataType::Find("Number"), 0, mLayerId);
            w->SetCurve(KFCurve::Create(), true);
            if (layerRoot)
                w->mLayerRoot = layerRoot;
            Add(w);
        } else if (count == 4 && mLayerType == 4 && type == 2) {
            Delete(3);
        }
    }
    // Set last, because the branch that deletes W still tests the former type.
    mLayerType = type;
}

void KFCurveNode::SetRotationOrder(int32_t order)
{
    for (KFCurveNode* node = this; node; node = node->mNextLayer)
        node->mRotationOrder = order;
}

// Deleting the old layer also deletes the layers chained after it. The change is reported to the
// callbacks of the layer root, not to those of this node.
void KFCurveNode::SetNextLayer(KFCurveNode* node, bool destroyOld)
{
    // A chain that comes back to this node would be walked without end.
    for (const KFCurveNode* next = node; next; next = next->mNextLayer) {
        if (next == this)
            return;
    }
    KFCurveNode* old = mNextLayer;
    mNextLayer = node;
    if (destroyOld && old != node)
        delete old;
    mLayerRoot->CallbackNotify(kKFCurveNodeChangeLayers);
}

// Relies on ids rising along the chain to stop early: with layers 0, 2 and 5, a search for 3 ends
// at 5 with null. The id first goes through GetEffectiveLayerId; FindLayer does the same walk with
// the id as given.
KFCurveNode* KFCurveNode::GetLayerNode(int32_t id)
{
    id = GetEffectiveLayerId(id);
    KFCurveNode* node = this;
    while (node && node->mLayerId != id) {
        if (id < node->mLayerId)
            return nullptr;
        node = node->mNextLayer;
    }
    return node;
}

KFCurveNode* KFCurveNode::FindLayer(int32_t id)
{
    for (KFCurveNode* node = this; node; node = node->mNextLayer) {
        if (node->mLayerId == id)
            return node;
        if (node->mLayerId > id)
            return nullptr;
    }
    return nullptr;
}

// ---- Marks, lock ----

void KFCurveNode::SetMarked(bool value, bool recursive, bool includeLayers, int childIndex)
{
    if (includeLayers && mNextLayer)
        mNextLayer->SetMarked(value, recursive, includeLayers, childIndex);
    if (childIndex == -1) {
        mFlags = value ? (mFlags | kFlagMarked) : (mFlags & ~kFlagMarked);
        if (recursive) {
            for (int i = 0; i < GetCount(); ++i)
                mChildren[i]->SetMarked(value, true, includeLayers, -1);
        }
    } else if (KFCurveNode* child = Get(childIndex)) {
        child->SetMarked(value, recursive, includeLayers, -1);
    }
    CallbackNotify(kKFCurveNodeChangeMarked);
}

void KFCurveNode::SetLayered(bool value)
{
    mFlags = value ? (mFlags | kFlagLayered) : (mFlags & ~kFlagLayered);
    for (int i = 0; i < GetCount(); ++i)
        mChildren[i]->SetLayered(value);
}

// Locks are counted, so they nest: two calls with 1 are undone by two with -1. Each following
// layer and all children, with their own layers, receive the same step.
void KFCurveNode::AddLock(int32_t step)
{
    for (KFCurveNode* node = this; node; node = node->mNextLayer) {
        node->mLockCount += step;
        for (int i = 0; i < node->GetCount(); ++i)
            node->mChildren[i]->AddLock(step);
    }
}

// ---- Change callbacks ----

void KFCurveNode::CallbackAdd(KFCurveNodeCallback callback, void* userData)
{
    if (!mCallbacks)
        mCallbacks = new (VykMalloc(sizeof(KFCurveNodeCallbackRecord))) KFCurveNodeCallbackRecord();
    // The callback and its user data share an index in two parallel arrays, so both must be
    // changed together. A pair added twice is called twice.
    mCallbacks->callbacks.Add(callback);
    mCallbacks->userData.Add(userData);
}

void KFCurveNode::CallbackRemove(KFCurveNodeCallback callback, void* userData)
{
    if (!mCallbacks)
        return;
    // Removes at most one matching pair per call, the one added last.
    for (int i = mCallbacks->callbacks.GetCount() - 1; i >= 0; --i) {
        if (mCallbacks->callbacks[i] == callback && mCallbacks->userData[i] == userData) {
            mCallbacks->callbacks.RemoveAt(i);
            mCallbacks->userData.RemoveAt(i);
            return;
        }
    }
    if (mCallbacks->callbacks.GetCount() == 0) {
        mCallbacks->~KFCurveNodeCallbackRecord();
        VykFree(mCallbacks);
        mCallbacks = nullptr;
    }
}

// Changes are gathered in the record even while callbacks are disabled, and CallbackEnable
// delivers them later. A node without a record does not raise its change count either.
void KFCurveNode::CallbackNotify(int32_t mask)
{
    if (!mCallbacks)
        return;
    mCallbacks->mask |= mask;
    ++mCallbacks->pending;
    ++mChangeCount;
    if (!mCallbacks->enabled)
        return;
    // Going backwards lets a callback remove itself without shifting the ones still to be called.
    // The mask is cleared only after the loop, so each callback can read what changed.
    for (int i = mCallbacks->callbacks.GetCount() - 1; i >= 0; --i)
        mCallbacks->callbacks[i](this, mCallbacks, mCallbacks->userData[i]);
    CallbackClearPending();
}

bool KFCurveNode::CallbackEnable(bool enable)
{
    if (!mCallbacks || mCallbacks->enabled == enable)
        return true;
    // Changes held back are delivered as one call per callback with the combined mask: three
    // changes while disabled give one call, not three. The enabled flag is set afterwards, so a
    // change made inside a callback does not start a nested round.
    if (enable && mCallbacks->pending > 0) {
        for (int i = 0; i < mCallbacks->callbacks.GetCount(); ++i)
            mCallbacks->callbacks[i](this, mCallbacks, mCallbacks->userData[i]);
        CallbackClearPending();
    }
    mCallbacks->enabled = enable;
    return true;
}

void KFCurveNode::CallbackClearPending()
{
    if (!mCallbacks)
        return;
    mCallbacks->mask = 0;
    mCallbacks->pending = 0;
    mCallbacks->reserved = 0;
}
