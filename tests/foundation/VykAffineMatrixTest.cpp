/*
 * Checks an affine 4x4 matrix of doubles and a set of Euler order functions against values worked
 * out by hand. Small helpers build the expected matrices from cosines and sines, so that the
 * rotation code is not compared only with itself. Most tests compose a matrix from translation,
 * angles and scaling, then take it apart, rebuild it or multiply it, and compare within an
 * absolute tolerance of 1e-9. The later tests run the six rotation orders over one shared table of
 * angle triples. The one process-wide setting touched here is the Euler tolerance, which a guard
 * object puts back.
 */
#include "vyksdk/foundation/VykAffineMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace vyk_affine_matrix_test {

constexpr double kNear = 1e-9;

// With the default count of 3 the fourth component is not looked at. Callers pass 4 where that
// component is part of the expectation.
void ExpectNear(const VykVector4& actual, const VykVector4& expected, const std::string& what, int count = 3)
{
    for (int i = 0; i < count; ++i)
        EXPECT_NEAR(actual[i], expected[i], kNear) << what << " component " << i;
}

// Compares all sixteen elements, so a wrong translation or a disturbed column 3 fails as well as a
// wrong rotation. The tolerance is absolute, which suits elements of ordinary size only.
void ExpectNear(const VykDouble4x4& actual, const VykDouble4x4& expected, const std::string& what,
                double tolerance = kNear)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual[r][c], expected[r][c], tolerance) << what << " element " << r << "," << c;
    }
}

// One NaN or infinity in any of the sixteen elements makes this false.
bool AllFinite(const VykDouble4x4& m)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (!std::isfinite(m[r][c]))
                return false;
        }
    }
    return true;
}

// The rotation about one axis (0 X, 1 Y, 2 Z), counter-clockwise for positive
// degrees, built by hand in the row-vector layout.
VykAffineMatrix AxisRotation(int axis, double degrees)
{
    const double c = std::cos(degrees * kVykDegreesToRadians);
    const double s = std::sin(degrees * kVykDegreesToRadians);
    // The other two axes follow in cyclic order, which keeps the sign of s right for each axis:
    // axis 2 gives a = 0 and b = 1, axis 1 gives a = 2 and b = 0. At 90 degrees about Z, row 0
    // becomes (0, 1, 0), so X turns onto Y.
    const int a = (axis + 1) % 3;
    const int b = (axis + 2) % 3;
    // Only four elements are written below, so this relies on a default-constructed matrix being
    // the identity.
    VykAffineMatrix m;
    m[a][a] = c;
    m[a][b] = s;
    m[b][a] = -s;
    m[b][b] = c;
    return m;
}

VykVector4 UnitAxis(int axis)
{
    VykVector4 v(0, 0, 0, 0);
    v[axis] = 1;
    return v;
}

// Translation, Euler XYZ rotation and scaling.
VykAffineMatrix Trs(const VykVector4& t, const VykVector4& r, const VykVector4& s)
{
    return VykAffineMatrix(t, r, s);
}

VykAffineMatrix Translation(double x, double y, double z)
{
    VykAffineMatrix m;
    // The fourth component passed here has no effect, because the setter writes x, y and z only.
    // Element [3][3] stays 1 from the identity.
    m.SetTranslationRow({x, y, z, 1});
    return m;
}

std::string Triple(const VykVector4& v)
{
    return "(" + std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " + std::to_string(v[2]) + ")";
}

// Restores the process-wide Euler tolerance.
struct EulerToleranceGuard {
    // The value is read when the guard is constructed, so the guard must be declared before the
    // test changes the tolerance. Its destructor also runs when a failed assertion leaves the test
    // early.
    double saved = VykAffineMatrix::GetEulerTolerance();
    ~EulerToleranceGuard() { VykAffineMatrix::SetEulerTolerance(saved); }
};

// Shared by the order tests. Each middle angle lies strictly inside -90 to 90, so no triple is a
// gimbal case, though 89 comes close. The triple with 180 is a boundary case, because 180 and -180
// describe the same turn.
const VykVector4 kAngleTriples[] = {
    {10, 20, 30, 0}, {-45, 60, 170, 0}, {120, -80, -35, 0}, {0, 0, 0, 0}, {180, 45, -90, 0}, {-179, 89, 1, 0},
};

} // namespace vyk_affine_matrix_test

