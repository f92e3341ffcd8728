// Real OBJ files with their MTL libraries and textures, against the figures
// of an independent OBJ reader (its shapes are our groups).
#include "tests/formats/obj/VykObjTestSupport.h"

#include "vyksdk/foundation/VykFileUtils.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <map>

namespace vyk_obj_test {

// Totals over the meshes below one node, compared as a whole so that a mismatch shows all figures
// at once.
struct MeshFigures
{
    // The order matters: the fixture table fills these by position, as {19, 1368, 4104, 762, 4}
    // for the spider.
    int meshes = 0, polygons = 0, corners = 0, points = 0, materials = 0;
    bool operator==(const MeshFigures&) const = default;
};

// GoogleTest uses this to print the figures when a comparison fails; without it the message would
// show raw bytes.
inline std::ostream& operator<<(std::ostream& out, const MeshFigures& f)
{
    return out << "meshes " << f.meshes << ", polygons " << f.polygons << ", corners " << f.corners
               << ", points " << f.points << ", materials " << f.materials;
}

// Looks at the direct children of the node and no deeper. A null parent gives all zeros, which
// then differ from the expected figures.
MeshFigures FiguresBelow(VykNode* parent)
{
    MeshFigures figures;
    // A set of pointers, so a material shared by several meshes counts once: the spider's 19
    // meshes share 4.
    std::set<VykSurfaceMaterial*> materials;
    for (int i = 0; parent && i < parent->GetChildCount(); ++i) {
        VykNode* node = parent->GetChild(i);
        VykMesh* mesh = node->GetMesh();
        if (!mesh)
            continue;
        ++figures.meshes;
        figures.polygons += mesh->GetPolygonCount();
        figures.corners += mesh->GetPolygonVertexCount();
        figures.points += mesh->GetControlPointsCount();
        for (int m = 0; m < node->GetMaterialCount(); ++m)
            materials.insert(node->GetMaterial(m));
    }
    figures.materials = static_cast<int>(materials.size());
    return figures;
}

// A fixture with the figures and notices its import must give.
struct FixtureCase
{
    // The name without folder or ending. It also leads to the import's root node, "spider" giving
    // "spider_root".
    const char* file;
    MeshFigures figures;
    int unsupportedNotices; // distinct texts
    int materialNotices;    // distinct texts
    int postings;           // all notices: an import posts each text once
};

class VykObjFixtureTest : public VykObjTest, public ::testing::WithParamInterface<FixtureCase>
{
};

TEST_P(VykObjFixtureTest, ImportsWithThePeerFigures)
{
    const FixtureCase& c = GetParam();
    ASSERT_TRUE(Import(kObjData + c.file + ".obj")) << mStatus.GetErrorString();
    VykNode* root = mScene->FindNodeByName((std::string(c.file) + "_root").c_str());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(FiguresBelow(root), c.figures);
    // The two counts are of distinct texts, while the postings below count repeats. In testmixed
    // twelve "l" and "p" lines give two texts and the missing material one, so three postings in
    // all show that no text came twice.
    EXPECT_EQ(CountNotices("Object not supported : "), c.unsupportedNotices);
    EXPECT_EQ(CountNotices("Unable to read material"), c.materialNotices);
    EXPECT_EQ(CountPostings(), c.postings);
}

// The figures tie together: the spider is all triangles, 3 * 1368 = 4104 corners, and cornell_box
// all quads, 4 * 18 = 72. The concave polygon has 66 corners on 64 points, so the import neither
// splits the face nor doubles shared points.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, VykObjFixtureTest,
    // testmixed: six "l" and six "p" lines, "usemtl Default" twice without a library.
    ::testing::Values(FixtureCase{"spider", {19, 1368, 4104, 762, 4}, 0, 0, 0},
                      FixtureCase{"cornell_box", {1, 18, 72, 72, 4}, 0, 0, 0},
                      FixtureCase{"concave_polygon", {1, 1, 66, 64, 1}, 0, 0, 0},
                      FixtureCase{"cube_usemtl", {1, 12, 36, 8, 2}, 0, 1, 1},
                      FixtureCase{"testmixed", {1, 6, 24, 8, 0}, 2, 1, 3}),
    [](const ::testing::TestParamInfo<FixtureCase>& info) { return std::string(info.param.file); });

