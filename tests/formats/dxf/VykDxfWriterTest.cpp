// The DXF writer: its exact text for small scenes, and every written drawing
// read back by the peer (ezdxf, strict) and by our reader.
#include "tests/formats/dxf/VykDxfTestSupport.h"

#include "tests/support/VykTestLocale.h"
#include "vyksdk/formats/dxf/VykDxfWriter.h"
#include "vyksdk/io/VykOptionPaths.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykNurbsSurface.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/materials/VykSurfaceLambert.h"

#include <algorithm>
#include <sstream>

namespace vyk_dxf_test {

// Tests the DXF exporter in two ways: small scenes against their exact text, larger ones by
// reading the drawing back. The fixture builds mesh nodes and materials, exports them into its
// temp folder, and ExpectReadBack compares points, face counts and face directions gathered from
// the scene with what ezdxf and the library's own reader find. The three lists come from
// depth-first walks of the same order, so entry n of each belongs to the same mesh. This head
// stops just after TABLES opens, because a scene without meshes and one with layers differ from
// there on.
const char* const kHead = "999\nVYK Draftix (*.DXF) exporter\n"
                          "  0\nSECTION\n  2\nHEADER\n  9\n$DRFXVER\n  1\nQD1008\n"
                          "  9\n$UCSORG\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                          "  9\n$UCSXDIR\n 10\n1.0\n 20\n0.0\n 30\n0.0\n"
                          "  9\n$TILEMODE\n 70\n   1\n"
                          "  9\n$UCSYDIR\n 10\n0.0\n 20\n1.0\n 30\n0.0\n"
                          "  0\nENDSEC\n  0\nSECTION\n  2\nTABLES\n";

class VykDxfWriterTest : public VykDxfTest
{
protected:
    // Without a parent the node goes below the scene's root. Each inner list of polygons is one
    // polygon, given as indices from 0 into points, in the order that decides which way the face
    // turns.
    VykNode* AddMeshNode(const char* name, const std::vector<VykVector4>& points,
                         const std::vector<std::vector<int>>& polygons, VykNode* parent = nullptr)
    {
        VykNode* node = VykNode::Create(mScene, name);
        (parent ? parent : mScene->GetRootNode())->AddChild(node);
        VykMesh* mesh = VykMesh::Create(mScene, "");
        // The array must have its size before the loop below writes into it by index.
        mesh->InitControlPoints(static_cast<int>(points.size()));
        for (size_t i = 0; i < points.size(); ++i)
            mesh->GetControlPoints()[i] = points[i];
        for (const auto& polygon : polygons) {
            mesh->BeginPolygon();
            for (int corner : polygon)
                mesh->AddPolygon(corner);
            mesh->EndPolygon();
        }
        node->SetNodeAttribute(mesh);
        return node;
    }
    // The factor scales the colour. The order in which a test adds materials to a node matters,
    // since the writer takes its colour from the last one.
    VykSurfaceLambert* Material(const char* name, double r, double g, double b, double factor = 1.0)
    {
        VykSurfaceLambert* material = VykSurfaceLambert::Create(mScene, name);
        material->DiffuseColor.Set(VykDouble3(r, g, b));
        material->DiffuseFactor.Set(factor);
        return material;
    }
    std::string ExportText(const char* name = "out.dxf")
    {
        const std::string path = mFolder.PathOf(name);
        // A plain expectation and not an ASSERT, which cannot be used in a function that returns a
        // value. The file is read even after a failed export, so the caller's comparison runs as
        // well.
        EXPECT_TRUE(Export(path)) << mStatus.GetErrorString();
        return VykTestTempFolder::ReadFile(path);
    }

    // The world positions of every mesh node, in the writer's order.
    void WorldPoints(VykNode* node, std::vector<std::vector<VykVector4>>& out)
    {
        // A node without a mesh adds no entry but its children are still visited, so an index into
        // the result counts meshes and not nodes.
        if (VykMesh* mesh = node->GetMesh()) {
            std::vector<VykVector4> points;
            const VykAffineMatrix global = node->EvaluateGlobalTransform();
            for (int i = 0; i < mesh->GetControlPointsCount(); ++i)
                points.push_back(global.MultT(mesh->GetControlPoints()[i]));
            out.push_back(points);
        }
        for (int i = 0; i < node->GetChildCount(); ++i)
            WorldPoints(node->GetChild(i), out);
    }

