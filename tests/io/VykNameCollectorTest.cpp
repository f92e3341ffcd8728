/*
 * Builds small scenes and checks which nodes, materials, textures and videos a VykNameCollector
 * gathers and which of them it reports as name clashes. The fixture makes a manager and a source
 * scene for each test, and its helpers hang nodes, meshes and texture elements into them. A test
 * enables the kinds of name it wants, then calls Run for a whole hierarchy or Check for one node,
 * and reads the lists back through the getters. Those lists carry over from one run to the next
 * until Reset, so a repeated run without it gives other results. Two tests also compare the
 * collector with an empty subclass, which must report the same nodes in the same order.
 */
#include "vyksdk/io/VykIOStartup.h"
#include "vyksdk/io/VykNameCollector.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElementArray.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/materials/VykVideo.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyk_name_collector_test {

// A texture element that lost its direct array.
class BareTextureElement : public VykLayerElementTexture
{
public:
    BareTextureElement() = default;
};

class NameCollector : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykIOKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
    }
    // Only the manager is destroyed here; the tests leave their scenes and the objects in them to
    // it.
    void TearDown() override { mManager->Destroy(); }

    // Without a parent the node goes below the root of the scene passed in, which need not be
    // mScene. With one, the parent may belong to another scene, and that is how a hierarchy that
    // crosses scenes is built.
    VykNode* Node(VykScene* scene, const char* name, VykNode* parent = nullptr)
    {
        VykNode* node = VykNode::Create(scene, name);
        (parent ? parent : scene->GetRootNode())->AddChild(node);
        return node;
    }
    // A node with a one-layer mesh that has a material element.
    VykNode* MeshNode(const char* name, VykMesh** meshOut = nullptr)
    {
        VykNode* node = Node(mScene, name);
        VykMesh* mesh = VykMesh::Create(mScene, name);
        node->AddNodeAttribute(mesh);
        // The layer has to exist before GetLayer(0) can be used, here and in Textures().
        mesh->CreateLayer();
        mesh->GetLayer(0)->CreateLayerElementOfType(eVykLayerElementMaterial);
        if (meshOut)
            *meshOut = mesh;
        return node;
    }
    // Needs a mesh that already has layer 0, and a channel that is one of the texture element
    // types, because the cast is unchecked.
    VykLayerElementTexture* Textures(VykMesh* mesh, int channel = eVykTextureDiffuse)
    {
        return static_cast<VykLayerElementTexture*>(mesh->GetLayer(0)->CreateLayerElementOfType(channel));
    }
    // Copies the names in array order, so a comparison of the result checks order and repeats as
    // well as content. Equal names do not prove equal objects; tests that care compare pointers
    // too.
    template <typename T>
    static std::vector<std::string> Names(const VykArray<T*>& objects)
    {
        std::vector<std::string> names;
        for (const T* object : objects)
            names.emplace_back(object->GetName());
        return names;
    }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
};

TEST_F(NameCollector, ReportsEveryNodeWhoseNameWasMetBefore)
{
    VykNode* a = Node(mScene, "A");
    Node(mScene, "B", a);
    VykNode* second = Node(mScene, "A");
    VykNameCollector collector;
    // The result is a reference to the collector's own list, so it is read before the Reset below.
    const VykArray<VykNode*>& reported = collector.Run(mScene->GetRootNode());
    ASSERT_EQ(reported.GetCount(), 1);
    EXPECT_EQ(reported[0], second);
    EXPECT_EQ(collector.GetStartNode(), mScene->GetRootNode());

    collector.Reset();
    Node(mScene, "A", second);
    collector.Run(mScene->GetRootNode());
    EXPECT_EQ(Names(collector.GetClashingNodes()), (std::vector<std::string>{"A", "A"}))
        << "the first node met with a name is never reported";
    // The root, the three nodes named A, and B.
    EXPECT_EQ(collector.GetVisitedNodes().GetCount(), 5);
}

// A name the destination holds counts as met before the walk starts, so even the first A of the
// source is reported. The destination's A lies below a group, which shows that its whole hierarchy
// is searched and not just the top level. C is in the source only and stays out.
TEST_F(NameCollector, ADestinationSceneReportsEveryNodeOfItsNames)
{
    VykScene* destination = VykScene::Create(mManager, "destination");
    Node(destination, "A", Node(destination, "group"));
    Node(mScene, "A");
    Node(mScene, "C");
    Node(mScene, "A");
    VykNameCollector collector(destination);
    collector.Run(mScene->GetRootNode());
    EXPECT_EQ(Names(collector.GetClashingNodes()), (std::vector<std::string>{"A", "A"}));
    EXPECT_EQ(collector.GetReportedNodes().GetCount(), 2);
}

