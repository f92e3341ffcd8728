// The process-wide table of registered data types with its case-insensitive
// name index, and the texture-channel data-type table. VykManager's data-type
// operations (RegisterDataTypes, RegisterDataType, FindDataTypeByName,
// GetDataTypeCount, GetDataType, UnregisterDataTypes) are defined with it.
#pragma once

#include "vyksdk/kernel/VykDataType.h"

// Texture channels, in the order of the layers' texture slots (channel 14 of
// a layer is the first).
inline constexpr int kVykTextureChannelCount = 17;

// The data type of a texture channel (0 "Diffuse" ... 16 "VectorDisplacement").
// The entry keeps its address for the life of the process, so layer elements
// may hold the pointer; it designates the registered data type while a manager
// lives and is invalid otherwise. Null for a channel outside 0..16.
const VykDataType* VykGetTextureChannelDataType(int channel);
