/*
 * Checks how a node turns its curves, its stacked layers and its time warp into output values, and
 * how a stored candidate stands in for evaluation or is turned into keys. The tests build a
 * channel, give its curves defaults or keys, add layers above layer 0, then compare the written
 * values with results worked out by hand or from matrix and quaternion products. ComputeLayerValue
 * is tested as the inverse: its answer is put back into the combination and must give the goal.
 * Call order matters for candidates, since a stored one keeps answering at its own time even after
 * the curves change.
 */
#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNode.h"
#include "vyksdk/scene/animation/KFCurveNodeDataType.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/animation/VykNodeTransform.h"

#include "tests/support/KFCurveLeakCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kf_curve_node_evaluate_test {

constexpr int64_t kSecond = VykTime::kTicksPerSecond;

// Looks the data type up by the same string that names the node. The shape depends on the type: a
// translation channel gets three child curves, while "Number" gets no children and holds its curve
// itself. The caller owns the result and has to pass it to KFCurveNode::Destroy.
KFCurveNode* Channel(const char* type)
{
    KFCurveNode* node = KFCurveNode::CreateForDataType(KFCurveNodeDataType::Find(type), type);
    node->CreateLeafCurves();
    return node;
}

// Stops at the shorter of the child list and the values. A node without children is left
// untouched, so callers that may hold one set its own curve separately. Values are narrowed to
// float on the way in.
void SetDefaults(KFCurveNode* node, const std::vector<double>& values)
{
    for (int i = 0; i < node->GetCount() && i < int(values.size()); ++i)
        node->Get(i)->GetCurve()->SetDefaultValue(float(values[i]));
}

void Key(KFCurve* curve, double seconds, float value, int32_t flags = 0x4)
{
    KFCurveKeyRecord key;
    key.SetValue(value);
    key.SetFlags(uint32_t(flags));
    // Rounding, not truncating, keeps a product that lands just below a whole tick from being
    // stored one tick early.
    curve->AddKey(VykTime(std::llround(seconds * kSecond)), key);
}

// Tests compare rotations through this matrix form because different Euler triples can describe
// the same rotation, so comparing angles directly could fail on a correct result.
VykAffineMatrix Rotation(int order, const double* euler)
{
    VykAffineMatrix m;
    VykRotationOrder::ToMatrix(order, m, VykVector4(euler[0], euler[1], euler[2], 0.0));
    return m;
}

// Looks at the 3x3 rotation block only; the fourth row and column are not compared.
void ExpectSameMatrix(const VykAffineMatrix& a, const VykAffineMatrix& b, double tolerance)
{
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(a.Get(r, c), b.Get(r, c), tolerance) << r << "," << c;
    }
}

class KFCurveNodeEvaluate : public KFCurveLeakCheck
{
};

TEST_F(KFCurveNodeEvaluate, LayersCombineByLayerType)
{
    struct Case
    {
        const char* type;
        double base, layer, expected;
    };
    const Case cases[] = {
        {"Lcl Translation", 5.0, 2.0, 7.0},
        {"Lcl Scaling", 5.0, 2.0, 10.0},
        {"Number", 5.0, 2.0, 7.0}, // generic: added too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        KFCurveNode* node = Channel(c.type);
        // "Number" has no children, so SetDefaults below does nothing for it and the value must go
        // on the node's own curve. The layer gets the same treatment further down.
        if (node->GetCount() == 0)
            node->GetCurve()->SetDefaultValue(float(c.base));
        SetDefaults(node, {c.base, c.base, c.base});
        KFCurveNode* layer = node->CreateLayer(1, true);
        ASSERT_NE(layer, nullptr);
        if (layer->GetCount() == 0)
            layer->GetCurve()->SetDefaultValue(float(c.layer));
        SetDefaults(layer, {c.layer, c.layer, c.layer});
        double values[3] = {};
        const double* end = node->Evaluate(values, VykTime(0));
        // Evaluate returns the position just past the last value it wrote, so the pointer
        // difference is the number of values.
        EXPECT_EQ(end - values, node->GetValueCount());
        for (int i = 0; i < node->GetValueCount(); ++i)
            EXPECT_DOUBLE_EQ(values[i], c.expected) << i;
        KFCurveNode::Destroy(node);
    }
}

