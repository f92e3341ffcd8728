// The record of one take (one animation stack) of a file: its names, its
// description, its time spans, its import offset and its layers. Readers fill
// one per take, the importer hands them on, documents keep those of their
// animation stacks and writers write them.
#pragma once

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/foundation/VykTimeSpan.h"

#include <cstddef>
#include <cstdint>

// One layer of a take. The name comes first so that a list of layer records
// can be freed as a list of strings (VykDeleteStringArray).
struct VykTakeLayerInfo {
    VykString name;
    int32_t id = 0;
};

class VykTakeInfo
{
public:
    static void* operator new(size_t size) { return VykMalloc(size); }
    static void operator delete(void* block) { VykFree(block); }

    VykTakeInfo() = default;
    // Copies every member; the layer records are copied one by one.
    VykTakeInfo(const VykTakeInfo& other);
    VykTakeInfo& operator=(const VykTakeInfo& other);
    virtual ~VykTakeInfo();

    // Appends a layer record; returns its index.
    int AddLayer(const char* layerName, int32_t layerId);
    int GetLayerCount() const { return layers.GetCount(); }
    // Null out of range.
    const VykTakeLayerInfo* GetLayer(int index) const;
    // Frees every layer record; currentLayer becomes -1.
    void ClearLayers();

    VykString name;
    VykString importName;
    VykString description;
    bool select = true;
    VykTimeSpan localTimeSpan;
    VykTimeSpan referenceTimeSpan;
    VykTime importOffset;
    int32_t importOffsetType = 1;
    // Owned records, in order.
    VykArray<VykTakeLayerInfo*> layers;
    // Index of the current layer; -1 for none.
    int32_t currentLayer = -1;

private:
    void CopyLayersFrom(const VykTakeInfo& other);
};

// Destroys and frees every non-null element (allocated with VykMalloc), then
// releases the block; the array is empty afterwards.
void VykDeleteStringArray(VykArray<VykString*>& strings);
