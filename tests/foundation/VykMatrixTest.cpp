/*
 * Checks a 4x4 matrix of doubles against results worked out by hand or by the small helpers below.
 * Points are row vectors: translation sits in row 3, projection in column 3, and a product A * B
 * is stored as B x A, so B acts first. StoredProduct and Recompose rebuild products and
 * decompositions independently, and the ExpectNear overloads compare vectors or matrices element
 * by element. The tests cover element access, arithmetic, inversion, projection, decomposition
 * into rotation, shear and scaling, view matrices and comparison, including singular and
 * degenerate input.
 */
#include "vyksdk/foundation/VykMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace vyk_matrix_test {

constexpr double kNear = 1e-9;

// A count of 3 leaves out the fourth component, for results whose w is not written or not of
// interest.
void ExpectNear(const VykVector4& actual, const VykVector4& expected, const std::string& what, int count = 4)
{
    for (int i = 0; i < count; ++i)
        EXPECT_NEAR(actual[i], expected[i], kNear) << what << " component " << i;
}

// The tolerance is absolute, so matrices with very large elements need a wider one than the
// default.
void ExpectNear(const VykDouble4x4& actual, const VykDouble4x4& expected, const std::string& what,
                double tolerance = kNear)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual[r][c], expected[r][c], tolerance) << what << " element " << r << "," << c;
    }
}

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

// The fourth argument scales w, so Diagonal(1, 1, 1, 2) halves a point once MultNormalize has
// divided.
VykMatrix Diagonal(double a, double b, double c, double d)
{
    return VykMatrix(a, 0, 0, 0, 0, b, 0, 0, 0, 0, c, 0, 0, 0, 0, d);
}

// The textbook product of the stored arrays, other first: result = b x a.
VykMatrix StoredProduct(const VykMatrix& b, const VykMatrix& a)
{
    VykMatrix result;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += b[r][k] * a[k][c];
            result[r][c] = sum;
        }
    }
    return result;
}

// Rows sign * s.x n0, sign * s.y (n1 + shear.x n0), sign * s.z (n2 + shear.y n0 + shear.z n1),
// with n the rotation rows, and the translation t.
VykMatrix Recompose(const VykVector4& t, const VykQuaternion& rotation, const VykVector4& shear, const VykVector4& s,
                    double sign)
{
    // The affine matrix turns the quaternion into its three rotation rows, which are unit length
    // and perpendicular.
    VykAffineMatrix r;
    r.SetRotationQuaternion(rotation);
    const VykVector4 n0 = r.GetRow(0), n1 = r.GetRow(1), n2 = r.GetRow(2);
    VykMatrix m;
    // The sign multiplies all three rows, so -1 mirrors through the origin and flips the sign of
    // the 3x3 determinant. The translation row is left out of it.
    m.SetRow(0, n0 * (sign * s[0]));
    m.SetRow(1, (n1 + n0 * shear[0]) * (sign * s[1]));
    m.SetRow(2, (n2 + n0 * shear[1] + n1 * shear[2]) * (sign * s[2]));
    m.SetRow(3, {t[0], t[1], t[2], 1});
    return m;
}

} // namespace vyk_matrix_test

