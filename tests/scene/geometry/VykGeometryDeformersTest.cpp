/*
 * Checks what VykGeometry adds to plain control points: the deformer list, the pivot, cloning,
 * weighted maps between two geometries, shortcuts to blend shape targets, and the legacy numbered
 * shape names. The fixture supplies a manager and a mesh; NURBS surfaces appear where the two
 * kinds behave differently, above all in the legacy names. Many calls report failure both by their
 * return value and through an optional VykStatus, whose code is read right after the call because
 * the same object is reused. The legacy tests build a scene with a stack, a layer and curve nodes,
 * since those functions find the animation by the name of its take.
 */
#include "vyksdk/scene/geometry/VykGeometry.h"

#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykGeometryWeightedMap.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykNurbsSurface.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/geometry/VykWeightedMapping.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCloneSet.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class GeometryDeformers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mMesh = VykMesh::Create(mManager, "mesh");
    }
    void TearDown() override { mManager->Destroy(); }

    // A blend shape added to geometry whose channels hold the given numbers of targets.
    VykBlendShape* AddBlendShape(VykGeometry* geometry, std::initializer_list<int> targets)
    {
        VykBlendShape* blend = VykBlendShape::Create(mManager, "b");
        geometry->AddDeformer(blend);
        // The list {2, 3} gives two channels, the first with two targets and the second with
        // three.
        for (int count : targets) {
            VykBlendShapeChannel* channel = VykBlendShapeChannel::Create(mManager, "c");
            blend->AddBlendShapeChannel(channel);
            for (int k = 0; k < count; ++k)
                channel->AddTargetShape(VykShape::Create(mManager, "t"), 100.0);
        }
        return blend;
    }

    VykManager* mManager = nullptr;
    VykMesh* mMesh = nullptr;
};

TEST_F(GeometryDeformers, DeformerIndexesCountsAndStatuses)
{
    // AddDeformer returns the index of the new deformer, so a refused null is told apart by -1.
    EXPECT_EQ(mMesh->AddDeformer(nullptr), -1);
    VykSkin* skin = VykSkin::Create(mManager, "s");
    EXPECT_EQ(mMesh->AddDeformer(skin), 0);
    VykStatus status;
    // The overload with a type counts only deformers of that type. Index 0 of type 2 fails while
    // the skin alone is attached, and later finds the blend shape, although that sits at index 1
    // of the whole list.
    EXPECT_EQ(mMesh->GetDeformer(0, 2, &status), nullptr);
    EXPECT_EQ(status.GetCode(), 1);
    EXPECT_STREQ(status.GetErrorString(), "Cannot retrieve deformer");
    VykBlendShape* blend = VykBlendShape::Create(mManager, "b");
    EXPECT_EQ(mMesh->AddDeformer(blend), 1);
    EXPECT_EQ(mMesh->GetDeformer(0, 2, &status), blend);
    EXPECT_EQ(status.GetCode(), 0);
    // Type 0 counts every deformer, whatever its kind; type 1 counts the skin alone.
    EXPECT_EQ(mMesh->GetDeformerCount(0), mMesh->GetDeformerCount());
    EXPECT_EQ(mMesh->GetDeformerCount(1), 1);
    // Two deformers are attached, so 2 is the first index out of range, for reading and for
    // removing alike.
    EXPECT_EQ(mMesh->GetDeformer(2, &status), nullptr);
    EXPECT_EQ(status.GetCode(), 4);
    EXPECT_EQ(mMesh->RemoveDeformer(2, &status), nullptr);
    EXPECT_EQ(status.GetCode(), 4);
    // Removal detaches the skin and hands it back without destroying it, which is why its type can
    // still be read below.
    EXPECT_EQ(mMesh->RemoveDeformer(0, &status), skin);
    EXPECT_EQ(mMesh->GetDeformerCount(), 1);
    EXPECT_EQ(skin->GetDeformerType(), 1);
}

