// The option paths the motion-file readers and writers share; those a user
// sets come from the public list.
#pragma once

#include "vyksdk/io/VykOptionPaths.h"

inline constexpr const char* kVykMotionImportStart = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionStart";
inline constexpr const char* kVykMotionImportFrameCount = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount";
inline constexpr const char* kVykMotionImportFrameRate = kVykImportMotionFrameRate;
inline constexpr const char* kVykMotionExportStart = kVykExportMotionStart;
inline constexpr const char* kVykMotionExportFrameCount = kVykExportMotionFrameCount;
inline constexpr const char* kVykMotionExportFrameRate = kVykExportMotionFrameRate;
inline constexpr const char* kVykMotionExportFromGlobal =
    "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFromGlobalPosition";

inline constexpr const char* kVykBvhCreateReferenceNode = kVykImportBvhReferenceNode;
inline constexpr const char* kVykBvhTranslation = kVykExportBvhTranslation;
