// The version a VYK writer writes when its caller chose none: the one the
// export option "ExportFileVersion" names, when the writer can write it.
#pragma once
#include "vyksdk/foundation/VykString.h"

class VykIOSettings;
class VykManager;

// Whether versions (null-terminated; null: none) holds text.
bool VykIsListedVersion(const char* const* versions, const VykString& text);

// The option's identifier when versions (the writer's list, null-terminated,
// newest first) holds it; otherwise empty, and an identifier other than the
// option's default (its first item) is noted in the manager's issue log:
// the writer named writerName writes versions[0] instead.
VykString VykOptionExportVersion(VykManager* manager, const VykIOSettings* settings, const char* const* versions,
                                 const char* writerName);
