// One parametric direction of a NURBS surface (order, control-point count,
// display step, form and knot vector) and the fields and accessors that
// VykNurbs and VykNurbsSurface share.
#pragma once

#include "vyksdk/foundation/VykArray.h"

#include <cstdint>

class VykGeometryBase;

// Forms of a surface direction. Curves number theirs the other way (VykNurbsCurveType).
enum VykNurbsType : int32_t { eVykNurbsPeriodic = 0, eVykNurbsClosed = 1, eVykNurbsOpen = 2 };

struct VykNurbsDirection
{
    int32_t order = 0;
    int32_t count = 0;
    int32_t step = 0;
    VykNurbsType type = eVykNurbsOpen;
    // Keeps the length it was allocated with, whatever the order becomes.
    VykArray<double> knots;

    // count + 2k - 1 (Periodic), count + k + 1 (Closed), count + k (Open,
    // and any other type value), in 64 bits: the rule for counts that come
    // from a file before any direction holds them.
    static int64_t KnotCountOf(int64_t count, int64_t order, int type);
    // KnotCountOf this direction, held within the int range.
    int KnotCount() const;
    // -1 without control points; count, count - k + 2 or count - k + 1 by form.
    int SpanCount(bool hasPoints) const;
    // A fresh knot vector of KnotCount values; none when that is not positive.
    void AllocateKnots();
    // The knots both the rule and the allocation provide.
    int UsableKnotCount() const;
    double* KnotVector() const { return knots.GetCount() > 0 ? const_cast<double*>(knots.GetArray()) : nullptr; }
    // Non-decreasing within each window of order knots, no value more than order times.
    bool KnotsValid() const;
    void Reset();
};

// The two directions, the display mode and the two writer flags of a NURBS
// surface of either kind.
class VykNurbsGrid
{
public:
    void SetOrder(int uOrder, int vOrder) { mU.order = uOrder; mV.order = vOrder; }
    void SetStep(int uStep, int vStep) { mU.step = uStep; mV.step = vStep; }
    void SetSurfaceMode(int mode) { mSurfaceMode = mode; }
    int GetUOrder() const { return mU.order; }
    int GetVOrder() const { return mV.order; }
    int GetUCount() const { return mU.count; }
    int GetVCount() const { return mV.count; }
    int GetUStep() const { return mU.step; }
    int GetVStep() const { return mV.step; }
    VykNurbsType GetNurbsUType() const { return mU.type; }
    VykNurbsType GetNurbsVType() const { return mV.type; }
    int GetSurfaceMode() const { return mSurfaceMode; }
    int GetUKnotCount() const { return mU.KnotCount(); }
    int GetVKnotCount() const { return mV.KnotCount(); }
    double* GetUKnotVector() const { return mU.KnotVector(); }
    // The knots that the vectors really hold, up to the counts above.
    int GetUUsableKnotCount() const { return mU.UsableKnotCount(); }
    int GetVUsableKnotCount() const { return mV.UsableKnotCount(); }
    double* GetVKnotVector() const { return mV.KnotVector(); }
    // Flags asking writers to exchange U and V first; only stored here.
    void SetSwapUV(bool value) { mSwapUV = value; }
    bool GetSwapUV() const { return mSwapUV; }
    void SetSwapClusters(bool value) { mSwapClusters = value; }
    bool GetSwapClusters() const { return mSwapClusters; }
    // Exchanges the U and V settings (order, count, step, type) and knot
    // vectors; the control points stay where they are.
    void SwapDirections()
    {
        VykNurbsDirection u;
        u = mU;
        mU = mV;
        mV = u;
    }

protected:
    // U count x V count zeroed points of the geometry and fresh knot vectors
    // for the current orders. False, changing nothing, for a negative count or
    // a grid past the int32 range.
    bool InitGrid(VykGeometryBase& geometry, int uCount, VykNurbsType uType, int vCount, VykNurbsType vType);
    void ResetGrid();
    // Flags, display mode, orders and steps.
    void CopyGridSettings(const VykNurbsGrid& other);

    VykNurbsDirection mU;
    VykNurbsDirection mV;
    int32_t mSurfaceMode = 4;
    bool mSwapUV = false;
    bool mSwapClusters = false;
};
