/*
 * Drives a progress tracker through start, advance, complete and polling, and checks the
 * percentage, the reports a callback gets and the cancelled state. Several tests share one
 * callback, which gets its Reports object back through the user-data pointer, stores the report
 * there and returns a preset answer; a false answer cancels the run. The Reports object has to
 * outlive the calls that report to it. The last test polls from the main thread while a worker
 * adds work.
 */
#include "vyksdk/io/VykProgressTracker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vyk_progress_tracker_test {

// Records every report and answers with a preset value.
struct Reports
{
    static bool Record(void* userData, float percent, const char* text)
    {
        auto* self = static_cast<Reports*>(userData);
        self->percents.push_back(percent);
        // A null text is stored as an empty string, because building a std::string from a null
        // pointer is undefined.
        self->texts.push_back(text ? text : "");
        return self->answer;
    }

    std::vector<float> percents;
    std::vector<std::string> texts;
    bool answer = true;
};

} // namespace vyk_progress_tracker_test

using vyk_progress_tracker_test::Reports;

TEST(ProgressTracker, ReportsOnlyOnceTheWorkGrewStrictlyBeyondTheThreshold)
{
    VykProgressTracker tracker;
    Reports reports;
    tracker.SetProgressCallback(&Reports::Record, &reports);
    tracker.Start();
    tracker.Advance(0.5f, "one");
    tracker.Advance(0.5f, "two");
    EXPECT_TRUE(reports.percents.empty());  // 1.0 is not above 0.01 x 100
    tracker.Advance(0.5f, "three");
    // Growth of 1.5 passes the threshold of 1. The assertion stops the test here if the report is
    // absent, since reading percents[0] of an empty vector is undefined.
    ASSERT_EQ(reports.percents.size(), 1u);
    EXPECT_FLOAT_EQ(reports.percents[0], 1.5f);
    EXPECT_EQ(reports.texts[0], "three");
    EXPECT_TRUE(tracker.Complete(""));
    ASSERT_EQ(reports.percents.size(), 2u);
    EXPECT_FLOAT_EQ(reports.percents[1], 100.0f);
}

TEST(ProgressTracker, KeepsTheWorkWithinZeroAndTheTotal)
{
    VykProgressTracker tracker;
    tracker.Start();
    // No total was set, so the default of 100 applies: 0 + 250 is cut to 100, and 100 - 1000 =
    // -900 further down is raised to 0.
    tracker.Advance(250.0f, "beyond");
    EXPECT_FLOAT_EQ(tracker.GetPercent(), 100.0f);
    tracker.Advance(-1000.0f, "below");
    EXPECT_FLOAT_EQ(tracker.GetPercent(), 0.0f);
    tracker.Advance(std::numeric_limits<float>::quiet_NaN(), "nan");
    EXPECT_FLOAT_EQ(tracker.GetPercent(), 100.0f);  // a NaN sum is clamped to the total
    VykString text;
    EXPECT_FLOAT_EQ(tracker.GetProgress(&text), 100.0f);
    EXPECT_STREQ(text, "nan");
    EXPECT_FLOAT_EQ(tracker.GetProgress(nullptr), 100.0f);
}