TEST_F(GeometryDeformers, ApplyPivotMovesPointsSameSizedShapesAndRotatesNormals)
{
    mMesh->InitControlPoints(2);
    mMesh->SetControlPointAt(VykVector4(0.0, 0.0, 0.0, 1.0), 0);
    mMesh->SetControlPointAt(VykVector4(1.0, 2.0, 3.0, 1.0), 1);
    // One channel with two targets: the first gets as many points as the mesh and has to follow
    // the pivot, the second gets a single point and has to stay as it is.
    VykBlendShape* blend = AddBlendShape(mMesh, {2});
    VykShape* same = blend->GetBlendShapeChannel(0)->GetTargetShape(0);
    VykShape* other = blend->GetBlendShapeChannel(0)->GetTargetShape(1);
    same->InitControlPoints(2);
    same->SetControlPointAt(VykVector4(0.0, 1.0, 0.0, 1.0), 1);
    other->InitControlPoints(1);
    mMesh->InitNormals();
    VykLayerElementArrayTemplate<VykVector4>* normals = nullptr;
    ASSERT_TRUE(mMesh->GetNormals(&normals));
    normals->SetAt(0, VykVector4(1.0, 0.0, 0.0, 0.0));

    mMesh->ApplyPivot(); // no pivot: nothing
    EXPECT_EQ(mMesh->GetControlPointAt(1)[0], 1.0);

    // Translate by (1, 0, 0), rotate 90 degrees about z, scale 2.
    const VykAffineMatrix pivot(VykVector4(1.0, 0.0, 0.0, 0.0), VykVector4(0.0, 0.0, 90.0, 0.0),
                                VykVector4(2.0, 2.0, 2.0, 0.0));
    VykAffineMatrix got;
    EXPECT_EQ(mMesh->GetPivot(got), VykAffineMatrix());
    mMesh->SetPivot(pivot);
    mMesh->ApplyPivot();
    // The test's own arithmetic: p' = R(p * 2) + t with R(x, y) = (-y, x).
    auto expect = [](double x, double y, double z) { return VykVector4(-2.0 * y + 1.0, 2.0 * x, 2.0 * z, 1.0); };
    // Point (1, 2, 3) is scaled to (2, 4, 6), rotated to (-4, 2, 6) and translated to (-3, 2, 6).
    // The shape's (0, 1, 0) ends at (-1, 0, 0), so its points take the translation too, like
    // positions and not like offsets.
    const VykVector4 cases[][2] = {{mMesh->GetControlPointAt(0), expect(0, 0, 0)},
                                   {mMesh->GetControlPointAt(1), expect(1, 2, 3)},
                                   {same->GetControlPointAt(1), expect(0, 1, 0)}};
    for (const auto& c : cases)
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(c[0][i], c[1][i], 1e-9);
    // Had this shape been moved, the translation alone would have brought its zero point to 1 in
    // x.
    EXPECT_EQ(other->GetControlPointAt(0)[0], 0.0);
    // The normal (1, 0, 0) turns into (0, 1, 0). Scaling would show as 2 in y, translation as 1 in
    // x.
    const VykVector4 normal = normals->GetAt(0);
    EXPECT_NEAR(normal[0], 0.0, 1e-9);
    EXPECT_NEAR(normal[1], 1.0, 1e-9); // rotated only: no translation, no scaling
    EXPECT_NEAR(normal[3], 0.0, 1e-9);
}

TEST_F(GeometryDeformers, ApplyPivotLeavesNormalsWhoseLockIsRefused)
{
    mMesh->InitControlPoints(1);
    mMesh->SetControlPointAt(VykVector4(1.0, 0.0, 0.0, 1.0), 0);
    mMesh->InitNormals();
    VykLayerElementArrayTemplate<VykVector4>* normals = nullptr;
    ASSERT_TRUE(mMesh->GetNormals(&normals));
    normals->SetAt(0, VykVector4(1.0, 0.0, 0.0, 0.0));
    // A pure rotation by 90 degrees takes (1, 0, 0) to (0, 1, 0), for the point and the normal
    // alike, so the checks below show clearly which of the two was changed.
    mMesh->SetPivot(VykAffineMatrix(VykVector4(0.0, 0.0, 0.0, 0.0), VykVector4(0.0, 0.0, 90.0, 0.0),
                                    VykVector4(1.0, 1.0, 1.0, 0.0)));
    // The read lock has to be held across ApplyPivot and released only afterwards; releasing it
    // earlier would let the normals be rotated.
    VykVector4* reading = normals->GetLocked(eVykArrayAccessRead);
    ASSERT_NE(reading, nullptr);
    mMesh->ApplyPivot(); // the normals' write lock is refused while they are read
    normals->Release(&reading);
    EXPECT_NEAR(mMesh->GetControlPointAt(0)[1], 1.0, 1e-9); // the points still move
    // Compared exactly, since a normal that was left alone has gone through no arithmetic.
    EXPECT_EQ(normals->GetAt(0)[0], 1.0);
    EXPECT_EQ(normals->GetAt(0)[1], 0.0);
}

