/*
 * Treats file paths as text and hands the real file-system work to platform functions. Normalising
 * goes through one template, CleanInto, shared by 8-bit and 16-bit text, which writes into a
 * scratch block sized by its callers. Relative paths come from making both sides absolute,
 * comparing their drives and then their folder components one by one. Folder creation and deletion
 * work on normalised text, so they can count on '/' separators and on a trailing one only at a
 * root. The one piece of state held here is the temp-folder override, which GetFullPath may also
 * use as its base.
 */
#include "vyksdk/foundation/VykPathUtils.h"

#include "vyksdk/foundation/VykFolderIterator.h"
#include "vyksdk/foundation/platform/VykPlatformDirectory.h"
#include "vyksdk/foundation/platform/VykPlatformFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vyk_path_utils_detail {

// Counts the terminating NUL, so the longest override is 259 bytes.
constexpr size_t kTempFolderSize = 260;
constexpr size_t kMaxDeletePath = 1000;

// The temp-folder override; empty when none is set.
char gTempFolder[kTempFolderSize] = {};

template <typename C>
bool IsSeparator(C ch)
{
    return ch == C('/') || ch == C('\\');
}

template <typename C>
size_t TextLength(const C* text)
{
    size_t length = 0;
    while (text[length])
        ++length;
    return length;
}

// Where the first component of a path ends (the first separator, or length).
template <typename C>
size_t FirstSeparator(const C* text, size_t length)
{
    size_t i = 0;
    while (i < length && !IsSeparator(text[i]))
        ++i;
    return i;
}

// Only the first component is searched: "C:/x" has a drive, "a/b:c" has none, and neither has
// "/C:/x", whose first component is empty.
template <typename C>
bool HasDrive(const C* text, size_t length)
{
    const size_t end = FirstSeparator(text, length);
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == C(':'))
            return true;
    }
    return false;
}

// Both leading characters must be the same separator, so a mixed pair such as "/\" is never a
// network prefix. slashesCount decides whether "//" counts as well as two backslashes.
template <typename C>
bool IsNetworkPrefix(const C* text, size_t length, bool slashesCount)
{
    if (length < 2 || text[0] != text[1])
        return false;
    return text[0] == C('\\') || (slashesCount && text[0] == C('/'));
}

// Network prefixes need no test of their own, since they begin with a separator.
template <typename C>
bool IsAbsolutePath(const C* text, size_t length)
{
    return (length > 0 && IsSeparator(text[0])) || HasDrive(text, length);
}

// Normalises text into out, which holds at least length + 3 characters, and
// returns the result's length (out is not terminated). The result never
// exceeds length + 2: every kept component is preceded by at least one
// separator in the input, the prefix adds at most one.
template <typename C>
size_t CleanInto(const C* text, size_t length, bool slashesMakeNetwork, C* out)
{
    const bool network = IsNetworkPrefix(text, length, slashesMakeNetwork);
    const bool rooted = length > 0 && IsSeparator(text[0]);
    const bool drive = !rooted && HasDrive(text, length);
    size_t n = 0;
    size_t pos = 0;
    // The whole first component is kept as the drive, so "C:" becomes "C:/", one character longer
    // than the input.
    if (drive) {
        pos = FirstSeparator(text, length);
        for (size_t i = 0; i < pos; ++i)
            out[n++] = text[i];
        out[n++] = C('/');
    } else if (network) {
        out[n++] = C('/');
        out[n++] = C('/');
    } else if (rooted) {
        out[n++] = C('/');
    }
    // Everything before base is the root, which resolving ".." must never remove.
    const size_t base = n;
    // parts counts the ordinary names now in out, and ups the ".." components that had no name to
    // cancel. A ".." is kept only while parts is 0, so the kept ones stand before every name and
    // are never removed by a later "..".
    size_t parts = 0;
    size_t ups = 0;
    while (pos < length) {
        while (pos < length && IsSeparator(text[pos]))
            ++pos;
        const size_t start = pos;
        while (pos < length && !IsSeparator(text[pos]))
            ++pos;
        const size_t count = pos - start;
        // An empty count comes from trailing separators, and "." adds nothing; neither reaches
        // out.
        if (count == 0 || (count == 1 && text[start] == C('.')))
            continue;
        const bool up = count == 2 && text[start] == C('.') && text[start + 1] == C('.');
        // Drops the last name and the separator before it, stopping at base: "a/b/.." gives "a",
        // and "/a/.." gives "/".
        if (up && parts > 0) {
            while (n > base && out[n - 1] != C('/'))
                --n;
            if (n > base)
                --n;
            --parts;
            continue;
        }
        // The separator is written before a component rather than after it, which is why no
        // trailing one is left. For "a/../../b" the first ".." cancels "a", the second is kept,
        // and the result is "../b".
        if (n > base)
            out[n++] = C('/');
        for (size_t i = 0; i < count; ++i)
            out[n++] = text[start + i];
        if (up)
            ++ups;
        else
            ++parts;
    }
    // A kept ".." under a root means the path climbs above it, as "/../a" does; length 0 reports
    // that as an empty result.
    if ((drive || network || rooted) && ups > 0)
        return 0;
    return n;
}

