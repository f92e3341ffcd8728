// The bridge between animation curves and legacy curve nodes used by the
// readers and writers of the older layouts.
#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNode.h"
#include "vyksdk/scene/animation/KFCurveNodeDataType.h"
#include "vyksdk/scene/animation/KFCurveSettings.h"
#include "vyksdk/scene/animation/KFCurveTimeWarps.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/animation/bridge/KFCurveNodeHandle.h"
#include "vyksdk/scene/animation/bridge/VykAnimCurveResample.h"
#include "vyksdk/scene/animation/bridge/VykCurveHandle.h"
#include "vyksdk/scene/animation/bridge/VykMergeLayerAndTimewarp.h"
#include "vyksdk/scene/animation/bridge/VykObjectAnimated.h"
#include "vyksdk/scene/animation/bridge/VykTakeStacks.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/document/VykTimeWarpSet.h"
#include "vyksdk/kernel/VykDataType.h"

#include "tests/support/KFCurveLeakCheck.h"
#include "tests/support/VykFieldImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vyk_curve_bridge_test {

// Puts keys into the engine (KFCurve) behind each animation curve and checks that curve handles,
// legacy node trees, field images, take stacks, layer merges and resampling agree on them. Most
// tests start from the fixture's scene, take, base layer and animatable translation, and ask Node
// for curves on chosen channels. A tree taken from a curve node shares its engines with the curve
// objects, so much of the checking is about who frees an engine. Legacy nodes, bare engines and
// warp sets made outside the scene have to be released inside the test, before TearDown destroys
// the scene and the leak check runs.
constexpr int64_t kSecond = VykTime::kTicksPerSecond;

// Rounds to the nearest tick instead of truncating, so a product that lands just under a whole
// tick count does not come out one tick short. The tests compare key times exactly.
VykTime Seconds(double seconds) { return VykTime(std::llround(seconds * kSecond)); }

// A linear key.
void Key(VykAnimCurve* curve, double seconds, float value)
{
    KFCurveKeyRecord key;
    key.SetValue(value);
    // The key goes straight into the engine, past the curve object's setters. The resampling test
    // counts on these flags reading back as eVykKeyLinear.
    key.SetFlags(0x4);
    curve->GetKFCurve()->AddKey(Seconds(seconds), key);
}

// A null curve gives an empty list, because the loop tests the pointer before asking for the
// count. A missing curve then fails the comparison with the expected times instead of crashing the
// test.
std::vector<double> Times(VykAnimCurve* curve)
{
    std::vector<double> times;
    for (int i = 0; curve && i < curve->GetKeyCount(); ++i)
        times.push_back(curve->GetKeyTime(i).GetSecondDouble());
    return times;
}

// A scene with a take (base layer), an object with an animatable
// translation, and a leak check of the engines after the scene is gone (the
// free blocks the pool keeps are let go on both sides of the test).
class VykCurveBridge : public KFCurveLeakCheck
{
protected:
    void SetUp() override
    {
        KFCurveLeakCheck::SetUp();
        KFCurve::FlushBlockPool();
        // Taken after the flush and before the scene exists: read earlier it could include cached
        // blocks that TearDown gives back, read later it could include blocks of the scene's own
        // engines.
        mStartMemory = KFCurve::GetBlockMemory();
        mScene = VykScene::Create(mManager, "scene");
        mStack = VykAnimStack::Create(static_cast<VykObject*>(mScene), "take");
        // Made in the stack rather than directly in the scene: the take and linking tests pass
        // only mStack and count on it leading to this layer.
        mBase = VykAnimLayer::Create(static_cast<VykObject*>(mStack), "base");
        mHolder = VykObject::Create(static_cast<VykObject*>(mScene), "holder");
        mTranslation = VykProperty::CreateOnObject(
            mHolder, VykGetStandardDataType(VykStandardDataType::LclTranslation), "Lcl Translation");
        mTranslation.ModifyFlag(eVykPropertyAnimatable, true);
    }
    void TearDown() override
    {
        // The scene goes first so that its curves let go of their engines, then the flush gives
        // back the freed blocks, and the base class comes last. Without the flush in between,
        // freed blocks still kept by the pool would look like a leak.
        mScene->Destroy();
        KFCurve::FlushBlockPool();
        KFCurveLeakCheck::TearDown();
    }

    // The translation's curve node in the base layer with a curve on each
    // channel listed.
    VykAnimCurveNode* Node(std::initializer_list<int> channels)
    {
        // Channels not listed exist but have no curve: Node({0, 2}) leaves channel 1 empty, and
        // Node({}) gives a bare node to which a test can connect a curve of its own.
        VykAnimCurveNode* node = mBase->CreateCurveNode(mTranslation);
        for (int c : channels)
            node->CreateCurve(node->GetName(), c);
        return node;
    }

    VykScene* mScene = nullptr;
    VykAnimStack* mStack = nullptr;
    VykAnimLayer* mBase = nullptr;
    VykObject* mHolder = nullptr;
    VykProperty mTranslation;
};

