/*
 * Feeds command lines to TestRunner::Run and checks both the text it returns and which test
 * functions ran. Alpha and Beta log their calls in gCalls, which RunWith clears before each run,
 * so the log has to be read after RunWith and before the next one. The last test looks up names in
 * the standard table through Find and runs nothing.
 */
#include "runner/TestRunner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test_runner_test {

// Every call of the two stand-in tests, as "A<count>" or "B<count>".
std::vector<std::string> gCalls;

// The logged text is also the result, so the runner's output shows which function produced each
// entry and with what count.
std::string Alpha(int32_t count)
{
    gCalls.push_back("A" + std::to_string(count));
    return gCalls.back();
}

std::string Beta(int32_t count)
{
    gCalls.push_back("B" + std::to_string(count));
    return gCalls.back();
}

// An error case can still list calls, because selectors ahead of the bad one have already run.
struct SelectorCase {
    std::vector<const char*> selectors;
    const char* output;
    std::vector<std::string> calls; // tests that ran, in order
};

std::string RunWith(const std::vector<const char*>& selectors)
{
    TestRunner runner;
    runner.Register("Alpha", &Alpha);
    runner.Register("Beta", &Beta);
    // The first element stands for the program name, as in main, and is not read as a selector.
    std::vector<const char*> argv{"vykrunner"};
    argv.insert(argv.end(), selectors.begin(), selectors.end());
    gCalls.clear();
    return runner.Run(static_cast<int>(argv.size()), argv.data());
}

void ExpectCases(const std::vector<SelectorCase>& cases)
{
    for (const SelectorCase& c : cases) {
        std::string label;
        for (const char* s : c.selectors)
            label += std::string("[") + s + "]";
        // RunWith refills gCalls, so it has to be called before the log is compared below.
        EXPECT_EQ(RunWith(c.selectors), c.output) << label;
        EXPECT_EQ(gCalls, c.calls) << label;
    }
}

TEST(TestRunner, RunsEveryTestWithItsDefaultCountInRegistrationOrderWithoutSelectors)
{
    ExpectCases({{{}, "{\"tests\": [A-1,B-1]}", {"A-1", "B-1"}}});
}

TEST(TestRunner, PrintsItsUsageForHelpAndRunsNothing)
{
    // In the last case a valid test stands before --help, yet it must not run either.
    for (const std::vector<const char*>& selectors :
         {std::vector<const char*>{"--help"}, {"-h"}, {"Alpha", "--help"}}) {
        const std::string usage = RunWith(selectors);
        // rfind with position 0 can match only at the start, so a result of 0 means the text
        // begins with this line.
        EXPECT_EQ(usage.rfind("Usage: vykrunner [TEST[:COUNT]]...", 0), 0u) << usage;
        EXPECT_NE(usage.find("Tests: Alpha Beta\n"), std::string::npos) << usage;
        EXPECT_TRUE(gCalls.empty());
    }
}

TEST(TestRunner, RunsSelectedTestsInCommandLineOrderWithTheirCounts)
{
    ExpectCases({
        {{"Beta"}, "{\"tests\": [B-1]}", {"B-1"}},
        {{"Alpha:10", "Beta"}, "{\"tests\": [A10,B-1]}", {"A10", "B-1"}},
        {{"Beta:0", "Alpha:3"}, "{\"tests\": [B0,A3]}", {"B0", "A3"}},
        {{"Alpha", "Alpha:2", "Alpha"}, "{\"tests\": [A-1,A2,A-1]}", {"A-1", "A2", "A-1"}},
    });
}

