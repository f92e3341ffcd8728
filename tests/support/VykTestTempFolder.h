// A fresh folder under the system's temporary folder for each test, removed
// with everything in it when the test ends.
#pragma once

#include "tests/support/VykTestTempFolderCore.h"

#include <gtest/gtest.h>

#include <string>

// Fixture base giving each test its own temporary folder. Not for death
// tests: in the "threadsafe" style the child runs the test again and dies
// without destructors, leaving its folder behind.
class VykTempFolderTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(mTemp.IsValid()); }

    std::string PathOf(const std::string& name) const { return mTemp.PathOf(name); }
    std::string MakeFile(const std::string& name, const std::string& bytes) const { return mTemp.WriteFile(name, bytes); }
    static std::string ReadAll(const std::string& path) { return VykTestTempFolder::ReadFile(path); }

    VykTestTempFolder mTemp;
};
