// The common base of the importer and the exporter: the status record that
// their readers and writers report into, the file name, the format index, the
// option tree, the progress tracker, the header info, the embedded-file
// callback, and the worker thread of a non-blocking run. Importers and
// exporters are never saved into files.
#pragma once

#include "vyksdk/io/VykProgressTracker.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/iocore/field/VykHeaderInfo.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/kernel/VykObjectClass.h"

#include <atomic>

class VykDocument;
class VykEmbeddedFileCallback;
class VykFormatRegistry;
class VykIOSettings;
class VykThread;

class VykIOBase : public VykObject
{
    VYK_OBJECT_DECLARE(VykIOBase, VykObject)

    // Clears the savable flag.
    void Construct(const VykObject* source) override;
    // Waits for the worker of a non-blocking run to end, as Initialize does.
    void EndBackgroundWork() override;

    // Stores the file name and clears the status; the base ignores the format
    // index and the settings. Always true.
    virtual bool Initialize(const char* fileName, int formatIndex = -1, VykIOSettings* settings = nullptr);
    virtual VykString GetFileName() const;

    // The record every reader or writer made for this object reports into.
    VykStatus& GetStatus() { return mStatus; }
    const VykStatus& GetStatus() const { return mStatus; }

    int GetFileFormat() const { return mFormatIndex; }

    // The tracker's percentage; its status text is copied when asked for.
    float GetProgress(VykString* statusText = nullptr) { return mProgress.GetProgress(statusText); }
    void SetProgressCallback(VykProgressCallback callback, void* userData)
    {
        mProgress.SetProgressCallback(callback, userData);
    }
    VykProgressTracker& GetProgressTracker() { return mProgress; }

    // Handed to each reader or writer; Initialize forgets it.
    void SetEmbeddedFileCallback(VykEmbeddedFileCallback* callback) { mEmbeddedFileCallback = callback; }
    VykEmbeddedFileCallback* GetEmbeddedFileCallback() const { return mEmbeddedFileCallback; }

    VykHeaderInfo* GetHeaderInfo() { return &mHeaderInfo; }

    VykIOSettings* GetSettings() const { return mSettings; }
    // Caller's settings are used, never destroyed. A null pointer forgets
    // caller's settings; the object's own tree then survives with release
    // false and is destroyed with release true, and with release false an
    // object left without settings creates its own "IOSRoot" tree. While a
    // worker runs, the settings it reads stay: the call changes nothing.
    void SetSettings(VykIOSettings* settings, bool release = true);

    // The postings that the manager's issue log received during this object's
    // last run: the importer's Initialize (the file's open) with the Import
    // that follows it, a further Import alone; the exporter's Export. A
    // VykIssueList made with it lists that run's messages and no earlier ones.
    VykIssueRange GetIssueRange() const { return mIssueRange; }

protected:
    VykIOBase(VykManager* manager, const char* name);
    ~VykIOBase() override;

    // The blocking work of one run; the base does nothing and fails.
    virtual bool RunCore(VykDocument* document);

    // Starts RunCore(document) on a worker thread: busy until the worker has
    // stored the core's result. A finished worker nobody polled is joined
    // first. False when the thread cannot start.
    bool StartWorker(VykDocument* document);
    // True while busy; otherwise joins a finished worker, sets result to its
    // answer and returns false (result untouched when there was no worker).
    bool PollWorker(bool& result);
    // Waits for a worker and frees it, then clears the busy and result flags;
    // nothing on the worker thread itself, which never waits for itself.
    void JoinWorker();
    // True on the worker thread of this object's current run.
    bool IsOnWorkerThread() const;
    // True from the start of a non-blocking run until its worker has stored
    // its result: a second run would share the worker's reader or writer.
    bool IsBusy() const { return mBusy.load(std::memory_order_acquire); }

    VykFormatRegistry* GetRegistry() const;

    // Posts the status of a failed run to the manager's issue log (once per
    // run, as every text), under the entry named after what happened: an
    // open, create or write failure by its text, anything else under
    // fallbackEntry.
    void PostFailure(int fallbackEntry);

    // Marks the postings made while it lives as the owner's run; with
    // continueRun, the owner's last run goes on instead of a new one.
    class IssueRun
    {
    public:
        IssueRun(VykIOBase& owner, bool continueRun);
        ~IssueRun();
        IssueRun(const IssueRun&) = delete;
        IssueRun& operator=(const IssueRun&) = delete;

    private:
        VykIOBase& mOwner;
        int mEnclosingRun = -1;  // the log's run start before this one
    };

    VykStatus mStatus;
    VykString mFileName;
    VykProgressTracker mProgress;
    VykHeaderInfo mHeaderInfo;
    VykIOSettings* mSettings = nullptr;
    VykEmbeddedFileCallback* mEmbeddedFileCallback = nullptr;
    int mFormatIndex = -1;
    bool mSettingsExternal = true;
    VykIssueRange mIssueRange;

private:
    struct WorkerArgument;
    static void WorkerEntry(void* argument);
    void FreeWorker();

    VykThread* mThread = nullptr;
    WorkerArgument* mArgument = nullptr;
    std::atomic<bool> mBusy{false};
    std::atomic<bool> mResult{false};
};
