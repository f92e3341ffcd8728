// Geometry: meshes from the polygon primitives with their layer elements,
// lines and line strips, and the checks on every count and index.
#include "VykColladaTestScene.h"

#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementArray.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"
#include "vyksdk/scene/geometry/VykLine.h"
#include "vyksdk/scene/geometry/VykMesh.h"

#include <algorithm>

namespace vyk_collada_geometry_test {

using namespace vyk_collada_test;

// Four corners of a square, normals, two UV sets.
const std::string kSources =
    "<source id='g-p'><float_array id='g-pa' count='12'>0 0 0 1 0 0 1 1 0 0 1 0</float_array>"
    "<technique_common><accessor source='#g-pa' count='4' stride='3'/></technique_common></source>"
    "<source id='g-n'><float_array id='g-na' count='12'>0 0 1 0 0 1 0 0 1 0 0 1</float_array>"
    "<technique_common><accessor source='#g-na' count='4' stride='3'/></technique_common></source>"
    "<source id='g-t'><float_array id='g-ta' count='8'>0 0 1 0 1 1 0 1</float_array>"
    "<technique_common><accessor source='#g-ta' count='4' stride='2'/></technique_common></source>"
    "<vertices id='g-v'><input semantic='POSITION' source='#g-p'/></vertices>";

// Two materials "ma" and "mb" on effects of their own.
const std::string kMaterials =
    "<library_effects><effect id='ea'><profile_COMMON><technique sid='t'><lambert/></technique></profile_COMMON>"
    "</effect><effect id='eb'><profile_COMMON><technique sid='t'><lambert/></technique></profile_COMMON></effect>"
    "</library_effects><library_materials><material id='ma'><instance_effect url='#ea'/></material>"
    "<material id='mb'><instance_effect url='#eb'/></material></library_materials>";

// The extra text goes before <mesh>, which is where the <asset> with a unit belongs that some
// tests pass in. The materials are always written, bound or not.
std::string Geometry(const std::string& primitives, const std::string& extra = "")
{
    return kMaterials + "<library_geometries><geometry id='g' name='Square'>" + extra + "<mesh>" + kSources + primitives +
           "</mesh></geometry></library_geometries>";
}

std::string Instance(const std::string& materials = "")
{
    std::string bind;
    // Without materials the whole <bind_material> is left out, so the default argument tests an
    // instance that binds nothing and not one with an empty binding.
    if (!materials.empty())
        bind = "<bind_material><technique_common>" + materials + "</technique_common></bind_material>";
    return "<node id='n' name='N'><instance_geometry url='#g'>" + bind + "</instance_geometry></node>";
}

// Offset 0 makes this input the first value of each corner. Alone it gives one value a corner; a
// second input at offset 1 makes the same <p> read as pairs.
const char* const kVertex = "<input semantic='VERTEX' source='#g-v' offset='0'/>";

// Gives null when the scene has no mesh, which the tests of refused geometry rely on. Where there
// are several meshes, it is the scene's first.
VykMesh* FirstMesh(VykScene* scene)
{
    const VykCriteria meshes = VykCriteria::ObjectType(VykMesh::ClassId);
    return scene->GetMemberCount(meshes) ? static_cast<VykMesh*>(scene->GetMember(meshes, 0)) : nullptr;
}

// Copies the array into a vector so that a test compares the whole of it at once, its length
// included, and a failure prints all the values.
std::vector<int> Indices(VykLayerElementArrayTemplate<int>& array)
{
    std::vector<int> values;
    for (int i = 0; i < array.GetCount(); ++i)
        values.push_back(array.GetAt(i));
    return values;
}

TEST_F(ColladaTest, ReadsPrimitivesWithTheirLayers)
{
    // Each corner is a pair here. The triangles have 12 values, 2 * 3 corners of 2, with vertex
    // and normal both at offset 0 and the UV at offset 1. The polylist's pairs 0 3, 1 2, 2 1 and 3
    // 0 run its UV indices backwards, so a mix-up of the two columns would show.
    ASSERT_TRUE(ImportText(Document(
        Geometry(std::string("<triangles count='2' material='A'>") + kVertex +
                 "<input semantic='NORMAL' source='#g-n' offset='0'/>"
                 "<input semantic='TEXCOORD' source='#g-t' offset='1' set='0'/><p>0 0 1 1 2 2 0 0 2 2 3 3</p></triangles>"
                 "<polylist count='1' material='B'>" + kVertex +
                 "<input semantic='TEXCOORD' source='#g-t' offset='1' set='1'/><vcount>4</vcount><p>0 3 1 2 2 1 3 0</p>"
                 "</polylist>"),
        Instance("<instance_material symbol='A' target='#ma'/><instance_material symbol='B' target='#mb'/>"))))
        << (Details().empty() ? "" : Details()[0]);
    VykNode* node = Node("N");
    ASSERT_NE(node, nullptr);
    VykMesh* mesh = node->GetMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_STREQ(mesh->GetName(), "Square");
    EXPECT_STREQ(mesh->FindProperty("COLLADA_ID").GetString().Buffer(), "g");
    // Polygons follow the order of the primitives: two triangles, then the quad as polygon 2,
    // which makes 3 + 3 + 4 = 10 corners.
    ASSERT_EQ(mesh->GetPolygonCount(), 3);
    EXPECT_EQ(mesh->GetPolygonSize(2), 4);
    EXPECT_EQ(mesh->GetPolygonVertexCount(), 10);
    ASSERT_EQ(mesh->GetLayerCount(), 2);  // set 1 made a second layer
    VykLayerElementUV* uv0 = mesh->GetLayer(0)->GetUVs(kVykTextureChannelFirst);
    VykLayerElementUV* uv1 = mesh->GetLayer(1)->GetUVs(kVykTextureChannelFirst);
    ASSERT_TRUE(uv0 && uv1);
    EXPECT_EQ(uv0->GetMappingMode(), eVykByPolygonVertex);
    EXPECT_EQ(uv0->GetReferenceMode(), eVykIndexToDirect);
    // Index arrays stay as long as the corners where a primitive lacks the input.
    EXPECT_EQ(Indices(uv0->GetIndexArray()), (std::vector<int>{0, 1, 2, 0, 2, 3, 0, 0, 0, 0}));
    // The triangles have no set 1, so their six corners are filled with 0 before the quad's 3 2 1
    // 0.
    EXPECT_EQ(Indices(uv1->GetIndexArray()), (std::vector<int>{0, 0, 0, 0, 0, 0, 3, 2, 1, 0}));
    VykLayerElementNormal* normals = mesh->GetLayer(0)->GetNormals();
    ASSERT_NE(normals, nullptr);
    // Normals share offset 0 with the vertices, so their indices repeat the vertex indices for the
    // triangles. The polylist has no normals and its four corners get 0.
    EXPECT_EQ(Indices(normals->GetIndexArray()), (std::vector<int>{0, 1, 2, 0, 2, 3, 0, 0, 0, 0}));
    VykLayerElementMaterial* materials = mesh->GetLayer(0)->GetMaterials();
    ASSERT_NE(materials, nullptr);
    EXPECT_EQ(materials->GetMappingMode(), eVykByPolygon);
    // One entry for each polygon, in the order in which the instance binds the materials: "ma" is
    // 0 for both triangles and "mb" is 1 for the quad.
    EXPECT_EQ(Indices(materials->GetIndexArray()), (std::vector<int>{0, 0, 1}));
}

// A primitive text and the mesh it reads as.
struct PrimitiveCase
{
    const char* what;
    std::string primitives;
    // Corners of each polygon, in order. Zero is a valid size, and the entries add up to the
    // length of vertices.
    std::vector<int> sizes;
    // The corners of all polygons run together; sizes tells where each polygon ends.
    std::vector<int> vertices;
    std::vector<int> uvs;  // empty: no UV element
    // A single entry when one material serves the whole mesh, otherwise one entry for each
    // polygon.
    std::vector<int> materials;
};

// The mesh's polygons, UV indices and material indices are the case's.
void ExpectReadAs(VykMesh* mesh, const PrimitiveCase& c)
{
    // A failed ASSERT leaves just this helper and not the test that called it, so the caller's
    // loop goes on to its next case.
    ASSERT_NE(mesh, nullptr) << c.what;
    std::vector<int> sizes, vertices;
    // Polygons are read back corner by corner, so a wrong start or size of one polygon shows as
    // wrong vertices and not just as a wrong total.
    for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
        sizes.push_back(mesh->GetPolygonSize(p));
        for (int corner = 0; corner < mesh->GetPolygonSize(p); ++corner)
            vertices.push_back(mesh->GetPolygonVertex(p, corner));
    }
    EXPECT_EQ(sizes, c.sizes) << c.what;
    EXPECT_EQ(vertices, c.vertices) << c.what;
    VykLayerElementUV* uvs = mesh->GetLayer(0)->GetUVs(kVykTextureChannelFirst);
    // A mesh without a UV element compares as an empty list, so a case with no uvs also checks
    // that none was made.
    EXPECT_EQ(uvs ? Indices(uvs->GetIndexArray()) : std::vector<int>(), c.uvs) << c.what;
    VykLayerElementMaterial* materials = mesh->GetLayer(0)->GetMaterials();
    ASSERT_NE(materials, nullptr) << c.what;
    // The mapping mode is not compared, but the length tells it: one index for the whole mesh or
    // one for each polygon.
    EXPECT_EQ(Indices(materials->GetIndexArray()), c.materials) << c.what;
}

