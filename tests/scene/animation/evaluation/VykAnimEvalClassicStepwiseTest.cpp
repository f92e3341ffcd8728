// The classic evaluator's node matrices against the node transform composed
// step by step with the transform record's own operations and the matrix
// product, every factor applied even where it is an identity: the two must
// agree bit for bit, whatever shortcuts the evaluator takes.
#include "vyksdk/scene/animation/VykAnimEvaluator.h"
#include "vyksdk/scene/animation/VykTransformEvaluation.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>

namespace vyk_anim_eval_classic_stepwise_test {

// Takes the static property value, with no layer or curve involved, and fills the fourth component
// with 0.
VykVector4 Read(VykNode* node, VykNodeProperty which)
{
    const VykDouble3 v = node->GetNodeProperties()[which].GetDouble3();
    return VykVector4(v[0], v[1], v[2], 0.0);
}

bool Switch(VykNode* node, VykNodeProperty which) { return node->GetNodeProperties()[which].GetBool(); }

// Row 3 holds the translation in these matrices, so resetting it to (0, 0, 0, 1) keeps the linear
// part as it is. Compose strips it from the factors of the scale-shear, where a leftover
// translation would leak into the product.
VykAffineMatrix WithoutTranslation(const VykAffineMatrix& m)
{
    VykAffineMatrix result = m;
    result[3] = VykDouble4(0.0, 0.0, 0.0, 1.0);
    return result;
}

// The limited local scaling is kept beside the global matrix because a child that leaves out its
// parent's own scaling must divide out exactly this vector; the global matrix already mixes in
// what came from further up.
struct Stepwise
{
    VykVector4 scaling; // the local S after its limits
    VykAffineMatrix global;
};

// The whole sequence: static T, R, S, each limit applied when its switch is
// on, the rotation and scaling matrices, the pivot terms, the parent's
// rotation and scale-shear, the inherit type and the composition, each
// written out in full. A parent placed exactly at the identity adds nothing.
Stepwise Compose(VykNode* node, const Stepwise* parent)
{
    const VykTransform& transform = node->GetTransform();
    VykVector4 t = Read(node, VykNodeProperty::LclTranslation);
    VykVector4 r = Read(node, VykNodeProperty::LclRotation);
    VykVector4 s = Read(node, VykNodeProperty::LclScaling);
    // Each limit writes its result back into the vector it read, so everything below is built from
    // clamped values, and the clamped s is also what a child later sees as its parent's scaling.
    if (Switch(node, VykNodeProperty::TranslationActive))
        transform.GetTranslationLimits().Apply(t, t);
    if (Switch(node, VykNodeProperty::RotationActive))
        transform.ApplyRotationLimits(r, node->GetPivots().GetRotationSpaceForLimitOnly(0));
    if (Switch(node, VykNodeProperty::ScalingActive))
        transform.GetScalingLimits().Apply(s, s);

    const VykAffineMatrix sl = VykScalingMatrix(s);
    VykAffineMatrix rl;
    transform.ComputeRotationMatrix(rl, r, false);
    VykVector4 tl;
    // The translation is worked out after the two matrices because turning or scaling about a
    // pivot away from the origin moves the origin as well, so it depends on both rl and sl.
    transform.ComputeLocalTranslation(tl, t, rl, sl);

    VykAffineMatrix rg = rl;
    VykAffineMatrix sg = sl;
    VykVector4 tg = tl;
    if (parent) {
        const VykAffineMatrix& gp = parent->global;
        const bool identity = gp.IsIdentity(0.0);
        VykAffineMatrix rp;
        rp.SetRotationEulerXYZ(gp.GetR());
        // Taking the parent's rotation off its global matrix leaves the scale-shear. For a parent
        // exactly at the identity a unit matrix is used directly, so no rounding from the Euler
        // angles or the inverse gets in.
        const VykAffineMatrix pss = identity ? VykAffineMatrix() : WithoutTranslation(rp.Inverse() * gp);
        const VykAffineMatrix rl3 = WithoutTranslation(rl);
        const VykAffineMatrix sl3 = WithoutTranslation(sl);
        // The right factor of a product acts first, and sg is multiplied from the left by rg = rp
        // * rl. For eVykInheritRSrs rl cancels against its inverse and rp * pss * rl3 * sl3
        // remains, the plain hierarchy; for eVykInheritRrSs the parent's scale-shear acts before
        // the child's rotation.
        switch (transform.GetInheritType()) {
        case eVykInheritRrSs: sg = pss * sl3; break;
        case eVykInheritRSrs: sg = rl3.Inverse() * pss * rl3 * sl3; break;
        default: sg = rl3.Inverse() * pss * VykScalingMatrix(parent->scaling).Inverse() * rl3 * sl3; break;
        }
        // Multiplying by an identity is not harmless at bit level: adding products with zero can
        // turn -0.0 into 0.0, which SameBits would report. Below an identity parent the local
        // rotation and translation therefore pass through unmultiplied.
        if (!identity) {
            rg = rp * rl;
            tg = gp.MultT(tl);
        }
    }
    VykAffineMatrix translation;
    translation[3] = VykDouble4(tg[0], tg[1], tg[2], 1.0);
    return {s, translation * rg * sg};
}

bool SameBits(const VykAffineMatrix& a, const VykAffineMatrix& b)
{
    // Stricter than comparing the numbers: 0.0 and -0.0 count as different, and a difference in
    // the last bit fails.
    return std::memcmp(a.Buffer(), b.Buffer(), 16 * sizeof(double)) == 0;
}

std::string Show(const VykAffineMatrix& m)
{
    std::string text;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            text += std::to_string(m[r][c]) + (c == 3 ? "\n" : " ");
    }
    return text;
}

