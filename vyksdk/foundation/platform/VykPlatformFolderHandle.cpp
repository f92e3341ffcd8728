/*
 * Keeps one folder open as a descriptor and reaches its entries through the system's "at" calls,
 * so work continues in the same folder even if its path is renamed or replaced meanwhile. A walk
 * starts with Open on a path and goes down one level at a time with OpenChild. Except for the stem
 * in CreateNewFile, names from callers pass IsEntryName first, which keeps each step to a single
 * level. The descriptor has one owner: moves hand it over and leave -1, which stands for closed.
 */
#include "vyksdk/foundation/platform/VykPlatformFolderHandle.h"

#include "vyksdk/foundation/platform/VykAlloc.h"
#include "vyksdk/foundation/platform/VykPlatformPath.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vyk_platform_folder_handle_detail {

// O_NOFOLLOW guards only the last component of a path, so it covers the whole step only because
// IsEntryName has refused names with a '/'.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A name that stays inside its folder: not empty, ".", "..", nor holding '/'.
bool IsEntryName(const char* name)
{
    return name && name[0] && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0
           && !std::strchr(name, '/');
}

} // namespace vyk_platform_folder_handle_detail

using namespace vyk_platform_folder_handle_detail;

VykPlatformFolderHandle::~VykPlatformFolderHandle()
{
    Close();
}

VykPlatformFolderHandle::VykPlatformFolderHandle(VykPlatformFolderHandle&& other) noexcept
    : mDescriptor(other.mDescriptor)
{
    other.mDescriptor = -1;
}

VykPlatformFolderHandle& VykPlatformFolderHandle::operator=(VykPlatformFolderHandle&& other) noexcept
{
    // Without this test a self-move would close the descriptor and then lose it.
    if (this != &other) {
        Close();
        mDescriptor = other.mDescriptor;
        other.mDescriptor = -1;
    }
    return *this;
}

void VykPlatformFolderHandle::Close()
{
    if (mDescriptor >= 0) {
        // close may change errno, and OpenChild calls Close after a failed openat whose error the
        // caller still has to see.
        const int saved = errno;
        close(mDescriptor);
        errno = saved;
    }
    mDescriptor = -1;
}

bool VykPlatformFolderHandle::Open(const char* path)
{
    Close();
    const VykPlatformPath native(path);
    if (native.IsEmpty()) {
        errno = ENOENT;
        return false;
    }
    mDescriptor = open(native.Get(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return mDescriptor >= 0;
}

bool VykPlatformFolderHandle::OpenChild(const VykPlatformFolderHandle& parent, const char* name, bool create,
                                        bool* created)
{
    if (created)
        *created = false;
    if (!parent.IsOpen() || !IsEntryName(name)) {
        Close();
        errno = EINVAL;
        return false;
    }
    int next = openat(parent.mDescriptor, name, kFolderFlags);
    // Another process may make the folder between the failed open and mkdirat; EEXIST therefore
    // leads to the second open too, with *created left false. That open still refuses a link or a
    // file put there.
    if (next < 0 && errno == ENOENT && create) {
        if (mkdirat(parent.mDescriptor, name, 0755) == 0) {
            if (created)
                *created = true;
        } else if (errno != EEXIST) {
            Close();
            return false;
        }
        next = openat(parent.mDescriptor, name, kFolderFlags);
    }
    // With O_DIRECTORY and O_NOFOLLOW together the system may report a link as ENOTDIR, so the
    // entry is looked at again to tell the two apart. This has to come before Close, which would
    // shut parent when it is this handle.
    if (next < 0 && errno == ENOTDIR && parent.GetKind(name) == EntryKind::Link)
        errno = ELOOP;
    // The parent may be this very handle: it is replaced only now.
    Close();
    mDescriptor = next;
    return next >= 0;
}

bool VykPlatformFolderHandle::Duplicate(const VykPlatformFolderHandle& other)
{
    if (this == &other)
        return IsOpen();
    Close();
    if (!other.IsOpen()) {
        errno = EBADF;
        return false;
    }
    mDescriptor = fcntl(other.mDescriptor, F_DUPFD_CLOEXEC, 0);
    return mDescriptor >= 0;
}

VykPlatformFolderHandle::EntryKind VykPlatformFolderHandle::GetKind(const char* name) const
{
    struct stat info;
    // Missing also covers a closed handle, a refused name and any failure of fstatat, not only an
    // absent entry.
    if (!IsOpen() || !IsEntryName(name) || fstatat(mDescriptor, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return EntryKind::Missing;
    if (S_ISLNK(info.st_mode))
        return EntryKind::Link;
    if (S_ISDIR(info.st_mode))
        return EntryKind::Folder;
    return S_ISREG(info.st_mode) ? EntryKind::File : EntryKind::Other;
}

int VykPlatformFolderHandle::CreateNewFile(const char* stem, std::string& name) const
{
    if (!IsOpen()) {
        errno = EBADF;
        return -1;
    }
    const std::string base = std::string(stem ? stem : "") + std::to_string(getpid()) + "-";
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    // With stem "part" in process 4242 the names tried are "part4242-0", "part4242-1" and so on;
    // O_EXCL makes the test and the creation one step.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        name = base + std::to_string(attempt);
        const int fd = openat(mDescriptor, name.c_str(), flags, 0644);
        // Only a taken name is worth another try; any other error would meet the next name as
        // well.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool VykPlatformFolderHandle::RenameEntry(const char* from, const char* to) const
{
    if (!IsOpen() || !IsEntryName(from) || !IsEntryName(to)) {
        errno = EINVAL;
        return false;
    }
    return renameat(mDescriptor, from, mDescriptor, to) == 0;
}

bool VykPlatformFolderHandle::RemoveFile(const char* name) const
{
    return IsOpen() && IsEntryName(name) && unlinkat(mDescriptor, name, 0) == 0;
}

bool VykPlatformFolderHandle::RemoveFolder(const char* name) const
{
    return IsOpen() && IsEntryName(name) && unlinkat(mDescriptor, name, AT_REMOVEDIR) == 0;
}

char* VykPlatformMakePrivateFolder(const char* parent, const char* prefix)
{
    std::string pattern = parent && parent[0] ? parent : "";
    if (pattern.empty()) {
        const char* folder = std::getenv("TMPDIR");
        pattern = folder && folder[0] ? folder : "/tmp";
    }
    for (char& c : pattern) {
        if (c == '\\')
            c = '/';
    }
    // Stops at one character so that the root "/" is not emptied. For example "/data//" with
    // prefix "x-" becomes "/data/x-XXXXXX".
    while (pattern.size() > 1 && pattern.back() == '/')
        pattern.pop_back();
    pattern += '/';
    pattern += prefix ? prefix : "";
    pattern += "XXXXXX";
    // mkdtemp makes the folder with mode 0700, under a name it picks at random.
    if (!mkdtemp(pattern.data()))
        return nullptr;
    return VykStrDup(pattern.c_str());
}
