// The node tree an ASF skeleton becomes: skeleton attributes, local values,
// rotation offsets and pre-rotations, rotation orders, limits and the curves
// an AMC file made.
#include "vyksdk/formats/motion/VykAsfSkeleton.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/animation/VykNodeTransform.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"
#include "vyksdk/scene/document/VykScene.h"

#include <cstdio>
#include <cstring>

namespace vyk_asf_nodes_detail {

// Each node gets a skeleton attribute of its own, which UpdateNodes and BuildBones later look for
// to accept a node as a bone.
VykNode* AsfCreateLimbNode(VykScene* scene, const char* name)
{
    // Made in the scene, so that the curves find their stack before the tree is attached.
    VykNode* node = VykNode::Create(static_cast<VykObject*>(scene), name);
    VykSkeleton* skeleton = VykSkeleton::Create(static_cast<VykObject*>(scene), "");
    skeleton->SetSkeletonType(VykSkeleton::eLimbNode);
    node->SetNodeAttribute(skeleton);
    return node;
}

// Hands the bone's three curves of one property to the node's curve node.
void AsfConnectCurves(VykProperty& property, VykAnimStack* stack, const VykVector4& values, VykAnimCurve** curves)
{
    // The first curve stands for the whole triple: when it is null, the other two are not looked
    // at.
    if (!curves[0])
        return;
    VykAnimCurveNode* curveNode = stack ? property.GetCurveNodeOfStack(stack, true) : property.GetCurveNode(true);
    if (!curveNode)
        return;
    for (int i = 0; i < 3; ++i) {
        curveNode->SetChannelValue(i, values[i]);
        // Disconnecting is what lets the loop end, and destroying the old curve keeps it from
        // lingering without a channel.
        while (VykAnimCurve* old = curveNode->GetCurve(i)) {
            curveNode->DisconnectCurveFromChannel(old, i);
            old->Destroy();
        }
        // A connected curve belongs to the scene from here on. Clearing the slot keeps Free and
        // DetachFromScene from destroying it, while a curve that failed to connect stays with the
        // bone.
        if (curves[i] && curveNode->ConnectCurveToChannel(curves[i], i))
            curves[i] = nullptr;
    }
}

// Takes the bone's limits by channel code and writes them in the order of codes, x, y, z. A bound
// that is not set is written as inactive with value 0.
void AsfLimitsFrom(VykLimits& record, const VykAsfLimit* limits, const VykAsfLimitFlags* flags, const int* codes)
{
    record.SetActive(true);
    record.SetMinActive(flags[codes[0]].minSet, flags[codes[1]].minSet, flags[codes[2]].minSet);
    record.SetMaxActive(flags[codes[0]].maxSet, flags[codes[1]].maxSet, flags[codes[2]].maxSet);
    VykVector4 min, max;
    for (int i = 0; i < 3; ++i) {
        min[i] = flags[codes[i]].minSet ? limits[codes[i]].min : 0.0;
        max[i] = flags[codes[i]].maxSet ? limits[codes[i]].max : 0.0;
    }
    record.SetMin(min);
    record.SetMax(max);
}

} // namespace vyk_asf_nodes_detail

// Builds the node for this bone and, recursively, its whole subtree, and returns it unattached for
// the caller to add to a parent. The flags baseT and baseR choose whether offsets and axes go into
// rotation offset and pre-rotation.
VykNode* VykAsfBone::CreateNodes(VykScene* inScene, const char* takeName, bool withLimits, bool baseT, bool baseR)
{
    using namespace vyk_asf_nodes_detail;
    // ApplyValuesAndCurves searches this scene for the take, so it must be set first.
    scene = inScene;
    VykNode* node = AsfCreateLimbNode(scene, name);
    ApplyValuesAndCurves(node, takeName);
    ApplyTransform(node, baseT, baseR);
    if (withLimits)
        ApplyLimits(node, baseT, baseR);
    for (int i = 0; i < children.GetCount(); ++i)
        node->AddChild(children[i]->CreateNodes(inScene, takeName, withLimits, baseT, baseR));
    // A bone's extent shows in the scene as the place of the node below it, so a leaf with a
    // length needs an extra end node to keep it.
    if (children.GetCount() == 0 && length > 0.0) {
        char endName[kNameSize + 8];
        std::snprintf(endName, sizeof(endName), "%s%s", name, "_End");
        VykNode* end = AsfCreateLimbNode(scene, endName);
        // The position is held in global axes; the inverse axis matrix brings it into this bone's
        // own frame, which is the end node's parent frame.
        const VykVector4 offset = inverseAxisMatrix.MultT(position);
        if (!baseT)
            end->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(offset[0], offset[1], offset[2]));
        else
            end->SetRotationOffset(0, VykVector4(offset[0], offset[1], offset[2], 0.0));
        node->AddChild(end);
    }
    return node;
}

