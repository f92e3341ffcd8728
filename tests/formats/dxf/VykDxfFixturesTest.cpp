// Real drawings against the figures of an independent DXF reader (ezdxf).
#include "tests/formats/dxf/VykDxfTestSupport.h"

#include "vyksdk/scene/materials/VykSurfaceLambert.h"

#include <cstdio>
#include <set>
#include <sstream>

namespace vyk_dxf_test {

// Points rounded to 1e-4 as text, which the fixtures' six decimals keep apart.
std::string RoundedPoint(double x, double y, double z)
{
    char text[128];
    // Adding 0.0 turns an exact negative zero into a plain one, but a tiny negative such as
    // -0.00001 still prints as "-0.0000", so the sign is also stripped from the text below.
    std::snprintf(text, sizeof(text), "%.4f %.4f %.4f", x + 0.0, y + 0.0, z + 0.0);
    std::string s(text);
    // "-0.0000" and "0.0000" are one point.
    for (size_t at = s.find("-0.0000"); at != std::string::npos; at = s.find("-0.0000", at + 1))
        if (at + 7 == s.size() || s[at + 7] == ' ')
            s.erase(at, 1);
    return s;
}

// The peer's face count (3DFACEs plus polyface face records), vertex count
// (polyface vertices) and the distinct points of both.
struct PeerFigures
{
    int faces = 0;
    int vertices = 0;
    // A set of rounded texts, so corners shared by several faces count once and the order of
    // reading does not matter.
    std::set<std::string> points;
};

// Writes the script to scriptPath, runs it on the drawing and parses what it prints. False means
// the script could not be written or the command failed. Points are added to those already in
// figures, so pass a fresh one.
bool ReadWithPeer(const std::string& path, const std::string& scriptPath, PeerFigures& figures)
{
    // The first line printed holds the two counts and every later line one point. A 3DFACE gives
    // all four of its corners, and a repeated corner of a triangle disappears in the set.
    const std::string script =
        "import sys, ezdxf\n"
        "doc = ezdxf.readfile(sys.argv[1])\n"
        "faces = verts = 0\n"
        "pts = []\n"
        "for e in doc.modelspace():\n"
        "    if e.dxftype() == '3DFACE':\n"
        "        faces += 1\n"
        "        pts += [e.dxf.vtx0, e.dxf.vtx1, e.dxf.vtx2, e.dxf.vtx3]\n"
        "    elif e.dxftype() == 'POLYLINE' and e.is_poly_face_mesh:\n"
        "        for v in e.vertices:\n"
        "            if v.is_face_record: faces += 1\n"
        "            elif v.is_poly_face_mesh_vertex:\n"
        "                verts += 1\n"
        "                pts.append(v.dxf.location)\n"
        "print(faces, verts)\n"
        "for p in pts: print(p[0], p[1], p[2])\n";
    {
        FILE* f = std::fopen(scriptPath.c_str(), "w");
        if (!f)
            return false;
        std::fputs(script.c_str(), f);
        // Closing flushes the text to disk, which must happen before the interpreter opens the
        // script.
        std::fclose(f);
    }
    std::string out;
    if (!RunCommand("/usr/bin/python3 '" + scriptPath + "' '" + path + "' 2>/dev/null", out))
        return false;
    std::istringstream in(out);
    in >> figures.faces >> figures.vertices;
    double x, y, z;
    while (in >> x >> y >> z)
        figures.points.insert(RoundedPoint(x, y, z));
    return true;
}

// The node's points in the world, in drawing axes.
std::set<std::string> GlobalPoints(VykNode* node)
{
    std::set<std::string> points;
    VykMesh* mesh = node ? node->GetMesh() : nullptr;
    // A missing node or one without a mesh gives an empty set.
    if (!mesh)
        return points;
    const VykAffineMatrix global = node->EvaluateGlobalTransform();
    for (int i = 0; i < mesh->GetControlPointsCount(); ++i) {
        // The peer reports points Z-up, so the scene's (1, 2, 0) has to become (1, 0, 2) before
        // the texts can match.
        const auto p = DrawingPoint(global.MultT(mesh->GetControlPoints()[i]));
        points.insert(RoundedPoint(p[0], p[1], p[2]));
    }
    return points;
}

int CountTriangles(VykMesh* mesh)
{
    int n = 0;
    for (int i = 0; i < mesh->GetPolygonCount(); ++i)
        n += mesh->GetPolygonSize(i) == 3 ? 1 : 0;
    return n;
}

TEST_F(VykDxfTest, LightwaveEggByLayerKeepsEveryFaceAndEqualsThePeersPoints)
{
    const std::string path = kDxfData + "PinkEggFromLW.dxf";
    // Of the 288 faces 48 are triangles and 240 have four corners, so without welding there are 48
    // * 3 + 240 * 4 = 1104 points. Welding leaves the 266 distinct ones.
    for (const auto& [weld, points] : {std::pair{true, 266}, std::pair{false, 1104}}) {
        Reset();
        SetWeld(weld);
        ASSERT_TRUE(Import(path)) << mStatus.GetErrorString();
        ASSERT_EQ(Root()->GetChildCount(), 1);
        VykNode* node = Node("0");
        ASSERT_NE(node, nullptr);
        VykMesh* mesh = node->GetMesh();
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetPolygonCount(), 288);
        EXPECT_EQ(CountTriangles(mesh), 48);
        EXPECT_EQ(mesh->GetControlPointsCount(), points);
        // The peer's points are the distinct corners: welded points equal them.
        PeerFigures peer;
        // The conditions run from left to right, so the peer is started only in the welded pass
        // and once ezdxf is found.
        if (weld && VykOracleFound(HasEzdxf(), "ezdxf") && ReadWithPeer(path, mFolder.PathOf("peer.py"), peer)) {
            EXPECT_EQ(peer.faces, 288);
            EXPECT_EQ(GlobalPoints(node), peer.points);
        }
    }
}

