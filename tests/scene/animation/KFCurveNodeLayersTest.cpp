/*
 * Checks how a KFCurveNode carries a chain of layers: how layers are made, ordered by id,
 * detached, copied, moved and destroyed with their root. Each test builds a root with leaf curves
 * through Channel, changes its chain, and compares the ids read back by ChainIds. The root counts
 * as layer 0, so it heads every id list. Whatever a test gets back unlinked, such as a copy or a
 * detached layer, it must destroy itself, because the fixture checks for curves left over.
 */
#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNode.h"
#include "vyksdk/scene/animation/KFCurveNodeDataType.h"

#include "tests/support/KFCurveLeakCheck.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The leaf curves are created here because the tests go straight to Get(i)->GetCurve(). The caller
// owns the node and must destroy it.
KFCurveNode* Channel(const char* type)
{
    KFCurveNode* node = KFCurveNode::CreateForDataType(KFCurveNodeDataType::Find(type), type);
    node->CreateLeafCurves();
    return node;
}

// Starts at the given node itself, so a root with layers 1 and 3 gives {0, 1, 3}; a null node
// gives an empty list.
std::vector<int32_t> ChainIds(const KFCurveNode* node)
{
    std::vector<int32_t> ids;
    for (; node; node = node->GetNextLayer())
        ids.push_back(node->GetLayerId());
    return ids;
}

} // namespace

// Keys need a manager; every curve of a test is given back at its end.
class KFCurveNodeLayers : public KFCurveLeakCheck
{
};

