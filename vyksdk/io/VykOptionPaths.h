// The paths of the options a caller sets on a VykIOSettings tree before an
// import or export, and of the results a VYK read leaves in it, e.g.
//   settings->SetBool(kVykExportObjTriangulate, false);
// Every option of the tree, with its type and default, is listed in
// docs/options.md; the comment above each constant is its meaning there.
#pragma once

// ---- Import: every format

// Reads animation.
inline constexpr const char* kVykImportAnimation = "Import|IncludeGrp|Animation";
// Reads deformers (skins and blend shapes).
inline constexpr const char* kVykImportDeformations = "Import|IncludeGrp|Animation|Deformation";
// Reads skins.
inline constexpr const char* kVykImportSkins = "Import|IncludeGrp|Animation|Deformation|Skins";
// Reads cameras.
inline constexpr const char* kVykImportCameras = "Import|IncludeGrp|CameraGrp|Camera";
// Reads lights.
inline constexpr const char* kVykImportLights = "Import|IncludeGrp|LightGrp|Light";
// Reads audio.
inline constexpr const char* kVykImportAudio = "Import|IncludeGrp|Audio";
// The folder into which the VYK readers extract embedded media.
inline constexpr const char* kVykImportExtractFolder = "Import|IncludeGrp|EmbedTexture|ExtractFolder";
// Factor by which the scene's units are scaled after an import.
inline constexpr const char* kVykImportUnitsScale = "Import|AdvOptGrp|UnitsGrp|UnitsScale";
// The rate (frames per second) at which the curve filters of an import resample.
inline constexpr const char* kVykImportCurveFilterSamplingRate =
    "Import|IncludeGrp|Animation|SamplingPanel|CurveFilterSamplingRate";
// The file cache of the VYK readers, in kilobytes.
inline constexpr const char* kVykImportCacheSize = "Import|AdvOptGrp|Cache|CacheSize";

// ---- Import: VYK files

// The password of an encrypted VYK file.
inline constexpr const char* kVykImportVykPassword = "Import|AdvOptGrp|FileFormat|Vyk|Password";
// The take to import; after the options are read, the file's current take.
inline constexpr const char* kVykImportVykCurrentTakeName = "Import|AdvOptGrp|FileFormat|Vyk|Current_Take_Name";
// Reads models (nodes and their attributes).
inline constexpr const char* kVykImportVykModel = "Import|AdvOptGrp|FileFormat|Vyk|Model";
// Reads textures.
inline constexpr const char* kVykImportVykTexture = "Import|AdvOptGrp|FileFormat|Vyk|Texture";
// Reads materials.
inline constexpr const char* kVykImportVykMaterial = "Import|AdvOptGrp|FileFormat|Vyk|Material";
// Reads skin links (clusters).
inline constexpr const char* kVykImportVykLink = "Import|AdvOptGrp|FileFormat|Vyk|Link";
// Reads blend shapes.
inline constexpr const char* kVykImportVykShape = "Import|AdvOptGrp|FileFormat|Vyk|Shape";
// Reads light gobos.
inline constexpr const char* kVykImportVykGobo = "Import|AdvOptGrp|FileFormat|Vyk|Gobo";
// Reads animation stacks, layers and curves.
inline constexpr const char* kVykImportVykAnimation = "Import|AdvOptGrp|FileFormat|Vyk|Animation";
// Reads characters and poses (5.x files).
inline constexpr const char* kVykImportVykCharacter = "Import|AdvOptGrp|FileFormat|Vyk|Character";
// Reads the global settings (axes, units, time).
inline constexpr const char* kVykImportVykGlobalSettings = "Import|AdvOptGrp|FileFormat|Vyk|Global_Settings";
// Reads pivots.
inline constexpr const char* kVykImportVykPivot = "Import|AdvOptGrp|FileFormat|Vyk|Pivot";
// Reads constraints.
inline constexpr const char* kVykImportVykConstraint = "Import|AdvOptGrp|FileFormat|Vyk|Constraint";
// Merges animation layers and time warps while reading (5.x and 6.x files).
inline constexpr const char* kVykImportVykMergeLayerAndTimewarp =
    "Import|AdvOptGrp|FileFormat|Vyk|Merge_Layer_and_Timewarp";
// Extracts embedded media files while reading.
inline constexpr const char* kVykImportVykExtractEmbeddedData = "Import|AdvOptGrp|FileFormat|Vyk|ExtractEmbeddedData";
// Skips the strict check of the read scene.
inline constexpr const char* kVykImportVykRelaxedCheck = "Import|AdvOptGrp|FileFormat|Vyk|RelaxedVykCheck";
// Keeps the source objects of producer cameras (6.x and 7.x files).
inline constexpr const char* kVykImportVykKeepProducerCameras =
    "Import|AdvOptGrp|FileFormat|Vyk|KeepProducerCamSrcObj";