// The order matters: A is bound first and gets index 0, B gets 1, and the expected materials are
// written in these numbers.
const char* const kTwoMaterials =
    "<instance_material symbol='A' target='#ma'/><instance_material symbol='B' target='#mb'/>";

// Texts that do not make whole tuples for whole polygons are read as written:
// a polygon of no corners, a polygon cut short where the values end, values
// past the last vcount ignored, each <p> of a polylist starting the vcounts
// again, a material symbol not bound giving -1.
TEST_F(ColladaTest, ReadsUnevenPrimitivesAsWritten)
{
    const std::string uv = "<input semantic='TEXCOORD' source='#g-t' offset='1' set='0'/>";
    // In "polylist values ending early", nine values make four whole pairs and a lone 2. The
    // second polygon so has two corners, 0 and 2, and the missing UV of the last one reads as 0. A
    // word in <p> ends the values in the same way, which leaves the second polygon there with no
    // corners. The 7s in the wider tuples stand in columns that no input names; the sources have
    // four rows, so reading one as an index would fail.
    const PrimitiveCase cases[] = {
        {"vcount of zero", std::string("<polylist count='3' material='A'>") + kVertex +
                               "<vcount>3 0 3</vcount><p>0 1 2 0 2 3</p></polylist>",
         {3, 0, 3}, {0, 1, 2, 0, 2, 3}, {}, {0}},
        {"polylist values ending early", std::string("<polylist count='2' material='A'>") + kVertex + uv +
                                             "<vcount>3 3</vcount><p>0 0 1 1 2 2 0 0 2</p></polylist>",
         {3, 2}, {0, 1, 2, 0, 2}, {0, 1, 2, 0, 0}, {0}},
        {"triangle cut short", std::string("<triangles count='2' material='A'>") + kVertex + uv +
                                   "<p>0 0 1 1 2 2 0 0 2 2</p></triangles>",
         {3, 2}, {0, 1, 2, 0, 2}, {0, 1, 2, 0, 2}, {0}},
        {"values past the vcounts", std::string("<polylist count='1' material='A'>") + kVertex +
                                        "<vcount>3</vcount><p>0 1 2 3</p></polylist>",
         {3}, {0, 1, 2}, {}, {0}},
        {"two p elements", std::string("<polylist count='2' material='A'>") + kVertex +
                               "<vcount>3</vcount><p>0 1 2</p><p>0 2 3</p></polylist>",
         {3, 3}, {0, 1, 2, 0, 2, 3}, {}, {0}},
        // The vcounts end at the first one that is not a number, on both paths.
        {"vcount ending at a word", std::string("<polylist count='2' material='A'>") + kVertex +
                                        "<vcount>3 x 3</vcount><p>0 1 2 0 2 3</p></polylist>",
         {3}, {0, 1, 2}, {}, {0}},
        {"vcount of zero ending at a word", std::string("<polylist count='3' material='A'>") + kVertex +
                                                "<vcount>3 0 x 3</vcount><p>0 1 2 0 2 3</p></polylist>",
         {3, 0}, {0, 1, 2}, {}, {0}},
        {"no vcount", std::string("<polylist count='1' material='A'>") + kVertex + "<p>0 1 2</p></polylist>", {}, {},
         {}, {0}},
        {"not a number", std::string("<polylist count='2' material='A'>") + kVertex +
                             "<vcount>3 3</vcount><p>0 1 2 x 0 2 3</p></polylist>",
         {3, 0}, {0, 1, 2}, {}, {0}},
        {"polygons, one of them empty", std::string("<polygons count='3' material='A'>") + kVertex + uv +
                                            "<p>0 0 1 1 2 2 3 3</p><p></p><p>0 3 2 2 1</p></polygons>",
         {4, 0, 3}, {0, 1, 2, 3, 0, 2, 1}, {0, 1, 2, 3, 3, 2, 0}, {0}},
        // Tuples of four and of five values: their columns are copied apart.
        {"tuples of three", std::string("<triangles count='2' material='A'>") + kVertex +
                                "<input semantic='NORMAL' source='#g-n' offset='1'/>"
                                "<input semantic='TEXCOORD' source='#g-t' offset='2' set='0'/>"
                                "<p>0 0 3 1 1 2 2 2 1 0 3 0 2 2 1 3 1 2</p></triangles>",
         {3, 3}, {0, 1, 2, 0, 2, 3}, {3, 2, 1, 0, 1, 2}, {0}},
        {"tuples of four", std::string("<triangles count='2' material='A'>") + kVertex +
                               "<input semantic='TEXCOORD' source='#g-t' offset='3' set='0'/>"
                               "<p>0 7 7 3 1 7 7 2 2 7 7 1 0 7 7 0 2 7 7 1 3 7 7 2</p></triangles>",
         {3, 3}, {0, 1, 2, 0, 2, 3}, {3, 2, 1, 0, 1, 2}, {0}},
        {"tuples of five", std::string("<polylist count='1' material='A'>") + kVertex +
                               "<input semantic='TEXCOORD' source='#g-t' offset='4' set='0'/><vcount>4</vcount>"
                               "<p>0 7 7 7 3 1 7 7 7 2 2 7 7 7 1 3 7 7 7 0</p></polylist>",
         {4}, {0, 1, 2, 3}, {3, 2, 1, 0}, {0}},
        {"symbol not bound", std::string("<triangles count='1' material='A'>") + kVertex +
                                 "<p>0 1 2</p></triangles><triangles count='1' material='Z'>" + kVertex +
                                 "<p>0 2 3</p></triangles><polylist count='1' material='B'>" + kVertex +
                                 "<vcount>4</vcount><p>0 1 2 3</p></polylist>",
         {3, 3, 4}, {0, 1, 2, 0, 2, 3, 0, 1, 2, 3}, {}, {0, -1, 1}},
    };
    for (const PrimitiveCase& c : cases) {
        mScene->Clear();
        NewLog();
        // An ASSERT, because a case that does not import has no mesh to compare.
        ASSERT_TRUE(ImportText(Document(Geometry(c.primitives), Instance(kTwoMaterials)))) << c.what;
        ExpectReadAs(FirstMesh(mScene), c);
    }
}

