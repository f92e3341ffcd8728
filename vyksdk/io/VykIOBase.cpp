/*
 * Runs a derived object's RunCore on a worker thread and hands the answer to whoever polls for it.
 * StartWorker passes the owner and document in a heap argument, WorkerEntry publishes the result
 * and then clears busy, and PollWorker or JoinWorker ends the run through FreeWorker. The busy
 * flag also keeps SetSettings from touching the option tree during a run. IssueRun brackets a run
 * by taking the issue log's posting count at both ends.
 */
#include "vyksdk/io/VykIOBase.h"

#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/iocore/base/VykFileErrorReport.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykThread.h"
#include "vyksdk/kernel/VykManager.h"

#include <new>

VYK_OBJECT_IMPLEMENT(VykIOBase)

namespace vyk_io_base_detail {

// The object whose worker runs on this thread; null on every other thread.
thread_local const VykIOBase* tWorkerOwner = nullptr;

} // namespace vyk_io_base_detail

// StartWorker allocates it, WorkerEntry reads it, and FreeWorker frees it only after the thread
// has been joined. The document is borrowed, so it has to outlive the run.
struct VykIOBase::WorkerArgument
{
    VykIOBase* owner;
    VykDocument* document;
};

VykIOBase::VykIOBase(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykIOBase::~VykIOBase()
{
    // Derived destructions join their worker before they release anything;
    // this catches a base object destroyed while one runs.
    JoinWorker();
}

void VykIOBase::Construct(const VykObject* source)
{
    VykObject::Construct(source);
    SetObjectFlags(eVykObjectSavable, false);
}

bool VykIOBase::Initialize(const char* fileName, int, VykIOSettings*)
{
    mFileName = fileName;
    mStatus.Clear();
    return true;
}

VykString VykIOBase::GetFileName() const
{
    return mFileName;
}

bool VykIOBase::RunCore(VykDocument*)
{
    return false;
}

namespace vyk_io_base_detail {

VykIssueLog* LogOf(const VykManager* manager)
{
    return manager ? manager->GetUserNotification() : nullptr;
}

// The index the log's next posting gets; 0 without an open log.
int NextPosting(const VykManager* manager)
{
    const VykIssueLog* log = LogOf(manager);
    const int count = log ? log->GetPostingCount() : 0;
    return count > 0 ? count : 0;
}

} // namespace vyk_io_base_detail

// Opens the run at the log's current posting count, or keeps the old start when a run goes on. The
// log's previous run start is kept so that the destructor can put it back, which lets runs nest.
VykIOBase::IssueRun::IssueRun(VykIOBase& owner, bool continueRun) : mOwner(owner)
{
    if (!continueRun)
        mOwner.mIssueRange.first = vyk_io_base_detail::NextPosting(mOwner.GetManager());
    // An end of -1 stands until the destructor writes the real one.
    mOwner.mIssueRange.end = -1;
    // Within the run each text is posted once.
    if (VykIssueLog* log = vyk_io_base_detail::LogOf(mOwner.GetManager()))
        mEnclosingRun = log->SetRunStart(mOwner.mIssueRange.first);
}

// The end is one past the last posting: a log with 5 postings that receives 3 during the run gives
// first 5 and end 8.
VykIOBase::IssueRun::~IssueRun()
{
    mOwner.mIssueRange.end = vyk_io_base_detail::NextPosting(mOwner.GetManager());
    if (VykIssueLog* log = vyk_io_base_detail::LogOf(mOwner.GetManager()))
        log->SetRunStart(mEnclosingRun);
}

void VykIOBase::WorkerEntry(void* argument)
{
    auto* work = static_cast<WorkerArgument*>(argument);
    VykIOBase* owner = work->owner;
    vyk_io_base_detail::tWorkerOwner = owner;
    const bool result = owner->RunCore(work->document);
    vyk_io_base_detail::tWorkerOwner = nullptr;
    // The result is stored before busy clears: a poll that sees busy cleared
    // reads the result of this run.
    owner->mResult.store(result, std::memory_order_release);
    owner->mBusy.store(false, std::memory_order_release);
}

bool VykIOBase::IsOnWorkerThread() const
{
    return vyk_io_base_detail::tWorkerOwner == this;
}

// Must not run on the worker thread, since Wait would then wait for itself; StartWorker and
// JoinWorker check this first. The argument is freed even without a thread, which covers a start
// that failed halfway.
void VykIOBase::FreeWorker()
{
    if (mThread) {
        mThread->Wait();
        // The thread was built by placement new in a VykMalloc block, so it is destroyed and freed
        // in two steps.
        mThread->~VykThread();
        VykFree(mThread);
        mThread = nullptr;
        NoteBackgroundWork(false);
    }
    VykFree(mArgument);
    mArgument = nullptr;
}

bool VykIOBase::StartWorker(VykDocument* document)
{
    if (IsOnWorkerThread())
        return false;
    FreeWorker();
    mArgument = static_cast<WorkerArgument*>(VykMalloc(sizeof(WorkerArgument)));
    if (!mArgument)
        return false;
    mArgument->owner = this;
    mArgument->document = document;
    mResult.store(false, std::memory_order_relaxed);
    // Busy is set before the thread exists. Set afterwards, it could overwrite the false of a
    // worker that had already finished, and polls would report busy for good.
    mBusy.store(true, std::memory_order_release);
    void* block = VykMalloc(sizeof(VykThread));
    if (block)
        mThread = new (block) VykThread(&VykIOBase::WorkerEntry, mArgument, false);
    if (!mThread || mThread->IsRunning() == VykThreadNoThread) {
        mBusy.store(false, std::memory_order_release);
        FreeWorker();
        return false;
    }
    NoteBackgroundWork(true);
    return true;
}

bool VykIOBase::PollWorker(bool& result)
{
    if (IsBusy())
        return true;
    if (!mThread)
        return false;
    // Busy clears shortly before the worker function returns, so this join can still wait a
    // moment.
    FreeWorker();
    result = mResult.load(std::memory_order_acquire);
    return false;
}

void VykIOBase::EndBackgroundWork()
{
    JoinWorker();
}

// Unlike PollWorker it drops the result: a later load of the flag gives false.
void VykIOBase::JoinWorker()
{
    if (IsOnWorkerThread())
        return;
    FreeWorker();
    mBusy.store(false, std::memory_order_release);
    mResult.store(false, std::memory_order_release);
}

void VykIOBase::PostFailure(int fallbackEntry)
{
    VykPostStatusError(GetManager(), mStatus, fallbackEntry);
}

VykFormatRegistry* VykIOBase::GetRegistry() const
{
    return GetManager() ? GetManager()->GetIOPluginRegistry() : nullptr;
}

void VykIOBase::SetSettings(VykIOSettings* settings, bool release)
{
    // The worker's reader or writer reads the current settings: destroying
    // or replacing them under it would leave it a freed tree.
    if (IsBusy())
        return;
    VykIOSettings*& current = mSettings;
    bool& external = mSettingsExternal;
    if (settings) {
        // The object's own tree is destroyed only when another one replaces it; passing the same
        // pointer again must not destroy the tree about to be stored.
        if (current && !external && current != settings)
            current->Destroy();
        current = settings;
        external = true;
        return;
    }
    if (current) {
        if (external) {
            current = nullptr;
        } else if (release) {
            current->Destroy();
            current = nullptr;
            return;
        }
    }
    // Reached with no tree when none was set or the caller's was just forgotten; an own tree kept
    // with release false skips the creation.
    if (!release && !current) {
        current = VykIOSettings::Create(GetManager(), "IOSRoot");
        external = false;
    }
}
