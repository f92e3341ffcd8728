// OBJ holds world points: every placement of a mesh node, the geometric
// transform included, comes back where the scene draws the mesh, normals
// turned with it.
#include "tests/formats/VykPlacedTriangle.h"
#include "tests/formats/obj/VykObjTestSupport.h"

namespace vyk_obj_placement_test {

using namespace vyk_obj_test;
using namespace vyk_placed_triangle;

TEST_F(VykObjTest, EveryPlacementComesBackWhereTheSceneDrawsTheTriangle)
{
    for (const PlacementCase& placement : PlacementCases()) {
        VykScene* scene = VykScene::Create(mManager, placement.name);
        AddPlacedTriangle(scene, placement);
        const std::string path = mFolder.PathOf(std::string(placement.name) + ".obj");
        ASSERT_TRUE(Export(path, scene)) << placement.name;
        VykScene* back = VykScene::Create(mManager, (std::string(placement.name) + "Back").c_str());
        ASSERT_TRUE(Import(path, back)) << placement.name;
        ExpectSameCorners(WorldCorners(scene), WorldCorners(back), true, 1e-12, placement.name);
    }
}

} // namespace vyk_obj_placement_test
