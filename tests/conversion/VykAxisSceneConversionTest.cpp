/*
 * Checks that changing a scene's up axis moves its contents as one rigid whole. The fixture builds
 * the same small scene before each test, and the tests record global transforms, convert the
 * scene, and compare the new transforms with the old ones multiplied by the conversion matrix.
 * Data that node transforms do not carry, such as curves, limits, camera position, cluster
 * matrices and poses, is read back directly. The source system has to be set on the scene before
 * any conversion, and the transforms have to be recorded before it too.
 */
#include "tests/conversion/VykConversionTestNodes.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykAxisSystem.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <vector>

namespace vyk_axis_scene_conversion_test {

// A scene in +Y up: root - A (pivots, offsets, pre/post rotation, active) -
// B; root - E (rotation inactive, with a post-rotation); a camera under B;
// a mesh skinned by B.
class VykAxisSceneConversionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
        mScene->GetGlobalSettings()->SetAxisSystem(VykAxisSystem(3));
        mStack = VykAnimStack::Create(static_cast<VykObject*>(mScene), "take");
        mScene->SetCurrentAnimationStack(mStack);
        mLayer = VykAnimLayer::Create(static_cast<VykObject*>(mStack), "base");
        // The components differ in size, and some in sign, so a swapped axis or a lost sign
        // changes the result instead of cancelling out.
        mA = Node("A", mScene->GetRootNode(), {1, 2, 3}, {10, 20, 30}, {1, 2, 3});
        mA->SetRotationOffset(0, VykVector4(1, -2, 3, 1));
        mA->SetRotationPivot(0, VykVector4(-4, 5, 6, 1));
        mA->SetScalingOffset(0, VykVector4(0.5, -1, 2, 1));
        mA->SetScalingPivot(0, VykVector4(3, 3, -3, 1));
        mA->SetPreRotation(0, VykVector4(15, 0, -25, 0));
        mA->SetPostRotation(0, VykVector4(0, 40, 5, 0));
        mA->SetRotationOrder(0, 4);
        mA->SetRotationActive(true);
        mB = Node("B", mA, {5, 6, 7}, {0, 45, 0}, {2, 2, 2});
        mE = Node("E", mScene->GetRootNode(), {0, 10, -4}, {30, 0, 0}, {1, 1, 1});
        // SetRotationActive is not called on E, so these 50 degrees play no part in its global
        // transform yet. A conversion that activates rotation must clear them, or E would turn.
        mE->SetPostRotation(0, VykVector4(0, 0, 50, 0));
        mCameraNode = Node("camera", mB, {0, 0, 0}, {0, 0, 0}, {1, 1, 1});
        mCamera = VykCamera::Create(mScene, "");
        mCameraNode->SetNodeAttribute(mCamera);
        mCamera->Position.Set(VykDouble3(1, 2, 3));
        VykNode* meshNode = Node("mesh", mScene->GetRootNode(), {0, 0, 0}, {0, 0, 0}, {1, 1, 1});
        VykMesh* mesh = VykMesh::Create(mScene, "");
        meshNode->SetNodeAttribute(mesh);
        VykSkin* skin = VykSkin::Create(mScene, "");
        mesh->AddDeformer(skin);
        mCluster = VykCluster::Create(mScene, "");
        mCluster->SetLink(mB);
        mCluster->SetTransformLinkMatrix(VykAffineMatrix(VykVector4(1, 2, 3, 0), VykVector4(), VykVector4(1, 1, 1, 0)));
        skin->AddCluster(mCluster);
    }
    void TearDown() override { mManager->Destroy(); }

    VykNode* Node(const char* name, VykNode* parent, VykDouble3 t, VykDouble3 r, VykDouble3 s)
    {
        return VykAddTestNode(mScene, name, parent, t, r, s);
    }

    // The order A, B, E, camera is fixed because ExpectFollowedBy pairs the two lists by index,
    // and the "node" number in its failure message is that index.
    std::vector<VykAffineMatrix> Globals()
    {
        std::vector<VykAffineMatrix> globals;
        for (VykNode* node : {mA, mB, mE, mCameraNode})
            globals.push_back(node->EvaluateGlobalTransform(VykTime(VykTime::kInfinite), 0, false, true));
        return globals;
    }

    // Each new global is the old one followed by C (within 1e-9).
    static void ExpectFollowedBy(const std::vector<VykAffineMatrix>& before, const std::vector<VykAffineMatrix>& after,
                                 const VykMatrix& c)
    {
        // Copied element by element so that the product below is taken between two affine
        // matrices.
        VykAffineMatrix conversion;
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                conversion[r][k] = c[r][k];
        for (size_t n = 0; n < before.size(); ++n) {
            // The left factor acts last: a point goes through the node's old global transform
            // first and through the conversion second. Swapping the factors would convert in the
            // node's local space.
            const VykAffineMatrix expected = conversion * before[n];
            for (int r = 0; r < 4; ++r)
                for (int k = 0; k < 4; ++k)
                    EXPECT_NEAR(after[n][r][k], expected[r][k], 1e-9) << "node " << n << " [" << r << "][" << k << "]";
        }
    }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
    VykAnimStack* mStack = nullptr;
    VykAnimLayer* mLayer = nullptr;
    // These have no initializer; SetUp assigns them before a test body reads them.
    VykNode *mA, *mB, *mE, *mCameraNode;
    VykCamera* mCamera;
    VykCluster* mCluster;
};

