/*
 * Tests cloning of objects together with what they depend on. A clone set maps originals to
 * clones: dependents are collected into it by following source connections, the entries are
 * cloned, and then the clones are wired and their layer elements remapped to point at other
 * clones. The tests build small graphs, clone one object and compare both sides, since the
 * originals must keep their wiring. Special cases follow: geometries that clone their own
 * deformers, curve nodes, characters, scene membership and library assets. Some tests call the
 * single steps directly on a manager object to pin down their results.
 */
#include "vyksdk/scene/document/VykCloneManager.h"

#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/materials/VykBindingTable.h"
#include "vyksdk/scene/materials/VykLibrary.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/materials/VykTexture.h"
#include "vyksdk/scene/nodes/VykCharacter.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykObjectClass.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace vyk_clone_manager_test {

// A registered test class whose clone brings a companion object into the
// clone set without cloning it, as the clones of geometries bring their
// deformers.
class Bringer : public VykObject
{
    VYK_OBJECT_DECLARE(Bringer, VykObject)

    VykObject* Clone(int cloneType, VykObject* container, VykCloneSet* cloneSet) const override
    {
        // The base class makes the clone first. The companion is added only when that succeeded
        // and a set was given, so a failed clone leaves no stray entry. The set grows here while
        // it is being worked through, which is the situation that the test using this class needs.
        VykObject* clone = VykObject::Clone(cloneType, container, cloneSet);
        if (clone && cloneSet && mCompanion)
            cloneSet->Add(mCompanion, VykCloneSetElement(2, 1, 0));
        return clone;
    }

    // Null means that the clone brings nothing along. The object is not owned here; like the
    // others it belongs to the manager.
    VykObject* mCompanion = nullptr;

protected:
    Bringer(VykManager* manager, const char* name) : VykObject(manager, name) {}
};

VYK_OBJECT_IMPLEMENT(Bringer)

class CloneManager : public ::testing::Test
{
protected:
    void SetUp() override { mManager = VykManager::Create(VykSceneKernelRoles()); }
    void TearDown() override { mManager->Destroy(); }

    // Plain objects are enough for most of the graphs, as connections work on any object's root
    // property.
    VykObject* Make(const char* name) { return VykObject::Create(mManager, name); }

    // A Number property of that name on the object.
    static VykProperty Number(VykObject* object, const char* name)
    {
        return VykProperty::CreateOnObject(object, VykGetStandardDataType(VykStandardDataType::Number), name);
    }

    // Makes each object a source object of the next one's root.
    static void Chain(std::initializer_list<VykObject*> objects)
    {
        // For {a, b, c} this makes a source of b and b source of c, so the object that depends on
        // all the rest comes last. The first one gets no source.
        VykObject* previous = nullptr;
        for (VykObject* object : objects) {
            if (previous)
                object->GetRootProperty().ConnectSrcObject(previous);
            previous = object;
        }
    }

    // Keeps the connection order and any duplicates, so comparing the result with an expected
    // vector checks order and count as well as membership.
    static std::vector<VykObject*> SourceObjects(const VykProperty& property)
    {
        std::vector<VykObject*> sources;
        for (int i = 0; i < property.GetSrcObjectCount(); ++i)
            sources.push_back(property.GetSrcObject(i));
        return sources;
    }

    VykManager* mManager = nullptr;
};

