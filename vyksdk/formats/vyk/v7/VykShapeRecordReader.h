// The shapes of a VYK read: "Shape" geometry records, the "Shape"
// sub-records of a geometry in either layout, and the fix-up of a scene's
// shapes after the read.
#pragma once
#include <cstdint>

class VykBlendShapeChannel;
class VykGeometry;
class VykGeometryBase;
class VykNativeReader7Impl;
class VykScene;
class VykShape;

class VykShapeRecordReader
{
public:
    explicit VykShapeRecordReader(VykNativeReader7Impl& records) : mRecords(records) {}

    // The body of a "Shape" geometry record; false makes the dispatcher
    // destroy the shape.
    bool ReadShape(VykShape* shape);
    // The "Shape" sub-records of the open geometry record: one blend shape
    // whose channels take their names from the text after the last '.'.
    void ReadGeometryShapes(VykGeometryBase* base);
    // After reading: each shape takes every control point of its base, the
    // stored ones moved (unless shapes are read whole); an old-style weight
    // property of the base moves onto the channel's "DeformPercent".
    void FixUpShapes(VykScene* target);

private:
    // The "Indexes" of the entered record into the shape, with as many
    // control points; each index checked against the base's points unless
    // points is negative. The count read, -1 without the field.
    int32_t ReadShapeIndexes(VykShape* shape, int points);
    bool ReadShapePoints(VykShape* shape);
    bool ReadShapeNormalOffsets(VykShape* shape);
    // One entered "Shape" block: sparse points and normal offsets.
    void ReadGeometryShape(VykShape* shape, VykGeometryBase* geometry);
    // One entered "Shape" block of the VYK 6 layout: the base's points (and
    // normals) moved by the deltas.
    void ReadGeometryShape6(VykShape* shape, VykGeometryBase* base);
    // The index when it names one of the base's points, else 0, reported.
    int32_t CheckedIndex(int32_t index, int points);
    void ReportBadPointCount();
    void ExpandShapePoints(VykShape* shape, VykGeometry* base);
    void MoveShapeWeight(VykShape* shape, VykGeometry* base, VykBlendShapeChannel* channel, VykScene* target);

    VykNativeReader7Impl& mRecords;
};
