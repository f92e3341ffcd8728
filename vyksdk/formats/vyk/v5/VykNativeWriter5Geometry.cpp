// The VYK 5 writer's geometry records: mesh, NURBS and patch, with the
// geometry head (links, shapes, "GeometryLayer" records). The layout keeps
// one set of per-geometry fields for the first layers of normals,
// materials, textures, UVs and colours; each further texture layer of the
// diffuse channel becomes a "GeometryLayer" record.
#include "vyksdk/formats/vyk/v5/VykNativeWriter5.h"
#include "vyksdk/formats/vyk/common/VykSharedWriteFields.h"

#include "vyksdk/formats/vyk/v5/VykNative5FieldValues.h"
#include "vyksdk/conversion/geometry/VykGeometryConverter.h"
#include "vyksdk/formats/vyk/v7/VykGeometryRecordCoding.h"
#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykNurbs.h"
#include "vyksdk/scene/geometry/VykPatch.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/nodes/VykNode.h"

#include <stdexcept>
#include <vector>

namespace vyk_native_writer5_geometry_detail {

// The layer, texture and UV lookups below all pass this channel. WriteGeometryShading uses the
// same number, 14, as a literal when it writes the texture records, so the two must agree or the
// offsets computed here would count other textures than the ones written.
constexpr int kDiffuseChannel = 14;

// The entries of an element's direct array; 0 for an element without one.
int DirectCount(const VykLayerElementArraysBase& element)
{
    // GetDirectArrayBase reports a missing array by throwing, and turning that into 0 lets callers
    // test and compare counts without a handler of their own. Other exception types still pass
    // through.
    try {
        return element.GetDirectArrayBase().GetCount();
    } catch (const std::runtime_error&) {
        return 0;
    }
}

int IndexCount(const VykLayerElementArraysBase& element)
{
    return element.GetIndexArray().GetCount();
}

// The diffuse texture element of the texture layer (the layers holding one,
// counted from 0); null past the last.
VykLayerElementTexture* TextureLayerElement(VykGeometry* geometry, int textureLayer, VykLayer** layerOut = nullptr)
{
    // textureLayer counts only layers that hold a diffuse texture, not positions in the geometry's
    // layer list. If only layers 0 and 2 hold one, textureLayer 1 gives layer 2. Callers that need
    // that layer's UVs or record offset take it through layerOut, which is set to null when
    // nothing is found.
    VykLayer* layer = geometry->GetLayerOfType(textureLayer, kDiffuseChannel);
    if (layerOut)
        *layerOut = layer;
    return layer ? layer->GetTextures(kDiffuseChannel) : nullptr;
}

int TextureLayerCount(VykGeometry* geometry)
{
    return geometry->GetLayerCountOfType(kDiffuseChannel);
}

int PolygonVertexCountOf(VykGeometry* geometry)
{
    // The attribute type is tested before the cast, as only a mesh has polygon vertices. For a
    // NURBS or patch the answer is 0.
    return geometry->GetAttributeType() == 4 ? static_cast<VykMesh*>(geometry)->GetPolygonVertexCount() : 0;
}

// The count a by-control-point or by-polygon-vertex element must have.
int DemandedCount(VykGeometry* geometry, int mapping)
{
    // A closed cube of quads has 8 control points and 6 * 4 = 24 polygon vertices, so an element
    // mapped by control point must have 8 entries and one mapped by polygon vertex 24. Each
    // mapping other than by control point gets the second number, so callers check the mapping
    // first.
    return mapping == eVykByControlPoint ? geometry->GetControlPointsCount() : PolygonVertexCountOf(geometry);
}

// The entries of an array, read under one lock.
template <typename T>
std::vector<T> Values(VykLayerElementArrayTemplate<T>& array)
{
    // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
    // size.
    std::vector<T> values(static_cast<size_t>(std::max(array.GetCount(), 0)));
    if (values.empty())
        return values;
    // When the lock yields no pointer, the result keeps its full length and holds zeros, so a
    // length written from it still matches the array's count.
    T* read = array.GetLocked(eVykArrayAccessRead);
    if (read) {
        std::copy(read, read + values.size(), values.begin());
        array.Release(&read);
    }
    return values;
}

// The index array, each entry at or past limit written as 0.
std::vector<int32_t> BoundedIndices(VykLayerElementArrayTemplate<int>& array, int limit)
{
    // With limit 4, the entries {1, 4, -1, 3} become {1, 0, -1, 3}. Negative entries pass
    // unchanged, and a limit of 0 turns each non-negative entry into 0.
    std::vector<int32_t> values = Values(array);
    for (int32_t& value : values)
        value = value >= limit ? 0 : value;
    return values;
}

// The position of the layer's first texture record among the geometry's
// texture records (one per texture of each layer, layer by layer): the
// records are the list that written texture ids count in.
int TextureRecordOffset(VykGeometry* geometry, VykLayer* layer)
{
    // The sum runs in the same layer order as WriteGeometryShading, which is what makes it a
    // position in the written list. With 2 textures on layer 0 and 1 on layer 1, the offset of
    // layer 2 is 3. A layer the geometry doesn't hold would give the total of all layers.
    int offset = 0;
    for (int l = 0; l < geometry->GetLayerCount() && geometry->GetLayer(l) != layer; ++l)
        offset += geometry->GetTextureCount(l, kDiffuseChannel);
    return offset;
}

// The element's ids as positions among the texture records: an id past the
// element's textures is 0 (the layer's first), a negative one stays.
std::vector<int32_t> TextureRecordIds(VykGeometry* geometry, VykLayer* layer, VykLayerElementTexture& texture)
{
    // The ids are bounded while they still count within the element and only then shifted; the
    // other way round, the limit would cut valid ids of later layers. With 3 textures and an
    // offset of 2, {0, 2, 5, -1} is bounded to {0, 2, 0, -1} and written as {2, 4, 2, -1}.
    std::vector<int32_t> ids = BoundedIndices(texture.GetIndexArray(), DirectCount(texture));
    const int offset = TextureRecordOffset(geometry, layer);
    for (int32_t& id : ids) {
        if (id >= 0)
            id += offset;
    }
    return ids;
}

VykNode* FirstNode(VykGeometry* geometry)
{
    // Several nodes can share a geometry, and node 0 speaks for it, as it does in
    // WriteGeometryShading. Callers check for null, which a geometry without a node gives.
    return geometry->GetNode(0);
}

void WriteInts(VykFieldIO& io, const char* field, const std::vector<int32_t>& values)
{
    VykWriteIntValues(io, field, values.data(), values.size());
}

void WriteDoubles(VykFieldIO& io, const char* field, const std::vector<double>& values)
{
    VykWriteDoubleValues(io, field, values.data(), values.size());
}

// x, y, z of every control point after the pivot, and the untransformed
// weight when asked.
void WritePoints(VykFieldIO& io, const char* field, VykGeometry* geometry, bool withWeight)
{
    VykAffineMatrix pivot;
    geometry->GetPivot(pivot);
    // A default-constructed matrix is the identity, so an unset pivot skips the copy and the
    // points are written from their own memory.
    const bool moved = pivot != VykAffineMatrix();
    const int count = geometry->GetControlPointsCount();
    const VykVector4* points = geometry->GetControlPoints();
    io.BeginWriteField(field);
    if (points && count > 0) {
        // Straight from the points, or from a copy moved by the pivot.
        std::vector<VykVector4> moves(moved ? static_cast<size_t>(count) : 0);
        // MultT works on the position, so the fourth component is put back from the source point
        // afterwards. Without that, a weight written for a NURBS could differ from the stored one.
        // The loop doesn't run without a pivot, as moves is then empty.
        for (size_t i = 0; i < moves.size(); ++i) {
            moves[i] = pivot.MultT(points[i]);
            moves[i][3] = points[i][3];
        }
        // The points are handed over as one flat run of doubles with a stride of 4, of which 3 or
        // 4 are written per point. With 3, the weight is stepped over rather than packed out
        // first. A geometry without points still gets the field, with no values in it.
        io.WriteDoubleTuples(moved ? &moves[0][0] : &points[0][0], count, withWeight ? 4 : 3, 4);
    }
    io.EndWriteField();
}

VykAffineMatrix PivotOf(VykGeometry* geometry)
{
    VykAffineMatrix pivot;
    geometry->GetPivot(pivot);
    return pivot;
}

} // namespace vyk_native_writer5_geometry_detail

