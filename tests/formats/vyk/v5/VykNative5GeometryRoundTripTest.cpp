// Geometry written by the VYK 5 writer and read back through the importer,
// binary and ASCII: a mesh with normals, groups, colours, textures by
// polygon, UVs and an extra texture layer; a NURBS surface; a patch; a skin
// with named links; a blend shape.
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/nodes/VykNull.h"

#include "tests/formats/vyk/v5/VykNative5GeometryTestSupport.h"

#include <filesystem>
#include <fstream>

namespace vyk5_geometry_round_trip_test {

using namespace vyk5_geometry_test;
using vyk5_test::Native5;

// The tests build a scene, save it through the VYK 5 writer, import the file into a second scene
// of the same manager and compare the two in memory. The fixture supplies the shared pieces: one
// scene holding each kind of geometry and deformer, a lookup from node name to geometry, and a
// point comparison. One test first passes the scene through newer formats, and another also checks
// that writing leaves the source scene unchanged. After a read, textures are looked for on the
// materials of each polygon rather than in texture layers.
class Native5GeometryRoundTrip : public Native5
{
protected:
    // Builds a new scene on each call, so no pass sees what an earlier one did to its scene.
    // Several parts refer to each other by position: material and texture indices follow the order
    // in which materials are added and textures listed, and the corner arrays follow the polygons.
    // A change to the polygons below therefore has to be carried into those arrays and into the
    // expected values of the tests.
    VykScene* GeometryScene()
    {
        VykScene* scene = VykScene::Create(mManager, "geometry");
        // Corners add up to 3 + 4 + 3 = 10, the length needed by every array by polygon vertex.
        // The groups 0, 1, 1 are unequal on purpose, as equal ones would not be written.
        VykMesh* mesh = MakeMesh(scene, 5, {{0, 1, 2}, {2, 1, 3, 4}, {0, 2, 4}}, {0, 1, 1});
        VykNode* body = AddNode(scene, "Body", mesh);
        // The order of these two calls gives red index 0 and blue index 1, which the material
        // indices below rely on.
        body->AddMaterial(VykSurfacePhong::Create(scene, "red"));
        body->AddMaterial(VykSurfacePhong::Create(scene, "blue"));
        mesh->InitNormals(5);
        // Even points get the normal (0, 0, 1) and odd ones (0, 1, 0), so a shift by one point is
        // noticed.
        for (int i = 0; i < 5; ++i)
            mesh->SetControlPointNormalAt(VykVector4(0, i % 2, 1 - i % 2, 0), i);
        VykLayer* layer = mesh->GetLayer(0);
        mesh->InitMaterialIndices(eVykByPolygon);
        // Polygons 1 and 2 turn blue; polygon 0 is left at index 0, which is red.
        layer->GetMaterials()->GetIndexArray().SetAt(1, 1);
        layer->GetMaterials()->GetIndexArray().SetAt(2, 1);
        auto* colors = static_cast<VykLayerElementVertexColor*>(
            layer->CreateLayerElementOfType(eVykLayerElementVertexColor));
        colors->SetMappingMode(eVykByPolygonVertex);
        colors->SetReferenceMode(eVykDirect);
        // Red rises and blue falls by 0.1 from corner to corner, giving each of the ten corners a
        // colour of its own.
        for (int c = 0; c < 10; ++c)
            colors->GetDirectArray().Add(VykColor(c * 0.1, 0.5, 1.0 - c * 0.1, 1.0));
        VykFileTexture* wood = VykFileTexture::Create(scene, "wood");
        VykFileTexture* sky = VykFileTexture::Create(scene, "sky");
        wood->SetFileName("wood.png");
        sky->SetFileName("sky.jpg");
        // Wood, sky, wood for the three polygons. Blue thus appears with sky on polygon 1 and with
        // wood on polygon 2, so one material has to carry two different textures.
        AddTextures(mesh, 0, {wood, sky}, eVykByPolygon, {0, 1, 0});
        // Four UVs shared by ten corners. Corners 0 to 2 belong to the first triangle, 3 to 6 to
        // the quad and 7 to 9 to the last triangle; corner 5 points at UV 3, which is (0, 1).
        AddUVs(mesh, 0, eVykByPolygonVertex, eVykIndexToDirect, {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
               {0, 1, 2, 2, 1, 3, 0, 0, 2, 3});
        // A second layer laid over the whole mesh, with UVs by control point so that its mapping
        // differs from the first layer's.
        AddTextures(mesh, 1, {sky}, eVykAllSame, {0});
        std::vector<VykVector2> pointUVs;
        // Point 4 gets u = 4 * 0.2 = 0.8, the value looked up after the read.
        for (int i = 0; i < 5; ++i)
            pointUVs.emplace_back(i * 0.2, 1.0 - i * 0.2);
        AddUVs(mesh, 1, eVykByControlPoint, eVykDirect, pointUVs, {});

        VykNode* bone = AddNode(scene, "Bone", VykNull::Create(scene, ""));
        VykSkin* skin = VykSkin::Create(scene, "");
        VykCluster* cluster = VykCluster::Create(scene, "");
        cluster->SetLink(bone);
        cluster->SetLinkMode(2);
        // Only two of the five points are weighted, so indices and weights have to stay paired.
        cluster->AddControlPointIndex(2, 0.75);
        cluster->AddControlPointIndex(4, 0.5);
        cluster->SetTransformMatrix(VykAffineMatrix(VykVector4(5, 0, 0, 0.0), VykVector4(0, 0, 0, 0.0), VykVector4(1, 1, 1, 0.0)));
        // The turn of 90 degrees about z matters: the file holds inverse(link) x transform, and
        // with a link that only moved, a wrong order of the product could go unseen.
        cluster->SetTransformLinkMatrix(VykAffineMatrix(VykVector4(1, 2, 3, 0.0), VykVector4(0, 0, 90, 0.0), VykVector4(1, 1, 1, 0.0)));
        skin->AddCluster(cluster);
        mesh->AddDeformer(skin);
        VykBlendShape* blendShape = VykBlendShape::Create(scene, "");
        VykBlendShapeChannel* channel = VykBlendShapeChannel::Create(scene, "Smile");
        VykShape* smile = VykShape::Create(scene, "Smile");
        smile->InitControlPoints(5);
        // Only point 3 moves, by 2 in y. The other four must come back equal to the base points,
        // whatever the file stores for them.
        for (int i = 0; i < 5; ++i)
            smile->SetControlPointAt(mesh->GetControlPointAt(i) + VykVector4(0, i == 3 ? 2.0 : 0.0, 0, 0), i);
        channel->AddTargetShape(smile);
        blendShape->AddBlendShapeChannel(channel);
        mesh->AddDeformer(blendShape);

        AddNode(scene, "Surface", MakeNurbs(scene));
        VykPatch* patch = VykPatch::Create(scene, "");
        patch->InitControlPoints(3, eVykPatchBSpline, 3, eVykPatchBezierQuadric);
        // Steps, closing, caps and types are all set differently for the two directions or ends,
        // to reveal any exchange between them.
        patch->SetStep(5, 6);
        patch->SetClosed(true, false);
        patch->SetVCapped(false, true);
        // Nine points for the 3 x 3 grid, each with x, y and z drawn from its index by another
        // rule.
        for (int i = 0; i < 9; ++i)
            patch->SetControlPointAt(VykVector4(i, -i, 2 * i, 1.0), i);
        AddNode(scene, "Patch", patch);
        return scene;
    }

    // Gives null when the node is not found, has no attribute, or has one that is not a geometry.
    // The class is tested before the cast, and callers assert on the result before they use
    // geometry read from a file.
    static VykGeometry* GeometryOf(VykScene* scene, const char* node)
    {
        VykNode* found = scene->FindNodeByName(node);
        VykNodeAttribute* attribute = found ? found->GetNodeAttribute() : nullptr;
        return attribute && attribute->GetClassId().Is(VykGeometry::ClassId) ? static_cast<VykGeometry*>(attribute)
                                                                             : nullptr;
    }

    // x, y, z (and the weight w with components 4).
    static void ExpectSamePoints(VykGeometryBase* a, VykGeometryBase* b, int components = 3)
    {
        // The fatal check guards the loop against reading past the shorter list. It leaves only
        // this helper, so the calling test goes on after a mismatch.
        ASSERT_EQ(a->GetControlPointsCount(), b->GetControlPointsCount());
        for (int i = 0; i < a->GetControlPointsCount(); ++i) {
            for (int c = 0; c < components; ++c)
                EXPECT_DOUBLE_EQ(a->GetControlPointAt(i)[c], b->GetControlPointAt(i)[c]) << i << "," << c;
        }
    }
};

TEST_F(Native5GeometryRoundTrip, GeometryAndDeformersComeBackInBothFileTypes)
{
    // Binary first, then ASCII, each with its own file and source scene. A fatal failure in the
    // binary pass ends the test before ASCII is tried; the trace tells which pass a message
    // belongs to.
    for (int fileType : {1, 0}) {
        SCOPED_TRACE(fileType);
        VykScene* scene = GeometryScene();
        const std::string path = PathOf(fileType ? "geometry.vyk" : "geometry-ascii.vyk");
        ASSERT_TRUE(WriteFile(scene, path, fileType));
        VykScene* back = VykScene::Create(mManager, "back");
        ASSERT_EQ(Import(back, path), 0);

        auto* mesh = static_cast<VykMesh*>(GeometryOf(scene, "Body"));
        VykGeometry* read = GeometryOf(back, "Body");
        // The null check and the class check must both come before the cast, since the importer
        // decides what kind of geometry it makes.
        ASSERT_NE(read, nullptr);
        ASSERT_TRUE(read->GetClassId().Is(VykMesh::ClassId));
        auto* other = static_cast<VykMesh*>(read);
        ExpectSamePoints(mesh, other);
        ASSERT_EQ(other->GetPolygonCount(), 3);
        ASSERT_EQ(other->GetPolygonVertexCount(), 10);
        for (int c = 0; c < 10; ++c)
            EXPECT_EQ(other->GetPolygonVertices()[c], mesh->GetPolygonVertices()[c]);
        for (int p = 0; p < 3; ++p) {
            EXPECT_EQ(other->GetPolygonSize(p), mesh->GetPolygonSize(p));
            // Groups are checked twice, here through the mesh and below through the layer's index
            // array, because both views have to agree after a read.
            EXPECT_EQ(other->GetPolygonGroup(p), mesh->GetPolygonGroup(p));
        }

        VykLayer* layer0 = other->GetLayer(0);
        ASSERT_NE(layer0, nullptr);
        ASSERT_NE(layer0->GetPolygonGroups(), nullptr);
        EXPECT_EQ(layer0->GetPolygonGroups()->GetIndexArray().GetAt(2), 1);
        // Normals by control point.
        ASSERT_NE(layer0->GetNormals(), nullptr);
        ASSERT_EQ(layer0->GetNormals()->GetDirectArray().GetCount(), 5);
        // Point 3 is odd, so its normal is the one along y.
        EXPECT_EQ(layer0->GetNormals()->GetDirectArray().GetAt(3)[1], 1.0);
        // Colours by polygon vertex.
        ASSERT_NE(layer0->GetVertexColors(), nullptr);
        EXPECT_EQ(layer0->GetVertexColors()->GetMappingMode(), eVykByPolygonVertex);
        ASSERT_EQ(layer0->GetVertexColors()->GetDirectArray().GetCount(), 10);
        // Corner 7 has red 7 * 0.1, which is not exactly 0.7 in doubles, hence the tolerance.
        EXPECT_NEAR(layer0->GetVertexColors()->GetDirectArray().GetAt(7).GetRed(), 0.7, 1e-12);
        // Materials and textures by polygon: after reading each polygon's
        // material carries its textures (the extra layer's on top).
        VykNode* node = back->FindNodeByName("Body");
        // The first name is the base layer's texture and the second is the sky of the extra layer.
        // Polygon 1 has sky in both, which is why it appears twice.
        const char* const expected[] = {"wood+sky", "sky+sky", "wood+sky"};
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(PolygonTextures(node, other, p), expected[p]) << p;
        ASSERT_NE(layer0->GetMaterials(), nullptr);
        // The material is found through the polygon's index and not by a fixed slot, as the node
        // read back need not hold its materials in the order red, blue.
        EXPECT_STREQ(node->GetMaterial(layer0->GetMaterials()->GetIndexArray().GetAt(1))->GetName(), "blue");
        EXPECT_STREQ(node->GetMaterial(layer0->GetMaterials()->GetIndexArray().GetAt(0))->GetName(), "red");
        VykLayerElementUV* uvs = layer0->GetUVs(14);
        ASSERT_NE(uvs, nullptr);
        EXPECT_EQ(uvs->GetMappingMode(), eVykByPolygonVertex);
        ASSERT_EQ(uvs->GetDirectArray().GetCount(), 4);
        EXPECT_EQ(uvs->GetDirectArray().GetAt(3)[1], 1.0);
        ASSERT_EQ(uvs->GetIndexArray().GetCount(), 10);
        // The quad's third corner, set to UV 3 in the source scene.
        EXPECT_EQ(uvs->GetIndexArray().GetAt(5), 3);
        // The extra texture layer.
        VykLayer* layer1 = other->GetLayer(1);
        ASSERT_NE(layer1, nullptr);
        ASSERT_NE(layer1->GetUVs(14), nullptr);
        EXPECT_EQ(layer1->GetUVs(14)->GetMappingMode(), eVykByControlPoint);
        ASSERT_EQ(layer1->GetUVs(14)->GetDirectArray().GetCount(), 5);
        EXPECT_DOUBLE_EQ(layer1->GetUVs(14)->GetDirectArray().GetAt(4)[0], 0.8);

        // The skin's link by name, its matrices and weights.
        ASSERT_EQ(other->GetDeformerCount(1), 1);
        auto* skin = static_cast<VykSkin*>(other->GetDeformer(0, 1));
        // Has to hold before cluster 0 is taken from the skin.
        ASSERT_TRUE(HoldsOneBoneCluster(skin));
        VykCluster* cluster = skin->GetCluster(0);
        // The second entry of the cluster is point 4 with weight 0.5, the first is point 2 with
        // 0.75; one check on each array is enough to show an exchange.
        EXPECT_EQ(cluster->GetControlPointIndices()[1], 4);
        EXPECT_EQ(cluster->GetControlPointWeights()[0], 0.75);
        const VykAffineMatrix transform = cluster->GetTransformMatrix();
        const VykAffineMatrix link = cluster->GetTransformLinkMatrix();
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                // Identity with 5 in row 3, column 0, for translation lies in the last row. The
                // stored product has to be undone with the link matrix to get this back, so the
                // rounding of an inverse and two products is allowed for.
                EXPECT_NEAR(transform[r][c], (r == c ? 1.0 : r == 3 && c == 0 ? 5.0 : 0.0), 1e-9);
                EXPECT_NEAR(link[r][c], static_cast<VykSkin*>(mesh->GetDeformer(0, 1))->GetCluster(0)->GetTransformLinkMatrix()[r][c], 1e-9);
            }
        }
        // The blend shape's target.
        ASSERT_EQ(other->GetDeformerCount(2), 1);
        auto* blendShape = static_cast<VykBlendShape*>(other->GetDeformer(0, 2));
        ASSERT_EQ(blendShape->GetBlendShapeChannelCount(), 1);
        VykShape* smile = blendShape->GetBlendShapeChannel(0)->GetTargetShape(0);
        ASSERT_NE(smile, nullptr);
        EXPECT_STREQ(smile->GetName(), "Smile");
        // Compares all five points and not just the moved one, which shows that the offsets were
        // added to the right base points.
        ExpectSamePoints(static_cast<VykBlendShape*>(mesh->GetDeformer(0, 2))->GetBlendShapeChannel(0)->GetTargetShape(0),
                         smile);

