#include "vyksdk/foundation/platform/VykPlatformFile.h"

#include "vyksdk/foundation/platform/VykAlloc.h"
#include "vyksdk/foundation/platform/VykPlatformDescriptor.h"
#include "vyksdk/foundation/platform/VykPlatformPath.h"
#include "vyksdk/foundation/platform/VykPlatformStat.h"
#include "vyksdk/foundation/platform/VykPlatformWriteSet.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

void VykPlatformFromStat(const struct stat& s, VykFileStatus& out)
{
    out.device = static_cast<uint64_t>(s.st_dev);
    out.inode = static_cast<uint64_t>(s.st_ino);
    out.mode = static_cast<uint32_t>(s.st_mode);
    out.linkCount = static_cast<uint32_t>(s.st_nlink);
    out.userId = static_cast<uint32_t>(s.st_uid);
    out.groupId = static_cast<uint32_t>(s.st_gid);
    out.specialDevice = static_cast<uint64_t>(s.st_rdev);
    out.size = static_cast<int64_t>(s.st_size);
    out.accessTime = static_cast<int64_t>(s.st_atim.tv_sec);
    out.modificationTime = static_cast<int64_t>(s.st_mtim.tv_sec);
    out.changeTime = static_cast<int64_t>(s.st_ctim.tv_sec);
}

namespace vyk_platform_file_detail {

// Starting size of the scratch buffer of the account look-ups; it doubles on
// ERANGE up to kMaxScratch.
constexpr size_t kFirstScratch = 1024;
constexpr size_t kMaxScratch = 1 << 20;

char* OwnerName(uid_t id)
{
    for (size_t size = kFirstScratch; size <= kMaxScratch; size *= 2) {
        char* scratch = static_cast<char*>(VykMalloc(size));
        struct passwd entry = {};
        struct passwd* found = nullptr;
        const int error = getpwuid_r(id, &entry, scratch, size, &found);
        char* name = (error == 0 && found && found->pw_name) ? VykStrDup(found->pw_name) : nullptr;
        VykFree(scratch);
        if (error != ERANGE)
            return name;
    }
    return nullptr;
}

char* GroupName(gid_t id)
{
    for (size_t size = kFirstScratch; size <= kMaxScratch; size *= 2) {
        char* scratch = static_cast<char*>(VykMalloc(size));
        struct group entry = {};
        struct group* found = nullptr;
        const int error = getgrgid_r(id, &entry, scratch, size, &found);
        char* name = (error == 0 && found && found->gr_name) ? VykStrDup(found->gr_name) : nullptr;
        VykFree(scratch);
        if (error != ERANGE)
            return name;
    }
    return nullptr;
}

} // namespace vyk_platform_file_detail

bool VykPlatformStatPath(const char* path, VykFileStatus& out)
{
    out = VykFileStatus();
    const VykPlatformPath native(path);
    if (native.IsEmpty())
        return false;
    struct stat s = {};
    if (stat(native.Get(), &s) != 0)
        return false;
    VykPlatformFromStat(s, out);
    return true;
}

bool VykPlatformCheckAccess(const char* path, int mode)
{
    const VykPlatformPath native(path);
    if (native.IsEmpty())
        return false;
    int flags = F_OK;
    if (mode & kVykAccessExecute)
        flags |= X_OK;
    if (mode & kVykAccessWrite)
        flags |= W_OK;
    if (mode & kVykAccessRead)
        flags |= R_OK;
    return access(native.Get(), flags) == 0;
}

bool VykPlatformDeleteFile(const char* path)
{
    const VykPlatformPath native(path);
    if (native.IsEmpty())
        return false;
    return unlink(native.Get()) == 0;
}

bool VykPlatformRenameFile(const char* oldPath, const char* newPath)
{
    const VykPlatformPath from(oldPath);
    const VykPlatformPath to(newPath);
    if (from.IsEmpty() || to.IsEmpty())
        return false;
    return std::rename(from.Get(), to.Get()) == 0;
}

bool VykPlatformSetFileTimes(const char* path, int64_t accessTime, int64_t modificationTime)
{
    const VykPlatformPath native(path);
    if (native.IsEmpty())
        return false;
    struct timespec times[2] = {};
    times[0].tv_sec = static_cast<time_t>(accessTime);
    times[1].tv_sec = static_cast<time_t>(modificationTime);
    return utimensat(AT_FDCWD, native.Get(), times, 0) == 0;
}

bool VykPlatformTruncateFile(FILE* file, int64_t size)
{
    if (!file || size < 0)
        return false;
    if (std::fflush(file) != 0)
        return false;
    const int descriptor = VykPlatformStreamDescriptor(file);
    if (descriptor < 0)
        return false;
    return ftruncate(descriptor, static_cast<off_t>(size)) == 0;
}

char* VykPlatformGetFileOwner(const char* path)
{
    VykFileStatus status;
    if (!VykPlatformStatPath(path, status))
        return nullptr;
    return vyk_platform_file_detail::OwnerName(static_cast<uid_t>(status.userId));
}

