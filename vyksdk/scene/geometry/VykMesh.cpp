/*
 * Builds, copies and reads a mesh made of polygon records that each cover a run of one shared
 * corner array. A mesh grows either one polygon at a time, where BeginPolygon opens an empty
 * record and AddPolygon extends the last one, or in batches, where corners are added first and
 * taken back if the records cannot follow. Only the one-at-a-time path also writes material,
 * texture and UV indexes into layer elements. Reset, Copy and ClearPolygons release the cached
 * edge state before they replace the arrays.
 */
#include "vyksdk/scene/geometry/VykMesh.h"

#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"
#include "vyksdk/scene/geometry/VykMeshCornerLists.h"

#include <algorithm>

VYK_OBJECT_IMPLEMENT(VykMesh)

namespace vyk_mesh_detail {

bool UsesIndexArray(const VykLayerElement* element)
{
    const VykReferenceMode mode = element->GetReferenceMode();
    return mode == eVykIndex || mode == eVykIndexToDirect;
}

// Grows the index array to count entries (new ones zero) and stores value in
// the last. Appending one entry goes through Add, whose capacity doubles, so
// building a mesh polygon by polygon stays linear.
void StoreIndexAt(VykLayerElementArrayTemplate<int>& indices, int count, int value)
{
    if (count <= 0)
        return;
    if (indices.GetCount() == count - 1) {
        indices.Add(value);
        return;
    }
    // Reached when the array lags by more than one entry or already has an entry for this
    // position. With 2 entries and a count of 5, entries 2 and 3 become 0 and entry 4 gets the
    // value; a second store with the same count overwrites the last entry.
    indices.SetCount(count);
    indices.SetAt(count - 1, value);
}

} // namespace vyk_mesh_detail

VykMesh::VykMesh(VykManager* manager, const char* name)
    : VykGeometry(manager, name)
{
}

VykMesh::~VykMesh()
{
    ReleaseEdgeState();
}

void VykMesh::Construct(const VykObject* source)
{
    VykGeometry::Construct(source);
    Reset();
}

void VykMesh::Destruct(bool recursive)
{
    Reset();
    VykGeometry::Destruct(recursive);
}

void VykMesh::ClearSwapData()
{
    VykGeometry::ClearSwapData();
}

int32_t VykMesh::GetAttributeType() const
{
    return static_cast<int32_t>(VykAttributeType::Mesh);
}

void VykMesh::Reset()
{
    // The edge lookups describe the corners and edges cleared below, so they go first.
    ReleaseEdgeState();
    mPolygons.Clear();
    mPolygonVertices.Clear();
    mEdges.Clear();
    mSourcePolygons.Clear();
    mSourcePolygonVertices.Clear();
    mSourceControlPointCount = 0;
    mControlPoints.Clear();
    ClearLayers();
    mSmoothness = 0;
    mPreviewDivisionLevels = 0;
    mRenderDivisionLevels = 0;
    mDisplaySubdivisions = false;
    mBoundaryRule = 0;
    mPreserveBorders = false;
    mPreserveHardEdges = false;
    mPropagateEdgeHardness = false;
}

VykObject& VykMesh::Copy(const VykObject& other)
{
    if (!IsSameClassAs(&other))
        return *this;
    VykGeometry::Copy(other);
    // Edge lookups are not copied. Those held here describe the old arrays and would give wrong
    // answers for the new ones.
    ReleaseEdgeState();
    const VykMesh& source = static_cast<const VykMesh&>(other);
    mPolygons = source.mPolygons;
    mPolygonVertices = source.mPolygonVertices;
    mEdges = source.mEdges;
    mSmoothness = source.mSmoothness;
    mPreviewDivisionLevels = source.mPreviewDivisionLevels;
    mRenderDivisionLevels = source.mRenderDivisionLevels;
    mDisplaySubdivisions = source.mDisplaySubdivisions;
    mBoundaryRule = source.mBoundaryRule;
    mPreserveBorders = source.mPreserveBorders;
    mPreserveHardEdges = source.mPreserveHardEdges;
    mPropagateEdgeHardness = source.mPropagateEdgeHardness;
    return *this;
}

void VykMesh::Compact()
{
    // Resizing to the current count changes no entry; it gives back the spare capacity left by
    // growth. The storage may move, so pointers taken from the arrays earlier must not be used
    // afterwards.
    mPolygons.Resize(mPolygons.GetCount());
    mPolygonVertices.Resize(mPolygonVertices.GetCount());
    mEdges.Resize(mEdges.GetCount());
    VykGeometry::Compact();
}

