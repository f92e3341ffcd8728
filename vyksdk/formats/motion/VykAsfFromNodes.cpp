// An ASF skeleton built from a tree of scene nodes, and the binding of a
// skeleton's bones to the nodes whose motion an AMC file samples.
#include "vyksdk/formats/motion/VykAsfSkeleton.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/animation/VykNodeTransform.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"

#include <cstdio>
#include <vector>

namespace vyk_asf_from_nodes_detail {

// Where a kid node sits in its parent's frame: its rotation offset, plus its
// local translation at time zero when the node's defaults are the base.
VykVector4 AsfKidOffset(VykNode* kid, bool defaultsAsBase)
{
    VykVector4 offset = kid->GetRotationOffset(0);
    if (defaultsAsBase) {
        const VykVector4 t = kid->EvaluateLocalTranslation(VykTime(0));
        offset = offset + t;
    }
    // With the fourth component zeroed, BuildBones compares kid offsets by x, y and z alone.
    offset[3] = 0.0;
    return offset;
}

// The bone's frame below its parent's when the node's defaults are the base:
// pre-rotation, the local rotation at time zero and the inverse post-rotation.
VykVector4 AsfDefaultFrame(VykNode* node)
{
    // The fallback values of VykAsfAppliedRotation reach this product too, so a node whose
    // rotation settings do not apply contributes just its local rotation and those defaults.
    const VykAsfNodeRotation applied = VykAsfAppliedRotation(node);
    VykAffineMatrix pre;
    pre.SetR(applied.preRotation);
    VykAffineMatrix post;
    post.SetR(applied.postRotation);
    const VykVector4 local = node->EvaluateLocalRotation(VykTime(0));
    VykAffineMatrix rotation;
    VykRotationOrder::ToMatrix(applied.order, rotation, local);
    return (pre * rotation * post.Inverse()).GetR();
}

// The DOF list: tx, ty, tz when translation is written, then the rotation
// channels in the node's order.
void AsfSetDof(VykAsfBone* bone, VykNode* node, bool translation)
{
    static constexpr int32_t kAll[6] = {eVykAsfTx, eVykAsfTy, eVykAsfTz, eVykAsfRx, eVykAsfRy, eVykAsfRz};
    // Skipping the first three entries leaves a list of three rotation channels; otherwise all six
    // are written.
    const int first = translation ? 0 : 3;
    bone->dofCount = 6 - first;
    for (int i = 0; i < bone->dofCount; ++i)
        bone->dof[i] = kAll[first + i];
    // This rewrites the last three slots, which is why the rotation channels must end the list.
    // With order 4 and translation, the list becomes tx, ty, tz, rz, rx, ry.
    VykAsfSetDofRotationOrder(bone->dof, bone->dofCount, VykAsfAppliedRotation(node).order);
}

// Three channels of a limit record onto the bone's channel codes (x, y, z).
void AsfTakeLimits(VykAsfBone* bone, const VykLimits& record, const int32_t* codes)
{
    bool minSet[3], maxSet[3];
    record.GetMinActive(minSet[0], minSet[1], minSet[2]);
    record.GetMaxActive(maxSet[0], maxSet[1], maxSet[2]);
    const VykVector4 min = record.GetMin();
    const VykVector4 max = record.GetMax();
    for (int i = 0; i < 3; ++i) {
        // The record is read by axis index but stored by channel code, because the codes run rz,
        // ry, rx while the record runs x, y, z.
        bone->limits[codes[i]] = {min[i], max[i]};
        bone->limitFlags[codes[i]] = {minSet[i], maxSet[i]};
    }
}

// Cuts the joined name to kNameSize, terminator included; a null name counts as empty, leaving
// just the suffix.
void AsfCopyName(char* out, const char* name, const char* suffix)
{
    std::snprintf(out, VykAsfBone::kNameSize, "%s%s", name ? name : "", suffix);
}

// Must run before SetBoneFrame on the same bone, which multiplies by the parent axis matrix copied
// here. The frame's own axis matrix must therefore be final by then.
void AsfTakeParentFrame(VykAsfBone* bone, const VykAsfBone* frame)
{
    bone->parentPosition = frame->position;
    bone->parentAxisMatrix = frame->axisMatrix;
    bone->parentInverseAxisMatrix = frame->inverseAxisMatrix;
}

VykAnimCurveNode* AsfCurveNodeOf(VykProperty property, VykAnimLayer* layer)
{
    return layer ? property.GetCurveNodeOfLayer(layer, false) : nullptr;
}

} // namespace vyk_asf_from_nodes_detail

// Returns the defaults for a null node, for one whose rotation settings are inactive, and for one
// that uses its rotation space for limits only. Building, binding and the DOF lists all go through
// here, so they agree on which nodes have a pre-rotation, post-rotation and order.
VykAsfNodeRotation VykAsfAppliedRotation(const VykNode* node)
{
    VykAsfNodeRotation applied;
    if (!node || !node->GetRotationLimits().GetActive() || node->GetRotationSpaceForLimitOnly(0))
        return applied;
    node->GetRotationOrder(0, applied.order);
    // Orders outside 0 to 5 have no row in the channel table of VykAsfSetDofRotationOrder, which
    // would leave the DOF list as it was.
    if (applied.order < 0 || applied.order > 5)
        applied.order = 0;
    applied.preRotation = node->GetPreRotation(0);
    applied.postRotation = node->GetPostRotation(0);
    return applied;
}

