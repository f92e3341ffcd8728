// Path steps shared by the vertex cache's open and conversion operations:
// separators, folders, base names and the status texts they report.
#pragma once

#include "vyksdk/foundation/VykString.h"

#include <string>

class VykStatus;

namespace vyk_cache_files {

// Every backslash replaced by a slash.
std::string Slashes(const std::string& path);
// The part before the last slash ("" without one).
std::string FolderOf(const std::string& path);
// The part after the last slash.
std::string FileNameOf(const std::string& path);
// The file name without its last extension.
std::string BaseNameOf(const std::string& path);
// The folder followed by "/" ("" for a name without a folder).
std::string FolderWithSlash(const std::string& path);
bool Exists(const std::string& path);
// The name made absolute from the relative name, with slashes.
std::string FromRelative(const std::string& relative);
// Code 1 with a message; nothing without a status.
void Fail(VykStatus* status, const char* format, ...) __attribute__((format(printf, 2, 3)));
void FailCode(VykStatus* status, int code);
void Clear(VykStatus* status);

inline constexpr const char* kNotOpened = "Cache file not opened";
inline constexpr const char* kWrongFormat = "Invalid/unspecified cache format";
inline constexpr const char* kWrongMode = "Invalid open flag";

} // namespace vyk_cache_files
