/*
 * Maps files copy-on-write and pairs each map with VykPlatformUnmapFile. VykPlatformMapFile opens
 * and checks the file, then leaves the mapping to VykPlatformMapDescriptor; the descriptor can be
 * closed at once because a mapping outlives it.
 */
#include "vyksdk/foundation/platform/VykPlatformMapping.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The address handed out for an empty image: valid, never written through.
uint8_t gEmptyImage[8];

} // namespace

bool VykPlatformMapDescriptor(int fd, int64_t size, VykPlatformMappedFile& out)
{
    out = VykPlatformMappedFile();
    if (size < 0) {
        errno = EINVAL;
        return false;
    }
    // mmap refuses a length of zero, so an empty file gets the shared static address and a null
    // mapping, which tells the release to skip munmap.
    if (size == 0) {
        out.data = gEmptyImage;
        return true;
    }
    // MAP_PRIVATE is what allows PROT_WRITE on a descriptor opened for reading only.
    void* mapping = mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
    if (mapping == MAP_FAILED)
        return false;
    out.data = static_cast<uint8_t*>(mapping);
    out.size = size;
    out.mapping = mapping;
    return true;
}

bool VykPlatformMapFile(const char* path, VykPlatformMappedFile& out)
{
    out = VykPlatformMappedFile();
    // O_NONBLOCK keeps the open of a FIFO without a writer from waiting; the S_ISREG test then
    // refuses it.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat status = {};
    bool mapped = false;
    if (fstat(fd, &status) != 0)
        mapped = false;
    else if (!S_ISREG(status.st_mode))
        errno = EINVAL;
    else
        mapped = VykPlatformMapDescriptor(fd, static_cast<int64_t>(status.st_size), out);
    const int saved = errno;
    close(fd);
    errno = saved;
    return mapped;
}

void VykPlatformUnmapFile(VykPlatformMappedFile& out)
{
    if (out.mapping)
        munmap(out.mapping, static_cast<size_t>(out.size));
    out = VykPlatformMappedFile();
}
