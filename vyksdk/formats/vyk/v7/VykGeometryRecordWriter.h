// The geometry records of a VYK write: the bodies of mesh, NURBS, NURBS
// surface, patch, NURBS curve, trimmed surface, boundary and line, each with
// the layer records and shapes every kind shares, and the older layout's
// subdivision fields.
#pragma once

class VykAffineMatrix;
class VykGeometryBase;
class VykNativeWriter7Impl;
class VykNodeAttribute;
class VykNurbs;
class VykNurbsSurface;
class VykVector4;

class VykGeometryRecordWriter
{
public:
    explicit VykGeometryRecordWriter(VykNativeWriter7Impl& records) : mRecords(records) {}

    // The body of one geometry record, after its property block.
    void WriteMesh(VykGeometryBase* geometry);
    void WriteNurbs(VykGeometryBase* geometry);
    void WriteNurbsSurface(VykGeometryBase* geometry);
    void WritePatch(VykGeometryBase* geometry);
    void WriteNurbsCurve(VykGeometryBase* geometry);
    void WriteTrimNurbsSurface(VykGeometryBase* geometry);
    void WriteBoundary(VykGeometryBase* geometry);
    void WriteLine(VykGeometryBase* geometry);
    // Older layout: the subdivision's levels and smoothness.
    void WriteSubdivision6(VykNodeAttribute* subdiv);

private:
    void WriteControlPoints(const char* field, int count, const VykVector4* points, const VykAffineMatrix& pivot,
                            bool withWeight);
    void WriteGeometryPoints(VykGeometryBase* geometry, const char* field, bool withWeight);
    // Version, element records, "Layer" records and the shapes the layout
    // keeps inside the geometry record.
    void WriteGeometryCommon(VykGeometryBase* geometry);
    void WriteNurbsBody(VykNurbs* nurbs);
    void WriteNurbsSurfaceBody(VykNurbsSurface* surface);

    VykNativeWriter7Impl& mRecords;
};
