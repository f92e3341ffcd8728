// Layer data by corner: the resolution of (polygon, position) into an
// element's direct array, the UV layer queries, and the crease and hole
// accessors.
#include "vyksdk/scene/geometry/VykMesh.h"

#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"

namespace {

// These numbers serve twice in DirectElement: to find the layer that has the element and to fetch
// the element from it. Each is paired below with one value type and one mapping, creases with
// double and holes with bool.
constexpr int kVertexCrease = 9;
constexpr int kEdgeCrease = 10;
constexpr int kHole = 11;

// The first layer's element of that type when it has the mapping and Direct reference.
template <typename T>
VykLayerElementTemplate<T>* DirectElement(const VykMesh* mesh, int type, VykMappingMode mapping)
{
    const VykLayer* layer = mesh->GetLayerOfType(0, type);
    if (!layer)
        return nullptr;
    // The const is cast away because getters and setters share this lookup; the setters then write
    // through the returned element.
    auto* element = const_cast<VykLayerElement*>(layer->GetLayerElementOfType(type));
    // The callers use their index straight as a position in the direct array, which holds only for
    // this mapping with Direct reference. An indexed element is treated as missing.
    if (!element || element->GetMappingMode() != mapping || element->GetReferenceMode() != eVykDirect)
        return nullptr;
    // The cast is unchecked, so T has to be the value type stored under this type number.
    return static_cast<VykLayerElementTemplate<T>*>(element);
}

// Returns T() on failure, 0.0 for a crease and false for a hole, so a caller cannot tell a missing
// element from a stored zero. The index must lie inside both the mesh's own count (bound) and the
// array, which may be shorter.
template <typename T>
T GetOne(const VykMesh* mesh, int type, VykMappingMode mapping, int index, int bound)
{
    VykLayerElementTemplate<T>* element = DirectElement<T>(mesh, type, mapping);
    if (!element || index < 0 || index >= bound)
        return T();
    VykLayerElementArrayTemplate<T>& direct = element->GetDirectArray();
    return index < direct.GetCount() ? direct.GetAt(index) : T();
}

// Overwrites an existing entry and neither creates the element nor grows its array; where either
// is lacking the result is false and nothing changes.
template <typename T>
bool SetOne(VykMesh* mesh, int type, VykMappingMode mapping, int index, int bound, T value)
{
    VykLayerElementTemplate<T>* element = DirectElement<T>(mesh, type, mapping);
    if (!element || index < 0 || index >= bound)
        return false;
    VykLayerElementArrayTemplate<T>& direct = element->GetDirectArray();
    // The count is read before GetLocked because a locked array reports no entries.
    const int count = direct.GetCount();
    if (count == 0 || index >= count)
        return false;
    T* values = direct.GetLocked(eVykArrayAccessWrite | eVykArrayAccessRead);
    if (!values)
        return false;
    values[index] = value;
    direct.Release(&values);
    return true;
}

// Hands out the element's own array, not a copy, so writes through the pointer change the mesh. On
// failure out keeps its former value.
template <typename T>
bool GetAll(const VykMesh* mesh, int type, VykMappingMode mapping, VykLayerElementArrayTemplate<T>*& out)
{
    VykLayerElementTemplate<T>* element = DirectElement<T>(mesh, type, mapping);
    if (!element)
        return false;
    out = &element->GetDirectArray();
    return true;
}

// Fills the array at its present size. With 12 entries, a source of 15 gives its first 12 values,
// while a source of 10 is refused before anything is written.
template <typename T>
bool SetAll(VykMesh* mesh, int type, VykMappingMode mapping, const VykArray<T>* source)
{
    VykLayerElementTemplate<T>* element = DirectElement<T>(mesh, type, mapping);
    if (!element || !source)
        return false;
    VykLayerElementArrayTemplate<T>& direct = element->GetDirectArray();
    const int count = direct.GetCount();
    // A shorter source would be read past its end.
    if (count == 0 || source->GetCount() < count)
        return false;
    T* values = direct.GetLocked(eVykArrayAccessWrite | eVykArrayAccessRead);
    if (!values)
        return false;
    for (int i = 0; i < count; ++i)
        values[i] = (*source)[i];
    direct.Release(&values);
    return true;
}

} // namespace

