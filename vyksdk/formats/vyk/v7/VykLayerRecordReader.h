// The layer elements and layers of a VYK read: the element records of each
// kind in a geometry or shape record, and its "Layer" records that set them
// into layers.
#pragma once
#include <cstdint>
#include <vector>

class VykLayer;
class VykLayerContainer;
class VykLayerElement;
class VykLayerElementArraysBase;
class VykNativeReader7Impl;

class VykLayerRecordReader
{
public:
    explicit VykLayerRecordReader(VykNativeReader7Impl& records) : mRecords(records) {}

    // The elements and layers of the open record into the owner; true.
    bool ReadLayers(VykLayerContainer* owner);

private:
    // The count a mapping asks of the owner; -1 for an owner that is no geometry.
    int ExpectedElementCount(VykLayerContainer* owner, int mapping) const;
    void ReportLayerCount(const char* word);
    int ReadIndexArray(const char* field, VykLayerElementArraysBase& element, VykLayerContainer* owner,
                       const char* countWord, const char* valueWord);
    bool CheckElementCount(VykLayerElementArraysBase& element, VykLayerContainer* owner, int count, const char* word);
    int ReadElementHead(VykLayerElement& element, int nameFromVersion, bool keepReference);
    void ReadVectorElements(VykLayerContainer* owner, int type, std::vector<VykLayerElement*>& list);
    void ReadLayerElementsOfKind(VykLayerContainer* owner, int type, std::vector<VykLayerElement*>& list);
    VykLayerElement* ReadUserDataElement(VykLayerContainer* owner, int32_t record);
    void SetLayerEntry(VykLayerContainer* owner, VykLayer* layer, const char* type, int typed,
                       const std::vector<std::vector<VykLayerElement*>>& lists);
    // The VYK 6 layout's texture element records of one channel (14..30),
    // appended to list.
    void ReadLayerTextures6(VykLayerContainer* owner, int channel, std::vector<VykLayerElement*>& list);
    // Where the texture lists of ReadLayers start: after the UV channels.
    static constexpr int kTextureListBase6 = 31 - 14;

    VykNativeReader7Impl& mRecords;
};

// The mapping and reference modes of their texts (exact comparison; 0 for
// any other text).
int VykMappingModeFromText(const char* text);
int VykReferenceModeFromText(const char* text);

// The blend mode of a texture element's "BlendMode" text (exact; 5 for
// "Translucent" and any other unknown text).
int VykBlendModeFromName(const char* name);
