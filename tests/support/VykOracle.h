// Checks against an outside program or Python module (an oracle) run only
// where it is installed. Where it is not, the test is reported as skipped with
// the reason, never as a silent pass; its own checks still run and still fail
// it.
#pragma once

#include <gtest/gtest.h>

#include <string>

// Marks the running test skipped because the oracle named is missing.
inline void VykSkipWithoutOracle(const std::string& oracle)
{
    GTEST_SKIP() << oracle << " is not installed: the checks against it did not run";
}

// Returns found; when false, marks the running test skipped because the
// oracle named is missing. For conditions such as
// "if (VykOracleFound(HasEzdxf(), "ezdxf")) { checks against it }".
inline bool VykOracleFound(bool found, const std::string& oracle)
{
    if (!found)
        VykSkipWithoutOracle(oracle);
    return found;
}
