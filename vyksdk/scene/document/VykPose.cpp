/*
 * Keeps a list of entries, each pairing a node with a matrix and a local flag, and mirrors the
 * nodes as source connections of the "Nodes" property. The two sides are matched by position:
 * edits rebuild the connections from the entries, and after a copy the entries take their nodes
 * back from the connections at the next use. Node look-ups go through an index that is rebuilt on
 * demand, so code that reorders, removes or retargets entries must mark it invalid. The static
 * look-ups at the end gather the poses of a scene or manager that hold a node.
 */
#include "vyksdk/scene/document/VykPose.h"

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/scene/nodes/VykAttributeProperties.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <cstring>

VYK_OBJECT_IMPLEMENT(VykPose)

namespace vyk_pose_detail {

// Returned for entries that do not exist; function-local, and only read
// (poses are made on every thread that works with a manager).
const VykMatrix& Identity()
{
    // Initialised once even when several threads arrive together, as the language guarantees for
    // function-local statics.
    static const VykMatrix identity;
    return identity;
}

const VykTablePropertyRow kNodesRow = {
    "Nodes", VykStandardDataType::Object, VykTableDefault::Object, {0, 0, 0}, eVykPropertyNotSavable, false, 0, 0,
    kVykNoEnumNames};

bool IsNodeRoot(const VykProperty& property)
{
    VykObject* owner = property.IsValid() ? property.GetOwner() : nullptr;
    return owner && owner->GetRootProperty() == property && owner->IsRuntime(VykNode::ClassId);
}

} // namespace vyk_pose_detail

