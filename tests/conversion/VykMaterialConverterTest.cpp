/*
 * Builds small scenes and moves their textures from the mesh's layers to the node's materials and
 * back, then compares what each polygon shows. The fixture's helpers set up layer elements from
 * lists of numbers, and its readers turn the result into names and blend modes, so that checks
 * don't depend on which objects the converter made. Fresh replaces the whole scene, which lets one
 * test run a table of cases, and pointers taken before it are invalid afterwards. Further tests
 * cover damaged input, record hashing and the converter's static helpers.
 */
#include "vyksdk/conversion/VykMaterialConverter.h"

#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykNurbs.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykLayeredTexture.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykDataTypeRegistration.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include "tests/support/VykLayerElementValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vyk_material_converter_test {

// The first of the texture channels, which run from 14 to 30. Entry c of the channel name table
// belongs to channel 14 + c, so bump, entry 10, is channel 24.
constexpr int kDiffuse = 14;

// One texture as a polygon uses it: its name and blend mode.
struct Use {
    std::string texture;
    int blendMode;
    // Lets whole lists of uses be compared with EXPECT_EQ, which needs equality of the elements.
    bool operator==(const Use& other) const { return texture == other.texture && blendMode == other.blendMode; }
};
// GoogleTest prints a use through this when a comparison fails, for example as T0/1.
std::ostream& operator<<(std::ostream& out, const Use& use)
{
    return out << use.texture << "/" << use.blendMode;
}

// A scene with one node holding a mesh of a number of triangles, file
// textures T0..T3 and Phong materials M0..M2 in the scene.
class VykMaterialConverterTest : public ::testing::Test
{
protected:
    // Four polygons suit most of the tests. Those that need another number call Fresh again and
    // drop this scene.
    void SetUp() override { Fresh(4); }
    void TearDown() override { mManager->Destroy(); }

