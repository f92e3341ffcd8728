// Temporary files of the cache library: the temporary directory with a
// process-wide override, unique temporary and recovery names, and the cleanup
// of week-old temporary files of known name patterns.
#pragma once

#include "components/qx/base/utility/qxPath.h"

#include <cstdint>

// The override when it is set, else $TMPDIR, else /tmp.
qxPath qxTempDirectory();
// Sets the override; an empty text restores the system's choice. Set it
// before other threads ask for temporary names.
void qxSetTempDirectory(const qxString& text);

// A path that names no existing file: directory, '/', the first three
// characters of the prefix and the system's unique part, the process id, and
// "." + extension when one is given. Empty when the system cannot make one.
qxPath qxTempFileName(const qxString& extension, const char16_t* prefix = u"ASTMP");
qxPath qxRecoverFileName(const qxPath& directory, const char16_t* prefix, const qxString& extension);
qxPath qxRecoverFileName(const qxPath& directory, const qxString& extension);

// Heap copies (the run time's malloc; the caller frees) of the texts above,
// narrow in the locale encoding or wide; the name copies are null when the
// name is empty.
char* qxTempFileNameDup(const char* extension);
char16_t* qxTempFileNameDupW(const char16_t* extension);
char* qxTempDirectoryDup();
char16_t* qxTempDirectoryDupW();

// Removes the folder's temporary files of the known patterns that are older
// than 7 days; the number removed.
int32_t qxCleanTempFiles(const qxString& folder);
// qxCleanTempFiles on the temporary directory and, when that is not /tmp, on
// /tmp as well.
int32_t qxCleanAllTempFiles();