// With the other kinds left off, their objects are gathered as they are met, without removing
// repeats and without looking for clashes.
TEST_F(NameCollector, WithNodeNamesOnlyTheOtherKindsAreGatheredWithDuplicates)
{
    VykMesh* mesh = nullptr;
    VykNode* node = MeshNode("A", &mesh);
    mesh->CreateLayer();
    mesh->GetLayer(1)->CreateLayerElementOfType(eVykLayerElementMaterial);
    VykSurfaceMaterial* material = VykSurfaceMaterial::Create(mScene, "M");
    node->AddMaterial(material);
    VykFileTexture* texture = VykFileTexture::Create(mScene, "T");
    VykVideo* video = VykVideo::Create(mScene, "V");
    // The video hangs on the texture alone, so the collector can reach it only through the
    // texture. Two channels use that texture, hence two videos below.
    texture->GetRootProperty().ConnectSrcObject(video);
    Textures(mesh)->GetDirectArray().Add(texture);
    Textures(mesh, eVykTextureBump)->GetDirectArray().Add(texture);

    VykNameCollector collector;
    // Check looks at a single node and returns whether it clashes; this is the first A, so it does
    // not.
    EXPECT_FALSE(collector.Check(node));
    EXPECT_EQ(collector.GetCollectedMaterials().GetCount(), 2) << "one per layer";
    EXPECT_EQ(collector.GetCollectedTextures().GetCount(), 2) << "one per channel";
    EXPECT_EQ(collector.GetCollectedVideos().GetCount(), 2);
    EXPECT_EQ(collector.GetClashingMaterials().GetCount(), 0);
}

// With a kind enabled, its objects are told apart by identity first and by name second: the one
// object "Shared" is gathered once and is no clash, while two different materials named M are.
TEST_F(NameCollector, MaterialsTexturesAndVideosOfTheSameNameClash)
{
    VykMesh* firstMesh = nullptr;
    VykMesh* secondMesh = nullptr;
    VykNode* first = MeshNode("first", &firstMesh);
    VykNode* second = MeshNode("second", &secondMesh);
    VykSurfaceMaterial* shared = VykSurfaceMaterial::Create(mScene, "Shared");
    first->AddMaterial(VykSurfaceMaterial::Create(mScene, "M"));
    first->AddMaterial(shared);
    second->AddMaterial(VykSurfaceMaterial::Create(mScene, "M"));
    second->AddMaterial(shared);
    VykFileTexture* wood = VykFileTexture::Create(mScene, "Wood");
    VykFileTexture* otherWood = VykFileTexture::Create(mScene, "Wood");
    VykVideo* clip = VykVideo::Create(mScene, "Clip");
    VykVideo* otherClip = VykVideo::Create(mScene, "Clip");
    wood->GetRootProperty().ConnectSrcObject(clip);
    otherWood->GetRootProperty().ConnectSrcObject(otherClip);
    Textures(firstMesh)->GetDirectArray().Add(wood);
    Textures(secondMesh)->GetDirectArray().Add(otherWood);
    // A channel in index mode is not looked at.
    VykLayerElementTexture* indexed = Textures(secondMesh, eVykTextureBump);
    indexed->SetReferenceMode(eVykIndex);
    indexed->GetDirectArray().Add(VykFileTexture::Create(mScene, "Wood"));

    VykNameCollector collector;
    // The kinds are numbered 0 to 3, so this turns all of them on.
    for (int kind = 0; kind < 4; ++kind)
        collector.SetKindEnabled(kind, true);
    collector.Run(mScene->GetRootNode());
    EXPECT_EQ(Names(collector.GetClashingMaterials()), (std::vector<std::string>{"M"}))
        << "a material shared by two nodes is no clash";
    EXPECT_EQ(Names(collector.GetClashingTextures()), (std::vector<std::string>{"Wood"}));
    EXPECT_EQ(Names(collector.GetClashingVideos()), (std::vector<std::string>{"Clip"}));
    // The first M, Shared and the second M; Shared is not counted again for the second node.
    EXPECT_EQ(collector.GetCollectedMaterials().GetCount(), 3);
    // The second node clashes by material, texture and video, yet it is listed once.
    ASSERT_EQ(collector.GetReportedNodes().GetCount(), 1);
    EXPECT_EQ(collector.GetReportedNodes()[0], second);
    EXPECT_EQ(collector.GetClashingNodes().GetCount(), 0);
}

