#include "vyksdk/foundation/platform/VykPlatformWriteSet.h"

#include "vyksdk/foundation/platform/VykPlatformDescriptor.h"
#include "vyksdk/foundation/platform/VykPlatformPath.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vyk_write_set_detail {

// One file the set opened: the path the caller named (for messages), the file
// that is replaced (symbolic links resolved) and the temporary file written in
// its place; an empty temporary path means the file is written in place.
struct Entry
{
    std::string named;
    std::string target;
    std::string temporary;
    FILE* stream = nullptr; // null once closed
};

// Keeps what a stream's callbacks need, alive as long as the stream is.
struct Cookie
{
    std::shared_ptr<VykPlatformWriteSet::Shared> shared;
    std::shared_ptr<Entry> entry;
    int fd = -1;
    FILE* stream = nullptr;
};

// The streams of every set and their descriptors: the run-time cannot tell
// the descriptor under a stream it reaches through callbacks.
std::mutex gStreamsMutex;
std::vector<Cookie*> gStreams;

thread_local VykPlatformWriteSet* tCurrent = nullptr;

Cookie* FindCookie(FILE* stream)
{
    for (Cookie* cookie : gStreams) {
        if (cookie->stream == stream)
            return cookie;
    }
    return nullptr;
}

} // namespace vyk_write_set_detail

struct VykPlatformWriteSet::Shared
{
    mutable std::mutex mutex;
    int error = 0;
    std::string failedPath;
    int openError = 0;
    std::string openFailedPath;
    std::vector<std::shared_ptr<vyk_write_set_detail::Entry>> entries;

    void Fail(const std::string& path, int code)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (error != 0)
            return;
        error = code != 0 ? code : EIO;
        failedPath = path;
    }
};

namespace vyk_write_set_detail {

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

int CookieClose(void* data)
{
    auto* cookie = static_cast<Cookie*>(data);
    {
        std::lock_guard<std::mutex> lock(gStreamsMutex);
        for (size_t i = 0; i < gStreams.size(); ++i) {
            if (gStreams[i] == cookie) {
                gStreams[i] = gStreams.back();
                gStreams.pop_back();
                break;
            }
        }
    }
    {
        std::lock_guard<std::mutex> lock(cookie->shared->mutex);
        cookie->entry->stream = nullptr;
    }
    const bool closed = VykPlatformCloseDescriptor(cookie->fd);
    if (!closed)
        cookie->shared->Fail(cookie->entry->named, errno);
    delete cookie;
    return closed ? 0 : -1;
}

// Six characters for a temporary name, different on each call.
std::string UniqueSuffix()
{
    static std::atomic<uint64_t> counter{0};
    struct timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    uint64_t bits = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 30) ^
                    (static_cast<uint64_t>(getpid()) << 17) ^ (++counter * 0x9E3779B97F4A7C15ULL);
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string suffix;
    for (int i = 0; i < 6; ++i) {
        bits = bits * 6364136223846793005ULL + 1442695040888963407ULL;
        suffix += kLetters[(bits >> 33) % (sizeof(kLetters) - 1)];
    }
    return suffix;
}

// Creates a new file beside target, named "." + its name + a unique part, with
// the permissions (and, when allowed, the owner) of the file it replaces, or
// the default ones of a new file. The descriptor, -1 (errno set) on failure.
int CreateTemporary(const std::string& target, const struct stat* old, std::string& path)
{
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // Room for the added characters within the system's name length.
    constexpr size_t kLongestName = 200;
    if (name.size() > kLongestName)
        name.resize(kLongestName);
    const mode_t mode = old ? (old->st_mode & 07777) : 0666;
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = folder + "." + name + "." + UniqueSuffix() + ".tmp";
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            path.clear();
            return -1;
        }
        if (old) {
            if (old->st_uid != geteuid() || old->st_gid != getegid())
                (void)fchown(fd, old->st_uid, old->st_gid);
            // The creation mask may have taken bits the old file had.
            (void)fchmod(fd, mode);
        }
        return fd;
    }
    path.clear();
    errno = EEXIST;
    return -1;
}

