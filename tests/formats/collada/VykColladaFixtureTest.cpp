// The shared documents import with the figures the peers report for them.
#include "VykColladaTestScene.h"

#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/kernel/VykColor.h"

namespace vyk_collada_fixture_test {

using namespace vyk_collada_test;

TEST_F(ColladaTest, ImportsTheSharedDocumentsWithThePeersFigures)
{
    struct Case
    {
        const char* file;
        int nodes;  // the root node counted
        int meshes;
        int polygons;
        int polygonVertices;
        int controlPoints;
        int uvSets;
        bool normals;
        int cameras;
        int lights;
    };
    // cameras.dae and lights.dae hold no geometry of their own.
    const Case cases[] = {
        {"duck.dae", 4, 1, 2144, 8500, 2108, 1, true, 1, 1},
        {"sphere.dae", 2, 1, 400, 1560, 382, 1, true, 0, 0},
        {"cameras.dae", 4, 0, 0, 0, 0, 0, false, 3, 0},
        {"lights.dae", 6, 0, 0, 0, 0, 0, false, 0, 4},  // and the ambient light: the scene's ambient colour
    };
    for (const Case& c : cases) {
        mScene->Clear();
        ASSERT_TRUE(ImportFile(kFixtures + c.file)) << c.file << ": " << mStatus.GetErrorString();
        EXPECT_EQ(mScene->GetRootNode()->GetChildCount(true) + 1, c.nodes) << c.file;
        const VykCriteria meshes = VykCriteria::ObjectType(VykMesh::ClassId);
        ASSERT_EQ(mScene->GetMemberCount(meshes), c.meshes) << c.file;
        EXPECT_EQ(mScene->GetMemberCount(VykCriteria::ObjectType(VykCamera::ClassId)), c.cameras) << c.file;
        EXPECT_EQ(mScene->GetMemberCount(VykCriteria::ObjectType(VykLight::ClassId)), c.lights) << c.file;
        if (c.meshes == 0)
            continue;
        VykMesh* mesh = static_cast<VykMesh*>(mScene->GetMember(meshes, 0));
        EXPECT_EQ(mesh->GetPolygonCount(), c.polygons) << c.file;
        EXPECT_EQ(mesh->GetPolygonVertexCount(), c.polygonVertices) << c.file;
        EXPECT_EQ(mesh->GetControlPointsCount(), c.controlPoints) << c.file;
        EXPECT_EQ(mesh->GetLayer(0)->GetUVSetCount(), c.uvSets) << c.file;
        VykLayerElementNormal* normals = mesh->GetLayer(0)->GetNormals();
        EXPECT_EQ(normals != nullptr, c.normals) << c.file;
        // A node of the tree carries the mesh.
        EXPECT_NE(mesh->GetNode(), nullptr) << c.file;
    }
    mScene->Clear();
    ASSERT_TRUE(ImportFile(kFixtures + "lights.dae"));
    const VykColor ambient = mScene->GetGlobalSettings()->GetAmbientColor();
    EXPECT_GT(ambient[0] + ambient[1] + ambient[2], 0.0);
    // The nested animation's joint and its skinned box (their figures: the controller tests).
    mScene->Clear();
    ASSERT_TRUE(ImportFile(kFixtures + "box_nested_animation.dae"));
    EXPECT_EQ(mScene->GetRootNode()->GetChildCount(true) + 1, 4);
}

} // namespace vyk_collada_fixture_test
