// The operating system's side of files: status, removal, renaming, time
// stamps, size changes, owner and group names, race-free temporary files and
// the stream lock of the run-time's buffered files. Paths are UTF-8; everything
// else in the SDK reaches these services through the functions below. Paths
// may use '/' or '\' as separators (VykPlatformPath).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The system's 64-bit status record of a file or folder. The mode keeps the
// system's bits: 0x4000 marks a folder, 0x8000 a regular file, 0x80 the
// owner's write permission. Times are seconds since 1970-01-01 UTC.
struct VykFileStatus {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint32_t mode = 0;
    uint32_t linkCount = 0;
    uint32_t userId = 0;
    uint32_t groupId = 0;
    uint64_t specialDevice = 0;
    int64_t size = 0;
    int64_t accessTime = 0;
    int64_t modificationTime = 0;
    int64_t changeTime = 0;
};

constexpr uint32_t kVykFileTypeMask = 0xF000;
constexpr uint32_t kVykFileTypeFolder = 0x4000;
constexpr uint32_t kVykFileTypeRegular = 0x8000;
constexpr uint32_t kVykFileOwnerWrite = 0x80;

// Fills out from the entry at path, following symbolic links; false (out
// reset) when the entry cannot be examined.
bool VykPlatformStatPath(const char* path, VykFileStatus& out);

// Access kinds for VykPlatformCheckAccess; combine with |. kVykAccessExists
// alone asks only whether the entry exists.
constexpr int kVykAccessExists = 0;
constexpr int kVykAccessExecute = 1;
constexpr int kVykAccessWrite = 2;
constexpr int kVykAccessRead = 4;

// True when the entry at path exists and the calling process has every access
// named in mode (checked with the real user and group, as the system does).
bool VykPlatformCheckAccess(const char* path, int mode);

// Removes a file (a symbolic link itself, never its target); folders are
// refused. True on success.
bool VykPlatformDeleteFile(const char* path);

// Renames or moves an entry; an existing file at newPath is replaced, as the
// system does. True on success.
bool VykPlatformRenameFile(const char* oldPath, const char* newPath);

// Sets the access and modification times (seconds since 1970); true on success.
bool VykPlatformSetFileTimes(const char* path, int64_t accessTime, int64_t modificationTime);

// Flushes the stream's pending output, then sets the size of its file; true on
// success. A negative size is refused.
bool VykPlatformTruncateFile(FILE* file, int64_t size);

// The names of the account and the group that own the entry at path, without
// any domain part, in a VykMalloc block the caller frees with VykFree; null
// when the entry or the name cannot be found.
char* VykPlatformGetFileOwner(const char* path);
char* VykPlatformGetFileGroup(const char* path);

// Creates and opens (read and write, binary) a new file named folder + "/" +
// prefix + six unique characters, without name races. An empty or null folder
// means $TMPDIR, else "/tmp". When pathOut is not null it receives the path in
// a VykMalloc block (null on failure). Null when the file cannot be created.
FILE* VykPlatformCreateTempFile(const char* folder, const char* prefix, char** pathOut);

// Opens like the run-time's fopen with a stdio mode text ("r", "w+b", "a",
// ...), except that the open never waits: a FIFO without a writer opens for
// reading at once, and one without a reader is refused for writing. A "w"
// mode while a write set is current on the calling thread opens through that
// set (VykPlatformWriteSet). Null on failure.
FILE* VykPlatformOpenFile(const char* path, const char* mode);

// As VykPlatformOpenFile, and fills status with the opened file's status (a
// default status on failure); a regular file is opened with one system call
// less, as its status already shows it never waits.
FILE* VykPlatformOpenFileWithStatus(const char* path, const char* mode, VykFileStatus& status);

// Opens a regular file for reading (binary) without ever waiting: a FIFO, a
// device, a folder or a socket is refused. size (when given) receives the
// file's size at the open, 0 on failure. Null on failure.
FILE* VykPlatformOpenRegularFile(const char* path, int64_t* size);

// Reads the whole of a regular file, as VykPlatformOpenRegularFile opens it,
// into a VykMalloc block (NUL-terminated after its size bytes) that *bytes
// receives. False (*bytes null, *size 0) when the file cannot be read or
// holds more than maxSize bytes, also when it grows past maxSize while read.
bool VykPlatformReadRegularFile(const char* path, int64_t maxSize, char** bytes, int64_t* size);

// Holds the stream's lock across several character reads, and reads one
// character without taking the lock again; EOF at the end or on an error.
void VykPlatformLockStream(FILE* file);
void VykPlatformUnlockStream(FILE* file);
int VykPlatformGetCharLocked(FILE* file);

// Reads size bytes at offset from the stream's file without moving or using
// the stream's position, so that several threads may read one file at once.
// False when any byte cannot be read (past the end, a read error, a negative
// offset); buffer's contents are then unspecified.
bool VykPlatformReadFileAt(FILE* file, int64_t offset, void* buffer, size_t size);
// Writes size bytes at offset of an open file's descriptor without moving
// the stream's position (the stream's own pending bytes are the caller's to
// flush first). The number of bytes written; fewer on an error, or 0 for a
// file that cannot be written at an offset (a pipe).
size_t VykPlatformWriteFileAt(FILE* file, int64_t offset, const void* data, size_t size);
