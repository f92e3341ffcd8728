// Round trips through the reader: global transforms of nodes with pivots,
// offsets, pre-rotations and rotation orders in both transform forms; the
// names of every kind; camera and light values; material classes, colours
// times factors and texture file names; a scene that went through a VYK
// file first.
#include "VykColladaWriterTestSupport.h"

#include "vyksdk/io/VykImporter.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"

#include <map>

namespace vyk_collada_writer_round_trip_test {

using namespace vyk_collada_test;

// Build() fills the scene for the first and the last test; the material test makes its own.
// Globals() turns a scene into a map from node name to global transform, and ExpectSameGlobals()
// compares such a map, taken before the export, with the scene read back. Names are the only link
// between the two scenes, so they have to be unique.
class ColladaWriterRoundTrip : public ColladaWriterTest
{
protected:
    // A hierarchy with every transform feature, a camera and lights.
    void Build()
    {
        // The names are chosen to be awkward in XML: a space here, a colon in "a:b", an ampersand
        // and a non-ASCII letter in "R&D \xC3\x9Cml", a leading digit in "1st". None of them can
        // serve unchanged as an XML id, yet each has to come back as it was.
        VykNode* a = AddNode("My Box");
        VykNodeProperties& p = a->GetNodeProperties();
        p[VykNodeProperty::LclTranslation].Set(VykDouble3(1.0, -2.0, 3.5));
        p[VykNodeProperty::LclRotation].Set(VykDouble3(10.0, 20.0, 30.0));
        // Uniform: a child's global transform under a non-uniform scaling
        // with rotations is no product of local matrices.
        p[VykNodeProperty::LclScaling].Set(VykDouble3(1.5, 1.5, 1.5));
        a->SetRotationOrder(0, 3);
        a->SetRotationPivot(0, VykVector4(0.5, 0.25, 0.0, 0.0));
        a->SetScalingPivot(0, VykVector4(-1.0, 0.0, 2.0, 0.0));
        a->SetRotationOffset(0, VykVector4(0.0, 1.0, 0.0, 0.0));
        // Needed for the pre-rotation and the rotation order to count: with the rotation space off
        // the evaluation ignores them, and the round trip would not test them.
        a->SetRotationActive(true);
        a->SetPreRotation(0, VykVector4(0.0, 0.0, 45.0, 0.0));
        AddQuad(a, true);
        VykNode* b = AddNode("a:b", a);
        b->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(0.0, 4.0, 0.0));
        // Moves only the mesh of this node. Written into the node's own transform by mistake, it
        // would also shift the node itself and the child below it, and both are compared.
        b->SetGeometricTranslation(0, VykVector4(0.0, 5.0, 0.0, 0.0));
        AddQuad(b, true);
        VykNode* c = AddNode("R&D \xC3\x9Cml", b);
        c->GetNodeProperties()[VykNodeProperty::LclRotation].Set(VykDouble3(0.0, 90.0, 0.0));
        VykNode* cam = AddNode("1st", a);
        VykCamera* camera = VykCamera::Create(mScene, "Lens");
        camera->ApertureMode.Set(int32_t(1));
        camera->FieldOfView.Set(40.0);
        camera->NearPlane.Set(0.5);
        camera->FarPlane.Set(900.0);
        cam->SetNodeAttribute(camera);
        cam->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(0.0, 0.0, 10.0));
        const int types[] = {0, 1, 2};
        for (int type : types) {
            VykNode* lamp = AddNode(("Lamp" + std::to_string(type)).c_str());
            VykLight* light = VykLight::Create(mScene, "");
            light->LightType.Set(int32_t(type));
            // Gives 50, 100 and 150 for the three lamps; the 150 is what the tests expect of
            // "Lamp2".
            light->Intensity.Set(50.0 * (type + 1));
            light->OuterAngle.Set(35.0);
            light->FindProperty("Color").Set(VykDouble3(0.25, 0.5, 1.0));
            lamp->SetNodeAttribute(light);
            lamp->GetNodeProperties()[VykNodeProperty::LclRotation].Set(VykDouble3(0.0, 30.0 * type, 10.0));
            // Uneven scaling does no harm here, because the lamps have no children to inherit it.
            lamp->GetNodeProperties()[VykNodeProperty::LclScaling].Set(VykDouble3(1.0, 2.0, 0.5));
        }
    }

    // Walks the tree below the given node, which is itself left out, so the root never appears in
    // the map. A second node with the same name would overwrite the first.
    static void Globals(VykNode* node, std::map<std::string, VykAffineMatrix>& out)
    {
        for (int i = 0; i < node->GetChildCount(); ++i) {
            VykNode* child = node->GetChild(i);
            out[child->GetName()] = child->EvaluateGlobalTransform(VykTime(0));
            Globals(child, out);
        }
    }
    // Every node of before comes back with its global transform within 1e-5.
    static void ExpectSameGlobals(const std::map<std::string, VykAffineMatrix>& before, VykScene* back)
    {
        std::map<std::string, VykAffineMatrix> after;
        Globals(back->GetRootNode(), after);
        // Goes through the old nodes only. Nodes that exist just in the scene read back, such as
        // helpers added for the document, are not reported.
        for (const auto& [name, matrix] : before) {
            // Leaves only this function when it fails; the calling test goes on. It also protects
            // the lookup below, where the map's operator would quietly insert a default matrix for
            // a missing name.
            ASSERT_TRUE(after.count(name)) << name;
            for (int r = 0; r < 4; ++r) {
                for (int k = 0; k < 4; ++k)
                    EXPECT_NEAR(after[name][r][k], matrix[r][k], 1e-5) << name << " [" << r << "][" << k << "]";
            }
        }
    }
};

