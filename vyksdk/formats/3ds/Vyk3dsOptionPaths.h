// The paths of the 3DS reader's and writer's options, below
// "<side>|AdvOptGrp|FileFormat|Ketra_3ds". Part of the public list of option
// paths, vyksdk/io/VykOptionPaths.h, whose header says what the comments give.
#pragma once

// ---- Import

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

// ---- Export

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
