// Items run ahead of their consumer on the process's worker pool: each item
// runs exactly once, whether a worker or the consumer's Take runs it; the
// pool outlives a pipeline and serves the next one; items the consumer is
// done with are forgotten while the indexes keep counting.
#include "vyksdk/iocore/field/VykArrayPipeline.h"
#include "tests/support/VykChildProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

namespace vyk_array_pipeline_test {

struct Item
{
    std::atomic<int> runs{0};
};

void RunItem(void*, void* item)
{
    static_cast<Item*>(item)->runs.fetch_add(1);
}

TEST(VykArrayPipeline, EveryItemRunsOnceAcrossPipelinesAndForgottenItemsLeaveTheIndexesCounting)
{
    constexpr size_t kItems = 200;
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        std::vector<Item> items(kItems);
        {
            VykArrayPipeline pipeline(&RunItem, nullptr);
            // Half the items allowed to the workers, taken in order; the
            // rest added and allowed in steps, some never run.
            for (size_t i = 0; i < kItems / 2; ++i)
                EXPECT_EQ(pipeline.Add(&items[i]), i);
            pipeline.SetLimit(kItems / 2);
            for (size_t i = 0; i < kItems / 4; ++i)
                pipeline.Take(i);
            pipeline.Forget(kItems / 4);
            EXPECT_EQ(pipeline.GetCount(), kItems / 2);
            // Forgotten: nothing happens.
            pipeline.Take(0);
            for (size_t i = kItems / 2; i < kItems; ++i)
                EXPECT_EQ(pipeline.Add(&items[i]), i);
            pipeline.SetLimit(kItems - 10);
            for (size_t i = kItems / 4; i < kItems - 10; ++i)
                pipeline.Take(i);
            // Marked finished without running.
            for (size_t i = kItems - 10; i < kItems; ++i)
                pipeline.Take(i, false);
            pipeline.Forget(kItems);
            EXPECT_EQ(pipeline.GetCount(), kItems);
        }
        for (size_t i = 0; i < kItems; ++i)
            EXPECT_EQ(items[i].runs.load(), i < kItems - 10 ? 1 : 0) << i;
    }
}

TEST(VykArrayPipeline, ADestroyedPipelineLeavesNoItemToItsWorkers)
{
    // Items allowed and never taken: the pipeline's end waits for those
    // running and drops the rest, so none runs on freed state afterwards.
    for (int pass = 0; pass < 20; ++pass) {
        std::vector<Item> items(64);
        {
            VykArrayPipeline pipeline(&RunItem, nullptr);
            for (Item& item : items)
                pipeline.Add(&item);
            pipeline.SetLimit(items.size());
        }
        for (const Item& item : items)
            EXPECT_LE(item.runs.load(), 1);
    }
}

// Runs every item through one pipeline, allowed to the workers and taken in order.
void RunAll(std::vector<Item>& items)
{
    VykArrayPipeline pipeline(&RunItem, nullptr);
    for (Item& item : items)
        pipeline.Add(&item);
    pipeline.SetLimit(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        pipeline.Take(i);
}

// A child made by fork after the workers started has none of them: its
// pipelines run every item on the consumer, and the process ends without
// waiting for workers it never had.
TEST(VykArrayPipeline, AForkedChildRunsItsItemsAloneAndEnds)
{
    std::vector<Item> started(8);
    RunAll(started);
    const std::string failure = VykRunInChild(
        [] {
            std::vector<Item> items(64);
            RunAll(items);
            for (const Item& item : items) {
                if (item.runs.load() != 1)
                    return std::string("an item did not run once");
            }
            // The process's own end, static destructors included.
            VykReportFromChild("");
            std::exit(0);
            return std::string();
        },
        false);
    EXPECT_EQ(failure, "");
}

} // namespace vyk_array_pipeline_test
