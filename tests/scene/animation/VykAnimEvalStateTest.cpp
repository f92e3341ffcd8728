#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimEvalState.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykPropertyPage.h"
#include "vyksdk/kernel/VykPropertyValue.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <vector>

namespace vyk_anim_eval_state_test {

// Allocation hooks that keep one freed block and hand it to the next
// allocation of the same size, so that a new object lands at a destroyed
// object's address.
VykMallocHandler gPreviousMalloc = nullptr;
VykFreeHandler gPreviousFree = nullptr;
void* gWatched = nullptr;
void* gHeld = nullptr;
size_t gHeldSize = 0;

void HoldingFree(void* block)
{
    if (block && block == gWatched) {
        gHeld = block;
        gWatched = nullptr;
        return;
    }
    gPreviousFree(block);
}

// The next block of at least the watched object's size (the object's own
// block, which may hold more than the object) takes the held block when it fits.
void* ReusingMalloc(size_t size)
{
    if (gHeld && size >= gHeldSize && size <= malloc_usable_size(gHeld)) {
        void* block = gHeld;
        gHeld = nullptr;
        return block;
    }
    return gPreviousMalloc(size);
}

struct ReuseGuard {
    ReuseGuard(void* watched, size_t size)
    {
        mMalloc = VykGetMallocHandler();
        mFree = VykGetFreeHandler();
        gPreviousMalloc = mMalloc ? mMalloc : VykGetDefaultMallocHandler();
        gPreviousFree = mFree ? mFree : VykGetDefaultFreeHandler();
        gWatched = watched;
        gHeldSize = size;
        VykSetMallocHandler(&ReusingMalloc);
        VykSetFreeHandler(&HoldingFree);
    }
    ~ReuseGuard()
    {
        VykSetMallocHandler(mMalloc);
        VykSetFreeHandler(mFree);
        if (gHeld)
            gPreviousFree(gHeld);
        gHeld = gWatched = nullptr;
    }

    VykMallocHandler mMalloc;
    VykFreeHandler mFree;
};

} // namespace vyk_anim_eval_state_test

namespace vyk_anim_eval_state_test {

bool Near0(const VykVector4& v) { return v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0; }

} // namespace vyk_anim_eval_state_test

class VykAnimEvalStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        ASSERT_NE(mManager, nullptr);
        mHolder = VykObject::Create(mManager, "holder");
        mValue = VykProperty::CreateOnObject(mHolder, VykGetStandardDataType(VykStandardDataType::Number), "value");
    }

    void TearDown() override { mManager->Destroy(); }

    VykManager* mManager = nullptr;
    VykObject* mHolder = nullptr;
    VykProperty mValue;
};

TEST_F(VykAnimEvalStateTest, MovingInTimeInvalidatesButKeepsRecords)
{
    VykAnimEvalState state;
    EXPECT_EQ(VykTime::kInfinite, state.GetTime().Get());
    VykNode* node = VykNode::Create(mManager, "node");
    VykNodeEvalState* record = state.GetNodeState(node);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(&node->GetTransform(), record->transform);
    EXPECT_FALSE(record->valid);
    record->valid = true;
    record->localTranslation = VykVector4(1.0, 2.0, 3.0, 0.0);
    VykPropertyEvalState* property = state.GetPropertyState(mValue);
    ASSERT_NE(property->GetValue(), nullptr);
    property->valid = true;

    // Even the same time clears every flag.
    for (int64_t time : {5, 5, 7}) {
        state.SetTime(VykTime(time));
        EXPECT_EQ(time, state.GetTime().Get());
        EXPECT_FALSE(record->valid);
        EXPECT_FALSE(property->valid);
        EXPECT_EQ(record, state.GetNodeState(node));
        EXPECT_EQ(property, state.GetPropertyState(mValue));
        EXPECT_DOUBLE_EQ(2.0, record->localTranslation[1]);
        record->valid = property->valid = true;
    }

    // An invalid property has a record without a holder.
    EXPECT_EQ(nullptr, state.GetPropertyState(VykProperty())->GetValue());

    state.Reset();
    EXPECT_EQ(VykTime::kInfinite, state.GetTime().Get());
    EXPECT_EQ(0, state.GetNodeStateCount());
    EXPECT_EQ(0, state.GetPropertyStateCount());
    EXPECT_EQ(nullptr, state.FindNodeState(node));
}

