// VYK 6 meshes keep their textures in texture layer elements beside their UV
// sets: the rich mesh with textures on several channels and layers, written
// and read back, gives the textures on the channels of the node's materials,
// each naming the UV set of its channel, and every UV set with its values.
#include "vyksdk/conversion/VykMaterialConverter.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykLayeredTexture.h"
#include "vyksdk/scene/materials/VykSurfaceLambert.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/kernel/VykCriteria.h"

#include "tests/formats/vyk/v7/VykNativeVyk7TestSupport.h"

#include <functional>
#include <sstream>
#include <string>

// From VykNative6GeometryTest.cpp.
namespace vyk6_geometry_test {
VykMesh* RichMesh(VykScene* scene);
VykNode* NodeNamed(VykScene* scene, const char* name);
void ExpectSameMesh(VykMesh* expected, VykMesh* actual, double tolerance);
} // namespace vyk6_geometry_test

namespace vyk6_texture_layers_test {

using vyk6_geometry_test::ExpectSameMesh;
using vyk6_geometry_test::NodeNamed;
using vyk6_geometry_test::RichMesh;

namespace {

constexpr int kVyk6Binary = 3;
constexpr int kVyk6Ascii = 4;
constexpr int kDiffuse = VykLayer::kFirstTextureChannel;
constexpr int kSpecular = kDiffuse + 6;
constexpr int kBump = kDiffuse + 10;
constexpr int kReflection = kDiffuse + 13;

VykLayerElementTexture* TextureElement(VykMesh* mesh, VykMappingMode mapping, std::initializer_list<VykTexture*> direct,
                                       std::initializer_list<int> indices, int blendMode = 5)
{
    VykLayerElementTexture* element = VykLayerElementTexture::Create(mesh, "");
    element->SetMappingMode(mapping);
    element->SetReferenceMode(eVykIndexToDirect);
    element->SetBlendMode(blendMode);
    for (VykTexture* texture : direct)
        element->GetDirectArray().Add(texture);
    for (int index : indices)
        element->GetIndexArray().Add(index);
    return element;
}

// The rich mesh (17 UV sets on layer 0, one on layer 1) on node "Body" with a
// Phong and a Lambert material picked per polygon.
VykScene* MeshScene(VykManager* manager, VykTexture* (&textures)[6])
{
    VykScene* scene = VykScene::Create(manager, "textured");
    VykMesh* mesh = RichMesh(scene);
    VykNode* node = VykNode::Create(scene, "Body");
    node->SetNodeAttribute(mesh);
    scene->GetRootNode()->AddChild(node);
    VykSurfacePhong* phong = VykSurfacePhong::Create(scene, "shiny");
    phong->DiffuseColor.Set(VykDouble3(0.8, 0.2, 0.1));
    node->AddMaterial(phong);
    node->AddMaterial(VykSurfaceLambert::Create(scene, "matte"));
    auto* materials = VykLayerElementMaterial::Create(mesh, "");
    materials->SetMappingMode(eVykByPolygon);
    materials->SetReferenceMode(eVykIndexToDirect);
    materials->GetIndexArray().Add(0);
    materials->GetIndexArray().Add(1);
    mesh->GetLayer(0)->SetMaterials(materials);
    for (int t = 0; t < 6; ++t) {
        const std::string name = "T" + std::to_string(t);
        auto* texture = VykFileTexture::Create(scene, name.c_str());
        texture->SetFileName(("maps/" + name + ".png").c_str());
        texture->SetUVTranslation(VykVector2(0.25 * t, 0.5));
        textures[t] = texture;
    }
    return scene;
}

// Textures in the mesh's layers: on four channels of layer 0 (by polygon,
// one polygon untextured, and for all polygons) and on the diffuse channel
// of layer 1, which stacks on layer 0's.
VykScene* LayerTexturedScene(VykManager* manager)
{
    VykTexture* textures[6];
    VykScene* scene = MeshScene(manager, textures);
    VykMesh* mesh = static_cast<VykMesh*>(scene->GetRootNode()->GetChild(0)->GetNodeAttribute());
    VykLayer* layer0 = mesh->GetLayer(0);
    layer0->SetTextures(kDiffuse, TextureElement(mesh, eVykByPolygon, {textures[0], textures[1]}, {0, 1}));
    layer0->SetTextures(kSpecular, TextureElement(mesh, eVykByPolygon, {textures[2]}, {0, -1}));
    layer0->SetTextures(kBump, TextureElement(mesh, eVykAllSame, {textures[3]}, {0}));
    layer0->SetTextures(kReflection, TextureElement(mesh, eVykAllSame, {textures[4]}, {0}, 7));
    mesh->GetLayer(1)->SetTextures(kDiffuse, TextureElement(mesh, eVykAllSame, {textures[5]}, {0}, 12));
    return scene;
}

// Textures on the channels of the materials, each naming a UV set of its
// own; a layered texture on the Phong's specular channel.
VykScene* MaterialTexturedScene(VykManager* manager)
{
    VykTexture* textures[6];
    VykScene* scene = MeshScene(manager, textures);
    VykNode* node = scene->GetRootNode()->GetChild(0);
    const char* const uvSets[] = {"uv14", "uv15", "uv20", "uvB", "uv24", "uv30"};
    for (int t = 0; t < 6; ++t)
        textures[t]->UVSet.Set(uvSets[t]);
    auto* phong = static_cast<VykSurfacePhong*>(node->GetMaterial(0));
    auto* lambert = static_cast<VykSurfaceLambert*>(node->GetMaterial(1));
    phong->DiffuseColor.ConnectSrcObject(textures[0]);
    lambert->DiffuseColor.ConnectSrcObject(textures[1]);
    VykLayeredTexture* layered = VykLayeredTexture::Create(scene, "stack");
    layered->GetRootProperty().ConnectSrcObject(textures[2]);
    layered->GetRootProperty().ConnectSrcObject(textures[3]);
    layered->SetTextureBlendMode(1, 7);
    phong->SpecularColor.ConnectSrcObject(layered);
    phong->Bump.ConnectSrcObject(textures[4]);
    lambert->Bump.ConnectSrcObject(textures[4]);
    lambert->TransparentColor.ConnectSrcObject(textures[5]);
    return scene;
}

// A texture, with the inputs and blend modes of a layered one.
std::string TextureText(VykObject* object)
{
    if (!object)
        return "-";
    std::ostringstream out;
    out << object->GetName();
    if (object->GetClassId().Is(VykLayeredTexture::ClassId)) {
        auto* layered = static_cast<VykLayeredTexture*>(object);
        out << "[";
        for (int i = 0; i < layered->GetInputCount(); ++i) {
            int mode = -1;
            layered->GetTextureBlendMode(i, mode);
            out << TextureText(layered->GetRootProperty().GetSrcObject(i)) << ":" << mode << " ";
        }
        out << "]";
    } else {
        out << "@" << static_cast<VykTexture*>(object)->UVSet.GetString().Buffer();
    }
    return out.str();
}

// The node's materials in order: class, the texture of every channel, and
// the mesh's material indices.
std::string MaterialsText(VykNode* node)
{
    std::ostringstream out;
    for (int m = 0; m < node->GetMaterialCount(); ++m) {
        VykSurfaceMaterial* material = node->GetMaterial(m);
        out << m << " " << material->GetName() << " " << material->GetRuntimeClassId().GetName();
        for (int c = 0; c < kVykTextureChannelNameCount; ++c) {
            VykProperty property = material->FindProperty(VykTextureChannelProperties[c]);
            if (property.IsValid() && property.GetSrcObjectCount() > 0)
                out << " " << VykTextureChannelProperties[c] << "=" << TextureText(property.GetSrcObject(0));
        }
        out << "\n";
    }
    VykLayerElementMaterial* element = node->GetMesh()->GetLayer(0)->GetMaterials();
    for (int i = 0; element && i < element->GetIndexArray().GetCount(); ++i)
        out << element->GetIndexArray().GetAt(i) << " ";
    return out.str();
}

// The first source of the document with that name.
VykObject* TexturedSource(VykDocument* document, const char* name)
{
    const VykProperty root = document->GetRootProperty();
    for (int i = 0; i < root.GetSrcObjectCount(); ++i) {
        if (std::string(root.GetSrcObject(i)->GetName()) == name)
            return root.GetSrcObject(i);
    }
    return nullptr;
}

} // namespace

class Native6TextureLayers : public vyk7_test::NativeVyk7
{
protected:
    // Writes the scene in the format, reads it back and compares node
    // "Body" with the expected scene's: its mesh (every layer, element and
    // UV set), its materials with the texture of every channel and the UV set
    // each texture names, every texture's properties, and no texture element
    // left.
    void ExpectRoundTrip(VykScene* scene, int format, const std::function<void(VykScene*)>& expect,
                         const char* version = nullptr)
    {
        const std::string path = PathOf("textured" + std::to_string(++mFiles) + ".vyk");
        ASSERT_TRUE(Export(scene, path, format, version));
        VykScene* read = VykScene::Create(mManager, "read");
        ASSERT_EQ(Import(read, path), 0);
        expect(scene);
        VykNode* body = NodeNamed(read, "Body");
        ASSERT_NE(body, nullptr);
        ASSERT_NE(body->GetMesh(), nullptr);
        VykNode* original = NodeNamed(scene, "Body");
        EXPECT_EQ(MaterialsText(body), MaterialsText(original));
        const double tolerance = format == kVyk6Ascii ? 1e-14 : 0.0;
        ExpectSameMesh(original->GetMesh(), body->GetMesh(), tolerance);
        for (int l = 0; l < body->GetMesh()->GetLayerCount(); ++l) {
            for (int c = kDiffuse; c <= VykLayer::kLastTextureChannel; ++c)
                EXPECT_EQ(body->GetMesh()->GetLayer(l)->GetTextures(c), nullptr) << l << " " << c;
        }
        for (int t = 0; t < 6; ++t) {
            const std::string name = "T" + std::to_string(t);
            VykObject* expected = TexturedSource(scene, name.c_str());
            VykObject* actual = TexturedSource(read, name.c_str());
            ASSERT_NE(actual, nullptr) << name;
            vyk7_test::ExpectSameProperties(expected, actual, tolerance);
        }
        scene->Destroy();
        read->Destroy();
    }