// Each <p> of <tristrips> and <trifans> is one strip or fan, read as its
// triangles with every input as for <triangles>: a strip's every other
// triangle turned so that all keep the first one's winding, a fan's around
// its first corner; a strip too short for a triangle, or a tuple cut short at
// the end, adds nothing.
TEST_F(ColladaTest, ReadsStripsAndFansAsTrianglesOfOneWinding)
{
    const std::string uv = "<input semantic='TEXCOORD' source='#g-t' offset='1' set='0'/>";
    // The strip 0 1 3 2 gives 0 1 3 and then 1 3 2, turned to 3 1 2. With a fifth corner the third
    // triangle, 3 2 0, is not turned again. The turn moves the UVs along with the vertices: 3 2 1
    // 0 becomes 3 2 1 and 1 2 0. Each <p> starts anew, so the second strip's first triangle is not
    // turned. Of a <p> with seven values in pairs, three corners count and the lone value is
    // dropped. A fan of two triangles takes its material twice, hence 0 1 1 0.
    const PrimitiveCase cases[] = {
        {"strip", std::string("<tristrips count='1' material='A'>") + kVertex + "<p>0 1 3 2</p></tristrips>",
         {3, 3}, {0, 1, 3, 3, 1, 2}, {}, {0}},
        {"fan", std::string("<trifans count='1' material='A'>") + kVertex + "<p>0 1 2 3</p></trifans>",
         {3, 3}, {0, 1, 2, 0, 2, 3}, {}, {0}},
        {"strip of five", std::string("<tristrips count='1' material='A'>") + kVertex + "<p>0 1 3 2 0</p></tristrips>",
         {3, 3, 3}, {0, 1, 3, 3, 1, 2, 3, 2, 0}, {}, {0}},
        {"two strips with UVs", std::string("<tristrips count='2' material='A'>") + kVertex + uv +
                                    "<p>0 3 1 2 3 1 2 0</p><p>0 0 1 1 2 2</p></tristrips>",
         {3, 3, 3}, {0, 1, 3, 3, 1, 2, 0, 1, 2}, {3, 2, 1, 1, 2, 0, 0, 1, 2}, {0}},
        {"fan of UVs at offset 0", std::string("<trifans count='1' material='A'>") +
                                       "<input semantic='TEXCOORD' source='#g-t' offset='0' set='0'/>"
                                       "<input semantic='VERTEX' source='#g-v' offset='1'/>"
                                       "<p>3 0 2 1 1 2 0 3</p></trifans>",
         {3, 3}, {0, 1, 2, 0, 2, 3}, {3, 2, 1, 3, 1, 0}, {0}},
        {"too short, cut short", std::string("<tristrips count='2' material='A'>") + kVertex + uv +
                                     "<p>0 0 1 1</p><p>0 0 1 1 2 2 3</p></tristrips>",
         {3}, {0, 1, 2}, {0, 1, 2}, {0}},
        {"materials per primitive", std::string("<triangles count='1' material='A'>") + kVertex +
                                        "<p>0 1 2</p></triangles><trifans count='1' material='B'>" + kVertex +
                                        "<p>0 1 2 3</p></trifans><tristrips count='1' material='A'>" + kVertex +
                                        "<p>0 1 3</p></tristrips>",
         {3, 3, 3, 3}, {0, 1, 2, 0, 1, 2, 0, 2, 3, 0, 1, 3}, {}, {0, 1, 1, 0}},
    };
    for (const PrimitiveCase& c : cases) {
        mScene->Clear();
        NewLog();
        ASSERT_TRUE(ImportText(Document(Geometry(c.primitives), Instance(kTwoMaterials)))) << c.what;
        // The same check as for plain polygons, since strips and fans must end up as ordinary
        // triangles with nothing to mark where they came from.
        ExpectReadAs(FirstMesh(mScene), c);
    }
}

