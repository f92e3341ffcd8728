// The paths of the OBJ reader's and writer's options, below
// "<side>|AdvOptGrp|FileFormat|Obj". Part of the public list of option
// paths, vyksdk/io/VykOptionPaths.h, whose header says what the comments give.
#pragma once

// ---- Import

// Puts the read OBJ scene below a reference node. Acts on: OBJ.
inline constexpr const char* kVykImportObjReferenceNode = "Import|AdvOptGrp|FileFormat|Obj|ReferenceNode";

// ---- Export

// Writes OBJ faces as triangles. Acts on: OBJ.
inline constexpr const char* kVykExportObjTriangulate = "Export|AdvOptGrp|FileFormat|Obj|Triangulate";
// Bakes blend shapes and skins into the written OBJ meshes. Acts on: OBJ.
inline constexpr const char* kVykExportObjDeformation = "Export|AdvOptGrp|FileFormat|Obj|Deformation";
