/*
 * Checks a converter that samples nine animation curves (three each for translation, rotation and
 * scaling) on a regular period and rewrites them for another rotation order or another set of
 * pivot matrices. The fixture builds a manager, a scene and a holder object for each test, and its
 * helpers supply either nine loose curves or three curve nodes. Each test sets up a converter,
 * calls Apply on one of these forms and reads the result back from the same curves, channels or
 * value record. Expected rotations are computed separately with plain matrix helpers, so the
 * converter is not compared with itself. The last test bypasses the curves and checks that
 * composing and decomposing a matrix undo each other.
 */
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterMatrixConverter.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace vyk_anim_curve_filter_matrix_converter_test {

constexpr int64_t kSecond = VykTime::kTicksPerSecond;

// Rounds to the nearest tick, so a decimal such as 0.99 gives one definite tick count that the
// tests can compare exactly with key times.
VykTime Seconds(double seconds) { return VykTime(std::llround(seconds * kSecond)); }

using Matrix3 = std::array<std::array<double, 3>, 3>;

Matrix3 Product(const Matrix3& a, const Matrix3& b)
{
    // The empty braces zero the nine entries, which the += in the loop relies on.
    Matrix3 m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                m[r][c] += a[r][k] * b[k][c];
    return m;
}

// Rotation by degrees about one axis, acting on column vectors.
Matrix3 Axis(int axis, double degrees)
{
    const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    // The two other axes in cyclic order, which gives the sine its right sign for each axis. For
    // axis 1 this is i = 2 and j = 0, so -s lands in m[2][0] and s in m[0][2], the usual rotation
    // about Y.
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    Matrix3 m{};
    m[axis][axis] = 1.0;
    m[i][i] = c;
    m[j][j] = c;
    m[i][j] = -s;
    m[j][i] = s;
    return m;
}

// The rotation of Euler angles applied first about X then Y then Z (XYZ), or
// first about Z then Y then X (ZYX).
Matrix3 Euler(const double* angles, bool zyx)
{
    const Matrix3 x = Axis(0, angles[0]), y = Axis(1, angles[1]), z = Axis(2, angles[2]);
    // With column vectors the rightmost factor acts first, so z * (y * x) turns about X first and
    // x * (y * z) turns about Z first.
    return zyx ? Product(x, Product(y, z)) : Product(z, Product(y, x));
}

// The manager is made anew for every test and destroyed afterwards. The tests free no curves or
// nodes of their own, and the pointers they hold must not be used after TearDown.
class VykAnimCurveFilterMatrixConverterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
        mHolder = VykObject::Create(static_cast<VykObject*>(mScene), "holder");
    }
    void TearDown() override { mManager->Destroy(); }

    // A linear curve with keys (seconds, value); none for an empty list.
    VykAnimCurve* Curve(const std::vector<std::pair<double, float>>& keys)
    {
        VykAnimCurve* curve = VykAnimCurve::Create(static_cast<VykObject*>(mScene), "curve");
        for (size_t i = 0; i < keys.size(); ++i)
            curve->SetKeyFields(int(i), Seconds(keys[i].first), keys[i].second, eVykKeyLinear, 0);
        return curve;
    }

    // Nine curves, all keyless but those given by index; the scaling ones default to 1.
    std::vector<VykAnimCurve*> Nine(const std::vector<std::pair<int, std::vector<std::pair<double, float>>>>& keyed)
    {
        // Indices 0 to 2 are translation, 3 to 5 rotation and 6 to 8 scaling, each in X, Y, Z
        // order. The tests pick curves by these numbers, and the converter is handed the array in
        // this order.
        std::vector<VykAnimCurve*> curves(9);
        for (int i = 0; i < 9; ++i) {
            curves[i] = Curve({});
            // A curve without keys stands for its default value, so the scaling ones need 1; a
            // default of 0 would flatten the composed matrix.
            curves[i]->SetDefaultValue(i >= 6 ? 1.0f : 0.0f);
        }
        for (const auto& [index, keys] : keyed)
            for (size_t k = 0; k < keys.size(); ++k)
                curves[index]->SetKeyFields(int(k), Seconds(keys[k].first), keys[k].second, eVykKeyLinear, 0);
        return curves;
    }

    // A translation, rotation or scaling curve node with static values.
    VykAnimCurveNode* Node(VykStandardDataType type, const char* name, VykDouble3 value)
    {
        VykProperty property = VykProperty::CreateOnObject(mHolder, VykGetStandardDataType(type), name);
        // The value is set before the curve node is made from the property, so that the node's
        // channels start out with it.
        property.Set(value);
        return VykAnimCurveNode::CreateTypedCurveNode(property, mScene);
    }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
    VykObject* mHolder = nullptr;
};

