/*
 * Converts whole scenes and single objects from one axis system to another and checks that the
 * geometry they describe is unchanged apart from the new axes. The fixture builds a Y-up scene
 * with one animation stack and layer; its helpers add nodes, keys and a small mesh. Scene tests
 * record global matrices first, convert, and then expect C * G * C^T, with C built here from the
 * two systems' axes. Other tests call the converter directly on one mesh, shape, node, constraint
 * or character, so that expected numbers can be written out by hand.
 */
#include "tests/conversion/VykConversionTestNodes.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/animation/VykNodeTransform.h"
#include "vyksdk/conversion/VykAxisConverter.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykNurbs.h"
#include "vyksdk/scene/geometry/VykNurbsCurve.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykCharacter.h"
#include "vyksdk/scene/nodes/VykCharacterLink.h"
#include "vyksdk/scene/nodes/VykConstraintPosition.h"
#include "vyksdk/scene/nodes/VykConstraintRotation.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykAxisSystem.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace vyk_axis_deep_conversion_test {

const VykAxisSystem kYUp(3);                 // +Y up, +Z front, +X
const VykAxisSystem kZUp(3, -2, 0);          // +Z up, -Y front, +X
const VykAxisSystem kYUpLeft(2, 2, 1);       // the same axes, left-handed
const VykAxisSystem kXUp(1, -1, 0);          // +X up, -Y front
const VykAxisSystem kZDownLeft(-3, 2, 1);    // -Z up, +Y front, left-handed

// C built here from the two systems' axes: the point component along a role
// of the source lands, with both signs, on that role's axis of the target;
// rows as stored, so the code product C * G applies G first.
VykAffineMatrix ConversionFromAxes(const VykAxisSystem& source, const VykAxisSystem& target)
{
    VykAffineMatrix c;
    // A new matrix starts as the identity, so its 3x3 diagonal has to be cleared before the three
    // axis entries are set. The last diagonal entry stays 1.
    for (int r = 0; r < 3; ++r)
        c[r][r] = 0.0;
    // From kYUp to kZUp, up gives c[1][2] = 1 and front gives c[2][1] = -1, so that (1, 2, 3)
    // becomes (1, -3, 2).
    c[source.GetUpAxis()][target.GetUpAxis()] = source.GetUpSign() * target.GetUpSign();
    c[source.GetFrontAxis()][target.GetFrontAxis()] = source.GetFrontSign() * target.GetFrontSign();
    c[source.GetCoordAxis()][target.GetCoordAxis()] = source.GetCoordSign() * target.GetCoordSign();
    return c;
}

// Pose matrices come as VykMatrix; copied into this type they can be multiplied with C like the
// node globals.
VykAffineMatrix Affine(const VykMatrix& m)
{
    VykAffineMatrix result;
    for (int r = 0; r < 4; ++r) {
        for (int k = 0; k < 4; ++k)
            result[r][k] = m[r][k];
    }
    return result;
}

// The fourth component is 0, and the expected vectors in the comparisons are written with the same
// 0.
VykVector4 V(const VykDouble3& value)
{
    return VykVector4(value[0], value[1], value[2], 0.0);
}

void ExpectNear(const VykAffineMatrix& actual, const VykAffineMatrix& expected, double tolerance, const char* what)
{
    for (int r = 0; r < 4; ++r) {
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(actual[r][k], expected[r][k], tolerance) << what << " [" << r << "][" << k << "]";
    }
}

