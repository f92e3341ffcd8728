// The layer records of a VYK write: one element record per layer element
// (numbered by kind and, for UVs, by channel) and the "Layer" records that
// name them. Elements a filter leaves out get no record and no "Layer" entry.
#pragma once
#include <utility>
#include <vector>

class VykLayerContainer;
class VykLayerElement;
class VykLayerElementUserData;
class VykNativeWriter7Impl;
class VykNode;

class VykLayerRecordWriter
{
public:
    // The typed index of each element written for one record, numbered per
    // kind (UV channels are kinds of their own).
    struct IndexSet
    {
        std::vector<std::pair<const VykLayerElement*, int>> entries;
        std::vector<int> next;
        // -1 for an element without record.
        int Find(const VykLayerElement* element) const;
        int Add(const VykLayerElement* element, int kindKey);
        bool HasKind(int kindKey) const;
    };

    explicit VykLayerRecordWriter(VykNativeWriter7Impl& records) : mRecords(records) {}

    // The element records; meshKinds adds every kind besides materials.
    void WriteLayerElements(VykLayerContainer* container, IndexSet& set, bool meshKinds);
    void WriteLayers(VykLayerContainer* container, const IndexSet& set);

private:
    void BeginElementRecord(const char* field, int typedIndex, int version, const VykLayerElement& element);
    void WriteUserDataBody(VykLayerElementUserData& element);

    // ---- The older layout (VykLayerRecordWriter6.cpp)
    // The node material and texture elements refer to: the node being
    // written, else the geometry's first.
    VykNode* LayerNode6(VykLayerContainer* container) const;
    // The smoothing records: "Version" 101 with bools (a by-polygon element
    // converted to by-edge in a copy) for the older targets, else 102 with
    // ints.
    void WriteSmoothing6(VykLayerContainer* container, IndexSet& set);
    // The texture element records of channels 14 to 30.
    void WriteLayerTextures6(VykLayerContainer* container, IndexSet& set);

    VykNativeWriter7Impl& mRecords;
};

// The texts of an element's mapping and reference modes.
const char* VykLayerMappingText(int mode);
const char* VykLayerReferenceText(int mode);
