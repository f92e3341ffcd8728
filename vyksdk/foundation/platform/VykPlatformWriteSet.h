// Files written as one unit, so that a failed or cancelled write never loses
// data. While a set is current on a thread, every file that thread opens for
// writing from the start ("w" modes of VykPlatformOpenFile) is checked on each
// write, flush and close, and a regular file (or a new one) is written to a
// temporary file in its folder (unnamed where the system allows, so that a
// killed process leaves nothing) that replaces it only when the set commits.
// A symbolic link is followed (the file it names is replaced, the link kept),
// except another user's link in a sticky folder everyone may write, which is
// refused as the system's own open refuses it. A file whose folder takes no
// new file (read-only folder), or that is mounted on its own, is written to a
// private temporary and copied over at commit; anything that is not a regular
// file (a device, a FIFO) is written in place.
#pragma once

#include <cstdio>
#include <memory>

class VykPlatformWriteSet
{
public:
    VykPlatformWriteSet();
    // Abandons whatever is still pending.
    ~VykPlatformWriteSet();
    VykPlatformWriteSet(const VykPlatformWriteSet&) = delete;
    VykPlatformWriteSet& operator=(const VykPlatformWriteSet&) = delete;

    // Makes a set current on the calling thread while alive (null: none);
    // the previous one is current again afterwards.
    class Scope
    {
    public:
        explicit Scope(VykPlatformWriteSet* set);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        VykPlatformWriteSet* mPrevious;
    };

    // The set current on the calling thread, or null.
    static VykPlatformWriteSet* Current();

    // Opens path for writing (mode "w", "wb", "w+b", ...) as described above;
    // null (errno set) when the file cannot be created.
    FILE* Open(const char* path, const char* mode);

    // Flushes the set's streams that are still open; then, when no write,
    // flush or close has failed, checks every target, puts each new file (its
    // data synced to the disk) in its target's place and syncs the folders.
    // Every old file is kept until the last new one is in place, and put back
    // when one fails. True on success; on failure every temporary file is
    // removed and the targets keep their bytes. The set is empty afterwards.
    // Temporaries of the same targets that killed writers left are removed
    // by a successful commit; a folder is looked through once per process,
    // so those left there later wait for the next process.
    bool Commit();
    // Removes every temporary file; the targets keep their bytes.
    void Abandon();

    // Removes the folder at path (with its content, links not followed) once
    // a commit has put the set's files in place, for a folder that belongs to
    // the file being replaced; a set abandoned, or whose commit fails, keeps it.
    void RemoveFolderAtCommit(const char* path);

    // True when a write, flush, close or replacement has failed.
    bool HasFailed() const;
    // The system's error number of the first failure, 0 when none.
    int GetError() const;
    // The path (as the caller named it) of the first failure; empty when none.
    const char* GetFailedPath() const;
    // The error number and path of the last open that failed, whether or not
    // the writer went on without the file (0 and empty when none).
    int GetOpenError() const;
    const char* GetOpenFailedPath() const;
    // True when the set has opened at least one file.
    bool HasFiles() const;

    struct Shared;

private:
    std::shared_ptr<Shared> mShared;
};

// The descriptor under a stream a write set opened; -1 for any other stream.
int VykPlatformWriteSetDescriptor(FILE* stream);
// Records a failed write that bypassed a write set's stream (a positioned
// write on its descriptor); nothing for any other stream.
void VykPlatformWriteSetStreamFailed(FILE* stream, int error);