// Finds the entry in two steps: the mapping turns the corner into a position, then an index array,
// if the reference mode uses one, turns that into the final index. For a polygon with first 4,
// position 2 is corner 6; by control point, mPolygonVertices[6] = 3 gives position 3, and index
// entry 3 holding 7 gives 7. The result is not checked against the direct array, which callers
// must do themselves.
bool VykMesh::GetCornerElementIndex(const VykLayerElement* element, int polygon, int position, int& index) const
{
    // An index entry may itself hold -1, so -1 comes with both results; only the return value
    // tells failure from an unmapped corner.
    index = -1;
    if (!element || polygon < 0 || polygon >= mPolygons.GetCount() || position < 0 ||
        position >= mPolygons[polygon].size)
        return false;
    // Added in 64 bits so that a large first cannot overflow int.
    const int64_t corner = int64_t(mPolygons[polygon].first) + position;
    int64_t at = -1;
    switch (element->GetMappingMode()) {
    case eVykByControlPoint:
        if (corner < 0 || corner >= mPolygonVertices.GetCount())
            return false;
        at = mPolygonVertices[int(corner)];
        break;
    case eVykByPolygonVertex:
        at = corner;
        break;
    case eVykByPolygon:
        at = polygon;
        break;
    // Other mappings, such as by edge or all same, are not resolved to a corner here.
    default:
        return false;
    }
    const VykReferenceMode reference = element->GetReferenceMode();
    if (reference == eVykIndex || reference == eVykIndexToDirect) {
        const auto* arrays = dynamic_cast<const VykLayerElementArraysBase*>(element);
        if (!arrays)
            return false;
        VykLayerElementArrayTemplate<int>& indices = arrays->GetIndexArray();
        if (at < 0 || at >= indices.GetCount())
            return false;
        at = indices.GetAt(int(at));
    }
    index = int(at);
    return true;
}

// With allowUnmapped, an index of exactly -1 counts as success but leaves value untouched, so the
// caller should set it beforehand. Any other index outside the direct array fails.
bool VykMesh::GetCornerElementValue(const VykLayerElement* element, int polygon, int position, VykVector4& value,
                                    bool allowUnmapped) const
{
    int index = -1;
    if (!GetCornerElementIndex(element, polygon, position, index))
        return false;
    const auto* arrays = dynamic_cast<const VykLayerElementArraysBase*>(element);
    if (!arrays)
        return false;
    VykLayerElementArray& direct = arrays->GetDirectArrayBase();
    if (index < 0 || index >= direct.GetCount())
        return allowUnmapped && index == -1;
    // The element's value type is not known here, so the read goes through the untyped base array,
    // with eVykDouble4 naming the type of the buffer.
    VykDouble4 read;
    if (!direct.GetAt(index, &read, eVykDouble4))
        return false;
    value = VykVector4(read[0], read[1], read[2], read[3]);
    return true;
}

// There is no result to test: value keeps what the caller put there when the lookup fails.
void VykMesh::GetCornerNormal(int polygon, int position, VykVector4& value) const
{
    VykVector4 read;
    if (GetCornerElementValue(GetElementNormal(0), polygon, position, read))
        value = read;
}

// Gives one normal per corner, all or nothing: one corner that fails empties the whole array.
// Entries follow the walk over the polygons, counted by next, not the first of each record.
bool VykMesh::GetCornerNormals(VykArray<VykVector4>* out) const
{
    if (!out)
        return false;
    out->Clear();
    const VykLayerElementNormal* normals = GetElementNormal(0);
    const int corners = mPolygonVertices.GetCount();
    if (!normals || !out->Resize(corners))
        return false;
    int next = 0;
    for (int p = 0; p < mPolygons.GetCount(); ++p) {
        for (int k = 0; k < mPolygons[p].size; ++k) {
            // Polygon sizes read from a file may add up to more than the corners.
            if (next >= corners || !GetCornerElementValue(normals, p, k, (*out)[next])) {
                out->Clear();
                return false;
            }
            ++next;
        }
    }
    return true;
}

// A true result has two forms: uv was read, or unmapped is set and uv was left as it was. unmapped
// is written only once the index has been resolved.
bool VykMesh::GetCornerUV(int polygon, int position, const char* uvSetName, VykVector2& uv, bool& unmapped) const
{
    const VykLayerElementUV* element = GetElementUV(uvSetName);
    int index = -1;
    if (!element || !GetCornerElementIndex(element, polygon, position, index))
        return false;
    unmapped = index == -1;
    VykLayerElementArrayTemplate<VykVector2>& direct = element->GetDirectArray();
    if (index >= 0 && index < direct.GetCount()) {
        uv = direct.GetAt(index);
        return true;
    }
    return unmapped;
}