// ---- Building ----------------------------------------------------------------

void VykMesh::BeginPolygon(int material, int texture, int group, bool withTexture)
{
    VykMeshPolygon record;
    // The run starts at the present end of the corner array and has size 0 until AddPolygon
    // extends it. After a quad and a triangle, the third polygon starts at corner 7.
    record.first = mPolygonVertices.GetCount();
    record.group = group;
    mPolygons.Add(record);

    VykLayer* layer = GetLayer(0);
    if (!layer)
        layer = GetLayer(CreateLayer());
    // The polygon record stays even when no layer can be had; only its material and texture are
    // skipped.
    if (!layer)
        return;
    const int polygons = mPolygons.GetCount();
    VykLayerElementMaterial* materials = layer->GetMaterials();
    // The new record is already counted, so 1 means the first polygon. If the first polygon passes
    // -1 and the second passes 2, no element is created and the 2 is not stored.
    if (!materials && polygons == 1 && material != -1)
        materials = static_cast<VykLayerElementMaterial*>(layer->CreateLayerElementOfType(eVykLayerElementMaterial));
    // Once the element exists, -1 is stored like any other value, which keeps one entry per
    // polygon.
    if (materials && materials->GetMappingMode() == eVykByPolygon && vyk_mesh_detail::UsesIndexArray(materials))
        vyk_mesh_detail::StoreIndexAt(materials->GetIndexArray(), polygons, material);
    if (withTexture)
        SetLastPolygonTexture(layer, texture, eVykTextureDiffuse);
}

void VykMesh::BeginPolygonWithChannels(int material, const int textures[31])
{
    // Texture handling is switched off here because the loop below writes every texture channel
    // itself.
    BeginPolygon(material, -1, -1, false);
    // A null textures array acts as -1 for each channel: no element is created, but existing
    // by-polygon elements still get an entry for this polygon.
    for (int channel = VykLayer::kFirstTextureChannel; channel <= VykLayer::kLastTextureChannel; ++channel)
        SetLastPolygonTexture(GetLayer(0), textures ? textures[channel] : -1, channel);
}

void VykMesh::SetLastPolygonTexture(VykLayer* layer, int textureIndex, int channel)
{
    if (!layer || channel < VykLayer::kFirstTextureChannel || channel > VykLayer::kLastTextureChannel)
        return;
    const int polygons = mPolygons.GetCount();
    VykLayerElementTexture* element = layer->GetTextures(channel);
    // A channel number serves both a texture and a UV element; false asks for the texture element,
    // while AddPolygon passes true for the UV one.
    if (!element && polygons == 1 && textureIndex != -1)
        element = static_cast<VykLayerElementTexture*>(layer->CreateLayerElementOfType(channel, false));
    if (element && element->GetMappingMode() == eVykByPolygon && vyk_mesh_detail::UsesIndexArray(element))
        vyk_mesh_detail::StoreIndexAt(element->GetIndexArray(), polygons, textureIndex);
}

void VykMesh::AddPolygon(int controlPoint, int uvIndex)
{
    // The corner is added before its UV index is stored, because the corner count then gives the
    // entry's position. If corners 0 to 2 come without a UV index and corner 3 brings 7, the index
    // array becomes 0, 0, 0, 7.
    mPolygonVertices.Add(controlPoint);
    if (uvIndex != -1) {
        // BeginPolygon makes layer 0; a corner added without it still keeps its UV index.
        VykLayer* layer = GetLayer(0);
        if (!layer)
            layer = GetLayer(CreateLayer());
        VykLayerElementUV* uv = layer ? layer->GetUVs(eVykTextureDiffuse) : nullptr;
        if (layer && !uv)
            uv = static_cast<VykLayerElementUV*>(layer->CreateLayerElementOfType(eVykTextureDiffuse, true));
        if (uv && uv->GetMappingMode() == eVykByPolygonVertex && uv->GetReferenceMode() == eVykIndexToDirect)
            vyk_mesh_detail::StoreIndexAt(uv->GetIndexArray(), mPolygonVertices.GetCount(), uvIndex);
    }
    const int polygons = mPolygons.GetCount();
    // Only the last record can grow, since its run is the one that ends at the end of the corner
    // array. A corner added before any polygon is stored but belongs to none.
    if (polygons > 0)
        ++mPolygons.GetArray()[polygons - 1].size;
}

int32_t* VykMesh::AppendPolygons(const int32_t* sizes, int polygonCount, int group)
{
    return AppendPolygonRuns(sizes, polygonCount, group, true);
}