// Source and destination are left as constructed, so there is nothing to convert. Only channel 2
// of the rotation node has a curve; the other eight channels must still have none after Apply, and
// the keyed curve must be the same object with its two keys.
TEST_F(VykAnimCurveFilterMatrixConverterTest, EqualContextsChangeNothingButDropKeylessCurves)
{
    VykAnimCurveNode* nodes[3] = {Node(VykStandardDataType::LclTranslation, "Lcl Translation", {1, 2, 3}),
                                  Node(VykStandardDataType::LclRotation, "Lcl Rotation", {0, 0, 0}),
                                  Node(VykStandardDataType::LclScaling, "Lcl Scaling", {1, 1, 1})};
    VykAnimCurve* keyed = Curve({{0.0, 5.0f}, {1.0, 6.0f}});
    nodes[1]->ConnectCurveToChannel(keyed, 2);
    VykAnimCurveFilterMatrixConverter converter;
    // NeedApply answers true although Apply then returns false, so a true answer does not promise
    // a change.
    EXPECT_TRUE(converter.NeedApply(nodes, nullptr));
    VykStatus status;
    EXPECT_FALSE(converter.Apply(nodes, &status));
    EXPECT_EQ(status.GetCode(), 1);
    EXPECT_STREQ(status.GetErrorString(), "No key were changed by filter");
    for (int n = 0; n < 3; ++n)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(nodes[n]->GetCurve(c, 0), n == 1 && c == 2 ? keyed : nullptr) << n << c;
    EXPECT_EQ(keyed->GetKeyCount(), 2);
    EXPECT_EQ(nodes[0]->GetChannelValue(0), 1.0);

    // A missing node is refused before any curve is made.
    VykAnimCurveNode* partial[3] = {nodes[0], nullptr, nodes[2]};
    EXPECT_FALSE(converter.NeedApply(partial, nullptr));
    // With conversion forced, equal source and destination no longer explain a refusal, which
    // leaves the null node as the reason.
    converter.SetForceConversion(true);
    EXPECT_FALSE(converter.Apply(partial, nullptr));
    EXPECT_EQ(nodes[0]->GetCurve(0, 0), nullptr);
}

TEST_F(VykAnimCurveFilterMatrixConverterTest, SamplesRunOnThePeriodAndEndAtTheStopOrTheNextMultiple)
{
    struct Case
    {
        double lastKey;
        bool sampleAtStop;
        int samples;
        double lastSample;
    };
    // With a period of 1/30 s and a last key at 0.99 s, the multiples 0/30 to 29/30 give 30
    // samples. The 31st falls either on the stop, 0.99, or on the next multiple, 30/30 = 1.0. When
    // the last key is itself a multiple, both settings agree.
    const Case cases[] = {
        {1.0, true, 31, 1.0},
        {1.0, false, 31, 1.0},
        {0.99, true, 31, 0.99},
        {0.99, false, 31, 1.0},
        {0.0, true, 1, 0.0},       // one key: one sample at the stop
        {0.0, false, 1, 1.0 / 30}, // or one period later
    };
    for (const Case& c : cases) {
        std::vector<VykAnimCurve*> curves = Nine({{0, {{0.0, 1.0f}, {c.lastKey, 2.0f}}}});
        // For a last key at 0 both keys were given the same time; removing the second leaves the
        // one-key curve that the last two cases need.
        if (c.lastKey == 0.0)
            curves[0]->RemoveKey(1);
        VykAnimCurveFilterMatrixConverter converter;
        VykTime period;
        period.SetSecondDouble(1.0 / 30.0);
        converter.SetPeriod(period);
        converter.SetSampleAtStop(c.sampleAtStop);
        ASSERT_TRUE(converter.Apply(curves.data(), 9, nullptr)) << c.lastKey;
        // Only curve 0 had keys, yet all nine must come out with the same number of samples and
        // the same last time.
        for (int i = 0; i < 9; ++i) {
            ASSERT_EQ(curves[i]->GetKeyCount(), c.samples) << c.lastKey << " curve " << i;
            EXPECT_EQ(curves[i]->GetKeyTime(c.samples - 1).Get(), Seconds(c.lastSample).Get()) << c.lastKey;
        }
        // The last sample is left out because it may sit on the stop, and 0.99 s is not a multiple
        // of the period.
        for (int k = 0; k + 1 < c.samples; ++k)
            EXPECT_EQ(curves[4]->GetKeyTime(k).Get(), k * period.Get());
        EXPECT_FLOAT_EQ(curves[6]->GetKeyValue(0), 1.0f);
    }
}

