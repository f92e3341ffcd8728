// The VYK 5 writer's geometry records, decoded field by field: polygon
// coding and groups, the layered texture info and its modes, the swapped
// NURBS, the patch types, links and shapes at the head of a geometry.
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/nodes/VykNull.h"

#include "tests/formats/vyk/v5/VykNative5GeometryTestSupport.h"

namespace vyk5_geometry_records_test {

using namespace vyk5_geometry_test;
using vyk5_test::Native5;

// These tests look at the bytes' meaning rather than at a round trip: each builds a small scene in
// memory, writes it with file type 0, then opens the result with ModelFields on one named model
// and compares single fields. Enter steps down into a nested record and Leave steps back up, so
// the calls must pair for later lookups to hit the right level. Since the importer takes no part
// here, a mistake shared by writer and reader would still show.
TEST_F(Native5, MeshRecordCodesPolygonsAndLeavesOutEqualGroups)
{
    VykScene* scene = VykScene::Create(mManager, "mesh");
    // A triangle and a quad, groups all 0; a single polygon elsewhere.
    AddNode(scene, "Pair", MakeMesh(scene, 5, {{0, 1, 2}, {2, 1, 3, 4}}));
    // Only the fourth polygon, added by hand below, is given a group, which makes the groups
    // unequal and so forces the record.
    VykMesh* grouped = MakeMesh(scene, 5, {{0, 1, 2}, {2, 1, 3, 4}, {0, 2, 4}});
    grouped->BeginPolygon(-1, -1, 7);
    grouped->AddPolygon(1);
    grouped->AddPolygon(3);
    grouped->AddPolygon(4);
    AddNode(scene, "Grouped", grouped);
    const std::string path = PathOf("mesh.vyk");
    ASSERT_TRUE(WriteFile(scene, path, 0));

    ModelFields pair(path, "Model::Pair");
    ASSERT_TRUE(pair.Entered());
    EXPECT_EQ(pair.Count("Type"), 0) << "a mesh record has no type word";
    // The last corner of each polygon is stored as -(index + 1), which marks the end without a
    // separate size: 2 becomes -3 and 4 becomes -5. The extra 1 lets point 0 end a polygon too, as
    // -1.
    EXPECT_EQ(pair.Ints("PolygonVertexIndex"), (std::vector<int>{0, 1, -3, 2, 1, 3, -5}));
    // No record at all stands for equal groups, so a reader has to cope with its absence.
    EXPECT_EQ(pair.Count("PolygonGroup"), 0);
    EXPECT_EQ(pair.Ints("GeometryVersion"), std::vector<int>{123});
    // Five points with three coordinates each; no weight is written for a mesh.
    EXPECT_EQ(pair.Doubles("Vertices").size(), 15u);
    // This test assigns no material, yet the record still carries a mapping and a single index 0.
    EXPECT_EQ(pair.Strings("MaterialAssignation"), std::vector<std::string>{"AllSame"});
    EXPECT_EQ(pair.Ints("Materials"), std::vector<int>{0});
    ASSERT_TRUE(pair.Enter("GeometryUVInfo"));
    // The UV record is present without UVs as well, and says so through its mapping type.
    EXPECT_EQ(pair.Strings("MappingInformationType"), std::vector<std::string>{"NoMappingInformation"});
    pair.Leave();

    ModelFields groups(path, "Model::Grouped");
    ASSERT_TRUE(groups.Entered());
    // Once one group differs, every polygon gets an entry, also those that were given no group.
    EXPECT_EQ(groups.Ints("PolygonGroup"), (std::vector<int>{-1, -1, -1, 7}));
}

TEST_F(Native5, LayerTextureInfoModesFollowTheUVElements)
{
    VykScene* scene = VykScene::Create(mManager, "uv");
    VykFileTexture* wood = VykFileTexture::Create(scene, "wood");
    VykFileTexture* sky = VykFileTexture::Create(scene, "sky");
    // A mesh with two texture layers: the second is a "GeometryLayer" with
    // UVs by polygon vertex through indices (mode 8); a UV index past the
    // UVs is written 0, a texture id of -1 stays, the others count among the
    // geometry's texture records (the first layer's wood comes first).
    VykMesh* mesh = MakeMesh(scene, 4, {{0, 1, 2}, {2, 3, 0}});
    AddTextures(mesh, 0, {wood}, eVykAllSame, {0});
    // One index per polygon into this layer's own list: the triangle 0, 1, 2 takes sky (1), the
    // other takes no texture (-1).
    AddTextures(mesh, 1, {wood, sky}, eVykByPolygon, {1, -1});
    AddUVs(mesh, 1, eVykByPolygonVertex, eVykIndexToDirect, {{0, 0}, {1, 0}, {1, 1}}, {0, 1, 2, 2, 9, 0});
    AddNode(scene, "Mesh", mesh);
    // NURBS: the first texture layer is a "GeometryLayer" too; UVs by
    // control point, Direct (mode 3); a second layer's UVs by edge (mode 0).
    VykNurbs* nurbs = MakeNurbs(scene, 2, 2);
    // One UV for each of the 2 x 2 control points, as mapping by control point needs.
    std::vector<VykVector2> corners(4, VykVector2(0.5, 0.25));
    AddTextures(nurbs, 0, {sky}, eVykAllSame, {0});
    AddUVs(nurbs, 0, eVykByControlPoint, eVykDirect, corners, {});
    AddTextures(nurbs, 1, {sky}, eVykNoMappingInformation, {});
    AddUVs(nurbs, 1, eVykByEdge, eVykDirect, corners, {});
    AddNode(scene, "Surface", nurbs);
    // A patch with a by-polygon texture layer: no texture info, only the
    // layer index.
    VykPatch* patch = VykPatch::Create(scene, "");
    patch->InitControlPoints(2, eVykPatchLinear, 2, eVykPatchLinear);
    AddTextures(patch, 0, {wood}, eVykByPolygon, {0});
    AddNode(scene, "Patch", patch);
    const std::string path = PathOf("uv.vyk");
    ASSERT_TRUE(WriteFile(scene, path, 0));

    ModelFields fields(path, "Model::Mesh");
    ASSERT_TRUE(fields.Entered());
    // The first layer is written in the geometry itself, with its mode as a word; the layer record
    // further down uses a number instead.
    EXPECT_EQ(fields.Strings("TextureMode"), std::vector<std::string>{"ByModel"});
    ASSERT_EQ(fields.Count("GeometryLayer"), 1);
    ASSERT_TRUE(fields.Enter("GeometryLayer"));
    // Layer records of a mesh count from 0 at the scene's second layer, since the first has no
    // such record.
    EXPECT_EQ(fields.Ints("LayerIndex"), std::vector<int>{0});
    ASSERT_TRUE(fields.Enter("LayerTextureInfo"));
    EXPECT_EQ(fields.Ints("TextureMode"), std::vector<int>{6});
    // Texture records run on across layers: layer 0's wood is 0, layer 1's wood is 1 and its sky
    // is 2. The local index 1 is therefore shifted by one to 2, while -1 is not shifted.
    EXPECT_EQ(fields.Ints("TextureId"), (std::vector<int>{2, -1}));
    EXPECT_EQ(fields.Ints("UVMode"), std::vector<int>{8});
    EXPECT_EQ(fields.Ints("UVCount"), std::vector<int>{3});
    EXPECT_EQ(fields.Doubles("UV"), (std::vector<double>{0, 0, 1, 0, 1, 1}));
    // One entry for each of the six corners; the fifth was 9 with only three UVs to point at.
    EXPECT_EQ(fields.Ints("UVId"), (std::vector<int>{0, 1, 2, 2, 0, 0}));
    fields.Leave();
    fields.Leave();

    ModelFields surface(path, "Model::Surface");
    ASSERT_TRUE(surface.Entered());
    EXPECT_EQ(surface.Strings("Type"), std::vector<std::string>{"Nurb"});
    ASSERT_EQ(surface.Count("GeometryLayer"), 2);
    // Expected UVMode for each layer in turn. With mode 0 the UV field is left out altogether,
    // though the layer held four UVs.
    const int modes[] = {3, 0};
    for (int g = 0; g < 2; ++g) {
        ASSERT_TRUE(surface.Enter("GeometryLayer", g));
        EXPECT_EQ(surface.Ints("LayerIndex"), std::vector<int>{g});
        ASSERT_TRUE(surface.Enter("LayerTextureInfo"));
        EXPECT_EQ(surface.Ints("UVMode"), std::vector<int>{modes[g]});
        EXPECT_EQ(surface.Count("UV"), g == 0 ? 1 : 0);
        surface.Leave();
        // The second Leave goes back to the model, without which the next Enter would search
        // inside the current layer.
        surface.Leave();
    }

    ModelFields patchFields(path, "Model::Patch");
    ASSERT_TRUE(patchFields.Entered());
    ASSERT_TRUE(patchFields.Enter("GeometryLayer"));
    EXPECT_EQ(patchFields.Count("LayerTextureInfo"), 0);
    EXPECT_EQ(patchFields.Ints("LayerIndex"), std::vector<int>{0});
    patchFields.Leave();
}

TEST_F(Native5, SwappedNurbsIsWrittenFromItsSwappedCopy)
{
    VykScene* scene = VykScene::Create(mManager, "nurbs");
    VykNurbs* nurbs = VykNurbs::Create(scene, "");
    // Order, point count and form all differ between U and V, so a field that missed the swap
    // cannot match by chance.
    nurbs->SetOrder(4, 3);
    nurbs->InitControlPoints(4, eVykNurbsOpen, 5, eVykNurbsPeriodic);
    // Each point carries its own source index as x, which makes the order of the written points
    // readable.
    for (int i = 0; i < nurbs->GetControlPointsCount(); ++i)
        nurbs->SetControlPointAt(VykVector4(i, 0, 0, 1.0), i);
    for (int i = 0; i < nurbs->GetUKnotCount(); ++i)
        nurbs->GetUKnotVector()[i] = i;
    // V knots start at 100 and U knots at 0, so a value tells which vector it came from.
    for (int i = 0; i < nurbs->GetVKnotCount(); ++i)
        nurbs->GetVKnotVector()[i] = 100 + i;
    nurbs->SetSwapUV(true);
    AddNode(scene, "Swapped", nurbs);
    const std::string path = PathOf("swapped.vyk");
    ASSERT_TRUE(WriteFile(scene, path, 0));

    ModelFields fields(path, "Model::Swapped");
    ASSERT_TRUE(fields.Entered());
    EXPECT_EQ(fields.Ints("NurbVersion"), std::vector<int>{100});
    // Everything given as U, V above is expected here as V, U: counts 4, 5 become 5, 4 and orders
    // 4, 3 become 3, 4.
    EXPECT_EQ(fields.Ints("Dimensions"), (std::vector<int>{5, 4}));
    EXPECT_EQ(fields.Ints("NurbOrder"), (std::vector<int>{3, 4}));
    EXPECT_EQ(fields.Strings("Form"), (std::vector<std::string>{"Periodic", "Open"}));
    // Each knot vector with its own length: periodic 5 + 2 * 3 - 1, open 4 + 4.
    const std::vector<double> u = fields.Doubles("KnotVectorU");
    const std::vector<double> v = fields.Doubles("KnotVectorV");
    ASSERT_EQ(u.size(), 10u);
    ASSERT_EQ(v.size(), 8u);
    EXPECT_EQ(u[0], 100.0);
    EXPECT_EQ(v[7], 7.0);
    // Transposed points: the point after the first is the source's (0, 1).
    const std::vector<double> points = fields.Doubles("Points");
    // 4 x 5 points with four values each, the weight included. Value 4 is the x of the second
    // point; the source's (0, 1) has index 0 + 1 * 4 = 4.
    ASSERT_EQ(points.size(), 80u);
    EXPECT_EQ(points[4], 4.0);
    // One multiplicity per point in U, counted after the swap: 5, not 4.
    EXPECT_EQ(fields.Ints("MultiplicityU").size(), 5u);
    EXPECT_EQ(fields.Ints("Materials"), std::vector<int>{0});
    EXPECT_TRUE(nurbs->GetSwapUV()) << "the scene's surface stays as it was";
    EXPECT_EQ(nurbs->GetUCount(), 4);
}

TEST_F(Native5, PatchTypesOutsideTheKnownFiveAreWrittenLinear)
{
    VykScene* scene = VykScene::Create(mManager, "patch");
    VykPatch* patch = VykPatch::Create(scene, "");
    // The cast makes a U type that the enum does not name; V keeps a known one to show that only
    // the odd direction falls back.
    patch->InitControlPoints(2, static_cast<VykPatchType>(7), 3, eVykPatchCardinal);
    patch->SetClosed(true, false);
    AddNode(scene, "Patch", patch);
    const std::string path = PathOf("patch.vyk");
    ASSERT_TRUE(WriteFile(scene, path, 0));
    ModelFields fields(path, "Model::Patch");
    ASSERT_TRUE(fields.Entered());
    EXPECT_EQ(fields.Strings("PatchType"), (std::vector<std::string>{"Linear", "Cardinal"}));
    EXPECT_EQ(fields.Ints("Dimensions"), (std::vector<int>{2, 3}));
    EXPECT_EQ(fields.Ints("Closed"), (std::vector<int>{1, 0}));
    // 2 x 3 points with three coordinates each; patch points go out without the weight that NURBS
    // points have.
    EXPECT_EQ(fields.Doubles("Points").size(), 18u);
}

TEST_F(Native5, HeadLinksAndShapesNameTheirObjects)
{
    VykScene* scene = VykScene::Create(mManager, "links");
    VykMesh* mesh = MakeMesh(scene, 4, {{0, 1, 2, 3}});
    VykNode* holder = AddNode(scene, "Body", mesh);
    VykNode* bone = AddNode(scene, "Bone", VykNull::Create(scene, ""));
    VykNode* other = AddNode(scene, "Other", VykNull::Create(scene, ""));
    (void)holder;
    VykSkin* skin = VykSkin::Create(scene, "");
    const VykAffineMatrix link(VykVector4(1, 2, 3, 0.0), VykVector4(0, 0, 0, 0.0), VykVector4(1, 1, 1, 0.0));
    const VykAffineMatrix transform(VykVector4(5, 0, 0, 0.0), VykVector4(0, 0, 0, 0.0), VykVector4(1, 1, 1, 0.0));
    // Two clusters with the same weights and matrices but another bone and mode, so the two
    // records differ just in name and mode.
    for (int mode : {0, 1}) {
        VykCluster* cluster = VykCluster::Create(scene, "");
        cluster->SetLink(mode == 0 ? bone : other);
        cluster->SetLinkMode(mode);
        cluster->AddControlPointIndex(1, 0.5);
        cluster->AddControlPointIndex(3, 0.25);
        cluster->SetTransformMatrix(transform);
        cluster->SetTransformLinkMatrix(link);
        skin->AddCluster(cluster);
    }
    // A cluster with no link node has no name to be written under, so it must not add a third
    // record.
    VykCluster* unlinked = VykCluster::Create(scene, "");
    skin->AddCluster(unlinked);
    mesh->AddDeformer(skin);
    // Renamed after the cluster was linked: the name has to be taken at the time of writing, not
    // when the link was set.
    bone->SetName("RenamedBone");
    // A shape equal to its base: index 0 and a zero offset.
    VykBlendShape* blendShape = VykBlendShape::Create(scene, "");
    VykBlendShapeChannel* channel = VykBlendShapeChannel::Create(scene, "Same");
    VykShape* same = VykShape::Create(scene, "Same");
    same->InitControlPoints(4);
    for (int i = 0; i < 4; ++i)
        same->SetControlPointAt(mesh->GetControlPointAt(i), i);
    channel->AddTargetShape(same);
    blendShape->AddBlendShapeChannel(channel);
    mesh->AddDeformer(blendShape);
    const std::string path = PathOf("links.vyk");
    ASSERT_TRUE(WriteFile(scene, path, 0));

    ModelFields fields(path, "Model::Body");
    ASSERT_TRUE(fields.Entered());
    ASSERT_EQ(fields.Count("Link"), 2) << "a cluster without link node writes nothing";
    EXPECT_EQ(fields.Strings("Link", 0), std::vector<std::string>{"RenamedBone"});
    ASSERT_TRUE(fields.Enter("Link", 0));
    EXPECT_EQ(fields.Count("Mode"), 0) << "normalize mode has no field";
    EXPECT_EQ(fields.Ints("Indexes"), (std::vector<int>{1, 3}));
    EXPECT_EQ(fields.Doubles("Weights"), (std::vector<double>{0.5, 0.25}));
    // Transform = inverse(link) x transform: a translation by (4, -2, -3).
    const std::vector<double> matrix = fields.Doubles("Transform");
    ASSERT_EQ(matrix.size(), 16u);
    EXPECT_DOUBLE_EQ(matrix[12], 4.0);
    EXPECT_DOUBLE_EQ(matrix[13], -2.0);
    // The link matrix is stored as it was given. Translation sits in values 12 to 14, so 14 is the
    // z of (1, 2, 3).
    EXPECT_DOUBLE_EQ(fields.Doubles("TransformLink")[14], 3.0);
    fields.Leave();
    ASSERT_TRUE(fields.Enter("Link", 1));
    EXPECT_EQ(fields.Strings("Mode"), std::vector<std::string>{"Additive"});
    fields.Leave();
    ASSERT_EQ(fields.Count("Shape"), 1);
    EXPECT_EQ(fields.Strings("Shape"), std::vector<std::string>{"Same"});
    ASSERT_TRUE(fields.Enter("Shape"));
    // A shape that moves no point still gets one entry, with as many normals as offsets.
    EXPECT_EQ(fields.Ints("Indexes"), std::vector<int>{0});
    EXPECT_EQ(fields.Doubles("Vertices"), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(fields.Doubles("Normals"), (std::vector<double>{0, 0, 0}));
    fields.Leave();
}

} // namespace vyk5_geometry_records_test
