#include "vyksdk/foundation/VykFolderIterator.h"

#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/platform/VykPlatformDirectory.h"

#include <algorithm>
#include <cstring>
#include <new>

struct VykFolderSearch {
    VykPlatformFolderListing* listing = nullptr;
    VykPlatformFolderEntry entry;
    char extension[1024] = {};
    // The name pattern of the search (VykMalloc block); null when closed.
    char* pattern = nullptr;
    bool valid = false;
};

namespace vyk_folder_iterator_detail {

// '*' matches any run of characters, '?' any one; everything else itself.
// Backtracks only to the last '*', so hostile patterns stay quadratic at worst.
bool MatchesPattern(const char* name, const char* pattern)
{
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern && (*pattern == '?' || *pattern == *name)) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

// Reads entries until one matches the search's pattern.
bool Advance(VykFolderSearch& search)
{
    while (VykPlatformReadFolder(search.listing, search.entry)) {
        if (MatchesPattern(search.entry.name, search.pattern))
            return true;
    }
    return false;
}

} // namespace vyk_folder_iterator_detail

VykFolderIterator::VykFolderIterator()
{
    void* block = VykMalloc(sizeof(VykFolderSearch));
    mSearch = new (block) VykFolderSearch();
}

VykFolderIterator::~VykFolderIterator()
{
    Close();
    mSearch->~VykFolderSearch();
    VykFree(mSearch);
}

bool VykFolderIterator::Open(const char* path)
{
    Close();
    // An empty name names no folder; with the pattern added it would be the root.
    if (!path || !*path)
        return false;
    VykString text(path);
    if (text.Find('*') < 0)
        text += "/*.*";
    const VykString clean = VykPathUtils::CleanSearchPath(text);
    if (clean.IsEmpty())
        return false;

    // Folder and name pattern: "dir/*.so" -> "dir" and "*.so"; "/x*" -> "/" and "x*".
    const int last = clean.ReverseFind('/');
    VykString folder = last < 0 ? VykString() : clean.Left(last == 0 ? 1 : last);
    const char* pattern = clean.Buffer() + last + 1;
    // Every name matches "*.*", those without a dot too.
    if (std::strcmp(pattern, "*.*") == 0)
        pattern = "*";

    mSearch->listing = VykPlatformOpenFolder(folder);
    if (!mSearch->listing)
        return false;
    mSearch->pattern = VykStrDup(pattern);
    mSearch->valid = vyk_folder_iterator_detail::Advance(*mSearch);
    if (!mSearch->valid)
        Close();
    return mSearch->valid;
}

bool VykFolderIterator::Next()
{
    if (!mSearch->listing)
        return false;
    // A failed step leaves the current entry as it was.
    const VykPlatformFolderEntry previous = mSearch->entry;
    if (vyk_folder_iterator_detail::Advance(*mSearch))
        return true;
    mSearch->entry = previous;
    return false;
}

bool VykFolderIterator::IsFolder() const
{
    return mSearch->valid && mSearch->entry.isFolder;
}

VykString VykFolderIterator::GetName() const
{
    return mSearch->valid ? VykString(mSearch->entry.name) : VykString();
}

const char* VykFolderIterator::GetExtension()
{
    char* out = mSearch->extension;
    out[0] = '\0';
    if (!mSearch->valid)
        return out;
    const char* dot = std::strrchr(mSearch->entry.name, '.');
    if (!dot)
        return out;
    const size_t length = std::min(std::strlen(dot + 1), sizeof(mSearch->extension) - 1);
    std::memcpy(out, dot + 1, length);
    out[length] = '\0';
    return out;
}

bool VykFolderIterator::IsValid() const
{
    return mSearch->valid;
}

void VykFolderIterator::Close()
{
    VykPlatformCloseFolder(mSearch->listing);
    mSearch->listing = nullptr;
    VykFree(mSearch->pattern);
    mSearch->pattern = nullptr;
    mSearch->valid = false;
}