char* VykPlatformGetFileGroup(const char* path)
{
    VykFileStatus status;
    if (!VykPlatformStatPath(path, status))
        return nullptr;
    return vyk_platform_file_detail::GroupName(static_cast<gid_t>(status.groupId));
}

FILE* VykPlatformCreateTempFile(const char* folder, const char* prefix, char** pathOut)
{
    if (pathOut)
        *pathOut = nullptr;
    if (!folder || !*folder) {
        folder = std::getenv("TMPDIR");
        if (!folder || !*folder)
            folder = "/tmp";
    }
    if (!prefix)
        prefix = "";
    const size_t folderLength = std::strlen(folder);
    const bool needsSeparator = folder[folderLength - 1] != '/';
    const char* suffix = "XXXXXX";
    const size_t bytes = folderLength + 1 + std::strlen(prefix) + std::strlen(suffix) + 1;
    char* path = static_cast<char*>(VykMalloc(bytes));
    std::snprintf(path, bytes, "%s%s%s%s", folder, needsSeparator ? "/" : "", prefix, suffix);

    // The folder and the prefix may use either separator; the system gets '/'.
    for (char* p = path; *p; ++p) {
        if (*p == '\\')
            *p = '/';
    }
    const int descriptor = mkostemp(path, O_CLOEXEC);
    if (descriptor < 0) {
        VykFree(path);
        return nullptr;
    }
    FILE* file = fdopen(descriptor, "w+b");
    if (!file) {
        close(descriptor);
        unlink(path);
        VykFree(path);
        return nullptr;
    }
    if (pathOut)
        *pathOut = path;
    else
        VykFree(path);
    return file;
}

