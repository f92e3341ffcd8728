#include "vyksdk/io/VykReadFailure.h"

#include "vyksdk/io/VykFileOpenFailure.h"
#include "vyksdk/foundation/VykFile.h"
#include "vyksdk/foundation/VykStatus.h"

#include <cstring>
#include <string>

namespace vyk_read_failure_detail {

// Texts that tell no more than that the read failed.
bool SaysNothing(const char* text)
{
    static const char* const kBare[] = {"", "File not opened", "Unexpected file type", "Unknown error",
                                        "File not read"};
    for (const char* bare : kBare) {
        if (std::strcmp(text, bare) == 0)
            return true;
    }
    return false;
}

} // namespace vyk_read_failure_detail

void VykNameReadFailure(VykStatus& status, const char* path, const char* expected)
{
    if (!path || !path[0] || std::strstr(status.GetErrorString(), path))
        return;
    const int code = status.GetCode() != VykStatus::Success ? status.GetCode() : VykStatus::UnknownError;
    // A reader's own cause is kept as it is: callers match its text.
    const std::string said = status.GetErrorString();
    if (!vyk_read_failure_detail::SaysNothing(said.c_str()))
        return;
    // The reader gave no cause: the system's, when the file cannot be opened.
    VykFile probe;
    if (!probe.Open(path, VykFile::kModeRead, true)) {
        VykFailOpenForRead(&status, path, probe.GetOpenError());
        return;
    }
    probe.Close();
    // No reader took the file: say so, and what was expected.
    const char* lead = said == "Unexpected file type" ? "Unexpected file type" : "File not read";
    if (expected && expected[0])
        status.SetCodeMessage(code, "%s: %s: it is not a readable %s file, or it is damaged", lead, path, expected);
    else
        status.SetCodeMessage(code, "%s: %s: no reader takes this file", lead, path);
}
