// The option paths of the marker readers and writers (TRC, AOA, MCD, C3D).
#pragma once

inline constexpr const char* kVykMarkerActorPrefix = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionActorPrefix";
inline constexpr const char* kVykMarkerRenameDuplicates =
    "Import|AdvOptGrp|FileFormat|Motion_Base|MotionRenameDuplicateNames";
inline constexpr const char* kVykMarkerExactZero = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionExactZeroAsOccluded";
inline constexpr const char* kVykMarkerCarryOccluded =
    "Import|AdvOptGrp|FileFormat|Motion_Base|MotionSetOccludedToLastValidPos";
inline constexpr const char* kVykMarkerOpticalSegments =
    "Import|AdvOptGrp|FileFormat|Motion_Base|MotionAsOpticalSegments";
inline constexpr const char* kVykMarkerGapsAsValid = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionGapsAsValidData";
inline constexpr const char* kVykMarkerC3dRealFormat = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionC3DRealFormat";
