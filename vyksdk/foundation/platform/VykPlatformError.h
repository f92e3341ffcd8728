// The system's error numbers and texts: the error of the calling thread's last
// failed platform call, the system's description of an error number, and the
// process id that temporary names carry.
#pragma once

// Error numbers callers tell apart.
constexpr int kVykErrorNotFound = 2;      // no such file or folder
constexpr int kVykErrorIO = 5;            // input/output error
constexpr int kVykErrorAccess = 13;       // permission denied
constexpr int kVykErrorExists = 17;       // the entry exists already
constexpr int kVykErrorNotADirectory = 20; // a path component is not a folder
constexpr int kVykErrorIsAFolder = 21;    // a folder stands where a file is wanted
constexpr int kVykErrorInvalid = 22;      // invalid argument
constexpr int kVykErrorNotEmpty = 39;     // the folder is not empty
constexpr int kVykErrorLink = 40;         // a symbolic link stands where none is followed

// The system's error number of the calling thread, as the last failed
// platform call left it (0 when none was recorded).
int VykPlatformLastError();
// Sets the calling thread's error number.
void VykPlatformSetLastError(int error);

// The system's description of an error number in a VykMalloc block the caller
// frees with VykFree; null when the system has no text for it.
char* VykPlatformErrorText(int error);