        // NURBS and patch.
        VykGeometry* surface = GeometryOf(back, "Surface");
        ASSERT_NE(surface, nullptr);
        ASSERT_TRUE(surface->GetClassId().Is(VykNurbs::ClassId));
        auto* nurbs = static_cast<VykNurbs*>(surface);
        auto* source = static_cast<VykNurbs*>(GeometryOf(scene, "Surface"));
        // Four components here, as the weight is part of a NURBS surface.
        ExpectSamePoints(source, nurbs, 4);
        EXPECT_EQ(nurbs->GetUOrder(), 4);
        EXPECT_EQ(nurbs->GetNurbsVType(), eVykNurbsOpen);
        ASSERT_EQ(nurbs->GetVKnotCount(), 8);
        EXPECT_EQ(nurbs->GetVKnotVector()[7], 8.0);
        VykGeometry* patchRead = GeometryOf(back, "Patch");
        ASSERT_NE(patchRead, nullptr);
        ASSERT_TRUE(patchRead->GetClassId().Is(VykPatch::ClassId));
        auto* patch = static_cast<VykPatch*>(patchRead);
        ExpectSamePoints(GeometryOf(scene, "Patch"), patch);
        EXPECT_EQ(patch->GetPatchUType(), eVykPatchBSpline);
        EXPECT_EQ(patch->GetPatchVType(), eVykPatchBezierQuadric);
        EXPECT_EQ(patch->GetUStep(), 5);
        EXPECT_TRUE(patch->GetUClosed());
        EXPECT_TRUE(patch->GetVCappedTop());
    }
}

} // namespace vyk5_geometry_round_trip_test