    int mFiles = 0;
};

TEST_F(Native6TextureLayers, TexturesOnSeveralChannelsAndLayersComeBackOnTheMaterialsWithTheirUVSets)
{
    for (const int format : {kVyk6Binary, kVyk6Ascii}) {
        SCOPED_TRACE(format);
        // The reader moves layer textures onto copies of the materials, one
        // per polygon's combination; stacked diffuse textures become a
        // layered texture; each texture names the UV set of its channel, or
        // its layer's diffuse set. Lambert has no specular or reflection.
        ExpectRoundTrip(LayerTexturedScene(mManager), format, [this](VykScene* scene) {
            VykMaterialConverter(mManager).MoveLayerTexturesToMaterials(scene);
            EXPECT_EQ(MaterialsText(NodeNamed(scene, "Body")),
                      "0 shiny VykSurfacePhong DiffuseColor=NewLayeredTexture0[T0@uv14:5 T5@uvB:12 ] "
                      "SpecularColor=T2@uv20 Bump=T3@uv24 ReflectionColor=T4@uv27\n"
                      "1 matte VykSurfaceLambert DiffuseColor=NewLayeredTexture1[T1@uv14:5 T5@uvB:12 ] "
                      "Bump=T3@uv24\n0 1 ");
        });
    }
}

// Written for a target that keeps textures on material channels: the older
// targets carry them in texture layer elements instead.
TEST_F(Native6TextureLayers, TexturesOnMaterialChannelsKeepTheirUVSetsAndTheMeshKeepsEveryUVSet)
{
    for (const int format : {kVyk6Binary, kVyk6Ascii}) {
        SCOPED_TRACE(format);
        ExpectRoundTrip(MaterialTexturedScene(mManager), format, [](VykScene* scene) {
            EXPECT_EQ(MaterialsText(NodeNamed(scene, "Body")),
                      "0 shiny VykSurfacePhong DiffuseColor=T0@uv14 SpecularColor=stack[T2@uv20:5 T3@uvB:7 ] "
                      "Bump=T4@uv24\n"
                      "1 matte VykSurfaceLambert DiffuseColor=T1@uv15 Bump=T4@uv24 TransparentColor=T5@uv30\n0 1 ");
        }, "VYK202000");
    }
}

} // namespace vyk6_texture_layers_test
