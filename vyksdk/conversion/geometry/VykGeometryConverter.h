// The toolbox that reshapes geometry inside a scene: triangulation of meshes,
// smoothing conversions and the per-corner control-point split. A plain class
// holding only its manager; built on the caller's stack for one task. Every
// object it makes is created in that manager. Failures are null or false
// results; nothing is reported through a status.
#pragma once

#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykArray.h"

#include <cstdint>

class VykCluster;
class VykGeometry;
class VykGeometryBase;
class VykLayerElement;
class VykManager;
class VykMesh;
class VykNode;
class VykNodeAttribute;
class VykNurbs;
class VykNurbsSurface;
class VykObject;
class VykPatch;
class VykSurfaceEvaluator;
class VykScene;
class VykVector4;
class VykWeightedMapping;

class VykGeometryConverter
{
public:
    explicit VykGeometryConverter(VykManager* manager) : mManager(manager) {}
    ~VykGeometryConverter() = default;

    VykManager* GetManager() const { return mManager; }

    // ---- Triangulation
    // The attribute that now stands for the geometry: the attribute itself
    // when it is already made of triangles or is no mesh; a new triangle mesh
    // put on every node that used it (as their default attribute; with
    // replace the source is removed and destroyed); null, nothing changed,
    // for a mesh without control points, with a degenerate polygon or with a
    // corner outside its control points.
    VykNodeAttribute* Triangulate(VykNodeAttribute* attribute, bool replace, bool legacy);
    // The triangle mesh Triangulate would put on the nodes, attached to
    // nothing and leaving the attribute and its scene as they are; null when
    // the attribute is already made of triangles, is no geometry or cannot be
    // cut (see Triangulate).
    VykMesh* TriangulateDetached(VykNodeAttribute* attribute, bool legacy);
    // Every node attribute of the object through Triangulate; false when any
    // call gave null (the others still run).
    bool TriangulateScene(VykObject* object, bool replace, bool legacy);
    // The triangle mesh of a checked source (corners inside its control
    // points, no degenerate polygon), attached to nothing: polygons of four
    // or more corners cut in their plane, or by the strip pattern.
    VykMesh* TriangulateMesh(VykMesh* source);
    VykMesh* TriangulateMeshLegacy(VykMesh* source);

    // Turns the first Direct material element (layers in order) into
    // IndexToDirect with the index array 0 .. n - 1; whether it switched one,
    // and in which layer.
    bool IndexDirectMaterials(VykMesh* mesh, int* layer = nullptr);
    // Returns the layer's material element, switched by IndexDirectMaterials,
    // to Direct without an index array.
    void RestoreDirectMaterials(VykMesh* mesh, int layer);
    // Brings every element mapped by polygon vertex or by polygon to the given
    // counts (its index array when indexed, else its direct array; every data
    // array of a user-data element), emptied first when clear is set.
    void ResizeLayerElements(VykMesh* mesh, int corners, int polygons, bool clear);

    // Destroys every blend shape of the geometry with its channels and their
    // "DeformPercent" curve nodes; with destroyCurves also the curves left
    // without sources and with at most one destination.
    void RemoveBlendShapes(VykGeometry* geometry, bool destroyCurves);

    // ---- Smoothing conversions
    // False when the mesh has no normal element that gives every corner a
    // value, or a corner lies outside the control points; otherwise every
    // corner gets its own control point, with its normal on it, and every
    // blend-shape target (partial ones made whole) a point per corner too.
    bool SplitControlPointsPerPolygonVertex(VykMesh* mesh);
    // Edge smoothing from normals mapped by control point or polygon vertex.
    bool ComputeEdgeSmoothingFromNormals(VykMesh* mesh);
    // Smoothing groups from the edge smoothing of the numbered smoothing
    // layer; false, the element unchanged, when a region needs a 33rd group.
    bool ComputePolygonSmoothingFromEdgeSmoothing(VykMesh* mesh, int32_t layer);
    bool ComputeEdgeSmoothingFromPolygonSmoothing(VykMesh* mesh, int32_t layer);

    // ---- Split and merge
    // One new mesh per material the polygons use (named after the node with
    // "_Material" and the slot), with the control points, layer values, skin
    // weights and targets of its polygons; an index outside the node's
    // materials goes to one extra slot. False for a mesh without node or
    // geometry, or material elements in two layers; true, unchanged, when
    // there is nothing to split.
    bool SplitMeshPerMaterial(VykMesh* mesh, bool replace);
    bool SplitMeshesPerMaterial(VykObject* object, bool replace);
    // Empty elements of the source's kinds (normal, material, vertex colour,
    // user data, UVs of channels 14 to 29) and modes, layer by layer.
    bool CopyLayerStructure(VykMesh* destination, VykMesh* source);
    // The corner's (or, in polygon mode, the polygon's) layer values appended
    // to the destination; false for a corner without a control point.
    bool AppendCornerValues(VykMesh* destination, VykMesh* source, int polygon, int corner, int polygonVertex,
                            bool skipControlPoint, bool polygonMode);

