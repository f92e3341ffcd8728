/*
 * Pins down the arithmetic, geometry and comparison of VykVector4 and VykVector2 with small
 * numbers whose results can be worked out by hand. In the four-component type the operators act on
 * all components, while length, dot product, equality and the repair of non-finite values look at
 * x, y and z and pass over w. The two types differ in equality, which allows a millionth of
 * difference for four components and none for two. The tests share only constants and a comparison
 * helper, so they can run in any order.
 */
#include "vyksdk/foundation/VykVector2.h"
#include "vyksdk/foundation/VykVector4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace vyk_vector_test {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Bit-exact comparison of all four components (so NaN and -0.0 are checked too).
void ExpectSame(const VykVector4& actual, const VykVector4& expected, const std::string& what)
{
    for (int i = 0; i < 4; ++i) {
        // A NaN is unequal to everything, itself included, so an expected NaN has to be tested
        // with isnan; the plain comparison below would fail even on a correct result.
        if (std::isnan(expected[i])) {
            EXPECT_TRUE(std::isnan(actual[i])) << what << " component " << i;
        } else {
            EXPECT_EQ(actual[i], expected[i]) << what << " component " << i;
        }
    }
}

} // namespace vyk_vector_test

TEST(Vector4, ThreeTuplesArePointsAndFourDoublesKeepTheirW)
{
    using vyk_vector_test::ExpectSame;
    ExpectSame(VykVector4(), {0, 0, 0, 0}, "default");
    ExpectSame(VykVector4(VykDouble3(1, 2, 3)), {1, 2, 3, 1}, "from three");
    ExpectSame(VykVector4(1, 2, 3, 7), {1, 2, 3, 7}, "from four doubles");
    ExpectSame(VykVector4(VykDouble4(1, 2, 3, 0)), {1, 2, 3, 0}, "from a four-tuple");

    VykVector4 v(9, 9, 9, 9);
    // The old w of 9 must not survive the assignment: a three-tuple is a point, and its w becomes
    // 1.
    v = VykDouble3(4, 5, 6);
    ExpectSame(v, {4, 5, 6, 1}, "assigned a three-tuple");
    v.Set(1, 2, 3, 4);
    EXPECT_EQ(v.Buffer()[3], 4.0);
    v.Buffer()[0] = 8;
    EXPECT_EQ(v.X(), 8.0);
}

TEST(Vector4, ArithmeticActsOnAllFourComponents)
{
    using vyk_vector_test::ExpectSame;
    const VykVector4 a(1, 2, 3, 4);
    const VykVector4 b(2, 4, 8, 16);
    struct Case {
        const char* what;
        // Each operation is stored as a function and runs only in the loop, so a failure is
        // reported under its own label. The compound cases work on a copy of the operand, because
        // the constants a and b are shared by the whole table.
        std::function<VykVector4()> op;
        VykVector4 expected;
    };
    const std::vector<Case> cases = {
        {"v + s", [&] { return a + 1.0; }, {2, 3, 4, 5}},
        {"v - s", [&] { return a - 1.0; }, {0, 1, 2, 3}},
        {"v * s", [&] { return a * 2.0; }, {2, 4, 6, 8}},
        {"v / s", [&] { return a / 2.0; }, {0.5, 1, 1.5, 2}},
        {"-v", [&] { return -a; }, {-1, -2, -3, -4}},
        {"v + u", [&] { return a + b; }, {3, 6, 11, 20}},
        {"v - u", [&] { return a - b; }, {-1, -2, -5, -12}},
        {"v * u", [&] { return a * b; }, {2, 8, 24, 64}},
        {"v / u", [&] { return b / a; }, {2, 2, 8.0 / 3.0, 4}},
        {"v += s", [&] { VykVector4 v = a; return v += 1.0; }, {2, 3, 4, 5}},
        {"v -= s", [&] { VykVector4 v = a; return v -= 1.0; }, {0, 1, 2, 3}},
        {"v *= s", [&] { VykVector4 v = a; return v *= 3.0; }, {3, 6, 9, 12}},
        {"v /= s", [&] { VykVector4 v = a; return v /= 4.0; }, {0.25, 0.5, 0.75, 1}},
        {"v += u", [&] { VykVector4 v = a; return v += b; }, {3, 6, 11, 20}},
        {"v -= u", [&] { VykVector4 v = a; return v -= b; }, {-1, -2, -5, -12}},
        {"v *= u", [&] { VykVector4 v = a; return v *= b; }, {2, 8, 24, 64}},
        {"v /= u", [&] { VykVector4 v = b; return v /= a; }, {2, 2, 8.0 / 3.0, 4}},
        {"unguarded division", [&] { return a / 0.0; }, {vyk_vector_test::kInf, vyk_vector_test::kInf, vyk_vector_test::kInf, vyk_vector_test::kInf}},
    };
    for (const Case& c : cases)
        ExpectSame(c.op(), c.expected, c.what);

    // Compound forms change and return the left operand.
    VykVector4 v = a;
    (v += 1.0) *= 2.0;
    // The first step gives 2, 3, 4, 5 and the second doubles it. If += returned a copy, the
    // doubling would be lost and v would still hold 2, 3, 4, 5.
    ExpectSame(v, {4, 6, 8, 10}, "chained compound");
}