// Sets three non-commuting rotations on layers 0, 1 and 2 and expects base * first * second, for
// each of the six order indices. A reversed product or an ignored order would give a different
// matrix.
TEST_F(KFCurveNodeEvaluate, EulerLayersComposeAsMatricesInTheNodesOrder)
{
    const double base[3] = {30.0, 20.0, 10.0};
    const double first[3] = {10.0, -40.0, 25.0};
    const double second[3] = {-15.0, 5.0, 60.0};
    for (int order = 0; order < 6; ++order) {
        SCOPED_TRACE(order);
        KFCurveNode* node = Channel("Lcl Rotation");
        ASSERT_EQ(node->GetLayerType(), 2);
        node->SetRotationOrder(order);
        SetDefaults(node, {base[0], base[1], base[2]});
        // The layers have to exist before FindLayer is asked for them below.
        node->EnsureLayer(1);
        node->EnsureLayer(2);
        SetDefaults(node->FindLayer(1), {first[0], first[1], first[2]});
        SetDefaults(node->FindLayer(2), {second[0], second[1], second[2]});
        double values[3];
        node->Evaluate(values, VykTime(0));
        ExpectSameMatrix(Rotation(order, values),
                         Rotation(order, base) * Rotation(order, first) * Rotation(order, second), 1e-5);

        // The value layer 1 must hold for the chain to reach a goal.
        const double goal[3] = {12.0, 34.0, -56.0};
        // Solving base * L * second = goal for L gives inverse(base) * goal * inverse(second).
        // What layer 1 currently holds (first) plays no part in the check, only the layers below
        // and above it.
        double layerValue[3];
        node->ComputeLayerValue(layerValue, goal, VykTime(0), 1);
        ExpectSameMatrix(Rotation(order, base) * Rotation(order, layerValue) * Rotation(order, second),
                         Rotation(order, goal), 1e-9);
        KFCurveNode::Destroy(node);
    }
}

// Puts the computed value for layer 1 back between layers 0 and 2 and expects the goal. For x the
// additive types need 4.5 - 1.5 - 0.5 = 2.5, while the scaling type needs 4.5 / (1.5 * 0.5) = 6.
TEST_F(KFCurveNodeEvaluate, ComputedLayerValuesReachTheGoalForEveryLayerType)
{
    struct Case
    {
        const char* type;
        int32_t layerType;
    };
    const Case cases[] = {{"Lcl Translation", 1}, {"Number", 0}, {"Lcl Scaling", 3}};
    const double goal[3] = {4.5, -2.25, 9.0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The node is built from "Vector" in all three cases and only its layer type changes;
        // c.type merely labels the trace.
        KFCurveNode* node = KFCurveNode::CreateForDataType(KFCurveNodeDataType::Find("Vector"), "V");
        node->CreateLeafCurves();
        node->SetLayerType(c.layerType, nullptr);
        SetDefaults(node, {1.5, 3.0, -2.0});
        node->EnsureLayer(1);
        node->EnsureLayer(2);
        SetDefaults(node->FindLayer(2), {0.5, 4.0, 2.5});
        double out[3];
        node->ComputeLayerValue(out, goal, VykTime(0), 1);
        double other[2][3];
        node->EvaluateLayer(other[0], VykTime(0), 0);
        node->EvaluateLayer(other[1], VykTime(0), 2);
        for (int i = 0; i < 3; ++i) {
            // Layer type 3 multiplies; the other two cases add.
            const double combined = c.layerType == 3 ? other[0][i] * out[i] * other[1][i]
                                                     : other[0][i] + out[i] + other[1][i];
            EXPECT_NEAR(combined, goal[i], 1e-9) << i;
        }
        KFCurveNode::Destroy(node);
    }

    // Quaternion layers: the goal quaternion is reached by the product. The
    // layers' quaternions are unit ones that floats hold exactly.
    KFCurveNode* node = Channel("Lcl Rotation");
    node->SetLayerType(4, node);
    // After the switch to layer type 4 the node has four children, one per quaternion component,
    // which the loops below rely on.
    ASSERT_EQ(node->GetCount(), 4);
    const VykQuaternion base(0.5, 0.5, 0.5, 0.5);
    const VykQuaternion upper(0.5, -0.5, 0.5, -0.5);
    for (int i = 0; i < 4; ++i)
        node->Get(i)->GetCurve()->SetDefaultValue(float(base[i]));
    node->EnsureLayer(1);
    node->EnsureLayer(2);
    for (int i = 0; i < 4; ++i)
        node->FindLayer(2)->Get(i)->GetCurve()->SetDefaultValue(float(upper[i]));
    const VykQuaternion wanted = VykQuaternion(VykVector4(0, 1, 0, 0), 70.0);
    const double goalQ[4] = {wanted[0], wanted[1], wanted[2], wanted[3]};
    double out[4];
    node->ComputeLayerValue(out, goalQ, VykTime(0), 1);
    double b[4], a[4];
    node->EvaluateLayer(b, VykTime(0), 0);
    node->EvaluateLayer(a, VykTime(0), 2);
    // Quaternion products do not commute, so the factors must stay in layer order: 0, then the
    // computed layer 1, then 2.
    const VykQuaternion combined =
        VykQuaternion(b[0], b[1], b[2], b[3]) * VykQuaternion(out[0], out[1], out[2], out[3]) *
        VykQuaternion(a[0], a[1], a[2], a[3]);
    // The goal may come back negated (the same rotation) to face the node's own values.
    const double sign = combined.DotProduct(wanted) < 0.0 ? -1.0 : 1.0;
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(sign * combined[i], wanted[i], 1e-9) << i;
    KFCurveNode::Destroy(node);
}

