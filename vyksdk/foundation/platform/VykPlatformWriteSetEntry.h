// Inside the platform layer only: what a write set keeps of each file it
// opened, shared by its opening, its streams and its commit.
#pragma once

#include "vyksdk/foundation/platform/VykPlatformWriteSet.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vyk_write_set_detail {

// A folder targets sit in, held open so that renaming the path on the way
// changes nothing; shared by the files of one folder.
struct Folder
{
    int fd = -1;
    // The folder part of the path the caller named (".", when none).
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    ~Folder();
};

enum class Kind
{
    // Not a regular file (a device, a FIFO): written where it is.
    InPlace,
    // Written to a temporary beside the target, renamed over it at commit.
    Replace,
    // The folder takes no new file (or the target is mounted on its own):
    // written to a private temporary, copied over the target at commit.
    CopyOver,
};

// What the commit did to one target, so that it can be undone.
enum class Swap
{
    None,
    // The temporary and the target traded names: the old file is under the
    // temporary's name.
    Exchanged,
    // The old file was linked aside under oldName, then replaced.
    LinkedAside,
    // There was no old file; the new one took its name.
    Created,
    // Replaced for good (the last step of a commit, which nothing undoes).
    Replaced,
    // Copied over; the old bytes are in aside.
    CopiedOver,
};

struct Entry
{
    // The path as the caller named it, for messages.
    std::string named;
    Kind kind = Kind::Replace;
    std::shared_ptr<Folder> folder;
    // The target's name in its folder.
    std::string name;
    // The descriptor written to; -1 once closed.
    int fd = -1;
    // The temporary's hidden name in the folder; empty while it has none.
    std::string temporary;
    // True once the temporary's data is on the disk.
    bool synced = false;
    // CopyOver: the target, open for writing (and reading, when allowed).
    int targetFd = -1;
    FILE* stream = nullptr; // null once the stream is closed
    // The stream outlived the set's commit or abandon: its close closes fd.
    bool detached = false;

    // Whether the target was there when the commit checked it.
    bool exists = false;
    Swap swap = Swap::None;
    std::string oldName;
    int aside = -1;
};

// Keeps what a stream's callbacks need, alive as long as the stream is.
struct Cookie
{
    std::shared_ptr<VykPlatformWriteSet::Shared> shared;
    std::shared_ptr<Entry> entry;
    int fd = -1;
    FILE* stream = nullptr;
};

// Undoes nothing and removes every temporary file and descriptor of entries
// whose stream is closed (the others close theirs when their stream closes).
void Discard(VykPlatformWriteSet::Shared& shared, const std::vector<std::shared_ptr<Entry>>& entries);

// Writes the temporary's pending data to the disk and gives an unnamed
// temporary its hidden name; 0 or the system's error number.
int SettleTemporary(Entry& entry);

} // namespace vyk_write_set_detail

struct VykPlatformWriteSet::Shared
{
    mutable std::mutex mutex;
    int error = 0;
    std::string failedPath;
    int openError = 0;
    std::string openFailedPath;
    std::vector<std::shared_ptr<vyk_write_set_detail::Entry>> entries;
    std::vector<std::weak_ptr<vyk_write_set_detail::Folder>> folders;
    // Folders removed by the next successful commit.
    std::vector<std::string> removals;
    // Closed temporaries still held open (unnamed ones need it until they
    // are named; every one holds its lock).
    size_t held = 0;

    void Fail(const std::string& path, int code)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (error != 0)
            return;
        error = code != 0 ? code : EIO;
        failedPath = path;
    }
};
