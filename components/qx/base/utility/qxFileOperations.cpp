/*
 * Carries out file operations through the platform layer and turns their outcome into a qxStatus.
 * The narrow and wide overloads only build qxPath objects and call the qxPath overload, where the
 * work is done. A move renames within one directory and otherwise falls back on copying and then
 * removing, which in turn uses the copy and remove functions here. Failure details travel through
 * the platform's last-error value, so it has to be cleared or set at the right moment.
 */
#include "components/qx/base/utility/qxFileOperations.h"

#include "components/qx/base/utility/qxLocalFileTransport.h"
#include "vyksdk/foundation/platform/VykPlatformCopyFile.h"
#include "vyksdk/foundation/platform/VykPlatformError.h"
#include "vyksdk/foundation/platform/VykPlatformFile.h"

namespace qx_file_operations_detail {

qxPath FromNarrow(const char* text)
{
    return qxPath(qxString(text));
}

qxPath FromWide(const char16_t* text)
{
    return qxPath(qxString(text));
}

} // namespace qx_file_operations_detail

using qx_file_operations_detail::FromNarrow;
using qx_file_operations_detail::FromWide;

qxStatus qxFileRemove(const qxPath& path)
{
    // Cleared first so that a failure is not described by an error left over from an earlier call.
    VykPlatformSetLastError(0);
    if (VykPlatformDeleteFile(path.GetText().GetUtf8()))
        return qxStatus();
    return qxStatus(qxStatusNotImplemented, qxSystemErrorText());
}

qxStatus qxFileRemove(const char* path)
{
    return qxFileRemove(FromNarrow(path));
}

qxStatus qxFileRemove(const char16_t* path)
{
    return qxFileRemove(FromWide(path));
}

qxStatus qxFileCopy(const qxPath& source, const qxPath& destination, bool overwrite)
{
    int error = 0;
    const VykCopyFileResult result =
        VykPlatformCopyFile(source.GetText().GetUtf8(), destination.GetText().GetUtf8(), overwrite, &error);
    if (result == VykCopyFileResult::Done)
        return qxStatus();
    int32_t code = qxStatusNotImplemented;
    // Both conditions are needed: a source that exists but cannot be read keeps the general code,
    // and so does a not-found error that arises on the destination side.
    if (result == VykCopyFileResult::SourceFailed && error == kVykErrorNotFound)
        code = kQxCopySourceMissing;
    else if (result == VykCopyFileResult::DestinationExists)
        code = kQxCopyDestinationExists;
    // The copy hands its error back through the argument, so it is stored as the last error before
    // the text is fetched.
    VykPlatformSetLastError(error);
    // Held in a local so that the pointer from GetWide stays valid while the message is formatted.
    const qxString reason = qxSystemErrorText();
    return qxStatus(code, u"Error copying %S to %S: %S", source.GetText().GetWide(),
                    destination.GetText().GetWide(), reason.GetWide());
}

qxStatus qxFileCopy(const char* source, const char* destination, bool overwrite)
{
    return qxFileCopy(FromNarrow(source), FromNarrow(destination), overwrite);
}

qxStatus qxFileCopy(const char16_t* source, const char16_t* destination, bool overwrite)
{
    return qxFileCopy(FromWide(source), FromWide(destination), overwrite);
}

qxStatus qxFileCopyThenRemove(const qxPath& source, const qxPath& destination, bool overwrite)
{
    qxStatus status = qxFileCopy(source, destination, overwrite);
    // The source goes only after a complete copy, or a failure could destroy the sole good file.
    // As the copy's status is what gets returned, success can still leave both files in place.
    if (status.code() == 0)
        qxFileRemove(source);
    return status;
}

qxStatus qxFileCopyThenRemove(const char* source, const char* destination, bool overwrite)
{
    return qxFileCopyThenRemove(FromNarrow(source), FromNarrow(destination), overwrite);
}

qxStatus qxFileCopyThenRemove(const char16_t* source, const char16_t* destination, bool overwrite)
{
    return qxFileCopyThenRemove(FromWide(source), FromWide(destination), overwrite);
}

qxStatus qxFileMove(const qxPath& source, const qxPath& destination)
{
    // Moving a/x to a/y is a rename, while a/x to b/x is a copy that replaces an existing b/x.
    if (source.GetDirectory() != destination.GetDirectory())
        return qxFileCopyThenRemove(source, destination, true);
    VykPlatformSetLastError(0);
    if (VykPlatformRenameFile(source.GetText().GetUtf8(), destination.GetText().GetUtf8()))
        return qxStatus();
    // Each failure carries the same code, so callers can tell the reasons apart only by the text.
    switch (VykPlatformLastError()) {
    case kVykErrorNotFound:
        return qxStatus(kQxMoveRenameFailed, u"File or path specified by %S name not found.",
                        destination.GetText().GetWide());
    case kVykErrorAccess:
        return qxStatus(kQxMoveRenameFailed, "A component of either path prefix deniessearch permission");
    case kVykErrorInvalid:
        return qxStatus(kQxMoveRenameFailed,
                        "source is a parent directory of target, or an attempt is made to rename the .  or ..  "
                        "directory.");
    default:
        return qxStatus(kQxMoveRenameFailed, "Unkown system error.");
    }
}

qxStatus qxFileMove(const char* source, const char* destination)
{
    return qxFileMove(FromNarrow(source), FromNarrow(destination));
}

qxStatus qxFileMove(const char16_t* source, const char16_t* destination)
{
    return qxFileMove(FromWide(source), FromWide(destination));
}