// Builds a new manager and scene for each test. The pointers are plain ones: the manager is
// destroyed at the end, and the tests do not delete the objects they create.
class VykAxisDeepConversionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
        // The starting system is set explicitly because every expected matrix below is computed
        // from kYUp.
        mScene->GetGlobalSettings()->SetAxisSystem(kYUp);
        mStack = VykAnimStack::Create(static_cast<VykObject*>(mScene), "take");
        // The stack is made current so that its layer's curves take part when globals are
        // evaluated at a time.
        mScene->SetCurrentAnimationStack(mStack);
        mLayer = VykAnimLayer::Create(static_cast<VykObject*>(mStack), "base");
    }
    void TearDown() override { mManager->Destroy(); }

    VykNode* Node(const char* name, VykNode* parent, VykDouble3 t, VykDouble3 r, VykDouble3 s)
    {
        return VykAddTestNode(mScene, name, parent, t, r, s);
    }

    // Keys at 0 s and 1 s on one channel of the node's property.
    VykAnimCurve* Key(VykNode* node, VykNodeProperty which, int channel, float first, float second)
    {
        // The first key on a property creates its curve node; later channels must join that same
        // node, which is found as the property's first source. The cast is unchecked, so nothing
        // but a curve node may be connected there.
        VykProperty property = node->GetNodeProperties()[which];
        VykAnimCurveNode* curveNode = property.GetSrcObjectCount() > 0
                                          ? static_cast<VykAnimCurveNode*>(property.GetSrcObject(0))
                                          : mLayer->CreateCurveNode(property);
        VykAnimCurve* curve = curveNode->CreateCurve(curveNode->GetName(), channel);
        curve->SetKeyValue(curve->AddDefaultKey(VykTime(0)), first);
        curve->SetKeyValue(curve->AddDefaultKey(VykTime(VykTime::kTicksPerSecond)), second);
        return curve;
    }

    static VykAffineMatrix Global(VykNode* node, VykTime time)
    {
        return node->EvaluateGlobalTransform(time, 0, false, true);
    }

    // Five points form a quad 0, 1, 2, 3 and a triangle 1, 4, 2 that share the edge between points
    // 1 and 2. That makes 7 polygon corners: slots 0 to 3 belong to the quad and 4 to 6 to the
    // triangle. The two sizes show that a change of winding is applied polygon by polygon.
    VykMesh* Quad(VykNode* node)
    {
        VykMesh* mesh = VykMesh::Create(mScene, "quad");
        node->SetNodeAttribute(mesh);
        // The values differ enough between the axes that an exchanged or negated component shows
        // up in the converted points.
        const VykVector4 points[5] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0.5, 1}, {0, 1, 0, 1}, {2, 2, 2, 1}};
        mesh->InitControlPoints(5);
        for (int i = 0; i < 5; ++i)
            mesh->SetControlPointAt(points[i], i);
        mesh->BeginPolygon();
        for (int p : {0, 1, 2, 3})
            mesh->AddPolygon(p);
        mesh->EndPolygon();
        mesh->BeginPolygon();
        for (int p : {1, 4, 2})
            mesh->AddPolygon(p);
        mesh->EndPolygon();
        // Edges are built last because they are derived from the polygons added above.
        mesh->BuildEdges();
        return mesh;
    }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
    VykAnimStack* mStack = nullptr;
    VykAnimLayer* mLayer = nullptr;
};

