// The result record that every timing test fills, and the test-body type.
#pragma once

#include <cstdint>
#include <string>

struct TestResult {
    std::string testName; // the table name of the test, not the selector text
    double result = 0.0;  // the measurement in milliseconds
    bool success = false;
    std::string error;    // empty unless the test failed

    // One JSON object without blanks or line breaks:
    // {"testName":"...","result":N,"success":0|1} with ,"error":"..." before
    // the closing brace when the error text is not empty. The number is written
    // as "%g" writes it (six significant digits).
    std::string ToJson() const;
};

// A test body: runs the test with an iteration count (negative: the test's
// default) and returns its result already rendered by TestResult::ToJson.
using TestFunction = std::string (*)(int32_t count);
