/*
 * Converts Euler angles to rotation matrices and back, picks the Euler triple nearest to a
 * previous one, and combines a node's pivots, offsets, limits and inherit type into its transform.
 * The rotation order does the basic conversion, the rotation space wraps it in pre- and
 * post-rotation, and the transform record decides whether that form or plain XYZ applies. The
 * resulting rotation and scaling matrices feed the pivot contribution and the global scaling,
 * whose results ComposeMatrix can join. Methods here change no record and write only through their
 * output arguments. Matrices keep the translation in row 3, and in a product the right factor acts
 * first.
 */
#include "vyksdk/scene/animation/VykTransformEvaluation.h"

#include "vyksdk/foundation/VykQuaternion.h"

#include <cmath>

namespace vyk_transform_evaluation_detail {

// Pi / 360: a quaternion is built from half angles, so this factor converts degrees to radians and
// halves them in one step.
constexpr double kHalfDegreesToRadians = 0.008726646259971648;
// 360 / pi, the reverse factor: asin of a quaternion component gives half the angle in radians.
constexpr double kTwiceRadiansToDegrees = 114.59155902616465;
constexpr double kAntipodalLimit = -0.9999999999;
constexpr double kSwingThreshold = 1e-10;
constexpr double kGimbalTolerance = 1e-6;
constexpr double kSingularLimit = 2.220446049250313e-16; // the limit of VykAffineMatrix::Inverse

// Indexed by rotation order; a row names the vector component that goes into the first, second and
// third slot. For order 3, {1, 0, 2}, the angles (10, 20, 30) are handed on as (20, 10, 30).
constexpr int kAxisRows[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};

// x, y, z of v times the 3x3 part of m (v as a row vector); w kept.
VykVector4 Rotate(const VykVector4& v, const VykAffineMatrix& m)
{
    VykVector4 result;
    for (int c = 0; c < 3; ++c)
        result[c] = v[0] * m[0][c] + v[1] * m[1][c] + v[2] * m[2][c];
    result[3] = v[3];
    return result;
}

// Lets ComputeGlobalScaling multiply pure 3x3 parts, so that no translation of an input leaks into
// the scale and shear.
VykAffineMatrix WithoutTranslation(const VykAffineMatrix& m)
{
    VykAffineMatrix result = m;
    result[3] = VykDouble4(0.0, 0.0, 0.0, 1.0);
    return result;
}

// Translation(t) * m with the very operations of the matrix product, less
// the products by 1: element (r, c) is m's row r against the identity's
// column c, so each product by 0 stays (it keeps the sign of a zero and
// turns an infinity into NaN as the full product does).
VykAffineMatrix TranslationTimes(const VykVector4& t, const VykAffineMatrix& m)
{
    VykAffineMatrix result;
    for (int r = 0; r < 4; ++r) {
        const double a = m[r][0], b = m[r][1], c = m[r][2];
        // Column 3 of m is not read: the result gets the affine column (0, 0, 0, 1) whatever m
        // holds there.
        result[r] = VykDouble4(a + b * 0.0 + c * 0.0, a * 0.0 + b + c * 0.0, a * 0.0 + b * 0.0 + c, r == 3 ? 1.0 : 0.0);
    }
    // The translation is added after m has acted, so it is not rotated: with row 3 of m at zero, t
    // = (5, 0, 0) gives row 3 = (5, 0, 0).
    for (int c = 0; c < 3; ++c)
        result[3][c] += t[c];
    return result;
}

// Hamilton product a (x) b.
VykQuaternion Multiply(const VykQuaternion& a, const VykQuaternion& b)
{
    return {a.W() * b.X() + a.X() * b.W() + a.Y() * b.Z() - a.Z() * b.Y(),
            a.W() * b.Y() - a.X() * b.Z() + a.Y() * b.W() + a.Z() * b.X(),
            a.W() * b.Z() + a.X() * b.Y() - a.Y() * b.X() + a.Z() * b.W(),
            a.W() * b.W() - a.X() * b.X() - a.Y() * b.Y() - a.Z() * b.Z()};
}

VykQuaternion Normalized(const VykQuaternion& q)
{
    const double length = std::sqrt(q.X() * q.X() + q.Y() * q.Y() + q.Z() * q.Z() + q.W() * q.W());
    // A zero quaternion has no direction; returning it as it is avoids 0 / 0.
    if (length == 0.0)
        return q;
    return {q.X() / length, q.Y() / length, q.Z() / length, q.W() / length};
}

// Spheric XYZ: the X angle twists about X first, the Y and Z angles then
// swing the X axis about an axis in the YZ plane.
void SphericToMatrix(VykAffineMatrix& out, const VykVector4& v)
{
    const double hx = v[0] * kHalfDegreesToRadians;
    const double hy = v[1] * kHalfDegreesToRadians;
    const double hz = v[2] * kHalfDegreesToRadians;
    const double cx = std::cos(hx), sx = std::sin(hx);
    const double cy = std::cos(hy), sy = std::sin(hy);
    const double cz = std::cos(hz), sz = std::sin(hz);
    // This is the product swing (0, sy, sz, cy * cz) times twist (sx, 0, 0, cx). The squared
    // length of the swing is 1 + sy^2 * sz^2, so it exceeds 1 once both Y and Z turn;
    // SphericToEuler has to undo exactly that factor.
    out.SetRotationQuaternion(VykQuaternion(cy * sx * cz, sy * cx + sz * sx, sz * cx - sy * sx, cy * cx * cz));
}

void SphericToEuler(VykVector4& out, const VykAffineMatrix& m)
{
    const double m00 = m[0][0], m01 = m[0][1], m02 = m[0][2];
    // When X maps to -X the arc below has no defined axis, as all its components go to zero. (180,
    // 180, 180) is one triple that gives such a rotation.
    if (m00 <= kAntipodalLimit) {
        out[0] = out[1] = out[2] = 180.0;
        return;
    }
    // The shortest arc from X to the image of X is the swing.
    const VykQuaternion r = Normalized(VykQuaternion(0.0, -m02, m01, 1.0 + m00));
    const double c = r.Y() * r.Y() * r.Z() * r.Z();
    // r has unit length while the swing of SphericToMatrix has length sqrt(1 + sy^2 * sz^2); f
    // recovers that length from c, so that f * r.Z() is sz again. For Y = Z = 90, c is 0.16 and f
    // is sqrt(1.25), and both angles come back as 90. With Y or Z near 0 the length is 1 and the
    // formula would divide by almost zero, hence the threshold.
    const double f = c > kSwingThreshold ? std::sqrt(0.5 / c * (1.0 - std::sqrt(1.0 - 4.0 * c))) : 1.0;
    out[2] = std::asin(f * r.Z()) * kTwiceRadiansToDegrees;
    out[1] = std::asin(f * r.Y()) * kTwiceRadiansToDegrees;
    const VykQuaternion conjugate(-r.X(), -r.Y(), -r.Z(), r.W());
    // Multiplying by the inverse swing from the left leaves the twist alone, from which atan2
    // reads the X angle between -180 and 180.
    const VykQuaternion t = Normalized(Multiply(conjugate, m.GetRotationQuaternion()));
    out[0] = std::atan2(2.0 * (t.Y() * t.Z() + t.W() * t.X()), 1.0 - 2.0 * (t.X() * t.X() + t.Z() * t.Z())) *
             kVykRadiansToDegrees;
}

// The array a is in slot order while p is in component order, so only p is indexed through axes.
double SquaredDistance(const double* a, const VykVector4& p, const int* axes)
{
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double d = a[i] - p[axes[i]];
        sum += d * d;
    }
    return sum;
}

} // namespace vyk_transform_evaluation_detail

