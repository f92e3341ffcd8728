// Lists the entries of a folder, optionally filtered by a name pattern.
#pragma once

#include "vyksdk/foundation/VykString.h"

struct VykFolderSearch;

// Walk a folder as: if (it.Open(path)) do { use the current entry } while (it.Next());
// "." and ".." are among the entries.
class VykFolderIterator
{
public:
    VykFolderIterator();
    ~VykFolderIterator();
    VykFolderIterator(const VykFolderIterator&) = delete;
    VykFolderIterator& operator=(const VykFolderIterator&) = delete;

    // Starts listing path: a folder, or a folder followed by a name pattern
    // ("plugins/*.so") when path holds a '*'. In a pattern '*' matches any run
    // of characters and '?' any one; "*.*" matches every name. The path is
    // normalised first. Returns whether a first entry was found; it is then
    // the current entry; false for a null or empty path. A search still open
    // is closed first.
    bool Open(const char* path);
    // Moves to the next matching entry; false when there is none (the current
    // entry then stays).
    bool Next();
    // True when the current entry is a folder (a symbolic link never is).
    bool IsFolder() const;
    VykString GetName() const;
    // The current entry's text after its last '.' (empty when it has none),
    // valid until the next call on this iterator.
    const char* GetExtension();
    bool IsValid() const;
    void Close();

private:
    VykFolderSearch* mSearch;
};