TEST(AffineMatrix, IdentityDecomposesIntoNeutralParts)
{
    using namespace vyk_affine_matrix_test;
    const VykAffineMatrix m;
    EXPECT_TRUE(m.IsIdentity(0.0));
    ExpectNear(m.GetT(), {0, 0, 0, 0}, "T", 4);
    ExpectNear(m.GetR(), {0, 0, 0, 0}, "R", 4);
    ExpectNear(m.GetS(), {1, 1, 1, 0}, "S", 4);
    EXPECT_EQ(m.GetQ(), VykQuaternion());
}

TEST(AffineMatrix, TranslationRotationScalingFillTheDocumentedRows)
{
    using namespace vyk_affine_matrix_test;
    // With scale 2 and a quarter turn about Z, row 0 is 2 * (cos 90, sin 90, 0) = (0, 2, 0) and
    // row 1 is 2 * (-sin 90, cos 90, 0) = (-2, 0, 0).
    const VykAffineMatrix m = Trs({1, 2, 3, 0}, {0, 0, 90, 0}, {2, 2, 2, 0});
    ExpectNear(m.GetRow(0), {0, 2, 0, 0}, "row 0", 4);
    ExpectNear(m.GetRow(1), {-2, 0, 0, 0}, "row 1", 4);
    ExpectNear(m.GetRow(2), {0, 0, 2, 0}, "row 2", 4);
    ExpectNear(m.GetRow(3), {1, 2, 3, 1}, "row 3", 4);
    // A point is a row vector: x = 1 picks row 0 and w = 1 adds row 3, so (0, 2, 0) + (1, 2, 3) =
    // (1, 4, 3).
    ExpectNear(m.MultT({1, 0, 0, 1}), {1, 4, 3, 1}, "point", 4);
    ExpectNear(m.GetColumn(0), {0, -2, 0, 1}, "column 0", 4);
    EXPECT_EQ(m.Get(3, 1), 2.0);
    // The buffer is laid out row by row, so index 12 is row 3, column 0, the x translation.
    EXPECT_EQ(m.Buffer()[12], 1.0);
    ExpectNear(m.Transpose().GetRow(3), {0, 0, 0, 1}, "transposed row 3", 4);

    // The general Euler XYZ rotation is X first, then Y, then Z.
    const VykVector4 r(10, 20, 30, 0);
    VykAffineMatrix rotation;
    rotation.SetRotationEulerXYZ(r);
    // The rightmost factor acts first, so the X rotation stands last in the product.
    ExpectNear(rotation, AxisRotation(2, 30) * AxisRotation(1, 20) * AxisRotation(0, 10), "Euler XYZ");
}

TEST(AffineMatrix, ProductAppliesTheRightOperandFirst)
{
    using namespace vyk_affine_matrix_test;
    const VykAffineMatrix a = Translation(1, 0, 0);
    const VykAffineMatrix b = Trs({0, 0, 0, 0}, {0, 0, 90, 0}, {1, 1, 1, 0});
    // B first turns (1, 0, 0) to (0, 1, 0), then A moves it to (1, 1, 0). In the next line the
    // move comes first, giving (2, 0, 0), and the turn then makes it (0, 2, 0).
    ExpectNear((a * b).MultT({1, 0, 0, 1}), {1, 1, 0, 1}, "A * B", 4);
    ExpectNear((b * a).MultT({1, 0, 0, 1}), {0, 2, 0, 1}, "B * A", 4);

    // For general transforms, (A * B) p == A (B p).
    const VykAffineMatrix c = Trs({1, -2, 3, 0}, {15, -40, 70, 0}, {2, 0.5, -3, 0});
    const VykAffineMatrix d = Trs({-4, 5, 0.5, 0}, {100, 20, -10, 0}, {1, 3, 2, 0});
    const VykVector4 p(0.3, -7, 2, 1);
    ExpectNear((c * d).MultT(p), c.MultT(d.MultT(p)), "composition");

    VykAffineMatrix e = c;
    // The in-place form keeps the operand order of c * d, so d is still the transform applied
    // first.
    e *= d;
    ExpectNear(e, c * d, "in-place product");
}

