/*
 * Gives access to the calling thread's errno and to the system's error descriptions.
 */
#include "vyksdk/foundation/platform/VykPlatformError.h"

#include "vyksdk/foundation/platform/VykAlloc.h"

#include <cerrno>
#include <cstring>

// The header spells the numbers out as literals; a system that numbers its errors differently
// stops the build here.
static_assert(kVykErrorNotFound == ENOENT && kVykErrorIO == EIO && kVykErrorAccess == EACCES && kVykErrorExists == EEXIST
                  && kVykErrorNotADirectory == ENOTDIR && kVykErrorIsAFolder == EISDIR && kVykErrorInvalid == EINVAL
                  && kVykErrorNotEmpty == ENOTEMPTY && kVykErrorLink == ELOOP,
              "error numbers of this system");

int VykPlatformLastError()
{
    return errno;
}

void VykPlatformSetLastError(int error)
{
    errno = error;
}

char* VykPlatformErrorText(int error)
{
    // Null for a number the system does not know, unlike strerror's
    // "Unknown error" text.
    const char* text = strerrordesc_np(error);
    // Copied because the caller releases the text with VykFree, which the system's own constant
    // text must never reach.
    return text ? VykStrDup(text) : nullptr;
}

