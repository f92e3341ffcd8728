#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNode.h"
#include "vyksdk/scene/animation/KFCurveNodeDataType.h"
#include "vyksdk/scene/animation/KFCurveSettings.h"
#include "vyksdk/foundation/VykAffineMatrix.h"

#include "tests/support/KFCurveLeakCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace kf_curve_node_merge_test {

constexpr int64_t kSecond = VykTime::kTicksPerSecond;

VykTime Seconds(double seconds) { return VykTime(std::llround(seconds * kSecond)); }

// A channel of the type with a curve per component, and a layer of id 1 of
// the same structure; component values (seconds, value) as linear keys.
KFCurveNode* Layered(const char* type)
{
    KFCurveNode* node = KFCurveNode::CreateForDataType(KFCurveNodeDataType::Find(type), type);
    node->CreateLeafCurves();
    node->CreateLayer(1, true);
    return node;
}

void Key(KFCurve* curve, double seconds, float value, int32_t flags = 0x4)
{
    KFCurveKeyRecord key;
    key.SetValue(value);
    key.SetFlags(uint32_t(flags));
    curve->AddKey(Seconds(seconds), key);
}

// Key (0 s, values[i]) on every component of the layer node.
void KeyAll(KFCurveNode* layer, const std::vector<float>& values)
{
    for (int i = 0; i < layer->GetCount(); ++i)
        Key(layer->Get(i)->GetCurve(), 0.0, values[size_t(i) % values.size()]);
}

std::vector<double> Times(const KFCurve* curve)
{
    std::vector<double> times;
    for (int i = 0; i < curve->GetKeyCount(); ++i)
        times.push_back(curve->GetKeyTime(i).GetSecondDouble());
    return times;
}

std::vector<float> Values(const KFCurve* curve)
{
    std::vector<float> values;
    for (int i = 0; i < curve->GetKeyCount(); ++i)
        values.push_back(curve->GetKeyValue(i));
    return values;
}

class KFCurveNodeMerge : public KFCurveLeakCheck
{
};

TEST_F(KFCurveNodeMerge, LayersCombineByTheirType)
{
    struct Case
    {
        const char* type;
        float base, layer;
        float merged;
    };
    const Case cases[] = {
        {"Lcl Translation", 1, 2, 3},
        {"Lcl Scaling", 2, 3, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        KFCurveNode* node = Layered(c.type);
        KeyAll(node, {c.base});
        KeyAll(node->GetNextLayer(), {c.layer});
        KFCurveNode* destination = KFCurveNode::CreateForDataType(KFCurveNodeDataType::Find(c.type), c.type);
        destination->CreateLeafCurves();
        // Samples run to the first one after the stop: 0, 1, 2 and 3 s.
        node->MergeLayersAndTimeWarp(nullptr, 0, 0, Seconds(0), Seconds(2), Seconds(1), destination, nullptr, true);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Times(destination->Get(i)->GetCurve()), (std::vector<double>{0, 1, 2, 3}));
            EXPECT_EQ(Values(destination->Get(i)->GetCurve()), std::vector<float>(4, c.merged));
        }
        // Only the listed layer: the base alone.
        VykArray<int32_t> baseOnly;
        baseOnly.Add(0);
        node->MergeLayersAndTimeWarp(&baseOnly, 0, 0, Seconds(0), Seconds(0), Seconds(1), destination, nullptr, true);
        EXPECT_EQ(Values(destination->Get(0)->GetCurve()), std::vector<float>(2, c.base));
        KFCurveNode::Destroy(destination);
        KFCurveNode::Destroy(node);
    }

    // Euler rotations compose as rotation matrices: 90 and 90 about X make a
    // half turn about X.
    KFCurveNode* node = Layered("Lcl Rotation");
    KeyAll(node, {90, 0, 0});
    KeyAll(node->GetNextLayer(), {90, 0, 0});
    node->MergeLayersAndTimeWarp(nullptr, 0, 0x10, Seconds(0), Seconds(0), Seconds(1), nullptr, nullptr, true);
    double merged[3];
    node->EvaluateLayer(merged, Seconds(1), 0);
    VykAffineMatrix got, half;
    got.SetR(VykVector4(merged[0], merged[1], merged[2], 0.0));
    half.SetR(VykVector4(180.0, 0.0, 0.0, 0.0));
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(got.GetRow(r)[c], half.GetRow(r)[c], 1e-6);
    }
    KFCurveNode::Destroy(node);

    double a[4] = {0, 0, std::sin(M_PI / 4), std::cos(M_PI / 4)}, q[4];
    KFCurveMultiplyQuaternions(q, a, a); // two quarter turns about Z
    EXPECT_NEAR(q[2], 1.0, 1e-12);
    EXPECT_NEAR(q[3], 0.0, 1e-12);
}

