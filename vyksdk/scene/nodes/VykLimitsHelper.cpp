/*
 * Gives one set of accessors, keyed by kind, to a node's translation, rotation and scaling limits,
 * and derives those limits from the node's pose. LimitsOf maps a kind to its record; without one,
 * setters do nothing and getters return a default. Rotation differs in that its default value
 * lives in the node's pre-rotation. UpdateFromPose fills the kinds whose limits are inactive,
 * aiming the rotation frame along the offset to the farthest child or, failing that, the farthest
 * control point.
 */
#include "vyksdk/scene/nodes/VykLimitsHelper.h"

#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/nodes/VykMarker.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"

#include <cmath>

namespace vyk_limits_helper_detail {

// The values of the int kind that the helper's methods take; LimitsOf answers null for others.
enum Kind { kTranslation = 0, kRotation = 1, kScaling = 2 };
// The rotation order that SetEuler(false) stores and IsSpheric looks for.
constexpr int32_t kSpheric = 6;

// Leaves out the fourth component, so a point with w of 1 at the origin has length 0.
double Length3(const VykVector4& v)
{
    return std::sqrt(v.X() * v.X() + v.Y() * v.Y() + v.Z() * v.Z());
}

// The 3x3 part with each row made unit length; false when a row has no length.
bool UnitRows(const VykAffineMatrix& m, VykAffineMatrix& out)
{
    out.SetIdentity();
    for (int r = 0; r < 3; ++r) {
        VykVector4 row = m.GetRow(r);
        row[3] = 0.0;
        const double length = Length3(row);
        // Refuses zero, NaN and infinite lengths. The rows before the bad one are already in out,
        // so a caller must discard it on false.
        if (!(length > 0.0) || !std::isfinite(length))
            return false;
        out.SetRow(r, row / length);
    }
    return true;
}

// v turned by the unit quaternion (x, y, z, w).
VykVector4 Rotate(const VykVector4& v, const VykVector4& u, double w)
{
    // Applies the quaternion without building a matrix. A quarter turn about z has u = (0, 0,
    // 0.707) and w = 0.707: for v = (1, 0, 0), t is (0, 1.414, 0) and the sum is (1, 0, 0) + (0,
    // 1, 0) + (-1, 0, 0) = (0, 1, 0).
    const VykVector4 t = u.CrossProduct(v) * 2.0;
    return v + t * w + u.CrossProduct(t);
}

// A rotation frame whose first row is h: from the parent-to-node direction
// when it gives a plane with h, else Rn turned by the shortest rotation that
// carries its first row onto h.
VykAffineMatrix LimitFrame(const VykAffineMatrix& rn, const VykVector4& h, const VykVector4& toNode, bool hasDirection)
{
    VykAffineMatrix frame;
    if (hasDirection) {
        VykVector4 row2 = h.CrossProduct(toNode);
        const double length = Length3(row2);
        // For unit inputs this length is the sine of the angle between them; near 0 they are
        // parallel and span no plane.
        if (length > 1e-12) {
            row2 = row2 / length;
            frame.SetRow(0, h);
            frame.SetRow(2, row2);
            // Completes a right-handed frame: h along x and toNode along y give row 2 along z and
            // row 1 along y.
            frame.SetRow(1, row2.CrossProduct(h));
            return frame;
        }
    }
    const VykVector4 first = rn.GetRow(0);
    VykVector4 axis = first.CrossProduct(h);
    // Cross product and this w form the unnormalised quaternion of the shortest turn. From (1, 0,
    // 0) to (0, 1, 0) the axis is (0, 0, 1) and w is 1; divided by the norm 1.414 that is a
    // quarter turn about z.
    double w = first.DotProduct(h) + Length3(first) * Length3(h);
    // Here the cross product vanishes as well and gives no axis. The x axis helps out unless the
    // first row lies close to it, in which case y does, so the new product keeps a usable length.
    if (w < 1e-12) {
        // Opposite directions: a half turn about any axis normal to the first row.
        axis = std::fabs(first.X()) < 0.9 ? first.CrossProduct(VykVector4(1, 0, 0, 0))
                                          : first.CrossProduct(VykVector4(0, 1, 0, 0));
        w = 0.0;
    }
    const double norm = std::sqrt(axis.DotProduct(axis) + w * w);
    axis = axis / norm;
    w /= norm;
    for (int r = 0; r < 3; ++r) {
        VykVector4 row = Rotate(rn.GetRow(r), axis, w);
        row[3] = 0.0;
        frame.SetRow(r, row);
    }
    return frame;
}

// Uses the same kInfinite time as UpdateFromPose, so offsets and global matrices describe the same
// state.
VykVector4 StaticLocalTranslation(VykNode* node)
{
    return node->EvaluateLocalTranslation(VykTime(VykTime::kInfinite));
}

} // namespace vyk_limits_helper_detail