TEST_F(GeometryDeformers, CopyPivotKeepsIdentityAbsent)
{
    VykMesh* plain = VykMesh::Create(mManager, "p");
    VykMesh* target = VykMesh::Create(mManager, "t");
    // Neither mesh has a pivot, and copying does not create an identity one on the target.
    target->CopyPivot(plain);
    EXPECT_FALSE(target->HasPivot());
    VykAffineMatrix moved;
    moved.SetT(VykVector4(0.0, 5.0, 0.0, 0.0));
    target->SetPivot(moved);
    // A target that already has a pivot keeps having one: copying from a mesh without a pivot
    // resets the value to identity but does not remove it.
    target->CopyPivot(plain);
    ASSERT_TRUE(target->HasPivot());
    VykAffineMatrix got;
    EXPECT_EQ(target->GetPivot(got), VykAffineMatrix());
    plain->SetPivot(moved);
    VykMesh* fresh = VykMesh::Create(mManager, "f");
    // The third case: a pivot other than identity is taken over even by a mesh that had none.
    fresh->CopyPivot(plain);
    EXPECT_EQ(fresh->GetPivot(got), moved);
}

TEST_F(GeometryDeformers, CloneAndCopyCarryDeformersAsClones)
{
    VykSkin* skin = VykSkin::Create(mManager, "s");
    mMesh->AddDeformer(skin);
    VykCloneSet set;
    auto* clone = static_cast<VykMesh*>(mMesh->Clone(0, nullptr, &set));
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(clone->GetDeformerCount(), 1);
    EXPECT_NE(clone->GetDeformer(0), skin);
    // The clone set records which copy stands for which original, so the cloned skin can be looked
    // up from the source skin.
    EXPECT_EQ(set.GetClone(skin), clone->GetDeformer(0));
    EXPECT_EQ(mMesh->GetDeformer(0), skin);

    VykMesh* other = VykMesh::Create(mManager, "o");
    other->AddDeformer(VykBlendShape::Create(mManager, "b"));
    other->AddDeformer(VykBlendShape::Create(mManager, "b2"));
    // Copy replaces the deformer list instead of adding to it: both blend shapes leave, and one
    // skin, a clone of the mesh's own, takes their place.
    other->Copy(*mMesh);
    ASSERT_EQ(other->GetDeformerCount(), 1);
    EXPECT_EQ(other->GetDeformer(0)->GetDeformerType(), 1);
    EXPECT_NE(other->GetDeformer(0), skin);
}

TEST_F(GeometryDeformers, WeightedMapLinksTwoGeometries)
{
    VykNurbsSurface* surface = VykNurbsSurface::Create(mManager, "s");
    VykGeometryWeightedMap* map = VykGeometryWeightedMap::Create(mManager, "map");
    // The direction of the connections decides the roles: the geometry connected into the map is
    // its source, and the geometry the map is connected into is its destination.
    map->GetRootProperty().ConnectSrcObject(surface);
    mMesh->GetRootProperty().ConnectSrcObject(map);
    EXPECT_EQ(map->GetSourceGeometry(), surface);
    EXPECT_EQ(map->GetDestinationGeometry(), mMesh);
    EXPECT_EQ(mMesh->GetSourceGeometryWeightedMap(), map);
    EXPECT_EQ(surface->GetDestinationGeometryWeightedMapCount(), 1);
    EXPECT_EQ(surface->GetDestinationGeometryWeightedMap(0), map);

    VykWeightedMapping mapping(2, 3);
    // Relates element 1 of the two source elements to element 2 of the three destination elements,
    // with weight 0.5. In the queries the first argument picks the side, 0 for source and 1 for
    // destination, and the second the element on it.
    mapping.Add(1, 2, 0.5);
    map->SetValues(&mapping);
    ASSERT_NE(map->GetValues(), nullptr);
    EXPECT_EQ(map->GetValues()->GetRelationCount(1, 2), 1);
    VykGeometryWeightedMap* copy = VykGeometryWeightedMap::Create(mManager, "copy");
    copy->Copy(*map);
    ASSERT_NE(copy->GetValues(), nullptr);
    EXPECT_EQ(copy->GetValues()->GetElementCount(0), 2);
    // Null is accepted and takes the values away.
    map->SetValues(nullptr);
    EXPECT_EQ(map->GetValues(), nullptr);
}

