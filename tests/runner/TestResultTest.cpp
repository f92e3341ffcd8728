/*
 * Builds TestResult records in memory and compares the text from ToJson with the exact JSON
 * expected. Tables of cases cover the choice of members, the number format, and values or
 * characters that JSON cannot carry directly. The comparison is by whole string, so member order
 * and spacing count too.
 */
#include "runner/TestResult.h"

#include <gtest/gtest.h>

#include <limits>

namespace test_result_test {

struct JsonCase {
    TestResult record;
    const char* expected;
};

TEST(TestResult, RendersOneCompactObjectWithTheErrorMemberOnlyWhenThereIsAnError)
{
    const JsonCase cases[] = {
        {{"VykObjectCreate", 12, true, ""}, R"({"testName":"VykObjectCreate","result":12,"success":1})"},
        {{"EmptyExportImport", 3, false, "Failed to destroy file"},
         R"({"testName":"EmptyExportImport","result":3,"success":0,"error":"Failed to destroy file"})"},
        // The error member follows the text, not the success flag.
        {{"T", 0, true, "odd"}, R"({"testName":"T","result":0,"success":1,"error":"odd"})"},
        {{"T", 1, false, ""}, R"({"testName":"T","result":1,"success":0})"},
        {{"", 1, true, ""}, R"({"testName":"","result":1,"success":1})"},
    };
    for (const JsonCase& c : cases)
        EXPECT_EQ(c.record.ToJson(), c.expected) << c.expected;
}

TEST(TestResult, WritesTheResultWithSixSignificantDigitsInGeneralNotation)
{
    // The format turns on the decimal exponent after rounding to six digits. 999999.5 rounds up to
    // 1000000, whose exponent 6 no longer fits six digits, hence 1e+06. At the small end 0.0001
    // (exponent -4) stays plain, while 0.00001234 (exponent -5) gets an exponent.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},           {12, "12"},           {45.3, "45.3"},      {0.5, "0.5"},
        {4.1, "4.1"},       {123456, "123456"},   {1234567, "1.23457e+06"}, {999999.5, "1e+06"},
        {0.0001, "0.0001"}, {0.00001234, "1.234e-05"}, {2.0 / 3.0, "0.666667"}, {1e100, "1e+100"},
        {-2.5, "-2.5"},
    };
    for (const auto& c : cases) {
        const TestResult record{"T", c.value, true, ""};
        EXPECT_EQ(record.ToJson(), std::string(R"({"testName":"T","result":)") + c.text + R"(,"success":1})")
            << c.text;
    }
}

TEST(TestResult, KeepsTheJsonValidForValuesAndTextsJsonCannotHoldAsTheyAre)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const JsonCase cases[] = {
        {{"T", nan, false, ""}, R"({"testName":"T","result":0,"success":0})"},
        {{"T", inf, false, ""}, R"({"testName":"T","result":0,"success":0})"},
        {{"T", -inf, false, ""}, R"({"testName":"T","result":0,"success":0})"},
        {{"a\"b", 1, false, "c:\\d\ne\x01"},
         R"({"testName":"a\"b","result":1,"success":0,"error":"c:\\d\u000ae\u0001"})"},
        // Text beyond ASCII passes as UTF-8 bytes.
        {{"T", 1, false, "caf\xC3\xA9"}, "{\"testName\":\"T\",\"result\":1,\"success\":0,\"error\":\"caf\xC3\xA9\"}"},
    };
    for (const JsonCase& c : cases)
        EXPECT_EQ(c.record.ToJson(), c.expected) << c.expected;
}

} // namespace test_result_test
