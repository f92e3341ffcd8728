// Layer 0's material, texture and UV indexing as the format readers set it
// up, per-corner UV indexes, and the arrays behind them.
#include "vyksdk/scene/geometry/VykMesh.h"

#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"

namespace {

// Both ends count as valid. Channels are passed on as element type numbers, so this check keeps a
// stray channel from picking the slot of another kind of element, such as the material's 4.
bool IsTextureChannel(int channel)
{
    return channel >= VykLayer::kFirstTextureChannel && channel <= VykLayer::kLastTextureChannel;
}

// Layer 0's element of the slot (material: type 4; textures and UVs: their
// channel), made with layer 0 when create is set and it is missing.
VykLayerElementArraysBase* Layer0Element(VykMesh* mesh, int type, bool isUV, bool create)
{
    VykLayer* layer = mesh->GetLayer(0);
    // CreateLayer returns the index of the new layer, which is fetched straight away; if there is
    // still no layer the result is null.
    if (!layer && create)
        layer = mesh->GetLayer(mesh->CreateLayer());
    if (!layer)
        return nullptr;
    // A texture and a UV element can share a channel number; isUV decides which of the two is
    // meant.
    VykLayerElement* element = layer->GetLayerElementOfType(type, isUV);
    // One made here is a material, texture or UV element, all of them kinds
    // with two arrays; only one already in the slot needs the check.
    if (!element && create)
        return static_cast<VykLayerElementArraysBase*>(layer->CreateLayerElementOfType(type, isUV));
    // The cast gives null for a missing element as well as for one without the two arrays, so
    // callers need a single test.
    return dynamic_cast<VykLayerElementArraysBase*>(element);
}

// Dropping const changes nothing here, because with create false neither a layer nor an element is
// added.
const VykLayerElementArraysBase* Layer0Element(const VykMesh* mesh, int type, bool isUV)
{
    return Layer0Element(const_cast<VykMesh*>(mesh), type, isUV, false);
}

// IndexToDirect with an emptied index array, then by polygon with one zero
// per polygon or all same with one zero.
void InitByPolygonOrAllSame(VykLayerElementArraysBase* element, VykMappingMode mapping, int polygons)
{
    element->SetReferenceMode(eVykIndexToDirect);
    VykLayerElementArrayTemplate<int>& indices = element->GetIndexArray();
    // Emptied before SetCount so that no entry of an earlier set-up survives in the new array.
    indices.Clear();
    // A mapping other than by polygon ends as all same. With 6 polygons, eVykByPolygon gives 6
    // entries, while eVykByEdge gives one.
    if (mapping == eVykByPolygon) {
        element->SetMappingMode(eVykByPolygon);
        indices.SetCount(polygons);
    } else {
        element->SetMappingMode(eVykAllSame);
        indices.SetCount(1);
    }
}

// The UV element of the channel on layer 0 when it maps by polygon vertex
// through IndexToDirect.
VykLayerElementUV* IndexedUVs(const VykMesh* mesh, int channel)
{
    if (!IsTextureChannel(channel))
        return nullptr;
    // The cast to the UV type rests on isUV being true in the lookup. Const is dropped because
    // SetTextureUVIndex writes through the same helper that GetTextureUVIndex reads with.
    auto* uv = static_cast<VykLayerElementUV*>(const_cast<VykLayerElementArraysBase*>(Layer0Element(mesh, channel, true)));
    if (!uv || uv->GetMappingMode() != eVykByPolygonVertex || uv->GetReferenceMode() != eVykIndexToDirect)
        return nullptr;
    return uv;
}

// Succeeds only if the reference mode really uses the index array. On failure out is not written,
// so the callers set it to null first.
bool IndexArrayOf(const VykLayerElementArraysBase* element, VykLayerElementArrayTemplate<int>** out)
{
    if (!element || (element->GetReferenceMode() != eVykIndex && element->GetReferenceMode() != eVykIndexToDirect))
        return false;
    *out = &element->GetIndexArray();
    return true;
}

} // namespace

// ---- Index set-up ----------------------------------------------------------------

