// Geometry: sources by kind, elements by control point in "vertices",
// running offsets, one primitive per material, and the round trip through
// the reader of points, normals, UVs and colours per corner in every mapping
// and reference mode; NURBS surfaces written as triangle meshes.
#include "VykColladaWriterTestSupport.h"

#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"
#include "vyksdk/scene/geometry/VykNurbs.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/materials/VykSurfaceLambert.h"

#include <type_traits>

namespace vyk_collada_writer_geometry_test {

using namespace vyk_collada_test;

// Two quads side by side (six points); with triangles, four triangles.
VykMesh* TwoQuads(VykScene* scene, VykNode* node)
{
    VykMesh* mesh = VykMesh::Create(scene, "TwoQuads");
    mesh->InitControlPoints(6);
    // The points form a grid of three columns and two rows: i % 3 is the column and i / 3 the row,
    // so point 4 lies at (1, 1, 1).
    for (int i = 0; i < 6; ++i)
        mesh->SetControlPointAt(VykVector4(i % 3, i / 3, 0.25 * i, 1.0), i);
    // The quads share the edge from point 1 to point 4, which gives eight corners on six points.
    // Values per corner and values per point therefore differ in number.
    for (const auto& quad : {std::vector<int>{0, 1, 4, 3}, std::vector<int>{1, 2, 5, 4}}) {
        mesh->BeginPolygon();
        for (int corner : quad)
            mesh->AddPolygon(corner);
        mesh->EndPolygon();
    }
    // The tests take GetLayer(0) from this mesh to attach normals, UVs and materials, so the layer
    // has to exist before they do.
    mesh->CreateLayer();
    node->SetNodeAttribute(mesh);
    return mesh;
}

// Fills a layer element of any kind: the values go into the direct array and the index, if given,
// into the index array. Nothing checks that the counts suit the mapping, so the caller has to
// match them, and still has to set the element on a layer.
template <typename Element, typename Value>
Element* AddElement(VykMesh* mesh, VykMappingMode mapping, VykReferenceMode reference, const std::vector<Value>& values,
                    const std::vector<int>& index = {})
{
    Element* element = Element::Create(mesh, "");
    element->SetMappingMode(mapping);
    element->SetReferenceMode(reference);
    for (const Value& value : values)
        element->GetDirectArray().Add(value);
    for (int entry : index)
        element->GetIndexArray().Add(entry);
    return element;
}

// The value of a corner under the element's mapping and reference modes, as
// four doubles; (-9, -9, -9, -9) without one.
template <typename T>
VykVector4 CornerValue(VykMesh* mesh, const VykLayerElementTemplate<T>* element, int polygon, int position)
{
    // None of the test values is -9, so an element lost on the way shows up as a difference in the
    // comparison.
    VykVector4 value(-9, -9, -9, -9);
    if (!element)
        return value;
    // The corner's number counted over the whole mesh: position 2 of the second quad is 4 + 2 = 6.
    const int pv = mesh->GetPolygonVertexIndex(polygon) + position;
    const VykMappingMode mapping = element->GetMappingMode();
    // The mapping mode chooses what the entry counts: control points, corners or polygons. What
    // remains is taken as "all same", where entry 0 serves every corner.
    int entry = mapping == eVykByControlPoint    ? mesh->GetPolygonVertex(polygon, position)
                : mapping == eVykByPolygonVertex ? pv
                : mapping == eVykByPolygon       ? polygon
                                                 : 0;
    // For an indexed element the entry is only a place in the index array, and the number found
    // there is the place in the direct array.
    if (element->IsIndexed())
        entry = element->GetIndexArray().GetAt(entry);
    const T item = element->GetDirectArray().GetAt(entry);
    // The test has to be made at compile time, because T is a different type for each kind of
    // element and the branch not taken is then not instantiated. UVs are padded with two zeros.
    if constexpr (std::is_same_v<T, VykVector2>)
        value = VykVector4(item.X(), item.Y(), 0.0, 0.0);
    else
        value = VykVector4(item[0], item[1], item[2], item[3]);
    return value;
}

// Every corner's position, normal, UV and colour, in corner order.
std::vector<VykVector4> Corners(VykMesh* mesh)
{
    // Four values are added for each corner, and the round trip test relies on that order when it
    // uses i % 4 to tell the kinds apart. Looking values up by corner makes two meshes comparable
    // even if their mapping modes or index arrays differ. The mesh must have a layer 0.
    std::vector<VykVector4> values;
    const VykLayer* layer = mesh->GetLayer(0);
    for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
        for (int c = 0; c < mesh->GetPolygonSize(p); ++c) {
            values.push_back(mesh->GetControlPointAt(mesh->GetPolygonVertex(p, c)));
            values.push_back(CornerValue(mesh, layer->GetNormals(), p, c));
            values.push_back(CornerValue(mesh, layer->GetUVs(eVykTextureDiffuse), p, c));
            values.push_back(CornerValue(mesh, layer->GetVertexColors(), p, c));
        }
    }
    return values;
}

