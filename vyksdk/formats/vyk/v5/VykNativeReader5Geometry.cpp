// The VYK 5 reader's mesh records: control points and polygons in both
// layouts, then the layer elements (new layout) or the flat per-geometry
// fields of layer 0 (old layout): normals, polygon groups, vertex colours,
// material and texture assignment and the texture UVs.
#include "vyksdk/formats/vyk/v5/VykNativeReader5.h"

#include "vyksdk/formats/vyk/v5/VykNative5FieldValues.h"
#include "vyksdk/formats/vyk/v7/VykFieldValueLists.h"
#include "vyksdk/formats/vyk/v7/VykGeometryRecordCoding.h"
#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykFileTexture.h"

#include <algorithm>
#include <cstring>

namespace vyk_native_reader5_geometry_detail {

// One value serves both as the channel given to GetTextures and GetUVs and as the element type
// given to CreateLayerElementOfType, so an element created with it is found again by the later
// lookups.
constexpr int kDiffuseChannel = 14;
// The w of a read normal.
constexpr double kNormalW = 0.0;

// Returns layer 0 and creates a layer when the geometry has none. The result can still be null, so
// callers test it.
VykLayer* Layer0(VykGeometryBase* geometry)
{
    VykLayer* layer = geometry->GetLayer(0);
    return layer ? layer : geometry->GetLayer(geometry->CreateLayer());
}

// The int values of the current field instance.
std::vector<int32_t> IntValues(VykFieldIO& io)
{
    return VykReadIntValues(io);
}

// Only InvalidFile ends the reading. Other codes, such as InvalidParameter from a bad shape index,
// stay in the status while the mesh is read on, and without a status object nothing counts as
// corrupt.
bool Corrupt(VykStatus* status)
{
    return status && status->GetCode() == VykStatus::InvalidFile;
}

} // namespace vyk_native_reader5_geometry_detail