// Halfway, at sample 5, the linear source keys give X = 10, Y = 10 and Z = 137.5 degrees.
// Different angle triples can describe one rotation, so the test compares the matrices of both
// triples and not the angles. One second at 0.1 s per sample gives 11 keys.
TEST_F(VykAnimCurveFilterMatrixConverterTest, ADestinationOrderRekeysTheSameRotations)
{
    const double from[3] = {30.0, -40.0, 75.0}, to[3] = {-10.0, 60.0, 200.0};
    std::vector<VykAnimCurve*> curves = Nine({{3, {{0.0, float(from[0])}, {1.0, float(to[0])}}},
                                              {4, {{0.0, float(from[1])}, {1.0, float(to[1])}}},
                                              {5, {{0.0, float(from[2])}, {1.0, float(to[2])}}}});
    VykAnimCurveFilterMatrixConverter converter;
    converter.SetPeriod(Seconds(0.1));
    converter.SetSourceRotationOrder(eVykEulerXYZ);
    converter.SetDestinationRotationOrder(eVykEulerZYX);
    ASSERT_TRUE(converter.Apply(curves.data(), 9, nullptr));
    ASSERT_EQ(curves[3]->GetKeyCount(), 11);
    for (int k = 0; k <= 10; ++k) {
        const double f = k / 10.0;
        double source[3], result[3];
        for (int a = 0; a < 3; ++a) {
            source[a] = from[a] + (to[a] - from[a]) * f;
            result[a] = curves[3 + a]->GetKeyValue(k);
        }
        EXPECT_EQ(curves[3]->GetKeyTime(k).Get(), Seconds(f).Get());
        // The source angles are composed in XYZ order and the converted ones in ZYX order. The
        // tolerance leaves room for key values passing through single precision.
        const Matrix3 expected = Euler(source, false), got = Euler(result, true);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(got[r][c], expected[r][c], 1e-5) << "sample " << k;
    }
}

TEST_F(VykAnimCurveFilterMatrixConverterTest, TranslationLimitsApplyOnlyWhileTranslationIsAffected)
{
    struct Case
    {
        bool affected;
        float lastValue;
        int keys;
    };
    // X runs from 0 to 2 under a maximum of 1. Unaffected, the curve keeps its two keys and ends
    // at 2; affected, it is resampled to 11 keys and its last value is held to 1.
    const Case cases[] = {{false, 2.0f, 2}, {true, 1.0f, 11}};
    for (const Case& c : cases) {
        std::vector<VykAnimCurve*> curves = Nine({{0, {{0.0, 0.0f}, {1.0, 2.0f}}}});
        VykAnimCurveFilterMatrixConverter converter;
        converter.SetPeriod(Seconds(0.1));
        VykLimits limits;
        limits.SetActive(true);
        limits.SetMaxXActive(true);
        limits.SetMax(VykVector4(1, 0, 0, 0));
        converter.SetTranslationLimits(limits);
        converter.SetTranslationAffected(c.affected);
        ASSERT_TRUE(converter.Apply(curves.data(), 9, nullptr));
        ASSERT_EQ(curves[0]->GetKeyCount(), c.keys) << c.affected;
        EXPECT_FLOAT_EQ(curves[0]->GetKeyValue(c.keys - 1), c.lastValue) << c.affected;
        EXPECT_EQ(curves[3]->GetKeyCount(), 11); // rotation is always written back
    }
}