int32_t* VykMesh::AppendPolygonsForOverwrite(const int32_t* sizes, int polygonCount, int group)
{
    return AppendPolygonRuns(sizes, polygonCount, group, false);
}

int64_t VykMesh::CornersOfRuns(const int32_t* sizes, int polygonCount, int firstPolygon, int firstCorner)
{
    // The sum is kept in 64 bits so that large sizes cannot wrap before the limit test. Sizes 3, 4
    // and 3 give 10, which is accepted as long as firstCorner plus 10 fits in an int32_t.
    int64_t corners = 0;
    for (int p = 0; p < polygonCount; ++p) {
        if (sizes[p] < 1)
            return -1;
        corners += sizes[p];
    }
    if (int64_t(firstPolygon) + polygonCount > INT32_MAX || int64_t(firstCorner) + corners > INT32_MAX)
        return -1;
    return corners;
}

bool VykMesh::AppendPolygonRecords(const int32_t* sizes, int polygonCount, int group, int32_t first)
{
    const int firstPolygon = mPolygons.GetCount();
    // Every record is written below.
    if (!mPolygons.GrowForOverwrite(polygonCount))
        return false;
    // The pointer is taken after the growth, which may have moved the array.
    VykMeshPolygon* records = mPolygons.GetArray() + firstPolygon;
    // Each run starts where the previous one ends: with first at 8 and sizes 3, 4 and 3, the
    // polygons start at 8, 11 and 15.
    for (int p = 0; p < polygonCount; ++p) {
        records[p].first = first;
        records[p].size = sizes[p];
        records[p].group = group;
        first += sizes[p];
    }
    return true;
}

int32_t* VykMesh::AppendPolygonRuns(const int32_t* sizes, int polygonCount, int group, bool zeroCorners)
{
    if (!sizes || polygonCount <= 0)
        return nullptr;
    const int firstPolygon = mPolygons.GetCount();
    const int firstCorner = mPolygonVertices.GetCount();
    const int64_t corners = CornersOfRuns(sizes, polygonCount, firstPolygon, firstCorner);
    // The sizes are validated before either array grows, so bad input needs no undoing.
    if (corners < 0)
        return nullptr;
    if (!(zeroCorners ? mPolygonVertices.Grow(static_cast<int>(corners))
                      : mPolygonVertices.GrowForOverwrite(static_cast<int>(corners))))
        return nullptr;
    // Corners without records would shift the start of the next polygon, so the corner array goes
    // back to its old length when the records cannot be added.
    if (!AppendPolygonRecords(sizes, polygonCount, group, firstCorner)) {
        mPolygonVertices.Resize(firstCorner);
        return nullptr;
    }
    // The pointer is good only until the corner array next changes, so the caller fills the
    // corners before adding more.
    return mPolygonVertices.GetArray() + firstCorner;
}

bool VykMesh::AppendPolygonsFromCorners(int count, const CornerFill& fill, int group)
{
    const int firstCorner = mPolygonVertices.GetCount();
    if (count <= 0 || !fill || int64_t(firstCorner) + count > INT32_MAX)
        return false;
    // fill writes every corner.
    if (!mPolygonVertices.GrowForOverwrite(count))
        return false;
    const int32_t* sizes = nullptr;
    int polygonCount = 0;
    // The order of the conditions matters. The sizes are read after fill has returned, so they
    // must not live in its local variables. Their sum must equal count: for 7 corners, sizes 3 and
    // 4 pass, while 3 and 3 are refused. The records are appended last, so a failure leaves only
    // corners to undo. While it runs, fill must not change the mesh, because it writes straight
    // into the corner array.
    const bool built = fill(mPolygonVertices.GetArray() + firstCorner, &sizes, &polygonCount) && sizes &&
                       polygonCount > 0 &&
                       CornersOfRuns(sizes, polygonCount, mPolygons.GetCount(), firstCorner) == count &&
                       AppendPolygonRecords(sizes, polygonCount, group, firstCorner);
    if (!built)
        mPolygonVertices.Resize(firstCorner);
    return built;
}

VykMesh* VykMesh::AsMesh(VykObject* object)
{
    return object && object->IsRuntime(VykMesh::ClassId) ? static_cast<VykMesh*>(object) : nullptr;
}