TEST_F(NameCollector, ADestinationSceneReportsMaterialsItHolds)
{
    VykScene* destination = VykScene::Create(mManager, "destination");
    // This material is attached to no node, so the collector has to find it through the scene
    // itself and not by walking nodes.
    VykSurfaceMaterial::Create(destination, "M");
    VykNode* node = MeshNode("n");
    node->AddMaterial(VykSurfaceMaterial::Create(mScene, "M"));
    VykNameCollector collector(destination);
    collector.SetKindEnabled(VykNameCollector::eMaterialNames, true);
    EXPECT_TRUE(collector.Check(node));
    EXPECT_EQ(Names(collector.GetClashingMaterials()), (std::vector<std::string>{"M"}));
}

TEST_F(NameCollector, ATextureElementWithoutItsArrayHoldsNoTextures)
{
    VykMesh* mesh = nullptr;
    VykNode* node = MeshNode("n", &mesh);
    // Made with new instead of by the layer, so that the layer can be given an element without the
    // array the collector would read.
    BareTextureElement* bare = new BareTextureElement();
    mesh->GetLayer(0)->SetTextures(eVykTextureDiffuse, bare);
    VykNameCollector collector;
    collector.SetKindEnabled(VykNameCollector::eTextureNames, true);
    collector.SetKindEnabled(VykNameCollector::eVideoNames, true);
    EXPECT_NO_THROW(EXPECT_FALSE(collector.Check(node)));
    EXPECT_EQ(collector.GetCollectedTextures().GetCount(), 0);
    // The element is taken out of the layer before it is destroyed, so that the mesh does not keep
    // a pointer to it.
    mesh->GetLayer(0)->SetLayerElementOfType(nullptr, eVykTextureDiffuse);
    bare->Destroy();
}

TEST_F(NameCollector, ListsEachDuplicateNodeNameOnce)
{
    VykNode* top = Node(mScene, "top");
    VykString names("Duplicates:");
    // True means no name was repeated. The text must also stay as it was, since the final string
    // below has nothing between the heading and A.
    EXPECT_TRUE(VykNameCollector::ListDuplicateNodeNames(top, names));
    for (const char* name : {"A", "B", "A", "A", "B", "C"})
        Node(mScene, name, top);
    EXPECT_FALSE(VykNameCollector::ListDuplicateNodeNames(top, names));
    EXPECT_STREQ(names.Buffer(), "Duplicates:\n    A\n    B");
}

// Checks through the visitor's own walk, one node at a time.
class PlainWalkCollector : public VykNameCollector
{
};

TEST_F(NameCollector, ReportsWhatTheVisitorsOwnWalkReports)
{
    // Nested groups with repeated names, a node under two parents and mesh
    // nodes with clashing materials, more nodes than the walk looks ahead.
    std::vector<VykNode*> groups{mScene->GetRootNode()};
    // Every seventh node borrows a smaller number: i = 6 gives "n2" and i = 27 gives "n9", both
    // already taken by other nodes.
    for (int i = 0; i < 60; ++i) {
        const std::string name = "n" + std::to_string(i % 7 == 6 ? i / 3 : i);
        // The parent is picked among groups made earlier, so no node can end up below itself. For
        // example, i = 5 finds three groups, and 25 % 3 picks the second.
        VykNode* parent = groups[static_cast<size_t>(i * 5) % groups.size()];
        VykNode* node = Node(mScene, name.c_str(), parent);
        if (i % 4 == 0)
            groups.push_back(node);
    }
    for (int i = 0; i < 3; ++i) {
        VykNode* mesh = MeshNode("mesh");
        mesh->AddMaterial(VykSurfaceMaterial::Create(mScene, "M"));
        groups[static_cast<size_t>(i + 2)]->AddChild(mesh);
    }
    // Gives groups[5] a second parent. It already hangs below the root, as it was made at i = 16
    // with five groups and 80 % 5 is 0.
    groups[3]->GetRootProperty().ConnectSrcObject(groups[5]);

    VykNameCollector fast;
    PlainWalkCollector plain;
    // The cast gives both list entries the same pointer type, without which the braced list would
    // not compile.
    for (VykNameCollector* collector : {&fast, static_cast<VykNameCollector*>(&plain)}) {
        collector->SetKindEnabled(VykNameCollector::eMaterialNames, true);
        collector->Run(mScene->GetRootNode());
    }
    // Guards against an empty comparison: two walks that report nothing would also agree.
    ASSERT_GT(plain.GetReportedNodes().GetCount(), 5);
    EXPECT_EQ(Names(fast.GetReportedNodes()), Names(plain.GetReportedNodes()));
    EXPECT_EQ(Names(fast.GetVisitedNodes()), Names(plain.GetVisitedNodes()));
    EXPECT_EQ(Names(fast.GetClashingMaterials()), Names(plain.GetClashingMaterials()));
    // Several nodes share a name, so the pointers are compared as well.
    for (int i = 0; i < fast.GetReportedNodes().GetCount(); ++i)
        EXPECT_EQ(fast.GetReportedNodes()[i], plain.GetReportedNodes()[i]);
}