TEST_F(VykAxisSceneConversionTest, ClassicConversionMovesEveryNodeByTheConversionMatrix)
{
    // Pairs of the same handedness: the classic form folds C into rotations.
    for (const VykAxisSystem& target : {VykAxisSystem(0), VykAxisSystem(1, 1, 0), VykAxisSystem(-3, 2, 0)}) {
        // The fixture has already run SetUp once, so that scene is destroyed before a new one is
        // built. Each target then starts from untouched nodes, and the framework's final TearDown
        // destroys the last scene.
        TearDown();
        SetUp();
        const std::vector<VykAffineMatrix> before = Globals();
        const VykDouble3 bTranslation = mB->GetNodeProperties()[VykNodeProperty::LclTranslation].GetDouble3();
        VykMatrix c;
        target.ComputeConversionMatrix(VykAxisSystem(3), c);
        target.ConvertSceneAxes(mScene);
        ExpectFollowedBy(before, Globals(), c);
        EXPECT_EQ(mScene->GetGlobalSettings()->GetAxisSystem(), target);
        // Deeper nodes keep their own values; the inactive node's post-rotation went.
        EXPECT_EQ(mB->GetNodeProperties()[VykNodeProperty::LclTranslation].GetDouble3()[1], bTranslation[1]);
        EXPECT_TRUE(mE->GetRotationActive());
        EXPECT_EQ(mE->GetPostRotation(0)[2], 0.0);
        // Back to the source restores every global transform.
        VykAxisSystem(3).ConvertSceneAxes(mScene);
        // The default matrix stands for no change, so the round trip is compared with the
        // transforms recorded at the start.
        ExpectFollowedBy(before, Globals(), VykMatrix());
    }
}

