// The paths of the COLLADA writer's options, below "Export|AdvOptGrp|Collada".
// Part of the public list of option paths, vyksdk/io/VykOptionPaths.h, whose
// header says what the comments give.
#pragma once

// ---- Export

// Writes COLLADA polygons as triangles. Acts on: COLLADA.
inline constexpr const char* kVykExportColladaTriangulate = "Export|AdvOptGrp|Collada|Triangulate";
// Writes every COLLADA node transform as one matrix. Acts on: COLLADA.
inline constexpr const char* kVykExportColladaSingleMatrix = "Export|AdvOptGrp|Collada|SingleMatrix";
// The frame rate of COLLADA animations, frames per second. Acts on: COLLADA.
inline constexpr const char* kVykExportColladaFrameRate = "Export|AdvOptGrp|Collada|FrameRate";
