/*
 * Turns failures into a status and an issue-log entry. The two report functions build the text in
 * a local status and hand it to Deliver, which copies it out and posts it; posting picks the entry
 * from the opening words of the text, so the wording of the leads decides where a failure is
 * listed.
 */
#include "vyksdk/iocore/base/VykFileErrorReport.h"

#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/VykWriteUnit.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/kernel/VykManager.h"

#include <cctype>
#include <cstring>
#include <string>

namespace vyk_file_error_report_detail {

void Deliver(VykManager* manager, VykStatus* status, const VykStatus& made)
{
    // The log is posted from made, so a caller that passes no status still gets its entry.
    if (status)
        *status = made;
    VykPostStatusError(manager, made);
}

bool StartsWith(const char* text, const char* lead)
{
    return std::strncmp(text, lead, std::strlen(lead)) == 0;
}

} // namespace vyk_file_error_report_detail

void VykReportFileError(VykManager* manager, VykStatus* status, int code, const char* lead, const char* path,
                        int error)
{
    VykStatus made;
    VykSetFileError(made, code, lead, path ? path : "", error);
    vyk_file_error_report_detail::Deliver(manager, status, made);
}

void VykReportFileProblem(VykManager* manager, VykStatus* status, int code, const char* lead, const char* path,
                          const char* cause)
{
    VykStatus made;
    made.SetCodeMessage(code, "%s %s: %s", lead, path ? path : "", cause);
    vyk_file_error_report_detail::Deliver(manager, status, made);
}

void VykNameFileOfFailure(VykStatus& status, const char* path)
{
    using vyk_file_error_report_detail::StartsWith;
    const char* text = status.GetErrorString();
    // A text that contains the path anywhere is left alone, so a second call with the same path
    // adds nothing.
    if (!path || !path[0] || status.GetCode() == VykStatus::Success || !text[0] || std::strstr(text, path))
        return;
    // These texts name the file they are about already (a material file
    // beside the scene file, say).
    for (const char* lead : {"File not opened:", "File not created:", "File not written:", "File not read:",
                             "Unexpected file type:", "File is corrupted:"}) {
        if (StartsWith(text, lead))
            return;
    }
    // The path closes the first line; a list below it stays below it.
    const std::string said = text;
    // said is a copy, so formatting the new message does not read from the text it replaces.
    const size_t lineEnd = said.find('\n');
    std::string head = said.substr(0, lineEnd);
    const std::string rest = lineEnd == std::string::npos ? std::string() : said.substr(lineEnd);
    // Noted before the trimming below removes the colon. With path "x.vyk", "Skipped:\n a" becomes
    // "Skipped: x.vyk:\n a", while "Bad header." becomes "Bad header: x.vyk".
    const bool listFollows = !head.empty() && head.back() == ':';
    while (!head.empty() && (head.back() == '.' || head.back() == ':' || std::isspace(static_cast<unsigned char>(head.back()))))
        head.pop_back();
    status.SetCodeMessage(status.GetCode(), "%s: %s%s%s", head.c_str(), path, listFollows ? ":" : "", rest.c_str());
}

int VykIssueEntryOfFailure(const VykStatus& status, int fallback)
{
    using vyk_file_error_report_detail::StartsWith;
    const char* text = status.GetErrorString();
    // The leads are compared without their colon here, so "File not opened" matches whatever
    // follows it.
    if (StartsWith(text, "File not opened"))
        return VykIssueLog::eFileNotOpened;
    if (StartsWith(text, "File not read"))
        return VykIssueLog::eFileNotRead;
    if (StartsWith(text, "File not created") || StartsWith(text, "File not written") ||
        StartsWith(text, "Out of disk space"))
        return VykIssueLog::eFileNotWritten;
    return fallback;
}

void VykPostStatusError(VykManager* manager, const VykStatus& status, int fallback)
{
    if (status.GetCode() == VykStatus::Success)
        return;
    VykIssueLog* log = manager ? manager->GetUserNotification() : nullptr;
    if (!log)
        return;
    // The text wins over fallback: a cancel is posted as info only if its text starts with none of
    // the leads.
    const int entry = VykIssueEntryOfFailure(status, fallback);
    // A cancel is the caller's own choice, not an error.
    log->AddDetail(entry, VykString(status.GetErrorString()),
                   entry == VykIssueLog::eCancelled ? eVykIssueInfo : eVykIssueError);
}

void VykPostStatusError(VykManager* manager, const VykStatus& status)
{
    VykPostStatusError(manager, status, VykIssueLog::eReadingOrWriting);
}