TEST_F(ColladaWriterRoundTrip, GlobalTransformsAndNamesComeBackInBothForms)
{
    std::vector<std::string> paths;
    // Each pass needs a fresh scene, because Build() adds its nodes to whatever is there. The
    // framework's first SetUp() is undone before the first pass for the same reason.
    for (bool singleMatrix : {true, false}) {
        SCOPED_TRACE(singleMatrix ? "single matrix" : "stack");
        TearDown();
        SetUp();
        Build();
        SetOption("SingleMatrix", singleMatrix);
        // Taken before the export, so an export that altered the scene would show up as a
        // difference as well.
        std::map<std::string, VykAffineMatrix> before;
        Globals(mScene->GetRootNode(), before);
        const std::string path = Export(singleMatrix ? "matrix.dae" : "stack.dae");
        paths.push_back(path);
        VykScene* back = VykScene::Create(mManager, "back");
        VykColladaReader reader(mManager, 0);
        ASSERT_TRUE(reader.FileOpen(path.c_str()) && reader.Read(back));
        ExpectSameGlobals(before, back);
        // "1st" lies below "My Box", not directly below the root, so this depends on FindChild()
        // searching deeper levels too.
        VykNode* cam = back->GetRootNode()->FindChild("1st");
        ASSERT_TRUE(cam && cam->GetCamera());
        EXPECT_NEAR(cam->GetCamera()->NearPlane.GetDouble(), 0.5, 1e-6);
        EXPECT_NEAR(cam->GetCamera()->FarPlane.GetDouble(), 900.0, 1e-6);
        VykNode* spot = back->GetRootNode()->FindChild("Lamp2");
        ASSERT_TRUE(spot && spot->GetLight());
        EXPECT_EQ(spot->GetLight()->LightType.GetInt(), 2);
        EXPECT_NEAR(spot->GetLight()->Intensity.GetDouble(), 150.0, 1e-4);
        EXPECT_NEAR(spot->GetLight()->OuterAngle.GetDouble(), 35.0, 1e-6);
        const VykDouble3 color = spot->GetLight()->FindProperty("Color").GetDouble3();
        EXPECT_NEAR(color[2], 1.0, 1e-6);
    }
    // Runs once for both files, so the first one has to survive the second pass.
    ExpectPeersAccept(paths);
}