void VykNativeWriter5::WriteGeometryAttribute(VykNodeAttribute* geometry)
{
    // The type decides which static_cast is valid, so a new case has to pair a type with its own
    // class. Other attribute types write nothing, and the writers' results are not passed on.
    switch (static_cast<VykAttributeType>(geometry->GetAttributeType())) {
    case VykAttributeType::Mesh: WriteMesh(static_cast<VykMesh*>(geometry)); break;
    case VykAttributeType::Nurbs: WriteNurbs(static_cast<VykNurbs*>(geometry)); break;
    case VykAttributeType::Patch: WritePatch(static_cast<VykPatch*>(geometry)); break;
    default: break;
    }
}

bool VykNativeWriter5::WriteGeometryCommon(VykGeometry* geometry)
{
    // Materials and textures, the links of the first skin, the target
    // shapes of the first blend shape.
    WriteGeometryShading(geometry);
    // Deformer type 1 is cast to a skin here and type 2 to a blend shape below. Only the first of
    // each type is written; its null and IsLeftOut tests sit in the loop condition, so a deformer
    // that is left out simply gives no records.
    if (geometry->GetDeformerCount(1) > 0) {
        auto* skin = static_cast<VykSkin*>(geometry->GetDeformer(0, 1));
        for (int c = 0; skin && !IsLeftOut(skin) && c < skin->GetClusterCount(); ++c) {
            if (VykCluster* cluster = skin->GetCluster(c))
                WriteLink(cluster);
        }
    }
    if (geometry->GetDeformerCount(2) > 0) {
        auto* blendShape = static_cast<VykBlendShape*>(geometry->GetDeformer(0, 2));
        for (int c = 0; blendShape && !IsLeftOut(blendShape) && c < blendShape->GetBlendShapeChannelCount(); ++c) {
            VykBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c);
            // Each channel contributes just its first target shape, and a channel without one is
            // passed over. The shape is written against this geometry as its base, which for a
            // swapped NURBS is the copy.
            VykShape* shape = channel && channel->GetTargetShapeCount() > 0 ? channel->GetTargetShape(0) : nullptr;
            if (shape)
                WriteShape(shape, shape->GetName(), geometry);
        }
    }
    return WriteGeometryLayers(geometry);
}