namespace vyk5_geometry_round_trip_test {

// The geometry scene saved as VYK 7 (format 0) and as VYK 6 (format 3),
// read, saved as VYK 5 and read again keeps its points, polygons, normals,
// colours, textures by polygon with their UVs, skin, blend shape, NURBS and
// patch.
TEST_F(Native5GeometryRoundTrip, NewerFilesRewrittenAsVersion5KeepTheirGeometry)
{
    // The loop covers the two newer formats in turn; the rewrite to VYK 5 is binary in both.
    for (const int format : {0, 3}) {
        SCOPED_TRACE(format);
        const std::string newer = PathOf("newer-geometry" + std::to_string(format) + ".vyk");
        ASSERT_TRUE(Export(GeometryScene(), newer, format));
        // The scene as read from the newer file is the yardstick, not the one that was built. What
        // the newer format itself drops or changes is thus no failure here; only losses in the VYK
        // 5 step count.
        VykScene* first = VykScene::Create(mManager, "first");
        ASSERT_EQ(Import(first, newer), 0);
        const std::string older = PathOf("older-geometry" + std::to_string(format) + ".vyk");
        ASSERT_TRUE(WriteFile(first, older, 1));
        VykScene* second = VykScene::Create(mManager, "second");
        ASSERT_EQ(Import(second, older), 0);

        auto* a = VykMesh::AsMesh(GeometryOf(first, "Body"));
        auto* b = VykMesh::AsMesh(GeometryOf(second, "Body"));
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        ExpectSamePoints(a, b);
        ASSERT_EQ(a->GetPolygonVertexCount(), b->GetPolygonVertexCount());
        for (int c = 0; c < a->GetPolygonVertexCount(); ++c)
            EXPECT_EQ(a->GetPolygonVertices()[c], b->GetPolygonVertices()[c]);
        VykLayer* la = a->GetLayer(0);
        VykLayer* lb = b->GetLayer(0);
        ASSERT_NE(lb, nullptr);
        ASSERT_NE(lb->GetNormals(), nullptr);
        ASSERT_EQ(la->GetNormals()->GetDirectArray().GetCount(), lb->GetNormals()->GetDirectArray().GetCount());
        // The z component is 1 for even points and 0 for odd ones in the built scene, so it alone
        // shows whether the normals kept their order.
        for (int i = 0; i < la->GetNormals()->GetDirectArray().GetCount(); ++i)
            EXPECT_EQ(la->GetNormals()->GetDirectArray().GetAt(i)[2], lb->GetNormals()->GetDirectArray().GetAt(i)[2]);
        ASSERT_NE(lb->GetVertexColors(), nullptr);
        EXPECT_EQ(la->GetVertexColors()->GetDirectArray().GetCount(), lb->GetVertexColors()->GetDirectArray().GetCount());
        // Textures sit on the materials after each read; VYK 5 writes them
        // from texture layers and reads them back onto the materials.
        VykNode* na = first->FindNodeByName("Body");
        VykNode* nb = second->FindNodeByName("Body");
        // Compares names polygon by polygon. When the first read has no textures, this still
        // checks that the rewrite does not make any up.
        for (int p = 0; p < a->GetPolygonCount(); ++p)
            EXPECT_EQ(PolygonTextures(nb, b, p), PolygonTextures(na, a, p)) << p;
        // (The VYK 7 file of this scene comes back without textures, so
        // only the VYK 6 one has some to carry, and UVs with them.)
        if (format == 3) {
            // A fixed value is needed besides the comparison above, which two empty results would
            // pass as well.
            EXPECT_EQ(PolygonTextures(nb, b, 1), "sky+sky");
            ASSERT_NE(lb->GetUVs(14), nullptr);
            ASSERT_NE(la->GetUVs(14), nullptr);
            EXPECT_EQ(lb->GetUVs(14)->GetDirectArray().GetCount(), la->GetUVs(14)->GetDirectArray().GetCount());
            EXPECT_EQ(lb->GetUVs(14)->GetIndexArray().GetCount(), la->GetUVs(14)->GetIndexArray().GetCount());
        }
        ASSERT_EQ(b->GetDeformerCount(1), 1);
        // The count checked just before makes this first skin available; its link is then found
        // again by name in the second scene.
        VykCluster* cluster = static_cast<VykSkin*>(b->GetDeformer(0, 1))->GetCluster(0);
        ASSERT_NE(cluster->GetLink(), nullptr);
        EXPECT_STREQ(cluster->GetLink()->GetName(), "Bone");
        EXPECT_EQ(cluster->GetControlPointIndicesCount(), 2);
        ASSERT_EQ(b->GetDeformerCount(2), 1);
        auto* shapes = static_cast<VykBlendShape*>(b->GetDeformer(0, 2));
        ASSERT_EQ(shapes->GetBlendShapeChannelCount(), 1);
        // The targets are compared as full point lists, so offsets and base points must both have
        // survived.
        ExpectSamePoints(static_cast<VykBlendShape*>(a->GetDeformer(0, 2))->GetBlendShapeChannel(0)->GetTargetShape(0),
                         shapes->GetBlendShapeChannel(0)->GetTargetShape(0));
        ExpectSamePoints(GeometryOf(first, "Surface"), GeometryOf(second, "Surface"), 4);
        ExpectSamePoints(GeometryOf(first, "Patch"), GeometryOf(second, "Patch"));
    }
}

} // namespace vyk5_geometry_round_trip_test

