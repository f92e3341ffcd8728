/*
 * Forwards each call to the KF curve node behind the handle once the pointers it needs have been
 * checked, so a chain of lookups that fails midway ends in an empty handle rather than a null
 * dereference. Lookups wrap the node they find in a new handle and create nothing. For time warps,
 * CreateTimeWarp builds a warp node over an existing curve, and AssignTimeWarp later finds the
 * matching id in the scene and attaches the warp registered under it.
 */
#include "vyksdk/scene/animation/bridge/KFCurveNodeHandle.h"

#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNode.h"
#include "vyksdk/scene/animation/KFCurveTimeWarps.h"
#include "vyksdk/scene/animation/VykAnimCurveKFCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/document/VykTimeWarpSet.h"
#include "vyksdk/kernel/VykCriteria.h"

const char* KFCurveNodeHandle::GetUserName() const { return mNode ? mNode->GetUserName() : nullptr; }

KFCurveNodeHandle KFCurveNodeHandle::GetTimeWarp() const
{
    return KFCurveNodeHandle(mNode ? mNode->GetTimeWarp() : nullptr);
}

KFCurveNodeHandle KFCurveNodeHandle::GetLayerNode(int32_t id) const
{
    return KFCurveNodeHandle(mNode ? mNode->GetLayerNode(id) : nullptr);
}

int KFCurveNodeHandle::GetChildCount() const { return mNode ? mNode->GetCount() : 0; }

KFCurveNodeHandle KFCurveNodeHandle::GetChild(int32_t index) const
{
    // The unsigned cast lets one comparison reject both ends: -1 becomes 4294967295, and with 3
    // children index 3 fails as well.
    if (!mNode || uint32_t(index) >= uint32_t(mNode->GetCount()))
        return KFCurveNodeHandle();
    return KFCurveNodeHandle(mNode->Get(index));
}

KFCurve* KFCurveNodeHandle::GetCurve(int32_t index) const
{
    // Must be tested before GetChild, which would turn -1 into an empty handle.
    if (index == -1)
        return mNode ? mNode->GetCurve() : nullptr;
    const KFCurveNodeHandle child = GetChild(index);
    return child.mNode ? child.mNode->GetCurve() : nullptr;
}

void KFCurveNodeHandle::SetCurve(KFCurve* curve, int32_t index)
{
    // An empty handle and an index past the count both leave node null here, so the single test
    // below covers them.
    KFCurveNode* node = index == -1 ? mNode : GetChild(index).mNode;
    if (node)
        node->SetCurve(curve, false);
}

KFCurveNodeHandle KFCurveNodeHandle::FindRecursive(const char* name) const
{
    return KFCurveNodeHandle(mNode && name ? mNode->FindRecursive(name) : nullptr);
}

KFCurveNodeHandle KFCurveNodeHandle::Create(const char* name)
{
    return KFCurveNodeHandle(KFCurveNode::Create(name, nullptr, 0, 0));
}

KFCurveNodeHandle KFCurveNodeHandle::RetrieveNew(VykFieldIO* io)
{
    return KFCurveNodeHandle(io ? KFCurveNode::RetrieveNew(*io, false, false) : nullptr);
}

KFCurveNodeHandle KFCurveNodeHandle::RetrieveChannel(VykFieldIO* io, const KFCurveNodeHandle& parent, bool defaultOnly)
{
    return KFCurveNodeHandle(io ? KFCurveNode::RetrieveChannel(*io, parent.mNode, defaultOnly, true, false) : nullptr);
}

void KFCurveNodeHandle::RetrieveBody(VykFieldIO* io)
{
    if (mNode && io)
        mNode->RetrieveBody(*io, false, false, false);
}

bool KFCurveNodeHandle::Store(VykFieldIO* io) const
{
    return mNode && io && mNode->Store(*io, false, true, true, "Channel", true, 4005);
}

