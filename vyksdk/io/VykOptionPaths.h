// The paths of the options a caller sets on a VykIOSettings tree before an
// import or export, and of the results a read leaves in it, e.g.
//   settings->SetBool(kVykExportObjTriangulate, false);
// Every option of the tree, with its type and default, is listed in
// docs/options.md; the comment above each constant is its meaning there.
// Each comment ends with the formats whose reader or writer acts on the
// option ("Acts on: COLLADA, VYK (6, 7)."), "Acts on: none." when none does,
// and for a result the formats whose reader or writer sets it ("Set by: VYK 5.").
// Format names: VYK, COLLADA, 3DS, OBJ, DXF, BVH, HTR, TRC, ASF, AMC, C3D,
// AOA, MCD, Alembic; "VYK (5, 6, 7)" names the readers or writers of those
// major versions (VYK 5 writes the documents nested in a VYK file).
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

// ---- Import: VYK files

// The password of an encrypted VYK file. Acts on: VYK (5, 6, 7).
inline constexpr const char* kVykImportVykPassword = "Import|AdvOptGrp|FileFormat|Vyk|Password";
// The take a VYK 5 read makes current; reading the options puts the file's
// current take here, and the importer's current take name is this value.
// Acts on: VYK 5. Set by: VYK (5, 6, 7).
inline constexpr const char* kVykImportVykCurrentTakeName = "Import|AdvOptGrp|FileFormat|Vyk|Current_Take_Name";
// Models (nodes and their attributes). Acts on: none.
inline constexpr const char* kVykImportVykModel = "Import|AdvOptGrp|FileFormat|Vyk|Model";
// Reads textures. Acts on: VYK (5, 6).
inline constexpr const char* kVykImportVykTexture = "Import|AdvOptGrp|FileFormat|Vyk|Texture";
// Reads materials. Acts on: VYK 5.
inline constexpr const char* kVykImportVykMaterial = "Import|AdvOptGrp|FileFormat|Vyk|Material";
// Reads skin links (clusters). Acts on: VYK (5, 6, 7).
inline constexpr const char* kVykImportVykLink = "Import|AdvOptGrp|FileFormat|Vyk|Link";
// Reads blend shapes. Acts on: VYK (5, 6, 7).
inline constexpr const char* kVykImportVykShape = "Import|AdvOptGrp|FileFormat|Vyk|Shape";
// Reads light gobos. Acts on: VYK 5.
inline constexpr const char* kVykImportVykGobo = "Import|AdvOptGrp|FileFormat|Vyk|Gobo";
// Reads animation stacks, layers and curves. Acts on: VYK (5, 6, 7).
inline constexpr const char* kVykImportVykAnimation = "Import|AdvOptGrp|FileFormat|Vyk|Animation";
// Reads characters and poses. Acts on: VYK 5.
inline constexpr const char* kVykImportVykCharacter = "Import|AdvOptGrp|FileFormat|Vyk|Character";
// Reads the global settings (axes, units, time). Acts on: VYK (5, 6).
inline constexpr const char* kVykImportVykGlobalSettings = "Import|AdvOptGrp|FileFormat|Vyk|Global_Settings";
// Reads pivots. Acts on: VYK 5.
inline constexpr const char* kVykImportVykPivot = "Import|AdvOptGrp|FileFormat|Vyk|Pivot";
// Reads constraints. Acts on: VYK (5, 6, 7).
inline constexpr const char* kVykImportVykConstraint = "Import|AdvOptGrp|FileFormat|Vyk|Constraint";
// Merges animation layers and time warps while reading. Acts on: VYK 5.
inline constexpr const char* kVykImportVykMergeLayerAndTimewarp =
    "Import|AdvOptGrp|FileFormat|Vyk|Merge_Layer_and_Timewarp";
// Extracts embedded media files while reading. Acts on: VYK (5, 6, 7).
inline constexpr const char* kVykImportVykExtractEmbeddedData = "Import|AdvOptGrp|FileFormat|Vyk|ExtractEmbeddedData";
// Skips the strict check of the read scene. Acts on: VYK (5, 6, 7).
inline constexpr const char* kVykImportVykRelaxedCheck = "Import|AdvOptGrp|FileFormat|Vyk|RelaxedVykCheck";
// Keeps the source objects of producer cameras. Acts on: VYK (5, 6, 7).
inline constexpr const char* kVykImportVykKeepProducerCameras =
    "Import|AdvOptGrp|FileFormat|Vyk|KeepProducerCamSrcObj";