namespace vyk5_geometry_round_trip_test {

// The materials and textures at a geometry's head travel whole: the
// materials folded into the fixed material, the textures with every field
// of their record and their file through the media clips.
TEST_F(Native5GeometryRoundTrip, HeadMaterialsAndTexturesComeBackAsFolded)
{
    for (int fileType : {1, 0}) {
        SCOPED_TRACE(fileType);
        VykScene* scene = VykScene::Create(mManager, "shaded");
        VykMesh* mesh = MakeMesh(scene, 4, {{0, 1, 2}, {0, 2, 3}});
        VykNode* node = AddNode(scene, "Body", mesh);
        VykSurfacePhong* shiny = VykSurfacePhong::Create(scene, "Shiny");
        // Colours and factors are set apart here so that the folding can be seen: diffuse (1, 0.5,
        // 0) with factor 0.8 should come back as (0.8, 0.4, 0) with factor 1.
        shiny->DiffuseColor.Set(VykDouble3(1.0, 0.5, 0.0));
        shiny->DiffuseFactor.Set(0.8);
        // Grey 0.3 with factor 0.5 gives 0.3 * 0.5 = 0.15 as the single transparency value.
        shiny->TransparentColor.Set(VykDouble3(0.3, 0.3, 0.3));
        shiny->TransparencyFactor.Set(0.5);
        shiny->ShininessExponent.Set(12.0);
        shiny->ReflectionFactor.Set(0.25);
        // A Lambert material has no specular part or shininess, so this one shows what is filled
        // in when it is folded into a Phong.
        VykSurfaceLambert* matte = VykSurfaceLambert::Create(scene, "Matte");
        matte->AmbientColor.Set(VykDouble3(0.5, 0.5, 0.5));
        matte->AmbientFactor.Set(0.5);
        node->AddMaterial(shiny);
        node->AddMaterial(matte);
        mesh->InitMaterialIndices(eVykByPolygon);
        // Puts Matte on the second triangle, so both materials are in use and both can be looked
        // up by polygon.
        mesh->GetLayer(0)->GetMaterials()->GetIndexArray().SetAt(1, 1);
        const std::string woodPath = PathOf("maps/wood.png");
        // The folder must exist first, because an output stream creates a file but not its
        // directories.
        std::filesystem::create_directories(PathOf("maps"));
        // The temporary stream closes at the end of the statement, so the file is complete on disk
        // before the scene is written.
        std::ofstream(woodPath) << "wood";
        VykFileTexture* wood = VykFileTexture::Create(scene, "Wood");
        wood->SetFileName(woodPath.c_str());
        // Values differ within each call wherever there is more than one number, so that exchanged
        // components in the record are caught.
        wood->SetTranslation(0.5, 0.25);
        wood->SetScale(2.0, 3.0);
        wood->SetRotation(10.0, 20.0, 30.0);
        wood->SetUVTranslation(VykVector2(0.25, 0.75));
        // The arguments are left, top, right and bottom, as the four separate checks after the
        // read spell out.
        wood->SetCropping(1, 3, 2, 4);
        wood->SetDefaultAlpha(0.5);
        wood->SetAlphaSource(1);
        wood->SetPlanarMappingNormal(1);
        wood->SetMappingType(1);
        wood->SetSwapUV(true);
        wood->SetTextureUse(2);
        wood->SetWrapMode(1, 0);
        wood->SetBlendMode(3);
        AddTextures(mesh, 0, {wood}, eVykAllSame, {0});
        AddUVs(mesh, 0, eVykByControlPoint, eVykDirect, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {});

        const std::string path = PathOf(fileType ? "shaded.vyk" : "shaded-ascii.vyk");
        ASSERT_TRUE(WriteFile(scene, path, fileType));
        VykScene* back = VykScene::Create(mManager, "back");
        ASSERT_EQ(Import(back, path), 0);

        // Searched by name and class, as the position of a texture in the scene read back is not
        // fixed. Should several match, the last one is used.
        VykFileTexture* read = nullptr;
        for (int t = 0; t < back->GetTextureCount(); ++t) {
            VykTexture* texture = back->GetTexture(t);
            if (std::string(texture->GetName()) == "Wood" && texture->GetClassId().Is(VykFileTexture::ClassId))
                read = static_cast<VykFileTexture*>(texture);
        }
        ASSERT_NE(read, nullptr);
        // Compared as paths and not as strings, so that a different directory separator on Windows
        // does not count as a difference.
        EXPECT_EQ(std::filesystem::path(read->GetFileName()), std::filesystem::path(woodPath));
        // The setter took two numbers; z and w are filled in as 0 and 1 here, and as 1 and 1 for
        // the scale below.
        EXPECT_EQ(read->GetTranslation(), VykVector4(0.5, 0.25, 0.0, 1.0));
        EXPECT_EQ(read->GetScaling(), VykVector4(2.0, 3.0, 1.0, 1.0));
        EXPECT_EQ(read->GetRotation(), VykVector4(10.0, 20.0, 30.0, 1.0));
        EXPECT_EQ(read->GetUVTranslation(), VykVector2(0.25, 0.75));
        EXPECT_EQ(read->GetCroppingLeft(), 1);
        EXPECT_EQ(read->GetCroppingTop(), 3);
        EXPECT_EQ(read->GetCroppingRight(), 2);
        EXPECT_EQ(read->GetCroppingBottom(), 4);
        EXPECT_EQ(read->GetDefaultAlpha(), 0.5);
        EXPECT_EQ(read->GetAlphaSource(), 1);
        EXPECT_EQ(read->GetMappingType(), 1);
        EXPECT_EQ(read->GetPlanarMappingNormal(), 1);
        EXPECT_TRUE(read->GetSwapUV());
        EXPECT_EQ(read->GetTextureUse(), 2);
        EXPECT_EQ(read->GetWrapModeU(), 1);
        EXPECT_EQ(read->GetWrapModeV(), 0);
        EXPECT_EQ(read->GetBlendMode(), 3);

        // Each polygon's material, as folded: colours times their factors
        // with factor 1, alpha as transparency.
        auto* body = static_cast<VykMesh*>(GeometryOf(back, "Body"));
        // The cast of a null result stays null, so this check also covers a missing geometry.
        ASSERT_NE(body, nullptr);
        VykNode* readNode = back->FindNodeByName("Body");
        VykLayerElementMaterial* materials = body->GetLayer(0)->GetMaterials();
        ASSERT_NE(materials, nullptr);
        // A mapping for the whole mesh has one material, taken as index 0; otherwise the polygon
        // picks its entry. Both forms are accepted, so the test does not depend on which one the
        // importer chooses.
        const auto materialOf = [&](int polygon) {
            const int index =
                materials->GetMappingMode() == eVykAllSame ? 0 : materials->GetIndexArray().GetAt(polygon);
            return readNode->GetMaterial(index);
        };
        VykSurfaceMaterial* first = materialOf(0);
        VykSurfaceMaterial* second = materialOf(1);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        // Only the start of the name is compared, which allows for something added after it.
        EXPECT_EQ(std::string(first->GetName()).rfind("Shiny", 0), 0u) << first->GetName();
        ASSERT_TRUE(first->GetClassId().Is(VykSurfacePhong::ClassId));
        auto* phong = static_cast<VykSurfacePhong*>(first);
        const VykDouble3 diffuse = phong->DiffuseColor.GetDouble3();
        EXPECT_NEAR(diffuse[0], 0.8, 1e-9);
        EXPECT_NEAR(diffuse[1], 0.4, 1e-9);
        EXPECT_EQ(phong->DiffuseFactor.GetDouble(), 1.0);
        EXPECT_NEAR(phong->TransparencyFactor.GetDouble(), 0.15, 1e-9);
        // The grey has moved into the factor, so the colour itself comes back as 1 in each channel
        // that is looked at.
        EXPECT_EQ(phong->TransparentColor.GetDouble3()[1], 1.0);
        // Exponent and reflection factor are not folded with anything and must return exactly.
        EXPECT_EQ(phong->ShininessExponent.GetDouble(), 12.0);
        EXPECT_EQ(phong->ReflectionFactor.GetDouble(), 0.25);
        EXPECT_EQ(PolygonTextures(readNode, body, 0), "Wood");
        EXPECT_EQ(std::string(second->GetName()).rfind("Matte", 0), 0u) << second->GetName();
        // The Lambert source comes back as a Phong, the one class used for folded materials in
        // this test.
        ASSERT_TRUE(second->GetClassId().Is(VykSurfacePhong::ClassId));
        const auto* folded = static_cast<VykSurfacePhong*>(second);
        // 0.5 * 0.5 = 0.25 is exact in doubles, so no tolerance is needed.
        EXPECT_EQ(folded->AmbientColor.GetDouble3()[2], 0.25);
        EXPECT_EQ(folded->SpecularColor.GetDouble3()[0], 0.0);
        EXPECT_EQ(folded->ShininessExponent.GetDouble(), 0.0);
    }
}

} // namespace vyk5_geometry_round_trip_test

