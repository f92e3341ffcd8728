// Nodes below the scene's root skip the parent's terms of the transform
// evaluation (the root sits exactly at the identity). The same nodes below a
// parent that is only nearly the identity (a full turn) take the general
// path: both must place them alike, for every inherit type and pivot.
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Both nodes of a pair pass through this code with generators in the same state, so they receive
// identical values. The draws must therefore not depend on the node, or the pair would differ
// before evaluation starts.
void Randomize(VykNode* node, std::mt19937& random, int inheritType)
{
    std::uniform_real_distribution<double> angle(-180.0, 180.0);
    std::uniform_real_distribution<double> offset(-5.0, 5.0);
    // The lower bound keeps scaling away from zero, so no node's matrix collapses an axis.
    std::uniform_real_distribution<double> scale(0.2, 3.0);
    VykNodeProperties& p = node->GetNodeProperties();
    p[VykNodeProperty::LclTranslation].Set(VykDouble3(offset(random), offset(random), offset(random)));
    p[VykNodeProperty::LclRotation].Set(VykDouble3(angle(random), angle(random), angle(random)));
    p[VykNodeProperty::LclScaling].Set(VykDouble3(scale(random), scale(random), scale(random)));
    p[VykNodeProperty::RotationActive].Set(true);
    p[VykNodeProperty::PreRotation].Set(VykDouble3(angle(random), angle(random), 0.0));
    p[VykNodeProperty::RotationPivot].Set(VykDouble3(offset(random), offset(random), offset(random)));
    p[VykNodeProperty::ScalingPivot].Set(VykDouble3(offset(random), offset(random), offset(random)));
    p[VykNodeProperty::InheritType].Set(inheritType);
}

TEST(VykAnimEvalIdentityParent, NodesBelowTheRootEvaluateAsBelowANearlyIdentityParent)
{
    VykManager* manager = VykManager::Create(VykSceneKernelRoles());
    VykScene* scene = VykScene::Create(manager, "scene");
    VykNode* turned = VykNode::Create(scene, "turned");
    turned->GetNodeProperties()[VykNodeProperty::LclRotation].Set(VykDouble3(360.0, 0.0, 0.0));
    scene->GetRootNode()->AddChild(turned);
    // The case depends on both checks. A full turn leaves a tiny rounding error in the sine, so
    // the matrix fails the exact test but passes at 1e-12. Were it exactly the identity, this
    // parent would no longer force the general path.
    ASSERT_FALSE(turned->EvaluateGlobalTransform().IsIdentity(0.0));
    ASSERT_TRUE(turned->EvaluateGlobalTransform().IsIdentity(1e-12));

    std::mt19937 random(7);
    for (int i = 0; i < 60; ++i) {
        // The remainder cycles through 0, 1 and 2, giving each inherit type 20 of the 60 rounds.
        const int inheritType = i % 3;
        VykNode* top = VykNode::Create(scene, "top");
        VykNode* below = VykNode::Create(scene, "below");
        // The generator is copied before the first call advances it. The copy replays the same
        // draws for the second node, while the original moves on, so the next round gets new
        // values.
        std::mt19937 same = random;
        Randomize(top, random, inheritType);
        Randomize(below, same, inheritType);
        scene->GetRootNode()->AddChild(top);
        turned->AddChild(below);
        const VykAffineMatrix& global = top->EvaluateGlobalTransform();
        const VykAffineMatrix& expected = below->EvaluateGlobalTransform();
        // The tolerance grows with the expected element: 1e-9 for 0, but 6e-9 for 5, since
        // rounding error grows with magnitude.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(global[r][c], expected[r][c], 1e-9 * (1.0 + std::abs(expected[r][c]))) << i;
        // Local transforms are compared too, because matching global ones alone would not show
        // that the local results agree.
        const VykAffineMatrix& local = top->EvaluateLocalTransform();
        const VykAffineMatrix& expectedLocal = below->EvaluateLocalTransform();
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(local[r][c], expectedLocal[r][c], 1e-9 * (1.0 + std::abs(expectedLocal[r][c]))) << i;
    }
    manager->Destroy();
}

} // namespace
