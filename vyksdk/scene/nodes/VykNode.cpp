/*
 * Implements the scene node, whose parent, children, materials and attributes are all connections
 * of its root property, told apart by class. Transform input is kept both in properties and in
 * pivot and limit records, and separate methods carry values from one side to the other.
 * Evaluation is left to the scene's evaluator, or to the manager's default one; changes that
 * affect a transform call InvalidateEvaluation so that no old state is reused. Seldom used data
 * sits in a record made on first need, so code that reads it must cope with its absence.
 */
#include "vyksdk/scene/nodes/VykNode.h"

#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimEvaluator.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykLine.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykNurbs.h"
#include "vyksdk/scene/geometry/VykNurbsCurve.h"
#include "vyksdk/scene/geometry/VykNurbsSurface.h"
#include "vyksdk/scene/geometry/VykPatch.h"
#include "vyksdk/scene/geometry/VykSubDiv.h"
#include "vyksdk/scene/geometry/VykTrimNurbsSurface.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/nodes/VykCachedEffect.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykCameraStereo.h"
#include "vyksdk/scene/nodes/VykCameraSwitcher.h"
#include "vyksdk/scene/nodes/VykCharacter.h"
#include "vyksdk/scene/nodes/VykDeformedGeometryEvaluator.h"
#include "vyksdk/scene/nodes/VykLODGroup.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykMarker.h"
#include "vyksdk/scene/nodes/VykNull.h"
#include "vyksdk/scene/nodes/VykOpticalReference.h"
#include "vyksdk/kernel/VykRootObjects.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykConcurrentReads.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykGraphStamp.h"
#include "vyksdk/kernel/VykKernelRoles.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/foundation/VykTransformConstants.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <typeinfo>
#include <cstdint>
#include <cstring>
#include <new>
#include <unordered_set>
#include <vector>

VYK_OBJECT_IMPLEMENT(VykNode)

namespace vyk_node_detail {

// The codes match those that the typed getters at the end pass to GeometryOfType, for example 4
// for a mesh and 21 for a line. GetGeometry returns null for a code that is not listed here, so a
// new geometry kind must be added to this list too.
bool IsGeometryKind(int type)
{
    switch (type) {
    case 4: case 5: case 6: case 13: case 14: case 15: case 16: case 19: case 21:
        return true;
    default:
        return false;
    }
}

// False for a null object and for an invalid class id, so callers can test an object and then cast
// it without a null check of their own.
bool IsA(const VykObject* object, const VykClassId& classId)
{
    return object && classId.IsValid() && object->GetClassId().Is(classId);
}

// Shared by the methods that add, count, fetch and clear materials, so that an index means the
// same position in all of them.
VykCriteria MaterialCriteria() { return VykCriteria::ObjectType(VykSurfaceMaterial::ClassId); }

// Whether a node holds the object: the first VykNode destination of its root.
bool HeldByANode(const VykObject* object)
{
    return VykRootObjectAt(object, VykRootSide::Destinations, VykNode::ClassId, 0) != nullptr;
}

// What the evaluation entry points return for a node without an evaluator.
const VykVector4 kZero(0.0, 0.0, 0.0, 0.0);
// Both constants are handed out by reference, so they have to be objects that outlive the call and
// not temporaries.
const VykVector4 kUnitScaling(1.0, 1.0, 1.0, 0.0);

// Whether every bit of the vector is clear (a negative zero is not).
bool IsZeroBits(const VykVector4& value)
{
    // Compares bytes because -0.0 == 0.0 holds: with a plain comparison a -0.0 would count as
    // zero, no record would be made for it and the node would read back +0.0.
    const VykVector4 zero;
    return std::memcmp(&value, &zero, sizeof zero) == 0;
}

} // namespace vyk_node_detail

