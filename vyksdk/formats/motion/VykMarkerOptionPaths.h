// The option paths of the marker readers and writers (TRC, AOA, MCD, C3D),
// under the names they use; every path and its meaning is in the public list.
#pragma once

#include "vyksdk/formats/motion/VykMotionFileOptionPaths.h"

inline constexpr const char* kVykMarkerActorPrefix = kVykImportMotionActorPrefix;
inline constexpr const char* kVykMarkerRenameDuplicates = kVykImportMotionRenameDuplicates;
inline constexpr const char* kVykMarkerExactZero = kVykImportMotionExactZeroAsOccluded;
inline constexpr const char* kVykMarkerCarryOccluded = kVykImportMotionCarryOccluded;
inline constexpr const char* kVykMarkerOpticalSegments = kVykImportMotionOpticalSegments;
inline constexpr const char* kVykMarkerGapsAsValid = kVykExportMotionGapsAsValidData;
inline constexpr const char* kVykMarkerC3dRealFormat = kVykExportMotionC3dRealFormat;
