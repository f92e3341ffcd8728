// Mesh geometry: the position source, one source per normal, UV and colour
// element of each layer, the "vertices" element with the elements mapped by
// control point, and one primitive element per material whose corners index
// every other element. Indices that would leave a source point at one zero
// value appended to it, so that every written index is valid.
#include "vyksdk/formats/collada/VykColladaWriter.h"

#include "vyksdk/formats/collada/VykColladaElementWriter.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementArray.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/nodes/VykNode.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace vyk_collada_writer_geometry_detail {

using W = VykColladaElementWriter;

// Indexed by the kind argument of PrepareElement, so the order must match the kind loop in
// ExportGeometryBody: 0 normals, 1 UVs, 2 vertex colours.
const char* const kElementKinds[] = {"normals", "UVs", "vertex colors"};

// Gives back an owned copy, so callers can append a value or reorder without touching the scene's
// array. An empty array, or one whose lock yields no data, gives an empty vector.
template <typename T>
std::vector<T> CopyArray(VykLayerElementArrayTemplate<T>& array)
{
    std::vector<T> values;
    const int count = array.GetCount();
    T* data = count > 0 ? array.GetLocked() : nullptr;
    if (data) {
        // The copy has to be made before Release, because the pointer belongs to the lock.
        values.assign(data, data + count);
        array.Release(&data);
    }
    return values;
}

// Puts the separating space before the number. The longest int, -2147483648, takes 11 characters
// and the space makes 12, so the 16-byte buffer always suffices. The buffer has no terminator;
// result.ptr marks the end.
void AppendIndex(std::string& text, int value)
{
    char buffer[16];
    buffer[0] = ' ';
    const std::to_chars_result result = std::to_chars(buffer + 1, buffer + sizeof(buffer), value);
    text.append(buffer, result.ptr);
}

} // namespace vyk_collada_writer_geometry_detail

// One layer element written as a source: how a corner finds its value.
struct VykColladaWriter::ElementInput
{
    const char* semantic = "";
    int layer = 0;
    // Such an input is listed under "vertices" and follows the vertex index, so the primitives
    // give it no offset and no index of its own.
    bool byControlPoint = false;
    std::string sourceId;
    VykMappingMode mapping = eVykNoMappingInformation;
    std::vector<int> index;
    bool indexed = false;
    // The number of values before padding. CornerIndex tests against it, so the padding value is
    // reached only through padIndex.
    int directCount = 0;
    // The appended zero value that bad indices point at; -1 without one.
    int padIndex = -1;

    // Picks the position by mapping: the corner's number in the whole mesh, the polygon's number,
    // or 0 when one value serves all. For example, with index {2, 0, 7} and 3 direct values,
    // corner 0 gives 2, while corner 2 finds 7, which is out of range, and gives padIndex 3.
    int CornerIndex(int polygon, int polygonVertex) const
    {
        const int position = mapping == eVykByPolygonVertex ? polygonVertex : mapping == eVykByPolygon ? polygon : 0;
        int value = position;
        if (indexed)
            value = position >= 0 && position < static_cast<int>(index.size()) ? index[position] : -1;
        return value >= 0 && value < directCount ? value : padIndex;
    }
};

// Copies the element's values and decides how its corners index them; false
// for a mapping that COLLADA cannot carry (the element is left out).
template <typename T>
bool VykColladaWriter::PrepareElement(const VykLayerElementTemplate<T>* element, VykMesh* mesh, int kind,
                                      ElementInput& input, std::vector<T>& values)
{
    using namespace vyk_collada_writer_geometry_detail;
    // The input keeps only what CornerIndex needs later; the values go back to the caller, which
    // writes them as the source. Padding is settled here, before that source is written, because
    // the corners are indexed only afterwards.
    input.mapping = element->GetMappingMode();
    input.indexed = element->IsIndexed();
    values = CopyArray(element->GetDirectArray());
    if (input.indexed)
        input.index = CopyArray(element->GetIndexArray());
    const int points = mesh->GetControlPointsCount();
    switch (input.mapping) {
    case eVykByControlPoint: {
        input.byControlPoint = true;
        // The vertex index of a corner addresses the source directly: an
        // indexed element is expanded to one value per control point.
        std::vector<T> expanded(static_cast<size_t>(points), T{});
        // With index {1, 0, 5}, values {A, B} and three points, the result is B, A, T{}: the entry
        // 5 names no value, so its point keeps the default. Without an index array, point k takes
        // value k.
        for (int k = 0; k < points; ++k) {
            const int entry = input.indexed ? (k < static_cast<int>(input.index.size()) ? input.index[k] : -1) : k;
            if (entry >= 0 && entry < static_cast<int>(values.size()))
                expanded[static_cast<size_t>(k)] = values[static_cast<size_t>(entry)];
        }
        values.swap(expanded);
        // The expanded values are already in point order, so the old index no longer applies to
        // them.
        input.indexed = false;
        input.index.clear();
        input.directCount = points;
        return true;
    }
    case eVykByPolygonVertex:
    case eVykByPolygon:
    case eVykAllSame: {
        // Taken before the padding value is appended, which keeps that value outside the range of
        // ordinary indices.
        input.directCount = static_cast<int>(values.size());
        // The count of positions that CornerIndex can ask for under this mapping.
        const int needed = input.mapping == eVykByPolygonVertex ? mesh->GetPolygonVertexCount()
                           : input.mapping == eVykByPolygon     ? mesh->GetPolygonCount()
                                                                : 1;
        bool pad = false;
        if (input.indexed) {
            // A short index array sets pad at once, and the loop then does not run, so it cannot
            // read past the end of the array.
            pad = static_cast<int>(input.index.size()) < needed;
            for (int k = 0; !pad && k < needed; ++k)
                pad = input.index[static_cast<size_t>(k)] < 0 || input.index[static_cast<size_t>(k)] >= input.directCount;
        } else {
            pad = input.directCount < needed;
        }
        if (pad) {
            // The old size is the position the appended value gets: 3 values, at 0 to 2, put the
            // padding at 3.
            input.padIndex = input.directCount;
            values.push_back(T{});
        }
        return true;
    }
    // The caller skips the element on false and the mesh is still exported without it.
    default:
        PostWarning(std::string("layer element type not supported for ") + kElementKinds[kind] + ": " +
                    std::to_string(static_cast<int>(input.mapping)));
        return false;
    }
}

