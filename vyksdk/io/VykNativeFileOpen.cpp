/*
 * Prepares native file access: resolves a name to a path, builds a configured field IO, and
 * creates a file or stream through an IO the caller supplies.
 */
#include "vyksdk/io/VykNativeFileOpen.h"

#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/iocore/field/VykHeaderInfo.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/kernel/VykManager.h"

VykString VykNativeFilePath(const char* name)
{
    return VykPathUtils::Bind(VykPathUtils::GetCurrentFolder().Buffer(), name, true);
}

VykFieldIO* VykNewNativeFieldIO(bool wide, VykStatus* status, const VykIOSettings* settings, const char* cacheOption,
                                VykManager* manager)
{
    // The caller owns the returned object.
    auto* io = new VykFieldIO(wide, status);
    io->SetCacheSize(settings ? settings->GetInt(cacheOption, 8) : 8);
    // The IO is handed the address of the manager's own folders, not a copy.
    if (manager)
        io->SetTemporaryFolders(&manager->GetTemporaryFolders());
    return io;
}

bool VykCreateNativeFile(VykFieldIO& io, const char* name, VykIOStream* stream, void* streamData,
                         VykWriterOrigin* writer, int fileType, int32_t fileVersion, VykHeaderInfo* header)
{
    VykHeaderInfo local;
    // A reference, so a caller's header is itself changed: version and time stamp flag are
    // overwritten, other fields stay as passed.
    VykHeaderInfo& info = header ? *header : local;
    info.fileVersion = fileVersion;
    info.timeStampPresent = false;
    const bool binary = fileType != 0;
    // Type 2 sets both flags, since binary is true for every nonzero type; type 1 gives binary
    // without encryption.
    const bool encrypted = fileType == 2;
    if (!name)
        return io.CreateStream(stream, streamData, writer, binary, encrypted, &info);
    // The temporary path string lives until the full expression ends, so its buffer stays valid
    // during the call.
    return io.CreateFile(VykNativeFilePath(name).Buffer(), writer, binary, encrypted, &info);
}
