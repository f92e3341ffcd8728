#include "vyksdk/formats/collada/VykColladaNodeNames.h"

#include <cstring>

void VykColladaNodeNames::Add(const char* name, VykNode* node, bool copy)
{
    const size_t length = std::strlen(name);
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

void VykColladaNodeNames::IndexRecorded()
{
    mIndex.reserve(mIndex.size() + mRecorded.size());
    for (Recorded& recorded : mRecorded) {
        Named& named = mIndex[mNames.substr(recorded.offset, recorded.length)];
        if (recorded.copy && named.inScene)
            continue;
        named.node = recorded.node;
        named.inScene = named.inScene || !recorded.copy;
    }
    mRecorded.clear();
    mNames.clear();
}
