/*
 * Serves option paths from a map of ids, checked against the chain of pages they were found on.
 * Find compares the chain first, restarts when it differs, and calls walk only for a path not in
 * the map. One mutex guards both the chain and the map.
 */
#include "vyksdk/io/VykOptionPathCache.h"

#include "vyksdk/kernel/VykPropertyPage.h"

bool VykOptionPathCache::Holds(const VykPropertyPage* page) const
{
    for (const StampedPage& held : mChain) {
        // A chain that now ends early makes page null here, which fails the first test before page
        // is read.
        if (held.page != page || held.definitionStamp != page->GetDefinitionStamp())
            return false;
        page = page->GetInstancedFrom();
    }
    return !page;
}

void VykOptionPathCache::Restart(const VykPropertyPage* page)
{
    mIds.clear();
    mChain.clear();
    for (; page; page = page->GetInstancedFrom())
        mChain.push_back({page, page->GetDefinitionStamp()});
}

VykPropertyHandle VykOptionPathCache::Find(const VykPropertyHandle& root, const VykPropertyPage* page,
                                           const char* path, VykPropertyHandle (*walk)(VykPropertyHandle, const char*))
{
    const std::string_view key(path);
    std::lock_guard<std::mutex> lock(mMutex);
    if (!Holds(page))
        Restart(page);
    if (const auto found = mIds.find(key); found != mIds.end())
        return found->second < 0 ? VykPropertyHandle() : VykPropertyHandle(root.GetPage(), found->second);
    // walk runs with mMutex held, so it must not call Find on this cache.
    const VykPropertyHandle handle = walk(root, path);
    if (mIds.size() < kMaxPaths)
        mIds.emplace(key, handle.IsValid() ? handle.GetId() : -1);
    return handle;
}