VykString CleanText(const char* path, bool slashesMakeNetwork)
{
    if (!path)
        return VykString();
    const size_t length = std::strlen(path);
    // The 3 spare characters meet CleanInto's size requirement. The text comes back without a NUL,
    // so the string is built from a pointer and a length.
    VykAutoFree<char> buffer(static_cast<char*>(VykMalloc(length + 3)));
    const size_t n = CleanInto(path, length, slashesMakeNetwork, buffer.Get());
    return VykString(buffer.Get(), n);
}

// Takes over a block that a platform function returned: the string is built first, and holder
// gives the block up on return, so the caller must not use it afterwards.
VykString TakeText(char* block)
{
    VykAutoFree<char> holder(block);
    return VykString(block);
}

bool EndsWithSeparator(const VykString& text)
{
    const size_t length = text.GetLen();
    return length > 0 && IsSeparator(text.Buffer()[length - 1]);
}

// The last separator of text, or null when there is none.
const char* LastSeparator(const char* text)
{
    const char* last = nullptr;
    for (const char* p = text; *p; ++p) {
        if (IsSeparator(*p))
            last = p;
    }
    return last;
}

// Where the file name of path begins.
const char* FileNameOf(const char* path)
{
    const char* last = LastSeparator(path);
    return last ? last + 1 : path;
}

// GetFullPath, keeping a trailing separator so that "dir/" still names a folder.
VykString AbsolutePath(const char* path)
{
    VykString full = VykPathUtils::GetFullPath(path);
    const size_t length = std::strlen(path);
    // Cleaning turns "/a/b/" into "/a/b", whose folder would then be "/a"; putting the separator
    // back keeps "b" as part of the folder.
    if (!full.IsEmpty() && length > 0 && IsSeparator(path[length - 1]) && !EndsWithSeparator(full))
        full += '/';
    return full;
}

// The components of a folder text as SplitComponents gives them.
struct Components {
    // The pointers in parts lead into this string's buffer, so it must stay unchanged for as long
    // as they are used.
    VykString text;
    VykAutoFree<char*> parts;
    int count = 0;

    explicit Components(const VykString& folder) : text(folder)
    {
        // Each separator yields one pointer, so their number is the array size needed. A text
        // without any leaves parts unallocated and count at 0.
        int separators = 0;
        for (const char* p = text.Buffer(); *p; ++p)
            separators += IsSeparator(*p) ? 1 : 0;
        if (separators == 0)
            return;
        parts.Reset(static_cast<char**>(VykMalloc(VykMultiplyChecked(separators, sizeof(char*)))));
        // The folder text ends with a separator, so the last pointer leads to an empty piece,
        // which the returned count leaves out: "/a/b/" stores "a", "b" and "" but gives 2.
        count = VykPathUtils::SplitComponents(text, parts.Get(), separators);
        if (count < 0)
            count = 0;
    }
};

} // namespace vyk_path_utils_detail

VykString VykPathUtils::GetEnvironmentVariable(const char* name)
{
    if (!name || !name[0])
        return VykString();
    return VykString(std::getenv(name));
}

