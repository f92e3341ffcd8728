// How readers, writers, importers and exporters report a failure: the status
// gets the code and a text that names the file and the cause ("<lead> <path>:
// <the system's text of error>"), and the manager's issue log the same text as
// an error, under the entry named after what happened.
#pragma once

class VykManager;
class VykStatus;

// Sets status (when given) and posts to manager's issue log (when it has
// one), lead being "File not opened:", "File not created:" or "File not written:".
void VykReportFileError(VykManager* manager, VykStatus* status, int code, const char* lead, const char* path,
                        int error);
// The same with a cause that is no system error (a close before any write).
void VykReportFileProblem(VykManager* manager, VykStatus* status, int code, const char* lead, const char* path,
                          const char* cause);

// Makes a failure's text name path where it does not name a file yet:
// "<text>: <path>", the path closing the text's first line, a trailing full
// stop or blank dropped. Nothing for a null or empty path, a success or an
// empty text.
void VykNameFileOfFailure(VykStatus& status, const char* path);

// The issue-log entry a failure's text belongs to: an open failure
// (VykIssueLog::eFileNotOpened), a refused content (eFileNotRead), a create
// or write failure (eFileNotWritten), otherwise fallback.
int VykIssueEntryOfFailure(const VykStatus& status, int fallback);

// Posts the status's message to manager's issue log as an error (a cancel as
// info), under the entry VykIssueEntryOfFailure gives with fallback; nothing
// for a status without failure.
void VykPostStatusError(VykManager* manager, const VykStatus& status, int fallback);
// The same with the general reading-or-writing entry as fallback.
void VykPostStatusError(VykManager* manager, const VykStatus& status);
