#include "vyksdk/foundation/VykFileUtils.h"

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykTextEncoding.h"

namespace vyk_file_utils_detail {

constexpr size_t kCopyChunk = 1048576;

} // namespace vyk_file_utils_detail

bool VykFileUtils::Delete(const char* path)
{
    return VykPlatformDeleteFile(path);
}

bool VykFileUtils::Rename(const char* oldPath, const char* newPath)
{
    return VykPlatformRenameFile(oldPath, newPath);
}

bool VykFileUtils::Copy(const char* destination, const char* source)
{
    if (!destination || !*destination)
        return false;
    VykFileStatus sourceStatus;
    if (!VykPlatformStatPath(source, sourceStatus))
        return false;
    // Only a regular file is copied: a folder reads nothing, a FIFO would wait
    // for a writer and a device may never end. Refused before the destination
    // is made.
    if ((sourceStatus.mode & kVykFileTypeMask) != kVykFileTypeRegular)
        return false;
    // Opening the destination would empty the source before it is read.
    VykFileStatus destinationStatus;
    if (VykPlatformStatPath(destination, destinationStatus) && destinationStatus.device == sourceStatus.device
        && destinationStatus.inode == sourceStatus.inode)
        return false;

    VykAutoFree<char> buffer(static_cast<char*>(VykMalloc(vyk_file_utils_detail::kCopyChunk)));
    FILE* input = VykPlatformOpenRegularFile(source, nullptr);
    if (!input)
        return false;
    FILE* output = OpenFile(destination, "wb");
    if (!output) {
        std::fclose(input);
        return false;
    }

    bool copied = true;
    for (;;) {
        const size_t got = std::fread(buffer.Get(), 1, vyk_file_utils_detail::kCopyChunk, input);
        if (got == 0)
            break;
        if (std::fwrite(buffer.Get(), 1, got, output) != got) {
            copied = false;
            break;
        }
    }
    // A read error ends the loop like the end of the file does.
    if (std::ferror(input))
        copied = false;
    // Closing writes the last buffered bytes; a failure there loses data too.
    if (std::fclose(output) != 0)
        copied = false;
    std::fclose(input);
    return copied;
}

int64_t VykFileUtils::Size(const char* path)
{
    VykFileStatus status;
    if (!VykPlatformStatPath(path, status))
        return 0;
    return status.size;
}

bool VykFileUtils::Exist(const char* path)
{
    VykFileStatus status;
    return VykPlatformStatPath(path, status);
}

bool VykFileUtils::IsReadOnly(const char* path)
{
    VykFileStatus status;
    if (!VykPlatformStatPath(path, status))
        return false;
    return (status.mode & kVykFileOwnerWrite) == 0;
}

int32_t VykFileUtils::GetModificationTime(const char* path)
{
    VykFileStatus status;
    if (!VykPlatformStatPath(path, status))
        return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(status.modificationTime)));
}

bool VykFileUtils::SetFileTime(const char* path, int time)
{
    return VykPlatformSetFileTimes(path, time, time);
}

bool VykFileUtils::SetFileTimes(const char* path, const VykFileTimes& times)
{
    return VykPlatformSetFileTimes(path, times.accessTime, times.modificationTime);
}

bool VykFileUtils::Stat(const char* path, VykFileStatus* status)
{
    if (!status)
        return false;
    return VykPlatformStatPath(path, *status);
}

FILE* VykFileUtils::OpenFile(const char* path, const char* mode)
{
    return VykPlatformOpenFile(path, mode);
}

FILE* VykFileUtils::OpenFileWithStatus(const char* path, const char* mode, VykFileStatus& status)
{
    return VykPlatformOpenFileWithStatus(path, mode, status);
}

bool VykFileUtils::ReadRegularFile(const char* path, int64_t maxSize, char** bytes, int64_t* size)
{
    return VykPlatformReadRegularFile(path, maxSize, bytes, size);
}

char* VykFileUtils::ReadLine(char* buffer, int size, FILE* file)
{
    if (!buffer || !file || size < 1)
        return nullptr;
    VykPlatformLockStream(file);
    int stored = 0;
    bool ended = false;
    while (stored < size - 1) {
        const int ch = VykPlatformGetCharLocked(file);
        if (ch == EOF) {
            ended = true;
            break;
        }
        buffer[stored++] = static_cast<char>(ch);
        if (ch == '\n')
            break;
        if (ch == '\r') {
            // "\r\n" is one line end when both fit; otherwise the character
            // after the "\r" is left for the next read.
            const int next = VykPlatformGetCharLocked(file);
            if (next == '\n' && stored < size - 1)
                buffer[stored++] = '\n';
            else if (next != EOF)
                std::ungetc(next, file);
            break;
        }
    }
    buffer[stored] = '\0';
    VykPlatformUnlockStream(file);
    if (ended && stored == 0)
        return nullptr;
    return buffer;
}