VykString VykPathUtils::GetApplicationFolder()
{
    const VykString path = vyk_path_utils_detail::TakeText(VykPlatformGetModulePath());
    const char* last = vyk_path_utils_detail::LastSeparator(path);
    if (!last)
        return VykString();
    // The + 1 keeps the separator: "/opt/app/tool" gives "/opt/app/".
    return VykString(path.Buffer(), static_cast<size_t>(last - path.Buffer()) + 1);
}

VykString VykPathUtils::GetTempFolder()
{
    if (vyk_path_utils_detail::gTempFolder[0])
        return VykString(vyk_path_utils_detail::gTempFolder);
    return vyk_path_utils_detail::TakeText(VykPlatformGetTempFolder());
}

bool VykPathUtils::SetTempFolder(const char* path)
{
    char* slot = vyk_path_utils_detail::gTempFolder;
    if (!path || !path[0]) {
        slot[0] = '\0';
        return true;
    }
    const size_t length = std::strlen(path);
    if (length >= vyk_path_utils_detail::kTempFolderSize)
        return false;
    // Copies the NUL too, and memmove allows path to point into the override buffer itself.
    std::memmove(slot, path, length + 1);
    return true;
}

VykString VykPathUtils::GetCurrentFolder()
{
    return vyk_path_utils_detail::TakeText(VykPlatformGetCurrentFolder());
}

bool VykPathUtils::SetCurrentFolder(const char* path)
{
    return VykPlatformSetCurrentFolder(path);
}

VykString VykPathUtils::Bind(const char* folder, const char* name, bool clean)
{
    VykString result;
    if (!name)
        name = "";
    // An absolute name wins over folder: "a" with "b" gives "a/b", but "a" with "/b" gives "/b". A
    // null name was made empty above, so it yields folder with a trailing separator, unless
    // cleaning removes it.
    if (!folder || !folder[0] || vyk_path_utils_detail::IsAbsolutePath(name, std::strlen(name))) {
        result = name;
    } else {
        result = folder;
        if (!vyk_path_utils_detail::EndsWithSeparator(result))
            result += '/';
        result += name;
    }
    return clean ? Clean(result) : result;
}

VykString VykPathUtils::GetFolderName(const char* path)
{
    if (!path)
        return VykString();
    const char* last = vyk_path_utils_detail::LastSeparator(path);
    if (!last)
        return VykString();
    // The folder of "/a" is the root, not nothing.
    if (last == path)
        return VykString(path, 1);
    return VykString(path, static_cast<size_t>(last - path));
}

VykString VykPathUtils::GetFileName(const char* path, bool keepExtension)
{
    if (!path)
        return VykString();
    VykString name(vyk_path_utils_detail::FileNameOf(path));
    if (keepExtension)
        return name;
    // The folder is already cut off, so only dots in the name count: "v1.2/readme" stays "readme",
    // and "a.tar.gz" becomes "a.tar".
    const int dot = name.ReverseFind('.');
    return dot < 0 ? name : name.Left(dot);
}

VykString VykPathUtils::GetExtensionName(const char* path)
{
    if (!path)
        return VykString();
    // Searching from the file name on keeps a dot in a folder from counting: "a.b/c" has no
    // extension. A name ending in a dot gives an empty one.
    const char* dot = std::strrchr(vyk_path_utils_detail::FileNameOf(path), '.');
    return dot ? VykString(dot + 1) : VykString();
}

VykString VykPathUtils::ChangeExtension(const char* path, const char* newExtension)
{
    if (!path)
        return VykString();
    // Only the file name at the end changes, and only its last extension: a
    // folder or an earlier part of the name that repeats the text stays.
    const char* dot = std::strrchr(vyk_path_utils_detail::FileNameOf(path), '.');
    // The dot is found in the file name, but keep is measured from the start of path, so the
    // folder part is carried over unchanged: "a.b/c" with ".vym" gives "a.b/c.vym".
    const size_t keep = dot ? static_cast<size_t>(dot - path) : std::strlen(path);
    VykString result(path, keep);
    result += newExtension;
    return result;
}

bool VykPathUtils::IsRelative(const char* path)
{
    return path && !vyk_path_utils_detail::IsAbsolutePath(path, std::strlen(path));
}