// Control points have to come first, because each polygon corner is checked against their count.
// After the polygons the two layouts part: the new one finishes inside its own branch, and
// everything below that branch is the old layout. The status is tested between the stages, so a
// corrupt file stops before the next stage builds on it.
bool VykNativeReader5::ReadMesh(VykMesh* mesh)
{
    using namespace vyk_native_reader5_geometry_detail;
    VykFieldIO& io = *mFieldIO;
    const bool old = io.IsOldLayout();
    const int32_t version = io.ReadIntField("GeometryVersion", 0);
    if (io.BeginReadFieldInstance("Vertices", 0)) {
        // x, y and z straight into the points; w stays as the count set it.
        const int points = io.GetRemainingValueCount() / 3;
        // Whole triples only: 10 values make 3 points and the last value is dropped.
        mesh->SetControlPointCount(points);
        VykVector4* out = mesh->GetControlPoints();
        if (out && points > 0)
            io.ReadDoubleTuples(&out[0][0], points, 3, 4);
        io.EndReadField();
    }
    // The old layout's groups go to the polygons as they are made.
    std::vector<int32_t> groups;
    if (old && io.BeginReadFieldInstance("PolygonGroup", 0)) {
        groups = IntValues(io);
        io.EndReadField();
    }
    if (io.BeginReadFieldInstance("PolygonVertexIndex", 0)) {
        int32_t count = 0;
        const int32_t* values = VykReadIntList(io, &count);
        const int points = mesh->GetControlPointsCount();
        bool bad = false;
        if (values && count > 0) {
            // A negative value marks the last corner of a polygon. A list that ends on a
            // non-negative value holds one more polygon without an end mark, so 0, 1, 2, -4, 4, 5,
            // 6 counts as 2: one negative value plus the open rest.
            const auto ends = std::count_if(values, values + count, [](int32_t v) { return v < 0; });
            const size_t polygons = static_cast<size_t>(ends) + (values[count - 1] >= 0 ? 1 : 0);
            // Groups are trusted only when there is exactly one per polygon. With 5 groups for 6
            // polygons every polygon gets group 0, which also keeps groupOf from reading past the
            // list. The new layout passes -1 here.
            const bool byPolygon = groups.size() == polygons;
            const auto groupOf = [&](size_t p) { return !old ? -1 : byPolygon ? groups[p] : 0; };
            if (mesh->GetPolygonCount() == 0 && mesh->GetPolygonVertexCount() == 0)
                mesh->ClearPolygons(static_cast<int>(polygons), count);
            size_t polygon = 0;
            // The first polygon is opened before the loop and the next ones only while more values
            // follow, so a list that ends with an end mark leaves no empty polygon behind. This
            // also keeps the polygon number below the count worked out above, which groupOf relies
            // on for its index.
            mesh->BeginPolygon(-1, -1, groupOf(polygon));
            for (int32_t i = 0; i < count; ++i) {
                const int32_t v = values[i];
                const int32_t corner = VykDecodePolygonVertex(v);
                // The decoded corner is checked, not the raw value, since raw end marks are
                // negative by design. The first bad corner stops the loop.
                if (corner < 0 || corner >= points) {
                    bad = true;
                    break;
                }
                mesh->AddPolygon(corner);
                if (v < 0) {
                    mesh->EndPolygon();
                    if (i + 1 < count)
                        mesh->BeginPolygon(-1, -1, groupOf(++polygon));
                }
            }
        }
        io.EndReadField();
        // The error is raised only after EndReadField, so the field is closed on the failing path
        // too. Without a status object the method still returns false.
        if (bad) {
            if (mStatus)
                mStatus->SetCodeMessage(VykStatus::IndexOutOfRange,
                                        "Bad value in array (PolygonVertexIndex) would cause an out of bounds access");
            return false;
        }
    }
    // The new layout ends here. Links and shapes are read directly, while the old layout reaches
    // the same two methods through ReadGeometryIncludes.
    if (!old) {
        ReadLayers(mesh);
        if (Corrupt(mStatus))
            return false;
        ReadLinks(mesh);
        if (Corrupt(mStatus))
            return false;
        ReadShapes(mesh);
        return !Corrupt(mStatus);
    }
    if (io.BeginReadFieldInstance("Normals", 0)) {
        const int normals = io.GetRemainingValueCount() / 3;
        // InitNormals comes before the lookup, which only finds an element and creates none. The
        // triples then go into the direct array with kNormalW as the fourth value.
        mesh->InitNormals(normals);
        VykLayer* layer = mesh->GetLayer(0);
        VykLayerElementNormal* element = layer ? layer->GetNormals() : nullptr;
        if (element)
            VykReadDoubleTuplesInto(io, element->GetDirectArray(), 3, &kNormalW);
        io.EndReadField();
    }
    if (Corrupt(mStatus))
        return false;
    // Runs after the polygons are made, because it copies the group of each polygon back out of
    // the mesh.
    ReadPolygonGroups(mesh, groups);
    ReadVertexColorInfo(mesh);
    if (Corrupt(mStatus))
        return false;
    // The includes come before the assignments below: whether the geometry has textures decides if
    // the texture indices and the UVs are set up at all.
    ReadGeometryIncludes(mesh);
    if (Corrupt(mStatus))
        return false;
    const bool textured = !mGeometryTextures.empty();
    // A word other than these three sets up no indices, and the Materials field below then works
    // with whatever element layer 0 has.
    if (io.GetFieldInstanceCount("MaterialAssignation") > 0) {
        const VykString word = io.ReadStringField("MaterialAssignation", "");
        if (word == "ByVertice")
            mesh->InitMaterialIndices(eVykByControlPoint);
        else if (word == "ByPolygon")
            mesh->InitMaterialIndices(eVykByPolygon);
        else if (word == "AllSame")
            mesh->InitMaterialIndices(eVykAllSame);
    }
    if (textured) {
        // A missing TextureMode, or one with another word, means one texture for the whole mesh.
        const bool byPolygon = VykString(io.ReadStringField("TextureMode", "")) == "ByPolygon";
        mesh->InitTextureIndices(byPolygon ? eVykByPolygon : eVykAllSame, kDiffuseChannel);
    }
    if (io.BeginReadFieldInstance("Materials", 0)) {
        VykLayer* layer = Layer0(mesh);
        VykLayerElementMaterial* materials = layer ? layer->GetMaterials() : nullptr;
        if (layer && !materials) {
            materials = static_cast<VykLayerElementMaterial*>(layer->CreateLayerElementOfType(eVykLayerElementMaterial));
        }
        if (materials && materials->IsIndexed())
            VykReadIntsInto(io, materials->GetIndexArray());
        // An indexed element with nothing to index goes.
        if (materials && materials->GetReferenceMode() == eVykIndexToDirect &&
            materials->GetDirectArray().GetCount() == 0) {
            // Taken out of the layer before it is destroyed, so that the layer does not keep a
            // pointer to a dead element.
            layer->SetMaterials(nullptr);
            materials->Destroy();
        }
        io.EndReadField();
    }
    {
        VykLayer* layer = mesh->GetLayer(0);
        VykLayerElementTexture* texture = layer ? layer->GetTextures(kDiffuseChannel) : nullptr;
        if (io.BeginReadFieldInstance("TextureId", 0)) {
            if (!layer)
                layer = Layer0(mesh);
            if (layer && !texture)
                texture = static_cast<VykLayerElementTexture*>(layer->CreateLayerElementOfType(kDiffuseChannel));
            if (texture)
                VykReadIntsInto(io, texture->GetIndexArray());
            io.EndReadField();
        } else if (texture) {
            // Without a TextureId field an existing element points at the last texture: with 3
            // textures the index added is 2, and with none nothing is added.
            const int last = mesh->GetTextureCount(0, kDiffuseChannel) - 1;
            if (last >= 0)
                texture->GetIndexArray().Add(last);
        }
    }
    if (textured)
        ReadMeshUVInfo(mesh);
    // The version defaults to 0, so a geometry without a GeometryVersion field goes through this
    // step as well.
    if (version <= 123)
        FixOldTextureIndices(mesh);
    return !Corrupt(mStatus);
}

