// The paths of the motion-file readers' and writers' options: the shared
// "Motion_Base" groups and each format's group below "<side>|AdvOptGrp|FileFormat",
// and the results a read or write leaves there. Part of the public list of
// option paths, vyksdk/io/VykOptionPaths.h, whose header says what the comments give.
#pragma once

// ---- Import

// The time of the first frame read; a read puts the file's own start here.
// Acts on: BVH, HTR, TRC, AMC, C3D, AOA/MCD. Set by: TRC, AMC, C3D, AOA/MCD.
inline constexpr const char* kVykImportMotionStart = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionStart";
// The number of frames read, 0 for all; a read puts the file's own count here.
// Acts on: BVH, HTR, TRC, AMC, C3D, AOA/MCD. Set by: BVH, HTR, TRC, AMC, C3D, AOA/MCD.
inline constexpr const char* kVykImportMotionFrameCount = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount";
// The frame rate of a motion file that gives none; a read notes the file's own rate here.
// Acts on: BVH, HTR, TRC, AMC, C3D, AOA/MCD. Set by: BVH, HTR, TRC, AMC, C3D, AOA/MCD.
inline constexpr const char* kVykImportMotionFrameRate = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate";
// Splits marker names at their first ':' into an actor prefix. Acts on: TRC, C3D, AOA/MCD.
inline constexpr const char* kVykImportMotionActorPrefix = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionActorPrefix";
// Gives markers that share a name distinct names. Acts on: TRC, C3D, AOA/MCD.
inline constexpr const char* kVykImportMotionRenameDuplicates =
    "Import|AdvOptGrp|FileFormat|Motion_Base|MotionRenameDuplicateNames";
// Takes a marker position of exactly zero as occluded. Acts on: TRC, C3D, AOA/MCD.
inline constexpr const char* kVykImportMotionExactZeroAsOccluded =
    "Import|AdvOptGrp|FileFormat|Motion_Base|MotionExactZeroAsOccluded";
// Holds an occluded marker at its last valid position. Acts on: TRC, C3D, AOA/MCD.
inline constexpr const char* kVykImportMotionCarryOccluded =
    "Import|AdvOptGrp|FileFormat|Motion_Base|MotionSetOccludedToLastValidPos";
// Names the marker set an optical segment rather than a reference. Acts on: TRC, C3D, AOA/MCD.
inline constexpr const char* kVykImportMotionOpticalSegments =
    "Import|AdvOptGrp|FileFormat|Motion_Base|MotionAsOpticalSegments";
// The skeleton an ASF read keeps for the AMC read that follows is the
// plug-ins' to destroy; off leaves it to its owner. Acts on: ASF/AMC. Set by: ASF/AMC.
inline constexpr const char* kVykImportMotionAsfSceneOwned =
    "Import|AdvOptGrp|FileFormat|Motion_Base|MotionASFSceneOwned";
// Creates a reference node above a BVH skeleton. Acts on: BVH.
inline constexpr const char* kVykImportBvhReferenceNode =
    "Import|AdvOptGrp|FileFormat|Biovision_BVH|MotionCreateReferenceNode";
// Creates a reference node above an HTR skeleton. Acts on: HTR.
inline constexpr const char* kVykImportHtrReferenceNode =
    "Import|AdvOptGrp|FileFormat|MotionAnalysis_HTR|MotionCreateReferenceNode";
// Puts the HTR base translations into the joints' offsets. Acts on: HTR.
inline constexpr const char* kVykImportHtrBaseTInOffset =
    "Import|AdvOptGrp|FileFormat|MotionAnalysis_HTR|MotionBaseTInOffset";
// Puts the HTR base rotations into the joints' pre-rotations. Acts on: HTR.
inline constexpr const char* kVykImportHtrBaseRInPrerotation =
    "Import|AdvOptGrp|FileFormat|MotionAnalysis_HTR|MotionBaseRInPrerotation";
// Creates a reference node above an ASF skeleton. Acts on: ASF.
inline constexpr const char* kVykImportAsfReferenceNode =
    "Import|AdvOptGrp|FileFormat|Acclaim_ASF|MotionCreateReferenceNode";
// Keeps the ASF's dummy bones as nodes; off collapses them. Acts on: ASF.
inline constexpr const char* kVykImportAsfDummyNodes = "Import|AdvOptGrp|FileFormat|Acclaim_ASF|MotionDummyNodes";
// Reads the ASF joints' rotation limits. Acts on: ASF.
inline constexpr const char* kVykImportAsfLimits = "Import|AdvOptGrp|FileFormat|Acclaim_ASF|MotionLimits";
// Puts the ASF base translations into the joints' offsets. Acts on: ASF.
inline constexpr const char* kVykImportAsfBaseTInOffset = "Import|AdvOptGrp|FileFormat|Acclaim_ASF|MotionBaseTInOffset";
// Puts the ASF base rotations into the joints' pre-rotations. Acts on: ASF.
inline constexpr const char* kVykImportAsfBaseRInPrerotation =
    "Import|AdvOptGrp|FileFormat|Acclaim_ASF|MotionBaseRInPrerotation";
