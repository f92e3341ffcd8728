// The shared documents import with the figures the peers report.
#include "VykColladaTestScene.h"

#include "vyksdk/geometry/VykLayer.h"
#include "vyksdk/geometry/VykMesh.h"

namespace vyk_collada_fixture_test {

using namespace vyk_collada_test;

// Prints the import result, the status text and the mesh figures of each document, so they can be
// read in the test output.
TEST_F(ColladaTest, Smoke)
{
    for (const char* file : {"duck.dae", "sphere.dae", "cameras.dae", "lights.dae", "box_nested_animation.dae"}) {
        // The scene is shared by all passes, so it is emptied first; otherwise the node and mesh
        // counts would include the previous document.
        mScene->Clear();
        const bool ok = ImportFile(kFixtures + file);
        printf("%s ok=%d status=%s nodes=%d\n", file, ok, mStatus.GetErrorString(),
               mScene->GetRootNode()->GetChildCount(true));
        const VykCriteria meshes = VykCriteria::ObjectType(VykMesh::ClassId);
        for (int i = 0; i < mScene->GetMemberCount(meshes); ++i) {
            VykMesh* mesh = static_cast<VykMesh*>(mScene->GetMember(meshes, i));
            printf("  mesh %s polys=%d pv=%d cp=%d layers=%d\n", mesh->GetName(), mesh->GetPolygonCount(),
                   mesh->GetPolygonVertexCount(), mesh->GetControlPointsCount(), mesh->GetLayerCount());
        }
        for (const std::string& d : Details())
            printf("  %s\n", d.c_str());
    }
}

} // namespace vyk_collada_fixture_test