TEST_F(ColladaWriterRoundTrip, MaterialsComeBackWithClassColoursTimesFactorsAndTextureFiles)
{
    // The content is no image: only the path matters. The space in the name has to be encoded in
    // the document and decoded again, since the last check compares the whole path.
    const std::string image = mFolder.WriteFile("brick wall.png", "not read");
    VykNode* wall = AddNode("Wall");
    AddQuad(wall, true);
    VykSurfacePhong* brick = VykSurfacePhong::Create(mScene, "Brick");
    brick->DiffuseColor.Set(VykDouble3(0.8, 0.4, 0.2));
    // With this factor the diffuse product is 0.4, 0.2, 0.1. The specular factor of 0.25 below
    // gives 0.25, 0.25, 0.125.
    brick->DiffuseFactor.Set(0.5);
    brick->SpecularColor.Set(VykDouble3(1.0, 1.0, 0.5));
    brick->SpecularFactor.Set(0.25);
    brick->ShininessExponent.Set(12.0);
    VykFileTexture* bricks = VykFileTexture::Create(mScene, "Bricks");
    bricks->SetFileName(image.c_str());
    bricks->SetMaterialUse(0);
    brick->AmbientColor.Set(VykDouble3(0.1, 0.2, 0.3));
    // The texture goes to the emissive channel because a COLLADA channel holds either a colour or
    // a texture. On the diffuse channel it would take the place of the colour compared below.
    brick->EmissiveColor.ConnectSrcObject(bricks);
    wall->AddMaterial(brick);
    VykNode* floor = AddNode("Floor");
    AddQuad(floor, true);
    VykSurfaceLambert* matte = VykSurfaceLambert::Create(mScene, "Matte");
    matte->DiffuseColor.Set(VykDouble3(0.3, 0.6, 0.9));
    matte->DiffuseFactor.Set(1.0);
    floor->AddMaterial(matte);
    // Assigns the node's material 0 to all polygons through a single index. Adding the material to
    // the node does not by itself say which polygons use it. The loop relies on AddQuad() having
    // given the mesh a layer 0.
    for (VykNode* node : {wall, floor}) {
        VykMesh* mesh = node->GetMesh();
        VykLayerElementMaterial* materials = VykLayerElementMaterial::Create(mesh, "");
        materials->SetMappingMode(eVykAllSame);
        materials->SetReferenceMode(eVykIndexToDirect);
        materials->GetIndexArray().Add(0);
        mesh->GetLayer(0)->SetMaterials(materials);
    }

    const std::string path = Export("materials.dae");
    VykScene* back = VykScene::Create(mManager, "back");
    VykColladaReader reader(mManager, 0);
    ASSERT_TRUE(reader.FileOpen(path.c_str()) && reader.Read(back));
    VykNode* wallBack = back->GetRootNode()->FindChild("Wall");
    VykNode* floorBack = back->GetRootNode()->FindChild("Floor");
    ASSERT_TRUE(wallBack && wallBack->GetMaterialCount() == 1 && floorBack && floorBack->GetMaterialCount() == 1);
    // Has to hold before the cast below, which checks nothing itself.
    ASSERT_TRUE(wallBack->GetMaterial(0)->GetClassId().Is(VykSurfacePhong::ClassId));
    auto* brickBack = static_cast<VykSurfacePhong*>(wallBack->GetMaterial(0));
    ASSERT_TRUE(floorBack->GetMaterial(0)->GetClassId().Is(VykSurfaceLambert::ClassId));
    // Paired with the check above, so that a Phong material cannot pass for a Lambert one should
    // the class test also accept derived classes.
    EXPECT_FALSE(floorBack->GetMaterial(0)->GetClassId().Is(VykSurfacePhong::ClassId));
    auto* matteBack = static_cast<VykSurfaceLambert*>(floorBack->GetMaterial(0));
    // Each colour times its factor, as COLLADA keeps it.
    const auto product = [](const VykProperty& color, const VykProperty& factor) {
        const VykDouble3 c = color.GetDouble3();
        // A missing factor counts as 1, which leaves the colour as it is.
        const double f = factor.IsValid() ? factor.GetDouble() : 1.0;
        return VykDouble3(c[0] * f, c[1] * f, c[2] * f);
    };
    // Products are compared because colour and factor need not come back separately. A diffuse red
    // of 0.8 with factor 0.5 may return as 0.4 with factor 1; both give 0.4.
    const struct
    {
        VykDouble3 before, after;
        const char* what;
    } rows[] = {
        {product(brick->DiffuseColor, brick->DiffuseFactor), product(brickBack->DiffuseColor, brickBack->DiffuseFactor),
         "diffuse"},
        {product(brick->SpecularColor, brick->SpecularFactor),
         product(brickBack->SpecularColor, brickBack->SpecularFactor), "specular"},
        {product(brick->AmbientColor, brick->AmbientFactor), product(brickBack->AmbientColor, brickBack->AmbientFactor),
         "ambient"},
        {product(matte->DiffuseColor, matte->DiffuseFactor), product(matteBack->DiffuseColor, matteBack->DiffuseFactor),
         "matte diffuse"},
    };
    for (const auto& row : rows) {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(row.after[c], row.before[c], 1e-6) << row.what << " " << c;
    }
    EXPECT_NEAR(brickBack->ShininessExponent.GetDouble(), 12.0, 1e-6);
    VykObject* source = brickBack->EmissiveColor.GetSrcObject(0);
    ASSERT_TRUE(source && source->GetClassId().Is(VykFileTexture::ClassId));
    auto* textureBack = static_cast<VykFileTexture*>(source);
    EXPECT_EQ(std::string(textureBack->GetFileName()), image);
    ExpectPeersAccept(path);
}