// Opens what is not replaced where it is, as the run-time would, without
// waiting for a FIFO's reader.
int OpenInPlace(const char* path, bool update)
{
    const int flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY;
    const int fd = open(path, flags | O_NONBLOCK, 0666);
    if (fd < 0)
        return -1;
    struct stat s = {};
    if (fstat(fd, &s) == 0 && !S_ISREG(s.st_mode) && fcntl(fd, F_SETFL, 0) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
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
    entry->target = native.Get();

    // Only a regular file, or a new one, is replaced; a symbolic link is
    // followed to the file it names.
    bool replace = true;
    bool exists = false;
    struct stat status = {};
    if (lstat(native.Get(), &status) == 0) {
        if (S_ISLNK(status.st_mode)) {
            char* resolved = realpath(native.Get(), nullptr);
            if (resolved) {
                entry->target = resolved;
                std::free(resolved);
                exists = stat(entry->target.c_str(), &status) == 0;
            } else {
                replace = false; // a link to nothing: the system creates its file
            }
        } else {
            exists = true;
        }
    }
    if (exists && !S_ISREG(status.st_mode))
        replace = false;

    int fd = -1;
    if (!replace) {
        fd = OpenInPlace(native.Get(), update);
    } else if (exists && access(entry->target.c_str(), W_OK) != 0) {
        fd = -1; // a file the caller may not write is not replaced either
    } else {
        fd = CreateTemporary(entry->target, exists ? &status : nullptr, entry->temporary);
        // A file the caller may write in a folder it may not is still
        // written, in place, as the system would.
        if (fd < 0 && exists && (errno == EACCES || errno == EPERM || errno == EROFS)) {
            entry->temporary.clear();
            fd = OpenInPlace(native.Get(), update);
        }
    }
    if (fd < 0) {
        const int error = errno;
        std::lock_guard<std::mutex> lock(mShared->mutex);
        mShared->openError = error;
        mShared->openFailedPath = path;
        errno = error;
        return nullptr;
    }

    auto* cookie = new Cookie{mShared, entry, fd, nullptr};
    const cookie_io_functions_t functions = {CookieRead, CookieWrite, CookieSeek, CookieClose};
    FILE* stream = fopencookie(cookie, update ? "w+" : "w", functions);
    if (!stream) {
        const int error = errno;
        close(fd);
        if (!entry->temporary.empty())
            unlink(entry->temporary.c_str());
        delete cookie;
        errno = error;
        return nullptr;
    }
    cookie->stream = stream;
    entry->stream = stream;
    {
        std::lock_guard<std::mutex> lock(gStreamsMutex);
        gStreams.push_back(cookie);
    }
    std::lock_guard<std::mutex> lock(mShared->mutex);
    mShared->entries.push_back(std::move(entry));
    return stream;
}

bool VykPlatformWriteSet::Commit()
{
    std::vector<std::shared_ptr<vyk_write_set_detail::Entry>> entries;
    std::vector<FILE*> open;
    {
        std::lock_guard<std::mutex> lock(mShared->mutex);
        entries.swap(mShared->entries);
        for (const auto& entry : entries) {
            if (entry->stream)
                open.push_back(entry->stream);
        }
    }
    // A stream its writer left open still holds bytes the file must get.
    for (FILE* stream : open)
        std::fflush(stream);
    bool failed = HasFailed();
    for (const auto& entry : entries) {
        if (entry->temporary.empty())
            continue;
        if (!failed && rename(entry->temporary.c_str(), entry->target.c_str()) != 0) {
            mShared->Fail(entry->named, errno);
            failed = true;
        }
        if (failed)
            unlink(entry->temporary.c_str());
    }
    return !failed;
}

void VykPlatformWriteSet::Abandon()
{
    std::vector<std::shared_ptr<vyk_write_set_detail::Entry>> entries;
    {
        std::lock_guard<std::mutex> lock(mShared->mutex);
        entries.swap(mShared->entries);
    }
    for (const auto& entry : entries) {
        if (!entry->temporary.empty())
            unlink(entry->temporary.c_str());
    }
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
    std::lock_guard<std::mutex> lock(vyk_write_set_detail::gStreamsMutex);
    const vyk_write_set_detail::Cookie* cookie = vyk_write_set_detail::FindCookie(stream);
    return cookie ? cookie->fd : -1;
}

void VykPlatformWriteSetStreamFailed(FILE* stream, int error)
{
    std::shared_ptr<VykPlatformWriteSet::Shared> shared;
    std::string named;
    {
        std::lock_guard<std::mutex> lock(vyk_write_set_detail::gStreamsMutex);
        const vyk_write_set_detail::Cookie* cookie = vyk_write_set_detail::FindCookie(stream);
        if (!cookie)
            return;
        shared = cookie->shared;
        named = cookie->entry->named;
    }
    shared->Fail(named, error);
}
