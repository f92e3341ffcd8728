// A NURBS curve: control points with weights in w, a knot vector, order,
// form, dimension (3 in space, 2 in a surface's parameter space) and display
// step; evaluates points and tessellates into a polyline.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykVector4.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykLine;

// Forms of curves. Surfaces number theirs the other way (VykNurbsType).
enum VykNurbsCurveType : int32_t { eVykCurveOpen = 0, eVykCurveClosed = 1, eVykCurvePeriodic = 2 };

class VykNurbsCurve : public VykGeometry
{
    VYK_OBJECT_DECLARE(VykNurbsCurve, VykGeometry)

    int32_t GetAttributeType() const override;
    // Another curve only: its order, step, dimension, form, points and knots
    // (the rational flag stays true).
    VykObject& Copy(const VykObject& other) override;
    void Construct(const VykObject* source) override;
    void Destruct(bool recursive) override;

    void InitControlPoints(int count) override { VykGeometry::InitControlPoints(count); }
    // Stores the form, sets count zeroed points and allocates the knot vector
    // for the current order (none while the knot count is not positive); the
    // knot values are the caller's to fill.
    void InitControlPoints(int count, VykNurbsCurveType type);

    int GetOrder() const { return mOrder; }
    void SetOrder(int order) { mOrder = order; }
    int GetDimension() const { return mDimension; }
    void SetDimension(int dimension) { mDimension = dimension; }
    int GetStep() const { return mStep; }
    void SetStep(int step) { mStep = step; }
    VykNurbsCurveType GetType() const { return mType; }
    void SetType(VykNurbsCurveType type) { mType = type; }
    bool GetRational() const { return mRational; }
    void SetRational(bool rational) { mRational = rational; }

    // By form, with n points and order k: n + k, n + k + 1 or n + 2k - 1.
    int GetKnotCount() const;
    // The knot vector, null when none; it keeps the length it was allocated
    // with (GetAllocatedKnotCount) whatever the order becomes.
    double* GetKnotVector() const;
    int GetAllocatedKnotCount() const { return mKnots.GetCount(); }
    // -1 without points; n - k + 1, n - k + 2 or n by form.
    int GetSpanCount() const;
    bool IsRational() const;
    bool IsBezier() const;
    bool IsClamped() const;

    // The most points one tessellation gives; asking for more appends none.
    static constexpr int64_t kMostTessellationPoints = int64_t(1) << 24;
    // Appends points sampled along each knot interval; the number appended
    // (0, nothing appended, when more than kMostTessellationPoints are asked for).
    int ComputeTessellationPoints(VykArray<VykVector4>& points, int samplesPerSpan) const;
    // A new line through the tessellation points, named like the curve; null
    // when there are none.
    VykLine* TessellateCurve(int samplesPerSpan) const;
    // No knots, Open, order -1, dimension 3, step 16, rational.
    void Reset();

protected:
    VykNurbsCurve(VykManager* manager, const char* name);
    ~VykNurbsCurve() override;

private:
    // The knots that both the form's rule and the allocation provide.
    int UsableKnotCount() const;

    bool mRational = true;
    VykArray<double> mKnots;
    VykNurbsCurveType mType = eVykCurveOpen;
    int32_t mOrder = -1;
    int32_t mDimension = 3;
    int32_t mStep = 16;
};

// The point at u of a curve of count points and the given form and degree, n
// being count, count + 1 or count + degree by form. knotCount is the length
// of knots. The rational form sum(N w P) / sum(N w) gives (x, y, z, 1), P
// being a point's (x, y, z) and w its weight; w = -1 when the weights sum to
// 0, the degree is negative or above n, the knots are fewer than
// n + degree + 1 or a periodic index wraps past the points.
void VykNurbsCurvePointAt(int n, int count, int type, int degree, double u, const double* knots, int knotCount,
                          const VykVector4* points, VykVector4& out);
