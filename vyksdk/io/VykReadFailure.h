// The text of a refused input: it names the file and the cause, so that a
// missing file, a folder, a file the user may not read and a file of another
// format or a damaged one each say what went wrong and where.
#pragma once

class VykStatus;

// Makes the status of a failed open or read of path name the file and the
// cause where the reader said no more than that the file did not open or
// read: "File not opened: <path>: <the system's text>" for a file that
// cannot be opened, else that the file is not a readable expected file
// ("VYK binary", ...) or is damaged. A reader's own cause is kept, as is a
// text for a null or empty path.
void VykNameReadFailure(VykStatus& status, const char* path, const char* expected);