// A hierarchy with both pivot sets' members, three rotation orders, keyed
// translation, rotation and scaling, an inactive rotation, a skinned mesh and
// a bind pose: every global G becomes C^T . G . C, mesh points keep their
// world positions followed by C, and converting back restores every global.
TEST_F(VykAxisDeepConversionTest, EveryGlobalIsConjugatedAndConvertingBackRestoresIt)
{
    for (const VykAxisSystem& target : {kZUp, kYUpLeft, kXUp, kZDownLeft}) {
        // Every target needs an unconverted scene. The test framework has already run SetUp before
        // the first round, so the old scene is released first; the last one is released by the
        // framework's own TearDown.
        TearDown();
        SetUp();
        VykNode* a = Node("A", mScene->GetRootNode(), {1, 2, 3}, {10, 20, 30}, {1, 2, 3});
        a->SetRotationOffset(0, VykVector4(1, -2, 3, 1));
        a->SetRotationPivot(0, VykVector4(-4, 5, 6, 1));
        a->SetScalingOffset(0, VykVector4(0.5, -1, 2, 1));
        a->SetScalingPivot(0, VykVector4(3, 3, -3, 1));
        a->SetPreRotation(0, VykVector4(15, 0, -25, 0));
        a->SetPostRotation(0, VykVector4(0, 40, 5, 0));
        a->SetRotationOrder(0, 4);
        a->SetRotationActive(true);
        VykNode* b = Node("B", a, {5, 6, 7}, {0, 45, 10}, {2, 1, 0.5});
        b->SetRotationOrder(0, 1);
        b->SetRotationActive(true);
        // The first key on each channel repeats the node's static value, for example 5 for X, so
        // time 0 shows the pose given above. The second key moves the node away from it.
        Key(b, VykNodeProperty::LclTranslation, 0, 5.0f, -3.0f);
        Key(b, VykNodeProperty::LclTranslation, 2, 7.0f, 1.0f);
        Key(b, VykNodeProperty::LclRotation, 1, 45.0f, 120.0f);
        Key(b, VykNodeProperty::LclRotation, 2, 10.0f, -35.0f);
        Key(b, VykNodeProperty::LclScaling, 0, 2.0f, 3.0f);
        VykNode* c = Node("C", b, {0, -4, 2}, {30, 0, 60}, {1, 1, 1});
        // C gets a post-rotation but, unlike A and B, no call that makes its rotation active. Its
        // global must still come out conjugated.
        c->SetPostRotation(0, VykVector4(0, 0, 50, 0));
        VykNode* d = Node("D", c, {1, 1, 1}, {0, 0, 0}, {1, 1, 1});
        VykMesh* mesh = Quad(d);
        VykSkin* skin = VykSkin::Create(mScene, "skin");
        mesh->AddDeformer(skin);
        VykCluster* cluster = VykCluster::Create(mScene, "cluster");
        cluster->SetLink(b);
        // Both cluster matrices record the state at time 0: the link's global for the bone B and
        // the global of the mesh's node D.
        cluster->SetTransformLinkMatrix(Global(b, VykTime(0)));
        cluster->SetTransformMatrix(Global(d, VykTime(0)));
        skin->AddCluster(cluster);
        VykPose* pose = VykPose::Create(mScene, "bind");
        pose->SetIsBindPose(true);
        mScene->AddPose(pose);
        // The order matters further down: before[3] is D at time 0, and pose entry 1 is B.
        const std::vector<VykNode*> nodes = {a, b, c, d};
        for (VykNode* node : nodes)
            pose->Add(node, Global(node, VykTime(0)), false, true);

        // Half a second lies between the two keys, so interpolated curve values are tested as well
        // as the keys themselves.
        const VykTime times[2] = {VykTime(0), VykTime(VykTime::kTicksPerSecond / 2)};
        // Filled time by time and, within a time, node by node. The comparisons after the
        // conversion walk the same order with a running index and would pair the wrong matrices
        // otherwise.
        std::vector<VykAffineMatrix> before;
        for (VykTime time : times) {
            for (VykNode* node : nodes)
                before.push_back(Global(node, time));
        }
        // World positions have to be taken before the conversion, since both the points and the
        // node's global change with it.
        std::vector<VykVector4> worldPoints;
        for (int i = 0; i < mesh->GetControlPointsCount(); ++i)
            worldPoints.push_back(before[3].MultT(mesh->GetControlPointAt(i)));
        const VykAffineMatrix linkBefore = cluster->GetTransformLinkMatrix();
        const VykMatrix poseBefore = pose->GetMatrix(1);

        // The method is called on the system to convert to; the source is the one stored in the
        // scene's settings, which afterwards must name the target.
        target.ConvertSceneAxesDeep(mScene);
        EXPECT_EQ(mScene->GetGlobalSettings()->GetAxisSystem(), target);
        const VykAffineMatrix cm = ConversionFromAxes(kYUp, target);
        // The product applies its right-hand factor first: C^T leads from the new axes back to the
        // old ones, the old global acts there, and C leads to the new axes again.
        const VykAffineMatrix ct = cm.Transpose();
        size_t n = 0;
        for (VykTime time : times) {
            for (VykNode* node : nodes)
                ExpectNear(Global(node, time), cm * before[n++] * ct, 1e-9, node->GetName());
        }
        const VykAffineMatrix meshGlobal = Global(d, VykTime(0));
        for (int i = 0; i < mesh->GetControlPointsCount(); ++i) {
            // A converted point under the converted global must land where the old world point
            // lands under C. Neither change could satisfy this alone.
            const VykVector4 expected = cm.MultT(worldPoints[size_t(i)]);
            const VykVector4 actual = meshGlobal.MultT(mesh->GetControlPointAt(i));
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(actual[k], expected[k], 1e-9) << "point " << i;
        }
        ExpectNear(cluster->GetTransformLinkMatrix(), cm * linkBefore * ct, 1e-9, "cluster link");
        ExpectNear(Affine(pose->GetMatrix(1)), cm * Affine(poseBefore) * ct, 1e-9, "pose");

        // The way back is compared by globals only, so a node's local values may end up written
        // differently as long as they describe the same transform.
        kYUp.ConvertSceneAxesDeep(mScene);
        n = 0;
        for (VykTime time : times) {
            for (VykNode* node : nodes)
                ExpectNear(Global(node, time), before[n++], 1e-9, "restored");
        }
    }
}

TEST_F(VykAxisDeepConversionTest, ASceneAlreadyInTheTargetSystemIsLeftAlone)
{
    VykNode* a = Node("A", mScene->GetRootNode(), {1, 2, 3}, {10, 0, 0}, {1, 1, 1});
    // Source and target are equal, so even the local translation must keep its exact numbers.
    kYUp.ConvertSceneAxesDeep(mScene);
    EXPECT_EQ(V(a->GetNodeProperties()[VykNodeProperty::LclTranslation].GetDouble3()), VykVector4(1, 2, 3, 0));
    // A null scene must be accepted and simply do nothing.
    VykAxisSystem(3).ConvertSceneAxesDeep(nullptr);
}

