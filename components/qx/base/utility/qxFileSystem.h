// The file-system front end: thin functions over the transport registry for
// the common cases. Narrow texts are converted with the locale encoding.
#pragma once

#include "components/qx/base/utility/qxPath.h"

#include <cstdint>

// Reads size bytes of the file into buffer: the count when every step
// succeeded, 0 for size 0, else -1 (a file shorter than size included).
int32_t qxFsReadFile(const char* path, void* buffer, int32_t size);
int32_t qxFsReadFile(const char16_t* path, void* buffer, int32_t size);

// Copies source to destination through their transports: 0 on success, 1 on
// failure.
int32_t qxFsCopy(const char* source, const char* destination);
int32_t qxFsCopy(const char16_t* source, const char16_t* destination);

bool qxFsExists(const char* path);
bool qxFsExists(const char16_t* path);
bool qxFsIsWritable(const char* path);
bool qxFsIsWritable(const char16_t* path);
// The narrow form answers from the record alone; the qxPath form requires the
// query to succeed too.
bool qxFsPathExists(const char* path);
bool qxFsPathExists(const qxPath& path);
bool qxFsPathIsWritable(const qxPath& path);
// Whether the base name is a reserved device name: CON, PRN, AUX, NUL, or
// COM1 to COM9 and LPT1 to LPT9, in any letter case.
bool qxFsIsReservedDeviceName(const qxPath& path);