// Components a source lacks take their default, whatever the sources read
// before held: alpha 1 for vertex colours of three components, 1 for the
// third component of primitive normals from a source of two.
TEST_F(ColladaTest, PadsTheRowsOfNarrowSources)
{
    // Four rows of three values, so no alpha is given anywhere. The first row, 0.5 0.25 0, can be
    // held exactly by a double, which allows the plain comparisons below.
    const std::string colors =
        "<source id='g-c'><float_array id='g-ca' count='12'>0.5 0.25 0 0 1 0 0 0 1 1 1 1</float_array>"
        "<technique_common><accessor source='#g-ca' count='4' stride='3'/></technique_common></source>";
    // Cuts kSources before its <vertices> to keep the three sources and puts in another <vertices>
    // that also carries the colours. This needs <vertices> to stay the last element of kSources.
    // The NORMAL input names the UV source "g-t", which has two values a row.
    const std::string geometry =
        "<library_geometries><geometry id='g'><mesh>" + kSources.substr(0, kSources.find("<vertices")) + colors +
        "<vertices id='g-vc'><input semantic='POSITION' source='#g-p'/><input semantic='COLOR' source='#g-c'/>"
        "</vertices><triangles count='2'><input semantic='VERTEX' source='#g-vc' offset='0'/>"
        "<input semantic='NORMAL' source='#g-t' offset='1'/><p>0 0 1 1 2 2 0 0 2 2 3 3</p></triangles>"
        "</mesh></geometry></library_geometries>";
    ASSERT_TRUE(ImportText(Document(geometry, Instance())));
    VykMesh* mesh = FirstMesh(mScene);
    ASSERT_NE(mesh, nullptr);
    VykLayerElementVertexColor* vertexColors = mesh->GetLayer(0)->GetVertexColors();
    ASSERT_NE(vertexColors, nullptr);
    // The colours come in through <vertices>, so there is one for each of the four points and not
    // one for each of the six corners.
    ASSERT_EQ(vertexColors->GetDirectArray().GetCount(), 4);
    const VykColor first = vertexColors->GetDirectArray().GetAt(0);
    EXPECT_EQ(first.GetRed(), 0.5);
    EXPECT_EQ(first.GetGreen(), 0.25);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(vertexColors->GetDirectArray().GetAt(i).GetAlpha(), 1.0) << i;
    VykLayerElementNormal* normals = mesh->GetLayer(0)->GetNormals();
    ASSERT_NE(normals, nullptr);
    ASSERT_EQ(normals->GetDirectArray().GetCount(), 4);
    // The rows of "g-t" as written in kSources. Normals must repeat them in their first two
    // components.
    const double uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        const VykVector4 normal = normals->GetDirectArray().GetAt(i);
        EXPECT_EQ(normal[0], uvs[i][0]) << i;
        EXPECT_EQ(normal[1], uvs[i][1]) << i;
        // The missing third component has to be 1, as for a missing alpha, and not the 0 that a
        // cleared row would hold.
        EXPECT_EQ(normal[2], 1.0) << i;
        EXPECT_EQ(normal[3], 1.0) << i;
    }
}

