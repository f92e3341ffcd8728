/*
 * Splits cache paths and builds the failure texts that the vertex cache reports. The folder
 * functions look for slashes only, so a path with backslashes has to pass through Slashes first.
 * After a failed operation, WriteErrorText and ReadErrorText look at the disk to choose a cause,
 * and FailFile can then put their text into a status. The functions that take a status pointer
 * accept null.
 */
#include "vyksdk/scene/geometry/VykCacheFiles.h"

#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/VykWriteUnit.h"
#include "vyksdk/iocore/base/VykFileErrorReport.h"

#include <cerrno>
#include <cstdarg>
#include <filesystem>
#include <system_error>

namespace vyk_cache_files {

std::string Slashes(const std::string& path)
{
    std::string result = path;
    for (char& c : result) {
        if (c == '\\')
            c = '/';
    }
    return result;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string BaseNameOf(const std::string& path)
{
    const std::string name = FileNameOf(path);
    // Only the last extension goes: "a/run.01.xml" gives "run.01", and a name without a dot stays
    // whole.
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string FolderWithSlash(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash) + "/";
}

bool Exists(const std::string& path)
{
    // With an error code the lookup does not throw; a path that cannot be looked at counts as
    // missing, and so does a folder.
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

std::string FromRelative(const std::string& relative)
{
    return Slashes(VykPathUtils::GetFullPath(relative.c_str()).Buffer());
}

void Fail(VykStatus* status, const char* format, ...)
{
    if (!status)
        return;
    va_list args;
    va_start(args, format);
    status->SetCodeMessageV(1, format, args);
    va_end(args);
}

void FailCode(VykStatus* status, int code)
{
    if (status)
        status->SetCode(code);
}

void FailFile(VykStatus* status, VykManager* manager, const std::string& text)
{
    // Built apart from the caller's status, so that the manager is told even when status is null.
    VykStatus made;
    made.SetCodeMessage(VykStatus::UnknownError, "%s", text.c_str());
    if (status)
        *status = made;
    VykPostStatusError(manager, made);
}

std::string FileErrorText(const char* lead, const std::string& path, int error)
{
    VykStatus status;
    VykSetFileError(status, VykStatus::UnknownError, lead, path.c_str(), error);
    return status.GetErrorString();
}

std::string WriteErrorText(const std::string& path)
{
    // A folder in the target's place is tested before the parent folder; a target with neither
    // obstacle falls through to the general input/output error.
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return FileErrorText("File not created:", path, EISDIR);
    const std::string folder = FolderOf(Slashes(path));
    if (!folder.empty() && !std::filesystem::is_directory(folder, error))
        return FileErrorText("File not created:", path, ENOENT);
    return FileErrorText("File not written:", path, EIO);
}

std::string ReadErrorText(const std::string& path)
{
    std::error_code error;
    // A plainly missing file leaves error unset, hence ENOENT; a failed lookup, such as a denied
    // one, supplies its own code.
    if (!std::filesystem::exists(path, error) || error)
        return FileErrorText("File not read:", path, error ? error.value() : ENOENT);
    return "File not read: " + path + ": its data is damaged or cut short";
}

void Clear(VykStatus* status)
{
    if (status)
        status->Clear();
}

} // namespace vyk_cache_files