// Reads the UVs of the diffuse channel: first the mapping, which sizes and shapes the element,
// then the pairs, and for corner mapping the index list.
void VykNativeReader5::ReadMeshUVInfo(VykMesh* mesh)
{
    using namespace vyk_native_reader5_geometry_detail;
    VykFieldIO& io = *mFieldIO;
    // The fields may sit in a GeometryUVInfo block or directly in the geometry. Without the block
    // the same names are looked up at the current level, so opening the field and entering its
    // block are remembered apart and undone apart at the end.
    const bool block = io.BeginReadFieldInstance("GeometryUVInfo", 0);
    const bool entered = block && io.BeginReadBlock();
    VykMappingMode mapping = eVykAllSame;
    if (io.GetFieldInstanceCount("MappingInformationType") > 0 && io.BeginReadField("MappingInformationType")) {
        const bool valued = io.GetRemainingValueCount() > 0;
        const VykString word = valued ? io.ReadString() : "";
        io.EndReadField();
        // The mapping field is there but empty, so the older number and word decide. UVType 1
        // gives corners and 2 gives polygons; any other number falls back to TextureType, where
        // ByFace gives polygons and everything else corners.
        if (!valued) {
            const int32_t type = io.ReadIntField("UVType", 0);
            mapping = type == 1   ? eVykByPolygonVertex
                      : type == 2 ? eVykByPolygon
                                  : (VykString(io.ReadStringField("TextureType", "")) == "ByFace" ? eVykByPolygon
                                                                                                 : eVykByPolygonVertex);
        } else {
            // For UVs the word ByPolygon stands for one entry per polygon corner, unlike in
            // TextureMode, where it means one per polygon. Words other than these two give
            // eVykAllSame.
            mapping = word == "ByVertice" ? eVykByControlPoint : word == "ByPolygon" ? eVykByPolygonVertex : eVykAllSame;
        }
    }
    mesh->InitTextureUVIndices(mapping, kDiffuseChannel);
    VykLayer* layer = mesh->GetLayer(0);
    VykLayerElementUV* uvs = layer ? layer->GetUVs(kDiffuseChannel) : nullptr;
    // Taken from the element and not from the local mapping, so the steps below follow the mode
    // the element really has.
    const bool byCorner = uvs && uvs->GetMappingMode() == eVykByPolygonVertex;
    const char* uvField = io.GetFieldInstanceCount("TextureUV") > 0 ? "TextureUV" : "TexturePUV";
    // Corner mapping reads pairs without a limit, since the index list addresses them. Other
    // mappings pass the control point count as the limit.
    if (uvs && io.BeginReadFieldInstance(uvField, 0)) {
        // Only the pairs the field holds are stored.
        VykReadDoubleTuplesInto(io, uvs->GetDirectArray(), 2, nullptr,
                                byCorner ? INT32_MAX : mesh->GetControlPointsCount());
        io.EndReadField();
    }
    // The old index content is replaced. When neither index field exists, the pairs are taken in
    // order: 4 pairs give the indices 0, 1, 2, 3.
    if (byCorner) {
        const char* indexField = io.GetFieldInstanceCount("TextureVertexIndex") > 0 ? "TextureVertexIndex"
                                                                                     : "TextureUVVerticeIndex";
        VykLayerElementArrayTemplate<int>& index = uvs->GetIndexArray();
        index.Clear();
        if (io.BeginReadFieldInstance(indexField, 0)) {
            VykReadIntsInto(io, index);
            io.EndReadField();
        } else {
            const int direct = uvs->GetDirectArray().GetCount();
            for (int i = 0; i < direct; ++i)
                index.Add(i);
        }
    }
    if (entered)
        io.EndReadBlock();
    if (block)
        io.EndReadField();
}

