#include "vyksdk/foundation/VykAffineMatrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vyk_affine_matrix_inverse_test {

// A rotated, translated matrix scaled by size, with one axis further
// squeezed by flatness.
VykAffineMatrix Scaled(double size, double flatness)
{
    return VykAffineMatrix(VykVector4(3 * size, -4 * size, 5 * size, 0), VykVector4(20, -35, 50, 0),
                           VykVector4(size, 2 * size, size * flatness, 0));
}

TEST(AffineMatrixInverse, SingularityIsJudgedRelativeToTheMatrixSize)
{
    struct Case {
        const char* what;
        double size;
        double flatness;
        bool invertible;
    };
    const Case cases[] = {
        {"unit size", 1.0, 0.5, true},
        {"a millionth (determinant 1e-18)", 1e-6, 0.5, true},
        {"a billionth (determinant 1e-27)", 1e-9, 0.5, true},
        {"a thousand times larger", 1e3, 0.5, true},
        {"flat at unit size", 1.0, 1e-17, false},
        {"flat at a millionth", 1e-6, 1e-17, false},
        {"flat at a thousand", 1e3, 1e-17, false},
        {"zero", 0.0, 1.0, false},
    };
    for (const Case& c : cases) {
        const VykAffineMatrix m = Scaled(c.size, c.flatness);
        const VykAffineMatrix inverse = m.Inverse();
        if (!c.invertible) {
            EXPECT_TRUE(inverse.IsIdentity(0.0)) << c.what;
            continue;
        }
        // M^-1 maps M's image of a point back onto it, to a precision
        // relative to the point.
        const VykVector4 p(1.5, -2.5, 0.75, 1.0);
        const VykVector4 back = inverse.MultT(m.MultT(p));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(back[i], p[i], 1e-9) << c.what << " component " << i;
        const VykAffineMatrix product = m * inverse;
        for (int r = 0; r < 3; ++r) {
            for (int col = 0; col < 3; ++col)
                EXPECT_NEAR(product[r][col], r == col ? 1.0 : 0.0, 1e-9) << c.what << " element " << r << "," << col;
        }
    }
}

// A rotation made from finite angles is inverted to the very bits of
// Inverse, at angles of every quadrant and at the gimbal poles.
TEST(AffineMatrixInverse, RotationInverseHasTheBitsOfTheFullInverse)
{
    const double angles[] = {0.0, -0.0, 1e-300, 0.5, 45.0, 89.999999, 90.0, -90.0, 135.25, 179.9, 180.0, -180.0};
    for (double x : angles) {
        for (double y : angles) {
            for (double z : {0.0, 30.0, -170.5, 90.0}) {
                VykAffineMatrix rotation;
                rotation.SetRotationEulerXYZ(VykVector4(x, y, z, 0.0));
                EXPECT_EQ(0, rotation.InverseOfRotation().Compare(rotation.Inverse(), 0.0)) << x << " " << y << " " << z;
            }
        }
    }
}

} // namespace vyk_affine_matrix_inverse_test
