#include "vyksdk/foundation/platform/VykPlatformFile.h"

#include "vyksdk/foundation/VykAlloc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vyk_platform_file_test {

TEST(PlatformFile, AccessFollowsTheEntrysPermissions)
{
    char* path = nullptr;
    FILE* file = VykPlatformCreateTempFile(nullptr, "access", &path);
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    const std::string name = path;
    VykFree(path);

    EXPECT_TRUE(VykPlatformCheckAccess(name.c_str(), kVykAccessExists));
    EXPECT_TRUE(VykPlatformCheckAccess(name.c_str(), kVykAccessRead | kVykAccessWrite));
    EXPECT_FALSE(VykPlatformCheckAccess(name.c_str(), kVykAccessExecute));
    ASSERT_EQ(chmod(name.c_str(), 0700), 0);
    EXPECT_TRUE(VykPlatformCheckAccess(name.c_str(), kVykAccessExecute));

    EXPECT_TRUE(VykPlatformDeleteFile(name.c_str()));
    EXPECT_FALSE(VykPlatformCheckAccess(name.c_str(), kVykAccessExists));
    EXPECT_FALSE(VykPlatformCheckAccess("", kVykAccessExists));
    EXPECT_FALSE(VykPlatformCheckAccess(nullptr, kVykAccessExists));
}

} // namespace vyk_platform_file_test