// The walk reaches every object connected either way, each once, in
// ascending order: the same set as a walk over the object-filtered lists.
TEST_F(VykAxisDeepConversionTest, CollectConnectedObjectsReachesEachObjectOnce)
{
    VykNode* a = Node("A", mScene->GetRootNode(), {1, 2, 3}, {0, 0, 0}, {1, 1, 1});
    Key(a, VykNodeProperty::LclTranslation, 0, 1.0f, 2.0f);
    VykMesh* mesh = Quad(Node("B", a, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}));
    VykSkin* skin = VykSkin::Create(mScene, "skin");
    mesh->AddDeformer(skin);
    VykCluster* cluster = VykCluster::Create(mScene, "cluster");
    cluster->SetLink(a);
    skin->AddCluster(cluster);
    std::vector<VykObject*> objects;
    VykAxisSystem::CollectConnectedObjects(mScene, objects);
    EXPECT_TRUE(std::is_sorted(objects.begin(), objects.end()));
    // Looking at neighbours is enough to find duplicates only because the list has just been shown
    // to be sorted.
    EXPECT_EQ(std::adjacent_find(objects.begin(), objects.end()), objects.end());
    std::set<VykObject*> expected;
    // The scene is not entered in the set beforehand; it belongs to the result only if some
    // connection leads back to it.
    std::vector<VykObject*> stack{mScene};
    while (!stack.empty()) {
        VykObject* object = stack.back();
        stack.pop_back();
        const VykProperty root = object->GetRootProperty();
        for (int i = 0; i < root.GetDstObjectCount(); ++i) {
            // An object goes on the stack only when it is newly inserted, which is what ends the
            // walk although connections are followed both ways and form loops.
            if (expected.insert(root.GetDstObject(i)).second)
                stack.push_back(root.GetDstObject(i));
        }
        for (int i = 0; i < root.GetSrcObjectCount(); ++i) {
            if (expected.insert(root.GetSrcObject(i)).second)
                stack.push_back(root.GetSrcObject(i));
        }
    }
    EXPECT_EQ(std::vector<VykObject*>(expected.begin(), expected.end()), objects);
    for (VykObject* object : {static_cast<VykObject*>(a), static_cast<VykObject*>(mesh),
                              static_cast<VykObject*>(skin), static_cast<VykObject*>(cluster)})
        EXPECT_TRUE(std::binary_search(objects.begin(), objects.end(), object));
    // The vector still holds the previous result, so a null start must also clear it and not just
    // return.
    VykAxisSystem::CollectConnectedObjects(nullptr, objects);
    EXPECT_TRUE(objects.empty());
}

// Polygon corners, their by-polygon-vertex values and the edges follow a
// handedness change; nothing is reordered between systems of one handedness.
TEST_F(VykAxisDeepConversionTest, AHandednessChangeReversesWindingWithLayerValuesAndEdges)
{
    struct Case {
        VykAxisSystem target;
        bool reversed;
    };
    for (const Case& test : {Case{kYUpLeft, true}, Case{kZUp, false}}) {
        VykNode* node = Node("mesh", mScene->GetRootNode(), {0, 0, 0}, {0, 0, 0}, {1, 1, 1});
        VykMesh* mesh = Quad(node);
        VykLayerElementNormal* normals = mesh->CreateElementNormal();
        normals->SetMappingMode(eVykByPolygonVertex);
        VykLayerElementUV* uvs = mesh->CreateElementUV("map");
        // The UVs go through an index array, so a reversal may move the indices and leave the
        // direct values where they are; the normals have no index and their values are stored per
        // corner.
        uvs->SetMappingMode(eVykByPolygonVertex);
        uvs->SetReferenceMode(eVykIndexToDirect);
        VykLayerElementVertexColor* colors = mesh->CreateElementVertexColor();
        colors->SetMappingMode(eVykByControlPoint);
        for (int i = 0; i < mesh->GetPolygonVertexCount(); ++i) {
            normals->GetDirectArray().Add(VykVector4(0, 0, 1, 0));
            uvs->GetDirectArray().Add(VykVector2(i, 0));
            uvs->GetIndexArray().Add(i);
        }
        for (int i = 0; i < mesh->GetControlPointsCount(); ++i)
            colors->GetDirectArray().Add(VykColor(i * 0.1, 0, 0, 1));
        // Edges are remembered as pairs of points with the smaller one first, because a reversed
        // polygon may run along the same edge in the other direction.
        std::vector<std::pair<int, int>> edgeVertices;
        for (int e = 0; e < mesh->GetMeshEdgeCount(); ++e) {
            int start = 0;
            int end = 0;
            mesh->GetEdgeVertices(e, start, end);
            edgeVertices.emplace_back(std::min(start, end), std::max(start, end));
        }

        const VykAxisConverter converter(kYUp, test.target);
        converter.ConvertMesh(mesh);

        // The reversal keeps a polygon's first corner and turns the rest round: 0, 1, 2, 3 becomes
        // 0, 3, 2, 1, and 1, 4, 2 becomes 1, 2, 4.
        const std::vector<int> expectedCorners =
            test.reversed ? std::vector<int>{0, 3, 2, 1, 1, 2, 4} : std::vector<int>{0, 1, 2, 3, 1, 4, 2};
        // The indices started as 0 to 6, so they show which slot each value came from. The
        // triangle's slots 4, 5, 6 turn into 4, 6, 5, matching its corners.
        const std::vector<int> expectedUv =
            test.reversed ? std::vector<int>{0, 3, 2, 1, 4, 6, 5} : std::vector<int>{0, 1, 2, 3, 4, 5, 6};
        for (int i = 0; i < mesh->GetPolygonVertexCount(); ++i) {
            EXPECT_EQ(mesh->GetPolygonVertices()[i], expectedCorners[size_t(i)]) << i;
            EXPECT_EQ(uvs->GetIndexArray().GetAt(i), expectedUv[size_t(i)]) << i;
            // All normals start out equal, so this checks the conversion of their direction; the
            // order of corner values is followed through the UV indices.
            const VykVector4 normal = normals->GetDirectArray().GetAt(i);
            const VykVector4 expectedNormal = converter.ConvertTranslation(VykVector4(0, 0, 1, 0));
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(normal[k], expectedNormal[k]);
        }
        // Colours are stored per control point, and points are not reordered, so they must stay
        // put even when the winding changes.
        for (int i = 0; i < mesh->GetControlPointsCount(); ++i)
            EXPECT_DOUBLE_EQ(colors->GetDirectArray().GetAt(i).GetRed(), i * 0.1);
        // Edge e must still join the same two points after the corner slots it may refer to have
        // moved.
        for (int e = 0; e < mesh->GetMeshEdgeCount(); ++e) {
            int start = 0;
            int end = 0;
            mesh->GetEdgeVertices(e, start, end);
            EXPECT_EQ(std::make_pair(std::min(start, end), std::max(start, end)), edgeVertices[size_t(e)]) << e;
        }
    }
}

