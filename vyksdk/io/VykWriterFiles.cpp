/*
 * Keeps a writer's files in one write set from Begin to Finish: mSet points at the set in use, and
 * mOwn is filled only when Begin found no current set on the thread, so mOwn decides whether
 * Finish commits or abandons here.
 */
#include "vyksdk/io/VykWriterFiles.h"

#include "vyksdk/iocore/base/VykFileErrorReport.h"

VykWriterFiles::~VykWriterFiles()
{
    if (mOwn)
        mOwn->Abandon();
}

void VykWriterFiles::Begin()
{
    if (mOwn)
        mOwn->Abandon();
    mOwn.reset();
    mSet = VykPlatformWriteSet::Current();
    if (!mSet) {
        mOwn = std::make_unique<VykPlatformWriteSet>();
        mSet = mOwn.get();
    }
}

VykWriterFiles::Scope::Scope(const VykWriterFiles& files)
{
    if (files.mSet)
        mScope.emplace(files.mSet);
}

bool VykWriterFiles::Finish(bool complete)
{
    if (!mSet)
        return false;
    // For a joined set this is just a report; its owner still ends the set.
    bool finished = complete && !mSet->HasFailed();
    if (mOwn) {
        if (complete)
            finished = mOwn->Commit();
        else
            mOwn->Abandon();
    }
    return finished;
}

bool VykWriterFiles::ReportWriteFailure(VykManager* manager, VykStatus* status, int code) const
{
    if (!mSet || !mSet->HasFailed())
        return false;
    VykReportFileError(manager, status, code, "File not written:", mSet->GetFailedPath(), mSet->GetError());
    return true;
}