// Writes nothing unless there is exactly one group per polygon, the same test ReadMesh uses when
// it hands the groups to the polygons. A list of the wrong length therefore leaves no group
// element made here.
void VykNativeReader5::ReadPolygonGroups(VykMesh* mesh, const std::vector<int32_t>& groups)
{
    using namespace vyk_native_reader5_geometry_detail;
    const int polygons = mesh->GetPolygonCount();
    if (polygons == 0 || groups.size() != static_cast<size_t>(polygons))
        return;
    VykLayer* layer = Layer0(mesh);
    if (!layer)
        return;
    VykLayerElementPolygonGroup* element = layer->GetPolygonGroups();
    if (!element) {
        element = VykLayerElementPolygonGroup::Create(mesh, "");
        layer->SetPolygonGroups(element);
    }
    element->SetMappingMode(eVykByPolygon);
    // The index array holds the group numbers themselves; no direct array is filled.
    element->SetReferenceMode(eVykIndex);
    VykLayerElementArrayTemplate<int>& index = element->GetIndexArray();
    index.Resize(polygons);
    for (int p = 0; p < polygons; ++p)
        index.SetAt(p, mesh->GetPolygonGroup(p));
}

// Returns true when there is no such field or the colours were kept, and false when they were
// dropped. ReadMesh does not use the result and looks only at the status, so dropped colours do
// not fail the mesh.
bool VykNativeReader5::ReadVertexColorInfo(VykMesh* mesh)
{
    using namespace vyk_native_reader5_geometry_detail;
    VykFieldIO& io = *mFieldIO;
    if (!io.BeginReadFieldInstance("VertexColorInfo", 0))
        return true;
    VykLayer* layer = Layer0(mesh);
    VykLayerElementVertexColor* element = layer ? layer->GetVertexColors() : nullptr;
    if (layer && !element) {
        element = VykLayerElementVertexColor::Create(mesh, "");
        layer->SetVertexColors(element);
    }
    VykString word;
    if (element && io.BeginReadBlock()) {
        io.ReadIntField("Version", 0);
        word = io.ReadStringField("MappingInformationType", "");
        element->SetReferenceMode(eVykIndexToDirect);
        if (io.BeginReadFieldInstance("Colors", 0)) {
            const std::vector<double> read = VykReadDoubleValues(io);
            const int32_t count = static_cast<int32_t>(read.size());
            const double* values = read.empty() ? nullptr : read.data();
            // Four values make one colour: 10 values give 2 colours and the last two are left out.
            const int colors = values && count > 0 ? count / 4 : 0;
            VykLayerElementArrayTemplate<VykColor>& direct = element->GetDirectArray();
            direct.Resize(colors);
            for (int i = 0; i < colors; ++i)
                direct.SetAt(i, VykColor(values[i * 4], values[i * 4 + 1], values[i * 4 + 2], values[i * 4 + 3]));
            io.EndReadField();
        }
        if (io.BeginReadFieldInstance("ColorIndex", 0)) {
            VykLayerElementArrayTemplate<int>& index = element->GetIndexArray();
            index.Clear();
            for (const int32_t value : IntValues(io))
                index.Add(value);
            io.EndReadField();
        }
        io.EndReadBlock();
    }
    io.EndReadField();
    if (!element)
        return false;
    const int direct = element->GetDirectArray().GetCount();
    const int indices = element->GetIndexArray().GetCount();
    bool kept = false;
    if (direct > 0) {
        // Colours without indices are used directly. The number of entries compared with the mesh
        // is then the colour count, otherwise the index count: 4 colours with 8 indices fit a
        // ByVertice mesh of 8 points.
        element->SetReferenceMode(indices != 0 ? eVykIndexToDirect : eVykDirect);
        const int count = indices != 0 ? indices : direct;
        if (word == "ByVertice") {
            element->SetMappingMode(eVykByControlPoint);
            kept = count == mesh->GetControlPointsCount();
        } else if (word == "ByPolygonVertex") {
            element->SetMappingMode(eVykByPolygonVertex);
            kept = count == mesh->GetPolygonVertexCount();
        }
    }
    // No colours, another mapping word or a count that does not match the mesh all end here. Both
    // arrays are emptied, but the element itself stays in the layer.
    if (!kept) {
        element->GetDirectArray().Clear();
        element->GetIndexArray().Clear();
    }
    return kept;
}