// A shape's by-polygon-vertex normals follow the polygons of its base mesh;
// its points keep their order.
TEST_F(VykAxisDeepConversionTest, ShapeNormalsFollowTheBaseMeshPolygons)
{
    VykNode* node = Node("mesh", mScene->GetRootNode(), {0, 0, 0}, {0, 0, 0}, {1, 1, 1});
    VykMesh* mesh = Quad(node);
    VykBlendShape* blendShape = VykBlendShape::Create(mScene, "blend");
    VykBlendShapeChannel* channel = VykBlendShapeChannel::Create(mScene, "channel");
    blendShape->AddBlendShapeChannel(channel);
    mesh->AddDeformer(blendShape);
    VykShape* shape = VykShape::Create(mScene, "shape");
    // The shape has two points and no polygons of its own; the corner order for its normals can
    // only come from the mesh.
    shape->InitControlPoints(2);
    shape->SetControlPointAt(VykVector4(1, 2, 3, 1), 0);
    shape->SetControlPointAt(VykVector4(4, 5, 6, 1), 1);
    // Connects the shape to channel 0 of blend shape 0. Both have to be attached to the mesh by
    // then, as the indices refer to what the mesh already holds.
    mesh->AddShape(0, 0, shape, 100.0);
    VykLayerElementNormal* normals = shape->CreateElementNormal();
    normals->SetMappingMode(eVykByPolygonVertex);
    // X carries the slot number, so the order can be read back after the conversion.
    for (int i = 0; i < mesh->GetPolygonVertexCount(); ++i)
        normals->GetDirectArray().Add(VykVector4(i, 0, 0, 0));

    const VykAxisConverter converter(kYUp, kYUpLeft);
    converter.ConvertNodeAttribute(shape);

    // The same slot order as for the mesh itself, with the quad and the triangle each keeping
    // their first corner. The sign is dropped because the conversion may mirror X.
    const int expected[7] = {0, 3, 2, 1, 4, 6, 5};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(std::fabs(normals->GetDirectArray().GetAt(i)[0]), expected[i]) << i;
    // The vector is converted with a fourth component of 0, and the 1 of a point is added again
    // afterwards.
    EXPECT_EQ(shape->GetControlPointAt(0), converter.ConvertTranslation(VykVector4(1, 2, 3, 0)) + VykVector4(0, 0, 0, 1));
}