// Null stands for a failed open or read, for a missing "Shape" node and for a node without a mesh.
// The scene is handed out through back in each of these cases.
VykMesh* ImportedMesh(VykManager* manager, const std::string& path, VykScene** back)
{
    *back = VykScene::Create(manager, "back");
    VykColladaReader reader(manager, 0);
    if (!reader.FileOpen(path.c_str()) || !reader.Read(*back))
        return nullptr;
    VykNode* node = (*back)->GetRootNode()->FindChild("Shape");
    return node ? node->GetMesh() : nullptr;
}

// Each kind of element has its own mapping mode, while one reference mode serves all three.
struct ModeCase
{
    const char* name;
    VykMappingMode normals, uvs, colors;
    VykReferenceMode reference;
};

TEST_F(ColladaWriterTest, CornersComeBackInEveryMappingAndReferenceMode)
{
    // In "mixed" the three kinds use different mappings at once, so one corner needs a different
    // entry for each of them.
    const std::vector<ModeCase> cases = {
        {"byPolygonVertexDirect", eVykByPolygonVertex, eVykByPolygonVertex, eVykByPolygonVertex, eVykDirect},
        {"byPolygonVertexIndexed", eVykByPolygonVertex, eVykByPolygonVertex, eVykByPolygonVertex, eVykIndexToDirect},
        {"byControlPointDirect", eVykByControlPoint, eVykByControlPoint, eVykByControlPoint, eVykDirect},
        {"byControlPointIndexed", eVykByControlPoint, eVykByControlPoint, eVykByControlPoint, eVykIndexToDirect},
        {"byPolygon", eVykByPolygon, eVykByPolygon, eVykByPolygon, eVykIndexToDirect},
        {"allSame", eVykAllSame, eVykAllSame, eVykAllSame, eVykDirect},
        {"mixed", eVykByControlPoint, eVykByPolygonVertex, eVykByPolygon, eVykIndexToDirect},
    };
    std::vector<std::string> paths;
    for (const ModeCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case starts from a new fixture state. This has to come before SetOption and
        // AddNode, which act on that state, and it keeps SetUp and TearDown in pairs with the
        // calls GoogleTest makes around the test.
        TearDown();
        SetUp();
        SetOption("Triangulate", false);
        VykNode* node = AddNode("Shape");
        VykMesh* mesh = TwoQuads(mScene, node);
        // The number of entries each mapping needs for the two quads: 8 corners, 6 points, 2
        // polygons or a single one.
        const auto count = [&](VykMappingMode mapping) {
            return mapping == eVykByPolygonVertex ? 8 : mapping == eVykByControlPoint ? 6 : mapping == eVykByPolygon ? 2 : 1;
        };
        // The index is out of order on purpose: with 7 values and 8 corners it reads 1 6 4 2 0 5 3
        // 1, which also uses value 1 twice. In direct mode it stays empty.
        const auto index = [&](VykMappingMode mapping, int values) {
            std::vector<int> entries;
            for (int i = 0; test.reference != eVykDirect && i < count(mapping); ++i)
                entries.push_back((i * 5 + 1) % values);
            return entries;
        };
        std::vector<VykVector4> normals;
        std::vector<VykVector2> uvs;
        std::vector<VykColor> colors;
        // The eight values of each kind differ from one another, so a mixed-up index is noticed.
        // The normals are not of unit length, so normalising them on the way would fail the
        // comparison too.
        for (int i = 0; i < 8; ++i) {
            normals.push_back(VykVector4(0.1 * i, 1.0 - 0.1 * i, 0.5, 0.0));
            uvs.push_back(VykVector2(0.125 * i, 1.0 - 0.0625 * i));
            colors.push_back(VykColor(0.1 * i, 0.2, 1.0 - 0.1 * i, 1.0));
        }
        // The list is taken by value, so the full one stays as it was. Direct mode needs exactly
        // one value per entry of the mapping; indexed mode gets 7, the same number that bounds the
        // index entries.
        const auto sized = [&](auto values, VykMappingMode mapping) {
            values.resize(test.reference == eVykDirect ? static_cast<size_t>(count(mapping)) : 7);
            return values;
        };
        VykLayer* layer = mesh->GetLayer(0);
        layer->SetNormals(AddElement<VykLayerElementNormal>(mesh, test.normals, test.reference,
                                                            sized(normals, test.normals), index(test.normals, 7)));
        layer->SetUVs(AddElement<VykLayerElementUV>(mesh, test.uvs, test.reference, sized(uvs, test.uvs),
                                                    index(test.uvs, 7)),
                      eVykTextureDiffuse);
        layer->SetVertexColors(AddElement<VykLayerElementVertexColor>(mesh, test.colors, test.reference,
                                                                      sized(colors, test.colors), index(test.colors, 7)));
        // Taken before the export, so that a change made to the mesh while writing could not end
        // up on both sides of the comparison.
        const std::vector<VykVector4> before = Corners(mesh);
        const std::string path = Export(std::string(test.name) + ".dae");
        paths.push_back(path);
        VykScene* back = nullptr;
        VykMesh* imported = ImportedMesh(mManager, path, &back);
        ASSERT_NE(imported, nullptr);
        // With triangulation off the quads must stay quads, otherwise the corners would not line
        // up one to one.
        ASSERT_EQ(imported->GetPolygonCount(), 2);
        const std::vector<VykVector4> after = Corners(imported);
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i) {
            // By i % 4, a UV (2) has two components to compare, a colour (3) has four, and a
            // position or normal has three. The fourth component of points and normals is not
            // compared.
            const int components = i % 4 == 2 ? 2 : i % 4 == 3 ? 4 : 3;
            for (int k = 0; k < components; ++k)
                EXPECT_NEAR(after[i][k], before[i][k], 1e-6) << "corner value " << i << " component " << k;
        }
    }
    ExpectPeersAccept(paths);
}

