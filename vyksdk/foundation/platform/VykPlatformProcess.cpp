/*
 * Wraps pipe2, posix_spawnp and waitpid so that a caller can make a pipe, hand its ends to a child
 * and later collect the child's status. The shell starter only builds an argument list and goes
 * through the plain starter, whose returned id is what the wait takes.
 */
#include "vyksdk/foundation/platform/VykPlatformProcess.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

bool VykPlatformCreatePipe(int fds[2])
{
    return pipe2(fds, O_CLOEXEC) == 0;
}

int64_t VykPlatformStartProcess(const char* const* argv, int inputFd, int outputFd)
{
    if (!argv || !argv[0]) {
        errno = EINVAL;
        return -1;
    }
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    // dup2 onto the same number would keep close-on-exec set; the standard
    // descriptors are never close-on-exec, so those need no action.
    if (inputFd >= 0 && inputFd != 0)
        posix_spawn_file_actions_adddup2(&actions, inputFd, 0);
    if (outputFd >= 0 && outputFd != 1)
        posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
    pid_t child = -1;
    // Returns the error number instead of setting errno, so it is copied there below.
    const int error = posix_spawnp(&child, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        errno = error;
        return -1;
    }
    return child;
}

int64_t VykPlatformStartShellCommand(const char* command, int inputFd, int outputFd)
{
    const char* interpreter = std::getenv("COMSPEC");
    // An empty COMSPEC counts as unset.
    if (interpreter && *interpreter) {
        const char* argv[] = {interpreter, "/c", command, nullptr};
        return VykPlatformStartProcess(argv, inputFd, outputFd);
    }
    const char* argv[] = {"/bin/sh", "-c", command, nullptr};
    return VykPlatformStartProcess(argv, inputFd, outputFd);
}

int VykPlatformWaitProcess(int64_t process)
{
    // waitpid reads 0 and negative ids as a process group or any child, so the -1 of a failed
    // start must not reach it.
    if (process <= 0)
        return -1;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(static_cast<pid_t>(process), &status, 0);
        if (done == static_cast<pid_t>(process))
            break;
        if (done < 0 && errno != EINTR)
            return -1;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A child ended by SIGKILL (9) gives 137.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

bool VykPlatformSetEnvironment(const char* name, const char* value)
{
    if (!name || !*name)
        return false;
    // The 1 overwrites an existing value; removing a name that is not set also succeeds.
    return (value ? setenv(name, value, 1) : unsetenv(name)) == 0;
}