TEST(Matrix, ConstructionAndElementAccess)
{
    using namespace vyk_matrix_test;
    const VykMatrix m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(m.Get(0, 3), 4.0);
    EXPECT_EQ(m.Get(2, 1), 10.0);
    // Rows lie one after another in the buffer, so index 4 is the first element of row 1.
    EXPECT_EQ(m.Buffer()[4], 5.0);
    ExpectNear(m.GetRow(3), {13, 14, 15, 16}, "row 3");
    ExpectNear(m.GetColumn(1), {2, 6, 10, 14}, "column 1");
    ExpectNear(m.Transpose().GetRow(1), {2, 6, 10, 14}, "transposed");

    VykMatrix n;
    EXPECT_EQ(n.Compare(VykAffineMatrix(), 0.0), 0) << "default is the identity";
    n.Set(1, 2, 8);
    n.SetColumn(3, {1, 2, 3, 4});
    // Writing row 0 after column 3 overwrites their shared corner, so the column reads 9, 2, 3, 4.
    n.SetRow(0, {9, 9, 9, 9});
    EXPECT_EQ(n.Get(1, 2), 8.0);
    ExpectNear(n.GetColumn(3), {9, 2, 3, 4}, "column after row write");

    const VykVector4 t(1, 2, 3, 0), r(10, 20, 30, 0), s(2, 3, 4, 0);
    const VykAffineMatrix affine(t, r, s);
    // Equality has to work with the affine matrix on either side, and Euler angles and the
    // matching quaternion must build the same matrix.
    EXPECT_TRUE(VykMatrix(t, r, s) == affine);
    EXPECT_TRUE(affine == VykMatrix(t, r, s));
    EXPECT_TRUE(VykMatrix(t, affine.GetQ(), s) == affine);
    VykMatrix set;
    set.SetTQS(t, affine.GetQ(), s);
    EXPECT_TRUE(set == VykMatrix(affine));
    set.SetTRS(t, {0, 0, 0, 0}, s);
    EXPECT_TRUE(set != VykMatrix(affine));
}

TEST(Matrix, ProductCarriesColumnThreeAndAppliesTheRightOperandFirst)
{
    using namespace vyk_matrix_test;
    // Row 2 carries a 1 in column 3 and the corner is 0, so the projected w equals z.
    const VykMatrix perspective(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0);
    const VykMatrix placement(VykVector4(1, 2, 3, 0), VykVector4(10, 20, 30, 0), VykVector4(1, 2, 1, 0));
    const VykMatrix product = perspective * placement;
    ExpectNear(product, StoredProduct(placement, perspective), "full product");
    const VykVector4 p(0.5, -1, 2, 1);
    // Dividing by w between the two steps gives the same point as one division at the end, because
    // a common scale of x, y, z and w cancels.
    ExpectNear(product.MultNormalize(p), perspective.MultNormalize(placement.MultNormalize(p)), "B first");

    // The affine product forces column 3 and so loses the projection.
    VykAffineMatrix affinePerspective;
    for (int r = 0; r < 4; ++r)
        affinePerspective.SetRow(r, perspective.GetRow(r));
    EXPECT_TRUE(product != affinePerspective * VykAffineMatrix(VykVector4(1, 2, 3, 0), VykVector4(10, 20, 30, 0),
                                                               VykVector4(1, 2, 1, 0)));
    // The in-place product must not read elements it has already overwritten.
    VykMatrix inPlace = perspective;
    inPlace *= placement;
    ExpectNear(inPlace, product, "in place");
}

TEST(Matrix, ElementWiseAndScalarArithmeticCoverAllSixteenElements)
{
    using namespace vyk_matrix_test;
    const VykMatrix a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const VykMatrix b = Diagonal(1, 1, 1, 1);
    ExpectNear(a * 2.0, VykMatrix(2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32), "* s");
    // The corner takes part in scaling like any other element and becomes 2 rather than staying 1.
    EXPECT_EQ((VykMatrix() * 2.0).Get(3, 3), 2.0);
    ExpectNear(a + b, VykMatrix(2, 2, 3, 4, 5, 7, 7, 8, 9, 10, 12, 12, 13, 14, 15, 17), "+");
    ExpectNear(a - b, VykMatrix(0, 2, 3, 4, 5, 5, 7, 8, 9, 10, 10, 12, 13, 14, 15, 15), "-");
    ExpectNear(-a, a * -1.0, "unary minus");
    VykMatrix c = a;
    c += a;
    c -= b;
    c *= 0.5;
    ExpectNear(c, (a * 2.0 - b) * 0.5, "compound");
    // The upper left 3x3 gives 1 * -4 - 2 * -8 + 3 * -4 = 0.
    EXPECT_EQ(a.Determinant(), 0.0);
    // The 99 does not count: 2 * 3 * 4 = 24 is the determinant of the upper left 3x3, where the
    // full 4x4 one would be 2376.
    EXPECT_EQ(Diagonal(2, 3, 4, 99).Determinant(), 24.0);
}

