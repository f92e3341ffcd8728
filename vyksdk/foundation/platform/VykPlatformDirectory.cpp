/*
 * Lists, creates, tests and removes folders, and finds the process's own places in the file
 * system. A listing goes through open, repeated reads and close; it keeps the folder's path beside
 * the system handle because some file systems do not tell an entry's type. Tree removal works on
 * descriptors and enters subfolders depth first. Functions that take a path convert it through
 * VykPlatformPath first, and returned texts are VykMalloc blocks.
 */
#include "vyksdk/foundation/platform/VykPlatformDirectory.h"

#include "vyksdk/foundation/platform/VykAlloc.h"
#include "vyksdk/foundation/platform/VykPlatformPath.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Made by VykPlatformOpenFolder; it owns both members until VykPlatformCloseFolder releases them
// together with the struct.
struct VykPlatformFolderListing {
    DIR* dir;
    // The folder's path with a trailing '/', for entries whose type the
    // listing does not give.
    char* prefix;
};

namespace vyk_platform_directory_detail {

// Joins three texts into a new block the caller frees. For "/tmp", "/" and "" it allocates 4 + 1 +
// 0 + 1 = 6 bytes; the last copy takes lc + 1 bytes and so brings the terminator.
char* JoinTexts(const char* a, const char* b, const char* c)
{
    const size_t la = std::strlen(a);
    const size_t lb = std::strlen(b);
    const size_t lc = std::strlen(c);
    char* text = static_cast<char*>(VykMalloc(la + lb + lc + 1));
    std::memcpy(text, a, la);
    std::memcpy(text + la, b, lb);
    std::memcpy(text + la + lb, c, lc + 1);
    return text;
}

// Uses lstat, so a symbolic link to a folder gives false, as does an entry that cannot be
// examined.
bool IsRealFolder(const char* prefix, const char* name)
{
    char* path = JoinTexts(prefix, name, "");
    struct stat info;
    const bool folder = lstat(path, &info) == 0 && S_ISDIR(info.st_mode);
    VykFree(path);
    return folder;
}

// Removes everything inside the open folder descriptor (which it closes).
// Entries are reached by name relative to their folder, never through a
// joined path, so a name holding '\\' stays one name and a symbolic link is
// removed, never entered.
void EmptyFolder(int descriptor)
{
    // On success the stream takes over the descriptor and closedir closes it; only after a failure
    // must it be closed here.
    DIR* dir = fdopendir(descriptor);
    if (!dir) {
        close(descriptor);
        return;
    }
    const int at = dirfd(dir);
    while (const dirent* found = readdir(dir)) {
        const char* name = found->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        // O_DIRECTORY with O_NOFOLLOW opens real folders only, so files and symbolic links fail
        // here and are unlinked below. The recursive call closes child before its emptied folder
        // is removed. Each level of nesting keeps one descriptor open.
        const int child = openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0) {
            EmptyFolder(child);
            unlinkat(at, name, AT_REMOVEDIR);
        } else {
            unlinkat(at, name, 0);
        }
    }
    closedir(dir);
}

} // namespace vyk_platform_directory_detail

VykPlatformFolderListing* VykPlatformOpenFolder(const char* folder)
{
    if (!folder)
        return nullptr;
    const VykPlatformPath native(folder);
    // An empty text becomes ".", which gives the prefix "./"; a name that already ends in '/' gets
    // no second one.
    const char* name = folder[0] ? native.Get() : ".";
    DIR* dir = opendir(name);
    if (!dir)
        return nullptr;
    const size_t length = std::strlen(name);
    const bool hasSlash = name[length - 1] == '/';
    auto* listing = static_cast<VykPlatformFolderListing*>(VykMalloc(sizeof(VykPlatformFolderListing)));
    listing->dir = dir;
    listing->prefix = nullptr;
    // JoinTexts raises std::bad_alloc when memory runs out, and the open folder and the listing
    // must not be lost then.
    try {
        listing->prefix = vyk_platform_directory_detail::JoinTexts(name, hasSlash ? "" : "/", "");
    } catch (...) {
        closedir(dir);
        VykFree(listing);
        throw;
    }
    return listing;
}

