// The paths of the VYK readers' and writers' options, below
// "Import|AdvOptGrp|FileFormat|Vyk" and "Export|AdvOptGrp|Vyk", and of the
// results a read leaves there. Part of the public list of option paths,
// vyksdk/io/VykOptionPaths.h, whose header says what the comments give.
#pragma once

// ---- Import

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

// ---- Export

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