TEST_F(KFCurveNodeMerge, TheTimeWarpMapsEachSample)
{
    KFCurveNode* node = KFCurveNode::CreateForDataType(KFCurveNodeDataType::Find("Number"), "Number");
    node->CreateLeafCurves();
    Key(node->GetCurve(), 0.0, 0.0f);
    Key(node->GetCurve(), 10.0, 10.0f);
    KFCurveNode* warp = KFCurveNode::Create("", KFCurveNodeDataType::Find("TimeWarp"), 0, 0);
    warp->SetCurve(KFCurve::Create(), true);
    Key(warp->GetCurve(), 0.0, 0.0f);
    Key(warp->GetCurve(), 10.0, 20.0f); // take time 1 s is local time 2 s
    node->SetTimeWarp(warp);
    KFCurveNode* destination = KFCurveNode::CreateForDataType(KFCurveNodeDataType::Find("Number"), "Number");
    destination->CreateLeafCurves();
    node->MergeLayersAndTimeWarp(nullptr, 0, 0, Seconds(1), Seconds(1), Seconds(1), destination, nullptr, true);
    EXPECT_EQ(Values(destination->GetCurve()), (std::vector<float>{2, 4}));
    node->MergeLayersAndTimeWarp(nullptr, 0, 0, Seconds(1), Seconds(1), Seconds(1), destination, nullptr, false);
    EXPECT_EQ(Values(destination->GetCurve()), (std::vector<float>{1, 2}));
    EXPECT_EQ(node->GetTimeWarp(), warp); // the link stays
    KFCurveNode::Destroy(destination);
    KFCurveNode::Destroy(node);
}

TEST_F(KFCurveNodeMerge, FlagsChooseWhatHappensToTheLayers)
{
    struct Case
    {
        int32_t flags;
        bool list;       // layers 0 and 1 listed
        bool reversed;   // start after stop
        bool withDestination;
        std::vector<float> base;  // base X keys afterwards
        int layerKeys; // keys of layer 1's X afterwards; -1: the layer is gone, -2: not counted
        bool destinationFilled;
    };
    const Case cases[] = {
        // Replace the base curves, keeping their colour; the layer stays.
        {0x10, false, false, false, {3, 3, 3}, 1, false},
        // Start after stop: the base gets empty curves.
        {0x10, false, true, false, {}, 1, false},
        // Remove listed layers: the base's curves lose their keys but stay.
        {0x2, true, false, false, {}, -1, false},
        // Neutralise the merged layers over the span (the target is kept).
        {0x4 | 0x8, false, false, false, {3, 3}, -2, false},
        // A destination takes the curves even with 0x10.
        {0x10, false, false, true, {1}, 1, true},
        // Nobody receives them.
        {0, false, false, false, {1}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags << " " << c.list << c.reversed << c.withDestination);
        KFCurveNode* node = Layered("Lcl Translation");
        KeyAll(node, {1});
        KeyAll(node->GetNextLayer(), {2});
        node->Get(0)->GetCurve()->SetColor(0.25f, 0.5f, 0.75f);
        KFCurveNode* destination = nullptr;
        if (c.withDestination) {
            destination = KFCurveNode::CreateForDataType(KFCurveNodeDataType::Find("Lcl Translation"), "T");
            destination->CreateLeafCurves();
        }
        VykArray<int32_t> ids;
        ids.Add(0);
        ids.Add(1);
        const VykTime start = c.reversed ? Seconds(2) : Seconds(0);
        node->MergeLayersAndTimeWarp(c.list ? &ids : nullptr, 0, c.flags, start, Seconds(1), Seconds(1), destination,
                                     nullptr, true);
        const KFCurve* x = node->Get(0)->GetCurve();
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(Values(x), c.base);
        if (c.flags & 0x10 && !c.withDestination) {
            EXPECT_EQ(x->GetColor()[1], 0.5f);
        }
        KFCurveNode* layer = node->GetNextLayer();
        if (c.layerKeys == -1) {
            EXPECT_EQ(layer, nullptr);
        } else {
            ASSERT_NE(layer, nullptr);
            if (c.layerKeys >= 0) {
                EXPECT_EQ(layer->Get(0)->GetCurve()->GetKeyCount(), c.layerKeys);
            }
            if (c.flags & 0x4) {
                // Neutral over the span: the layer adds nothing there.
                for (double t : {0.0, 0.5, 1.0})
                    EXPECT_EQ(layer->Get(0)->GetCurve()->Evaluate(Seconds(t)), 0.0f);
            }
        }
        if (destination) {
            EXPECT_EQ(Values(destination->Get(0)->GetCurve()), (std::vector<float>{3, 3, 3}));
            EXPECT_EQ(node->GetNextLayer()->Get(0)->GetCurve()->GetKeyCount(), 1);
            KFCurveNode::Destroy(destination);
        }
        KFCurveNode::Destroy(node);
    }
}