VykLimits* VykLimitsHelper::LimitsOf(int kind) const
{
    if (!mNode)
        return nullptr;
    switch (kind) {
    case vyk_limits_helper_detail::kTranslation:
        return &mNode->GetTranslationLimits();
    case vyk_limits_helper_detail::kRotation:
        return &mNode->GetRotationLimits();
    case vyk_limits_helper_detail::kScaling:
        return &mNode->GetScalingLimits();
    default:
        return nullptr;
    }
}

// Auto is the inverse of the record's active flag. Making rotation manual also switches on the
// node's rotation-space-for-limit-only setting; returning to auto leaves that setting as it is.
void VykLimitsHelper::SetAuto(int kind, bool value)
{
    VykLimits* limits = LimitsOf(kind);
    if (!limits)
        return;
    limits->SetActive(!value);
    if (kind == vyk_limits_helper_detail::kRotation && !value)
        mNode->SetRotationSpaceForLimitOnly(0, true);
}

bool VykLimitsHelper::GetAuto(int kind) const
{
    const VykLimits* limits = LimitsOf(kind);
    return !limits || !limits->GetActive();
}

void VykLimitsHelper::SetEnable(int kind, bool value)
{
    VykLimits* limits = LimitsOf(kind);
    // Stops when the record already agrees with value, so enabling again does not overwrite flags
    // chosen per axis.
    if (!limits || limits->GetAnyMinMaxActive() == value)
        return;
    limits->SetMinActive(value, value, value);
    limits->SetMaxActive(value, value, value);
}

bool VykLimitsHelper::GetEnable(int kind) const
{
    const VykLimits* limits = LimitsOf(kind);
    return limits && limits->GetAnyMinMaxActive();
}

void VykLimitsHelper::SetDefault(int kind, const VykVector4& value)
{
    // Rotation's default goes to the pre-rotation and leaves its limits alone. For the other kinds
    // minimum and maximum both take the value, which shrinks the range to one point.
    if (kind == vyk_limits_helper_detail::kRotation) {
        if (mNode)
            mNode->SetPreRotation(0, value);
        return;
    }
    VykLimits* limits = LimitsOf(kind);
    if (!limits)
        return;
    limits->SetMin(value);
    limits->SetMax(value);
}

VykVector4 VykLimitsHelper::GetDefault(int kind) const
{
    if (kind == vyk_limits_helper_detail::kRotation)
        return mNode ? mNode->GetPreRotation(0) : VykVector4();
    const VykLimits* limits = LimitsOf(kind);
    // The minimum stands for the default, which holds as long as SetDefault wrote both ends alike.
    return limits ? limits->GetMin() : VykVector4();
}

void VykLimitsHelper::SetMin(int kind, const VykVector4& value)
{
    if (VykLimits* limits = LimitsOf(kind))
        limits->SetMin(value);
}

VykVector4 VykLimitsHelper::GetMin(int kind) const
{
    const VykLimits* limits = LimitsOf(kind);
    return limits ? limits->GetMin() : VykVector4();
}

void VykLimitsHelper::SetMax(int kind, const VykVector4& value)
{
    if (VykLimits* limits = LimitsOf(kind))
        limits->SetMax(value);
}

VykVector4 VykLimitsHelper::GetMax(int kind) const
{
    const VykLimits* limits = LimitsOf(kind);
    return limits ? limits->GetMax() : VykVector4();
}

void VykLimitsHelper::SetEuler(bool value)
{
    if (mNode)
        mNode->SetRotationOrder(0, value ? 0 : vyk_limits_helper_detail::kSpheric);
}

bool VykLimitsHelper::IsEuler() const
{
    return !IsSpheric();
}

bool VykLimitsHelper::IsSpheric() const
{
    // Starting from 0 makes a helper without a node report Euler.
    int32_t order = 0;
    if (mNode)
        mNode->GetRotationOrder(0, order);
    return order == vyk_limits_helper_detail::kSpheric;
}

void VykLimitsHelper::SetRotationAxis(const VykVector4& value)
{
    if (mNode)
        mNode->SetPostRotation(0, value);
}

VykVector4 VykLimitsHelper::GetRotationAxis() const
{
    return mNode ? mNode->GetPostRotation(0) : VykVector4();
}