    // The summed area vector (half the Newell vector) of the node's polygons
    // in world space: which way its faces turn.
    static VykVector4 WorldAreaVector(VykNode* node)
    {
        // Each edge adds its share and a reversed edge takes the same share away. The triangle
        // (0,0,0), (1,0,0), (0,1,0) gives (0, 0, 0.5), and the opposite order gives (0, 0, -0.5).
        // Edges shared by two triangles of a cut polygon cancel out, so the sum is the same before
        // and after triangulation and can be compared across the export.
        VykVector4 sum(0, 0, 0, 0);
        VykMesh* mesh = node->GetMesh();
        const VykAffineMatrix global = node->EvaluateGlobalTransform();
        // A node without a mesh skips the loop and gives the zero vector.
        for (int p = 0; mesh && p < mesh->GetPolygonCount(); ++p) {
            const int n = mesh->GetPolygonSize(p);
            for (int k = 0; k < n; ++k) {
                const VykVector4 a = global.MultT(mesh->GetControlPoints()[mesh->GetPolygonVertex(p, k)]);
                // The remainder closes the polygon: the corner after the last one is the first.
                const VykVector4 b = global.MultT(mesh->GetControlPoints()[mesh->GetPolygonVertex(p, (k + 1) % n)]);
                sum[0] += 0.5 * (a[1] - b[1]) * (a[2] + b[2]);
                sum[1] += 0.5 * (a[2] - b[2]) * (a[0] + b[0]);
                sum[2] += 0.5 * (a[0] - b[0]) * (a[1] + b[1]);
            }
        }
        return sum;
    }
    void WorldAreaVectors(VykNode* node, std::vector<VykVector4>& out)
    {
        // Must skip and visit the same nodes as WorldPoints, because the read-back check uses one
        // index for both lists.
        if (node->GetMesh())
            out.push_back(WorldAreaVector(node));
        for (int i = 0; i < node->GetChildCount(); ++i)
            WorldAreaVectors(node->GetChild(i), out);
    }

