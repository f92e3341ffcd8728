// Reads of damaged input run with an address space that may grow by a bounded
// amount only (256 MiB unless told otherwise), so a count taken from a file
// that sized a buffer fails the test: in a child process, or in this one for
// a scope's life (an allocation past the bound then fails).
#pragma once

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define VYK_ADDRESS_LIMIT_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VYK_ADDRESS_LIMIT_UNDER_ASAN 1
#endif
#endif

inline constexpr rlim_t kVykAddressHeadroom = rlim_t(256) << 20;

// The process's address-space size in bytes; 0 when unknown.
inline rlim_t VykAddressSpaceSize()
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == "VmSize:") {
            rlim_t kilobytes = 0;
            status >> kilobytes;
            return kilobytes << 10;
        }
    }
    return 0;
}

// True when the limit can be set: the sanitizer's shadow memory leaves none.
inline bool VykAddressLimitAvailable()
{
#ifdef VYK_ADDRESS_LIMIT_UNDER_ASAN
    return false;
#else
    return true;
#endif
}

// Expects read to return true in a child whose address space may grow by
// headroom bytes only (the child exits 0 when read returns true).
template <typename Read>
void VykExpectWithinAddressHeadroom(Read read, rlim_t headroom = kVykAddressHeadroom)
{
    const auto child = [&] {
        const rlim_t used = VykAddressSpaceSize();
        const rlimit limit{used + headroom, used + headroom};
        if (used == 0 || setrlimit(RLIMIT_AS, &limit) != 0)
            std::_Exit(2);
        std::_Exit(read() ? 0 : 1);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

// For its life, this process's address space may grow by headroom bytes only
// (the soft limit, restored at the end of the scope).
class VykAddressSpaceCap
{
public:
    explicit VykAddressSpaceCap(rlim_t headroom = kVykAddressHeadroom)
    {
        const rlim_t used = VykAddressSpaceSize();
        if (!VykAddressLimitAvailable() || used == 0 || getrlimit(RLIMIT_AS, &mSaved) != 0)
            return;
        rlimit capped = mSaved;
        capped.rlim_cur = used + headroom;
        if (mSaved.rlim_max != RLIM_INFINITY && capped.rlim_cur > mSaved.rlim_max)
            return;
        mActive = setrlimit(RLIMIT_AS, &capped) == 0;
    }
    ~VykAddressSpaceCap()
    {
        if (mActive)
            setrlimit(RLIMIT_AS, &mSaved);
    }
    VykAddressSpaceCap(const VykAddressSpaceCap&) = delete;
    VykAddressSpaceCap& operator=(const VykAddressSpaceCap&) = delete;

    // False when no cap could be set (under the address sanitizer, say).
    bool Active() const { return mActive; }

private:
    rlimit mSaved{};
    bool mActive = false;
};