// Result: the file is protected by a password. Set by: VYK (5, 6, 7).
inline constexpr const char* kVykImportVykPasswordEnabled = "Import|AdvOptGrp|FileFormat|Vyk|Password_Enable";
// Result: the file holds a template model. Set by: VYK (5, 6, 7).
inline constexpr const char* kVykImportVykTemplate = "Import|AdvOptGrp|FileFormat|Vyk|Template";
// Result: the number of models in the file. Set by: VYK (5, 6, 7).
inline constexpr const char* kVykImportVykModelCount = "Import|AdvOptGrp|FileFormat|Vyk|Model_Count";
// Result: the number of devices in the file. Set by: VYK (5, 6, 7).
inline constexpr const char* kVykImportVykDeviceCount = "Import|AdvOptGrp|FileFormat|Vyk|Device_Count";
// Result: the number of characters the file's summary gives. Set by: VYK (5, 6).
inline constexpr const char* kVykImportVykCharacterCount = "Import|AdvOptGrp|FileFormat|Vyk|Character_Count";
// Result: the number of actors the file's summary gives. Set by: VYK (5, 6).
inline constexpr const char* kVykImportVykActorCount = "Import|AdvOptGrp|FileFormat|Vyk|Actor_Count";
// Result: the number of constraints the file's summary gives. Set by: VYK (5, 6).
inline constexpr const char* kVykImportVykConstraintCount = "Import|AdvOptGrp|FileFormat|Vyk|Constraint_Count";
// Result: the number of media clips the file's summary gives. Set by: VYK (5, 6).
inline constexpr const char* kVykImportVykMediaCount = "Import|AdvOptGrp|FileFormat|Vyk|Media_Count";

// ---- Import: other formats

// Puts the read OBJ scene below a reference node. Acts on: OBJ.
inline constexpr const char* kVykImportObjReferenceNode = "Import|AdvOptGrp|FileFormat|Obj|ReferenceNode";
// Welds the DXF vertices that share a position. Acts on: DXF.
inline constexpr const char* kVykImportDxfWeldVertices = "Import|AdvOptGrp|Dxf|WeldVertices";
// How DXF entities become nodes: by layer, by entity or by block. Acts on: DXF.
inline constexpr const char* kVykImportDxfObjectDerivation = "Import|AdvOptGrp|Dxf|ObjectDerivation";
// Puts the read DXF scene below a reference node. Acts on: DXF.
inline constexpr const char* kVykImportDxfReferenceNode = "Import|AdvOptGrp|Dxf|ReferenceNode";
// Puts the read 3DS scene below a reference node that carries the scale. Acts on: 3DS.
inline constexpr const char* kVykImport3dsReferenceNode = "Import|AdvOptGrp|FileFormat|Ketra_3ds|ReferenceNode";
// Reads the 3DS texture maps. Acts on: 3DS.
inline constexpr const char* kVykImport3dsTexture = "Import|AdvOptGrp|FileFormat|Ketra_3ds|Texture";
// Reads the 3DS materials. Acts on: 3DS.
inline constexpr const char* kVykImport3dsMaterial = "Import|AdvOptGrp|FileFormat|Ketra_3ds|Material";
// Reads the 3DS keyframer animation. Acts on: 3DS.
inline constexpr const char* kVykImport3dsAnimation = "Import|AdvOptGrp|FileFormat|Ketra_3ds|Animation";
// Reads the 3DS meshes. Acts on: 3DS.
inline constexpr const char* kVykImport3dsMesh = "Import|AdvOptGrp|FileFormat|Ketra_3ds|Mesh";
// Reads the 3DS omni and spot lights. Acts on: 3DS.
inline constexpr const char* kVykImport3dsLight = "Import|AdvOptGrp|FileFormat|Ketra_3ds|Light";
// Reads the 3DS cameras. Acts on: 3DS.
inline constexpr const char* kVykImport3dsCamera = "Import|AdvOptGrp|FileFormat|Ketra_3ds|Camera";
// Takes the scene's ambient colour from the 3DS file; off sets it to black. Acts on: 3DS.
inline constexpr const char* kVykImport3dsAmbientLight = "Import|AdvOptGrp|FileFormat|Ketra_3ds|AmbientLight";
// Scales the read 3DS scene by 2.54 (inches to centimetres). Acts on: 3DS.
inline constexpr const char* kVykImport3dsRescaling = "Import|AdvOptGrp|FileFormat|Ketra_3ds|Rescaling";
// Reduces the keys of the 3DS keyframer tracks. Acts on: 3DS.
inline constexpr const char* kVykImport3dsFilter = "Import|AdvOptGrp|FileFormat|Ketra_3ds|Filter";
// Reads the 3DS smoothing groups. Acts on: 3DS.
inline constexpr const char* kVykImport3dsSmoothGroups = "Import|AdvOptGrp|FileFormat|Ketra_3ds|Smoothgroup";