    // Exports the scene and reads the drawing with the peer and with our
    // reader (by entity): both find the scene's polylines, points (moved by
    // the shift the deformers give them; the peer in drawing axes) and faces,
    // which our reader finds turning as the scene's did.
    void ExpectReadBack(const char* name, const VykDouble3& shift = VykDouble3(0, 0, 0))
    {
        const std::string path = mFolder.PathOf(name);
        ASSERT_TRUE(Export(path)) << mStatus.GetErrorString();
        std::vector<std::vector<VykVector4>> expected;
        WorldPoints(mScene->GetRootNode(), expected);
        // Only the points are shifted, not the area vectors: around a closed polygon the effect of
        // a translation cancels out, so the turns gathered below hold for the moved mesh too.
        for (std::vector<VykVector4>& points : expected)
            for (VykVector4& p : points)
                for (int k = 0; k < 3; ++k)
                    p[k] += shift[k];
        std::vector<int> faces;
        CountFaces(mScene->GetRootNode(), faces);
        std::vector<VykVector4> turns;
        WorldAreaVectors(mScene->GetRootNode(), turns);

        // When the peer is not found, our own reader alone judges the drawing.
        if (VykOracleFound(HasEzdxf(), "ezdxf")) {
            // The script prints one line for each polyline: the number of points, the number of
            // faces, then the coordinates. It uses %r because Python's repr of a float keeps its
            // full precision, which the tolerance of 1e-6 needs.
            const std::string script = mFolder.WriteFile(
                "peer.py", "import sys, ezdxf\n"
                           "doc = ezdxf.readfile(sys.argv[1])\n"
                           "for e in doc.modelspace():\n"
                           "    if e.dxftype() != 'POLYLINE': continue\n"
                           "    vs = [v for v in e.vertices if v.is_poly_face_mesh_vertex]\n"
                           "    fs = [v for v in e.vertices if v.is_face_record]\n"
                           "    print(len(vs), len(fs), ' '.join('%r %r %r' % tuple(v.dxf.location) for v in vs))\n");
            std::string out;
            ASSERT_TRUE(RunCommand("/usr/bin/python3 '" + script + "' '" + path + "'", out)) << name;
            std::istringstream lines(out);
            size_t polyline = 0;
            for (std::string line; std::getline(lines, line); ++polyline) {
                std::istringstream in(line);
                size_t points = 0;
                int faceCount = 0;
                in >> points >> faceCount;
                // Fatal, because a drawing with more polylines than the scene has meshes would
                // index past the end of both lists.
                ASSERT_LT(polyline, expected.size()) << name;
                // Also fatal: with another number of points the reads below would run off the line
                // or compare the wrong values.
                ASSERT_EQ(points, expected[polyline].size()) << name;
                EXPECT_EQ(faceCount, faces[polyline]) << name;
                for (const VykVector4& world : expected[polyline]) {
                    // The drawing has its own axes: the scene point (0, 1, 0) is written as (0, 0,
                    // 1), as the text of the red triangle below shows.
                    const auto p = DrawingPoint(world);
                    double x, y, z;
                    in >> x >> y >> z;
                    EXPECT_NEAR(x, p[0], 1e-6);
                    EXPECT_NEAR(y, p[1], 1e-6);
                    EXPECT_NEAR(z, p[2], 1e-6);
                }
            }
            // The check inside the loop catches polylines too many, this one polylines too few.
            EXPECT_EQ(polyline, expected.size()) << name;
        }

        // Read into a second scene, so that nothing mixes with the nodes the expectations came
        // from.
        VykScene* back = VykScene::Create(mManager, "back");
        // The checks below need one child of Vyk_Root for each written mesh, in the order written,
        // which reading by entity gives.
        SetDerivation(1);
        ASSERT_TRUE(Import(path, back)) << name << ": " << mStatus.GetErrorString();
        VykNode* root = back->FindNodeByName("Vyk_Root");
        ASSERT_NE(root, nullptr);
        // The meshes come back side by side, even one that was the child of another. The scene
        // with the quad and the pentagon below it has a single node under its root, yet two
        // children are expected here.
        ASSERT_EQ(static_cast<size_t>(root->GetChildCount()), expected.size()) << name;
        for (size_t n = 0; n < expected.size(); ++n) {
            VykNode* node = root->GetChild(static_cast<int>(n));
            VykMesh* mesh = node->GetMesh();
            ASSERT_NE(mesh, nullptr);
            ASSERT_EQ(static_cast<size_t>(mesh->GetControlPointsCount()), expected[n].size());
            EXPECT_EQ(mesh->GetPolygonCount(), faces[n]);
            // Points are compared in world space, so the reader is free to split a position
            // between the node's transform and its control points.
            const VykAffineMatrix global = node->EvaluateGlobalTransform();
            for (size_t i = 0; i < expected[n].size(); ++i) {
                const VykVector4 p = global.MultT(mesh->GetControlPoints()[i]);
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(p[k], expected[n][i][k], 1e-6) << name;
            }
            // Positions and counts would also match if a face came back with its corners reversed;
            // the area vector would change its sign. Its tolerance is wider than that of the
            // points because it sums products of coordinates.
            const VykVector4 turn = WorldAreaVector(node);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(turn[k], turns[n][k], 1e-4) << name;
        }
    }
    // The faces written for each mesh: every polygon as triangles, or
    // without triangulation each of up to four corners as one face.
    void CountFaces(VykNode* node, std::vector<int>& out)
    {
        // The option counts as on when it is not set, so tests that leave it alone expect
        // triangles.
        const bool triangulate = mSettings->GetBool(kVykExportDxfTriangulate, true);
        if (VykMesh* mesh = node->GetMesh()) {
            int faces = 0;
            for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
                const int size = mesh->GetPolygonSize(p);
                // A pentagon gives 5 - 2 = 3 triangles in both modes. A quad gives 2 when
                // triangulated and 1 when not. The lower bound of 1 keeps a polygon of fewer than
                // three corners from counting as zero or less.
                faces += !triangulate && size <= 4 ? 1 : std::max(1, size - 2);
            }
            out.push_back(faces);
        }
        for (int i = 0; i < node->GetChildCount(); ++i)
            CountFaces(node->GetChild(i), out);
    }
};