TEST(AffineMatrix, ProductIgnoresColumnThreeExceptInPlaceKeepsTheLeftOne)
{
    using namespace vyk_affine_matrix_test;
    VykAffineMatrix a = Translation(1, 2, 3);
    // Column 3 is given values that no composed matrix has, so that it shows whether a product
    // reads, resets or keeps them.
    a[0][3] = 5;
    a[3][3] = 7;
    VykAffineMatrix b = Trs({0, 0, 0, 0}, {0, 30, 0, 0}, {1, 1, 1, 0});
    b[1][3] = 9;
    const VykAffineMatrix product = a * b;
    // The binary product writes a fresh column (0, 0, 0, 1), whatever both operands hold there.
    ExpectNear(product.GetColumn(3), {0, 0, 0, 1}, "product column 3", 4);

    VykAffineMatrix inPlace = a;
    inPlace *= b;
    // The in-place product leaves the left operand's 5 and 7 where they were, and the 9 from b
    // does not enter. The two forms therefore agree only if the left column 3 is already (0, 0, 0,
    // 1).
    ExpectNear(inPlace.GetColumn(3), {5, 0, 0, 7}, "in-place column 3", 4);
    ExpectNear(inPlace.GetRow(3), {1, 2, 3, 7}, "in-place translation", 4);
}

TEST(AffineMatrix, DecomposesWhatSetTRSComposed)
{
    using namespace vyk_affine_matrix_test;
    struct Case {
        VykVector4 t;
        VykVector4 r;
        VykVector4 s;
    };
    // Angles come back unchanged only if the first and last lie within -180 to 180 and the middle
    // one within -90 to 90, so the cases stay in those ranges. The scale factors of a case share
    // one sign, because a decomposition cannot tell which single axis was mirrored.
    const Case cases[] = {
        {{1, 2, 3, 0}, {10, 20, 30, 0}, {1, 1, 1, 0}},
        {{-5, 0, 8, 0}, {-170, 45, 120, 0}, {2, 3, 4, 0}},
        {{0, 0, 0, 0}, {90, -89, -90, 0}, {0.5, 0.5, 0.5, 0}},
        // Three negative factors make a left-handed matrix that decomposes back.
        {{7, 7, 7, 0}, {30, 40, 50, 0}, {-1, -2, -3, 0}},
    };
    for (const Case& c : cases) {
        const VykAffineMatrix m(c.t, c.r, c.s);
        const std::string what = "R " + Triple(c.r);
        ExpectNear(m.GetT(), c.t, what + " T");
        ExpectNear(m.GetR(), c.r, what + " R");
        ExpectNear(m.GetS(), c.s, what + " S");
        // The sign of the first factor is enough here: three negative factors multiply to a
        // negative determinant, which is what makes the matrix left-handed.
        EXPECT_EQ(m.IsRightHanded(), c.s[0] > 0) << what;
        EXPECT_EQ(m.GetR()[3], 0.0);
        EXPECT_EQ(m.GetS()[3], 0.0);
        ExpectNear(VykAffineMatrix(m.GetT(), m.GetQ(), m.GetS()), m, what + " rebuilt with GetQ");
        // This constructor takes a matrix in place of angles and multiplies its rows by the
        // factors 2, 3 and 4, hence row + 2.0 below. The scaling already in m stays in the rows,
        // and the new translation replaces the one in m.
        const VykAffineMatrix given({9, 8, 7, 0}, m, {2, 3, 4, 0});
        for (int row = 0; row < 3; ++row)
            ExpectNear(given.GetRow(row), m.GetRow(row) * (row + 2.0), what + " rows of a given matrix", 3);
        ExpectNear(given.GetRow(3), {9, 8, 7, 1}, what + " translation beside a given matrix", 4);
    }
}

TEST(AffineMatrix, DecomposesScalesAtTheEndsOfTheDoubleRange)
{
    using namespace vyk_affine_matrix_test;
    // Products of such scales leave the double range; the decomposition must not.
    struct Case {
        VykVector4 r;
        VykVector4 s;
    };
    // Multiplying two factors of 1e200 overflows to infinity, and three factors near 1e-110
    // underflow to zero. A plain determinant or squared length would thus lose both the sign and
    // the size.
    const Case cases[] = {
        {{10, 20, 30, 0}, {1e200, 2e200, 3e200, 0}},
        {{-170, 45, 120, 0}, {-1e200, -2e200, -3e200, 0}},
        {{10, 20, 30, 0}, {1e-110, 2e-110, 3e-110, 0}},
        {{30, 40, 50, 0}, {-1e-110, -2e-110, -3e-110, 0}},
    };
    for (const Case& c : cases) {
        const VykAffineMatrix m({1, 2, 3, 0}, c.r, c.s);
        const std::string what = "R " + Triple(c.r) + " S " + std::to_string(c.s[0]);
        EXPECT_EQ(m.IsRightHanded(), c.s[0] > 0) << what;
        const VykVector4 s = m.GetS();
        // The ratio is compared because an absolute tolerance of 1e-9 would accept any value near
        // 1e-110 and reject ordinary rounding near 1e200.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(s[i] / c.s[i], 1.0, 1e-12) << what << " S component " << i;
        ExpectNear(m.GetR(), c.r, what + " R");
    }
}