void VykMesh::ClearPolygons(int reservePolygons, int reserveCorners)
{
    // The edge array itself stays, but lookups built over the old corners would no longer match.
    ReleaseEdgeState();
    mPolygons.Clear();
    mPolygonVertices.Clear();
    if (reservePolygons > 0)
        mPolygons.Reserve(reservePolygons);
    if (reserveCorners > 0)
        mPolygonVertices.Reserve(reserveCorners);
}

void VykMesh::SetSourceTopology(const VykMeshPolygon* polygons, int polygonCount, const int32_t* corners,
                                int cornerCount, int controlPointCount)
{
    // Both arrays are emptied first, so a null pointer or a count of 0 leaves that part empty. For
    // the same reason the arguments must not point into these two arrays.
    mSourcePolygons.Clear();
    mSourcePolygonVertices.Clear();
    if (polygons && polygonCount > 0 && mSourcePolygons.Resize(polygonCount))
        std::copy(polygons, polygons + polygonCount, mSourcePolygons.GetArray());
    if (corners && cornerCount > 0 && mSourcePolygonVertices.Resize(cornerCount))
        std::copy(corners, corners + cornerCount, mSourcePolygonVertices.GetArray());
    mSourceControlPointCount = controlPointCount < 0 ? 0 : controlPointCount;
}

// ---- Queries -------------------------------------------------------------------

int VykMesh::GetPolygonSize(int polygon) const
{
    if (polygon < 0 || polygon >= mPolygons.GetCount())
        return -1;
    return mPolygons.GetArray()[polygon].size;
}

int VykMesh::GetPolygonVertexIndex(int polygon) const
{
    if (polygon < 0 || polygon >= mPolygons.GetCount())
        return -1;
    return mPolygons.GetArray()[polygon].first;
}

int VykMesh::GetPolygonVertex(int polygon, int position) const
{
    if (polygon < 0 || polygon >= mPolygons.GetCount())
        return -1;
    const VykMeshPolygon& record = mPolygons.GetArray()[polygon];
    // The position is tested against the polygon's own size; otherwise it would run on into the
    // corners of the next polygon.
    if (position < 0 || position >= record.size)
        return -1;
    // A polygon starting at corner 4 with size 3 has its position 2 at corner 6. The result is
    // tested against the corner array as well, since the record alone does not prove the corner
    // exists.
    const int corner = record.first + position;
    if (corner < 0 || corner >= mPolygonVertices.GetCount())
        return -1;
    return mPolygonVertices.GetArray()[corner];
}

int* VykMesh::GetPolygonVertices() const
{
    // The pointer is writable even from a const mesh. Writing through it does not release the edge
    // state, so a caller that changes corners this way must not rely on lookups built before.
    return const_cast<int*>(mPolygonVertices.GetArray());
}

int VykMesh::GetPolygonGroup(int polygon) const
{
    if (polygon < 0 || polygon >= mPolygons.GetCount())
        return -1;
    return mPolygons.GetArray()[polygon].group;
}

int VykMesh::GetPolygonVertexCapped(int corner, int count) const
{
    // A corner outside the array would be read past its end.
    if (corner < 0 || corner >= mPolygonVertices.GetCount())
        return -1;
    const int value = mPolygonVertices.GetArray()[corner];
    // As unsigned numbers, negative values become very large, so one comparison catches both ends.
    // With a count of 8, the values 9 and -1 both give 7.
    if (static_cast<unsigned>(value) >= static_cast<unsigned>(count))
        return count - 1;
    return value;
}

bool VykMesh::IsTriangleMesh() const
{
    for (const VykMeshPolygon& polygon : mPolygons) {
        if (polygon.size != 3)
            return false;
    }
    return true;
}

void VykMesh::GetControlPointCorners(VykMeshCornerLists* lists) const
{
    const int points = GetControlPointsCount();
    if (!lists || points <= 0)
        return;
    // The caller's object may already hold lists, and the new ones go behind them. With 5 lists
    // present, the corners of control point 2 go to list 7.
    const int base = lists->GetCount();
    lists->AddLists(points);
    const int corners = mPolygonVertices.GetCount();
    const int32_t* vertices = mPolygonVertices.GetArray();
    // Corners are visited in ascending order, so each list receives its corners in ascending order
    // too.
    for (int corner = 0; corner < corners; ++corner) {
        // Indexes outside the points, negative ones included, go to the last list.
        unsigned point = static_cast<unsigned>(vertices[corner]);
        if (point >= static_cast<unsigned>(points))
            point = static_cast<unsigned>(points - 1);
        lists->GetList(base + static_cast<int>(point))->Add(corner);
    }
    lists->Compact();
}
