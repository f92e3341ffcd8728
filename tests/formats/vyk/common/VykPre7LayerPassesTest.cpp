/*
 * Checks two passes that rework the layer elements of an old mesh in place. The first turns bare
 * indices into references to the node's own materials and textures; the second takes the textures
 * off the layer and hangs them on materials. The fixture builds a fresh scene for each test, and
 * the second test runs the move on the result of the resolve pass.
 */
#include "vyksdk/formats/vyk/common/VykPre7LayerPasses.h"

#include "vyksdk/formats/VykFormatsStartup.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykManager.h"

#include "tests/support/VykLayerElementValues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyk_legacy_layer_passes_test {

constexpr int kDiffuse = VykLayer::kFirstTextureChannel;

// What a VYK 6 file leaves on a mesh of three polygons: the node holds
// materials M0 and M1 and texture T0, and the layer elements name them by
// index.
class VykPre7LayerPassesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykFormatsKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
        mMesh = VykMesh::Create(mScene, "mesh");
        mMesh->InitControlPoints(3);
        // All three polygons use the same three control points, since the tests look only at the
        // material and texture of each polygon.
        for (int p = 0; p < 3; ++p) {
            mMesh->BeginPolygon(-1, -1, -1, false);
            for (int corner = 0; corner < 3; ++corner)
                mMesh->AddPolygon(corner);
            mMesh->EndPolygon();
        }
        // Layer 0 has to exist before GetLayer(0) is used below to attach the elements.
        mMesh->CreateLayer();
        mNode = VykNode::Create(mScene, "box");
        mScene->GetRootNode()->AddChild(mNode);
        mNode->SetNodeAttribute(mMesh);
        // Materials are added in the order of mMaterials, so a position in that vector is also the
        // node's material index.
        for (int m = 0; m < 2; ++m) {
            mMaterials.push_back(VykSurfacePhong::Create(mScene, ("M" + std::to_string(m)).c_str()));
            mNode->AddMaterial(mMaterials.back());
        }
        mTexture = VykFileTexture::Create(mScene, "T0");
        // T0 hangs on the node itself and on no material, which is the connection the second test
        // expects to be gone.
        mNode->GetRootProperty().ConnectSrcObject(mTexture);

        mMaterialElement = VykLayerElementMaterial::Create(mMesh, "");
        mMaterialElement->SetMappingMode(eVykByPolygon);
        // Only the index array is filled, so 1, 0, 1 can only mean places among the node's
        // materials: M1, M0, M1.
        mMaterialElement->SetReferenceMode(eVykIndex);
        for (int index : {1, 0, 1})
            mMaterialElement->GetIndexArray().Add(index);
        mMesh->GetLayer(0)->SetMaterials(mMaterialElement);
        mTextureElement = VykLayerElementTexture::Create(mMesh, "");
        mTextureElement->SetMappingMode(eVykByPolygon);
        mTextureElement->SetReferenceMode(eVykIndex);
        // Polygon 0 takes T0; -1 leaves polygons 1 and 2 without a texture.
        for (int index : {0, -1, -1})
            mTextureElement->GetIndexArray().Add(index);
        mMesh->GetLayer(0)->SetTextures(kDiffuse, mTextureElement);
    }
    void TearDown() override { mManager->Destroy(); }

    // The textures connected to a material's diffuse channel, by name.
    static std::vector<std::string> DiffuseTextures(VykObject* material)
    {
        std::vector<std::string> names;
        const VykProperty diffuse = material->FindProperty("DiffuseColor");
        // A channel with nothing connected gives an empty list, which is how a plain material is
        // recognised.
        for (int i = 0; i < diffuse.GetSrcObjectCount(); ++i)
            names.emplace_back(diffuse.GetSrcObject(i)->GetName());
        return names;
    }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
    VykMesh* mMesh = nullptr;
    VykNode* mNode = nullptr;
    std::vector<VykSurfaceMaterial*> mMaterials;
    VykFileTexture* mTexture = nullptr;
    VykLayerElementMaterial* mMaterialElement = nullptr;
    VykLayerElementTexture* mTextureElement = nullptr;
};

TEST_F(VykPre7LayerPassesTest, IndexedElementsPointIntoTheNodesMaterialsAndTextures)
{
    VykResolvePre7LayerElements(mScene);

    EXPECT_EQ(mMaterialElement->GetReferenceMode(), eVykIndexToDirect);
    // The indices stay as they were, so the direct array must follow the node's order for polygon
    // 0 to still reach M1.
    EXPECT_EQ(VykIndexValues(mMaterialElement), (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(VykDirectValues(mMaterialElement), (std::vector<VykSurfaceMaterial*>{mMaterials[0], mMaterials[1]}));
    EXPECT_EQ(mTextureElement->GetReferenceMode(), eVykIndexToDirect);
    EXPECT_EQ(VykIndexValues(mTextureElement), (std::vector<int>{0, -1, -1}));
    EXPECT_EQ(VykDirectValues(mTextureElement), (std::vector<VykTexture*>{mTexture}));
}

TEST_F(VykPre7LayerPassesTest, LayerTexturesEndOnTheMaterialsOfTheirPolygons)
{
    VykResolvePre7LayerElements(mScene);
    VykMovePre7LayerTexturesToMaterials(mScene);

    // Polygon 0 is M1 with T0; polygons 1 and 2 keep their plain materials.
    EXPECT_EQ(mMesh->GetLayer(0)->GetTextures(kDiffuse), nullptr);
    // Fetched from the layer again, so the checks hold whether the pass edits the old element or
    // puts in another.
    VykLayerElementMaterial* materials = mMesh->GetLayer(0)->GetMaterials();
    ASSERT_NE(materials, nullptr);
    const std::vector<int> indices = VykIndexValues(materials);
    // Stops the test before the lookups below could read past the end of the indices.
    ASSERT_EQ(indices.size(), 3u);
    const auto materialOf = [this, &indices](int polygon) { return mNode->GetMaterial(indices[polygon]); };
    ASSERT_NE(materialOf(0), nullptr);
    EXPECT_EQ(DiffuseTextures(materialOf(0)), (std::vector<std::string>{"T0"}));
    EXPECT_NE(materialOf(0), materialOf(1));
    EXPECT_TRUE(DiffuseTextures(materialOf(1)).empty());
    // Polygon 2 is the telling case: it began on M1 like polygon 0 but had index -1. Connecting T0
    // to the shared M1 would fail here, so polygon 0 must end on a different material.
    EXPECT_TRUE(DiffuseTextures(materialOf(2)).empty());
    EXPECT_EQ(mNode->GetRootProperty().GetSrcObjectCountByCriteria(VykCriteria::ObjectType(VykTexture::ClassId)), 0);
}

} // namespace vyk_legacy_layer_passes_test