// Goes from no curve node, to curves without keys, to a single key on channel 2, which is enough
// to make the whole object count as animated while X alone still does not.
TEST_F(VykCurveBridge, AnimatedMeansAKeyOnAChannelsFirstCurve)
{
    EXPECT_FALSE(VykIsObjectAnimated(nullptr));
    EXPECT_FALSE(VykIsObjectAnimated(mHolder)); // no curve node
    VykAnimCurveNode* node = Node({0, 1, 2});
    EXPECT_FALSE(VykIsObjectAnimated(mHolder)); // curves without keys
    Key(node->GetCurve(2), 0.0, 1.0f);
    EXPECT_TRUE(VykIsObjectAnimated(mHolder));

    struct Case
    {
        const char* property;
        const char* channel;
        bool animated;
    };
    const Case cases[] = {
        {"Lcl Translation", "Z", true},  {"Lcl Translation", "X", false},
        {"Lcl Translation", "", false},  // channel 0
        {"Lcl Translation", nullptr, false}, {"Lcl Translation", "W", false}, // no such channel
        {"lcl translation", "Z", false},  // case-sensitive
        {nullptr, "Z", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.property ? c.property : "null") << " "
                                        << (c.channel ? c.channel : "null"));
        EXPECT_EQ(VykIsPropertyChannelAnimated(mHolder, c.property, c.channel), c.animated);
    }
    // The same query with an empty channel name was false in the table. A key on channel 0 turns
    // it true, which shows that the empty name selects channel 0 and is not refused like "W".
    Key(node->GetCurve(0), 0.0, 1.0f);
    EXPECT_TRUE(VykIsPropertyChannelAnimated(mHolder, "Lcl Translation", ""));
    // The flag outranks the keys: channels 0 and 2 both have one at this point, yet both checks
    // answer false once the property is no longer animatable.
    mTranslation.ModifyFlag(eVykPropertyAnimatable, false);
    EXPECT_FALSE(VykIsObjectAnimated(mHolder));
    EXPECT_FALSE(VykIsPropertyChannelAnimated(mHolder, "Lcl Translation", "Z"));
}

TEST_F(VykCurveBridge, CurveHandlesReadEnginesAndCurveObjectsAlike)
{
    // Empty: not an animation curve.
    const VykCurveHandle empty(mHolder);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.GetKeyCount(), 0);
    // 1 is also what an untouched curve object gives, as the check on its pre-extrapolation after
    // the copy shows, so an empty handle reads like a curve nobody has configured.
    EXPECT_EQ(empty.GetPreExtrapolation(), 1);
    EXPECT_EQ(empty.GetPreExtrapolationCount(), 0);
    EXPECT_EQ(empty.GetPostExtrapolation(), 1);
    EXPECT_EQ(empty.GetDefaultValue(), 0.0f);
    EXPECT_EQ(empty.GetKFCurve(), nullptr);

    // A curve object: its own extrapolation fields, its engine's default.
    VykAnimCurve* curve = VykAnimCurve::Create(static_cast<VykObject*>(mScene), "curve");
    Key(curve, 0.0, 1.0f);
    curve->SetPostExtrapolation(2);
    curve->SetPostExtrapolationCount(3);
    VykCurveHandle object(curve);
    EXPECT_TRUE(object.IsAnimCurve());
    EXPECT_EQ(object.GetKeyCount(), 1);
    EXPECT_EQ(object.GetPostExtrapolation(), 2);
    EXPECT_EQ(object.GetPostExtrapolationCount(), 3);
    object.SetDefaultValue(4.0f);
    EXPECT_EQ(curve->GetKFCurve()->GetDefaultValue(), 4.0f);
    EXPECT_EQ(object.GetDefaultValue(), 4.0f);

    // A bare engine: the engine's fields; SetKFCurve does nothing to it.
    KFCurve* engine = KFCurve::Create();
    engine->SetPreExtrapolation(3);
    engine->SetPostExtrapolation(2);
    engine->SetDefaultValue(7.0f);
    for (int i = 0; i < 3; ++i)
        engine->AppendKeyFast(Seconds(i), float(i * 10));
    VykCurveHandle bare(engine);
    EXPECT_FALSE(bare.IsAnimCurve());
    EXPECT_EQ(bare.GetKeyCount(), 3);
    EXPECT_EQ(bare.GetPreExtrapolation(), 3);
    bare.SetKFCurve(nullptr);
    EXPECT_EQ(bare.GetKFCurve(), engine);

    // The copy replaces the destination engine's content; the object's own
    // extrapolation comes back on its next GetKFCurve.
    VykCopyCurveFromHandle(curve, bare);
    // A missing destination and an empty source both leave things as they are. The curve still has
    // the three copied keys (0, 10 and 20) afterwards, so an empty source is not taken as a curve
    // without keys.
    VykCopyCurveFromHandle(nullptr, bare);
    VykCopyCurveFromHandle(curve, empty);
    EXPECT_EQ(curve->GetKeyCount(), 3);
    EXPECT_EQ(curve->GetKeyValue(2), 20.0f);
    EXPECT_EQ(object.GetDefaultValue(), 7.0f);
    EXPECT_EQ(curve->GetKFCurve()->GetPostExtrapolation(), 2); // the object's own, pushed back
    // This check tells the two sources apart: the copied engine had 3 here and the curve object
    // has 1. On the post side both have 2, so that value alone would not show which one won.
    EXPECT_EQ(curve->GetKFCurve()->GetPreExtrapolation(), 1);

    // An object takes a new engine and deletes its former one.
    KFCurve* replacement = KFCurve::Create();
    // The curve object owns replacement from here on, so the test must not destroy it separately.
    // The handle refers to the object and not to an engine, so its key count follows the swap and
    // drops from 3 to 0.
    object.SetKFCurve(replacement);
    EXPECT_EQ(curve->GetKFCurve(), replacement);
    EXPECT_EQ(object.GetKeyCount(), 0);

    // Destroy deletes what the handle refers to and empties the handle: first the bare engine,
    // then the curve object with its replacement engine. The raw pointers engine, curve and
    // replacement must not be used after this.
    bare.Destroy();
    EXPECT_TRUE(bare.IsEmpty());
    object.Destroy();
    EXPECT_TRUE(object.IsEmpty());
}