    // A new node (not placed under any) named name, with a new mesh holding
    // the listed nodes' meshes in world space: points, polygons, edges, the
    // first skins (clusters of one link merged), materials (one index per
    // polygon, -1 where none translates) and the layer elements that every
    // mesh shares. Null, creating nothing, for an empty list or a listed
    // node without a mesh.
    VykNode* MergeMeshes(const VykArray<VykNode*>* nodes, const char* name, VykScene* scene);

    // ---- Scene passes
    // Moves the root's children under a new "Re-center Root Node" placed at
    // minus the scene's box centre; false (nothing moved) without children or
    // box, for a centre not finite or nearer the origin than the threshold.
    bool RecenterSceneToWorldCenter(VykScene* scene, double threshold);
    // Removes the degenerate polygons of every node's mesh, depth first; a
    // mesh left without polygons or with one of under 3 corners is destroyed.
    // The nodes whose meshes changed are listed when a list is given.
    void RemoveBadPolygonsFromMeshes(VykScene* scene, VykArray<VykNode*>* nodes);

    // ---- Weighted mappings and deformer transfer (mappings are made by the
    // caller with the source's and the destination's control-point counts)
    // Relates every point of the destination to the triangle of the source
    // that the line along its normal meets first (barycentric weights);
    // points that meet none borrow their neighbours' relations by distance.
    // False for a null argument, no points, no destination normals, a source
    // polygon other than a triangle or a corner outside the source's points.
    bool MapMeshToMesh(VykMesh* source, VykMesh* destination, VykWeightedMapping* mapping);
    // Replaces the destination's skins by one carrying the source's first
    // skin's clusters through the mapping.
    void TransferSkin(VykGeometry* source, VykGeometry* destination, VykWeightedMapping* mapping);
    // One new cluster per source cluster; the first cluster's link mode decides
    // the normalisation ("Total1" replaces normalize).
    void TransferClusters(const VykArray<VykCluster*>& clusters, int sourceCount, VykArray<VykCluster*>& out,
                          int destinationCount, VykWeightedMapping* mapping);
    void FillClusterFromMapping(int cluster, const VykWeightedMapping& clusterMapping,
                                const VykWeightedMapping& mapping, VykCluster* out);
    // Target shapes rebuilt on the destination's points (missing target
    // points are the source geometry's).
    void TransferBlendShapes(VykGeometry* source, VykGeometry* destination, VykWeightedMapping* mapping);
    // Copies each channel's curve of every layer of every stack, or its
    // "DeformPercent" where the source channel has no curve.
    void TransferBlendShapeAnimation(VykScene* scene, VykGeometry* source, VykGeometry* destination);

    // Fills the mapping from the source's control points to the destination
    // mesh's (a mesh by MapMeshToMesh, a NURBS, surface or patch through the
    // mesh's UVs), then carries skins and blend shapes through it.
    bool ComputeControlPointWeightedMap(VykNodeAttribute* source, VykNodeAttribute* destination,
                                        VykWeightedMapping* mapping, bool rescale);
    // Relates each mesh point, at its first corner with an unseen UV index,
    // to the surface control points weighing on its UV (clamped into the
    // knot domain; rescale maps 0..1 onto it). Corners without a UV index
    // are skipped.
    bool MapSurfaceToMesh(VykNurbsSurface* surface, VykMesh* mesh, VykWeightedMapping* mapping, bool rescale,
                          bool swapUV);
    bool MapPatchToMesh(VykPatch* patch, VykMesh* mesh, VykWeightedMapping* mapping, bool rescale);

    // ---- Tessellation of NURBS and patches into triangle meshes
    // Null for null, an invalid NURBS, a grid short of its points or a
    // direction with fewer control points than its order.
    VykMesh* TessellateNurbs(VykNurbs* nurbs);
    VykMesh* TessellatePatch(VykPatch* patch);
    // Tessellates the node's NURBS or patch with both steps multiplied by the
    // factor and attaches the mesh beside it with its deformers carried.
    bool TessellateNodeSurface(VykNode* node, double stepFactor);
    bool AttachConvertedMesh(VykNode* node, VykGeometry* oldGeometry, VykMesh* mesh, VykWeightedMapping* mapping,
                             bool transfer);
    bool TransferDeformers(VykNode* node, VykGeometry* oldGeometry, VykGeometry* newGeometry);
    // Puts the attribute in place of the node's default attribute on every
    // node holding that, then destroys the old one.
    void ReplaceNodeAttribute(VykNode* node, VykNodeAttribute* attribute);
    bool ReplaceNodeGeometry(VykNode* node, VykGeometry* geometry);
    // A mesh carrying the surface's layers and pivot, for a tessellation.
    VykMesh* CreateMeshFromSurface(VykGeometry* surface);
    // Two triangles per grid cell (wrap cells in closed directions) with four
    // UVs per cell in the diffuse UV element.
    void BuildGridTriangles(VykMesh* mesh, int nu, int nv, bool uClosed, bool vClosed, bool reverse);
    void TessellateTargetShapes(VykGeometry* surface, VykMesh* mesh, VykSurfaceEvaluator* evaluator, int countU,
                                int countV);

