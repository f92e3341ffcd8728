#include "vyksdk/foundation/platform/VykPlatformDirectory.h"

#include "vyksdk/foundation/VykAlloc.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

struct VykPlatformFolderListing {
    DIR* dir;
    // The folder's path with a trailing '/', for entries whose type the
    // listing does not give.
    char* prefix;
};

namespace vyk_platform_directory_detail {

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

bool IsRealFolder(const char* prefix, const char* name)
{
    char* path = JoinTexts(prefix, name, "");
    struct stat info;
    const bool folder = lstat(path, &info) == 0 && S_ISDIR(info.st_mode);
    VykFree(path);
    return folder;
}

} // namespace vyk_platform_directory_detail

VykPlatformFolderListing* VykPlatformOpenFolder(const char* folder)
{
    if (!folder)
        return nullptr;
    const char* name = folder[0] ? folder : ".";
    DIR* dir = opendir(name);
    if (!dir)
        return nullptr;
    const size_t length = std::strlen(name);
    const bool hasSlash = name[length - 1] == '/';
    auto* listing = static_cast<VykPlatformFolderListing*>(VykMalloc(sizeof(VykPlatformFolderListing)));
    listing->dir = dir;
    listing->prefix = nullptr;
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
        errno = 0;
        const dirent* found = readdir(listing->dir);
        if (!found)
            return false;
        const size_t length = std::strlen(found->d_name);
        if (length >= sizeof(entry.name))
            continue;
        std::memcpy(entry.name, found->d_name, length + 1);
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
    struct stat info;
    return path && path[0] && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool VykPlatformIsSymbolicLink(const char* path)
{
    struct stat info;
    return path && path[0] && lstat(path, &info) == 0 && S_ISLNK(info.st_mode);
}

bool VykPlatformPathExists(const char* path)
{
    struct stat info;
    return path && path[0] && lstat(path, &info) == 0;
}

bool VykPlatformMakeFolder(const char* path)
{
    return path && path[0] && mkdir(path, 0777) == 0;
}

bool VykPlatformRemoveFolder(const char* path)
{
    return path && path[0] && rmdir(path) == 0;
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
        size *= 2;
    }
}

char* VykPlatformGetModulePath()
{
    size_t size = 256;
    for (;;) {
        char* buffer = static_cast<char*>(VykMalloc(size));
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
    return vyk_platform_directory_detail::JoinTexts(folder, folder[length - 1] == '/' ? "" : "/", "");
}

bool VykPlatformSetCurrentFolder(const char* path)
{
    return path && path[0] && chdir(path) == 0;
}