TEST_F(CloneManager, ClonesAnObjectWithItsDependentsAndWiresTheClonesLikeTheOriginals)
{
    // The target has one source on its root and one on a property, so both kinds of link are
    // followed. The user sits on the other side, as a destination of the target.
    VykObject* source = Make("source");
    VykObject* feeder = Make("feeder");
    VykObject* target = Make("target");
    VykObject* user = Make("user");
    const VykProperty output = Number(feeder, "Output");
    VykProperty input = Number(target, "Input");
    target->GetRootProperty().ConnectSrcObject(source);
    input.ConnectSrcProperty(output);
    user->GetRootProperty().ConnectSrcObject(target);

    VykCloneSet cloneSet;
    // The set starts out empty. The call puts the target, the source and the feeder into it, which
    // makes the three entries checked below.
    VykObject* clone = VykCloneManager::CloneWithSet(target, &cloneSet, nullptr);
    ASSERT_NE(clone, target);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(cloneSet.GetCount(), 3);
    VykObject* sourceClone = cloneSet.GetClone(source);
    VykObject* feederClone = cloneSet.GetClone(feeder);
    ASSERT_NE(sourceClone, nullptr);
    ASSERT_NE(feederClone, nullptr);
    // Collection runs toward sources, so something that merely uses the target is not cloned.
    EXPECT_FALSE(cloneSet.Contains(user));

    // Sources are the sources' clones, never the originals.
    EXPECT_EQ(SourceObjects(clone->GetRootProperty()), std::vector<VykObject*>{sourceClone});
    const VykProperty cloneInput = clone->FindProperty("Input");
    ASSERT_EQ(cloneInput.GetSrcPropertyCount(), 1);
    EXPECT_EQ(cloneInput.GetSrcProperty(0), feederClone->FindProperty("Output"));
    // The feeder's output still has the original input as its single destination. A second one
    // would mean that the cloned input had been tied to the original feeder.
    EXPECT_EQ(output.GetDstPropertyCount(), 1);
    // The outside user sees both; the originals keep their wiring.
    EXPECT_EQ(SourceObjects(user->GetRootProperty()), (std::vector<VykObject*>{target, clone}));
    EXPECT_EQ(SourceObjects(target->GetRootProperty()), std::vector<VykObject*>{source});
    EXPECT_EQ(input.GetSrcProperty(0), output);
}

// Exactly one more object in the manager proves that nothing was cloned along with it. The null
// cases also cover a null clone set.
TEST_F(CloneManager, AnObjectWithoutSourcesIsClonedAloneAndANullObjectGivesNull)
{
    VykObject* lone = Make("lone");
    const int before = mManager->GetObjectCount();
    VykObject* clone = VykCloneManager::CloneObject(lone, nullptr);
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, lone);
    EXPECT_STREQ(clone->GetName(), "lone");
    EXPECT_EQ(mManager->GetObjectCount(), before + 1);
    EXPECT_EQ(VykCloneManager::CloneObject(nullptr, nullptr), nullptr);
    EXPECT_EQ(VykCloneManager::CloneWithSet(nullptr, nullptr, nullptr), nullptr);
}

// Covers the permitted depths, 1 to 255, and the values just outside them, for which nothing is
// collected. The graph has a shared source and a cycle, so the walk has to recognise objects it
// has already taken.
TEST_F(CloneManager, CollectsDependentsUpToTheDepthOnceEach)
{
    // top <- a <- shared, top <- b <- shared, shared <- deep <- top (a cycle)
    VykObject* top = Make("top");
    VykObject* a = Make("a");
    VykObject* b = Make("b");
    VykObject* shared = Make("shared");
    VykObject* deep = Make("deep");
    Chain({a, top});
    Chain({b, top});
    Chain({shared, a});
    Chain({shared, b});
    Chain({deep, shared});
    Chain({top, deep});

    // At depth 1 the walk finds a and b. Depth 2 adds shared, once, although it is reached through
    // both. Depth 3 adds deep, and a larger depth comes round the cycle and adds top itself,
    // giving five objects, after which the walk ends despite the cycle.
    const struct {
        int depth;
        std::vector<VykObject*> expected;
    } cases[] = {
        {0, {}},
        {256, {}},
        {-1, {}},
        {1, {a, b}},
        {2, {a, b, shared}},
        {3, {a, b, shared, deep}},
        {255, {a, b, shared, deep, top}},
    };
    const VykCriteria everything = VykCriteria::ObjectType(VykObject::ClassId);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        // A new set for each depth, as entries left from an earlier round would change the count
        // of newly collected objects.
        VykCloneObjectSet set;
        EXPECT_EQ(VykCloneManager::CollectDependents(set, top, everything, c.depth),
                  static_cast<int>(c.expected.size()));
        for (VykObject* object : c.expected)
            EXPECT_NE(set.Find(object), nullptr) << object->GetName();
    }
    VykCloneObjectSet set;
    // A null starting object counts as having no dependents rather than as an error.
    EXPECT_EQ(VykCloneManager::CollectDependents(set, nullptr, everything, 1), 0);
    // Criteria stop the walk at objects they reject.
    EXPECT_EQ(VykCloneManager::CollectDependents(set, top, !VykCriteria::ObjectTypeStrict(VykObject::ClassId), 255), 0);
}

