// A NURBS surface of the older kind: a U count x V count grid of control
// points (U fastest) with order, step, form, knots and knot multiplicities per
// direction. It holds data only; the converter tessellates it.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykNurbsDirection.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykNurbs : public VykGeometry, public VykNurbsGrid
{
    VYK_OBJECT_DECLARE(VykNurbs, VykGeometry)

    int32_t GetAttributeType() const override;
    // Another object of this class only.
    VykObject& Copy(const VykObject& other) override;
    void Construct(const VykObject* source) override;
    void Destruct(bool recursive) override;

    void InitControlPoints(int count) override { VykGeometry::InitControlPoints(count); }
    // U count x V count zeroed points, fresh knot vectors for the current
    // orders and multiplicities of 1. False, changing nothing, for a negative
    // count or a grid past the int32 range.
    bool InitControlPoints(int uCount, VykNurbsType uType, int vCount, VykNurbsType vType);

    int GetUSpanCount() const { return mU.SpanCount(GetControlPointsCount() > 0); }
    int GetVSpanCount() const { return mV.SpanCount(GetControlPointsCount() > 0); }
    int* GetUMultiplicityVector() const { return Entries(mUMultiplicity); }
    int* GetVMultiplicityVector() const { return Entries(mVMultiplicity); }
    void SwapMultiplicityVectors()
    {
        VykArray<int> u;
        u = mUMultiplicity;
        mUMultiplicity = mVMultiplicity;
        mVMultiplicity = u;
    }

    // Orders, counts and steps 0, Open, no arrays, display mode 4, flags false.
    void Reset();

protected:
    VykNurbs(VykManager* manager, const char* name);
    ~VykNurbs() override;

private:
    static int* Entries(const VykArray<int>& array)
    {
        return array.GetCount() > 0 ? const_cast<int*>(array.GetArray()) : nullptr;
    }

    VykArray<int> mUMultiplicity;
    VykArray<int> mVMultiplicity;
};
