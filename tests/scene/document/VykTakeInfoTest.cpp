/*
 * Checks how VykTakeInfo and VykStatistics behave as values: what a new object holds, what copying
 * and assigning carry over, and that a copy does not depend on its source. Helpers build a filled
 * take and flatten layers or statistics into name and number pairs, so whole lists compare in one
 * expectation, order included. The statistics tests collect pairs in a VykCollectingStatistics and
 * read them back through a plain VykStatistics.
 */
#include "vyksdk/scene/document/VykStatistics.h"
#include "vyksdk/scene/document/VykTakeInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vyk_take_info_test {

using Layers = std::vector<std::pair<std::string, int32_t>>;

// Copies each layer name into a std::string, so the result stays valid after the take clears its
// layers.
Layers LayersOf(const VykTakeInfo& take)
{
    Layers layers;
    for (int i = 0; i < take.GetLayerCount(); ++i)
        layers.emplace_back(take.GetLayer(i)->name.Buffer(), take.GetLayer(i)->id);
    return layers;
}

using Items = std::vector<std::pair<std::string, int32_t>>;

Items ItemsOf(const VykStatistics& statistics)
{
    Items items;
    VykString name;
    int32_t count = 0;
    for (int i = 0; i < statistics.GetNbItems(); ++i) {
        // A refused index leaves name and count as they were, so a failure here would also list
        // the previous pair again.
        EXPECT_TRUE(statistics.GetItemPair(i, name, count));
        items.emplace_back(name.Buffer(), count);
    }
    return items;
}

// Gives each field a value that a new take does not have, so a field missed by a copy shows up.
// The exception is a take without layers, whose empty list and currentLayer match the defaults.
VykTakeInfo MakeTake(const char* name, int layerCount)
{
    VykTakeInfo take;
    take.name = name;
    take.importName = "imported";
    take.description = "a walk";
    take.select = false;
    take.localTimeSpan.Set(VykTime(10), VykTime(20));
    take.referenceTimeSpan.Set(VykTime(5), VykTime(25));
    take.importOffset = VykTime(7);
    take.importOffsetType = 0;
    for (int i = 0; i < layerCount; ++i)
        take.AddLayer(("layer" + std::to_string(i)).c_str(), 100 + i);
    // The last layer becomes current: 3 layers give index 2, and 0 layers give -1, the value of a
    // new take.
    take.currentLayer = layerCount - 1;
    return take;
}

// Layers are compared by name and id, not by address, so takes with separate records can still
// match.
void ExpectSameTake(const VykTakeInfo& actual, const VykTakeInfo& expected)
{
    EXPECT_STREQ(actual.name, expected.name);
    EXPECT_STREQ(actual.importName, expected.importName);
    EXPECT_STREQ(actual.description, expected.description);
    EXPECT_EQ(actual.select, expected.select);
    EXPECT_EQ(actual.localTimeSpan, expected.localTimeSpan);
    EXPECT_EQ(actual.referenceTimeSpan, expected.referenceTimeSpan);
    EXPECT_EQ(actual.importOffset, expected.importOffset);
    EXPECT_EQ(actual.importOffsetType, expected.importOffsetType);
    EXPECT_EQ(LayersOf(actual), LayersOf(expected));
    EXPECT_EQ(actual.currentLayer, expected.currentLayer);
}

TEST(VykTakeInfoTest, ANewTakeHasEmptyTextsZeroSpansAndNoLayer)
{
    const VykTakeInfo take;
    EXPECT_STREQ(take.name, "");
    EXPECT_STREQ(take.importName, "");
    EXPECT_STREQ(take.description, "");
    EXPECT_TRUE(take.select);
    EXPECT_EQ(take.localTimeSpan, VykTimeSpan(VykTime(0), VykTime(0)));
    EXPECT_EQ(take.referenceTimeSpan, VykTimeSpan(VykTime(0), VykTime(0)));
    EXPECT_EQ(take.importOffset, VykTime(0));
    EXPECT_EQ(take.importOffsetType, 1);
    EXPECT_EQ(take.GetLayerCount(), 0);
    EXPECT_EQ(take.GetLayer(0), nullptr);
    EXPECT_EQ(take.currentLayer, -1);
}

TEST(VykTakeInfoTest, CopiesOwnTheirLayerRecords)
{
    VykTakeInfo source = MakeTake("walk", 2);
    VykTakeInfo copy(source);
    ExpectSameTake(copy, source);
    // Equal contents would also pass if both takes shared their records; different addresses rule
    // that out.
    EXPECT_NE(copy.GetLayer(0), source.GetLayer(0));

    source.ClearLayers();
    source.name = "run";
    EXPECT_EQ(LayersOf(copy), (Layers{{"layer0", 100}, {"layer1", 101}}));
    EXPECT_STREQ(copy.name, "walk");
}

