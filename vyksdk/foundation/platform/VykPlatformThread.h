// The operating system's side of threads: thread ids and scheduling niceness.
// Threads themselves are std::thread objects owned by VykThread; sleeping and
// yielding live with the clocks (VykPlatformTime.h).
#pragma once

#include <cstdint>

// The kernel's id of the calling thread.
int64_t VykPlatformGetThreadId();

// Reads the scheduling niceness (-20 most favoured to 19 least) of a thread given
// by kernel id; false when the thread does not exist or cannot be read.
bool VykPlatformGetThreadNice(int64_t threadId, int& nice);

// Sets a thread's niceness; false when the thread does not exist, the value is
// outside -20..19, or the caller lacks the right (raising priority usually needs it).
bool VykPlatformSetThreadNice(int64_t threadId, int nice);