// Records are made in blocks: with several blocks, the last one part full,
// every record keeps its place, a new time clears every flag and a reset
// forgets them all.
TEST_F(VykAnimEvalStateTest, ManyRecordsKeepTheirPlacesAndAllMoveInTime)
{
    VykAnimEvalState state;
    std::vector<VykNode*> nodes;
    std::vector<VykNodeEvalState*> records;
    for (int i = 0; i < 150; ++i) {
        nodes.push_back(VykNode::Create(mManager, "node"));
        records.push_back(state.GetNodeState(nodes.back()));
        records.back()->valid = true;
    }
    EXPECT_EQ(150, state.GetNodeStateCount());
    state.SetTime(VykTime(3));
    for (size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_FALSE(records[i]->valid) << i;
        EXPECT_EQ(records[i], state.GetNodeState(nodes[i])) << i;
        EXPECT_EQ(records[i], state.FindNodeState(nodes[i])) << i;
        EXPECT_EQ(&nodes[i]->GetTransform(), records[i]->transform) << i;
    }
    state.Reset();
    EXPECT_EQ(0, state.GetNodeStateCount());
    EXPECT_EQ(nullptr, state.FindNodeState(nodes.front()));
    EXPECT_EQ(nullptr, state.FindNodeState(nodes.back()));
    EXPECT_FALSE(state.GetNodeState(nodes.back())->valid);
}

// A destroyed state leaves its records to the next state of the thread, and
// a reset keeps them: each node gets back its own record, whichever order
// nodes ask in, fresh in its results and flags, with what it keeps of the
// graph (its own node's, never another node's).
TEST_F(VykAnimEvalStateTest, RecordsTakenAgainStartFresh)
{
    std::vector<VykNode*> nodes;
    for (int i = 0; i < 150; ++i)
        nodes.push_back(VykNode::Create(mManager, "node"));
    std::vector<VykNodeEvalState*> made;
    const auto fill = [&](VykAnimEvalState& state) {
        made.clear();
        for (size_t k = 0; k < nodes.size(); ++k) {
            VykNodeEvalState* record = state.GetNodeState(nodes[k]);
            made.push_back(record);
            record->valid = record->localValid = true;
            record->localTranslation = VykVector4(1.0, 2.0, 3.0, 0.0);
            record->globalTransform[3][0] = 5.0;
            record->graphStamp = 9 + k;
        }
    };
    const auto expectFresh = [&](VykAnimEvalState& state, bool reversed) {
        for (size_t i = 0; i < nodes.size(); ++i) {
            const size_t k = reversed ? nodes.size() - 1 - i : i;
            VykNode* node = nodes[k];
            const VykNodeEvalState* record = state.GetNodeState(node);
            EXPECT_EQ(made[k], record) << k;
            EXPECT_FALSE(record->valid || record->localValid) << k;
            EXPECT_TRUE(vyk_anim_eval_state_test::Near0(record->localTranslation)) << k;
            EXPECT_TRUE(record->globalTransform.IsIdentity(0.0)) << k;
            EXPECT_EQ(9 + k, record->graphStamp) << k;
            EXPECT_EQ(node->GetUniqueID(), record->nodeId) << k;
            EXPECT_EQ(&node->GetTransform(), record->transform) << k;
            EXPECT_EQ(record, state.FindNodeState(node)) << k;
        }
    };
    {
        VykAnimEvalState first;
        fill(first);
    }
    // The second state's records are the first state's: the store was taken
    // over, not made again.
    VykAnimEvalState second;
    EXPECT_EQ(nullptr, second.FindNodeState(nodes.back()));
    expectFresh(second, true);
    EXPECT_EQ(150, second.GetNodeStateCount());
    fill(second);
    second.Reset();
    EXPECT_EQ(0, second.GetNodeStateCount());
    EXPECT_EQ(nullptr, second.FindNodeState(nodes.front()));
    expectFresh(second, false);
    EXPECT_EQ(150, second.GetNodeStateCount());
}

