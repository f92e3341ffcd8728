// A NURBS surface: a U count x V count grid of control points (U fastest) with
// order, step, form and knots per direction, a flip-normals flag and curves
// on the surface (VykNode source objects holding curves). It holds data only;
// the converter tessellates it.
#pragma once

#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykNurbsDirection.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykNode;

class VykNurbsSurface : public VykGeometry, public VykNurbsGrid
{
    VYK_OBJECT_DECLARE(VykNurbsSurface, VykGeometry)

    int32_t GetAttributeType() const override;
    // Another surface only; the curves on the surface become clones of the other's.
    VykObject& Copy(const VykObject& other) override;
    void Construct(const VykObject* source) override;
    void Destruct(bool recursive) override;

    void InitControlPoints(int count) override { VykGeometry::InitControlPoints(count); }
    // U count x V count zeroed points and fresh knot vectors for the current
    // orders. False, changing nothing, for a negative count or a grid past the
    // int32 range.
    bool InitControlPoints(int uCount, VykNurbsType uType, int vCount, VykNurbsType vType);

    int GetUSpanCount() const { return mU.SpanCount(GetControlPointsCount() > 0); }
    int GetVSpanCount() const { return mV.SpanCount(GetControlPointsCount() > 0); }
    void SetFlipNormals(bool value) { mFlipNormals = value; }
    bool GetFlipNormals() const { return mFlipNormals; }

    // True when connected (also when it already was).
    bool AddCurveOnSurface(VykNode* node);
    int GetCurveOnSurfaceCount() const;
    VykNode* GetCurveOnSurface(int index) const;
    bool RemoveCurveOnSurface(VykNode* node);

    bool IsRational() const;
    // Both knot vectors present, non-decreasing within every window of order
    // knots, no value repeated more than order times.
    bool IsKnotVectorValid() const;

    // Orders, counts and steps 0, Open, no knots, display mode 4, flags false.
    void Reset();

protected:
    VykNurbsSurface(VykManager* manager, const char* name);
    ~VykNurbsSurface() override;

private:
    // Replaces the curves on surface with clones of the source's.
    void CopyCurvesOnSurface(const VykNurbsSurface& source);

    bool mFlipNormals = false;
};
