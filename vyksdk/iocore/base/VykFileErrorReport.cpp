#include "vyksdk/iocore/base/VykFileErrorReport.h"

#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/VykWriteUnit.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/kernel/VykManager.h"

namespace vyk_file_error_report_detail {

void Deliver(VykManager* manager, VykStatus* status, const VykStatus& made)
{
    if (status)
        *status = made;
    VykPostStatusError(manager, made);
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

void VykPostStatusError(VykManager* manager, const VykStatus& status)
{
    if (status.GetCode() == VykStatus::Success)
        return;
    if (VykIssueLog* log = manager ? manager->GetUserNotification() : nullptr)
        log->AddDetail(VykIssueLog::eReadingOrWriting, VykString(status.GetErrorString()), eVykIssueError);
}