// Works on the node passed in, not on mNode; only mAxisLength is kept in this object. A node
// without a parent is left alone, as there is no frame to measure it against.
void VykLimitsHelper::UpdateFromPose(VykNode* node)
{
    using namespace vyk_limits_helper_detail;
    if (!node || !node->GetParent())
        return;
    // Inactive limits are the automatic ones, so values of active limits are never overwritten.
    const bool translation = !node->GetTranslationLimits().GetActive();
    const bool rotation = !node->GetRotationLimits().GetActive();
    const bool scaling = !node->GetScalingLimits().GetActive();
    if (!translation && !rotation && !scaling)
        return;
    const VykTime statics(VykTime::kInfinite);
    const VykAffineMatrix parentGlobal = node->GetParent()->EvaluateGlobalTransform(statics);
    const VykAffineMatrix global = node->EvaluateGlobalTransform(statics);
    VykAffineMatrix rn, rp;
    // A collapsed axis has no direction: leave every record as it is rather
    // than store angles that are not numbers.
    if (rotation && (!UnitRows(global, rn) || !UnitRows(parentGlobal, rp)))
        return;

    VykLimitsHelper helper(node);
    if (translation) {
        const VykVector4 t = StaticLocalTranslation(node);
        helper.SetMin(kTranslation, t);
        helper.SetMax(kTranslation, t);
    }
    if (rotation) {
        const VykVector4 p = GetFarthestChildTranslation(node);
        const double e = Length3(p);
        VykVector4 q = global.GetT() - parentGlobal.GetT();
        const double f = Length3(q);
        VykAffineMatrix frame = rn;
        if (e > 0.0) {
            const VykVector4 unit(p.X() / e, p.Y() / e, p.Z() / e, 0.0);
            // Turns the child's direction from the node's own axes into global ones, where it can
            // be compared with q.
            VykVector4 h = rn.MultT(unit);
            h[3] = 0.0;
            if (f > 0.0)
                q = q / f;
            frame = LimitFrame(rn, h, q, f > 0.0);
        }
        // For perpendicular unit rows the transpose is the inverse, so these products are the
        // frame as seen from the parent and from the node. Without a child direction the frame is
        // rn, and the second product is the identity.
        node->SetPreRotation(0, (rp.Transpose() * frame).RotationToEulerXYZ());
        node->SetPostRotation(0, (rn.Transpose() * frame).RotationToEulerXYZ());
        mAxisLength = e;
        // A node lying on its parent's origin has no direction from it and gets the spheric order.
        node->SetRotationOrder(0, f > 0.0 ? 0 : kSpheric);
    }
    if (scaling) {
        const VykVector4 s = node->EvaluateLocalScaling(statics);
        helper.SetMin(kScaling, s);
        helper.SetMax(kScaling, s);
    }
}

// Prefers children of the node's own kind, then the farthest child of any kind, then the control
// points. A non-root skeleton node with such a child at distance 5 and a marker at 9 returns the
// offset of length 5.
VykVector4 VykLimitsHelper::GetFarthestChildTranslation(VykNode* node)
{
    using namespace vyk_limits_helper_detail;
    if (!node)
        return VykVector4(0, 0, 0, 1);
    // The farthest child of each kind: overall, without attribute, marker,
    // non-root skeleton, root skeleton.
    enum Slot { kAny, kNone, kMarker, kLimb, kRoot, kSlotCount };
    VykVector4 best[kSlotCount];
    double bestLength[kSlotCount] = {-1.0, -1.0, -1.0, -1.0, -1.0};
    auto consider = [&](int slot, const VykVector4& t, double length) {
        // Starting from -1 lets a child at distance 0 count, and the strict comparison keeps the
        // first of equally distant children.
        if (length > bestLength[slot]) {
            bestLength[slot] = length;
            best[slot] = t;
        }
    };
    auto slotOf = [](const VykNodeAttribute* attribute) {
        if (!attribute)
            return int(kNone);
        switch (attribute->GetAttributeType()) {
        case static_cast<int32_t>(VykAttributeType::Marker):
            return int(kMarker);
        case static_cast<int32_t>(VykAttributeType::Skeleton):
            return static_cast<const VykSkeleton*>(attribute)->GetSkeletonType() == VykSkeleton::eRoot ? int(kRoot)
                                                                                                      : int(kLimb);
        default:
            return int(kAny);
        }
    };
    const int count = node->GetChildCount();
    for (int i = 0; i < count; ++i) {
        VykNode* child = node->GetChild(i);
        if (!child)
            continue;
        const VykVector4 t = StaticLocalTranslation(child);
        const double length = Length3(t);
        consider(kAny, t, length);
        const int slot = slotOf(child->GetNodeAttribute());
        // kAny was served above, so a child with another attribute type is not considered twice.
        if (slot != kAny)
            consider(slot, t, length);
    }
    const int own = slotOf(node->GetNodeAttribute());
    // Above 0 rules out both -1, no such child, and 0, a child at the node's origin that gives no
    // direction.
    if (own != kAny && bestLength[own] > 0.0)
        return best[own];
    if (bestLength[kAny] > 0.0)
        return best[kAny];
    return GetFarthestControlPoint(node);
}

VykVector4 VykLimitsHelper::GetFarthestControlPoint(VykNode* node)
{
    VykGeometry* geometry = node ? node->GetGeometry() : nullptr;
    const int count = geometry ? geometry->GetControlPointsCount() : 0;
    // This point has length 0, which UpdateFromPose takes as having no direction to aim along.
    if (count <= 0)
        return VykVector4(0, 0, 0, 1);
    VykVector4 farthest;
    double farthestLength = -1.0;
    for (int i = 0; i < count; ++i) {
        const VykVector4 point = geometry->GetControlPointAt(i);
        const double length = vyk_limits_helper_detail::Length3(point);
        if (length > farthestLength) {
            farthestLength = length;
            farthest = point;
        }
    }
    return farthest;
}