// With only the base below layer 1, its value is goal / base: 6 / 2 = 3 for x and 2 / 4 = 0.5 for
// z. The zero base in y has no such quotient.
TEST_F(KFCurveNodeEvaluate, ScalingLayersNeverDivideByZero)
{
    KFCurveNode* node = Channel("Lcl Scaling");
    SetDefaults(node, {2.0, 0.0, 4.0});
    node->EnsureLayer(1);
    const double goal[3] = {6.0, 5.0, 2.0};
    double out[3];
    node->ComputeLayerValue(out, goal, VykTime(0), 1);
    EXPECT_DOUBLE_EQ(out[0], 3.0);
    EXPECT_DOUBLE_EQ(out[1], 5.0); // nothing to divide by: the goal is kept
    EXPECT_DOUBLE_EQ(out[2], 0.5);
    KFCurveNode::Destroy(node);
}

// The node stores four quaternion components but reports and writes three Euler values, so a
// caller's buffer is sized by GetValueCount, not by GetCount.
TEST_F(KFCurveNodeEvaluate, QuaternionNodesGiveEulerAnglesCombinedThroughTheirLayers)
{
    KFCurveNode* node = Channel("Lcl Rotation");
    node->SetLayerType(4, node);
    const VykQuaternion base(VykVector4(0, 0, 1, 0), 40.0);
    const VykQuaternion layer(VykVector4(1, 0, 0, 0), 25.0);
    for (int i = 0; i < 4; ++i)
        node->Get(i)->GetCurve()->SetDefaultValue(float(base[i]));
    KFCurveNode* upper = node->CreateLayer(1, true);
    for (int i = 0; i < 4; ++i)
        upper->Get(i)->GetCurve()->SetDefaultValue(float(layer[i]));
    EXPECT_EQ(node->GetValueCount(), 3);
    // The -1 in the fourth slot is a marker: it must survive, which shows that Evaluate wrote
    // three values and not four.
    double values[4] = {0, 0, 0, -1};
    EXPECT_EQ(node->Evaluate(values, VykTime(0)) - values, 3);
    EXPECT_EQ(values[3], -1.0);
    VykAffineMatrix expected;
    // The reference is the quaternion product in layer order, converted straight to a matrix, so
    // it does not depend on how the angles were extracted.
    expected.SetQ(base * layer);
    ExpectSameMatrix(Rotation(0, values), expected, 1e-6);
    KFCurveNode::Destroy(node);
}

TEST_F(KFCurveNodeEvaluate, ATimeWarpMapsTheTimeAndLoopsAreCut)
{
    KFCurveNode* warp = KFCurveNode::Create("", KFCurveNodeDataType::Find("TimeWarp"), 0, 0);
    warp->SetCurve(KFCurve::Create(), true);
    // With no keys the warp yields the same value whatever time goes in, so the 5 seconds passed
    // below do not become the candidate's time; the warp's output does.
    warp->GetCurve()->SetDefaultValue(1.0f);
    KFCurveNode* node = Channel("Number");
    node->SetTimeWarp(warp);
    double value = 0.0;
    node->EvaluateWithCandidates(&value, VykTime(5 * kSecond));
    EXPECT_EQ(node->GetCandidateTime().Get(), 141120000);

    // Two warps warping each other: evaluation ends.
    KFCurveNode* other = KFCurveNode::Create("", KFCurveNodeDataType::Find("TimeWarp"), 0, 0);
    other->SetCurve(KFCurve::Create(), true);
    other->GetCurve()->SetDefaultValue(2.0f);
    warp->SetTimeWarp(other);
    other->SetTimeWarp(warp);
    node->Evaluate(&value, VykTime(0));
    EXPECT_FLOAT_EQ(float(value), 0.0f);
    // Opens the ring before the node is destroyed; otherwise the two warps would still refer to
    // each other. Neither warp is destroyed directly here.
    other->SetTimeWarp(nullptr);
    KFCurveNode::Destroy(node); // the last user of both warps
}

