// Resets of pivot sets, pivot states and limits over a node's subtree, and the
// fold of rotation pivots and scaling offsets into plain offsets.

#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykTransformEvaluation.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/nodes/VykNodeSubtree.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykProperty.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace vyk_node_pivot_reset_detail {

VykAffineMatrix Linear(const VykAffineMatrix& m)
{
    VykAffineMatrix linear = m;
    linear.SetT(VykVector4(0, 0, 0, 1));
    return linear;
}

// True when the node's global frame is its parent's times its own local
// rotation and scaling: only then does a pivot moved into the geometry keep
// the geometry in place. A rotated node under a parent with non-uniform
// scaling, or one that ignores its parent's scaling, has no such frame.
bool ComposesWithParent(VykNode& node)
{
    const VykTime infinite(VykTime::kInfinite);
    const VykAffineMatrix parent = Linear(node.GetParent()->EvaluateGlobalTransform(infinite, 0, false, true));
    const VykAffineMatrix global = Linear(node.EvaluateGlobalTransform(infinite, 0, false, true));
    VykAffineMatrix rotation;
    node.GetTransform().ComputeRotationMatrix(rotation, node.EvaluateLocalRotation(infinite, 0, false, true), false);
    const VykAffineMatrix composed =
        parent * rotation * VykScalingMatrix(node.EvaluateLocalScaling(infinite, 0, false, true));
    double size = 0.0;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            size = std::max(size, std::fabs(composed[r][c]));
    }
    return composed.Compare(global, 1e-9 * size) == 0;
}

// True when a curve node drives the property in some layer of some stack:
// its value may then differ, at any time, from the static pose's.
bool MayVary(const VykProperty& property)
{
    return property.GetSrcObjectCountByCriteria(VykCriteria::ObjectType(VykAnimCurveNode::ClassId)) > 0;
}

bool RotationMayVary(VykNode& node)
{
    return node.GetTarget() || MayVary(node.GetNodeProperties()[VykNodeProperty::LclRotation]);
}

// True when every ancestor's scaling is fixed, uniform and positive: each
// ancestor's frame is then a rotation times a positive factor at every time,
// whatever the rotations do.
bool AncestorsScaleUniformly(VykNode& node)
{
    const VykTime infinite(VykTime::kInfinite);
    for (VykNode* ancestor = node.GetParent(); ancestor; ancestor = ancestor->GetParent()) {
        if (MayVary(ancestor->GetNodeProperties()[VykNodeProperty::LclScaling]))
            return false;
        const VykVector4 s = ancestor->EvaluateLocalScaling(infinite, 0, false, true);
        const double tolerance = 1e-9 * std::fabs(s[0]);
        if (!(s[0] > 0.0) || std::fabs(s[1] - s[0]) > tolerance || std::fabs(s[2] - s[0]) > tolerance)
            return false;
    }
    return true;
}

// True when folding the node's pivots keeps its geometry and children in place
// at every time, not only at the static pose. Under uniformly scaled ancestors
// the frames compose at all times or at none, so the static pose decides.
// Otherwise the static answer holds only while nothing that shapes the frames
// (the ancestors' scalings and rotations, the node's rotation) is animated: a
// parent scaled apart between keys, or a node turned away from its parent's
// scaling axes, would move the geometry. Deciding at key times alone would
// miss the values between them, so such a node keeps its pivots.
bool FoldKeepsEveryTime(VykNode& node)
{
    if (!ComposesWithParent(node))
        return false;
    if (AncestorsScaleUniformly(node))
        return true;
    if (RotationMayVary(node))
        return false;
    for (VykNode* ancestor = node.GetParent(); ancestor; ancestor = ancestor->GetParent()) {
        if (RotationMayVary(*ancestor) || MayVary(ancestor->GetNodeProperties()[VykNodeProperty::LclScaling]))
            return false;
    }
    return true;
}

} // namespace vyk_node_pivot_reset_detail

void VykNode::ResetPivotSetRecursive(int set)
{
    const VykVector4 zero(0, 0, 0, 0);
    vyk_node_subtree::ForEach(this, [&](VykNode* node) {
        if (!node->mPivots.IsUnset(set))
            node->SetRotationOrder(set, 0);
        if (set == 0)
            node->GetTransform().GetRotationOrder().Set(0);
        node->SetRotationPivot(set, zero);
        node->SetScalingPivot(set, zero);
        node->SetRotationOffset(set, zero);
        node->SetScalingOffset(set, zero);
        node->SetGeometricTranslation(set, zero);
        node->SetGeometricRotation(set, zero);
        node->SetGeometricScaling(set, VykVector4(1, 1, 1, 0));
        node->SetQuaternionInterpolation(set, 0);
        if (!node->GetRotationSpaceForLimitOnly(set)) {
            node->SetPreRotation(set, zero);
            node->SetPostRotation(set, zero);
        }
        VykGeometry* geometry = node->GetGeometry();
        if (geometry && geometry->HasPivot())
            geometry->SetPivot(VykAffineMatrix());
    });
}

void VykNode::SetPivotStateRecursive(int set, int32_t state)
{
    vyk_node_subtree::ForEach(this, [&](VykNode* node) { node->SetPivotState(set, state); });
}