// Without a mesh no line type or layer table is written: the end of the section follows the head
// directly.
TEST_F(VykDxfWriterTest, AnEmptySceneIsTheHeadAndEmptySections)
{
    EXPECT_EQ(ExportText(), std::string(kHead) + "  0\nENDSEC\n  0\nSECTION\n  2\nBLOCKS\n  0\nENDSEC\n"
                                                 "  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n");
}

TEST_F(VykDxfWriterTest, AHiddenRedTriangleIsWrittenPairByPair)
{
    VykNode* node = AddMeshNode("tri", {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}}, {{0, 1, 2}});
    // Green is added first and red last, so the colour 1 in the text shows that the last material
    // counts.
    node->AddMaterial(Material("green", 0, 1, 0));
    node->AddMaterial(Material("red", 1, 0, 0));
    // Hiding the node does not keep it out of the drawing; it makes the colour of its layer
    // negative.
    node->SetVisibility(false);
    const std::string text = ExportText();
    // The layer is named after the node. Its colour is -1: 1 for red, with the sign that turns a
    // layer off in DXF.
    const std::string tables = "  0\nTABLE\n  2\nLTYPE\n 70\n   1\n  0\nLTYPE\n  2\nCONTINUOUS\n 70\n   64\n"
                               "  3\nSolid line\n 72\n   65\n 73\n   0\n 40\n0.0\n  0\nENDTAB\n"
                               "  0\nTABLE\n  2\nLAYER\n 70\n   1\n"
                               "  0\nLAYER\n  2\ntri\n 70\n   0\n 62\n   -1\n  6\nCONTINUOUS\n  0\nENDTAB\n";
    // The polyline announces 3 points and 1 face. The points come first with flag 192, then the
    // face record with flag 128, whose corners 1, 2, 3 count from 1 where the mesh's indices count
    // from 0. The third point, (0, 1, 0) in the scene, has its 1 under code 30, since the scene's
    // Y becomes the drawing's Z.
    const std::string entities = "  0\nPOLYLINE\n  8\ntri\n 62\n   1\n 66\n   1\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                                 " 70\n   64\n 71\n   3\n 72\n   1\n"
                                 "  0\nVERTEX\n  8\ntri\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 70\n   192\n"
                                 "  0\nVERTEX\n  8\ntri\n 10\n1.0\n 20\n0.0\n 30\n0.0\n 70\n   192\n"
                                 "  0\nVERTEX\n  8\ntri\n 10\n0.0\n 20\n0.0\n 30\n1.0\n 70\n   192\n"
                                 "  0\nVERTEX\n  8\ntri\n 62\n   1\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 70\n   128\n"
                                 " 71\n   1\n 72\n   2\n 73\n   3\n  0\nSEQEND\n";
    EXPECT_EQ(text, std::string(kHead) + tables + "  0\nENDSEC\n  0\nSECTION\n  2\nBLOCKS\n  0\nENDSEC\n"
                                                  "  0\nSECTION\n  2\nENTITIES\n" + entities +
                        "  0\nENDSEC\n  0\nEOF\n");
}

TEST_F(VykDxfWriterTest, ColoursComeFromTheLastMaterialTimesItsFactor)
{
    VykNode* node = AddMeshNode("grey", {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}}, {{0, 1, 2}});
    node->AddMaterial(Material("white", 1, 1, 1, 0.5));
    const std::string text = ExportText();
    // White times 0.5 is a middle grey of 0.5 in each channel, for which the layer gets colour
    // 251. Had the factor been ignored, white would have been looked up instead.
    EXPECT_NE(text.find("  2\ngrey\n 70\n   0\n 62\n   251\n"), std::string::npos);
}