bool VykNativeWriter5::WriteGeometryLayers(VykGeometry* geometry)
{
    using namespace vyk_native_writer5_geometry_detail;
    VykFieldIO& io = *mRecords->fieldIO;
    // A mesh carries its first texture layer in its own fields.
    const int first = geometry->GetAttributeType() == 4 ? 1 : 0;
    bool all = true;
    // LayerIndex counts the written records, not the texture layers. A mesh with 3 texture layers
    // starts at t = 1 and writes indices 0 and 1, while a NURBS or patch with 3 writes 0, 1 and 2.
    for (int t = first, written = 0; t < TextureLayerCount(geometry); ++t, ++written) {
        io.BeginWriteField("GeometryLayer");
        io.BeginWriteBlock();
        io.WriteIntField("LayerIndex", written);
        // The call stands before "&& all" so that it still runs after an earlier layer has failed;
        // swapped, the first failure would leave the later records without their texture info. A
        // refused layer keeps a record with its LayerIndex alone.
        all = WriteLayerTextureInfo(geometry, t) && all;
        io.EndWriteBlockAndField();
    }
    return all;
}

bool VykNativeWriter5::WriteLayerTextureInfo(VykGeometry* geometry, int textureLayer)
{
    using namespace vyk_native_writer5_geometry_detail;
    VykFieldIO& io = *mRecords->fieldIO;
    VykLayer* layer = nullptr;
    VykLayerElementTexture* texture = TextureLayerElement(geometry, textureLayer, &layer);
    if (!texture || !layer)
        return false;
    const bool mesh = geometry->GetAttributeType() == 4;
    const int mapping = texture->GetMappingMode();
    const int indices = IndexCount(*texture);
    const int polygons = mesh ? static_cast<VykMesh*>(geometry)->GetPolygonCount() : 0;
    // Accepted are no mapping, one texture for the whole geometry with at most one index, and, on
    // a mesh, exactly one index per polygon. For 6 polygons, a by-polygon element with 5 indices
    // is refused.
    const bool mappable = mapping == eVykNoMappingInformation || (mapping == eVykAllSame && indices <= 1) ||
                          (mesh && mapping == eVykByPolygon && indices == polygons);
    // The refusal comes before the first field is begun, so returning false never leaves an open
    // block behind in the caller's record.
    if (!mappable || texture->GetReferenceMode() != eVykIndexToDirect)
        return false;
    io.BeginWriteField("LayerTextureInfo");
    io.BeginWriteBlock();
    io.WriteIntField("TextureBlendMode", texture->GetBlendMode());
    // The mode is written as a number here, by polygon as 6, all the same as 2 and no mapping as
    // 0, whereas WriteMeshTextureMode writes words for the mesh's first texture layer.
    io.WriteIntField("TextureMode", mapping == eVykByPolygon ? 6 : mapping == eVykAllSame ? 2 : 0);
    // Ids past the textures become 0; negative ones stay.
    const std::vector<int32_t> ids = TextureRecordIds(geometry, layer, *texture);
    io.WriteIntField("TextureIdCount", static_cast<int32_t>(ids.size()));
    WriteInts(io, "TextureId", ids);

    VykLayerElementUV* uvs = layer->GetUVs(kDiffuseChannel);
    int uvMapping = uvs ? uvs->GetMappingMode() : eVykNoMappingInformation;
    const int reference = uvs ? uvs->GetReferenceMode() : eVykDirect;
    if (uvs) {
        const bool kind = uvMapping == eVykByControlPoint || (uvMapping == eVykByPolygonVertex && mesh);
        const bool referenced = reference == eVykDirect || reference == eVykIndexToDirect;
        const int count = reference == eVykDirect ? DirectCount(*uvs) : IndexCount(*uvs);
        // UVs that don't fit are dropped by changing only uvMapping, so the texture part of the
        // record stays and UVMode becomes 0. The count compared is that of the array the mapping
        // walks: the direct array for direct UVs, the index array for indexed ones.
        if (!kind || !referenced || count != DemandedCount(geometry, uvMapping))
            uvMapping = eVykNoMappingInformation;
    }
    const bool indexed = reference == eVykIndexToDirect;
    // The mode joins mapping and reference in one number: by control point gives 3 direct or 4
    // indexed, by polygon vertex 7 or 8. A non-zero mode also implies that uvs is not null, since
    // a missing element leaves the mapping at none; the block below relies on this.
    const int uvMode = uvMapping == eVykByControlPoint     ? (indexed ? 4 : 3)
                       : uvMapping == eVykByPolygonVertex ? (indexed ? 8 : 7)
                                                          : 0;
    io.WriteIntField("UVMode", uvMode);
    if (uvMode != 0) {
        VykLayerElementArrayTemplate<VykVector2>& direct = uvs->GetDirectArray();
        const int count = direct.GetCount();
        // The pairs are laid out flat, so UV i sits at 2 * i and 2 * i + 1, and UVCount gives the
        // number of pairs, not of doubles. Three UVs give a count of 3 and 6 values.
        std::vector<double> values(static_cast<size_t>(count) * 2);
        for (int i = 0; i < count; ++i) {
            const VykVector2 uv = direct.GetAt(i);
            values[static_cast<size_t>(i) * 2] = uv[0];
            values[static_cast<size_t>(i) * 2 + 1] = uv[1];
        }
        io.WriteIntField("UVCount", count);
        WriteDoubles(io, "UV", values);
        if (indexed) {
            // The limit is the number of UVs just written, so an index at or past it points at the
            // first UV. With 8 UVs, 7 stays and 8 becomes 0.
            const std::vector<int32_t> uvIds = BoundedIndices(uvs->GetIndexArray(), count);
            io.WriteIntField("UVIdCount", static_cast<int32_t>(uvIds.size()));
            WriteInts(io, "UVId", uvIds);
        }
    }
    io.EndWriteBlockAndField();
    return true;
}

