/*
 * Checks that a blend shape channel keeps its target shapes and their full weights in step while
 * targets are added, removed, destroyed, copied and cloned, and that shapes, channels, blend
 * shapes and meshes link up correctly. Each test gets a fresh manager and one channel; one helper
 * adds a new shape with a weight, the other copies a channel's weights into a vector so that a
 * whole list is compared at once. The lists are matched by index, so a weight lost or left behind
 * shows up as a shifted value. Objects are left to the manager, which is destroyed after each
 * test.
 */
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/kernel/VykCloneSet.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class BlendShape : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mChannel = VykBlendShapeChannel::Create(mManager, "ch");
    }
    void TearDown() override { mManager->Destroy(); }

    // Adds to the fixture's channel unless another is given. The answer of AddTargetShape is not
    // checked here, so a refused add shows only in a test's later counts.
    VykShape* Target(double fullWeight, VykBlendShapeChannel* channel = nullptr)
    {
        VykShape* shape = VykShape::Create(mManager, "t");
        (channel ? channel : mChannel)->AddTargetShape(shape, fullWeight);
        return shape;
    }
    // A channel without weights hands out a null pointer, which becomes an empty vector. The
    // length comes from the weight count, not the target count, so a surplus weight is seen too.
    static std::vector<double> Weights(const VykBlendShapeChannel* channel)
    {
        const double* w = channel->GetTargetShapeFullWeights();
        return w ? std::vector<double>(w, w + channel->GetFullWeightCount()) : std::vector<double>{};
    }

    VykManager* mManager = nullptr;
    VykBlendShapeChannel* mChannel = nullptr;
};

TEST_F(BlendShape, RemovingATargetDropsItsFullWeightAndKeepsTheOrder)
{
    Target(50.0);
    VykShape* second = Target(100.0);
    VykShape* third = Target(80.0);
    // The weight has to go by the target's index: {50, 100, 80} loses index 1. Dropping the last
    // weight instead would leave {50, 100}.
    EXPECT_EQ(mChannel->RemoveTargetShape(second), second);
    EXPECT_EQ(mChannel->GetTargetShapeCount(), 2);
    EXPECT_EQ(mChannel->GetTargetShape(1), third);
    EXPECT_EQ(Weights(mChannel), (std::vector<double>{50.0, 80.0}));
    // A shape that was never a target is answered with null and leaves both lists as they are,
    // also on a channel that has no targets at all.
    VykShape* stranger = VykShape::Create(mManager, "s");
    EXPECT_EQ(mChannel->RemoveTargetShape(stranger), nullptr);
    EXPECT_EQ(Weights(mChannel), (std::vector<double>{50.0, 80.0}));
    VykBlendShapeChannel* empty = VykBlendShapeChannel::Create(mManager, "e");
    EXPECT_EQ(empty->RemoveTargetShape(stranger), nullptr);
    EXPECT_EQ(empty->GetTargetShapeFullWeights(), nullptr);
    EXPECT_EQ(mChannel->GetTargetShapeIndex(third), 1);
    EXPECT_EQ(mChannel->GetTargetShapeIndex(stranger), -1);
}

TEST_F(BlendShape, ADestroyedTargetLeavesTheOthersTheirFullWeights)
{
    VykShape* first = Target(10.0);
    Target(20.0);
    VykShape* twice = Target(30.0);
    // Listed a second time with a weight of its own, as a file's connection
    // records may list it (AddTargetShape refuses a second add).
    ASSERT_TRUE(mChannel->GetRootProperty().ConnectSrcObject(twice));
    // Three adds gave three weights; the extra listing of the shape needs a fourth, so the list is
    // set to four entries before index 3 is written.
    ASSERT_TRUE(mChannel->SetFullWeightCount(4));
    mChannel->GetTargetShapeFullWeights()[3] = 40.0;
    // Destroying the target at index 0 takes weight 10 with it and moves the rest down, so {10,
    // 20, 30, 40} becomes {20, 30, 40}.
    first->Destroy();
    EXPECT_EQ(mChannel->GetTargetShapeCount(), 3);
    EXPECT_EQ(Weights(mChannel), (std::vector<double>{20.0, 30.0, 40.0}));
    // A shape listed twice leaves with both of its weights.
    twice->Destroy();
    EXPECT_EQ(mChannel->GetTargetShapeCount(), 1);
    EXPECT_EQ(Weights(mChannel), (std::vector<double>{20.0}));
}

