/*
 * Runs the scene passes that tie a mesh's texture and material elements to the nodes holding the
 * mesh, and the pass that converts its normals. A test builds a mesh with one layer on zero or
 * more nodes, puts an element with a chosen reference mode and arrays on layer 0, calls the pass
 * on the scene and reads element and nodes back. Table-driven tests rebuild manager and scene for
 * each row, so nothing carries over from the row before. Several rows hold negative or too large
 * indices to show how they come out.
 */
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/materials/VykTexture.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykDataTypeRegistration.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include "tests/support/VykLayerElementValues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyk_scene_layer_passes_test {

// A scene with one mesh held by a number of nodes, textures T0..T2 and
// materials M0..M2 made on demand.
class VykSceneLayerPassesTest : public ::testing::Test
{
protected:
    void SetUp() override { Fresh(); }
    void TearDown() override { mManager->Destroy(); }

    // A new manager and scene, for each case of a table.
    void Fresh()
    {
        // Null on the first call, which comes from SetUp. On later calls the old manager goes
        // first, and pointers kept from the previous row must not be used again.
        if (mManager)
            mManager->Destroy();
        mManager = VykManager::Create(VykSceneKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
        // These lists still point to objects of the destroyed manager. Without clearing, the new
        // ones would be appended behind them and number 0 would name a dead texture.
        mTextures.clear();
        mMaterials.clear();
        for (int i = 0; i < 3; ++i) {
            const std::string suffix = std::to_string(i);
            mTextures.push_back(VykTexture::Create(mScene, ("T" + suffix).c_str()));
            mMaterials.push_back(VykSurfacePhong::Create(mScene, ("M" + suffix).c_str()));
        }
    }
    VykMesh* MeshOnNodes(int nodeCount)
    {
        VykMesh* mesh = VykMesh::Create(mScene, "mesh");
        // The element helpers below write to layer 0 without a check, so it has to exist before
        // they are called.
        mesh->CreateLayer();
        for (int n = 0; n < nodeCount; ++n) {
            VykNode* node = VykNode::Create(mScene, "node");
            mScene->GetRootNode()->AddChild(node);
            // All the nodes share the one mesh, which is what lets a test ask whether a pass
            // reached every node or only the first. With a count of 0 the mesh belongs to the
            // scene but to no node.
            node->SetNodeAttribute(mesh);
        }
        return mesh;
    }

    // Stores mode and arrays just as given, without matching them to each other, so that a test
    // can set up indices that point nowhere.
    static VykLayerElementTexture* TextureElement(VykMesh* mesh, int channel, VykReferenceMode mode,
                                                  const std::vector<VykTexture*>& direct,
                                                  const std::vector<int>& indices)
    {
        VykLayerElementTexture* element = VykLayerElementTexture::Create(mesh, "");
        element->SetReferenceMode(mode);
        for (VykTexture* texture : direct)
            element->GetDirectArray().Add(texture);
        for (int index : indices)
            element->GetIndexArray().Add(index);
        mesh->GetLayer(0)->SetTextures(channel, element);
        return element;
    }

    // Takes no materials: the direct array is left alone, and the tests see it filled from the
    // node's materials.
    static VykLayerElementMaterial* MaterialElement(VykMesh* mesh, VykReferenceMode mode,
                                                    const std::vector<int>& indices)
    {
        VykLayerElementMaterial* element = VykLayerElementMaterial::Create(mesh, "");
        element->SetReferenceMode(mode);
        for (int index : indices)
            element->GetIndexArray().Add(index);
        mesh->GetLayer(0)->SetMaterials(element);
        return element;
    }

    static std::vector<int> Indices(VykLayerElementArraysBase* element) { return VykIndexValues(element); }

    template <typename T>
    static std::vector<T> Direct(VykLayerElementTemplate<T>* element)
    {
        return VykDirectValues(element);
    }

    // Lists the textures connected to the node's root property in connection order, so that
    // comparing the result checks order and duplicates as well as membership.
    static std::vector<VykObject*> Textures(VykNode* node)
    {
        const VykCriteria textures = VykCriteria::ObjectType(VykTexture::ClassId);
        std::vector<VykObject*> result;
        for (int i = 0; i < node->GetRootProperty().GetSrcObjectCountByCriteria(textures); ++i)
            result.push_back(node->GetRootProperty().GetSrcObjectByCriteria(textures, i));
        return result;
    }

    // Marks a material as an asset reference by a string property. Both the name and the string
    // type matter, as a test below shows with an integer property of the same name.
    static VykSurfaceMaterial* WithAssetReference(VykSurfaceMaterial* material, const char* text)
    {
        VykProperty::CreateOnObject(material, VykGetStandardDataType(VykStandardDataType::KString),
                                    "QRVNAssetReferenceID")
            .Set(text);
        return material;
    }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
    std::vector<VykTexture*> mTextures;
    std::vector<VykSurfaceMaterial*> mMaterials;
};

TEST_F(VykSceneLayerPassesTest, TextureElementsBecomeIndexToDirectAndTheirTexturesNodeSources)
{
    struct Case {
        const char* name;
        VykReferenceMode mode;
        std::vector<int> direct; // texture numbers
        std::vector<int> indices;
        VykReferenceMode expectedMode;
        std::vector<int> expectedIndices;
        std::vector<int> expectedSources; // texture numbers, on every node
    };
    // In the second row the single direct texture gets index 0 in front, and the 4 already present
    // lies outside a direct array of one entry, so it becomes -1. In the third row only 0 and 1
    // fit a direct array of two, so 5, -3 and 2 turn into -1. An element in plain index mode is
    // left untouched and connects no textures.
    const Case cases[] = {
        {"direct", eVykDirect, {0, 1, 2}, {}, eVykIndexToDirect, {0, 1, 2}, {0, 1, 2}},
        {"direct keeps stale indices after its own", eVykDirect, {2}, {4}, eVykIndexToDirect, {0, -1}, {2}},
        {"outside the direct array", eVykIndexToDirect, {1, 0}, {0, 5, 1, -3, 2}, eVykIndexToDirect,
         {0, -1, 1, -1, -1}, {1, 0}},
        {"index stays", eVykIndex, {0}, {0, 7}, eVykIndex, {0, 7}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        VykMesh* mesh = MeshOnNodes(2);
        std::vector<VykTexture*> direct;
        for (int t : c.direct)
            direct.push_back(mTextures[t]);
        VykLayerElementTexture* element = TextureElement(mesh, eVykTextureBump, c.mode, direct, c.indices);
        mScene->LinkTextureLayersToNodes();
        EXPECT_EQ(element->GetReferenceMode(), c.expectedMode);
        EXPECT_EQ(Indices(element), c.expectedIndices);
        std::vector<VykObject*> expected;
        for (int t : c.expectedSources)
            expected.push_back(mTextures[t]);
        // The pass connects the textures to each node that holds the mesh, in the order of the
        // direct array.
        for (int n = 0; n < 2; ++n)
            EXPECT_EQ(Textures(mesh->GetNode(n)), expected);
    }
}

TEST_F(VykSceneLayerPassesTest, GeometryWithoutNodeLosesTextureAndMaterialElements)
{
    VykMesh* held = MeshOnNodes(1);
    VykMesh* alone = MeshOnNodes(0);
    for (VykMesh* mesh : {held, alone}) {
        // Together with the next element this fills the first and the last channel of the range
        // checked below, so a pass that stops short at either end is noticed.
        TextureElement(mesh, eVykTextureDiffuse, eVykDirect, {mTextures[0]}, {});
        TextureElement(mesh, eVykTextureVectorDisplacement, eVykDirect, {mTextures[1]}, {});
        MaterialElement(mesh, eVykIndexToDirect, {0});
    }
    mScene->LinkTextureLayersToNodes();
    mScene->LinkMaterialLayersToNodes();
    for (int channel = eVykTextureDiffuse; channel <= eVykTextureVectorDisplacement; ++channel)
        EXPECT_EQ(alone->GetLayer(0)->GetTextures(channel), nullptr) << channel;
    EXPECT_EQ(alone->GetLayer(0)->GetMaterials(), nullptr);
    EXPECT_NE(held->GetLayer(0)->GetTextures(eVykTextureDiffuse), nullptr);
    EXPECT_NE(held->GetLayer(0)->GetTextures(eVykTextureVectorDisplacement), nullptr);
    // The held mesh is the control: it got the same elements, so the loss on the other one comes
    // from having no node.
    EXPECT_NE(held->GetLayer(0)->GetMaterials(), nullptr);
}

TEST_F(VykSceneLayerPassesTest, TextureIndicesResolveToPositionsOfTheFirstNodesTextures)
{
    struct Case {
        const char* name;
        int channel;
        VykReferenceMode mode;
        std::vector<int> direct;
        std::vector<int> indices;
        std::vector<int> expectedDirect;
        std::vector<int> expectedIndices;
    };
    // The first node holds T0 and T1.
    const Case cases[] = {
        {"index", eVykTextureBump, eVykIndex, {}, {1, 0}, {1, 0}, {0, 1}},
        {"found or appended, damaged values", eVykTextureBump, eVykIndexToDirect, {1}, {0, 7, -2, 1, 0},
         {1, 0}, {1, -1, -1, 0, 1}},
        {"direct diffuse completed", eVykTextureDiffuse, eVykDirect, {}, {}, {0, 1}, {}},
        {"direct diffuse completed at its own count", eVykTextureDiffuse, eVykDirect, {1}, {}, {1, 1}, {}},
        {"direct of another channel stays", eVykTextureBump, eVykDirect, {}, {}, {}, {}},
    };
    // Incoming indices count the first node's textures, outgoing ones the element's direct array.
    // In the second row that array starts as T1: 0 means T0, which is appended at position 1 and
    // gives 1; 7 and -2 name nothing and give -1; 1 means T1, found at position 0. A direct
    // diffuse element is filled up from the node, starting at the position equal to its own count:
    // one entry T1 is followed by the node's texture 1, again T1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        VykMesh* mesh = MeshOnNodes(2);
        mesh->GetNode(0)->GetRootProperty().ConnectSrcObject(mTextures[0]);
        mesh->GetNode(0)->GetRootProperty().ConnectSrcObject(mTextures[1]);
        // T2 sits on the second node only and is expected in no row, which shows that the first
        // node alone is consulted.
        mesh->GetNode(1)->GetRootProperty().ConnectSrcObject(mTextures[2]);
        std::vector<VykTexture*> direct;
        for (int t : c.direct)
            direct.push_back(mTextures[t]);
        VykLayerElementTexture* element = TextureElement(mesh, c.channel, c.mode, direct, c.indices);
        mScene->ResolveTextureLayerIndices();
        EXPECT_EQ(element->GetReferenceMode(), c.mode == eVykDirect ? eVykDirect : eVykIndexToDirect);
        std::vector<VykTexture*> expected;
        for (int t : c.expectedDirect)
            expected.push_back(mTextures[t]);
        EXPECT_EQ(Direct(element), expected);
        EXPECT_EQ(Indices(element), c.expectedIndices);
    }
}

TEST_F(VykSceneLayerPassesTest, MaterialIndicesResolveToPositionsOfTheFirstNodesMaterials)
{
    struct Case {
        const char* name;
        // Chooses ResolveIndexedMaterialLayers, which converts the plain index row but leaves the
        // others as they are, even an index of 9 with two materials.
        bool indexedOnly;
        VykReferenceMode mode;
        std::vector<int> indices;
        VykReferenceMode expectedMode;
        std::vector<int> expectedIndices;
    };
    // The first node holds M1 and M0, in that order.
    const Case cases[] = {
        {"index", false, eVykIndex, {1, 5, -1, 0}, eVykIndexToDirect, {1, -1, -1, 0}},
        {"index to direct", false, eVykIndexToDirect, {0, 2}, eVykIndexToDirect, {0, -1}},
        {"indexed only: index", true, eVykIndex, {1, 9}, eVykIndexToDirect, {1, -1}},
        {"indexed only: index to direct stays", true, eVykIndexToDirect, {0, 9}, eVykIndexToDirect, {0, 9}},
        {"indexed only: direct stays", true, eVykDirect, {}, eVykDirect, {}},
    };
    // The node has two materials, so 0 and 1 are kept and anything else that is resolved becomes
    // -1, including 2, which equals the count.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        VykMesh* mesh = MeshOnNodes(1);
        mesh->GetNode(0)->AddMaterial(mMaterials[1]);
        mesh->GetNode(0)->AddMaterial(mMaterials[0]);
        VykLayerElementMaterial* element = MaterialElement(mesh, c.mode, c.indices);
        if (c.indexedOnly)
            mScene->ResolveIndexedMaterialLayers();
        else
            mScene->ResolveMaterialLayerIndices();
        EXPECT_EQ(element->GetReferenceMode(), c.expectedMode);
        EXPECT_EQ(Indices(element), c.expectedIndices);
        // The element was given no materials, so this list comes from the node, in the node's
        // order rather than by number.
        EXPECT_EQ(Direct(element), (std::vector<VykSurfaceMaterial*>{mMaterials[1], mMaterials[0]}));
    }
}

