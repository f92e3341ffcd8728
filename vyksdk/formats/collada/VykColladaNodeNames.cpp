#include "vyksdk/formats/collada/VykColladaNodeNames.h"

void VykColladaNodeNames::Add(const char* name, VykNode* node, bool copy)
{
    mRecorded.push_back({name, node, copy});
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
        Named& named = mIndex[std::move(recorded.name)];
        if (recorded.copy && named.inScene)
            continue;
        named.node = recorded.node;
        named.inScene = named.inScene || !recorded.copy;
    }
    mRecorded.clear();
}