void SetVector(VykNode* node, VykNodeProperty which, double x, double y, double z)
{
    node->GetNodeProperties()[which].Set(VykDouble3(x, y, z));
}

void SetSwitch(VykNode* node, VykNodeProperty which, bool on)
{
    node->GetNodeProperties()[which].Set(on);
}

// Min and max of every axis enabled on a limit record.
void Clamp(VykLimits& limits, const VykVector4& min, const VykVector4& max)
{
    // Enabling the sides here does not make the limit act; the node's own switch for translation,
    // rotation or scaling has to be on as well.
    limits.SetMin(min);
    limits.SetMax(max);
    limits.SetMinActive(true, true, true);
    limits.SetMaxActive(true, true, true);
}

struct Case
{
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    std::function<void(VykNode*)> setUp;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case;
// without it a failing parameter is printed as raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class VykAnimEvalClassicStepwise : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
    }
    void TearDown() override { mManager->Destroy(); }

    VykNode* Add(VykNode* parent, double seed)
    {
        // The seed keeps the levels of a chain apart: 0.5 gives translation (0.75, -2.25, 1.25),
        // rotation (8.5, -33, 71.5) and scaling (1.25, 1, 2). The scaling is not uniform, so the
        // inherit types lead to different matrices.
        VykNode* node = VykNode::Create(static_cast<VykObject*>(mScene), "n");
        parent->AddChild(node);
        SetVector(node, VykNodeProperty::LclTranslation, 1.5 * seed, -2.25, 0.75 + seed);
        SetVector(node, VykNodeProperty::LclRotation, 17.0 * seed, -33.0, 71.5);
        SetVector(node, VykNodeProperty::LclScaling, 1.25, 0.5 + seed, 2.0);
        return node;
    }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
};

