/*
 * Tries the file helpers on real files: access checks, a nameless descriptor and reading a whole
 * file under a size bound. The access test takes one file from creation through chmod to deletion,
 * so its expectations depend on that order. Paths and contents come back through out parameters as
 * blocks the tests release with VykFree.
 */
#include "vyksdk/foundation/platform/VykPlatformFile.h"

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/platform/VykPlatformDescriptor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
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
    // Copied because the block holding the path is freed on the next line.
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

// A regular file whose size at the open says nothing of its bytes (the
// system's status files show size 0): the block grows as bytes arrive, and
// the bound still holds while it grows.
TEST(PlatformFile, AnAnonymousFileIsNamelessAndNotPassedToStartedPrograms)
{
    const int fd = VykPlatformCreateAnonymousFile(nullptr, "anonymous");
    ASSERT_GE(fd, 0);
    struct stat status = {};
    ASSERT_EQ(fstat(fd, &status), 0);
    // A link count of 0 means no folder entry refers to the file.
    EXPECT_EQ(status.st_nlink, 0u);
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_TRUE(VykPlatformCloseDescriptor(fd));
}

TEST(PlatformFile, ReadRegularFileGrowsPastTheSizeAtTheOpen)
{
    struct stat s = {};
    ASSERT_EQ(stat("/proc/self/status", &s), 0);
    ASSERT_TRUE(S_ISREG(s.st_mode));
    // Establishes the case under test: a buffer sized from st_size alone would hold nothing.
    ASSERT_EQ(s.st_size, 0);
    char* bytes = nullptr;
    int64_t size = 0;
    ASSERT_TRUE(VykPlatformReadRegularFile("/proc/self/status", 1 << 20, &bytes, &size));
    // Also ensures that the bound of 16 used below is really exceeded.
    ASSERT_GT(size, 16);
    EXPECT_EQ(std::string(bytes, 5), "Name:");
    // The terminator sits after the content and is not counted in size.
    EXPECT_EQ(bytes[size], '\0');
    VykFree(bytes);
    // A non-null marker, so that the null seen after the refused read must have been written by
    // the call.
    bytes = reinterpret_cast<char*>(1);
    EXPECT_FALSE(VykPlatformReadRegularFile("/proc/self/status", 16, &bytes, &size));
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(size, 0);
}

} // namespace vyk_platform_file_test
