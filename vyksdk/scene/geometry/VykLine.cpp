/*
 * Keeps a polyline's point indices and its segment ends in step with each other. Control points
 * come first, because AddPointIndex and SetPointIndexAt check an index against the current control
 * point count. End points come last, because each must name a position the index array already
 * has. Reset empties all of this together, and both Construct and Destruct go through it.
 */
#include "vyksdk/scene/geometry/VykLine.h"

#include "vyksdk/kernel/VykDataType.h"

VYK_OBJECT_IMPLEMENT(VykLine)

VykLine::VykLine(VykManager* manager, const char* name)
    : VykGeometry(manager, name)
{
}

VykLine::~VykLine() = default;

int32_t VykLine::GetAttributeType() const
{
    return static_cast<int32_t>(VykAttributeType::Line);
}

void VykLine::DefineProperties(bool forceSet)
{
    VykGeometry::DefineProperties(forceSet);
    Renderable =
        VykProperty::DefineOnObject(this, VykGetStandardDataType(VykStandardDataType::Bool), "Renderable", false, forceSet);
}

void VykLine::Construct(const VykObject* source)
{
    // Reset touches control points and layers held by the base, so the base is constructed before
    // it here and destructed after it in Destruct.
    VykGeometry::Construct(source);
    Reset();
}

void VykLine::Destruct(bool recursive)
{
    Reset();
    VykGeometry::Destruct(recursive);
}

VykObject& VykLine::Copy(const VykObject& other)
{
    // The class test also protects the static_cast below; a refused source leaves this line
    // untouched.
    if (&other == this || !IsSameClassAs(&other))
        return *this;
    VykGeometry::Copy(other);
    const VykLine& source = static_cast<const VykLine&>(other);
    mPointIndices = source.mPointIndices;
    mEndPoints = source.mEndPoints;
    return *this;
}

// Shrinking from 10 entries to 6 with end points 3, 5 and 9 drops 9 and keeps 5, which is still a
// valid position.
void VykLine::SetIndexArraySize(int count)
{
    if (count < 0)
        return;
    const int old = mPointIndices.GetCount();
    if (!mPointIndices.Resize(count))
        return;
    for (int i = old; i < count; ++i)
        mPointIndices[i] = 0;
    // End points increase, so those at positions the array no longer has are
    // the last ones; a line never ends past its index array.
    while (mEndPoints.GetCount() > 0 && mEndPoints[mEndPoints.GetCount() - 1] >= count)
        mEndPoints.RemoveAt(mEndPoints.GetCount() - 1);
}

bool VykLine::SetPointIndexAt(int pointIndex, int position, bool asEndPoint)
{
    if (position < 0 || position >= GetIndexArraySize() || pointIndex < 0 || pointIndex >= GetControlPointsCount())
        return false;
    mPointIndices[position] = pointIndex;
    return asEndPoint ? AddEndPoint(position) : true;
}

bool VykLine::AddPointIndex(int pointIndex, bool asEndPoint)
{
    if (pointIndex < 0 || pointIndex >= GetControlPointsCount())
        return false;
    if (mPointIndices.Add(pointIndex) < 0)
        return false;
    // The new entry lies past every stored end point, so the ordering test in AddEndPoint cannot
    // refuse it.
    return asEndPoint ? AddEndPoint(GetIndexArraySize() - 1) : true;
}

int VykLine::GetPointIndexAt(int position) const
{
    return position >= 0 && position < GetIndexArraySize() ? mPointIndices[position] : -1;
}

bool VykLine::AddEndPoint(int position)
{
    if (position < 0 || position >= GetIndexArraySize())
        return false;
    // Comparing with the last end point is enough because the array ascends: after 2 and 5, both 4
    // and 5 are refused and 6 is accepted.
    if (mEndPoints.GetCount() > 0 && mEndPoints[mEndPoints.GetCount() - 1] >= position)
        return false;
    return mEndPoints.Add(position) >= 0;
}

int VykLine::GetEndPointAt(int i) const
{
    return i >= 0 && i < mEndPoints.GetCount() ? mEndPoints[i] : -1;
}

void VykLine::Reset()
{
    InitControlPoints(0);
    mPointIndices.Clear();
    mEndPoints.Clear();
    ClearLayers();
}