TEST(VykTakeInfoTest, AssignmentReplacesTheLayerListByTheOthers)
{
    struct Case {
        int targetLayers;
        int sourceLayers;
    };
    // The cases shrink a list, fill an empty one and empty a filled one. In the first,
    // currentLayer must drop from 4 to 1 along with the layers.
    for (const Case& c : {Case{5, 2}, Case{0, 3}, Case{4, 0}}) {
        SCOPED_TRACE(testing::Message() << c.targetLayers << " layers take " << c.sourceLayers);
        VykTakeInfo target = MakeTake("target", c.targetLayers);
        const VykTakeInfo source = MakeTake("source", c.sourceLayers);
        target = source;
        ExpectSameTake(target, source);
    }
}

TEST(VykTakeInfoTest, SelfAssignmentChangesNothing)
{
    VykTakeInfo take = MakeTake("walk", 3);
    // A separate copy is needed as the reference, since comparing the take with itself afterwards
    // would prove nothing.
    const VykTakeInfo before(take);
    VykTakeInfo& alias = take;
    take = alias;
    ExpectSameTake(take, before);
}

TEST(VykTakeInfoTest, HeapRecordsAreDeletedWithTheirLayers)
{
    // The temporary from MakeTake is gone after this statement, so the three layers counted next
    // belong to the heap take.
    VykTakeInfo* take = new VykTakeInfo(MakeTake("walk", 3));
    EXPECT_EQ(take->GetLayerCount(), 3);
    delete take;
}

TEST(VykStatisticsTest, TheBaseCollectsNothing)
{
    VykStatistics statistics;
    EXPECT_FALSE(statistics.AddItem("Model", 3));
    EXPECT_EQ(statistics.GetNbItems(), 0);
}

TEST(VykStatisticsTest, AssignmentCopiesThePairsInOrder)
{
    VykCollectingStatistics collected;
    EXPECT_TRUE(collected.AddItem("Model", 3));
    EXPECT_TRUE(collected.AddItem("Video", 1));

    VykStatistics statistics;
    // Only the base part is assigned, so the pairs have to be held there to arrive.
    statistics = collected;
    EXPECT_EQ(ItemsOf(statistics), (Items{{"Model", 3}, {"Video", 1}}));
    // The copy's own AddItem is the base's: the two pairs stay.
    EXPECT_FALSE(statistics.AddItem("Geometry", 4));
    EXPECT_EQ(ItemsOf(statistics), (Items{{"Model", 3}, {"Video", 1}}));

    // Assignment replaces what was there.
    VykCollectingStatistics other;
    other.AddItem("Texture", 9);
    statistics = other;
    EXPECT_EQ(ItemsOf(statistics), (Items{{"Texture", 9}}));

    VykStatistics& alias = statistics;
    statistics = alias;
    EXPECT_EQ(ItemsOf(statistics), (Items{{"Texture", 9}}));

    statistics.Reset();
    EXPECT_EQ(statistics.GetNbItems(), 0);
}

TEST(VykStatisticsTest, AnIndexOutsideThePairsLeavesTheOutputsAlone)
{
    VykCollectingStatistics statistics;
    statistics.AddItem("Model", 3);
    // With one pair, 0 is the only valid index; these lie just below, just above and far beyond
    // it.
    for (int index : {-1, 1, 1000}) {
        SCOPED_TRACE(index);
        VykString name("untouched");
        int32_t count = -7;
        EXPECT_FALSE(statistics.GetItemPair(index, name, count));
        EXPECT_STREQ(name, "untouched");
        EXPECT_EQ(count, -7);
    }
}

TEST(VykStatisticsTest, DeleteStringArrayFreesEveryElementAndEmptiesTheArray)
{
    VykArray<VykString*> strings;
    for (const char* text : {"a", "b"}) {
        // Allocation and construction are separate steps here, so freeing an element has to undo
        // both.
        void* block = VykMalloc(sizeof(VykString));
        strings.Add(new (block) VykString(text));
    }
    // A null entry must be tolerated and removed with the others: the count goes from 3 to 0.
    strings.Add(nullptr);
    VykDeleteStringArray(strings);
    EXPECT_EQ(strings.GetCount(), 0);
}

} // namespace vyk_take_info_test
