// The option paths the motion-file readers and writers share, under the
// names they use; every path and its meaning is in the public list.
#pragma once

#include "vyksdk/formats/motion/VykMotionFileOptionPaths.h"

inline constexpr const char* kVykMotionImportStart = kVykImportMotionStart;
inline constexpr const char* kVykMotionImportFrameCount = kVykImportMotionFrameCount;
inline constexpr const char* kVykMotionImportFrameRate = kVykImportMotionFrameRate;
inline constexpr const char* kVykMotionExportStart = kVykExportMotionStart;
inline constexpr const char* kVykMotionExportFrameCount = kVykExportMotionFrameCount;
inline constexpr const char* kVykMotionExportFrameRate = kVykExportMotionFrameRate;
inline constexpr const char* kVykMotionExportFromGlobal = kVykExportMotionFromGlobalPosition;

inline constexpr const char* kVykBvhCreateReferenceNode = kVykImportBvhReferenceNode;
inline constexpr const char* kVykBvhTranslation = kVykExportBvhTranslation;