TEST_F(ColladaWriterTest, WritesOnePrimitivePerMaterialWithRunningOffsets)
{
    SetOption("Triangulate", false);
    VykNode* node = AddNode("Shape");
    VykMesh* mesh = TwoQuads(mScene, node);
    // A third polygon, a triangle, with material 0 again.
    mesh->BeginPolygon();
    // The triangle's corners are numbers 8 to 10 of the mesh, after the four corners of each quad.
    for (int corner : {0, 1, 4})
        mesh->AddPolygon(corner);
    mesh->EndPolygon();
    VykLayer* layer = mesh->GetLayer(0);
    VykLayerElementMaterial* materials = VykLayerElementMaterial::Create(mesh, "");
    materials->SetMappingMode(eVykByPolygon);
    materials->SetReferenceMode(eVykIndexToDirect);
    // Polygons 0 and 2 use the first material added to the node, Stone, and polygon 1 uses the
    // second, Moss. The polygons of one material are thus not neighbours in the mesh.
    for (int entry : {0, 1, 0})
        materials->GetIndexArray().Add(entry);
    layer->SetMaterials(materials);
    node->AddMaterial(VykSurfaceLambert::Create(mScene, "Stone"));
    node->AddMaterial(VykSurfaceLambert::Create(mScene, "Moss"));
    std::vector<VykVector4> normals(10, VykVector4(0, 0, 1, 0));
    layer->SetNormals(AddElement<VykLayerElementNormal>(mesh, eVykByPolygonVertex, eVykDirect, normals));
    layer->SetUVs(AddElement<VykLayerElementUV>(mesh, eVykByPolygonVertex, eVykIndexToDirect,
                                                std::vector<VykVector2>{VykVector2(0, 0), VykVector2(1, 1)},
                                                {0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 0}),
                  eVykTextureDiffuse);
    const std::string path = Export("materials.dae");
    const std::string text = ReadText(path);
    // Each corner is written as three numbers, in the order of the offsets: "4 2 1" is point 4,
    // normal 2, UV 1. In the second polygon the normal index starts at 8, not 4, because the Moss
    // quad between the two takes corners 4 to 7. The vcount of 4 and 3 tells where one polygon
    // ends and the next begins.
    EXPECT_NE(text.find("<polylist count=\"2\" material=\"Stone\">\n"
                        "          <input semantic=\"VERTEX\" offset=\"0\" source=\"#Shape-VERTEX\"/>\n"
                        "          <input semantic=\"NORMAL\" offset=\"1\" source=\"#Shape-Normal0\"/>\n"
                        "          <input semantic=\"TEXCOORD\" offset=\"2\" set=\"0\" source=\"#Shape-UV0\"/>\n"
                        "          <vcount>4 3 </vcount>\n"
                        "          <p> 0 0 0 1 1 1 4 2 1 3 3 0 0 8 0 1 9 1 4 10 0</p>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<polylist count=\"1\" material=\"Moss\">"), std::string::npos);
    EXPECT_NE(text.find("<instance_material symbol=\"Stone\" target=\"#Stone\"/>"), std::string::npos);
    ExpectPeersAccept(path);

    // Triangulated, the same node gives triangles only.
    TearDown();
    // The new state drops the earlier node, mesh and materials, so the second document holds only
    // the two quads added below. They give two triangles each, four in all.
    SetUp();
    SetOption("Triangulate", true);
    TwoQuads(mScene, AddNode("Shape"));
    const std::string triangles = ReadText(Export("triangles.dae"));
    EXPECT_NE(triangles.find("<triangles count=\"4\">"), std::string::npos) << triangles;
    EXPECT_EQ(triangles.find("<polylist"), std::string::npos);
}

