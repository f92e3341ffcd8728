// The shape records of a VYK write: a shape's changed control points against
// its base (positions or offsets through the base's pivot), its normal
// offsets or sparse layer elements, and the shapes kept inside their base's
// geometry record (the oldest VYK 7 target; the older layout's "Shape"
// sub-records).
#pragma once
#include <cstdint>
#include <vector>

class VykGeometry;
class VykGeometryBase;
class VykNativeWriter7Impl;

class VykShapeRecordWriter
{
public:
    explicit VykShapeRecordWriter(VykNativeWriter7Impl& records) : mRecords(records) {}

    // The body of a shape's own record.
    void WriteShape(VykGeometryBase* shape);
    // The first target of each blend-shape channel of the base, inside its
    // record (target 201100 only).
    void WriteNestedShapes(VykGeometryBase* base);
    // Older layout: the same targets as "Shape" sub-records, named
    // "blend shape.channel", of blend shapes the include switches keep.
    void WriteTargetShapes6(VykGeometryBase* geometry);
    // The control points of the shape that differ from the base's.
    static void CollectChangedPoints(VykGeometryBase* base, VykGeometryBase* shape, std::vector<int32_t>& indices);

private:
    bool WriteShapePoints(VykGeometry* base, VykGeometryBase* shape, const std::vector<int32_t>& indices,
                          bool absolute);
    void WriteShapeNormals(VykGeometry* base, VykGeometryBase* shape, const std::vector<int32_t>& indices);
    // The sparse normal, binormal, tangent, colour and UV elements of a
    // mesh's shape; true when a record was written.
    bool WriteShapeElements(VykGeometry* base, VykGeometryBase* shape, bool absolute);
    // One "Shape" sub-record: the points (and normals) that differ from the base.
    void WriteShape6(VykGeometryBase* shape, const char* name, VykGeometry* base);

    VykNativeWriter7Impl& mRecords;
};