TEST(AffineMatrix, GimbalCaseFoldsTheFirstAndLastAngles)
{
    using namespace vyk_affine_matrix_test;
    const VykAffineMatrix gimbal = Trs({0, 0, 0, 0}, {30, 90, 10, 0}, {1, 1, 1, 0});
    // With the middle angle at 90, the first and last rotations turn about the same line, so only
    // their difference counts: 30 - 10 = 20. The last angle is reported as 0.
    ExpectNear(gimbal.GetR(), {20, 90, 0, 0}, "gimbal", 4);
    ExpectNear(Trs({0, 0, 0, 0}, gimbal.GetR(), {1, 1, 1, 0}), gimbal, "same rotation");
    // At -90 the two turns add up instead: 30 + 10 = 40.
    ExpectNear(Trs({0, 0, 0, 0}, {30, -90, 10, 0}, {1, 1, 1, 0}).GetR(), {40, -90, 0, 0}, "gimbal -90");
    ExpectNear(Trs({0, 0, 0, 0}, {10, 20, 30, 0}, {1, 1, 1, 0}).GetR(), {10, 20, 30, 0}, "regular");
}

TEST(AffineMatrix, EulerToleranceDecidesTheGimbalCase)
{
    using namespace vyk_affine_matrix_test;
    // Must stand before the first SetEulerTolerance, so that the value restored at the end is the
    // default checked in the next line.
    EulerToleranceGuard guard;
    EXPECT_EQ(VykAffineMatrix::GetEulerTolerance(), 1.9073486328125e-06);
    // cos(89.99995 degrees) is about 8.7e-7: under the default tolerance, over 1e-9.
    VykAffineMatrix m;
    m.SetRotationEulerXYZ({30, 89.99995, 10, 0});
    // The cosine 8.7e-7 is below 2^-19, about 1.9e-6, so the conversion folds the angles and
    // returns an exact 0 in place of 10.
    EXPECT_EQ(m.RotationToEulerXYZ()[2], 0.0) << "degenerate under 2^-19";
    VykAffineMatrix::SetEulerTolerance(1e-9);
    // The matrix is the same as before. The lower tolerance alone moves it to the regular case,
    // which recovers all three angles.
    ExpectNear(m.RotationToEulerXYZ(), {30, 89.99995, 10, 0}, "regular under 1e-9");
}

TEST(AffineMatrix, MirrorIsLeftHandedWithNegativeScaling)
{
    using namespace vyk_affine_matrix_test;
    VykAffineMatrix mirror;
    mirror[0][0] = -1;
    EXPECT_FALSE(mirror.IsRightHanded());
    EXPECT_EQ(mirror.Determinant(), -1.0);
    // A mirror of one axis comes back as three negative factors. Dividing diag(-1, 1, 1) by -1
    // leaves diag(1, -1, -1), which is a half turn about X, so the parts differ from the input but
    // still rebuild it.
    ExpectNear(mirror.GetS(), {-1, -1, -1, 0}, "S", 4);
    // 180 and -180 would be the same rotation. The check also fixes the sign that is returned.
    ExpectNear(mirror.GetR(), {-180, 0, 0, 0}, "R", 4);
    ExpectNear(VykAffineMatrix(mirror.GetT(), mirror.GetR(), mirror.GetS()), mirror, "rebuilt");
}

TEST(AffineMatrix, ZeroScaleGivesFiniteAngles)
{
    using namespace vyk_affine_matrix_test;
    // The zero factor leaves row 0 without a direction, so normalising it by its length would
    // divide by zero. The angles are not compared with the input; they only have to be finite.
    const VykAffineMatrix flat = Trs({1, 2, 3, 0}, {10, 20, 30, 0}, {0, 2, 2, 0});
    const VykVector4 r = flat.GetR();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(std::isfinite(r[i])) << i;
    EXPECT_TRUE(AllFinite(flat.Slerp(VykAffineMatrix(), 0.5)));
    EXPECT_TRUE(AllFinite(Trs({0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}).Inverse()));
}

