// Static file functions over UTF-8 paths: delete, rename, copy, size,
// existence, read-only test, time stamps, status, opening and line reading.
#pragma once

#include "vyksdk/foundation/platform/VykPlatformFile.h"

#include <cstdint>
#include <cstdio>

// Access and modification times, in seconds since 1970-01-01 UTC.
struct VykFileTimes {
    int64_t accessTime = 0;
    int64_t modificationTime = 0;
};

class VykFileUtils
{
public:
    VykFileUtils() = delete;

    // Removes a file; folders are refused. True on success.
    static bool Delete(const char* path);

    static bool Rename(const char* oldPath, const char* newPath);

    // Copies source to destination in 1 MiB chunks. False when the source is
    // missing or not a regular file (a folder, a FIFO, a device), when both
    // name the same file, when either file cannot be opened, and when a read,
    // a write or the final flush fails.
    static bool Copy(const char* destination, const char* source);

    // The size in bytes; 0 when the path cannot be examined.
    static int64_t Size(const char* path);

    // True for an existing file or folder.
    static bool Exist(const char* path);

    // True when the path exists and its owner-write permission bit is clear.
    static bool IsReadOnly(const char* path);

    // The modification time in seconds since 1970, cut to its low 32 bits; 0
    // when the path cannot be examined.
    static int32_t GetModificationTime(const char* path);

    // Sets both the access and the modification time; true on success.
    static bool SetFileTime(const char* path, int time);
    static bool SetFileTimes(const char* path, const VykFileTimes& times);

    // Fills status; false (status reset) when the path cannot be examined.
    static bool Stat(const char* path, VykFileStatus* status);

    // Opens like the run-time's fopen with a stdio mode text, without ever
    // waiting (VykPlatformOpenFile); null on failure.
    static FILE* OpenFile(const char* path, const char* mode);
    // The same, filling status with the opened file's status (reset on
    // failure), which costs no system call for a regular file.
    static FILE* OpenFileWithStatus(const char* path, const char* mode, VykFileStatus& status);

    // Reads the whole of a regular file into a VykMalloc block (NUL-terminated
    // after its size bytes) that *bytes receives and the caller frees with
    // VykFree. Never waits: a FIFO, a device, a folder or a socket is refused.
    // False (*bytes null, *size 0) when the file cannot be read or holds more
    // than maxSize bytes, also when it grows past maxSize while being read.
    static bool ReadRegularFile(const char* path, int64_t maxSize, char** bytes, int64_t* size);

    // Reads characters until size - 1 are stored, the end of the file or a
    // line end ("\n", "\r\n" or a lone "\r"), which is stored too. A lone "\r"
    // leaves the next character unread; when only the "\r" of "\r\n" fits,
    // the "\n" is left for the next call. The buffer is NUL-terminated. The
    // buffer, or null for a size below 1 or when the end came before any
    // character. The file stays locked while it reads.
    static char* ReadLine(char* buffer, int size, FILE* file);
};