namespace vyk_platform_file_detail {

// Opens as VykPlatformOpenFile; with status given, fills it from the
// descriptor and keeps O_NONBLOCK off only where it matters: a regular file
// never waits, so its status flags are left as the open set them.
FILE* OpenStream(const char* path, const char* mode, VykFileStatus* status)
{
    if (status)
        *status = VykFileStatus();
    const VykPlatformPath native(path);
    if (native.IsEmpty() || !mode || !*mode)
        return nullptr;
    int flags = 0;
    switch (mode[0]) {
    case 'r':
        flags = 0;
        break;
    case 'w':
        flags = O_CREAT | O_TRUNC;
        break;
    case 'a':
        flags = O_CREAT | O_APPEND;
        break;
    default:
        return nullptr;
    }
    const bool update = std::strchr(mode, '+') != nullptr;
    flags |= update ? O_RDWR : (mode[0] == 'r' ? O_RDONLY : O_WRONLY);
    if (std::strchr(mode, 'x'))
        flags |= O_EXCL;
    // As fopen opens, except that the open never waits: a FIFO without a
    // writer opens for reading at once (reads then see its end), one without
    // a reader is refused for writing.
    const int descriptor = open(native.Get(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (descriptor < 0)
        return nullptr;
    bool regular = false;
    if (status) {
        struct stat s = {};
        if (fstat(descriptor, &s) == 0) {
            VykPlatformFromStat(s, *status);
            // O_NONBLOCK changes nothing on a regular file's reads and writes.
            regular = S_ISREG(s.st_mode);
        }
    }
    // F_SETFL sets only the status flags it may change (of those, the open
    // asked for O_APPEND and O_NONBLOCK): this drops O_NONBLOCK alone.
    if (!regular && fcntl(descriptor, F_SETFL, flags & O_APPEND) != 0) {
        close(descriptor);
        if (status)
            *status = VykFileStatus();
        return nullptr;
    }
    FILE* file = fdopen(descriptor, mode);
    if (!file) {
        close(descriptor);
        if (status)
            *status = VykFileStatus();
    }
    return file;
}

} // namespace vyk_platform_file_detail

FILE* VykPlatformOpenFile(const char* path, const char* mode)
{
    if (mode && mode[0] == 'w') {
        if (VykPlatformWriteSet* set = VykPlatformWriteSet::Current())
            return set->Open(path, mode);
    }
    return vyk_platform_file_detail::OpenStream(path, mode, nullptr);
}

FILE* VykPlatformOpenFileWithStatus(const char* path, const char* mode, VykFileStatus& status)
{
    if (mode && mode[0] == 'w') {
        if (VykPlatformWriteSet* set = VykPlatformWriteSet::Current()) {
            status = VykFileStatus();
            FILE* file = set->Open(path, mode);
            if (file) {
                struct stat s = {};
                if (fstat(VykPlatformStreamDescriptor(file), &s) == 0)
                    VykPlatformFromStat(s, status);
            }
            return file;
        }
    }
    return vyk_platform_file_detail::OpenStream(path, mode, &status);
}

namespace vyk_platform_file_detail {

// Opens the regular file at path for reading without ever waiting (a FIFO,
// a device, a folder or a socket is refused): the descriptor, with
// O_NONBLOCK still set, and the file's size; -1 on failure.
int OpenRegularDescriptor(const char* path, int64_t& size)
{
    size = 0;
    const VykPlatformPath native(path);
    if (native.IsEmpty())
        return -1;
    // Without O_NONBLOCK the open of a FIFO would wait for a writer.
    const int descriptor = open(native.Get(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return -1;
    struct stat s = {};
    if (fstat(descriptor, &s) != 0 || !S_ISREG(s.st_mode)) {
        close(descriptor);
        return -1;
    }
    size = static_cast<int64_t>(s.st_size);
    return descriptor;
}

// Drops O_NONBLOCK, the only status flag the open set that F_SETFL changes.
bool DropNonBlocking(int descriptor)
{
    return fcntl(descriptor, F_SETFL, 0) == 0;
}

// One read of up to count bytes from a regular file, interrupted calls
// retried. O_NONBLOCK changes nothing on the reads of a regular file; a file
// system that refuses one for it all the same has it dropped and is asked
// again. The bytes read, 0 at the end, -1 on failure.
ssize_t ReadRegular(int descriptor, char* into, size_t count)
{
    const int64_t got = VykPlatformReadDescriptor(descriptor, into, static_cast<int64_t>(count));
    if (got >= 0 || errno != EAGAIN || !DropNonBlocking(descriptor))
        return static_cast<ssize_t>(got);
    return static_cast<ssize_t>(VykPlatformReadDescriptor(descriptor, into, static_cast<int64_t>(count)));
}

// Closes the descriptor and frees the block (when still held) at the end of
// the scope.
struct ReadState
{
    int descriptor = -1;
    char* block = nullptr;
    ~ReadState()
    {
        if (block)
            VykFree(block);
        if (descriptor >= 0)
            close(descriptor);
    }
};

} // namespace vyk_platform_file_detail

FILE* VykPlatformOpenRegularFile(const char* path, int64_t* size)
{
    using namespace vyk_platform_file_detail;
    if (size)
        *size = 0;
    int64_t bytes = 0;
    const int descriptor = OpenRegularDescriptor(path, bytes);
    if (descriptor < 0)
        return nullptr;
    if (!DropNonBlocking(descriptor)) {
        close(descriptor);
        return nullptr;
    }
    FILE* file = fdopen(descriptor, "rb");
    if (!file) {
        close(descriptor);
        return nullptr;
    }
    if (size)
        *size = bytes;
    return file;
}

bool VykPlatformReadRegularFile(const char* path, int64_t maxSize, char** bytes, int64_t* size)
{
    using namespace vyk_platform_file_detail;
    if (!bytes || !size)
        return false;
    *bytes = nullptr;
    *size = 0;
    if (maxSize < 0)
        return false;
    // Read on the descriptor itself: no stream to set up, no flags to change.
    ReadState state;
    int64_t expected = 0;
    state.descriptor = OpenRegularDescriptor(path, expected);
    if (state.descriptor < 0 || expected > maxSize)
        return false;
    // The size at the open is only a first guess: the file may change while
    // it is read, so the block grows as bytes arrive, up to maxSize + 1.
    size_t capacity = static_cast<size_t>(expected) + 1;
    state.block = static_cast<char*>(VykMalloc(capacity + 1));
    size_t filled = 0;
    for (;;) {
        if (filled == capacity) {
            if (static_cast<int64_t>(filled) > maxSize)
                return false;
            const size_t limit = static_cast<size_t>(maxSize) + 1;
            capacity = capacity > limit / 2 ? limit : capacity * 2;
            state.block = static_cast<char*>(VykRealloc(state.block, capacity + 1));
        }
        const ssize_t got = ReadRegular(state.descriptor, state.block + filled, capacity - filled);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        filled += static_cast<size_t>(got);
    }
    if (static_cast<int64_t>(filled) > maxSize)
        return false;
    state.block[filled] = '\0';
    *bytes = state.block;
    *size = static_cast<int64_t>(filled);
    state.block = nullptr;
    return true;
}

void VykPlatformLockStream(FILE* file)
{
    flockfile(file);
}

void VykPlatformUnlockStream(FILE* file)
{
    funlockfile(file);
}

int VykPlatformGetCharLocked(FILE* file)
{
    return getc_unlocked(file);
}

bool VykPlatformReadFileAt(FILE* file, int64_t offset, void* buffer, size_t size)
{
    if (!file || offset < 0 || (size > 0 && !buffer))
        return false;
    const int descriptor = VykPlatformStreamDescriptor(file);
    if (descriptor < 0)
        return false;
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        const ssize_t got = pread(descriptor, bytes, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<size_t>(got);
        offset += got;
    }
    return true;
}

size_t VykPlatformWriteFileAt(FILE* file, int64_t offset, const void* data, size_t size)
{
    if (!file || offset < 0 || !data)
        return 0;
    const int descriptor = VykPlatformStreamDescriptor(file);
    if (descriptor < 0)
        return 0;
    const auto* bytes = static_cast<const unsigned char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t put = pwrite(descriptor, bytes + done, size - done, static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            VykPlatformWriteSetStreamFailed(file, put < 0 ? errno : ENOSPC);
            break;
        }
        done += static_cast<size_t>(put);
        offset += put;
    }
    return done;
}