TEST_F(VykCurveBridge, NodeHandlesWrapTheLegacyTree)
{
    const KFCurveNodeHandle empty;
    EXPECT_EQ(empty.GetChildCount(), 0);
    // Index -1 asks for the node's own curve, as on a leaf; indices from 0 up ask for the curve of
    // that child.
    EXPECT_EQ(empty.GetCurve(-1), nullptr);
    EXPECT_TRUE(empty.GetChild(0).IsEmpty());
    EXPECT_EQ(empty.GetUserName(), nullptr);
    EXPECT_FALSE(empty.Store(nullptr));

    VykAnimCurveNode* node = Node({0, 1});
    KFCurveNodeHandle tree = KFCurveNodeHandle::FromCurveNode(node);
    ASSERT_FALSE(tree.IsEmpty());
    // One child for each of the translation's three channels, although only channels 0 and 1 were
    // given curves.
    EXPECT_EQ(tree.GetChildCount(), 3);
    EXPECT_EQ(tree.GetCurve(1), node->GetCurve(1)->GetKFCurve());
    EXPECT_EQ(tree.GetCurve(3), nullptr);
    EXPECT_TRUE(tree.GetChild(-1).IsEmpty()); // taken as unsigned
    EXPECT_TRUE(tree.GetChild(3).IsEmpty());
    EXPECT_EQ(tree.FindRecursive("Y").Get(), tree.GetChild(1).Get());
    EXPECT_TRUE(tree.FindRecursive(nullptr).IsEmpty());
    EXPECT_EQ(tree.GetLayerNode(0).Get(), tree.Get());
    // Unbinds the tree from the curve node, after which the test leaves the tree handle alone. The
    // shared engines must survive this, since the curve objects go on using them; the key count
    // read below would otherwise touch a deleted engine.
    KFCurveNodeHandle::ReleaseCurveNode(node);
    KFCurveNodeHandle::ReleaseCurveNode(nullptr);
    EXPECT_EQ(node->GetBoundKFCurveNode(), nullptr);
    EXPECT_EQ(node->GetCurve(1)->GetKeyCount(), 0); // the engine came back alive

    // A leaf keeps its curve; a node with children takes theirs along.
    KFCurve* kept = KFCurve::Create();
    KFCurveNodeHandle leaf = KFCurveNodeHandle::Create("leaf");
    leaf.SetCurve(kept, -1);
    EXPECT_EQ(leaf.GetCurve(-1), kept);
    // The leaf goes without its engine, so kept can still be read and the test has to destroy it
    // itself.
    leaf.Destroy();
    EXPECT_TRUE(leaf.IsEmpty());
    EXPECT_EQ(kept->GetKeyCount(), 0);
    KFCurve::Destroy(kept);
    KFCurveNodeHandle parent = KFCurveNodeHandle::Create("parent");
    parent.Get()->Add(KFCurveNode::Create("X", nullptr, 0, 0));
    // Nothing else holds a pointer to this engine. It belongs to the child from here on and has to
    // go when parent is destroyed.
    parent.SetCurve(KFCurve::Create(), 0);
    KFCurve* stray = KFCurve::Create();
    parent.SetCurve(stray, 1); // past the count: nothing, the curve stays ours
    EXPECT_EQ(parent.GetCurve(1), nullptr);
    KFCurve::Destroy(stray);
    EXPECT_NE(parent.GetCurve(0), nullptr);
    parent.Destroy(); // the leak check sees the child's curve go
}

