// Taking file paths apart, joining and normalising them, making them absolute
// or relative, and creating, testing and deleting folders.
//
// Both '/' and '\' separate components on input; normalised paths use '/'.
// A path is absolute when it begins with a separator, when its first component
// holds a drive (a ':' before the first separator, as in "C:/x"), or when it
// begins with a network prefix ("//server/share" or "\\server\share");
// every other path is relative. A ':' after the first separator is an ordinary
// character of a name.
#pragma once

#include "vyksdk/foundation/VykString.h"

#include <cstddef>

class VykPathUtils
{
public:
    VykPathUtils() = delete;

    // The variable's value; empty for a null name or an unset variable.
    static VykString GetEnvironmentVariable(const char* name);

    // The running program's folder ending with '/'; empty when it cannot be found.
    static VykString GetApplicationFolder();

    // The override set by SetTempFolder, else the system's temporary folder
    // ($TMPDIR, else /tmp), ending with '/'.
    static VykString GetTempFolder();
    // Null or empty clears the override (true); a path of 260 bytes or more is
    // refused (false) and the override kept.
    static bool SetTempFolder(const char* path);

    // The process's current folder; empty when the system cannot give it.
    static VykString GetCurrentFolder();
    // Makes path the process's current folder; true on success.
    static bool SetCurrentFolder(const char* path);

    // name alone when it is absolute or folder is empty; otherwise folder, a
    // '/' unless folder already ends with a separator, and name. Cleaned when
    // clean is true.
    static VykString Bind(const char* folder, const char* name, bool clean = false);

    // The text before the last separator; for a path whose only separator is
    // its leading root ("/a") the root itself; empty when there is none.
    static VykString GetFolderName(const char* path);
    // The text after the last separator (all of path when there is none),
    // without keepExtension cut before its last '.'.
    static VykString GetFileName(const char* path, bool keepExtension = true);
    // The text after the last '.' of the file name; empty when it has none.
    static VykString GetExtensionName(const char* path);
    // path with its file name's extension replaced by newExtension, which
    // includes its dot (".vym"); a name without extension gets it appended.
    static VykString ChangeExtension(const char* path, const char* newExtension);

    // True for a non-null path that is not absolute.
    static bool IsRelative(const char* path);

    // path made absolute against the current folder (or, when that cannot be
    // read, the temp folder), then cleaned.
    static VykString GetFullPath(const char* path);

    // The normalised path: '.' components dropped, '..' resolved, runs of
    // separators collapsed, '/' separators, no trailing separator except for a
    // bare root ("/", "C:/"). Empty for an empty path, for a relative path that
    // resolves to nothing ('.'), and for an absolute path that climbs above
    // its root.
    static VykString Clean(const char* path);
    // Clean for folder searches: only two backslashes make a network prefix,
    // "//" is the root (a search of "/" builds "//*.*").
    static VykString CleanSearchPath(const char* path);

    // The path from the folder of baseFile to target; the absolute target
    // when their drives differ.
    static VykString GetRelativePath(const char* baseFile, const char* target);
    // target relative to the folder of baseFile, cleaned: "name" beside it,
    // "sub/name" below it, "../name" above it, the absolute target on another drive.
    static VykString GetRelativeFilePath(const char* baseFile, const char* target);

    // "C:" for "c:/x", "//SERVER/SHARE" for a network path, upper-cased;
    // empty for a path without a drive (every path beginning with a single
    // separator among them).
    static VykString GetDrive(const char* path);

    // The folder of path followed by '/' (the current folder when path has
    // none), without the characters of path's drive.
    static VykString GetFolderPathWithoutDrive(const char* path);

    // Replaces every separator in path's own buffer by NUL and stores in parts,
    // in order, a pointer to the text after each separator, at most maxParts of
    // them. Returns the number of separators minus one (-1 when there is none),
    // whatever maxParts is.
    static int SplitComponents(VykString& path, char** parts, int maxParts);

    // Creates a new empty file with a unique name beginning with prefix in
    // folder (the temp folder when folder is empty or not a folder) and
    // returns its path; empty on failure.
    static VykString GetTempFileName(const char* folder, const char* prefix);

    // True when the cleaned path is a folder.
    static bool FolderExists(const char* path);
    // Creates the folder and every missing parent. True when the folder
    // exists afterwards; false when something other than a folder is in the way.
    static bool Create(const char* path);
    // Deletes the folder and everything in it (symbolic links are removed,
    // never followed). False for a null path or one shorter than 2 or longer
    // than 1000 bytes; otherwise whether the folder itself was removed.
    static bool Delete(const char* path);
    // True when the folder cannot be listed or lists nothing but "." and "..".
    static bool IsFolderEmpty(const char* path);
};

// 16-bit text twins of the path and token helpers.

// The number of tokens of text, counted as VykString::GetTokenCount counts
// them; 0 for a null text. A null separator set has no separators.
int VykCountWideTokens(const char16_t* text, const char16_t* separators);

// Token index of text into out, which holds kVykWideTokenSize characters; a
// longer token is cut to fit. out is made empty first and stays empty for a
// null text or an index out of range. Always returns false: callers read out.
constexpr int kVykWideTokenSize = 260;
bool VykGetWideToken(char16_t* out, int index, const char16_t* text, const char16_t* separators);

// True when ch occurs before the set's terminating NUL; false for a null set.
bool VykIsWideCharInSet(char16_t ch, const char16_t* set);

// VykPathUtils::Clean on 16-bit text, written into path (size characters,
// the result cut to size - 1 and terminated). Only two backslashes make a
// network prefix here; "//" is the root. path and source may be the same buffer.
void VykWidePathClean(char16_t* path, size_t size, const char16_t* source);
