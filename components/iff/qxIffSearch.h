// Services of the IFF stream sources that do not depend on the width:
// options, search lists and the file search, program and driver look-up,
// data directories, name helpers, temporary files and child processes.
#pragma once

#include "components/iff/qxIffList.h"
#include "vyksdk/foundation/platform/VykPlatformFile.h"

#include <cstdint>
#include <string>

// Options of qxIffSetOption, with their defaults:
// 1 spooling of non-seekable inputs opened "r+": 0 never, 2 into a temporary
//   file read and written as a file, any other (default 1) into a mapped image;
// 2 mapped reading of plain names (default 0);
// 3 compressing outputs whose names end in ".Z" (default 1);
// 4 probing inputs for compressed data (default 1).
// Returns the option's previous value (0 for an unknown option).
int qxIffSetOption(int option, int value);
int qxIffGetOption(int option);
// A successful search moves the matching directory to the front of the list.
void qxIffSetMoveToFront(bool flag);

// Search lists of directories (each stored ending in one '/').
qxIffSearchList* qxIffNewSearchList(const char* text);
// Adds the entries of text (split at tab and ';'; the first 4095 characters
// are used) at the tail. An entry of 260 characters or more is refused
// (error 40); returns 0 or the error.
int qxIffAddPaths(qxIffSearchList* list, const char* text);
void qxIffFreeSearchList(qxIffSearchList* list);
// Makes a new current list from text; the former is freed unless kept (flag 1).
void qxIffSetSearchPath(const char* text);
// Adds to the current list, creating it.
void qxIffAddSearchPath(const char* text);
void qxIffUseSearchList(qxIffSearchList* list);
// Makes list current and returns the former current list (not freed).
qxIffSearchList* qxIffSwapSearchList(qxIffSearchList* list);

// The directory under which name is readable (with mode "r+": readable and
// writable): a directory of the current search list, or "" when name itself
// is used. False with error 21 (no name), 24 (not a read mode) or 40.
bool qxIffFindFile(const char* name, const char* mode, std::string& directory);
// The directory on PATH (split at ':') holding the first word of a command line.
bool qxIffFindProgram(const char* commandLine, std::string& directory);
// The data directory holding a driver program named prefix.
bool qxIffFindDriver(const char* prefix, std::string& directory);
// The eleven space-separated directories searched for name, "." first.
std::string qxIffDataPath(const char* name);
// The GRAPH directory (and the PROJ directory when proj is given); "." when unset.
std::string qxIffGetProjectDirs(std::string* proj);
// Replaces either directory (null leaves it) and puts it into the environment.
void qxIffSetProjectDirs(const char* graph, const char* proj);

// File-system helpers on UTF-8 names.
int qxIffAccess(const char* name, int access);
// Status of name; a trailing '/' or '\' is ignored unless it follows a drive colon.
int qxIffStat(const char* name, VykFileStatus& status);
// 1 when "." + suffix occurs in name followed by the end, ',' or '.'; never for pipe names.
int qxIffHasSuffix(const char* name, const char* suffix);
// Splits the last component of path into stem, extension (after the last dot
// that does not begin a frame suffix) and frame suffix (after the first dot
// followed by a digit, a ',' or a '-' and a digit).
void qxIffSplitName(const char* path, std::string& stem, std::string& extension, std::string& frame);
// True when name can be opened for writing (it is created or truncated).
bool qxIffCanCreate(const char* name);
// Whether the named source ("fd:N", "stdin", "stdout", "stderr" or a file) is a terminal.
bool qxIffIsTerminal(const char* name);

// The temporary directory: FLTMPDIR, else TMPDIR, else /tmp (looked up once).
const std::string& qxIffTempDirectory();
// Creates a new file with a unique name (prefix + unique part) in the
// temporary directory and returns its path; "" on failure (error 40).
std::string qxIffTempName(const char* prefix);
// An anonymous temporary file (prefix "floc"), read and write, owner only,
// its name removed at once; the descriptor or -1.
int qxIffTempFile();
// Writes count bytes, retrying interrupted calls; a failure sets error 40 and
// returns what was written so far.
int64_t qxIffWriteAll(int fd, const void* data, int64_t count);

// Starts command with the given standard input and output (-1: the
// process's own). Commands holding '>', '<' or '|', or beginning with "more"
// or "dir" (any case), run through the interpreter; others start directly.
// Returns the process, -1 (error 40) on failure.
int64_t qxIffStartProcess(const char* command, int input, int output);
int64_t qxIffSpawn(const char* command, int input, int output);
// Runs command with the process's standard streams to its end: 0, or -1 when
// it cannot be started or waited for.
int qxIffSystem(const char* command);
