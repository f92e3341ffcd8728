/*
 * Sets up, clears and copies a surface described by two directions, mU and mV, with one
 * multiplicity per control point row in each. InitControlPoints sizes points, knots and
 * multiplicities together; Copy relies on it and then replaces the knots and multiplicities with
 * the source's.
 */
#include "vyksdk/geometry/VykNurbs.h"

#include <climits>

VYK_OBJECT_IMPLEMENT(VykNurbs)

VykNurbs::VykNurbs(VykManager* manager, const char* name)
    : VykGeometry(manager, name)
{
}

VykNurbs::~VykNurbs() = default;

int32_t VykNurbs::GetAttributeType() const
{
    return static_cast<int32_t>(VykAttributeType::Nurbs);
}

void VykNurbs::Construct(const VykObject* source)
{
    VykGeometry::Construct(source);
    Reset();
}

void VykNurbs::Destruct(bool recursive)
{
    // Own data is cleared before the base is torn down, the reverse of Construct.
    Reset();
    VykGeometry::Destruct(recursive);
}

void VykNurbs::Reset()
{
    mU.Reset();
    mV.Reset();
    mUMultiplicity.Clear();
    mVMultiplicity.Clear();
    mSurfaceMode = 4;
    mSwapUV = false;
    mSwapClusters = false;
}

bool VykNurbs::InitControlPoints(int uCount, VykNurbsType uType, int vCount, VykNurbsType vType)
{
    // Refused before anything is allocated.
    if (uCount < 0 || vCount < 0 || int64_t(uCount) * vCount > INT_MAX)
        return false;
    // One flat array serves both directions: 4 by 3 makes 12 points.
    VykGeometry::InitControlPoints(uCount * vCount);
    mU.count = uCount;
    mU.type = uType;
    mV.count = vCount;
    mV.type = vType;
    // Knot lengths depend on order, count and form, so all three must be set beforehand; Copy
    // therefore calls SetOrder first.
    mU.AllocateKnots();
    mV.AllocateKnots();
    mUMultiplicity.Clear();
    mVMultiplicity.Clear();
    mUMultiplicity.Resize(uCount);
    mVMultiplicity.Resize(vCount);
    for (int& m : mUMultiplicity)
        m = 1;
    for (int& m : mVMultiplicity)
        m = 1;
    return true;
}

VykObject& VykNurbs::Copy(const VykObject& other)
{
    if (&other == this || !IsSameClassAs(&other))
        return *this;
    const VykNurbs& source = static_cast<const VykNurbs&>(other);
    Reset();
    mSwapUV = source.mSwapUV;
    mSwapClusters = source.mSwapClusters;
    mSurfaceMode = source.mSurfaceMode;
    SetOrder(source.mU.order, source.mV.order);
    SetStep(source.mU.step, source.mV.step);
    InitControlPoints(source.mU.count, source.mU.type, source.mV.count, source.mV.type);
    // The source's arrays as allocated, so nothing is read past them.
    mU.knots = source.mU.knots;
    mV.knots = source.mV.knots;
    mUMultiplicity = source.mUMultiplicity;
    mVMultiplicity = source.mVMultiplicity;
    // Comes last so that InitControlPoints cannot disturb points already copied.
    VykGeometry::Copy(other);
    return *this;
}
