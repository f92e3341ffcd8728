/*
 * Converts scenes to other system units and checks that everything grows or shrinks together
 * without changing its look. The fixture builds six nodes with pivots, limits, inherit types and
 * keys, so that errors in any of these show up in a global matrix. Tests take the global
 * transforms with Globals, convert, take them again and let ExpectScaled compare the two lists
 * against one uniform factor. Further checks read single values: settings, limits, clusters,
 * lights, cameras and poses. The node pointers are set in SetUp, so Globals depends on it having
 * run.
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
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykLimitsHelper.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykSystemUnit.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vyk_system_unit_conversion_test {

// A scene in centimetres:
//   root
//     A   pivots, offsets, pre/post rotation (active), order XZY, a clamping
//         translation limit
//       B       plain
//         C     InheritType 2 under a node that keeps its scaling
//       D       InheritType 2 under a top-level node
//     E   translation keyed in the only stack
//       F       InheritType 2, scaling keyed
class VykSystemUnitConversionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
        mStack = VykAnimStack::Create(static_cast<VykObject*>(mScene), "take");
        // The stack is made current and given its layer before any node is keyed, since Key
        // creates its curves in mLayer.
        mScene->SetCurrentAnimationStack(mStack);
        mLayer = VykAnimLayer::Create(static_cast<VykObject*>(mStack), "base");

        mA = Node("A", mScene->GetRootNode(), {100, 20, -30}, {10, 20, 30}, {1, 2, 1}, 0);
        mA->SetRotationOffset(0, VykVector4(1, 2, 3, 1));
        mA->SetRotationPivot(0, VykVector4(-4, 5, 6, 1));
        mA->SetScalingOffset(0, VykVector4(0.5, -1, 2, 1));
        mA->SetScalingPivot(0, VykVector4(3, 3, -3, 1));
        mA->SetPreRotation(0, VykVector4(15, 0, -25, 0));
        mA->SetPostRotation(0, VykVector4(0, 40, 5, 0));
        mA->SetRotationOrder(0, 1);
        mA->SetRotationActive(true);
        VykLimitsHelper limits(mA);
        limits.SetAuto(0, false);
        // A's X translation is 100, so the maximum of 90 really cuts it off. A conversion that
        // scaled the translation but not the limit would move A: in metres the translation becomes
        // 1, and only a limit of 0.9 gives the same picture.
        limits.SetMax(0, VykVector4(90, 1000, 1000, 0));
        limits.SetMin(0, VykVector4(-1000, -1000, -1000, 0));
        limits.SetEnable(0, true);
        mB = Node("B", mA, {5, 6, 7}, {0, 45, 0}, {2, 2, 2}, 0);
        mC = Node("C", mB, {1, 2, 3}, {30, 0, 0}, {3, 1, 1}, 2);
        mD = Node("D", mA, {-2, 0, 4}, {0, 0, 60}, {0.5, 2, 1}, 2);
        mE = Node("E", mScene->GetRootNode(), {0, 10, 0}, {0, 0, 0}, {1, 1, 1}, 0);
        mF = Node("F", mE, {3, 0, 0}, {5, 5, 5}, {2, 1, 2}, 2);
        // The keys run from 0 to 50 on E and from 3 to 1 on F, while the static values are 0 and
        // 1. At half a second the nodes therefore differ from their static pose, and a conversion
        // that left out the curves would be noticed.
        Key(mE->GetNodeProperties()[VykNodeProperty::LclTranslation], "X", 0.0, 50.0);
        Key(mF->GetNodeProperties()[VykNodeProperty::LclScaling], "Y", 3.0, 1.0);
    }
    void TearDown() override { mManager->Destroy(); }

    // Adds the inherit type to what the shared helper sets up, because it decides how a parent's
    // scaling reaches the node.
    VykNode* Node(const char* name, VykNode* parent, VykDouble3 t, VykDouble3 r, VykDouble3 s, int32_t inherit)
    {
        VykNode* node = VykAddTestNode(mScene, name, parent, t, r, s);
        node->SetInheritType(inherit);
        return node;
    }

    // Puts two keys, at 0 and 1 second, on one channel of a property. The curve node has to exist
    // first, since the curve is looked up by that node's name. A failed ASSERT leaves only this
    // helper, not the calling test.
    void Key(VykProperty property, const char* channel, double first, double atOneSecond)
    {
        VykAnimCurveNode* curveNode = property.GetCurveNode(true);
        ASSERT_NE(curveNode, nullptr);
        VykAnimCurve* curve = property.GetCurve(mLayer, curveNode->GetName(), channel, true);
        ASSERT_NE(curve, nullptr);
        curve->SetKeyValue(curve->AddDefaultKey(VykTime(0)), static_cast<float>(first));
        VykTime one;
        one.SetSecondDouble(1.0);
        curve->SetKeyValue(curve->AddDefaultKey(one), static_cast<float>(atOneSecond));
    }

    // The order is fixed, so that index n means the same node in the lists before and after a
    // conversion.
    std::vector<VykNode*> Nodes() const { return {mA, mB, mC, mD, mE, mF}; }

    // Every node's global transform at the static values and in the middle
    // of the keys.
    std::vector<VykAffineMatrix> Globals()
    {
        // The list holds 12 matrices: six for the static values, then the same six nodes at half a
        // second. ExpectScaled relies on this split into halves.
        std::vector<VykAffineMatrix> globals;
        VykTime half;
        half.SetSecondDouble(0.5);
        for (const VykTime& time : {VykTime(VykTime::kInfinite), half}) {
            for (VykNode* node : Nodes())
                globals.push_back(node->EvaluateGlobalTransform(time, 0, false, true));
        }
        return globals;
    }

    // Expects each matrix after the conversion to be the one before with a uniform scale k applied
    // from the left. With k = 0.01, a node at x = 100 has to end at x = 1 with its axes shortened
    // by the same factor. Passing k = 1 checks that nothing has changed.
    static void ExpectScaled(const std::vector<VykAffineMatrix>& before, const std::vector<VykAffineMatrix>& after,
                             double k)
    {
        ASSERT_EQ(before.size(), after.size());
        const VykAffineMatrix x(VykVector4(), VykVector4(), VykVector4(k, k, k, 0));
        // Indices 0 to 5 are the static matrices and get the narrow tolerance; 6 to 11 come from
        // keys and get the wide one.
        for (size_t n = 0; n < before.size(); ++n) {
            const VykAffineMatrix expected = x * before[n];
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < 4; ++c) {
                    // Keys hold single-precision values and factors: the
                    // keyed half is compared to their precision.
                    const double tolerance = n < before.size() / 2 ? 1e-9 : 2e-6;
                    // Entries above 1 are compared relative to their size and smaller ones
                    // absolutely, so values near 0 do not demand an impossible precision.
                    const double scale = std::max(1.0, std::fabs(expected[r][c]));
                    EXPECT_NEAR(after[n][r][c], expected[r][c], tolerance * scale) << "matrix " << n << " [" << r << "][" << c << "]";
                }
            }
        }
    }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
    VykAnimStack* mStack = nullptr;
    VykAnimLayer* mLayer = nullptr;
    VykNode *mA, *mB, *mC, *mD, *mE, *mF;
};

TEST_F(VykSystemUnitConversionTest, ConvertSceneScalesTheLookOfEveryNode)
{
    // k is the number of target units in one centimetre: 0.01 for metres, 10 for millimetres and 1
    // / 2.54 for inches.
    struct Case {
        VykSystemUnit target;
        double k;
    };
    for (const Case& c : {Case{VykSystemUnit::m, 0.01}, Case{VykSystemUnit::mm, 10.0}, Case{VykSystemUnit::in, 1 / 2.54}}) {
        SCOPED_TRACE(c.k);
        // Rebuilds the scene, so that every target starts from centimetres. Without this the
        // second case would convert from metres and k would be wrong. The last SetUp is matched by
        // the TearDown that the test framework runs itself.
        TearDown();
        SetUp();
        const std::vector<VykAffineMatrix> before = Globals();
        c.target.ConvertScene(mScene);
        ExpectScaled(before, Globals(), c.k);
        // The settings take the target as the current unit and keep the unit from before the
        // conversion as the original one.
        EXPECT_EQ(mScene->GetGlobalSettings()->GetSystemUnit(), c.target);
        EXPECT_EQ(mScene->GetGlobalSettings()->GetOriginalSystemUnit(), VykSystemUnit::cm);
        // Deeper nodes keep their values.
        EXPECT_EQ(mB->GetNodeProperties()[VykNodeProperty::LclTranslation].GetDouble3()[0], 5.0);
        EXPECT_EQ(mC->GetNodeProperties()[VykNodeProperty::LclScaling].GetDouble3()[0], 3.0);
        // The limit of the top-level node grew with it.
        EXPECT_NEAR(VykLimitsHelper(mA).GetMax(0)[0], 90.0 * c.k, 1e-12);
    }
}

TEST_F(VykSystemUnitConversionTest, TheDocumentedExampleAndTheSettings)
{
    // The top-level node takes the factor in both translation and scaling, and the child keeps its
    // 7. The child stood at 100 + 7 = 107 cm and now stands at 1 + 0.01 * 7 = 1.07 m. Scaling the
    // child as well would apply the factor twice.
    VykNode* plain = Node("plain", mScene->GetRootNode(), {100, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0);
    VykNode* child = Node("child", plain, {7, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0);
    VykSystemUnit::m.ConvertScene(mScene);
    EXPECT_NEAR(plain->GetNodeProperties()[VykNodeProperty::LclTranslation].GetDouble3()[0], 1.0, 1e-12);
    EXPECT_NEAR(plain->GetNodeProperties()[VykNodeProperty::LclScaling].GetDouble3()[1], 0.01, 1e-12);
    EXPECT_EQ(child->GetNodeProperties()[VykNodeProperty::LclTranslation].GetDouble3()[0], 7.0);
    VykGlobalSettings* settings = mScene->GetGlobalSettings();
    EXPECT_EQ(settings->GetOriginalSystemUnit().GetScaleFactor(), 1.0);
    EXPECT_EQ(settings->GetSystemUnit().GetScaleFactor(), 100.0);
    // Into its own unit: no node changes, both values are written again.
    VykSystemUnit::m.ConvertScene(mScene);
    EXPECT_NEAR(plain->GetNodeProperties()[VykNodeProperty::LclTranslation].GetDouble3()[0], 1.0, 1e-12);
    // The original unit is the one before the latest conversion, not the first one ever: after
    // metres to metres it reads 100 instead of 1.
    EXPECT_EQ(settings->GetOriginalSystemUnit().GetScaleFactor(), 100.0);
}

TEST_F(VykSystemUnitConversionTest, ConvertSceneWithRootScalesOnlyTheWrapper)
{
    VykNode* wrapper = VykNode::Create(mScene, "Vyk_Root");
    VykNode* root = mScene->GetRootNode();
    // AddChild takes the node away from the root, so the next one is always at index 0 and the
    // count falls to 0. A rising index would skip every second child.
    while (root->GetChildCount() > 0)
        wrapper->AddChild(root->GetChild(0));
    root->AddChild(wrapper);
    // Taken after the nodes have moved below the wrapper, so the comparison covers the conversion
    // alone.
    const std::vector<VykAffineMatrix> before = Globals();
    const VykDouble3 aTranslation = mA->GetNodeProperties()[VykNodeProperty::LclTranslation].GetDouble3();
    VykSystemUnit::m.ConvertSceneWithRoot(mScene, wrapper);
    ExpectScaled(before, Globals(), 0.01);
    // The wrapper carries the whole factor as its scaling, so the nodes below it, A and its limit
    // included, keep their values.
    EXPECT_EQ(wrapper->GetNodeProperties()[VykNodeProperty::LclScaling].GetDouble3()[2], 0.01);
    EXPECT_EQ(mA->GetNodeProperties()[VykNodeProperty::LclTranslation].GetDouble3()[0], aTranslation[0]);
    EXPECT_EQ(VykLimitsHelper(mA).GetMax(0)[0], 90.0);
    EXPECT_EQ(mScene->GetGlobalSettings()->GetSystemUnit(), VykSystemUnit::m);

    // A node that is no wrapper changes nothing.
    VykNode* other = VykNode::Create(mScene, "Vyk_Roo");
    VykSystemUnit::km.ConvertSceneWithRoot(mScene, other);
    EXPECT_EQ(mScene->GetGlobalSettings()->GetSystemUnit(), VykSystemUnit::m);
}

// Covers lengths stored outside the node transforms. These have to be converted wherever their
// node sits in the hierarchy.
TEST_F(VykSystemUnitConversionTest, ClustersLightsCamerasAndPoses)
{
    // A skinned mesh, a light with quadratic decay and animated intensity, a
    // camera, and a pose with global and local entries.
    VykNode* meshNode = Node("mesh", mScene->GetRootNode(), {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0);
    VykMesh* mesh = VykMesh::Create(mScene, "");
    meshNode->SetNodeAttribute(mesh);
    VykSkin* skin = VykSkin::Create(mScene, "");
    mesh->AddDeformer(skin);
    VykCluster* cluster = VykCluster::Create(mScene, "");
    cluster->SetLink(mB);
    // The link matrix is a global transform, so it takes the factor although its node B lies below
    // A and keeps its own values: the offset 10 becomes 0.1 and the unit axes become 0.01 long.
    cluster->SetTransformLinkMatrix(VykAffineMatrix(VykVector4(10, 0, 0, 0), VykVector4(), VykVector4(1, 1, 1, 0)));
    skin->AddCluster(cluster);

    VykNode* lightNode = Node("light", mE, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0);
    VykLight* light = VykLight::Create(mScene, "");
    lightNode->SetNodeAttribute(light);
    // With decay type 2 the intensity follows the square of the distance, so its factor is 0.01 *
    // 0.01 = 0.0001 and the key of 100 becomes 0.01.
    light->DecayType.Set(int32_t{2});
    VykAnimCurveNode* intensity = light->Intensity.GetCurveNodeOfLayer(mLayer, true);
    ASSERT_NE(intensity, nullptr);
    VykAnimCurve* curve = light->Intensity.GetCurve(mLayer, light->Intensity.GetName(), nullptr, true);
    ASSERT_NE(curve, nullptr);
    curve->SetKeyValue(curve->AddDefaultKey(VykTime(0)), 100.0f);
    // Read before the conversion, because the static intensity is expected to stay as it is while
    // the key on the curve changes.
    const double staticIntensity = light->Intensity.GetDouble();

    // The camera hangs below B, which is not converted itself; the near plane must still shrink by
    // 0.01.
    VykNode* cameraNode = Node("camera", mB, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0);
    VykCamera* camera = VykCamera::Create(mScene, "");
    cameraNode->SetNodeAttribute(camera);
    const double nearPlane = camera->FindProperty("NearPlane").GetDouble();

    VykPose* pose = VykPose::Create(mManager, "pose");
    mScene->AddPose(pose);
    // All four entries share one matrix with an X offset of 1, so an entry reads 0.01 after the
    // conversion if it was converted and 1 if not.
    const VykMatrix m0(VykVector4(1, 2, 3, 0), VykVector4(), VykVector4(1, 1, 1, 0));
    pose->Add(mA, m0, false);
    pose->Add(mB, m0, true);  // local under a deeper parent: stays
    pose->Add(mE, m0, true);  // local under the root: converted
    pose->Add(mC, m0, false);

    VykSystemUnit::m.ConvertScene(mScene);

    EXPECT_NEAR(cluster->GetTransformLinkMatrix()[3][0], 0.1, 1e-12);
    EXPECT_NEAR(cluster->GetTransformLinkMatrix()[0][0], 0.01, 1e-12);
    EXPECT_NEAR(curve->GetKeyValue(0), 100.0f * 0.0001f, 1e-6);
    EXPECT_EQ(light->Intensity.GetDouble(), staticIntensity);
    EXPECT_NEAR(camera->FindProperty("NearPlane").GetDouble(), nearPlane * 0.01, 1e-12);
    ASSERT_EQ(pose->GetCount(), 4);
    // B's entry stays and moves to the front; the converted ones follow in reverse order of
    // adding: C, E, A. This is the order that results when the entries are visited from last to
    // first and each converted one is put back at the end.
    const VykNode* order[4] = {mB, mC, mE, mA};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pose->GetNode(i), order[i]) << i;
    EXPECT_TRUE(pose->IsLocalMatrix(0));
    EXPECT_EQ(pose->GetMatrix(0)[3][0], 1.0);
    for (int i = 1; i < 4; ++i) {
        // E went in as a local entry and comes out as a global one. Its parent is the root, so
        // both readings describe the same place.
        EXPECT_FALSE(pose->IsLocalMatrix(i));
        EXPECT_NEAR(pose->GetMatrix(i)[3][0], 0.01, 1e-12);
    }
}

// A scale factor of zero, NaN, a negative number or infinity gives no usable ratio between two
// units, so such a conversion has to leave both nodes and settings alone.
TEST_F(VykSystemUnitConversionTest, DamagedUnitsChangeNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<VykAffineMatrix> before = Globals();
    for (const VykSystemUnit& target : {VykSystemUnit(0.0, 1.0), VykSystemUnit(nan, 1.0), VykSystemUnit(-100.0, 1.0),
                                        VykSystemUnit(std::numeric_limits<double>::infinity(), 1.0)}) {
        target.ConvertScene(mScene);
        // The damaged unit is tried on both sides, first as the target and then as the unit to
        // convert from.
        target.ConvertChildren(mScene->GetRootNode(), VykSystemUnit::cm);
        VykSystemUnit::m.ConvertChildren(mScene->GetRootNode(), target);
    }
    // A single comparison after the loop is enough: any change made by one of the twelve calls
    // would still be there.
    ExpectScaled(before, Globals(), 1.0);
    EXPECT_EQ(mScene->GetGlobalSettings()->GetSystemUnit(), VykSystemUnit::cm);
    // A multiplier that is not finite and positive is not applied.
    VykSystemUnit(100.0, nan).ConvertScene(mScene);
    ExpectScaled(before, Globals(), 0.01);
}

} // namespace vyk_system_unit_conversion_test
