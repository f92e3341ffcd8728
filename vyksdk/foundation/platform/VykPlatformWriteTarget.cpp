#include "vyksdk/foundation/platform/VykPlatformWriteTarget.h"

#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace vyk_write_target_detail {

// The system follows at most this many links in one path.
constexpr int kMostLinks = 40;

// Puts the components of text in front of pending, in their order; empty and
// "." components are dropped.
void PushFront(std::deque<std::string>& pending, const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        std::string part = text.substr(start, end - start);
        if (!part.empty() && part != ".")
            parts.push_back(std::move(part));
        start = end + 1;
    }
    for (auto it = parts.rbegin(); it != parts.rend(); ++it)
        pending.push_front(*it);
}

// The protected-links rule: a link in a sticky folder that everyone may write
// is followed only when the caller or the folder's owner owns it, so that no
// other user's link turns a write somewhere else.
bool MayFollow(int folder, const struct stat& link)
{
    struct stat status = {};
    if (fstat(folder, &status) != 0)
        return false;
    if (!(status.st_mode & S_ISVTX) || !(status.st_mode & S_IWOTH))
        return true;
    return link.st_uid == geteuid() || link.st_uid == status.st_uid;
}

// The text of the link name in folder; false (errno set) when unreadable.
bool ReadLink(int folder, const std::string& name, std::string& text)
{
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t got = readlinkat(folder, name.c_str(), buffer.data(), buffer.size());
        if (got < 0)
            return false;
        if (static_cast<size_t>(got) < buffer.size()) {
            text.assign(buffer.data(), static_cast<size_t>(got));
            return true;
        }
        if (buffer.size() >= (1u << 16)) {
            errno = ENAMETOOLONG;
            return false;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Replaces the descriptor in folder by next (closing the old one).
void Move(int& folder, int next)
{
    close(folder);
    folder = next;
}

// Opens the folder part of text in one call when the system finds no link or
// ".." on the way (a link is refused, not followed), and leaves the
// last component in pending; false when text needs the walk below (a link on
// the way, a name that ends in a folder, or a system without the call).
bool OpenFolderDirectly(const std::string& text, int& folder, std::deque<std::string>& pending)
{
    const size_t slash = text.rfind('/');
    const std::string last = slash == std::string::npos ? text : text.substr(slash + 1);
    if (last.empty() || last == "." || last == "..")
        return false;
    const std::string part = slash == std::string::npos ? "." : slash == 0 ? "/" : text.substr(0, slash);
    for (size_t start = 0; start <= part.size();) {
        size_t end = part.find('/', start);
        if (end == std::string::npos)
            end = part.size();
        if (part.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    open_how how = {};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    const long fd = syscall(SYS_openat2, AT_FDCWD, part.c_str(), &how, sizeof(how));
    if (fd < 0)
        return false;
    folder = static_cast<int>(fd);
    pending.push_back(last);
    return true;
}

int Fail(int& folder)
{
    const int error = errno != 0 ? errno : EINVAL;
    close(folder);
    folder = -1;
    return error;
}

} // namespace vyk_write_target_detail

int VykPlatformResolveWriteTarget(const char* path, VykPlatformWriteTarget& out)
{
    using namespace vyk_write_target_detail;
    using Found = VykPlatformWriteTarget::Found;
    out = VykPlatformWriteTarget();
    if (!path || !*path)
        return ENOENT;
    const std::string text(path);
    int folder = -1;
    std::deque<std::string> pending;
    if (!OpenFolderDirectly(text, folder, pending)) {
        folder = open(text[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            return errno;
        PushFront(pending, text);
    }
    // A path that ends in '/' (or "/.") names a folder.
    bool folderNamed = text.back() == '/' || (text.size() >= 2 && text.compare(text.size() - 2, 2, "/.") == 0);
    int links = 0;
    std::string name;
    while (!pending.empty()) {
        const std::string part = std::move(pending.front());
        pending.pop_front();
        const bool last = pending.empty();
        if (part == "..") {
            const int parent = openat(folder, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (parent < 0)
                return Fail(folder);
            Move(folder, parent);
            folderNamed = folderNamed || last;
            continue;
        }
        struct stat status = {};
        if (fstatat(folder, part.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT && last) {
                name = part;
                out.found = Found::Missing;
                break;
            }
            return Fail(folder);
        }
        if (S_ISLNK(status.st_mode)) {
            std::string target;
            if (++links > kMostLinks) {
                errno = ELOOP;
                return Fail(folder);
            }
            if (!MayFollow(folder, status)) {
                errno = EACCES;
                return Fail(folder);
            }
            if (!ReadLink(folder, part, target))
                return Fail(folder);
            if (target.empty()) {
                errno = ENOENT;
                return Fail(folder);
            }
            if (target[0] == '/') {
                const int root = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
                if (root < 0)
                    return Fail(folder);
                Move(folder, root);
            }
            // A link that ends in '/' at the end of the path names a folder.
            if (last && target.back() == '/')
                folderNamed = true;
            PushFront(pending, target);
            continue;
        }
        if (last) {
            name = part;
            out.found = Found::Present;
            out.status = status;
            break;
        }
        if (!S_ISDIR(status.st_mode)) {
            errno = ENOTDIR;
            return Fail(folder);
        }
        const int next = openat(folder, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0)
            return Fail(folder);
        Move(folder, next);
    }
    if (name.empty() || folderNamed) {
        close(folder);
        out = VykPlatformWriteTarget();
        return EISDIR;
    }
    out.folder = folder;
    out.name = std::move(name);
    return 0;
}
