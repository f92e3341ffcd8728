// A folder held open by its descriptor, and the entries below it reached by
// name relative to it, never through a symbolic link: writers that must stay
// inside a folder (archive extraction, embedded media) make their folders and
// files this way, so a link planted below the folder is refused, not followed.
// Failures leave the system's error number for VykPlatformLastError.
#pragma once

#include <string>

class VykPlatformFolderHandle
{
public:
    enum class EntryKind { Missing, File, Folder, Link, Other };

    VykPlatformFolderHandle() = default;
    ~VykPlatformFolderHandle();
    VykPlatformFolderHandle(VykPlatformFolderHandle&& other) noexcept;
    VykPlatformFolderHandle& operator=(VykPlatformFolderHandle&& other) noexcept;
    VykPlatformFolderHandle(const VykPlatformFolderHandle&) = delete;
    VykPlatformFolderHandle& operator=(const VykPlatformFolderHandle&) = delete;

    // Opens the folder at path; links in path itself are followed (the caller
    // named it). False when it is no folder.
    bool Open(const char* path);
    // Opens the folder name inside parent without following a link, making it
    // (0755 before the umask) when missing and create is set; *created (when
    // given) tells whether it was made. False, with the error kVykErrorLink
    // for a symbolic link, kVykErrorNotADirectory for another entry, or the
    // system's error; this handle is then closed.
    bool OpenChild(const VykPlatformFolderHandle& parent, const char* name, bool create, bool* created = nullptr);
    // Holds the folder other holds, through a descriptor of its own.
    bool Duplicate(const VykPlatformFolderHandle& other);
    bool IsOpen() const { return mDescriptor >= 0; }
    void Close();

    // What the entry name inside the folder is; a link is never followed.
    EntryKind GetKind(const char* name) const;

    // Creates a new file inside the folder, for writing only, named stem and a
    // number that makes the name new (never an existing entry, never through a
    // link; 0644 before the umask). The descriptor (closed with
    // VykPlatformCloseDescriptor), or -1; name receives the name made.
    int CreateNewFile(const char* stem, std::string& name) const;
    // Moves the entry from over the entry to, both inside the folder: a file
    // of that name is replaced, a link of that name is replaced itself.
    bool RenameEntry(const char* from, const char* to) const;
    // Removes a file (or link) / an empty folder inside the folder.
    bool RemoveFile(const char* name) const;
    bool RemoveFolder(const char* name) const;

private:
    int mDescriptor = -1;
};

// Makes a new folder that only its owner may enter (0700), named prefix and
// characters nobody can guess, inside parent ($TMPDIR, else /tmp, when parent
// is empty or null). Its path in a VykMalloc block the caller frees with
// VykFree, or null when it cannot be made.
char* VykPlatformMakePrivateFolder(const char* parent, const char* prefix);
