// The geometry bodies of a VYK read: mesh, NURBS and NURBS surface, patch,
// NURBS curve, trimmed surface, boundary and line, and the "Cache" record.
#pragma once
#include <cstdint>
#include <vector>

class VykBoundary;
class VykCache;
class VykGeometryBase;
class VykLine;
class VykMesh;
class VykNativeReader7Impl;
class VykNurbs;
class VykNurbsCurve;
class VykNurbsSurface;
class VykObject;
class VykPatch;
class VykTrimNurbsSurface;

class VykGeometryRecordReader
{
public:
    explicit VykGeometryRecordReader(VykNativeReader7Impl& records) : mRecords(records) {}

    // Reads the body of a "Geometry" record whose class has one: 1 read, 0
    // when the dispatcher is to destroy the object, -1 when the class has
    // none (the record is then read as properties only).
    int ReadGeometryBody(VykObject* geometry);
    bool ReadCache(VykCache* cache);

private:
    bool ReadMesh(VykMesh* mesh);
    bool ReadMeshSmoothness(VykMesh* mesh);
    template <typename Surface>
    bool ReadSurfaceBody(Surface* surface, int kind);
    bool ReadNurbs(VykNurbs* nurbs);
    bool ReadNurbsSurface(VykNurbsSurface* surface);
    bool ReadPatch(VykPatch* patch);
    bool ReadNurbsCurve(VykNurbsCurve* curve);
    bool ReadTrimNurbsSurface(VykTrimNurbsSurface* trimmed);
    bool ReadBoundary(VykBoundary* boundary);
    bool ReadLine(VykLine* line);
    int ReadPointArray(VykGeometryBase* geometry, const char* field, int components);
    // Strict reading with a scene: the scene validator's geometry checks.
    bool ValidateReadGeometry(VykGeometryBase* geometry);

    VykNativeReader7Impl& mRecords;
    // The polygon sizes of the mesh being read, kept between meshes.
    std::vector<int32_t> mPolygonSizes;
};