TEST_F(ColladaWriterTest, TriangulatesThousandsOfConcavePolygonsInOneMesh)
{
    // Arrow heads of five corners side by side: each is cut by the
    // triangulator, whose scratch serves polygon after polygon.
    constexpr int kArrows = 3000;
    SetOption("Triangulate", true);
    VykNode* node = AddNode("Arrows");
    VykMesh* mesh = VykMesh::Create(mScene, "Arrows");
    mesh->InitControlPoints(5 * kArrows);
    // The outline turns inward at (1, 0.5) and at (0.9, 1.2), so a plain fan from the first corner
    // would reach outside it. An arrow is 2 wide and they start 3 apart, so neighbours do not
    // touch.
    const double shape[5][2] = {{0, 0}, {1, 0.5}, {2, 0}, {1, 2}, {0.9, 1.2}};
    for (int a = 0; a < kArrows; ++a) {
        mesh->BeginPolygon();
        for (int c = 0; c < 5; ++c) {
            // Each arrow has five points of its own, numbered 5 * a to 5 * a + 4, and none is
            // shared with the next arrow.
            mesh->SetControlPointAt(VykVector4(3.0 * a + shape[c][0], shape[c][1], 0.0, 1.0), 5 * a + c);
            mesh->AddPolygon(5 * a + c);
        }
        mesh->EndPolygon();
    }
    mesh->CreateLayer();
    node->SetNodeAttribute(mesh);
    const std::string path = Export("arrows.dae");
    const std::string text = ReadText(path);
    // A polygon of five corners is cut into three triangles, so 3000 arrows give 9000.
    EXPECT_NE(text.find("<triangles count=\"9000\">"), std::string::npos);
    EXPECT_EQ(text.find("<polylist"), std::string::npos);
    ExpectPeersAccept(path);
}

