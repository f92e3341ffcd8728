/*
 * Turns a failed open into one status code with a text, and finds a cause where the opener left
 * none. The VykFail functions always return false, so a caller can return their result directly.
 * VykReadOpenError and VykCreateOpenError examine the path on disk after the failure and return an
 * error number that fits the error argument of the first two.
 */
#include "vyksdk/io/VykFileOpenFailure.h"

#include "vyksdk/foundation/VykFile.h"
#include "vyksdk/foundation/VykFileUtils.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/VykWriteUnit.h"
#include "vyksdk/foundation/platform/VykPlatformError.h"
#include "vyksdk/foundation/platform/VykPlatformFile.h"
#include "vyksdk/iocore/base/VykFileErrorReport.h"

bool VykFailOpenForRead(VykStatus* status, const char* path, int error)
{
    if (status)
        VykSetOpenFailure(*status, path, error);
    return false;
}

bool VykFailOpenForWrite(VykManager* manager, VykStatus* status, const char* path, int error)
{
    VykReportFileError(manager, status, kVykOpenFailedCode, "File not created:", path, error);
    return false;
}

bool VykFailWithoutFile(VykStatus* status)
{
    if (status)
        status->SetCodeMessage(kVykOpenFailedCode, "File not opened");
    return false;
}

int VykReadOpenError(const char* path, int opened)
{
    if (!path || !*path)
        return kVykErrorInvalid;
    VykFileStatus examined;
    if (!VykFileUtils::Stat(path, &examined)) {
        // Read straight after Stat, before another system call can change it. If it is 0, "not
        // found" stands in, so that a failed examination still yields an error.
        const int error = VykPlatformLastError();
        return error != 0 ? error : kVykErrorNotFound;
    }
    const uint32_t type = examined.mode & kVykFileTypeMask;
    if (type == kVykFileTypeFolder)
        return kVykErrorIsAFolder;
    // A pipe or a device is never opened here: the open could wait for ever.
    if (type != kVykFileTypeRegular)
        return kVykErrorInvalid;
    // Stat can succeed on a file that the process may not read, so only a trial open shows a
    // missing permission. If it succeeds, the caller's own value comes back.
    VykFile probe;
    if (!probe.Open(path, VykFile::kModeRead, true))
        return probe.GetOpenError();
    probe.Close();
    return opened;
}

int VykCreateOpenError(const char* path, int error)
{
    if (!path || !*path)
        return kVykErrorInvalid;
    VykFileStatus examined;
    // A failing Stat is no error here, since a file about to be created need not exist yet.
    if (VykFileUtils::Stat(path, &examined) && (examined.mode & kVykFileTypeMask) == kVykFileTypeFolder)
        return kVykErrorIsAFolder;
    const VykString folder = VykPathUtils::GetFolderName(path);
    // An empty folder name skips the check, and the caller's error decides.
    if (!folder.IsEmpty()) {
        if (!VykFileUtils::Stat(folder.Buffer(), &examined)) {
            const int folderError = VykPlatformLastError();
            return folderError != 0 ? folderError : kVykErrorNotFound;
        }
        if ((examined.mode & kVykFileTypeMask) != kVykFileTypeFolder)
            return kVykErrorNotADirectory;
    }
    // An error of 0 becomes an input/output error, so a failed create is not reported as a
    // success.
    return error != 0 ? error : kVykErrorIO;
}