TEST(Vector4, GeometryUsesXYZAndLeavesWAlone)
{
    using vyk_vector_test::ExpectSame;
    // The result has w = 1 whatever the operands hold: 0 and 0 in this case, 5 and 7 in the next.
    ExpectSame(VykVector4(1, 0, 0, 0).CrossProduct({0, 1, 0, 0}), {0, 0, 1, 1}, "x cross y");
    ExpectSame(VykVector4(0, 0, 1, 5).CrossProduct({1, 0, 0, 7}), {0, 1, 0, 1}, "z cross x");

    const VykVector4 v(3, 4, 12, 100);
    // The large w values would show at once if they took part: 3 + 4 + 12 is 19, while adding 100
    // * 100 would give 10019. In the same way the length is the root of 9 + 16 + 144 = 169.
    EXPECT_EQ(v.DotProduct({1, 1, 1, 100}), 19.0);
    EXPECT_EQ(v.LengthSquared(), 169.0);
    EXPECT_EQ(v.Length(), 13.0);
    EXPECT_EQ(v.Distance({0, 0, 0, -50}), 13.0);

    VykVector4 n = v;
    EXPECT_EQ(n.Normalize(), 13.0);
    ExpectSame(n, {3.0 / 13.0, 4.0 / 13.0, 12.0 / 13.0, 100}, "normalised");

    VykVector4 zero(0, 0, 0, 5);
    EXPECT_EQ(zero.Normalize(), 0.0);
    ExpectSame(zero, {0, 0, 0, 5}, "normalised zero vector");
}

TEST(Vector4, LengthAndNormalizeHoldAtTheEndsOfTheDoubleRange)
{
    using vyk_vector_test::kNaN;
    // Components whose squares leave the double range still have their length.
    struct Case {
        // Squaring these components directly fails: 3e200 squared is 9e400, above the largest
        // double of about 1.8e308, and 3e-170 squared is 9e-340, which underflows to zero. A plain
        // root of the sum would return infinity or 0 instead of 5e200 or 5e-170. The w of 7 must
        // come through Normalize unchanged.
        VykVector4 v;
        double length;
        VykVector4 unit;
    };
    const Case cases[] = {
        {{3e200, 4e200, 0, 7}, 5e200, {0.6, 0.8, 0, 7}},
        {{0, -1e300, 0, 7}, 1e300, {0, -1, 0, 7}},
        {{3e-170, 0, 4e-170, 7}, 5e-170, {0.6, 0, 0.8, 7}},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(c.v.Length(), c.length) << c.v[0];
        VykVector4 n = c.v;
        EXPECT_DOUBLE_EQ(n.Normalize(), c.length) << c.v[0];
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(n[i], c.unit[i], 1e-15) << c.v[0] << " component " << i;
    }
    // The square of 1e300 overflows as well, so this goes through the same extreme range, and the
    // NaN must still win over both infinity and 1e300.
    EXPECT_TRUE(std::isnan(VykVector4(kNaN, 1e300, 0, 1).Length()));

    VykVector2 v2(-3e200, 4e200);
    EXPECT_DOUBLE_EQ(v2.Normalize(), 5e200);
    EXPECT_NEAR(v2.X(), -0.6, 1e-15);
    EXPECT_NEAR(v2.Y(), 0.8, 1e-15);
    EXPECT_DOUBLE_EQ(VykVector2(3e-170, 4e-170).Length(), 5e-170);
}