TEST(ProgressTracker, PercentagesOfDegenerateQuotientsAreHundred)
{
    struct Case {
        float current;
        float total;
        float percent;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // 0/0 is NaN and 5/0 is infinite in IEEE arithmetic, and both must give 100. Finite quotients
    // are clamped: -1/4 would be -25 and gives 0, 8/4 would be 200 and gives 100.
    const Case cases[] = {
        {0.0f, 0.0f, 100.0f}, {5.0f, 0.0f, 100.0f}, {1.0f, 4.0f, 25.0f}, {-1.0f, 4.0f, 0.0f},
        {inf, 4.0f, 100.0f},  {1.0f, inf, 0.0f},    {8.0f, 4.0f, 100.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(VykProgressTracker::ToPercent(c.current, c.total), c.percent) << c.current << "/" << c.total;
}

TEST(ProgressTracker, ANonPositiveTotalBecomesZeroAndGivesHundred)
{
    VykProgressTracker tracker;
    tracker.SetTotal(-5.0f);
    tracker.Start();
    EXPECT_FLOAT_EQ(tracker.GetPercent(), 100.0f);
    tracker.SetTotal(200.0f);
    tracker.Advance(50.0f, "");
    EXPECT_FLOAT_EQ(tracker.GetPercent(), 25.0f);
}

TEST(ProgressTracker, AThresholdOfTheWholeTotalLeavesOnlyTheFinalReport)
{
    VykProgressTracker tracker;
    Reports reports;
    tracker.SetProgressCallback(&Reports::Record, &reports);
    tracker.SetThreshold(250.0f);  // clamped to 100 percent
    tracker.Start();
    // The ten steps add up to 400, which is cut to 100; that equals the threshold and is not above
    // it, so no step reports.
    for (int i = 0; i < 10; ++i)
        tracker.Advance(40.0f, "step");
    EXPECT_TRUE(reports.percents.empty());
    tracker.Complete("done");
    ASSERT_EQ(reports.percents.size(), 1u);
    EXPECT_EQ(reports.texts[0], "done");
}

TEST(ProgressTracker, AFalseAnswerCancelsUntilTheNextStart)
{
    VykProgressTracker tracker;
    Reports reports;
    reports.answer = false;
    tracker.SetProgressCallback(&Reports::Record, &reports);
    tracker.Start();
    tracker.Advance(10.0f, "first");
    EXPECT_TRUE(tracker.IsCancelled());
    // A cancelled tracker drops the step: the work stays at 10 and the callback is not called.
    tracker.Advance(10.0f, "ignored");
    EXPECT_FLOAT_EQ(tracker.GetPercent(), 10.0f);
    EXPECT_EQ(reports.percents.size(), 1u);
    EXPECT_FALSE(tracker.Complete("end"));  // still reports, and stays cancelled
    EXPECT_EQ(reports.percents.size(), 2u);
    EXPECT_FLOAT_EQ(tracker.GetPercent(), 100.0f);
    EXPECT_TRUE(tracker.IsCancelled());
    tracker.Start();
    EXPECT_FALSE(tracker.IsCancelled());
    EXPECT_FLOAT_EQ(tracker.GetPercent(), 0.0f);
}

TEST(ProgressTracker, AThrowingCallbackCancelsAndNothingPassesThrough)
{
    VykProgressTracker tracker;
    int calls = 0;
    tracker.SetProgressCallback(
        [](void* userData, float, const char*) -> bool {
            ++*static_cast<int*>(userData);
            throw std::runtime_error("caller's fault");
        },
        &calls);
    tracker.Start();
    EXPECT_NO_THROW(tracker.Advance(10.0f, "first"));
    EXPECT_TRUE(tracker.IsCancelled());
    // Starts as true so that the check below proves that Complete returned false and did not
    // merely leave the variable untouched.
    bool completed = true;
    EXPECT_NO_THROW(completed = tracker.Complete("end"));
    EXPECT_FALSE(completed);
    EXPECT_EQ(calls, 2);
}

TEST(ProgressTracker, CompleteWithoutCallbackSucceeds)
{
    VykProgressTracker tracker;
    tracker.Start();
    EXPECT_TRUE(tracker.Complete("done"));
    VykString text;
    EXPECT_FLOAT_EQ(tracker.GetProgress(&text), 100.0f);
    EXPECT_STREQ(text, "done");
    // The caller's lock is taken only without a callback; both calls pair up.
    tracker.Lock();
    tracker.Unlock();
}

// A worker advances while another thread polls, with and without a callback
// (run under ThreadSanitizer).
TEST(ProgressTrackerThread, PollingWhileAnotherThreadAdvancesIsRaceFree)
{
    for (const bool withCallback : {false, true}) {
        VykProgressTracker tracker;
        std::atomic<int> calls{0};
        if (withCallback) {
            tracker.SetProgressCallback(
                [](void* userData, float, const char*) {
                    static_cast<std::atomic<int>*>(userData)->fetch_add(1);
                    return true;
                },
                &calls);
        }
        // A report needs growth of more than 1 percent of 1000, so 11 steps of 1. That gives about
        // 90 reports in 1000 steps, well above the 50 asked for below.
        tracker.SetTotal(1000.0f);
        tracker.Start();
        std::thread worker([&tracker] {
            for (int i = 0; i < 1000; ++i)
                tracker.Advance(1.0f, "working");
            tracker.Complete("");
        });
        float last = 0.0f;
        VykString text;
        // Ends because the worker's Complete brings the percentage to 100. A reading lower than
        // the one before fails the check.
        while (last < 100.0f) {
            const float percent = tracker.GetProgress(&text);
            EXPECT_GE(percent, last);
            last = percent;
        }
        // Joined before tracker and calls go out of scope, as the worker uses both, and destroying
        // a joinable std::thread ends the program.
        worker.join();
        if (withCallback) {
            EXPECT_GT(calls.load(), 50);
        }
    }
}
