/*
 * Reports a failed open by passing the shared code, prefix and path to VykSetFileError.
 */
#include "vyksdk/iocore/base/VykOpenFailure.h"

#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/VykWriteUnit.h"

void VykSetOpenFailure(VykStatus& status, const char* path, int error)
{
    VykSetFileError(status, kVykOpenFailedCode, "File not opened:", path ? path : "", error);
}
