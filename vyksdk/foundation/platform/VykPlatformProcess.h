// Child processes joined by pipes: close-on-exec pipes, starting a program
// with chosen standard input and output, and waiting for it to end.
#pragma once

#include <cstdint>

// Creates a pipe whose two ends (fds[0] reads, fds[1] writes) are not handed
// to child processes. False (errno set) on failure.
bool VykPlatformCreatePipe(int fds[2]);

// Starts argv[0] (searched on PATH when it holds no '/') with the arguments
// argv (null-terminated). The child's standard input and output are
// inputFd and outputFd (-1 keeps the process's own); its standard error is the
// process's. Returns the process id, -1 (errno set) when it cannot start.
int64_t VykPlatformStartProcess(const char* const* argv, int inputFd, int outputFd);

// Starts a command line through the command interpreter: $COMSPEC with the
// arguments "/c" and the command when COMSPEC is set, else /bin/sh -c.
int64_t VykPlatformStartShellCommand(const char* command, int inputFd, int outputFd);

// Waits without limit for a child started above. Returns its exit status
// (128 + the signal number when a signal ended it), -1 when it cannot be waited for.
int VykPlatformWaitProcess(int64_t process);

// Sets (value not null) or removes (value null) a variable of the process
// environment; false on failure.
bool VykPlatformSetEnvironment(const char* name, const char* value);
