// Folders made for a while (an extracted archive, embedded media with nowhere
// else to go): each is new, private (0700) and named so that nobody can guess
// it, and goes with everything in it, links removed and never followed, when
// the list that made it is destroyed or asked to remove it.
#pragma once

#include "vyksdk/foundation/VykString.h"

#include <mutex>
#include <string>
#include <vector>

class VykTemporaryFolders
{
public:
    VykTemporaryFolders() = default;
    // Removes every folder still kept.
    ~VykTemporaryFolders();
    VykTemporaryFolders(const VykTemporaryFolders&) = delete;
    VykTemporaryFolders& operator=(const VykTemporaryFolders&) = delete;

    // Makes and keeps a new folder named prefix and six random characters in
    // the temporary folder (VykPathUtils::GetTempFolder). Its path without a
    // trailing separator; empty when it cannot be made.
    VykString Make(const char* prefix);
    // Removes a folder this list made, now; false for one it does not keep.
    bool Remove(const char* folder);
    // Removes every folder kept.
    void RemoveAll();
    int GetCount() const;
    // The folder kept by this list that holds path (a file or folder below
    // it, "/" separated); empty when none does.
    std::string FolderHolding(const char* path) const;

private:
    mutable std::mutex mLock;
    std::vector<std::string> mFolders;
};
