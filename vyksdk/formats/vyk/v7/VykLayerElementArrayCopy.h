// Plain copies of typed layer-element arrays for the shape records and the
// shape fix-up: int32 arrays (element type 10) and four-double vectors
// (type 15). Each records its outcome in the array's status.
#pragma once
#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykVector4.h"

#include <cstdint>

class VykLayerElementArray;

// The output is emptied first; it stays empty (status 1) for another element
// type or a count the array cannot give. Elements whose fetch fails keep the
// value the resize gave them (0 for ints).
bool VykLayerElementArrayToIntArray(VykLayerElementArray& array, VykArray<int32_t>& out);
bool VykLayerElementArrayToVector4Array(VykLayerElementArray& array, VykArray<VykVector4>& out);
