// A polygon mesh: polygons as runs of corners over one array of control-point
// indexes, an edge array and the subdivision display settings that travel
// with the mesh through files. It holds data only.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykVector2.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/kernel/VykObjectClass.h"

#include <cstdint>
#include <functional>

class VykManager;
class VykMeshCornerLists;
struct VykMeshEdgeState;

// One polygon: its first corner in the polygon-vertex array, its corner count
// and its group (-1 when none was given).
struct VykMeshPolygon
{
    int32_t first = 0;
    int32_t size = 0;
    int32_t group = -1;
};

// A normal being accumulated: the sum of contributions and their count.
struct VykMeshNormalRecord
{
    VykVector4 sum;
    int32_t count = 0;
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
    // The object itself when it is a mesh (or of a class derived from it); else null.
    static VykMesh* AsMesh(VykObject* object);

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
    // Appends polygonCount polygons of group in one step, sizes[i] corners
    // for the i-th (each at least 1), and returns their corners (zero, one
    // after the other in polygon order) for the caller to set to control
    // points. Layer elements are left as they are: the caller sizes those it
    // keeps per polygon or corner. Null, with nothing changed, for a size
    // below 1 or totals past INT32_MAX; also null for no polygons.
    int32_t* AppendPolygons(const int32_t* sizes, int polygonCount, int group = -1);
    // AppendPolygons with the corners left unset: the caller writes every one
    // before anything reads them (a large mesh skips a pass over its memory).
    int32_t* AppendPolygonsForOverwrite(const int32_t* sizes, int polygonCount, int group = -1);
    // Writes the corners where the polygons are known only from them: fill
    // gets room for count corners, writes every one and points sizes at the
    // polygonCount sizes they make (kept until it returns); the polygons of
    // those sizes are then appended over them, as AppendPolygons does.
    // False, with the mesh as it was, when there is no room (fill not
    // called), fill returns false, or the sizes do not cover the corners.
    using CornerFill = std::function<bool(int32_t* corners, const int32_t** sizes, int* polygonCount)>;
    bool AppendPolygonsFromCorners(int count, const CornerFill& fill, int group = -1);

    // ---- Queries (-1 for indexes out of range)
    int GetPolygonCount() const { return mPolygons.GetCount(); }
    int GetPolygonSize(int polygon) const;
    int GetPolygonVertexIndex(int polygon) const;
    int GetPolygonVertex(int polygon, int position) const;
    // Every corner's control point, polygon after polygon; null when empty.
    // Valid until the next change.
    int* GetPolygonVertices() const;
    int GetPolygonVertexCount() const { return mPolygonVertices.GetCount(); }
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
    // Frees the polygons and corners (edges and layers stay), then reserves
    // room for the given numbers so a rebuild does not grow them step by step.
    void ClearPolygons(int reservePolygons = 0, int reserveCorners = 0);

    // ---- The topology a triangulation started from (empty on other meshes)
    void SetSourceTopology(const VykMeshPolygon* polygons, int polygonCount, const int32_t* corners,
                           int cornerCount, int controlPointCount);
    const VykArray<VykMeshPolygon>& GetSourcePolygons() const { return mSourcePolygons; }
    const VykArray<int32_t>& GetSourcePolygonVertices() const { return mSourcePolygonVertices; }
    int GetSourceControlPointCount() const { return mSourceControlPointCount; }

    // ---- Edges: each the start corner of a polygon side, directed along it
    int GetMeshEdgeCount() const { return mEdges.GetCount(); }
    // Exactly count edges (new ones 0); false for a negative count.
    bool SetEdgeCount(int count);
    // The raw start corners; null when empty.
    int32_t* GetEdges() const { return mEdges.GetCount() > 0 ? const_cast<int32_t*>(mEdges.GetArray()) : nullptr; }
    // One edge per distinct pair of control points joined by a side, in walk order.
    void BuildEdges();
    // Reporters of the walk: append the corner to a VykArray<int32_t>, or write
    // the ordinal into the corner-to-edge table at the corner.
    enum EdgeReporter { eAppendReporter, eTableReporter };
    // Visits every side in polygon order; reports each side whose pair of
    // points no earlier reported side joins. *counter ends as the number reported.
    void WalkNewEdges(void* target, int32_t* counter, EdgeReporter reporter);

