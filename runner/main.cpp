// Entry of the test runner: runs the timing tests that the command line
// selects (all of them without selectors) and writes one text to standard
// output, without a line break. Nothing is written to standard error.
#include "runner/TestRunner.h"

#include <cstdio>

int main(int argc, char** argv)
{
    const TestRunner runner = TestRunner::CreateStandard();
    const std::string out = runner.Run(argc, argv);
    // A result that cannot be delivered is not a success.
    const bool written = std::fwrite(out.data(), 1, out.size(), stdout) == out.size();
    if (std::fflush(stdout) != 0 || !written)
        return 1;
    return 0;
}