    // Destroys the old manager before making the new one, so a test may call this as often as it
    // likes. On the first call the manager is still null and there is nothing to destroy.
    void Fresh(int polygonCount)
    {
        if (mManager)
            mManager->Destroy();
        mManager = VykManager::Create(VykSceneKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
        // The old pointers went with the old manager. If they stayed, the new textures would be
        // added behind them and mTextures[0] would point to a destroyed object.
        mTextures.clear();
        mMaterials.clear();
        for (int i = 0; i < 4; ++i)
            mTextures.push_back(VykFileTexture::Create(mScene, ("T" + std::to_string(i)).c_str()));
        for (int i = 0; i < 3; ++i)
            mMaterials.push_back(VykSurfacePhong::Create(mScene, ("M" + std::to_string(i)).c_str()));
        mMesh = VykMesh::Create(mScene, "mesh");
        // All triangles share the same three points, because the conversion is checked by polygon
        // index and not by shape.
        mMesh->InitControlPoints(3);
        for (int p = 0; p < polygonCount; ++p) {
            // The -1 values give the polygon no material and no texture, so a test's elements
            // alone decide what it shows.
            mMesh->BeginPolygon(-1, -1, -1, false);
            for (int corner = 0; corner < 3; ++corner)
                mMesh->AddPolygon(corner);
            mMesh->EndPolygon();
        }
        // Layer 0 exists from the start, so the readers can ask for it even when a test has set no
        // element.
        mMesh->CreateLayer();
        mNode = VykNode::Create(mScene, "box");
        mScene->GetRootNode()->AddChild(mNode);
        mNode->SetNodeAttribute(mMesh);
    }

    // Adds layers up to the number asked for, so a test can place an element on layer 1 without
    // making layer 1 first.
    VykLayer* Layer(int layer)
    {
        while (mMesh->GetLayerCount() <= layer)
            mMesh->CreateLayer();
        return mMesh->GetLayer(layer);
    }

    // Takes the numbers of textures for the direct array and, for the indices, positions in that
    // array. With direct {0, 1} and indices {0, 0, 1, -1}, polygons 0 and 1 show T0, polygon 2
    // shows T1 and polygon 3 shows nothing. A negative number in direct stores a null texture,
    // which the damaged cases use.
    VykLayerElementTexture* TextureElement(int layer, int channel, VykMappingMode mapping,
                                           const std::vector<int>& direct, const std::vector<int>& indices,
                                           int blendMode = 0)
    {
        VykLayerElementTexture* element = VykLayerElementTexture::Create(mMesh, "");
        element->SetMappingMode(mapping);
        element->SetReferenceMode(eVykIndexToDirect);
        element->SetBlendMode(blendMode);
        for (int t : direct)
            element->GetDirectArray().Add(t >= 0 ? mTextures[t] : nullptr);
        for (int index : indices)
            element->GetIndexArray().Add(index);
        Layer(layer)->SetTextures(channel, element);
        return element;
    }

    // The node gets the materials (by number), and layer `layer` an element
    // picking them.
    VykLayerElementMaterial* MaterialElement(const std::vector<int>& materials, VykMappingMode mapping,
                                             const std::vector<int>& indices, int layer = 0)
    {
        // The indices count positions in the node's list of materials, not the numbers in the
        // names M0 to M2. An empty list adds nothing and leaves the element to pick from what the
        // node already has.
        for (int m : materials)
            mNode->AddMaterial(mMaterials[m]);
        // The direct array stays empty here. The indices point into the node's materials, and the
        // element's own array is filled by the conversion to layers.
        VykLayerElementMaterial* element = VykLayerElementMaterial::Create(mMesh, "");
        element->SetMappingMode(mapping);
        element->SetReferenceMode(eVykIndexToDirect);
        for (int index : indices)
            element->GetIndexArray().Add(index);
        Layer(layer)->SetMaterials(element);
        return element;
    }

    // One UV value for each of the three control points, from (0, 1) to (1, 0.5). What matters to
    // the tests is the name, since a texture states its UV set by name.
    VykLayerElementUV* UVElement(int layer, int channel, const char* name)
    {
        VykLayerElementUV* element = VykLayerElementUV::Create(mMesh, name);
        element->SetMappingMode(eVykByControlPoint);
        for (int i = 0; i < 3; ++i)
            element->GetDirectArray().Add(VykVector2(0.5 * i, 1.0 - 0.25 * i));
        Layer(layer)->SetUVs(element, channel);
        return element;
    }

    void ConnectToChannel(VykSurfaceMaterial* material, const char* property, VykTexture* texture)
    {
        material->FindProperty(property, true).ConnectSrcObject(texture);
    }

    // The order of the pairs is the order of the stack. In each pair the first number is the
    // texture and the second its blend mode.
    VykLayeredTexture* Layered(const char* name, const std::vector<std::pair<int, int>>& inputs)
    {
        VykLayeredTexture* layered = VykLayeredTexture::Create(mScene, name);
        for (const auto& [texture, mode] : inputs) {
            layered->GetRootProperty().ConnectSrcObject(mTextures[texture]);
            // The input just connected is the last one, so its index is the count less one.
            // Setting the mode before connecting would address an input that isn't there yet.
            layered->SetTextureBlendMode(layered->GetInputCount() - 1, mode);
        }
        return layered;
    }

    static std::vector<int> Indices(VykLayerElementArraysBase* element) { return VykIndexValues(element); }

    // The uses of a channel property: a layered texture's inputs with their
    // blend modes, or a plain texture with 5.
    static std::vector<Use> ChannelUses(VykObject* material, const char* property = "DiffuseColor")
    {
        std::vector<Use> uses;
        const VykProperty channel = material->FindProperty(property, true);
        for (int i = 0; i < channel.GetSrcObjectCount(); ++i) {
            VykObject* source = channel.GetSrcObject(i);
            // A plain texture has no place for a blend mode and is listed with 5, the value
            // ConvertBlendMode also gives for modes out of range. This way both kinds of source
            // can be compared in one list.
            if (!source->GetClassId().Is(VykLayeredTexture::ClassId)) {
                uses.push_back({source->GetName(), 5});
                continue;
            }
            auto* layered = static_cast<VykLayeredTexture*>(source);
            for (int input = 0; input < layered->GetInputCount(); ++input) {
                // Starts at a value that no expected list contains, so a mode that could not be
                // read shows up in the comparison.
                int mode = -1;
                layered->GetTextureBlendMode(input, mode);
                uses.push_back({layered->GetRootProperty().GetSrcObject(input)->GetName(), mode});
            }
        }
        return uses;
    }

    // Per polygon, the diffuse textures of every layer in layer order.
    std::vector<std::vector<Use>> LayerUses(int polygonCount)
    {
        std::vector<std::vector<Use>> uses(polygonCount);
        for (int l = 0; l < mMesh->GetLayerCount(); ++l) {
            VykLayerElementTexture* element = mMesh->GetLayer(l)->GetTextures(kDiffuse);
            if (!element)
                continue;
            for (int p = 0; p < polygonCount; ++p) {
                // An AllSame element has one index for the whole mesh, at slot 0, while a
                // by-polygon element has one for each polygon. Reading slot p of an AllSame
                // element would run past its array.
                const int slot = element->GetMappingMode() == eVykAllSame ? 0 : p;
                const int index = element->GetIndexArray().GetAt(slot);
                // An index of -1 means that the layer shows no texture on this polygon, and
                // nothing is added. The layers are read in order, so a stack comes out bottom
                // layer first.
                if (index >= 0)
                    uses[p].push_back({element->GetDirectArray().GetAt(index)->GetName(), element->GetBlendMode()});
            }
        }
        return uses;
    }

    // Per polygon, the node material it uses and that material's diffuse uses.
    std::vector<std::pair<std::string, std::vector<Use>>> MaterialUses(int polygonCount)
    {
        std::vector<std::pair<std::string, std::vector<Use>>> uses;
        VykLayerElementMaterial* element = mMesh->GetLayer(0)->GetMaterials();
        for (int p = 0; p < polygonCount; ++p) {
            const int slot = element->GetMappingMode() == eVykAllSame ? 0 : p;
            VykSurfaceMaterial* material = mNode->GetMaterial(element->GetIndexArray().GetAt(slot));
            // A polygon without a material still gets an entry, with an empty name and no uses, so
            // that entry p stays the one for polygon p.
            if (!material) {
                uses.push_back({"", {}});
                continue;
            }
            uses.push_back({material->GetName(), ChannelUses(material)});
        }
        return uses;
    }

    // Goes through all 17 channels of every layer. A count of zero shows that a conversion has
    // taken all texture elements off the mesh.
    int TextureElementCount()
    {
        int count = 0;
        for (int l = 0; l < mMesh->GetLayerCount(); ++l) {
            for (int channel = 14; channel <= 30; ++channel)
                count += mMesh->GetLayer(l)->GetTextures(channel) ? 1 : 0;
        }
        return count;
    }

    // Compares addresses only and does not follow the pointer, so it can also be asked about a
    // material that the converter has replaced.
    bool InScene(VykObject* material)
    {
        for (int m = 0; m < mScene->GetMaterialCount(); ++m) {
            if (mScene->GetMaterial(m) == material)
                return true;
        }
        return false;
    }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
    VykMesh* mMesh = nullptr;
    VykNode* mNode = nullptr;
    // Entry i holds the texture named Ti, and the helpers take these positions as their texture
    // numbers. The materials below work the same way.
    std::vector<VykTexture*> mTextures;
    std::vector<VykSurfaceMaterial*> mMaterials;
};

// Goes to the materials and back. A record is what one polygon uses, its material together with
// its textures, and each distinct record gets a material of its own.
TEST_F(VykMaterialConverterTest, LayerTexturesBecomeOneMaterialCopyPerDistinctPolygonRecord)
{
    // Four polygons over two materials; layer 0 and layer 1 both texture the
    // diffuse channel, so some polygons stack two textures.
    MaterialElement({0, 1}, eVykByPolygon, {0, 1, 0, 1});
    // Layer 0 gives T0, T0, T1 and nothing to polygons 0 to 3, and layer 1 below gives T3,
    // nothing, T3 and T3. Polygons 0 and 2 thus stack two textures, and polygons 1 and 3 have one
    // each.
    TextureElement(0, kDiffuse, eVykByPolygon, {0, 1}, {0, 0, 1, -1}, 1);
    TextureElement(1, kDiffuse, eVykByPolygon, {3}, {0, -1, 0, 0}, 2);
    UVElement(0, kDiffuse, "");
    // Kept because the conversion puts copies in their place, and the checks below ask whether the
    // originals have left the scene.
    VykSurfaceMaterial* m0 = mMaterials[0];
    VykSurfaceMaterial* m1 = mMaterials[1];

    VykMaterialConverter converter(mManager);
    ASSERT_TRUE(converter.MoveLayerTexturesToMaterials(mScene));

    // Polygons 0 and 1 share M0 but differ in textures: each keeps its own.
    using Uses = std::vector<std::pair<std::string, std::vector<Use>>>;
    // Two textures become a layered texture, which keeps their modes 1 and 2. A single texture is
    // bound directly and its mode is lost, so polygon 1 reads 5 although its layer had 1.
    EXPECT_EQ(MaterialUses(4), (Uses{{"M0", {{"T0", 1}, {"T3", 2}}},
                                     {"M1", {{"T0", 5}}},
                                     {"M0", {{"T1", 1}, {"T3", 2}}},
                                     {"M1", {{"T3", 5}}}}));
    // All four polygons differ in material or textures, so two materials turn into four and each
    // polygon points to its own.
    EXPECT_EQ(Indices(mMesh->GetLayer(0)->GetMaterials()), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(mNode->GetMaterialCount(), 4);
    EXPECT_EQ(TextureElementCount(), 0);
    EXPECT_EQ(mNode->GetRootProperty().GetSrcObjectCountByCriteria(VykCriteria::ObjectType(VykTexture::ClassId)), 0);
    EXPECT_FALSE(InScene(m0));
    EXPECT_FALSE(InScene(m1));
    // The UV element had no name. It was given one, and the texture on the same channel now names
    // that set, which keeps the link once the texture has left the layer.
    EXPECT_STREQ(mTextures[0]->UVSet.GetString().Buffer(), "UVSet0");
    for (int m = 0; m < mNode->GetMaterialCount(); ++m)
        EXPECT_TRUE(InScene(mNode->GetMaterial(m)));

    // And back: every polygon gets the textures of its material on layers,
    // a layered texture's inputs on layers of their own with their modes.
    ASSERT_TRUE(converter.MoveMaterialTexturesToLayers(mScene));
    // Equals what the materials showed after the first step, not the layers at the start: the two
    // single textures come back with mode 5.
    EXPECT_EQ(LayerUses(4), (std::vector<std::vector<Use>>{
                                {{"T0", 1}, {"T3", 2}}, {{"T0", 5}}, {{"T1", 1}, {"T3", 2}}, {{"T3", 5}}}));
    for (int m = 0; m < mNode->GetMaterialCount(); ++m)
        EXPECT_TRUE(ChannelUses(mNode->GetMaterial(m)).empty());
    VykLayerElementMaterial* materials = mMesh->GetLayer(0)->GetMaterials();
    // The conversion to layers also fills the element's direct array, with the node's materials in
    // the node's order.
    ASSERT_EQ(materials->GetDirectArray().GetCount(), 4);
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ(materials->GetDirectArray().GetAt(m), mNode->GetMaterial(m));
    // The diffuse UV set went along with the textures that name it.
    ASSERT_NE(mMesh->GetLayer(0)->GetUVs(kDiffuse), nullptr);
    EXPECT_STREQ(mMesh->GetLayer(0)->GetUVs(kDiffuse)->GetName(), "UVSet0");
}

// Unused materials must survive a conversion that rebuilds the node's list, and the index has to
// follow the one in use to its new place.
TEST_F(VykMaterialConverterTest, MaterialsNoPolygonUsesStayOnTheNode)
{
    // M0 and M2 are used by no polygon, before and after the one in use.
    MaterialElement({0, 1, 2}, eVykByPolygon, {1, 1, 1, 1});
    TextureElement(0, kDiffuse, eVykAllSame, {0}, {0});
    VykSurfaceMaterial* m1 = mMaterials[1];

    VykMaterialConverter converter(mManager);
    ASSERT_TRUE(converter.MoveLayerTexturesToMaterials(mScene));

    // The textured copy first, then the unused ones as they were.
    ASSERT_EQ(mNode->GetMaterialCount(), 3);
    EXPECT_STREQ(mNode->GetMaterial(0)->GetName(), "M1");
    // The name is the same but the object is not: the texture went onto a copy, and the original
    // M1 was left without it.
    EXPECT_NE(mNode->GetMaterial(0), m1);
    EXPECT_EQ(ChannelUses(mNode->GetMaterial(0)).size(), 1u);
    // The unused materials are still the same objects and keep their order, M0 before M2.
    EXPECT_EQ(mNode->GetMaterial(1), mMaterials[0]);
    EXPECT_EQ(mNode->GetMaterial(2), mMaterials[2]);
    EXPECT_TRUE(ChannelUses(mMaterials[0]).empty());
    EXPECT_TRUE(InScene(mMaterials[0]) && InScene(mMaterials[2]));
    EXPECT_FALSE(InScene(m1));
    // The polygons pointed to position 1 before. The copy now stands first in the list, so the
    // indices had to change to 0.
    EXPECT_EQ(Indices(mMesh->GetLayer(0)->GetMaterials()), (std::vector<int>{0, 0, 0, 0}));
}

// Two nodes use M0 with the same texture but hold it at different positions, 0 on the box and 1 on
// the second node. The setting decides whether they end up with one copy or two.
TEST_F(VykMaterialConverterTest, SharedCopiesServeNodesThatListTheMaterialElsewhere)
{
    for (const bool share : {true, false}) {
        SCOPED_TRACE(share ? "shared" : "by index");
        Fresh(1);
        // The box uses M0 with T0; the second node uses M1, then M0 with T0.
        MaterialElement({0}, eVykAllSame, {0});
        TextureElement(0, kDiffuse, eVykAllSame, {0}, {0});
        VykMesh* mesh = VykMesh::Create(mScene, "second");
        mesh->InitControlPoints(3);
        // The elements for materials and textures have to exist before the polygons are added,
        // since BeginPolygon is given an index for each.
        mesh->InitMaterialIndices(eVykByPolygon);
        mesh->InitTextureIndices(eVykByPolygon);
        for (int m : {0, 1}) {
            // The first polygon uses position 0, which will be M1, without a texture. The second
            // uses position 1, which will be M0, with texture 0.
            mesh->BeginPolygon(m, m == 1 ? 0 : -1);
            for (int corner = 0; corner < 3; ++corner)
                mesh->AddPolygon(corner);
            mesh->EndPolygon();
        }
        VykNode* second = VykNode::Create(mScene, "second");
        mScene->GetRootNode()->AddChild(second);
        second->SetNodeAttribute(mesh);
        second->AddMaterial(mMaterials[1]);
        second->AddMaterial(mMaterials[0]);
        // The polygons already hold index 0 of this array, so adding T0 as its first entry
        // completes the second polygon's link.
        mesh->GetLayer(0)->GetTextures(kDiffuse)->GetDirectArray().Add(mTextures[0]);

        VykMaterialConverter converter(mManager);
        converter.ShareCopiesAcrossNodes(share);
        ASSERT_TRUE(converter.MoveLayerTexturesToMaterials(mScene));
        ASSERT_EQ(mNode->GetMaterialCount(), 1);
        ASSERT_EQ(second->GetMaterialCount(), 2);
        VykSurfaceMaterial* copy = mNode->GetMaterial(0);
        EXPECT_EQ(ChannelUses(copy), (std::vector<Use>{{"T0", 5}}));
        EXPECT_EQ(VykMaterialConverter::FirstChannelTexture(copy, 0), mTextures[0]);
        // With sharing on, both nodes hold the very same object, and with it off they must hold
        // different ones.
        EXPECT_EQ(second->GetMaterial(1) == copy, share);
        // Holds for both settings: a copy of its own must show the same textures as a shared one.
        EXPECT_EQ(ChannelUses(second->GetMaterial(1)), ChannelUses(copy));
    }
}

// Starts from textures on the materials, the reverse of the first test, with a stack on one
// channel and a single texture on another.
TEST_F(VykMaterialConverterTest, MaterialTexturesOnSeveralChannelsGoToLayersAndComeBack)
{
    // Material layout: M0 with a layered texture on the diffuse channel and
    // T2 on the bump channel, M1 with T1; three polygons.
    Fresh(3);
    // Polygon 0 uses M1, polygon 1 uses M0 and polygon 2 has no material.
    MaterialElement({0, 1}, eVykByPolygon, {1, 0, -1});
    ConnectToChannel(mMaterials[0], "DiffuseColor", Layered("stack", {{0, 3}, {1, 31}}));
    ConnectToChannel(mMaterials[0], "Bump", mTextures[2]);
    ConnectToChannel(mMaterials[1], "DiffuseColor", mTextures[1]);
    // T0 and T1 both name this set, so the UV element called base has to follow them. No texture
    // is set to name spare.
    mTextures[0]->UVSet.Set("base");
    mTextures[1]->UVSet.Set("base");
    UVElement(0, kDiffuse, "base");
    UVElement(1, kDiffuse, "spare");

    VykMaterialConverter converter(mManager);
    ASSERT_TRUE(converter.MoveMaterialTexturesToLayers(mScene));
    // Blend mode 31 is passed on as 5.
    EXPECT_EQ(LayerUses(3), (std::vector<std::vector<Use>>{{{"T1", 5}}, {{"T0", 3}, {"T1", 5}}, {}}));
    VykLayerElementTexture* bump = mMesh->GetLayer(0)->GetTextures(24);
    ASSERT_NE(bump, nullptr);
    // Polygon 1 alone uses M0, which carries the bump texture, so the others get -1.
    EXPECT_EQ(Indices(bump), (std::vector<int>{-1, 0, -1}));
    EXPECT_EQ(bump->GetDirectArray().GetAt(0), mTextures[2]);
    // "base" serves the textures that name it (moved, then copied); the
    // unused "spare" goes back to a diffuse slot.
    int base = 0;
    int spare = 0;
    for (int l = 0; l < mMesh->GetLayerCount(); ++l) {
        for (int channel = 14; channel <= 30; ++channel) {
            // The test for null comes first in both sums, so a channel without UVs adds 0 and its
            // name is not read.
            const VykLayerElementUV* uv = mMesh->GetLayer(l)->GetUVs(channel);
            base += uv && std::string(uv->GetName()) == "base";
            spare += uv && std::string(uv->GetName()) == "spare" && channel == kDiffuse;
        }
    }
    EXPECT_EQ(base, 3);
    EXPECT_EQ(spare, 1);
    EXPECT_TRUE(ChannelUses(mMaterials[0]).empty());

    ASSERT_TRUE(converter.MoveLayerTexturesToMaterials(mScene));
    using Uses = std::vector<std::pair<std::string, std::vector<Use>>>;
    // The stack comes back in its order; polygon 2 (index -1) gets a copy of
    // the default material.
    const Uses uses = MaterialUses(3);
    EXPECT_EQ(uses[0], (std::pair<std::string, std::vector<Use>>{"M1", {{"T1", 5}}}));
    // The stack went through layers 0 and 1 and is put together again in the same order. T1 has
    // mode 5 for good, because its 31 was replaced on the way out.
    EXPECT_EQ(uses[1], (std::pair<std::string, std::vector<Use>>{"M0", {{"T0", 3}, {"T1", 5}}}));
    EXPECT_EQ(uses[2].first, "DefaultMaterial");
    VykLayerElementMaterial* materials = mMesh->GetLayer(0)->GetMaterials();
    // The position of the M0 copy is read from polygon 1's index instead of being assumed, since
    // the conversion rebuilds the node's list.
    VykSurfaceMaterial* m0 = mNode->GetMaterial(materials->GetIndexArray().GetAt(1));
    EXPECT_EQ(ChannelUses(m0, "Bump"), (std::vector<Use>{{"T2", 5}}));
    EXPECT_EQ(TextureElementCount(), 0);
}

// Per polygon, "channel=texture" for every texture its layers show, sorted.
std::vector<std::vector<std::string>> ShownByLayers(VykMesh* mesh, int polygonCount)
{
    std::vector<std::vector<std::string>> shown(static_cast<size_t>(polygonCount));
    for (int l = 0; l < mesh->GetLayerCount(); ++l) {
        for (int c = 0; c < kVykTextureChannelNameCount; ++c) {
            VykLayerElementTexture* element = mesh->GetLayer(l)->GetTextures(kDiffuse + c);
            // The element is tested in the loop condition, so a channel without one is passed
            // over.
            for (int p = 0; element && p < polygonCount; ++p) {
                const int index = element->GetIndexArray().GetAt(element->GetMappingMode() == eVykAllSame ? 0 : p);
                if (index >= 0)
                    shown[p].push_back(std::string(VykTextureChannelProperties[c]) + "="
                                       + element->GetDirectArray().GetAt(index)->GetName());
            }
        }
    }
    // Layers are read layer by layer and materials channel by channel. Sorting removes that
    // difference in order before the lists are compared.
    for (auto& names : shown)
        std::sort(names.begin(), names.end());
    return shown;
}

// Per polygon, "channel=texture" for every texture bound to its material, sorted.
std::vector<std::vector<std::string>> BoundToMaterials(VykNode* node, VykMesh* mesh, int polygonCount)
{
    std::vector<std::vector<std::string>> bound(static_cast<size_t>(polygonCount));
    VykLayerElementMaterial* element = mesh->GetLayer(0)->GetMaterials();
    for (int p = 0; element && p < polygonCount; ++p) {
        const int index = element->GetIndexArray().GetAt(element->GetMappingMode() == eVykAllSame ? 0 : p);
        VykSurfaceMaterial* material = node->GetMaterial(index);
        for (int c = 0; material && c < kVykTextureChannelNameCount; ++c) {
            // Material types differ in the channels they offer, so a property that isn't found is
            // skipped by the validity check below.
            const VykProperty channel = material->FindProperty(VykTextureChannelProperties[c], true);
            // Writes down the name of the source itself. A layered texture would appear under its
            // own name, so the comparison with the layers works for one texture per channel, as in
            // the cases below.
            for (int t = 0; channel.IsValid() && t < channel.GetSrcObjectCount(); ++t)
                bound[p].push_back(std::string(VykTextureChannelProperties[c]) + "=" + channel.GetSrcObject(t)->GetName());
        }
        std::sort(bound[p].begin(), bound[p].end());
    }
    return bound;
}

// A polygon with index -1 has no material that could take its textures, yet after the conversion
// it must show the same ones as before.
TEST_F(VykMaterialConverterTest, PolygonsWithoutAMaterialKeepTheirLayerTextures)
{
    constexpr int kBump = kDiffuse + 10;
    struct Case {
        const char* name;
        VykMappingMode mapping;
        std::vector<int> materialIndices;
        std::vector<int> diffuseIndices;
        std::vector<int> bumpIndices;
    };
    // In the first case polygon 0 has M0 with T0, polygon 1 has T1, polygon 2 has T1 and bump T2,
    // and polygon 3 has bump T2 alone. The last case says the same thing for all polygons with a
    // single index.
    const Case cases[] = {
        {"some polygons without a material", eVykByPolygon, {0, -1, -1, -1}, {0, 1, 1, -1}, {-1, -1, 0, 0}},
        {"no polygon with a material", eVykByPolygon, {-1, -1, -1, -1}, {0, 1, -1, 0}, {0, -1, 0, -1}},
        {"one index for all polygons", eVykAllSame, {-1}, {1}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh(4);
        MaterialElement({0}, c.mapping, c.materialIndices);
        TextureElement(0, kDiffuse, c.mapping, {0, 1}, c.diffuseIndices);
        TextureElement(0, kBump, c.mapping, {2}, c.bumpIndices);
        // Has to be read before the conversion, which takes the texture elements off the layers.
        const auto before = ShownByLayers(mMesh, 4);

        VykMaterialConverter converter(mManager);
        ASSERT_TRUE(converter.MoveLayerTexturesToMaterials(mScene));
        EXPECT_EQ(BoundToMaterials(mNode, mMesh, 4), before);
        EXPECT_EQ(TextureElementCount(), 0);
    }
}

TEST_F(VykMaterialConverterTest, EdgeCases)
{
    // The loop at the end runs arrange, act and check in this order on a new scene, and compares
    // what act returns with result.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<bool(VykMaterialConverter&)> act;
        bool result;
        std::function<void()> check;
    };
    // Captures the fixture and reads mScene when called, so it works on the scene that Fresh has
    // made for the case at hand.
    const auto toMaterials = [this](VykMaterialConverter& c) { return c.MoveLayerTexturesToMaterials(mScene); };
    const auto toLayers = [this](VykMaterialConverter& c) { return c.MoveMaterialTexturesToLayers(mScene); };
    // Carries the original material from a case's arrange to its check. It is set inside arrange,
    // since Fresh replaces the materials just before.
    VykSurfaceMaterial* old = nullptr;
    const Case cases[] = {
        {"one material, one diffuse texture",
         [&] {
             MaterialElement({0}, eVykAllSame, {0});
             TextureElement(0, kDiffuse, eVykAllSame, {2}, {0});
             old = mMaterials[0];
         },
         toMaterials, true,
         [&] {
             ASSERT_EQ(mNode->GetMaterialCount(), 1);
             // The name is kept, but the material is a copy and the original has left the scene.
             EXPECT_NE(mNode->GetMaterial(0), old);
             EXPECT_STREQ(mNode->GetMaterial(0)->GetName(), "M0");
             EXPECT_EQ(ChannelUses(mNode->GetMaterial(0)), (std::vector<Use>{{"T2", 5}}));
             EXPECT_EQ(TextureElementCount(), 0);
             EXPECT_FALSE(InScene(old));
         }},
        {"two layers on one channel make one layered texture for equal stacks",
         [&] {
             MaterialElement({0, 1}, eVykByPolygon, {0, 1, 0, 1});
             // Both layers cover the whole mesh, so M0 and M1 get the same stack: T0 with mode 1
             // under T1 with mode 2.
             TextureElement(0, kDiffuse, eVykAllSame, {0}, {0}, 1);
             TextureElement(1, kDiffuse, eVykAllSame, {1}, {0}, 2);
         },
         toMaterials, true,
         [&] {
             ASSERT_EQ(mNode->GetMaterialCount(), 2);
             const VykProperty first = mNode->GetMaterial(0)->FindProperty("DiffuseColor", true);
             const VykProperty second = mNode->GetMaterial(1)->FindProperty("DiffuseColor", true);
             ASSERT_EQ(first.GetSrcObjectCount(), 1);
             EXPECT_STREQ(first.GetSrcObject(0)->GetName(), "NewLayeredTexture0");
             // The two materials are connected to one and the same layered texture, not to two
             // equal ones.
             EXPECT_EQ(second.GetSrcObject(0), first.GetSrcObject(0));
             EXPECT_EQ(ChannelUses(mNode->GetMaterial(0)), (std::vector<Use>{{"T0", 1}, {"T1", 2}}));
             int layered = 0;
             // Counts over all objects of the manager, which would also bring to light a second
             // layered texture that was made and then left unconnected.
             for (int i = 0; i < mManager->GetObjectCount(); ++i)
                 layered += mManager->GetObject(i)->GetClassId().Is(VykLayeredTexture::ClassId) ? 1 : 0;
             EXPECT_EQ(layered, 1);
         }},
        {"textures without material get a Phong named after the node",
         [&] { TextureElement(0, kDiffuse, eVykAllSame, {1}, {0}); }, toMaterials, true,
         [&] {
             ASSERT_EQ(mNode->GetMaterialCount(), 1);
             // The name is the node's name, box, with Mat added.
             EXPECT_STREQ(mNode->GetMaterial(0)->GetName(), "boxMat");
             EXPECT_TRUE(mNode->GetMaterial(0)->GetClassId().Is(VykSurfacePhong::ClassId));
             EXPECT_EQ(ChannelUses(mNode->GetMaterial(0)), (std::vector<Use>{{"T1", 5}}));
         }},
        {"a material element on layer 1 fails the node and leaves it",
         [&] {
             MaterialElement({0}, eVykAllSame, {0});
             // Adds no material to the node, just a second material element, this one on layer 1.
             MaterialElement({}, eVykAllSame, {0}, 1);
             TextureElement(0, kDiffuse, eVykAllSame, {1}, {0});
         },
         toMaterials, false,
         [&] {
             EXPECT_EQ(mNode->GetMaterial(0), mMaterials[0]);
             // The texture element is still in place and M0 has no texture, so the node was turned
             // down before anything was moved.
             EXPECT_EQ(TextureElementCount(), 1);
             EXPECT_TRUE(ChannelUses(mMaterials[0]).empty());
         }},
        {"unnamed UV sets are numbered over the geometry",
         [&] {
             MaterialElement({0}, eVykAllSame, {0});
             TextureElement(0, kDiffuse, eVykAllSame, {0}, {0});
             TextureElement(1, 20, eVykAllSame, {1}, {0});
             UVElement(0, kDiffuse, "");
             UVElement(0, 16, "named");
             UVElement(1, 20, "");
         },
         [](VykMaterialConverter&) {
             // Nothing is converted in this case. The naming is called directly in the check, so
             // that its effect is seen on its own.
             return true;
         },
         true,
         [&] {
             VykMaterialConverter::NameUVSets(mMesh);
             EXPECT_STREQ(mMesh->GetLayer(0)->GetUVs(kDiffuse)->GetName(), "UVSet0");
             // A set with a name keeps it and uses up no number, so the next unnamed one, on layer
             // 1, becomes UVSet1 and not UVSet2.
             EXPECT_STREQ(mMesh->GetLayer(0)->GetUVs(16)->GetName(), "named");
             EXPECT_STREQ(mMesh->GetLayer(1)->GetUVs(20)->GetName(), "UVSet1");
             // Each texture takes the name of the UV set on its own layer and channel.
             EXPECT_STREQ(mTextures[0]->UVSet.GetString().Buffer(), "UVSet0");
             EXPECT_STREQ(mTextures[1]->UVSet.GetString().Buffer(), "UVSet1");
         }},
        {"a material texture becomes an AllSame texture element",
         [&] {
             MaterialElement({0}, eVykAllSame, {0});
             ConnectToChannel(mMaterials[0], "DiffuseColor", mTextures[3]);
         },
         toLayers, true,
         [&] {
             VykLayerElementTexture* element = mMesh->GetLayer(0)->GetTextures(kDiffuse);
             ASSERT_NE(element, nullptr);
             // One material for the whole mesh gives one index for the whole mesh, so the element
             // needs no entry for each polygon.
             EXPECT_EQ(element->GetMappingMode(), eVykAllSame);
             EXPECT_EQ(element->GetReferenceMode(), eVykIndexToDirect);
             ASSERT_EQ(element->GetDirectArray().GetCount(), 1);
             EXPECT_EQ(element->GetDirectArray().GetAt(0), mTextures[3]);
             EXPECT_EQ(Indices(element), (std::vector<int>{0}));
             EXPECT_TRUE(ChannelUses(mMaterials[0]).empty());
         }},
        {"an asset-reference material converts like any other",
         [&] {
             MaterialElement({0}, eVykAllSame, {0});
             // Gives the material an additional string property. The expected result is the same
             // as for a material without it.
             VykProperty::CreateOnObject(mMaterials[0], VykGetStandardDataType(VykStandardDataType::KString),
                                         "QRVNAssetReferenceID")
                 .Set("asset://m0");
             TextureElement(0, kDiffuse, eVykAllSame, {1}, {0});
         },
         toMaterials, true,
         [&] {
             ASSERT_EQ(mNode->GetMaterialCount(), 1);
             EXPECT_STREQ(mNode->GetMaterial(0)->GetName(), "M0");
             EXPECT_EQ(ChannelUses(mNode->GetMaterial(0)), (std::vector<Use>{{"T1", 5}}));
         }},
        {"a geometry with nothing to move converts",
         [&] { MaterialElement({0}, eVykAllSame, {0}); }, toMaterials, true,
         [&] { EXPECT_EQ(mNode->GetMaterial(0), mMaterials[0]); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comes before arrange, so nothing that an earlier case has moved or added is left.
        Fresh(4);
        c.arrange();
        VykMaterialConverter converter(mManager);
        EXPECT_EQ(c.act(converter), c.result);
        c.check();
    }
}

// Each case breaks one rule for the layer elements, such as an index out of range, an array too
// short or a mode that can't be used. The node must then be refused in both directions and keep
// its texture elements.
TEST_F(VykMaterialConverterTest, DamagedLayersFailTheNodeWithoutCrashing)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"material index past the node's materials",
         [&] { MaterialElement({0}, eVykByPolygon, {0, 1, 0, 0}); }},
        {"material index below -1", [&] { MaterialElement({0}, eVykByPolygon, {0, -2, 0, 0}); }},
        {"texture index below -1",
         [&] {
             MaterialElement({0}, eVykAllSame, {0});
             // Breaks two rules at once: -5 is below -1, and there are two indices for four
             // polygons.
             TextureElement(0, kDiffuse, eVykByPolygon, {0}, {0, -5});
         }},
        {"material indexes shorter than the polygons", [&] { MaterialElement({0}, eVykByPolygon, {0, 0}); }},
        {"AllSame material without index", [&] { MaterialElement({0}, eVykAllSame, {}); }},
        {"texture index past the direct array",
         [&] {
             MaterialElement({0}, eVykAllSame, {0});
             // The direct array has one entry, so the index 3 of polygon 1 points past its end.
             TextureElement(0, kDiffuse, eVykByPolygon, {0}, {0, 3, 0, 0});
         }},
        {"null texture in the direct array",
         [&] {
             MaterialElement({0}, eVykAllSame, {0});
             // The index is in range, but the -1 makes the helper store a null texture at that
             // position.
             TextureElement(0, kDiffuse, eVykAllSame, {-1}, {0});
         }},
        {"texture element by control point",
         [&] {
             MaterialElement({0}, eVykAllSame, {0});
             // Has three indices, one for each control point, which say nothing about what a
             // polygon shows.
             TextureElement(0, kDiffuse, eVykByControlPoint, {0}, {0, 0, 0});
         }},
        {"material element in Index mode",
         [&] { MaterialElement({0}, eVykAllSame, {0})->SetReferenceMode(eVykIndex); }},
        {"texture element in Direct mode",
         [&] {
             MaterialElement({0}, eVykAllSame, {0});
             TextureElement(0, kDiffuse, eVykAllSame, {0}, {0})->SetReferenceMode(eVykDirect);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh(4);
        c.arrange();
        // Every damaged layout also carries a texture on a valid element of
        // another channel, so there is something to convert.
        TextureElement(0, 20, eVykAllSame, {1}, {0});
        // Gives the conversion to layers something to move as well, so that its failure can't be
        // mistaken for having no work.
        ConnectToChannel(mMaterials[0], "SpecularColor", mTextures[2]);
        EXPECT_FALSE(VykMaterialConverter::CanConvert(mNode, mMesh));
        // Counted after the case is set up, because some cases bring a texture element of their
        // own and others have just the valid one.
        const int textureElements = TextureElementCount();
        VykMaterialConverter converter(mManager);
        EXPECT_FALSE(converter.MoveLayerTexturesToMaterials(mScene));
        // An unchanged count shows that the valid channel was not converted either: the node is
        // refused as a whole.
        EXPECT_EQ(TextureElementCount(), textureElements);
        EXPECT_FALSE(converter.MoveMaterialTexturesToLayers(mScene));
        EXPECT_EQ(TextureElementCount(), textureElements);
    }
}

TEST_F(VykMaterialConverterTest, DamagedObjectsCrashNothing)
{
    // Two layered textures among each other's inputs, and a node whose
    // geometry is not a mesh: both directions finish.
    MaterialElement({0}, eVykAllSame, {0});
    VykLayeredTexture* outer = Layered("outer", {{0, 1}});
    VykLayeredTexture* inner = Layered("inner", {{1, 2}});
    // From here on outer holds T0 and inner, and inner holds T1 and outer, so following the inputs
    // without a stop would go round for ever.
    outer->GetRootProperty().ConnectSrcObject(inner);
    inner->GetRootProperty().ConnectSrcObject(outer);
    ConnectToChannel(mMaterials[0], "DiffuseColor", outer);
    VykNurbs* nurbs = VykNurbs::Create(mScene, "nurbs");
    nurbs->CreateLayer();
    VykLayerElementTexture* element = VykLayerElementTexture::Create(nurbs, "");
    element->SetMappingMode(eVykAllSame);
    element->GetDirectArray().Add(mTextures[1]);
    element->GetIndexArray().Add(0);
    nurbs->GetLayer(0)->SetTextures(kDiffuse, element);
    VykNode* other = VykNode::Create(mScene, "other");
    mScene->GetRootNode()->AddChild(other);
    other->SetNodeAttribute(nurbs);

    VykMaterialConverter converter(mManager);
    // The NURBS has no material element: nothing to move there.
    EXPECT_TRUE(converter.MoveMaterialTexturesToLayers(mScene));
    // The inputs of inner take its place in the list: T0 from outer, then T1 from inner. The way
    // back into outer adds nothing.
    EXPECT_EQ(LayerUses(4)[0], (std::vector<Use>{{"T0", 1}, {"T1", 2}}));
    // The NURBS has a texture on its layer but is no mesh, so its node fails and the whole call
    // returns false.
    EXPECT_FALSE(converter.MoveLayerTexturesToMaterials(mScene));
    EXPECT_EQ(nurbs->GetLayer(0)->GetTextures(kDiffuse), element);
    // The box is converted all the same, as one node's failure does not stop the others.
    EXPECT_EQ(ChannelUses(mNode->GetMaterial(0)), (std::vector<Use>{{"T0", 1}, {"T1", 2}}));
}

// Fixes the hash to known values, so a change to how it is computed is noticed even if the tables
// would still work with it.
TEST_F(VykMaterialConverterTest, RecordsHashAsSignedBytes)
{
    struct Case {
        std::vector<unsigned char> bytes;
        uint32_t hash;
    };
    // No input gives 0. The bytes 0xff and 0x80 have the high bit set, so they come out negative
    // as signed bytes, and reading them as unsigned would change the hash.
    const Case cases[] = {
        {{}, 0u}, {{1}, 302425101u}, {{0xff}, 1834670820u}, {{1, 2, 3}, 3674648667u}, {{0x80, 0x7f}, 3934203097u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VykMaterialConverterHash(c.bytes.data(), c.bytes.size()), c.hash) << c.bytes.size();
    const VykPolygonMaterialRecord empty = VykEmptyPolygonMaterialRecord();
    // A record is hashed over its raw bytes, 216 of them. Two records meant to be equal therefore
    // have to agree in every byte, and starting from the empty record provides for that.
    EXPECT_EQ(VykMaterialConverterHash(empty), VykMaterialConverterHash(&empty, 216));
    VykPolygonMaterialRecord other = empty;
    // Index 16 is the last channel, so the comparison has to reach the end of the array to see the
    // difference.
    other.blendModes[16] = 4;
    EXPECT_FALSE(VykSameRecord(empty, other));
}

TEST_F(VykMaterialConverterTest, BlendModesAndHelpers)
{
    // Modes 0 to 30 pass unchanged, and those outside, from -1 on the one side to 31 and 400 on
    // the other, become 5.
    const std::pair<int, int> modes[] = {{-1, 5}, {0, 0}, {4, 4}, {5, 5}, {6, 6}, {30, 30}, {31, 5}, {400, 5}};
    for (const auto& [mode, converted] : modes)
        EXPECT_EQ(VykMaterialConverter::ConvertBlendMode(mode), converted) << mode;

    EXPECT_EQ(VykMaterialConverter::AsSurfaceMaterial(mMaterials[0]), mMaterials[0]);
    // A texture is an object of another kind and gives null, as a null pointer does, so a caller
    // needs just one test.
    EXPECT_EQ(VykMaterialConverter::AsSurfaceMaterial(mTextures[0]), nullptr);
    EXPECT_EQ(VykMaterialConverter::AsSurfaceMaterial(nullptr), nullptr);
    EXPECT_STREQ(VykTextureChannelProperties[0], "DiffuseColor");
    EXPECT_STREQ(VykTextureChannelProperties[16], "VectorDisplacementColor");

    struct UVCase {
        VykReferenceMode mode;
        bool direct;
        bool indices;
    };
    // States for each reference mode which arrays the copy takes over.
    const UVCase uvCases[] = {{eVykDirect, true, false}, {eVykIndex, false, true}, {eVykIndexToDirect, true, true}};
    for (const UVCase& c : uvCases) {
        VykLayerElementUV* source = VykLayerElementUV::Create(mMesh, "source");
        source->SetMappingMode(eVykByPolygonVertex);
        source->SetReferenceMode(c.mode);
        source->GetDirectArray().Add(VykVector2(0.25, 0.75));
        // The source gets both arrays whatever its mode is, one direct value and two indices, so
        // what arrives in the target depends on the mode alone.
        source->GetIndexArray().Add(0);
        source->GetIndexArray().Add(0);
        VykLayerElementUV* target = VykLayerElementUV::Create(mMesh, "target");
        VykMaterialConverter::CopyUVElement(target, source);
        EXPECT_EQ(target->GetDirectArray().GetCount(), c.direct ? 1 : 0) << c.mode;
        EXPECT_EQ(target->GetIndexArray().GetCount(), c.indices ? 2 : 0) << c.mode;
        // The mapping and reference modes are copied in all three cases, including those where one
        // of the arrays is left out.
        EXPECT_EQ(target->GetMappingMode(), eVykByPolygonVertex);
        EXPECT_EQ(target->GetReferenceMode(), c.mode);
        if (c.direct) {
            // Read only when the mode copies the direct array, since the target has no entry 0
            // otherwise.
            EXPECT_EQ(target->GetDirectArray().GetAt(0), VykVector2(0.25, 0.75));
        }
    }
}

} // namespace vyk_material_converter_test