    // The edge joining start and end (reversed when it runs end to start)
    // among the first edgeCount edges (-1 all); -1 when none.
    int FindEdge(int start, int end, bool& reversed, int edgeCount = -1) const;
    // Both -1 for an edge out of range or a corner outside the corners.
    void GetEdgeVertices(int edge, int& start, int& end) const;
    void BeginEdgeVertexLookup();
    void EndEdgeVertexLookup();
    int GetEdgePolygon(int edge) const;
    // The index of the edge of the polygon's side at position; -1 when none.
    int GetCornerEdge(int polygon, int position) const;
    // With the editing caches, a table of corner to edge index that
    // GetCornerEdge answers from, whatever the order of the edge array.
    void BeginCornerEdgeLookup();
    void EndCornerEdgeLookup();
    void BeginEdgeEditing();
    void EndEdgeEditing();
    bool IsEdgeEditing() const;
    // -1 for invalid input or no side joining the pair, -2 for a duplicate.
    int SetEdge(int edge, int start, int end, bool checkDuplicates = false, int edgeCount = -1);
    int AddEdge(int start, int end, bool checkDuplicates = false);
    int AddEdgeOfCorner(int polygon, int position);
    bool SetEdgeOfCorner(int edge, int polygon, int position);

    // Polygons of each edge and edges of each polygon, as items and offsets.
    void BuildEdgePolygonIncidence(VykArray<int32_t>& edgePolygons, VykArray<int32_t>& edgePolygonOffsets,
                                   VykArray<int32_t>& polygonEdges, VykArray<int32_t>& polygonEdgeOffsets);
    // True without edges, or when every side has an edge.
    bool EdgesCoverPolygons() const;
    // Looks every side up here and in other; changes nothing.
    void ProbeEdgesAgainst(const VykMesh* other) const;
    // "TestMesh": eight points, six quads of a closed box.
    static VykMesh* CreateTestMesh(VykManager* manager);

    // ---- Removal (release the edge lookups first: removal does not update them)
    // Removes the polygon and its corners; each of its edges moves to the first
    // side of another polygon joining the same points, or goes. Every layer
    // element indexed by polygon, corner or edge follows, and Direct material
    // elements become IndexToDirect on every layer. The polygon, or -1 (nothing
    // changed) when out of range.
    int RemovePolygon(int polygon);
    // Removes the listed edges and layer 0's by-edge entries: the count, or -1
    // (nothing changed) without layer 0 or unless the list ascends inside the edges.
    int RemoveEdges(const VykArray<int32_t>* edges);
    // Appends polygons of under 3 corners, with a -1 corner other than the
    // last, or with a repeated point. With stopAtFirst, true at the first
    // such polygon of 3 or more corners. True when the list is not empty.
    bool FindDegeneratePolygons(VykArray<int32_t>* list, bool stopAtFirst = false) const;
    bool HasDegeneratePolygons() const;
    // Removes every degenerate polygon, as RemovePolygon would from the last
    // to the first, in one pass; how many there were.
    int RemoveDegeneratePolygons();
    // The polygon's entries, corner standing for its first corner, of one element.
    void RemovePolygonFromTextureElement(VykLayerElementTexture* element, int polygon, int corner);
    void RemovePolygonFromUVElement(VykLayerElementUV* element, int polygon, int corner);

    // ---- Normals (layer 0)
    // Per control point, or per corner with the smoothing elements' corners
    // taking their point's smooth normal. Existing normals stay unless
    // overwrite. False without layer 0.
    bool GenerateNormals(bool overwrite = false, bool byControlPoint = false, bool clockwise = false);
    // One normal per control point, (0, 0, 0, 1) for points no corner uses
    // and for every point when a corner's point is invalid.
    void GenerateControlPointNormals(bool clockwise = false);
    // Per control point, the sum and count of its corners' cross products;
    // false, leaving it empty, at a corner whose point is invalid.
    bool AccumulateControlPointNormals(VykArray<VykMeshNormalRecord>& accumulator, bool clockwise) const;
    // Per corner, its normalised cross product with count 1; false, leaving
    // it empty, at an invalid point.
    bool ComputeCornerNormals(VykArray<VykMeshNormalRecord>& accumulator, bool clockwise) const;
    // True when one stored control-point normal lies within 0.01 of its
    // counter-clockwise normal.
    bool NormalsFollowCounterClockwise() const;
    // Averages the values of each point's corners that are equal in the
    // reference mesh's normals; false unless its structure and normal
    // elements match this mesh's.
    bool AverageNormalsLike(const VykMesh* reference);