TEST(AffineMatrix, SettersReplaceOnePartAndKeepTheOthers)
{
    using namespace vyk_affine_matrix_test;
    const VykVector4 t(1, 2, 3, 0), r(10, 20, 30, 0), s(2, 3, 4, 0);
    const VykVector4 t2(-4, 5, 6, 0), r2(-60, 15, 100, 0), s2(0.5, 1, 7, 0);
    // The setters run one after another on the same matrix, so each expectation contains the parts
    // replaced so far as well as the new one.
    VykAffineMatrix m(t, r, s);
    m.SetT(t2);
    ExpectNear(m, VykAffineMatrix(t2, r, s), "SetT");
    m.SetR(r2);
    ExpectNear(m, VykAffineMatrix(t2, r2, s), "SetR");
    m.SetS(s2);
    ExpectNear(m, VykAffineMatrix(t2, r2, s2), "SetS");
    // The quaternion is taken from a matrix of unit scale, so that it holds the rotation alone.
    m.SetQ(Trs({0, 0, 0, 0}, r, {1, 1, 1, 0}).GetRotationQuaternion());
    ExpectNear(m, VykAffineMatrix(t2, r, s2), "SetQ");
    // A non-unit quaternion carries the same rotation.
    m.SetQ(Trs({0, 0, 0, 0}, r2, {1, 1, 1, 0}).GetRotationQuaternion() * 3.0);
    ExpectNear(m, VykAffineMatrix(t2, r2, s2), "SetQ unnormalised");

    // Shear is dropped; the translation row setter touches x, y, z only.
    VykAffineMatrix sheared(t, r, s);
    // The rows start out orthogonal. Adding 0.5 to this element makes the dot product of rows 0
    // and 1 about 0.5 * 1.63 = 0.81.
    sheared[1][0] += 0.5;
    // The translation passed is the one already there, yet the call still rebuilds the matrix from
    // its translation, rotation and scaling. Shear fits in none of these parts and disappears,
    // even through a setter that seems to concern translation only.
    sheared.SetT(t);
    EXPECT_NEAR(sheared.GetRow(0).DotProduct(sheared.GetRow(1)), 0.0, kNear);
    // A value other than 1 shows that the row setter leaves [3][3] alone: the fourth 9 passed to
    // it must not arrive.
    sheared[3][3] = 4;
    sheared.SetTranslationRow({9, 9, 9, 9});
    ExpectNear(sheared.GetRow(3), {9, 9, 9, 4}, "translation row", 4);
}

TEST(AffineMatrix, ScalarArithmeticTouchesOnlyTheRotationElements)
{
    using namespace vyk_affine_matrix_test;
    VykAffineMatrix m = Trs({5, 5, 5, 0}, {0, 0, 0, 0}, {1, 2, 3, 0});
    const VykAffineMatrix doubled = m * 2.0;
    ExpectNear(doubled.GetRow(1), {0, 4, 0, 0}, "scaled row");
    // The binary operators return a matrix whose row 3 is (0, 0, 0, 1), while the in-place forms
    // below keep the translation. Replacing m = m * 2.0 by m *= 2.0 therefore changes the result.
    ExpectNear(doubled.GetRow(3), {0, 0, 0, 1}, "translation dropped", 4);
    ExpectNear((m / 2.0).GetRow(2), {0, 0, 1.5, 0}, "divided row");
    ExpectNear((m / 2.0).GetRow(3), {0, 0, 0, 1}, "translation dropped by /", 4);

    VykAffineMatrix inPlace = m;
    inPlace *= 2.0;
    ExpectNear(inPlace.GetRow(3), {5, 5, 5, 1}, "translation kept", 4);
    ExpectNear(inPlace.GetRow(2), {0, 0, 6, 0}, "scaled in place");
    inPlace /= 4.0;
    ExpectNear(inPlace.GetRow(0), {0.5, 0, 0, 0}, "divided in place");

    // Negation, unlike multiplication by a scalar, reaches row 3, including [3][3]. It is not the
    // same as multiplying by -1.
    EXPECT_EQ((-VykAffineMatrix()).Get(3, 3), -1.0);
    EXPECT_EQ((-m).Get(3, 0), -5.0);

    m.ScaleRows({2, 0.5, 1, 99});
    // Each row's factor multiplies the scaling already present: 1 * 2, 2 * 0.5 and 3 * 1. The 99
    // has no row to scale here.
    ExpectNear(m.GetS(), {2, 1, 3, 0}, "ScaleRows");
}