TEST_F(ColladaTest, AssignsOneMaterialToAllPolygons)
{
    ASSERT_TRUE(ImportText(Document(Geometry(std::string("<triangles count='1' material='B'>") + kVertex +
                                             "<p>0 1 2</p></triangles>"),
                                    Instance("<instance_material symbol='A' target='#ma'/><instance_material symbol='B' target='#mb'/>"))));
    VykLayerElementMaterial* materials = FirstMesh(mScene)->GetLayer(0)->GetMaterials();
    ASSERT_NE(materials, nullptr);
    EXPECT_EQ(materials->GetMappingMode(), eVykAllSame);
    // The index is 1 although the mesh uses one material: it counts the materials bound by the
    // instance, where "A" comes first, and not those in use.
    EXPECT_EQ(Indices(materials->GetIndexArray()), (std::vector<int>{1}));
}

TEST_F(ColladaTest, ReadsLinesAndLineStrips)
{
    // The segments 0 1 and 1 2 meet in point 1 and are joined, while 3 0 starts a new line. That
    // leaves five indices from six values. The two strips are written to give the same points.
    ASSERT_TRUE(ImportText(Document(
        Geometry(std::string("<lines count='3'>") + kVertex + "<p>0 1 1 2 3 0</p></lines>"
                 "<linestrips count='2'>" + kVertex + "<p>0 1 2</p><p>3 0</p></linestrips>"),
        Instance())));
    const VykCriteria lines = VykCriteria::ObjectType(VykLine::ClassId);
    ASSERT_EQ(mScene->GetMemberCount(lines), 2);
    // Each primitive makes a line object of its own, in document order: <lines> first, then
    // <linestrips>.
    VykLine* segments = static_cast<VykLine*>(mScene->GetMember(lines, 0));
    VykLine* strips = static_cast<VykLine*>(mScene->GetMember(lines, 1));
    std::vector<int> points;
    for (int i = 0; i < segments->GetIndexArraySize(); ++i)
        points.push_back(segments->GetPointIndexAt(i));
    EXPECT_EQ(points, (std::vector<int>{0, 1, 2, 3, 0}));
    ASSERT_EQ(segments->GetEndPointCount(), 2);
    // End points are positions in the index array and not point numbers: position 2 holds point 2,
    // and position 4 holds point 0.
    EXPECT_EQ(segments->GetEndPointAt(0), 2);
    EXPECT_EQ(segments->GetEndPointAt(1), 4);
    ASSERT_EQ(strips->GetEndPointCount(), 2);
    EXPECT_EQ(strips->GetEndPointAt(0), 2);
    EXPECT_EQ(strips->GetEndPointAt(1), 4);
    // No polygons: the node carries the lines.
    ASSERT_NE(Node("N"), nullptr);
    EXPECT_EQ(Node("N")->GetNodeAttributeCount(), 2);
}