    // ---- Tangents and binormals, by polygon vertex in a chosen layer
    // From the points, the first normal element and the UV element; corners
    // sharing a point, normal, UV index and (unless ignoreHandedness)
    // handedness share one averaged frame. False without the UV element or
    // layer 0's normals, or for a corner without a control point; true,
    // changing nothing, when layer 0 has tangents and overwrite is false.
    bool GenerateTangents(VykLayerElementUV* uvs, int layer, bool overwrite = false, bool ignoreHandedness = false);
    // The first UV element of that name over the layers and channels.
    bool GenerateTangentsForUVSet(const char* name, bool overwrite = false, bool ignoreHandedness = false);
    // The layer's diffuse UV element; false when the layer does not exist.
    bool GenerateTangentsForLayer(int layer, bool overwrite = false, bool ignoreHandedness = false);
    // Every UV element of every layer; a failure skips the rest of its layer.
    // The last call's result, true when none was made, false without layers.
    bool GenerateAllTangents(bool overwrite = false, bool ignoreHandedness = false);

    // ---- Control-point split and merge
    // Gives every corner beyond a point's first a new point of its own (the
    // numbers counting up in corner order) with the corner's normal and the
    // channel's UV; skin weights, targets and edges follow, and the first
    // smoothing element goes when there are edges. False, changing nothing,
    // without layer 0, points, or for a corner outside the points.
    bool SplitSharedControlPoints(int channel = eVykTextureDiffuse);
    // Each point's representative: itself, or the last earlier point within
    // 1e-4. True when any two points are that close.
    bool FindCoincidentControlPoints(VykArray<int32_t>* map) const;
    // Folds every point into its representative; corners, normals (then per
    // corner), edges, clusters and targets follow. False, changing nothing,
    // unless the map has one entry per point, each a representative not
    // above its index whose own entry is itself.
    bool MergeControlPoints(const VykArray<int32_t>* map);

    // ---- Layer data of corners, creases and holes
    // The position of the corner's value in the element's direct array (may be
    // -1 from an index array); false for a corner or mapping it cannot resolve.
    bool GetCornerElementIndex(const VykLayerElement* element, int polygon, int position, int& index) const;
    // The value as four doubles; an unmapped corner (-1) is true with
    // allowUnmapped, its output untouched.
    bool GetCornerElementValue(const VykLayerElement* element, int polygon, int position, VykVector4& value,
                               bool allowUnmapped = false) const;
    // The first normal element's value at the corner; value untouched when
    // there is none or the corner has no value.
    void GetCornerNormal(int polygon, int position, VykVector4& value) const;
    // One normal per corner in corner order; false, out emptied, when there is
    // no normal element or a corner has none.
    bool GetCornerNormals(VykArray<VykVector4>* out) const;
    // The corner's UV in the named UV set. unmapped tells whether its index is
    // -1; such a corner is true with uv untouched.
    bool GetCornerUV(int polygon, int position, const char* uvSetName, VykVector2& uv, bool& unmapped) const;
    // One UV per corner, (0, 0) for unmapped corners, whose corner indexes go
    // to unmapped when given; false, uvs emptied, when a corner fails.
    bool GetCornerUVs(const char* uvSetName, VykArray<VykVector2>* uvs, VykArray<int32_t>* unmapped = nullptr) const;

    // ---- Index set-up on layer 0 (layer 0 and the element are made when missing)
    // IndexToDirect; by control point (one zero per point, and nothing beyond
    // the reference when there are none), by polygon, or all same.
    void InitMaterialIndices(VykMappingMode mapping);
    // IndexToDirect; by polygon (one zero per polygon) or all same.
    void InitTextureIndices(VykMappingMode mapping, int channel = eVykTextureDiffuse);
    // Clears the UV element and sets its modes: by control point and Direct,
    // by polygon vertex and IndexToDirect, or all same and Direct. Any other
    // mapping leaves none and Direct and returns false; else the clear's result.
    bool InitTextureUVIndices(VykMappingMode mapping, int channel = eVykTextureDiffuse);
    // count zero UVs.
    void InitTextureUV(int count, int channel = eVykTextureDiffuse);
    // IndexToDirect; by polygon (one zero per polygon) or all same.
    void InitElementIndices(VykLayerElement* element, VykMappingMode mapping);

    // ---- UVs and UV indexes on layer 0 (nothing is created)
    void AddTextureUV(const VykVector2& uv, int channel = eVykTextureDiffuse);
    int GetTextureUVCount(int channel = eVykTextureDiffuse) const;
    // -1 unless the UV element maps by polygon vertex through IndexToDirect
    // and the corner lies in its index array.
    int GetTextureUVIndex(int polygon, int position, int channel = eVykTextureDiffuse) const;
    // Under the same element rule, grows a short index array to the corner
    // count (new entries 0) and stores the index at the corner.
    void SetTextureUVIndex(int polygon, int position, int uvIndex, int channel = eVykTextureDiffuse);
    // The channel's texture element of layer: made only for the first polygon
    // and a texture other than -1; when it maps by polygon through an index
    // array, its entry for the last polygon becomes textureIndex.
    void SetLastPolygonTexture(VykLayer* layer, int textureIndex, int channel = eVykTextureDiffuse);