TEST(Matrix, InverseUsesPivotingAndFallsBackToIdentity)
{
    using namespace vyk_matrix_test;
    const VykMatrix invertible[] = {
        VykMatrix(2, 0.5, 0, 0.1, -1, 3, 1, 0, 0.5, 0, 4, 0.2, 1, 2, 3, 1),
        // Zero leading elements need row exchanges.
        VykMatrix(0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1),
        VykMatrix(0, 0, 3, 1, 2, 0, 0, 0, 0, 5, 1, 0, 1, 1, 1, 2),
        VykMatrix(VykAffineMatrix(VykVector4(4, -5, 6, 0), VykVector4(15, -40, 70, 0), VykVector4(2, 0.5, -3, 0))),
    };
    for (const VykMatrix& m : invertible) {
        // Multiplying from both sides checks the result as a right and as a left inverse.
        ExpectNear(m * m.Inverse(), VykMatrix(), "M * inverse");
        ExpectNear(m.Inverse() * m, VykMatrix(), "inverse * M");
    }

    // A 3x3 determinant of 1e-20 still has non-zero pivots.
    ExpectNear(Diagonal(1e-10, 1e-10, 1, 1).Inverse(), Diagonal(1e10, 1e10, 1, 1), "tiny determinant", 1e-3);

    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        VykMatrix m;
    } singular[] = {
        {"zero row 2", VykMatrix(1, 2, 3, 0, 4, 5, 6, 0, 0, 0, 0, 0, 7, 8, 9, 1)},
        {"zero column 3", VykMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0)},
        {"NaN", Diagonal(kNaN, 1, 1, 1)},
        {"infinity", Diagonal(std::numeric_limits<double>::infinity(), 1, 1, 1)},
        // The pivot is not zero, but its reciprocal overflows.
        {"overflowing pivot", Diagonal(1e-310, 1, 1, 1)},
    };
    for (const auto& c : singular) {
        const VykMatrix inverse = c.m.Inverse();
        // The fallback is exactly the identity, so a caller cannot tell it from the inverse of an
        // identity matrix by looking at the result.
        EXPECT_EQ(inverse.Compare(VykMatrix(), 0.0), 0) << c.what;
        EXPECT_TRUE(AllFinite(inverse)) << c.what;
    }
}

TEST(Matrix, MultNormalizeDividesByTheProjectedW)
{
    using namespace vyk_matrix_test;
    const struct {
        const char* what;
        VykMatrix m;
        VykVector4 p;
        VykVector4 expected;
    } cases[] = {
        {"identity", VykMatrix(), {1, 2, 3, 7}, {1, 2, 3, 1}},
        {"w' = 2", Diagonal(1, 1, 1, 2), {1, 2, 3, 0}, {0.5, 1, 1.5, 1}},
        {"perspective", VykMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0), {2, 4, 2, 1}, {1, 2, 1, 1}},
        {"translation", VykMatrix(VykAffineMatrix(VykVector4(1, 1, 1, 0), VykVector4(0, 0, 0, 0), VykVector4(1, 1, 1, 0))),
         {1, 2, 3, 1}, {2, 3, 4, 1}},
    };
    for (const auto& c : cases)
        ExpectNear(c.m.MultNormalize(c.p), c.expected, c.what);
}