VykNode::VykNode(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

// The names go first, since FreeChildNames reaches them through mRare and the array holds only raw
// pointers, which deleting the record would not free.
VykNode::~VykNode()
{
    FreeChildNames();
    delete mRare;
}

// Makes the record on first use and keeps it until the node's destructor. It is meant for code
// that is about to store something; a mere read should test mRare instead, so that plain nodes
// stay without a record.
VykNode::Rare& VykNode::UseRare()
{
    if (!mRare)
        mRare = new Rare();
    return *mRare;
}

void VykNode::FreeChildNames()
{
    if (!mRare)
        return;
    VykArray<VykString*>& names = mRare->childNames;
    for (int i = 0; i < names.GetCount(); ++i) {
        // AddChildName builds each string by placement new in a block from VykMalloc. The
        // destructor is therefore called by hand and the block goes back through VykFree; a plain
        // delete would pair the wrong allocator with it.
        names[i]->~VykString();
        VykFree(names[i]);
    }
    // Destruct and the destructor both come through here, and the emptied array leaves the second
    // call nothing to free twice.
    names.Clear();
}

void VykNode::SetPostTargetRotation(const VykVector4& rotation)
{
    // Zero (every bit clear) is what a node without the record reads.
    if (mRare || !vyk_node_detail::IsZeroBits(rotation))
        UseRare().postTargetRotation = rotation;
}

void VykNode::SetTargetUpVectorRotation(const VykVector4& rotation)
{
    // Same rule as for the post-target rotation. Once the record exists even a zero is written,
    // because it may have to replace an earlier value.
    if (mRare || !vyk_node_detail::IsZeroBits(rotation))
        UseRare().upTargetRotation = rotation;
}

// ---- Object slots

void VykNode::Construct(const VykObject* source)
{
    VykObject::Construct(source);
    cullingMode = 0;
    legacyModelVersion = false;
    mShadingMode = 0;
    if (!source) {
        mPivots.ResetPivots();
        // 1.0 is the row's default: a node reading it from its class page
        // would store nothing, and no one hears a node under construction.
        VykProperty visibility = mProperties[VykNodeProperty::Visibility];
        if (visibility.IsValid() && !mProperties.InheritsRowDefault(VykNodeProperty::Visibility))
            visibility.Set(1.0);
    }
    // Replaces the 0 set above, so a constructed node starts at 3 with or without a source, while
    // the steps in between see 0.
    mShadingMode = 3;
}

void VykNode::DefineProperties(bool forceSet)
{
    mProperties.Define(this, forceSet);
}

namespace vyk_node_destruct_detail {

// The node destructions nested on this thread. A recursive destruction
// destroys each child node inside its parent's, a stack frame set per level:
// past this depth, a node first destroys the nodes below it from the bottom
// up, so that a chain of any depth ends.
thread_local int tNestedDestructs = 0;
constexpr int kNestedDestructLimit = 256;

// Destroys every node below the node that is not being destroyed already,
// each after the nodes below it, reading the children again after each
// destruction.
void DestroyNodesBelowBottomUp(VykNode* node)
{
    auto liveChild = [](VykNode* parent) -> VykNode* {
        const int count = parent->GetChildCount();
        for (int i = 0; i < count; ++i) {
            VykNode* child = parent->GetChild(i);
            // A child whose destruction is under way may still be connected. Without this test it
            // could be put on the path and destroyed a second time.
            if (child && !child->IsBeingDestroyed())
                return child;
        }
        return nullptr;
    };
    VykArray<VykNode*> path;
    path.Add(node);
    // The path leads from the start node down to the current one, and a node leaves it only when
    // no live child remains. For A over B over C, started at A, C is destroyed first and then B; A
    // is popped last and left alone.
    while (path.GetCount() > 0) {
        VykNode* current = path[path.GetCount() - 1];
        if (VykNode* child = liveChild(current)) {
            path.Add(child);
            continue;
        }
        path.RemoveLast();
        // The start node is already inside its own Destruct, so it must not be destroyed again
        // here. The others have no live child left by now, so their recursive destruction has
        // nothing further to descend into.
        if (current != node)
            current->Destroy(true);
    }
}

// Counts a node destruction for the length of a scope.
class NestedDestruct
{
public:
    NestedDestruct() { ++tNestedDestructs; }
    ~NestedDestruct() { --tNestedDestructs; }
    NestedDestruct(const NestedDestruct&) = delete;
    NestedDestruct& operator=(const NestedDestruct&) = delete;
};

} // namespace vyk_node_destruct_detail

void VykNode::Destruct(bool recursive)
{
    // Every character and control-set slot that holds this node lets it go;
    // the owners are alive, since a character's teardown removes its entries.
    if (mRare) {
        // Entries are not removed one by one, since that would shift the indices under the loop;
        // they are dropped together once each owner has been told.
        for (int i = 0; i < mRare->characterLinks.GetCount(); ++i) {
            const CharacterLink& link = mRare->characterLinks[i];
            link.owner->ReleaseNode(this, link.kind, link.index, link.aux);
        }
        mRare->characterLinks.Clear();
    }
    FreeChildNames();
    // Under fast destruction the scenes and poses may be gone already and
    // forget nothing.
    if (!VykIsFastDestroy()) {
        VykPose::RemoveNodeEverywhere(this);
        VykScene::ReleaseFixedMemberEverywhere(this);
    }
    using namespace vyk_node_destruct_detail;
    // The count does not include this destruction yet. The outermost node sees 0, so in a nested
    // chain the 257th node is the first to see 256 and to clear the nodes below it beforehand.
    if (recursive && !VykIsFastDestroy() && tNestedDestructs >= kNestedDestructLimit)
        DestroyNodesBelowBottomUp(this);
    // Lives until the function returns, so that child destructions started by the base call see a
    // count that is one higher.
    NestedDestruct nested;
    VykObject::Destruct(recursive);
}

VykObject& VykNode::Copy(const VykObject& other)
{
    // A source of another class changes nothing, and the returned reference gives the caller no
    // sign of it.
    if (!IsSameClassAs(&other))
        return *this;
    const VykNode& source = static_cast<const VykNode&>(other);
    // Goes through the setters so that a zero from the source does not create the record on a node
    // that has none.
    SetPostTargetRotation(source.GetPostTargetRotation());
    SetTargetUpVectorRotation(source.GetTargetUpVectorRotation());
    if (mProperties[VykNodeProperty::Visibility].IsValid())
        SetVisibility(source.GetVisibility());
    mShadingMode = source.mShadingMode;
    for (int set = 0; set < 2; ++set) {
        for (int i = 0; i < kVykPivotVectorCount; ++i) {
            const VykPivotVector which = static_cast<VykPivotVector>(i);
            mPivots.SetVector(set, which, source.mPivots.GetVector(set, which));
        }
        const int32_t mode = source.mPivots.GetQuaternionInterpolation(set);
        if (set == 0)
            mProperties.SetQuaternionInterpolation(mPivots, 0, mode);
        else
            mPivots.SetQuaternionInterpolation(set, mode);
    }
    // The transform has state of its own that the vector loop above does not reach, such as the
    // inherit type that SetInheritType stores there.
    mPivots.GetTransform() = source.mPivots.GetTransform();
    cullingMode = source.cullingMode;
    VykObject::Copy(other);
    // Comes last because the direct writes to mPivots notify no evaluator, and because a state
    // rebuilt halfway through the copy would mix old and new values.
    InvalidateEvaluation();
    return *this;
}

const char* VykNode::GetTypeName() const
{
    // Only the default attribute decides the name; further attributes on the node have no say.
    // GetTypeFlags follows the same rule.
    const VykNodeAttribute* attribute = GetNodeAttribute();
    return attribute ? attribute->GetTypeName() : "Null";
}

VykStringList VykNode::GetTypeFlags() const
{
    const VykNodeAttribute* attribute = GetNodeAttribute();
    if (attribute)
        return attribute->GetTypeFlags();
    VykStringList flags;
    flags.Add("Null");
    return flags;
}

bool VykNode::PropertyNotify(VykPropertyNotifyType type, VykProperty& property)
{
    // Runs before the base call, so that anything the base notifies and that evaluates the node
    // gets a state made from the new value.
    if (type == VykPropertyNotifyType::Set)
        InvalidateEvaluation();
    return VykObject::PropertyNotify(type, property);
}

bool VykNode::ConnectNotify(const VykConnectEvent& event)
{
    // A request or the notice before a change asks nothing of a node, nor of
    // the base, which accepts every request.
    if (event.phase != VykConnectPhase::Connected && event.phase != VykConnectPhase::Disconnected)
        return true;
    if (!VykObject::ConnectNotify(event))
        return false;
    // Only events with this node's root as the source go on, which means that this node itself is
    // being attached or detached. Children, attributes and materials connect the other way round,
    // with this root as the destination, and stop here.
    if (VykIsFastDestroy() || !event.src || !event.dst || *event.src != GetRootProperty())
        return true;
    // This node under another parent, or in or out of a scene: its subtree's
    // states were made for the old place. A scene that the node leaves is
    // told too, as it may meet the node again.
    // A node with no evaluated state has none to drop anywhere.
    if (!mTransformLent.load(std::memory_order_relaxed))
        return true;
    VykObject* holder = event.dst->GetOwner();
    if (vyk_node_detail::IsA(holder, VykNode::ClassId) && *event.dst == holder->GetRootProperty()) {
        InvalidateEvaluation();
    } else if (vyk_node_detail::IsA(holder, VykScene::ClassId) && *event.dst == holder->GetRootProperty()) {
        // Uses the scene named in the event instead of looking one up: after a disconnection
        // GetScene may no longer lead to the scene that was left, and its evaluator would go on
        // holding states of this node.
        if (VykAnimEvaluator* evaluator = static_cast<VykScene*>(holder)->GetAnimationEvaluator())
            evaluator->InvalidateNode(this);
    }
    return true;
}

VykScene* VykNode::SceneOfWrites()
{
    // Under fast destruction a scene may be gone without the graph moving on.
    if (VykIsFastDestroy())
        return GetScene();
    // The scene is worked out from connections only: it holds while the graph
    // stamp does, so the writes to one node in a row look it up once.
    const uint64_t stamp = VykGraphStamp::Get();
    // mScene is meaningful only while this stamp matches, and it may then be null for a node
    // outside a scene. Any change to the connections moves the stamp on and leads to a new lookup.
    if (mSceneStamp == stamp)
        return mScene;
    VykScene* scene = GetScene();
    // The scene and its stamp are two separate members, so they are not written while concurrent
    // reads are active, when another thread could be reading or writing them. The lookup is simply
    // repeated in that case.
    if (!VykConcurrentReads::Active()) {
        mScene = scene;
        mSceneStamp = stamp;
    }
    return scene;
}

void VykNode::InvalidateEvaluation()
{
    // Leaves before the scene lookup when no state of this node was ever lent out, which keeps
    // writes cheap while a node is being set up.
    if (!mTransformLent.load(std::memory_order_relaxed))
        return;
    VykScene* scene = SceneOfWrites();
    // A node outside a scene drops nothing here. PrepareEvaluation makes up for that by forcing a
    // new evaluation of the node and its ancestors.
    VykAnimEvaluator* evaluator = scene ? scene->GetAnimationEvaluator() : nullptr;
    if (evaluator)
        evaluator->InvalidateNode(this);
}

// ---- Hierarchy

// The first node destination of the root: the kernel reads a node's few
// destinations (its scene, its parent) as they stand, without building a
// criteria query for each call.
VykNode* VykNode::GetParent()
{
    return static_cast<VykNode*>(VykFirstDestinationOfClass(this, VykNode::ClassId));
}

const VykNode* VykNode::GetParent() const
{
    return static_cast<const VykNode*>(VykFirstDestinationOfClass(this, VykNode::ClassId));
}

namespace {

// Counts the nodes that IsAncestorOrSelf has walked on this thread. Nothing here sets it back to
// zero, so a measurement has to compare two readings taken on the same thread.
thread_local uint64_t tAncestryVisits = 0;

} // namespace

uint64_t VykNode::GetAncestryVisitCount()
{
    return tAncestryVisits;
}

// True when the given node is this one or lies anywhere above it. The argument must not be null,
// which AddChild checks first. With A over B, B.AddChild(A) asks B about A, meets A among the
// holders of B and refuses, so no loop is formed.
bool VykNode::IsAncestorOrSelf(const VykNode* node) const
{
    if (node == this)
        return true;
    // Only a node that holds child nodes can be above this one.
    if (!node->GetChild(0))
        return false;
    // Walks every node that holds this one (not only the first parent), so a
    // node connected under two nodes is still checked along both paths. Each
    // node is visited once: a loop made by direct connections ends the walk.
    std::vector<const VykNode*> pending{this};
    std::unordered_set<const VykNode*> visited;
    while (!pending.empty()) {
        const VykNode* current = pending.back();
        pending.pop_back();
        if (current == node)
            return true;
        // Skips a node that was already expanded, such as one reached again along a second path,
        // before its holders are queued a second time.
        if (!visited.insert(current).second)
            continue;
        ++tAncestryVisits;
        const int count = VykRootObjectCount(current, VykRootSide::Destinations, VykNode::ClassId);
        for (int i = 0; i < count; ++i) {
            const VykObject* holder = VykRootObjectAt(current, VykRootSide::Destinations, VykNode::ClassId, i);
            if (holder)
                pending.push_back(static_cast<const VykNode*>(holder));
        }
    }
    return false;
}

bool VykNode::AddChild(VykNode* node)
{
    if (!node)
        return false;
    if (IsAncestorOrSelf(node))
        return false;
    VykNode* parent = node->GetParent();
    // Only the first parent is left, so a node connected under two nodes stays below the other
    // one. If the connection that follows is refused, the node has already left this parent.
    if (parent)
        parent->GetRootProperty().DisconnectSrcObject(node);
    return GetRootProperty().ConnectSrcObject(node);
}

VykNode* VykNode::RemoveChild(VykNode* node)
{
    if (!node)
        return nullptr;
    // Cuts the connection and nothing more: the node is not destroyed. The same pointer comes back
    // whether or not it was a child, so the result does not prove that anything was removed.
    GetRootProperty().DisconnectSrcObject(node);
    return node;
}

int VykNode::GetChildCount(bool recursive) const
{
    const int count = VykRootObjectCount(this, VykRootSide::Sources, VykNode::ClassId);
    if (!recursive)
        return count;
    // Every node below, through an explicit list of the nodes still to count.
    int total = 0;
    // Each node taken from the list adds its direct children and queues them. For a root with two
    // children, one of which has three, the total is 2 + 3 = 5, and the root itself is not
    // counted. A node connected under two nodes of the subtree counts once for each.
    VykArray<const VykNode*> pending;
    pending.Add(this);
    while (pending.GetCount() > 0) {
        const VykNode* node = pending[pending.GetCount() - 1];
        pending.RemoveLast();
        const int children = node == this ? count : node->GetChildCount(false);
        total += children;
        for (int i = 0; i < children; ++i)
            pending.Add(node->GetChild(i));
    }
    return total;
}

VykNode* VykNode::GetChild(int index)
{
    return static_cast<VykNode*>(VykRootObjectAt(this, VykRootSide::Sources, VykNode::ClassId, index));
}

const VykNode* VykNode::GetChild(int index) const
{
    return static_cast<const VykNode*>(VykRootObjectAt(this, VykRootSide::Sources, VykNode::ClassId, index));
}

VykNode* VykNode::FindChild(const char* name, bool recursive, bool initialName)
{
    // Depth first, each child tested before its own children, with an
    // explicit list of the nodes being walked and the next child of each.
    struct Level
    {
        VykNode* node;
        int next;
    };
    // A null name is searched as an empty one, which matches a child whose own name is null or
    // empty. This node itself is never tested, only nodes below it.
    const char* wanted = name ? name : "";
    VykArray<Level> levels;
    levels.Add(Level{this, 0});
    while (levels.GetCount() > 0) {
        // This reference points into the array, and adding a level may move the array's storage,
        // so it must not be used after the Add at the end of the loop body.
        Level& level = levels[levels.GetCount() - 1];
        if (level.next >= level.node->GetChildCount(false)) {
            levels.RemoveLast();
            continue;
        }
        // The position moves on before the child is entered, so that the walk continues with the
        // next sibling when it returns to this level.
        VykNode* child = level.node->GetChild(level.next++);
        const char* childName = initialName ? child->GetInitialName() : child->GetName();
        if (std::strcmp(childName ? childName : "", wanted) == 0)
            return child;
        if (recursive)
            levels.Add(Level{child, 0});
    }
    return nullptr;
}

// ---- Targets

bool VykNode::SetObjectProperty(VykProperty property, VykNode* node)
{
    // The request comes before any change, so when it is refused the old target stays connected.
    if (!property.IsValid() || !property.NotifySetRequest())
        return false;
    // Clears the property first because GetObjectProperty reads source 0 only; an old target left
    // in place would hide the new one.
    property.DisconnectAllSrcObject();
    if (!property.ConnectSrcObject(node))
        return false;
    property.SetValueInheritType(0);
    return property.NotifySet();
}

VykNode* VykNode::GetObjectProperty(const VykProperty& property)
{
    if (!property.IsValid() || !property.NotifyGetRequest())
        return nullptr;
    VykObject* source = property.GetSrcObject(0);
    // An object of another class in the first place reads as no target at all; later sources are
    // not searched.
    return vyk_node_detail::IsA(source, VykNode::ClassId) ? static_cast<VykNode*>(source) : nullptr;
}

bool VykNode::SetTarget(VykNode* node)
{
    return SetObjectProperty(mProperties[VykNodeProperty::LookAtProperty], node);
}

bool VykNode::SetTargetUp(VykNode* node)
{
    return SetObjectProperty(mProperties[VykNodeProperty::UpVectorProperty], node);
}

VykNode* VykNode::GetTarget() const { return GetObjectProperty(mProperties[VykNodeProperty::LookAtProperty]); }
VykNode* VykNode::GetTargetUp() const { return GetObjectProperty(mProperties[VykNodeProperty::UpVectorProperty]); }

// ---- Display state

bool VykNode::SetVisibility(bool visible)
{
    VykProperty property = mProperties[VykNodeProperty::Visibility];
    if (!property.IsValid())
        return false;
    return property.Set(visible ? 1.0 : 0.0, true);
}

bool VykNode::GetVisibility() const
{
    const VykProperty& property = mProperties[VykNodeProperty::Visibility];
    if (!property.IsValid())
        return false;
    // The property is a number and may hold more than the 1.0 and 0.0 that SetVisibility writes:
    // 0.3 counts as visible. Only this node's own value is read, without asking its parents.
    return property.GetDouble() != 0.0;
}

void VykNode::SetInheritType(int32_t type)
{
    // The type is kept twice, in the property that GetInheritType reads and in the transform. The
    // two must be written together or they would disagree.
    mProperties[VykNodeProperty::InheritType].SetInt(type);
    mPivots.GetTransform().SetInheritType(type);
    InvalidateEvaluation();
}

VykLimits& VykNode::GetTranslationLimits()
{
    // The caller gets a writable reference, and the node does not hear what is later written
    // through it, so states are dropped on access. Fetch the limits again for each change: a
    // reference kept across an evaluation would alter them without dropping the new states. The
    // rotation and scaling versions work the same way.
    InvalidateEvaluation();
    return GetTransform().GetTranslationLimits();
}

VykLimits& VykNode::GetRotationLimits()
{
    InvalidateEvaluation();
    return GetTransform().GetRotationLimits();
}

VykLimits& VykNode::GetScalingLimits()
{
    InvalidateEvaluation();
    return GetTransform().GetScalingLimits();
}

void VykNode::GetInheritType(int32_t& type) const
{
    type = mProperties[VykNodeProperty::InheritType].GetInt();
}

// ---- Pivot sets

const VykNodePivots& VykNode::GetPivotSet(int set) { return mPivots.GetPivotSet(set); }

// The vector setters below all store through here, so that none of them can leave out the
// invalidation. Code that writes to mPivots directly, as Copy does, has to invalidate by itself.
void VykNode::StorePivotVector(int set, VykPivotVector which, const VykVector4& value)
{
    mPivots.SetVector(set, which, value);
    InvalidateEvaluation();
}

void VykNode::SetRotationOffset(int set, const VykVector4& value)
{
    StorePivotVector(set, VykPivotVector::RotationOffset, value);
}
// Returned by reference, as are the other offset, pivot and rotation vectors; a caller that needs
// the old value across a change must copy it. The geometric getters return by value.
const VykVector4& VykNode::GetRotationOffset(int set) const
{
    return mPivots.GetVectorReference(set, VykPivotVector::RotationOffset);
}
void VykNode::SetRotationPivot(int set, const VykVector4& value)
{
    StorePivotVector(set, VykPivotVector::RotationPivot, value);
}
const VykVector4& VykNode::GetRotationPivot(int set) const
{
    return mPivots.GetVectorReference(set, VykPivotVector::RotationPivot);
}
void VykNode::SetPreRotation(int set, const VykVector4& value)
{
    StorePivotVector(set, VykPivotVector::PreRotation, value);
}
const VykVector4& VykNode::GetPreRotation(int set) const
{
    return mPivots.GetVectorReference(set, VykPivotVector::PreRotation);
}
void VykNode::SetPostRotation(int set, const VykVector4& value)
{
    StorePivotVector(set, VykPivotVector::PostRotation, value);
}
const VykVector4& VykNode::GetPostRotation(int set) const
{
    return mPivots.GetVectorReference(set, VykPivotVector::PostRotation);
}
void VykNode::SetScalingOffset(int set, const VykVector4& value)
{
    StorePivotVector(set, VykPivotVector::ScalingOffset, value);
}
const VykVector4& VykNode::GetScalingOffset(int set) const
{
    return mPivots.GetVectorReference(set, VykPivotVector::ScalingOffset);
}
void VykNode::SetScalingPivot(int set, const VykVector4& value)
{
    StorePivotVector(set, VykPivotVector::ScalingPivot, value);
}
const VykVector4& VykNode::GetScalingPivot(int set) const
{
    return mPivots.GetVectorReference(set, VykPivotVector::ScalingPivot);
}
void VykNode::SetGeometricTranslation(int set, const VykVector4& value)
{
    StorePivotVector(set, VykPivotVector::GeometricTranslation, value);
}
VykVector4 VykNode::GetGeometricTranslation(int set) const
{
    return mPivots.GetVector(set, VykPivotVector::GeometricTranslation);
}
void VykNode::SetGeometricRotation(int set, const VykVector4& value)
{
    StorePivotVector(set, VykPivotVector::GeometricRotation, value);
}
VykVector4 VykNode::GetGeometricRotation(int set) const
{
    return mPivots.GetVector(set, VykPivotVector::GeometricRotation);
}
void VykNode::SetGeometricScaling(int set, const VykVector4& value)
{
    StorePivotVector(set, VykPivotVector::GeometricScaling, value);
}
VykVector4 VykNode::GetGeometricScaling(int set) const
{
    return mPivots.GetVector(set, VykPivotVector::GeometricScaling);
}

void VykNode::SetRotationOrder(int set, int32_t order)
{
    mPivots.SetRotationOrder(set, order);
    InvalidateEvaluation();
}
void VykNode::GetRotationOrder(int set, int32_t& order) const { order = mPivots.GetRotationOrder(set); }
void VykNode::SetRotationSpaceForLimitOnly(int set, bool value)
{
    mPivots.SetRotationSpaceForLimitOnly(set, value);
    InvalidateEvaluation();
}
bool VykNode::GetRotationSpaceForLimitOnly(int set) const { return mPivots.GetRotationSpaceForLimitOnly(set); }

void VykNode::SetQuaternionInterpolation(int set, int32_t mode)
{
    mProperties.SetQuaternionInterpolation(mPivots, set, mode);
}

int32_t VykNode::GetQuaternionInterpolation(int set) const { return mPivots.GetQuaternionInterpolation(set); }
void VykNode::SetPivotState(int set, int32_t state) { mPivots.SetPivotState(set, state); }
void VykNode::GetPivotState(int set, int32_t& state) const { state = mPivots.GetPivotState(set); }
void VykNode::SetRotationActive(bool active)
{
    mProperties.SetRotationActive(mPivots, active);
    InvalidateEvaluation();
}
// Sets the property without handing over the pivot record, unlike SetRotationActive, which passes
// mPivots along and drops evaluated states.
void VykNode::SetRotationActiveProperty(bool active) { mProperties.SetRotationActiveProperty(active); }
bool VykNode::GetRotationActive() const { return mProperties.GetRotationActive(); }
void VykNode::LoadPivotSet(int set)
{
    mPivots.LoadPivotSet(set);
    InvalidateEvaluation();
}

void VykNode::ResetPivots()
{
    mPivots.ResetPivots();
    InvalidateEvaluation();
}

void VykNode::SetRotationStiffness(const VykVector4& value)
{
    // From here to the preferred angle the values go through mProperties as triples, and the pivot
    // record takes no part.
    mProperties.SetTriple(VykNodeTriple::RotationStiffness, value);
}
VykVector4 VykNode::GetRotationStiffness() const { return mProperties.GetTriple(VykNodeTriple::RotationStiffness); }
void VykNode::SetMinDampRange(const VykVector4& value)
{
    mProperties.SetTriple(VykNodeTriple::MinDampRange, value);
}
VykVector4 VykNode::GetMinDampRange() const { return mProperties.GetTriple(VykNodeTriple::MinDampRange); }
void VykNode::SetMaxDampRange(const VykVector4& value)
{
    mProperties.SetTriple(VykNodeTriple::MaxDampRange, value);
}
VykVector4 VykNode::GetMaxDampRange() const { return mProperties.GetTriple(VykNodeTriple::MaxDampRange); }
void VykNode::SetMinDampStrength(const VykVector4& value)
{
    mProperties.SetTriple(VykNodeTriple::MinDampStrength, value);
}
VykVector4 VykNode::GetMinDampStrength() const { return mProperties.GetTriple(VykNodeTriple::MinDampStrength); }
void VykNode::SetMaxDampStrength(const VykVector4& value)
{
    mProperties.SetTriple(VykNodeTriple::MaxDampStrength, value);
}
VykVector4 VykNode::GetMaxDampStrength() const { return mProperties.GetTriple(VykNodeTriple::MaxDampStrength); }
void VykNode::SetPreferedAngle(const VykVector4& value)
{
    mProperties.SetTriple(VykNodeTriple::PreferedAngle, value);
}
VykVector4 VykNode::GetPreferedAngle() const { return mProperties.GetTriple(VykNodeTriple::PreferedAngle); }

// ---- Properties <-> records

void VykNode::UpdatePropertiesFromPivotsAndLimits()
{
    // The second argument tells whether the property writes can go unheard, that is, without a
    // subclass or an attached handler to notice them.
    mProperties.UpdatePropertiesFromPivotsAndLimits(mPivots, HeardByNoOne());
}

bool VykNode::IsNewNodeInSyncWithPivotsAndLimits()
{
    return HeardByNoOne() && mProperties.ClassSuppliesUpdatedDefaults();
}

bool VykNode::HeardByNoOne()
{
    // Asks for the exact type because a subclass can override PropertyNotify and so hear writes
    // without being in the handler list. One attached handler is also enough to make this false.
    return typeid(*this) == typeid(VykNode) && GetListeners().GetHandlerCount() == 0;
}

void VykNode::UpdatePivotsAndLimitsFromProperties()
{
    // The properties win here: pivots and limits are overwritten from them. The result is the
    // quaternion mode to pass on to the rotation curves.
    const int32_t mode = mProperties.UpdatePivotsAndLimitsFromProperties(mPivots);
    InvalidateEvaluation();
    // With 0 the curves are left as they are. The states are dropped before this return because
    // the pivots may have changed in either case.
    if (mode == 0)
        return;
    // The rotation curves follow the node's quaternion mode in every take.
    VykScene* scene = GetScene();
    VykAnimEvaluator* evaluator = GetAnimationEvaluator();
    if (!scene || !evaluator)
        return;
    const VykProperty& rotation = mProperties[VykNodeProperty::LclRotation];
    const VykCriteria stacks = VykCriteria::ObjectType(VykAnimStack::ClassId);
    const int count = scene->GetRootProperty().GetSrcObjectCountByCriteria(stacks);
    for (int i = 0; i < count; ++i) {
        VykAnimStack* stack =
            static_cast<VykAnimStack*>(scene->GetRootProperty().GetSrcObjectByCriteria(stacks, i));
        // Only the first layer of each stack is updated; rotation curves on further layers keep
        // their mode.
        VykAnimLayer* layer = stack ? stack->GetLayer(0) : nullptr;
        // Null when the layer has no curve node for the rotation. A mode that does not fit 16 bits
        // is sent as UINT16_MAX so that it is refused; a plain cast would turn 65537 into 1, which
        // would be accepted.
        VykAnimCurveNode* curveNode = layer ? evaluator->GetCurveNode(rotation, layer) : nullptr;
        // Modes outside 0 to 4 are refused by the curve node.
        if (curveNode)
            curveNode->SetQuaternionInterpolation(
                static_cast<uint16_t>(mode >= 0 && mode <= UINT16_MAX ? mode : UINT16_MAX));
    }
}

// ---- Evaluation

VykAnimEvaluator* VykNode::GetAnimationEvaluator() const
{
    // The scene's evaluator takes precedence over the manager's default one. The default comes as
    // a general object, so its class is checked before the cast, and the result is null when
    // neither can be used.
    VykScene* scene = GetScene();
    if (scene && scene->GetAnimationEvaluator())
        return scene->GetAnimationEvaluator();
    VykManager* manager = GetManager();
    VykObject* evaluator = manager ? manager->GetDefaultEvaluator() : nullptr;
    return vyk_node_detail::IsA(evaluator, VykAnimEvaluator::ClassId) ? static_cast<VykAnimEvaluator*>(evaluator)
                                                                       : nullptr;
}

// Chooses the evaluator for the Evaluate methods below. It may turn force on, so a caller has to
// pass that same variable to the evaluator afterwards and not the value it started with.
VykAnimEvaluator* VykNode::PrepareEvaluation(const VykTime& time, int pivotSet, bool applyTarget, bool& force)
{
    VykScene* scene = GetScene();
    if (scene && scene->GetAnimationEvaluator())
        return scene->GetAnimationEvaluator();
    VykAnimEvaluator* evaluator = GetAnimationEvaluator();
    if (!evaluator)
        return nullptr;
    // Property writes on nodes outside a scene do not reach the manager's
    // evaluator, so its cached states could be stale: the node and its
    // ancestors are evaluated afresh, the root first.
    VykArray<VykNode*> chain;
    // The object count bounds the walk, as a chain of distinct parents cannot be longer, so
    // parents connected in a loop still end it. The manager is not null at this point, because the
    // evaluator in use came from it.
    for (VykNode* node = GetParent(); node && chain.GetCount() <= GetManager()->GetObjectCount();
         node = node->GetParent())
        chain.Add(node);
    // The chain starts with the nearest parent, so it is read backwards. For Root over Arm over
    // this node it holds {Arm, Root}: Root is evaluated first, then Arm on top of it, and the
    // caller does this node last through force.
    for (int i = chain.GetCount() - 1; i >= 0; --i)
        evaluator->GetNodeState(chain[i], time, pivotSet, applyTarget, true);
    force = true;
    return evaluator;
}

const VykAffineMatrix& VykNode::EvaluateGlobalTransform(const VykTime& time, int pivotSet, bool applyTarget,
                                                        bool force)
{
    VykAnimEvaluator* evaluator = PrepareEvaluation(time, pivotSet, applyTarget, force);
    // Without an evaluator the answer is the identity; the node's static properties are not
    // consulted as a substitute.
    if (!evaluator)
        return VykAffineMatrixIdentity();
    return evaluator->GetNodeGlobalTransform(this, time, pivotSet, applyTarget, force);
}

const VykAffineMatrix& VykNode::EvaluateLocalTransform(const VykTime& time, int pivotSet, bool applyTarget,
                                                       bool force)
{
    VykAnimEvaluator* evaluator = PrepareEvaluation(time, pivotSet, applyTarget, force);
    if (!evaluator)
        return VykAffineMatrixIdentity();
    return evaluator->GetNodeLocalTransform(this, time, pivotSet, applyTarget, force);
}

const VykVector4& VykNode::EvaluateLocalTranslation(const VykTime& time, int pivotSet, bool applyTarget, bool force)
{
    VykAnimEvaluator* evaluator = PrepareEvaluation(time, pivotSet, applyTarget, force);
    if (!evaluator)
        return vyk_node_detail::kZero;
    return evaluator->GetNodeLocalTranslation(this, time, pivotSet, applyTarget, force);
}

const VykVector4& VykNode::EvaluateLocalRotation(const VykTime& time, int pivotSet, bool applyTarget, bool force)
{
    VykAnimEvaluator* evaluator = PrepareEvaluation(time, pivotSet, applyTarget, force);
    if (!evaluator)
        return vyk_node_detail::kZero;
    return evaluator->GetNodeLocalRotation(this, time, pivotSet, applyTarget, force);
}

const VykVector4& VykNode::EvaluateLocalScaling(const VykTime& time, int pivotSet, bool applyTarget, bool force)
{
    VykAnimEvaluator* evaluator = PrepareEvaluation(time, pivotSet, applyTarget, force);
    // The neutral scaling is 1 on each axis, so the fallback differs from the zero vector used for
    // translation and rotation.
    if (!evaluator)
        return vyk_node_detail::kUnitScaling;
    return evaluator->GetNodeLocalScaling(this, time, pivotSet, applyTarget, force);
}

namespace vyk_node_detail {

// The bounds of the mesh's points deformed at the time (targets first, then
// skins) when it has targets or skins and the time is finite. A NaN maximum
// and an axis no point reached become 0. True when skins moved the points.
bool DeformedBounds(VykNode* node, VykMesh* mesh, const VykTime& time, VykDouble3& low, VykDouble3& high)
{
    const int skins = mesh->GetDeformerCount(1);
    const int targets = mesh->GetShapeCount();
    if ((skins == 0 && targets == 0) || time == VykTime(VykTime::kInfinite))
        return false;
    VykDeformedGeometryEvaluator evaluator;
    if (!evaluator.Prepare(node, mesh))
        return false;
    const int count = mesh->GetControlPointsCount();
    VykArray<VykVector4> points;
    if (!points.Resize(count))
        return false;
    // The deformers move this copy in place, so the mesh keeps its own control points.
    std::copy(mesh->GetControlPoints(), mesh->GetControlPoints() + count, points.GetArray());
    bool deformed = false;
    if (targets > 0)
        deformed = evaluator.DeformByShapes(points.GetArray(), time);
    const bool skinned = skins > 0 && evaluator.DeformBySkins(points.GetArray(), time, nullptr, nullptr);
    if (!deformed && !skinned)
        return false;
    VykDouble3 lowest(DBL_MAX, DBL_MAX, DBL_MAX);
    VykDouble3 highest(-DBL_MAX, -DBL_MAX, -DBL_MAX);
    for (const VykVector4& p : points) {
        for (int axis = 0; axis < 3; ++axis) {
            // The argument order matters. std::min(a, b) gives b only when b < a, and a NaN makes
            // that comparison false, so the running bound survives. With the arguments swapped a
            // NaN would replace it; std::max below behaves alike.
            lowest[axis] = std::min(lowest[axis], p[axis]);
            highest[axis] = std::max(highest[axis], p[axis]);
        }
    }
    // NaN points widen nothing; an axis that no point reached (all NaN) is
    // 0 at both ends rather than an inverted box.
    for (int axis = 0; axis < 3; ++axis) {
        if (std::isnan(highest[axis]) || highest[axis] == -DBL_MAX)
            highest[axis] = 0.0;
        if (lowest[axis] == DBL_MAX)
            lowest[axis] = 0.0;
    }
    // Written only at the end, so the earlier returns leave the caller's undeformed box in place.
    // A mesh moved by shapes alone also gets new bounds here but returns false, which tells the
    // caller that the box still needs the node's transform.
    low = lowest;
    high = highest;
    return skinned;
}

} // namespace vyk_node_detail

bool VykNode::EvaluateBoundingBox(VykVector4& min, VykVector4& max, VykVector4& centre, const VykTime& time)
{
    constexpr double kHuge = DBL_MAX;
    centre = VykVector4(0.0, 0.0, 0.0, 0.0);
    // Starts as an inverted box so that the first corner replaces both ends. When no mesh with
    // points is found, the function returns false with min and max still inverted and centre at
    // zero.
    min = VykVector4(kHuge, kHuge, kHuge, 0.0);
    max = VykVector4(-kHuge, -kHuge, -kHuge, 0.0);
    const int count = GetNodeAttributeCount();
    bool found = false;
    bool haveWorld = false;
    VykAffineMatrix world;
    for (int i = 0; i < count; ++i) {
        VykNodeAttribute* attribute = GetNodeAttributeByIndex(i);
        if (GetAttributeTypeOf(attribute) != 4 || !vyk_node_detail::IsA(attribute, VykMesh::ClassId))
            continue;
        VykMesh* mesh = static_cast<VykMesh*>(attribute);
        if (mesh->GetControlPointsCount() <= 0)
            continue;
        // The node's transform is the same for each of its meshes, so it is evaluated once, and
        // not at all when no mesh has points.
        if (!haveWorld) {
            // The geometric offset acts first: scaling, rotation, translation.
            VykAffineMatrix geometric;
            geometric.SetTRS(GetGeometricTranslation(0), GetGeometricRotation(0), GetGeometricScaling(0));
            world = EvaluateGlobalTransform(time, 0, false, false) * geometric;
            haveWorld = true;
        }
        // Brings BBoxMin and BBoxMax up to date before they are read, so evaluating the box also
        // writes to the mesh.
        mesh->ComputeBBox();
        VykDouble3 low = mesh->BBoxMin.GetDouble3();
        VykDouble3 high = mesh->BBoxMax.GetDouble3();
        // Skinned bounds are already in scene space.
        const bool skinned = vyk_node_detail::DeformedBounds(this, mesh, time, low, high);
        // Bits 0, 1 and 2 of the number choose the high end on x, y and z: corner 5 is binary 101
        // and gives high x, low y and high z. All eight are needed, since after a rotation any of
        // them can become an extreme.
        for (int corner = 0; corner < 8; ++corner) {
            const VykVector4 point(corner & 1 ? high[0] : low[0], corner & 2 ? high[1] : low[1],
                                   corner & 4 ? high[2] : low[2], 1.0);
            const VykVector4 placed = skinned ? point : world.MultT(point);
            for (int axis = 0; axis < 3; ++axis) {
                min[axis] = std::min(min[axis], placed[axis]);
                max[axis] = std::max(max[axis], placed[axis]);
            }
        }
        found = true;
    }
    if (found) {
        // Includes the fourth component, which the loops above leave at 0 in min and max, so it
        // comes out as 0 in centre too.
        for (int axis = 0; axis < 4; ++axis)
            centre[axis] = (min[axis] + max[axis]) * 0.5;
    }
    return found;
}

// ---- Materials

int VykNode::AddMaterial(VykSurfaceMaterial* material)
{
    if (!material)
        return -1;
    // A material that is already on the node is not connected again; the call then just returns
    // its present index.
    if (!GetRootProperty().IsConnectedSrcObject(material) && !GetRootProperty().ConnectSrcObject(material))
        return -1;
    const VykCriteria materials = vyk_node_detail::MaterialCriteria();
    const int count = GetRootProperty().GetSrcObjectCountByCriteria(materials);
    // The index counts materials only, not every source of the root. The search starts at the end,
    // where a material connected a moment ago is normally found.
    for (int i = count - 1; i >= 0; --i) {
        if (GetRootProperty().GetSrcObjectByCriteria(materials, i) == material)
            return i;
    }
    return -1;
}

bool VykNode::RemoveMaterial(VykSurfaceMaterial* material)
{
    // Detaches the material without destroying it. The materials behind it move down by one, so
    // indices stored elsewhere, for example by a caller, no longer fit.
    return GetRootProperty().DisconnectSrcObject(material);
}

void VykNode::RemoveAllMaterials()
{
    GetRootProperty().DisconnectAllSrcObjectByCriteria(vyk_node_detail::MaterialCriteria());
}

int VykNode::GetMaterialCount() const
{
    return GetRootProperty().GetSrcObjectCountByCriteria(vyk_node_detail::MaterialCriteria());
}

VykSurfaceMaterial* VykNode::GetMaterial(int index) const
{
    return static_cast<VykSurfaceMaterial*>(
        GetRootProperty().GetSrcObjectByCriteria(vyk_node_detail::MaterialCriteria(), index));
}

int VykNode::GetMaterialIndex(const char* name) const
{
    // Null and empty names are treated as equal on both sides. When several materials share the
    // name, the lowest index is returned.
    const char* wanted = name ? name : "";
    const int count = GetMaterialCount();
    for (int i = 0; i < count; ++i) {
        const char* materialName = GetMaterial(i)->GetName();
        if (std::strcmp(materialName ? materialName : "", wanted) == 0)
            return i;
    }
    return -1;
}

// ---- Child names

int VykNode::AddChildName(const char* name)
{
    void* block = VykMalloc(sizeof(VykString));
    VykString* text = new (block) VykString(name);
    // Making the record or growing the array can throw, and until the pointer is stored nobody
    // else owns the string. It is undone here in the same two steps as in FreeChildNames, and the
    // exception goes on to the caller.
    try {
        return UseRare().childNames.Add(text);
    } catch (...) {
        text->~VykString();
        VykFree(block);
        throw;
    }
}

const char* VykNode::GetChildName(int index) const
{
    // This test has to come before mRare is followed: it relies on the count being 0 when there is
    // no record, so that no index gets through.
    if (index < 0 || index >= GetChildNameCount())
        return nullptr;
    // The text belongs to the node and lasts until FreeChildNames runs; the caller must neither
    // free it nor keep it beyond that.
    return *mRare->childNames[index];
}

VykNode* VykNode::CloneWithTargetsAndAttributes() const
{
    VykObject* object = Clone(0, nullptr, nullptr);
    // The clone's targets and attributes are themselves cloned below, so that a change to one of
    // them does not reach through to this node's own.
    if (!vyk_node_detail::IsA(object, VykNode::ClassId))
        return nullptr;
    VykNode* clone = static_cast<VykNode*>(object);
    const struct {
        VykNode* target;
        VykNodeProperty property;
    } targets[] = {{GetTarget(), VykNodeProperty::LookAtProperty},
                   {GetTargetUp(), VykNodeProperty::UpVectorProperty}};
    for (const auto& entry : targets) {
        if (!entry.target)
            continue;
        VykObject* targetClone = entry.target->Clone(0, nullptr, nullptr);
        if (vyk_node_detail::IsA(targetClone, VykNode::ClassId)) {
            SetObjectProperty(clone->mProperties[entry.property], static_cast<VykNode*>(targetClone));
        } else {
            // Without a usable clone the property is left empty, so that the new node does not end
            // up sharing this node's target. A clone of the wrong class has no place to go and is
            // destroyed.
            clone->mProperties[entry.property].DisconnectAllSrcObject();
            if (targetClone)
                targetClone->Destroy();
        }
    }
    // Runs in list order because the default index is a position in this list and should stand for
    // the same attribute on the clone.
    const int count = GetNodeAttributeCount();
    for (int i = 0; i < count; ++i) {
        VykObject* attributeClone = GetNodeAttributeByIndex(i)->Clone(0, nullptr, nullptr);
        if (vyk_node_detail::IsA(attributeClone, VykNodeAttribute::ClassId))
            clone->AddNodeAttribute(static_cast<VykNodeAttribute*>(attributeClone));
    }
    return clone;
}

// ---- Character-link register

int VykNode::AddCharacterLink(VykCharacter* owner, int32_t kind, int32_t index, int32_t aux)
{
    if (!owner)
        return -1;
    // Duplicates are not looked for: adding the same four values twice makes two entries, and each
    // needs a RemoveCharacterLink of its own.
    return UseRare().characterLinks.Add({owner, kind, index, aux});
}

int VykNode::FindCharacterLink(const VykCharacter* owner, int32_t kind, int32_t index, int32_t aux) const
{
    if (!owner)
        return -1;
    for (int i = 0; i < GetCharacterLinkCount(); ++i) {
        const CharacterLink& link = mRare->characterLinks[i];
        // All four values must match, and the first such entry wins. The loop follows mRare
        // without a test because the link count is taken to be 0 when there is no record.
        if (link.owner == owner && link.kind == kind && link.index == index && link.aux == aux)
            return i;
    }
    return -1;
}

int VykNode::RemoveCharacterLink(VykCharacter* owner, int32_t kind, int32_t index, int32_t aux)
{
    // The result is the position that the entry had, or -1 when there was none. Later entries move
    // down by one, so positions found earlier must be looked up again.
    const int found = FindCharacterLink(owner, kind, index, aux);
    if (found >= 0)
        mRare->characterLinks.RemoveAt(found);
    return found;
}

bool VykNode::GetCharacterLink(int i, VykCharacter** owner, int32_t* kind, int32_t* index, int32_t* aux) const
{
    // All four outputs are required, and they are left untouched when the result is false.
    if (i < 0 || i >= GetCharacterLinkCount() || !owner || !kind || !index || !aux)
        return false;
    const CharacterLink& link = mRare->characterLinks[i];
    *owner = link.owner;
    *kind = link.kind;
    *index = link.index;
    *aux = link.aux;
    return true;
}

// ---- Node attributes

int VykNode::GetAttributeTypeOf(const VykObject* attribute)
{
    // Null and objects of other classes give 0, a code that none of the typed getters asks for, so
    // callers may pass an attribute without checking it first.
    if (!vyk_node_detail::IsA(attribute, VykNodeAttribute::ClassId))
        return 0;
    return static_cast<const VykNodeAttribute*>(attribute)->GetAttributeType();
}

int VykNode::GetNodeAttributeCount() const
{
    return VykRootObjectCount(this, VykRootSide::Sources, VykNodeAttribute::ClassId);
}

VykNodeAttribute* VykNode::GetNodeAttributeByIndex(int index)
{
    return static_cast<VykNodeAttribute*>(
        VykRootObjectAt(this, VykRootSide::Sources, VykNodeAttribute::ClassId, index));
}

const VykNodeAttribute* VykNode::GetNodeAttributeByIndex(int index) const
{
    return static_cast<const VykNodeAttribute*>(
        VykRootObjectAt(this, VykRootSide::Sources, VykNodeAttribute::ClassId, index));
}

int VykNode::GetNodeAttributeIndex(const VykNodeAttribute* attribute, VykStatus* status) const
{
    // Cleared on entry so that an error left by an earlier call is not taken for the result of
    // this one.
    if (status)
        status->Clear();
    if (!attribute) {
        if (status)
            status->SetCode(VykStatus::InvalidParameter);
        return -1;
    }
    for (int i = GetNodeAttributeCount() - 1; i >= 0; --i) {
        if (GetNodeAttributeByIndex(i) == attribute)
            return i;
    }
    if (status)
        status->SetCodeMessage(VykStatus::UnknownError, "Cannot find node attribute");
    return -1;
}

int VykNode::GetDefaultNodeAttributeIndex() const
{
    return mProperties[VykNodeProperty::DefaultAttributeIndex].GetInt();
}

void VykNode::WriteDefaultIndex(int index)
{
    // Does no range check. The callers in this class first make sure that the index lies inside
    // the list; code from outside goes through SetDefaultNodeAttributeIndex.
    mProperties[VykNodeProperty::DefaultAttributeIndex].SetInt(index);
}

bool VykNode::SetDefaultNodeAttributeIndex(int index, VykStatus* status)
{
    if (status)
        status->Clear();
    if (index < 0 || index >= GetNodeAttributeCount()) {
        if (status)
            status->SetCode(VykStatus::IndexOutOfRange);
        return false;
    }
    WriteDefaultIndex(index);
    return true;
}

VykNodeAttribute* VykNode::GetNodeAttribute() { return GetNodeAttributeByIndex(GetDefaultNodeAttributeIndex()); }

const VykNodeAttribute* VykNode::GetNodeAttribute() const
{
    return GetNodeAttributeByIndex(GetDefaultNodeAttributeIndex());
}

// Leaves the given attribute as the only one, unless it is already attached, in which case only
// the default moves to it and null is returned. With {A, B, C}, default 1 and a new D, C and A are
// detached and destroyed if no other node holds them, B is returned for the caller to look after,
// and D gets index 0.
VykNodeAttribute* VykNode::SetNodeAttribute(VykNodeAttribute* attribute)
{
    VykProperty root = GetRootProperty();
    // Only an attached attribute has an index to look for.
    if (attribute && root.IsConnectedSrcObject(attribute)) {
        const int index = GetNodeAttributeIndex(attribute);
        if (index >= 0) {
            WriteDefaultIndex(index);
            return nullptr;
        }
    }
    // An empty list (a new node) has no default to keep.
    const int count = GetNodeAttributeCount();
    const int defaultIndex = count > 0 ? GetDefaultNodeAttributeIndex() : -1;
    VykNodeAttribute* kept = nullptr;
    // Goes backwards because each disconnection shortens the list: the positions still to come
    // stay valid, and i can be compared with the default index read beforehand.
    for (int i = count - 1; i >= 0; --i) {
        VykNodeAttribute* current = GetNodeAttributeByIndex(i);
        root.DisconnectSrcObject(current);
        if (i == defaultIndex) {
            kept = current;
            continue;
        }
        // An attribute that another node still holds is only detached.
        if (!vyk_node_detail::HeldByANode(current))
            current->Destroy(false);
    }
    // The list is empty by now, so the new attribute stands at 0. A null argument just leaves the
    // node without attributes.
    if (attribute && root.ConnectSrcObject(attribute))
        WriteDefaultIndex(0);
    return kept;
}

bool VykNode::AddNodeAttribute(VykNodeAttribute* attribute, VykStatus* status)
{
    // An attribute is in the list exactly when it is a source of the root.
    VykProperty root = GetRootProperty();
    if (!attribute || root.IsConnectedSrcObject(attribute))
        return false;
    if (!root.ConnectSrcObject(attribute))
        return false;
    // The list holds the attribute now, so index 0 is inside it.
    if (GetDefaultNodeAttributeIndex() < 0) {
        if (status)
            status->Clear();
        // A negative index stands for no default, so the first attribute added becomes it, while
        // later additions leave an existing default alone.
        WriteDefaultIndex(0);
    }
    return true;
}

VykNodeAttribute* VykNode::RemoveNodeAttribute(VykNodeAttribute* attribute)
{
    if (!attribute)
        return nullptr;
    return RemoveNodeAttributeByIndex(GetNodeAttributeIndex(attribute));
}

VykNodeAttribute* VykNode::RemoveNodeAttributeByIndex(int index)
{
    // RemoveNodeAttribute passes -1 on for an attribute that is not on this node; the lookup is
    // expected to give null for that, which ends the call.
    VykNodeAttribute* attribute = GetNodeAttributeByIndex(index);
    if (!attribute)
        return nullptr;
    GetRootProperty().DisconnectSrcObject(attribute);
    const int defaultIndex = GetDefaultNodeAttributeIndex();
    // Keeps the default on the same attribute when one before it goes: with default 2, removing
    // index 0 writes 1. Removing the default itself moves it to the one in front. With default 0
    // and index 0 removed, the shifted value is -1 and nothing is written, so the next attribute
    // takes over position 0.
    if (index <= defaultIndex) {
        const int shifted = defaultIndex - 1;
        if (shifted >= 0 && shifted < GetNodeAttributeCount())
            WriteDefaultIndex(shifted);
    }
    // Only detached, not destroyed; the caller decides what becomes of it.
    return attribute;
}

// ---- Typed getters

VykNodeAttribute* VykNode::DefaultOfType(int type) const
{
    // The const_cast lets one helper serve the const and non-const getters. Only the default
    // attribute is considered, in contrast to GeometryOfType.
    VykNodeAttribute* attribute = const_cast<VykNode*>(this)->GetNodeAttribute();
    return GetAttributeTypeOf(attribute) == type ? attribute : nullptr;
}

VykNodeAttribute* VykNode::GeometryOfType(int type)
{
    // A default attribute of the wanted type wins even when another one stands earlier in the
    // list. Otherwise the whole list is searched from the front and the first match is returned.
    VykNodeAttribute* geometry = GetGeometry();
    if (geometry && GetAttributeTypeOf(geometry) == type)
        return geometry;
    const int count = GetNodeAttributeCount();
    for (int i = 0; i < count; ++i) {
        VykNodeAttribute* attribute = GetNodeAttributeByIndex(i);
        if (GetAttributeTypeOf(attribute) == type)
            return attribute;
    }
    return nullptr;
}

namespace vyk_node_detail {

// The attribute as T when it is an instance of T, else null.
template <typename T>
T* As(VykObject* attribute)
{
    // The type code that selected the attribute does not prove its C++ class, so the cast rests on
    // the class id and gives null when the two disagree.
    return IsA(attribute, T::ClassId) ? static_cast<T*>(attribute) : nullptr;
}

} // namespace vyk_node_detail

// The getters from here to GetCachedEffect see the default attribute alone: a camera that is on
// the node but not its default gives null from GetCamera.
VykNull* VykNode::GetNull() { return vyk_node_detail::As<VykNull>(DefaultOfType(1)); }
VykMarker* VykNode::GetMarker() { return vyk_node_detail::As<VykMarker>(DefaultOfType(2)); }
VykSkeleton* VykNode::GetSkeleton() { return vyk_node_detail::As<VykSkeleton>(DefaultOfType(3)); }
VykCamera* VykNode::GetCamera() { return vyk_node_detail::As<VykCamera>(DefaultOfType(7)); }
const VykCamera* VykNode::GetCamera() const { return vyk_node_detail::As<VykCamera>(DefaultOfType(7)); }
VykCameraStereo* VykNode::GetCameraStereo() { return vyk_node_detail::As<VykCameraStereo>(DefaultOfType(8)); }
VykCameraSwitcher* VykNode::GetCameraSwitcher()
{
    return vyk_node_detail::As<VykCameraSwitcher>(DefaultOfType(9));
}
VykLight* VykNode::GetLight() { return vyk_node_detail::As<VykLight>(DefaultOfType(10)); }
const VykLight* VykNode::GetLight() const { return vyk_node_detail::As<VykLight>(DefaultOfType(10)); }
VykOpticalReference* VykNode::GetOpticalReference()
{
    return vyk_node_detail::As<VykOpticalReference>(DefaultOfType(11));
}
VykLODGroup* VykNode::GetLodGroup() { return vyk_node_detail::As<VykLODGroup>(DefaultOfType(18)); }
VykCachedEffect* VykNode::GetCachedEffect() { return vyk_node_detail::As<VykCachedEffect>(DefaultOfType(20)); }

VykGeometry* VykNode::GetGeometry()
{
    VykNodeAttribute* attribute = GetNodeAttribute();
    // Looks at the default attribute only, so this can be null on a node where GetMesh still finds
    // a mesh further down the list.
    if (!vyk_node_detail::IsGeometryKind(GetAttributeTypeOf(attribute)))
        return nullptr;
    return vyk_node_detail::As<VykGeometry>(attribute);
}

// From here on the getters search all attributes, so they find a geometry of their type even when
// the default is something else.
VykMesh* VykNode::GetMesh() { return vyk_node_detail::As<VykMesh>(GeometryOfType(4)); }
VykNurbs* VykNode::GetNurbs() { return vyk_node_detail::As<VykNurbs>(GeometryOfType(5)); }
VykPatch* VykNode::GetPatch() { return vyk_node_detail::As<VykPatch>(GeometryOfType(6)); }
VykNurbsCurve* VykNode::GetNurbsCurve() { return vyk_node_detail::As<VykNurbsCurve>(GeometryOfType(13)); }
VykTrimNurbsSurface* VykNode::GetTrimNurbsSurface()
{
    return vyk_node_detail::As<VykTrimNurbsSurface>(GeometryOfType(14));
}
VykNurbsSurface* VykNode::GetNurbsSurface() { return vyk_node_detail::As<VykNurbsSurface>(GeometryOfType(16)); }
VykSubDiv* VykNode::GetSubdiv() { return vyk_node_detail::As<VykSubDiv>(GeometryOfType(19)); }
VykLine* VykNode::GetLine() { return vyk_node_detail::As<VykLine>(GeometryOfType(21)); }