// Each case shapes every node of a chain of three below the root; the chain
// is asked for global matrices child first, then for local matrices.
TEST_P(VykAnimEvalClassicStepwise, GlobalAndLocalMatricesMatchTheStepwiseComposition)
{
    VykNode* nodes[3] = {};
    VykNode* parent = mScene->GetRootNode();
    for (int i = 0; i < 3; ++i) {
        nodes[i] = Add(parent, 0.5 + i);
        // Runs after Add so that a case can replace the seeded values.
        GetParam().setUp(nodes[i]);
        parent = nodes[i];
    }
    VykAnimEvaluator* evaluator = mScene->GetAnimationEvaluator();
    const VykTime time(VykAnimEvaluator::kStaticTime);
    // The result is dropped on purpose: asking for the deepest node first makes the evaluator deal
    // with its ancestors within this one call, before they are asked for by themselves.
    evaluator->GetNodeGlobalTransform(nodes[2], time);

    // Shifted by one against nodes: entry 0 is the scene's root node and entry i belongs to
    // nodes[i - 1], so each composition finds its parent in the entry before it.
    Stepwise expected[4];
    expected[0] = Compose(mScene->GetRootNode(), nullptr);
    for (int i = 1; i < 4; ++i) {
        expected[i] = Compose(nodes[i - 1], &expected[i - 1]);
        const VykAffineMatrix& global = evaluator->GetNodeGlobalTransform(nodes[i - 1], time);
        EXPECT_TRUE(SameBits(expected[i].global, global))
            << "node " << i << "\nexpected\n" << Show(expected[i].global) << "evaluated\n" << Show(global);
    }
    for (int i = 1; i < 4; ++i) {
        const VykAffineMatrix& parentGlobal = expected[i - 1].global;
        // Below an identity parent the local matrix is the global one untouched; going through an
        // inverse and a product could change bits.
        const VykAffineMatrix local =
            parentGlobal.IsIdentity(0.0) ? expected[i].global : parentGlobal.Inverse() * expected[i].global;
        EXPECT_TRUE(SameBits(local, evaluator->GetNodeLocalTransform(nodes[i - 1], time))) << "node " << i;
    }
}

const Case kCases[] = {
    {"Plain", [](VykNode*) {}},
    {"NegativeScaling", [](VykNode* n) { SetVector(n, VykNodeProperty::LclScaling, -1.5, 0.75, 2.0); }},
    {"ZeroAngles", [](VykNode* n) { SetVector(n, VykNodeProperty::LclRotation, 0.0, -0.0, 0.0); }},
    {"RotationOffsetAndPivot",
     [](VykNode* n) {
         n->SetRotationOffset(0, VykVector4(0.5, -1.0, 2.0, 0.0));
         n->SetRotationPivot(0, VykVector4(-3.0, 0.25, 1.0, 0.0));
     }},
    {"ScalingOffsetAndPivot",
     [](VykNode* n) {
         n->SetScalingOffset(0, VykVector4(1.0, 2.0, -0.5, 0.0));
         n->SetScalingPivot(0, VykVector4(0.75, -2.0, 4.0, 0.0));
     }},
    {"AllPivots",
     [](VykNode* n) {
         n->SetRotationOffset(0, VykVector4(0.5, -1.0, 2.0, 0.0));
         n->SetRotationPivot(0, VykVector4(-3.0, 0.25, 1.0, 0.0));
         n->SetScalingOffset(0, VykVector4(1.0, 2.0, -0.5, 0.0));
         n->SetScalingPivot(0, VykVector4(0.75, -2.0, 4.0, 0.0));
     }},
    {"PreAndPostRotationWithoutRotationActive",
     [](VykNode* n) {
         // RotationActive stays off here, so the pre- and post-rotation are set but must not show
         // in the matrices.
         n->SetPreRotation(0, VykVector4(10.0, 0.0, 90.0, 0.0));
         n->SetPostRotation(0, VykVector4(0.0, -45.0, 5.0, 0.0));
     }},
    {"PreAndPostRotation",
     [](VykNode* n) {
         n->SetPreRotation(0, VykVector4(10.0, 0.0, 90.0, 0.0));
         n->SetPostRotation(0, VykVector4(0.0, -45.0, 5.0, 0.0));
         n->SetRotationActive(true);
     }},
    {"RotationOrder1", [](VykNode* n) { n->SetRotationOrder(0, 1); n->SetRotationActive(true); }},
    {"RotationOrder2", [](VykNode* n) { n->SetRotationOrder(0, 2); n->SetRotationActive(true); }},
    {"RotationOrder3", [](VykNode* n) { n->SetRotationOrder(0, 3); n->SetRotationActive(true); }},
    {"RotationOrder4", [](VykNode* n) { n->SetRotationOrder(0, 4); n->SetRotationActive(true); }},
    {"RotationOrder5", [](VykNode* n) { n->SetRotationOrder(0, 5); n->SetRotationActive(true); }},
    {"RotationOrderSpheric", [](VykNode* n) { n->SetRotationOrder(0, 6); n->SetRotationActive(true); }},
    {"LimitsWithTheirSwitchesOn",
     [](VykNode* n) {
         // For the first node of the chain the clamps give translation (0.5, -1, 1), rotation
         // (8.5, -20, 45) and scaling (1.25, 1, 1.5), so each record changes at least one
         // component.
         Clamp(n->GetTranslationLimits(), VykVector4(-0.5, -1.0, 0.0, 0.0), VykVector4(0.5, 1.0, 1.0, 0.0));
         Clamp(n->GetRotationLimits(), VykVector4(-10.0, -20.0, 0.0, 0.0), VykVector4(10.0, 20.0, 45.0, 0.0));
         Clamp(n->GetScalingLimits(), VykVector4(1.0, 1.0, 1.0, 0.0), VykVector4(1.5, 1.5, 1.5, 0.0));
         SetSwitch(n, VykNodeProperty::TranslationActive, true);
         n->SetRotationActive(true);
         SetSwitch(n, VykNodeProperty::ScalingActive, true);
     }},
    {"LimitsWithTheirSwitchesOff",
     [](VykNode* n) {
         Clamp(n->GetTranslationLimits(), VykVector4(-0.5, -1.0, 0.0, 0.0), VykVector4(0.5, 1.0, 1.0, 0.0));
         Clamp(n->GetScalingLimits(), VykVector4(1.0, 1.0, 1.0, 0.0), VykVector4(1.5, 1.5, 1.5, 0.0));
     }},
    {"SwitchesOnWithoutLimits",
     [](VykNode* n) {
         SetSwitch(n, VykNodeProperty::TranslationActive, true);
         n->SetRotationActive(true);
         SetSwitch(n, VykNodeProperty::ScalingActive, true);
     }},
    {"RotationClampedInItsSpaceOnly",
     [](VykNode* n) {
         n->SetRotationOrder(0, 4);
         n->SetPreRotation(0, VykVector4(30.0, 0.0, 0.0, 0.0));
         n->SetRotationSpaceForLimitOnly(0, true);
         n->SetRotationActive(true);
     }},
    {"InheritRSrs", [](VykNode* n) { n->SetInheritType(eVykInheritRSrs); }},
    {"InheritRrs", [](VykNode* n) { n->SetInheritType(eVykInheritRrs); }},
    {"InheritRrsWithNegativeScaling",
     [](VykNode* n) {
         // As the whole chain gets this scaling, the lower nodes have to divide out a parent
         // scaling with a negative component.
         n->SetInheritType(eVykInheritRrs);
         SetVector(n, VykNodeProperty::LclScaling, 2.0, -0.5, 1.0);
     }},
    {"UnitScalingAndNoRotation",
     [](VykNode* n) {
         SetVector(n, VykNodeProperty::LclRotation, 0.0, 0.0, 0.0);
         SetVector(n, VykNodeProperty::LclScaling, 1.0, 1.0, 1.0);
     }},
};