TEST_F(VykCurveBridge, NodeHandlesStoreAndRetrieveChannels)
{
    KFCurveNodeHandle source = KFCurveNodeHandle::Create("Transform");
    KFCurveNode* t = KFCurveNode::Create("X", nullptr, 0, 0);
    t->SetCurve(KFCurve::Create(), true);
    t->GetCurve()->AppendKeyFast(Seconds(1), 5.0f);
    source.Get()->Add(t);
    // The same tree is stored three times because each way of reading below uses up one stored
    // channel: RetrieveNew, RetrieveChannel and RetrieveBody. The fourth attempt then finds
    // nothing and returns an empty handle.
    const VykFieldImageBytes image = VykWriteFieldImage(true, [&](VykFieldIO& io) {
        EXPECT_TRUE(source.Store(&io));
        EXPECT_TRUE(source.Store(&io));
        EXPECT_TRUE(source.Store(&io));
    });
    source.Destroy();

    VykFieldImageReader reader(image);
    ASSERT_TRUE(reader.opened);
    EXPECT_TRUE(KFCurveNodeHandle::RetrieveNew(nullptr).IsEmpty());
    KFCurveNodeHandle first = KFCurveNodeHandle::RetrieveNew(&reader.io);
    ASSERT_FALSE(first.IsEmpty());
    ASSERT_EQ(first.GetChildCount(), 1);
    EXPECT_EQ(first.GetCurve(0)->GetKeyValue(0), 5.0f);

    // Into a parent: the missing channel is created.
    KFCurveNodeHandle parent = KFCurveNodeHandle::Create("holder");
    // The result is a node inside parent, not a separate tree: holder contains the stored
    // Transform, which contains X. That is why second is not destroyed at the end; parent takes it
    // along.
    KFCurveNodeHandle second = KFCurveNodeHandle::RetrieveChannel(&reader.io, parent, false);
    ASSERT_FALSE(second.IsEmpty());
    EXPECT_EQ(parent.GetChildCount(), 1);
    EXPECT_EQ(parent.GetChild(0).Get(), second.Get());
    EXPECT_EQ(second.GetChild(0).GetCurve(-1)->GetKeyValue(0), 5.0f);

    // The body of the current field into an existing node.
    KFCurveNodeHandle body = KFCurveNodeHandle::Create("body");
    body.Get()->Add(KFCurveNode::Create("X", nullptr, 0, 0)); // filled, never created
    ASSERT_TRUE(reader.io.BeginReadField("Channel"));
    // RetrieveBody expects the field to be open and its leading string already read, and it leaves
    // closing the field to the caller.
    reader.io.ReadString();
    body.RetrieveBody(&reader.io);
    body.RetrieveBody(nullptr);
    reader.io.EndReadField();
    ASSERT_EQ(body.GetChildCount(), 1);
    EXPECT_EQ(body.GetCurve(0)->GetKeyTime(0), Seconds(1));
    EXPECT_TRUE(KFCurveNodeHandle::RetrieveChannel(&reader.io, parent, false).IsEmpty()); // nothing left

    first.Destroy();
    parent.Destroy();
    body.Destroy();
}

TEST_F(VykCurveBridge, RetrievesIntoACurveNodesTreeNeitherFreeNorLeakAnEngine)
{
    // A stored rotation of layer type 2 (three components) read into the
    // tree of a quaternion node drops its fourth component, whose engine is
    // the W curve's; a stored type 4 read into a translation adds one, whose
    // engine is the tree's.
    struct Case
    {
        VykStandardDataType property;
        int32_t storedType;
        int childrenAfter;
    };
    const Case cases[] = {{VykStandardDataType::LclQuaternion, 2, 3}, {VykStandardDataType::LclTranslation, 4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storedType);
        KFCurveNode* stored = KFCurveNode::CreateForDataType(KFCurveNodeDataType::Find("Lcl Rotation"), "R");
        stored->SetLayerType(c.storedType, nullptr);
        stored->CreateLeafCurves();
        for (int i = 0; i < stored->GetCount(); ++i)
            stored->Get(i)->GetCurve()->AppendKeyFast(Seconds(1), float(i + 1));
        const VykFieldImageBytes image = VykWriteFieldImage(true, [&](VykFieldIO& io) {
            // The temporary handle does not own the node; stored outlives it and is destroyed by
            // hand once the image is written.
            KFCurveNodeHandle(stored).Store(&io);
        });
        KFCurveNode::Destroy(stored);

        VykProperty property = VykProperty::CreateOnObject(mHolder, VykGetStandardDataType(c.property), "p");
        property.ModifyFlag(eVykPropertyAnimatable, true);
        VykAnimCurveNode* node = mBase->CreateCurveNode(property);
        ASSERT_NE(node, nullptr);
        for (int ch = 0; ch < node->GetChannelCount(); ++ch)
            node->CreateCurve(node->GetName(), ch);
        KFCurveNodeHandle tree = KFCurveNodeHandle::FromCurveNode(node);
        VykFieldImageReader reader(image);
        ASSERT_TRUE(reader.io.BeginReadField("Channel"));
        reader.io.ReadString();
        tree.RetrieveBody(&reader.io);
        reader.io.EndReadField();
        EXPECT_EQ(tree.GetChildCount(), c.childrenAfter);
        EXPECT_EQ(node->GetCurve(0)->GetKeyValue(0), 1.0f); // read into the shared engine
        node->ReleaseKFCurveNode();
        // Read after the tree is released, so each engine must be back with its curve object. For
        // the quaternion, channels 0 to 2 have the stored key and W has none but is still alive;
        // for the translation all three channels have one key, and the fourth component was never
        // a channel.
        for (int ch = 0; ch < node->GetChannelCount(); ++ch)
            EXPECT_EQ(node->GetCurve(ch)->GetKeyCount(), ch < 3 ? 1 : 0);
        // Both cases create a property called "p" on the same holder, so the first is removed
        // before the second is made.
        property.Destroy();
    }
}