VykPose::VykPose(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykPose::~VykPose() = default;

void VykPose::Construct(const VykObject* source)
{
    VykObject::Construct(source);
    mKind = kRestPose;
    mNodesOutOfDate = false;
    // An empty pose cannot hold a node twice; MakeNodesCurrent sets this flag when nodes are read
    // from connections.
    mMayRepeatNodes = false;
}

void VykPose::DefineProperties(bool forceSet)
{
    VykObject::DefineProperties(forceSet);
    Nodes = VykDefineTableProperty(this, vyk_pose_detail::kNodesRow, forceSet);
}

void VykPose::FreeInfos()
{
    for (int i = 0; i < mPoseInfos.GetCount(); ++i) {
        // Entries are built by placement new on VykMalloc memory, so the destructor is run by hand
        // and the block goes back through VykFree; a plain delete would not match.
        mPoseInfos[i]->~VykPoseInfo();
        VykFree(mPoseInfos[i]);
    }
    mPoseInfos.Clear();
    mNodeIndex.Clear();
    // An empty index describes an empty list correctly, so no rebuild is needed.
    mNodeIndexValid = true;
}

void VykPose::Destruct(bool recursive)
{
    FreeInfos();
    VykObject::Destruct(recursive);
}

const char* VykPose::GetTypeName() const { return mKind == kRestPose ? "RestPose" : "BindPose"; }

// ---- Entries

void VykPose::MakeNodesCurrent() const
{
    // Gives the n-th entry the n-th node among the sources of "Nodes", passing over sources that
    // are not nodes. Three entries with the sources A, a non-node and B receive A, B and null.
    // Methods that edit the list call this first, since ReconnectNodes would otherwise rebuild the
    // connections from entries whose nodes were not read yet.
    if (!mNodesOutOfDate)
        return;
    int next = 0;
    const int sources = Nodes.IsValid() ? Nodes.GetSrcObjectCount() : 0;
    for (int i = 0; i < mPoseInfos.GetCount(); ++i) {
        VykNode* node = nullptr;
        while (!node && next < sources) {
            VykObject* source = Nodes.GetSrcObject(next++);
            if (source && source->IsRuntime(VykNode::ClassId))
                node = static_cast<VykNode*>(source);
        }
        mPoseInfos[i]->mNode = node;
    }
    mNodesOutOfDate = false;
    // Nothing above checks whether a node came up twice, so repeats are assumed possible until
    // ReplaceEntries counts them.
    mMayRepeatNodes = true;
    mNodeIndexValid = false;
}

const VykPoseNodeTable& VykPose::NodeIndex() const
{
    // Must come before the validity test, because it may itself invalidate the index.
    MakeNodesCurrent();
    if (!mNodeIndexValid) {
        mNodeIndex.Clear();
        mNodeIndex.Reserve(mPoseInfos.GetCount());
        // The first entry of a node wins.
        for (int i = 0; i < mPoseInfos.GetCount(); ++i)
            mNodeIndex.Insert(mPoseInfos[i]->mNode, i);
        mNodeIndexValid = true;
    }
    return mNodeIndex;
}

int VykPose::Find(const VykNode* node) const
{
    // A null node is answered at once, so entries without a node are not found this way.
    return node ? NodeIndex().Find(node) : -1;
}

int VykPose::Find(const VykNameRecord& name, int compareMask) const
{
    MakeNodesCurrent();
    // Prefixes are stripped on both sides, so names that differ only in their prefix match.
    const VykString initial = VykStripNamePrefix(name.GetInitialName());
    const VykString current = VykStripNamePrefix(name.GetCurrentName());
    for (int i = 0; i < mPoseInfos.GetCount(); ++i) {
        const VykNode* node = mPoseInfos[i]->mNode;
        if (!node)
            continue;
        // Bit 1 of the mask compares initial names and bit 2 current names; with 3 either match is
        // enough. The earliest matching entry wins, and a mask with neither bit set finds nothing.
        if ((compareMask & 1) && VykStripNamePrefix(node->GetInitialName()) == initial)
            return i;
        if ((compareMask & 2) && VykStripNamePrefix(node->GetName()) == current)
            return i;
    }
    return -1;
}

bool VykPose::ContainsNodeWithMatrix(const VykNode* node, const VykMatrix& matrix, int* index) const
{
    const int found = Find(node);
    if (index)
        *index = found;
    // A node that is not held counts as no conflict, so true does not mean the node is present;
    // only the index, -1 here, tells the two cases apart.
    if (found < 0)
        return true;
    return mPoseInfos[found]->mMatrix.Compare(matrix, 1e-6) == 0;
}

bool VykPose::CheckNodeMatrix(const VykNode* node, const VykMatrix& matrix, int* index) const
{
    VykManager* manager = GetManager();
    // A bind pose must agree with the other bind poses in all scenes of the manager: one that
    // holds the node with a different matrix refuses it. A rest pose is checked against its own
    // entries only. On a refusal by another pose, index is left unwritten.
    if (IsBindPose() && manager) {
        for (int d = 0; d < manager->GetDocumentCount(); ++d) {
            const VykDocument* document = manager->GetDocument(d);
            if (!document || !document->IsRuntime(VykScene::ClassId))
                continue;
            const auto* scene = static_cast<const VykScene*>(document);
            for (int p = 0; p < scene->GetPoseCount(); ++p) {
                const VykPose* other = scene->GetPose(p);
                if (other && other != this && other->IsBindPose() && !other->ContainsNodeWithMatrix(node, matrix, nullptr))
                    return false;
            }
        }
    }
    return ContainsNodeWithMatrix(node, matrix, index);
}

int VykPose::Add(VykNode* node, const VykMatrix& matrix, bool localMatrix, bool multipleBindPose)
{
    if (!node)
        return -1;
    int index = -1;
    // Only the index matters here; a differing matrix is no reason to refuse.
    if (multipleBindPose)
        ContainsNodeWithMatrix(node, matrix, &index);
    else if (!CheckNodeMatrix(node, matrix, &index))
        return -1;
    // A node already held keeps its entry and its old matrix; the matrix passed in is not stored.
    if (index >= 0)
        return index;
    auto* info = new (VykMalloc(sizeof(VykPoseInfo))) VykPoseInfo();
    info->mMatrix = matrix;
    info->mMatrixIsLocal = localMatrix;
    info->mNode = node;
    if (Nodes.IsValid())
        Nodes.ConnectSrcObject(node);
    // The look-up above has already made the nodes current, so the entries and connections match
    // again once the node is connected.
    mNodesOutOfDate = false;
    index = mPoseInfos.Add(info);
    // The node was not in the index, so inserting it keeps a valid index valid and spares a full
    // rebuild when many nodes are added in turn.
    if (mNodeIndexValid)
        mNodeIndex.Insert(node, index);
    return index;
}

void VykPose::ReconnectNodes()
{
    if (!Nodes.IsValid())
        return;
    // All connections are dropped and made again in entry order, since MakeNodesCurrent relies on
    // that order. Entries without a node get no connection.
    Nodes.DisconnectAllSrcObject();
    for (int i = 0; i < mPoseInfos.GetCount(); ++i) {
        if (mPoseInfos[i]->mNode)
            Nodes.ConnectSrcObject(mPoseInfos[i]->mNode);
    }
}

void VykPose::Remove(int index)
{
    // Nodes are read before the entry goes, as positions would no longer match the connections
    // afterwards.
    MakeNodesCurrent();
    if (index < 0 || index >= mPoseInfos.GetCount())
        return;
    VykPoseInfo* info = mPoseInfos[index];
    mPoseInfos.RemoveAt(index);
    info->~VykPoseInfo();
    VykFree(info);
    mNodeIndexValid = false;
    ReconnectNodes();
}

void VykPose::ReplaceEntries(const VykArray<int>& positions, const VykArray<VykMatrix>& matrices)
{
    // Positions refer to the list as it stands before the call. Replaced entries move to the end
    // in reverse order: with A, B, C, D and positions 0 and 2, the result is B, D, C, A.
    MakeNodesCurrent();
    const int count = mPoseInfos.GetCount();
    // Per entry: replaced, and whether it is added again at the end.
    VykArray<bool> isReplaced;
    VykArray<bool> moves;
    isReplaced.Resize(count);
    moves.Resize(count);
    for (int i = 0; i < count; ++i) {
        isReplaced[i] = false;
        moves[i] = false;
    }
    bool any = false;
    // Surplus elements of the longer array are ignored. A position outside the list is skipped,
    // and for a repeated position the first matrix wins.
    for (int p = 0; p < positions.GetCount() && p < matrices.GetCount(); ++p) {
        const int index = positions[p];
        if (index < 0 || index >= count || isReplaced[index])
            continue;
        isReplaced[index] = true;
        any = true;
        mPoseInfos[index]->mMatrix = matrices[p];
        mPoseInfos[index]->mMatrixIsLocal = false;
        // A replaced entry without a node is not added again; it is freed below.
        moves[index] = mPoseInfos[index]->mNode != nullptr;
    }
    if (!any)
        return;
    // A node held by several entries: adding it again finds another entry of
    // it, so a replaced entry goes unless it is the node's first and every
    // other entry of the node was replaced (and so went) before it.
    if (mMayRepeatNodes) {
        const VykPoseNodeTable& firsts = NodeIndex();
        int withNode = 0;
        for (int i = 0; i < count; ++i)
            withNode += mPoseInfos[i]->mNode ? 1 : 0;
        // The index holds a node once, so fewer indexed nodes than entries with a node means a
        // repeat: A, B, A gives 2 against 3. Without repeats the flag is cleared, and later calls
        // skip this count.
        mMayRepeatNodes = firsts.GetCount() < withNode;
    }
    if (mMayRepeatNodes) {
        const VykPoseNodeTable& firsts = NodeIndex();
        VykArray<bool> keepsOther;
        keepsOther.Resize(count);
        for (int i = 0; i < count; ++i)
            keepsOther[i] = false;
        for (int i = 0; i < count; ++i) {
            // An entry without a node stands as its own first, so the repeat rules leave it alone.
            const int first = mPoseInfos[i]->mNode ? firsts.Find(mPoseInfos[i]->mNode) : i;
            // With A, B, A and only position 0 replaced, the untouched third entry keeps A, so the
            // first is dropped and B, A remain with the old matrix of the third. With 0 and 2 both
            // replaced, the third is dropped and the first moves to the end with its new matrix.
            if (first != i && !isReplaced[i])
                keepsOther[first] = true;
            if (first != i)
                moves[i] = false;
        }
        // Needs its own pass, because a first entry learns of an untouched repeat only when that
        // later entry is visited.
        for (int i = 0; i < count; ++i)
            moves[i] = moves[i] && !keepsOther[i];
    }
    // The untouched entries keep their order; the moved ones follow, last first.
    VykArray<VykPoseInfo*> reordered;
    reordered.Reserve(count);
    for (int i = 0; i < count; ++i) {
        if (!isReplaced[i])
            reordered.Add(mPoseInfos[i]);
    }
    // An entry is either carried over into the new list or freed here, so none is leaked or freed
    // twice.
    for (int i = count; i-- > 0;) {
        if (moves[i]) {
            reordered.Add(mPoseInfos[i]);
        } else if (isReplaced[i]) {
            mPoseInfos[i]->~VykPoseInfo();
            VykFree(mPoseInfos[i]);
        }
    }
    mPoseInfos = static_cast<VykArray<VykPoseInfo*>&&>(reordered);
    mNodeIndexValid = false;
    ReconnectNodes();
}

void VykPose::RemoveNode(const VykNode* node)
{
    MakeNodesCurrent();
    bool removed = false;
    // Walks backwards so that removing an entry does not shift those still to be visited; all
    // entries of the node go, not just the first.
    for (int i = mPoseInfos.GetCount() - 1; i >= 0; --i) {
        if (mPoseInfos[i]->mNode != node)
            continue;
        VykPoseInfo* info = mPoseInfos[i];
        mPoseInfos.RemoveAt(i);
        info->~VykPoseInfo();
        VykFree(info);
        removed = true;
    }
    // Without a removal the index and the connections still match the list, so the rebuild is
    // skipped.
    if (!removed)
        return;
    mNodeIndexValid = false;
    ReconnectNodes();
}

void VykPose::ReplaceNode(const VykNode* node, VykNode* replacement)
{
    MakeNodesCurrent();
    bool replaced = false;
    for (int i = 0; i < mPoseInfos.GetCount(); ++i) {
        if (mPoseInfos[i]->mNode == node) {
            // Only the node changes; the entry keeps its position, matrix and local flag.
            mPoseInfos[i]->mNode = replacement;
            replaced = true;
        }
    }
    if (!replaced)
        return;
    mNodeIndexValid = false;
    ReconnectNodes();
}

void VykPose::RemoveNodeEverywhere(const VykNode* node)
{
    if (!node)
        return;
    // Gathered first: removing an entry reconnects the pose's "Nodes".
    VykArray<VykPose*> poses;
    // Poses are found through the connections that leave the node's root property, so a pose need
    // not belong to a scene to be reached.
    const VykProperty root = node->GetRootProperty();
    for (int i = 0; i < root.GetDstCount(); ++i) {
        const VykProperty destination = root.GetDst(i);
        VykObject* owner = destination.GetOwner();
        // The destination must be the pose's own "Nodes" property, and a pose connected more than
        // once is gathered once.
        if (owner && owner->IsRuntime(VykPose::ClassId) && static_cast<VykPose*>(owner)->Nodes == destination
            && poses.Find(static_cast<VykPose*>(owner)) < 0)
            poses.Add(static_cast<VykPose*>(owner));
    }
    for (int i = 0; i < poses.GetCount(); ++i)
        poses[i]->RemoveNode(node);
}

VykNode* VykPose::GetNode(int index) const
{
    MakeNodesCurrent();
    return index >= 0 && index < mPoseInfos.GetCount() ? mPoseInfos[index]->mNode : nullptr;
}

const VykMatrix& VykPose::GetMatrix(int index) const
{
    MakeNodesCurrent();
    // The reference points into the entry and lasts only as long as that entry; an index out of
    // range yields the shared identity instead.
    return index >= 0 && index < mPoseInfos.GetCount() ? mPoseInfos[index]->mMatrix : vyk_pose_detail::Identity();
}

bool VykPose::IsLocalMatrix(int index) const
{
    MakeNodesCurrent();
    return index >= 0 && index < mPoseInfos.GetCount() && mPoseInfos[index]->mMatrixIsLocal;
}

bool VykPose::SetMatrix(int index, const VykMatrix& matrix)
{
    MakeNodesCurrent();
    if (index < 0 || index >= mPoseInfos.GetCount())
        return false;
    // The local flag stays as it was, and other bind poses are not consulted.
    mPoseInfos[index]->mMatrix = matrix;
    return true;
}

VykNameRecord VykPose::GetNodeName(int index) const
{
    VykNameRecord record;
    // An index out of range or an entry without a node gives a default-made record.
    const VykNode* node = GetNode(index);
    if (node)
        record = node->GetNameRecord();
    return record;
}

// ---- Copy

VykObject& VykPose::Copy(const VykObject& other)
{
    // Copying from itself or from an object of another class changes nothing.
    if (&other == this || !IsSameClassAs(&other))
        return *this;
    VykObject::Copy(other);
    const VykPose& source = static_cast<const VykPose&>(other);
    mKind = source.mKind == kBindPose ? kBindPose : kRestPose;
    // The source's entries are about to be read directly, so their nodes must be filled in first.
    source.MakeNodesCurrent();
    // Existing entries are not cleared; those of the source are added behind them, from this
    // position on.
    const int first = mPoseInfos.GetCount();
    for (int i = 0; i < source.mPoseInfos.GetCount(); ++i) {
        const VykPoseInfo* info = source.mPoseInfos[i];
        // Add passes over source entries without a node and leaves nodes this pose already holds
        // with their present matrix.
        Add(info->mNode, info->mMatrix, info->mMatrixIsLocal, true);
    }
    // The added entries drop their nodes, and the flag below makes the next use read the nodes of
    // all entries from the connections of "Nodes" as they then stand.
    for (int i = first; i < mPoseInfos.GetCount(); ++i)
        mPoseInfos[i]->mNode = nullptr;
    mNodesOutOfDate = true;
    mNodeIndexValid = false;
    return *this;
}

// ---- Look-ups

bool VykPose::GetPosesOfKind(const VykScene* scene, const VykNode* node, char kind, VykArray<VykPose*>& poses,
                             VykArray<int>& indices)
{
    if (!scene || !node)
        return false;
    bool found = false;
    for (int p = 0; p < scene->GetPoseCount(); ++p) {
        VykPose* pose = scene->GetPose(p);
        // A kind of 0 accepts poses of either kind.
        if (!pose || (kind && pose->mKind != kind))
            continue;
        const int index = pose->Find(node);
        if (index < 0)
            continue;
        // Results are appended without clearing the arrays, so matches from several scenes add up;
        // poses[i] and indices[i] belong together when both arrays start with equal length.
        poses.Add(pose);
        indices.Add(index);
        found = true;
    }
    return found;
}

bool VykPose::GetPosesOfKind(VykManager* manager, const VykNode* node, char kind, VykArray<VykPose*>& poses,
                             VykArray<int>& indices)
{
    if (!manager || !node)
        return false;
    bool found = false;
    for (int d = 0; d < manager->GetDocumentCount(); ++d) {
        const VykDocument* document = manager->GetDocument(d);
        // Documents that are not scenes are passed over. The |= still runs the search after an
        // earlier hit, so matches from the later scenes are gathered too.
        if (document && document->IsRuntime(VykScene::ClassId))
            found |= GetPosesOfKind(static_cast<const VykScene*>(document), node, kind, poses, indices);
    }
    return found;
}

bool VykPose::GetPosesContaining(VykManager* manager, const VykNode* node, VykArray<VykPose*>& poses,
                                 VykArray<int>& indices)
{
    return GetPosesOfKind(manager, node, 0, poses, indices);
}

bool VykPose::GetPosesContaining(const VykScene* scene, const VykNode* node, VykArray<VykPose*>& poses,
                                 VykArray<int>& indices)
{
    return GetPosesOfKind(scene, node, 0, poses, indices);
}

bool VykPose::GetBindPoseContaining(VykManager* manager, const VykNode* node, VykArray<VykPose*>& poses,
                                    VykArray<int>& indices)
{
    return GetPosesOfKind(manager, node, kBindPose, poses, indices);
}

bool VykPose::GetBindPoseContaining(const VykScene* scene, const VykNode* node, VykArray<VykPose*>& poses,
                                    VykArray<int>& indices)
{
    return GetPosesOfKind(scene, node, kBindPose, poses, indices);
}

bool VykPose::GetRestPoseContaining(VykManager* manager, const VykNode* node, VykArray<VykPose*>& poses,
                                    VykArray<int>& indices)
{
    return GetPosesOfKind(manager, node, kRestPose, poses, indices);
}

bool VykPose::GetRestPoseContaining(const VykScene* scene, const VykNode* node, VykArray<VykPose*>& poses,
                                    VykArray<int>& indices)
{
    return GetPosesOfKind(scene, node, kRestPose, poses, indices);
}
