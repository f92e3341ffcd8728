// A NURBS surface cut by closed boundaries in its parameter space. The
// surface (its first VykNurbsSurface source) and the boundaries (its
// VykBoundary sources, in connection order) are separate objects; the region
// table groups the boundaries into regions of one outer boundary followed by
// its inner ones. The control-point operations act on the surface.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykBoundary;
class VykNurbsSurface;
class VykStatus;

class VykTrimNurbsSurface : public VykGeometry
{
    VYK_OBJECT_DECLARE(VykTrimNurbsSurface, VykGeometry)

    int32_t GetAttributeType() const override;
    // Another trimmed surface only: this one's boundaries are destroyed, clones
    // of the other's are added region by region, and the surface is shared.
    VykObject& Copy(const VykObject& other) override;
    void Construct(const VykObject* source) override;

    // The surface's points; none without surface.
    using VykGeometry::SetControlPointAt;
    void SetControlPointAt(const VykVector4& point, const VykVector4& normal, int index,
                           bool searchIndexToDirect = false) override;
    int GetControlPointsCount() const override;
    VykVector4* GetControlPoints() const override;
    // Status code 1 without surface.
    VykVector4* GetControlPoints(VykStatus* status) const;

    // Replaces the surface (null only disconnects).
    void SetNurbsSurface(VykNurbsSurface* surface);
    VykNurbsSurface* GetNurbsSurface() const;
    void SetFlipNormals(bool value) { mFlipNormals = value; }
    bool GetFlipNormals() const { return mFlipNormals; }

    // Both mark that the next added boundary starts a region.
    void BeginTrimRegion() { mNewRegion = true; }
    void EndTrimRegion() { mNewRegion = true; }
    // Connects the boundary, outer when it starts a region, inner otherwise.
    bool AddBoundary(VykBoundary* boundary);
    int GetTrimRegionCount() const { return mRegions.GetCount(); }
    // -1 for a region outside the table.
    int GetBoundaryCount(int region) const;
    // Boundary index counted from the region's first; null outside the table.
    VykBoundary* GetBoundary(int index, int region) const;
    // Destroys every boundary, last first, and empties the table.
    void ClearBoundaries();
    // Adds clones of the other's boundaries, region by region.
    void CopyBoundaries(const VykTrimNurbsSurface& other);
    // The table from the boundaries' "OuterBoundary" values; the first boundary becomes outer.
    void RebuildRegions();
    // Boundaries present, the first counter-clockwise, all valid, and a surface.
    bool IsValidRegion(int region, bool checkContinuity) const;
    // Every region valid (true without regions).
    bool IsValid(bool checkContinuity) const;

protected:
    VykTrimNurbsSurface(VykManager* manager, const char* name);
    ~VykTrimNurbsSurface() override;

private:
    int GetAllBoundaryCount() const;
    VykBoundary* GetBoundaryAt(int index) const;

    bool mFlipNormals = false;
    VykArray<int32_t> mRegions; // entry r: index of region r's last boundary
    bool mNewRegion = true;
};