TEST_F(ColladaTest, ScalesGeometryByItsOwnUnit)
{
    ASSERT_TRUE(ImportText(Document(Geometry(std::string("<triangles count='1'>") + kVertex + "<p>0 1 2</p></triangles>",
                                             "<asset><unit meter='0.01'/></asset>"),
                                    Instance())));
    VykMesh* mesh = FirstMesh(mScene);
    ASSERT_NE(mesh, nullptr);
    // The x of point 1 is 1 in the source and becomes 1 * 0.01. The fourth component is no length
    // and must stay 1 when the point is scaled.
    EXPECT_NEAR(mesh->GetControlPoints()[1][0], 0.01, 1e-12);
    EXPECT_EQ(mesh->GetControlPoints()[1][3], 1.0);
}

// A geometry that two nodes instance is read once: the warning of its reading
// names it, and both nodes hold the one mesh and keep their own ids.
TEST_F(ColladaTest, ReadsAGeometryThatTwoNodesInstanceOnce)
{
    // The unit of -1 is there to cause a warning. Each reading of the geometry would write it
    // again, so the number of warnings tells how often the geometry was read.
    ASSERT_TRUE(ImportText(Document(Geometry(std::string("<triangles count='1'>") + kVertex + "<p>0 1 2</p></triangles>",
                                             "<asset><unit meter='-1'/></asset>"),
                                    "<node id='a'><instance_geometry url='#g'/></node>"
                                    "<node id='b'><instance_geometry url='#g'/></node>")));
    const std::vector<std::string> details = Details();
    EXPECT_EQ(std::count(details.begin(), details.end(),
                         "The unit of geometry \"g\" is not a positive finite number of metres; it is ignored."),
              1);
    // The nodes have an id but no name, so they are found by the id that stands in for it.
    VykNode* a = Node("a");
    VykNode* b = Node("b");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->GetMesh(), nullptr);
    // Compares pointers: the two nodes must share one object, not hold equal copies.
    EXPECT_EQ(a->GetMesh(), b->GetMesh());
    EXPECT_STREQ(a->FindProperty("COLLADA_ID").GetString().Buffer(), "a");
    EXPECT_STREQ(b->FindProperty("COLLADA_ID").GetString().Buffer(), "b");
}

