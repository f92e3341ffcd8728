// How a reader or writer reports a file it cannot open: one status code for
// every format, and a text that names the file and the system's cause.
#pragma once

#include "vyksdk/iocore/base/VykOpenFailure.h" // kVykOpenFailedCode

class VykManager;
class VykStatus;

// Sets status (when given) to kVykOpenFailedCode and "File not opened:
// <path>: <the system's text of error>"; false. The importer posts a refused
// open to the issue log.
bool VykFailOpenForRead(VykStatus* status, const char* path, int error);
// Sets status (when given) to kVykOpenFailedCode and "File not created:
// <path>: <the system's text of error>", and posts that to manager's issue
// log (when it has one); false.
bool VykFailOpenForWrite(VykManager* manager, VykStatus* status, const char* path, int error);
// Sets status (when given) to kVykOpenFailedCode and "File not opened": a
// read, write or close asked for while no file is open; false.
bool VykFailWithoutFile(VykStatus* status);

// Why path cannot be read, for readers that open it without a VykFile: the
// system's error of examining or opening it, a folder, another kind of file
// (invalid); opened when the path is a regular file that opens.
int VykReadOpenError(const char* path, int opened);
// Why path cannot be created, for writers whose open leaves no reliable
// cause: a folder in its place, its folder missing or no folder (the
// system's error of examining it); else error, or an input/output error.
int VykCreateOpenError(const char* path, int error);