// Geometry edge cases: rational weights kept, boxes re-ordered, curves of
// another dimension left alone, the pivot conjugated.
TEST_F(VykAxisDeepConversionTest, GeometryKeepsWeightsAndOrdersItsBox)
{
    const VykAxisConverter converter(kYUp, kZUp);
    VykNurbs* nurbs = VykNurbs::Create(mScene, "nurbs");
    nurbs->InitControlPoints(1);
    nurbs->SetControlPointAt(VykVector4(1, 2, 3, 0.5), 0);
    nurbs->BBoxMin.Set(VykDouble3(0, 0, 0));
    nurbs->BBoxMax.Set(VykDouble3(1, 2, 3));
    converter.ConvertNodeAttribute(nurbs);
    const VykVector4 point = nurbs->GetControlPointAt(0);
    // The weight 0.5 must neither move with the axes nor scale the coordinates.
    EXPECT_EQ(point, VykVector4(1, -3, 2, 0.5));
    // Z runs from 0 to 3 and becomes Y negated, 0 to -3, so the corners have to trade places: the
    // minimum gets -3 and the maximum 0.
    EXPECT_EQ(V(nurbs->BBoxMin.GetDouble3()), VykVector4(0, -3, 0, 0));
    EXPECT_EQ(V(nurbs->BBoxMax.GetDouble3()), VykVector4(1, 0, 2, 0));
    VykAffineMatrix pivot;
    nurbs->GetPivot(pivot);
    // Conjugating an identity pivot gives the identity again, and the tolerance of 0 demands it
    // exactly.
    ExpectNear(pivot, VykAffineMatrix(), 0.0, "pivot");

    VykNurbsCurve* flat = VykNurbsCurve::Create(mScene, "flat");
    flat->InitControlPoints(1);
    flat->SetControlPointAt(VykVector4(1, 2, 3, 1), 0);
    // With dimension 2 the curve is not laid out in the scene's three axes, so its point has to
    // come back unchanged.
    flat->SetDimension(2);
    converter.ConvertNodeAttribute(flat);
    EXPECT_EQ(flat->GetControlPointAt(0), VykVector4(1, 2, 3, 1));
}

// Nodes: the rotation order and Euler curves follow the axes, scaling curves
// move without a sign, rotation limits swap on a negated axis, a camera's
// post-rotation keeps its frame only across a handedness change.
TEST_F(VykAxisDeepConversionTest, NodeOrdersCurvesAndLimitsFollowTheAxes)
{
    VykNode* node = Node("A", mScene->GetRootNode(), {0, 0, 0}, {10, 20, 30}, {1, 2, 3});
    node->SetRotationActive(true);
    VykAnimCurve* rotationY = Key(node, VykNodeProperty::LclRotation, 1, 20.0f, 40.0f);
    VykAnimCurve* rotationZ = Key(node, VykNodeProperty::LclRotation, 2, 30.0f, 60.0f);
    VykAnimCurve* scalingY = Key(node, VykNodeProperty::LclScaling, 1, 2.0f, 4.0f);
    VykLimits& limits = node->GetRotationLimits();
    limits.SetMin(VykVector4(0, 0, -45, 0));
    limits.SetMax(VykVector4(0, 0, 90, 0));
    // Only the lower Z limit is switched on. Z turns into Y with its sign reversed, so -45 to 90
    // becomes -90 to 45 and the active lower limit must come out as an active upper one.
    limits.SetMinActive(false, false, true);
    limits.SetMaxActive(false, false, false);

    const VykAxisConverter converter(kYUp, kZUp);
    converter.ConvertNode(node);

    int32_t order = -1;
    node->GetRotationOrder(0, order);
    EXPECT_EQ(order, 1); // XYZ becomes XZY
    VykProperty rotation = node->GetNodeProperties()[VykNodeProperty::LclRotation];
    auto* rotationNode = static_cast<VykAnimCurveNode*>(rotation.GetSrcObject(0));
    // Y goes to Z unchanged, Z to Y negated.
    EXPECT_EQ(rotationNode->GetCurve(2), rotationY);
    EXPECT_EQ(rotationNode->GetCurve(1), rotationZ);
    EXPECT_FLOAT_EQ(rotationY->GetKeyValue(1), 40.0f);
    // The keys are changed on the curve object itself, so the pointer obtained before the
    // conversion still shows the new value, -60 for 60.
    EXPECT_FLOAT_EQ(rotationZ->GetKeyValue(1), -60.0f);
    auto* scalingNode = static_cast<VykAnimCurveNode*>(
        node->GetNodeProperties()[VykNodeProperty::LclScaling].GetSrcObject(0));
    // A scale factor has no direction, so the curve moves from channel 1 to channel 2 and its keys
    // keep their values.
    EXPECT_EQ(scalingNode->GetCurve(2), scalingY);
    EXPECT_FLOAT_EQ(scalingY->GetKeyValue(1), 4.0f);
    const VykDouble3 scaling = node->GetNodeProperties()[VykNodeProperty::LclScaling].GetDouble3();
    // The static value follows the same exchange: (1, 2, 3) becomes (1, 3, 2).
    EXPECT_NEAR(scaling[1], 3.0, 1e-12);
    EXPECT_NEAR(scaling[2], 2.0, 1e-12);
    EXPECT_EQ(node->GetRotationLimits().GetMin(), VykVector4(0, -90, 0, 0));
    EXPECT_EQ(node->GetRotationLimits().GetMax(), VykVector4(0, 45, 0, 0));
    bool on[3];
    node->GetRotationLimits().GetMaxActive(on[0], on[1], on[2]);
    EXPECT_TRUE(on[1]);
    node->GetRotationLimits().GetMinActive(on[0], on[1], on[2]);
    EXPECT_FALSE(on[1]);

    for (const VykAxisSystem& target : {kZUp, kYUpLeft}) {
        VykNode* cameraNode = Node("camera", mScene->GetRootNode(), {0, 0, 0}, {0, 0, 0}, {1, 1, 1});
        cameraNode->SetNodeAttribute(VykCamera::Create(mScene, ""));
        cameraNode->SetPostRotation(0, VykVector4(0, -90, 0, 0));
        const VykAxisConverter cameraConverter(kYUp, target);
        cameraConverter.ConvertNodePivots(cameraNode, 0);
        // Stays the identity unless the handedness changes. In that case C^T is a reflection, and
        // a second one on Z is needed to make the product a proper rotation that Euler angles can
        // express.
        VykAffineMatrix x;
        if (cameraConverter.ChangesHandedness())
            x[2][2] = -1.0;
        const VykAffineMatrix c(ConversionFromAxes(kYUp, target));
        // Unlike a node's global, the camera's post-rotation is converted on one side only: C^T
        // stands on the right, but there is no C on the left.
        const VykAffineMatrix wanted =
            x * VykAffineMatrix(VykVector4(), VykVector4(0, -90, 0, 0), VykVector4(1, 1, 1, 0)) * c.Transpose();
        // The stored angles are turned back into a matrix for the comparison, since more than one
        // set of angles can give the same rotation.
        const VykAffineMatrix actual(VykVector4(), cameraNode->GetPostRotation(0), VykVector4(1, 1, 1, 0));
        ExpectNear(actual, VykAffineMatrix(VykVector4(), wanted.GetR(), VykVector4(1, 1, 1, 0)), 1e-9, "camera post");
    }
}

