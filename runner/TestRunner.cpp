/*
 * Keeps a table of named test functions and turns command-line selectors into one output text.
 * CreateStandard fills the table; Run resolves each selector through Find and ConvertCount, calls
 * the function and appends its text, which has to be JSON already because nothing here escapes it.
 * Help, errors and results all come back as the same plain string, so a caller can tell them apart
 * only by content.
 */
#include "runner/TestRunner.h"

#include "runner/EmptyExportImportTest.h"
#include "runner/ObjectCreateTest.h"
#include "runner/SetControlPointAtTest.h"
#include "vyksdk/foundation/VykNumberText.h"

#include <cstring>

TestRunner TestRunner::CreateStandard()
{
    // A run without selectors follows this order.
    TestRunner runner;
    runner.Register("VykObjectCreate", &ObjectCreateTest);
    runner.Register("EmptyExportImport", &EmptyExportImportTest);
    runner.Register("SetControlPointAt", &SetControlPointAtTest);
    return runner;
}

void TestRunner::Register(std::string_view name, TestFunction function)
{
    // Duplicates are not rejected: Find would return the earlier entry, while a run without
    // selectors would call both.
    mTests.push_back(Entry{std::string(name), function});
}

TestFunction TestRunner::Find(std::string_view name) const
{
    for (const Entry& entry : mTests) {
        if (entry.name == name)
            return entry.function;
    }
    return nullptr;
}

bool TestRunner::ConvertCount(const char* text, int32_t& count)
{
    // Scanning into 64 bits lets a value such as 3000000000 be seen as out of range instead of
    // wrapping; count is written only on success.
    int64_t value = 0;
    if (!VykScanInt64(text, value))
        return false;
    if (value < INT32_MIN || value > INT32_MAX)
        return false;
    count = static_cast<int32_t>(value);
    return true;
}

std::string TestRunner::Usage() const
{
    std::string text = "Usage: vykrunner [TEST[:COUNT]]...\n"
                       "Runs the timing tests named, in the order given (every test with its default count when "
                       "none is named), and prints their results as one JSON text.\n"
                       "A COUNT sets the test's number of iterations.\n"
                       "Tests:";
    for (const auto& test : mTests)
        text += " " + test.name;
    text += "\n";
    return text;
}

std::string TestRunner::Run(int argc, const char* const* argv) const
{
    std::string out = "{\"tests\": [";
    if (argc <= 1) {
        for (size_t i = 0; i < mTests.size(); ++i) {
            if (i > 0)
                out += ',';
            out += mTests[i].function(-1);
        }
        out += "]}";
        return out;
    }

    // A request for help prints how to call the runner and runs nothing.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return Usage();
    }

    for (int i = 1; i < argc; ++i) {
        const char* selector = argv[i];
        const char* colon = std::strchr(selector, ':');
        // The first colon splits the selector: "SetControlPointAt:20" gives that name and the
        // count text "20".
        const std::string_view name = colon ? std::string_view(selector, static_cast<size_t>(colon - selector))
                                            : std::string_view(selector);
        const TestFunction function = Find(name);
        if (!function)
            return std::string("Error: Could not find test function: ") + selector;

        // Without a colon the count stays -1, which asks the test for its default.
        int32_t count = -1;
        if (colon && !ConvertCount(colon + 1, count))
            return std::string("Error: Could not convert \"") + (colon + 1) + "\" to an integer";

        out += function(count);
        // An earlier argument has either appended a result or ended the run, so the position alone
        // decides the comma.
        if (i + 1 < argc)
            out += ',';
    }
    out += "]}";
    return out;
}
