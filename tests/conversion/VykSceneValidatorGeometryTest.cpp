// The scene checker's skin-cluster, NURBS-family and line checks and the
// validity predicates of the NURBS kinds.
#include "vyksdk/conversion/VykSceneValidator.h"

#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykLine.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykNurbs.h"
#include "vyksdk/scene/geometry/VykNurbsCurve.h"
#include "vyksdk/scene/geometry/VykNurbsSurface.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <string>

namespace vyk_scene_validator_geometry_test {

// Gives each test its own manager and scene. Objects created in the scene are not deleted one by
// one; TearDown only destroys the manager.
class SceneValidatorGeometry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
    }
    void TearDown() override { mManager->Destroy(); }

    // Hangs the geometry on a new node below the root, where a walk over the whole scene can reach
    // it. The same pointer comes back, so creating and attaching fit into one expression.
    template <typename T>
    T* Attach(T* geometry, const char* nodeName)
    {
        VykNode* node = VykNode::Create(mScene, nodeName);
        node->SetNodeAttribute(geometry);
        mScene->GetRootNode()->AddChild(node);
        return geometry;
    }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
};

TEST_F(SceneValidatorGeometry, NurbsPredicatesBoundOrdersAndKnotCounts)
{
    EXPECT_FALSE(VykSceneValidator::IsValidNurbs(nullptr));
    EXPECT_FALSE(VykSceneValidator::IsValidNurbsSurface(nullptr));
    EXPECT_FALSE(VykSceneValidator::IsValidNurbsCurve(nullptr));
    VykNurbsSurface* surface = VykNurbsSurface::Create(mScene, "surface");
    surface->SetOrder(2, 2);
    ASSERT_TRUE(surface->InitControlPoints(2, eVykNurbsOpen, 2, eVykNurbsOpen));
    // Both directions have order 2, 2 control points and the open form, so the U knot count serves
    // as the bound for the V vector too.
    for (int k = 0; k < surface->GetUKnotCount(); ++k) {
        surface->GetUKnotVector()[k] = k;
        surface->GetVKnotVector()[k] = k;
    }
    EXPECT_TRUE(VykSceneValidator::IsValidNurbsSurface(surface));
    // Only the U order changes; control points and knots stay as they were, and the order 7 alone
    // turns the valid surface into an invalid one.
    surface->SetOrder(7, 2);
    EXPECT_FALSE(VykSceneValidator::IsValidNurbsSurface(surface));

    VykNurbs* nurbs = VykNurbs::Create(mScene, "nurbs");
    EXPECT_FALSE(VykSceneValidator::IsValidNurbs(nurbs)); // orders 0
    nurbs->SetOrder(3, 3);
    ASSERT_TRUE(nurbs->InitControlPoints(3, eVykNurbsPeriodic, 3, eVykNurbsClosed));
    EXPECT_TRUE(VykSceneValidator::IsValidNurbs(nurbs));

    VykNurbsCurve* curve = VykNurbsCurve::Create(mScene, "curve");
    curve->SetOrder(4);
    curve->InitControlPoints(4, eVykCurveOpen);
    EXPECT_TRUE(VykSceneValidator::IsValidNurbsCurve(curve));
    curve->SetOrder(0);
    EXPECT_FALSE(VykSceneValidator::IsValidNurbsCurve(curve));
}

TEST_F(SceneValidatorGeometry, TheGeometryWalkReportsCurvesLinesAndSkins)
{
    VykStatus status;
    VykNurbsCurve* curve = Attach(VykNurbsCurve::Create(mScene, ""), "arc");
    // Order 9 is refused here, and order 2 on the same two control points passes below without
    // another InitControlPoints.
    curve->SetOrder(9);
    curve->InitControlPoints(2, eVykCurveOpen);
    VykSceneValidator validator(mScene, &status, nullptr);
    EXPECT_FALSE(validator.ValidateGeometry(curve, 0xF0000));
    // The parentheses are empty because the curve has no name. ValidateGeometry does not fall back
    // on the name of the holding node, "arc".
    EXPECT_EQ(std::string(status.GetErrorString()), "NurbsCurve()  contains unexpected data values");
    curve->SetOrder(2);
    EXPECT_TRUE(validator.ValidateGeometry(curve, 0xF0000));

    VykLine* line = Attach(VykLine::Create(mScene, "line"), "wire");
    line->InitControlPoints(2);
    // With 2 control points the index 1 is the last one in range, while the end point list also
    // accepts 2.
    line->AddPointIndex(1);
    line->AddEndPoint(2); // an end point equal to the point count passes
    EXPECT_TRUE(validator.ValidateGeometry(line, 0xF0000));
    line->SetIndexArraySize(2);
    EXPECT_TRUE(validator.ValidateGeometry(line, 0xF0000));

    VykMesh* mesh = Attach(VykMesh::Create(mScene, "mesh"), "body");
    mesh->InitControlPoints(3);
    VykSkin* skin = VykSkin::Create(mScene, "skin");
    mesh->AddDeformer(skin);
    VykCluster* cluster = VykCluster::Create(mScene, "cluster");
    cluster->SetControlPointIWCount(2);
    // For a mesh of 3 control points the index 2 is still valid; the -1 after it is what the check
    // reports.
    cluster->GetControlPointIndices()[0] = 2;
    cluster->GetControlPointIndices()[1] = -1;
    skin->AddCluster(cluster);
    // Even with repair asked for, a bad cluster makes Validate return false, unlike a repaired
    // layer element, which lets it return true. The text uses the mesh's own name, not that of its
    // node "body".
    EXPECT_FALSE(validator.Validate(0xF0000, true));
    EXPECT_EQ(std::string(status.GetErrorString()), "Mesh(mesh) [Skin(0) Cluster(0)]: Bad value in index array");
    // The repair destroyed the skin.
    EXPECT_EQ(mesh->GetDeformerCount(1), 0);
}

} // namespace vyk_scene_validator_geometry_test