    // ---- Patch, NURBS and NURBS surface conversions
    // Patches of types 0 (Bezier), 3 (B-spline) and 4 (linear) only; null for
    // another type or a direction with fewer control points than its order.
    VykNurbs* PatchToNurbs(VykPatch* patch);
    VykNurbsSurface* PatchToNurbsSurface(VykPatch* patch);
    VykNurbs* ConvertPatchToNurbs(VykPatch* patch);
    VykNurbsSurface* ConvertPatchToNurbsSurface(VykPatch* patch);
    VykNurbsSurface* ConvertNurbsToNurbsSurface(VykNurbs* nurbs);
    // Keeps the surface's weights.
    VykNurbs* ConvertNurbsSurfaceToNurbs(VykNurbsSurface* surface);
    bool ConvertPatchToNurbsInPlace(VykNode* node);
    bool ConvertPatchToNurbsSurfaceInPlace(VykNode* node);
    bool ConvertNurbsToNurbsSurfaceInPlace(VykNode* node);
    bool ConvertNurbsSurfaceToNurbsInPlace(VykNode* node);
    // Member nodes of the scene whose attribute is a NURBS surface get an
    // equivalent NURBS in its place.
    void ReplaceNurbsSurfacesByNurbs(VykScene* scene);
    // A copy with U and V exchanged (swapUV), its first skin's cluster indexes
    // remapped (swapClusters) and its targets transposed (either flag).
    VykNurbs* SwapNurbsUV(VykNurbs* nurbs, bool swapUV, bool swapClusters);
    VykNurbsSurface* SwapNurbsSurfaceUV(VykNurbsSurface* surface, bool swapUV, bool swapClusters);
    void CopyNurbsSurfaceToNurbs(VykNurbs* nurbs, const VykNurbsSurface* surface);
    void CopyNurbsToNurbsSurface(VykNurbsSurface* surface, const VykNurbs* nurbs);
    // Every target point and normal with w <= 0 gets w = 1.
    void FixShapeWeights(VykGeometry* geometry);

    // The object as that class (or a class derived from it); null otherwise.
    static VykNurbs* CastToNurbs(VykObject* object);
    static VykNurbsSurface* CastToNurbsSurface(VykObject* object);
    static VykPatch* CastToPatch(VykObject* object);

private:
    VykManager* mManager;
};

// The node's global matrix at the static time times its geometric matrix
// (pivot set 0), the geometric one applied first.
VykAffineMatrix VykEvaluateGeometryGlobalMatrix(VykNode* node);

// Barycentric weights of the line's meeting point with the triangle, as w0,
// then the weight of p2, then that of p1; false for a miss.
bool VykRayTriangleWeights(const VykVector4& origin, const VykVector4& direction, const VykVector4& p0,
                           const VykVector4& p1, const VykVector4& p2, double& w0, double& w2, double& w1);
// Relates cluster k to each of its control points with its weight; entries
// outside the mapping's points are skipped.
void VykFillClusterMapping(const VykArray<VykCluster*>& clusters, VykWeightedMapping& mapping);

// The knots of a patch direction of K knots: type 0 clamped cubic, type 3
// uniform, type 4 clamped linear; nothing for another type.
void VykFillPatchKnots(double* knots, int knotCount, int patchType);
// Rewrites the points, read as rows x columns (row-major), as columns x rows;
// points missing from a short array are taken as (0, 0, 0, 1).
void VykTransposeControlPointGrid(VykGeometryBase* geometry, int rows, int columns);
// The span k with knots[k] <= u < knots[k + 1] (n the highest control-point
// index, p the degree); n when u is knots[n + 1].
int32_t VykFindKnotSpan(int32_t n, int32_t p, double u, const double* knots);
// w = 1 on every control point, and on every normal of the first normal element.
void VykSetControlPointWeightsToOne(VykGeometryBase* geometry);
void VykSetNormalWeightsToOne(VykGeometryBase* geometry);

// The group-bit test of the smoothing-group conversion.
// The test adds the bit to the polygon's mask unless a polygon across one of
// its hard edges already holds it; outside the arrays it refuses.
bool VykTrySmoothingGroupBit(uint32_t bit, VykArray<uint32_t>& masks, int32_t polygon,
                             const VykArray<int32_t>& edgePolygons, const VykArray<int32_t>& edgePolygonOffsets,
                             const VykArray<int32_t>& polygonEdges, const VykArray<int32_t>& polygonEdgeOffsets,
                             const VykArray<int32_t>& edgeSmoothing);
