#include "components/iff/qxIffError.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// Per thread: the read-ahead worker and the pump threads read while the
// caller works, and each must see its own codes.
thread_local int tError = 0;
thread_local int tSystemError = 0;
std::atomic<int> gEofRetries{0};

} // namespace

int qxIffGetError()
{
    return tError;
}

void qxIffSetError(int code)
{
    tError = code;
}

int qxIffGetSystemError()
{
    return tSystemError;
}

void qxIffSetSystemError(int number)
{
    tSystemError = number;
}

int qxIffSystemFailure()
{
    tSystemError = errno;
    tError = kQxIffSystem;
    return kQxIffSystem;
}

void qxIffSetEofRetries(int count)
{
    gEofRetries.store(count < 0 ? 0 : count, std::memory_order_relaxed);
}

int qxIffEofRetries()
{
    return gEofRetries.load(std::memory_order_relaxed);
}

void qxIffAssertFailed(const char* source, int line, const char* expression)
{
    std::fprintf(stderr, "%s:%d assertion failed (%s)\n", source, line, expression);
    std::fflush(stderr);
    std::abort();
}