TEST_F(VykCurveBridge, TimeWarpNodesShareTheCurveAndAreFoundThroughTheTake)
{
    EXPECT_TRUE(KFCurveNodeHandle::CreateTimeWarp(mHolder, "w").IsEmpty());
    VykAnimCurve* unnamed = VykAnimCurve::Create(static_cast<VykObject*>(mScene), "");
    KFCurveNodeHandle warp = KFCurveNodeHandle::CreateTimeWarp(unnamed, "TimeWarp1");
    ASSERT_FALSE(warp.IsEmpty());
    EXPECT_STREQ(warp.GetUserName(), "TimeWarp1");
    EXPECT_STREQ(warp.Get()->GetDataTypeName(), "TimeWarp");
    EXPECT_EQ(warp.GetCurve(-1), unnamed->GetKFCurve());
    EXPECT_EQ(warp.Get()->GetReferenceCount(), 1);
    // A curve's own name wins over the one passed in. The passed name only serves when the curve's
    // name is empty, as with unnamed above.
    VykAnimCurve* named = VykAnimCurve::Create(static_cast<VykObject*>(mScene), "speed");
    KFCurveNodeHandle other = KFCurveNodeHandle::CreateTimeWarp(named, "TimeWarp2");
    EXPECT_STREQ(other.GetUserName(), "speed");

    // The take's set holds the warp over the curve node's first curve under
    // id 4; the reader's map gives the node registered under 4.
    VykAnimCurveNode* node = Node({});
    node->ConnectCurveToChannel(unnamed, 0);
    // Created under the name of the fixture's take. The two sets have only the id in common: warp
    // and other wrap different curves, so target can only receive other by way of 4.
    VykTimeWarpSet* table = mScene->CreateTimeWarpSet("take");
    table->SetWarp(4, warp.Get());
    VykTimeWarpSet* warps = VykTimeWarpSet::Create();
    warps->SetWarp(4, other.Get());
    KFCurveNodeHandle target = KFCurveNodeHandle::Create("target");
    KFCurveNodeHandle::AssignTimeWarp(node, target, warps);
    EXPECT_EQ(target.GetTimeWarp().Get(), other.Get());
    KFCurveNodeHandle::AssignTimeWarp(nullptr, target, warps);
    // The set is installed statically and not on one handle. While it is in place a node can be
    // turned back into its id; it has to be taken out again before warps is released below.
    KFCurveNodeHandle::SetTimeWarpSet(warps);
    int32_t id = 0;
    EXPECT_TRUE(KFCurveGetTimeWarpId(other.Get(), id));
    EXPECT_EQ(id, 4);
    KFCurveNodeHandle::SetTimeWarpSet(nullptr);

    // What refers to the warps goes first, meaning the target node and both sets, and the warp
    // nodes themselves go last.
    target.Destroy();
    warps->Release();
    mScene->ReleaseTimeWarpSets();
    warp.Destroy();
    other.Destroy();
}

