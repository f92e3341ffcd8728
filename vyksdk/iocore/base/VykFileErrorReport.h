// How readers and writers report a file they could not create or write: the
// status gets the code and "<lead> <path>: <the system's text of error>",
// and the manager's issue log the same text as an error.
#pragma once

class VykManager;
class VykStatus;

// Sets status (when given) and posts to manager's issue log (when it has
// one), lead being "File not created:" or "File not written:".
void VykReportFileError(VykManager* manager, VykStatus* status, int code, const char* lead, const char* path,
                        int error);
// The same with a cause that is no system error (a close before any write).
void VykReportFileProblem(VykManager* manager, VykStatus* status, int code, const char* lead, const char* path,
                          const char* cause);

// Posts the status's message to manager's issue log as an error of its
// reading-or-writing entry; nothing for a status without failure.
void VykPostStatusError(VykManager* manager, const VykStatus& status);
