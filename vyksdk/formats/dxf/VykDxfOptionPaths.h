// The paths of the DXF reader's and writer's options, below
// "<side>|AdvOptGrp|Dxf". Part of the public list of option paths,
// vyksdk/io/VykOptionPaths.h, whose header says what the comments give.
#pragma once

// ---- Import

// Welds the DXF vertices that share a position. Acts on: DXF.
inline constexpr const char* kVykImportDxfWeldVertices = "Import|AdvOptGrp|Dxf|WeldVertices";
// How DXF entities become nodes: by layer, by entity or by block. Acts on: DXF.
inline constexpr const char* kVykImportDxfObjectDerivation = "Import|AdvOptGrp|Dxf|ObjectDerivation";
// Puts the read DXF scene below a reference node. Acts on: DXF.
inline constexpr const char* kVykImportDxfReferenceNode = "Import|AdvOptGrp|Dxf|ReferenceNode";

// ---- Export

// Writes DXF faces as triangles. Acts on: DXF.
inline constexpr const char* kVykExportDxfTriangulate = "Export|AdvOptGrp|Dxf|Triangulate";
// Bakes blend shapes and skins into the written DXF meshes. Acts on: DXF.
inline constexpr const char* kVykExportDxfDeformation = "Export|AdvOptGrp|Dxf|Deformation";