TEST_F(VykCurveBridge, TakeStacksKeepTheKeysOfEachTake)
{
    VykAnimCurveNode* node = Node({0});
    for (int i = 0; i <= 4; ++i)
        Key(node->GetCurve(0), 0.5 * i, float(i));
    // The ranges touch at 1 s and include both ends, so of the five keys at 0, 0.5, 1, 1.5 and 2 s
    // the one at 1 s is copied into both takes.
    const VykTakeRange takes[] = {{VykString("first"), Seconds(0), Seconds(1)},
                                  {VykString("second"), Seconds(1), Seconds(2)}};
    VykArray<VykAnimStack*> stacks;
    EXPECT_EQ(VykCreateTakeStacks(nullptr, takes, 2, mStack, stacks), eVykTakeStacksBadArguments);
    EXPECT_EQ(VykCreateTakeStacks(mScene, takes, 0, mStack, stacks), eVykTakeStacksBadArguments);
    EXPECT_EQ(VykCreateTakeStacks(mScene, takes, 2, nullptr, stacks), eVykTakeStacksBadArguments);
    EXPECT_EQ(stacks.GetCount(), 0);
    ASSERT_EQ(VykCreateTakeStacks(mScene, takes, 2, mStack, stacks), eVykTakeStacksDone);
    ASSERT_EQ(stacks.GetCount(), 2);
    const std::vector<double> expected[] = {{0, 0.5, 1}, {1, 1.5, 2}};
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        VykAnimStack* stack = stacks[s];
        EXPECT_STREQ(stack->GetName(), takes[s].name.Buffer());
        EXPECT_EQ(stack->GetLocalTimeSpan().GetStart(), takes[s].start);
        EXPECT_EQ(stack->GetReferenceTimeSpan().GetStop(), takes[s].stop);
        ASSERT_EQ(stack->GetLayerCount(), 1);
        // The copies belong to the same property but to the new stack's layer. Passing false only
        // looks a node up and creates none, so a missing copy shows as null.
        VykAnimCurveNode* copy = mTranslation.GetCurveNodeOfLayer(stack->GetLayer(0), false);
        ASSERT_NE(copy, nullptr);
        ASSERT_NE(copy, node);
        EXPECT_EQ(Times(copy->GetCurve(0)), expected[s]);
        EXPECT_EQ(copy->GetCurve(1), nullptr); // no curve on the source channel
    }
    EXPECT_EQ(node->GetCurve(0)->GetKeyCount(), 5);

    // A composite curve node (sub curve nodes only) is left out, and said so.
    VykAnimCurveNode* composite = VykAnimCurveNode::Create(static_cast<VykObject*>(mScene), "composite");
    composite->GetRootProperty().ConnectSrcObject(VykAnimCurveNode::Create(static_cast<VykObject*>(mScene), "sub"));
    ASSERT_TRUE(composite->IsComposite());
    mBase->AddMember(composite);
    // The skipped status is not a failure: the take is still built, its ordinary curve node is
    // copied, and the new stack is appended to the two already in the array.
    EXPECT_EQ(VykCreateTakeStacks(mScene, takes, 1, mStack, stacks), eVykTakeStacksCompositeSkipped);
    ASSERT_EQ(stacks.GetCount(), 3);
    EXPECT_EQ(Times(mTranslation.GetCurveNodeOfLayer(stacks[2]->GetLayer(0), false)->GetCurve(0)), expected[0]);
}

TEST_F(VykCurveBridge, LinkedPropertiesShareTheCurves)
{
    VykAnimCurveNode* node = Node({0, 2});
    VykProperty other = VykProperty::CreateOnObject(
        mHolder, VykGetStandardDataType(VykStandardDataType::LclTranslation), "Other");
    other.ModifyFlag(eVykPropertyAnimatable, true);
    // Without a stack there are no layers to go through, so nothing is linked. With one, the
    // second property gets its own curve node in the layer, but the very same curve objects, so a
    // key changed through one property shows in the other.
    VykLinkPropertyAnimation(other, mTranslation, nullptr);
    EXPECT_EQ(other.GetCurveNodeOfLayer(mBase, false), nullptr);
    VykLinkPropertyAnimation(other, mTranslation, mStack);
    VykAnimCurveNode* linked = other.GetCurveNodeOfLayer(mBase, false);
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->GetCurve(0), node->GetCurve(0));
    EXPECT_EQ(linked->GetCurve(2), node->GetCurve(2));
    EXPECT_EQ(linked->GetCurveCount(1), 0);
}