// Serves scene meshes and morph targets alike; a morph target comes with a null node and no
// material symbols, and so gets a single primitive element without a material. The order of
// sources, then "vertices", then primitives is the one the COLLADA schema asks of a mesh.
bool VykColladaWriter::ExportGeometryBody(VykColladaWriterOutput& out, VykMesh* mesh, VykNode* node,
                                          const std::string& name)
{
    using namespace vyk_collada_writer_geometry_detail;
    const int points = mesh->GetControlPointsCount();
    std::vector<VykVector4> positions(static_cast<size_t>(points > 0 ? points : 0));
    for (int i = 0; i < points; ++i)
        positions[static_cast<size_t>(i)] = mesh->GetControlPointAt(i);
    const std::string positionId = UniqueId(name + "-POSITION");
    W::WriteVector3Source(out, positionId, positions);
    if (out.Failed())
        return false;

    // Sources by kind: normals of every layer, then UVs, then colours.
    std::vector<ElementInput> inputs;
    for (int kind = 0; kind < 3; ++kind) {
        for (int i = 0; i < mesh->GetLayerCount(); ++i) {
            const VykLayer* layer = mesh->GetLayer(i);
            ElementInput input;
            input.layer = i;
            const std::string suffix = std::to_string(i);
            if (kind == 0 && layer->GetNormals()) {
                std::vector<VykVector4> values;
                // Nothing has been written or added to inputs yet, so a refused element leaves no
                // trace in the document.
                if (!PrepareElement(layer->GetNormals(), mesh, kind, input, values))
                    continue;
                input.semantic = "NORMAL";
                input.sourceId = UniqueId(name + "-Normal" + suffix);
                W::WriteVector3Source(out, input.sourceId, values);
            } else if (kind == 1 && layer->GetUVs(eVykTextureDiffuse)) {
                std::vector<VykVector2> values;
                if (!PrepareElement(layer->GetUVs(eVykTextureDiffuse), mesh, kind, input, values))
                    continue;
                input.semantic = "TEXCOORD";
                input.sourceId = UniqueId(name + "-UV" + suffix);
                W::WriteVector2Source(out, input.sourceId, values);
            } else if (kind == 2 && layer->GetVertexColors()) {
                std::vector<VykColor> values;
                if (!PrepareElement(layer->GetVertexColors(), mesh, kind, input, values))
                    continue;
                input.semantic = "COLOR";
                input.sourceId = UniqueId(name + "-VERTEX_COLOR" + suffix);
                W::WriteColorSource(out, input.sourceId, values);
            } else {
                continue;
            }
            // Only the description is kept; the values are already in the output and are freed
            // with this pass, so large meshes do not hold all their layers in memory at once.
            inputs.push_back(std::move(input));
        }
    }
    for (int i = 0; i < mesh->GetLayerCount(); ++i) {
        const VykLayer* layer = mesh->GetLayer(i);
        if (layer->GetPolygonGroups())
            PostWarning("Polygon groups are not supported (node " + name + ")");
        if (layer->GetLayerElementOfType(eVykLayerElementUnknown))
            PostWarning("Layer elements of undefined type are not supported (node " + name + ")");
    }
    // The primitives list the inputs layer by layer: normal, UV, colour.
    std::stable_sort(inputs.begin(), inputs.end(),
                     [](const ElementInput& a, const ElementInput& b) { return a.layer < b.layer; });

    out.Open("vertices");
    const std::string verticesId = UniqueId(name + "-VERTEX");
    out.Attribute("id", verticesId.c_str());
    W::WriteInput(out, "POSITION", positionId, -1, -1);
    // These inputs carry neither offset nor set, since the index of VERTEX in a primitive reaches
    // them through this element.
    for (const ElementInput& input : inputs) {
        if (input.byControlPoint)
            W::WriteInput(out, input.semantic, input.sourceId, -1, -1);
    }
    out.Close();
    return ExportPrimitives(out, mesh, node, name, verticesId, inputs);
}