// Result: the file is protected by a password.
inline constexpr const char* kVykImportVykPasswordEnabled = "Import|AdvOptGrp|FileFormat|Vyk|Password_Enable";
// Result: the file holds a template model.
inline constexpr const char* kVykImportVykTemplate = "Import|AdvOptGrp|FileFormat|Vyk|Template";
// Result: the number of models in the file.
inline constexpr const char* kVykImportVykModelCount = "Import|AdvOptGrp|FileFormat|Vyk|Model_Count";

// ---- Import: other formats

// Puts the read OBJ scene below a reference node.
inline constexpr const char* kVykImportObjReferenceNode = "Import|AdvOptGrp|FileFormat|Obj|ReferenceNode";
// Welds the DXF vertices that share a position.
inline constexpr const char* kVykImportDxfWeldVertices = "Import|AdvOptGrp|Dxf|WeldVertices";
// How DXF entities become nodes: by layer, by entity or by block.
inline constexpr const char* kVykImportDxfObjectDerivation = "Import|AdvOptGrp|Dxf|ObjectDerivation";
// Puts the read DXF scene below a reference node.
inline constexpr const char* kVykImportDxfReferenceNode = "Import|AdvOptGrp|Dxf|ReferenceNode";
// Puts the read 3DS scene below a reference node.
inline constexpr const char* kVykImport3dsReferenceNode = "Import|AdvOptGrp|FileFormat|Ketra_3ds|ReferenceNode";
// Reads the 3DS keyframer animation.
inline constexpr const char* kVykImport3dsAnimation = "Import|AdvOptGrp|FileFormat|Ketra_3ds|Animation";
// Reads the 3DS smoothing groups.
inline constexpr const char* kVykImport3dsSmoothGroups = "Import|AdvOptGrp|FileFormat|Ketra_3ds|Smoothgroup";
// The frame rate of a motion file that gives none; a read notes the file's own rate here.
inline constexpr const char* kVykImportMotionFrameRate = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate";
// Creates a reference node above a BVH skeleton.
inline constexpr const char* kVykImportBvhReferenceNode =
    "Import|AdvOptGrp|FileFormat|Biovision_BVH|MotionCreateReferenceNode";

// ---- Export: every format

// Writes animation.
inline constexpr const char* kVykExportAnimation = "Export|IncludeGrp|Animation";
// Writes deformers (skins and blend shapes).
inline constexpr const char* kVykExportDeformations = "Export|IncludeGrp|Animation|Deformation";
// Writes skins.
inline constexpr const char* kVykExportSkins = "Export|IncludeGrp|Animation|Deformation|Skins";
// Writes cameras.
inline constexpr const char* kVykExportCameras = "Export|IncludeGrp|CameraGrp|Camera";
// Writes lights.
inline constexpr const char* kVykExportLights = "Export|IncludeGrp|LightGrp|Light";
// Writes audio.
inline constexpr const char* kVykExportAudio = "Export|IncludeGrp|Audio";
// Writes the bind poses.
inline constexpr const char* kVykExportBindPose = "Export|IncludeGrp|BindPose";
// Embeds the media files in the written file.
inline constexpr const char* kVykExportEmbedMedia = "Export|IncludeGrp|EmbedTextureGrp|EmbedTexture";

// The file cache of the VYK writers, in kilobytes.
inline constexpr const char* kVykExportCacheSize = "Export|AdvOptGrp|Cache|CacheSize";
// Translation precision of the constant-key reducer.
inline constexpr const char* kVykExportKeyReducerTranslationPrecision =
    "Export|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|CurveFilterCstKeyRedTPrec";
// Rotation precision of the constant-key reducer.
inline constexpr const char* kVykExportKeyReducerRotationPrecision =
    "Export|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|CurveFilterCstKeyRedRPrec";
// Scaling precision of the constant-key reducer.
inline constexpr const char* kVykExportKeyReducerScalingPrecision =
    "Export|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|CurveFilterCstKeyRedSPrec";
// Precision of the constant-key reducer for other channels.
inline constexpr const char* kVykExportKeyReducerOtherPrecision =
    "Export|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|CurveFilterCstKeyRedOPrec";

// ---- Export: VYK files

// Writes a binary or an ASCII file.
inline constexpr const char* kVykExportVykAscii = "Export|AdvOptGrp|Vyk|AsciiVyk";
// The version of the written file.
inline constexpr const char* kVykExportVykFileVersion = "Export|AdvOptGrp|Vyk|ExportFileVersion";