TEST(AffineMatrix, ProductHelpersComposeRotationAndScaling)
{
    using namespace vyk_affine_matrix_test;
    const VykAffineMatrix m = Trs({1, 2, 3, 0}, {0, 0, 30, 0}, {2, 2, 2, 0});
    // Both turns are about Z, so the angles simply add: 30 + 15 = 45.
    ExpectNear(m.MultR({0, 0, 15, 0}), {0, 0, 45, 0}, "MultR");
    ExpectNear(m.MultS({1, 2, 3, 0}), {2, 4, 6, 0}, "MultS");
    // MultQ reads the 3x3 part as it stands, so it takes an unscaled matrix.
    const VykQuaternion q = Trs({1, 2, 3, 0}, {0, 0, 30, 0}, {1, 1, 1, 0}).MultQ(VykQuaternion({0, 0, 1, 0}, 15));
    // The quaternion is passed through a matrix so that it can be compared as angles, where its
    // sign does not matter.
    VykAffineMatrix fromQ;
    fromQ.SetRotationQuaternion(q);
    ExpectNear(fromQ.GetR(), {0, 0, 45, 0}, "MultQ");

    const VykAffineMatrix half = VykAffineMatrix().Slerp(Trs({5, 5, 5, 0}, {0, 0, 90, 0}, {3, 3, 3, 0}), 0.5);
    // Halfway from no turn to 90 degrees is 45. The translation of 5 and the scaling of 3 do not
    // enter the result.
    ExpectNear(half, Trs({0, 0, 0, 0}, {0, 0, 45, 0}, {1, 1, 1, 0}), "Slerp is a pure rotation");
}

TEST(AffineMatrix, InverseUndoesTheTransformOrFallsBackToIdentity)
{
    using namespace vyk_affine_matrix_test;
    // The factor -3 makes the determinant 2 * 0.5 * -3 = -3, so a left-handed matrix is inverted
    // here too.
    const VykAffineMatrix m = Trs({1, -2, 3, 0}, {15, -40, 70, 0}, {2, 0.5, -3, 0});
    ExpectNear(m * m.Inverse(), VykAffineMatrix(), "M * inverse");
    ExpectNear(m.Inverse() * m, VykAffineMatrix(), "inverse * M");
    ExpectNear(m.Inverse().GetColumn(3), {0, 0, 0, 1}, "column 3", 4);

    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        VykVector4 diagonal;
    };
    const Case singular[] = {
        {"zero scale", {0, 1, 1, 0}},
        {"determinant 1e-17", {1e-17, 1, 1, 0}},
        {"NaN", {kNaN, 1, 1, 0}},
        // The determinant passes, but an inverse element would overflow.
        {"overflowing cofactor", {1e300, 1e300, 1e-300, 0}},
    };
    for (const Case& c : singular) {
        const VykAffineMatrix s = vyk_affine_matrix_test::Trs({4, 5, 6, 0}, {0, 0, 0, 0}, c.diagonal);
        // The tolerance 0.0 demands the exact identity, so the translation (4, 5, 6) must be gone
        // as well. A caller cannot tell this fallback from the true inverse of an identity.
        EXPECT_TRUE(s.Inverse().IsIdentity(0.0)) << c.what;
    }
    // Its determinant is small only because all three axes are. None is flat beside the others,
    // unlike the 1e-17 case above, where one axis nearly vanishes next to two of length 1.
    const VykAffineMatrix tiny = Trs({0, 0, 0, 0}, {0, 0, 0, 0}, {1e-5, 1e-5, 1e-5, 0});
    EXPECT_NEAR(tiny.Inverse().Get(1, 1), 1e5, 1e-6) << "determinant 1e-15 still inverts";
}

TEST(AffineMatrix, CompareUsesToleranceOrExactBytes)
{
    using vyk_affine_matrix_test::Trs;
    const VykAffineMatrix a = Trs({1, 2, 3, 0}, {10, 20, 30, 0}, {1, 1, 1, 0});
    VykAffineMatrix b = a;
    b[3][0] += 5e-7;
    EXPECT_TRUE(a == b);
    // The difference of 5e-7 lies within 1e-6. A tolerance of 0.0 switches to comparing the stored
    // bytes, where any difference counts.
    EXPECT_EQ(a.Compare(b, 1e-6), 0);
    EXPECT_NE(a.Compare(b, 0.0), 0);
    // The two additions sum to 1.05e-5, now beyond the tolerance.
    b[3][0] += 1e-5;
    EXPECT_TRUE(a != b);
    EXPECT_EQ(a.Compare(b, 1e-6), 1);

    VykAffineMatrix negativeZero;
    // -0.0 equals 0.0 as a number but differs in its sign bit, so the tolerant comparisons accept
    // it and the exact ones do not.
    negativeZero[0][1] = -0.0;
    EXPECT_TRUE(negativeZero == VykAffineMatrix());
    EXPECT_NE(negativeZero.Compare(VykAffineMatrix(), 0.0), 0);
    EXPECT_TRUE(negativeZero.IsIdentity(1e-6));
    EXPECT_FALSE(negativeZero.IsIdentity(0.0));

    VykAffineMatrix withNaN;
    withNaN[2][2] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(withNaN == VykAffineMatrix()) << "NaN is never within tolerance";
    // Even the same object fails, because a difference of two NaNs is NaN and no ordering
    // comparison with NaN is true.
    EXPECT_FALSE(withNaN == withNaN);
}

