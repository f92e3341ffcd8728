// One closed boundary of a trimmed surface: a chain of 2D NURBS curves (its
// VykNurbsCurve source objects, in connection order), outer or inner by its
// "OuterBoundary" property; validity, orientation and point-in-boundary tests.
#pragma once

#include "vyksdk/foundation/VykVector4.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/kernel/VykObjectClass.h"
#include "vyksdk/kernel/VykProperty.h"

#include <vector>

class VykNurbsCurve;

class VykBoundary : public VykGeometry
{
    VYK_OBJECT_DECLARE(VykBoundary, VykGeometry)

    int32_t GetAttributeType() const override;
    // Another boundary only: this boundary's curves are destroyed, then the
    // other's are cloned in (CopyCurves).
    VykObject& Copy(const VykObject& other) override;
    void DefineProperties(bool forceSet) override;

    bool AddCurve(VykNurbsCurve* curve);
    int GetCurveCount() const;
    VykNurbsCurve* GetCurve(int index) const;
    // Destroys every curve, last first.
    void ClearCurves();
    // Connects a clone of each of the other's curves.
    void CopyCurves(const VykBoundary& other);
    void ResetOuterBoundary() { OuterBoundary.Set(false); }

    // 2D curves: one Closed or Periodic curve, or several Open ones; with
    // checkContinuity, consecutive clamped curves meet end to start.
    bool IsValid(bool checkContinuity) const;
    // Orientation of the control polygon of all curves together.
    bool IsCounterClockwise() const;
    // Even-odd test against the closed polygon of all curves' control points
    // in connection order (the upward ray crosses it an odd number of times).
    bool IsPointInControlHull(const VykVector4& point) const;
    // A point just inside the start of the boundary; (0, 0, 0, 0) when the
    // first or last curve has fewer than two control points.
    VykVector4 ComputePointInBoundary(VykVector4& point) const;

    VykProperty OuterBoundary;

protected:
    VykBoundary(VykManager* manager, const char* name);
    // Every curve's control points in connection order, read as one polygon
    // closed from the last point back to the first.
    std::vector<VykVector4> ControlPolygon() const;
    ~VykBoundary() override;
};

// Whether segments p1-p2 and p3-p4 meet, in x and y; parallel ones never do.
bool VykSegmentsIntersect2D(const VykVector4& p1, const VykVector4& p2, const VykVector4& p3, const VykVector4& p4);