// After a reset, nodes get their own records back: what those keep of the
// graph and of the node's properties stays (it holds for its stamps), and so
// does the parent's record, which a node asked for through it gets back
// fresh; every result and flag starts fresh.
TEST_F(VykAnimEvalStateTest, RecordsTakenBackKeepOnlyTheirLookups)
{
    VykAnimEvalState state;
    std::vector<VykNode*> nodes;
    for (int i = 0; i < 70; ++i)
        nodes.push_back(VykNode::Create(mManager, "node"));
    std::vector<VykNodeEvalState*> made;
    for (VykNode* node : nodes) {
        VykNodeEvalState* record = state.GetNodeState(node);
        record->valid = record->localValid = true;
        record->localRotation = VykVector4(1.0, 2.0, 3.0, 0.0);
        record->localTransform[3][1] = 4.0;
        record->globalTransform[3][0] = 5.0;
        record->evaluating = 1;
        record->parentState = made.empty() ? nullptr : made.back();
        record->graphStamp = 9;
        record->readPageStamp = 11;
        record->readMask = 5;
        record->readVectors[2] = VykDouble3(6.0, 7.0, 8.0);
        made.push_back(record);
    }
    state.Reset();
    // Asked from the last node up, each through its successor's parent record.
    for (size_t i = 0; i < nodes.size(); ++i) {
        const size_t k = nodes.size() - 1 - i;
        VykNodeEvalState* known = k + 1 < nodes.size() ? made[k + 1]->parentState : nullptr;
        const VykNodeEvalState* record = state.GetNodeState(nodes[k], known);
        EXPECT_EQ(made[k], record) << k;
        EXPECT_EQ(record, state.FindNodeState(nodes[k])) << k;
        EXPECT_FALSE(record->valid || record->localValid) << k;
        EXPECT_TRUE(vyk_anim_eval_state_test::Near0(record->localRotation)) << k;
        EXPECT_TRUE(record->localTransform.IsIdentity(0.0)) << k;
        EXPECT_TRUE(record->globalTransform.IsIdentity(0.0)) << k;
        EXPECT_EQ(0, record->evaluating) << k;
        EXPECT_EQ(k == 0 ? nullptr : made[k - 1], record->parentState) << k;
        EXPECT_EQ(&nodes[k]->GetTransform(), record->transform) << k;
        EXPECT_EQ(9u, record->graphStamp) << k;
        EXPECT_EQ(11u, record->readPageStamp) << k;
        EXPECT_EQ(5u, record->readMask) << k;
        EXPECT_EQ(7.0, record->readVectors[2][1]) << k;
        EXPECT_EQ(int(i + 1), state.GetNodeStateCount()) << k;
    }
    // A known record that is another node's is not taken: the node gets its own.
    EXPECT_EQ(made[3], state.GetNodeState(nodes[3], made[4]));
}

// A reset after a pass over a few of many nodes that hold records empties
// the table: the records of nodes no longer asked for do not pile up, and
// the next nodes asked for take records again from the first one on.
TEST_F(VykAnimEvalStateTest, RecordsOfNodesNoLongerAskedForAreTakenAgain)
{
    // The store an earlier state left on the thread goes to another state,
    // so that this one makes its records from the first one on.
    VykAnimEvalState taker;
    taker.GetNodeState(VykNode::Create(mManager, "taker"));
    VykAnimEvalState state;
    std::vector<VykNode*> nodes;
    std::vector<VykNodeEvalState*> made;
    for (int i = 0; i < 20000; ++i) {
        nodes.push_back(VykNode::Create(mManager, "node"));
        made.push_back(state.GetNodeState(nodes.back()));
    }
    state.Reset();
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(made[i], state.GetNodeState(nodes[i])) << i;
    state.Reset();
    EXPECT_EQ(nullptr, state.FindNodeState(nodes[15]));
    VykNodeEvalState* again = state.GetNodeState(nodes[15]);
    EXPECT_EQ(made[0], again);
    EXPECT_EQ(again, state.FindNodeState(nodes[15]));
    EXPECT_EQ(1, state.GetNodeStateCount());
}

TEST_F(VykAnimEvalStateTest, CurveNodesAreCachedOnlyWhenFound)
{
    VykAnimEvalState state;
    VykAnimLayer* layer = VykAnimLayer::Create(mManager, "layer");
    VykAnimLayer* other = VykAnimLayer::Create(mManager, "other");
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(nullptr, state.GetCurveNode(mValue, layer));
        EXPECT_EQ(0, state.GetCurveNodeCacheCount());
    }
    VykAnimCurveNode* inOther = VykAnimCurveNode::Create(mManager, "a");
    VykAnimCurveNode* inLayer = VykAnimCurveNode::Create(mManager, "b");
    mValue.ConnectSrcObject(inOther);
    mValue.ConnectSrcObject(inLayer);
    other->AddMember(inOther);
    EXPECT_EQ(nullptr, state.GetCurveNode(mValue, layer));
    layer->AddMember(inLayer);
    EXPECT_EQ(inLayer, state.GetCurveNode(mValue, layer));
    EXPECT_EQ(inOther, state.GetCurveNode(mValue, other));
    EXPECT_EQ(1, state.GetCurveNodeCacheCount());

    // The answer is remembered until the property is invalidated.
    layer->RemoveMember(inLayer);
    EXPECT_EQ(inLayer, state.GetCurveNode(mValue, layer));
    state.InvalidateProperty(mValue);
    EXPECT_EQ(0, state.GetCurveNodeCacheCount());
    EXPECT_EQ(nullptr, state.GetCurveNode(mValue, layer));

    // Invalidating a property never asked for changes nothing.
    EXPECT_EQ(inOther, state.GetCurveNode(mValue, other));
    VykProperty unknown =
        VykProperty::CreateOnObject(mHolder, VykGetStandardDataType(VykStandardDataType::Number), "unknown");
    state.InvalidateProperty(unknown);
    EXPECT_EQ(0, state.GetPropertyStateCount());
    EXPECT_EQ(1, state.GetCurveNodeCacheCount());
}