TEST_F(GeometryDeformers, WeightedMapGivenItsOwnValuesKeepsThem)
{
    VykGeometryWeightedMap* map = VykGeometryWeightedMap::Create(mManager, "map");
    VykWeightedMapping mapping(2, 3);
    mapping.Add(1, 2, 0.5);
    map->SetValues(&mapping);
    VykWeightedMapping* held = map->GetValues();
    // Hands the map the pointer it already holds. If SetValues released or emptied the old mapping
    // before reading the new one, both would be lost, as they are the same object.
    map->SetValues(held);
    // A fatal check, because held must not be read any further if the map has exchanged it for
    // another object.
    ASSERT_EQ(map->GetValues(), held);
    EXPECT_EQ(held->GetElementCount(1), 3);
    ASSERT_EQ(held->GetRelationCount(0, 1), 1);
    EXPECT_EQ(held->GetRelation(0, 1, 0).weight, 0.5);
}

TEST_F(GeometryDeformers, WeightedMapHoldsHugeCountsWithFewRelations)
{
    VykGeometryWeightedMap* map = VykGeometryWeightedMap::Create(mManager, "map");
    // 1 << 26 is 67,108,864 elements on each side. Storage set aside for each element would take 1
    // GiB for both sides, even at 8 bytes apiece.
    VykWeightedMapping mapping(1 << 26, 1 << 26);
    mapping.Add((1 << 26) - 1, 3, 0.5);
    map->SetValues(&mapping);
    const VykWeightedMapping* held = map->GetValues();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->GetElementCount(0), 1 << 26);
    EXPECT_EQ(held->GetElementCount(1), 1 << 26);
    ASSERT_EQ(held->GetRelationCount(1, 3), 1);
    // Seen from destination element 3, the relation names its partner on the source side, here the
    // last valid element.
    EXPECT_EQ(held->GetRelation(1, 3, 0).index, (1 << 26) - 1);
}

TEST_F(GeometryDeformers, ShapeShortcutsAddressBlendShapesPastOtherDeformers)
{
    // The skin takes deformer index 0, so an index into the blend shapes no longer equals an index
    // into the deformer list.
    mMesh->AddDeformer(VykSkin::Create(mManager, "skin"));
    AddBlendShape(mMesh, {2, 3});
    VykBlendShape* second = AddBlendShape(mMesh, {1});
    // Five targets in the first blend shape, 2 + 3, and one in the second. Overall indexes run
    // through them in that order, so 5 is the first target of the second blend shape and 6 is past
    // the end.
    EXPECT_EQ(mMesh->GetShapeCount(), 6);
    EXPECT_EQ(mMesh->GetShapeOverall(5), second->GetBlendShapeChannel(0)->GetTargetShape(0));
    EXPECT_EQ(mMesh->GetShapeOverall(6), nullptr);
    VykStatus status;
    EXPECT_EQ(mMesh->GetShapeCount(0, 1, &status), 3);
    // The first blend shape has channels 0 and 1 only. The failure is -1 and not 0, which keeps it
    // apart from a channel without targets.
    EXPECT_EQ(mMesh->GetShapeCount(0, 2, &status), -1);
    EXPECT_EQ(status.GetCode(), 4);
    EXPECT_FALSE(mMesh->AddShape(0, 0, nullptr, 100.0, &status));
    EXPECT_EQ(status.GetCode(), 3);
    EXPECT_FALSE(mMesh->AddShape(0, 2, VykShape::Create(mManager, "x"), 100.0, &status));
    EXPECT_EQ(status.GetCode(), 4);
    // The new shape goes to the end of the channel, so it becomes target 1 and target 2 is the
    // first one out of range.
    EXPECT_TRUE(mMesh->AddShape(1, 0, VykShape::Create(mManager, "x"), 100.0, &status));
    EXPECT_EQ(mMesh->GetShape(1, 0, 1, &status), second->GetBlendShapeChannel(0)->GetTargetShape(1));
    EXPECT_EQ(mMesh->GetShape(1, 0, 2, &status), nullptr);
    EXPECT_EQ(status.GetCode(), 4);

    mMesh->SetShapeDeformPercent(0, 1, 40.0);
    EXPECT_EQ(mMesh->GetShapeDeformPercent(0, 1), 40.0);
    mMesh->SetShapeDeformPercent(7, 0, 40.0); // no such blend shape: nothing
    EXPECT_EQ(mMesh->GetShapeDeformPercent(7, 0), 0.0);
    EXPECT_EQ(mMesh->GetChannelDeformPercent(nullptr), 0.0);

    EXPECT_EQ(mMesh->GetShapeChannel(0, 0, nullptr, true, &status), nullptr);
    EXPECT_EQ(status.GetCode(), 1);

    // Takes out both blend shapes but leaves the skin, so one deformer remains of three.
    mMesh->ClearShape();
    EXPECT_EQ(mMesh->GetDeformerCount(), 1);
    EXPECT_EQ(mMesh->GetShapeCount(), 0);
}