// Walks through the cache rules on a ramp from 0 to 10 over one second. EvaluateWithCandidates
// answers from the stored value when the time matches, whereas Evaluate reads the curves and
// leaves the stored value alone.
TEST_F(KFCurveNodeEvaluate, CandidatesAreCachedAtTheirTime)
{
    KFCurveNode* node = Channel("Lcl Translation");
    for (int i = 0; i < 3; ++i) {
        Key(node->Get(i)->GetCurve(), 0.0, 0.0f);
        Key(node->Get(i)->GetCurve(), 1.0, 10.0f);
    }
    double values[3];
    node->EvaluateWithCandidates(values, VykTime(kSecond / 2));
    EXPECT_DOUBLE_EQ(values[0], 5.0);
    EXPECT_TRUE(node->IsCandidate());
    // Changes the curve at exactly the cached time. The stored 5 is not invalidated by the new
    // key, so the next cached read still gives 5 and only Evaluate sees 100.
    Key(node->Get(0)->GetCurve(), 0.5, 100.0f);
    node->EvaluateWithCandidates(values, VykTime(kSecond / 2));
    EXPECT_DOUBLE_EQ(values[0], 5.0); // cached
    node->Evaluate(values, VykTime(kSecond / 2));
    EXPECT_DOUBLE_EQ(values[0], 100.0);
    node->SetFlags(node->GetFlags() | KFCurveNode::kFlagCandidateAlways);
    node->EvaluateWithCandidates(values, VykTime(kSecond / 4));
    EXPECT_DOUBLE_EQ(values[0], 5.0); // valid at every time
    node->SetFlags(node->GetFlags() & ~KFCurveNode::kFlagCandidateAlways);
    node->EvaluateWithCandidates(values, VykTime(kSecond / 4));
    // Without the flag, a quarter second no longer matches the cached half second, so the curve is
    // read again: halfway between 0 at 0 s and 100 at 0.5 s is 50.
    EXPECT_NEAR(values[0], 50.0, 1e-4);
    KFCurveNode::Destroy(node);
}

