/*
 * Describes a NURBS surface cut by boundaries that are grouped into trim regions. Surface and
 * boundaries are connected source objects, and the control points are those of the surface. For
 * each region mRegions holds the index of its last boundary in the connected list, so regions of 2
 * and 3 boundaries give 1 and 4. AddBoundary extends the table as boundaries are connected, with
 * mNewRegion telling it to open a region, and RebuildRegions derives the table again from the
 * boundaries' OuterBoundary flags.
 */
#include "vyksdk/scene/geometry/VykTrimNurbsSurface.h"

#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/geometry/VykBoundary.h"
#include "vyksdk/scene/geometry/VykNurbsSurface.h"
#include "vyksdk/kernel/VykCriteria.h"

VYK_OBJECT_IMPLEMENT(VykTrimNurbsSurface)

namespace {

VykCriteria SurfaceCriteria()
{
    return VykCriteria::ObjectType(VykNurbsSurface::ClassId);
}

VykCriteria BoundaryCriteria()
{
    return VykCriteria::ObjectType(VykBoundary::ClassId);
}

} // namespace

VykTrimNurbsSurface::VykTrimNurbsSurface(VykManager* manager, const char* name)
    : VykGeometry(manager, name)
{
}

VykTrimNurbsSurface::~VykTrimNurbsSurface() = default;

int32_t VykTrimNurbsSurface::GetAttributeType() const
{
    return static_cast<int32_t>(VykAttributeType::TrimNurbsSurface);
}

void VykTrimNurbsSurface::Construct(const VykObject* source)
{
    VykGeometry::Construct(source);
    mFlipNormals = false;
    mRegions.Clear();
    mNewRegion = true;
}

VykObject& VykTrimNurbsSurface::Copy(const VykObject& other)
{
    if (&other == this || !IsSameClassAs(&other))
        return *this;
    const VykTrimNurbsSurface& source = static_cast<const VykTrimNurbsSurface&>(other);
    // The old boundaries are destroyed before new ones are added; otherwise both sets would be
    // connected and the indices in mRegions would not fit.
    ClearBoundaries();
    VykGeometry::Copy(other);
    mFlipNormals = source.mFlipNormals;
    // The table then counts boundaries that are really connected.
    CopyBoundaries(source);
    // The surface is shared with the source, not cloned, unlike the boundaries.
    SetNurbsSurface(source.GetNurbsSurface());
    mNewRegion = true;
    return *this;
}

void VykTrimNurbsSurface::SetControlPointAt(const VykVector4& point, const VykVector4& normal, int index, bool)
{
    if (VykNurbsSurface* surface = GetNurbsSurface())
        surface->SetControlPointAt(point, normal, index, false);
}

int VykTrimNurbsSurface::GetControlPointsCount() const
{
    const VykNurbsSurface* surface = GetNurbsSurface();
    return surface ? surface->GetControlPointsCount() : 0;
}

VykVector4* VykTrimNurbsSurface::GetControlPoints() const
{
    return GetControlPoints(nullptr);
}

VykVector4* VykTrimNurbsSurface::GetControlPoints(VykStatus* status) const
{
    const VykNurbsSurface* surface = GetNurbsSurface();
    if (!surface) {
        if (status)
            status->SetCode(VykStatus::UnknownError);
        return nullptr;
    }
    return surface->GetControlPoints();
}

void VykTrimNurbsSurface::SetNurbsSurface(VykNurbsSurface* surface)
{
    // Earlier surfaces are disconnected first, since GetNurbsSurface takes the first one
    // connected.
    GetRootProperty().DisconnectAllSrcObjectByCriteria(SurfaceCriteria());
    if (surface)
        GetRootProperty().ConnectSrcObject(surface);
}

VykNurbsSurface* VykTrimNurbsSurface::GetNurbsSurface() const
{
    return static_cast<VykNurbsSurface*>(GetRootProperty().GetSrcObjectByCriteria(SurfaceCriteria(), 0));
}

int VykTrimNurbsSurface::GetAllBoundaryCount() const
{
    return GetRootProperty().GetSrcObjectCountByCriteria(BoundaryCriteria());
}

VykBoundary* VykTrimNurbsSurface::GetBoundaryAt(int index) const
{
    if (index < 0 || index >= GetAllBoundaryCount())
        return nullptr;
    return static_cast<VykBoundary*>(GetRootProperty().GetSrcObjectByCriteria(BoundaryCriteria(), index));
}

