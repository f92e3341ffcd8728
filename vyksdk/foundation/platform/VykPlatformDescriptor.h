// Descriptors and the run-time's buffered streams on them: conversion both
// ways, status, 64-bit positioning, raw transfer and anonymous temporary files.
#pragma once

#include <cstdint>
#include <cstdio>

#include "vyksdk/foundation/platform/VykPlatformFile.h"

// The stream's descriptor, -1 for none.
int VykPlatformStreamDescriptor(FILE* file);

// A buffered stream on fd with a stdio mode text; null (errno set) on failure.
FILE* VykPlatformOpenDescriptor(int fd, const char* mode);

// Status of an open descriptor; false when it cannot be examined.
bool VykPlatformStatDescriptor(int fd, VykFileStatus& out);

// True when fd is a terminal.
bool VykPlatformIsTerminal(int fd);

// 64-bit positioning of a buffered stream (whence 0 start, 1 current, 2 end);
// 0 on success, -1 (errno set) on failure.
int VykPlatformSeekStream(FILE* file, int64_t offset, int whence);
int64_t VykPlatformTellStream(FILE* file);

// Moves the descriptor's own offset to an absolute position; false on failure.
bool VykPlatformSeekDescriptor(int fd, int64_t offset);

// Flushes the stream and asks the system to commit the file's data to disk.
bool VykPlatformCommitStream(FILE* file);

// Waits until the file's data (and, unless dataOnly, its status) is on the
// disk. 0, or the system's error number; a file that cannot be synced (on a
// special or read-only file system) counts as synced.
int VykPlatformSyncDescriptor(int fd, bool dataOnly);

// One read or write on a descriptor, interrupted calls retried. Returns the
// bytes moved, 0 at the end of input, -1 (errno set) on failure. A write to a
// pipe whose reader is gone fails with EPIPE instead of raising a signal when
// the calling thread has blocked that signal (VykPlatformBlockPipeSignal).
int64_t VykPlatformReadDescriptor(int fd, void* buffer, int64_t count);
int64_t VykPlatformWriteDescriptor(int fd, const void* data, int64_t count);
bool VykPlatformCloseDescriptor(int fd);

// Blocks the broken-pipe signal in the calling thread, so that its writes to a
// closed pipe fail with EPIPE.
void VykPlatformBlockPipeSignal();

// An anonymous temporary file (read and write, owner only, its name removed at
// once) in folder, or in $TMPDIR, else /tmp, when folder is empty or null.
// Returns the descriptor, -1 on failure.
int VykPlatformCreateAnonymousFile(const char* folder, const char* prefix);

// The process id.
int64_t VykPlatformProcessId();

// While alive, writes of the calling thread to a pipe whose reader is gone
// fail with EPIPE instead of ending the process; a broken-pipe signal raised
// meanwhile is consumed. Nothing happens when active is false.
class VykPlatformPipeSignalGuard {
public:
    explicit VykPlatformPipeSignalGuard(bool active);
    ~VykPlatformPipeSignalGuard();
    VykPlatformPipeSignalGuard(const VykPlatformPipeSignalGuard&) = delete;
    VykPlatformPipeSignalGuard& operator=(const VykPlatformPipeSignalGuard&) = delete;

private:
    bool mBlocked = false;
};
