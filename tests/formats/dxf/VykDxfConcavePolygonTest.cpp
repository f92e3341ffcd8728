// A concave polygon (a ring cut open by a slit, 66 corners) written to DXF:
// its face records cover it exactly and turn as it does, by our reading of
// the drawing and by the peer's (ezdxf).
#include "tests/formats/dxf/VykDxfTestSupport.h"
#include "tests/formats/obj/VykPolygonCoverage.h"

#include <fstream>
#include <map>
#include <sstream>

namespace vyk_dxf_concave_test {

using namespace vyk_polygon_coverage;

const std::string kRing = VYK_TEST_DATA_DIR "/obj/concave_polygon.obj";

// The fixture's corners in order, read from its "v" and "f" lines.
std::vector<VykVector4> RingCorners()
{
    std::vector<VykVector4> points;
    std::vector<VykVector4> corners;
    std::ifstream in(kRing);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        double x = 0.0, y = 0.0, z = 0.0;
        if (keyword == "v" && words >> x >> y >> z)
            points.emplace_back(x, y, z, 1.0);
        for (std::string corner; keyword == "f" && words >> corner;)
            corners.push_back(points.at(size_t(std::stoi(corner) - 1)));
    }
    return corners;
}

// The points (flags 192, in the scene's axes) and faces (flags 128, point
// numbers from 0) of the drawing's polyface meshes, and the face count their
// headers announce.
struct Polyface {
    std::vector<VykVector4> points;
    std::vector<std::vector<int>> faces;
    int announcedFaces = 0;
};

Polyface ReadPolyface(const std::string& path)
{
    Polyface read;
    std::ifstream in(path);
    std::map<int, std::string> record;
    bool vertex = false;
    bool polyline = false;
    auto finish = [&] {
        if (polyline && record.count(72))
            read.announcedFaces += std::stoi(record[72]);
        if (!vertex || !record.count(70))
            return;
        const int flags = std::stoi(record[70]);
        if (flags == 192) {
            // The drawing's Z-up (x, y, z) is the scene's (x, z, -y).
            read.points.emplace_back(std::stod(record[10]), std::stod(record[30]), -std::stod(record[20]), 1.0);
        } else if (flags == 128) {
            std::vector<int> face;
            for (int code = 71; code <= 74; ++code)
                if (record.count(code))
                    face.push_back(std::abs(std::stoi(record[code])) - 1);
            read.faces.push_back(face);
        }
    };
    for (std::string code, value; std::getline(in, code) && std::getline(in, value);) {
        if (std::stoi(code) != 0) {
            record[std::stoi(code)] = value;
            continue;
        }
        finish();
        record.clear();
        vertex = value == "VERTEX";
        polyline = value == "POLYLINE";
    }
    finish();
    return read;
}

class VykDxfConcavePolygonTest : public vyk_dxf_test::VykDxfTest
{
protected:
    void SetUp() override
    {
        VykDxfTest::SetUp();
        VykFillObjImportOptions(mSettings);
    }
};