// ---- Angles

double VykNormalizeAngle(double x)
{
    // fmod(fmod(x, 360) + 360, 360) without the library calls where they are
    // exact: inside one turn the inner fmod is x, and the sum, in [0, 720],
    // needs one exact subtraction (720 itself gives 0).
    const double r = std::fabs(x) < 360.0 ? x : std::fmod(x, 360.0);
    // The result lies in [0, 360): -30 gives 330 and 400 gives 40. NaN fails both comparisons and
    // comes back as NaN.
    const double s = r + 360.0;
    // An r just below 360 can round the sum up to 720, which would otherwise return 360, outside
    // the range.
    if (s >= 720.0)
        return 0.0;
    return s >= 360.0 ? s - 360.0 : s;
}

// Adds the whole number of turns that brings the angle nearest to the reference. For angle 10 and
// reference 700 the difference is 690, or 1.92 turns; k goes from 1 to 2 and the result is 730.
double VykClosestAngle(double angle, double reference)
{
    // Within half a turn no turn is added: the formula below gives angle
    // plus a zero of the difference's sign, without its division.
    const double difference = reference - angle;
    if (std::fabs(difference) <= 180.0)
        return angle + std::copysign(0.0, difference);
    const double turns = difference / 360.0;
    double k = std::trunc(turns);
    const double fraction = turns - k;
    // Exactly half a turn is not rounded up: angle 0 with reference 540 gives 1.5 turns, k stays 1
    // and the result is 360.
    if (fraction > 0.5)
        k += 1.0;
    else if (fraction < -0.5)
        k -= 1.0;
    return angle + 360.0 * k;
}

