// The node records of a VYK read: the "Model" body and the "NodeAttribute"
// records, the class chosen by subtype, the fields of each kind (markers,
// skeletons, cameras, switchers, stereo cameras), then the property block.
#pragma once
#include <cstdint>

class VykCamera;
class VykFieldIO;
class VykMarker;
class VykNativeReader7Impl;
class VykNode;
class VykObject;

class VykNodeRecordReader
{
public:
    explicit VykNodeRecordReader(VykNativeReader7Impl& records) : mRecords(records) {}

    // The body, with the record's block entered. asMade: the node was just
    // made for the record (not cloned from a reference), its pivots and
    // limits as a new node's.
    bool ReadModel(VykNode* node, bool asMade);
    // The model's "Shading" letter as a shading mode (0 when absent or unknown).
    static int32_t ReadShadingField(VykFieldIO& io);
    // The attribute of a "NodeAttribute" record, or null.
    VykObject* ReadNodeAttribute(const char* subtype, const char* shortName, int64_t id, VykObject* referenceSource);
    bool ReadCamera(VykCamera* camera);
    bool ReadMarker(VykMarker* marker);

private:
    VykNativeReader7Impl& mRecords;
};