// The curve node is a source of the animated property, but the layer and the stack are
// destinations beyond it. Following sources alone would never reach them, so they have to be
// brought in specially, and only when the clone goes to a different document.
TEST_F(CloneManager, CurveNodesBringTheirLayerAndStackOnlyIntoAnotherDocument)
{
    VykDocument* home = VykDocument::Create(mManager, "home");
    VykDocument* elsewhere = VykDocument::Create(mManager, "elsewhere");
    VykObject* animated = VykObject::Create(home, "animated");
    VykAnimCurveNode* curveNode = VykAnimCurveNode::Create(home, "curves");
    VykAnimLayer* layer = VykAnimLayer::Create(home, "layer");
    VykAnimStack* stack = VykAnimStack::Create(home, "stack");
    ASSERT_TRUE(animated && curveNode && layer && stack);
    Number(animated, "Height").ConnectSrcObject(curveNode);
    layer->GetRootProperty().ConnectSrcObject(curveNode);
    stack->GetRootProperty().ConnectSrcObject(layer);

    // What counts is the document that the container belongs to, not the container itself. An
    // object inside the home document acts like that document, while an object in no document acts
    // like a foreign one.
    const struct {
        const char* name;
        VykObject* container;
        bool bringsLayerAndStack;
    } cases[] = {
        {"own document", home, false},
        {"another document", elsewhere, true},
        {"an object of the own document", VykObject::Create(home, "box"), false},
        {"an object of another document", VykObject::Create(elsewhere, "crate"), true},
        {"an object of no document", Make("loose"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VykCloneManager manager;
        // The answer is kept in the manager object and AddDependents goes by it, so this call has
        // to come first. Everything else passed to AddDependents is the same in all the cases.
        manager.UpdateSameDocument(animated, c.container);
        EXPECT_EQ(manager.IsSameDocument(), !c.bringsLayerAndStack);
        VykCloneSet set;
        // With a depth of 1 the walk over sources ends at the curve node, so a layer or stack in
        // the set did not come from going deeper.
        manager.AddDependents(set, animated, VykCloneSetElement(2, 1, 0), VykCriteria::ObjectType(VykObject::ClassId),
                              1);
        EXPECT_TRUE(set.Contains(curveNode));
        EXPECT_EQ(set.Contains(layer), c.bringsLayerAndStack);
        EXPECT_EQ(set.Contains(stack), c.bringsLayerAndStack);
    }
    VykCloneManager noContainer;
    // Without a container the clone is taken to stay in the original's document.
    noContainer.UpdateSameDocument(animated, nullptr);
    EXPECT_TRUE(noContainer.IsSameDocument());
}

TEST_F(CloneManager, RemapsEveryTextureChannelOfEveryLayerToTheTexturesClones)
{
    VykMesh* mesh = VykMesh::Create(mManager, "mesh");
    VykTexture* inSet[] = {VykTexture::Create(mManager, "wood"), VykTexture::Create(mManager, "rust")};
    VykTexture* outside = VykTexture::Create(mManager, "stone");
    // Uses two layers and, on the second, two different channels, so a remap that handled just the
    // first layer or one channel would leave an original texture behind.
    const struct {
        int layer;
        int channel;
        std::vector<VykTexture*> textures;
    } assignments[] = {
        {0, eVykTextureDiffuse, {inSet[0]}},
        {1, eVykTextureBump, {inSet[1], outside}},
        {1, eVykTextureVectorDisplacement, {inSet[0]}},
    };
    for (const auto& a : assignments) {
        for (VykTexture* texture : a.textures)
            mesh->AddTexture(texture, a.layer, a.channel);
    }

    // Two of the three textures are entered beforehand. The third is left out on purpose, to see
    // what becomes of a reference whose target has no clone.
    VykCloneSet set;
    for (VykTexture* texture : inSet)
        set.Add(texture, VykCloneSetElement(2, 1, 0));
    VykObject* clone = VykCloneManager::CloneWithSet(mesh, &set, nullptr);
    ASSERT_NE(clone, mesh);
    // Asserted before the cast below, which does not check the type itself.
    ASSERT_TRUE(clone->IsRuntime(VykMesh::ClassId));
    auto* meshClone = static_cast<VykMesh*>(clone);
    for (VykTexture* texture : inSet)
        ASSERT_NE(set.GetClone(texture), nullptr);
    for (const auto& a : assignments) {
        SCOPED_TRACE(a.channel);
        VykLayerElementTexture* element = meshClone->GetLayer(a.layer)->GetTextures(a.channel);
        ASSERT_NE(element, nullptr);
        auto& direct = element->GetDirectArray();
        // The hole keeps its index: the bump channel held rust and stone, and the clone's array
        // holds the clone of rust and then null, still two entries. Dropping the second would
        // shift whatever indexes into the array.
        ASSERT_EQ(direct.GetCount(), static_cast<int>(a.textures.size()));
        for (int i = 0; i < direct.GetCount(); ++i) {
            // A texture without a clone in the set leaves a hole, not the original.
            VykObject* expected = a.textures[i] == outside ? nullptr : set.GetClone(a.textures[i]);
            EXPECT_EQ(static_cast<VykObject*>(direct.GetAt(i)), expected) << i;
        }
        // The original's element still names the originals.
        EXPECT_EQ(mesh->GetLayer(a.layer)->GetTextures(a.channel)->GetDirectArray().GetAt(0), a.textures[0]);
    }
}

TEST_F(CloneManager, MaterialElementsOfTheCloneNameTheMaterialsClones)
{
    // A material element's array is a view of its node's materials: read
    // before cloning, the copy holds entries to remap; never read, the copy
    // is empty and has nothing to remap, which is no failure.
    for (const bool viewRead : {true, false}) {
        SCOPED_TRACE(viewRead ? "view read" : "view never read");
        // New objects in each round, since reading the view in the first round would otherwise
        // affect the second.
        VykMesh* mesh = VykMesh::Create(mManager, "mesh");
        VykNode* node = VykNode::Create(mManager, "node");
        VykSurfacePhong* material = VykSurfacePhong::Create(mManager, "phong");
        node->SetNodeAttribute(mesh);
        node->AddMaterial(material);
        mesh->CreateLayer();
        // The cast relies on the type asked for in the call: a material element is requested, so a
        // material element comes back.
        auto* element = static_cast<VykLayerElementMaterial*>(
            mesh->GetLayer(0)->CreateLayerElementOfType(eVykLayerElementMaterial));
        if (viewRead) {
            // This is more than a check. Reading the array is what brings in the node's materials,
            // so moving or removing the line would change which case is tested.
            EXPECT_EQ(element->GetDirectArray().GetAt(0), material);
        }

        VykCloneSet set;
        set.Add(material, VykCloneSetElement(2, 1, 0));
        VykObject* clone = VykCloneManager::CloneWithSet(mesh, &set, nullptr);
        ASSERT_NE(clone, mesh);
        ASSERT_NE(set.GetClone(material), nullptr);
        // If the view was never read there are no entries to compare, so that case ends with the
        // mesh and the material both having been cloned.
        if (viewRead) {
            auto& materials = static_cast<VykMesh*>(clone)->GetLayer(0)->GetMaterials()->GetDirectArray();
            EXPECT_EQ(materials.GetAt(0), set.GetClone(material));
        }
    }
}

TEST_F(CloneManager, ADeformerOfAGeometryIsLeftToTheGeometrysClone)
{
    // The skin is connected to the mesh's root directly, which is enough for it to count as the
    // mesh's deformer.
    VykMesh* mesh = VykMesh::Create(mManager, "mesh");
    VykSkin* skin = VykSkin::Create(mManager, "skin");
    mesh->GetRootProperty().ConnectSrcObject(skin);

    VykCloneManager manager;
    EXPECT_TRUE(manager.IsBoundToGeometry(skin));
    // Being a skin is not what matters: one that is attached to nothing is not bound and can be
    // cloned as any other object.
    EXPECT_FALSE(manager.IsBoundToGeometry(VykSkin::Create(mManager, "loose")));

    VykCloneSet set;
    VykObject* clone = VykCloneManager::CloneWithSet(mesh, &set, nullptr);
    EXPECT_NE(clone, mesh);
    // The skin is cloned by the mesh's clone, which records the pair.
    ASSERT_EQ(static_cast<VykMesh*>(clone)->GetDeformerCount(), 1);
    // The recorded pair has to name the very skin that the cloned mesh holds. A second, separate
    // clone in the set would lead other objects' links to a skin that deforms nothing.
    EXPECT_EQ(set.GetClone(skin), static_cast<VykMesh*>(clone)->GetDeformer(0));
    EXPECT_EQ(mesh->GetDeformer(0), skin);
    // Asking for a bound deformer alone gives back the original itself, not null and not a copy.
    // Callers that need a new object must compare the result with what they passed.
    EXPECT_EQ(VykCloneManager::CloneObject(skin, nullptr), skin);
}

TEST_F(CloneManager, RecognisesWhatBelongsToAGeometryThroughItsDeformerChain)
{
    VykMesh* mesh = VykMesh::Create(mManager, "mesh");
    VykSkin* skin = VykSkin::Create(mManager, "skin");
    VykSkin* looseSkin = VykSkin::Create(mManager, "looseSkin");
    VykCluster* cluster = VykCluster::Create(mManager, "cluster");
    VykCluster* clusterOfLooseSkin = VykCluster::Create(mManager, "clusterOfLooseSkin");
    VykBlendShape* blend = VykBlendShape::Create(mManager, "blend");
    VykBlendShapeChannel* channel = VykBlendShapeChannel::Create(mManager, "channel");
    VykShape* shape = VykShape::Create(mManager, "shape");
    VykBlendShape* looseBlend = VykBlendShape::Create(mManager, "looseBlend");
    VykBlendShapeChannel* looseChannel = VykBlendShapeChannel::Create(mManager, "looseChannel");
    VykShape* shapeOfLooseChannel = VykShape::Create(mManager, "shapeOfLooseChannel");
    // A direct source of the mesh that is no deformer. It tells being connected to a geometry
    // apart from belonging to its deformer chain.
    VykObject* plain = Make("plain");
    // Each pair: the first is a source of the second's root.
    const std::pair<VykObject*, VykObject*> links[] = {
        {skin, mesh},        {clusterOfLooseSkin, looseSkin}, {cluster, skin},
        {blend, mesh},       {channel, blend},                 {shape, channel},
        {looseChannel, looseBlend}, {shapeOfLooseChannel, looseChannel}, {plain, mesh},
    };
    for (const auto& [source, destination] : links)
        ASSERT_TRUE(destination->GetRootProperty().ConnectSrcObject(source)) << source->GetName();

    // A shape is followed through its channel and blend shape to a geometry, so one whose chain
    // ends at a loose blend shape is not bound although its nearer links exist. An object attached
    // to nothing, the mesh itself and null are not bound either.
    const struct {
        VykObject* object;
        bool bound;
    } cases[] = {
        {skin, true},
        {looseSkin, false},
        {cluster, true},
        {clusterOfLooseSkin, true}, // a cluster needs only its deformer
        {VykCluster::Create(mManager, "looseCluster"), false},
        {blend, true},
        {channel, true},
        {shape, true},
        {looseBlend, false},
        {looseChannel, false},
        {shapeOfLooseChannel, false},
        {VykShape::Create(mManager, "orphanShape"), false},
        {plain, false},
        {mesh, false},
        {nullptr, false},
    };
    VykCloneManager manager;
    for (const auto& c : cases) {
        // The null case has no name to ask for, so the trace text is chosen before the object is
        // used.
        SCOPED_TRACE(c.object ? c.object->GetName() : "null");
        EXPECT_EQ(manager.IsBoundToGeometry(c.object), c.bound);
    }

    // Cloning the mesh leaves the whole chain to the mesh's own clone: each
    // recorded clone is the one that the mesh's clone holds.
    VykCloneSet set;
    // The cast also holds if the mesh itself is handed back, so the comparison below can report
    // that failure properly.
    auto* meshClone = static_cast<VykMesh*>(VykCloneManager::CloneWithSet(mesh, &set, nullptr));
    ASSERT_NE(meshClone, mesh);
    auto* skinClone = static_cast<VykSkin*>(meshClone->GetDeformer(0, 1));
    auto* blendClone = static_cast<VykBlendShape*>(meshClone->GetDeformer(0, 2));
    ASSERT_TRUE(skinClone && blendClone);
    // The shape is reached through the channel's clone, which is tested for null first: a missing
    // channel then shows as a failed expectation instead of a crash.
    const std::pair<VykObject*, VykObject*> clones[] = {
        {skin, skinClone},
        {cluster, skinClone->GetCluster(0)},
        {blend, blendClone},
        {channel, blendClone->GetBlendShapeChannel(0)},
        {shape, blendClone->GetBlendShapeChannel(0) ? blendClone->GetBlendShapeChannel(0)->GetTargetShape(0) : nullptr},
    };
    for (const auto& [object, held] : clones) {
        EXPECT_NE(held, nullptr) << object->GetName();
        EXPECT_EQ(set.GetClone(object), held) << object->GetName();
    }
    // The plain source is not part of the deformer chain, so it goes into the set as an ordinary
    // dependent.
    EXPECT_TRUE(set.Contains(plain));
    EXPECT_EQ(VykCloneManager::CloneObject(shape, nullptr), shape);
}

TEST_F(CloneManager, EntriesThatACloneBringsAreClonedWhereverTheyFallInTheSet)
{
    // The class is not in the scene's catalogue, so it has to be registered with this manager
    // before the first Create, and is unregistered at the end of the test while the manager still
    // exists.
    Bringer::ClassId = mManager->RegisterRuntimeClass("VykCloneManagerTestBringer", VykObject::ClassId,
                                                      Bringer::Allocate);
    // The set is walked in address order: the companion is placed before
    // and after the object that brings it.
    Bringer* pair[] = {Bringer::Create(mManager, "one"), Bringer::Create(mManager, "two")};
    ASSERT_TRUE(pair[0] && pair[1]);
    for (const bool companionFirst : {true, false}) {
        SCOPED_TRACE(companionFirst ? "companion first" : "companion last");
        // Which of the two objects lies lower in memory is not known in advance, so they are
        // sorted here and the roles are then handed out by position.
        const bool firstIsLower = pair[0] < pair[1];
        Bringer* lower = firstIsLower ? pair[0] : pair[1];
        Bringer* higher = firstIsLower ? pair[1] : pair[0];
        Bringer* bringer = companionFirst ? higher : lower;
        Bringer* companion = companionFirst ? lower : higher;
        bringer->mCompanion = companion;
        // The roles swap in the second round. Without clearing this, the companion would still
        // hold its partner from the round before, and the two would bring each other.
        companion->mCompanion = nullptr;

        VykCloneSet set;
        VykObject* clone = VykCloneManager::CloneWithSet(bringer, &set, nullptr);
        EXPECT_NE(clone, bringer);
        EXPECT_EQ(set.GetClone(bringer), clone);
        VykObject* companionClone = set.GetClone(companion);
        // An entry present in the set is not enough; it must also have been given a clone. That
        // would fail for a companion at a lower address if the set were walked just once.
        ASSERT_NE(companionClone, nullptr);
        EXPECT_NE(companionClone, companion);
    }
    mManager->UnregisterRuntimeClass(Bringer::ClassId);
}

// Wiring a clone like its original normally copies the links to destinations as well. A scene and
// its root node are the exception, or cloning a node would silently add another node to the scene.
TEST_F(CloneManager, AClonedNodeJoinsNeitherTheOriginalsSceneNorItsRootNode)
{
    for (const bool sceneFirst : {true, false}) {
        SCOPED_TRACE(sceneFirst ? "joined the scene first" : "became a child first");
        VykScene* scene = VykScene::Create(mManager, "scene");
        VykNode* root = scene->GetRootNode();
        ASSERT_NE(root, nullptr);
        VykNode* node = VykNode::Create(mManager, "node");
        VykObject* watcher = Make("watcher");
        // The two orders change which destination comes first in the node's list, the scene or the
        // root node. The result must not depend on that.
        if (sceneFirst) {
            ASSERT_TRUE(scene->AddMember(node));
        }
        // A child joins its parent's scene when it is in none yet.
        ASSERT_TRUE(root->AddChild(node));
        ASSERT_TRUE(scene->IsMember(node));
        // Confirms that the set-up really produced the intended order; without this both rounds
        // might be testing the same arrangement.
        EXPECT_EQ(node->GetRootProperty().GetDstObject(0), sceneFirst ? static_cast<VykObject*>(scene) : root);
        watcher->GetRootProperty().ConnectSrcObject(node);

        VykObject* clone = VykCloneManager::CloneObject(node, nullptr);
        ASSERT_NE(clone, node);
        EXPECT_FALSE(scene->IsMember(clone));
        EXPECT_FALSE(root->GetRootProperty().IsConnectedSrcObject(clone));
        // Destinations outside any scene are joined as before.
        EXPECT_TRUE(watcher->GetRootProperty().IsConnectedSrcObject(clone));
    }
}

// The character is a destination of the bone, which the walk over sources would not find. It is
// brought in nevertheless, and the object behind its input property comes with it.
TEST_F(CloneManager, ACharacterUsingTheObjectIsClonedWithItsInput)
{
    VykObject* bone = Make("bone");
    VykCharacter* character = VykCharacter::Create(mManager, "character");
    VykObject* input = Make("controls");
    // Value-typed, so that the character's copy has them too.
    Number(character, "SourceObject").ConnectSrcObject(input);
    Number(character, "Hips").ConnectSrcObject(bone);

    VykCloneSet set;
    VykObject* clone = VykCloneManager::CloneWithSet(bone, &set, nullptr);
    ASSERT_NE(clone, bone);
    VykObject* characterClone = set.GetClone(character);
    ASSERT_NE(characterClone, nullptr);
    ASSERT_NE(set.GetClone(input), nullptr);
    // The cloned character must listen to the cloned bone alone. Comparing the whole list also
    // rules out a leftover link to the original bone.
    EXPECT_EQ(SourceObjects(characterClone->FindProperty("Hips")), std::vector<VykObject*>{clone});
    EXPECT_EQ(SourceObjects(characterClone->FindProperty("SourceObject")),
              std::vector<VykObject*>{set.GetClone(input)});
}

TEST_F(CloneManager, CloningASetAgainMakesNoObjectAndNoConnection)
{
    VykObject* source = Make("source");
    VykObject* target = Make("target");
    VykObject* user = Make("user");
    // The target sits in the middle, so the repeated run could duplicate links on either side: to
    // the source's clone or to the outside user.
    Chain({source, target, user});
    VykCloneSet set;
    VykObject* clone = VykCloneManager::CloneWithSet(target, &set, nullptr);
    // Counted after the first clone, so the comparison below measures just what the second run
    // adds.
    const int objects = mManager->GetObjectCount();
    const int userSources = user->GetRootProperty().GetSrcObjectCount();

    VykCloneManager manager;
    // A set whose entries already have clones is a success with nothing left to do, not a failure.
    EXPECT_TRUE(manager.Clone(set, nullptr));
    EXPECT_EQ(mManager->GetObjectCount(), objects);
    EXPECT_EQ(user->GetRootProperty().GetSrcObjectCount(), userSources);
    // The clone keeps its single source; linking it again would raise this count even if no new
    // object had been made.
    EXPECT_EQ(clone->GetRootProperty().GetSrcObjectCount(), 1);
    EXPECT_EQ(set.GetClone(target), clone);
}

TEST_F(CloneManager, RelinkingPairsPropertiesByNameAndCopiesFlagsOnlyBetweenPartners)
{
    VykObject* original = Make("original");
    VykObject* clone = Make("original");
    VykObject* driver = Make("driver");
    VykObject* watchers[] = {Make("first"), Make("second")};
    // The original has a property the clone lacks, ahead of the shared one.
    VykProperty extra = Number(original, "Extra");
    VykProperty shared = Number(original, "Shared");
    // The flag is a marker. If properties were paired by position, Extra would meet the clone's
    // Shared and pass the flag on, which the check on the cloned property below would catch.
    extra.ModifyFlag(eVykPropertyAnimatable, true);
    shared.ConnectSrcObject(driver);
    // Two outside properties of the same name both listen to the original.
    for (VykObject* watcher : watchers)
        Number(watcher, "Weight").ConnectSrcProperty(shared);
    const VykProperty cloneShared = Number(clone, "Shared");

    VykCloneSet set;
    // The entry is filled by hand, with a ready-made object as its clone, so relinking can be
    // tested without the cloning step before it.
    VykCloneSetEntry* entry = set.Add(original, VykCloneSetElement(1, 1, 0));
    entry->value.mClone = clone;
    VykCloneManager manager;
    EXPECT_TRUE(manager.RelinkConnections(*entry, set));
    // The driver has no entry in the set at this point, so the clone is connected to the driver
    // itself.
    EXPECT_EQ(SourceObjects(cloneShared), std::vector<VykObject*>{driver});
    EXPECT_FALSE(cloneShared.GetFlag(eVykPropertyAnimatable));
    // Both watchers' properties are called Weight. Telling destinations apart by name alone would
    // join one of them and lose the other, giving 1 here instead of 2.
    EXPECT_EQ(cloneShared.GetDstPropertyCount(), 2);
    // Done once: a second run changes nothing.
    EXPECT_TRUE(manager.RelinkConnections(*entry, set));
    EXPECT_EQ(cloneShared.GetSrcObjectCount(), 1);

    // This entry has no clone yet. Both steps need one to work on and report false instead of
    // going ahead.
    VykCloneSetEntry* uncloned = set.Add(driver, VykCloneSetElement(2, 1, 0));
    EXPECT_FALSE(manager.RelinkConnections(*uncloned, set));
    EXPECT_FALSE(manager.RemapLayerElements(*uncloned, set));
}

TEST_F(CloneManager, ALibraryAssetCloneIsAReferenceWiredToItsDependentsClones)
{
    VykObject* asset = Make("asset");
    VykTexture* texture = VykTexture::Create(mManager, "texture");
    VykBindingTable* table = VykBindingTable::Create(mManager, "table");
    // The texture feeds a property and the binding table feeds the root, which lets the test tell
    // what an asset clone brings along from what it leaves out.
    Number(asset, "Color").ConnectSrcObject(texture);
    asset->GetRootProperty().ConnectSrcObject(table);

    VykObject* clone = VykLibrary::CloneAsset(asset, nullptr);
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(clone, asset);
    // Unlike a plain copy, the clone remembers the asset it was made from.
    EXPECT_EQ(clone->GetReferenceSource(), asset);
    const std::vector<VykObject*> colorSources = SourceObjects(clone->FindProperty("Color"));
    ASSERT_EQ(colorSources.size(), 1u);
    // The clone's colour must be fed by a different object that is again a texture, so the
    // dependent was cloned and not shared with the library's asset.
    EXPECT_NE(colorSources[0], texture);
    EXPECT_TRUE(colorSources[0]->IsRuntime(VykTexture::ClassId));
    // Binding tables are not brought along, and the clone does not keep them.
    EXPECT_EQ(clone->GetRootProperty().GetSrcObjectCount(), 0);
    EXPECT_EQ(VykLibrary::CloneAsset(nullptr, nullptr), nullptr);
}

} // namespace vyk_clone_manager_test