TEST_F(NameCollector, AWalkFromARootMeetsMoreNodesThanItsSceneHoldsAndRunsAgain)
{
    // Nodes of another scene hang below this scene's root, so the walk meets
    // many more nodes than this scene has members; the collector then runs
    // again without a reset.
    VykScene* other = VykScene::Create(mManager, "other");
    VykNode* group = Node(mScene, "g");
    for (int i = 0; i < 3000; ++i) {
        const std::string name = "m" + std::to_string(i % 5 == 4 ? i / 2 : i);
        Node(other, name.c_str(), i % 2 ? group : mScene->GetRootNode());
    }
    VykNameCollector fast;
    PlainWalkCollector plain;
    for (int run = 0; run < 2; ++run) {
        for (VykNameCollector* collector : {&fast, static_cast<VykNameCollector*>(&plain)})
            collector->Run(mScene->GetRootNode());
        // The root, the group and the 3000 nodes of the other scene. The second run meets the same
        // nodes and adds none.
        ASSERT_EQ(fast.GetVisitedNodes().GetCount(), 3002) << "run " << run;
        ASSERT_EQ(fast.GetReportedNodes().GetCount(), plain.GetReportedNodes().GetCount()) << "run " << run;
        for (int i = 0; i < fast.GetReportedNodes().GetCount(); ++i)
            EXPECT_EQ(fast.GetReportedNodes()[i], plain.GetReportedNodes()[i]) << "run " << run;
        EXPECT_EQ(Names(fast.GetClashingNodes()), Names(plain.GetClashingNodes())) << "run " << run;
    }
    // Numbers ending in 4 borrow a name in use: 4 becomes "m2", 14 becomes "m7". Those ending in 9
    // get a free one, as 9 becomes "m4" while 4 itself is "m2". That makes 300 pairs: the first
    // run reports one node of each, the second adds both.
    EXPECT_EQ(fast.GetClashingNodes().GetCount(), 300 + 600);
}

TEST_F(NameCollector, ManyNamesAndVeryLongNamesAreToldApartAgainAfterAReset)
{
    // Enough names to fill several blocks of the name table, names that are
    // prefixes of each other, and names too long for a block.
    const std::string longName(70000, 'x');
    std::vector<std::string> names;
    for (int i = 0; i < 6000; ++i)
        names.push_back("n" + std::to_string(i));
    names.insert(names.end(), {longName, "n1", "n", longName + "y", longName, "n5999", "n599", "n59999"});
    std::vector<std::string> expected{"n1", longName, "n5999", "n599"};
    VykNode* top = Node(mScene, "top");
    for (const std::string& name : names)
        Node(mScene, name.c_str(), top);

    VykNameCollector collector;
    for (int run = 0; run < 2; ++run) {
        collector.Reset();
        collector.Run(top);
        EXPECT_EQ(Names(collector.GetClashingNodes()), expected) << "run " << run;
        EXPECT_EQ(collector.GetVisitedNodes().GetCount(), static_cast<int>(names.size()) + 1);
    }
    // Without a reset the nodes met before stay collected, each once, and
    // every node whose name another node bears clashes, the first one too.
    collector.Run(top);
    EXPECT_EQ(collector.GetVisitedNodes().GetCount(), static_cast<int>(names.size()) + 1);
    const std::vector<std::string> all = Names(collector.GetClashingNodes());
    // The four clashes of the last run stay in front. The new run adds eight, both bearers of each
    // of the four repeated names, in the order they are met.
    ASSERT_EQ(all.size(), expected.size() + 8);
    EXPECT_EQ(std::vector<std::string>(all.begin() + 4, all.end()),
              (std::vector<std::string>{"n1", "n599", "n5999", longName, "n1", longName, "n5999", "n599"}));
}

TEST_F(NameCollector, DeepHierarchiesAreWalkedWithoutRecursion)
{
    // Uses Create directly because Node() would hang each one below the root. The chain grows
    // upwards, every new node taking the previous top as its child.
    VykNode* top = VykNode::Create(mScene, "n");
    for (int i = 0; i < 20000; ++i) {
        VykNode* node = VykNode::Create(mScene, "n");
        node->AddChild(top);
        top = node;
    }
    mScene->GetRootNode()->AddChild(top);
    VykNameCollector collector;
    // The chain has 20001 nodes of one name and the first one met is not reported. A walk that
    // called itself for each level would need as many nested calls.
    EXPECT_EQ(collector.Run(mScene->GetRootNode()).GetCount(), 20000);
}

} // namespace vyk_name_collector_test