// Constraints: vectors and their switches follow the axes; rotation curves
// keep their keys under sign changes and are re-keyed where axes exchange.
TEST_F(VykAxisDeepConversionTest, ConstraintsFollowTheAxes)
{
    VykConstraintPosition* position = VykConstraintPosition::Create(mManager, "p");
    position->FindProperty("Translation").Set(VykDouble3(1, 2, 3));
    position->FindProperty("AffectY").Set(true);
    position->FindProperty("AffectZ").Set(false);
    const VykAxisConverter toZUp(kYUp, kZUp);
    toZUp.ConvertConstraint(position);
    // The switches must move with the components they belong to: Y was on and Z off, and after the
    // exchange Y is off and Z on.
    EXPECT_EQ(V(position->FindProperty("Translation").GetDouble3()), VykVector4(1, -3, 2, 0));
    EXPECT_FALSE(position->FindProperty("AffectY").GetBool());
    EXPECT_TRUE(position->FindProperty("AffectZ").GetBool());

    struct Case {
        VykAxisSystem target;
        bool resampled;
    };
    // Going to kZUp exchanges Y and Z, which mixes the Euler channels. The second system only
    // reverses signs, so its curves can be changed in place.
    for (const Case& test : {Case{kZUp, true}, Case{VykAxisSystem(2, -2, 1), false}}) {
        VykConstraintRotation* rotation = VykConstraintRotation::Create(mManager, "r");
        VykProperty property = rotation->FindProperty("Rotation");
        property.Set(VykDouble3(10, 0, 0));
        VykAnimCurveNode* curveNode = mLayer->CreateCurveNode(property);
        VykAnimCurve* x = curveNode->CreateCurve(curveNode->GetName(), 0);
        // X has its only key at 0 s and Z at 1 s, and channel 1 has no curve. A curve with one key
        // is constant, so the rotation is (10, 0, 20) at both times.
        x->SetKeyValue(x->AddDefaultKey(VykTime(0)), 10.0f);
        VykAnimCurve* z = curveNode->CreateCurve(curveNode->GetName(), 2);
        z->SetKeyValue(z->AddDefaultKey(VykTime(VykTime::kTicksPerSecond)), 20.0f);
        const VykAxisConverter converter(kYUp, test.target);
        converter.ConvertConstraint(rotation);
        if (test.resampled) {
            // Every curve keyed at both times, linear, auto tangents.
            for (int i = 0; i < 3; ++i) {
                VykAnimCurve* curve = curveNode->GetCurve(i);
                // Channel 1 had no curve before the conversion, so one has to be created for it.
                ASSERT_NE(curve, nullptr);
                ASSERT_EQ(curve->GetKeyCount(), 2) << i;
                EXPECT_EQ(curve->GetKeyInterpolation(0), eVykKeyLinear);
            }
            // At both times the old curves give (10, 0, 20): each time is
            // evaluated before any key is written, so the key written at 0 s
            // does not leak into the one at 1 s.
            const VykVector4 expected = converter.ConvertRotation(VykVector4(10, 0, 20, 0));
            for (int i = 0; i < 3; ++i) {
                // Key values are stored as floats, hence a wider tolerance than the one used for
                // matrices.
                EXPECT_NEAR(curveNode->GetCurve(i)->GetKeyValue(0), expected[i], 1e-4) << i;
                EXPECT_NEAR(curveNode->GetCurve(i)->GetKeyValue(1), expected[i], 1e-4) << i;
            }
        } else {
            EXPECT_EQ(x->GetKeyCount(), 1);
            // With sign changes only, the curve must stay the same object on the same channel,
            // with no key added.
            EXPECT_EQ(curveNode->GetCurve(0), x);
            EXPECT_FLOAT_EQ(x->GetKeyValue(0), static_cast<float>(converter.ConvertRotation(VykVector4(10, 0, 0, 0))[0]));
        }
    }
}

