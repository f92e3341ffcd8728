// The deformer records of a VYK write: skins, clusters with their four
// matrices, vertex-cache deformers, blend shapes, blend-shape channels,
// deformers of other classes with their properties, and geometry weighted
// maps with their relation table.
#pragma once
#include <cstdint>

class VykBlendShapeChannel;
class VykCluster;
class VykDocument;
class VykNativeWriter7Impl;
class VykObject;
class VykSkin;

class VykDeformerRecordWriter
{
public:
    explicit VykDeformerRecordWriter(VykNativeWriter7Impl& records) : mRecords(records) {}

    // The records of every savable deformer of the document; true.
    bool WriteDeformers(VykDocument* document);
    bool WriteGeometryWeightedMaps(VykDocument* document);
    // One record each (the older layout writes its deformers in its own order).
    void WriteSkin(VykSkin* skin);
    void WriteCluster(VykCluster* cluster);
    // Header, block with "Version" and the properties of a deformer record,
    // left open for its body.
    void BeginDeformerRecord(VykObject* object, int32_t version);

private:
    void WriteBlendShapeChannel(VykBlendShapeChannel* channel);

    VykNativeWriter7Impl& mRecords;
};
