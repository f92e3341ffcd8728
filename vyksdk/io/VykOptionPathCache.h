// The ids that option paths named on one option tree, so that a path the
// readers and writers ask for on every run is walked once. An entry holds
// while no page of the tree's chain (the page searched and every page it
// reads) has had a definition added, removed or changed since: ids are kept,
// missing paths too, and any such change starts the cache over.
#pragma once

#include "vyksdk/kernel/VykPropertyHandle.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class VykPropertyPage;

class VykOptionPathCache
{
public:
    // The handle path names below root (a root handle of page): the cached
    // id when the page's chain is as it was when the id was found, else
    // walk(root, path), kept for the next look-up.
    VykPropertyHandle Find(const VykPropertyHandle& root, const VykPropertyPage* page, const char* path,
                           VykPropertyHandle (*walk)(VykPropertyHandle, const char*));

private:
    // More distinct paths than this are looked up uncached (a caller asking
    // for ever new missing names does not grow the cache without end).
    static constexpr size_t kMaxPaths = 4096;

    struct StampedPage
    {
        const VykPropertyPage* page;
        uint64_t definitionStamp;
    };
    struct Hash
    {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };

    // Whether the chain from page up is the one the ids were found on.
    bool Holds(const VykPropertyPage* page) const;
    void Restart(const VykPropertyPage* page);

    std::mutex mMutex;
    std::vector<StampedPage> mChain;
    std::unordered_map<std::string, int32_t, Hash, std::equal_to<>> mIds;
};