TEST_F(GeometryDeformers, LegacyNameTexts)
{
    struct Case { int index; const char* name; };
    // The index counts from zero but the text from one, with at least two digits: 0 gives 01 and
    // 99 gives 100. A negative index gives an empty text.
    const Case names[] = {{0, "Shape 01 (Shape)"}, {99, "Shape 100 (Shape)"}, {-1, ""}};
    for (const Case& c : names)
        EXPECT_STREQ(VykGeometry::MakeNumberedShapeName(c.index).Buffer(), c.name);
    // Trailing spaces are cut before the suffix is added, and a name that already ends in it is
    // returned unchanged, so applying it twice does no harm.
    EXPECT_STREQ(VykGeometry::AppendShapeSuffix("Smile  ").Buffer(), "Smile (Shape)");
    EXPECT_STREQ(VykGeometry::AppendShapeSuffix("Smile (Shape)").Buffer(), "Smile (Shape)");
    EXPECT_TRUE(mMesh->CreateShapeProperty("Smile"));
    const int count = mMesh->GetPropertyCount();
    // Creating the same property again succeeds but adds nothing, as the unchanged count shows.
    EXPECT_TRUE(mMesh->CreateShapeProperty("Smile"));
    EXPECT_EQ(mMesh->GetPropertyCount(), count);
    EXPECT_TRUE(mMesh->FindProperty("Smile").GetFlag(eVykPropertyAnimatable));
}

TEST_F(GeometryDeformers, LegacyShapeNamesRoundTripThroughTheTake)
{
    VykScene* scene = VykScene::Create(mManager, "scene");
    VykNurbsSurface* surface = VykNurbsSurface::Create(static_cast<VykObject*>(scene), "surface");
    VykNode* node = VykNode::Create(static_cast<VykObject*>(scene), "node");
    node->SetNodeAttribute(surface);
    VykBlendShape* blend = AddBlendShape(surface, {1});
    VykShape* smile = blend->GetBlendShapeChannel(0)->GetTargetShape(0);
    smile->SetName("Smile");
    VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(scene), "take");
    VykAnimLayer* layer = VykAnimLayer::Create(static_cast<VykObject*>(stack), "base");
    VykAnimCurveNode* curveNode = layer->CreateCurveNode(blend->GetBlendShapeChannel(0)->DeformPercent);
    ASSERT_NE(curveNode, nullptr);

    // On a surface the shape itself takes the numbered name, while its former name moves to the
    // curve node and into the list that RestoreShapeNames works from.
    surface->SetNumberedShapeNames("take");
    EXPECT_STREQ(smile->GetName(), "Shape 01");
    EXPECT_STREQ(curveNode->GetName(), "Smile");
    ASSERT_EQ(surface->GetNumberedShapeNameCount(), 1);
    EXPECT_STREQ(surface->GetNumberedShapeName(0), "Smile");
    EXPECT_STREQ(surface->GetNumberedShapeShortName(0), "Shape 01");
    EXPECT_STREQ(surface->GetNumberedShapeFullName(0), "Shape 01 (Shape)");
    // Restoring gives the shape its own name back, but the curve node gets the full numbered name
    // and not the one it started with.
    surface->RestoreShapeNames("take");
    EXPECT_STREQ(smile->GetName(), "Smile");
    EXPECT_STREQ(curveNode->GetName(), "Shape 01 (Shape)");
    // The list survives the restore and has to be cleared separately.
    surface->ClearNumberedShapeNames();
    EXPECT_EQ(surface->GetNumberedShapeNameCount(), 0);
    EXPECT_EQ(scene->FindAnimStack("take"), stack);
    EXPECT_EQ(scene->FindAnimStack("none"), nullptr);
}