TEST_F(ColladaWriterTest, NurbsSurfacesAreWrittenAsTriangleMeshes)
{
    // An open cubic surface of 5 x 4 points with varied weights.
    VykNode* node = AddNode("Hull");
    VykNurbs* nurbs = VykNurbs::Create(mScene, "HullSurface");
    nurbs->SetOrder(4, 4);
    nurbs->InitControlPoints(5, eVykNurbsOpen, 4, eVykNurbsOpen);
    nurbs->SetStep(2, 2);
    // A knot vector has as many entries as points plus order: 5 + 4 = 9 in u and 4 + 4 = 8 in v.
    // Repeating the end knots four times, the order, makes the surface start and end on its outer
    // control points.
    const double u[9] = {0, 0, 0, 0, 1, 2, 2, 2, 2};
    const double v[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    std::copy(u, u + 9, nurbs->GetUKnotVector());
    std::copy(v, v + 8, nurbs->GetVKnotVector());
    // Points run along u first: i % 5 is the column and i / 5 the row. The weights lie between 0.5
    // and 1.1. They have to be positive, because only then does the surface stay within the hull
    // checked at the end.
    for (int i = 0; i < 20; ++i)
        nurbs->SetControlPointAt(VykVector4(i % 5, i / 5, 0.5 * (i % 3), 0.5 + 0.1 * (i % 7)), i);
    node->SetNodeAttribute(nurbs);

    // Triangulated whatever the option says.
    SetOption("Triangulate", false);
    const std::string path = Export("nurbs.dae");
    EXPECT_TRUE(HasDetail("Nurbs and Patches not supported by COLLADA. Node 'Hull' will be triangulated."));
    VykScene* back = ReadBack(path, "back");
    ASSERT_NE(back, nullptr);
    VykNode* hull = back->GetRootNode()->FindChild("Hull");
    ASSERT_TRUE(hull && hull->GetMesh());
    VykMesh* mesh = hull->GetMesh();
    ASSERT_GT(mesh->GetPolygonCount(), 0);
    for (int p = 0; p < mesh->GetPolygonCount(); ++p)
        ASSERT_EQ(mesh->GetPolygonSize(p), 3) << p;
    // The surface stays within its control points' hull.
    for (int i = 0; i < mesh->GetControlPointsCount(); ++i) {
        const VykVector4 point = mesh->GetControlPointAt(i);
        // The control points span 0 to 4 in x and 0 to 3 in y; the margin of 1e-6 allows for
        // rounding in the evaluation.
        EXPECT_TRUE(point[0] >= -1e-6 && point[0] <= 4.0 + 1e-6 && point[1] >= -1e-6 && point[1] <= 3.0 + 1e-6)
            << i;
    }
    ExpectPeersAccept(path);
}

// A geometry that one node holds alone is saved as soon as it is written,
// one that several nodes share stays in the document to the end: each keeps
// its place in the library, triangulated or not.
TEST_F(ColladaWriterTest, GeometriesKeepTheirOrderWhetherSavedEarlyOrShared)
{
    const auto addNode = [this](const char* name) {
        VykNode* node = VykNode::Create(mScene, name);
        mScene->GetRootNode()->AddChild(node);
        return node;
    };
    TwoQuads(mScene, addNode("First"));
    // The same mesh is set on two nodes, so four nodes share three geometries.
    VykMesh* shared = TwoQuads(mScene, addNode("SharedA"));
    addNode("SharedB")->SetNodeAttribute(shared);
    TwoQuads(mScene, addNode("Last"));
    const auto occurrences = [](const std::string& text, const std::string& part) {
        int count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    };
    // Both exports use the same scene. The second one expects polygons again, so it also shows
    // that the triangulated export left the scene's own meshes as they were.
    for (const bool triangulate : {true, false}) {
        SetOption("Triangulate", triangulate);
        const std::string path = Export(triangulate ? "order-triangles.dae" : "order-polygons.dae");
        const std::string text = ReadText(path);
        SCOPED_TRACE(text);
        EXPECT_EQ(occurrences(text, "<library_geometries>"), 1);
        EXPECT_EQ(occurrences(text, "<geometry "), 3);
        // The shared geometry is looked for under the name of its first node, SharedA.
        const size_t first = text.find("<geometry id=\"First-lib\"");
        const size_t sharedAt = text.find("<geometry id=\"SharedA-lib\"");
        const size_t last = text.find("<geometry id=\"Last-lib\"");
        // A text that is not found gives npos, the largest size_t. Once the last position is known
        // to be real, the two comparisons below also prove that the other two were found.
        ASSERT_NE(last, std::string::npos);
        EXPECT_LT(first, sharedAt);
        EXPECT_LT(sharedAt, last);
        EXPECT_LT(last, text.find("</library_geometries>"));
        EXPECT_EQ(occurrences(text, triangulate ? "<triangles " : "<polylist "), 3);
        VykScene* back = ReadBack(path, "back");
        ASSERT_NE(back, nullptr);
        for (const char* name : {"First", "SharedA", "SharedB", "Last"}) {
            VykNode* node = back->FindNodeByName(name);
            ASSERT_NE(node, nullptr) << name;
            ASSERT_NE(node->GetMesh(), nullptr) << name;
            EXPECT_EQ(node->GetMesh()->GetPolygonCount(), triangulate ? 4 : 2) << name;
        }
        // Both rounds read into a scene called "back", so the first one is removed before the
        // second is made.
        back->Destroy();
    }
}

TEST_F(ColladaWriterTest, TinyAndHugeNumbersReadBackExactly)
{
    // A 0.12 mm triangle far from the origin's scale, tiny and huge
    // coordinates, on a node scaled 0.01.
    const double values[][3] = {{2.5e-6, 6.789e-5, 4e-7}, {0.00012, 0.0, 1e30}, {0.0, 0.00012, -3.3e-9}};
    VykNode* node = AddNode("Speck");
    VykMesh* mesh = VykMesh::Create(mScene, "SpeckShape");
    mesh->InitControlPoints(3);
    for (int i = 0; i < 3; ++i)
        mesh->SetControlPointAt(VykVector4(values[i][0], values[i][1], values[i][2], 1.0), i);
    mesh->BeginPolygon();
    for (int i = 0; i < 3; ++i)
        mesh->AddPolygon(i);
    mesh->EndPolygon();
    node->SetNodeAttribute(mesh);
    node->GetNodeProperties()[VykNodeProperty::LclScaling].Set(VykDouble3(0.01, 0.01, 0.01));
    node->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(1e-7, 2.5e-6, 123456.789));

    VykScene* back = ReadBack(Export("speck.dae"), "back");
    ASSERT_NE(back, nullptr);
    VykNode* speck = back->FindNodeByName("Speck");
    ASSERT_NE(speck, nullptr);
    ASSERT_NE(speck->GetMesh(), nullptr);
    ASSERT_EQ(speck->GetMesh()->GetControlPointsCount(), 3);
    // Equality is exact here. With a tolerance of 1e-6 a coordinate of 4e-7 could come back as 0
    // and still pass.
    for (int i = 0; i < 3; ++i) {
        const VykVector4 point = speck->GetMesh()->GetControlPointAt(i);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(point[c], values[i][c]) << "point " << i << " axis " << c;
    }
    // 0.01 has no exact binary form, so this holds only if the written text leads back to the very
    // same double.
    const VykDouble3 scaling = speck->GetNodeProperties()[VykNodeProperty::LclScaling].GetDouble3();
    const VykDouble3 translation = speck->GetNodeProperties()[VykNodeProperty::LclTranslation].GetDouble3();
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(scaling[c], 0.01) << c;
    EXPECT_EQ(translation[0], 1e-7);
    EXPECT_EQ(translation[1], 2.5e-6);
    EXPECT_EQ(translation[2], 123456.789);
}

} // namespace vyk_collada_writer_geometry_test
