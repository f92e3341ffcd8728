// The runner's table of named timing tests and the walk over the command
// line's selectors that produces the program's one output text.
#pragma once

#include "runner/TestResult.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TestRunner
{
public:
    // A runner with the standard tests, in their registration order.
    static TestRunner CreateStandard();

    // Adds a test after the ones already registered; the names are exact,
    // case-sensitive byte strings.
    void Register(std::string_view name, TestFunction function);
    // Null when no test has that exact name.
    TestFunction Find(std::string_view name) const;

    // The whole text for standard output. Without selectors (argc at most 1)
    // every test runs once with its default count, in registration order.
    // Otherwise each argument is "name" or "name:count" and runs in command-line
    // order; an unknown name or an unconvertible count gives only its error text,
    // and the results of the tests that ran before it are dropped.
    std::string Run(int argc, const char* const* argv) const;
    // How to call the runner, with the names of its tests.
    std::string Usage() const;

    // Reads a count the way strtol does: white space, an optional sign, decimal
    // digits up to the first non-digit. False when no digit is read or the
    // value lies outside the int32 range.
    static bool ConvertCount(const char* text, int32_t& count);

private:
    struct Entry {
        std::string name;
        TestFunction function;
    };
    std::vector<Entry> mTests;
};