// As read from OBJ the slit's ends are shared points, and the writer cuts
// the polygon itself; with a point per corner the layer pass triangulates it.
TEST_F(VykDxfConcavePolygonTest, ARingWithASlitIsWrittenAsFacesCoveringItExactly)
{
    const std::vector<VykVector4> polygon = RingCorners();
    ASSERT_EQ(polygon.size(), 66u);
    std::vector<std::string> paths;
    std::vector<size_t> faceCounts;
    Coverage coverage;
    for (bool pointPerCorner : {false, true}) {
        SCOPED_TRACE(pointPerCorner ? "a point per corner" : "shared points");
        Reset();
        if (!pointPerCorner) {
            ASSERT_TRUE(Import(kRing)) << mStatus.GetErrorString();
        } else {
            VykNode* node = VykNode::Create(mScene, "ring");
            mScene->GetRootNode()->AddChild(node);
            VykMesh* mesh = VykMesh::Create(mScene, "");
            mesh->InitControlPoints(static_cast<int>(polygon.size()));
            mesh->BeginPolygon();
            for (size_t i = 0; i < polygon.size(); ++i) {
                mesh->GetControlPoints()[i] = polygon[i];
                mesh->AddPolygon(static_cast<int>(i));
            }
            mesh->EndPolygon();
            node->SetNodeAttribute(mesh);
        }
        paths.push_back(mFolder.PathOf(pointPerCorner ? "corners.dxf" : "shared.dxf"));
        ASSERT_TRUE(Export(paths.back())) << mStatus.GetErrorString();
        const Polyface written = ReadPolyface(paths.back());
        std::vector<Triangle> triangles;
        for (const std::vector<int>& face : written.faces) {
            ASSERT_EQ(face.size(), 3u);
            triangles.push_back({written.points.at(size_t(face[0])), written.points.at(size_t(face[1])),
                                 written.points.at(size_t(face[2]))});
        }
        faceCounts.push_back(triangles.size());
        EXPECT_EQ(written.announcedFaces, static_cast<int>(written.faces.size())) << paths.back();
        coverage = MeasureCoverage(polygon, triangles);
        EXPECT_NEAR(coverage.triangleArea, coverage.polygonArea, 1e-9 * coverage.polygonArea);
        EXPECT_EQ(coverage.outside, 0);
        // Every face turns as the polygon does.
        EXPECT_EQ(coverage.along, static_cast<int>(triangles.size()));
        EXPECT_EQ(coverage.against, 0);
    }

    if (!vyk_dxf_test::HasEzdxf())
        GTEST_SKIP() << "ezdxf is missing";
    const std::string script = mFolder.WriteFile(
        "peer.py", "import sys, ezdxf\n"
                   "for path in sys.argv[1:]:\n"
                   "    faces, most, area, turn = 0, 0, 0.0, ezdxf.math.Vec3()\n"
                   "    for e in ezdxf.readfile(path).modelspace():\n"
                   "        if e.dxftype() != 'POLYLINE': continue\n"
                   "        vs = [v.dxf.location for v in e.vertices if v.is_poly_face_mesh_vertex]\n"
                   "        for f in (v for v in e.vertices if v.is_face_record):\n"
                   "            i = [abs(f.dxf.get(k, 0)) for k in ('vtx0', 'vtx1', 'vtx2', 'vtx3')]\n"
                   "            i = [k for k in i if k]\n"
                   "            faces, most = faces + 1, max(most, len(i))\n"
                   "            a, b, c = (vs[k - 1] for k in i[:3])\n"
                   "            area += 0.5 * (b - a).cross(c - a).magnitude\n"
                   "            turn += 0.5 * (b - a).cross(c - a)\n"
                   "    print(faces, most, '%.17g %.17g %.17g %.17g' % (area, turn.x, turn.y, turn.z))\n");
    std::string out;
    ASSERT_TRUE(
        vyk_dxf_test::RunCommand("/usr/bin/python3 '" + script + "' '" + paths[0] + "' '" + paths[1] + "'", out));
    // The polygon's area vector (half its Newell vector), in drawing axes:
    // the faces' own sum to it when each turns as the polygon does.
    double areaVector[3] = {0.0, 0.0, 0.0};
    for (size_t i = 0; i < polygon.size(); ++i) {
        const VykVector4& a = polygon[i];
        const VykVector4& b = polygon[(i + 1) % polygon.size()];
        areaVector[0] += 0.5 * (a[1] - b[1]) * (a[2] + b[2]);
        areaVector[1] += 0.5 * (a[2] - b[2]) * (a[0] + b[0]);
        areaVector[2] += 0.5 * (a[0] - b[0]) * (a[1] + b[1]);
    }
    const auto drawingVector = vyk_dxf_test::DrawingPoint(VykVector4(areaVector[0], areaVector[1], areaVector[2], 0.0));
    std::istringstream text(out);
    for (size_t drawing = 0; drawing < paths.size(); ++drawing) {
        int faces = 0, most = 0;
        double area = 0.0;
        double turn[3] = {0.0, 0.0, 0.0};
        text >> faces >> most >> area >> turn[0] >> turn[1] >> turn[2];
        EXPECT_EQ(faces, static_cast<int>(faceCounts[drawing])) << paths[drawing];
        EXPECT_EQ(most, 3) << paths[drawing];
        EXPECT_NEAR(area, coverage.polygonArea, 1e-9 * coverage.polygonArea) << paths[drawing];
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(turn[k], drawingVector[size_t(k)], 1e-9 * coverage.polygonArea) << paths[drawing];
    }
}

} // namespace vyk_dxf_concave_test
