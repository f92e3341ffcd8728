/*
 * Copies one regular file with raw system calls and reports which side failed. The source is
 * opened and checked before the destination is touched, so a bad source never creates or truncates
 * anything. Bytes then pass through one 64 KiB buffer, with WriteAll emptying it before the next
 * read. The first failure settles both the result and the error number, and a failure after the
 * destination was opened also removes it.
 */
#include "vyksdk/foundation/platform/VykPlatformCopyFile.h"

#include "vyksdk/foundation/platform/VykPlatformPath.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vyk_platform_copy_detail {

// Hands result back so that a caller can store the number and return in one statement; the final
// return uses it for success too, with number 0.
VykCopyFileResult Fail(VykCopyFileResult result, int* error, int number)
{
    if (error)
        *error = number;
    return result;
}

// Writes all of size bytes, retrying after interruptions; false on a failure.
bool WriteAll(int descriptor, const char* bytes, size_t size)
{
    // A write may take only part of the bytes: if 40000 of 65536 are taken, the next pass offers
    // the remaining 25536 from where it stopped.
    while (size > 0) {
        const ssize_t written = write(descriptor, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace vyk_platform_copy_detail

VykCopyFileResult VykPlatformCopyFile(const char* source, const char* destination, bool overwrite, int* error)
{
    using vyk_platform_copy_detail::Fail;
    if (error)
        *error = 0;
    const VykPlatformPath from(source);
    const VykPlatformPath to(destination);
    if (from.IsEmpty())
        return Fail(VykCopyFileResult::SourceFailed, error, ENOENT);
    if (to.IsEmpty())
        return Fail(VykCopyFileResult::DestinationFailed, error, ENOENT);
    // O_NONBLOCK keeps the open of a FIFO without a writer from waiting, so that the S_ISREG check
    // below gets to refuse it.
    const int input = open(from.Get(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (input < 0)
        return Fail(VykCopyFileResult::SourceFailed, error, errno);
    struct stat status = {};
    if (fstat(input, &status) != 0 || !S_ISREG(status.st_mode)) {
        const int number = S_ISDIR(status.st_mode) ? EISDIR : (errno ? errno : EINVAL);
        close(input);
        return Fail(VykCopyFileResult::SourceFailed, error, number);
    }
    // O_EXCL lets the system test and create in one step, so a file that appears in between is
    // reported as EEXIST and not overwritten.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | (overwrite ? O_TRUNC : O_EXCL);
    const int output = open(to.Get(), flags, status.st_mode & 0777);
    if (output < 0) {
        const int number = errno;
        close(input);
        return Fail(number == EEXIST ? VykCopyFileResult::DestinationExists : VykCopyFileResult::DestinationFailed,
                    error, number);
    }
    std::vector<char> buffer(64 * 1024);
    VykCopyFileResult result = VykCopyFileResult::Done;
    int number = 0;
    for (;;) {
        const ssize_t got = read(input, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            result = VykCopyFileResult::SourceFailed;
            number = errno;
            break;
        }
        if (got == 0)
            break;
        if (!vyk_platform_copy_detail::WriteAll(output, buffer.data(), static_cast<size_t>(got))) {
            result = VykCopyFileResult::DestinationFailed;
            number = errno;
            break;
        }
    }
    // Some file systems report a failed write only at close, so its result counts, but it must not
    // replace an earlier failure.
    if (close(output) != 0 && result == VykCopyFileResult::Done) {
        result = VykCopyFileResult::DestinationFailed;
        number = errno;
    }
    close(input);
    if (result != VykCopyFileResult::Done)
        unlink(to.Get());
    return Fail(result, error, number);
}
