/*
 * Keeps a mutex-guarded list of the folders it had the platform layer make, and deletes a tree
 * only after taking its path off that list. The lock covers just the list and not the disk work,
 * so a slow deletion holds up no other call.
 */
#include "vyksdk/foundation/VykTemporaryFolders.h"

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/platform/VykPlatformDirectory.h"
#include "vyksdk/foundation/platform/VykPlatformFolderHandle.h"

#include <algorithm>

VykTemporaryFolders::~VykTemporaryFolders()
{
    RemoveAll();
}

VykString VykTemporaryFolders::Make(const char* prefix)
{
    char* made = VykPlatformMakePrivateFolder(VykPathUtils::GetTempFolder().Buffer(), prefix);
    if (!made)
        return VykString();
    const VykString folder(made);
    VykFree(made);
    const std::lock_guard<std::mutex> guard(mLock);
    mFolders.emplace_back(folder.Buffer());
    return folder;
}

bool VykTemporaryFolders::Remove(const char* folder)
{
    {
        const std::lock_guard<std::mutex> guard(mLock);
        const auto found = std::find(mFolders.begin(), mFolders.end(), std::string(folder ? folder : ""));
        if (found == mFolders.end())
            return false;
        // Erased before the deletion, so of two threads removing the same folder only one finds it
        // and deletes the tree.
        mFolders.erase(found);
    }
    VykPlatformRemoveTree(folder);
    return true;
}

void VykTemporaryFolders::RemoveAll()
{
    std::vector<std::string> folders;
    {
        const std::lock_guard<std::mutex> guard(mLock);
        // Takes the whole list in one step; a folder added by another thread during the deletions
        // lands in the emptied list and stays kept.
        folders.swap(mFolders);
    }
    for (const std::string& folder : folders)
        VykPlatformRemoveTree(folder.c_str());
}

int VykTemporaryFolders::GetCount() const
{
    const std::lock_guard<std::mutex> guard(mLock);
    return static_cast<int>(mFolders.size());
}

std::string VykTemporaryFolders::FolderHolding(const char* path) const
{
    const std::string text = path ? path : "";
    const std::lock_guard<std::mutex> guard(mLock);
    for (const std::string& folder : mFolders) {
        // The separator test keeps /tmp/ab/x from matching a kept /tmp/a; the length test refuses
        // the folder itself, with or without a trailing slash.
        if (text.size() > folder.size() + 1 && text.compare(0, folder.size(), folder) == 0 &&
            text[folder.size()] == '/')
            return folder;
    }
    return std::string();
}
