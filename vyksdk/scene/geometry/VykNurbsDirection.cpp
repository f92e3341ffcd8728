/*
 * Derives knot and span counts from a direction's count, order and form, allocates and checks its
 * knot vector, and builds, resets and copies the settings of a two-direction grid. A vector is
 * sized from the order at the moment of allocation, so orders have to be set before InitGrid. A
 * later order change alters only the computed counts.
 */
#include "vyksdk/scene/geometry/VykNurbsDirection.h"

#include "vyksdk/scene/geometry/VykGeometryBase.h"

#include <algorithm>
#include <climits>
#include <cmath>

int64_t VykNurbsDirection::KnotCountOf(int64_t count, int64_t order, int type)
{
    // With 4 points and order 4 this gives 11 knots for Periodic, 9 for Closed and 8 for Open.
    switch (type) {
    case eVykNurbsPeriodic: return count + 2 * order - 1;
    case eVykNurbsClosed: return count + order + 1;
    default: return count + order;
    }
}

int VykNurbsDirection::KnotCount() const
{
    return int(std::clamp<int64_t>(KnotCountOf(count, order, type), INT_MIN, INT_MAX));
}

int VykNurbsDirection::SpanCount(bool hasPoints) const
{
    if (!hasPoints)
        return -1;
    switch (type) {
    case eVykNurbsPeriodic: return count;
    case eVykNurbsClosed: return count - order + 2;
    default: return count - order + 1;
    }
}

void VykNurbsDirection::AllocateKnots()
{
    knots.Clear();
    const int knotCount = KnotCount();
    if (knotCount > 0)
        knots.Resize(knotCount);
}

int VykNurbsDirection::UsableKnotCount() const
{
    // An Open vector allocated with count 4 and order 3 holds 7 knots; raising the order to 5
    // makes the rule say 9, yet 7 stay readable.
    return std::max(0, std::min(KnotCount(), knots.GetCount()));
}

void VykNurbsDirection::Reset()
{
    order = 0;
    count = 0;
    step = 0;
    type = eVykNurbsOpen;
    knots.Clear();
}

bool VykNurbsDirection::KnotsValid() const
{
    if (knots.GetCount() == 0)
        return false;
    const int K = UsableKnotCount();
    const int k = order;
    const double* values = knots.GetArray();
    // A start needs k knots after it, the least that can reveal k + 1 equal ones. With order 4,
    // five zeros at the front give same = 5 and fail, while four pass.
    for (int64_t i = 0; i <= int64_t(K) - k - 1; ++i) {
        int same = 1;
        for (int64_t j = i + 1; j <= i + k && j < K; ++j) {
            if (values[j] < values[i])
                return false;
            if (std::fabs(values[j] - values[i]) <= 1e-6)
                ++same;
        }
        if (same > k)
            return false;
    }
    return true;
}

bool VykNurbsGrid::InitGrid(VykGeometryBase& geometry, int uCount, VykNurbsType uType, int vCount, VykNurbsType vType)
{
    // Refused before anything is allocated.
    if (uCount < 0 || vCount < 0 || int64_t(uCount) * vCount > INT_MAX)
        return false;
    geometry.InitControlPoints(uCount * vCount);
    mU.count = uCount;
    mU.type = uType;
    mV.count = vCount;
    mV.type = vType;
    // KnotCount reads the count and type, so both are stored first.
    mU.AllocateKnots();
    mV.AllocateKnots();
    return true;
}

void VykNurbsGrid::ResetGrid()
{
    mU.Reset();
    mV.Reset();
    mSurfaceMode = 4;
    mSwapUV = false;
    mSwapClusters = false;
}

void VykNurbsGrid::CopyGridSettings(const VykNurbsGrid& other)
{
    mSwapUV = other.mSwapUV;
    mSwapClusters = other.mSwapClusters;
    mSurfaceMode = other.mSurfaceMode;
    SetOrder(other.mU.order, other.mV.order);
    SetStep(other.mU.step, other.mV.step);
}