TEST_F(BlendShape, ASecondAddOfATargetIsRefusedAndChangesNothing)
{
    // The shape added again, and the target it is among: the first, the
    // last, or the only one.
    const struct
    {
        const char* what;
        int targets;
        // Index of the target that is added again; the lookup must still give this index after the
        // refusal.
        int again;
    } kCases[] = {{"only", 1, 0}, {"first of three", 3, 0}, {"last of three", 3, 2}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        VykBlendShapeChannel* channel = VykBlendShapeChannel::Create(mManager, "c");
        std::vector<VykShape*> shapes;
        std::vector<double> weights;
        for (int i = 0; i < c.targets; ++i) {
            // Three targets get 10, 20 and 30, so a stray 99 from the refused add would stand out
            // in the list.
            weights.push_back(10.0 * (i + 1));
            shapes.push_back(Target(weights.back(), channel));
        }
        EXPECT_FALSE(channel->AddTargetShape(shapes[c.again], 99.0));
        EXPECT_EQ(channel->GetTargetShapeCount(), c.targets);
        EXPECT_EQ(Weights(channel), weights);
        EXPECT_EQ(channel->GetTargetShapeIndex(shapes[c.again]), c.again);
        // Removed once, it is gone with its one weight.
        EXPECT_EQ(channel->RemoveTargetShape(shapes[c.again]), shapes[c.again]);
        // The expected list loses the same index as the channel: with index 2, {10, 20, 30}
        // becomes {10, 20}.
        weights.erase(weights.begin() + c.again);
        EXPECT_EQ(channel->GetTargetShapeIndex(shapes[c.again]), -1);
        EXPECT_EQ(Weights(channel), weights);
    }
}

TEST_F(BlendShape, FullWeightCountIsExactWithoutTargets)
{
    // With no targets to match, the list takes exactly the size asked for, filled with 0.0, and
    // size 0 brings back the null pointer.
    EXPECT_TRUE(mChannel->SetFullWeightCount(3));
    EXPECT_EQ(Weights(mChannel), (std::vector<double>{0.0, 0.0, 0.0}));
    EXPECT_EQ(mChannel->GetTargetShapeCount(), 0);
    EXPECT_TRUE(mChannel->SetFullWeightCount(0));
    EXPECT_EQ(mChannel->GetTargetShapeFullWeights(), nullptr);
}

TEST_F(BlendShape, ChannelCopyMakesNewTargetsAndLeavesTheSourceAlone)
{
    Target(40.0);
    Target(100.0);
    mChannel->DeformPercent.Set(25.0);
    VykBlendShapeChannel* copy = VykBlendShapeChannel::Create(mManager, "copy");
    // The copy starts with a target of its own. Copy must replace it: appending would give three
    // targets and a leading weight of 10.
    Target(10.0, copy);
    copy->Copy(*mChannel);
    ASSERT_EQ(copy->GetTargetShapeCount(), 2);
    EXPECT_NE(copy->GetTargetShape(0), mChannel->GetTargetShape(0));
    EXPECT_EQ(Weights(copy), (std::vector<double>{40.0, 100.0}));
    EXPECT_EQ(copy->DeformPercent.GetDouble(), 25.0);
    // The source channel keeps exactly its own targets and weights.
    EXPECT_EQ(mChannel->GetTargetShapeCount(), 2);
    EXPECT_EQ(Weights(mChannel), (std::vector<double>{40.0, 100.0}));
    // The new targets have to point back to the copy, not to the channel they were copied from.
    EXPECT_EQ(copy->GetTargetShape(0)->GetBlendShapeChannel(), copy);
}

TEST_F(BlendShape, ChannelCloneClonesTargetsWithTheSourceWeights)
{
    VykShape* a = Target(40.0);
    VykShape* b = Target(60.0);
    VykCloneSet set;
    auto* clone = static_cast<VykBlendShapeChannel*>(mChannel->Clone(0, nullptr, &set));
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(clone->GetTargetShapeCount(), 2);
    EXPECT_EQ(Weights(clone), (std::vector<double>{40.0, 60.0}));
    for (VykShape* source : {a, b}) {
        // The clone set maps each source object to its clone, so the entry must hold the very
        // shape that the cloned channel lists at the same index.
        const VykCloneSetEntry* entry = set.FindEntry(source);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->value.mClone, clone->GetTargetShape(source == a ? 0 : 1));
    }
    EXPECT_EQ(mChannel->GetTargetShapeCount(), 2);
}