// Sorts the polygons into groups by material, then writes one element per group that is not empty.
// On entry mMeshSymbols holds one symbol per material slot; on success it holds only the symbols
// used, and mMeshSlots holds their slots in the same order.
bool VykColladaWriter::ExportPrimitives(VykColladaWriterOutput& out, VykMesh* mesh, VykNode* node,
                                        const std::string& name, const std::string& verticesId,
                                        const std::vector<ElementInput>& inputs)
{
    using namespace vyk_collada_writer_geometry_detail;
    const int polygonCount = mesh->GetPolygonCount();
    const int polygonVertexCount = mesh->GetPolygonVertexCount();
    const int points = mesh->GetControlPointsCount();
    const VykMeshPolygon* polygons = mesh->GetPolygons();
    const int* corners = mesh->GetPolygonVertices();

    // The groups: one per symbol, each with its polygons in index order.
    std::vector<std::vector<int>> groups(mMeshSymbols.empty() ? 1 : mMeshSymbols.size());
    const int materialCount = static_cast<int>(mMeshSymbols.size());
    const VykLayerElementMaterial* materials = nullptr;
    // Takes the first layer that has a material element. A null node leaves this null, and all
    // polygons stay in group 0.
    for (int i = 0; node && i < mesh->GetLayerCount() && !materials; ++i)
        materials = mesh->GetLayer(i)->GetMaterials();
    std::vector<int> materialIndex;
    if (materials && materialCount > 1 && materials->IsIndexed())
        materialIndex = vyk_collada_writer_geometry_detail::CopyArray(materials->GetIndexArray());
    const bool allSame = materials && materials->GetMappingMode() == eVykAllSame;

    bool skippedEmpty = false;
    bool skippedCorner = false;
    for (int p = 0; p < polygonCount; ++p) {
        const VykMeshPolygon& polygon = polygons[p];
        // Written as a subtraction so that first + size cannot overflow. With 24 corners and a
        // size of 4, a first of 20 passes and 21 fails. This check must come before the corners
        // are read below.
        if (polygon.size < 0 || polygon.first < 0 || polygon.first > polygonVertexCount - polygon.size) {
            mStatus->SetCodeMessage(1, "Bad Polygon Size");
            PostError("Bad Polygon Size (node " + name + ")");
            return false;
        }
        if (polygon.size == 0) {
            skippedEmpty = true;
            continue;
        }
        bool inside = true;
        // A bad vertex index has no padding value to fall back on, unlike the other inputs, so the
        // whole polygon is dropped.
        for (int c = 0; c < polygon.size && inside; ++c)
            inside = corners[polygon.first + c] >= 0 && corners[polygon.first + c] < points;
        if (!inside) {
            skippedCorner = true;
            continue;
        }
        // A missing or out-of-range material index falls back to group 0. With three materials and
        // indices {0, 2, 5}, polygon 1 goes to group 2 and polygon 2 to group 0. With eVykAllSame,
        // entry 0 decides for every polygon.
        int group = 0;
        if (materialCount > 1 && !materialIndex.empty()) {
            const int entry = allSame ? 0 : p;
            group = entry < static_cast<int>(materialIndex.size()) ? materialIndex[static_cast<size_t>(entry)] : 0;
            if (group < 0 || group >= materialCount)
                group = 0;
        }
        groups[static_cast<size_t>(group)].push_back(p);
    }
    if (skippedEmpty)
        PostWarning("Polygons without corners are left out (node " + name + ")");
    if (skippedCorner)
        PostWarning("Polygons with corners outside the control points are left out (node " + name + ")");

    std::vector<std::string> used;
    mMeshSlots.clear();
    for (size_t g = 0; g < groups.size(); ++g) {
        const std::vector<int>& selected = groups[g];
        if (selected.empty())
            continue;
        // One polygon of another size turns the whole group into a polylist, because "triangles"
        // has no vcount to state sizes.
        bool triangles = mTriangulate;
        for (size_t k = 0; k < selected.size() && triangles; ++k)
            triangles = polygons[selected[k]].size == 3;
        out.Open(triangles ? "triangles" : "polylist");
        out.IntAttribute("count", static_cast<int64_t>(selected.size()));
        if (!mMeshSymbols.empty()) {
            out.Attribute("material", mMeshSymbols[g].c_str());
            used.push_back(mMeshSymbols[g]);
            // Keeps the position in the full material list, which ExportNodeMaterials uses to find
            // the material again.
            mMeshSlots.push_back(g);
        }
        W::WriteInput(out, "VERTEX", verticesId, 0, -1);
        // Offset 0 is the vertex index. After the loop, offset equals the number of indices per
        // corner: separate normals and UVs get 1 and 2, and each corner writes three numbers.
        int offset = 1;
        for (const ElementInput& input : inputs) {
            if (!input.byControlPoint)
                W::WriteInput(out, input.semantic, input.sourceId, offset++,
                              std::strcmp(input.semantic, "NORMAL") == 0 ? -1 : input.layer);
        }
        size_t cornerCount = 0;
        if (!triangles) {
            std::string counts;
            counts.reserve(selected.size() * 3);
            for (int p : selected) {
                W::AppendInt(counts, polygons[p].size);
                counts += ' ';
                cornerCount += static_cast<size_t>(polygons[p].size);
            }
            out.Open("vcount");
            out.Text(counts, true);
            out.Close();
        } else {
            cornerCount = selected.size() * 3;
        }
        std::string text;
        // Only an estimate of seven characters per index to avoid repeated growth; longer text
        // still fits. 100 triangles with three indices per corner reserve 6300.
        text.reserve(cornerCount * static_cast<size_t>(offset) * 7);
        for (int p : selected) {
            const VykMeshPolygon& polygon = polygons[p];
            for (int c = 0; c < polygon.size; ++c) {
                // The corner's number in the whole mesh, which eVykByPolygonVertex elements are
                // indexed by. It keeps counting skipped polygons, so dropping one does not shift
                // the values of the rest.
                const int pv = polygon.first + c;
                AppendIndex(text, corners[pv]);
                // Must visit inputs in the same order, and with the same test, as the loop that
                // gave out the offsets; otherwise readers would take one element's index for
                // another's.
                for (const ElementInput& input : inputs) {
                    if (!input.byControlPoint)
                        AppendIndex(text, input.CornerIndex(p, pv));
                }
            }
        }
        out.Open("p");
        out.Text(text, true);
        out.Close();
        out.Close();
    }
    // Done after the loop, which still looks symbols up by group number. From here on, entry i of
    // mMeshSymbols belongs to entry i of mMeshSlots.
    mMeshSymbols.swap(used);
    return true;
}

