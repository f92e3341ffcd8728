/*
 * Checks how a pose moves a skinned mesh, using one control point bound at full weight to a bone
 * that sits under a parent. The scene itself stays at the identity, so a displaced point can be
 * traced to the pose passed in. The tests fill a pose with matrices, run the evaluator through
 * Skinned, and compare the result with the same motion worked out in plain trigonometry by
 * Motion::Apply. Bind and rest poses treat the local mark on an entry differently, and there is a
 * test for both.
 */
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/nodes/VykDeformedGeometryEvaluator.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace vyk_deformed_geometry_pose_test {

using Vec3 = std::array<double, 3>;

// The test's own rigid motion: rotation about z, then a translation.
struct Motion {
    double degrees;
    Vec3 t;
    // Rotates first and translates second. With 90 degrees and t = (1, 2, 0), the point (1, 0.5,
    // 0) turns to (-0.5, 1, 0) and lands on (0.5, 3, 0).
    Vec3 Apply(const Vec3& p) const
    {
        const double a = degrees * M_PI / 180.0;
        return {p[0] * std::cos(a) - p[1] * std::sin(a) + t[0], p[0] * std::sin(a) + p[1] * std::cos(a) + t[1],
                p[2] + t[2]};
    }
    // Must describe the same motion as Apply, since poses receive this matrix while expectations
    // come from Apply. The rotation is handed over in degrees; Apply converts to radians itself.
    VykMatrix Matrix() const
    {
        return VykMatrix(VykAffineMatrix(VykVector4(t[0], t[1], t[2], 1), VykVector4(0, 0, degrees, 1),
                                         VykVector4(1, 1, 1, 1)));
    }
};

class VykDeformedGeometryPoseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
        VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(mScene), "take");
        VykAnimLayer::Create(static_cast<VykObject*>(stack), "base");
        mNode = VykNode::Create(static_cast<VykObject*>(mScene), "node");
        mMesh = VykMesh::Create(static_cast<VykObject*>(mScene), "mesh");
        mMesh->InitControlPoints(1);
        mMesh->SetControlPointAt(VykVector4(1.0, 0.5, 0.0, 1.0), 0);
        mNode->AddNodeAttribute(mMesh);
        // A bone under a parent, both left at the identity by the scene:
        // only a pose moves the point.
        mParent = VykNode::Create(static_cast<VykObject*>(mScene), "parent");
        mBone = VykNode::Create(static_cast<VykObject*>(mScene), "bone");
        mParent->AddChild(mBone);
        VykSkin* skin = VykSkin::Create(mManager, "skin");
        mMesh->AddDeformer(skin);
        VykCluster* cluster = VykCluster::Create(mManager, "cluster");
        cluster->SetLink(mBone);
        // With a single cluster at weight 1.0, the point follows the bone alone, with no blending
        // to account for in the expected values.
        cluster->AddControlPointIndex(0, 1.0);
        skin->AddCluster(cluster);
    }
    void TearDown() override { mManager->Destroy(); }

    Vec3 Skinned(VykPose* pose)
    {
        VykDeformedGeometryEvaluator evaluator;
        EXPECT_TRUE(evaluator.Prepare(mNode, mMesh));
        // Works on a copy, so the mesh keeps its original point and Skinned can be called again
        // with another pose.
        VykVector4 point = mMesh->GetControlPoints()[0];
        EXPECT_TRUE(evaluator.DeformBySkins(&point, VykTime(0), nullptr, pose));
        return {point[0], point[1], point[2]};
    }

    static void ExpectNear(const Vec3& got, const Vec3& want)
    {
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(got[i], want[i], 1e-9) << i;
    }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
    VykNode* mNode = nullptr;
    VykMesh* mMesh = nullptr;
    VykNode* mParent = nullptr;
    VykNode* mBone = nullptr;
    const Vec3 mPoint = {1.0, 0.5, 0.0};
};

TEST_F(VykDeformedGeometryPoseTest, ABindPosePlacesTheLinkByItsEntry)
{
    // Baseline without a pose: the point has to stay where it is before a later shift can be
    // credited to the pose.
    ExpectNear(Skinned(nullptr), mPoint);
    const Motion motion{90.0, {1.0, 2.0, 0.0}};
    VykPose* pose = VykPose::Create(mManager, "bind");
    pose->SetIsBindPose(true);
    // A bind pose's entry is global even when marked local.
    pose->Add(mParent, Motion{45.0, {5.0, 0.0, 0.0}}.Matrix());
    pose->Add(mBone, motion.Matrix(), true);
    // Expected (0.5, 3, 0). Composing the entry with the parent's 45 degrees and 5 units would
    // give about (3.23, 2.47, 0), so the parent entry exposes a wrong composition.
    ExpectNear(Skinned(pose), motion.Apply(mPoint));
}

TEST_F(VykDeformedGeometryPoseTest, ARestPoseComposesLocalEntriesWithTheirParents)
{
    const Motion parent{30.0, {0.0, 3.0, 0.0}};
    const Motion local{90.0, {1.0, 0.0, 0.0}};
    VykPose* pose = VykPose::Create(mManager, "rest");
    pose->Add(mParent, parent.Matrix(), true);
    pose->Add(mBone, local.Matrix(), true);
    // The local motion applies first, giving (0.5, 1, 0), and the parent's then moves that to
    // about (-0.067, 4.116, 0). Swapping the two gives a different point.
    ExpectNear(Skinned(pose), parent.Apply(local.Apply(mPoint)));

    // A given parent global stands in for the parent's own.
    const Motion given{-45.0, {0.0, 0.0, 2.0}};
    const VykAffineMatrix givenMatrix(VykVector4(0, 0, 2, 1), VykVector4(0, 0, -45, 1), VykVector4(1, 1, 1, 1));
    const VykAffineMatrix global =
        VykDeformedGeometryEvaluator::NodeGlobalMatrix(mBone, VykTime(0), pose, &givenMatrix);
    const VykVector4 moved = global.MultT(VykVector4(mPoint[0], mPoint[1], mPoint[2], 1.0));
    // The pose still holds the parent's 30 degree entry, but the passed matrix wins: (0.5, 1, 0)
    // goes to about (1.061, 0.354, 2).
    ExpectNear({moved[0], moved[1], moved[2]}, given.Apply(local.Apply(mPoint)));

    // A global rest entry stands alone; a node outside the pose comes from the scene.
    VykPose* global2 = VykPose::Create(mManager, "rest2");
    global2->Add(mBone, local.Matrix(), false);
    ExpectNear(Skinned(global2), local.Apply(mPoint));
    EXPECT_TRUE(VykMatrix(VykDeformedGeometryEvaluator::NodeGlobalMatrix(mParent, VykTime(0), global2, nullptr)) ==
                VykMatrix());
    EXPECT_TRUE(VykMatrix(VykDeformedGeometryEvaluator::PoseEntryMatrix(global2, 0)) == local.Matrix());
}

} // namespace vyk_deformed_geometry_pose_test