TEST(Matrix, GetElementsSeparatesShearScalingAndReflection)
{
    using namespace vyk_matrix_test;
    // Rows (2, 0, 0), (1, 3, 0), (0, 0, 4) with translation (5, 6, 7).
    const VykMatrix sheared(2, 0, 0, 0, 1, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1);
    VykVector4 t, angles, shear, s;
    double sign = 0;
    // Row 0 has length 2 and direction x. Row 1 has a part 1 along it and a remainder of length 3,
    // so the scaling is 3 and the shear 1 / 3, as the shear is measured after dividing by the
    // row's own scaling.
    sheared.GetElements(t, angles, shear, s, sign);
    ExpectNear(t, {5, 6, 7, 1}, "T");
    ExpectNear(s, {2, 3, 4, 0}, "S", 3);
    ExpectNear(shear, {1.0 / 3.0, 0, 0, 0}, "shear", 3);
    ExpectNear(angles, {0, 0, 0, 0}, "rotation", 3);
    EXPECT_EQ(sign, 1.0);

    // A mirror keeps positive scaling; the rotation absorbs the reflection.
    VykQuaternion q;
    // Taking -1 out of diag(-1, 1, 1) leaves diag(1, -1, -1), a half turn about x.
    Diagonal(-1, 1, 1, 1).GetElements(t, q, shear, s, sign);
    EXPECT_EQ(sign, -1.0);
    ExpectNear(s, {1, 1, 1, 0}, "mirror S", 3);
    VykAffineMatrix rotation;
    rotation.SetRotationQuaternion(q);
    // The rotations are compared as matrices because q and -q stand for the same rotation.
    ExpectNear(rotation, VykAffineMatrix(VykVector4(0, 0, 0, 0), VykVector4(180, 0, 0, 0), VykVector4(1, 1, 1, 0)),
               "mirror rotation");

    // Only x, y, z of shear and scaling are written.
    VykVector4 shearW(0, 0, 0, 42), sW(0, 0, 0, 43);
    sheared.GetElements(t, q, shearW, sW, sign);
    EXPECT_EQ(shearW[3], 42.0);
    EXPECT_EQ(sW[3], 43.0);
}

TEST(Matrix, GetElementsRecomposesTheOriginalMatrix)
{
    using namespace vyk_matrix_test;
    const struct {
        VykVector4 t, r, shear, s;
        double sign;
    } cases[] = {
        {{1, 2, 3, 0}, {10, 20, 30, 0}, {0.5, -0.25, 0.75, 0}, {2, 3, 4, 0}, 1},
        {{-4, 0, 9, 0}, {-120, 60, 45, 0}, {0, 0, 0, 0}, {1, 1, 1, 0}, -1},
        {{0, 0, 0, 0}, {30, -80, 170, 0}, {-1.5, 0.1, 2, 0}, {0.5, 7, 0.25, 0}, -1},
    };
    for (const auto& c : cases) {
        VykAffineMatrix rotation;
        rotation.SetRotationEulerXYZ(c.r);
        const VykMatrix m = Recompose(c.t, rotation.GetRotationQuaternion(), c.shear, c.s, c.sign);

        VykVector4 t, shear, s;
        VykQuaternion q;
        double sign = 0;
        m.GetElements(t, q, shear, s, sign);
        EXPECT_EQ(sign, c.sign);
        ExpectNear(s, c.s, "S", 3);
        ExpectNear(shear, c.shear, "shear", 3);
        ExpectNear(Recompose(t, q, shear, s, sign), m, "recomposed");
        if (c.sign > 0) {
            VykVector4 angles;
            m.GetElements(t, angles, shear, s, sign);
            ExpectNear(angles, c.r, "Euler angles", 3);
        }
    }
}

TEST(Matrix, GetElementsOfAFlatMatrixStaysFinite)
{
    // Each 3x3 part has at least one row with no length left once its parts along the earlier rows
    // are removed. Dividing by that length would give NaN or infinity.
    const VykMatrix flats[] = {
        VykMatrix(0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1), // zero row 0
        VykMatrix(1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), // row 1 parallel to row 0
        VykMatrix(1, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1), // row 2 in the plane of rows 0, 1
        VykMatrix(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1),
    };
    for (const VykMatrix& m : flats) {
        VykVector4 t, angles, shear, s;
        VykQuaternion q;
        double sign = 0;
        m.GetElements(t, angles, shear, s, sign);
        // The determinant is zero here and so has no sign; the result is 1, not 0 or -1.
        EXPECT_EQ(sign, 1.0) << "a flat frame reports no reflection";
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(std::isfinite(angles[i]) && std::isfinite(shear[i]) && std::isfinite(s[i])) << i;
        }
        m.GetElements(t, q, shear, s, sign);
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(std::isfinite(q[i])) << i;
    }
}