TEST_F(VykSceneLayerPassesTest, AssetReferenceMaterialsAreReplacedOnEveryNodeByOneObject)
{
    VykMesh* mesh = MeshOnNodes(2);
    WithAssetReference(mMaterials[0], "asset-0");
    WithAssetReference(mMaterials[2], "asset-2");
    // The two asset materials side by side: taking the first off the node
    // must not make the pass skip the second.
    for (int n = 0; n < 2; ++n) {
        // The order on each node is M0, M2, M1, which puts the plain material last.
        for (int m : {0, 2, 1})
            mesh->GetNode(n)->AddMaterial(mMaterials[m]);
    }
    // A property of that name but another type is no asset reference.
    VykProperty::CreateOnObject(mMaterials[1], VykGetStandardDataType(VykStandardDataType::Integer),
                                "QRVNAssetReferenceID");
    VykLayerElementMaterial* element = MaterialElement(mesh, eVykDirect, {});
    const int materialsBefore = mScene->GetMaterialCount();

    mScene->LinkMaterialLayersToNodes();

    EXPECT_EQ(element->GetReferenceMode(), eVykIndexToDirect);
    // One index for each of the three materials the node held when the pass began; the array is
    // not shortened to the single material that remains.
    EXPECT_EQ(Indices(element), (std::vector<int>{0, 1, 2}));
    // Both asset materials are gone from the scene, so mMaterials[0] and mMaterials[2] must not be
    // used from here on. Their names and texts are compared with literals for that reason.
    EXPECT_EQ(mScene->GetMaterialCount(), materialsBefore - 2);
    std::vector<VykObject*> references[2];
    for (int n = 0; n < 2; ++n) {
        VykNode* node = mesh->GetNode(n);
        ASSERT_EQ(node->GetMaterialCount(), 1);
        EXPECT_EQ(node->GetMaterial(0), mMaterials[1]);
        for (int s = 0; s < node->GetRootProperty().GetSrcObjectCount(); ++s) {
            VykObject* source = node->GetRootProperty().GetSrcObject(s);
            // An exact class match picks out the plain objects put in place of the materials and
            // skips the mesh, M1 and other sources of a derived class.
            if (source->GetClassId() == VykObject::ClassId)
                references[n].push_back(source);
        }
    }
    ASSERT_EQ(references[0].size(), 2u);
    // Pointers are compared, so both nodes must share the same two objects, in the same order,
    // rather than hold equal copies.
    EXPECT_EQ(references[0], references[1]);
    const char* names[2] = {"M0", "M2"};
    const char* texts[2] = {"asset-0", "asset-2"};
    for (int r = 0; r < 2; ++r) {
        EXPECT_STREQ(references[0][r]->GetName(), names[r]);
        const VykProperty property = references[0][r]->FindProperty("QRVNAssetReferenceID");
        EXPECT_STREQ(property.GetString().Buffer(), texts[r]);
        EXPECT_TRUE(property.GetFlag(1));
        EXPECT_EQ(references[0][r]->GetScene(), mScene);
    }
    // The element kept no list of its own: it shows the node's materials.
    EXPECT_EQ(Direct(element), (std::vector<VykSurfaceMaterial*>{mMaterials[1]}));
}