bool VykClosestEulerXYZ(VykVector4& out, const VykVector4& newEuler, const VykVector4& previous)
{
    return VykRotationOrder::ClosestEulerForAxes(out, newEuler, previous, VykRotationOrder::GetAxisRow(eVykEulerXYZ));
}

// ---- Rotation orders

const int* VykRotationOrder::GetAxisRow(int order)
{
    if (order < 0 || order > 5)
        return nullptr;
    return vyk_transform_evaluation_detail::kAxisRows[order];
}

void VykRotationOrder::ToMatrix(int order, VykAffineMatrix& out, const VykVector4& euler)
{
    if (order == eVykSphericXYZ) {
        vyk_transform_evaluation_detail::SphericToMatrix(out, euler);
        return;
    }
    const int* axes = GetAxisRow(order);
    // The constructor of VykRotationOrder keeps any value, so an order without an axis row can
    // arrive here; it is treated as plain XYZ, in ToEuler too.
    if (!axes || order == 0) {
        out.SetRotationEulerXYZ(euler);
        return;
    }
    out.SetROrdered(VykVector4(euler[axes[0]], euler[axes[1]], euler[axes[2]], 0.0), order);
}

void VykRotationOrder::ToEuler(int order, VykVector4& out, const VykAffineMatrix& matrix)
{
    if (order == eVykSphericXYZ) {
        vyk_transform_evaluation_detail::SphericToEuler(out, matrix);
        return;
    }
    const int* axes = GetAxisRow(order);
    if (!axes || order == 0) {
        const VykVector4 e = matrix.RotationToEulerXYZ();
        out[0] = e[0];
        out[1] = e[1];
        out[2] = e[2];
        return;
    }
    const VykVector4 e = matrix.GetROrdered(order);
    // GetROrdered returns the angles in slot order, so they are put back through the same row that
    // ToMatrix reads with. The w of out is left as it was.
    out[axes[0]] = e[0];
    out[axes[1]] = e[1];
    out[axes[2]] = e[2];
}

bool VykRotationOrder::ClosestEuler(int order, VykVector4& out, const VykVector4& newEuler,
                                    const VykVector4& previous)
{
    // The half-turn alternative holds for three successive axis rotations, not for the swing and
    // twist form, so there is nothing to choose from.
    if (order == eVykSphericXYZ) {
        out = newEuler;
        return false;
    }
    return ClosestEulerForAxes(out, newEuler, previous, GetAxisRow(order));
}