// Fills the direct arrays of texture elements whose indices refer to the geometry's texture list.
// It acts only when at least two layers carry a diffuse texture element.
void VykNativeReader5::FixOldTextureIndices(VykMesh* mesh)
{
    using namespace vyk_native_reader5_geometry_detail;
    if (mGeometryTextures.empty() || mesh->GetLayerCountOfType(kDiffuseChannel) < 2)
        return;
    const int available = static_cast<int>(mGeometryTextures.size());
    for (int l = 0; l < mesh->GetLayerCount(); ++l) {
        VykLayer* layer = mesh->GetLayer(l);
        VykLayerElementTexture* texture = layer ? layer->GetTextures(kDiffuseChannel) : nullptr;
        if (!texture || texture->GetReferenceMode() != eVykIndexToDirect)
            continue;
        VykLayerElementArrayTemplate<VykTexture*>& direct = texture->GetDirectArray();
        VykLayerElementArrayTemplate<int>& index = texture->GetIndexArray();
        // The direct array grows to the largest index, but never past the
        // texture list: an index beyond it names no texture.
        for (int i = 0; i < index.GetCount(); ++i) {
            const int wanted = index.GetAt(i);
            // The position about to be filled is also the number of the texture put there, so
            // appended entries match the indices. With 1 entry, a wanted index of 3 and 3
            // textures, it adds textures 1 and 2 and stops. A negative index adds nothing.
            for (int d = direct.GetCount(); d <= wanted && d < available; d = direct.GetCount())
                direct.Add(mGeometryTextures[static_cast<size_t>(d)]);
        }
    }
}
