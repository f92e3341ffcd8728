// The status of a reader that cannot open its file: one code for every
// format, and a text that names the file and the system's cause.
#pragma once

class VykStatus;

// The status code of a reader or writer that cannot open its file, or that
// is asked to read, write or close without one.
constexpr int kVykOpenFailedCode = 1;

// Sets status to kVykOpenFailedCode and "File not opened: <path>: <the
// system's text of error>" (a null path reads as an empty one).
void VykSetOpenFailure(VykStatus& status, const char* path, int error);