TEST(AffineMatrix, QuaternionConversionsCoverEveryBranch)
{
    using namespace vyk_affine_matrix_test;
    // Zero and non-unit quaternions give proper rotations.
    VykAffineMatrix m = Trs({3, 3, 3, 0}, {10, 20, 30, 0}, {1, 1, 1, 0});
    // A zero quaternion has no direction to normalise. It acts as no rotation, while the
    // translation (3, 3, 3) stays in place.
    m.SetRotationQuaternion({0, 0, 0, 0});
    ExpectNear(m, Translation(3, 3, 3), "zero quaternion");
    m.SetRotationQuaternion({0, 0, 0, 2});
    ExpectNear(m, Translation(3, 3, 3), "(0, 0, 0, 2)");

    // Positive trace, then each of the three largest-diagonal branches.
    const VykVector4 rotations[] = {{10, 20, 30, 0}, {180, 0, 0, 0}, {0, 180, 0, 0}, {0, 0, 180, 0}, {170, -5, 160, 0}};
    // A half turn about X has the diagonal (1, -1, -1) and trace -1, so the conversion cannot
    // start from the trace; the Y and Z half turns do the same for their axes. The last triple has
    // a diagonal of about (-0.94, 0.92, -0.98), which repeats the Y case with non-zero elements
    // off the diagonal.
    for (const VykVector4& r : rotations) {
        VykAffineMatrix rotation;
        rotation.SetRotationEulerXYZ(r);
        const VykQuaternion q = rotation.GetRotationQuaternion();
        EXPECT_NEAR(q.Length(), 1.0, kNear) << Triple(r);
        VykAffineMatrix back;
        back.SetRotationQuaternion(q);
        // The matrices are compared, not the quaternions, since q and -q give the same rotation.
        ExpectNear(back, rotation, "round trip of " + Triple(r));
    }
}

TEST(EulerOrder, TableNamesAxesAndParity)
{
    struct Case {
        int order;
        const char* name;
        int i, j, k;
        bool odd;
    };
    const Case cases[] = {
        {0, "XYZ", 0, 1, 2, false}, {1, "XZY", 0, 2, 1, true}, {2, "YZX", 1, 2, 0, false},
        {3, "YXZ", 1, 0, 2, true},  {4, "ZXY", 2, 0, 1, false}, {5, "ZYX", 2, 1, 0, true},
        {6, "XYZ", 0, 1, 2, false}, {-1, "XYZ", 0, 1, 2, false},
    };
    for (const Case& c : cases) {
        // Starting from -1, which is no axis, shows that the call writes all three outputs even
        // for an order out of range.
        int i = -1, j = -1, k = -1;
        VykEulerOrderAxes(c.order, i, j, k);
        EXPECT_STREQ(VykEulerOrderName(c.order), c.name) << c.order;
        EXPECT_EQ(i, c.i) << c.order;
        EXPECT_EQ(j, c.j) << c.order;
        EXPECT_EQ(k, c.k) << c.order;
        EXPECT_EQ(VykEulerOrderParity(c.order), c.odd) << c.order;
        EXPECT_FALSE(VykEulerOrderRepetition(c.order)) << c.order;
        // A valid order has twice its number as its code, so ZYX, order 5, gives 10. Orders
        // outside 0 to 5 get the code of XYZ, 0.
        EXPECT_EQ(VykEulerOrderCode(c.order), c.order >= 0 && c.order < 6 ? 2 * c.order : 0);
    }
}

