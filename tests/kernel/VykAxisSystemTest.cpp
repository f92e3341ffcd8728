/*
 * Checks how VykAxisSystem assigns three roles, up, front and coordinate, to signed axes. Systems
 * are built from codes, predefined numbers, letters or setters, then mostly compared as text such
 * as "+Y +Z +X ", which AxesOf and Text produce from the six getters. Handedness is confirmed
 * separately with a cross product and a determinant. The last tests cover the matrices derived
 * from a system, including conversion from one system to another.
 */
#include "vyksdk/kernel/VykAxisSystem.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace vyk_axis_system_test {

// up, upSign, front, frontSign, coord, coordSign
struct Axes {
    // Axes count 0, 1, 2 for X, Y, Z and signs are 1 or -1. The setters can store other axes, as
    // the last test does with 5.
    int32_t up, upSign, front, frontSign, coord, coordSign;
};

Axes AxesOf(const VykAxisSystem& a)
{
    return {a.GetUpAxis(), a.GetUpSign(), a.GetFrontAxis(), a.GetFrontSign(), a.GetCoordAxis(), a.GetCoordSign()};
}

// Writes up, front and coordinate in that order with a blank after each, so the expected strings
// end in a blank too. An axis outside 0 to 2 prints as '?' instead of reading past the names.
std::string Text(const Axes& a)
{
    const char* names = "XYZ";
    std::string text;
    const int32_t pairs[3][2] = {{a.up, a.upSign}, {a.front, a.frontSign}, {a.coord, a.coordSign}};
    for (const auto& pair : pairs) {
        text += pair[1] < 0 ? '-' : '+';
        text += pair[0] >= 0 && pair[0] < 3 ? names[pair[0]] : '?';
        text += ' ';
    }
    return text;
}

std::string Text(const VykAxisSystem& a)
{
    return Text(AxesOf(a));
}

// The signed unit vector of an axis.
void Unit(int32_t axis, int32_t sign, int v[3])
{
    v[0] = v[1] = v[2] = 0;
    // There is no range check: the axis must be 0, 1 or 2, as it indexes v directly.
    v[axis] = sign;
}

} // namespace vyk_axis_system_test

TEST(AxisSystem, BuiltFromCodesHasTheAxesAndHandednessAskedFor)
{
    using namespace vyk_axis_system_test;
    struct Case {
        int32_t up, front, leftHanded;
        const char* expected; // up, front, coordinate
    };
    // The up code 1 to 3 picks X to Z, and the front code 1 or 2 picks among the two axes left, in
    // XYZ order. For {3, -2, 0} up is +Z, which leaves X and Y; the second one, negated, gives -Y.
    // The coordinate takes the remaining axis, with the sign that yields the handedness asked for.
    const Case cases[] = {
        {2, 2, 0, "+Y +Z +X "},
        {3, -2, 0, "+Z -Y +X "},
        {2, 2, 1, "+Y +Z -X "},
        {1, 1, 0, "+X +Y +Z "},
        {-3, 1, 1, "-Z +X +Y "},
        {2, -1, 0, "+Y -X +Z "},
    };
    for (const Case& c : cases) {
        const VykAxisSystem system(c.up, c.front, c.leftHanded);
        EXPECT_EQ(Text(system), c.expected) << c.up << " " << c.front << " " << c.leftHanded;
        EXPECT_EQ(system.GetHandedness(), c.leftHanded);
    }
}

TEST(AxisSystem, EveryCodeTripleGivesARightOrLeftHandedFrameAndItsCodesBack)
{
    using namespace vyk_axis_system_test;
    for (int32_t up : {-3, -2, -1, 1, 2, 3}) {
        for (int32_t front : {-2, -1, 1, 2}) {
            for (int32_t left : {0, 1}) {
                const VykAxisSystem a(up, front, left);
                const std::string what = Text(a);
                int k[3], u[3], f[3];
                Unit(a.GetCoordAxis(), a.GetCoordSign(), k);
                Unit(a.GetUpAxis(), a.GetUpSign(), u);
                Unit(a.GetFrontAxis(), a.GetFrontSign(), f);
                // Coordinate cross up, written out. With +X and +Y it is (0, 0, 1), so a +Z front
                // gives the dot product 1, right-handed; a -X coordinate turns it into -1.
                const int cross[3] = {k[1] * u[2] - k[2] * u[1], k[2] * u[0] - k[0] * u[2], k[0] * u[1] - k[1] * u[0]};
                const int dot = cross[0] * f[0] + cross[1] * f[1] + cross[2] * f[2];
                EXPECT_EQ(dot, left ? -1 : 1) << what << ": coordinate x up must be +-front";
                EXPECT_EQ(a.GetHandedness(), left) << what;

                VykAffineMatrix s;
                a.GetAxisMatrix(s);
                // A mirrored basis has a negative determinant, so the matrix has to agree with the
                // cross product.
                EXPECT_EQ(s.Determinant() < 0.0, left == 1) << what;

                int32_t sign = 0;
                // The code comes back unsigned and its sign through the reference: -3 returns as 3
                // and -1.
                EXPECT_EQ(a.GetUpAxisCode(sign), up < 0 ? -up : up) << what;
                EXPECT_EQ(sign, up < 0 ? -1 : 1) << what;
                EXPECT_EQ(a.GetFrontAxisCode(sign), front < 0 ? -front : front) << what;
                EXPECT_EQ(sign, front < 0 ? -1 : 1) << what;
            }
        }
    }
}