TEST_F(VykDxfWriterTest, UnwrittenNurbsSurfacesAreReportedAsEntryNine)
{
    VykNode* node = VykNode::Create(mScene, "surface");
    mScene->GetRootNode()->AddChild(node);
    node->SetNodeAttribute(VykNurbsSurface::Create(mScene, ""));
    // ExportText also expects success: a surface that cannot be written is reported, but does not
    // make the export fail.
    const std::string text = ExportText();
    EXPECT_EQ(text.find("POLYLINE"), std::string::npos);
    VykIssueEntry* entry = mManager->GetUserNotification()->GetEntry(9);
    // Fatal, because the lines below use the entry. Its one detail is the name of the node, not of
    // the surface, which has none.
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->GetDetailCount(), 1);
    EXPECT_STREQ(entry->GetDetail(0)->Buffer(), "surface");
}

TEST_F(VykDxfWriterTest, WritingWithoutAnOpenFileFails)
{
    VykStatus status;
    // The writer is used directly and not through the exporter, so that Write can be called before
    // any FileCreate.
    VykDxfWriter writer(mManager, 6, &status);
    EXPECT_FALSE(writer.Write(mScene));
    EXPECT_STREQ(status.GetErrorString(), "File not opened");
    // The folder does not exist in the test's temp folder, so the file cannot be made there.
    EXPECT_FALSE(writer.FileCreate(mFolder.PathOf("missing/folder/x.dxf").c_str()));
    EXPECT_EQ(status.GetCode(), 1);
}

TEST_F(VykDxfWriterTest, EveryWrittenDrawingReadsBackWithItsCountsAndPositions)
{
    // Meshes with materials, a quad and a pentagon below a moved parent.
    VykNode* quad = AddMeshNode("quad", {{0, 0, 0, 1}, {2, 0, 0, 1}, {2, 2, 0, 1}, {0, 2, 0, 1}}, {{0, 1, 2, 3}});
    quad->AddMaterial(Material("blue", 0, 0, 1));
    // Translation and rotation together make sure that the drawing holds world positions and not
    // the mesh's own points. The pentagon below inherits both and adds an uneven scaling of its
    // own.
    quad->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(1.5, -2.0, 3.25));
    quad->GetNodeProperties()[VykNodeProperty::LclRotation].Set(VykDouble3(10.0, 20.0, 30.0));
    VykNode* pentagon = AddMeshNode(
        "pentagon", {{0, 0, 0, 1}, {1, 0, 0, 1}, {1.3, 1, 0, 1}, {0.5, 1.6, 0, 1}, {-0.3, 1, 0, 1}}, {{0, 1, 2, 3, 4}},
        quad);
    pentagon->AddMaterial(Material("orange", 0.8, 0.4, 0.0));
    pentagon->GetNodeProperties()[VykNodeProperty::LclScaling].Set(VykDouble3(2.0, 1.0, 0.5));
    {
        SCOPED_TRACE("meshes");
        // While this object lives the decimal sign is a comma. The numbers must still be written
        // with a point, or 1.5 could not be read back by the peer.
        VykDecimalCommaLocale comma;
        ExpectReadBack("meshes.dxf");
    }
    // Triangles are cut on the side: the scene keeps its pentagon.
    EXPECT_EQ(pentagon->GetMesh()->GetPolygonCount(), 1);

    // A skinned triangle, baked with its bone's static placement.
    Reset();
    VykNode* skinned = AddMeshNode("skinned", {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}}, {{0, 1, 2}});
    VykNode* bone = VykNode::Create(mScene, "bone");
    mScene->GetRootNode()->AddChild(bone);
    bone->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(5.0, 0.0, 0.0));
    VykSkin* skin = VykSkin::Create(mScene, "skin");
    VykCluster* cluster = VykCluster::Create(mScene, "cluster");
    cluster->SetLink(bone);
    cluster->SetLinkMode(0);
    for (int i = 0; i < 3; ++i)
        cluster->AddControlPointIndex(i, 1.0);
    VykAffineMatrix identity;
    identity.SetIdentity();
    // With both bind matrices at identity the bone's whole placement acts on the points. Each has
    // weight 1, so (1, 0, 0) is written as (6, 0, 0).
    cluster->SetTransformMatrix(identity);
    cluster->SetTransformLinkMatrix(identity);
    skin->AddCluster(cluster);
    skinned->GetMesh()->AddDeformer(skin);
    {
        SCOPED_TRACE("skin");
        // The expected points come from the control points, which know nothing of the skin, so the
        // bone's offset is passed as the shift.
        ExpectReadBack("skin.dxf", VykDouble3(5, 0, 0));
    }
    // Baked on the side: the scene's points stay where they were.
    EXPECT_EQ(skinned->GetMesh()->GetControlPoints()[0], VykVector4(1, 0, 0, 1));

    Reset();
    {
        SCOPED_TRACE("empty");
        const std::string path = mFolder.PathOf("empty.dxf");
        // An empty drawing has no polyline to compare, so it is enough that both readers accept
        // it.
        ASSERT_TRUE(Export(path));
        std::string out;
        if (VykOracleFound(HasEzdxf(), "ezdxf")) {
            EXPECT_TRUE(RunCommand("/usr/bin/python3 -c 'import sys, ezdxf; ezdxf.readfile(sys.argv[1])' '" + path + "'",
                                   out));
        }
        EXPECT_TRUE(Import(path));
    }
}