TEST(EulerOrder, EveryOrderRotatesAboutItsAxesInTurnAndRoundTrips)
{
    using namespace vyk_affine_matrix_test;
    for (int order = 0; order < kVykEulerOrderCount; ++order) {
        int i, j, k;
        VykEulerOrderAxes(order, i, j, k);
        for (const VykVector4& a : kAngleTriples) {
            const std::string what = std::string(VykEulerOrderName(order)) + " " + Triple(a);
            VykAffineMatrix m;
            // The angles are stored in the order of turning, not by axis name. For ZYX, the triple
            // (10, 20, 30) turns 10 about Z, then 20 about Y, then 30 about X.
            m.SetROrdered(a, order);
            ExpectNear(m, AxisRotation(k, a[2]) * AxisRotation(j, a[1]) * AxisRotation(i, a[0]), what + " matrix");

            // The quaternion of the same rotations, composed by product, agrees.
            const VykQuaternion q = VykQuaternion(UnitAxis(k), a[2]) * VykQuaternion(UnitAxis(j), a[1]) *
                                    VykQuaternion(UnitAxis(i), a[0]);
            const VykQuaternion fromMatrix = m.GetRotationQuaternion();
            // The absolute value is taken because q and -q are the same rotation: for unit
            // quaternions a dot product of 1 or -1 means agreement.
            EXPECT_NEAR(std::fabs(q.DotProduct(fromMatrix)), 1.0, kNear) << what << " quaternion";

            // Back to angles, from the matrix and from the quaternion's matrix.
            if (std::fabs(a[1]) < 90 && std::fabs(a[0]) < 180 && std::fabs(a[2]) < 180) {
                // Only triples strictly inside the ranges are compared, as a turn of 180 may
                // equally come back as -180. This leaves out (180, 45, -90), whose matrix and
                // quaternion are still checked above.
                ExpectNear(m.GetROrdered(order), a, what + " angles");
                VykAffineMatrix viaQ;
                viaQ.SetRotationQuaternion(q);
                ExpectNear(viaQ.GetROrdered(order), a, what + " angles via quaternion");
            }
            EXPECT_EQ(m.GetROrdered(order)[3], 0.0);
        }
    }
}

TEST(EulerOrder, XYZOrderMatchesTheEulerXYZConversions)
{
    using namespace vyk_affine_matrix_test;
    for (const VykVector4& a : kAngleTriples) {
        VykAffineMatrix ordered;
        ordered.SetROrdered(a, eVykEulerXYZ);
        VykAffineMatrix xyz;
        xyz.SetRotationEulerXYZ(a);
        ExpectNear(ordered, xyz, Triple(a));
        // The two conversions are compared with each other and not with the input, so the triple
        // with 180 can take part. They must also agree on the sign they give it.
        ExpectNear(ordered.GetROrdered(eVykEulerXYZ), xyz.RotationToEulerXYZ(), Triple(a) + " angles");
    }
}

TEST(EulerOrder, GimbalLockStillReproducesTheRotation)
{
    using namespace vyk_affine_matrix_test;
    for (int order = 0; order < kVykEulerOrderCount; ++order) {
        for (double middle : {90.0, -90.0}) {
            const VykVector4 a(25, middle, -40, 0);
            VykAffineMatrix m;
            m.SetROrdered(a, order);
            const VykVector4 back = m.GetROrdered(order);
            // In gimbal lock the third angle is exactly 0 and the first takes over the whole
            // combined turn. The input angles are therefore lost, and the test compares the
            // rebuilt matrix instead.
            EXPECT_EQ(back[2], 0.0) << order;
            VykAffineMatrix rebuilt;
            rebuilt.SetROrdered(back, order);
            ExpectNear(rebuilt, m, std::string(VykEulerOrderName(order)) + " at " + std::to_string(middle));
        }
    }
}

TEST(EulerOrder, OutOfRangeOrdersActAsXYZ)
{
    using namespace vyk_affine_matrix_test;
    VykAffineMatrix expected;
    expected.SetROrdered({10, 20, 30, 0}, 0);
    for (int order : {7, -1, 6, 1000}) {
        // The matrix starts with a translation, a rotation and a scaling, and the expected one has
        // none of them but the new rotation. SetROrdered therefore replaces the whole matrix,
        // whereas SetRotationQuaternion keeps the translation.
        VykAffineMatrix m = Trs({1, 1, 1, 0}, {5, 5, 5, 0}, {2, 2, 2, 0});
        m.SetROrdered({10, 20, 30, 0}, order);
        ExpectNear(m, expected, "order " + std::to_string(order));
        // Reading must fall back to XYZ in the same way as writing, or the angles would not come
        // back.
        ExpectNear(m.GetROrdered(order), {10, 20, 30, 0}, "angles of order " + std::to_string(order));
    }
}