void VykMesh::InitMaterialIndices(VykMappingMode mapping)
{
    // Creates layer 0 and the material element when they are missing, so a reader can call this on
    // a new mesh.
    VykLayerElementArraysBase* element = Layer0Element(this, eVykLayerElementMaterial, false, true);
    if (!element)
        return;
    // By control point is handled apart because InitByPolygonOrAllSame would turn it into all
    // same.
    if (mapping != eVykByControlPoint) {
        InitByPolygonOrAllSame(element, mapping, GetPolygonCount());
        return;
    }
    element->SetReferenceMode(eVykIndexToDirect);
    element->GetIndexArray().Clear();
    const int points = GetControlPointsCount();
    // Without control points the index array stays empty and the element keeps the mapping mode it
    // had.
    if (points <= 0)
        return;
    element->SetMappingMode(eVykByControlPoint);
    element->GetIndexArray().SetCount(points);
}

// Creates the texture element on demand. Polygons must already be in the mesh, since a by-polygon
// index array takes its size from their present number.
void VykMesh::InitTextureIndices(VykMappingMode mapping, int channel)
{
    if (!IsTextureChannel(channel))
        return;
    if (VykLayerElementArraysBase* element = Layer0Element(this, channel, false, true))
        InitByPolygonOrAllSame(element, mapping, GetPolygonCount());
}

// Prepares the UV element for one of three mappings; by polygon vertex is the one that uses
// indexes. The index array is not sized here: SetTextureUVIndex grows it on its first call.
bool VykMesh::InitTextureUVIndices(VykMappingMode mapping, int channel)
{
    if (!IsTextureChannel(channel))
        return false;
    VykLayerElementArraysBase* element = Layer0Element(this, channel, true, true);
    if (!element)
        return false;
    // This runs before the mapping is looked at, so an unsupported mapping still clears the
    // element, leaves it without mapping information and returns false. For the supported ones the
    // outcome of Clear is the result.
    const bool cleared = element->Clear();
    switch (mapping) {
    case eVykByControlPoint:
        element->SetMappingMode(eVykByControlPoint);
        element->SetReferenceMode(eVykDirect);
        return cleared;
    case eVykByPolygonVertex:
        element->SetMappingMode(eVykByPolygonVertex);
        element->SetReferenceMode(eVykIndexToDirect);
        return cleared;
    case eVykAllSame:
        element->SetMappingMode(eVykAllSame);
        element->SetReferenceMode(eVykDirect);
        return cleared;
    default:
        element->SetMappingMode(eVykNoMappingInformation);
        element->SetReferenceMode(eVykDirect);
        return false;
    }
}

// Sizes the direct array only; mapping and reference modes stay as they are. InitTextureUVIndices
// clears the element, so it has to run before this and before UVs are filled in.
void VykMesh::InitTextureUV(int count, int channel)
{
    if (!IsTextureChannel(channel))
        return;
    auto* uv = static_cast<VykLayerElementUV*>(Layer0Element(this, channel, true, true));
    if (!uv)
        return;
    VykLayerElementArrayTemplate<VykVector2>& direct = uv->GetDirectArray();
    direct.Clear();
    direct.SetCount(count);
}

// Takes an element from anywhere, not just layer 0. Null, or a kind without the two arrays, is
// ignored, and by control point becomes all same here, unlike in InitMaterialIndices.
void VykMesh::InitElementIndices(VykLayerElement* element, VykMappingMode mapping)
{
    if (auto* arrays = dynamic_cast<VykLayerElementArraysBase*>(element))
        InitByPolygonOrAllSame(arrays, mapping, GetPolygonCount());
}

// ---- UVs and UV indexes --------------------------------------------------------

void VykMesh::AddTextureUV(const VykVector2& uv, int channel)
{
    if (!IsTextureChannel(channel))
        return;
    // With create false, a UV for a channel that has no element yet is dropped silently, so the
    // element must be set up first.
    if (auto* element = static_cast<VykLayerElementUV*>(Layer0Element(this, channel, true, false)))
        element->GetDirectArray().Add(uv);
}