TEST_F(KFCurveNodeLayers, NewLayersTakeNeutralValuesAndColours)
{
    struct Case
    {
        const char* type;
        int32_t layerType;
        // Its size is also the expected number of components: the rotation case wants four curves
        // in the layer, where a plain rotation channel has three.
        std::vector<float> defaults;
    };
    const Case cases[] = {
        {"Lcl Scaling", 3, {1, 1, 1}},
        {"Lcl Translation", 1, {0, 0, 0}},
        {"Lcl Rotation", 4, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        KFCurveNode* node = Channel(c.type);
        node->SetLayerType(c.layerType, node);
        node->Get(0)->GetCurve()->SetColor(0.25f, 0.5f, 0.75f);
        // 7 is none of the expected defaults, so a layer that merely copied its source's defaults
        // would fail.
        for (int i = 0; i < node->GetCount(); ++i)
            node->Get(i)->GetCurve()->SetDefaultValue(7.0f);
        KFCurveNode* layer = node->CreateLayer(5, true);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(node->GetNextLayer(), layer);
        EXPECT_EQ(layer->GetLayerId(), 5);
        EXPECT_EQ(layer->GetLayerRoot(), node);
        ASSERT_EQ(layer->GetCount(), int(c.defaults.size()));
        for (int i = 0; i < layer->GetCount(); ++i)
            EXPECT_EQ(layer->Get(i)->GetCurve()->GetDefaultValue(), c.defaults[i]) << i;
        EXPECT_EQ(layer->Get(0)->GetCurve()->GetColor()[2], 0.75f);
        // Destroying the root has to release the new layer's curves as well; nothing else here
        // frees them.
        KFCurveNode::Destroy(node);
    }
    KFCurveNode* flat = Channel("Lcl Translation");
    flat->SetLayered(false);
    EXPECT_EQ(flat->CreateLayer(1, true), nullptr);
    KFCurveNode::Destroy(flat);
}

TEST_F(KFCurveNodeLayers, EnsureDetachAndMatchChainsById)
{
    KFCurveNode* node = Channel("Lcl Translation");
    node->EnsureLayer(0); // no chain and id 0: nothing
    EXPECT_EQ(ChainIds(node), (std::vector<int32_t>{0}));
    node->EnsureLayer(3);
    // Created after 3 but expected before it: the chain is sorted by id, not by creation.
    node->EnsureLayer(1);
    EXPECT_EQ(ChainIds(node), (std::vector<int32_t>{0, 1, 3}));
    node->EnsureLayer(2);
    EXPECT_EQ(ChainIds(node), (std::vector<int32_t>{0, 1, 2, 3}));
    KFCurveNode* two = node->FindLayer(2);
    node->EnsureLayer(2);
    EXPECT_EQ(node->FindLayer(2), two);
    // The insert point is the last layer with a smaller id, even when the id already exists;
    // nothing precedes 0, hence null below.
    EXPECT_EQ(node->FindLayerInsertPoint(3), two);
    EXPECT_EQ(node->FindLayerInsertPoint(0), nullptr);
    EXPECT_EQ(node->GetOrCreateLayerNode(4, false), nullptr);
    EXPECT_EQ(node->GetOrCreateLayerNode(4, true)->GetLayerId(), 4);

    // With false the layer comes back unlinked and the test owns it until the Destroy near the
    // end; with true, below, the result is null.
    KFCurveNode* detached = node->DetachLayer(2, false);
    EXPECT_EQ(detached, two);
    EXPECT_EQ(detached->GetNextLayer(), nullptr);
    EXPECT_EQ(ChainIds(node), (std::vector<int32_t>{0, 1, 3, 4}));
    EXPECT_EQ(node->DetachLayer(4, true), nullptr);
    // Id 0 is the root itself, which can't be detached: the chain still starts with 0.
    EXPECT_EQ(node->DetachLayer(0, true), nullptr);
    EXPECT_EQ(ChainIds(node), (std::vector<int32_t>{0, 1, 3}));

    // The chain of another node: 2 and 5 with keys; this one keeps none of 1, 3.
    KFCurveNode* other = Channel("Lcl Translation");
    other->EnsureLayer(2);
    other->EnsureLayer(5);
    other->FindLayer(5)->Get(1)->GetCurve()->AddKeyAtCurveValue(VykTime(10));
    node->CopyLayersFrom(other, false);
    EXPECT_EQ(ChainIds(node), (std::vector<int32_t>{0, 2, 5}));
    EXPECT_EQ(node->FindLayer(5)->Get(1)->GetCurve()->GetKeyCount(), 1);
    EXPECT_EQ(other->FindLayer(5)->Get(1)->GetCurve()->GetKeyCount(), 1);
    node->CopyLayersFrom(other, true); // moving: the source's curves pass over
    EXPECT_EQ(other->FindLayer(5)->Get(1)->GetCurve(), nullptr);

    // Layer 7 is created on demand and filled from the detached node, which remains the test's to
    // destroy.
    KFCurveNode* into = node->CopyIntoLayer(7, detached);
    EXPECT_EQ(into, node->FindLayer(7));
    EXPECT_EQ(ChainIds(node), (std::vector<int32_t>{0, 2, 5, 7}));
    KFCurveNode::Destroy(detached);
    KFCurveNode::Destroy(other);
    KFCurveNode::Destroy(node);
}

TEST_F(KFCurveNodeLayers, CopiesKeepStructureAndChooseTheirCurves)
{
    KFCurveNode* node = Channel("Lcl Rotation");
    node->Get(0)->GetCurve()->AddKeyAtCurveValue(VykTime(100));
    node->Get(0)->GetCurve()->AddKeyAtCurveValue(VykTime(300));
    node->SetRotationOrder(2);
    node->SetMarked(true, false, false, -1);
    node->EnsureLayer(1);
    struct Case
    {
        bool share, copyCurves, emptyCurves;
        int keys; // -1: no curve
    };
    const Case cases[] = {{false, true, false, 2}, {false, false, true, 0}, {false, false, false, -1}, {true, true, false, 2}};
    for (const Case& c : cases) {
        KFCurveNode* copy = node->Copy(c.share, c.copyCurves, c.emptyCurves, -1);
        ASSERT_EQ(copy->GetCount(), 3);
        // The source has a layer 1, but a plain copy leaves the chain behind.
        EXPECT_EQ(copy->GetNextLayer(), nullptr);
        EXPECT_EQ(copy->GetHeader() == node->GetHeader(), c.share);
        EXPECT_EQ(copy->GetRotationOrder(), 2);
        EXPECT_TRUE(c.share || copy->IsMarked());
        const KFCurve* curve = copy->Get(0)->GetCurve();
        EXPECT_EQ(curve ? curve->GetKeyCount() : -1, c.keys);
        KFCurveNode::Destroy(copy);
    }
    // Of the keys at 100 and 300 only the second lies within 200 to 400.
    KFCurveNode* range = node->CopyTimeRange(VykTime(200), VykTime(400));
    EXPECT_EQ(range->Get(0)->GetCurve()->GetKeyCount(), 1);
    EXPECT_EQ(range->GetNextLayer(), nullptr);
    KFCurveNode* ranged = node->CopyTimeRangeWithLayers(VykTime(0), VykTime(400));
    EXPECT_EQ(ChainIds(ranged), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(ranged->Get(0)->GetCurve()->GetKeyCount(), 2);

    // Content copies: the curves' keys, not the names.
    KFCurveNode* target = Channel("Lcl Translation");
    target->CopyFrom(node, false);
    EXPECT_STREQ(target->GetName(), "Lcl Translation");
    EXPECT_EQ(target->Get(0)->GetCurve()->GetKeyCount(), 2);
    EXPECT_EQ(ChainIds(target), (std::vector<int32_t>{0, 1}));

    // True links the children too, the later calls with false only the nodes. So Get(1) ends at
    // node's child, while target leads to node, then ranged, and stops there because the next step
    // would be target again.
    target->SetReference(node, true);
    node->SetReference(ranged, false);
    ranged->SetReference(target, false); // a loop: the walk stops before closing it
    EXPECT_EQ(target->Get(1)->GetReferenceRoot(), node->Get(1));
    EXPECT_EQ(target->GetReferenceRoot(), ranged);
    target->SetSourceNode(range);
    EXPECT_EQ(target->Get(2)->GetHeader(), range->Get(2)->GetHeader());
    EXPECT_EQ(target->Get(2)->GetSourceNode(), range->Get(2));
    KFCurveNode::Destroy(target);
    KFCurveNode::Destroy(range);
    KFCurveNode::Destroy(ranged);
    KFCurveNode::Destroy(node);
}

TEST_F(KFCurveNodeLayers, QuaternionModeCoversTheChain)
{
    KFCurveNode* node = Channel("Lcl Rotation");
    node->EnsureLayer(1);
    node->EnsureLayer(2);
    // Set once on the root, the mode must reach layers 1 and 2, so the loop checks the whole
    // chain.
    node->SetQuaternionInterpolation(3);
    for (const KFCurveNode* at = node; at; at = at->GetNextLayer())
        EXPECT_EQ(at->GetQuaternionInterpolation(), 3);
    KFCurveNode::Destroy(node);
}