TEST_F(VykCurveBridge, LayersAndTimeWarpMergeIntoTheCurveObjects)
{
    // X = t in the base layer plus 10 in layer 1; Y = 0 plus 5 t; Z has no
    // curve object; the warp reads the layers at 2 T.
    VykAnimCurveNode* node = Node({0, 1});
    VykAnimCurve* x = node->GetCurve(0);
    VykAnimCurve* y = node->GetCurve(1);
    Key(x, 0.0, 0.0f);
    Key(x, 2.0, 2.0f);
    Key(y, 0.0, 0.0f);
    KFCurveNode* tree = KFCurveNodeHandle::FromCurveNode(node).Get();
    KFCurveNode* layer = tree->CreateLayer(1, true);
    ASSERT_NE(layer, nullptr);
    KFCurveKeyRecord key;
    key.SetFlags(0x4);
    for (double s : {0.0, 2.0}) {
        key.SetValue(10.0f);
        layer->Get(0)->GetCurve()->AddKey(Seconds(s), key);
        key.SetValue(float(5 * s));
        layer->Get(1)->GetCurve()->AddKey(Seconds(s), key);
    }
    VykAnimCurve* speed = VykAnimCurve::Create(static_cast<VykObject*>(mScene), "speed");
    Key(speed, 0.0, 0.0f);
    Key(speed, 1.0, 2.0f);
    KFCurveNodeHandle warp = KFCurveNodeHandle::CreateTimeWarp(speed, "");
    tree->SetTimeWarp(warp.Get());

    // The reducer switch is global, so its value is saved and put back after each run. It is off
    // for the first run because the reducer hands the tree back, and the checks that follow need
    // the tree still bound.
    const bool reducer = KFCurveGetApplyConstantKeyReducer();
    KFCurveSetApplyConstantKeyReducer(false);
    VykMergeLayerAndTimewarp(nullptr, mBase);
    VykMergeLayerAndTimewarp(mHolder, nullptr);
    VykMergeLayerAndTimewarp(mHolder, mBase);
    KFCurveSetApplyConstantKeyReducer(reducer);

    // The curve objects own the merged engines, which the tree shares.
    ASSERT_EQ(node->GetBoundKFCurveNode(), tree);
    EXPECT_EQ(tree->Get(0)->GetCurve(), x->GetKFCurve());
    EXPECT_EQ(tree->Get(1)->GetCurve(), y->GetKFCurve());
    // At T = 0.5 the warp gives t = 1, so X = 1 + 10 = 11 and Y = 0 + 5 = 5. At T = 1 it gives t =
    // 2, so X = 12 and Y = 10.
    const struct
    {
        double seconds;
        float x, y;
    } samples[] = {{0.0, 10.0f, 0.0f}, {0.5, 11.0f, 5.0f}, {1.0, 12.0f, 10.0f}};
    for (const auto& s : samples) {
        SCOPED_TRACE(s.seconds);
        EXPECT_NEAR(x->Evaluate(Seconds(s.seconds)), s.x, 1e-4);
        EXPECT_NEAR(y->Evaluate(Seconds(s.seconds)), s.y, 1e-4);
    }
    EXPECT_EQ(x->GetKeyTime(0), Seconds(0));
    // Samples 0 to 30 cover 0 to 1 s and make 31 keys; the one at 31/30 s makes 32.
    EXPECT_EQ(x->GetKeyCount(), 32); // every 1/30 s to the first sample past 1 s
    // The layers and the warp stay linked to the tree.
    EXPECT_EQ(tree->GetNextLayer(), layer);
    EXPECT_EQ(tree->GetTimeWarp(), warp.Get());

    // A second run, with the reducer: the merged base (2 T + 10) is read at
    // 2 T again and the layer added; the reducer hands the tree back.
    KFCurveSetApplyConstantKeyReducer(true);
    VykMergeLayerAndTimewarp(mHolder, mBase);
    KFCurveSetApplyConstantKeyReducer(reducer);
    EXPECT_EQ(node->GetBoundKFCurveNode(), nullptr);
    // At T = 0.5 the warp again gives t = 1. The merged X there is 2 + 10 = 12 and the layer adds
    // 10, which makes 22; the merged Y is 10 and the layer adds 5, which makes 15.
    EXPECT_NEAR(x->Evaluate(Seconds(0.5)), 22.0f, 1e-3);
    EXPECT_NEAR(y->Evaluate(Seconds(0.5)), 15.0f, 1e-3);
    node->ReleaseKFCurveNode();
    warp.Destroy();
}

