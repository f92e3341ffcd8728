#include "vyksdk/foundation/platform/VykPlatformWriteTemporary.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <unistd.h>

namespace vyk_write_temporary_detail {

// Room for the added characters within the system's name length.
constexpr size_t kLongestName = 200;
constexpr int kAttempts = 100;
constexpr const char* kEnding = ".tmp";
// "." + six characters + kEnding after the target's name.
constexpr size_t kSuffixLength = 11;

std::string Shortened(const std::string& target)
{
    return target.size() > kLongestName ? target.substr(0, kLongestName) : target;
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

// "." + target + "." + six unique characters + ".tmp".
std::string FreshName(const std::string& target)
{
    return "." + Shortened(target) + "." + UniqueSuffix() + kEnding;
}

// The target whose temporary name is entry, or empty for any other name.
std::string TargetOf(const std::string& entry)
{
    if (entry.size() <= 1 + kSuffixLength || entry[0] != '.')
        return std::string();
    const size_t dot = entry.size() - kSuffixLength;
    if (entry[dot] != '.' || entry.compare(entry.size() - 4, 4, kEnding) != 0)
        return std::string();
    return entry.substr(1, dot - 1);
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when the name folder/name still is the file open as fd.
bool StillNamed(int folder, const std::string& name, int fd)
{
    struct stat named = {};
    struct stat open = {};
    return fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, &open) == 0 &&
           SameFile(named, open);
}

// An unnamed file gets its name through its descriptor: directly where the
// caller may (CAP_DAC_READ_SEARCH), else through /proc.
bool CanNameUnnamed()
{
    return geteuid() == 0 || access("/proc/self/fd", X_OK) == 0;
}

int CreateNamed(int folder, const std::string& target, mode_t mode, std::string& named)
{
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string name = FreshName(target);
        const int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
        const int fd = openat(folder, name.c_str(), flags, mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        // Another commit may have taken it for a stale one in the meantime:
        // a file this process locks under its name is this process's.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 || !StillNamed(folder, name, fd)) {
            close(fd);
            continue;
        }
        named = name;
        return fd;
    }
    errno = EEXIST;
    return -1;
}

// Removes the entry name of folder, a temporary of target, when no living
// process holds it.
void RemoveIfStale(int folder, const std::string& name, const std::string& target)
{
    const int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return;
    // A temporary takes the owner of the file it replaces: the caller's
    // own, or the target's owner's, are the ones a writer left.
    struct stat status = {};
    struct stat replaced = {};
    const bool owned = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                       (status.st_uid == geteuid() ||
                        (fstatat(folder, target.c_str(), &replaced, AT_SYMLINK_NOFOLLOW) == 0 &&
                         status.st_uid == replaced.st_uid));
    // A lock that can be taken is one no living writer holds.
    if (owned && flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(folder, name, fd))
        unlinkat(folder, name.c_str(), 0);
    close(fd);
}

// The folders this process has listed, each with the temporaries seen then of
// targets not committed there since (by target). Never destroyed, so that a
// global object's destructor still commits.
struct ListedFolders
{
    std::mutex mutex;
    std::map<VykWriteFolderKey, std::map<std::string, std::vector<std::string>>> folders;
};

ListedFolders& Listed()
{
    static ListedFolders* listed = new ListedFolders();
    return *listed;
}

} // namespace vyk_write_temporary_detail

int VykCreateWriteTemporary(int folder, const std::string& target, const struct stat* old, std::string& named)
{
    using namespace vyk_write_temporary_detail;
    named.clear();
    const mode_t mode = old ? (old->st_mode & 07777) : 0666;
    int fd = -1;
    if (CanNameUnnamed()) {
        fd = openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        // A file system without unnamed files answers one of these.
        if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)
            return -1;
        if (fd >= 0)
            (void)flock(fd, LOCK_EX | LOCK_NB);
    }
    if (fd < 0)
        fd = CreateNamed(folder, target, mode, named);
    if (fd < 0)
        return -1;
    if (old) {
        if (old->st_uid != geteuid() || old->st_gid != getegid())
            (void)fchown(fd, old->st_uid, old->st_gid);
        // The creation mask may have taken bits the old file had.
        (void)fchmod(fd, mode);
    }
    return fd;
}

int VykNameWriteTemporary(int fd, int folder, const std::string& target, std::string& named)
{
    using namespace vyk_write_temporary_detail;
    char self[64];
    std::snprintf(self, sizeof(self), "/proc/self/fd/%d", fd);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string name = FreshName(target);
        if (linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0 ||
            (errno != EEXIST && linkat(AT_FDCWD, self, folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0)) {
            named = name;
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

int VykLinkWriteAside(int folder, const std::string& target, std::string& named)
{
    using namespace vyk_write_temporary_detail;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string name = FreshName(target);
        if (linkat(folder, target.c_str(), folder, name.c_str(), 0) == 0) {
            named = name;
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

void VykRemoveStaleWriteTemporaries(int listing, const VykWriteFolderKey& folder,
                                    const std::vector<std::string>& targets)
{
    using namespace vyk_write_temporary_detail;
    std::set<std::string> wanted;
    for (const std::string& target : targets)
        wanted.insert(Shortened(target));
    ListedFolders& listed = Listed();
    std::lock_guard<std::mutex> lock(listed.mutex);
    const auto [known, first] = listed.folders.try_emplace(folder);
    auto& waiting = known->second;
    if (!first) {
        for (const std::string& target : wanted) {
            const auto seen = waiting.extract(target);
            if (!seen)
                continue;
            for (const std::string& name : seen.mapped())
                RemoveIfStale(listing, name, target);
        }
        close(listing);
        return;
    }
    // The entries straight from the system, without a stream's set-up.
    alignas(dirent64) char block[8192];
    for (;;) {
        const ssize_t got = getdents64(listing, block, sizeof(block));
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* item = reinterpret_cast<const dirent64*>(block + at);
            at += item->d_reclen;
            const std::string name = item->d_name;
            std::string target = TargetOf(name);
            if (target.empty())
                continue;
            if (wanted.count(target) != 0)
                RemoveIfStale(listing, name, target);
            else
                waiting[std::move(target)].push_back(name);
        }
    }
    close(listing);
}
