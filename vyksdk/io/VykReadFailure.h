// The text of a refused input: it names the file and the cause, so that a
// missing file, a folder, a file the user may not read and a file of another
// format or a damaged one each say what went wrong and where.
#pragma once

class VykStatus;

// Makes the status of a failed open or read of path name the file and the
// cause; a text that names the file already is kept. A reader's own cause
// gives "File not read: <path>: <the reader's text>". When the reader said
// no more than that the file did not open or read: "File not opened: <path>:
// <the system's text>" for a file that cannot be opened, else that the file
// is not a readable expected file ("VYK binary", ...) or is damaged. A null
// or empty path changes nothing.
void VykNameReadFailure(VykStatus& status, const char* path, const char* expected);
