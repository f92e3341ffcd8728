/*
 * Checks the axis converter against a conversion matrix C that is computed here separately from
 * the source and target axes. Values go through the converter's methods, and the same values go
 * through plain 3x3 products with C; the two results must agree for translations, rotations,
 * scalings and every Euler order tried. Vectors are rows, so a point converts as p . C and a
 * rotation as C^T . R . C. Further cases fix exact numbers for flags, axis maps and boxes, and the
 * fallback for damaged axis systems.
 */
#include "vyksdk/conversion/VykAxisConverter.h"
#include "vyksdk/scene/animation/VykNodeTransform.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>

namespace vyk_axis_converter_test {

using Mat3 = double[3][3];

// C computed from the two systems' axes: for each role, the source axis row
// holds source sign x target sign at the target axis column.
void ConversionOf(const VykAxisSystem& s, const VykAxisSystem& t, Mat3 c)
{
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            c[r][k] = 0.0;
    // From system 3 to system 0, Y goes to Z with sign +1 and Z goes to Y with sign -1, so c[1][2]
    // = 1 and c[2][1] = -1. That turns (1, 2, 3) into (1, -3, 2).
    c[s.GetUpAxis()][t.GetUpAxis()] = s.GetUpSign() * t.GetUpSign();
    c[s.GetFrontAxis()][t.GetFrontAxis()] = s.GetFrontSign() * t.GetFrontSign();
    c[s.GetCoordAxis()][t.GetCoordAxis()] = s.GetCoordSign() * t.GetCoordSign();
}

// The 3x3 part of the rotation of Euler XYZ angles.
void RotationOf(const VykVector4& euler, Mat3 out)
{
    const VykAffineMatrix m(VykVector4(), euler, VykVector4(1, 1, 1, 0));
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            out[r][k] = m[r][k];
}

// Row-vector product a . b (a first).
void Product(const Mat3 a, const Mat3 b, Mat3 out)
{
    // out must be a different array from a and b, since their entries are still read after the
    // first results have been written.
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            out[r][k] = a[r][0] * b[0][k] + a[r][1] * b[1][k] + a[r][2] * b[2][k];
}

void ExpectNear(const Mat3 a, const Mat3 b, double tolerance)
{
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(a[r][k], b[r][k], tolerance) << r << "," << k;
}

struct Pair {
    VykAxisSystem source, target;
};

// Pairs with and without a change of handedness.
const Pair kPairs[] = {
    {VykAxisSystem(3), VykAxisSystem(0)}, {VykAxisSystem(0), VykAxisSystem(3)},
    {VykAxisSystem(3), VykAxisSystem(5)}, {VykAxisSystem(-3, 1, 1), VykAxisSystem(1, -2, 0)},
    {VykAxisSystem(2, -1, 0), VykAxisSystem(3, 2, 1)}, {VykAxisSystem(1, 1, 0), VykAxisSystem(1, 1, 0)},
};

} // namespace vyk_axis_converter_test

TEST(AxisConverter, YUpToZUpMatrixFlagsAndOrders)
{
    const VykAxisConverter converter(VykAxisSystem(3), VykAxisSystem(0));
    const VykVector4 p = converter.ConvertTranslation(VykVector4(1, 2, 3, 0));
    EXPECT_EQ(p[0], 1.0);
    EXPECT_EQ(p[1], -3.0);
    EXPECT_EQ(p[2], 2.0);
    // The target column of each source axis takes two bits: X in column 0, Y in column 2 and Z in
    // column 1 give 0 + 8 + 16.
    EXPECT_EQ(converter.GetFlags(), (0 << 0) | (2 << 2) | (1 << 4) | 0x100);
    EXPECT_FALSE(converter.ChangesHandedness());
    // Every order, the spheric one included.
    const int32_t mapped[7] = {1, 0, 5, 4, 3, 2, 6};
    // Y and Z change places, so the orders pair up: 0 with 1, 2 with 5 and 3 with 4. Mapping twice
    // gives the first order again, and 6 stays as it is.
    for (int32_t order = 0; order < 7; ++order)
        EXPECT_EQ(converter.MapRotationOrder(order), mapped[order]) << order;
    // The permutation moves components without their signs: 3 arrives in Y as 3, where the
    // translation above gave -3. The fourth component is passed through.
    const VykVector4 permuted = converter.PermuteVector(VykVector4(1, 2, 3, 7));
    EXPECT_EQ(permuted, VykVector4(1, 3, 2, 7));
}

