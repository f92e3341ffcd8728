/*
 * Manages the data of a NURBS surface: the shared grid state plus one knot multiplicity list per
 * direction. Building a grid sets every multiplicity to 1, and copying first rebuilds the grid,
 * then takes over the source's knots and multiplicities.
 */
#include "vyksdk/scene/geometry/VykNurbs.h"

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
    Reset();
    VykGeometry::Destruct(recursive);
}

void VykNurbs::Reset()
{
    ResetGrid();
    mUMultiplicity.Clear();
    mVMultiplicity.Clear();
}

bool VykNurbs::InitControlPoints(int uCount, VykNurbsType uType, int vCount, VykNurbsType vType)
{
    // Runs before the lists are touched, so a refused grid leaves the old multiplicities in place.
    if (!InitGrid(*this, uCount, uType, vCount, vType))
        return false;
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
    CopyGridSettings(source);
    // Has to come before the array assignments below, because it fills the multiplicities with
    // ones and would wipe out the copied values.
    InitControlPoints(source.mU.count, source.mU.type, source.mV.count, source.mV.type);
    // The source's arrays as allocated, so nothing is read past them.
    mU.knots = source.mU.knots;
    mV.knots = source.mV.knots;
    mUMultiplicity = source.mUMultiplicity;
    mVMultiplicity = source.mVMultiplicity;
    VykGeometry::Copy(other);
    return *this;
}