TEST_F(VykDxfTest, LightwaveEggByEntityGivesOneNodePerFace)
{
    SetDerivation(1);
    ASSERT_TRUE(Import(kDxfData + "PinkEggFromLW.dxf"));
    ASSERT_EQ(Root()->GetChildCount(), 288);
    EXPECT_STREQ(Root()->GetChild(0)->GetName(), "3DFACE");
    // The first node keeps the bare name and later ones add their index, so the last of 288 ends
    // in 287.
    EXPECT_STREQ(Root()->GetChild(1)->GetName(), "3DFACE1");
    EXPECT_STREQ(Root()->GetChild(287)->GetName(), "3DFACE287");
    int triangles = 0;
    // Each node holds a single face here, so three control points mean a triangle. The total
    // agrees with the 48 triangles of the import by layer.
    for (int i = 0; i < 288; ++i)
        triangles += Root()->GetChild(i)->GetMesh()->GetControlPointsCount() == 3 ? 1 : 0;
    EXPECT_EQ(triangles, 48);
}

TEST_F(VykDxfTest, NewerPolyfaceDrawingWithHandlesReadsEveryVertexAndFaceRecord)
{
    const std::string path = kDxfData + "issue_2229.dxf";
    ASSERT_TRUE(Import(path)) << mStatus.GetErrorString();
    VykNode* node = Node("0");
    ASSERT_NE(node, nullptr);
    VykMesh* mesh = node->GetMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetControlPointsCount(), 768);
    EXPECT_EQ(mesh->GetPolygonCount(), 1290);
    ASSERT_EQ(node->GetMaterialCount(), 2);
    // The set makes the order of the materials irrelevant, while two equal colors would collapse
    // into one entry and fail the comparison.
    std::set<std::vector<double>> colors;
    for (int i = 0; i < 2; ++i) {
        VykDouble3 c;
        static_cast<VykSurfaceLambert*>(node->GetMaterial(i))->DiffuseColor.Get(c);
        colors.insert({c[0], c[1], c[2]});
    }
    // The doubles are compared exactly, so the gray must arrive as 0.33 itself and not as a value
    // rounded through single precision.
    EXPECT_EQ(colors, (std::set<std::vector<double>>{{1, 1, 1}, {0.33, 0.33, 0.33}}));
    PeerFigures peer;
    if (VykOracleFound(HasEzdxf(), "ezdxf") && ReadWithPeer(path, mFolder.PathOf("peer.py"), peer)) {
        EXPECT_EQ(peer.faces, 1290);
        EXPECT_EQ(peer.vertices, 768);
        EXPECT_EQ(GlobalPoints(node), peer.points);
    }
}

} // namespace vyk_dxf_test
