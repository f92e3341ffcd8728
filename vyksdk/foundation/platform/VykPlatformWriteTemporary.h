// Inside the platform layer only: the hidden temporary files a write set
// writes beside their targets. Where the system allows it a temporary has no
// name until the set commits, so that a process killed while writing leaves
// nothing; a named one is locked while its writer lives, so that a later
// commit of the same target removes what killed writers left and never a
// file that another process is still writing.
#pragma once

#include <compare>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

// Creates a temporary in folder (a descriptor) for the file named target
// there, with the permissions (and, when allowed, the owner) of old, or those
// of a new file when old is null, and locks it. named receives its hidden
// name, or stays empty when it has none yet. The descriptor (read and write),
// -1 (errno set) on failure.
int VykCreateWriteTemporary(int folder, const std::string& target, const struct stat* old, std::string& named);

// Gives the unnamed temporary fd a fresh hidden name of target's in folder;
// 0 or the system's error number.
int VykNameWriteTemporary(int fd, int folder, const std::string& target, std::string& named);

// Links the file target in folder under a fresh hidden name of its own (to
// keep it while another file takes its name); 0 or the system's error number.
int VykLinkWriteAside(int folder, const std::string& target, std::string& named);

// A folder as a write set opened it: the path the caller named it by, with
// its device and inode (a later folder may reuse the inode).
struct VykWriteFolderKey
{
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    auto operator<=>(const VykWriteFolderKey&) const = default;
};

// Removes from a folder the temporaries of the given targets that no living
// process holds (left by a killed writer): only regular files of the caller's.
// The folder is listed once per process: its first commit removes those of
// its own targets and remembers the others' for their first commit, so that
// a later commit lists nothing. listing is the folder opened for reading; it
// is closed.
void VykRemoveStaleWriteTemporaries(int listing, const VykWriteFolderKey& folder,
                                    const std::vector<std::string>& targets);
