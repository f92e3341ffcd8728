#include "vyksdk/foundation/platform/VykPlatformWriteSet.h"

#include "vyksdk/foundation/platform/VykPlatformDescriptor.h"
#include "vyksdk/foundation/platform/VykPlatformPath.h"
#include "vyksdk/foundation/platform/VykPlatformWriteSetEntry.h"
#include "vyksdk/foundation/platform/VykPlatformWriteTarget.h"
#include "vyksdk/foundation/platform/VykPlatformWriteTemporary.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vyk_write_set_detail {

// Closed temporaries a set keeps open (with their locks) before it gives
// further ones their names and closes them: a one-file-per-frame cache may
// write thousands.
constexpr size_t kMostHeld = 64;

// The streams of every set and their descriptors: the run-time cannot tell
// the descriptor under a stream it reaches through callbacks. Never destroyed,
// so that a file written by a global object's destructor still finds it.
struct StreamRegistry
{
    std::mutex mutex;
    std::vector<Cookie*> cookies;
};

StreamRegistry& Streams()
{
    static StreamRegistry* registry = new StreamRegistry();
    return *registry;
}

thread_local VykPlatformWriteSet* tCurrent = nullptr;

Cookie* FindCookie(FILE* stream)
{
    for (Cookie* cookie : Streams().cookies) {
        if (cookie->stream == stream)
            return cookie;
    }
    return nullptr;
}

Folder::~Folder()
{
    if (fd >= 0)
        close(fd);
}

ssize_t CookieRead(void* data, char* buffer, size_t size)
{
    auto* cookie = static_cast<Cookie*>(data);
    return static_cast<ssize_t>(VykPlatformReadDescriptor(cookie->fd, buffer, static_cast<int64_t>(size)));
}

// Writes everything or records why not: the run-time takes any short count as
// an error of the stream.
ssize_t CookieWrite(void* data, const char* buffer, size_t size)
{
    auto* cookie = static_cast<Cookie*>(data);
    size_t done = 0;
    while (done < size) {
        const int64_t put = VykPlatformWriteDescriptor(cookie->fd, buffer + done, static_cast<int64_t>(size - done));
        if (put <= 0) {
            cookie->shared->Fail(cookie->entry->named, put < 0 ? errno : ENOSPC);
            return done > 0 ? static_cast<ssize_t>(done) : -1;
        }
        done += static_cast<size_t>(put);
    }
    return static_cast<ssize_t>(done);
}

int CookieSeek(void* data, off64_t* position, int whence)
{
    auto* cookie = static_cast<Cookie*>(data);
    const off64_t moved = lseek64(cookie->fd, *position, whence);
    if (moved < 0)
        return -1;
    *position = moved;
    return 0;
}

// Closes what the set no longer needs open: a device at once, a temporary
// when the set has let it go or holds too many (after its data is on the
// disk and it has a name). 0, or the system's error number.
int ReleaseClosed(VykPlatformWriteSet::Shared& shared, Entry& entry)
{
    if (entry.detached || entry.kind == Kind::InPlace) {
        const int fd = std::exchange(entry.fd, -1);
        return VykPlatformCloseDescriptor(fd) ? 0 : errno;
    }
    if (entry.kind != Kind::Replace || ++shared.held <= kMostHeld)
        return 0;
    --shared.held;
    const int error = SettleTemporary(entry);
    if (error != 0)
        return error;
    const int fd = std::exchange(entry.fd, -1);
    return VykPlatformCloseDescriptor(fd) ? 0 : errno;
}

int CookieClose(void* data)
{
    auto* cookie = static_cast<Cookie*>(data);
    {
        StreamRegistry& streams = Streams();
        std::lock_guard<std::mutex> lock(streams.mutex);
        auto& cookies = streams.cookies;
        for (size_t i = 0; i < cookies.size(); ++i) {
            if (cookies[i] == cookie) {
                cookies[i] = cookies.back();
                cookies.pop_back();
                break;
            }
        }
    }
    int error = 0;
    {
        std::lock_guard<std::mutex> lock(cookie->shared->mutex);
        cookie->entry->stream = nullptr;
        error = ReleaseClosed(*cookie->shared, *cookie->entry);
    }
    if (error != 0)
        cookie->shared->Fail(cookie->entry->named, error);
    delete cookie;
    return error == 0 ? 0 : -1;
}

