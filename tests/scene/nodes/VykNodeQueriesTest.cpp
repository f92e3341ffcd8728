// Node queries: the animation interval of a subtree in one layer, rays
// against the node's triangle meshes and the geometric offset of boxes.
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

namespace vyk_node_queries_test {

constexpr int64_t kSecond = VykTime::kTicksPerSecond;

// The node hangs under the scene's root node rather than standing alone, so both the interval and
// the ray queries run on a node inside a scene with its own evaluator.
class VykNodeQueriesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
        mNode = VykNode::Create(static_cast<VykObject*>(mScene), "node");
        mScene->GetRootNode()->AddChild(mNode);
    }
    void TearDown() override { mManager->Destroy(); }

    // A mesh on the node: one triangle (0,0,0) (1,0,0) (0,1,0), or a quad.
    VykMesh* Mesh(VykNode* node, bool quad)
    {
        VykMesh* mesh = VykMesh::Create(static_cast<VykObject*>(mScene), "mesh");
        mesh->InitControlPoints(4);
        const VykVector4 corners[4] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1}};
        for (int i = 0; i < 4; ++i)
            mesh->SetControlPointAt(corners[i], i);
        mesh->BeginPolygon();
        // The triangle uses corners 0, 1, 2. The quad uses 0, 1, 3 and then 2, which goes round
        // the square; 0, 1, 2, 3 would cross itself.
        for (int v : {0, 1, quad ? 3 : 2})
            mesh->AddPolygon(v);
        if (quad)
            mesh->AddPolygon(2);
        mesh->EndPolygon();
        node->AddNodeAttribute(mesh);
        return mesh;
    }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
    VykNode* mNode = nullptr;
};

TEST_F(VykNodeQueriesTest, AnimationIntervalCoversTheSubtreeInOneLayer)
{
    VykTimeSpan span;
    EXPECT_FALSE(mNode->GetAnimationInterval(span)); // no stack
    VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(mScene), "take");
    VykAnimLayer* base = VykAnimLayer::Create(static_cast<VykObject*>(stack), "base");
    VykAnimLayer::Create(static_cast<VykObject*>(stack), "upper");
    VykNode* child = VykNode::Create(static_cast<VykObject*>(mScene), "child");
    mNode->AddChild(child);
    EXPECT_FALSE(mNode->GetAnimationInterval(span));
    // A query that finds no curve still writes the span: it comes back inverted, start after stop,
    // so a caller has to look at the return value first.
    EXPECT_GT(span.GetStart(), span.GetStop());

    // The curve sits on the child although the query is made on its parent, so finding it proves
    // that the search goes down the subtree.
    VykAnimCurveNode* curveNode = base->CreateCurveNode(child->GetNodeProperties()[VykNodeProperty::LclTranslation]);
    VykAnimCurve* curve = curveNode->CreateCurve(curveNode->GetName(), 1);
    curve->AddDefaultKey(VykTime(kSecond));
    curve->AddDefaultKey(VykTime(2 * kSecond));
    ASSERT_TRUE(mNode->GetAnimationInterval(span));
    EXPECT_EQ(span, VykTimeSpan(VykTime(kSecond), VykTime(2 * kSecond)));
    // Layer 1 is "upper", which has no curves; index 2 is past the two layers. Both give false,
    // not the interval of the base layer.
    EXPECT_FALSE(mNode->GetAnimationInterval(span, stack, 1));
    EXPECT_FALSE(mNode->GetAnimationInterval(span, stack, 2));
}

TEST_F(VykNodeQueriesTest, RaysHitTheNearestTriangleInSceneSpace)
{
    const VykVector4 down(0, 0, -1, 0);
    struct Case {
        const char* name;
        VykVector4 origin, direction;
        bool cull;
        bool hit;
        double t;
    };
    // The triangle lies in the plane z = 0, so from z = 1 straight down t is 1. The point (0.75,
    // 0.75) misses because 0.75 + 0.75 is more than 1, past the slanted edge. A start 1e-6 above
    // the plane counts as a miss even without culling.
    const Case cases[] = {
        {"front", {0.25, 0.25, 1, 1}, down, true, true, 1.0},
        {"back, culled", {0.25, 0.25, -1, 1}, {0, 0, 1, 0}, true, false, 0.0},
        {"back, not culled", {0.25, 0.25, -1, 1}, {0, 0, 1, 0}, false, true, 1.0},
        {"outside", {0.75, 0.75, 1, 1}, down, false, false, 0.0},
        {"at 1e-6", {0.25, 0.25, 1e-6, 1}, down, false, false, 0.0},
        {"parallel", {0.25, 0.25, 1, 1}, {1, 0, 0, 0}, false, false, 0.0},
    };
    const VykVector4 a(0, 0, 0, 1), b(1, 0, 0, 1), c(0, 1, 0, 1);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        double t = -1.0;
        EXPECT_EQ(VykIntersectRayTriangle(t, k.origin, k.direction, a, b, c, k.cull), k.hit);
        if (k.hit) {
            EXPECT_DOUBLE_EQ(t, k.t);
        }
    }

    // The nines show whether a failed query writes to the output; the first component must still
    // be 9 after the quad is ignored.
    VykVector4 hit(9, 9, 9, 9);
    EXPECT_FALSE(mNode->IntersectRay(hit, VykVector4(0.25, 0.25, 1, 1), down, true));
    Mesh(mNode, true);
    EXPECT_FALSE(mNode->IntersectRay(hit, VykVector4(0.25, 0.25, 1, 1), down, true)); // quads are ignored
    EXPECT_EQ(hit[0], 9.0);
    Mesh(mNode, false);
    // The mesh moves 10 along x with the node and 2 down by the geometric offset. A ray at x =
    // 10.25 therefore meets it at local x = 0.25, and the hit comes back in scene space at z = -2.
    mNode->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(10.0, 0.0, 0.0));
    mNode->SetGeometricTranslation(0, VykVector4(0.0, 0.0, -2.0, 0.0));
    ASSERT_TRUE(mNode->IntersectRay(hit, VykVector4(10.25, 0.25, 1, 1), down, true));
    EXPECT_DOUBLE_EQ(hit[0], 10.25);
    EXPECT_DOUBLE_EQ(hit[2], -2.0);
    EXPECT_DOUBLE_EQ(hit[3], 1.0);

    VykVector4 min, max, centre;
    ASSERT_TRUE(mNode->EvaluateBoundingBox(min, max, centre));
    EXPECT_DOUBLE_EQ(min[0], 10.0);
    EXPECT_DOUBLE_EQ(min[2], -2.0);
    EXPECT_DOUBLE_EQ(max[1], 1.0);
}

} // namespace vyk_node_queries_test