namespace vyk5_geometry_round_trip_test {

// Textures that sit on the materials are written from texture layers made
// for the write; the caller's scene keeps its layers, elements and
// material connections.
TEST_F(Native5GeometryRoundTrip, TexturesOnMaterialsAreWrittenAndTheSceneIsLeftAsItWas)
{
    VykScene* scene = VykScene::Create(mManager, "on-materials");
    VykMesh* mesh = MakeMesh(scene, 4, {{0, 1, 2}, {0, 2, 3}});
    VykNode* node = AddNode(scene, "Body", mesh);
    VykSurfacePhong* red = VykSurfacePhong::Create(scene, "red");
    VykSurfacePhong* blue = VykSurfacePhong::Create(scene, "blue");
    blue->DiffuseColor.Set(VykDouble3(0.0, 0.0, 1.0));
    VykFileTexture* wood = VykFileTexture::Create(scene, "wood");
    VykFileTexture* sky = VykFileTexture::Create(scene, "sky");
    wood->SetFileName("wood.png");
    sky->SetFileName("sky.jpg");
    // The textures hang on the diffuse property, and no texture layer is made anywhere, so the
    // writer has to derive the layers from the materials.
    red->DiffuseColor.ConnectSrcObject(wood);
    blue->DiffuseColor.ConnectSrcObject(sky);
    node->AddMaterial(red);
    node->AddMaterial(blue);
    mesh->InitMaterialIndices(eVykByPolygon);
    // Triangle 0 stays red and thus wood, triangle 1 becomes blue and thus sky.
    mesh->GetLayer(0)->GetMaterials()->GetIndexArray().SetAt(1, 1);
    // The pointer is kept to tell later whether the layer still holds this very element, and not
    // just an equal copy.
    VykLayerElementUV* uvs = AddUVs(mesh, 0, eVykByControlPoint, eVykDirect, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {});

    const std::string path = PathOf("on-materials.vyk");
    ASSERT_TRUE(WriteFile(scene, path, 1));

    // The caller's scene as it was.
    ASSERT_EQ(mesh->GetLayerCount(), 1);
    // Null means that no texture element made for the write stayed on the layer.
    EXPECT_EQ(mesh->GetLayer(0)->GetTextures(14), nullptr);
    EXPECT_EQ(mesh->GetLayer(0)->GetUVs(14), uvs);
    ASSERT_EQ(node->GetMaterialCount(), 2);
    // Materials are compared by pointer, since a replaced copy could have the same name and
    // colours.
    EXPECT_EQ(node->GetMaterial(0), red);
    EXPECT_EQ(node->GetMaterial(1), blue);
    // The count catches a second connection that a check of the first source alone would miss.
    EXPECT_EQ(red->DiffuseColor.GetSrcObjectCount(), 1);
    EXPECT_EQ(red->DiffuseColor.GetSrcObject(0), wood);
    EXPECT_EQ(blue->DiffuseColor.GetSrcObject(0), sky);
    EXPECT_EQ(mesh->GetLayer(0)->GetMaterials()->GetIndexArray().GetAt(1), 1);

    VykScene* back = VykScene::Create(mManager, "back");
    ASSERT_EQ(Import(back, path), 0);
    auto* read = static_cast<VykMesh*>(GeometryOf(back, "Body"));
    ASSERT_NE(read, nullptr);
    VykNode* readNode = back->FindNodeByName("Body");
    // Each triangle gets exactly one name back: no texture is lost, doubled or moved to the other
    // material.
    EXPECT_EQ(PolygonTextures(readNode, read, 0), "wood");
    EXPECT_EQ(PolygonTextures(readNode, read, 1), "sky");
    ASSERT_NE(read->GetLayer(0)->GetUVs(14), nullptr);
    // The UVs were never tied to a texture layer in the source, yet all four must reach the file
    // with the layers made for it.
    EXPECT_EQ(read->GetLayer(0)->GetUVs(14)->GetDirectArray().GetCount(), 4);
}

} // namespace vyk5_geometry_round_trip_test