// A rotation (a, b, c) equals (a + 180, 180 - b, c + 180); both forms are moved by whole turns
// towards p and the nearer one is kept. For new (180, 80, 180) and previous (0, 100, 0) the direct
// form is 65200 away in squared distance, while the alternative becomes (0, 100, 0) at distance 0.
bool VykRotationOrder::ClosestEulerForAxes(VykVector4& out, const VykVector4& n, const VykVector4& p,
                                           const int* axes)
{
    using namespace vyk_transform_evaluation_detail;
    if (!axes)
        return false;
    const int a0 = axes[0], a1 = axes[1], a2 = axes[2];
    const double direct[3] = {VykClosestAngle(n[a0], p[a0]), VykClosestAngle(n[a1], p[a1]),
                              VykClosestAngle(n[a2], p[a2])};
    const double directDistance = SquaredDistance(direct, p, axes);
    // The alternative's outer angles lie half a turn from the direct ones, so
    // its distance is at least (180 - |d0|)^2 + (180 - |d2|)^2: well below
    // that (a margin far above rounding for angles of moderate size), the
    // direct angles are the closer.
    constexpr double kModerate = 1e6;
    const bool moderate = std::fabs(n[a0]) < kModerate && std::fabs(n[a2]) < kModerate &&
                          std::fabs(p[a0]) < kModerate && std::fabs(p[a2]) < kModerate;
    const double e0 = 180.0 - std::fabs(direct[0] - p[a0]), e2 = 180.0 - std::fabs(direct[2] - p[a2]);
    bool takeAlternative = false;
    double alternative[3] = {};
    // Written as a negated "less than" so that a NaN distance goes to the full comparison instead
    // of the shortcut.
    if (!moderate || !(directDistance + 1.0 < e0 * e0 + e2 * e2)) {
        alternative[0] = VykClosestAngle(n[a0] + 180.0, p[a0]);
        alternative[1] = VykClosestAngle(180.0 - n[a1], p[a1]);
        alternative[2] = VykClosestAngle(n[a2] + 180.0, p[a2]);
        // On equal distances the alternative is taken.
        takeAlternative = !(SquaredDistance(alternative, p, axes) > directDistance);
    }
    const double* chosen = takeAlternative ? alternative : direct;
    // n is not read from here on, so out may be the same vector as n. It must not be p, which the
    // gimbal step still compares with the values written here.
    out[a0] = chosen[0];
    out[a1] = chosen[1];
    out[a2] = chosen[2];

    // Gimbal: with the middle angle at 90 or 270 the outer two turn together,
    // so share their distance to the previous angles between them.
    const double middle = VykNormalizeAngle(out[a1]);
    const bool at90 = std::fabs(middle - 90.0) <= kGimbalTolerance;
    const bool at270 = std::fabs(middle - 270.0) <= kGimbalTolerance;
    if (at90 || at270) {
        const double u = p[a0] - out[a0];
        const double w = p[a2] - out[a2];
        // True for the rows of orders 1, 3 and 5, whose axes run against the cycle X, Y, Z; for
        // them the cases at 90 and 270 change places.
        const bool odd = (a0 == 1 && a1 == 0) || (a0 == 2 && a1 == 1) || (a0 == 0 && a1 == 2);
        // Here only the difference of the outer angles fixes the rotation, so both may move by the
        // same amount. In order 0, out (30, 90, 0) with previous (40, 90, 20) has u = 10 and w =
        // 20; adding 15 to both gives (45, 90, 15), and the difference is still 30.
        if (at90 != odd) {
            out[a0] += (w + u) / 2.0;
            out[a2] += (w + u) / 2.0;
        } else {
            // Here the sum of the outer angles counts, so they move in opposite directions. In
            // order 0, (30, 270, 0) with previous (40, 270, 20) becomes (25, 270, 5), and the sum
            // stays 30.
            out[a0] += (u - w) / 2.0;
            out[a2] -= (u - w) / 2.0;
        }
    }
    return takeAlternative;
}

// ---- Rotation space

void VykRotationSpace::ComputeRotationMatrix(VykAffineMatrix& out, const VykVector4& euler) const
{
    // The order matters: the Euler rotation is framed by Pre on the left and the inverse of Post
    // on the right. ComputeRotationEuler strips both in the same places, so a change to one method
    // needs its mirror in the other.
    VykRotationOrder::ToMatrix(mRotationOrder.Get(), out, euler);
    if (HasPreRotation())
        out = GetPreRotationMatrix() * out;
    if (HasPostRotation())
        out = out * GetPostRotationMatrix().Inverse();
}

void VykRotationSpace::ComputeRotationEuler(VykVector4& out, const VykAffineMatrix& matrix) const
{
    VykAffineMatrix p = matrix;
    if (HasPreRotation())
        p = GetPreRotationMatrix().Inverse() * p;
    if (HasPostRotation())
        p = p * GetPostRotationMatrix();
    VykRotationOrder::ToEuler(mRotationOrder.Get(), out, p);
}