bool VykPlatformReadFolder(VykPlatformFolderListing* listing, VykPlatformFolderEntry& entry)
{
    if (!listing)
        return false;
    for (;;) {
        // readdir returns null both at the end and on an error, and sets errno only for the error.
        // Clearing it first lets a caller that got false tell the two apart.
        errno = 0;
        const dirent* found = readdir(listing->dir);
        if (!found)
            return false;
        const size_t length = std::strlen(found->d_name);
        // A name of 255 bytes still fits with its terminator; one of 256 is skipped.
        if (length >= sizeof(entry.name))
            continue;
        std::memcpy(entry.name, found->d_name, length + 1);
        // The type in the listing spares a system call per entry; only DT_UNKNOWN needs the lstat.
        // A symbolic link has its own type and ends in the last branch.
        if (found->d_type == DT_DIR)
            entry.isFolder = true;
        else if (found->d_type == DT_UNKNOWN)
            entry.isFolder = vyk_platform_directory_detail::IsRealFolder(listing->prefix, entry.name);
        else
            entry.isFolder = false;
        return true;
    }
}

void VykPlatformCloseFolder(VykPlatformFolderListing* listing)
{
    if (!listing)
        return;
    closedir(listing->dir);
    VykFree(listing->prefix);
    VykFree(listing);
}

bool VykPlatformIsFolder(const char* path)
{
    const VykPlatformPath native(path);
    struct stat info;
    return !native.IsEmpty() && stat(native.Get(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool VykPlatformIsSymbolicLink(const char* path)
{
    const VykPlatformPath native(path);
    struct stat info;
    return !native.IsEmpty() && lstat(native.Get(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool VykPlatformPathExists(const char* path)
{
    const VykPlatformPath native(path);
    struct stat info;
    return !native.IsEmpty() && lstat(native.Get(), &info) == 0;
}

bool VykPlatformMakeFolder(const char* path)
{
    const VykPlatformPath native(path);
    // The process's umask takes permission bits away from 0777.
    return !native.IsEmpty() && mkdir(native.Get(), 0777) == 0;
}

bool VykPlatformRemoveFolder(const char* path)
{
    const VykPlatformPath native(path);
    return !native.IsEmpty() && rmdir(native.Get()) == 0;
}

bool VykPlatformRemoveTree(const char* path)
{
    const VykPlatformPath native(path);
    if (native.IsEmpty())
        return false;
    const int descriptor = open(native.Get(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    // EmptyFolder closes the descriptor and reports nothing; an entry it could not remove shows up
    // as the failure of the rmdir below.
    vyk_platform_directory_detail::EmptyFolder(descriptor);
    return rmdir(native.Get()) == 0;
}

char* VykPlatformGetCurrentFolder()
{
    size_t size = 256;
    for (;;) {
        char* buffer = static_cast<char*>(VykMalloc(size));
        if (getcwd(buffer, size))
            return buffer;
        VykFree(buffer);
        if (errno != ERANGE || size > (1u << 20))
            return nullptr;
        // The last size tried is 2097152 bytes, since 1048576 does not yet exceed the limit above.
        size *= 2;
    }
}

char* VykPlatformGetModulePath()
{
    size_t size = 256;
    for (;;) {
        char* buffer = static_cast<char*>(VykMalloc(size));
        // readlink adds no terminator and cuts a long name without an error. With 256 bytes, a
        // length of 255 leaves room for the terminator, while 256 may mean a cut name.
        const ssize_t length = readlink("/proc/self/exe", buffer, size);
        if (length < 0) {
            VykFree(buffer);
            return nullptr;
        }
        if (static_cast<size_t>(length) < size) {
            buffer[length] = '\0';
            return buffer;
        }
        // The name filled the buffer and may have been cut: try a larger one.
        VykFree(buffer);
        if (size > (1u << 20))
            return nullptr;
        size *= 2;
    }
}

char* VykPlatformGetTempFolder()
{
    const char* folder = std::getenv("TMPDIR");
    if (!folder || !folder[0])
        folder = "/tmp";
    const size_t length = std::strlen(folder);
    // The fallback above ensures that folder is not empty, so length - 1 is a valid index.
    // "/var/tmp" becomes "/var/tmp/".
    return vyk_platform_directory_detail::JoinTexts(folder, folder[length - 1] == '/' ? "" : "/", "");
}

bool VykPlatformSetCurrentFolder(const char* path)
{
    const VykPlatformPath native(path);
    return !native.IsEmpty() && chdir(native.Get()) == 0;
}
