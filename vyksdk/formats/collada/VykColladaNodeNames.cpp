/*
 * Collects names in one shared buffer and builds the hash index from them only on look-up. Add
 * just appends; Find and FindAll first fold in what is pending, so additions and look-ups may
 * alternate.
 */
#include "vyksdk/formats/collada/VykColladaNodeNames.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

void VykColladaNodeNames::Add(const char* name, VykNode* node, bool copy)
{
    const size_t length = std::strlen(name);
    // The offset is taken before the append; unlike a pointer, it stays valid when the buffer
    // grows.
    mRecorded.push_back({mNames.size(), length, node, copy});
    mNames.append(name, length);
}

VykNode* VykColladaNodeNames::Find(const char* name)
{
    if (!mRecorded.empty())
        IndexRecorded();
    const auto found = mIndex.find(name);
    return found == mIndex.end() ? nullptr : found->second.node;
}

std::vector<VykNode*> VykColladaNodeNames::FindAll(const char* name, size_t limit)
{
    if (!mRecorded.empty())
        IndexRecorded();
    const auto found = mIndex.find(name);
    if (found == mIndex.end() || limit == 0)
        return {};
    const std::vector<VykNode*>& others = found->second.others;
    std::vector<VykNode*> nodes{found->second.first};
    // limit is not 0 here, so limit - 1 cannot wrap; the first node already fills one place.
    const size_t taken = std::min(others.size(), limit - 1);
    nodes.insert(nodes.end(), others.begin(), others.begin() + static_cast<std::ptrdiff_t>(taken));
    return nodes;
}

void VykColladaNodeNames::IndexRecorded()
{
    mIndex.reserve(mIndex.size() + mRecorded.size());
    for (Recorded& recorded : mRecorded) {
        Named& named = mIndex[mNames.substr(recorded.offset, recorded.length)];
        if (!named.first)
            named.first = recorded.node;
        else
            named.others.push_back(recorded.node);
        // After copy A, scene node B and copy C, Find gives B and FindAll all three; a later scene
        // node would replace B.
        if (recorded.copy && named.inScene)
            continue;
        named.node = recorded.node;
        named.inScene = named.inScene || !recorded.copy;
    }
    mRecorded.clear();
    mNames.clear();
}