TEST(Vector4, EqualityToleratesOneMillionthOnXYZOnly)
{
    using vyk_vector_test::kNaN;
    struct Case {
        VykVector4 a;
        VykVector4 b;
        bool equal;
    };
    const Case cases[] = {
        {{1, 2, 3, 7}, {1.0000005, 2, 3, 0}, true},  // w ignored, difference under 1e-6
        {{1, 2, 3, 0}, {1.000002, 2, 3, 0}, false},
        {{1, 2, 3, 0}, {1, 2, 2.999998, 0}, false},
        {{0, 0, 0, 0}, {-0.0, 0, 0, 0}, true},
        // A NaN never compares equal, not even to itself.
        {{kNaN, 2, 3, 0}, {1, 2, 3, 0}, false},
        {{kNaN, 2, 3, 0}, {kNaN, 2, 3, 0}, false},
        {{1, 2, 3, kNaN}, {1, 2, 3, 0}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a[0] << "," << c.a[1] << "," << c.a[2] << " vs " << c.b[0];
        EXPECT_EQ(c.a != c.b, !c.equal);
        // Ties the operators to Compare: equality has to agree with a tolerance of 1e-6, for the
        // NaN rows as well. A difference of 0.0000005 passes and one of 0.000002 does not.
        EXPECT_EQ(c.a.Compare(c.b, 1e-6) == 0, c.equal);
    }
}

TEST(Vector4, CompareWithZeroToleranceOrdersTheBytes)
{
    const VykVector4 a(0, 0, 0, 1);
    EXPECT_EQ(a.Compare({0, 0, 0, 2}, 0.0), 0) << "w takes no part";
    EXPECT_NE(a.Compare({-0.0, 0, 0, 1}, 0.0), 0) << "-0.0 differs in its bytes";
    const int forward = VykVector4(1, 2, 3, 0).Compare({1, 2, 4, 0}, 0.0);
    const int backward = VykVector4(1, 2, 4, 0).Compare({1, 2, 3, 0}, 0.0);
    EXPECT_NE(forward, 0);
    // Only opposite signs are asked for, not which side comes first, because the order of the
    // bytes of a double need not follow its numeric order.
    EXPECT_EQ(forward, -backward);
    EXPECT_EQ(VykVector4(1, 2, 3, 0).Compare({1.5, 2, 3, 0}, 1.0), 0);
    // With a tolerance above zero the result is no ordering: 1 against 2.5 gives 1 although the
    // left side is smaller. Callers can use it only to tell equal from different.
    EXPECT_EQ(VykVector4(1, 2, 3, 0).Compare({2.5, 2, 3, 0}, 1.0), 1);
}

TEST(Vector4, IsZeroRejectsNegativeZeroAndStaysInsideTheVector)
{
    struct Case {
        VykVector4 v;
        // The number of leading components looked at. It is clamped to 0 to 4, so 9 looks at all
        // four and finds the w of 1, while 0 and -3 look at none and report zero even for a vector
        // of ones.
        int count;
        bool zero;
    };
    const Case cases[] = {
        {{0, -0.0, 0, 9}, 3, false},
        {{0, 0, 0, 9}, 3, true},
        {{0, 0, 0, 9}, 4, false},
        {{5, 5, 5, 5}, 0, true},
        {{0, 1e-300, 0, 0}, 2, false},
        // Counts beyond the four components are clamped, never read past the end.
        {{0, 0, 0, 0}, 9, true},
        {{0, 0, 0, 1}, 9, false},
        {{1, 1, 1, 1}, -3, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.v.IsZero(c.count), c.zero) << "count " << c.count << " y " << c.v[1];
}

TEST(Vector4, ZeroNonFiniteRepairsXYZButNotW)
{
    using namespace vyk_vector_test;
    VykVector4 v(kNaN, kInf, 2, kNaN);
    v.ZeroNonFinite();
    ExpectSame(v, {0, 0, 2, kNaN}, "repaired");
    // The largest finite double, of either sign, must pass through unchanged; only the infinity in
    // x is replaced, and the one in w stays.
    VykVector4 u(-kInf, 1.7976931348623157e308, -1.7976931348623157e308, kInf);
    u.ZeroNonFinite();
    ExpectSame(u, {0, 1.7976931348623157e308, -1.7976931348623157e308, kInf}, "extremes kept");
}

TEST(Vector2, ArithmeticAndGeometryOnBothComponents)
{
    struct Case {
        const char* what;
        std::function<VykVector2()> op;
        VykVector2 expected;
    };
    const VykVector2 a(3, 4);
    const VykVector2 b(1, 2);
    const std::vector<Case> cases = {
        {"v + s", [&] { return a + 1.0; }, {4, 5}},
        {"v - s", [&] { return a - 1.0; }, {2, 3}},
        {"v * s", [&] { return a * 2.0; }, {6, 8}},
        {"v / s", [&] { return a / 2.0; }, {1.5, 2}},
        {"-v", [&] { return -a; }, {-3, -4}},
        {"v + u", [&] { return a + b; }, {4, 6}},
        {"v - u", [&] { return a - b; }, {2, 2}},
        {"v * u", [&] { return a * b; }, {3, 8}},
        {"v / u", [&] { return a / b; }, {3, 2}},
        {"v += u", [&] { VykVector2 v = a; return v += b; }, {4, 6}},
        {"v -= u", [&] { VykVector2 v = a; return v -= b; }, {2, 2}},
        {"v *= u", [&] { VykVector2 v = a; return v *= b; }, {3, 8}},
        {"v /= u", [&] { VykVector2 v = a; return v /= b; }, {3, 2}},
        {"v += s", [&] { VykVector2 v = a; return v += 1.0; }, {4, 5}},
        {"v -= s", [&] { VykVector2 v = a; return v -= 1.0; }, {2, 3}},
        {"v *= s", [&] { VykVector2 v = a; return v *= 2.0; }, {6, 8}},
        {"v /= s", [&] { VykVector2 v = a; return v /= 2.0; }, {1.5, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.op(), c.expected) << c.what;

    EXPECT_EQ(a.DotProduct(b), 11.0);
    EXPECT_EQ(a.LengthSquared(), 25.0);
    EXPECT_EQ(a.Length(), 5.0);
    EXPECT_EQ(a.Distance({0, 0}), 5.0);
    VykVector2 n = a;
    EXPECT_EQ(n.Normalize(), 5.0);
    // This comparison is exact, so it depends on how the division is done: 3 / 5 gives the same
    // double as the literal 0.6, while 3 * 0.2 gives 0.6000000000000001 and would fail.
    EXPECT_EQ(n, VykVector2(0.6, 0.8));
}

TEST(Vector2, NormalisingTheZeroVectorGivesZeroNotNaN)
{
    VykVector2 zero;
    EXPECT_EQ(zero.Normalize(), 0.0);
    EXPECT_EQ(zero.X(), 0.0);
    EXPECT_EQ(zero.Y(), 0.0);
}

TEST(Vector2, EqualityIsExact)
{
    // The difference of 0.0000001 lies within the millionth that VykVector4 would accept, which
    // makes this the case that separates the two types.
    EXPECT_FALSE(VykVector2(1, 2) == VykVector2(1, 2.0000001));
    EXPECT_TRUE(VykVector2(1, 2) != VykVector2(1, 2.0000001));
    EXPECT_TRUE(VykVector2(1, 2) == VykVector2(1, 2));
    EXPECT_TRUE(VykVector2(0, 0) == VykVector2(-0.0, 0));
    EXPECT_FALSE(VykVector2(vyk_vector_test::kNaN, 0) == VykVector2(vyk_vector_test::kNaN, 0));
}

TEST(Vector2, IsZeroAndZeroNonFinite)
{
    EXPECT_TRUE(VykVector2(0, 7).IsZero(1));
    EXPECT_FALSE(VykVector2(0, 7).IsZero(2));
    EXPECT_FALSE(VykVector2(-0.0, 0).IsZero(1));
    EXPECT_TRUE(VykVector2(7, 7).IsZero(0));
    EXPECT_TRUE(VykVector2(0, 0).IsZero(5)) << "clamped to two components";

    VykVector2 v(vyk_vector_test::kNaN, -vyk_vector_test::kInf);
    v.ZeroNonFinite();
    EXPECT_EQ(v, VykVector2(0, 0));
    VykVector2 finite(1e308, -2);
    finite.ZeroNonFinite();
    EXPECT_EQ(finite, VykVector2(1e308, -2));
}
