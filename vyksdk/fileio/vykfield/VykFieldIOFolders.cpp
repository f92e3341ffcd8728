// The field IO's folders and paths beside the file: the side folders, the
// media folder and paths relative to the file's folder.
#include "vyksdk/fileio/vykfield/VykFieldIO.h"

#include "vyksdk/fileio/vykfield/VykFieldIOCore.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/VykStatus.h"

VykString VykFieldIO::GetSideFolder(bool create, const char* extension)
{
    VykString path = VykPathUtils::ChangeExtension(mCore->fullPath.Buffer(), extension ? extension : "");
    const size_t length = path.GetLen();
    // The length is tested first, as an empty path has no last character to look at. A path that
    // already ends in either kind of slash gets no second one.
    if (length == 0 || (path[static_cast<int>(length) - 1] != '/' && path[static_cast<int>(length) - 1] != '\\'))
        path += "/";
    if (VykPathUtils::FolderExists(path.Buffer()))
        return path;
    if (!create)
        return VykString();
    // A failed creation shows only in the status, if there is one; the path is returned all the
    // same.
    if (!VykPathUtils::Create(path.Buffer()) && mCore->status)
        mCore->status->SetCodeMessage(VykStatus::UnknownError, "Unable to create directory %s", path.Buffer());
    return path;
}

VykString VykFieldIO::GetMediaFolder(bool create, const char*)
{
    // The folder is made once and then remembered. Without create this gives what an earlier call
    // stored, or an empty string.
    if (create && mCore->mediaFolder.IsEmpty())
        mCore->mediaFolder = GetSideFolder(true, ".vym");
    return mCore->mediaFolder;
}

const char* VykFieldIO::GetRelativeFilePath(const char* path)
{
    VykString base = mCore->folder;
    base += "/";
    // The returned pointer looks into scratchPath, which GetFullFilePath also overwrites: copy the
    // text before calling either again.
    mCore->scratchPath = VykPathUtils::GetRelativeFilePath(base.Buffer(), path ? path : "");
    return mCore->scratchPath.Buffer();
}

const char* VykFieldIO::GetFullFilePath(const char* name)
{
    mCore->scratchPath = VykPathUtils::Bind(mCore->folder.Buffer(), name ? name : "", true);
    return mCore->scratchPath.Buffer();
}
