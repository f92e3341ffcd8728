/*
 * Writes a file below a chosen root by filling a fresh file in the target's own folder and
 * renaming it at the end. Open splits the path, walks the folders handle by handle and creates the
 * fresh file; Write appends to it; Commit closes and renames it, and Abandon discards it. The
 * first error is kept in mError, which blocks later writes and turns Commit into a removal.
 * Another Open clears it and starts again.
 */
#include "vyksdk/foundation/VykContainedFile.h"

#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/platform/VykPlatformDescriptor.h"
#include "vyksdk/foundation/platform/VykPlatformError.h"

namespace vyk_contained_file_detail {

// Fresh files start with this stem, a dot-file beside the target.
constexpr const char* kFreshStem = ".vykpart-";

// root, made with its parents when missing, opened.
bool OpenRoot(const char* root, VykPlatformFolderHandle& folder)
{
    if (!root || !root[0]) {
        VykPlatformSetLastError(kVykErrorNotFound);
        return false;
    }
    if (folder.Open(root))
        return true;
    // The result of Create is not looked at: the second Open alone decides.
    VykPathUtils::Create(root);
    return folder.Open(root);
}

} // namespace vyk_contained_file_detail

using namespace vyk_contained_file_detail;

bool VykSplitContainedPath(const char* relative, std::vector<std::string>& parts)
{
    parts.clear();
    const std::string text = relative ? relative : "";
    if (!text.empty() && (text[0] == '/' || text[0] == '\\'))
        return false;
    size_t start = 0;
    // The bound includes text.size(), so an empty text or a trailing separator gives one last
    // empty part, which is dropped: "a//./b/" yields a and b.
    while (start <= text.size()) {
        size_t end = text.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string part = text.substr(start, end - start);
        if (part == "..")
            return false;
        if (!part.empty() && part != ".")
            parts.push_back(part);
        start = end + 1;
    }
    return true;
}

bool VykOpenContainedFolder(const VykPlatformFolderHandle& root, const std::vector<std::string>& parts, size_t count,
                            bool create, VykPlatformFolderHandle& folder, const std::function<void(size_t)>& made)
{
    VykPlatformFolderHandle current;
    // Walking on a duplicate leaves the caller's root handle in place, and folder is replaced only
    // when the whole walk succeeds.
    if (!current.Duplicate(root))
        return false;
    for (size_t i = 0; i < count && i < parts.size(); ++i) {
        bool created = false;
        if (!current.OpenChild(current, parts[i].c_str(), create, &created))
            return false;
        // For a/b/c where only a exists, made hears 2 and then 3.
        if (created && made)
            made(i + 1);
    }
    folder = std::move(current);
    return true;
}

bool VykMakeContainedFolder(const char* root, const char* relative, int* error)
{
    std::vector<std::string> parts;
    VykPlatformFolderHandle base;
    VykPlatformFolderHandle folder;
    bool made = false;
    if (!VykSplitContainedPath(relative, parts))
        VykPlatformSetLastError(kVykErrorInvalid);
    else
        made = OpenRoot(root, base) && VykOpenContainedFolder(base, parts, parts.size(), true, folder);
    if (error)
        *error = made ? 0 : VykPlatformLastError();
    return made;
}

VykContainedFile::~VykContainedFile()
{
    Abandon();
}

void VykContainedFile::Fail(int error)
{
    // An error of 0 is replaced so that a non-zero mError marks every failure, which Write and
    // Commit rely on.
    if (mError == 0)
        mError = error != 0 ? error : kVykErrorInvalid;
}

bool VykContainedFile::Open(const char* root, const char* relative)
{
    Abandon();
    mError = 0;
    std::vector<std::string> parts;
    VykPlatformFolderHandle base;
    if (!VykSplitContainedPath(relative, parts) || parts.empty()) {
        Fail(kVykErrorInvalid);
        return false;
    }
    // The last part is the file name: for "a/b/c.txt" only a and b are opened or made.
    if (!OpenRoot(root, base) || !VykOpenContainedFolder(base, parts, parts.size() - 1, true, mFolder)) {
        Fail(VykPlatformLastError());
        return false;
    }
    mName = parts.back();
    switch (mFolder.GetKind(mName.c_str())) {
    case VykPlatformFolderHandle::EntryKind::Missing:
    case VykPlatformFolderHandle::EntryKind::File:
        break;
    case VykPlatformFolderHandle::EntryKind::Link:
        Fail(kVykErrorLink);
        return false;
    case VykPlatformFolderHandle::EntryKind::Folder:
        Fail(kVykErrorIsAFolder);
        return false;
    default:
        Fail(kVykErrorExists);
        return false;
    }
    mDescriptor = mFolder.CreateNewFile(kFreshStem, mTemporary);
    if (mDescriptor < 0) {
        Fail(VykPlatformLastError());
        return false;
    }
    return true;
}

bool VykContainedFile::Write(const void* data, size_t size)
{
    if (!IsOpen() || mError != 0)
        return false;
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const int64_t written = VykPlatformWriteDescriptor(mDescriptor, bytes, static_cast<int64_t>(size));
        // A write may take only part of the bytes: 4 of 10 leave 6 for the next turn. Zero counts
        // as a failure, since the loop could otherwise spin forever.
        if (written <= 0) {
            Fail(written < 0 ? VykPlatformLastError() : kVykErrorInvalid);
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool VykContainedFile::Commit()
{
    if (!IsOpen()) {
        Fail(kVykErrorInvalid);
        return false;
    }
    const int descriptor = mDescriptor;
    // Cleared before the close so that a later Abandon cannot close the same descriptor twice.
    mDescriptor = -1;
    if (!VykPlatformCloseDescriptor(descriptor))
        Fail(VykPlatformLastError());
    // The name is looked at again: a link put there meanwhile is refused.
    if (mError == 0 && mFolder.GetKind(mName.c_str()) == VykPlatformFolderHandle::EntryKind::Link)
        Fail(kVykErrorLink);
    // Renaming follows the close, so an error reported only by the close still keeps the old file.
    if (mError == 0 && !mFolder.RenameEntry(mTemporary.c_str(), mName.c_str()))
        Fail(VykPlatformLastError());
    if (mError != 0) {
        mFolder.RemoveFile(mTemporary.c_str());
        mTemporary.clear();
        return false;
    }
    mTemporary.clear();
    mFolder.Close();
    return true;
}

void VykContainedFile::Abandon()
{
    if (mDescriptor >= 0)
        VykPlatformCloseDescriptor(mDescriptor);
    mDescriptor = -1;
    // Removal goes through mFolder, so it must come before that handle is closed.
    if (!mTemporary.empty())
        mFolder.RemoveFile(mTemporary.c_str());
    mTemporary.clear();
    mFolder.Close();
}
