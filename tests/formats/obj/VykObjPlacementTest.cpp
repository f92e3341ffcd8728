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
    ExpectEveryPlacementKept(
        mManager, mFolder.PathOf(""), ".obj", [this](const std::string& path, VykScene* s) { return Export(path, s); },
        [this](const std::string& path, VykScene* s) { return Import(path, s); }, true);
}

} // namespace vyk_obj_placement_test
