// Path steps shared by the vertex cache's open and conversion operations:
// separators, folders, base names and the status texts they report.
#pragma once

#include "vyksdk/foundation/VykString.h"

#include <string>

class VykManager;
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
// Code 1 with text (a file's failure: "<lead> <file>: <cause>"), also posted
// to the manager's issue log when it has one.
void FailFile(VykStatus* status, VykManager* manager, const std::string& text);
// "<lead> <path>: <the system's text of error>".
std::string FileErrorText(const char* lead, const std::string& path, int error);
// "File not created: <path>: <cause>" for a target that takes no file (a
// folder, a missing folder), else "File not written: <path>: <cause>".
std::string WriteErrorText(const std::string& path);
// "File not read: <path>: <cause>", the cause being the system's text when
// the file cannot be looked at (a missing one) and damage otherwise.
std::string ReadErrorText(const std::string& path);
void Clear(VykStatus* status);

inline constexpr const char* kNotOpened = "Cache file not opened";
inline constexpr const char* kWrongFormat = "Invalid/unspecified cache format";
inline constexpr const char* kWrongMode = "Invalid open flag";

} // namespace vyk_cache_files
