// Materials, effects and images: the shading element by material class or
// model, colours times factors, textures bound through a sampler replacing
// the channel's colour, materials made for textures that do not use the
// node's, elements in Index mode naming the scene's textures and materials,
// and image paths as file urls.
#include "VykColladaWriterTestSupport.h"

#include "vyksdk/geometry/VykLayerElementMaterial.h"
#include "vyksdk/materials/VykFileTexture.h"
#include "vyksdk/materials/VykSurfaceLambert.h"
#include "vyksdk/materials/VykSurfacePhong.h"

namespace vyk_collada_writer_material_test {

using namespace vyk_collada_test;

// Builds small scenes of textured or plain quads, exports them and looks in the text for the
// effects, samplers and material bindings that result. The first test covers three ways a quad
// gets its material: a texture connected to a material's property, a texture set on the mesh layer
// alone, and a plain constant material. The second makes the layer elements choose by index, with
// decoys ahead of the wanted objects. Both finish by giving the file to the peer readers.
TEST_F(ColladaWriterTest, BindsTexturesIntoTheEffectsTheirPolygonsUse)
{
    // The space and the ampersand are there to be escaped: they must come out as %20 and %26 in
    // the image url.
    const std::string image = mFolder.WriteFile("wood grain & oak.png", "not read");
    VykNode* table = AddNode("Table");
    VykMesh* top = AddQuad(table, true);
    top->CreateLayer();
    VykLayerElementMaterial* materials = VykLayerElementMaterial::Create(top, "");
    materials->SetMappingMode(eVykAllSame);
    materials->SetReferenceMode(eVykIndexToDirect);
    // With one mapping for the whole mesh a single index is enough; 0 is Wood, the only material
    // on the node.
    materials->GetIndexArray().Add(0);
    top->GetLayer(0)->SetMaterials(materials);
    VykSurfaceLambert* wood = VykSurfaceLambert::Create(mScene, "Wood");
    wood->DiffuseColor.Set(VykDouble3(0.5, 0.25, 0.0));
    VykFileTexture* grain = VykFileTexture::Create(mScene, "Grain");
    grain->SetFileName(image.c_str());
    grain->SetMaterialUse(0);
    grain->SetBlendMode(0);
    // Connecting the texture to the property makes it take the place of the colour set above, so
    // the 0.5 of that colour must not appear as a diffuse colour in the output.
    wood->DiffuseColor.ConnectSrcObject(grain);
    table->AddMaterial(wood);

    // A texture that does not use the node's materials, on a node without any.
    const std::string decal = mFolder.WriteFile("decal.png", "not read");
    VykNode* sign = AddNode("Sign");
    VykMesh* mesh = AddQuad(sign, true);
    VykFileTexture* logo = VykFileTexture::Create(mScene, "Logo");
    logo->SetFileName(decal.c_str());
    // With this set to 1 and no material on the node, the exporter has to make a material itself.
    // Its name joins the texture and the channel: Logo-diffuse-Material.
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
    // The shading model text decides the element here, as the object is of the base material class
    // and not a Lambert or Phong.
    glow->ShadingModel.Set("constant");
    lamp->AddMaterial(glow);

    const std::string path = Export("textures.dae");
    const std::string text = ReadText(path);
    EXPECT_NE(text.find("<lambert>\n            <emission>"), std::string::npos);
    EXPECT_NE(text.find("<diffuse>\n              <texture texture=\"Grain-image-sampler\" texcoord=\"CHANNEL0\">"),
              std::string::npos);
    EXPECT_EQ(text.find("<color sid=\"diffuse\">0.500000"), std::string::npos);
    EXPECT_NE(text.find("<newparam sid=\"Grain-image-surface\">"), std::string::npos);
    EXPECT_NE(text.find("<blend_mode>NONE</blend_mode>"), std::string::npos);
    EXPECT_NE(text.find("wood%20grain%20%26%20oak.png</init_from>"), std::string::npos);
    EXPECT_NE(text.find("<material id=\"Logo-diffuse-Material\" name=\"Logo-diffuse-Material\">"), std::string::npos);
    // The quad is two triangles, and both must be bound to the material made for the texture.
    EXPECT_NE(text.find("<triangles count=\"2\" material=\"Logo-diffuse-Material\">"), std::string::npos);
    // The text runs from the opening to the closing tag, so it also shows that emission is the
    // only entry in the element.
    EXPECT_NE(text.find("<constant>\n            <emission>\n              <color sid=\"emission\">0.000000  0.000000 "
                        "0.000000 1.000000</color>\n            </emission>\n          </constant>"),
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
    VykFileTexture* tiles = VykFileTexture::Create(mScene, "Tiles");
    // Both textures use the same image file, so only the sampler name tells which of them was
    // chosen.
    tiles->SetFileName(image.c_str());
    tiles->SetMaterialUse(0);
    VykNode* floor = AddNode("Floor");
    VykMesh* mesh = AddQuad(floor, true);
    // The node's own list has the same order as the scene's, so index 1 means Stone in either.
    floor->AddMaterial(spare);
    floor->AddMaterial(stone);
    mesh->CreateLayer();
    VykLayerElementMaterial* materials = VykLayerElementMaterial::Create(mesh, "");
    materials->SetMappingMode(eVykByPolygon);
    materials->SetReferenceMode(eVykIndex);
    VykLayerElementTexture* textures = VykLayerElementTexture::Create(mesh, "");
    textures->SetMappingMode(eVykByPolygon);
    textures->SetReferenceMode(eVykIndex);
    // Mapping by polygon needs one index per polygon, and the quad has two.
    for (int p = 0; p < 2; ++p) {
        materials->GetIndexArray().Add(1); // Stone in the scene's materials
        textures->GetIndexArray().Add(1);  // Tiles in the scene's textures
    }
    mesh->GetLayer(0)->SetMaterials(materials);
    mesh->GetLayer(0)->SetTextures(eVykTextureDiffuse, textures);

    const std::string path = Export("index.dae");
    const std::string text = ReadText(path);
    const size_t stoneEffect = text.find("<effect id=\"Stone-fx\"");
    ASSERT_NE(stoneEffect, std::string::npos) << text;
    // Searching from Stone's effect onwards keeps a match in an earlier effect from counting.
    // Tiles is connected to no material, so only the layer's index can have brought it here.
    EXPECT_NE(text.find("<texture texture=\"Tiles-image-sampler\"", stoneEffect), std::string::npos) << text;
    EXPECT_EQ(text.find("Unused-image-sampler"), std::string::npos) << text;
    ExpectPeersAccept(path);
}

} // namespace vyk_collada_writer_material_test