void VykNode::ResetPivotsToOrigin(const VykVector4& offset)
{
    std::vector<std::pair<VykNode*, VykVector4>> stack{{this, offset}};
    while (!stack.empty()) {
        auto [node, o] = stack.back();
        stack.pop_back();
        VykVector4 handedOn(0, 0, 0, 0);
        const VykVector4 rp = node->GetRotationPivot(0);
        const VykVector4 so = node->GetScalingOffset(0);
        const bool own = vyk_node_subtree::DiffersFromZero(rp) || vyk_node_subtree::DiffersFromZero(so);
        if (own && node->GetParent() && !vyk_node_pivot_reset_detail::FoldKeepsEveryTime(*node)) {
            // The node keeps its pivots, which its geometry could not take
            // without moving, and takes only its parent's shift.
            if (vyk_node_subtree::DiffersFromZero(o)) {
                const VykVector4 value = node->GetRotationOffset(0) + o;
                node->SetRotationOffset(0, VykVector4(value[0], value[1], value[2], 0));
            }
        } else if (node->GetParent() && (vyk_node_subtree::DiffersFromZero(o) || own)) {
            const VykVector4 q = rp - so;
            const VykVector4 ro = node->GetRotationOffset(0);
            const VykVector4 sp = node->GetScalingPivot(0);
            const VykVector4 gt = node->GetGeometricTranslation(0);
            VykVector4 value = ro + rp + o;
            node->SetRotationOffset(0, VykVector4(value[0], value[1], value[2], 0));
            node->SetRotationPivot(0, VykVector4(0, 0, 0, 0));
            value = sp - q;
            node->SetScalingPivot(0, VykVector4(value[0], value[1], value[2], 0));
            node->SetScalingOffset(0, VykVector4(0, 0, 0, 0));
            value = gt - q;
            node->SetGeometricTranslation(0, VykVector4(value[0], value[1], value[2], 0));
            handedOn = VykVector4(-q[0], -q[1], -q[2], 0);
            if (VykNode::GetAttributeTypeOf(node->GetNodeAttribute()) != static_cast<int>(VykAttributeType::Skeleton))
                node->MoveClusterLinks(q);
            node->MovePosedBindPoints(q);
        }
        for (int i = node->GetChildCount(); i-- > 0;)
            stack.push_back({node->GetChild(i), handedOn});
    }
}

void VykNode::MoveClusterLinks(const VykVector4& q)
{
    VykAffineMatrix k;
    k.SetT(VykVector4(q[0], q[1], q[2], 1.0));
    const VykCriteria clusters = VykCriteria::ObjectType(VykCluster::ClassId);
    const VykProperty& root = GetRootProperty();
    for (int i = 0; i < root.GetDstObjectCountByCriteria(clusters); ++i) {
        auto* cluster = static_cast<VykCluster*>(root.GetDstObjectByCriteria(clusters, i));
        if (cluster && cluster->GetLink() == this)
            cluster->SetTransformLinkMatrix(cluster->GetTransformLinkMatrix() * k);
    }
}

void VykNode::MovePosedBindPoints(const VykVector4& q)
{
    VykGeometry* geometry = GetGeometry();
    constexpr int kSkin = 1;
    if (!geometry || geometry->GetDeformerCount(kSkin) == 0)
        return;
    VykAffineMatrix k;
    k.SetT(VykVector4(q[0], q[1], q[2], 1.0));
    const VykMatrix kMatrix(k);
    // Each entry goes to the end of its pose with M * K.
    VykArray<VykPose*> poses;
    VykArray<int> indices;
    VykPose::GetBindPoseContaining(GetScene(), this, poses, indices);
    for (int i = 0; i < poses.GetCount(); ++i) {
        const VykMatrix moved = poses[i]->GetMatrix(indices[i]) * kMatrix;
        poses[i]->Remove(indices[i]);
        poses[i]->Add(this, moved, false, true);
    }
    for (int d = 0; d < geometry->GetDeformerCount(kSkin); ++d) {
        auto* skin = static_cast<VykSkin*>(geometry->GetDeformer(d, kSkin));
        for (int c = 0; skin && c < skin->GetClusterCount(); ++c) {
            VykCluster* cluster = skin->GetCluster(c);
            cluster->SetTransformMatrix(cluster->GetTransformMatrix() * k);
        }
    }
}

void VykNode::ResetLimitsRecursive(VykNode* node)
{
    if (!node)
        return;
    using P = VykNodeProperty;
    // Per family: the active switch, the six axis switches, the two bounds and their reset value.
    struct Family {
        P switches[7];
        P bounds[2];
        double value;
    };
    static constexpr Family kFamilies[] = {
        {{P::TranslationActive, P::TranslationMaxX, P::TranslationMaxY, P::TranslationMaxZ, P::TranslationMinX,
          P::TranslationMinY, P::TranslationMinZ},
         {P::TranslationMax, P::TranslationMin},
         0.0},
        {{P::RotationActive, P::RotationMaxX, P::RotationMaxY, P::RotationMaxZ, P::RotationMinX, P::RotationMinY,
          P::RotationMinZ},
         {P::RotationMax, P::RotationMin},
         0.0},
        {{P::ScalingActive, P::ScalingMaxX, P::ScalingMaxY, P::ScalingMaxZ, P::ScalingMinX, P::ScalingMinY,
          P::ScalingMinZ},
         {P::ScalingMax, P::ScalingMin},
         1.0},
    };
    vyk_node_subtree::ForEach(node, [&](VykNode* n) {
        VykNodeProperties& properties = n->GetNodeProperties();
        for (const Family& family : kFamilies) {
            for (P p : family.switches)
                properties[p].Set(false, true);
            for (P p : family.bounds)
                properties[p].Set(VykDouble3(family.value, family.value, family.value), true);
        }
        n->UpdatePivotsAndLimitsFromProperties();
    });
}