TEST_F(BlendShape, BlendShapeCopyAndCloneDuplicateChannels)
{
    VykBlendShape* blend = VykBlendShape::Create(mManager, "b");
    EXPECT_EQ(blend->GetDeformerType(), 2);
    for (int i = 0; i < 5; ++i)
        blend->AddBlendShapeChannel(VykBlendShapeChannel::Create(mManager, "c"));
    Target(30.0, blend->GetBlendShapeChannel(0));
    VykMesh* mesh = VykMesh::Create(mManager, "m");
    EXPECT_TRUE(blend->SetGeometry(mesh));

    VykBlendShape* copy = VykBlendShape::Create(mManager, "copy");
    copy->Copy(*blend);
    EXPECT_EQ(copy->GetBlendShapeChannelCount(), 5);
    // The channels and their targets are duplicated, but the link to the mesh is not taken over.
    EXPECT_EQ(copy->GetGeometry(), nullptr);
    EXPECT_EQ(copy->GetBlendShapeChannel(0)->GetTargetShapeCount(), 1);

    VykCloneSet set;
    auto* clone = static_cast<VykBlendShape*>(blend->Clone(0, nullptr, &set));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetBlendShapeChannelCount(), 5);
    // Index 4 is the last of the five channels, so the set holds the objects cloned along with the
    // blend shape, not only the blend shape itself.
    EXPECT_TRUE(set.Contains(blend->GetBlendShapeChannel(4)));

    blend->RemoveAllBlendShapeChannels();
    EXPECT_EQ(blend->GetBlendShapeChannelCount(), 0);
}

TEST_F(BlendShape, AbsoluteModeIsFalseUnderLegacyStyle)
{
    VykShape* shape = VykShape::Create(mManager, "s");
    EXPECT_TRUE(shape->GetLegacyStyle());
    EXPECT_FALSE(shape->GetAbsoluteMode());
    // The flag is stored even while legacy style hides it: it reads false here and true as soon as
    // legacy style is off.
    shape->SetAbsoluteMode(true);
    EXPECT_FALSE(shape->GetAbsoluteMode());
    shape->SetLegacyStyle(false);
    EXPECT_TRUE(shape->GetAbsoluteMode());
    EXPECT_EQ(shape->GetAttributeType(), 17);
    EXPECT_STREQ(shape->GetTypeFlags().GetStringAt(0), "Shape");
}

TEST_F(BlendShape, ShapeChannelLinkAndIndices)
{
    VykShape* shape = Target(100.0);
    // The shape is already a target of this channel, so linking it again succeeds without listing
    // it twice.
    EXPECT_TRUE(shape->SetBlendShapeChannel(mChannel));
    EXPECT_EQ(mChannel->GetTargetShapeCount(), 1);
    shape->AddControlPointIndex(4);
    // A negative index is not stored, so the count stays at 1.
    shape->AddControlPointIndex(-1);
    EXPECT_EQ(shape->GetControlPointIndicesCount(), 1);
    // Reset drops the control point indices but leaves the shape in its channel.
    shape->Reset();
    EXPECT_EQ(shape->GetControlPointIndices(), nullptr);
    EXPECT_EQ(mChannel->GetTargetShapeCount(), 1);

    VykBlendShape* blend = VykBlendShape::Create(mManager, "b");
    VykMesh* mesh = VykMesh::Create(mManager, "m");
    // The base geometry is found by way of the channel and its blend shape, so it is null until
    // both links below are made.
    EXPECT_EQ(shape->GetBaseGeometry(), nullptr);
    mChannel->SetBlendShapeDeformer(blend);
    blend->SetGeometry(mesh);
    EXPECT_EQ(shape->GetBaseGeometry(), mesh);

    EXPECT_TRUE(shape->SetBlendShapeChannel(nullptr));
    EXPECT_EQ(shape->GetBlendShapeChannel(), nullptr);
}

TEST_F(BlendShape, ShapeCopyMovesBetweenChannelsKeepingOneWeightPerTarget)
{
    VykBlendShapeChannel* other = VykBlendShapeChannel::Create(mManager, "other");
    VykShape* mine = Target(50.0);
    VykShape* theirs = Target(70.0, other);
    theirs->AddControlPointIndex(2);

    VykShape* loose = VykShape::Create(mManager, "loose");
    mine->Copy(*loose); // a source without channel: mine keeps its own
    EXPECT_EQ(mine->GetBlendShapeChannel(), mChannel);

    // Copying moves the shape to the source's channel. It leaves its old channel together with its
    // weight of 50 and joins the other one with the source's 70.
    mine->Copy(*theirs);
    EXPECT_EQ(mine->GetBlendShapeChannel(), other);
    EXPECT_EQ(mChannel->GetTargetShapeCount(), 0);
    EXPECT_EQ(mChannel->GetFullWeightCount(), 0);
    EXPECT_EQ(other->GetTargetShapeCount(), 2);
    EXPECT_EQ(Weights(other), (std::vector<double>{70.0, 70.0}));
    EXPECT_EQ(mine->GetControlPointIndicesCount(), 1);
}

} // namespace
