// Whole files mapped into memory as private, writable images: changes stay
// in the process and never reach the file.
#pragma once

#include <cstddef>
#include <cstdint>

struct VykPlatformMappedFile {
    uint8_t* data = nullptr; // never null after a successful map, even when size is 0
    int64_t size = 0;
    void* mapping = nullptr; // null for an empty file
};

// Maps the regular file at path; false (errno set) when it cannot be opened,
// is no regular file, or cannot be mapped.
bool VykPlatformMapFile(const char* path, VykPlatformMappedFile& out);

// Maps the first size bytes of an open descriptor (a regular file).
bool VykPlatformMapDescriptor(int fd, int64_t size, VykPlatformMappedFile& out);

// Releases a mapping made above and resets out.
void VykPlatformUnmapFile(VykPlatformMappedFile& out);