TEST_F(ColladaWriterRoundTrip, AVykFileReadBackExportsAsTheSceneItHeld)
{
    // The scene takes two hops: from mScene into a VYK file and the scene "middle", then from
    // there through COLLADA into "back". The expected values are all taken from mScene at the
    // start, so a loss in either hop shows.
    Build();
    VykAnimStack* stack = VykAnimStack::Create(mScene, "Take");
    VykAnimLayer* layer = VykAnimLayer::Create(mScene, "Base");
    stack->AddMember(layer);
    VykNode* box = mScene->GetRootNode()->FindChild("My Box");
    ASSERT_NE(box, nullptr);
    VykAnimCurve* curve =
        box->GetNodeProperties()[VykNodeProperty::LclTranslation].GetCurve(layer, "Lcl Translation", "Y", true);
    VykTime half;
    half.SetSecondDouble(0.5);
    // The key at time 0 repeats the Y translation of -2 that Build() sets, so the transforms taken
    // at time 0 are the same with and without the curve. Only the second key, 5 units higher, can
    // show that the animation survived.
    curve->SetKeyFields(0, VykTime(0), -2.0f, eVykKeyLinear);
    curve->SetKeyFields(1, half, 3.0f, eVykKeyLinear);
    std::map<std::string, VykAffineMatrix> before;
    Globals(mScene->GetRootNode(), before);
    const VykAffineMatrix boxAtHalf = box->EvaluateGlobalTransform(half);

    const std::string native = Export("scene.vyk");
    VykScene* middle = VykScene::Create(mManager, "middle");
    VykImporter* importer = VykImporter::Create(mManager, "");
    ASSERT_TRUE(importer->Initialize(native.c_str(), -1, mSettings));
    ASSERT_TRUE(importer->Import(middle, false)) << importer->GetStatus().GetErrorString();
    importer->Destroy();
    SetOption("SingleMatrix", false);
    // Exports the scene that came out of the VYK file, not mScene, which would bypass the first
    // hop.
    const std::string path = Export("scene.dae", true, middle);

    VykScene* back = VykScene::Create(mManager, "back");
    VykColladaReader reader(mManager, 0);
    ASSERT_TRUE(reader.FileOpen(path.c_str()) && reader.Read(back));
    ExpectSameGlobals(before, back);
    VykNode* boxBack = back->GetRootNode()->FindChild("My Box");
    ASSERT_NE(boxBack, nullptr);
    // Row 3 of the matrix holds the translation, so this is the height of the box, the axis with
    // the curve. If the curve were lost on the way, the box would still be at its height of time
    // 0.
    EXPECT_NEAR(boxBack->EvaluateGlobalTransform(half)[3][1], boxAtHalf[3][1], 1e-4);
    VykNode* cam = back->GetRootNode()->FindChild("1st");
    ASSERT_TRUE(cam && cam->GetCamera());
    EXPECT_NEAR(cam->GetCamera()->FarPlane.GetDouble(), 900.0, 1e-6);
    VykNode* spot = back->GetRootNode()->FindChild("Lamp2");
    ASSERT_TRUE(spot && spot->GetLight());
    EXPECT_NEAR(spot->GetLight()->Intensity.GetDouble(), 150.0, 1e-4);
    ExpectPeersAccept(path);
}

} // namespace vyk_collada_writer_round_trip_test