// A triangle, a quad and a pentagon, triangulated or not: read back, a face
// keeps up to four corners, and a polygon of more is cut into triangles,
// which the issue log names once.
TEST_F(VykDxfWriterTest, TriangulateOffKeepsFacesOfUpToFourCorners)
{
    struct Case
    {
        bool triangulate;
        std::vector<int> sizes; // the polygon sizes read back, in order
        // Whether the issue log must say that a polygon of the mesh was cut.
        bool notice;
    };
    // The mesh has polygons of 3, 4 and 5 corners. Triangulated they give 1 + 2 + 3 = 6 triangles.
    // Left as they are, the triangle and the quad stay whole and the pentagon still becomes 3
    // triangles, five faces in all.
    const Case cases[] = {
        {true, {3, 3, 3, 3, 3, 3}, false},
        {false, {3, 4, 3, 3, 3}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.triangulate ? "triangulated" : "as they are");
        // Each case needs a scene holding nothing but its own mesh, since the read-back below
        // expects exactly one child.
        Reset();
        mSettings->SetBool(kVykExportDxfTriangulate, c.triangulate);
        // The triangle and the quad share points 0 to 3; the pentagon has points 4 to 8 to itself.
        VykNode* shapes = AddMeshNode("shapes",
                                      {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}, {3, 0, 0, 1},
                                       {4, 0, 0, 1}, {4.3, 1, 0, 1}, {3.5, 1.6, 0, 1}, {2.7, 1, 0, 1}},
                                      {{0, 1, 3}, {0, 1, 2, 3}, {4, 5, 6, 7, 8}});
        shapes->GetNodeProperties()[VykNodeProperty::LclRotation].Set(VykDouble3(10.0, 20.0, 30.0));
        ExpectReadBack(c.triangulate ? "triangles.dxf" : "faces.dxf");
        // The scene keeps its polygons.
        EXPECT_EQ(shapes->GetMesh()->GetPolygonCount(), 3);

        // ExpectReadBack compares the number of faces but not their sizes, so the drawing is read
        // once more to list these.
        VykScene* back = VykScene::Create(mManager, "sizes");
        ASSERT_TRUE(Import(mFolder.PathOf(c.triangulate ? "triangles.dxf" : "faces.dxf"), back));
        VykNode* root = back->FindNodeByName("Vyk_Root");
        ASSERT_TRUE(root && root->GetChildCount() == 1 && root->GetChild(0)->GetMesh());
        VykNode* read = root->GetChild(0);
        std::vector<int> sizes;
        for (int p = 0; p < read->GetMesh()->GetPolygonCount(); ++p)
            sizes.push_back(read->GetMesh()->GetPolygonSize(p));
        EXPECT_EQ(sizes, c.sizes);

        std::string details;
        // When nothing was logged the entry may be null. The loop then does not run and details
        // stays empty, which a case without a notice accepts.
        VykIssueEntry* entry = mManager->GetUserNotification()->GetEntry(VykIssueLog::eConversionLimit);
        for (int i = 0; entry && i < entry->GetDetailCount(); ++i)
            details += std::string(entry->GetDetail(i)->Buffer()) + "\n";
        EXPECT_EQ(details.find("written as triangles in the meshes of shapes") != std::string::npos, c.notice)
            << details;
    }
}

} // namespace vyk_dxf_test