// Counts stored UV values, which several corners may share, not corners.
int VykMesh::GetTextureUVCount(int channel) const
{
    if (!IsTextureChannel(channel))
        return 0;
    const auto* element = static_cast<const VykLayerElementUV*>(Layer0Element(this, channel, true));
    return element ? element->GetDirectArray().GetCount() : 0;
}

// Gives the corner's entry in the index array, a position among the UV values. For a polygon with
// first 8, position 1 reads entry 9. The result is -1 if the element is not indexed by polygon
// vertex or the corner has no entry.
int VykMesh::GetTextureUVIndex(int polygon, int position, int channel) const
{
    VykLayerElementUV* uv = IndexedUVs(this, channel);
    if (!uv || polygon < 0 || polygon >= mPolygons.GetCount() || position < 0 || position >= mPolygons[polygon].size)
        return -1;
    const int64_t corner = int64_t(mPolygons[polygon].first) + position;
    VykLayerElementArrayTemplate<int>& indices = uv->GetIndexArray();
    if (corner < 0 || corner >= indices.GetCount())
        return -1;
    return indices.GetAt(int(corner));
}

// Does nothing if the channel lacks an element by polygon vertex with IndexToDirect, which
// InitTextureUVIndices sets up. uvIndex is stored without a check against the number of UVs, so
// indexes may be set before the values are added.
void VykMesh::SetTextureUVIndex(int polygon, int position, int uvIndex, int channel)
{
    VykLayerElementUV* uv = IndexedUVs(this, channel);
    if (!uv || polygon < 0 || polygon >= mPolygons.GetCount() || position < 0 || position >= mPolygons[polygon].size)
        return;
    VykLayerElementArrayTemplate<int>& indices = uv->GetIndexArray();
    // Grown in one step to cover all corners: with 16 corners, the first call takes an empty array
    // to 16 entries and later calls find it large enough.
    if (indices.GetCount() < mPolygonVertices.GetCount())
        indices.SetCount(mPolygonVertices.GetCount());
    // Polygon records read from a file may point past the corners.
    const int64_t corner = int64_t(mPolygons[polygon].first) + position;
    if (corner >= 0 && corner < indices.GetCount())
        indices.SetAt(int(corner), uvIndex);
}

// ---- Arrays -----------------------------------------------------------------------

bool VykMesh::GetTextureUV(VykLayerElementArrayTemplate<VykVector2>** out, int channel) const
{
    // The result goes through out, which is null after any failure; on success it points at the
    // element's own array, not a copy.
    if (!out)
        return false;
    *out = nullptr;
    if (!IsTextureChannel(channel))
        return false;
    const auto* uv = static_cast<const VykLayerElementUV*>(Layer0Element(this, channel, true));
    if (!uv)
        return false;
    *out = &uv->GetDirectArray();
    return true;
}

// Fails for a material element with Direct reference, even though such an element has an index
// array object too.
bool VykMesh::GetMaterialIndices(VykLayerElementArrayTemplate<int>** out) const
{
    if (!out)
        return false;
    *out = nullptr;
    return IndexArrayOf(Layer0Element(this, eVykLayerElementMaterial, false), out);
}

// Follows the rules of GetMaterialIndices, with the channel checked first because it serves as the
// type number.
bool VykMesh::GetTextureIndices(VykLayerElementArrayTemplate<int>** out, int channel) const
{
    if (!out)
        return false;
    *out = nullptr;
    if (!IsTextureChannel(channel))
        return false;
    return IndexArrayOf(Layer0Element(this, channel, false), out);
}

// Counts index entries whatever the reference mode is, so a smoothing element with Direct
// reference and no indexes gives 0.
int VykMesh::GetSmoothingIndexCount() const
{
    const VykLayerElementArraysBase* smoothing = Layer0Element(this, eVykLayerElementSmoothing, false);
    if (!smoothing)
        return 0;
    smoothing->GetDirectArrayBase(); // raises when the element lacks its direct array
    return smoothing->GetIndexArray().GetCount();
}
