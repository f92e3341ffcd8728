// Materials, effects and images: the shading element by material class or
// model, colours times factors, textures bound through a sampler replacing
// the channel's colour, materials made for textures that do not use the
// node's, elements in Index mode naming the scene's textures and materials,
// textured faces keeping their textures beside the node's materials, and
// image paths as file urls of the files they name.
#include "VykColladaWriterTestSupport.h"

#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/foundation/VykTemporaryFolders.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykSurfaceLambert.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"

#include <filesystem>

namespace vyk_collada_writer_material_test {

using namespace vyk_collada_test;

// Three nodes go through one export, each reaching its material by another route: a texture
// connected to a lambert colour, a texture held in a layer element with no material behind it, and
// a material known only by its shading model name. All checks search the one document text, so the
// object names have to stay distinct.
TEST_F(ColladaWriterTest, BindsTexturesIntoTheEffectsTheirPolygonsUse)
{
    // The blanks and the ampersand are there for the url check further down, which expects them as
    // %20 and %26 in the image path.
    const std::string image = mFolder.WriteFile("wood grain & oak.png", "not read");
    VykNode* table = AddNode("Table");
    VykMesh* top = AddQuad(table, true);
    top->CreateLayer();
    VykLayerElementMaterial* materials = VykLayerElementMaterial::Create(top, "");
    materials->SetMappingMode(eVykAllSame);
    materials->SetReferenceMode(eVykIndexToDirect);
    // All-same mapping needs a single entry, and its 0 is a position in the node's material list.
    // It leads to Wood only because AddMaterial puts Wood first on this node before the export.
    materials->GetIndexArray().Add(0);
    top->GetLayer(0)->SetMaterials(materials);
    VykSurfaceLambert* wood = VykSurfaceLambert::Create(mScene, "Wood");
    // The red value of 0.5 gives the later search for a written diffuse colour something definite
    // to miss: once Grain is connected, the texture has to stand in the colour's place.
    wood->DiffuseColor.Set(VykDouble3(0.5, 0.25, 0.0));
    VykFileTexture* grain = VykFileTexture::Create(mScene, "Grain");
    grain->SetFileName(image.c_str());
    grain->SetMaterialUse(0);
    grain->SetBlendMode(0);
    wood->DiffuseColor.ConnectSrcObject(grain);
    table->AddMaterial(wood);

    // A texture that does not use the node's materials, on a node without any.
    const std::string decal = mFolder.WriteFile("decal.png", "not read");
    VykNode* sign = AddNode("Sign");
    VykMesh* mesh = AddQuad(sign, true);
    VykFileTexture* logo = VykFileTexture::Create(mScene, "Logo");
    logo->SetFileName(decal.c_str());
    // The 1 sets this texture apart from Grain, which has 0. With no material on the node either,
    // the polygons would have nothing to bind to, so the writer must make a material, expected
    // below as Logo-diffuse-Material after the texture and its channel.
    logo->SetMaterialUse(1);
    VykLayerElementTexture* textures = VykLayerElementTexture::Create(mesh, "");
    textures->SetMappingMode(eVykAllSame);
    textures->GetDirectArray().Add(logo);
    mesh->CreateLayer();
    mesh->GetLayer(0)->SetTextures(eVykTextureDiffuse, textures);

    // A constant material without reflection or transparency properties.
    VykNode* lamp = AddNode("Glow");
    AddQuad(lamp, true);
    VykSurfaceMaterial* glow = VykSurfaceMaterial::Create(mScene, "Glow");
    // Glow is a plain VykSurfaceMaterial, so its class does not tell the shading. The name set
    // here is what has to lead to the constant element in the effect.
    glow->ShadingModel.Set("constant");
    lamp->AddMaterial(glow);

    const std::string path = Export("textures.dae");
    const std::string text = ReadText(path);
    // The line break and the indentation belong to the match, so it also pins that emission is the
    // first child of the lambert element.
    EXPECT_NE(text.find("<lambert>\n            <emission>"), std::string::npos);
    EXPECT_NE(text.find("<diffuse>\n              <texture texture=\"Grain-image-sampler\" texcoord=\"CHANNEL0\">"),
              std::string::npos);
    // A colour written in addition to the texture would show up here; the channel may hold one or
    // the other.
    EXPECT_EQ(text.find("<color sid=\"diffuse\">0.5"), std::string::npos);
    EXPECT_NE(text.find("<newparam sid=\"Grain-image-surface\">"), std::string::npos);
    EXPECT_NE(text.find("<blend_mode>NONE</blend_mode>"), std::string::npos);
    EXPECT_NE(text.find("wood%20grain%20%26%20oak.png</init_from>"), std::string::npos);
    EXPECT_NE(text.find("<material id=\"Logo-diffuse-Material\" name=\"Logo-diffuse-Material\">"), std::string::npos);
    // The primitive must use the same symbol as the made material, otherwise its two triangles
    // would refer to nothing.
    EXPECT_NE(text.find("<triangles count=\"2\" material=\"Logo-diffuse-Material\">"), std::string::npos);
    // The constant element has to close straight after emission, so any reflective or transparent
    // entry made up for missing properties fails the match. The text is compared to the byte,
    // including the two blanks after the first 0.
    EXPECT_NE(text.find("<constant>\n            <emission>\n              <color sid=\"emission\">0  0 "
                        "0 1</color>\n            </emission>\n          </constant>"),
              std::string::npos);
    ExpectPeersAccept(path);
}

TEST_F(ColladaWriterTest, IndexModeElementsNameTheScenesTexturesAndMaterials)
{
    const std::string image = mFolder.WriteFile("tiles.png", "not read");
    // Scene order: the unused material and texture come first.
    VykSurfaceLambert* spare = VykSurfaceLambert::Create(mScene, "Spare");
    VykFileTexture* unused = VykFileTexture::Create(mScene, "Unused");
    unused->SetFileName(image.c_str());
    unused->SetMaterialUse(0);
    VykSurfaceLambert* stone = VykSurfaceLambert::Create(mScene, "Stone");
    // Tiles and Unused name the same image file, so only the object name in the sampler can show
    // which of the two was bound.
    VykFileTexture* tiles = VykFileTexture::Create(mScene, "Tiles");
    tiles->SetFileName(image.c_str());
    tiles->SetMaterialUse(0);
    VykNode* floor = AddNode("Floor");
    VykMesh* mesh = AddQuad(floor, true);
    // Both materials go on the node in scene order, so index 1 means Stone by the node's list as
    // well as by the scene's. The texture index has no such second list.
    floor->AddMaterial(spare);
    floor->AddMaterial(stone);
    mesh->CreateLayer();
    VykLayerElementMaterial* materials = VykLayerElementMaterial::Create(mesh, "");
    materials->SetMappingMode(eVykByPolygon);
    // In this mode the elements carry indices only and their direct arrays stay empty, so the
    // writer has to look the objects up in the scene.
    materials->SetReferenceMode(eVykIndex);
    VykLayerElementTexture* textures = VykLayerElementTexture::Create(mesh, "");
    textures->SetMappingMode(eVykByPolygon);
    textures->SetReferenceMode(eVykIndex);
    // By-polygon mapping takes one index for each polygon, hence two passes for the two triangles
    // of the mesh.
    for (int p = 0; p < 2; ++p) {
        materials->GetIndexArray().Add(1); // Stone in the scene's materials
        textures->GetIndexArray().Add(1);  // Tiles in the scene's textures
    }
    mesh->GetLayer(0)->SetMaterials(materials);
    mesh->GetLayer(0)->SetTextures(eVykTextureDiffuse, textures);

    const std::string path = Export("index.dae");
    const std::string text = ReadText(path);
    // The sampler search starts at Stone's effect, so a binding that appears only in an effect
    // written earlier does not count.
    const size_t stoneEffect = text.find("<effect id=\"Stone-fx\"");
    ASSERT_NE(stoneEffect, std::string::npos) << text;
    EXPECT_NE(text.find("<texture texture=\"Tiles-image-sampler\"", stoneEffect), std::string::npos) << text;
    // An index taken as 0, or a writer that emits every texture of the scene, would bring this
    // name into the document.
    EXPECT_EQ(text.find("Unused-image-sampler"), std::string::npos) << text;
    ExpectPeersAccept(path);
}


namespace vyk_collada_writer_material_test {

// The diffuse map of every primitive, as the Python loader binds it: the
// geometry, then the image file or "-" for a plain colour.
const char* const kDiffuseMaps = " for g in d.scene.objects('geometry'):\n"
                                 "  for b in g.primitives():\n"
                                 "   m=b.material\n"
                                 "   f=m.effect.diffuse if m else None\n"
                                 "   print(g.original.name, f.sampler.surface.image.path if "
                                 "isinstance(f,collada.material.Map) else '-')\n";

// Each of the two nodes has a material of its own and a texture with its material use left as
// created. Whether the texture hangs on the colour or lies in the layer, the faces must end up
// with a material whose diffuse is a map.
TEST_F(ColladaWriterTest, TexturedFacesKeepTheirTexturesBesideTheNodesMaterials)
{
    struct Case
    {
        // Also the prefix of the material and texture names, which keeps the objects of both rows
        // apart in their common scene.
        const char* node;
        bool inLayer; // the texture in a layer element, else on the material's colour
    };
    const Case cases[] = {{"OnMaterial", false}, {"InLayer", true}};
    const std::string image = mFolder.WriteFile("crate.png", "not read");
    for (const Case& test : cases) {
        VykNode* node = AddNode(test.node);
        VykMesh* mesh = AddQuad(node, true);
        VykSurfaceLambert* wood = VykSurfaceLambert::Create(mScene, (std::string(test.node) + "Wood").c_str());
        node->AddMaterial(wood);
        VykFileTexture* texture = VykFileTexture::Create(mScene, (std::string(test.node) + "Map").c_str());
        texture->SetFileName(image.c_str());
        // "UseMaterial" stays off, as a texture is made.
        VykLayerElementUV* uvs = VykLayerElementUV::Create(mesh, "");
        uvs->SetMappingMode(eVykByControlPoint);
        // The remainder and the integer quotient put the four control points on the corners of the
        // unit square: 0 gives (0,0), 1 gives (1,0), 2 gives (0,1) and 3 gives (1,1).
        for (int i = 0; i < 4; ++i)
            uvs->GetDirectArray().Add(VykVector2(i % 2, i / 2));
        mesh->CreateLayer();
        mesh->GetLayer(0)->SetUVs(uvs);
        VykLayerElementMaterial* materials = VykLayerElementMaterial::Create(mesh, "");
        materials->SetMappingMode(eVykAllSame);
        materials->SetReferenceMode(eVykIndexToDirect);
        materials->GetIndexArray().Add(0);
        mesh->GetLayer(0)->SetMaterials(materials);
        // Only the place of the texture differs between the rows. In the layer case the material
        // element set above still assigns Wood to the same polygons, so the writer has to combine
        // the two instead of letting the plain material win.
        if (test.inLayer) {
            VykLayerElementTexture* textures = VykLayerElementTexture::Create(mesh, "");
            textures->SetMappingMode(eVykAllSame);
            textures->GetDirectArray().Add(texture);
            mesh->GetLayer(0)->SetTextures(eVykTextureDiffuse, textures);
        } else {
            wood->DiffuseColor.ConnectSrcObject(texture);
        }
    }
    const std::string path = Export("crates.dae");
    // The query loads the document strictly.
    ExpectPeersAccept({path}, false);
    const PeerResult maps = PythonQuery({path}, kDiffuseMaps);
    // If the query did not run, the map checks are passed over and only the check of the scene at
    // the end remains.
    if (maps.ran) {
        ASSERT_TRUE(maps.passed) << maps.output;
        for (const Case& test : cases) {
            // The query prints the geometry's name and then the image path, so the first row must
            // give the line "OnMaterialMesh crate.png".
            EXPECT_NE(maps.output.find(std::string(test.node) + "Mesh crate.png"), std::string::npos)
                << test.node << "\n" << maps.output;
        }
        // The query prints a dash after the name for a primitive without a diffuse map, so a
        // single untextured primitive is enough to fail this.
        EXPECT_EQ(maps.output.find(" -"), std::string::npos) << maps.output;
    }
    // The texture stays on the material it was connected to.
    VykSurfaceMaterial* wood = Node("OnMaterial")->GetMaterial(0);
    EXPECT_EQ(wood->FindProperty("DiffuseColor").GetSrcObjectCount(), 1);
}

TEST_F(ColladaWriterTest, ARelativeTextureNameLinksTheFileItNames)
{
    std::filesystem::create_directories(mFolder.PathOf("maps"));
    const std::string image = mFolder.WriteFile("maps/stone.png", "not read");
    const VykString previous = VykPathUtils::GetCurrentFolder();
    // The texture name set below is relative, and it finds the image only while the test's folder
    // is the current one.
    ASSERT_TRUE(VykPathUtils::SetCurrentFolder(mFolder.Path().c_str()));
    VykNode* node = AddNode("Wall");
    AddQuad(node, true);
    VykSurfaceLambert* stone = VykSurfaceLambert::Create(mScene, "Stone");
    node->AddMaterial(stone);
    VykFileTexture* texture = VykFileTexture::Create(mScene, "StoneMap");
    texture->SetFileName("maps/stone.png");
    stone->DiffuseColor.ConnectSrcObject(texture);
    // The document goes into another folder than the image, so the name that is valid from the
    // current folder would not lead to the image from the document.
    const std::string path = Export("out/wall.dae");
    // The current folder belongs to the whole process. It is put back before the assertions below,
    // which can leave the test early and would otherwise pass the changed folder on to later
    // tests.
    VykPathUtils::SetCurrentFolder(previous.Buffer());

    ExpectPeersAccept({path}, false);
    const PeerResult images = PythonQuery({path}, " for i in d.images: print(i.path)\n");
    if (images.ran) {
        ASSERT_TRUE(images.passed) << images.output;
        // The whole output is compared, so exactly one image may be listed. The @0 line comes from
        // the query itself and not from the print given to it. canonical yields an absolute path
        // with symbolic links resolved, and the url has to carry that form.
        EXPECT_EQ(images.output, "@0\nfile://" + std::filesystem::canonical(image).string() + "\n");
    }
}

TEST_F(ColladaWriterTest, TransparencyBesideATextureComesBackAndWhatIsLeftOutIsNamed)
{
    VykNode* node = AddNode("Pane");
    AddQuad(node, true);
    VykSurfaceLambert* glass = VykSurfaceLambert::Create(mScene, "Glass");
    node->AddMaterial(glass);
    // No node gets this material, so the first export has to report it as left out. It is then
    // missing from the document, which is why the second round expects no word of it.
    VykSurfaceLambert::Create(mScene, "Spare");
    glass->TransparencyFactor.Set(0.5);
    glass->TransparentColor.Set(VykDouble3(1.0, 1.0, 1.0));
    glass->DiffuseColor.Set(VykDouble3(0.2, 0.4, 0.6));
    VykFileTexture* mask = VykFileTexture::Create(mScene, "Mask");
    mask->SetFileName("mask.png");
    // The transparent colour now has a value and a texture at once, as the diffuse does below, yet
    // the expected report names only the diffuse. The transparency therefore has to survive beside
    // its texture.
    glass->TransparentColor.ConnectSrcObject(mask);
    VykFileTexture* paint = VykFileTexture::Create(mScene, "Paint");
    paint->SetFileName("paint.png");
    glass->DiffuseColor.ConnectSrcObject(paint);

    VykScene* current = mScene;
    // The second round exports the scene read back in the first, so a value or connection that
    // changes on the way through would show there even if one pass hides it.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string path = Export("pane" + std::to_string(round) + ".dae", true, current);
        // The diffuse colour cannot stand beside its texture: it is named.
        EXPECT_TRUE(HasDetail("COLLADA cannot hold these, which are not written: colours replaced by "
                              "textures: Glass diffuse" +
                              std::string(round == 1 ? "; materials no polygon uses: Spare." : ".")));
        VykScene* back = ReadBack(path, "back" + std::to_string(round));
        ASSERT_NE(back, nullptr);
        VykNode* pane = back->FindNodeByName("Pane");
        ASSERT_NE(pane, nullptr);
        ASSERT_EQ(pane->GetMaterialCount(), 1);
        const VykSurfaceLambert* read = static_cast<VykSurfaceLambert*>(pane->GetMaterial(0));
        // Only the product of colour and factor is compared, since the reader may split it
        // differently. The scene was given 1.0 times 0.5, so each channel must come to 0.5.
        const VykDouble3 transparent = read->TransparentColor.GetDouble3();
        for (int c = 0; c < 3; ++c)
            EXPECT_DOUBLE_EQ(transparent[c] * read->TransparencyFactor.GetDouble(), 0.5) << c;
        EXPECT_EQ(read->TransparentColor.GetSrcObjectCount(), 1);
        EXPECT_EQ(read->DiffuseColor.GetSrcObjectCount(), 1);
        current = back;
    }
}

TEST_F(ColladaWriterTest, TexturePathsStayRelativeToTheWrittenFile)
{
    struct Case
    {
        const char* fileName; // relative names are taken from the test's folder
        const char* written;  // the init_from text
        // Whether the file is created before the export. A texture whose file is missing must
        // still be written under its relative name.
        bool exists;
    };
    // The last row shows the change of base: out/maps/checker.png as seen from the test's folder
    // is maps/checker.png as seen from out, where the document is written.
    const Case cases[] = {
        {"checker.png", "checker.png", false},
        {"maps/checker.png", "maps/checker.png", true},
        {"out/maps/checker.png", "maps/checker.png", true},
    };
    std::filesystem::create_directories(mFolder.PathOf("out/maps"));
    const VykString previous = VykPathUtils::GetCurrentFolder();
    ASSERT_TRUE(VykPathUtils::SetCurrentFolder(mFolder.Path().c_str()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        if (c.exists)
            mFolder.WriteFile(c.fileName, "not read");
        // A scene of its own for each row keeps the textures of earlier rows out of the document,
        // which the count of one after reading back relies on.
        VykScene* scene = VykScene::Create(mManager, "scene");
        VykNode* node = VykNode::Create(scene, "Wall");
        scene->GetRootNode()->AddChild(node);
        VykMesh* mesh = VykMesh::Create(scene, "WallShape");
        mesh->InitControlPoints(3);
        mesh->BeginPolygon();
        for (int i = 0; i < 3; ++i)
            mesh->AddPolygon(i);
        mesh->EndPolygon();
        node->SetNodeAttribute(mesh);
        VykSurfaceLambert* stone = VykSurfaceLambert::Create(scene, "Stone");
        node->AddMaterial(stone);
        VykFileTexture* texture = VykFileTexture::Create(scene, "StoneMap");
        texture->SetFileName(c.fileName);
        stone->DiffuseColor.ConnectSrcObject(texture);
        const std::string path = Export("out/wall.dae", true, scene);
        const std::string text = ReadText(path);
        EXPECT_NE(text.find(std::string("<init_from>") + c.written + "</init_from>"), std::string::npos) << text;

        VykScene* back = ReadBack(path, "back");
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->GetTextureCount(), 1);
        // The cast that follows does no check of its own, so the class has to be settled first.
        ASSERT_TRUE(back->GetTexture(0)->GetClassId().Is(VykFileTexture::ClassId));
        const VykFileTexture* read = static_cast<VykFileTexture*>(back->GetTexture(0));
        EXPECT_STREQ(read->GetRelativeFileName(), c.written);
        // On reading, the relative name is joined to the document's folder and not to the current
        // one: checker.png comes back as out/checker.png below the test's folder.
        EXPECT_EQ(std::string(read->GetFileName()), mFolder.PathOf(std::string("out/") + c.written));
    }
    VykPathUtils::SetCurrentFolder(previous.Buffer());
}

} // namespace vyk_collada_writer_material_test