// Each row breaks one precondition and must leave the two-key curve and a keyless neighbour as
// they were. In the last row, 20 seconds at one tick per sample asks for about 2.8 billion keys,
// more than an int key count can express.
TEST_F(VykAnimCurveFilterMatrixConverterTest, RefusalsLeaveTheCurvesAlone)
{
    struct Case
    {
        int count;
        int64_t period;
        // A negative value leaves the filter's start as constructed; 2.0 puts it after the last
        // key at 1 s, which makes the interval invalid.
        double filterStart;
        double lastKey;
        const char* message;
    };
    const Case cases[] = {
        {8, kSecond, -1.0, 1.0, "9 curves required"},
        {9, 0, -1.0, 1.0, "Bad period"},
        {9, kSecond, 2.0, 1.0, "Invalid time interval definition."},
        {9, 1, -1.0, 20.0, "Bad period"}, // one tick: more samples than a curve holds
    };
    for (const Case& c : cases) {
        std::vector<VykAnimCurve*> curves = Nine({{1, {{0.0, 3.0f}, {c.lastKey, 4.0f}}}});
        VykAnimCurveFilterMatrixConverter converter;
        converter.SetPeriod(VykTime(c.period));
        if (c.filterStart >= 0.0)
            converter.start = Seconds(c.filterStart);
        VykStatus status;
        EXPECT_FALSE(converter.Apply(curves.data(), c.count, &status)) << c.message;
        EXPECT_EQ(status.GetCode(), 1);
        EXPECT_STREQ(status.GetErrorString(), c.message);
        ASSERT_EQ(curves[1]->GetKeyCount(), 2) << c.message;
        EXPECT_EQ(curves[1]->GetKeyValue(1), 4.0f);
        EXPECT_EQ(curves[4]->GetKeyCount(), 0);
    }
}

// Without any keys the converter works on the static channel values, writes the answer back to
// them and creates no curves. The same conversion is then repeated through the value record.
TEST_F(VykAnimCurveFilterMatrixConverterTest, StaticValuesFollowARotationPivotShift)
{
    VykAnimCurveNode* nodes[3] = {Node(VykStandardDataType::LclTranslation, "Lcl Translation", {0, 0, 0}),
                                  Node(VykStandardDataType::LclRotation, "Lcl Rotation", {0, 0, 90}),
                                  Node(VykStandardDataType::LclScaling, "Lcl Scaling", {1, 1, 1})};
    VykAnimCurveFilterMatrixConverter converter;
    VykAffineMatrix pivot;
    pivot.SetT(VykVector4(1, 0, 0, 1));
    // Only the source gets the pivot. The destination has none, so the translation must take up
    // the shift that the pivot causes.
    converter.SetSourceMatrix(11, pivot);
    // Translation is switched off on purpose: the conversion cannot be expressed without it, and
    // Apply is expected to have switched it on again by itself.
    converter.SetTranslationAffected(false);
    VykStatus status;
    EXPECT_TRUE(converter.Apply(nodes, &status));
    EXPECT_TRUE(converter.GetTranslationAffected());
    // The pivot p turns about itself: T = p - R p = (1, -1, 0).
    const double expected[3][3] = {{1, -1, 0}, {0, 0, 90}, {1, 1, 1}};
    for (int n = 0; n < 3; ++n)
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(nodes[n]->GetChannelValue(c), expected[n][c], 1e-9) << n << c;
            EXPECT_EQ(nodes[n]->GetCurve(c, 0), nullptr);
        }
    // The value-record form converts the same static values.
    std::vector<VykAnimCurve*> curves = Nine({});
    VykAnimCurveFilterMatrixConverter::TransformValues values;
    values.rotation = VykVector4(0, 0, 90, 0);
    // The record is both input and output: the rotation goes in, and the shifted translation is
    // read from the same object afterwards.
    EXPECT_TRUE(converter.Apply(curves.data(), values, nullptr));
    for (int g = 0; g < 3; ++g) {
        const VykVector4& v = g == 0 ? values.translation : g == 1 ? values.rotation : values.scaling;
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(v[a], expected[g][a], 1e-9) << g << a;
    }
    VykAffineMatrix slot;
    EXPECT_TRUE(converter.GetSourceMatrix(11, slot));
    EXPECT_EQ(slot, pivot);
    // Slot 13 is out of range and reported by false; the slots used in these tests run from 0 to
    // 12.
    EXPECT_FALSE(converter.GetSourceMatrix(13, slot));
    EXPECT_FALSE(converter.GetSourceSet().IsAllIdentity());
    converter.Reset();
    EXPECT_TRUE(converter.GetSourceSet().IsAllIdentity());
    EXPECT_TRUE(converter.GetSourceSet().IsIdentity(11));
}