KFCurveNodeHandle KFCurveNodeHandle::CreateTimeWarp(VykObject* curveObject, const char* name)
{
    // The class check is what makes the downcast below valid.
    if (!curveObject || !curveObject->IsRuntime(VykAnimCurveKFCurve::ClassId))
        return KFCurveNodeHandle();
    auto* curve = static_cast<VykAnimCurveKFCurve*>(curveObject);
    const char* objectName = curve->GetName();
    // The object's own name wins: "A" with name "B" gives "A", an empty object name gives "B", and
    // with neither the node is named "".
    const char* warpName = objectName && *objectName ? objectName : (name ? name : "");
    KFCurveNode* node = KFCurveNode::CreateByTypeName("", warpName, "TimeWarp", 0, 0);
    if (!node)
        return KFCurveNodeHandle();
    node->SetCurve(curve->GetKFCurve(), false);
    node->AddReference();
    return KFCurveNodeHandle(node);
}

KFCurveNodeHandle KFCurveNodeHandle::FromCurveNode(VykAnimCurveNode* node)
{
    return KFCurveNodeHandle(node ? node->GetKFCurveNode() : nullptr);
}

void KFCurveNodeHandle::ReleaseCurveNode(VykAnimCurveNode* node)
{
    if (node)
        node->ReleaseKFCurveNode();
}

void KFCurveNodeHandle::Destroy()
{
    if (!mNode)
        return;
    // Detaching has to come before the node is destroyed, because the node would take its curve
    // with it. A leaf from CreateTimeWarp only borrows the engine of an animation curve object,
    // which goes on using it.
    if (mNode->GetCount() == 0)
        mNode->SetCurve(nullptr, false);
    KFCurveNode::Destroy(mNode);
    // Only this handle is emptied; copies of it still point at the destroyed node and must not be
    // used.
    mNode = nullptr;
}

void KFCurveNodeHandle::SetTimeWarpSet(VykTimeWarpSet* set) { KFCurveSetTimeWarpSet(set); }

// Goes from the curve node to its layer, then to the stack, whose name selects the scene's warp
// set. The id found there for the curve's engine is then looked up in warps, so the two sets are
// linked by id alone.
void KFCurveNodeHandle::AssignTimeWarp(VykAnimCurveNode* curveNode, const KFCurveNodeHandle& handle,
                                       VykTimeWarpSet* warps)
{
    if (!curveNode || !handle.mNode)
        return;
    VykAnimCurve* curve = curveNode->GetCurve(0, 0);
    VykScene* scene = curve ? curve->GetScene() : nullptr;
    auto* layer = static_cast<VykAnimLayer*>(
        curveNode->GetRootProperty().GetDstObjectByCriteria(VykCriteria::ObjectType(VykAnimLayer::ClassId), 0));
    auto* stack = layer ? static_cast<VykAnimStack*>(layer->GetRootProperty().GetDstObjectByCriteria(
                              VykCriteria::ObjectType(VykAnimStack::ClassId), 0))
                        : nullptr;
    // A non-null scene also proves curve non-null, which the engine lookup below relies on.
    if (!scene || !stack)
        return;
    VykTimeWarpSet* table = scene->FindTimeWarpSet(stack->GetName());
    if (!table)
        return;
    // The scene's set holds the warp nodes of the take; the entry sought is
    // the one over the curve's engine.
    const KFCurve* engine = curve->GetKFCurve();
    for (int i = 0; i < table->GetWarpCount(); ++i) {
        // Reset for each entry, so an id from an earlier one cannot carry over.
        int32_t id = -1;
        KFCurveNode* entry = table->GetWarpAt(i, &id);
        // Engines are matched by address: a copy with identical keys does not count.
        if (!entry || entry->GetCurve() != engine)
            continue;
        // An entry with id 2 gives the node warps->GetWarp(2). A null warps passes null to
        // SetTimeWarp, while a negative id leaves the node's warp as it was.
        if (id >= 0)
            handle.mNode->SetTimeWarp(warps ? warps->GetWarp(id) : nullptr);
        // The first entry over the engine ends the search, even when its id was negative.
        return;
    }
}