TEST(AxisSystem, PredefinedSystemsAndTheDefault)
{
    using namespace vyk_axis_system_test;
    // Indexed by predefined number without a check, so the table needs a row for every number
    // below the count.
    const char* expected[] = {
        "+Z -Y +X ", "+Y +Z +X ", "+Z -Y +X ", "+Y +Z +X ", "+Y +Z +X ", "+Y +Z -X ", "+Y +Z -X ",
    };
    for (int32_t number = 0; number < kVykPredefinedAxisSystemCount; ++number) {
        EXPECT_EQ(Text(VykAxisSystem(number)), expected[number]) << number;
        // Compares addresses, not values: repeated calls must return the same object.
        EXPECT_EQ(&VykAxisSystem::GetPredefined(number), &VykAxisSystem::GetPredefined(number));
    }
    EXPECT_NE(&VykAxisSystem::GetPredefined(0), &VykAxisSystem::GetPredefined(2)) << "equal rows stay distinct";
    EXPECT_EQ(VykAxisSystem(0), VykAxisSystem(2));
    EXPECT_EQ(VykAxisSystem(5).GetHandedness(), VykAxisSystem::eLeftHanded);

    // 7 is the first number past the table. Any of these falls back to the axes of system 3, which
    // is also the default.
    for (int32_t outside : {7, -1, 100, INT_MIN, INT_MAX})
        EXPECT_EQ(Text(VykAxisSystem(outside)), "+Y +Z +X ") << outside;
    EXPECT_EQ(VykAxisSystem(), VykAxisSystem(3));
}

TEST(AxisSystem, ComparesAllSixFields)
{
    using namespace vyk_axis_system_test;
    const VykAxisSystem base(2, 2, 0);
    VykAxisSystem copy = base;
    EXPECT_TRUE(copy == base);
    EXPECT_FALSE(copy != base);
    copy.SetCoord(0, -1);
    EXPECT_NE(copy, base);
    // Restored before the next change, so that each inequality comes from a single field.
    copy = base;
    EXPECT_EQ(copy, base);
    copy.SetFront(2, -1);
    EXPECT_NE(copy, base);
    EXPECT_NE(VykAxisSystem(1), VykAxisSystem(0));
}

TEST(AxisSystem, FrontAxisCodeIsThePositionAmongTheOtherTwoAxes)
{
    using namespace vyk_axis_system_test;
    struct Case {
        VykAxisSystem system;
        int32_t code, sign;
    };
    VykAxisSystem xUpYFront;
    xUpYFront.SetUp(0, 1);
    xUpYFront.SetFront(1, 1);
    xUpYFront.SetCoord(2, 1);
    // The code counts only the axes that are not up. Y is second of X and Y when Z is up, but
    // first of Y and Z when X is up.
    const Case cases[] = {
        {VykAxisSystem(3, -2, 0), 2, -1}, // +Z up, -Y front
        {xUpYFront, 1, 1},
        {VykAxisSystem(2, 2, 0), 2, 1},
    };
    for (const Case& c : cases) {
        int32_t sign = 0;
        EXPECT_EQ(c.system.GetFrontAxisCode(sign), c.code) << Text(c.system);
        EXPECT_EQ(sign, c.sign) << Text(c.system);
    }
}

