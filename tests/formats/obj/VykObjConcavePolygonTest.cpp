// A concave polygon (a ring cut open by a slit, 66 corners) read from OBJ and
// written back: its triangles cover it exactly, by our reading of the written
// file and by an independent OBJ reader's.
#include "tests/formats/obj/VykObjTestSupport.h"
#include "tests/formats/obj/VykPolygonCoverage.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace vyk_obj_concave_test {

using namespace vyk_polygon_coverage;

// The points of an OBJ file's "v" lines and the point numbers of its "f" lines.
struct ObjFaces {
    std::vector<VykVector4> points;
    std::vector<std::vector<int>> faces;
};

// Keeps the lines whose first word is "v" or "f" and passes over the rest. Point numbers come back
// counted from zero, so they index the points directly. Relative (negative) numbers are not
// resolved: -1 would become -2 and make the callers' at() throw. A file that cannot be opened
// gives empty lists, which the callers' checks then catch.
ObjFaces ReadFaces(const std::string& path)
{
    ObjFaces read;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        if (keyword == "v") {
            double x = 0.0, y = 0.0, z = 0.0;
            words >> x >> y >> z;
            // The first three numbers are taken and the weight is set to 1, whatever else the line
            // holds.
            read.points.emplace_back(x, y, z, 1.0);
        } else if (keyword == "f") {
            std::vector<int> face;
            // std::stoi stops at the first character that is not a digit, so a corner "5/2/1"
            // reads as 5 and is stored as 4. A corner that does not begin with a number throws.
            for (std::string corner; words >> corner;)
                face.push_back(std::stoi(corner) - 1);
            read.faces.push_back(face);
        }
    }
    return read;
}

class VykObjConcavePolygonTest : public vyk_obj_test::VykObjTest
{
};

TEST_F(VykObjConcavePolygonTest, ARingWithASlitIsWrittenAsTrianglesCoveringItExactly)
{
    const std::string fixture = vyk_obj_test::kObjData + "concave_polygon.obj";
    const ObjFaces source = ReadFaces(fixture);
    // Both checks come before faces[0] is used and make sure the fixture is the one polygon meant
    // here.
    ASSERT_EQ(source.faces.size(), 1u);
    ASSERT_EQ(source.faces[0].size(), 66u);
    std::vector<VykVector4> polygon;
    // The outline is taken corner by corner, not point by point: the face has 66 corners, and
    // points named twice must appear twice to keep the outline closed along the slit.
    for (int point : source.faces[0])
        polygon.push_back(source.points.at(size_t(point)));

    ASSERT_TRUE(Import(fixture)) << mStatus.GetErrorString();
    const std::string path = mFolder.PathOf("ring.obj");
    ASSERT_TRUE(Export(path)) << mStatus.GetErrorString();
    const ObjFaces written = ReadFaces(path);
    std::vector<Triangle> triangles;
    for (const std::vector<int>& face : written.faces) {
        // Asserted before the three corners are read; a face written with four or more corners
        // would otherwise lose its tail unnoticed.
        ASSERT_EQ(face.size(), 3u);
        triangles.push_back({written.points.at(size_t(face[0])), written.points.at(size_t(face[1])),
                             written.points.at(size_t(face[2]))});
    }
    const Coverage coverage = MeasureCoverage(polygon, triangles);
    // A fixed figure for the source outline, so that a misread fixture cannot pass by agreeing
    // with itself.
    EXPECT_NEAR(coverage.polygonArea, 0.2455, 5e-5);
    // Equal areas alone prove too little, since a triangle laid across the hole could make up for
    // a gap elsewhere. The two counts below are therefore checked as well.
    EXPECT_NEAR(coverage.triangleArea, coverage.polygonArea, 1e-9 * coverage.polygonArea);
    EXPECT_EQ(coverage.outside, 0);
    EXPECT_EQ(coverage.along, static_cast<int>(triangles.size()));

    bool ran = false;
    // The script reads the file with triangulation off, so it sees the faces as written. It adds
    // up half the length of the cross product of two edges for each face, and prints the success
    // flag, the face count, the largest corner count and the area. Just the first three corners of
    // a face enter the area, which is why the largest count has to be 3. "%.17g" keeps a double
    // exactly.
    const std::string script = mFolder.WriteFile(
        "peer.py", "import sys, tinyobjloader\n"
                   "r = tinyobjloader.ObjReader()\n"
                   "c = tinyobjloader.ObjReaderConfig()\nc.triangulate = False\n"
                   "ok = r.ParseFromFile(sys.argv[1], c)\n"
                   "v = [float(x) for x in r.GetAttrib().vertices]\n"
                   "faces, most, area = 0, 0, 0.0\n"
                   "for s in r.GetShapes():\n"
                   "    at = 0\n"
                   "    for n in s.mesh.num_face_vertices:\n"
                   "        p = [v[3 * s.mesh.indices[at + k].vertex_index:][:3] for k in range(3)]\n"
                   "        at += n\n"
                   "        faces, most = faces + 1, max(most, n)\n"
                   "        a = [p[1][k] - p[0][k] for k in range(3)]\n"
                   "        b = [p[2][k] - p[0][k] for k in range(3)]\n"
                   "        x = (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])\n"
                   "        area += 0.5 * (x[0] ** 2 + x[1] ** 2 + x[2] ** 2) ** 0.5\n"
                   "print(int(ok), faces, most, '%.17g' % area)\n");
    // Error output is thrown away, so the text holds what the script prints and no Python
    // messages.
    const std::string out = vyk_obj_test::RunCommand("/usr/bin/python3 " + script + " " + path + " 2>/dev/null", ran);
    if (!ran)
        GTEST_SKIP() << "the Python OBJ reader is missing";
    std::istringstream text(out);
    // The zeros stay if the output is empty or cannot be read, and then the check of ok fails.
    int ok = 0, faces = 0, most = 0;
    double area = 0.0;
    text >> ok >> faces >> most >> area;
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(faces, static_cast<int>(triangles.size()));
    EXPECT_EQ(most, 3);
    // The peer keeps coordinates in single precision.
    EXPECT_NEAR(area, coverage.polygonArea, 1e-5 * coverage.polygonArea);
}

} // namespace vyk_obj_concave_test