TEST_F(VykSceneLayerPassesTest, MaterialListOfTheElementsOwnConnectsAndForgetsReplacedMaterials)
{
    VykMesh* mesh = MeshOnNodes(1);
    WithAssetReference(mMaterials[0], "asset");
    // Index 1 means M2 and index 0 means M0 in the list added below, so replacing M0 touches an
    // entry that is in use.
    VykLayerElementMaterial* element = MaterialElement(mesh, eVykIndexToDirect, {1, 0});
    // The element's own list, stored while it is no live view of the node.
    element->DetachFromNode();
    element->GetDirectArray().Add(mMaterials[0]);
    element->GetDirectArray().Add(mMaterials[2]);
    // Ties the element to the mesh again once its list is filled, so that the pass meets it with
    // materials of its own.
    element->SetOwner(mesh, 0);

    mScene->LinkMaterialLayersToNodes();

    VykNode* node = mesh->GetNode(0);
    ASSERT_EQ(node->GetMaterialCount(), 1);
    // No material was added to the node by the test, so M2 can only have come from the element's
    // list.
    EXPECT_EQ(node->GetMaterial(0), mMaterials[2]);
    // The destroyed material's entry is emptied; the index array still fits.
    EXPECT_EQ(Direct(element), (std::vector<VykSurfaceMaterial*>{nullptr, mMaterials[2]}));
    // M2 stays at position 1 because the entry of M0 is emptied, not removed. Removal would shift
    // M2 to 0 and leave index 1 past the end.
    EXPECT_EQ(Indices(element), (std::vector<int>{1, 0}));
}

