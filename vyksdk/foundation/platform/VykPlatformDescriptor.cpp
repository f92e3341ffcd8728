/*
 * Wraps descriptor and stdio calls so that callers see plain results such as false, -1 or an error
 * number. Streams are turned into descriptors in one place, VykPlatformStreamDescriptor, which the
 * commit and the anonymous file also use. Reads and writes repeat only when interrupted, so a
 * short count goes back to the caller. The pipe signal can be blocked for good in a thread, or for
 * a scope through the guard, which restores what it changed.
 */
#include "vyksdk/foundation/platform/VykPlatformDescriptor.h"

#include "vyksdk/foundation/platform/VykAlloc.h"
#include "vyksdk/foundation/platform/VykPlatformStat.h"
#include "vyksdk/foundation/platform/VykPlatformWriteSet.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// A stream for which fileno gives no descriptor is looked up in the write set instead.
int VykPlatformStreamDescriptor(FILE* file)
{
    if (!file)
        return -1;
    const int fd = fileno(file);
    return fd >= 0 ? fd : VykPlatformWriteSetDescriptor(file);
}

FILE* VykPlatformOpenDescriptor(int fd, const char* mode)
{
    return fd < 0 ? nullptr : fdopen(fd, mode);
}

bool VykPlatformStatDescriptor(int fd, VykFileStatus& out)
{
    // Reset first, so that a failure leaves a default status and not the values of an earlier
    // call.
    out = VykFileStatus();
    struct stat s = {};
    if (fd < 0 || fstat(fd, &s) != 0)
        return false;
    VykPlatformFromStat(s, out);
    return true;
}

bool VykPlatformIsTerminal(int fd)
{
    return fd >= 0 && isatty(fd) == 1;
}

int VykPlatformSeekStream(FILE* file, int64_t offset, int whence)
{
    // Any whence other than 1 or 2 seeks from the start.
    const int how = whence == 1 ? SEEK_CUR : (whence == 2 ? SEEK_END : SEEK_SET);
    return fseeko(file, static_cast<off_t>(offset), how) == 0 ? 0 : -1;
}

int64_t VykPlatformTellStream(FILE* file)
{
    return static_cast<int64_t>(ftello(file));
}

bool VykPlatformSeekDescriptor(int fd, int64_t offset)
{
    return lseek(fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

bool VykPlatformCommitStream(FILE* file)
{
    // The sync covers only what has reached the system, so the stream's own buffer has to be
    // written out first.
    if (fflush(file) != 0)
        return false;
    return VykPlatformSyncDescriptor(VykPlatformStreamDescriptor(file), false) == 0;
}

int VykPlatformSyncDescriptor(int fd, bool dataOnly)
{
    const int result = dataOnly ? fdatasync(fd) : fsync(fd);
    return result == 0 || errno == EINVAL || errno == EROFS ? 0 : errno;
}

int64_t VykPlatformReadDescriptor(int fd, void* buffer, int64_t count)
{
    for (;;) {
        const ssize_t got = read(fd, buffer, static_cast<size_t>(count));
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

int64_t VykPlatformWriteDescriptor(int fd, const void* data, int64_t count)
{
    for (;;) {
        const ssize_t put = write(fd, data, static_cast<size_t>(count));
        if (put >= 0 || errno != EINTR)
            return put;
    }
}

bool VykPlatformCloseDescriptor(int fd)
{
    return fd >= 0 && close(fd) == 0;
}

void VykPlatformBlockPipeSignal()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int VykPlatformCreateAnonymousFile(const char* folder, const char* prefix)
{
    char* path = nullptr;
    FILE* file = VykPlatformCreateTempFile(folder, prefix, &path);
    if (!file)
        return -1;
    // The copy, like the original, is not passed on to programs the process starts.
    const int fd = fcntl(VykPlatformStreamDescriptor(file), F_DUPFD_CLOEXEC, 0);
    // The duplicate must exist before this close, which ends the stream's own descriptor. The open
    // duplicate then keeps the file's data alive after its name is removed below. When the
    // duplication failed, the clean-up still runs and -1 is returned.
    fclose(file);
    if (path) {
        unlink(path);
        VykFree(path);
    }
    return fd;
}

int64_t VykPlatformProcessId()
{
    return static_cast<int64_t>(getpid());
}

VykPlatformPipeSignalGuard::VykPlatformPipeSignalGuard(bool active)
{
    if (!active)
        return;
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    sigset_t former;
    // Remembers whether this guard did the blocking. A guard nested in another finds SIGPIPE
    // already blocked, keeps mBlocked false and leaves the unblocking to the outer one.
    if (pthread_sigmask(SIG_BLOCK, &set, &former) == 0)
        mBlocked = !sigismember(&former, SIGPIPE);
}

VykPlatformPipeSignalGuard::~VykPlatformPipeSignalGuard()
{
    if (!mBlocked)
        return;
    // The caller may still want the errno of its failed write, such as EPIPE, which the calls
    // below could overwrite.
    const int saved = errno;
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    // A broken-pipe signal raised for this thread is pending: take it.
    sigset_t pending;
    // The signal has to be taken before the unblocking, which would otherwise deliver it. The zero
    // timeout keeps sigtimedwait from waiting.
    if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE)) {
        const struct timespec none = {0, 0};
        sigtimedwait(&set, nullptr, &none);
    }
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    errno = saved;
}