VykString VykPathUtils::GetFullPath(const char* path)
{
    // A null path is not relative either, so it leaves through Clean, which returns an empty
    // string. An empty path does count as relative and gives the base folder.
    if (!IsRelative(path))
        return Clean(path);
    VykString prefix = GetCurrentFolder();
    if (prefix.IsEmpty())
        prefix = GetTempFolder();
    if (!vyk_path_utils_detail::EndsWithSeparator(prefix))
        prefix += '/';
    // Joining before cleaning lets ".." climb into the base folder: with "/work" as the current
    // folder, "../b" gives "/b", while "../../b" passes the root and gives an empty string.
    return Clean(prefix + path);
}

VykString VykPathUtils::Clean(const char* path)
{
    return vyk_path_utils_detail::CleanText(path, true);
}

VykString VykPathUtils::CleanSearchPath(const char* path)
{
    return vyk_path_utils_detail::CleanText(path, false);
}

VykString VykPathUtils::GetRelativePath(const char* baseFile, const char* target)
{
    if (!baseFile || !target)
        return VykString();
    const VykString base = vyk_path_utils_detail::AbsolutePath(baseFile);
    const VykString full = vyk_path_utils_detail::AbsolutePath(target);
    // No relative path leads from one drive to another, so the absolute target is returned.
    // GetDrive upper-cases its result, so "c:" and "C:" match.
    if (full.IsEmpty() || base.IsEmpty() || !(GetDrive(base) == GetDrive(full)))
        return full;

    const vyk_path_utils_detail::Components from(GetFolderPathWithoutDrive(base));
    const vyk_path_utils_detail::Components to(GetFolderPathWithoutDrive(full));
    // Names are case-sensitive here, so folders that differ only in case differ.
    int common = 0;
    // Counts the leading folders both sides share. For base "/p/a/x.vym" and target "/p/b/y.png"
    // that is 1 ("p"); one "../" then leaves "a", "b/" enters the other folder, and the result is
    // "../b/y.png".
    while (common < from.count && common < to.count && std::strcmp(from.parts[common], to.parts[common]) == 0)
        ++common;

    VykString result;
    for (int i = common; i < from.count; ++i)
        result += "../";
    for (int i = common; i < to.count; ++i) {
        result += to.parts[i];
        result += '/';
    }
    // Empty when target names a folder with a trailing separator, so the result then ends with
    // that folder's '/'. GetRelativeFilePath relies on this.
    result += GetFileName(full, true);
    return result;
}

VykString VykPathUtils::GetRelativeFilePath(const char* baseFile, const char* target)
{
    // A target that climbs above its root has no full path and is refused before its folder is
    // looked at.
    if (!baseFile || !target || GetFullPath(target).IsEmpty())
        return VykString();
    VykString folder = GetFolderName(target);
    if (folder.IsEmpty())
        folder = GetCurrentFolder();
    if (!vyk_path_utils_detail::EndsWithSeparator(folder))
        folder += '/';
    // Only the folder goes through GetRelativePath, with its trailing '/' marking it as a folder;
    // the file name is added afterwards.
    VykString joined = GetRelativePath(baseFile, folder);
    // An empty result means target lies beside baseFile. Adding '/' there would turn "name" into
    // the absolute "/name".
    if (!joined.IsEmpty() && !vyk_path_utils_detail::EndsWithSeparator(joined))
        joined += '/';
    joined += GetFileName(target, true);
    return Clean(joined);
}

VykString VykPathUtils::GetDrive(const char* path)
{
    if (!path)
        return VykString();
    const size_t length = std::strlen(path);
    if (vyk_path_utils_detail::HasDrive(path, length)) {
        const size_t end = vyk_path_utils_detail::FirstSeparator(path, length);
        size_t colon = end;
        // Walks back to the last ':' of the first component. HasDrive has found one there, so the
        // loop cannot run past the start of path.
        while (path[colon - 1] != ':')
            --colon;
        return VykString(path, colon).Upper();
    }
    if (length <= 2 || !vyk_path_utils_detail::IsNetworkPrefix(path, length, true))
        return VykString();
    int separators = 0;
    for (size_t i = 0; i < length; ++i) {
        if (!vyk_path_utils_detail::IsSeparator(path[i]))
            continue;
        // The drive of a network path ends before the fourth separator: in "//server/share/x" that
        // is the one at index 14, which gives "//SERVER/SHARE".
        if (++separators == 4)
            return VykString(path, i).Upper();
    }
    // With exactly three separators nothing follows the share, so the whole path is the drive.
    return separators == 3 ? VykString(path).Upper() : VykString();
}