// Checks the spider group by group. The table's faces add up to 1368 and its vertexes to 762, the
// totals of the fixture test above, so a change to one table has to suit the other.
TEST_F(VykObjTest, SpiderGroupsAreThePeerShapesWithCompleteCorners)
{
    // Faces and distinct vertexes of each shape, as the peer reader counts them.
    const std::map<std::string, std::pair<int, int>> shapes = {
        {"HLeib01", {80, 42}}, {"OK", {60, 37}},      {"Bein1Li", {98, 51}}, {"Bein1Re", {98, 51}},
        {"Bein2Li", {98, 51}}, {"Bein2Re", {98, 51}}, {"Bein3Re", {98, 51}}, {"Bein3Li", {98, 51}},
        {"Bein4Re", {98, 51}}, {"Bein4Li", {98, 51}}, {"Zahn", {42, 23}},    {"klZahn", {42, 23}},
        {"Kopf", {90, 57}},    {"Brust", {20, 17}},   {"Kopf2", {90, 57}},   {"Zahn2", {42, 23}},
        {"klZahn2", {42, 23}}, {"Auge", {38, 26}},    {"Duplicate05", {38, 26}}};
    ASSERT_TRUE(Import(kObjData + "spider.obj"));
    VykNode* root = mScene->FindNodeByName("spider_root");
    ASSERT_NE(root, nullptr);
    // Nineteen children, names all found in the table of nineteen, and strictly rising order
    // together prove that each shape is built exactly once.
    ASSERT_EQ(root->GetChildCount(), 19);
    // Empty at first, which sorts before the name of any group, so the first child passes the
    // order check.
    std::string previous;
    for (int i = 0; i < root->GetChildCount(); ++i) {
        VykNode* node = root->GetChild(i);
        const std::string name = node->GetName();
        // Asserted because shapes.at() below throws for an unknown name.
        ASSERT_TRUE(shapes.count(name)) << name;
        // Built in name order, letter case ignored.
        EXPECT_LT(strcasecmp(previous.c_str(), name.c_str()), 0) << name;
        previous = name;
        VykMesh* mesh = node->GetMesh();
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetPolygonCount(), shapes.at(name).first) << name;
        EXPECT_EQ(mesh->GetPolygonVertexCount(), 3 * shapes.at(name).first) << name;
        EXPECT_EQ(mesh->GetControlPointsCount(), shapes.at(name).second) << name;
        VykLayer* layer = mesh->GetLayer(0);
        ASSERT_NE(layer, nullptr);
        ASSERT_NE(layer->GetUVs(), nullptr);
        // One UV index for each corner, so no corner of the file was left without its texture
        // coordinate.
        EXPECT_EQ(layer->GetUVs()->GetIndexArray().GetCount(), mesh->GetPolygonVertexCount()) << name;
        ASSERT_NE(layer->GetNormals(), nullptr) << name;
        EXPECT_EQ(layer->GetNormals()->GetMappingMode(), eVykByPolygonVertex);
        // Normals are stored one per corner, not shared through an index, so the direct array is
        // as long as the corner list.
        EXPECT_EQ(layer->GetNormals()->GetDirectArray().GetCount(), mesh->GetPolygonVertexCount()) << name;
        EXPECT_EQ(node->GetShadingMode(), 5);
        // Each material's texture names a file that exists.
        for (int m = 0; m < node->GetMaterialCount(); ++m) {
            VykSurfaceMaterial* material = node->GetMaterial(m);
            const VykProperty diffuse = material->FindProperty("DiffuseColor", true);
            ASSERT_TRUE(diffuse.IsValid());
            auto* texture = static_cast<VykFileTexture*>(diffuse.GetSrcObject(0));
            ASSERT_NE(texture, nullptr) << material->GetName();
            EXPECT_TRUE(VykFileUtils::Exist(texture->GetFileName())) << texture->GetFileName();
        }
    }
}

TEST_F(VykObjTest, CornellBoxNegativeIndexesNameThePrecedingPoints)
{
    ASSERT_TRUE(Import(kObjData + "cornell_box.obj"));
    VykMesh* mesh = MeshOf("default");
    ASSERT_NE(mesh, nullptr);
    // The second face, "f 8 7 6 5", and the light's "f -4 -3 -2 -1" after 16 points.
    const VykVector4* points = mesh->GetControlPoints();
    // Polygons and corners count from zero, so (1, 0) is the "8" of the second face. Coordinates
    // are compared, not point numbers, so the test does not depend on how the mesh numbers its
    // points.
    EXPECT_EQ(points[mesh->GetPolygonVertex(1, 0)], VykVector4(290.0, 0.0, 114.0, 1.0));
    // With 16 points read, -4 names the 13th and -1 the 16th. Counting back from the end of the
    // file instead would pick other points as soon as more points follow the face.
    EXPECT_EQ(points[mesh->GetPolygonVertex(3, 0)], VykVector4(343.0, 548.0, 227.0, 1.0));
    EXPECT_EQ(points[mesh->GetPolygonVertex(3, 3)], VykVector4(213.0, 548.0, 227.0, 1.0));
}

