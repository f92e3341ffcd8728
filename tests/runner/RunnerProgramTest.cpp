// Runs the built vykrunner as a child process and checks what it writes and
// how it ends.
#include "tests/runner/RunnerOutputMask.h"
#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace runner_program_test {

struct RunOutcome {
    std::string out;
    std::string err;
    // Stays at -1 when the shell reports failure and no exit code is read.
    int exitCode = -1;
};

// Inside single quotes the shell takes every character as it is except the quote itself. Each one
// therefore closes the quoting, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// The export-import result is a mean and may carry a fraction: after the
// masked whole part of that test's result, the fraction is dropped.
std::string MaskMeanFraction(std::string text)
{
    // Looks for the N that MaskResults puts in, so that function has to run on the text first.
    const std::string kMean = "\"testName\":\"EmptyExportImport\",\"result\":N";
    for (size_t at = text.find(kMean); at != std::string::npos; at = text.find(kMean, at + 1)) {
        const size_t dot = at + kMean.size();
        size_t end = dot + 1;
        if (dot >= text.size() || text[dot] != '.')
            continue;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            ++end;
        // A dot without digits after it is kept, so a malformed number still fails the comparison.
        // For "result":N.25 the three characters ".25" go.
        if (end > dot + 1)
            text.erase(dot, end - dot);
    }
    return text;
}

class RunnerProgram : public VykTempFolderTest
{
protected:
    // Runs the program in this test's folder; standard output goes to
    // outTarget (a file of the folder unless given).
    RunOutcome Run(const std::vector<std::string>& arguments, const std::string& outTarget = "")
    {
        const std::string outPath = outTarget.empty() ? PathOf("stdout") : outTarget;
        // The program starts in the test's folder, so files it writes under a relative name, such
        // as test.vyk, end up there.
        std::string command = "cd " + ShellQuote(mTemp.Path()) + " && " + ShellQuote(VYK_RUNNER_PATH);
        for (const std::string& argument : arguments)
            command += " " + ShellQuote(argument);
        // The echo is the last command, so the shell's own status does not depend on how the
        // program ended. The program's exit code travels through the file "code".
        command += " >" + ShellQuote(outPath) + " 2>" + ShellQuote(PathOf("stderr")) + "; echo $? >" +
                   ShellQuote(PathOf("code"));
        RunOutcome outcome;
        if (std::system(command.c_str()) != 0)
            return outcome;
        // Output sent to a given target is not read back, so out stays empty then.
        if (outTarget.empty())
            outcome.out = VykTestTempFolder::ReadFile(outPath);
        outcome.err = VykTestTempFolder::ReadFile(PathOf("stderr"));
        outcome.exitCode = std::atoi(VykTestTempFolder::ReadFile(PathOf("code")).c_str());
        return outcome;
    }
};

TEST_F(RunnerProgram, PrintsTheSelectedResultsAsOneJsonTextWithoutLineBreak)
{
    const struct {
        std::vector<std::string> arguments;
        const char* out;
    } cases[] = {
        {{"VykObjectCreate:100"}, R"({"tests": [{"testName":"VykObjectCreate","result":N,"success":1}]})"},
        {{"VykObjectCreate:10", "VykObjectCreate:-7"},
         R"({"tests": [{"testName":"VykObjectCreate","result":N,"success":1},)"
         R"({"testName":"VykObjectCreate","result":N,"success":1}]})"},
        {{"VykObjectCreate:10", "SetControlPointAt"},
         R"({"tests": [{"testName":"VykObjectCreate","result":N,"success":1},)"
         R"({"testName":"SetControlPointAt","result":N,"success":1}]})"},
        // Without selectors every registered test runs once, in registration order.
        {{},
         R"({"tests": [{"testName":"VykObjectCreate","result":N,"success":1},)"
         R"({"testName":"EmptyExportImport","result":N,"success":1},)"
         R"({"testName":"SetControlPointAt","result":N,"success":1}]})"},
        {{"EmptyExportImport:1"}, R"({"tests": [{"testName":"EmptyExportImport","result":N,"success":1}]})"},
    };
    for (const auto& c : cases) {
        const RunOutcome outcome = Run(c.arguments);
        EXPECT_EQ(MaskMeanFraction(runner_output_mask::MaskResults(outcome.out)), c.out);
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(outcome.exitCode, 0);
    }
}

TEST_F(RunnerProgram, TimesAnEmptyLoopAsZeroMilliseconds)
{
    const RunOutcome outcome = Run({"VykObjectCreate:0"});
    // Compared without masking, because with no objects to create the time must be exactly 0.
    EXPECT_EQ(outcome.out, R"({"tests": [{"testName":"VykObjectCreate","result":0,"success":1}]})");
    EXPECT_EQ(outcome.exitCode, 0);
}

TEST_F(RunnerProgram, PrintsOnlyTheSelectorErrorAndStillEndsNormally)
{
    // The error text replaces the whole output: in the last case the valid VykObjectCreate:5 comes
    // first, yet no result of it is printed. The number 99999999999 does not fit into 32 bits, and
    // an empty count is an error too, not a request for the default.
    const struct {
        std::vector<std::string> arguments;
        std::string out;
    } cases[] = {
        {{"Nope:12"}, "Error: Could not find test function: Nope:12"},
        {{"VykObjectCreate:"}, "Error: Could not convert \"\" to an integer"},
        {{"VykObjectCreate:99999999999"}, "Error: Could not convert \"99999999999\" to an integer"},
        {{"VykObjectCreate:5", "Nope"}, "Error: Could not find test function: Nope"},
    };
    for (const auto& c : cases) {
        const RunOutcome outcome = Run(c.arguments);
        EXPECT_EQ(outcome.out, c.out);
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(outcome.exitCode, 0);
    }
}

TEST_F(RunnerProgram, ExportImportFailsAtTheImporterWhenTheFileCannotBeWritten)
{
    // A folder of the file's name makes the export fail; the import then has
    // nothing to open.
    ASSERT_TRUE(std::filesystem::create_directory(PathOf("test.vyk")));
    const RunOutcome outcome = Run({"EmptyExportImport:1"});
    EXPECT_EQ(runner_output_mask::MaskResults(outcome.out),
              R"({"tests": [{"testName":"EmptyExportImport","result":N,"success":0,)"
              R"("error":"Failed to initialize importer"}]})");
    EXPECT_EQ(outcome.err, "");
    // A failed test shows only in the printed result, as "success":0 with its error. The exit code
    // is still 0.
    EXPECT_EQ(outcome.exitCode, 0);
}

TEST_F(RunnerProgram, FailsWhenItsOutputCannotBeWritten)
{
    // On Linux every write to /dev/full fails as if the disk were full. Output this short may sit
    // in a buffer until the program ends, so the failure may show only when it is flushed, and it
    // must still reach the exit code.
    const RunOutcome outcome = Run({"VykObjectCreate:1"}, "/dev/full");
    EXPECT_EQ(outcome.err, "");
    EXPECT_NE(outcome.exitCode, 0);
}

} // namespace runner_program_test
