// The deformer records of a VYK read: skins, clusters, blend-shape channels
// and geometry weighted maps, and the clusters older geometry records keep as
// "Link" fields.
#pragma once
#include <cstdint>
#include <functional>

class VykAffineMatrix;
class VykBlendShapeChannel;
class VykCluster;
class VykFieldIO;
class VykGeometry;
class VykGeometryBase;
class VykGeometryWeightedMap;
class VykManager;
class VykNativeReader7Impl;
class VykSkin;

class VykDeformerRecordReader
{
public:
    explicit VykDeformerRecordReader(VykNativeReader7Impl& records) : mRecords(records) {}

    // Bodies read after the record's "Version" and properties.
    bool ReadDeformerSkin(VykSkin* skin, int32_t version);
    bool ReadDeformerCluster(VykCluster* cluster);
    bool ReadBlendShapeChannel(VykBlendShapeChannel* channel);
    bool ReadGeometryWeightedMap(VykGeometryWeightedMap* map);
    // The cluster fields both forms share; the record form multiplies the
    // transforms by the link transform, the "Link" form (plainValues) reads
    // plain values.
    void ReadClusterBody(VykCluster* cluster, bool plainValues);
    // The "Link" fields of the open geometry record, as clusters of its skin.
    void ReadGeometryLinks(VykGeometryBase* geometry);

private:
    bool ReadLink(VykCluster* cluster);
    // 16 doubles of the field (missing ones 0); false without the field.
    bool ReadMatrixField(const char* field, VykAffineMatrix& matrix);

    VykNativeReader7Impl& mRecords;
};

// Reads each "Link" field of the open geometry record into a new cluster
// with readLink (the field entered); the clusters join the geometry's first
// skin, made for the first link when it has none. A cluster no skin takes
// is destroyed.
void VykReadGeometryLinkFields(VykFieldIO& io, VykManager* manager, VykGeometry* geometry,
                               const std::function<void(VykCluster*)>& readLink);