TEST(AxisConverter, HandednessChangeSetsBitNineAndMirrorsX)
{
    const VykAxisConverter converter(VykAxisSystem(3), VykAxisSystem(5));
    EXPECT_TRUE(converter.ChangesHandedness());
    EXPECT_EQ(converter.GetFlags() & VykAxisConverter::kHandednessChange, VykAxisConverter::kHandednessChange);
    // A single reversed axis is enough to change the handedness; the other two components keep
    // place and sign.
    EXPECT_EQ(converter.ConvertTranslation(VykVector4(1, 2, 3, 0)), VykVector4(-1, 2, 3, 0));
}

TEST(AxisConverter, ValueConversionsAgreeWithTheMatrixOfTheTwoSystems)
{
    using namespace vyk_axis_converter_test;
    const VykVector4 euler(10, -35, 70, 0);
    for (const Pair& pair : kPairs) {
        const VykAxisConverter converter(pair.source, pair.target);
        Mat3 c;
        ConversionOf(pair.source, pair.target, c);
        // Exact comparison is possible because the entries are products of signs, that is 0, 1 or
        // -1.
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(converter.GetMatrix()[r][k], c[r][k]);
        EXPECT_EQ(converter.ChangesHandedness(), pair.source.GetHandedness() != pair.target.GetHandedness());

        const double t[3] = {1.5, -2.0, 4.0};
        const VykVector4 converted = converter.ConvertTranslation(VykVector4(t[0], t[1], t[2], 0));
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(converted[k], t[0] * c[0][k] + t[1] * c[1][k] + t[2] * c[2][k], 1e-12);

        // C^T . R(e) . C, as the rotation of the converted angles (a proper
        // rotation either way: the two reflections cancel).
        Mat3 r, ct, rc, expected, got;
        RotationOf(euler, r);
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                ct[i][k] = c[k][i];
        // Read from the left for row vectors: C^T takes a converted vector back to the source
        // system, R turns it there, and C converts it again. C only exchanges and reverses axes,
        // so its transpose is its inverse.
        Product(r, c, rc);
        Product(ct, rc, expected);
        // Matrices are compared and not angles, because different Euler triples can describe the
        // same rotation.
        RotationOf(converter.ConvertRotation(euler), got);
        ExpectNear(got, expected, 1e-9);

        // Scaling components land on the converted axes.
        const VykVector4 scaling = converter.ConvertScaling(VykVector4(1, 2, 3, 0));
        // Source axis i carries the scale i + 1, which must be found in that axis's target column.
        // Only the size is checked here, so the sign is dropped.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(std::fabs(scaling[converter.GetColumn(i)]), i + 1.0, 1e-12);

        // Any order to any order goes through the same rotation.
        for (int from = 0; from < 6; ++from) {
            // Order 6 is left out of this loop; the mapping test above covers it.
            const int to = converter.MapRotationOrder(from);
            VykAffineMatrix m;
            // The converted angles are read in the mapped order, the original ones in their own
            // order. Mixing the two up would give a different rotation from the same three
            // numbers.
            VykRotationOrder::ToMatrix(to, m, converter.ConvertEulerWithOrders(euler, from, to));
            VykAffineMatrix source;
            VykRotationOrder::ToMatrix(from, source, euler);
            Mat3 s, sc, want;
            for (int i = 0; i < 3; ++i)
                for (int k = 0; k < 3; ++k)
                    s[i][k] = source[i][k];
            Product(s, c, sc);
            Product(ct, sc, want);
            for (int i = 0; i < 3; ++i)
                for (int k = 0; k < 3; ++k)
                    got[i][k] = m[i][k];
            ExpectNear(got, want, 1e-9);
        }
    }
}

