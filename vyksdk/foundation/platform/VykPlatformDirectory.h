// Folders and the process's place in the file system: listing a folder,
// creating and removing folders and entries, the current, temporary and
// program folders, and unique temporary files. Paths are UTF-8 with '/' or
// '\' separators (VykPlatformPath); everything else in the SDK reaches the
// file system's folders through these functions.
#pragma once

#include <cstddef>

// One entry of a folder listing. Names are at most 255 bytes on the file
// systems we support; longer names are skipped by the listing.
struct VykPlatformFolderEntry {
    char name[256] = {};
    // A real folder; a symbolic link is never reported as a folder, so walks
    // that recurse on this flag never follow links.
    bool isFolder = false;
};

struct VykPlatformFolderListing;

// Opens a folder for listing ("" lists the current folder); null when it
// cannot be opened. "." and ".." are among the entries.
VykPlatformFolderListing* VykPlatformOpenFolder(const char* folder);

// Moves to the next entry and fills entry; false when there is none left.
bool VykPlatformReadFolder(VykPlatformFolderListing* listing, VykPlatformFolderEntry& entry);

// Ends the listing and frees it; null is ignored.
void VykPlatformCloseFolder(VykPlatformFolderListing* listing);

// True when path names a folder (following symbolic links).
bool VykPlatformIsFolder(const char* path);

// True when path itself is a symbolic link.
bool VykPlatformIsSymbolicLink(const char* path);

// True when something exists at path (a dangling symbolic link included).
bool VykPlatformPathExists(const char* path);

// Creates one folder (its parent must exist); true on success.
bool VykPlatformMakeFolder(const char* path);

// Removes an empty folder; true on success.
bool VykPlatformRemoveFolder(const char* path);

// Removes the folder and everything in it. Symbolic links inside are removed,
// never followed; a path that is itself a symbolic link is refused. Failures
// inside do not stop the walk. True when the folder itself was removed.
bool VykPlatformRemoveTree(const char* path);

// The following return a VykMalloc block the caller frees with VykFree, or
// null when the system cannot give the answer.

// The process's current folder (absolute, no trailing '/' except for "/").
char* VykPlatformGetCurrentFolder();

// The full path of the running program.
char* VykPlatformGetModulePath();

// The system's temporary folder: $TMPDIR, else "/tmp", always ending with '/'.
char* VykPlatformGetTempFolder();

// Sets the process's current folder; true on success.
bool VykPlatformSetCurrentFolder(const char* path);