bool VykNativeWriter5::WriteMesh(VykMesh* mesh)
{
    using namespace vyk_native_writer5_geometry_detail;
    // A mesh without control points writes nothing at all, not even its material and texture
    // records, and counts as a success.
    if (mesh->GetControlPointsCount() <= 0)
        return true;
    VykFieldIO& io = *mRecords->fieldIO;
    // The shading records, links, shapes and further texture layers come ahead of the mesh's own
    // fields. The texture ids written later by WriteMeshTextureMode count in the list of records
    // this call has put out.
    WriteGeometryCommon(mesh);
    io.WriteIntField("GeometryVersion", 123);
    WritePoints(io, "Vertices", mesh, false);
    WriteMeshNormals(mesh);
    WriteMeshMaterials(mesh);
    WriteMeshTextureMode(mesh);
    WritePolygonVertexIndex(mesh);
    WritePolygonGroups(mesh);
    WriteMeshUVInfo(mesh);
    return WriteMeshVertexColors(mesh);
}

bool VykNativeWriter5::WriteMeshNormals(VykMesh* mesh)
{
    using namespace vyk_native_writer5_geometry_detail;
    VykLayer* layer = mesh->GetLayerOfType(0, eVykLayerElementNormal);
    VykLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
    if (!normals)
        return true;
    const int count = DirectCount(*normals);
    // Normals turn with the pivot's rotation (unchanged without a pivot).
    const VykAffineMatrix pivot = PivotOf(mesh);
    const bool turned = pivot != VykAffineMatrix();
    VykFieldIO& io = *mRecords->fieldIO;
    VykLayerElementArrayTemplate<VykVector4>& direct = normals->GetDirectArray();
    // The lock is taken only when there are normals and is held until after EndWriteField, because
    // the unturned branch writes straight from the locked memory. An element without normals gives
    // an empty field, while a mesh without the element gives no field.
    VykVector4* read = count > 0 ? direct.GetLocked(eVykArrayAccessRead) : nullptr;
    io.BeginWriteField("Normals");
    if (read && !turned) {
        io.WriteDoubleTuples(&read[0][0], count, 3, 4);
    } else if (read) {
        // The turned normals go into a copy, so the scene's own array stays as it is.
        std::vector<VykVector4> values(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            values[static_cast<size_t>(i)] = pivot.MultR(read[i]);
        io.WriteDoubleTuples(&values[0][0], count, 3, 4);
    }
    io.EndWriteField();
    if (read)
        direct.Release(&read);
    return true;
}

bool VykNativeWriter5::WriteMeshMaterials(VykMesh* mesh)
{
    using namespace vyk_native_writer5_geometry_detail;
    VykFieldIO& io = *mRecords->fieldIO;
    VykLayer* layer = mesh->GetLayer(0);
    VykLayerElementMaterial* materials = layer ? layer->GetMaterials() : nullptr;
    const int mapping = materials ? materials->GetMappingMode() : eVykAllSame;
    // The default of 1 serves the AllSame case, which also takes in a mesh without a material
    // element and each mapping other than the two tested below. Those meshes get a single entry in
    // Materials.
    int count = 1;
    if (mapping == eVykByControlPoint) {
        io.WriteStringField("MaterialAssignation", "ByVertice");
        count = mesh->GetControlPointsCount();
    } else if (mapping == eVykByPolygon) {
        io.WriteStringField("MaterialAssignation", "ByPolygon");
        count = mesh->GetPolygonCount();
    } else {
        io.WriteStringField("MaterialAssignation", "AllSame");
    }
    VykNode* node = FirstNode(mesh);
    const int nodeMaterials = node ? node->GetMaterialCount() : 0;
    const bool indexed = materials && materials->IsIndexed() && IndexCount(*materials) > 0;
    std::vector<int32_t> values(static_cast<size_t>(std::max(count, 0)), 0);
    // Without an index array, each entry names the node's last material, so a node with 3
    // materials gives 2. With one, the stored index is copied: 5 polygons over an array {1, 0, 2}
    // give {1, 0, 2, 0, 0}. A node without materials, or no node, leaves only zeros.
    for (int i = 0; nodeMaterials > 0 && i < count; ++i) {
        if (!indexed)
            values[static_cast<size_t>(i)] = nodeMaterials - 1;
        else if (i < IndexCount(*materials))
            values[static_cast<size_t>(i)] = materials->GetIndexArray().GetAt(i);
        // Entries past a short index array stay 0.
    }
    WriteInts(io, "Materials", values);
    return true;
}

bool VykNativeWriter5::WriteMeshTextureMode(VykMesh* mesh)
{
    using namespace vyk_native_writer5_geometry_detail;
    VykFieldIO& io = *mRecords->fieldIO;
    VykLayer* layer = nullptr;
    VykLayerElementTexture* texture = TextureLayerElement(mesh, 0, &layer);
    if (!texture)
        return true;
    if (texture->GetMappingMode() == eVykByPolygon) {
        io.WriteStringField("TextureMode", "ByPolygon");
        const int polygons = mesh->GetPolygonCount();
        // Stored ids count within the layer's own textures, and the offset moves them to positions
        // among all the geometry's texture records. With an offset of 2, id 1 is written as 3,
        // while a negative id keeps its value.
        const int offset = TextureRecordOffset(mesh, layer);
        VykLayerElementArrayTemplate<int>& index = texture->GetIndexArray();
        const int stored = index.GetCount();
        std::vector<int32_t> values(static_cast<size_t>(std::max(polygons, 0)), 0);
        for (int p = 0; p < polygons && p < stored; ++p) {
            const int id = index.GetAt(p);
            values[static_cast<size_t>(p)] = id >= 0 ? id + offset : id;
        }
        // One id per polygon is written, whatever the length of the stored array. An all-the-same
        // texture gets only the word ByModel, and other mappings write no field at all.
        WriteInts(io, "TextureId", values);
    } else if (texture->GetMappingMode() == eVykAllSame) {
        io.WriteStringField("TextureMode", "ByModel");
    }
    return true;
}

bool VykNativeWriter5::WritePolygonVertexIndex(VykMesh* mesh)
{
    std::vector<int32_t> values;
    VykEncodePolygonVertexIndex(*mesh, values);
    // A mesh for which the encoder yields no entries gets no field, rather than an empty one.
    if (!values.empty())
        vyk_native_writer5_geometry_detail::WriteInts(*mRecords->fieldIO, "PolygonVertexIndex", values);
    return true;
}

bool VykNativeWriter5::WritePolygonGroups(VykMesh* mesh)
{
    const int polygons = mesh->GetPolygonCount();
    if (polygons < 2)
        return true;
    std::vector<int32_t> groups(static_cast<size_t>(polygons));
    bool differ = false;
    for (int p = 0; p < polygons; ++p) {
        groups[static_cast<size_t>(p)] = mesh->GetPolygonGroup(p);
        // Comparing with the first group is enough to find any difference. Groups {0, 0, 1} are
        // written in full, while {2, 2, 2} write nothing, as does a mesh of fewer than 2 polygons.
        differ = differ || groups[static_cast<size_t>(p)] != groups[0];
    }
    if (differ)
        vyk_native_writer5_geometry_detail::WriteInts(*mRecords->fieldIO, "PolygonGroup", groups);
    return true;
}

bool VykNativeWriter5::WriteMeshUVInfo(VykMesh* mesh)
{
    using namespace vyk_native_writer5_geometry_detail;
    VykFieldIO& io = *mRecords->fieldIO;
    io.BeginWriteField("GeometryUVInfo");
    io.BeginWriteBlock();
    io.WriteIntField("Version", 240);
    VykLayer* first = mesh->GetLayerOfType(0, kDiffuseChannel, true);
    VykLayerElementUV* uvs = first ? first->GetUVs(kDiffuseChannel) : nullptr;
    VykLayer* layer0 = mesh->GetLayer(0);
    VykLayerElementUV* uvs0 = layer0 ? layer0->GetUVs(kDiffuseChannel) : nullptr;
    const int count = uvs0 ? DirectCount(*uvs0) : 0;
    const int mapping = uvs ? uvs->GetMappingMode() : eVykNoMappingInformation;
    // The coordinates come from layer 0's UVs, the mapping and index from those of the first layer
    // found. Passing this test proves both pointers: a non-zero count needs uvs0, an accepted
    // mapping needs uvs. When it fails, the block still goes out with its version and the
    // no-mapping word.
    if (count == 0 || (mapping != eVykByControlPoint && mapping != eVykByPolygonVertex)) {
        io.WriteStringField("MappingInformationType", "NoMappingInformation");
    } else {
        // This record spells the by-polygon-vertex mapping ByPolygon, while VertexColorInfo writes
        // ByPolygonVertex for the same value, so the two words can't be shared.
        io.WriteStringField("MappingInformationType", mapping == eVykByControlPoint ? "ByVertice" : "ByPolygon");
        // Both lists straight from the arrays, read under their locks.
        VykLayerElementArrayTemplate<VykVector2>& direct = uvs0->GetDirectArray();
        VykVector2* uv = direct.GetLocked(eVykArrayAccessRead);
        io.BeginWriteField("TextureUV");
        if (uv)
            io.WriteDoubleTuples(&uv[0][0], count, 2, 2);
        io.EndWriteField();
        if (uv)
            direct.Release(&uv);
        // Only UVs mapped by polygon vertex with a filled index array get the index list;
        // otherwise the coordinates stand alone.
        if (mapping == eVykByPolygonVertex && IndexCount(*uvs) > 0) {
            VykLayerElementArrayTemplate<int>& index = uvs->GetIndexArray();
            const int indices = index.GetCount();
            int* read = index.GetLocked(eVykArrayAccessRead);
            io.BeginWriteField("TextureUVVerticeIndex");
            if (read)
                io.WriteInts(read, indices);
            io.EndWriteField();
            if (read)
                index.Release(&read);
        }
    }
    io.EndWriteBlockAndField();
    return true;
}

bool VykNativeWriter5::WriteMeshVertexColors(VykMesh* mesh)
{
    using namespace vyk_native_writer5_geometry_detail;
    VykLayer* layer = mesh->GetLayerOfType(0, eVykLayerElementVertexColor);
    VykLayerElementVertexColor* colors = layer ? layer->GetVertexColors() : nullptr;
    if (!colors)
        return true;
    const int mapping = colors->GetMappingMode();
    const int reference = colors->GetReferenceMode();
    if ((mapping != eVykByControlPoint && mapping != eVykByPolygonVertex) ||
        (reference != eVykDirect && reference != eVykIndexToDirect))
        return true;
    const int count = reference == eVykDirect ? DirectCount(*colors) : IndexCount(*colors);
    // A wrong count is the one case that reports false; missing colours or another mapping or
    // reference return true with nothing written. All these tests come before the block is begun,
    // so no return leaves it open.
    if (count != DemandedCount(mesh, mapping))
        return false;
    VykFieldIO& io = *mRecords->fieldIO;
    io.BeginWriteField("VertexColorInfo");
    io.BeginWriteBlock();
    io.WriteIntField("Version", 100);
    io.WriteStringField("MappingInformationType", mapping == eVykByControlPoint ? "ByVertice" : "ByPolygonVertex");
    const int direct = DirectCount(*colors);
    // Each colour takes 4 doubles in the order red, green, blue, alpha, so colour 2 fills places 8
    // to 11. The whole direct array is written once, and for indexed colours ColorIndex then picks
    // from it.
    std::vector<double> values(static_cast<size_t>(direct) * 4);
    for (int i = 0; i < direct; ++i) {
        const VykColor color = colors->GetDirectArray().GetAt(i);
        const double rgba[4] = {color.GetRed(), color.GetGreen(), color.GetBlue(), color.GetAlpha()};
        for (int c = 0; c < 4; ++c)
            values[static_cast<size_t>(i) * 4 + c] = rgba[c];
    }
    WriteDoubles(io, "Colors", values);
    if (reference == eVykIndexToDirect) {
        VykLayerElementArrayTemplate<int>& index = colors->GetIndexArray();
        std::vector<int32_t> indices(static_cast<size_t>(index.GetCount()));
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = index.GetAt(static_cast<int>(i));
        WriteInts(io, "ColorIndex", indices);
    }
    io.EndWriteBlockAndField();
    return true;
}

bool VykNativeWriter5::WriteNurbs(VykNurbs* source)
{
    using namespace vyk_native_writer5_geometry_detail;
    // A NURBS asking for a swap is written from a swapped copy, its knot
    // counts included; the copy goes after the record.
    VykNurbs* swapped = nullptr;
    // When neither swap is asked for, or the converter returns null, swapped stays null and the
    // source itself is written.
    if (source->GetSwapUV() || source->GetSwapClusters())
        swapped = VykGeometryConverter(mRecords->manager)
                      .SwapNurbsUV(source, source->GetSwapUV(), source->GetSwapClusters());
    VykNurbs* nurbs = swapped ? swapped : source;
    if (nurbs->GetControlPointsCount() > 0) {
        VykFieldIO& io = *mRecords->fieldIO;
        io.WriteStringField("Type", "Nurb");
        WriteGeometryCommon(nurbs);
        io.WriteIntField("NurbVersion", 100);
        VykWriteNurbsGridHeader(io, *nurbs, "NurbOrder");
        WritePoints(io, "Points", nurbs, true);
        const auto ints = [&io](const char* field, const int* values, int count) {
            // A null vector is passed on with a count of 0, whatever the curve's own count says,
            // so the helper is never told to read values through a null pointer. The knot lambda
            // below does the same.
            VykWriteIntValues(io, field, values, values && count > 0 ? static_cast<size_t>(count) : 0);
        };
        ints("MultiplicityU", nurbs->GetUMultiplicityVector(), nurbs->GetUCount());
        ints("MultiplicityV", nurbs->GetVMultiplicityVector(), nurbs->GetVCount());
        const auto knots = [&io](const char* field, const double* values, int count) {
            VykWriteDoubleValues(io, field, values, values && count > 0 ? static_cast<size_t>(count) : 0);
        };
        knots("KnotVectorU", nurbs->GetUKnotVector(), nurbs->GetUUsableKnotCount());
        knots("KnotVectorV", nurbs->GetVKnotVector(), nurbs->GetVUsableKnotCount());
        // The material count is taken from the source's node, not from the swapped copy's.
        VykNode* node = vyk_native_writer5_geometry_detail::FirstNode(source);
        io.WriteIntField("Materials", node ? node->GetMaterialCount() : 0);
    }
    // The copy is destroyed only here because the points, multiplicities and knot vectors above
    // are read from its memory. It is also reached when the copy had no control points and nothing
    // was written.
    if (swapped)
        VykDestroySwappedGeometry(swapped);
    return true;
}

bool VykNativeWriter5::WritePatch(VykPatch* patch)
{
    if (patch->GetControlPointsCount() <= 0)
        return true;
    VykFieldIO& io = *mRecords->fieldIO;
    io.WriteStringField("Type", "Patch");
    WriteGeometryCommon(patch);
    VykWritePatchDisplayFields(io, *patch);
    // A type outside the five known is written as linear, the reader's
    // answer for a word it does not know: the field keeps its two values.
    static const char* const kTypes[] = {"Bezier", "BezierQuadric", "Cardinal", "BSpline", "Linear"};
    io.BeginWriteField("PatchType");
    // The U type is written before the V type, both into the one field. Types 2 and 7 give
    // Cardinal and Linear.
    for (int type : {static_cast<int>(patch->GetPatchUType()), static_cast<int>(patch->GetPatchVType())})
        io.WriteString(type >= 0 && type <= 4 ? kTypes[type] : "Linear");
    io.EndWriteField();
    VykWritePatchExtentFields(io, *patch);
    vyk_native_writer5_geometry_detail::WritePoints(io, "Points", patch, false);
    VykNode* node = vyk_native_writer5_geometry_detail::FirstNode(patch);
    io.WriteIntField("Materials", node ? node->GetMaterialCount() : 0);
    return true;
}
