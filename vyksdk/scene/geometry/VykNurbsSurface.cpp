/*
 * Handles a NURBS surface's set-up, clearing, copying and checks, over points held by VykGeometry
 * and two directions held by VykNurbsGrid. Construct clears the fields after the base's step,
 * Destruct before it. Copy rebuilds the grid from the source's settings, then brings over knots,
 * curves and the base's data.
 */
#include "vyksdk/scene/geometry/VykNurbsSurface.h"

#include "vyksdk/kernel/VykCriteria.h"

#include <cmath>

VYK_OBJECT_IMPLEMENT(VykNurbsSurface)

VykNurbsSurface::VykNurbsSurface(VykManager* manager, const char* name)
    : VykGeometry(manager, name)
{
}

VykNurbsSurface::~VykNurbsSurface() = default;

int32_t VykNurbsSurface::GetAttributeType() const
{
    return static_cast<int32_t>(VykAttributeType::NurbsSurface);
}

void VykNurbsSurface::Construct(const VykObject* source)
{
    VykGeometry::Construct(source);
    Reset();
}

void VykNurbsSurface::Destruct(bool recursive)
{
    Reset();
    VykGeometry::Destruct(recursive);
}

void VykNurbsSurface::Reset()
{
    ResetGrid();
    mFlipNormals = false;
}

bool VykNurbsSurface::InitControlPoints(int uCount, VykNurbsType uType, int vCount, VykNurbsType vType)
{
    return InitGrid(*this, uCount, uType, vCount, vType);
}

VykObject& VykNurbsSurface::Copy(const VykObject& other)
{
    if (&other == this || !IsSameClassAs(&other))
        return *this;
    const VykNurbsSurface& source = static_cast<const VykNurbsSurface&>(other);
    Reset();
    // Orders have to be in place before InitControlPoints, which sizes the new knot vectors from
    // them.
    CopyGridSettings(source);
    InitControlPoints(source.mU.count, source.mU.type, source.mV.count, source.mV.type);
    // Taken only as a pair; otherwise the vectors just allocated stay.
    if (source.mU.knots.GetCount() > 0 && source.mV.knots.GetCount() > 0) {
        mU.knots = source.mU.knots;
        mV.knots = source.mV.knots;
    }
    mFlipNormals = source.mFlipNormals;
    CopyCurvesOnSurface(source);
    VykGeometry::Copy(other);
    return *this;
}

bool VykNurbsSurface::IsRational() const
{
    const VykVector4* points = GetControlPoints();
    for (int i = 0; i < GetControlPointsCount(); ++i) {
        // A weight within 1e-6 of 1 counts as 1, so 1.0000005 alone does not make the surface
        // rational.
        if (std::fabs(points[i][3] - 1.0) > 1e-6)
            return true;
    }
    return false;
}

bool VykNurbsSurface::IsKnotVectorValid() const
{
    return mU.KnotsValid() && mV.KnotsValid();
}
