/*
 * Copies, fills and frees take records, whose layer entries are separately allocated and owned
 * through an array of pointers. Both copy operations end in CopyLayersFrom, which clears the old
 * layers and rebuilds them through AddLayer, so two records do not share a layer entry. The
 * string-array helper frees its elements in the same way.
 */
#include "vyksdk/scene/document/VykTakeInfo.h"

#include <new>

VykTakeInfo::VykTakeInfo(const VykTakeInfo& other)
    : name(other.name),
      importName(other.importName),
      description(other.description),
      select(other.select),
      localTimeSpan(other.localTimeSpan),
      referenceTimeSpan(other.referenceTimeSpan),
      importOffset(other.importOffset),
      importOffsetType(other.importOffsetType)
{
    CopyLayersFrom(other);
}

VykTakeInfo& VykTakeInfo::operator=(const VykTakeInfo& other)
{
    // CopyLayersFrom clears this record's layers before it reads the other's, so self-assignment
    // would lose them.
    if (&other == this)
        return *this;
    name = other.name;
    importName = other.importName;
    description = other.description;
    select = other.select;
    localTimeSpan = other.localTimeSpan;
    referenceTimeSpan = other.referenceTimeSpan;
    importOffset = other.importOffset;
    importOffsetType = other.importOffsetType;
    CopyLayersFrom(other);
    return *this;
}

VykTakeInfo::~VykTakeInfo()
{
    ClearLayers();
}

int VykTakeInfo::AddLayer(const char* layerName, int32_t layerId)
{
    void* block = VykMalloc(sizeof(VykTakeLayerInfo));
    VykTakeLayerInfo* layer = new (block) VykTakeLayerInfo{VykString(layerName ? layerName : ""), layerId};
    try {
        // Until Add succeeds nothing else holds the new record, so the handler has to destroy and
        // free it.
        return layers.Add(layer);
    } catch (...) {
        layer->~VykTakeLayerInfo();
        VykFree(layer);
        throw;
    }
}

const VykTakeLayerInfo* VykTakeInfo::GetLayer(int index) const
{
    if (index < 0 || index >= layers.GetCount())
        return nullptr;
    return layers[index];
}

void VykTakeInfo::ClearLayers()
{
    for (VykTakeLayerInfo* layer : layers) {
        if (!layer)
            continue;
        layer->~VykTakeLayerInfo();
        VykFree(layer);
    }
    layers.Clear();
    currentLayer = -1;
}

void VykTakeInfo::CopyLayersFrom(const VykTakeInfo& other)
{
    ClearLayers();
    for (const VykTakeLayerInfo* layer : other.layers) {
        if (layer)
            AddLayer(layer->name, layer->id);
    }
    // Has to come last: ClearLayers set it to -1, and AddLayer does not touch it.
    currentLayer = other.currentLayer;
}

void VykDeleteStringArray(VykArray<VykString*>& strings)
{
    for (VykString* text : strings) {
        if (!text)
            continue;
        text->~VykString();
        VykFree(text);
    }
    strings.Clear();
}
