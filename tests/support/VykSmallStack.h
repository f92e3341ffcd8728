// Runs a call on a thread with a small stack, so that a walk that recurses
// once per level of a long chain fails at a few thousand levels as it would
// on a far longer chain with the usual stack.
#pragma once

#include <pthread.h>

namespace vyk_test {

// False when the thread could not be started or joined.
template <typename Call>
bool RunOnSmallStack(Call& call, size_t stackBytes = 256 * 1024)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0 || pthread_attr_setstacksize(&attributes, stackBytes) != 0)
        return false;
    pthread_t thread;
    auto entry = [](void* data) -> void* {
        (*static_cast<Call*>(data))();
        return nullptr;
    };
    const bool started = pthread_create(&thread, &attributes, entry, &call) == 0;
    pthread_attr_destroy(&attributes);
    return started && pthread_join(thread, nullptr) == 0;
}

} // namespace vyk_test