    // ---- Arrays of layer 0; *out is null first, false when it stays so
    bool GetTextureUV(VykLayerElementArrayTemplate<VykVector2>** out, int channel = eVykTextureDiffuse) const;
    // Index arrays, only of elements referencing through one.
    bool GetMaterialIndices(VykLayerElementArrayTemplate<int>** out) const;
    bool GetTextureIndices(VykLayerElementArrayTemplate<int>** out, int channel = eVykTextureDiffuse) const;
    // Entries of the smoothing element's index array; 0 without the element.
    int GetSmoothingIndexCount() const;

    // Layers with at least one UV element, and a layer's UV channels ascending.
    int GetUVLayerCount() const;
    VykArray<int32_t> GetLayerUVChannels(int layer) const;
    // The first layer's element of the kind, by edge / control point / polygon
    // and Direct; getters answer 0 (false) outside it, setters never grow it,
    // array setters refuse a source shorter than the direct array.
    double GetEdgeCrease(int edge) const;
    bool SetEdgeCrease(int edge, double value);
    bool GetEdgeCreaseArray(VykLayerElementArrayTemplate<double>*& out) const;
    bool SetEdgeCreaseArray(const VykArray<double>* values);
    double GetVertexCrease(int point) const;
    bool SetVertexCrease(int point, double value);
    bool GetVertexCreaseArray(VykLayerElementArrayTemplate<double>*& out) const;
    bool SetVertexCreaseArray(const VykArray<double>* values);
    bool IsPolygonHole(int polygon) const;
    bool SetPolygonHole(int polygon, bool value);
    bool GetHoleArray(VykLayerElementArrayTemplate<bool>*& out) const;
    bool SetHoleArray(const VykArray<bool>* values);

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
    VykArray<VykMeshPolygon> mSourcePolygons;
    VykArray<int32_t> mSourcePolygonVertices;
    int32_t mSourceControlPointCount = 0;

    int32_t mSmoothness = 0;
    int32_t mPreviewDivisionLevels = 0;
    int32_t mRenderDivisionLevels = 0;
    bool mDisplaySubdivisions = false;
    int32_t mBoundaryRule = 0;
    bool mPreserveBorders = false;
    bool mPreserveHardEdges = false;
    bool mPropagateEdgeHardness = false;

private:
    // The work of AppendPolygons, zeroing the corners or not.
    int32_t* AppendPolygonRuns(const int32_t* sizes, int polygonCount, int group, bool zeroCorners);
    // The corners the sizes add up to; -1 for a size below 1 or totals past
    // INT32_MAX for a mesh of firstPolygon polygons and firstCorner corners.
    static int64_t CornersOfRuns(const int32_t* sizes, int polygonCount, int firstPolygon, int firstCorner);
    // Appends the records of polygons of those sizes, the first at corner first.
    bool AppendPolygonRecords(const int32_t* sizes, int polygonCount, int group, int32_t first);
    // The polygon holding the corner by binary search; -1 when none.
    int CornerPolygon(int corner) const;
    // The corner after corner in polygon; -1 when outside the corners.
    int NextCorner(int polygon, int corner) const;
    int PreviousCorner(int polygon, int corner) const;
    // Smoothed corners of corners take their point's smooth normal.
    void SmoothCornerNormals(VykArray<VykMeshNormalRecord>& corners, bool clockwise);
    // Removes the ascending, distinct polygons in one pass.
    void RemovePolygons(const int32_t* polygons, int count);
    void RemovePolygonFromElement(VykLayerElement* element, int polygon, int corner);
    // Drops the wrap table, the editing caches and the corner-to-edge table.
    void ReleaseEdgeState();

    VykMeshEdgeState* mEdgeState = nullptr;
};

// Diagnostics over the "TestMesh": the edge walk and lookups, and a by-edge
// smoothing element. Each destroys its mesh; false when none could be made.
bool VykMeshDiagnoseEdgeLookup(VykManager* manager);
bool VykMeshDiagnoseEdgeSmoothing(VykManager* manager);
// The split of the "TestMesh", and the split followed by a merge.
bool VykMeshDiagnoseSplit(VykManager* manager);
bool VykMeshDiagnoseSplitAndMerge(VykManager* manager);

// The tangent frame of one triangle from its positions, normals and UVs;
// the tangents' w holds the handedness. The caller zeroes the tangents.
void VykComputeTriangleTangents(VykVector4 tangents[3], VykVector4 binormals[3], const VykVector4 positions[3],
                                const VykVector4 normals[3], const VykVector2 uvs[3]);
