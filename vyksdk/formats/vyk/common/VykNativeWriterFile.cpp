/*
 * Ties the life of a field IO to a write unit, so that a file created by name is finished as
 * complete at Close when the last Write completed and the close succeeded, and given up otherwise.
 * The calls come in order: Create or BeginStream, then Written after a Write, then Close or Drop.
 * mToFile tells the two kinds of output apart, and mWritten carries the Write's outcome to Close.
 */
#include "vyksdk/formats/vyk/common/VykNativeWriterFile.h"

#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/iocore/base/VykFileErrorReport.h"
#include "vyksdk/iocore/field/VykFieldIO.h"

VykNativeWriterFile::VykNativeWriterFile(VykManager* manager, VykStatus* status)
    : mManager(manager),
      mStatus(status)
{
}

void VykNativeWriterFile::CloseEarlier(VykFieldIO* io)
{
    if (!io || !io->IsOpen())
        return;
    const Scope previous(mFiles);
    io->Close();
}

bool VykNativeWriterFile::Create(VykFieldIO*& io, const std::function<bool()>& create)
{
    // Has to come before Begin, while mFiles still stands for the unit the old file was created
    // in.
    CloseEarlier(io);
    mFiles.Begin();
    mToFile = true;
    mWritten = false;
    mPath.Clear();
    const Scope scope(mFiles);
    const bool created = create();
    if (!io)
        return false;
    if (created) {
        // Kept because Close destroys io before it reports.
        mPath = io->GetOpenedPath();
        return true;
    }
    if (io->GetCreateError() != 0)
        VykReportFileError(mManager, mStatus, VykStatus::UnknownError, "File not created:", io->GetCreateFailedPath(),
                           io->GetCreateError());
    else if (!mFiles.ReportWriteFailure(mManager, mStatus, VykStatus::UnknownError) && mStatus)
        VykPostStatusError(mManager, *mStatus);
    io->Close();
    mFiles.Finish(false);
    return false;
}

void VykNativeWriterFile::BeginStream(VykFieldIO* io)
{
    CloseEarlier(io);
    if (mToFile)
        mFiles.Finish(false);
    mToFile = false;
    mWritten = false;
}

bool VykNativeWriterFile::Written(bool written)
{
    if (mToFile && mFiles.ReportWriteFailure(mManager, mStatus, VykStatus::UnknownError))
        written = false;
    // The last Write decides: a failed one cancels an earlier success.
    mWritten = written;
    return written;
}

bool VykNativeWriterFile::Close(VykFieldIO*& io)
{
    const Scope scope(mFiles);
    // A null io counts as not closed, so its unit cannot finish as complete.
    const bool closed = io ? io->Close() : false;
    delete io;
    io = nullptr;
    if (!mToFile)
        return closed;
    mToFile = false;
    if (mFiles.Finish(mWritten && closed))
        return true;
    // A Write that failed has said why.
    if (!mWritten && mStatus && mStatus->GetCode() != VykStatus::Success)
        return false;
    if (!mFiles.ReportWriteFailure(mManager, mStatus, VykStatus::UnknownError) && !mWritten)
        VykReportFileProblem(mManager, mStatus, VykStatus::UnknownError, "File not written:", mPath.Buffer(),
                             "no document was written");
    return false;
}

void VykNativeWriterFile::Drop(VykFieldIO*& io)
{
    if (!io)
        return;
    const Scope scope(mFiles);
    io->Close();
    delete io;
    io = nullptr;
}