TEST(TestRunner, ReadsTheCountAsLeadingWhiteSpaceSignAndDigitsUpToTheFirstOtherCharacter)
{
    // The count text starts after the first colon. "Alpha:5:7" therefore gives "5:7", which is
    // read as 5 because the second colon ends the digits. Leading zeros do not switch to octal:
    // 007 is 7. The last two cases are the limits of int32_t.
    ExpectCases({
        {{"Alpha:12abc"}, "{\"tests\": [A12]}", {"A12"}},
        {{"Alpha:5:7"}, "{\"tests\": [A5]}", {"A5"}},
        {{"Alpha: \t+8"}, "{\"tests\": [A8]}", {"A8"}},
        {{"Alpha:007"}, "{\"tests\": [A7]}", {"A7"}},
        {{"Alpha:-7"}, "{\"tests\": [A-7]}", {"A-7"}},
        {{"Alpha:2147483647"}, "{\"tests\": [A2147483647]}", {"A2147483647"}},
        {{"Alpha:-2147483648"}, "{\"tests\": [A-2147483648]}", {"A-2147483648"}},
    });
}

TEST(TestRunner, RefusesACountWithoutDigitsOrOutsideThe32BitRangeWithTheCountText)
{
    // 2147483648 and -2147483649 lie one past each limit. 99999999999 would still fit 64 bits, and
    // the 23-digit number overflows those as well. The message quotes the count text alone, so
    // "Alpha::5" reports ":5".
    ExpectCases({
        {{"Alpha:"}, "Error: Could not convert \"\" to an integer", {}},
        {{"Alpha:abc"}, "Error: Could not convert \"abc\" to an integer", {}},
        {{"Alpha:-"}, "Error: Could not convert \"-\" to an integer", {}},
        {{"Alpha: x1"}, "Error: Could not convert \" x1\" to an integer", {}},
        {{"Alpha::5"}, "Error: Could not convert \":5\" to an integer", {}},
        {{"Alpha:2147483648"}, "Error: Could not convert \"2147483648\" to an integer", {}},
        {{"Alpha:-2147483649"}, "Error: Could not convert \"-2147483649\" to an integer", {}},
        {{"Alpha:99999999999"}, "Error: Could not convert \"99999999999\" to an integer", {}},
        {{"Alpha:99999999999999999999999"}, "Error: Could not convert \"99999999999999999999999\" to an integer", {}},
    });
}

TEST(TestRunner, RefusesANameThatIsNotExactlyInTheTableWithTheWholeSelector)
{
    // Case and trailing spaces matter, and an empty name matches nothing. The message repeats the
    // selector together with its count.
    ExpectCases({
        {{"Nope:12"}, "Error: Could not find test function: Nope:12", {}},
        {{"alpha"}, "Error: Could not find test function: alpha", {}},
        {{"Alpha "}, "Error: Could not find test function: Alpha ", {}},
        {{""}, "Error: Could not find test function: ", {}},
        {{":5"}, "Error: Could not find test function: :5", {}},
        // The name is looked up before the count is read.
        {{"Nope:abc"}, "Error: Could not find test function: Nope:abc", {}},
    });
}

TEST(TestRunner, StopsAtTheFirstBadSelectorAndDropsTheResultsOfTestsThatAlreadyRan)
{
    // The expected calls show that selectors are resolved one at a time: in the second case Beta
    // and Alpha have run before "x" is refused, and the Beta behind it never starts.
    ExpectCases({
        {{"Alpha:1", "Nope", "Beta"}, "Error: Could not find test function: Nope", {"A1"}},
        {{"Beta", "Alpha:1", "Alpha:x", "Beta"}, "Error: Could not convert \"x\" to an integer", {"B-1", "A1"}},
    });
}

TEST(TestRunner, FindsTheStandardTestsByTheirExactNames)
{
    const TestRunner runner = TestRunner::CreateStandard();
    EXPECT_NE(runner.Find("VykObjectCreate"), nullptr);
    EXPECT_NE(runner.Find("SetControlPointAt"), nullptr);
    EXPECT_EQ(runner.Find("setcontrolpointat"), nullptr);
    EXPECT_EQ(runner.Find("vykobjectcreate"), nullptr);
    EXPECT_EQ(runner.Find("VykObjectCreat"), nullptr);
    EXPECT_EQ(runner.Find(""), nullptr);
}

} // namespace test_runner_test