// ---- Import: motion files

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

// ---- Export: VYK files

// Writes a binary or an ASCII file when the VYK writer is chosen by the
// output's extension. Acts on: VYK (6, 7).
inline constexpr const char* kVykExportVykAscii = "Export|AdvOptGrp|Vyk|AsciiVyk";
// The version of the written file: picks the VYK 7 or VYK 6 writer when the
// writer is chosen by the output's extension, and the VYK 7 writer's version
// when it is chosen by index. Acts on: VYK (6, 7).
inline constexpr const char* kVykExportVykFileVersion = "Export|AdvOptGrp|Vyk|ExportFileVersion";

// Embeds the media files in the written file. Acts on: VYK (5, 6, 7).
inline constexpr const char* kVykExportVykEmbedded = "Export|AdvOptGrp|Vyk|EMBEDDED";
// Protects the written binary file with the password; without a password
// the export is refused. Acts on: VYK (5, 6, 7).
inline constexpr const char* kVykExportVykPasswordEnabled = "Export|AdvOptGrp|Vyk|Password_Enable";
// The password of a protected file; the encrypted writers refuse to write
// without one. Acts on: VYK (5, 6, 7).
inline constexpr const char* kVykExportVykPassword = "Export|AdvOptGrp|Vyk|Password";
// Compresses large arrays. Acts on: VYK 7.
inline constexpr const char* kVykExportVykCompressArrays = "Export|AdvOptGrp|Vyk|Compress_Arrays";
// The zlib level of compressed arrays, 0 to 9. Acts on: VYK 7.
inline constexpr const char* kVykExportVykCompressLevel = "Export|AdvOptGrp|Vyk|Compress_Level";
// Arrays of at least this many bytes are compressed. Acts on: VYK 7.
inline constexpr const char* kVykExportVykCompressMinSize = "Export|AdvOptGrp|Vyk|Compress_Minsize";
// Writes the objects that written objects are instanced from in other
// documents into the file. Acts on: VYK 7.
inline constexpr const char* kVykExportVykCollapseExternals = "Export|AdvOptGrp|Vyk|COLLAPSE EXTERNALS";
// Property names left out of embedding. Acts on: VYK (6, 7).
inline constexpr const char* kVykExportVykSkippedProperties = "Export|AdvOptGrp|Vyk|Embedded_Skipped_Properties";
// Writes models (nodes and their attributes). Acts on: VYK (5, 6, 7).
inline constexpr const char* kVykExportVykModel = "Export|AdvOptGrp|Vyk|Model";
// Writes textures. Acts on: VYK 5.
inline constexpr const char* kVykExportVykTexture = "Export|AdvOptGrp|Vyk|Texture";
// Materials. Acts on: none.
inline constexpr const char* kVykExportVykMaterial = "Export|AdvOptGrp|Vyk|Material";
// Blend shapes. Acts on: none.
inline constexpr const char* kVykExportVykShape = "Export|AdvOptGrp|Vyk|Shape";
// Writes light gobos. Acts on: VYK 5.
inline constexpr const char* kVykExportVykGobo = "Export|AdvOptGrp|Vyk|Gobo";
// Writes audio clips and layers. Acts on: VYK 7.
inline constexpr const char* kVykExportVykAudio = "Export|AdvOptGrp|Vyk|Audio";
// Writes animation stacks, layers and curves. Acts on: VYK (5, 6, 7).
inline constexpr const char* kVykExportVykAnimation = "Export|AdvOptGrp|Vyk|Animation";
// Writes characters and poses. Acts on: VYK (5, 6, 7).
inline constexpr const char* kVykExportVykCharacter = "Export|AdvOptGrp|Vyk|Character";
// Writes the global settings (axes, units, time). Acts on: VYK (5, 6).
inline constexpr const char* kVykExportVykGlobalSettings = "Export|AdvOptGrp|Vyk|Global_Settings";
// Pivots. Acts on: none.
inline constexpr const char* kVykExportVykPivot = "Export|AdvOptGrp|Vyk|Pivot";
// Writes constraints. Acts on: VYK (6, 7).
inline constexpr const char* kVykExportVykConstraint = "Export|AdvOptGrp|Vyk|Constraint";
// Result: the written file is marked as a template, because the scene holds
// a template node; a value set before the export is replaced. Set by: VYK (5, 6).
inline constexpr const char* kVykExportVykTemplate = "Export|AdvOptGrp|Vyk|Template";