// A Z rotation from 170 to 190 degrees crosses the half turn, where decomposed angles jump from
// near 180 to near -180. The slopes must follow the steady rise and not that jump.
TEST_F(VykAnimCurveFilterMatrixConverterTest, UserTangentsTakeSlopesOfTheContinuousRotation)
{
    std::vector<VykAnimCurve*> curves = Nine({});
    curves[5]->SetKeyFields(0, Seconds(0), 170.0f, eVykKeyCubic, 0x400, 40.0f, 40.0f);
    curves[5]->SetKeyFields(1, Seconds(1), 190.0f, eVykKeyCubic, 0x400, 40.0f, 40.0f);
    VykAnimCurveFilterMatrixConverter converter;
    converter.SetPeriod(Seconds(0.25));
    ASSERT_TRUE(converter.Apply(curves.data(), 9, nullptr));
    VykAnimCurve* z = curves[5];
    ASSERT_EQ(z->GetKeyCount(), 5);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(z->GetKeyInterpolation(k), eVykKeyCubic);
        EXPECT_EQ(z->GetKeyTangentMode(k), 0x400);
        EXPECT_EQ(curves[3]->GetKeyTangentMode(k), 0x100); // keyless: cubic automatic
    }
    // Keys hold the decomposed angles (past 180 they wrap); slopes follow the
    // unwrapped change per second.
    EXPECT_LT(z->GetKeyValue(4), 0.0f);
    for (int k = 1; k < 5; ++k) {
        double change = double(z->GetKeyValue(k)) - double(z->GetKeyValue(k - 1));
        // Takes out whole turns. From 175 to -175 the raw change is -350; round(-350 / 360) is -1,
        // so 360 is added and the change becomes 10, a slope of 40 per second over 0.25 s.
        change -= 360.0 * std::round(change / 360.0);
        // Both ends of a segment carry the slope of the straight line between its keys, so the
        // left and right slopes of one key may differ.
        EXPECT_NEAR(z->GetKeyRightDerivative(k - 1), change / 0.25, 1e-3) << k;
        EXPECT_NEAR(z->GetKeyLeftDerivative(k), change / 0.25, 1e-3) << k;
        EXPECT_GT(change, 0.0) << k;
    }
}

TEST_F(VykAnimCurveFilterMatrixConverterTest, DecomposingThroughASetGivesBackTheComposedValues)
{
    auto translation = [](double x, double y, double z) {
        VykAffineMatrix m;
        m.SetT(VykVector4(x, y, z, 1));
        return m;
    };
    auto rotation = [](double x, double y, double z) {
        VykAffineMatrix m;
        m.SetR(VykVector4(x, y, z, 0));
        return m;
    };
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, VykAffineMatrix>> slots;
    };
    const Case cases[] = {
        {"first factor", {{0, translation(4, 0, -1)}}},
        {"pre- and post-rotation", {{3, rotation(0, 0, 90)}, {4, rotation(30, 0, 0)}}},
        {"rotation pivot", {{11, translation(1, 2, 3)}, {3, rotation(10, 20, 30)}}},
        {"scaling pivot and offset", {{12, translation(-1, 0, 2)}, {8, translation(0, 5, 0)}, {9, rotation(0, 45, 0)}}},
        {"outer factors", {{1, rotation(0, 0, 15)}, {2, rotation(5, 0, 0)}, {6, rotation(0, 0, 0)}, {7, translation(1, 1, 1)}}},
    };
    // Y stays within a quarter turn and the scales are positive. With Y beyond 90 the same
    // rotation could come back as (x + 180, 180 - y, z + 180), and the comparison per component
    // would fail although the matrix was right.
    const VykVector4 t(1, -2, 3, 0), r(20, -35, 50, 0), s(1.5, 0.5, 2, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VykPivotMatrixSet set;
        // Only the listed slots are filled; the others stay as the set constructs them. The same
        // set must go to both ComposeMatrix and Decompose, or its factors would end up in the
        // returned values.
        for (const auto& [slot, matrix] : c.slots)
            set.Set(slot, matrix);
        VykAffineMatrix mt, mr, ms;
        mt.SetT(t);
        mr.SetR(r);
        ms.SetS(s);
        bool affected = false;
        const VykAffineMatrix m = VykAnimCurveFilterMatrixConverter::ComposeMatrix(set, mt, mr, ms, affected);
        VykVector4 t2, r2, s2;
        VykAnimCurveFilterMatrixConverter::Decompose(m, set, t2, r2, s2);
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(t2[a], t[a], 1e-9) << a;
            EXPECT_NEAR(r2[a], r[a], 1e-9) << a;
            EXPECT_NEAR(s2[a], s[a], 1e-9) << a;
        }
    }
}

} // namespace vyk_anim_curve_filter_matrix_converter_test