// A character link follows the axes: its order maps, its offsets convert;
// an empty link is skipped.
TEST_F(VykAxisDeepConversionTest, CharacterLinksFollowTheAxes)
{
    VykCharacter* character = VykCharacter::Create(mManager, "character");
    VykNode* hips = VykNode::Create(mManager, "hips");
    VykCharacterLink link;
    link.node = hips;
    link.offsetT = VykVector4(1, 2, 3, 1);
    link.rotationOrder = 0;
    // Only link 0 is filled in; link 1 stays unset to show that the conversion skips it.
    character->SetCharacterLink(0, link, true);
    const VykAxisConverter converter(kYUp, kZUp);
    converter.ConvertCharacter(character);
    VykCharacterLink converted;
    ASSERT_TRUE(character->GetCharacterLink(0, &converted));
    // The same order mapping as for nodes when Y and Z change places: 0 becomes 1.
    EXPECT_EQ(converted.rotationOrder, 1);
    EXPECT_EQ(converted.offsetT[0], 1.0);
    EXPECT_EQ(converted.offsetT[1], -3.0);
    EXPECT_EQ(converted.offsetT[2], 2.0);
    VykCharacterLink empty;
    // Two answers are accepted for the unset link: the query fails, or it succeeds with a link
    // that is not present.
    EXPECT_FALSE(character->GetCharacterLink(1, &empty) && empty.IsPresent());
}

// Damaged input: a NaN translation stays on its own component, a node
// scaled to 0 and singular pose and cluster matrices convert without NaN.
TEST_F(VykAxisDeepConversionTest, DamagedValuesSpreadNoNaN)
{
    const double nan = std::nan("");
    // Scaling by 0 makes A's global singular, so nothing that depends on its inverse can be
    // computed in the usual way.
    VykNode* a = Node("A", mScene->GetRootNode(), {nan, 2, 3}, {10, 20, 30}, {0, 0, 0});
    VykNode* b = Node("B", a, {1, 2, 3}, {0, 0, 0}, {1, 1, 1});
    VykMesh* mesh = Quad(b);
    VykSkin* skin = VykSkin::Create(mScene, "skin");
    mesh->AddDeformer(skin);
    VykCluster* cluster = VykCluster::Create(mScene, "cluster");
    cluster->SetLink(a);
    // The 3x3 part is all zero and has no inverse; the cluster and the pose both receive this
    // matrix.
    VykAffineMatrix zero;
    zero[0][0] = zero[1][1] = zero[2][2] = 0.0;
    cluster->SetTransformMatrix(zero);
    skin->AddCluster(cluster);
    VykPose* pose = VykPose::Create(mScene, "pose");
    mScene->AddPose(pose);
    pose->Add(b, VykMatrix(zero), false, true);

    kZUp.ConvertSceneAxesDeep(mScene);

    const VykDouble3 t = a->GetNodeProperties()[VykNodeProperty::LclTranslation].GetDouble3();
    // X stays X between these systems, so the NaN must remain there. A full matrix product would
    // carry it into Y and Z, because NaN times 0 is NaN again.
    EXPECT_TRUE(std::isnan(t[0]));
    EXPECT_FALSE(std::isnan(t[1]) || std::isnan(t[2]));
    const VykDouble3 s = a->GetNodeProperties()[VykNodeProperty::LclScaling].GetDouble3();
    const VykDouble3 r = a->GetNodeProperties()[VykNodeProperty::LclRotation].GetDouble3();
    for (int k = 0; k < 3; ++k)
        EXPECT_FALSE(std::isnan(s[k]) || std::isnan(r[k])) << k;
    // The zero matrices have to come through the conversion without any division by their zero
    // scale showing up as NaN.
    for (int row = 0; row < 4; ++row) {
        for (int k = 0; k < 4; ++k) {
            EXPECT_FALSE(std::isnan(cluster->GetTransformMatrix()[row][k]));
            EXPECT_FALSE(std::isnan(pose->GetMatrix(0)[row][k]));
        }
    }
    for (int i = 0; i < mesh->GetControlPointsCount(); ++i)
        EXPECT_FALSE(std::isnan(mesh->GetControlPointAt(i)[0]));
}

} // namespace vyk_axis_deep_conversion_test
