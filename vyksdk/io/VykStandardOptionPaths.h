// The paths of the options of the standard groups, which the readers and
// writers of several formats read: what to include, the file caches, the
// key reducer's precisions. Part of the public list of option paths,
// vyksdk/io/VykOptionPaths.h, whose header says what the comments give.
#pragma once

// ---- Import: every format

// Reads animation. Acts on: VYK (5, 6, 7), COLLADA, 3DS, BVH, ASF/AMC, HTR, TRC, C3D, AOA/MCD, Alembic.
inline constexpr const char* kVykImportAnimation = "Import|IncludeGrp|Animation";
// Reads deformers (skins and blend shapes). Acts on: VYK (5, 6, 7), COLLADA.
inline constexpr const char* kVykImportDeformations = "Import|IncludeGrp|Animation|Deformation";
// Reads skins. Acts on: VYK (5, 6, 7), COLLADA.
inline constexpr const char* kVykImportSkins = "Import|IncludeGrp|Animation|Deformation|Skins";
// Reads cameras. Acts on: VYK (5, 6, 7), COLLADA, 3DS.
inline constexpr const char* kVykImportCameras = "Import|IncludeGrp|CameraGrp|Camera";
// Reads lights. Acts on: VYK (5, 6, 7), COLLADA, 3DS.
inline constexpr const char* kVykImportLights = "Import|IncludeGrp|LightGrp|Light";
// Reads audio. Acts on: VYK 7.
inline constexpr const char* kVykImportAudio = "Import|IncludeGrp|Audio";
// The folder into which the VYK readers extract embedded media. Acts on: VYK (5, 6, 7).
inline constexpr const char* kVykImportExtractFolder = "Import|IncludeGrp|EmbedTexture|ExtractFolder";
// The units factor VykScene::CompensateParentScale takes from these settings
// when a program calls it; no import applies it. Acts on: none.
inline constexpr const char* kVykImportUnitsScale = "Import|AdvOptGrp|UnitsGrp|UnitsScale";
// The rate (frames per second) at which VykScene::CompensateParentScale
// resamples scaling curves when a program calls it; no import applies it. Acts on: none.
inline constexpr const char* kVykImportCurveFilterSamplingRate =
    "Import|IncludeGrp|Animation|SamplingPanel|CurveFilterSamplingRate";
// The file cache of the VYK readers, in kilobytes. Acts on: VYK (5, 6, 7).
inline constexpr const char* kVykImportCacheSize = "Import|AdvOptGrp|Cache|CacheSize";

// ---- Export: every format

// Writes animation. Acts on: VYK (5, 6, 7), COLLADA, 3DS.
inline constexpr const char* kVykExportAnimation = "Export|IncludeGrp|Animation";
// Writes deformers (skins and blend shapes). Acts on: VYK (5, 6, 7), COLLADA.
inline constexpr const char* kVykExportDeformations = "Export|IncludeGrp|Animation|Deformation";
// Writes skins. Acts on: VYK (5, 6, 7), COLLADA.
inline constexpr const char* kVykExportSkins = "Export|IncludeGrp|Animation|Deformation|Skins";
// Writes cameras. Acts on: VYK (5, 6, 7), COLLADA, 3DS.
inline constexpr const char* kVykExportCameras = "Export|IncludeGrp|CameraGrp|Camera";
// Writes lights. Acts on: VYK (5, 6, 7), COLLADA, 3DS.
inline constexpr const char* kVykExportLights = "Export|IncludeGrp|LightGrp|Light";
// Writes audio. Acts on: VYK 7.
inline constexpr const char* kVykExportAudio = "Export|IncludeGrp|Audio";
// Writes the bind poses. Acts on: VYK (5, 6, 7).
inline constexpr const char* kVykExportBindPose = "Export|IncludeGrp|BindPose";
// Embeds the media files in the written file. Acts on: VYK (5, 6, 7).
inline constexpr const char* kVykExportEmbedMedia = "Export|IncludeGrp|EmbedTextureGrp|EmbedTexture";
// The file cache of the VYK writers, in kilobytes. Acts on: VYK (5, 6, 7).
inline constexpr const char* kVykExportCacheSize = "Export|AdvOptGrp|Cache|CacheSize";
// Translation precision of the constant-key reducer. Acts on: none.
inline constexpr const char* kVykExportKeyReducerTranslationPrecision =
    "Export|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|CurveFilterCstKeyRedTPrec";
// Rotation precision of the constant-key reducer. Acts on: none.
inline constexpr const char* kVykExportKeyReducerRotationPrecision =
    "Export|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|CurveFilterCstKeyRedRPrec";
// Scaling precision of the constant-key reducer. Acts on: none.
inline constexpr const char* kVykExportKeyReducerScalingPrecision =
    "Export|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|CurveFilterCstKeyRedSPrec";
// Precision of the constant-key reducer for other channels. Acts on: none.
inline constexpr const char* kVykExportKeyReducerOtherPrecision =
    "Export|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|CurveFilterCstKeyRedOPrec";