// Merges the bone into an existing tree by looking for a direct child of parentNode with exactly
// this name, taking the first. A matched node receives new values and curves, but keeps its
// rotation order, offsets, pre-rotation and limits.
void VykAsfBone::UpdateNodes(VykScene* inScene, VykNode* parentNode, const char* takeName, bool withLimits,
                             bool baseT, bool baseR)
{
    if (!parentNode)
        return;
    VykNode* node = nullptr;
    for (int i = 0; i < parentNode->GetChildCount() && !node; ++i) {
        if (std::strcmp(parentNode->GetChild(i)->GetName(), name) == 0)
            node = parentNode->GetChild(i);
    }
    // A missing node, or a namesake without a skeleton attribute, leads to a new subtree, so no
    // descendants are matched below this point.
    if (!node || !node->GetSkeleton()) {
        parentNode->AddChild(CreateNodes(inScene, takeName, withLimits, baseT, baseR));
        return;
    }
    scene = inScene;
    ApplyValuesAndCurves(node, takeName);
    for (int i = 0; i < children.GetCount(); ++i)
        children[i]->UpdateNodes(inScene, node, takeName, withLimits, baseT, baseR);
}

// Sets the static values first and then the curves. Without a take name or a stack of that name,
// the curves go to the property's default curve node.
void VykAsfBone::ApplyValuesAndCurves(VykNode* node, const char* takeName)
{
    using namespace vyk_asf_nodes_detail;
    VykAnimStack* stack = scene && takeName ? scene->FindAnimStack(takeName) : nullptr;
    VykProperty translation = node->GetNodeProperties()[VykNodeProperty::LclTranslation];
    VykProperty rotation = node->GetNodeProperties()[VykNodeProperty::LclRotation];
    translation.Set(VykDouble3(localTranslation[0], localTranslation[1], localTranslation[2]));
    rotation.Set(VykDouble3(localRotation[0], localRotation[1], localRotation[2]));
    AsfConnectCurves(translation, stack, localTranslation, curves);
    // Slots 0 to 2 hold translation and 3 to 5 rotation.
    AsfConnectCurves(rotation, stack, localRotation, curves + 3);
}

// Expresses the bone's place and axes relative to the parent's axes. For a root q stays the
// identity, so its parent position and axis matrix are used as they are.
void VykAsfBone::ApplyTransform(VykNode* node, bool baseT, bool baseR)
{
    VykAffineMatrix q;
    if (parent)
        q = parent->axisMatrix.Inverse();
    else if (baseT)
        parentPosition = basePosition;
    const VykVector4 offset = q.MultT(parentPosition);
    VykVector4 pre;
    // The pre-rotation angles are extracted in order 0 whatever the bone's own order, which
    // applies to the animated rotation.
    VykRotationOrder::ToEuler(0, pre, q * axisMatrix);
    node->SetRotationActive(true);
    node->SetRotationOrder(0, VykAsfDofRotationOrder(dof, dofCount));
    if (baseT)
        node->SetRotationOffset(0, VykVector4(offset[0], offset[1], offset[2], 0.0));
    if (baseR)
        node->SetPreRotation(0, VykVector4(pre[0], pre[1], pre[2], 0.0));
}

// Writes a limit record just when at least one of its three channels has a bound, so a node
// without limits keeps its record untouched.
void VykAsfBone::ApplyLimits(VykNode* node, bool translationLimits, bool rotationLimits)
{
    using namespace vyk_asf_nodes_detail;
    const auto any = [this](int first) {
        for (int c = first; c < first + 3; ++c) {
            if (limitFlags[c].minSet || limitFlags[c].maxSet)
                return true;
        }
        return false;
    };
    static constexpr int kTranslation[3] = {eVykAsfTx, eVykAsfTy, eVykAsfTz};
    static constexpr int kRotation[3] = {eVykAsfRx, eVykAsfRy, eVykAsfRz};
    if (translationLimits && any(eVykAsfTx))
        AsfLimitsFrom(node->GetTranslationLimits(), limits, limitFlags, kTranslation);
    // The test starts at rz because it is the lowest of the three rotation codes: rz, ry, rx are
    // consecutive.
    if (rotationLimits && any(eVykAsfRz))
        AsfLimitsFrom(node->GetRotationLimits(), limits, limitFlags, kRotation);
}
