// <geometry> elements: one mesh from the polygon primitives (strips and fans
// as their triangles), one line object from the <lines> and one from the
// <linestrips>, with their layer elements. Every index is checked against
// what it addresses; a bad one refuses the whole geometry.
#include "vyksdk/formats/collada/VykColladaReader.h"

#include "vyksdk/formats/collada/VykColladaNumberList.h"
#include "vyksdk/formats/collada/VykColladaReusedBuffer.h"
#include "vyksdk/formats/collada/VykColladaSource.h"
#include "vyksdk/formats/collada/VykColladaText.h"
#include "vyksdk/foundation/VykVector2.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementArray.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"
#include "vyksdk/scene/geometry/VykLine.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykColor.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

namespace vyk_collada_geometry_detail {

// The highest layer a "set" may ask for.
constexpr int kMaxLayerSet = 255;
// The largest tuple an offset may ask for.
constexpr int kMaxOffset = 4095;

using IndexArray = VykLayerElementArrayTemplate<int>;

VykLayer* EnsureLayer(VykGeometry* geometry, int index)
{
    while (geometry->GetLayerCount() <= index)
        geometry->CreateLayer();
    return geometry->GetLayer(index);
}

// The values of one element's text as the count of numbers it can hold.
int64_t TextCapacity(xmlNodePtr element)
{
    VykColladaTextCursor text(element);
    return text.GetText() ? (static_cast<int64_t>(std::strlen(text.GetText())) + 1) / 2 : 0;
}

// Makes every index array count entries long: short ones are padded with
// index 0, values of a tuple cut short are dropped.
void AlignIndexArrays(const std::vector<IndexArray*>& arrays, int count)
{
    for (IndexArray* array : arrays) {
        const int have = array->GetCount();
        if (have >= 0 && have < count)
            array->AddMultiple(count - have);
        else if (have > count)
            array->SetCount(count);
    }
}

// Sets the direct array to count values make(0) ... make(count - 1),
// written through one lock.
template <class T, class Make>
void FillDirect(VykLayerElementArrayTemplate<T>& direct, int count, Make make)
{
    if (count < 1) {
        direct.SetCount(count);
        return;
    }
    // Every value is written: the array is not zeroed first.
    T* data = direct.LockForOverwrite(count);
    for (size_t i = 0; data && i < static_cast<size_t>(count); ++i)
        data[i] = make(i);
    direct.Release(&data);
}

// An allocator whose resize without a value leaves the new elements unset,
// for arrays whose every new element is written next.
template <class T>
struct OverwriteAllocator : std::allocator<T>
{
    template <class U>
    struct rebind
    {
        using other = OverwriteAllocator<U>;
    };
    template <class U>
    void construct(U* at) noexcept
    {
        ::new (static_cast<void*>(at)) U;
    }
    template <class U, class... Args>
    void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

using Indices = std::vector<int32_t, OverwriteAllocator<int32_t>>;

// The indices one mesh import adds to an index array, kept aside and
// written in one go: base is the array's length when they began.
struct PendingIndices
{
    IndexArray* array;
    int base;
    Indices values;
};

// Makes every pending array count entries long, as AlignIndexArrays does.
void AlignPending(std::vector<PendingIndices>& pending, int count)
{
    for (PendingIndices& entry : pending)
        entry.values.resize(static_cast<size_t>(count - entry.base), 0);
}

void FlushPending(std::vector<PendingIndices>& pending)
{
    for (PendingIndices& entry : pending) {
        if (entry.values.empty())
            continue;
        const int start = entry.array->GetCount();
        int* data = nullptr;
        if (start == 0) {
            // An empty array takes every value: nothing to zero or keep first.
            data = entry.array->LockForOverwrite(static_cast<int>(entry.values.size()));
        } else {
            entry.array->AddMultiple(static_cast<int>(entry.values.size()));
            data = entry.array->GetLocked(eVykArrayAccessReadWrite);
        }
        if (data)
            std::memcpy(data + start, entry.values.data(), entry.values.size() * sizeof(int));
        entry.array->Release(&data);
        entry.values.clear();
    }
}

// Copies count values, one every stride (kStride when not 0) from from on,
// to to; the highest of them read as unsigned (a negative one is above every
// bound). A fixed stride lets the loop run on vectors.
template <size_t kStride>
uint32_t CopyColumnOf(const int32_t* from, size_t stride, size_t count, int32_t* to)
{
    if constexpr (kStride != 0)
        stride = kStride;
    uint32_t highest = 0;
    for (size_t i = 0; i < count; ++i) {
        const int32_t value = from[i * stride];
        to[i] = value;
        highest = std::max(highest, static_cast<uint32_t>(value));
    }
    return highest;
}

uint32_t CopyColumn(const int32_t* from, size_t stride, size_t count, int32_t* to)
{
    switch (stride) {
    case 1:
        return CopyColumnOf<1>(from, stride, count, to);
    case 2:
        return CopyColumnOf<2>(from, stride, count, to);
    case 3:
        return CopyColumnOf<3>(from, stride, count, to);
    case 4:
        return CopyColumnOf<4>(from, stride, count, to);
    default:
        return CopyColumnOf<0>(from, stride, count, to);
    }
}

// The triangles of one strip or fan of count values (tuples of stride
// values each), written to out as a <p> of <triangles> lists them: a strip's
// every other triangle turned so that all keep the first one's winding, a
// fan's all around its first tuple. A tuple cut short at the end is dropped.
// out has room for 3 × count values; the count written.
size_t TriangulateStripOrFan(const int32_t* values, size_t count, size_t stride, bool fan, int32_t* out)
{
    const size_t tuples = count / stride;
    const size_t bytes = stride * sizeof(int32_t);
    int32_t* next = out;
    for (size_t last = 2; last < tuples; ++last) {
        const bool turned = !fan && last % 2 == 1;
        const size_t first = fan ? 0 : (turned ? last - 1 : last - 2);
        const size_t second = turned ? last - 2 : last - 1;
        for (const size_t tuple : {first, second, last}) {
            std::memcpy(next, values + tuple * stride, bytes);
            next += stride;
        }
    }
    return static_cast<size_t>(next - out);
}

} // namespace vyk_collada_geometry_detail

void VykColladaReader::RefuseEntry(const VykString& id, const char* element)
{
    ReportError(VykString("The <") + element + "> element with ID \"" + id +
                "\" holds a count or an index out of range; it is not imported.");
    Fail("Corrupted data structure");
}

VykGeometry* VykColladaReader::ImportGeometry(const VykString& id, const std::vector<VykString>& symbols)
{
    IdEntry* entry = FindEntry(VykColladaLibrary::Geometries, id);
    return entry ? ImportGeometry(entry, id, symbols) : nullptr;
}

VykGeometry* VykColladaReader::ImportGeometry(IdEntry* entry, const VykString& id,
                                              const std::vector<VykString>& symbols)
{
    if (entry->object)
        return entry->object->GetClassId().Is(VykGeometry::ClassId) ? static_cast<VykGeometry*>(entry->object)
                                                                      : nullptr;
    double factor = 1.0;
    VykGeometry* result = nullptr;
    for (xmlNodePtr child = entry->element->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (VykColladaDom::IsNamed(child, "mesh")) {
            result = ImportMesh(child, symbols, *entry);
        } else if (VykColladaDom::IsNamed(child, "asset")) {
            if (xmlNodePtr unit = VykColladaDom::FindChild(child, "unit")) {
                const double read =
                    VykColladaDom::ReadUnit(unit).GetConversionFactorTo(mScene->GetGlobalSettings()->GetSystemUnit());
                if (std::isfinite(read) && read > 0.0)
                    factor = read;
                else
                    ReportWarning(VykString("The unit of geometry \"") + id +
                                  "\" is not a positive finite number of metres; it is ignored.");
            }
        } else {
            ReportWarning(VykString("Unrecognized <geometry> element: ") + reinterpret_cast<const char*>(child->name));
        }
    }
    if (factor != 1.0 && result) {
        VykVector4* points = result->GetControlPoints();
        for (int i = 0; points && i < result->GetControlPointsCount(); ++i) {
            for (int c = 0; c < 3; ++c)
                points[i][c] *= factor;
        }
    }
    entry->object = result;
    AdvanceProgress(id.Buffer());
    return result;
}

VykGeometry* VykColladaReader::ImportMesh(xmlNodePtr meshElement, const std::vector<VykString>& symbols,
                                          IdEntry& entry)
{
    xmlNodePtr geometryElement = meshElement->parent;
    const VykString id = VykColladaDom::GetAttribute(geometryElement, "id");
    const VykString name = VykColladaDom::GetAttribute(geometryElement, "name");
    xmlNodePtr vertices = VykColladaDom::FindChild(meshElement, "vertices");
    VykGeometry* lastLine = nullptr;
    bool madeLines = false;
    for (const bool strips : {false, true}) {
        std::vector<xmlNodePtr> elements;
        VykColladaDom::CollectChildren(meshElement, strips ? "linestrips" : "lines", elements);
        if (elements.empty())
            continue;
        madeLines = true;
        VykLine* line = VykLine::Create(static_cast<VykObject*>(mScene), "");
        VykColladaDom::SetObjectNameAndId(line, name.Buffer(), id.Buffer());
        if (!ImportVertices(vertices, line, id))
            continue;
        if (!ImportLines(elements, line, strips, id))
            return nullptr;
        entry.objects.push_back(line);
        lastLine = line;
    }

    VykMesh* mesh = VykMesh::Create(static_cast<VykObject*>(mScene), "");
    VykColladaDom::SetObjectNameAndId(mesh, name.Buffer(), id.Buffer());
    vyk_collada_geometry_detail::EnsureLayer(mesh, 0);
    if (!ImportVertices(vertices, mesh, id) || !ImportPrimitives(meshElement, mesh, symbols, id))
        return lastLine;
    if (madeLines && mesh->GetPolygonCount() == 0)
        return lastLine;
    CheckMesh(mesh);
    entry.objects.insert(entry.objects.begin(), mesh);
    return mesh;
}

bool VykColladaReader::ImportLines(const std::vector<xmlNodePtr>& elements, VykLine* line, bool strips,
                                   const VykString& geometryId)
{
    const int points = line->GetControlPointsCount();
    for (xmlNodePtr element : elements) {
        int vertexOffset = 0;
        int maxOffset = 0;
        for (xmlNodePtr input = VykColladaDom::FindChild(element, "input"); input;
             input = VykColladaDom::FindChild(element, "input", input)) {
            int32_t offset = 0;
            VykColladaText::ParseInt(VykColladaDom::PeekAttribute(input, "offset"), offset);
            if (offset < 0 || offset > vyk_collada_geometry_detail::kMaxOffset) {
                RefuseEntry(geometryId);
                return false;
            }
            if (VykColladaDom::AttributeEquals(input, "semantic", "VERTEX"))
                vertexOffset = offset;
            if (offset > maxOffset)
                maxOffset = offset;
        }
        for (xmlNodePtr p = VykColladaDom::FindChild(element, "p"); p; p = VykColladaDom::FindChild(element, "p", p)) {
            VykColladaTextCursor text(p);
            const char* cursor = text.GetText();
            int previousEnd = -1;
            int64_t pairs = 0;
            int position = 0;
            int32_t value = 0;
            while (VykColladaText::ParseInt(cursor, value, &cursor)) {
                if (position == vertexOffset) {
                    if (value < 0 || value >= points) {
                        RefuseEntry(geometryId);
                        return false;
                    }
                    if (strips) {
                        line->AddPointIndex(value);
                    } else if (pairs % 2 == 0) {
                        if (value != previousEnd) {
                            line->AddEndPoint(line->GetIndexArraySize() - 1);
                            line->AddPointIndex(value);
                        }
                    } else {
                        line->AddPointIndex(value);
                        previousEnd = value;
                    }
                    ++pairs;
                }
                position = position == maxOffset ? 0 : position + 1;
            }
            if (strips)
                line->AddEndPoint(line->GetIndexArraySize() - 1);
        }
    }
    if (!strips)
        line->AddEndPoint(line->GetIndexArraySize() - 1);
    return true;
}

bool VykColladaReader::ImportVertices(xmlNodePtr vertices, VykGeometry* geometry, const VykString& geometryId)
{
    using namespace vyk_collada_geometry_detail;
    if (!vertices || !VykColladaDom::FindChild(vertices, "input"))
        return true;
    for (xmlNodePtr input = VykColladaDom::FindChild(vertices, "input"); input;
         input = VykColladaDom::FindChild(vertices, "input", input)) {
        const VykString semantic = VykColladaDom::GetAttribute(input, "semantic");
        xmlNodePtr sourceElement = VykColladaDom::FindInputSource(vertices, semantic.Buffer(), mSourceIndex);
        if (!sourceElement) {
            mOwnStatus.SetCode(3);
            return false;
        }
        VykColladaSource source(sourceElement);
        if (source.count < 0 || source.count > INT_MAX / 4) {
            RefuseEntry(geometryId);
            return false;
        }
        if (semantic == "POSITION" || semantic == "NORMAL") {
            if (!source.ReadRows(3, 0.0, mRows)) {
                Fail("Corrupted data structure");
                return false;
            }
            const double* const rows = mRows.Data();
            if (semantic == "POSITION") {
                // Every point is written: the array is not zeroed first.
                VykVector4* points = geometry->InitControlPointsForOverwrite(source.count);
                for (int i = 0; points && i < source.count; ++i)
                    points[i] = VykVector4(rows[3 * size_t(i)], rows[3 * size_t(i) + 1], rows[3 * size_t(i) + 2], 1.0);
            } else {
                geometry->InitNormals(source.count);
                FillDirect(geometry->GetLayer(0)->GetNormals()->GetDirectArray(), source.count, [&](size_t i) {
                    return VykVector4(rows[3 * i], rows[3 * i + 1], rows[3 * i + 2], 1.0);
                });
            }
        } else if (semantic == "COLOR") {
            if ((source.stride != 3 && source.stride != 4) || !source.ReadRows(4, 1.0, mRows)) {
                Fail("Corrupted data structure");
                return false;
            }
            const double* const rows = mRows.Data();
            VykLayer* layer = EnsureLayer(geometry, 0);
            VykLayerElementVertexColor* colors = layer->GetVertexColors();
            if (!colors) {
                colors = VykLayerElementVertexColor::Create(geometry, "");
                layer->SetVertexColors(colors);
            }
            colors->SetMappingMode(eVykByControlPoint);
            colors->SetReferenceMode(eVykDirect);
            VykLayerElementArrayTemplate<VykColor>& direct = colors->GetDirectArray();
            FillDirect(direct, source.count, [&](size_t i) {
                return VykColor(rows[4 * i], rows[4 * i + 1], rows[4 * i + 2], rows[4 * i + 3]);
            });
        } else if (semantic == "TEXCOORD") {
            if (!source.ReadRows(2, 0.0, mRows)) {
                Fail("Corrupted data structure");
                return false;
            }
            const double* const rows = mRows.Data();
            VykLayer* layer = EnsureLayer(geometry, 0);
            auto* uvs = static_cast<VykLayerElementUV*>(layer->GetLayerElementOfType(kVykTextureChannelFirst, true));
            if (!uvs)
                uvs = static_cast<VykLayerElementUV*>(layer->CreateLayerElementOfType(kVykTextureChannelFirst, true));
            uvs->SetMappingMode(eVykByControlPoint);
            uvs->SetReferenceMode(eVykDirect);
            VykLayerElementArrayTemplate<VykVector2>& direct = uvs->GetDirectArray();
            FillDirect(direct, source.count, [&](size_t i) { return VykVector2(rows[2 * i], rows[2 * i + 1]); });
        } else {
            ReportError(semantic + " not supported in vertices element");
        }
    }
    return true;
}

bool VykColladaReader::ImportPrimitives(xmlNodePtr meshElement, VykMesh* mesh, const std::vector<VykString>& symbols,
                                        const VykString& geometryId)
{
    using namespace vyk_collada_geometry_detail;
    std::vector<xmlNodePtr> primitives;
    for (xmlNodePtr child = meshElement->children; child; child = child->next) {
        if (VykColladaDom::IsNamed(child, "polygons") || VykColladaDom::IsNamed(child, "polylist") ||
            VykColladaDom::IsNamed(child, "triangles") || VykColladaDom::IsNamed(child, "tristrips") ||
            VykColladaDom::IsNamed(child, "trifans"))
            primitives.push_back(child);
    }
    if (primitives.empty())
        return true;
    // Counts are checked against what the texts can hold before anything is sized by them.
    int64_t total = 0;
    for (xmlNodePtr primitive : primitives) {
        int32_t count = 0;
        VykColladaText::ParseInt(VykColladaDom::PeekAttribute(primitive, "count"), count);
        int64_t capacity = 0;
        for (xmlNodePtr child = primitive->children; child; child = child->next) {
            if (VykColladaDom::IsNamed(child, "p") || VykColladaDom::IsNamed(child, "vcount"))
                capacity += 1 + TextCapacity(child);
        }
        if (count < 0 || count > capacity) {
            RefuseEntry(geometryId);
            return false;
        }
        total += count;
    }
    if (total == 0)
        return false;
    if (total > INT_MAX) {
        RefuseEntry(geometryId);
        return false;
    }

    VykLayer* layer0 = EnsureLayer(mesh, 0);
    VykLayerElementMaterial* materials = nullptr;
    if (!symbols.empty()) {
        materials = layer0->GetMaterials();
        if (!materials) {
            materials = static_cast<VykLayerElementMaterial*>(layer0->CreateLayerElementOfType(eVykLayerElementMaterial));
            materials->SetReferenceMode(eVykIndexToDirect);
            if (primitives.size() == 1 || symbols.size() == 1) {
                materials->SetMappingMode(eVykAllSame);
                materials->GetIndexArray().Add(0);
            } else {
                materials->SetMappingMode(eVykByPolygon);
                materials->GetIndexArray().AddMultiple(static_cast<int>(total));
            }
        }
    }

    const int points = mesh->GetControlPointsCount();
    // Every index array this mesh fills, kept as long as the corners.
    std::vector<PendingIndices> pending;
    // The values of one <p> (room for as many as its text can hold), the
    // <vcount> values of a polylist and the sizes of triangles, for the bulk
    // path; the bound of each tuple position.
    VykColladaReusedBuffer<int32_t> values;
    vyk_collada_geometry_detail::Indices vcounts;
    vyk_collada_geometry_detail::Indices triangleSizes;
    std::vector<uint64_t> limits;
    // The vertex indices of one <p> and the lengths of the arrays before it.
    VykColladaReusedBuffer<int32_t> column;
    // The triangles of one strip or fan.
    VykColladaReusedBuffer<int32_t> stripTriangles;
    std::vector<size_t> lengths;
    for (xmlNodePtr primitive : primitives) {
        int materialIndex = -1;
        if (symbols.size() > 1) {
            const char* material = VykColladaDom::PeekAttribute(primitive, "material");
            for (size_t s = 0; material && s < symbols.size(); ++s) {
                if (symbols[s] == material) {
                    materialIndex = static_cast<int>(s);
                    break;
                }
            }
        }
        if (materialIndex >= 0 && materials) {
            int32_t count = 0;
            VykColladaText::ParseInt(VykColladaDom::PeekAttribute(primitive, "count"), count);
            IndexArray& indices = materials->GetIndexArray();
            const int first = mesh->GetPolygonCount();
            for (int i = first; i < first + count && i < indices.GetCount(); ++i)
                indices.SetAt(i, materialIndex);
        }

        int vertexOffset = -1;
        int maxOffset = 0;
        std::vector<PrimitiveInput> entries;
        for (xmlNodePtr input = VykColladaDom::FindChild(primitive, "input"); input;
             input = VykColladaDom::FindChild(primitive, "input", input)) {
            int32_t offset = 0;
            VykColladaText::ParseInt(VykColladaDom::PeekAttribute(input, "offset"), offset);
            if (offset < 0 || offset > kMaxOffset) {
                RefuseEntry(geometryId);
                return false;
            }
            if (offset > maxOffset)
                maxOffset = offset;
            const VykString semantic = VykColladaDom::GetAttribute(input, "semantic");
            if (semantic == "VERTEX") {
                vertexOffset = offset;
                continue;
            }
            const VykString fragment = VykColladaDom::GetSourceId(input);
            xmlNodePtr sourceElement = VykColladaDom::FindChildByAttribute(meshElement, "id", fragment.Buffer(), "");
            if (!sourceElement) {
                ReportError(VykString("source \"") + fragment + "\" not found as <source> for <input>");
                return false;
            }
            int32_t set = 0;
            VykColladaText::ParseInt(VykColladaDom::PeekAttribute(input, "set"), set);
            if (set < 0 || set > kMaxLayerSet) {
                RefuseEntry(geometryId);
                return false;
            }
            const VykColladaSemantic kind = VykColladaText::ClassifySemantic(semantic.Buffer());
            PrimitiveInput entry;
            entry.offset = offset;
            if (kind.type != eVykLayerElementUnknown) {
                VykLayer* layer = EnsureLayer(mesh, set);
                const bool isUV = kind.type == eVykLayerElementUV;
                const int slot = isUV ? kVykTextureChannelFirst : kind.type;
                VykLayerElement* element = layer->GetLayerElementOfType(slot, isUV);
                if (!element)
                    element = layer->CreateLayerElementOfType(slot, isUV);
                VykColladaSource source(sourceElement);
                // Colours keep their alpha (1 when the source has three components).
                const bool isColor = kind.type == eVykLayerElementVertexColor;
                const int width = isUV ? 2 : isColor ? 4 : 3;
                if (!element || source.count < 0 || source.count > INT_MAX / 4 ||
                    !source.ReadRows(width, 1.0, mRows)) {
                    RefuseEntry(geometryId);
                    return false;
                }
                const double* const rows = mRows.Data();
                element->SetMappingMode(eVykByPolygonVertex);
                element->SetReferenceMode(eVykIndexToDirect);
                if (isUV) {
                    auto& direct = static_cast<VykLayerElementUV*>(element)->GetDirectArray();
                    FillDirect(direct, source.count, [&](size_t i) { return VykVector2(rows[2 * i], rows[2 * i + 1]); });
                } else if (isColor) {
                    auto& direct = static_cast<VykLayerElementVertexColor*>(element)->GetDirectArray();
                    FillDirect(direct, source.count, [&](size_t i) {
                        return VykColor(rows[4 * i], rows[4 * i + 1], rows[4 * i + 2], rows[4 * i + 3]);
                    });
                } else {
                    auto& direct = static_cast<VykLayerElementNormal*>(element)->GetDirectArray();
                    FillDirect(direct, source.count, [&](size_t i) {
                        return VykVector4(rows[3 * i], rows[3 * i + 1], rows[3 * i + 2], 1.0);
                    });
                }
                IndexArray* indices = &static_cast<VykLayerElementArraysBase*>(element)->GetIndexArray();
                int pendingSlot = 0;
                while (pendingSlot < static_cast<int>(pending.size()) &&
                       pending[static_cast<size_t>(pendingSlot)].array != indices)
                    ++pendingSlot;
                if (pendingSlot == static_cast<int>(pending.size())) {
                    const int corners = mesh->GetPolygonVertexCount();
                    AlignIndexArrays({indices}, corners);
                    pending.push_back({indices, corners, {}});
                }
                // A second input on the same element replaces the first.
                for (PrimitiveInput& other : entries) {
                    if (other.slot == pendingSlot)
                        other.slot = -1;
                }
                entry.slot = pendingSlot;
                entry.bound = source.count;
            }
            entries.push_back(entry);
        }
        std::stable_sort(entries.begin(), entries.end(),
                         [](const PrimitiveInput& a, const PrimitiveInput& b) { return a.offset < b.offset; });
        if (vertexOffset < 0) {
            ReportError(VykString("No vertices defined in mesh ") + geometryId);
            return false;
        }
        // Arrays this primitive does not fill keep their place for its corners.
        AlignPending(pending, mesh->GetPolygonVertexCount());

        // The arrays each tuple position fills, in input order, so each value
        // goes straight to them: those of position k from firstTarget[k] on.
        // No array joins pending from here on, so the pointers stay valid.
        struct Target
        {
            Indices* values;
            int64_t bound;
            int position;
        };
        std::vector<Target> targets;
        std::vector<size_t> firstTarget(static_cast<size_t>(maxOffset) + 2, 0);
        for (int position = 0; position <= maxOffset; ++position) {
            firstTarget[static_cast<size_t>(position)] = targets.size();
            for (const PrimitiveInput& entry : entries) {
                if (entry.offset == position && entry.slot >= 0)
                    targets.push_back({&pending[static_cast<size_t>(entry.slot)].values, entry.bound, position});
            }
        }
        firstTarget[static_cast<size_t>(maxOffset) + 1] = targets.size();

        // Strips and fans are read as the triangles they make, one <p> each.
        const bool fans = VykColladaDom::IsNamed(primitive, "trifans");
        const bool stripsOrFans = fans || VykColladaDom::IsNamed(primitive, "tristrips");
        const bool triangles = stripsOrFans || VykColladaDom::IsNamed(primitive, "triangles");
        const bool polylist = VykColladaDom::IsNamed(primitive, "polylist");
        // The <vcount> values, read once for every <p> and both paths: those
        // before the first one refused, as ParseNextInt reads them in turn.
        vcounts.clear();
        if (polylist) {
            VykColladaTextCursor counts(VykColladaDom::FindChild(primitive, "vcount"));
            if (const char* text = counts.GetText()) {
                const size_t length = std::strlen(text);
                vcounts.resize(length / 2 + 1);
                VykColladaNumberList list(text, length);
                vcounts.resize(list.ReadInts(vcounts.data(), vcounts.size()));
            }
        }
        // The values of the <p> being read, read once: count of them from
        // read on, and the next one's place.
        const int32_t* read = nullptr;
        size_t count = 0;
        size_t at = 0;
        // Takes the next value into the tuple; false after the last, with bad
        // set for an index out of range.
        bool bad = false;
        int position = 0;
        auto readValue = [&](bool& cornerDone) {
            cornerDone = false;
            if (at == count)
                return false;
            const int32_t value = read[at++];
            if (position == vertexOffset) {
                if (value < 0 || value >= points) {
                    bad = true;
                    return false;
                }
                mesh->AddPolygon(value);
            }
            const size_t end = firstTarget[static_cast<size_t>(position) + 1];
            for (size_t t = firstTarget[static_cast<size_t>(position)]; t < end; ++t) {
                if (value < 0 || value >= targets[t].bound) {
                    bad = true;
                    return false;
                }
                targets[t].values->push_back(value);
            }
            if (position == maxOffset) {
                position = 0;
                cornerDone = true;
            } else {
                ++position;
            }
            return true;
        };
        // The common <p> of triangles or a polylist in one step: whole tuples
        // for every corner, every vcount at least 1, every index in range.
        // Anything else gives false with nothing changed, and the values are
        // taken one by one below, with the same result.
        const size_t stride = static_cast<size_t>(maxOffset) + 1;
        // Each value read must stay below the bound of its tuple position: the
        // vertex and every array the position fills (2^32 lets any value pass).
        limits.assign(stride, uint64_t{1} << 32);
        limits[static_cast<size_t>(vertexOffset)] = static_cast<uint64_t>(points);
        for (const Target& target : targets) {
            uint64_t& limit = limits[static_cast<size_t>(target.position)];
            limit = std::min(limit, static_cast<uint64_t>(target.bound));
        }
        // Reads the values of a text (none for no text) as ParseNextInt reads
        // them one after another, up to the first it refuses.
        auto readValues = [&](const char* text) {
            read = nullptr;
            count = 0;
            at = 0;
            if (!text)
                return;
            // Values are separated or signed: the text holds at most (length + 1) / 2,
            // so the read always stops at one refused or at the end.
            const size_t length = std::strlen(text);
            const size_t room = (length + 1) / 2 + 1;
            int32_t* const into = values.Room(room);
            VykColladaNumberList list(text, length);
            count = list.ReadInts(into, room);
            read = into;
            if (!stripsOrFans)
                return;
            // Values no triangle takes (a strip too short, a tuple cut short)
            // are checked all the same; one out of range refuses the strip.
            for (size_t i = 0; i < count; ++i) {
                if (static_cast<uint32_t>(read[i]) >= limits[i % stride]) {
                    bad = true;
                    count = 0;
                    return;
                }
            }
            int32_t* const made = stripTriangles.Room(3 * count);
            count = TriangulateStripOrFan(read, count, stride, fans, made);
            read = made;
        };
        auto appendInBulk = [&]() {
            size_t corners = 0;
            if (polylist) {
                for (const int32_t size : vcounts) {
                    if (size < 1)
                        return false;
                    corners += static_cast<size_t>(size);
                }
                // Divided, not multiplied: a hostile count must not wrap.
                if (vcounts.empty() || corners > count / stride)
                    return false;
            } else {
                if (count == 0 || count % (3 * stride) != 0)
                    return false;
                corners = count / stride;
                triangleSizes.assign(corners / 3, 3);
            }
            const vyk_collada_geometry_detail::Indices& sizes = polylist ? vcounts : triangleSizes;
            if (sizes.size() > static_cast<size_t>(INT_MAX))
                return false;
            const int firstPolygon = mesh->GetPolygonCount();
            // Polygons begun one by one would make this element; the slow path does.
            VykLayerElementMaterial* byPolygon = layer0->GetMaterials();
            if (!byPolygon && firstPolygon == 0 && materialIndex != -1)
                return false;
            // Every value is checked, also those past the last corner, which
            // the text by value would not read: one out of range there only
            // sends the text that way. Those of the corners are checked as
            // they are copied to their arrays, which get back their length
            // when one is out of range.
            for (size_t i = corners * stride; i < count; ++i) {
                if (static_cast<uint32_t>(read[i]) >= limits[i % stride])
                    return false;
            }
            int32_t* const vertexColumn = column.Room(corners);
            if (CopyColumn(read + vertexOffset, stride, corners, vertexColumn) >=
                limits[static_cast<size_t>(vertexOffset)])
                return false;
            lengths.clear();
            bool inRange = true;
            for (const Target& target : targets) {
                const size_t base = target.values->size();
                lengths.push_back(base);
                target.values->resize(base + corners);
                if (CopyColumn(read + target.position, stride, corners, target.values->data() + base) >=
                    limits[static_cast<size_t>(target.position)]) {
                    inRange = false;
                    break;
                }
            }
            int32_t* out = inRange ? mesh->AppendPolygonsForOverwrite(sizes.data(), static_cast<int>(sizes.size()), -1)
                                   : nullptr;
            if (!out) {
                for (size_t t = 0; t < lengths.size(); ++t)
                    targets[t].values->resize(lengths[t]);
                return false;
            }
            std::memcpy(out, vertexColumn, corners * sizeof(int32_t));
            // Each polygon begun stores its material where the element maps by polygon.
            if (byPolygon && byPolygon->GetMappingMode() == eVykByPolygon &&
                (byPolygon->GetReferenceMode() == eVykIndex || byPolygon->GetReferenceMode() == eVykIndexToDirect)) {
                IndexArray& indices = byPolygon->GetIndexArray();
                indices.SetCount(firstPolygon);
                indices.AddMultiple(static_cast<int>(sizes.size()));
                int* data = indices.GetLocked(eVykArrayAccessReadWrite);
                for (size_t i = 0; data && i < sizes.size(); ++i)
                    data[static_cast<size_t>(firstPolygon) + i] = materialIndex;
                indices.Release(&data);
            }
            return true;
        };
        for (xmlNodePtr p = VykColladaDom::FindChild(primitive, "p"); p; p = VykColladaDom::FindChild(primitive, "p", p)) {
            readValues(VykColladaTextCursor(p).GetText());
            position = 0;
            bool cornerDone = false;
            if ((triangles || polylist) && appendInBulk()) {
                AlignPending(pending, mesh->GetPolygonVertexCount());
                continue;
            }
            if (triangles) {
                int corners = 0;
                bool open = false;
                while (true) {
                    if (!open && position == 0) {
                        // A triangle begins only where a value follows.
                        if (at == count)
                            break;
                        mesh->BeginPolygon(materialIndex, -1, -1, false);
                        open = true;
                        corners = 0;
                    }
                    if (!readValue(cornerDone))
                        break;
                    if (cornerDone && ++corners == 3) {
                        mesh->EndPolygon();
                        open = false;
                    }
                }
                if (open)
                    mesh->EndPolygon();
            } else if (polylist) {
                bool more = true;
                for (size_t polygon = 0; more && polygon < vcounts.size(); ++polygon) {
                    const int32_t size = vcounts[polygon];
                    if (size < 0) {
                        bad = true;
                        break;
                    }
                    mesh->BeginPolygon(materialIndex, -1, -1, false);
                    for (int32_t corner = 0; corner < size;) {
                        if (!readValue(cornerDone)) {
                            more = false;
                            break;
                        }
                        if (cornerDone)
                            ++corner;
                    }
                    mesh->EndPolygon();
                }
            } else {
                mesh->BeginPolygon(materialIndex, -1, -1, false);
                while (readValue(cornerDone)) {
                }
                mesh->EndPolygon();
            }
            if (bad) {
                RefuseEntry(geometryId);
                return false;
            }
            AlignPending(pending, mesh->GetPolygonVertexCount());
        }
        AlignPending(pending, mesh->GetPolygonVertexCount());
    }
    FlushPending(pending);
    return true;
}