TEST_F(KFCurveNodeMerge, ReferenceModeSolvesForTheTargetLayer)
{
    struct Case
    {
        const char* type;
        int32_t target;
        std::vector<float> reference;
        std::vector<float> expected; // the target layer's X at 0 s
    };
    const Case cases[] = {
        // No other layer: the reference itself.
        {"Lcl Translation", 1, {5}, {5}},
        // Base 1 below layer 1: 5 - 1.
        {"Lcl Translation", 1, {5}, {4}},
        // Scaling: 6 / 2.
        {"Lcl Scaling", 1, {6}, {3}},
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(k);
        KFCurveNode* node = Layered(c.type);
        VykArray<int32_t> targetOnly;
        targetOnly.Add(1);
        const bool alone = k == 0;
        if (!alone)
            KeyAll(node, {c.type[4] == 'S' ? 2.0f : 1.0f});
        KeyAll(node->GetNextLayer(), {0.5f});
        KFCurveNode* reference = KFCurveNode::CreateForDataType(KFCurveNodeDataType::Find(c.type), c.type);
        reference->CreateLeafCurves();
        KeyAll(reference, c.reference);
        VykArray<int32_t> all;
        all.Add(0);
        all.Add(1);
        node->MergeLayersAndTimeWarp(alone ? &targetOnly : &all, c.target, 0x8, Seconds(0), Seconds(0), Seconds(1),
                                     nullptr, reference, true);
        EXPECT_EQ(node->GetNextLayer()->Get(0)->GetCurve()->Evaluate(Seconds(0)), c.expected[0]);
        // The layered node now gives the reference's value.
        double values[3];
        node->Evaluate(values, Seconds(0));
        EXPECT_FLOAT_EQ(float(values[0]), c.reference[0]);
        KFCurveNode::Destroy(reference);
        KFCurveNode::Destroy(node);
    }
}

TEST_F(KFCurveNodeMerge, SamplingRefusesAPeriodBelowOneTick)
{
    KFCurveNode* node = Layered("Lcl Translation");
    KeyAll(node, {1});
    KeyAll(node->GetNextLayer(), {2});
    for (int64_t period : {int64_t(0), int64_t(-5)}) {
        node->MergeLayersAndTimeWarp(nullptr, 0, 0x10 | 0x4, Seconds(0), Seconds(1), VykTime(period), nullptr, nullptr,
                                     true);
        EXPECT_EQ(Values(node->Get(0)->GetCurve()), (std::vector<float>{1}));
        EXPECT_EQ(Values(node->GetNextLayer()->Get(0)->GetCurve()), (std::vector<float>{2}));
    }
    // One tick over the whole time line: more samples than a curve holds.
    node->MergeLayersAndTimeWarp(nullptr, 0, 0x10, VykTime(-INT64_MAX), VykTime(INT64_MAX - 1), VykTime(1), nullptr,
                                 nullptr, true);
    EXPECT_EQ(Values(node->Get(0)->GetCurve()), (std::vector<float>{1}));
    KFCurveNode::Destroy(node);
}