TEST_F(VykCurveBridge, CurvesCompareKeyByKey)
{
    VykAnimCurve* a = VykAnimCurve::Create(static_cast<VykObject*>(mScene), "a");
    VykAnimCurve* b = VykAnimCurve::Create(static_cast<VykObject*>(mScene), "b");
    for (VykAnimCurve* curve : {a, b}) {
        Key(curve, 0.0, 1.0f);
        curve->SetKeyTCB(curve->AddDefaultKey(Seconds(1)), Seconds(1), 2.0f, 0.5f, 0.0f, 0.0f);
    }
    EXPECT_TRUE(VykCompareCurves(a, a));
    EXPECT_TRUE(VykCompareCurves(a, b));
    EXPECT_FALSE(VykCompareCurves(a, nullptr));
    EXPECT_FALSE(VykCompareCurves(nullptr, nullptr));

    struct Case
    {
        const char* change;
        void (*apply)(VykAnimCurve*);
    };
    // Each entry changes one thing, so a comparison that ignored it would wrongly report a match.
    // The value moves by only about eight float steps from 1.0 and the time by a single tick,
    // which leaves no room for a tolerance of that size.
    const Case cases[] = {
        {"value by 1e-6", [](VykAnimCurve* c) { c->SetKeyValue(0, c->GetKeyValue(0) + 1e-6f); }},
        {"default", [](VykAnimCurve* c) { c->SetDefaultValue(3.0f); }},
        {"tension", [](VykAnimCurve* c) { c->SetKeyTCB(1, Seconds(1), 2.0f, 0.25f, 0.0f, 0.0f); }},
        {"interpolation", [](VykAnimCurve* c) { c->SetKeyInterpolation(0, eVykKeyConstant); }},
        {"time", [](VykAnimCurve* c) { c->SetKeyTime(1, VykTime(kSecond + 1)); }},
        {"count", [](VykAnimCurve* c) { c->AddDefaultKey(Seconds(2)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        VykAnimCurve* changed = VykAnimCurve::Create(static_cast<VykObject*>(mScene), "changed");
        // A fresh copy for each case, found equal before the change, so that the mismatch
        // afterwards can only come from that change.
        changed->CopyCurve(*a, true);
        EXPECT_TRUE(VykCompareCurves(a, changed));
        c.apply(changed);
        EXPECT_FALSE(VykCompareCurves(a, changed));
        changed->Destroy();
    }
}

TEST_F(VykCurveBridge, ResamplingCountsAndAlignment)
{
    VykAnimCurve* source = VykAnimCurve::Create(static_cast<VykObject*>(mScene), "source");
    Key(source, 0.0, 0.0f);
    Key(source, 2.0, 20.0f);
    VykAnimCurve* destination = VykAnimCurve::Create(static_cast<VykObject*>(mScene), "destination");

    struct Case
    {
        bool addEndKey;
        std::vector<double> times;
    };
    // A step of 0.3 s fits 0, 0.3, 0.6 and 0.9 before the stop at 1 s; the end key adds the stop
    // itself. The source rises by 10 a second, hence 3 at 0.3 s. Each call replaces the
    // destination's earlier keys.
    const Case cases[] = {{false, {0, 0.3, 0.6, 0.9}}, {true, {0, 0.3, 0.6, 0.9, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.addEndKey);
        VykResampleCurve(source, destination, Seconds(0), Seconds(1), Seconds(0.3), eVykKeyLinear, 0, c.addEndKey);
        EXPECT_EQ(Times(destination), c.times);
        EXPECT_FLOAT_EQ(destination->GetKeyValue(1), 3.0f);
        EXPECT_EQ(destination->GetKeyInterpolation(0), eVykKeyLinear);
        VykResampleCurveKeepingTangents(source, destination, Seconds(0), Seconds(1), Seconds(0.3), c.addEndKey);
        EXPECT_EQ(Times(destination), c.times);
        EXPECT_EQ(destination->GetKeyInterpolation(0), eVykKeyLinear); // the source key's
    }
    // Refused: empty span, period below a tick, a curve into itself.
    VykResampleCurve(source, destination, Seconds(1), Seconds(1), Seconds(0.3), eVykKeyLinear, 0, false);
    VykResampleCurve(source, destination, Seconds(0), Seconds(1), VykTime(0), eVykKeyLinear, 0, false);
    VykResampleCurve(source, source, Seconds(0), Seconds(1), Seconds(0.3), eVykKeyLinear, 0, false);
    VykResampleCurve(nullptr, destination, Seconds(0), Seconds(1), Seconds(0.3), eVykKeyLinear, 0, false);
    // The five keys of the last case above, the one with an end key: a refused call does not clear
    // the destination either.
    EXPECT_EQ(destination->GetKeyCount(), 5);
    EXPECT_EQ(source->GetKeyCount(), 2);

    struct InPlaceCase
    {
        double start;
        bool align;
        std::vector<double> times;
    };
    const InPlaceCase inPlace[] = {
        {0.75, true, {1, 1.5, 2}},       // moved up to the next multiple
        {0.25, true, {0.25, 0.75, 1.25, 1.75}}, // rounds down to 0: kept
        {0.75, false, {0.75, 1.25, 1.75}},
    };
    for (const InPlaceCase& c : inPlace) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.align);
        VykAnimCurve* curve = VykAnimCurve::Create(static_cast<VykObject*>(mScene), "curve");
        curve->CopyCurve(*source, true);
        // The open stop ends at the source's last key at 2 s: from 0.75 the steps are 1.25 and
        // 1.75, and 2.25 would lie past it. Keys before the start are dropped, so the one at 0 s
        // is gone in all three cases.
        VykResampleCurveInPlace(curve, Seconds(0.5), Seconds(c.start), VykTime(INT64_MAX), c.align);
        EXPECT_EQ(Times(curve), c.times);
        EXPECT_FLOAT_EQ(curve->GetKeyValue(0), float(c.times[0] * 10));
        EXPECT_EQ(curve->GetKeyTangentMode(0), eVykKeyTangentAuto);
        curve->Destroy();
    }
    // Open ends: the first and last keys.
    VykResampleCurveInPlace(source, Seconds(0.5), VykTime(KFCurve::kOpenStart), VykTime(INT64_MAX), false);
    EXPECT_EQ(Times(source), (std::vector<double>{0, 0.5, 1, 1.5, 2}));
    // The span is valid here and only the period of zero is refused, so the five keys of the
    // previous call stay.
    VykResampleCurveInPlace(source, VykTime(0), Seconds(0), Seconds(1), false);
    EXPECT_EQ(source->GetKeyCount(), 5);
}

} // namespace vyk_curve_bridge_test