TEST_F(GeometryDeformers, MeshesKeepTheirOwnLegacyShapeNames)
{
    VykScene* scene = VykScene::Create(mManager, "scene");
    VykMesh* mesh = VykMesh::Create(static_cast<VykObject*>(scene), "mesh");
    VykNode* node = VykNode::Create(static_cast<VykObject*>(scene), "node");
    node->SetNodeAttribute(mesh);
    VykBlendShape* blend = AddBlendShape(mesh, {1});
    VykShape* smile = blend->GetBlendShapeChannel(0)->GetTargetShape(0);
    // The trailing space makes the kinds of name distinguishable: the short name keeps it, the
    // full name drops it.
    smile->SetName("Smile ");
    VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(scene), "take");
    VykAnimLayer* layer = VykAnimLayer::Create(static_cast<VykObject*>(stack), "base");
    VykAnimCurveNode* curveNode = layer->CreateCurveNode(blend->GetBlendShapeChannel(0)->DeformPercent);
    ASSERT_NE(curveNode, nullptr);

    // Unlike a surface, a mesh does not number its shapes: the shape keeps its name, and the curve
    // node receives that name as it stands.
    mesh->SetNumberedShapeNames("take");
    EXPECT_STREQ(smile->GetName(), "Smile ");
    EXPECT_STREQ(curveNode->GetName(), "Smile ");
    ASSERT_EQ(mesh->GetNumberedShapeNameCount(), 1);
    EXPECT_STREQ(mesh->GetNumberedShapeShortName(0), "Smile ");
    EXPECT_STREQ(mesh->GetNumberedShapeFullName(0), "Smile (Shape)");
    mesh->RestoreShapeNames("take");
    EXPECT_STREQ(curveNode->GetName(), "Smile (Shape)");
    // With a known take this call would have set the curve node back to the name with the trailing
    // space.
    mesh->SetNumberedShapeNames("other take"); // no such take: names change, curve nodes not
    EXPECT_STREQ(curveNode->GetName(), "Smile (Shape)");
}

TEST_F(GeometryDeformers, LegacyShapeCurvesMergeIntoTheShapeProperty)
{
    VykScene* scene = VykScene::Create(mManager, "scene");
    VykNurbsSurface* surface = VykNurbsSurface::Create(static_cast<VykObject*>(scene), "surface");
    VykNode* node = VykNode::Create(static_cast<VykObject*>(scene), "node");
    node->SetNodeAttribute(surface);
    VykBlendShape* blend = AddBlendShape(surface, {2});
    blend->GetBlendShapeChannel(0)->GetTargetShape(0)->SetName("Smile");
    blend->GetBlendShapeChannel(0)->GetTargetShape(1)->SetName("Frown");
    VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(scene), "take");
    VykAnimLayer* layer = VykAnimLayer::Create(static_cast<VykObject*>(stack), "base");
    // "Smile" takes the curve of "Smile (Shape)"; "Frown" that of the numbered "Shape 02 (Shape)".
    struct Case { const char* shape; const char* legacy; };
    // Frown is the second target, index 1, hence the number 02. Smile has no numbered property
    // here and is matched by its own name with the suffix.
    const Case cases[] = {{"Smile", "Smile (Shape)"}, {"Frown", "Shape 02 (Shape)"}};
    VykAnimCurve* curves[2] = {};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(surface->CreateShapeProperty(cases[i].shape));
        ASSERT_TRUE(surface->CreateShapeProperty(cases[i].legacy));
        // Passing true creates the curve node if there is none, so both properties have one before
        // the merge; the curve itself is added to the legacy one alone.
        ASSERT_NE(surface->FindProperty(cases[i].shape).GetCurveNodeOfLayer(layer, true), nullptr);
        VykAnimCurveNode* old = surface->FindProperty(cases[i].legacy).GetCurveNodeOfLayer(layer, true);
        ASSERT_NE(old, nullptr);
        curves[i] = old->CreateCurve(old->GetName(), 0);
        ASSERT_NE(curves[i], nullptr);
    }
    VykMesh* mesh = VykMesh::Create(mManager, "mesh");
    mesh->MergeNumberedShapeCurves(layer); // meshes keep their curves where they are

    surface->MergeNumberedShapeCurves(layer);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].shape);
        // Passing false only looks the node up. With true, the null check on the legacy property
        // below would fail, because the lookup would create the node anew.
        VykAnimCurveNode* target = surface->FindProperty(cases[i].shape).GetCurveNodeOfLayer(layer, false);
        ASSERT_NE(target, nullptr);
        ASSERT_EQ(target->GetCurveCount(0), 1);
        // The same curve object has to turn up under the shape's property: the merge moves curves
        // and does not copy them.
        EXPECT_EQ(target->GetCurve(0, 0), curves[i]);
        EXPECT_EQ(surface->FindProperty(cases[i].legacy).GetCurveNodeOfLayer(layer, false), nullptr);
    }
}

} // namespace
