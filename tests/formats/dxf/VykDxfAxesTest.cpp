// Drawings are Z-up and the scene Y-up: a face standing upright in a drawing
// stands upright in the scene, in the formats written from it and in the
// scene read back from them.
#include "tests/formats/dxf/VykDxfTestSupport.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace vyk_dxf_test {

class VykDxfAxesTest : public VykDxfTest
{
protected:
    void SetUp() override
    {
        VykDxfTest::SetUp();
        VykFillObjExportOptions(mSettings);
        VykFill3dsExportOptions(mSettings);
        VykFill3dsImportOptions(mSettings);
    }

    // The world positions of every corner of every mesh below the node.
    static void WorldCorners(VykNode* node, std::vector<std::array<double, 3>>& out)
    {
        if (VykMesh* mesh = node->GetMesh()) {
            const VykAffineMatrix global = node->EvaluateGlobalTransform();
            for (int i = 0; i < mesh->GetControlPointsCount(); ++i) {
                const VykVector4 p = global.MultT(mesh->GetControlPoints()[i]);
                out.push_back({p[0], p[1], p[2]});
            }
        }
        for (int i = 0; i < node->GetChildCount(); ++i)
            WorldCorners(node->GetChild(i), out);
    }
    static std::vector<std::array<double, 3>> SortedWorldCorners(VykScene* scene)
    {
        std::vector<std::array<double, 3>> corners;
        WorldCorners(scene->GetRootNode(), corners);
        for (auto& corner : corners)
            for (double& value : corner)
                value = std::round(value * 1e5) / 1e5 + 0.0;
        std::sort(corners.begin(), corners.end());
        corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
        return corners;
    }
};

TEST_F(VykDxfAxesTest, AnUprightFaceStaysUprightThroughEveryFormat)
{
    // Two units high along the drawing's Z axis.
    const std::string drawing = EntitiesDrawing({{0, "3DFACE"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "1"},
                                                 {21, "0"}, {31, "0"}, {12, "1"}, {22, "0"}, {32, "2"}, {13, "1"},
                                                 {23, "0"}, {33, "2"}});
    ASSERT_TRUE(ImportText(drawing)) << mStatus.GetErrorString();
    // Two units high along the scene's Y axis.
    const std::vector<std::array<double, 3>> upright = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}};
    EXPECT_EQ(SortedWorldCorners(mScene), upright);

    // Other readers take an OBJ file's points as they stand, Y up.
    const std::string obj = mFolder.PathOf("face.obj");
    ASSERT_TRUE(Export(obj)) << mStatus.GetErrorString();
    std::vector<std::array<double, 3>> written;
    std::istringstream lines(VykTestTempFolder::ReadFile(obj));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string keyword;
        double x = 0, y = 0, z = 0;
        if (words >> keyword && keyword == "v" && words >> x >> y >> z)
            written.push_back({std::round(x * 1e5) / 1e5 + 0.0, std::round(y * 1e5) / 1e5 + 0.0,
                               std::round(z * 1e5) / 1e5 + 0.0});
    }
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, upright);

    // Through the other Z-up format and back.
    const std::string tds = mFolder.PathOf("face.3ds");
    ASSERT_TRUE(Export(tds)) << mStatus.GetErrorString();
    VykScene* back = VykScene::Create(mManager, "back");
    ASSERT_TRUE(Import(tds, back)) << mStatus.GetErrorString();
    EXPECT_EQ(SortedWorldCorners(back), upright);

    // And back to a drawing, Z up again.
    const std::string again = mFolder.PathOf("again.dxf");
    ASSERT_TRUE(Export(again, back)) << mStatus.GetErrorString();
    VykScene* drawn = VykScene::Create(mManager, "drawn");
    ASSERT_TRUE(Import(again, drawn)) << mStatus.GetErrorString();
    EXPECT_EQ(SortedWorldCorners(drawn), upright);
    // The file holds the corner (1, 0, 2) of the drawing, height on code 30
    // (its digits those that the other format's single precision left).
    std::istringstream pairs(VykTestTempFolder::ReadFile(again));
    std::vector<std::array<double, 3>> drawnPoints;
    std::string code;
    std::string value;
    while (std::getline(pairs, code) && std::getline(pairs, value)) {
        const int c = std::stoi(code);
        if (c == 10)
            drawnPoints.push_back({0.0, 0.0, 0.0});
        if (c >= 10 && c <= 30 && c % 10 == 0 && !drawnPoints.empty())
            drawnPoints.back()[size_t(c / 10 - 1)] = std::round(std::stod(value) * 1e5) / 1e5 + 0.0;
    }
    const std::array<double, 3> corner = {1.0, 0.0, 2.0};
    EXPECT_NE(std::find(drawnPoints.begin(), drawnPoints.end(), corner), drawnPoints.end());
}

} // namespace vyk_dxf_test
