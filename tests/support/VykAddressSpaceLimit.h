// Runs a read in a child process whose address space may grow by a set
// headroom only, so that a buffer sized by a count from a file ends the child
// instead of passing. Sanitizer builds reserve shadow memory up front and
// cannot take such a limit: tests skip there (VYK_ADDRESS_LIMIT_UNAVAILABLE).
#pragma once

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define VYK_ADDRESS_LIMIT_UNAVAILABLE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VYK_ADDRESS_LIMIT_UNAVAILABLE 1
#endif
#endif

namespace vyk_address_space_limit {

constexpr rlim_t kHeadroom256MiB = rlim_t(256) << 20;

// The process's address-space size in bytes; 0 when unknown.
inline rlim_t AddressSpaceSize()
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

// Expects read() to return true in a child whose address space may grow by
// headroom bytes only.
template <typename Read>
void ExpectWithinHeadroom(Read read, rlim_t headroom = kHeadroom256MiB)
{
    const auto child = [&] {
        const rlim_t used = AddressSpaceSize();
        const rlimit limit{used + headroom, used + headroom};
        if (used == 0 || setrlimit(RLIMIT_AS, &limit) != 0)
            std::_Exit(2);
        std::_Exit(read() ? 0 : 1);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

} // namespace vyk_address_space_limit