// The change here takes (x, y, z) to (x, -z, y), so A's translation (1, 2, 3) becomes (1, -3, 2).
// The other expected values follow from the same rule.
TEST_F(VykAxisSceneConversionTest, YUpToZUpExampleCurvesLimitsCameraClustersAndPoses)
{
    VykAnimCurveNode* curveNode =
        mE->GetNodeProperties()[VykNodeProperty::LclTranslation].GetCurveNodeOfLayer(mLayer, true);
    ASSERT_NE(curveNode, nullptr);
    VykAnimCurve* onZ = curveNode->CreateCurve(curveNode->GetName(), 2);
    VykAnimCurve* onX = curveNode->CreateCurve(curveNode->GetName(), 0);
    onZ->SetKeyValue(onZ->AddDefaultKey(VykTime(0)), 4.0f);
    onX->SetKeyValue(onX->AddDefaultKey(VykTime(0)), 6.0f);
    VykLimits& limits = mE->GetTranslationLimits();
    // Negating an axis swaps its bounds and their active flags. Old Z runs from 0 (active) to 10
    // (inactive), so new Y runs from -10 (inactive) to 0 (active), while X keeps -1 to 1.
    limits.SetMin(VykVector4(-1, 0, 0, 0));
    limits.SetMax(VykVector4(1, 0, 10, 0));
    limits.SetMinActive(true, false, true);
    limits.SetMaxActive(true, false, false);
    VykPose* pose = VykPose::Create(mManager, "pose");
    mScene->AddPose(pose);
    const VykMatrix m(VykVector4(1, 2, 3, 0), VykVector4(), VykVector4(1, 1, 1, 0));
    pose->Add(mA, m, false);
    pose->Add(mB, m, true);

    VykAxisSystem(0).ConvertSceneAxes(mScene);

    const VykDouble3 t = mA->GetNodeProperties()[VykNodeProperty::LclTranslation].GetDouble3();
    EXPECT_EQ(t[0], 1.0);
    EXPECT_EQ(t[1], -3.0);
    EXPECT_EQ(t[2], 2.0);
    // The curve object itself moves from channel 2 to channel 1 and its key turns from 4 to -4;
    // the X curve stays in place with its value.
    EXPECT_EQ(curveNode->GetCurve(1, 0), onZ);
    EXPECT_EQ(curveNode->GetCurve(0, 0), onX);
    EXPECT_EQ(onZ->GetKeyValue(0), -4.0f);
    EXPECT_EQ(onX->GetKeyValue(0), 6.0f);
    const VykLimits& converted = mE->GetTranslationLimits();
    EXPECT_EQ(converted.GetMin()[1], -10.0);
    EXPECT_EQ(converted.GetMax()[1], 0.0);
    EXPECT_EQ(converted.GetMin()[0], -1.0);
    EXPECT_FALSE(converted.GetMinYActive());
    EXPECT_TRUE(converted.GetMaxYActive());
    EXPECT_TRUE(converted.GetMinXActive());
    const VykDouble3 position = mCamera->Position.GetDouble3();
    EXPECT_EQ(position[1], -3.0);
    EXPECT_EQ(position[2], 2.0);
    EXPECT_NEAR(mCluster->GetTransformLinkMatrix()[3][1], -3.0, 1e-12);
    ASSERT_EQ(pose->GetCount(), 2);
    // The entry added with true keeps its matrix and comes first now. A's converted entry follows
    // it, although A was added first.
    EXPECT_EQ(pose->GetNode(0), mB);
    EXPECT_EQ(pose->GetMatrix(0)[3][1], 2.0);
    EXPECT_EQ(pose->GetNode(1), mA);
    EXPECT_NEAR(pose->GetMatrix(1)[3][1], -3.0, 1e-12);

    // Into the system it is in: nothing changes.
    VykAxisSystem(0).ConvertSceneAxes(mScene);
    // A second application of the change would turn (1, -3, 2) into (1, -2, -3), so Y would read
    // -2 here.
    EXPECT_EQ(mA->GetNodeProperties()[VykNodeProperty::LclTranslation].GetDouble3()[1], -3.0);
}

TEST_F(VykAxisSceneConversionTest, WrapperTakesTheRotationAndTheNodesBelowKeepTheirs)
{
    VykNode* wrapper = VykNode::Create(mScene, "Vyk_Root");
    VykNode* root = mScene->GetRootNode();
    // AddChild takes the node away from the root, so index 0 is the next child each time and the
    // loop ends. The wrapper joins the root only afterwards; otherwise the loop would meet the
    // wrapper itself.
    while (root->GetChildCount() > 0)
        wrapper->AddChild(root->GetChild(0));
    root->AddChild(wrapper);
    const std::vector<VykAffineMatrix> before = Globals();
    const VykDouble3 aTranslation = mA->GetNodeProperties()[VykNodeProperty::LclTranslation].GetDouble3();
    VykMatrix c;
    VykAxisSystem(0).ComputeConversionMatrix(VykAxisSystem(3), c);
    VykAxisSystem(0).ConvertSceneAxesWithRoot(mScene, wrapper);
    ExpectFollowedBy(before, Globals(), c);
    const VykDouble3 rotation = wrapper->GetNodeProperties()[VykNodeProperty::LclRotation].GetDouble3();
    // A quarter turn about X takes +Y to +Z and +Z to -Y, which is the whole conversion, so the
    // nodes below need no new local values.
    EXPECT_NEAR(rotation[0], 90.0, 1e-9);
    EXPECT_EQ(mA->GetNodeProperties()[VykNodeProperty::LclTranslation].GetDouble3()[1], aTranslation[1]);
    // The wrapper's rotation does not reach the camera's Position property, so its value is
    // converted directly, from (1, 2, 3) to a Y of -3.
    EXPECT_EQ(mCamera->Position.GetDouble3()[1], -3.0);
}

} // namespace vyk_axis_scene_conversion_test