// Embeds the media files in the written file.
inline constexpr const char* kVykExportVykEmbedded = "Export|AdvOptGrp|Vyk|EMBEDDED";
// Encrypts the written file with the password.
inline constexpr const char* kVykExportVykPasswordEnabled = "Export|AdvOptGrp|Vyk|Password_Enable";
// The password of an encrypted file.
inline constexpr const char* kVykExportVykPassword = "Export|AdvOptGrp|Vyk|Password";
// Compresses large arrays (7.x files).
inline constexpr const char* kVykExportVykCompressArrays = "Export|AdvOptGrp|Vyk|Compress_Arrays";
// The zlib level of compressed arrays, 0 to 9 (7.x files).
inline constexpr const char* kVykExportVykCompressLevel = "Export|AdvOptGrp|Vyk|Compress_Level";
// Arrays of at least this many bytes are compressed (7.x files).
inline constexpr const char* kVykExportVykCompressMinSize = "Export|AdvOptGrp|Vyk|Compress_Minsize";
// Writes the objects that written objects are instanced from in other
// documents into the file (7.x files).
inline constexpr const char* kVykExportVykCollapseExternals = "Export|AdvOptGrp|Vyk|COLLAPSE EXTERNALS";
// Property names left out of embedding (6.x and 7.x files).
inline constexpr const char* kVykExportVykSkippedProperties = "Export|AdvOptGrp|Vyk|Embedded_Skipped_Properties";
// Writes models (nodes and their attributes).
inline constexpr const char* kVykExportVykModel = "Export|AdvOptGrp|Vyk|Model";
// Writes textures.
inline constexpr const char* kVykExportVykTexture = "Export|AdvOptGrp|Vyk|Texture";
// Writes materials.
inline constexpr const char* kVykExportVykMaterial = "Export|AdvOptGrp|Vyk|Material";
// Writes blend shapes.
inline constexpr const char* kVykExportVykShape = "Export|AdvOptGrp|Vyk|Shape";
// Writes light gobos.
inline constexpr const char* kVykExportVykGobo = "Export|AdvOptGrp|Vyk|Gobo";
// Writes audio clips and layers.
inline constexpr const char* kVykExportVykAudio = "Export|AdvOptGrp|Vyk|Audio";
// Writes animation stacks, layers and curves.
inline constexpr const char* kVykExportVykAnimation = "Export|AdvOptGrp|Vyk|Animation";
// Writes characters and poses.
inline constexpr const char* kVykExportVykCharacter = "Export|AdvOptGrp|Vyk|Character";
// Writes the global settings (axes, units, time).
inline constexpr const char* kVykExportVykGlobalSettings = "Export|AdvOptGrp|Vyk|Global_Settings";
// Writes pivots.
inline constexpr const char* kVykExportVykPivot = "Export|AdvOptGrp|Vyk|Pivot";
// Writes constraints (6.x and 7.x files).
inline constexpr const char* kVykExportVykConstraint = "Export|AdvOptGrp|Vyk|Constraint";
// Writes the scene as a template (5.x and 6.x files).
inline constexpr const char* kVykExportVykTemplate = "Export|AdvOptGrp|Vyk|Template";

// ---- Export: other formats

// Writes OBJ faces as triangles.
inline constexpr const char* kVykExportObjTriangulate = "Export|AdvOptGrp|FileFormat|Obj|Triangulate";
// Bakes blend shapes and skins into the written OBJ meshes.
inline constexpr const char* kVykExportObjDeformation = "Export|AdvOptGrp|FileFormat|Obj|Deformation";
// Writes DXF faces as triangles.
inline constexpr const char* kVykExportDxfTriangulate = "Export|AdvOptGrp|Dxf|Triangulate";
// Bakes blend shapes and skins into the written DXF meshes.
inline constexpr const char* kVykExportDxfDeformation = "Export|AdvOptGrp|Dxf|Deformation";
// Writes COLLADA polygons as triangles.
inline constexpr const char* kVykExportColladaTriangulate = "Export|AdvOptGrp|Collada|Triangulate";
// Writes every COLLADA node transform as one matrix.
inline constexpr const char* kVykExportColladaSingleMatrix = "Export|AdvOptGrp|Collada|SingleMatrix";
// The frame rate of COLLADA animations, frames per second.
inline constexpr const char* kVykExportColladaFrameRate = "Export|AdvOptGrp|Collada|FrameRate";
// The first frame written to a motion file when a frame count is set.
inline constexpr const char* kVykExportMotionStart = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionStart";
// The number of frames written to a motion file; 0 writes the active take's span.
inline constexpr const char* kVykExportMotionFrameCount = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount";
// The frame rate of a written motion file.
inline constexpr const char* kVykExportMotionFrameRate = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate";
// Writes BVH translation channels.
inline constexpr const char* kVykExportBvhTranslation = "Export|AdvOptGrp|FileFormat|Biovision_BVH|MotionTranslation";