VykString VykPathUtils::GetFolderPathWithoutDrive(const char* path)
{
    if (!path)
        return VykString();
    VykString folder = GetFolderName(path);
    if (folder.IsEmpty())
        folder = GetCurrentFolder();
    if (!vyk_path_utils_detail::EndsWithSeparator(folder))
        folder += '/';
    // Only the drive's length is used, so its upper-casing does not affect the returned text.
    const size_t drive = GetDrive(path).GetLen();
    // For "//server/f" the whole path counts as the drive, 10 characters against 9 for the folder
    // "//server/", so nothing is left to return.
    if (drive >= folder.GetLen())
        return VykString();
    return VykString(folder.Buffer() + drive);
}

// The text before the first separator gets no pointer; it is what path's buffer reads as
// afterwards. The pointers stay usable only while that buffer is neither changed nor released.
int VykPathUtils::SplitComponents(VykString& path, char** parts, int maxParts)
{
    int separators = 0;
    for (char* p = path.Buffer(); *p; ++p) {
        if (!vyk_path_utils_detail::IsSeparator(*p))
            continue;
        *p = '\0';
        // Pieces beyond maxParts are not stored, but their separators are still replaced and
        // counted, so the result can exceed what parts holds.
        if (parts && separators < maxParts)
            parts[separators] = p + 1;
        ++separators;
    }
    return separators - 1;
}

VykString VykPathUtils::GetTempFileName(const char* folder, const char* prefix)
{
    const VykString clean = Clean(folder);
    const VykString where = !clean.IsEmpty() && VykPlatformIsFolder(clean) ? clean : GetTempFolder();
    char* path = nullptr;
    // The open file is closed at once and stays on disk, which keeps its unique name taken for the
    // caller.
    if (FILE* file = VykPlatformCreateTempFile(where, prefix, &path))
        std::fclose(file);
    return vyk_path_utils_detail::TakeText(path);
}

bool VykPathUtils::FolderExists(const char* path)
{
    const VykString clean = Clean(path);
    // A path that cleans to nothing, such as ".", is answered with false without asking the
    // system.
    return !clean.IsEmpty() && VykPlatformIsFolder(clean);
}

bool VykPathUtils::Create(const char* path)
{
    if (!path || !path[0])
        return false;
    const VykString full = GetFullPath(path);
    if (full.IsEmpty())
        return false;
    if (VykPlatformIsFolder(full))
        return true;
    // Something exists here that is not a folder, so no parent is created for nothing.
    if (VykPlatformPathExists(full))
        return false;

    // Skip the root: "/", "C:/" or "//server/".
    const char* text = full.Buffer();
    const size_t length = full.GetLen();
    // Index of the first character after the root: 1 for "/a", 3 for "C:/a", 9 for
    // "//server/share".
    size_t start = 1;
    if (vyk_path_utils_detail::IsNetworkPrefix(text, length, true)) {
        start = 2;
        while (start < length && text[start] != '/')
            ++start;
        ++start;
    } else if (vyk_path_utils_detail::HasDrive(text, length)) {
        start = vyk_path_utils_detail::FirstSeparator(text, length) + 1;
    }
    // Each '/' after the root ends one parent, so parents are made from the outermost inward. For
    // "/a/b/c" these are "/a" and "/a/b"; the full path has no trailing '/', so its last folder is
    // left to the final return.
    for (size_t i = start; i < length; ++i) {
        if (text[i] != '/')
            continue;
        const VykString prefix(text, i);
        if (VykPlatformIsFolder(prefix))
            continue;
        // Another process may create it at the same moment: what counts is a folder there.
        if (!VykPlatformMakeFolder(prefix) && !VykPlatformIsFolder(prefix))
            return false;
    }
    return VykPlatformMakeFolder(full) || VykPlatformIsFolder(full);
}