TEST_F(ColladaTest, RefusesDamagedGeometry)
{
    // Kept in a variable that outlives the table, because the cases hold its c_str() pointer.
    const std::string refused = "The <geometry> element with ID \"g\" holds a count or an index out of range; it "
                                "is not imported.";
    struct Case
    {
        const char* what;
        std::string primitives;
        // Null where no message is checked. The texts are matched against the details written
        // while reading, not against the status.
        const char* detail;
        // The code expected in the status: 1 when the whole document is refused, 0 when the import
        // goes on and just the mesh is left out.
        int status;
    };
    // The square has four points, so index 4 is the first one out of range. An index is checked
    // even where it would build nothing: the strip "0 9" is too short for a triangle and still
    // refuses the document. Missing parts are milder than wrong numbers: a primitive without
    // vertices, with an unknown source or without a count costs the mesh but not the document.
    const Case cases[] = {
        {"vertex index past the points", std::string("<triangles count='1'>") + kVertex + "<p>0 1 4</p></triangles>",
         refused.c_str(), 1},
        {"negative vertex index", std::string("<triangles count='1'>") + kVertex + "<p>0 -1 2</p></triangles>",
         refused.c_str(), 1},
        {"normal index past its source",
         std::string("<triangles count='1'>") + kVertex +
             "<input semantic='NORMAL' source='#g-n' offset='1'/><p>0 0 1 1 2 4</p></triangles>",
         refused.c_str(), 1},
        {"vcount negative", std::string("<polylist count='1'>") + kVertex + "<vcount>-3</vcount><p>0 1 2</p></polylist>",
         refused.c_str(), 1},
        {"count beyond the text", std::string("<triangles count='2147483647'>") + kVertex + "<p>0 1 2</p></triangles>",
         refused.c_str(), 1},
        {"negative count", std::string("<triangles count='-1'>") + kVertex + "<p>0 1 2</p></triangles>", refused.c_str(), 1},
        {"line index past the points", std::string("<lines count='1'>") + kVertex + "<p>0 9</p></lines>", refused.c_str(),
         1},
        {"huge set", std::string("<triangles count='1'>") + kVertex +
                         "<input semantic='TEXCOORD' source='#g-t' offset='0' set='2147483647'/><p>0 1 2</p></triangles>",
         refused.c_str(), 1},
        {"no vertex input", "<triangles count='1'><p>0 1 2</p></triangles>", "No vertices defined in mesh g", 0},
        {"missing source", std::string("<triangles count='1'>") + kVertex +
                               "<input semantic='NORMAL' source='#nope' offset='1'/><p>0 0 1 0 2 0</p></triangles>",
         "source \"nope\" not found as <source> for <input>", 0},
        {"no count at all", std::string("<triangles>") + kVertex + "<p>0 1 2</p></triangles>", nullptr, 0},
        {"strip index past the points", std::string("<tristrips count='1'>") + kVertex + "<p>0 1 2 4</p></tristrips>",
         refused.c_str(), 1},
        {"fan index negative", std::string("<trifans count='1'>") + kVertex + "<p>0 1 -2 3</p></trifans>",
         refused.c_str(), 1},
        {"strip too short, index past the points", std::string("<tristrips count='2'>") + kVertex +
                                                       "<p>0 1 2</p><p>0 9</p></tristrips>",
         refused.c_str(), 1},
    };
    for (const Case& c : cases) {
        mScene->Clear();
        // The details are searched below, so each case needs a log without the messages of the one
        // before it.
        NewLog();
        // The result is not looked at here because the status code, checked next, says the same in
        // more detail.
        ImportText(Document(Geometry(c.primitives), Instance()));
        EXPECT_EQ(mStatus.GetCode(), c.status) << c.what;
        if (c.status) {
            EXPECT_STREQ(mStatus.GetErrorString(), "Corrupted data structure") << c.what;
        }
        if (c.detail) {
            EXPECT_TRUE(HasDetail(c.detail)) << c.what;
        }
        VykNode* node = Node("N");
        if (c.status) {
            // A refused document leaves nothing of what it began to build.
            EXPECT_EQ(node, nullptr) << c.what;
            // There is no node to look at after a refusal, so the checks of the remaining cases
            // are passed over.
            continue;
        }
        ASSERT_NE(node, nullptr) << c.what;
        EXPECT_EQ(node->GetMesh(), nullptr) << c.what;  // the mesh is refused
    }
}