TEST(AxisSystem, AxisLettersNameCoordinateUpAndFront)
{
    using namespace vyk_axis_system_test;
    struct Case {
        const char* text;
        int32_t predefined;
    };
    // The letters name coordinate, up and front in that order, but the case of the front letter is
    // not simply its sign. "xyZ" and "xyz" both give +Y up and +Z front and differ in the
    // coordinate, +X against -X, while "xzy" gives a -Y front.
    const Case accepted[] = {{"xyZ", 1}, {"xzy", 0}, {"xyz", 5}};
    for (const Case& c : accepted) {
        VykAxisSystem out(0);
        EXPECT_TRUE(VykAxisSystem::FromAxisLetters(c.text, out)) << c.text;
        EXPECT_EQ(out, VykAxisSystem(c.predefined)) << c.text << " gave " << Text(out);
    }

    // Refused are wrong lengths, foreign characters and an axis named twice, even in different
    // case: "xYX" repeats x.
    for (const char* text : {"xy", "xyzw", "xxz", "xyw", "", "xYX", "x z"}) {
        VykAxisSystem out(0);
        EXPECT_FALSE(VykAxisSystem::FromAxisLetters(text, out)) << text;
        EXPECT_EQ(out, VykAxisSystem(0)) << text << " must leave the output untouched";
    }
    VykAxisSystem out(0);
    EXPECT_FALSE(VykAxisSystem::FromAxisLetters(nullptr, out));
}

TEST(AxisSystem, AxisLettersAlwaysGiveTheNamedAxesWithAConsistentHandedness)
{
    using namespace vyk_axis_system_test;
    // The index modulo 3 is the axis, and an index below 3 means lower case: 4 is 'Y', axis 1, a
    // negative up.
    const char letters[] = "xyzXYZ";
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 6; ++j) {
            for (int k = 0; k < 6; ++k) {
                // Skips texts that name an axis twice, which leaves 6 * 4 * 2 = 48.
                if (i % 3 == j % 3 || i % 3 == k % 3 || j % 3 == k % 3)
                    continue;
                const char text[4] = {letters[i], letters[j], letters[k], '\0'};
                VykAxisSystem out;
                ASSERT_TRUE(VykAxisSystem::FromAxisLetters(text, out)) << text;
                EXPECT_EQ(out.GetCoordAxis(), i % 3) << text;
                EXPECT_EQ(out.GetUpAxis(), j % 3) << text;
                EXPECT_EQ(out.GetFrontAxis(), k % 3) << text;
                EXPECT_EQ(out.GetUpSign(), j < 3 ? 1 : -1) << text;
                // Holds for systems made from letters only. The codes {-3, 1, 1} give a
                // left-handed system whose coordinate is +Y.
                EXPECT_EQ(out.GetHandedness(), out.GetCoordSign() > 0 ? 0 : 1) << text;
            }
        }
    }
}

TEST(AxisSystem, ConversionMatrixMovesEachRoleToTheTargetAxis)
{
    using namespace vyk_axis_system_test;
    VykMatrix yUpToZUp;
    // Called on the target with the source as argument. System 3 has +Y up and +Z front, system 0
    // has +Z up and -Y front, so the 2 moves to Z and the 3 to Y, negated: (1, -3, 2).
    VykAxisSystem(0).ComputeConversionMatrix(VykAxisSystem(3), yUpToZUp);
    const VykVector4 p = yUpToZUp.MultNormalize(VykVector4(1.0, 2.0, 3.0, 1.0));
    EXPECT_DOUBLE_EQ(p[0], 1.0);
    EXPECT_DOUBLE_EQ(p[1], -3.0);
    EXPECT_DOUBLE_EQ(p[2], 2.0);

    // For every pair: new[target axis] = old[source axis] * source sign * target sign, per role.
    for (int32_t s = 0; s < kVykPredefinedAxisSystemCount; ++s) {
        for (int32_t t = 0; t < kVykPredefinedAxisSystemCount; ++t) {
            const VykAxisSystem source(s);
            const VykAxisSystem target(t);
            VykMatrix c;
            target.ComputeConversionMatrix(source, c);
            // Three different values, so that swapped axes cannot go unnoticed.
            const VykVector4 in(1.0, 2.0, 3.0, 1.0);
            const VykVector4 out = c.MultNormalize(in);
            EXPECT_DOUBLE_EQ(out[target.GetUpAxis()], in[source.GetUpAxis()] * source.GetUpSign() * target.GetUpSign());
            EXPECT_DOUBLE_EQ(out[target.GetFrontAxis()],
                             in[source.GetFrontAxis()] * source.GetFrontSign() * target.GetFrontSign());
            EXPECT_DOUBLE_EQ(out[target.GetCoordAxis()],
                             in[source.GetCoordAxis()] * source.GetCoordSign() * target.GetCoordSign());
        }
    }
}

TEST(AxisSystem, AxisMatrixIgnoresAnAxisSetOutsideTheMatrix)
{
    using namespace vyk_axis_system_test;
    VykAxisSystem system(2, 2, 0);
    // Axis 5 is stored as given but has no place in the matrix, so the second row stays zero. The
    // other ones come from the +X coordinate, the +Z front and the corner.
    system.SetUp(5, 1);
    VykAffineMatrix s;
    system.GetAxisMatrix(s);
    const double expected[4][4] = {{1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(s.Get(r, c), expected[r][c]) << r << "," << c;
    }
}
