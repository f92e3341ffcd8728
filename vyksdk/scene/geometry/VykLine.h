// A polyline: control points visited in the order of a point-index array and
// cut into segments at strictly increasing end positions.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykLine : public VykGeometry
{
    VYK_OBJECT_DECLARE(VykLine, VykGeometry)

    int32_t GetAttributeType() const override;
    VykObject& Copy(const VykObject& other) override;
    void Construct(const VykObject* source) override;
    void DefineProperties(bool forceSet) override;
    void Destruct(bool recursive) override;

    // Exact resize (new entries 0, 0 frees, negative changes nothing); end
    // points past the new size are dropped.
    void SetIndexArraySize(int count);
    int GetIndexArraySize() const { return mPointIndices.GetCount(); }
    // False for a position outside the array or a point index outside the
    // control points; with asEndPoint the result is AddEndPoint's (the entry stays set).
    bool SetPointIndexAt(int pointIndex, int position, bool asEndPoint = false);
    bool AddPointIndex(int pointIndex, bool asEndPoint = false);
    // -1 out of range.
    int GetPointIndexAt(int position) const;
    // False outside the index array or not after the last end point.
    bool AddEndPoint(int position);
    int GetEndPointAt(int i) const;
    int GetEndPointCount() const { return mEndPoints.GetCount(); }
    // Control points, both index arrays and the layers.
    void Reset();

    VykProperty Renderable;

protected:
    VykLine(VykManager* manager, const char* name);
    ~VykLine() override;

private:
    VykArray<int> mPointIndices;
    VykArray<int> mEndPoints;
};
