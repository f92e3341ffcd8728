// Inside the platform layer only: finds the folder and the name of the file a
// write replaces, resolving every symbolic link on the way as the system's own
// open would, including its protected-links rule.
#pragma once

#include <string>
#include <sys/stat.h>

// The folder (an O_PATH descriptor the caller closes) and the name in it,
// with what the walk saw there (not followed when a link).
struct VykPlatformWriteTarget
{
    enum class Found { Unknown, Missing, Present };
    int folder = -1;
    std::string name;
    Found found = Found::Unknown;
    struct stat status = {};
};

// Resolves path one component at a time, the folder pinned by a descriptor,
// so that no later change of a name on the way moves the target. A link in a
// sticky folder that everyone may write is followed only when the caller or
// the folder's owner owns it. A missing last component (also at the end of a
// link) names a new file. 0 on success (out filled); otherwise the system's
// error number: EACCES for a refused link, ELOOP past 40 links, EISDIR for a
// path that names a folder, ENOENT or ENOTDIR for a broken folder part.
int VykPlatformResolveWriteTarget(const char* path, VykPlatformWriteTarget& out);