// A local matrix asked for only after its parent moved is made against the
// parent's new global matrix, never from the evaluation before the move.
TEST_F(VykAnimEvalClassicStepwise, LocalMatrixAskedForAfterTheParentMovedFollowsIt)
{
    VykNode* parent = Add(mScene->GetRootNode(), 1.0);
    VykNode* child = Add(parent, 2.0);
    VykAnimEvaluator* evaluator = mScene->GetAnimationEvaluator();
    const VykTime time(VykAnimEvaluator::kStaticTime);
    evaluator->GetNodeGlobalTransform(child, time);
    // Written after the evaluation above, so the evaluator already holds matrices for both nodes
    // that no longer fit.
    SetVector(parent, VykNodeProperty::LclTranslation, 40.0, -7.0, 3.0);
    SetVector(parent, VykNodeProperty::LclScaling, 3.0, 3.0, 0.5);

    const Stepwise root = Compose(mScene->GetRootNode(), nullptr);
    const Stepwise parentExpected = Compose(parent, &root);
    const Stepwise childExpected = Compose(child, &parentExpected);
    // The local matrix is asked for before either global one; the other way round, the global call
    // would already have refreshed the parent and the check would prove nothing about the local
    // one.
    EXPECT_TRUE(SameBits(parentExpected.global.Inverse() * childExpected.global,
                         evaluator->GetNodeLocalTransform(child, time)));
    EXPECT_TRUE(SameBits(childExpected.global, evaluator->GetNodeGlobalTransform(child, time)));
}

INSTANTIATE_TEST_SUITE_P(Cases, VykAnimEvalClassicStepwise, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace vyk_anim_eval_classic_stepwise_test
