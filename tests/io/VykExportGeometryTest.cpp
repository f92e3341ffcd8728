// The meshes made for a writer: a mesh cut into triangles is a mesh of its
// own, the scene's mesh stays as it was (its corners and its materials,
// direct ones included), and the same request gives the same mesh.
#include "vyksdk/io/VykExportGeometry.h"
#include "vyksdk/io/VykIOStartup.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/nodes/VykNode.h"

#include <gtest/gtest.h>

namespace {

// Builds one quad with one material, asks for a triangle version and then compares the scene's
// mesh with what it was before.
TEST(VykExportGeometryTest, CutsAQuadIntoAMeshOfItsOwnAndLeavesTheSceneMesh)
{
    // The material is kept either as a pointer in the element or as an index, and cutting must
    // change neither form in the scene's mesh.
    for (VykReferenceMode mode : {eVykIndexToDirect, eVykDirect}) {
        SCOPED_TRACE(mode == eVykDirect ? "direct materials" : "indexed materials");
        VykManager* manager = VykManager::Create(VykIOKernelRoles());
        VykScene* scene = VykScene::Create(manager, "scene");
        VykNode* node = VykNode::Create(scene, "Quad");
        scene->GetRootNode()->AddChild(node);
        VykMesh* mesh = VykMesh::Create(scene, "QuadMesh");
        node->SetNodeAttribute(mesh);
        VykSurfacePhong* clay = VykSurfacePhong::Create(scene, "Clay");
        node->AddMaterial(clay);
        mesh->InitControlPoints(4);
        // The points go round a unit square: (0,0), (1,0), (1,1), (0,1).
        for (int p = 0; p < 4; ++p)
            mesh->SetControlPointAt(VykVector4(p == 1 || p == 2, p >= 2, 0, 1), p);
        mesh->CreateLayer();
        VykLayerElementMaterial* materials = VykLayerElementMaterial::Create(mesh, "");
        materials->SetMappingMode(eVykByPolygon);
        materials->SetReferenceMode(mode);
        // In direct mode the element holds the material itself. In indexed mode it holds index 0,
        // Clay being the only material added to the node.
        if (mode == eVykDirect)
            materials->GetDirectArray().Add(clay);
        else
            materials->GetIndexArray().Add(0);
        mesh->GetLayer(0)->SetMaterials(materials);
        mesh->BeginPolygon();
        for (int p = 0; p < 4; ++p)
            mesh->AddPolygon(p);
        mesh->EndPolygon();

        // Counted before the cut, so that an entry added to the scene's own arrays for the second
        // triangle would show.
        const int indices = materials->GetIndexArray().GetCount();
        const int values = materials->GetDirectArray().GetCount();

        VykExportGeometry geometry(manager);
        VykMesh* written = geometry.MeshFor(mesh, true, false);
        ASSERT_NE(written, nullptr);
        EXPECT_NE(written, mesh);
        EXPECT_TRUE(written->IsTriangleMesh());
        // A quad with 4 corners gives 2 triangles.
        EXPECT_EQ(written->GetPolygonCount(), 2);
        EXPECT_STREQ(written->GetName(), "QuadMesh");
        // The pointers are compared, so the second request must return the mesh already made and
        // not an equal one.
        EXPECT_EQ(geometry.MeshFor(mesh, true, false), written);
        EXPECT_EQ(mesh->GetPolygonCount(), 1);
        EXPECT_EQ(mesh->GetPolygonVertexCount(), 4);
        EXPECT_EQ(materials->GetReferenceMode(), mode);
        EXPECT_EQ(materials->GetIndexArray().GetCount(), indices);
        EXPECT_EQ(materials->GetDirectArray().GetCount(), values);
        EXPECT_EQ(mesh->GetDeformerCount(), 0);
        // Not cut, the scene's mesh is written itself.
        EXPECT_EQ(geometry.MeshFor(mesh, false, false), mesh);
        // The geometry object lives until the end of the loop body, after the manager is
        // destroyed. It is therefore emptied while the manager still exists.
        geometry.Clear();
        manager->Destroy();
    }
}

} // namespace