bool VykColladaWriter::ExportMesh(VykColladaWriterOutput& out, VykNode* node, VykMesh* mesh, const std::string& name)
{
    // Cleared before the null check, so a failed mesh does not leave the symbols or controller id
    // of the one before it.
    mMeshSymbols.clear();
    mControllerId.clear();
    if (!mesh) {
        PostError("Could not get mesh for node " + name);
        return false;
    }
    const std::vector<VykSurfaceMaterial*> materials = MeshMaterials(node, mesh);
    // A null material still gets an entry, so that symbol positions stay equal to the material
    // indices of the polygons.
    for (VykSurfaceMaterial* material : materials)
        mMeshSymbols.push_back(material ? LegalId(material->GetName()) : std::string("_"));
    out.Open("mesh");
    const bool written = ExportGeometryBody(out, mesh, node, name);
    // The element is closed even when the body failed, and the result is tested afterwards.
    out.Close();
    return written && ExportNodeMaterials(node, mesh, mMeshSlots);
}

// The node's own materials win, null entries included; the material found through the mesh's
// textures is used only when the node has none. The order defines the slots, so both callers must
// go through this method.
std::vector<VykSurfaceMaterial*> VykColladaWriter::MeshMaterials(VykNode* node, VykMesh* mesh)
{
    std::vector<VykSurfaceMaterial*> materials;
    for (int i = 0; i < node->GetMaterialCount(); ++i)
        materials.push_back(node->GetMaterial(i));
    if (materials.empty()) {
        if (VykSurfaceMaterial* material = MeshTextureMaterial(mesh))
            materials.push_back(material);
    }
    return materials;
}

// Exports only materials that some written polygon uses, as slots comes from ExportPrimitives. The
// list is built anew, so the node's materials must not change between the two steps.
bool VykColladaWriter::ExportNodeMaterials(VykNode* node, VykMesh* mesh, const std::vector<size_t>& slots)
{
    const std::vector<VykSurfaceMaterial*> materials = MeshMaterials(node, mesh);
    for (size_t slot : slots) {
        if (slot < materials.size() && materials[slot])
            ExportMaterial(materials[slot]);
    }
    return ExportTextures(mesh, node) && ExportMaterialTextures(node);
}
