// How the VYK readers and writers of every version open their files: the
// path of a name, the field IO sized by the cache option, and the creation
// of a file in the older versions' frame.
#pragma once

#include "vyksdk/foundation/VykString.h"

#include <cstdint>

class VykFieldIO;
class VykHeaderInfo;
class VykIOSettings;
class VykIOStream;
class VykManager;
class VykStatus;
class VykWriterOrigin;

// The path a VYK reader or writer opens for name: made absolute against the
// current folder and cleaned.
VykString VykNativeFilePath(const char* name);

// A new field IO with 64-bit (wide) or 32-bit record offsets reporting into
// status, whose cache size is the option at cacheOption (8 without settings).
// A reader gives its manager, which then keeps the private folder of media
// that have no other place (they outlive the reader, not the manager).
VykFieldIO* VykNewNativeFieldIO(bool wide, VykStatus* status, const VykIOSettings* settings, const char* cacheOption,
                                VykManager* manager = nullptr);

// Creates the file at name, or over stream when name is null, in the frame of
// the VYK 5 and 6 writers: fileType 0 ASCII, 1 binary, 2 encrypted; header (a
// local record when null) takes fileVersion and no time stamp.
bool VykCreateNativeFile(VykFieldIO& io, const char* name, VykIOStream* stream, void* streamData,
                         VykWriterOrigin* writer, int fileType, int32_t fileVersion, VykHeaderInfo* header);
