// A polygon mesh: polygons as runs of corners over one array of control-point
// indexes, an edge array and the subdivision display settings that travel
// with the mesh through files. It holds data only.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/geometry/VykGeometry.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

#include <cstdint>

class VykMeshCornerLists;

// One polygon: its first corner in the polygon-vertex array, its corner count
// and its group (-1 when none was given).
struct VykMeshPolygon
{
    int32_t first = 0;
    int32_t size = 0;
    int32_t group = -1;
};

class VykMesh : public VykGeometry
{
    VYK_OBJECT_DECLARE(VykMesh, VykGeometry)

    // Another object of this class only; returns this object.
    VykObject& Copy(const VykObject& other) override;
    // Trims every array to its count.
    void Compact() override;
    void Construct(const VykObject* source) override;
    void Destruct(bool recursive) override;
    // The geometry base's points and layers; polygons, corners and edges stay.
    void ClearSwapData() override;
    int32_t GetAttributeType() const override;

    // Empties the mesh: points, layers, polygons, corners, edges, settings.
    void Reset();

    // ---- Building
    // Starts a polygon. Makes layer 0 when missing. On the first polygon a
    // material other than -1 creates layer 0's material element (and, with
    // withTexture, a texture other than -1 the diffuse texture element); an
    // element mapped by polygon with an index array gets the value at this
    // polygon's position.
    void BeginPolygon(int material = -1, int texture = -1, int group = -1, bool withTexture = true);
    // As BeginPolygon, with the texture value of every channel 14 to 30 taken
    // from textures[channel]; entries 0 to 13 are not read.
    void BeginPolygonWithChannels(int material, const int textures[31]);
    // Adds a corner to the current polygon. A uvIndex other than -1 creates
    // layer 0's diffuse UV element when missing and, when that element maps by
    // polygon vertex through IndexToDirect, stores the index at this corner.
    void AddPolygon(int controlPoint, int uvIndex = -1);
    // Polygons close implicitly: nothing to do.
    void EndPolygon() {}

    // ---- Queries (-1 for indexes out of range)
    int GetPolygonCount() const { return mPolygons.GetCount(); }
    int GetPolygonSize(int polygon) const;
    int GetPolygonVertexIndex(int polygon) const;
    int GetPolygonVertex(int polygon, int position) const;
    // Every corner's control point, polygon after polygon; null when empty.
    // Valid until the next change.
    int* GetPolygonVertices() const;
    int GetPolygonVertexCount() const { return mPolygonVertices.GetCount(); }
    int GetMeshEdgeCount() const { return mEdges.GetCount(); }
    int GetPolygonGroup(int polygon) const;
    // The corner's control point, or count - 1 when the stored value is not
    // below count (negative values included); -1 for a corner outside the mesh.
    int GetPolygonVertexCapped(int corner, int count) const;
    // True when every polygon has three corners (and for a mesh without any).
    bool IsTriangleMesh() const;
    // Appends one list per control point and files every corner under its
    // control point; indexes outside the points go to the last list. Nothing
    // for a mesh without control points.
    void GetControlPointCorners(VykMeshCornerLists* lists) const;
    // The polygon records, in corner order; null when empty.
    const VykMeshPolygon* GetPolygons() const { return mPolygons.GetArray(); }

    // ---- Subdivision display settings
    int GetSmoothness() const { return mSmoothness; }
    void SetSmoothness(int value) { mSmoothness = value; }
    int GetPreviewDivisionLevels() const { return mPreviewDivisionLevels; }
    // A negative level is stored as 0.
    void SetPreviewDivisionLevels(int value) { mPreviewDivisionLevels = value < 0 ? 0 : value; }
    int GetRenderDivisionLevels() const { return mRenderDivisionLevels; }
    // A negative level is stored as 0.
    void SetRenderDivisionLevels(int value) { mRenderDivisionLevels = value < 0 ? 0 : value; }
    bool GetDisplaySubdivisions() const { return mDisplaySubdivisions; }
    void SetDisplaySubdivisions(bool value) { mDisplaySubdivisions = value; }
    int GetBoundaryRule() const { return mBoundaryRule; }
    void SetBoundaryRule(int value) { mBoundaryRule = value; }
    bool GetPreserveBorders() const { return mPreserveBorders; }
    void SetPreserveBorders(bool value) { mPreserveBorders = value; }
    bool GetPreserveHardEdges() const { return mPreserveHardEdges; }
    void SetPreserveHardEdges(bool value) { mPreserveHardEdges = value; }
    bool GetPropagateEdgeHardness() const { return mPropagateEdgeHardness; }
    void SetPropagateEdgeHardness(bool value) { mPropagateEdgeHardness = value; }

protected:
    VykMesh(VykManager* manager, const char* name);
    ~VykMesh() override;

    VykArray<VykMeshPolygon> mPolygons;
    VykArray<int32_t> mPolygonVertices;
    VykArray<int32_t> mEdges; // one start corner per edge

    int32_t mSmoothness = 0;
    int32_t mPreviewDivisionLevels = 0;
    int32_t mRenderDivisionLevels = 0;
    bool mDisplaySubdivisions = false;
    int32_t mBoundaryRule = 0;
    bool mPreserveBorders = false;
    bool mPreserveHardEdges = false;
    bool mPropagateEdgeHardness = false;

private:
    // The texture step of BeginPolygon for one channel of layer 0.
    void TextureStep(int channel, int value);
};