TEST_F(KFCurveNodeEvaluate, NodesWithMoreThanFourValuesCacheNoCandidate)
{
    KFCurveNode* matrix = Channel("Matrix");
    ASSERT_EQ(matrix->GetCount(), 16);
    for (int i = 0; i < 16; ++i)
        matrix->Get(i)->GetCurve()->SetDefaultValue(float(i));
    double values[16];
    EXPECT_EQ(matrix->EvaluateWithCandidates(values, VykTime(0)) - values, 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(values[i], double(i));
    EXPECT_FALSE(matrix->IsCandidate());
    const double* consumed = matrix->SetCandidate(values, VykTime(0));
    EXPECT_EQ(consumed - values, 16);
    EXPECT_FALSE(matrix->IsCandidate() && matrix->GetCandidate(values) - values > 4);
    // The default changes after the component stored its candidate at time 0. A read at time 0
    // therefore still gives 15, and only a read at another time reaches the new 99.
    matrix->Get(15)->GetCurve()->SetDefaultValue(99.0f);
    matrix->EvaluateWithCandidates(values, VykTime(0));
    EXPECT_EQ(values[15], 15.0); // the component's own candidate
    matrix->EvaluateWithCandidates(values, VykTime(kSecond));
    EXPECT_EQ(values[15], 99.0); // evaluated, not read from four candidate slots
    KFCurveNode::Destroy(matrix);
}

// A parent without a curve of its own writes its children's values one after another in the order
// they were added, so the buffer must hold the sum of their counts, here 3 + 3.
TEST_F(KFCurveNodeEvaluate, ParentsWriteTheirChildrensValuesInOrder)
{
    KFCurveNode* parent = new KFCurveNode("Transform", "Transform", nullptr, 0, 0);
    KFCurveNode* rotation = Channel("Lcl Rotation");
    KFCurveNode* scaling = Channel("Lcl Scaling");
    SetDefaults(rotation, {10, 20, 30});
    SetDefaults(scaling, {1, 2, 3});
    parent->Add(rotation);
    parent->Add(scaling);
    double values[6];
    EXPECT_EQ(parent->Evaluate(values, VykTime(0)) - values, 6);
    const double expected[6] = {10, 20, 30, 1, 2, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(values[i], expected[i]) << i;
    // Destroying the parent also disposes of the two channels added to it, so they must not be
    // destroyed separately.
    KFCurveNode::Destroy(parent);
}

// The candidate is set at 1 s but read back at 3 s: on curves without keys it becomes the default,
// which holds at any time.
TEST_F(KFCurveNodeEvaluate, CandidatesOnUnkeyedCurvesBecomeTheirDefaults)
{
    KFCurveNode* node = Channel("Lcl Translation");
    const double candidate[3] = {1.5, -2.0, 8.0};
    EXPECT_EQ(node->SetCandidate(candidate, VykTime(kSecond)) - candidate, 3);
    EXPECT_EQ(node->GetCandidateState(), 2);
    double values[3];
    node->Evaluate(values, VykTime(3 * kSecond));
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(values[i], candidate[i]) << i;
    double read[3];
    EXPECT_EQ(node->GetCandidate(read) - read, 3);
    EXPECT_DOUBLE_EQ(read[2], 8.0);
    KFCurveNode::Destroy(node);
}

// Keys a candidate on a chosen layer and expects the whole stack to evaluate to it. At 1 s the
// base is midway between 2 and 4, so for x = 7 layer 1 needs 7 - 3 = 4 when added and 7 / 3 when
// multiplied. Layer 0 takes the key on the node's own curves.
TEST_F(KFCurveNodeEvaluate, KeyedCandidatesMakeTheLayerReachThem)
{
    struct Case
    {
        const char* type;
        int32_t layer;
    };
    const Case cases[] = {{"Lcl Translation", 1}, {"Lcl Scaling", 1}, {"Lcl Translation", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        KFCurveNode* node = Channel(c.type);
        for (int i = 0; i < 3; ++i) {
            Key(node->Get(i)->GetCurve(), 0.0, 2.0f);
            Key(node->Get(i)->GetCurve(), 2.0, 4.0f);
        }
        node->EnsureLayer(1);
        const double candidate[3] = {7.0, 1.0, -3.0};
        const VykTime at(kSecond);
        node->SetCandidate(candidate, at);
        EXPECT_TRUE(node->CandidateKey(nullptr, c.layer, nullptr, false, 4, 0, 0, true));
        EXPECT_FALSE(node->IsCandidate()); // cleared once keyed
        KFCurveNode* layer = node->GetLayerNode(c.layer);
        ASSERT_NE(layer, nullptr);
        EXPECT_GE(layer->Get(0)->GetCurve()->GetKeyCount(), 1);
        double values[3];
        node->Evaluate(values, at);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(values[i], candidate[i], 1e-5) << i;
        KFCurveNode::Destroy(node);
    }
}

TEST_F(KFCurveNodeEvaluate, LayerCandidatesAndTheirSnapshot)
{
    KFCurveNode* node = Channel("Lcl Translation");
    SetDefaults(node, {1, 1, 1});
    const double values[3] = {3, 4, 5};
    // A layer that does not exist yet is created for the candidate.
    node->SetLayerCandidate(VykTime(kSecond), values, 2);
    KFCurveNode* layer = node->FindLayer(2);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->Get(1)->GetCurve()->GetDefaultValue(), 4.0f); // no key: the default follows
    double read[3];
    VykTime time;
    EXPECT_EQ(node->GetLayerCandidate(read, time, 2) - read, 3);
    EXPECT_EQ(read[2], 5.0);
    EXPECT_EQ(time.Get(), kSecond);
    // Asking for a missing layer still fills three values. For this additive channel the neutral
    // value is 0, which leaves a sum unchanged.
    EXPECT_EQ(node->GetLayerCandidate(read, time, 1) - read, 3); // no layer 1: neutral values
    EXPECT_EQ(read[0], 0.0);

    // The snapshot is taken while layer 2 is the only extra layer. The calls after it set a
    // candidate on the node and create layer 3, so restoring has both something to put back and
    // something to prune.
    KFCurveNodeCandidateRecord record;
    node->SaveCandidates(record);
    const double others[3] = {7, 8, 9};
    node->SetCandidate(others, VykTime(2 * kSecond));
    node->SetLayerCandidate(VykTime(2 * kSecond), others, 3);
    ASSERT_NE(node->FindLayer(3), nullptr);
    node->RestoreCandidates(record, true);
    EXPECT_EQ(node->FindLayer(3), nullptr); // pruned
    EXPECT_EQ(node->GetCandidateState(), 1);
    EXPECT_EQ(node->GetLayerCandidate(read, time, 2) - read, 3);
    EXPECT_EQ(read[1], 4.0);
    EXPECT_EQ(time.Get(), kSecond);
    KFCurveNode::Destroy(node);
}

} // namespace kf_curve_node_evaluate_test
