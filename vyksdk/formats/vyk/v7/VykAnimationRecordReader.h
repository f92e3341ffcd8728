// The animation records of a VYK read: stacks, layers, curve nodes, curves,
// audio layers and audio clips.
#pragma once
#include <cstdint>

class VykDocument;
class VykNativeReader7Impl;
class VykObject;

class VykAnimationRecordReader
{
public:
    explicit VykAnimationRecordReader(VykNativeReader7Impl& records) : mRecords(records) {}

    // The object of the record, registered in the container; false for a
    // record of another kind.
    bool ReadAnimationRecord(VykDocument* container, const char* recordName, int64_t id, const char* name,
                             VykObject* referenceSource);

private:
    VykNativeReader7Impl& mRecords;
};