// Creates a reference node above the skeleton an AMC file moves. Acts on: AMC.
inline constexpr const char* kVykImportAmcReferenceNode =
    "Import|AdvOptGrp|FileFormat|Acclaim_AMC|MotionCreateReferenceNode";
// Dummy bones of the skeleton an AMC file moves; the AMC read leaves them as they are. Acts on: none.
inline constexpr const char* kVykImportAmcDummyNodes = "Import|AdvOptGrp|FileFormat|Acclaim_AMC|MotionDummyNodes";
// Reads the joints' rotation limits of the skeleton an AMC file moves. Acts on: AMC.
inline constexpr const char* kVykImportAmcLimits = "Import|AdvOptGrp|FileFormat|Acclaim_AMC|MotionLimits";
// Puts the base translations into the joints' offsets (AMC reads). Acts on: AMC.
inline constexpr const char* kVykImportAmcBaseTInOffset = "Import|AdvOptGrp|FileFormat|Acclaim_AMC|MotionBaseTInOffset";
// Puts the base rotations into the joints' pre-rotations (AMC reads). Acts on: AMC.
inline constexpr const char* kVykImportAmcBaseRInPrerotation =
    "Import|AdvOptGrp|FileFormat|Acclaim_AMC|MotionBaseRInPrerotation";

// ---- Export

// The first frame written to a motion file when a frame count is set.
// Acts on: BVH, HTR, TRC, AMC, C3D, AOA/MCD.
inline constexpr const char* kVykExportMotionStart = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionStart";
// The number of frames written to a motion file; 0 writes the active take's span.
// Acts on: BVH, HTR, TRC, AMC, C3D, AOA/MCD.
inline constexpr const char* kVykExportMotionFrameCount = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount";
// The frame rate of a written motion file. Acts on: BVH, HTR, TRC, AMC, C3D, AOA/MCD.
inline constexpr const char* kVykExportMotionFrameRate = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate";
// Takes positions relative to the node above the skeleton or marker set (its
// reference node); off, relative to the scene's root. Acts on: BVH, HTR, TRC, ASF/AMC, C3D, AOA/MCD.
inline constexpr const char* kVykExportMotionFromGlobalPosition =
    "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFromGlobalPosition";
// Writes occluded marker positions as valid data. Acts on: TRC, C3D, AOA/MCD.
inline constexpr const char* kVykExportMotionGapsAsValidData =
    "Export|AdvOptGrp|FileFormat|Motion_Base|MotionGapsAsValidData";
// Writes C3D positions as floating-point numbers. Acts on: C3D.
inline constexpr const char* kVykExportMotionC3dRealFormat = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionC3DRealFormat";
// The skeleton an ASF write keeps for the AMC write that follows is the
// plug-ins' to destroy; off leaves it to its owner. Acts on: ASF/AMC. Set by: ASF/AMC.
inline constexpr const char* kVykExportMotionAsfSceneOwned =
    "Export|AdvOptGrp|FileFormat|Motion_Base|MotionASFSceneOwned";
// Writes BVH translation channels. Acts on: BVH.
inline constexpr const char* kVykExportBvhTranslation = "Export|AdvOptGrp|FileFormat|Biovision_BVH|MotionTranslation";
// Gives the written ASF joints translation degrees of freedom. Acts on: ASF.
inline constexpr const char* kVykExportAsfTranslation = "Export|AdvOptGrp|FileFormat|Acclaim_ASF|MotionTranslation";
// Writes the nodes' default translations and rotations as the ASF base position. Acts on: ASF.
inline constexpr const char* kVykExportAsfWriteDefaultAsBaseTR =
    "Export|AdvOptGrp|FileFormat|Acclaim_ASF|MotionWriteDefaultAsBaseTR";
// Writes the AMC header's frame rate line. Acts on: AMC.
inline constexpr const char* kVykExportAmcFrameRateUsed = "Export|AdvOptGrp|FileFormat|Acclaim_AMC|MotionFrameRateUsed";
// Writes the AMC header's frame range line. Acts on: AMC.
inline constexpr const char* kVykExportAmcFrameRange = "Export|AdvOptGrp|FileFormat|Acclaim_AMC|MotionFrameRange";