bool VykPathUtils::Delete(const char* path)
{
    if (!path)
        return false;
    const size_t length = std::strlen(path);
    // The limits apply to the text as given, before cleaning can shorten it.
    if (length < 2 || length > vyk_path_utils_detail::kMaxDeletePath)
        return false;
    // Cleaned once, so that what is emptied is what is removed. A bare root
    // ("/", "//", "C:/", which "/." or "//" clean to) is never deleted, and a
    // symbolic link is not entered.
    const VykString folder = Clean(path);
    // A path such as "a/.." cleans to nothing and is refused here. Cleaning also strips a trailing
    // separator, so "link/" is tested for a symbolic link as "link".
    if (folder.IsEmpty() || vyk_path_utils_detail::EndsWithSeparator(folder) || VykPlatformIsSymbolicLink(folder))
        return false;
    return VykPlatformRemoveTree(folder);
}

bool VykPathUtils::IsFolderEmpty(const char* path)
{
    VykFolderIterator it;
    if (!it.Open(path))
        return true;
    // A successful Open already stands on the first entry, so its name is read before the first
    // call to Next.
    do {
        const VykString name = it.GetName();
        if (name != "." && name != "..")
            return false;
    } while (it.Next());
    return true;
}

int VykCountWideTokens(const char16_t* text, const char16_t* separators)
{
    if (!text)
        return 0;
    int count = 0;
    bool inToken = false;
    // A token is counted where it begins, so runs of separators and those at either end add
    // nothing: "a,,b" with "," has 2 tokens.
    for (const char16_t* p = text; *p; ++p) {
        const bool separator = VykIsWideCharInSet(*p, separators);
        if (!separator && !inToken)
            ++count;
        inToken = !separator;
    }
    return count;
}

bool VykGetWideToken(char16_t* out, int index, const char16_t* text, const char16_t* separators)
{
    if (!out)
        return false;
    // out is cleared before text is read, so the two must not share a buffer.
    out[0] = u'\0';
    if (!text || index < 0 || index >= VykCountWideTokens(text, separators))
        return false;
    // Numbers the tokens from 0 by the same rule as VykCountWideTokens. In "a,,bc" index 1 is
    // reached at 'b', the first character of the token, and copying starts there.
    int current = -1;
    bool inToken = false;
    for (const char16_t* p = text; *p; ++p) {
        const bool separator = VykIsWideCharInSet(*p, separators);
        if (!separator && !inToken)
            ++current;
        inToken = !separator;
        if (current < index || !inToken)
            continue;
        // Token found: copy it, cut to the caller's buffer.
        int n = 0;
        while (p[n] && !VykIsWideCharInSet(p[n], separators) && n < kVykWideTokenSize - 1) {
            out[n] = p[n];
            ++n;
        }
        out[n] = u'\0';
        return false;
    }
    return false;
}

bool VykIsWideCharInSet(char16_t ch, const char16_t* set)
{
    if (!set)
        return false;
    for (const char16_t* p = set; *p; ++p) {
        if (*p == ch)
            return true;
    }
    return false;
}

// size counts characters, not bytes, and includes the NUL; a null source gives an empty path.
void VykWidePathClean(char16_t* path, size_t size, const char16_t* source)
{
    if (!path || size == 0)
        return;
    if (!source) {
        path[0] = u'\0';
        return;
    }
    const size_t length = vyk_path_utils_detail::TextLength(source);
    // Into a scratch block: path and source may be the same buffer.
    const size_t bytes = VykMultiplyChecked(length + 3, sizeof(char16_t));
    VykAutoFree<char16_t> scratch(static_cast<char16_t*>(VykMalloc(bytes)));
    size_t n = vyk_path_utils_detail::CleanInto(source, length, false, scratch.Get());
    // Leaves room for the NUL: with size 4, "/a/b/c" is cut to "/a/".
    if (n > size - 1)
        n = size - 1;
    std::memcpy(path, scratch.Get(), n * sizeof(char16_t));
    path[n] = u'\0';
}