TEST_F(VykSceneLayerPassesTest, PerCornerNormalsAreGeneratedAgainPerControlPoint)
{
    struct Case {
        const char* name;
        bool normals;
        bool byControlPoint;
        // For the row without normals this holds the value the check substitutes when the layer
        // has no normal element, so the row also proves that the pass creates none.
        VykMappingMode expected;
    };
    const Case cases[] = {
        {"per corner", true, false, eVykByControlPoint},
        {"per control point stays", true, true, eVykByControlPoint},
        {"without normals", false, false, eVykNoMappingInformation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        VykMesh* mesh = MeshOnNodes(1);
        // A single triangle over three points is enough, since each corner uses a point of its
        // own.
        mesh->InitControlPoints(3);
        mesh->SetControlPointAt(VykVector4(0, 0, 0, 1), 0);
        mesh->SetControlPointAt(VykVector4(1, 0, 0, 1), 1);
        mesh->SetControlPointAt(VykVector4(0, 1, 0, 1), 2);
        mesh->BeginPolygon();
        for (int p : {0, 1, 2})
            mesh->AddPolygon(p);
        mesh->EndPolygon();
        if (c.normals)
            mesh->GenerateNormals(true, c.byControlPoint);
        mScene->ConvertNormalsToByControlPoint();
        const VykLayerElementNormal* normals = mesh->GetLayer(0)->GetNormals();
        EXPECT_EQ(normals ? normals->GetMappingMode() : eVykNoMappingInformation, c.expected);
        if (normals) {
            // Three corners and three control points give the same count, so this confirms a
            // complete array but cannot tell the two mappings apart; the mode checked above does
            // that.
            EXPECT_EQ(const_cast<VykLayerElementNormal*>(normals)->GetDirectArray().GetCount(), 3);
        }
    }
}

} // namespace vyk_scene_layer_passes_test
