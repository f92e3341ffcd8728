// The separator rule at the border of the system: the SDK accepts both '/' and
// '\' as separators, the system only '/'. Every path the platform layer hands
// to a system call goes through VykPlatformPath first.
#pragma once

#include <cstddef>

// A path as the system takes it: the caller's text when it holds no '\',
// else a copy with every '\' turned into '/' (on the stack when short).
class VykPlatformPath
{
public:
    explicit VykPlatformPath(const char* path);
    ~VykPlatformPath();
    VykPlatformPath(const VykPlatformPath&) = delete;
    VykPlatformPath& operator=(const VykPlatformPath&) = delete;

    // Null for a null path.
    const char* Get() const { return mText; }
    // True for a null or empty path, which no system call is given.
    bool IsEmpty() const { return !mText || !mText[0]; }

private:
    static constexpr size_t kLocalSize = 256;
    const char* mText = nullptr;
    char* mHeap = nullptr;
    char mLocal[kLocalSize];
};