TEST_F(VykAnimEvalStateTest, ANodeMadeAtADestroyedNodesAddressGetsAFreshRecord)
{
    using namespace vyk_anim_eval_state_test;
    VykAnimEvalState state;
    VykNode* first = VykNode::Create(mManager, "first");
    const void* address = first;
    VykNodeEvalState* record = state.GetNodeState(first);
    record->valid = true;
    record->localTranslation = VykVector4(1.0, 2.0, 3.0, 0.0);
    VykNode* second = nullptr;
    {
        ReuseGuard guard(first, sizeof(VykNode));
        first->Destroy();
        second = VykNode::Create(mManager, "second");
    }
    ASSERT_EQ(address, static_cast<const void*>(second));
    EXPECT_EQ(nullptr, state.FindNodeState(second));
    VykNodeEvalState* fresh = state.GetNodeState(second);
    EXPECT_EQ(record, fresh);
    EXPECT_FALSE(fresh->valid);
    EXPECT_EQ(&second->GetTransform(), fresh->transform);
    EXPECT_TRUE(Near0(fresh->localTranslation));
}

TEST_F(VykAnimEvalStateTest, APropertyAtAReusedHandleDoesNotInheritACachedCurveNode)
{
    using namespace vyk_anim_eval_state_test;
    VykAnimEvalState state;
    VykAnimLayer* layer = VykAnimLayer::Create(mManager, "layer");
    VykAnimCurveNode* curveNode = VykAnimCurveNode::Create(mManager, "T");
    layer->AddMember(curveNode);
    // Another node keeps the class page alive, so the next node's page is
    // the only page made and lands where the destroyed node's page was.
    VykNode::Create(mManager, "keeper");
    VykNode* first = VykNode::Create(mManager, "first");
    VykProperty animated = first->GetNodeProperties()[VykNodeProperty::LclTranslation];
    animated.ConnectSrcObject(curveNode);
    ASSERT_EQ(curveNode, state.GetCurveNode(animated, layer));
    VykNode* second = nullptr;
    {
        ReuseGuard guard(animated.GetHandle().GetPage(), sizeof(VykPropertyPage));
        first->Destroy();
        second = VykNode::Create(mManager, "second");
    }
    const VykProperty fresh = second->GetNodeProperties()[VykNodeProperty::LclTranslation];
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer keeps freed object blocks out of use for a while,
    // so the new page may not land at the old address the case needs.
    if (!(fresh.GetHandle() == animated.GetHandle()))
        GTEST_SKIP() << "the new node's page was not placed where the destroyed one's was";
#endif
    ASSERT_TRUE(fresh.GetHandle() == animated.GetHandle());
    EXPECT_EQ(nullptr, state.GetCurveNode(fresh, layer));
    EXPECT_EQ(0, state.GetCurveNodeCacheCount());
}

// Curve nodes skip invalidating while no state holds anything, so every way
// a record comes must be seen, and every way it goes must leave the others seen.
TEST_F(VykAnimEvalStateTest, HeldRecordsAreSeenUntilTheLastGoes)
{
    if (VykAnimEvalState::AnyRecordsHeld())
        GTEST_SKIP() << "a state of another test still holds records";
    VykAnimLayer* layer = VykAnimLayer::Create(mManager, "layer");
    VykAnimCurveNode* curveNode = VykAnimCurveNode::Create(mManager, "node");
    mValue.ConnectSrcObject(curveNode);
    layer->AddMember(curveNode);
    VykNode* node = VykNode::Create(mManager, "n");

    VykAnimEvalState first;
    VykAnimEvalState second;
    first.GetNodeState(node);
    second.GetPropertyState(mValue);
    ASSERT_EQ(curveNode, second.GetCurveNode(mValue, layer));
    // The curve-node entry goes with the property's invalidation, the records with a reset.
    second.InvalidateProperty(mValue);
    EXPECT_TRUE(VykAnimEvalState::AnyRecordsHeld());
    second.Reset();
    EXPECT_TRUE(VykAnimEvalState::AnyRecordsHeld());
    first.Reset();
    EXPECT_FALSE(VykAnimEvalState::AnyRecordsHeld());
    {
        VykAnimEvalState scoped;
        EXPECT_EQ(curveNode, scoped.GetCurveNode(mValue, layer));
        EXPECT_TRUE(VykAnimEvalState::AnyRecordsHeld());
    }
    EXPECT_FALSE(VykAnimEvalState::AnyRecordsHeld());
}
