/*
 * Runs each output file as a unit: FileCreate begins it, a derived writer sets mWritten, and
 * FileClose finishes it as kept or dropped. File operations run inside a Scope on mFiles, so that
 * they count towards that unit.
 */
#include "vyksdk/io/VykSingleFileWriter.h"

#include "vyksdk/io/VykFileOpenFailure.h"
#include "vyksdk/io/VykSceneOfCall.h"
#include "vyksdk/iocore/base/VykFileErrorReport.h"
#include "vyksdk/foundation/VykFile.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/platform/VykPlatformError.h"

VykSingleFileWriter::VykSingleFileWriter(VykManager* manager, int writerId, VykStatus* status, bool makeFolder)
    : VykFileWriter(manager, writerId, status), mFile(new VykFile()), mMakeFolder(makeFolder)
{
}

VykSingleFileWriter::~VykSingleFileWriter()
{
    // The scope must be in force while the delete closes a file still open.
    const VykWriterFiles::Scope scope(mFiles);
    delete mFile;
}

bool VykSingleFileWriter::FileCreate(const char* fileName)
{
    // A whole document written before goes to its target; an unfinished one
    // is dropped when the new unit begins.
    if (mWritten)
        FileClose();
    {
        // The leftover file closes under its old unit, and this scope ends before Begin starts the
        // next.
        const VykWriterFiles::Scope previous(mFiles);
        mFile->Close();
    }
    mFileName = "";
    mFiles.Begin();
    mWritten = false;
    const VykWriterFiles::Scope scope(mFiles);
    if (fileName && mMakeFolder) {
        const VykString folder = VykPathUtils::GetFolderName(fileName);
        if (!folder.IsEmpty())
            VykPathUtils::Create(folder.Buffer());
    }
    if (!fileName || !mFile->Open(fileName, VykFile::kModeWrite, false)) {
        VykFailOpenForWrite(mManager, mStatus, fileName, fileName ? mFile->GetOpenError() : kVykErrorInvalid);
        mFiles.Finish(false);
        return false;
    }
    mFileName = fileName;
    return true;
}

bool VykSingleFileWriter::FileClose()
{
    const VykWriterFiles::Scope scope(mFiles);
    const bool wasOpen = mFile->IsOpen();
    const bool closed = mFile->Close();
    // Copied because the member is cleared before the failure reports below need the name.
    const VykString name = mFileName;
    mFileName = "";
    const bool written = mWritten;
    mWritten = false;
    if (!wasOpen)
        return true;
    // Both conditions matter: a document written whole whose close failed still finishes as false
    // and returns no success.
    if (mFiles.Finish(written && closed))
        return true;
    if (mFiles.ReportWriteFailure(mManager, mStatus, 1))
        return false;
    // Reached when the unit reported no write failure itself. A failed close is named first; the
    // missing document is reported only if the status holds no earlier error, which would
    // otherwise be overwritten.
    if (!closed)
        VykReportFileError(mManager, mStatus, 1, "File not written:", name.Buffer(), kVykErrorIO);
    else if (!mStatus || mStatus->GetCode() == 0)
        VykReportFileProblem(mManager, mStatus, 1, "File not written:", name.Buffer(), "no document was written");
    return false;
}

bool VykSingleFileWriter::IsFileOpen()
{
    return mFile->IsOpen();
}

VykScene* VykSingleFileWriter::SceneToWrite(VykDocument* document)
{
    return VykSceneOfCall(document, mFile->IsOpen(), mStatus);
}