// Replaces whatever tree the skeleton held. A null rootNode leaves it empty and still counts as
// success. The root bone has translation channels whatever the translation argument says, as that
// argument governs the bones below it.
bool VykAsfSkeleton::BuildFromScene(VykNode* rootNode, bool translation, const VykVector4& scale,
                                    bool defaultsAsBase)
{
    VykAsfBone::Free(root);
    root = nullptr;
    std::snprintf(name, sizeof(name), "%s", "ASF");
    lengthUnit = 1.0;
    if (!rootNode)
        return true;
    VykAsfBone* bone = VykAsfBone::Create();
    vyk_asf_from_nodes_detail::AsfCopyName(bone->name, "root", "");
    vyk_asf_from_nodes_detail::AsfSetDof(bone, rootNode, true);
    bone->BindNode(rootNode);
    // Set before BuildBones, which tells the root apart by comparing bones with this member.
    root = bone;
    BuildBones(rootNode, bone, translation, scale, defaultsAsBase);
    // Pruning waits until the whole tree exists, since it looks at child counts, lengths and the
    // curve nodes found by BindNode.
    root->PruneBones();
    return true;
}

// Gives bone its extent from the offsets of the node's kids, then makes one bone per kid and
// recurses. A bone has a single direction and length, so kids at different places each need a
// dummy bone leading to them.
void VykAsfSkeleton::BuildBones(VykNode* node, VykAsfBone* bone, bool translation, const VykVector4& scale,
                                bool defaultsAsBase)
{
    using namespace vyk_asf_from_nodes_detail;
    // Kids without a skeleton attribute are dropped together with everything below them.
    std::vector<VykNode*> kids;
    for (int i = 0; i < node->GetChildCount(); ++i) {
        if (node->GetChild(i)->GetSkeleton())
            kids.push_back(node->GetChild(i));
    }
    const VykDouble3 nodeScaling = node->GetNodeProperties()[VykNodeProperty::LclScaling].GetDouble3();
    // Scaling compounds down the tree because s is passed on in the recursion: a factor of 2 from
    // above and a local scaling of 3 make kid offsets 6 times as long.
    const VykVector4 s(nodeScaling[0] * scale[0], nodeScaling[1] * scale[1], nodeScaling[2] * scale[2], scale[3]);

    std::vector<VykVector4> offsets;
    offsets.reserve(kids.size());
    for (VykNode* kid : kids)
        offsets.push_back(AsfKidOffset(kid, defaultsAsBase));
    bool dummies = false;
    if (kids.size() == 1 && bone == root) {
        // The root's position is overwritten below with the node's own rotation offset, so a lone
        // kid placed away from the root needs a dummy to carry its offset.
        dummies = offsets[0].Length() > 0.0;
    } else {
        // One differing offset gives every kid a dummy, even those that share a position. Kids at
        // (0,5,0), (0,5,0) and (1,5,0) get three.
        for (size_t i = 1; i < offsets.size() && !dummies; ++i)
            dummies = offsets[i] != offsets[0];
    }

    // A node without skeleton kids gets no frame or length here, so its bone keeps the values it
    // was created with.
    if (!kids.empty()) {
        // With dummies the bone itself has no extent, since each dummy holds the whole offset to
        // its kid.
        const VykVector4 t = dummies ? VykVector4() : offsets[0];
        VykVector4 r;
        if (bone != root)
            r = defaultsAsBase ? AsfDefaultFrame(node) : VykAsfAppliedRotation(node).preRotation;
        r[3] = 0.0;
        SetBoneFrame(bone, t, r, s);
        // Comes after SetBoneFrame because that call writes both fields; the root's axis matrix,
        // direction and length stay as computed there.
        if (bone == root) {
            bone->position = node->GetRotationOffset(0);
            bone->axis = VykAsfAppliedRotation(node).preRotation;
        }
    }

    for (size_t k = 0; k < kids.size(); ++k) {
        VykNode* kid = kids[k];
        VykAsfBone* child = VykAsfBone::Create();
        AsfCopyName(child->name, kid->GetName(), "");
        VykAsfBone* frame = bone;
        if (dummies) {
            VykAsfBone* dummy = VykAsfBone::Create();
            AsfCopyName(dummy->name, kid->GetName(), "Dummy");
            bone->AddChild(dummy);
            AsfTakeParentFrame(dummy, bone);
            // Zero rotation gives the dummy the same axis matrix as the bone above it, so it adds
            // an offset and no turn.
            SetBoneFrame(dummy, offsets[k], VykVector4(), s);
            dummy->AddChild(child);
            frame = dummy;
        } else {
            bone->AddChild(child);
        }
        // Has to precede the recursion, where SetBoneFrame on the child reads this frame.
        AsfTakeParentFrame(child, frame);
        child->BindNode(kid);
        AsfSetDof(child, kid, translation);
        static constexpr int32_t kTranslation[3] = {eVykAsfTx, eVykAsfTy, eVykAsfTz};
        static constexpr int32_t kRotation[3] = {eVykAsfRx, eVykAsfRy, eVykAsfRz};
        if (translation)
            AsfTakeLimits(child, kid->GetTranslationLimits(), kTranslation);
        AsfTakeLimits(child, kid->GetRotationLimits(), kRotation);
        BuildBones(kid, child, translation, s, defaultsAsBase);
    }
}