// Opens what is not a regular file where it is, as the run-time would,
// without waiting for a FIFO's reader.
int OpenInPlace(int folder, const std::string& name, bool update)
{
    const int flags = (update ? O_RDWR : O_WRONLY) | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    const int fd = openat(folder, name.c_str(), flags | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat s = {};
    if (fstat(fd, &s) != 0 || S_ISREG(s.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
        const int error = S_ISREG(s.st_mode) ? EAGAIN : errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// The target of a copy over, open for writing and, when allowed, reading (to
// keep its old bytes aside).
int OpenCopyTarget(int folder, const std::string& name)
{
    const int flags = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    const int fd = openat(folder, name.c_str(), O_RDWR | flags);
    return fd >= 0 || errno != EACCES ? fd : openat(folder, name.c_str(), O_WRONLY | flags);
}

// The folder part of path as named: "." for a bare name, "/" for one in the
// root.
std::string FolderPart(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    if (!slash)
        return ".";
    return slash == path ? "/" : std::string(path, slash);
}

// Sets entry up for writing the file at path: the descriptor it writes to
// and what replaces the target at commit. 0, or the system's error number.
int Prepare(VykPlatformWriteSet::Shared& shared, const char* path, bool update, Entry& entry)
{
    VykPlatformWriteTarget target;
    if (const int error = VykPlatformResolveWriteTarget(path, target); error != 0)
        return error;
    entry.name = std::move(target.name);
    auto folder = std::make_shared<Folder>();
    folder->fd = target.folder;
    folder->path = FolderPart(path);
    struct stat status = {};
    if (fstat(folder->fd, &status) != 0)
        return errno;
    folder->device = status.st_dev;
    folder->inode = status.st_ino;
    {
        // The files of one folder share its descriptor.
        std::lock_guard<std::mutex> lock(shared.mutex);
        for (const auto& known : shared.folders) {
            const auto same = known.lock();
            if (same && same->device == folder->device && same->inode == folder->inode) {
                folder = same;
                break;
            }
        }
        if (folder->fd == target.folder) {
            std::erase_if(shared.folders, [](const auto& known) { return known.expired(); });
            shared.folders.push_back(folder);
        }
    }
    entry.folder = folder;
    const int dir = folder->fd;

    // The walk has just looked at the name; otherwise it is looked at here.
    using Found = VykPlatformWriteTarget::Found;
    bool exists = target.found == Found::Present;
    if (exists) {
        status = target.status;
    } else if (target.found == Found::Unknown) {
        exists = fstatat(dir, entry.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
        if (!exists && errno != ENOENT)
            return errno;
    }
    if (exists && S_ISDIR(status.st_mode))
        return EISDIR;
    if (exists && !S_ISREG(status.st_mode)) {
        entry.kind = Kind::InPlace;
        entry.fd = OpenInPlace(dir, entry.name, update);
        return entry.fd >= 0 ? 0 : errno;
    }
    // A file the caller may not write is not replaced either.
    if (exists && faccessat(dir, entry.name.c_str(), W_OK, 0) != 0)
        return errno;
    entry.kind = Kind::Replace;
    entry.fd = VykCreateWriteTemporary(dir, entry.name, exists ? &status : nullptr, entry.temporary);
    if (entry.fd >= 0)
        return 0;
    if (!exists || (errno != EACCES && errno != EPERM))
        return errno;
    // A file the caller may write in a folder it may not is still written:
    // complete elsewhere first, then copied over it at commit.
    entry.kind = Kind::CopyOver;
    entry.targetFd = OpenCopyTarget(dir, entry.name);
    if (entry.targetFd < 0)
        return errno;
    entry.fd = VykPlatformCreateAnonymousFile(nullptr, ".vyk-write-");
    return entry.fd >= 0 ? 0 : errno;
}

} // namespace vyk_write_set_detail

VykPlatformWriteSet::VykPlatformWriteSet()
    : mShared(std::make_shared<Shared>())
{
}

VykPlatformWriteSet::~VykPlatformWriteSet()
{
    Abandon();
}

VykPlatformWriteSet::Scope::Scope(VykPlatformWriteSet* set)
    : mPrevious(vyk_write_set_detail::tCurrent)
{
    vyk_write_set_detail::tCurrent = set;
}

VykPlatformWriteSet::Scope::~Scope()
{
    vyk_write_set_detail::tCurrent = mPrevious;
}

VykPlatformWriteSet* VykPlatformWriteSet::Current()
{
    return vyk_write_set_detail::tCurrent;
}

FILE* VykPlatformWriteSet::Open(const char* path, const char* mode)
{
    using namespace vyk_write_set_detail;
    const VykPlatformPath native(path);
    if (native.IsEmpty() || !mode || mode[0] != 'w') {
        errno = EINVAL;
        return nullptr;
    }
    const bool update = std::strchr(mode, '+') != nullptr;
    auto entry = std::make_shared<Entry>();
    entry->named = path;
    if (const int error = Prepare(*mShared, native.Get(), update, *entry); error != 0) {
        Discard(*mShared, {entry});
        std::lock_guard<std::mutex> lock(mShared->mutex);
        mShared->openError = error;
        mShared->openFailedPath = path;
        errno = error;
        return nullptr;
    }

    auto* cookie = new Cookie{mShared, entry, entry->fd, nullptr};
    const cookie_io_functions_t functions = {CookieRead, CookieWrite, CookieSeek, CookieClose};
    FILE* stream = fopencookie(cookie, update ? "w+" : "w", functions);
    if (!stream) {
        const int error = errno;
        Discard(*mShared, {entry});
        delete cookie;
        errno = error;
        return nullptr;
    }
    cookie->stream = stream;
    {
        StreamRegistry& streams = Streams();
        std::lock_guard<std::mutex> lock(streams.mutex);
        streams.cookies.push_back(cookie);
    }
    std::lock_guard<std::mutex> lock(mShared->mutex);
    entry->stream = stream;
    mShared->entries.push_back(std::move(entry));
    return stream;
}

void VykPlatformWriteSet::Abandon()
{
    std::vector<std::shared_ptr<vyk_write_set_detail::Entry>> entries;
    {
        std::lock_guard<std::mutex> lock(mShared->mutex);
        entries.swap(mShared->entries);
        mShared->held = 0;
        mShared->removals.clear();
    }
    vyk_write_set_detail::Discard(*mShared, entries);
}

void VykPlatformWriteSet::RemoveFolderAtCommit(const char* path)
{
    if (!path || !*path)
        return;
    std::lock_guard<std::mutex> lock(mShared->mutex);
    mShared->removals.emplace_back(path);
}

bool VykPlatformWriteSet::HasFailed() const
{
    return GetError() != 0;
}

int VykPlatformWriteSet::GetError() const
{
    std::lock_guard<std::mutex> lock(mShared->mutex);
    return mShared->error;
}

const char* VykPlatformWriteSet::GetFailedPath() const
{
    std::lock_guard<std::mutex> lock(mShared->mutex);
    return mShared->failedPath.c_str();
}

int VykPlatformWriteSet::GetOpenError() const
{
    std::lock_guard<std::mutex> lock(mShared->mutex);
    return mShared->openError;
}

const char* VykPlatformWriteSet::GetOpenFailedPath() const
{
    std::lock_guard<std::mutex> lock(mShared->mutex);
    return mShared->openFailedPath.c_str();
}

bool VykPlatformWriteSet::HasFiles() const
{
    std::lock_guard<std::mutex> lock(mShared->mutex);
    return !mShared->entries.empty();
}

int VykPlatformWriteSetDescriptor(FILE* stream)
{
    vyk_write_set_detail::StreamRegistry& streams = vyk_write_set_detail::Streams();
    std::lock_guard<std::mutex> lock(streams.mutex);
    const vyk_write_set_detail::Cookie* cookie = vyk_write_set_detail::FindCookie(stream);
    return cookie ? cookie->fd : -1;
}

void VykPlatformWriteSetStreamFailed(FILE* stream, int error)
{
    std::shared_ptr<VykPlatformWriteSet::Shared> shared;
    std::string named;
    {
        vyk_write_set_detail::StreamRegistry& streams = vyk_write_set_detail::Streams();
        std::lock_guard<std::mutex> lock(streams.mutex);
        const vyk_write_set_detail::Cookie* cookie = vyk_write_set_detail::FindCookie(stream);
        if (!cookie)
            return;
        shared = cookie->shared;
        named = cookie->entry->named;
    }
    shared->Fail(named, error);
}
