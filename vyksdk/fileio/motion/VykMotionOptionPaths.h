// The option paths the motion-file readers and writers share.
#pragma once

// Gives code on both sides of the settings the same keys, so that a value stored under a path is
// found again by whoever looks it up. A marker header, for example, stores its start and frame
// count here for the later read.
inline constexpr const char* kVykMotionImportStart = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionStart";
inline constexpr const char* kVykMotionImportFrameCount = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount";
inline constexpr const char* kVykMotionImportFrameRate = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate";
inline constexpr const char* kVykMotionExportStart = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionStart";
inline constexpr const char* kVykMotionExportFrameCount = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount";
inline constexpr const char* kVykMotionExportFrameRate = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate";
inline constexpr const char* kVykMotionExportFromGlobal =
    "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFromGlobalPosition";

// The BVH reader takes this as true when the settings have no value for it.
inline constexpr const char* kVykBvhCreateReferenceNode =
    "Import|AdvOptGrp|FileFormat|Biovision_BVH|MotionCreateReferenceNode";
inline constexpr const char* kVykBvhTranslation = "Export|AdvOptGrp|FileFormat|Biovision_BVH|MotionTranslation";