// Turns a local offset t into the bone's global direction and length. The axis matrix accumulates
// from the root down, so parents must be framed before their children.
void VykAsfSkeleton::SetBoneFrame(VykAsfBone* bone, const VykVector4& t, const VykVector4& r, const VykVector4& s)
{
    VykAffineMatrix rotation;
    rotation.SetR(r);
    bone->axisMatrix = bone->parentAxisMatrix * rotation;
    bone->inverseAxisMatrix = bone->axisMatrix.Inverse();
    bone->axis = bone->axisMatrix.GetR();
    const VykVector4 scaled(t[0] * s[0], t[1] * s[1], t[2] * s[2], 0.0);
    bone->position = bone->axisMatrix.MultT(scaled);
    bone->position[3] = 0.0;
    bone->direction = bone->position;
    const double length = bone->direction.Normalize();
    bone->direction[3] = 0.0;
    // The length is stored divided by 2.54 and multiplied by the length unit, while position stays
    // undivided: an offset of 25.4 with unit 1.0 gives length 10.
    bone->length = length * lengthUnit / 2.54;
}

// Ties the root bone to rootNode whatever its name and matches the other bones by name. An empty
// skeleton or a null node is accepted and nothing is bound.
bool VykAsfSkeleton::BindNodes(VykNode* rootNode)
{
    if (!root || !rootNode)
        return true;
    root->BindNode(rootNode);
    root->BindChildren(rootNode, root);
    return true;
}

void VykAsfBone::BindNode(VykNode* bound)
{
    using namespace vyk_asf_from_nodes_detail;
    node = bound;
    // A scene set earlier is kept, and the curves below are then looked up in that scene's current
    // stack.
    if (!scene)
        scene = node->GetScene();
    basePosition = node->GetRotationOffset(0);
    const VykAsfNodeRotation applied = VykAsfAppliedRotation(node);
    preRotation = applied.preRotation;
    postRotation = applied.postRotation;
    VykAnimStack* stack = scene ? scene->GetCurrentAnimationStack() : nullptr;
    // Curve nodes come from the first layer alone; without a stack or layer all three become null.
    VykAnimLayer* layer = stack && stack->GetLayerCount() > 0 ? stack->GetLayer(0) : nullptr;
    VykNodeProperties& properties = node->GetNodeProperties();
    translationCurveNode = AsfCurveNodeOf(properties[VykNodeProperty::LclTranslation], layer);
    rotationCurveNode = AsfCurveNodeOf(properties[VykNodeProperty::LclRotation], layer);
    scalingCurveNode = AsfCurveNodeOf(properties[VykNodeProperty::LclScaling], layer);
}

// Searches below the given node at any depth, so scene nodes lying between two bones do not break
// the match. The frame is the nearest bound bone above.
void VykAsfBone::BindChildren(VykNode* node, VykAsfBone* frame)
{
    for (int i = 0; i < children.GetCount(); ++i) {
        VykAsfBone* child = children[i];
        VykNode* found = node->FindChild(child->name, true);
        if (!found) {
            // An unmatched bone is stepped over: its children are looked up under the same node
            // and take the same frame.
            child->BindChildren(node, frame);
            continue;
        }
        child->parentAxisMatrix = frame->axisMatrix;
        child->parentInverseAxisMatrix = frame->inverseAxisMatrix;
        child->BindNode(found);
        child->BindChildren(found, child);
    }
}

// Removes childless bones of zero length without animated translation or rotation; animated
// scaling does not save a bone. Children are tested before the recursion, so a bone that loses its
// last child further down stays. The bone it is called on is not tested.
void VykAsfBone::PruneBones()
{
    const auto animated = [](const VykAnimCurveNode* curveNode) { return curveNode && curveNode->IsAnimated(true); };
    for (int i = children.GetCount() - 1; i >= 0; --i) {
        VykAsfBone* child = children[i];
        if (child->children.GetCount() == 0 && child->length == 0.0 && !animated(child->translationCurveNode) &&
            !animated(child->rotationCurveNode)) {
            // Unlinked first, because Free leaves the parent's child list alone and would leave a
            // dangling pointer there.
            RemoveChild(child);
            Free(child);
        }
    }
    for (int i = children.GetCount() - 1; i >= 0; --i)
        children[i]->PruneBones();
}