// Works like GetCornerNormals, but unmapped corners get (0, 0) and their output positions go into
// the optional list, which tells them from real UVs at the origin. The set is looked up by name at
// each corner, so a missing set fails at the first one, and a mesh without corners succeeds for
// any name.
bool VykMesh::GetCornerUVs(const char* uvSetName, VykArray<VykVector2>* uvs, VykArray<int32_t>* unmapped) const
{
    if (unmapped)
        unmapped->Clear();
    if (!uvs)
        return false;
    uvs->Clear();
    const int corners = mPolygonVertices.GetCount();
    if (!uvs->Resize(corners))
        return false;
    int next = 0;
    for (int p = 0; p < mPolygons.GetCount(); ++p) {
        for (int k = 0; k < mPolygons[p].size; ++k) {
            bool isUnmapped = false;
            VykVector2 uv;
            if (next >= corners || !GetCornerUV(p, k, uvSetName, uv, isUnmapped)) {
                uvs->Clear();
                return false;
            }
            (*uvs)[next] = isUnmapped ? VykVector2(0.0, 0.0) : uv;
            if (isUnmapped && unmapped)
                unmapped->Add(next);
            ++next;
        }
    }
    return true;
}

// Counts layers, not UV sets: a layer with UVs on three channels adds one.
int VykMesh::GetUVLayerCount() const
{
    int count = 0;
    for (int l = 0; l < GetLayerCount(); ++l) {
        if (GetLayerUVChannels(l).GetCount() > 0)
            ++count;
    }
    return count;
}

// The channels come out in ascending order; a layer index out of range gives an empty array.
VykArray<int32_t> VykMesh::GetLayerUVChannels(int layerIndex) const
{
    VykArray<int32_t> channels;
    const VykLayer* layer = layerIndex >= 0 && layerIndex < GetLayerCount() ? GetLayer(layerIndex) : nullptr;
    if (!layer)
        return channels;
    for (int c = VykLayer::kFirstTextureChannel; c <= VykLayer::kLastTextureChannel; ++c) {
        if (layer->GetUVs(c))
            channels.Add(c);
    }
    return channels;
}

double VykMesh::GetEdgeCrease(int edge) const
{
    // The bound is the mesh's edge count, so an edge beyond it reads 0.0 even if the crease array
    // is longer.
    return GetOne<double>(this, kEdgeCrease, eVykByEdge, edge, GetMeshEdgeCount());
}

bool VykMesh::SetEdgeCrease(int edge, double value)
{
    return SetOne<double>(this, kEdgeCrease, eVykByEdge, edge, GetMeshEdgeCount(), value);
}

bool VykMesh::GetEdgeCreaseArray(VykLayerElementArrayTemplate<double>*& out) const
{
    return GetAll<double>(this, kEdgeCrease, eVykByEdge, out);
}

bool VykMesh::SetEdgeCreaseArray(const VykArray<double>* values)
{
    return SetAll<double>(this, kEdgeCrease, eVykByEdge, values);
}

double VykMesh::GetVertexCrease(int point) const
{
    return GetOne<double>(this, kVertexCrease, eVykByControlPoint, point, GetControlPointsCount());
}

bool VykMesh::SetVertexCrease(int point, double value)
{
    return SetOne<double>(this, kVertexCrease, eVykByControlPoint, point, GetControlPointsCount(), value);
}

bool VykMesh::GetVertexCreaseArray(VykLayerElementArrayTemplate<double>*& out) const
{
    return GetAll<double>(this, kVertexCrease, eVykByControlPoint, out);
}

bool VykMesh::SetVertexCreaseArray(const VykArray<double>* values)
{
    return SetAll<double>(this, kVertexCrease, eVykByControlPoint, values);
}

// A mesh without a usable hole element has no holes: the fallback value is false.
bool VykMesh::IsPolygonHole(int polygon) const
{
    return GetOne<bool>(this, kHole, eVykByPolygon, polygon, GetPolygonCount());
}

bool VykMesh::SetPolygonHole(int polygon, bool value)
{
    return SetOne<bool>(this, kHole, eVykByPolygon, polygon, GetPolygonCount(), value);
}

bool VykMesh::GetHoleArray(VykLayerElementArrayTemplate<bool>*& out) const
{
    return GetAll<bool>(this, kHole, eVykByPolygon, out);
}

// The array needs at least one value for each entry the hole element already has.
bool VykMesh::SetHoleArray(const VykArray<bool>* values)
{
    return SetAll<bool>(this, kHole, eVykByPolygon, values);
}