TEST(Matrix, ViewMatricesMapTheEyeToTheOriginAndLookAlongZ)
{
    using namespace vyk_matrix_test;
    VykMatrix view;
    view.SetView({0, 0, 0, 1}, {0, 0, 1, 0}, {0, 1, 0, 0});
    ExpectNear(view, VykMatrix(), "canonical view is the identity");

    // The view runs along z for 7 units, so the target lands at z = 7. The up vector has length 3,
    // yet a point 2 above the eye maps to y = 2, which shows that its length is divided out.
    const VykVector4 eye(1, 2, 3, 1), target(1, 2, 10, 1), up(0, 3, 0, 0);
    VykMatrix at;
    at.SetViewAt(eye, target, up);
    ExpectNear(at.MultNormalize(eye), {0, 0, 0, 1}, "eye");
    ExpectNear(at.MultNormalize(target), {0, 0, 7, 1}, "target ahead");
    ExpectNear(at.MultNormalize({2, 2, 3, 1}), {1, 0, 0, 1}, "side");
    ExpectNear(at.MultNormalize({1, 4, 3, 1}), {0, 2, 0, 1}, "up");
    ExpectNear(at.GetColumn(3), {0, 0, 0, 1}, "column 3");

    VykMatrix backward;
    // Looking backward turns the z axis round and puts the target at -7, while up keeps its
    // direction.
    backward.SetViewAtBackward(eye, target, up);
    ExpectNear(backward.MultNormalize(target), {0, 0, -7, 1}, "target behind");
    ExpectNear(backward.MultNormalize({1, 4, 3, 1}), {0, 2, 0, 1}, "up, backward");

    VykMatrix direction;
    // The direction target - eye has length 7, and matching the view built from the two points
    // shows that its length has no effect.
    direction.SetViewBackward(eye, target - eye, up);
    ExpectNear(direction, backward, "backward along a direction");
    direction.SetView(eye, target - eye, up);
    ExpectNear(direction, at, "forward along a direction");

    // A general view is a rigid motion.
    VykMatrix general;
    // This up vector is not perpendicular to the line of sight, so the axes must be made
    // perpendicular for the scaling to come out as 1.
    general.SetViewAt({3, -1, 2, 1}, {-2, 4, 0.5, 1}, {0.2, 0.1, 1, 0});
    VykAffineMatrix rigid;
    for (int r = 0; r < 4; ++r)
        rigid.SetRow(r, general.GetRow(r));
    ExpectNear(rigid.GetS(), {1, 1, 1, 0}, "unit scaling", 3);

    VykMatrix parallel;
    // With up along the view direction their cross product is zero, so the side and up columns
    // become zero, translation included. Such a view flattens space and has no inverse.
    parallel.SetView(eye, {0, 1, 0, 0}, up);
    ExpectNear(parallel.GetColumn(0), {0, 0, 0, 0}, "parallel up: zero side");
    ExpectNear(parallel.GetColumn(1), {0, 0, 0, 0}, "parallel up: zero up");
}

TEST(Matrix, CompareUsesToleranceOrExactBytes)
{
    VykMatrix a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    VykMatrix b = a;
    // The tolerance behind == lies between these two steps: a difference of 5e-7 counts as equal
    // and 2e-6 does not.
    b.Set(0, 3, 4 + 5e-7);
    EXPECT_TRUE(a == b);
    // A tolerance of 0.0 selects the byte comparison, so even the smallest difference counts.
    EXPECT_NE(a.Compare(b, 0.0), 0);
    b.Set(0, 3, 4 + 2e-6);
    EXPECT_TRUE(a != b);
    EXPECT_EQ(a.Compare(b, 1e-6), 1);
    EXPECT_EQ(a.Compare(b, 1e-5), 0);
    VykMatrix zero = VykMatrix() * 0.0;
    // Multiplying by -0.0 sets the sign bit in each element. 0.0 and -0.0 are equal as numbers but
    // differ as bytes, so == and the exact comparison disagree.
    VykMatrix negativeZero = VykMatrix() * -0.0;
    EXPECT_TRUE(zero == negativeZero);
    EXPECT_NE(zero.Compare(negativeZero, 0.0), 0);
    a.Set(2, 2, std::numeric_limits<double>::quiet_NaN());
    // A NaN element makes a matrix unequal even to itself, so == cannot serve as an identity
    // check.
    EXPECT_FALSE(a == a);
}
