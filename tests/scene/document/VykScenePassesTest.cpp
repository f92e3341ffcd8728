#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykNurbsCurve.h"
#include "vyksdk/scene/nodes/VykNull.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"

#include "tests/support/VykScenePassesTest.h"

#include <gtest/gtest.h>

namespace vyk_scene_passes_test {

TEST_F(VykScenePassesTest, OldSkeletonsUnderOtherNodesInheritRSrs)
{
    VykNode* top = Node("top", nullptr, VykSkeleton::Create(mScene, ""), true, 2);
    VykNode* group = Node("group", top, VykNull::Create(mScene, ""), false, 0);
    VykNode* fixed = Node("fixed", group, VykSkeleton::Create(mScene, ""), true, 2);
    VykNode* underSkeleton = Node("underSkeleton", fixed, VykSkeleton::Create(mScene, ""), true, 2);
    VykNode* recent = Node("recent", group, VykSkeleton::Create(mScene, ""), false, 2);
    VykNode* plain = Node("plain", group, nullptr, true, 2);
    mScene->FixSkeletonInheritTypes(top);
    EXPECT_EQ(Inherit(top), 2); // the node itself is not examined
    EXPECT_EQ(Inherit(fixed), 1);
    EXPECT_EQ(Inherit(underSkeleton), 2);
    EXPECT_EQ(Inherit(recent), 2);
    EXPECT_EQ(Inherit(plain), 2);
    mScene->FixSkeletonInheritTypes(nullptr);
}

TEST_F(VykScenePassesTest, InstancedAttributesShareOneShowFlag)
{
    struct Case {
        bool shown[3];
        bool expected;
    };
    for (const Case c : {Case{{true, false, true}, false}, Case{{true, true, true}, true}}) {
        VykNull* shared = VykNull::Create(mScene, "");
        VykNode* nodes[3];
        for (int i = 0; i < 3; ++i) {
            nodes[i] = Node("n", nullptr, shared, false, 0);
            nodes[i]->GetNodeProperties()[VykNodeProperty::Show].Set(c.shown[i]);
        }
        VykNode* alone = Node("alone", nullptr, VykNull::Create(mScene, ""), false, 0);
        alone->GetNodeProperties()[VykNodeProperty::Show].Set(false);
        mScene->SyncInstanceShow();
        for (VykNode* node : nodes)
            EXPECT_EQ(node->GetNodeProperties()[VykNodeProperty::Show].GetBool(), c.expected);
        EXPECT_FALSE(alone->GetNodeProperties()[VykNodeProperty::Show].GetBool());
    }
}

TEST_F(VykScenePassesTest, NurbsCurveNodesLoseTheirAttributes)
{
    VykNode* curve = Node("curve", nullptr, VykNurbsCurve::Create(mScene, ""), false, 0);
    curve->AddNodeAttribute(VykNull::Create(mScene, ""));
    VykNode* mesh = Node("mesh", nullptr, VykMesh::Create(mScene, ""), false, 0);
    mScene->RemoveNurbsCurveAttributes();
    EXPECT_EQ(curve->GetNodeAttributeCount(), 0);
    EXPECT_EQ(mesh->GetNodeAttributeCount(), 1);
}

TEST_F(VykScenePassesTest, SetChannelDoubleWritesAValidChannel)
{
    VykNode* node = Node("n", nullptr, nullptr, false, 0);
    VykAnimCurveNode* curveNode =
        VykAnimCurveNode::CreateTypedCurveNode(node->GetNodeProperties()[VykNodeProperty::LclScaling], mScene);
    ASSERT_NE(curveNode, nullptr);
    EXPECT_TRUE(curveNode->SetChannelDouble(1, 2.5));
    EXPECT_EQ(curveNode->GetChannelValue(1), 2.5);
    EXPECT_FALSE(curveNode->SetChannelDouble(3, 1.0));
}

} // namespace vyk_scene_passes_test