// ---- Transform record

void VykTransform::ApplyRotationLimits(VykVector4& euler, bool limitSpaceOnly) const
{
    if (!limitSpaceOnly) {
        GetRotationLimits().Apply(euler, euler);
        return;
    }
    // Clamp in the rotation space, keep the result as plain XYZ angles.
    VykAffineMatrix m;
    // The force arguments make the round trip: false, then true, reads the angles in the
    // evaluation's form and rewrites them in the rotation space; after the clamp, true, then
    // false, goes back. They differ only while the limits are active and the limit-only flag is
    // set.
    ComputeRotationMatrix(m, euler, false);
    ComputeRotationEuler(euler, m, true);
    GetRotationLimits().Apply(euler, euler);
    // Order 0 and the spheric order write only the 3x3 part, so m is cleared of the first pass
    // before it is used again.
    m.SetIdentity();
    ComputeRotationMatrix(m, euler, true);
    ComputeRotationEuler(euler, m, false);
}

void VykTransform::ComputeRotationMatrix(VykAffineMatrix& out, const VykVector4& euler, bool force) const
{
    // The active switch of the rotation limits also turns on the rotation order and the pre- and
    // post-rotation: while it is off they have no effect here, even with force set. Force
    // overrides the limit-only flag alone.
    if (GetRotationLimitsActive() && (!mRotationSpaceForLimitOnly || force))
        mRotationSpace.ComputeRotationMatrix(out, euler);
    else
        out.SetRotationEulerXYZ(euler);
}

void VykTransform::ComputeRotationEuler(VykVector4& out, const VykAffineMatrix& matrix, bool force) const
{
    if (GetRotationLimitsActive() && (!mRotationSpaceForLimitOnly || force)) {
        mRotationSpace.ComputeRotationEuler(out, matrix);
        return;
    }
    const VykVector4 e = matrix.RotationToEulerXYZ();
    out[0] = e[0];
    out[1] = e[1];
    out[2] = e[2];
}

// Computes where the origin lands when scaling about the scaling pivot is followed by the scaling
// offset, rotation about the rotation pivot and the rotation offset. The sequence is fixed, since
// whatever is added before the rotation turns with it.
void VykTransform::ComputePivotContribution(VykVector4& out, const VykAffineMatrix& rotation,
                                            const VykAffineMatrix& scaling) const
{
    using vyk_transform_evaluation_detail::Rotate;
    VykVector4 c(0.0, 0.0, 0.0, 0.0);
    if (HasScalingPivot()) {
        const VykVector4& pivot = GetScalingPivot();
        // Scaling about a pivot keeps that point in place: a pivot at x = 10 with scale 2
        // contributes -10, so 10 maps to 20 - 10 = 10. Only the diagonal of the scaling matrix is
        // used.
        for (int i = 0; i < 3; ++i)
            c[i] = (1.0 - scaling[i][i]) * pivot[i];
    }
    if (HasScalingOffset())
        c += GetScalingOffset();
    if (HasRotationPivot()) {
        const VykVector4& pivot = GetRotationPivot();
        // Needed even when c is still zero: with a pivot at (10, 0, 0) and half a turn about Z,
        // the contribution is (20, 0, 0), which keeps the pivot where it was.
        c = pivot + Rotate(c - pivot, rotation);
    } else if (HasScalingOffset() || HasScalingPivot()) {
        c = Rotate(c, rotation);
    }
    if (HasRotationOffset())
        c += GetRotationOffset();
    out = c;
}

void VykTransform::ComputeLocalTranslation(VykVector4& out, const VykVector4& translation,
                                           const VykAffineMatrix& rotation, const VykAffineMatrix& scaling) const
{
    VykVector4 c;
    ComputePivotContribution(c, rotation, scaling);
    out = translation + c;
}

// Undoes ComputeLocalTranslation, up to rounding, only when given the same rotation and scaling.
// The contribution is collected in a local first, so out may be the translation vector itself in
// both methods.
void VykTransform::ComputeTranslationInverse(VykVector4& out, const VykVector4& translation,
                                             const VykAffineMatrix& rotation, const VykAffineMatrix& scaling) const
{
    VykVector4 c;
    ComputePivotContribution(c, rotation, scaling);
    out = translation - c;
}