TEST(AxisConverter, AxisMapsFromThePermutationAndFromEulerProbes)
{
    struct Case {
        VykAxisSystem source, target;
        int32_t targetIndex[3];
        bool negated[3];
    };
    // Both arrays are indexed by source axis. In the first row Z goes to index 1 and is negated;
    // in the opposite direction it is Y that goes to index 2 with the sign, because the map is
    // inverted.
    const Case cases[] = {
        {VykAxisSystem(3), VykAxisSystem(0), {0, 2, 1}, {false, false, true}},
        {VykAxisSystem(0), VykAxisSystem(3), {0, 2, 1}, {false, true, false}},
        {VykAxisSystem(3), VykAxisSystem(3), {0, 1, 2}, {false, false, false}},
    };
    for (const Case& c : cases) {
        const VykAxisConverter converter(c.source, c.target);
        VykAxisMap fromPermutation;
        converter.BuildAxisMap(fromPermutation);
        VykAxisMap fromEuler;
        // Derives the same map in a second way, through Euler angles in order 0 and its mapped
        // order, so the two methods check each other.
        converter.BuildAxisMapFromEuler(0, converter.MapRotationOrder(0), fromEuler);
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(fromPermutation.targetIndex[j], c.targetIndex[j]) << j;
            EXPECT_EQ(fromPermutation.negated[j], c.negated[j]) << j;
            EXPECT_EQ(fromEuler.targetIndex[j], c.targetIndex[j]) << j;
            EXPECT_EQ(fromEuler.negated[j], c.negated[j]) << j;
        }
    }
}

TEST(AxisConverter, BoxCornersStayOrdered)
{
    const VykAxisConverter converter(VykAxisSystem(3), VykAxisSystem(0));
    double min[3] = {0, 1, 2};
    double max[3] = {3, 4, 5};
    // The new Y is the old Z negated: the range 2 to 5 becomes -2 to -5, so the corners must be
    // swapped to -5 and -2. The new Z takes 1 to 4 from Y unchanged.
    converter.ConvertBox(min, max);
    const double expectedMin[3] = {0, -5, 1};
    const double expectedMax[3] = {3, -2, 4};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(min[i], expectedMin[i]) << i;
        EXPECT_EQ(max[i], expectedMax[i]) << i;
    }
}

// One bad axis, whether repeated, out of range or without a sign, makes the whole system fall back
// to the default and not just that axis. INT32_MIN is among the codes because its absolute value
// does not fit into 32 bits.
TEST(AxisConverter, DamagedSystemsCountAsTheDefault)
{
    VykAxisSystem repeated(3);
    repeated.SetFront(1, 1); // up and front both Y
    VykAxisSystem outside(3);
    outside.SetCoord(7, 1);
    VykAxisSystem unsigned0(3);
    unsigned0.SetUp(1, 0);
    const VykAxisConverter reference(VykAxisSystem(3), VykAxisSystem(0));
    for (const VykAxisSystem& damaged : {repeated, outside, unsigned0}) {
        const VykAxisConverter converter(damaged, VykAxisSystem(0));
        EXPECT_EQ(converter.GetFlags(), reference.GetFlags());
        EXPECT_EQ(converter.GetMatrix(), reference.GetMatrix());
    }
    // Codes out of range build the default system.
    for (const auto& codes : {std::array<int32_t, 3>{4, 1, 0}, {0, 1, 0}, {2, 3, 0}, {INT32_MIN, INT32_MIN, 0}})
        EXPECT_EQ(VykAxisSystem(codes[0], codes[1], codes[2]), VykAxisSystem(3));
}