bool VykTrimNurbsSurface::AddBoundary(VykBoundary* boundary)
{
    // Connecting comes last in the test, so a boundary without a valid OuterBoundary property is
    // never connected.
    if (!boundary || !boundary->OuterBoundary.IsValid() || !GetRootProperty().ConnectSrcObject(boundary))
        return false;
    boundary->OuterBoundary.Set(mNewRegion);
    if (mNewRegion) {
        // A new region starts from the previous region's last index, or -1 if there is none, and
        // the increment below then counts this boundary: from 1 the new entry becomes 2, and the
        // very first becomes 0.
        const int32_t last = mRegions.GetCount() > 0 ? mRegions[mRegions.GetCount() - 1] : -1;
        mRegions.Add(last);
        mNewRegion = false;
    }
    ++mRegions[mRegions.GetCount() - 1];
    return true;
}

// With mRegions of 1 and 4, region 0 has 1 + 1 = 2 boundaries and region 1 has 4 - 1 = 3. An
// unknown region gives -1, not 0.
int VykTrimNurbsSurface::GetBoundaryCount(int region) const
{
    if (region < 0 || region >= mRegions.GetCount())
        return -1;
    return region == 0 ? mRegions[0] + 1 : mRegions[region] - mRegions[region - 1];
}

VykBoundary* VykTrimNurbsSurface::GetBoundary(int index, int region) const
{
    if (region < 0 || region >= mRegions.GetCount())
        return nullptr;
    // The region begins one past the last index of the one before: with 1 and 4, region 1 begins
    // at 2. The sum is made in 64 bits so that a large index cannot overflow.
    const int64_t first = region == 0 ? 0 : int64_t(mRegions[region - 1]) + 1;
    const int64_t at = first + index;
    return at >= 0 && at <= INT32_MAX ? GetBoundaryAt(int(at)) : nullptr;
}

void VykTrimNurbsSurface::ClearBoundaries()
{
    // Goes backwards, because a destroyed boundary drops out of the connected list and would shift
    // the ones after it.
    for (int i = GetAllBoundaryCount() - 1; i >= 0; --i) {
        if (VykBoundary* boundary = GetBoundaryAt(i))
            boundary->Destroy();
    }
    mRegions.Clear();
    mNewRegion = true;
}

void VykTrimNurbsSurface::CopyBoundaries(const VykTrimNurbsSurface& other)
{
    for (int r = 0; r < other.GetTrimRegionCount(); ++r) {
        BeginTrimRegion();
        for (int b = 0; b < other.GetBoundaryCount(r); ++b) {
            const VykBoundary* boundary = other.GetBoundary(b, r);
            VykObject* clone = boundary ? boundary->Clone(0) : nullptr;
            if (clone && clone->GetClassId().Is(VykBoundary::ClassId))
                AddBoundary(static_cast<VykBoundary*>(clone));
        }
        EndTrimRegion();
    }
}

// Flags of outer, inner, outer, inner, inner give 1 and 4: an outer flag opens a region and an
// inner one extends the current region.
void VykTrimNurbsSurface::RebuildRegions()
{
    mRegions.Clear();
    for (int i = 0; i < GetAllBoundaryCount(); ++i) {
        VykBoundary* boundary = GetBoundaryAt(i);
        if (!boundary || !boundary->OuterBoundary.IsValid())
            continue;
        const bool outer = boundary->OuterBoundary.GetBool();
        if (mRegions.GetCount() == 0) {
            // A region has to begin with an outer boundary, so the first one found is made outer
            // if it was not.
            if (!outer)
                boundary->OuterBoundary.Set(true);
            mRegions.Add(i);
        } else if (outer) {
            mRegions.Add(mRegions[mRegions.GetCount() - 1] + 1);
        } else {
            ++mRegions[mRegions.GetCount() - 1];
        }
    }
}

// Needs at least one boundary, the first one counter-clockwise, each valid by its own test, and a
// connected surface. An unknown region has a count of -1 and fails at the first check.
bool VykTrimNurbsSurface::IsValidRegion(int region, bool checkContinuity) const
{
    const int count = GetBoundaryCount(region);
    if (count <= 0)
        return false;
    const VykBoundary* first = GetBoundary(0, region);
    if (!first || !first->IsCounterClockwise())
        return false;
    for (int b = 0; b < count; ++b) {
        const VykBoundary* boundary = GetBoundary(b, region);
        if (!boundary || !boundary->IsValid(checkContinuity))
            return false;
    }
    return GetNurbsSurface() != nullptr;
}

// With no regions the loop does not run and the result is true, whether or not a surface is
// connected.
bool VykTrimNurbsSurface::IsValid(bool checkContinuity) const
{
    for (int r = 0; r < mRegions.GetCount(); ++r) {
        if (!IsValidRegion(r, checkContinuity))
            return false;
    }
    return true;
}