void VykTransform::ComputeGlobalScaling(VykAffineMatrix& out, const VykAffineMatrix& parentScaleShear,
                                        const VykAffineMatrix& localScaling, const VykAffineMatrix& localRotation,
                                        const VykVector4& parentLocalScaling) const
{
    using vyk_transform_evaluation_detail::WithoutTranslation;
    // SetInheritType stores any number, so an unknown type can reach this point; a caller then
    // keeps what out held before.
    if (mInheritType < eVykInheritRrSs || mInheritType > eVykInheritRrs)
        return;
    const VykAffineMatrix pss = WithoutTranslation(parentScaleShear);
    const VykAffineMatrix sl = WithoutTranslation(localScaling);
    // The local rotation takes part in the other two types only.
    if (mInheritType == eVykInheritRrSs) {
        out = pss * sl;
        return;
    }
    const VykAffineMatrix rl = WithoutTranslation(localRotation);
    // Conjugating with the local rotation expresses the parent's scale along the child's axes: a
    // parent scale of (2, 1, 1) under a local quarter turn about Z becomes (1, 2, 1). The
    // remaining type first divides out the parent's own local scaling, so a parent whose scale is
    // entirely its own passes none on.
    if (mInheritType == eVykInheritRSrs)
        out = rl.Inverse() * pss * rl * sl;
    else
        out = rl.Inverse() * pss * VykScalingMatrix(parentLocalScaling).Inverse() * rl * sl;
}

void VykTransform::ComposeMatrix(VykAffineMatrix& out, const VykVector4& translation,
                                 const VykAffineMatrix& rotation, const VykAffineMatrix& scaleShear) const
{
    const int32_t type = mInheritType;
    if (type < eVykInheritRrSs || type > eVykInheritRrs)
        return;
    // The scale and shear act first, then the rotation, then the translation, so the translation
    // is neither scaled nor turned.
    out = vyk_transform_evaluation_detail::TranslationTimes(translation, rotation) * scaleShear;
}

// ---- Limits

void VykLimits::Apply(VykVector4& out, const VykVector4& value) const
{
    // Copied first, and only out is read afterwards, so out and value may be the same vector, as
    // ApplyRotationLimits passes them.
    out = value;
    if (!GetAnyMinMaxActive())
        return;
    for (int axis = 0; axis < 3; ++axis) {
        // fmax and fmin return the other operand when one is NaN, so a NaN component becomes the
        // limit on an axis with an enabled switch. With minimum 10 and maximum 5, a value of 7
        // goes to 10 and then to 5.
        if (GetBit(1 + axis))
            out[axis] = std::fmax(mMin[axis], out[axis]);
        if (GetBit(4 + axis))
            out[axis] = std::fmin(mMax[axis], out[axis]);
    }
}

// ---- Helpers

VykAffineMatrix VykScalingMatrix(const VykVector4& scaling)
{
    VykAffineMatrix m;
    m[0][0] = scaling[0];
    m[1][1] = scaling[1];
    m[2][2] = scaling[2];
    return m;
}

// Divides the transposed cofactors by the determinant. Only the 3x3 part of a is used, so its
// translation does not reach the result, and the result is built in a local, which lets out be a
// itself.
void VykInvert3x3(VykAffineMatrix& out, const VykAffineMatrix& a)
{
    const double det = a[0][0] * a[1][1] * a[2][2] + a[0][1] * a[1][2] * a[2][0] + a[0][2] * a[1][0] * a[2][1] -
                       a[0][2] * a[1][1] * a[2][0] - a[0][0] * a[1][2] * a[2][1] - a[0][1] * a[1][0] * a[2][2];
    VykAffineMatrix r;
    // A singular matrix would divide by zero; it gives the identity instead.
    if (!(std::fabs(det) > vyk_transform_evaluation_detail::kSingularLimit)) {
        out = r;
        return;
    }
    r[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) / det;
    r[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) / det;
    r[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / det;
    r[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) / det;
    r[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / det;
    r[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) / det;
    r[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) / det;
    r[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) / det;
    r[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / det;
    out = r;
}