TEST_F(ColladaWriterTest, TexturesOfAZippedDocumentKeepTheNamesItGaveThemNotTheExtractionFolder)
{
    VykImporter* importer = VykImporter::Create(mManager, "importer");
    ASSERT_TRUE(importer->Initialize(VYK_TEST_DATA_DIR "/zip/duck.zae", -1, mSettings));
    ASSERT_TRUE(importer->Import(mScene)) << importer->GetStatus().GetErrorString();
    importer->Destroy();
    // The extraction folder is held by the manager, so it is still there although the importer has
    // just been destroyed.
    ASSERT_EQ(mManager->GetTemporaryFolders().GetCount(), 1);
    const VykFileTexture* texture = Member<VykFileTexture>(mScene);
    ASSERT_NE(texture, nullptr);
    // This makes the final checks meaningful: the texture's full name does point into the
    // extraction folder at this moment, so the writer has a temporary path it must avoid.
    ASSERT_FALSE(mManager->GetTemporaryFolders().FolderHolding(texture->GetFileName()).empty());

    // The extracted file goes with the manager: the written document names
    // the texture as the archive's document did.
    const std::string text = ReadText(Export("out/duck.dae"));
    // The blank in the archive's image name is written as %20. A failure prints just the first
    // 4000 characters, which keeps the log readable.
    EXPECT_NE(text.find("<init_from>duck%20zaeCM.png</init_from>"), std::string::npos) << text.substr(0, 4000);
    EXPECT_EQ(text.find("vykzip-"), std::string::npos);
}

} // namespace vyk_collada_writer_material_test
