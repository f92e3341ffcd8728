// A node keeps its property handles as one page and an id per property, and
// its pre- and post-rotation matrices only once one is not the identity:
// handles, rotations and pivot sets read back, copy and clone as they were set.
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Each test works in a manager of its own, whose Destroy also takes the nodes, copies and clones
// made in it.
class VykNodeCompactStorageTest : public ::testing::Test
{
protected:
    void SetUp() override { mManager = VykManager::Create(VykSceneKernelRoles()); }
    void TearDown() override { mManager->Destroy(); }

    VykManager* mManager = nullptr;
};

// Compares all sixteen elements within a few units in the last place. NaN never compares equal, so
// a matrix holding one can't be checked with this.
void ExpectSameMatrix(const VykAffineMatrix& a, const VykAffineMatrix& b)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_DOUBLE_EQ(a[r][c], b[r][c]) << "row " << r << " column " << c;
}

// Builds the expected matrix straight from the angles, without going through a node or a rotation
// space.
VykAffineMatrix RotationXYZ(const VykVector4& angles)
{
    VykAffineMatrix matrix;
    matrix.SetRotationEulerXYZ(angles);
    return matrix;
}

TEST_F(VykNodeCompactStorageTest, EveryPropertyHandleIsTheNodesOwnPropertyOfThatName)
{
    VykNode* first = VykNode::Create(mManager, "first");
    VykNode* second = VykNode::Create(mManager, "second");
    VykNode* copy = VykNode::Create(mManager, "copy");
    // The four nodes checked below arise in different ways: two by Create, one by Copy and one by
    // Clone. The last two take from second, so a handle carried over unchanged would still point
    // to second.
    copy->Copy(*second);
    VykNode* clone = static_cast<VykNode*>(second->Clone(0));
    ASSERT_NE(clone, nullptr);
    for (VykNode* node : {first, second, copy, clone}) {
        for (int i = 0; i < kVykNodePropertyCount; ++i) {
            const VykNodeProperty which = static_cast<VykNodeProperty>(i);
            const VykProperty property = node->GetNodeProperties()[which];
            ASSERT_TRUE(property.IsValid()) << VykGetNodePropertyRow(which).name;
            // The owner check catches exactly that case: a valid handle of the right name that
            // belongs to the node it was copied from.
            EXPECT_EQ(node, property.GetOwner()) << VykGetNodePropertyRow(which).name;
            EXPECT_TRUE(property == node->FindProperty(VykGetNodePropertyRow(which).name))
                << VykGetNodePropertyRow(which).name;
        }
    }
    // A value written through one node's handle stays that node's.
    first->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(1.0, 2.0, 3.0));
    EXPECT_EQ(2.0, first->GetNodeProperties()[VykNodeProperty::LclTranslation].GetDouble3()[1]);
    EXPECT_EQ(0.0, second->GetNodeProperties()[VykNodeProperty::LclTranslation].GetDouble3()[1]);
}

TEST_F(VykNodeCompactStorageTest, PreAndPostRotationsOfBothSetsReadCopyAndCloneAsSet)
{
    const VykVector4 pre(10.0, 20.0, 30.0, 0.0);
    const VykVector4 post(-5.0, 0.0, 45.0, 0.0);
    VykNode* node = VykNode::Create(mManager, "node");
    node->SetPreRotation(0, pre);
    // The pre-rotation goes into set 0 and the post-rotation into set 1, so the two sets can be
    // told apart in the checks that follow.
    node->SetPostRotation(1, post);
    node->SetRotationActive(true);
    ExpectSameMatrix(RotationXYZ(pre), node->GetTransform().GetRotationSpace().GetPreRotationMatrix());
    // Set 0 is the one in the transform and has no post-rotation. The angles stored in set 1 must
    // not show here, so the identity is read.
    ExpectSameMatrix(VykAffineMatrix(), node->GetTransform().GetRotationSpace().GetPostRotationMatrix());

    VykNode* copy = VykNode::Create(mManager, "copy");
    copy->Copy(*node);
    VykNode* clone = static_cast<VykNode*>(node->Clone(0));
    ASSERT_NE(clone, nullptr);
    // Taken before the original is changed, as the value both copies still have to evaluate to.
    const VykAffineMatrix global = node->EvaluateGlobalTransform();
    // The original changes afterwards; its copies keep what they took.
    node->SetPreRotation(0, VykVector4());
    // Zero angles bring the node back to the state without a matrix: the flag is off, and reading
    // the matrix still works and gives the identity.
    EXPECT_FALSE(node->GetTransform().HasPreRotation());
    ExpectSameMatrix(VykAffineMatrix(), node->GetTransform().GetRotationSpace().GetPreRotationMatrix());
    for (VykNode* taken : {copy, clone}) {
        EXPECT_TRUE(taken->GetTransform().HasPreRotation());
        ExpectSameMatrix(RotationXYZ(pre), taken->GetTransform().GetRotationSpace().GetPreRotationMatrix());
        // These read the stored sets, not the transform. The post-rotation of set 1 must have been
        // copied although the transform was not using it.
        EXPECT_EQ(pre, taken->GetPreRotation(0));
        EXPECT_EQ(post, taken->GetPostRotation(1));
        ExpectSameMatrix(global, taken->EvaluateGlobalTransform());
    }

    // Loading set 1 brings its post-rotation into the transform, and back.
    copy->LoadPivotSet(1);
    EXPECT_TRUE(copy->GetTransform().HasPostRotation());
    // Set 1 has no pre-rotation, so loading it must also clear the one that set 0 had put into the
    // transform.
    EXPECT_FALSE(copy->GetTransform().HasPreRotation());
    ExpectSameMatrix(RotationXYZ(post), copy->GetTransform().GetRotationSpace().GetPostRotationMatrix());
    copy->LoadPivotSet(0);
    EXPECT_FALSE(copy->GetTransform().HasPostRotation());
    ExpectSameMatrix(RotationXYZ(pre), copy->GetTransform().GetRotationSpace().GetPreRotationMatrix());
}

TEST_F(VykNodeCompactStorageTest, ARotationSpaceCopiesIntoOneWithAndWithoutMatrices)
{
    const VykVector4 angles(0.0, 90.0, 0.0, 0.0);
    VykRotationSpace rotated;
    rotated.SetPostRotation(angles);
    VykRotationSpace plain;
    // Together with the assignments below this covers each combination: a new copy with a matrix,
    // with to without, without to with, and with over with. Leftover or shared storage would show
    // in one of them.
    VykRotationSpace target = rotated;
    ExpectSameMatrix(RotationXYZ(angles), target.GetPostRotationMatrix());
    target = plain;
    EXPECT_FALSE(target.HasPostRotation());
    ExpectSameMatrix(VykAffineMatrix(), target.GetPostRotationMatrix());
    target = rotated;
    target = rotated;
    EXPECT_TRUE(target.HasPostRotation());
    ExpectSameMatrix(RotationXYZ(angles), target.GetPostRotationMatrix());
    // A NaN angle counts as a rotation and is kept as written.
    VykRotationSpace odd;
    odd.SetPreRotation(VykVector4(std::nan(""), 0.0, 0.0, 0.0));
    EXPECT_TRUE(odd.HasPreRotation());
    // The element [1][1] depends on the x angle, so it must be NaN. It is tested with isnan
    // because an equality check can't succeed on NaN.
    EXPECT_TRUE(std::isnan(odd.GetPreRotationMatrix()[1][1]));
}

} // namespace
