// The process's worker threads for work run ahead of a consumer (array
// compression ahead of a writer). The pool starts its threads with the first
// work posted and keeps them, idle, until the process ends, so that each
// write does not make its threads, and the memory each thread keeps (its
// compressors, its scratch), again. Its threads are std::thread objects: they
// and the pool's state never go through the allocation hooks, which a caller
// may change while the pool lives.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// What a pool's workers run: RunOne once per call posted.
class VykPoolTask
{
public:
    virtual void RunOne() = 0;

protected:
    ~VykPoolTask() = default;

private:
    friend class VykWorkerPool;
    // Calls running now on workers (guarded by the pool's lock).
    size_t mRunning = 0;
};

class VykWorkerPool
{
public:
    // The process's pool, made on first use (never before main).
    static VykWorkerPool& Get();

    // The workers the pool starts: the processors the process may use but
    // one, at least two and at most kMaxWorkers, counted when it starts.
    static constexpr int kMaxWorkers = 8;
    static int WorkerCount();

    VykWorkerPool(const VykWorkerPool&) = delete;
    VykWorkerPool& operator=(const VykWorkerPool&) = delete;

    // Queues count calls of task->RunOne; idle workers are woken for them, no
    // more than there are calls. Starts the workers when none runs yet.
    void Post(VykPoolTask* task, size_t count);
    // Drops the calls of task still queued and returns once none runs: no
    // worker touches task afterwards.
    void Withdraw(VykPoolTask* task);

private:
    VykWorkerPool() = default;
    ~VykWorkerPool() = default;
    // Stops the workers once the calls they are running return, and joins them.
    void Stop();
    bool ForkedChild() const;
    void RunWorker();
    void StartWorkers();

    std::mutex mMutex;
    std::condition_variable mStart;
    std::condition_variable mFinished;
    std::deque<VykPoolTask*> mQueue;
    // The process that started the workers: a child made by fork has none of
    // them (and its copy of the lock may be held), so it posts nothing and
    // joins nothing; its consumers run every item themselves.
    std::atomic<int64_t> mOwner{0};
    size_t mIdle = 0;
    bool mStarted = false;
    bool mStopping = false;
    std::vector<std::thread> mWorkers;
};