TEST_F(KFCurveNodeMerge, KeyAwareSamplingAddsTheLayersKeyTimes)
{
    KFCurveMergeOptions options;
    options.keyAware = true;
    options.fixTangents = false;
    options.refine = false;
    options.step = VykTime(kSecond / 30);
    struct Case
    {
        const char* type;
        bool dense;
        std::vector<double> times; // of the first channel's keys, in thirtieths of a second
    };
    const Case cases[] = {
        {"Number", true, {0, 29, 30, 31, 300}},
        {"Number", false, {0, 30}},
        // With children the channel list is empty until the first cursor
        // search: the first sparse key is at 1 s.
        {"Lcl Translation", false, {30}},
        {"Lcl Translation", true, {0, 29, 30, 31, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.dense);
        KFCurveNode* node = KFCurveNode::CreateForDataType(KFCurveNodeDataType::Find(c.type), c.type);
        node->CreateLeafCurves();
        node->CreateLayer(1, true);
        for (KFCurveNode* layer : {node, node->GetNextLayer()}) {
            std::vector<KFCurve*> curves;
            if (layer->GetCount() == 0)
                curves.push_back(layer->GetCurve());
            for (int i = 0; i < layer->GetCount(); ++i)
                curves.push_back(layer->Get(i)->GetCurve());
            for (KFCurve* curve : curves) {
                Key(curve, 0.0, 1.0f);
                Key(curve, 1.0, 2.0f);
            }
        }
        KFCurveNode* destination = KFCurveNode::CreateForDataType(KFCurveNodeDataType::Find(c.type), c.type);
        destination->CreateLeafCurves();
        options.denseOutput = c.dense;
        node->MergeLayersAndTimeWarp(nullptr, 0, 0, Seconds(0), Seconds(5), Seconds(10), destination, nullptr, true,
                                     &options);
        const KFCurve* first = destination->GetCount() ? destination->Get(0)->GetCurve() : destination->GetCurve();
        std::vector<double> thirtieths;
        for (double t : Times(first))
            thirtieths.push_back(std::round(t * 30.0));
        EXPECT_EQ(thirtieths, c.times);
        // Every key holds the layered value at its time.
        for (int i = 0; i < first->GetKeyCount(); ++i) {
            double values[3];
            node->Evaluate(values, first->GetKeyTime(i));
            EXPECT_FLOAT_EQ(first->GetKeyValue(i), float(values[0]));
        }
        if (std::string(c.type) == "Lcl Translation" && !c.dense) {
            for (int i = 1; i < 3; ++i)
                EXPECT_EQ(Times(destination->Get(i)->GetCurve()), (std::vector<double>{1}));
        }
        KFCurveNode::Destroy(destination);
        KFCurveNode::Destroy(node);
    }
}

TEST_F(KFCurveNodeMerge, TangentAndRefinePassesMendTheSparseCurve)
{
    // Slopes within the tolerance keep the key's mode; others become user
    // broken tangents with the dense slopes.
    struct TangentCase
    {
        double tolerance;
        int32_t mode;
        float right;
    };
    const TangentCase tangentCases[] = {{100.0, 0x2100, 0.0f}, {0.0, 0xc00, 5.0f}};
    for (const TangentCase& c : tangentCases) {
        SCOPED_TRACE(c.tolerance);
        KFCurve* sparse = KFCurve::Create();
        sparse->SetKeyFields(0, Seconds(0), 0.0f);
        sparse->SetKeyFields(1, Seconds(1), 0.0f);
        KFCurve* dense = KFCurve::Create();
        Key(dense, 0.0, 0.0f);
        Key(dense, 1.0, 5.0f);
        KFCurveFixKeyTangents(0, sparse, dense, VykTime(kSecond / 30), c.tolerance);
        EXPECT_EQ(sparse->GetKeyFlags(0) & 0x7f00, c.mode);
        EXPECT_NEAR(sparse->GetRightDerivative(0), c.right, 1e-3);
        KFCurve::Destroy(sparse);
        KFCurve::Destroy(dense);
    }

    struct RefineCase
    {
        double stopSeconds;
        int divisions;
        std::vector<double> times;
    };
    const RefineCase refineCases[] = {
        {4, 2, {0, 2, 4}},            // the bump's key comes back; the halves agree
        {1.0 / 60.0, 2, {0, 1.0 / 60.0}}, // parts of 1/120 s are never cut
        {4, 1, {0, 4}},               // fewer than two divisions: nothing
    };
    for (const RefineCase& c : refineCases) {
        SCOPED_TRACE(testing::Message() << c.stopSeconds << " " << c.divisions);
        KFCurveNode* sparse = KFCurveNode::CreateForDataType(KFCurveNodeDataType::Find("Number"), "Number");
        KFCurveNode* dense = KFCurveNode::CreateForDataType(KFCurveNodeDataType::Find("Number"), "Number");
        sparse->CreateLeafCurves();
        dense->CreateLeafCurves();
        Key(sparse->GetCurve(), 0.0, 0.0f);
        Key(sparse->GetCurve(), c.stopSeconds, 0.0f);
        Key(dense->GetCurve(), 0.0, 0.0f);
        Key(dense->GetCurve(), c.stopSeconds / 2, 10.0f);
        Key(dense->GetCurve(), c.stopSeconds, 0.0f);
        sparse->RefineKeys(dense, 1.0, c.divisions, false, VykTime(kSecond / 30), 1.0, false);
        EXPECT_EQ(Times(sparse->GetCurve()), c.times);
        KFCurveNode::Destroy(sparse);
        KFCurveNode::Destroy(dense);
    }
}

TEST_F(KFCurveNodeMerge, TangentFixNearTheEndsOfTheTimeRangeSamplesTheEnd)
{
    // Two keys ten ticks apart at an end of the time range, a dense curve
    // rising by 10 between them: a step of one second past the end samples
    // the dense curve at the end itself, a slope of 10 per second.
    struct Case
    {
        int64_t first;
        int index; // the key whose slope looks past the end
    };
    const Case cases[] = {
        {INT64_MAX - 10, 0}, // t + step beyond the last time
        {-INT64_MAX, 1},     // t - step below the first time
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        KFCurve* sparse = KFCurve::Create();
        KFCurve* dense = KFCurve::Create();
        for (int k = 0; k < 2; ++k) {
            sparse->SetKeyFields(k, VykTime(c.first + 10 * k), 10.0f * float(k), eVykKeyCubic, 0x100);
            dense->SetKeyFields(k, VykTime(c.first + 10 * k), 10.0f * float(k), eVykKeyLinear, 0);
        }
        KFCurveFixKeyTangents(c.index, sparse, dense, VykTime(kSecond), 0.0);
        EXPECT_EQ(sparse->GetKeyFlags(c.index) & 0x7f00, 0xc00);
        EXPECT_FLOAT_EQ(c.index == 0 ? sparse->GetRightDerivative(0) : sparse->GetLeftDerivative(1), 10.0f);
        KFCurve::Destroy(sparse);
        KFCurve::Destroy(dense);
    }
}

TEST_F(KFCurveNodeMerge, RefineAddsNoKeyWhereTheDifferenceIsNaN)
{
    struct Case
    {
        double tolerance;
        float bump;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {{std::numeric_limits<double>::quiet_NaN(), 10.0f}, {1.0, nan}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tolerance << " " << c.bump);
        KFCurve* sparse = KFCurve::Create();
        KFCurve* dense = KFCurve::Create();
        Key(sparse, 0.0, 0.0f);
        Key(sparse, 4.0, 0.0f);
        Key(dense, 0.0, 0.0f);
        Key(dense, 2.0, c.bump);
        Key(dense, 4.0, 0.0f);
        KFCurveRefineKeys(Seconds(0), Seconds(4), sparse, dense, c.tolerance, 4, false, VykTime(kSecond / 30), 1.0);
        EXPECT_EQ(Times(sparse), (std::vector<double>{0, 4}));
        KFCurve::Destroy(sparse);
        KFCurve::Destroy(dense);
    }
}

TEST_F(KFCurveNodeMerge, SiblingRefineKeysEveryChannelWhereOneNeedsIt)
{
    // Sparse X, Y, Z flat at 0 over [0, 4] s; the dense X has a bump of 10 at
    // 2 s, the dense Y one of 0.5 (within the tolerance), Z stays flat.
    struct Case
    {
        bool withSiblings;
        std::vector<double> yTimes;
        float yAtTwo;
    };
    const Case cases[] = {{false, {0, 4}, 0.0f}, {true, {0, 2, 4}, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.withSiblings);
        KFCurveNode* sparse = KFCurveNode::CreateForDataType(KFCurveNodeDataType::Find("Lcl Translation"), "T");
        KFCurveNode* dense = KFCurveNode::CreateForDataType(KFCurveNodeDataType::Find("Lcl Translation"), "T");
        sparse->CreateLeafCurves();
        dense->CreateLeafCurves();
        const float bumps[] = {10.0f, 0.5f, 0.0f};
        for (int i = 0; i < 3; ++i) {
            Key(sparse->Get(i)->GetCurve(), 0.0, 0.0f);
            Key(sparse->Get(i)->GetCurve(), 4.0, 0.0f);
            Key(dense->Get(i)->GetCurve(), 0.0, 0.0f);
            Key(dense->Get(i)->GetCurve(), 2.0, bumps[i]);
            Key(dense->Get(i)->GetCurve(), 4.0, 0.0f);
        }
        sparse->RefineKeys(dense, 1.0, 2, false, VykTime(kSecond / 30), 1.0, c.withSiblings);
        EXPECT_EQ(Times(sparse->Get(0)->GetCurve()), (std::vector<double>{0, 2, 4}));
        EXPECT_EQ(Times(sparse->Get(1)->GetCurve()), c.yTimes);
        EXPECT_EQ(Times(sparse->Get(2)->GetCurve()), c.yTimes);
        // A sibling's key holds its own dense curve's value.
        EXPECT_FLOAT_EQ(sparse->Get(1)->GetCurve()->Evaluate(Seconds(2)), c.yAtTwo);
        EXPECT_FLOAT_EQ(sparse->Get(0)->GetCurve()->Evaluate(Seconds(2)), 10.0f);
        KFCurveNode::Destroy(sparse);
        KFCurveNode::Destroy(dense);
    }
}

TEST_F(KFCurveNodeMerge, ReferenceModeWritesTheEulerTripleNearestThePreviousSample)
{
    // The target layer alone: each sample is the reference's rotation, as
    // the triple nearest the sample before it (the first one nearest 0).
    struct Case
    {
        float first, second;
        std::vector<float> expected; // X at 0, 1 and 2 s
    };
    const Case cases[] = {
        {170.0f, -170.0f, {170.0f, 190.0f, 190.0f}},
        {10.0f, 350.0f, {10.0f, -10.0f, -10.0f}},
        {-350.0f, 720.0f, {10.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.second);
        KFCurveNode* node = Layered("Lcl Rotation");
        KFCurveNode* reference = KFCurveNode::CreateForDataType(KFCurveNodeDataType::Find("Lcl Rotation"), "R");
        reference->CreateLeafCurves();
        Key(reference->Get(0)->GetCurve(), 0.0, c.first, 0x2);
        Key(reference->Get(0)->GetCurve(), 1.0, c.second, 0x2);
        KFCurveNode* destination = KFCurveNode::CreateForDataType(KFCurveNodeDataType::Find("Lcl Rotation"), "R");
        destination->CreateLeafCurves();
        VykArray<int32_t> targetOnly;
        targetOnly.Add(1);
        node->MergeLayersAndTimeWarp(&targetOnly, 1, 0, Seconds(0), Seconds(1), Seconds(1), destination, reference,
                                     true);
        EXPECT_EQ(Values(destination->Get(0)->GetCurve()), c.expected);
        EXPECT_EQ(Values(destination->Get(1)->GetCurve()), (std::vector<float>{0.0f, 0.0f, 0.0f}));
        KFCurveNode::Destroy(destination);
        KFCurveNode::Destroy(reference);
        KFCurveNode::Destroy(node);
    }
}

TEST_F(KFCurveNodeMerge, StepCurvesMergeIntoConstantKeys)
{
    const int32_t next = 0x102, standard = 0x2;
    const double gap = 1.0 / 120.0;
    struct Case
    {
        int32_t baseFlags, layerFlags;
        bool layerKeyed; // the layer has a key at 0 s too
        std::vector<double> times;
        std::vector<int32_t> modes; // constant modes of the result's keys
    };
    const Case cases[] = {
        {standard, standard, true, {0, 2}, {0, 0}},
        {next, next, true, {0, 2}, {0x100, 0x100}},
        // A ConstantNext key where the other layer has no key: the step and
        // the value after it 1/120 s later.
        {next, standard, false, {0, gap, 1, 2, 2 + gap}, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.baseFlags << " " << c.layerFlags << " " << c.layerKeyed);
        KFCurveNode* node = KFCurveNode::CreateForDataType(KFCurveNodeDataType::Find("Number"), "Number");
        node->CreateLeafCurves();
        node->CreateLayer(1, true);
        Key(node->GetCurve(), 0.0, 1.0f, c.baseFlags);
        Key(node->GetCurve(), 2.0, 5.0f, c.baseFlags);
        KFCurve* layer = node->GetNextLayer()->GetCurve();
        if (c.layerKeyed)
            Key(layer, 0.0, 10.0f, c.layerFlags);
        else
            Key(layer, 1.0, 10.0f, c.layerFlags);
        Key(layer, 2.0, 20.0f, c.layerFlags);
        KFCurveNode* destination = KFCurveNode::CreateForDataType(KFCurveNodeDataType::Find("Number"), "Number");
        destination->CreateLeafCurves();
        KFCurveMergeOptions options;
        options.keyAware = true;
        node->MergeLayersAndTimeWarp(nullptr, 0, 0, Seconds(0), Seconds(5), Seconds(1), destination, nullptr, true,
                                     &options);
        const KFCurve* merged = destination->GetCurve();
        std::vector<double> times;
        std::vector<int32_t> modes;
        for (int i = 0; i < merged->GetKeyCount(); ++i) {
            times.push_back(std::round(merged->GetKeyTime(i).GetSecondDouble() * 120.0) / 120.0);
            modes.push_back(merged->GetKeyFlags(i) & 0x100);
            EXPECT_EQ(merged->GetKeyFlags(i) & 0xe, eVykKeyConstant);
            double value = 0.0;
            node->Evaluate(&value, merged->GetKeyTime(i));
            EXPECT_FLOAT_EQ(merged->GetKeyValue(i), float(value)) << i;
        }
        ASSERT_EQ(times.size(), c.times.size());
        for (size_t i = 0; i < times.size(); ++i)
            EXPECT_NEAR(times[i], c.times[i], 1e-9);
        EXPECT_EQ(modes, c.modes);
        KFCurveNode::Destroy(destination);
        KFCurveNode::Destroy(node);
    }
}

TEST_F(KFCurveNodeMerge, StepMergeReachesTheEndsOfTheTimeRange)
{
    // Constant keys at the ends of the time range merge over the whole of
    // it, whatever start is given, and the walk ends after the last key.
    struct Case
    {
        int64_t start;
        std::vector<int64_t> times;
    };
    const std::vector<int64_t> times = {-INT64_MAX, 0, INT64_MAX - 1};
    const Case cases[] = {
        {INT64_MIN, times}, // below minus infinity: from minus infinity on
        {-INT64_MAX, times},
        {1, {INT64_MAX - 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        KFCurveNode* node = KFCurveNode::CreateForDataType(KFCurveNodeDataType::Find("Number"), "Number");
        node->CreateLeafCurves();
        for (size_t k = 0; k < times.size(); ++k)
            node->GetCurve()->SetKeyFields(int(k), VykTime(times[k]), float(k), eVykKeyConstant, 0);
        KFCurveNode* destination = KFCurveNode::CreateForDataType(KFCurveNodeDataType::Find("Number"), "Number");
        destination->CreateLeafCurves();
        destination->MergeConstantKeys(node, VykTime(c.start), VykTime(INT64_MAX));
        std::vector<int64_t> merged;
        for (int i = 0; i < destination->GetCurve()->GetKeyCount(); ++i)
            merged.push_back(destination->GetCurve()->GetKeyTime(i).Get());
        EXPECT_EQ(merged, c.times);
        KFCurveNode::Destroy(destination);
        KFCurveNode::Destroy(node);
    }
}

} // namespace kf_curve_node_merge_test
