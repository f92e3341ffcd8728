// Files and folders made below a folder the caller chose, through sub-folders
// never reached over a symbolic link: a link planted below that folder refuses
// the write (error kVykErrorLink) instead of leading it elsewhere. A file is
// written under a fresh name and takes its own only when complete, so an
// earlier regular file of that name is replaced whole or kept as it was.
#pragma once

#include "vyksdk/foundation/platform/VykPlatformFolderHandle.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The parts of a relative path split at '/' and '\', empty and "." parts
// dropped; false for a ".." part or an absolute path (leading separator).
bool VykSplitContainedPath(const char* relative, std::vector<std::string>& parts);

// Opens into folder the folder that the first count parts name below root,
// part by part as VykPlatformFolderHandle::OpenChild does (made when missing
// with create); made (when given) hears the number of parts of each folder
// it made. False, with the system's error, when a part cannot be opened.
bool VykOpenContainedFolder(const VykPlatformFolderHandle& root, const std::vector<std::string>& parts, size_t count,
                            bool create, VykPlatformFolderHandle& folder,
                            const std::function<void(size_t)>& made = {});

// Makes root (with its parents; links in root itself are followed) and the
// folders of relative below it. False with *error (when given) set to the
// system's error, kVykErrorLink when a link stands in the way.
bool VykMakeContainedFolder(const char* root, const char* relative, int* error = nullptr);

class VykContainedFile
{
public:
    VykContainedFile() = default;
    // Abandons a file not committed.
    ~VykContainedFile();
    VykContainedFile(const VykContainedFile&) = delete;
    VykContainedFile& operator=(const VykContainedFile&) = delete;

    // Opens a fresh file for relative (folders, then the file name) below
    // root, making the folders as VykMakeContainedFolder does. An entry of the
    // name that is no regular file (a link, a folder) refuses the file. False
    // with GetError set.
    bool Open(const char* root, const char* relative);
    // False when the bytes cannot all be written (the file is then failed).
    bool Write(const void* data, size_t size);
    // Closes the fresh file and gives it its name. False when a write, the
    // close or the move failed: the fresh file is removed and whatever held
    // the name is kept.
    bool Commit();
    // Closes and removes the fresh file.
    void Abandon();

    bool IsOpen() const { return mDescriptor >= 0; }
    // The system's error number of the first failure; 0 when none.
    int GetError() const { return mError; }

private:
    void Fail(int error);

    VykPlatformFolderHandle mFolder;
    std::string mName;
    std::string mTemporary;
    int mDescriptor = -1;
    int mError = 0;
};
