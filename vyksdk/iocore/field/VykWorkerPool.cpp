#include "vyksdk/iocore/field/VykWorkerPool.h"

#include "vyksdk/foundation/platform/VykPlatformCpu.h"
#include "vyksdk/foundation/platform/VykPlatformDescriptor.h"

#include <algorithm>

VykWorkerPool& VykWorkerPool::Get()
{
    // Made on the first call and never destroyed: at exit the process that
    // started the workers stops and joins them, while a child made by fork,
    // whose copies of the lock and conditions may show waiters it does not
    // have, leaves them alone.
    struct AtExit {
        VykWorkerPool* pool;
        ~AtExit()
        {
            if (!pool->ForkedChild())
                pool->Stop();
        }
    };
    static VykWorkerPool* const pool = new VykWorkerPool();
    static const AtExit atExit{pool};
    (void)atExit;
    return *pool;
}

int VykWorkerPool::WorkerCount()
{
    // One processor the process may use is left to the consumer.
    return std::clamp(VykPlatformUsableCpuCount() - 1, 2, kMaxWorkers);
}

bool VykWorkerPool::ForkedChild() const
{
    return mOwner != 0 && mOwner != VykPlatformProcessId();
}

void VykWorkerPool::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStopping = true;
        mQueue.clear();
    }
    mStart.notify_all();
    for (std::thread& worker : mWorkers)
        worker.join();
}

void VykWorkerPool::StartWorkers()
{
    const int workers = WorkerCount();
    mWorkers.reserve(static_cast<size_t>(workers));
    for (int i = 0; i < workers; ++i) {
        try {
            mWorkers.emplace_back([this] { RunWorker(); });
        } catch (...) {
            // Fewer workers (or none): the consumers run what they do not.
            break;
        }
    }
}

void VykWorkerPool::Post(VykPoolTask* task, size_t count)
{
    if (!task || count == 0 || ForkedChild())
        return;
    size_t wake = 0;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mStopping)
            return;
        if (!mStarted) {
            mStarted = true;
            mOwner = VykPlatformProcessId();
            StartWorkers();
        }
        mQueue.insert(mQueue.end(), count, task);
        wake = std::min(mIdle, count);
    }
    // Waking a thread costs the consumer a system call: only idle workers
    // are woken, no more than there are calls for them.
    if (wake == 1)
        mStart.notify_one();
    else if (wake > 1)
        mStart.notify_all();
}

void VykWorkerPool::Withdraw(VykPoolTask* task)
{
    if (ForkedChild())
        return;
    std::unique_lock<std::mutex> lock(mMutex);
    mQueue.erase(std::remove(mQueue.begin(), mQueue.end(), task), mQueue.end());
    mFinished.wait(lock, [&] { return task->mRunning == 0; });
}

void VykWorkerPool::RunWorker()
{
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        ++mIdle;
        mStart.wait(lock, [&] { return mStopping || !mQueue.empty(); });
        --mIdle;
        if (mStopping)
            return;
        VykPoolTask* task = mQueue.front();
        mQueue.pop_front();
        ++task->mRunning;
        lock.unlock();
        task->RunOne();
        lock.lock();
        if (--task->mRunning == 0)
            mFinished.notify_all();
    }
}