// ---- Export: other formats

// Writes OBJ faces as triangles. Acts on: OBJ.
inline constexpr const char* kVykExportObjTriangulate = "Export|AdvOptGrp|FileFormat|Obj|Triangulate";
// Bakes blend shapes and skins into the written OBJ meshes. Acts on: OBJ.
inline constexpr const char* kVykExportObjDeformation = "Export|AdvOptGrp|FileFormat|Obj|Deformation";
// Writes DXF faces as triangles. Acts on: DXF.
inline constexpr const char* kVykExportDxfTriangulate = "Export|AdvOptGrp|Dxf|Triangulate";
// Bakes blend shapes and skins into the written DXF meshes. Acts on: DXF.
inline constexpr const char* kVykExportDxfDeformation = "Export|AdvOptGrp|Dxf|Deformation";
// Writes COLLADA polygons as triangles. Acts on: COLLADA.
inline constexpr const char* kVykExportColladaTriangulate = "Export|AdvOptGrp|Collada|Triangulate";
// Writes every COLLADA node transform as one matrix. Acts on: COLLADA.
inline constexpr const char* kVykExportColladaSingleMatrix = "Export|AdvOptGrp|Collada|SingleMatrix";
// The frame rate of COLLADA animations, frames per second. Acts on: COLLADA.
inline constexpr const char* kVykExportColladaFrameRate = "Export|AdvOptGrp|Collada|FrameRate";
// Writes a parentless node as a 3DS dummy object. Acts on: 3DS.
inline constexpr const char* kVykExport3dsReferenceNode = "Export|AdvOptGrp|FileFormat|Ketra_3ds|ReferenceNode";
// Writes the scene's ambient colour; off writes black. Acts on: 3DS.
inline constexpr const char* kVykExport3dsAmbientLight = "Export|AdvOptGrp|FileFormat|Ketra_3ds|AmbientLight";
// Writes texture maps and UVs. Acts on: 3DS.
inline constexpr const char* kVykExport3dsTexture = "Export|AdvOptGrp|FileFormat|Ketra_3ds|Texture";
// Writes materials. Acts on: 3DS.
inline constexpr const char* kVykExport3dsMaterial = "Export|AdvOptGrp|FileFormat|Ketra_3ds|Material";
// Writes the keyframer animation. Acts on: 3DS.
inline constexpr const char* kVykExport3dsAnimation = "Export|AdvOptGrp|FileFormat|Ketra_3ds|Animation";
// Writes meshes. Acts on: 3DS.
inline constexpr const char* kVykExport3dsMesh = "Export|AdvOptGrp|FileFormat|Ketra_3ds|Mesh";
// Writes lights. Acts on: 3DS.
inline constexpr const char* kVykExport3dsLight = "Export|AdvOptGrp|FileFormat|Ketra_3ds|Light";
// Writes cameras. Acts on: 3DS.
inline constexpr const char* kVykExport3dsCamera = "Export|AdvOptGrp|FileFormat|Ketra_3ds|Camera";
// Writes the master scale of a scene in centimetres (1 / 2.54); off writes 1. Acts on: 3DS.
inline constexpr const char* kVykExport3dsRescaling = "Export|AdvOptGrp|FileFormat|Ketra_3ds|Rescaling";
// Splits the vertices of texture coordinates given per polygon corner. Acts on: 3DS.
inline constexpr const char* kVykExport3dsTexUVsByPolygon = "Export|AdvOptGrp|FileFormat|Ketra_3ds|TexuvbyPoly";

// ---- Export: motion files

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
