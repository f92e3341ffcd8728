// Runs a call that must end on a thread of its own and waits for it a bounded
// time. A call that has not ended by then cannot be stopped, and it may still
// be using the test's objects: the test program reports it and aborts, so a
// hang fails at once instead of stalling the whole suite.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

template <typename Call>
void VykFinishesWithin(std::chrono::seconds limit, const char* what, Call&& call)
{
    struct State
    {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
    };
    State state;
    std::thread worker([&state, &call] {
        std::forward<Call>(call)();
        std::lock_guard<std::mutex> lock(state.mutex);
        state.done = true;
        state.ended.notify_one();
    });
    std::unique_lock<std::mutex> lock(state.mutex);
    if (!state.ended.wait_for(lock, limit, [&state] { return state.done; })) {
        std::fprintf(stderr, "%s did not end within %lld s\n", what, static_cast<long long>(limit.count()));
        std::fflush(stderr);
        std::abort();
    }
    lock.unlock();
    worker.join();
}