TEST_F(VykObjTest, CubeUsemtlFacesOfTheMissingMaterialHaveNone)
{
    ASSERT_TRUE(Import(kObjData + "cube_usemtl.obj"));
    VykNode* node = mScene->FindNodeByName("cube");
    ASSERT_NE(node, nullptr);
    VykMesh* mesh = node->GetMesh();
    VykLayerElementMaterial* materials = mesh->GetLayer(0)->GetMaterials();
    ASSERT_NE(materials, nullptr);
    ASSERT_EQ(materials->GetMappingMode(), eVykByPolygon);
    // The material name of each of the twelve triangles in file order; an empty string means that
    // the face has none.
    const std::vector<std::string> expected = {"",    "",     "mtl", "mtl", "mtl", "mtl2",
                                               "mtl2", "mtl2", "mtl2", "mtl", "mtl", "mtl"};
    ASSERT_EQ(materials->GetIndexArray().GetCount(), 12);
    for (int p = 0; p < 12; ++p) {
        const int index = materials->GetIndexArray().GetAt(p);
        // A negative index marks a face without material. The others are resolved through the
        // node's own material list, so the order of that list is left open.
        EXPECT_EQ(index < 0 ? std::string() : std::string(node->GetMaterial(index)->GetName()), expected[size_t(p)])
            << p;
    }
}

// The material conversion after every read takes in the scene's layer
// textures, also when the file itself brings none: the caller's mesh beside
// the file's gets a copy of its material with its texture connected.
TEST_F(VykObjTest, AFileWithoutTexturesStillMovesTheScenesLayerTextures)
{
    // The caller's mesh, built by hand with its texture in a layer element, the form the
    // conversion has to move. It is in the scene before the import starts.
    VykMesh* mesh = VykMesh::Create(mScene, "held");
    mesh->InitControlPoints(3);
    mesh->BeginPolygon(-1, -1, -1, false);
    for (int corner = 0; corner < 3; ++corner)
        mesh->AddPolygon(corner);
    mesh->EndPolygon();
    // The layer must exist before the material and texture elements can be put into it through
    // GetLayer(0).
    mesh->CreateLayer();
    VykNode* node = VykNode::Create(mScene, "held");
    mScene->GetRootNode()->AddChild(node);
    node->SetNodeAttribute(mesh);
    node->AddMaterial(VykSurfacePhong::Create(mScene, "paint"));
    VykLayerElementMaterial* materials = VykLayerElementMaterial::Create(mesh, "");
    materials->SetMappingMode(eVykAllSame);
    materials->SetReferenceMode(eVykIndexToDirect);
    // With one mapping for the whole mesh, the single index 0 names "paint", the first and only
    // material of the node.
    materials->GetIndexArray().Add(0);
    mesh->GetLayer(0)->SetMaterials(materials);
    VykFileTexture* texture = VykFileTexture::Create(mScene, "grain");
    VykLayerElementTexture* textures = VykLayerElementTexture::Create(mesh, "");
    textures->SetMappingMode(eVykAllSame);
    textures->SetReferenceMode(eVykIndexToDirect);
    textures->GetDirectArray().Add(texture);
    textures->GetIndexArray().Add(0);
    mesh->GetLayer(0)->SetTextures(VykLayer::kFirstTextureChannel, textures);
    // Shows that the texture is in the layer before the import, so that the null found afterwards
    // is the import's doing.
    ASSERT_EQ(mesh->GetLayer(0)->GetTextures(VykLayer::kFirstTextureChannel), textures);

    // Goes into the same scene and names no library, so the file brings neither material nor
    // texture of its own.
    ASSERT_TRUE(ImportText("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"));
    EXPECT_EQ(mesh->GetLayer(0)->GetTextures(VykLayer::kFirstTextureChannel), nullptr);
    // The texture must not end up connected to the node itself; it belongs on the material.
    EXPECT_EQ(node->GetRootProperty().GetSrcObjectCountByCriteria(VykCriteria::ObjectType(VykTexture::ClassId)), 0);
    // Still one material: the textured copy takes the place of "paint" and is not added beside it.
    ASSERT_EQ(node->GetMaterialCount(), 1);
    const VykProperty diffuse = node->GetMaterial(0)->FindProperty("DiffuseColor", true);
    ASSERT_EQ(diffuse.GetSrcObjectCount(), 1);
    // The very texture object made above, not a copy of it.
    EXPECT_EQ(diffuse.GetSrcObject(0), texture);
    // The file's own mesh has arrived as well; faces outside any group go into "default".
    EXPECT_NE(mScene->FindNodeByName("default"), nullptr);
}

} // namespace vyk_obj_test