TEST_F(ColladaTest, ChecksVertexSources)
{
    struct Case
    {
        const char* what;
        const char* positions;  // float_array text, accessor count 4 stride 3
        // The count written into the accessor. At a stride of 3 it asks for three times as many
        // values as this.
        int count;
        bool accepted;
    };
    // Four rows of three need 12 values. Fifteen are accepted and the rest ignored, while nine are
    // too few. A word among the values is refused even in the last place.
    const Case cases[] = {
        {"exact", "0 0 0 1 0 0 1 1 0 0 1 0", 4, true},
        {"longer array than the accessor", "0 0 0 1 0 0 1 1 0 0 1 0 9 9 9", 4, true},
        {"too few values", "0 0 0 1 0 0 1 1 0", 4, false},
        {"a word that is no double", "0 0 0 1 0 0 1 1 0 0 1 nan", 4, false},
        {"count of 2^31-1", "0 0 0", 2147483647, false},
    };
    for (const Case& c : cases) {
        mScene->Clear();
        NewLog();
        // The float_array has no count attribute here, so the accessor's request can be held just
        // against the values in the text.
        const std::string geometry =
            "<library_geometries><geometry id='g'><mesh><source id='p'><float_array id='pa'>" + std::string(c.positions) +
            "</float_array><technique_common><accessor source='#pa' count='" + std::to_string(c.count) +
            "' stride='3'/></technique_common></source><vertices id='v'><input semantic='POSITION' source='#p'/>"
            "</vertices><triangles count='1'><input semantic='VERTEX' source='#v'/><p>0 1 2</p></triangles></mesh>"
            "</geometry></library_geometries>";
        EXPECT_EQ(ImportText(Document(geometry, Instance())), c.accepted) << c.what;
        // The order of the two tests matters: after a refusal there is no mesh, and the lookup of
        // the node, which would give null, is never reached.
        EXPECT_EQ(FirstMesh(mScene) && Node("N")->GetMesh() != nullptr, c.accepted) << c.what;
        if (!c.accepted) {
            EXPECT_STREQ(mStatus.GetErrorString(), "Corrupted data structure") << c.what;
        }
    }
}

} // namespace vyk_collada_geometry_test
