// The byte forms in which geometry, layers and layer elements write
// themselves to a swap stream and read themselves back: raw bytes,
// little-endian int32 values, length-prefixed texts and counted arrays. A
// swap file may be damaged, so every count is checked and arrays and texts
// grow only as their bytes arrive.
#pragma once

#include "vyksdk/foundation/VykString.h"

#include <cstddef>
#include <cstdint>

class VykIOStream;
class VykLayerElementArray;

// False when the stream takes or gives fewer bytes, or size is past INT32_MAX.
bool VykSwapWrite(VykIOStream* stream, const void* data, size_t size);
bool VykSwapRead(VykIOStream* stream, void* data, size_t size);

bool VykSwapWriteInt32(VykIOStream* stream, int32_t value);
bool VykSwapReadInt32(VykIOStream* stream, int32_t& value);
// An int32 that must lie in 0..limit.
bool VykSwapReadCount(VykIOStream* stream, int32_t& value, int32_t limit);

// The length, then the bytes.
bool VykSwapWriteText(VykIOStream* stream, const char* text);
// A text of at most limit bytes.
bool VykSwapReadText(VykIOStream* stream, VykString& text, int32_t limit);

// The count, then the elements' bytes (the array's stride each).
bool VykSwapWriteArray(VykIOStream* stream, VykLayerElementArray& array);
bool VykSwapReadArray(VykIOStream* stream, VykLayerElementArray& array);
