// A drawing holds world points: every placement of a mesh node, the
// geometric transform included, comes back where the scene draws the mesh,
// and every coordinate with all its digits.
#include "tests/formats/VykPlacedTriangle.h"
#include "tests/formats/dxf/VykDxfTestSupport.h"

#include <cstring>

namespace vyk_dxf_placement_test {

using namespace vyk_dxf_test;
using namespace vyk_placed_triangle;

TEST_F(VykDxfTest, EveryPlacementComesBackWhereTheSceneDrawsTheTriangle)
{
    // The shared helper builds the placements and compares the results; the two lambdas only bind
    // the fixture's Export and Import, so it can write and read each drawing itself.
    ExpectEveryPlacementKept(
        mManager, mFolder.PathOf(""), ".dxf", [this](const std::string& path, VykScene* s) { return Export(path, s); },
        [this](const std::string& path, VykScene* s) { return Import(path, s); }, false);
}

TEST_F(VykDxfTest, TinyAndHugeCoordinatesComeBackBitForBit)
{
    // Values that a fixed number of decimals would lose: with six, 4e-7 would be written as zero.
    // 9007199254740993 has no double of its own, so the literal already holds 9007199254740992,
    // and that is what must come back.
    const double values[] = {2.5e-6, 4e-7, -1e-300, 1.0 / 3.0, 123456.7890125, 9007199254740993.0, -1e300, 0.1};
    VykNode* node = VykNode::Create(mScene, "digits");
    mScene->GetRootNode()->AddChild(node);
    VykMesh* mesh = VykMesh::Create(mScene, "digitsMesh");
    node->SetNodeAttribute(mesh);
    mesh->InitControlPoints(3);
    mesh->SetControlPointAt(VykVector4(values[0], values[1], values[2], 1.0), 0);
    mesh->SetControlPointAt(VykVector4(values[3], values[4], values[5], 1.0), 1);
    mesh->SetControlPointAt(VykVector4(values[6], values[7], 1.0, 1.0), 2);
    mesh->BeginPolygon();
    for (int i = 0; i < 3; ++i)
        mesh->AddPolygon(i);
    mesh->EndPolygon();
    const std::string path = mFolder.PathOf("digits.dxf");
    ASSERT_TRUE(Export(path));
    VykScene* back = VykScene::Create(mManager, "back");
    // Without welding each corner keeps the coordinates read for it and cannot take those of a
    // point within the tolerance.
    SetWeld(false);
    ASSERT_TRUE(Import(path, back));
    const std::vector<WorldCorner> read = WorldCorners(back);
    ASSERT_EQ(read.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const VykVector4 want = mesh->GetControlPointAt(i);
        bool found = false;
        // The bytes are compared because the vector's own comparison allows a tolerance, under
        // which 4e-7 and 0 would pass as equal. Any corner may match, so the order of the corners
        // read does not matter.
        for (const WorldCorner& corner : read)
            found = found || std::memcmp(&corner.point[0], &want[0], 3 * sizeof(double)) == 0;
        EXPECT_TRUE(found) << "point " << i;
    }
}

} // namespace vyk_dxf_placement_test
