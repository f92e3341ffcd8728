// The writer's shape bodies: the changed control points of a shape against
// its base (positions or offsets through the base's pivot), the sparse
// shapes' normal offsets, and the shapes kept inside the geometry records of the
// oldest target.
#include "vyksdk/formats/vyk/v7/VykShapeRecordWriter.h"

#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"

#include "vyksdk/formats/vyk/v7/VykShapeElements.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykShape.h"

#include <cmath>
#include <vector>

namespace vyk_native_writer7_shapes_detail {

// The normal element of the first layer that holds one.
VykLayerElementNormal* FirstNormals(VykLayerContainer* container)
{
    // A null result means different things to WriteShapeNormals: for the base it drops the
    // "Normals" field altogether, for the shape it leaves the field filled with zeros.
    VykLayer* layer = container->GetLayerOfType(0, eVykLayerElementNormal);
    return layer ? layer->GetNormals() : nullptr;
}

// Entry count of an element: its index values when indexed, else its direct values.
int EntryCount(VykLayerElementTemplate<VykVector4>& element)
{
    return element.GetReferenceMode() != eVykDirect ? element.GetIndexArray().GetCount()
                                                    : element.GetDirectArray().GetCount();
}

} // namespace vyk_native_writer7_shapes_detail

// Compares x, y and z in the geometries' own space, before any pivot, and lists an index when one
// of them differs by more than 1e-6: a shift of 0.000002 is listed, one of 0.0000005 is not. The
// indices come out ascending and without duplicates. Unequal point counts give an empty list,
// which callers cannot tell from an unchanged shape.
void VykShapeRecordWriter::CollectChangedPoints(VykGeometryBase* base, VykGeometryBase* shape,
                                                std::vector<int32_t>& indices)
{
    indices.clear();
    const int count = shape->GetControlPointsCount();
    if (count != base->GetControlPointsCount())
        return;
    const VykVector4* a = shape->GetControlPoints();
    const VykVector4* b = base->GetControlPoints();
    for (int i = 0; i < count && a && b; ++i) {
        if (std::fabs(a[i][0] - b[i][0]) > 1e-6 || std::fabs(a[i][1] - b[i][1]) > 1e-6 ||
            std::fabs(a[i][2] - b[i][2]) > 1e-6)
            indices.push_back(i);
    }
}

// Writes "Indexes" and "Vertices" as parallel lists: entry k of the first owns values 3k to 3k+2
// of the second. The indices must be valid for both geometries, which holds for a list from
// CollectChangedPoints because it demands equal point counts.
bool VykShapeRecordWriter::WriteShapePoints(VykGeometry* base, VykGeometryBase* shape,
                                            const std::vector<int32_t>& indices, bool absolute)
{
    VykFieldIO& io = *mRecords.fieldIO;
    if (indices.empty()) {
        // With nothing changed, both fields still appear with a single entry. As an offset, point
        // 0 moved by zero is harmless; as an absolute position the same zeros would put point 0 at
        // the origin, so the index is -1 there and names no point.
        const int32_t placeholder = absolute ? -1 : 0;
        const double zero[3] = {0.0, 0.0, 0.0};
        io.BeginWriteField("Indexes");
        io.WriteIntArray(1, &placeholder);
        io.EndWriteField();
        io.BeginWriteField("Vertices");
        io.WriteDoubleArray(3, zero);
        io.EndWriteField();
        return true;
    }
    VykAffineMatrix pivot;
    base->GetPivot(pivot);
    std::vector<double> values;
    values.reserve(indices.size() * 3);
    for (const int32_t i : indices) {
        // The base's pivot is applied to both points before subtracting, so the offset is in
        // pivoted space. With a pivot that scales by 2, a base x of 1 and a shape x of 1.5 give an
        // offset of 1, while absolute mode stores 3.
        VykVector4 point = pivot.MultT(shape->GetControlPointAt(i));
        if (!absolute) {
            const VykVector4 from = pivot.MultT(base->GetControlPointAt(i));
            for (int c = 0; c < 3; ++c)
                point[c] -= from[c];
        }
        values.insert(values.end(), {point[0], point[1], point[2]});
    }
    io.BeginWriteField("Indexes");
    io.WriteIntArray(static_cast<int32_t>(indices.size()), indices.data());
    io.EndWriteField();
    io.BeginWriteField("Vertices");
    io.WriteDoubleArray(static_cast<int32_t>(values.size()), values.data());
    io.EndWriteField();
    return true;
}

// Normal offsets exist only for a mesh base with normals; otherwise no field is written. Once the
// base has normals the field is always written, with zeros wherever no offset can be worked out.
void VykShapeRecordWriter::WriteShapeNormals(VykGeometry* base, VykGeometryBase* shape,
                                             const std::vector<int32_t>& indices)
{
    using namespace vyk_native_writer7_shapes_detail;
    if (!base->GetClassId().Is(VykMesh::ClassId))
        return;
    VykLayerElementNormal* baseNormals = FirstNormals(base);
    if (!baseNormals)
        return;
    auto* mesh = static_cast<VykMesh*>(base);
    // The size follows WriteShapePoints: three values per index, or three zeros to go with the
    // single placeholder entry when the list is empty.
    std::vector<double> values(indices.empty() ? 3 : indices.size() * 3, 0.0);
    VykLayerElementNormal* shapeNormals = FirstNormals(shape);
    const int mapping = baseNormals->GetMappingMode();
    // One position p is used in both direct arrays, so the subtraction makes sense only when the
    // two elements have the same length, mapping and reference mode. If not, the zeros stand.
    if (shapeNormals && shapeNormals->GetDirectArray().GetCount() == baseNormals->GetDirectArray().GetCount() &&
        shapeNormals->GetMappingMode() == mapping &&
        shapeNormals->GetReferenceMode() == baseNormals->GetReferenceMode() &&
        (mapping == eVykByControlPoint || mapping == eVykByPolygonVertex)) {
        VykAffineMatrix pivot;
        base->GetPivot(pivot);
        VykLayerElementArrayTemplate<VykVector4>& from = baseNormals->GetDirectArray();
        VykLayerElementArrayTemplate<VykVector4>& to = shapeNormals->GetDirectArray();
        VykLayerElementArrayTemplate<int>& baseIndex = baseNormals->GetIndexArray();
        const int directs = from.GetCount();
        for (size_t k = 0; k < indices.size(); ++k) {
            const int c = indices[k];
            int p = -1;
            if (mapping == eVykByControlPoint) {
                p = c;
            } else {
                // A control point can have several corners, but the record has room for one normal
                // per point, so the first corner wins. With corners 4, 7, 2, 7, point 7 gives p =
                // 1. A point used by no polygon keeps p = -1.
                for (int corner = 0; corner < mesh->GetPolygonVertexCount(); ++corner) {
                    if (mesh->GetPolygonVertices()[corner] == c) {
                        p = corner;
                        break;
                    }
                }
            }
            // For an indexed element p is so far a place in the index array; this turns it into a
            // place in the direct array.
            if (p >= 0 && baseNormals->GetReferenceMode() != eVykDirect)
                p = p < baseIndex.GetCount() ? baseIndex.GetAt(p) : -1;
            // Skipping leaves this row at zero instead of removing it, so later rows stay in step
            // with "Indexes".
            if (p < 0 || p >= directs)
                continue;
            const VykVector4 a = pivot.MultT(to.GetAt(p));
            const VykVector4 b = pivot.MultT(from.GetAt(p));
            for (int i = 0; i < 3; ++i)
                values[k * 3 + i] = a[i] - b[i];
        }
    }
    mRecords.fieldIO->BeginWriteField("Normals");
    mRecords.fieldIO->WriteDoubleArray(static_cast<int32_t>(values.size()), values.data());
    mRecords.fieldIO->EndWriteField();
}

// The argument must be a VykShape, since the cast is unchecked. A shape without a base writes
// nothing, not even a version. Otherwise the target number and the legacy flag choose between
// offsets with a "Normals" field and version 101 with layer elements.
void VykShapeRecordWriter::WriteShape(VykGeometryBase* geometry)
{
    auto* shape = static_cast<VykShape*>(geometry);
    VykGeometry* base = shape->GetBaseGeometry();
    if (!base)
        return;
    VykFieldIO& io = *mRecords.fieldIO;
    const int32_t target = mRecords.TargetFormatNumber();
    std::vector<int32_t> indices;
    if (target < 201900 || shape->GetLegacyStyle()) {
        // For target 201100 the shape sits inside its base's geometry record, so it opens a named
        // "Shape" block of its own in place of a version field. The block must be closed again
        // before returning.
        const bool nested = target == 201100;
        if (nested) {
            io.BeginWriteField("Shape");
            io.WriteString(shape->GetName());
            io.BeginWriteBlock();
        } else {
            io.WriteIntField("Version", 100);
        }
        CollectChangedPoints(base, shape, indices);
        // Points and normals share one index list, which keeps their rows parallel. This form
        // always stores offsets, even for a shape in absolute mode.
        WriteShapePoints(base, shape, indices, false);
        WriteShapeNormals(base, shape, indices);
        if (nested)
            io.EndWriteBlockAndField();
        return;
    }
    io.WriteIntField("Version", 101);
    CollectChangedPoints(base, shape, indices);
    const bool absolute = !shape->GetLegacyStyle() && shape->GetAbsoluteMode();
    WriteShapePoints(base, shape, indices, absolute);
    WriteShapeElements(base, shape, absolute);
}

bool VykShapeRecordWriter::WriteShapeElements(VykGeometry* base, VykGeometryBase* shape, bool absolute)
{
    if (base->GetAttributeType() != 4)
        return false;
    // The sparse form is made on a copy: the scene stays as it was.
    VykObject* clone = shape->Clone(0, nullptr, nullptr);
    if (!clone || !clone->GetClassId().Is(VykShape::ClassId)) {
        if (clone)
            clone->Destroy();
        return false;
    }
    auto* copy = static_cast<VykShape*>(clone);
    VykAffineMatrix pivot;
    base->GetPivot(pivot);
    // The first call to return false stops the remaining ones, as each later call is guarded by
    // this flag. The elements of the copy are written below either way.
    bool matching = true;
    for (int kind : {eVykLayerElementNormal, eVykLayerElementBinormal, eVykLayerElementTangent})
        matching = matching && VykSparsifyShapeElements(kind, base, copy, absolute, &pivot, false);
    // Colours, and the texture channels after them, get no pivot, because they are not directions
    // in space as normals, binormals and tangents are.
    matching = matching && VykSparsifyShapeElements(eVykLayerElementVertexColor, base, copy, absolute, nullptr, true);
    for (int channel = kVykTextureChannelFirst; matching && channel < kVykTextureChannelFirst + kVykTextureChannelCount;
         ++channel)
        matching = VykSparsifyShapeElements(channel, base, copy, absolute, nullptr, false);
    VykLayerRecordWriter::IndexSet set;
    mRecords.layerRecords.WriteLayerElements(copy, set, true);
    // Layers are written from the set that WriteLayerElements filled, so that call has to come
    // first; an empty set means there is nothing for a layer to list.
    if (!set.entries.empty())
        mRecords.layerRecords.WriteLayers(copy, set);
    copy->Destroy();
    return !set.entries.empty();
}

// Walks the blend shapes of the base and hands the first target of each channel to WriteShape,
// which takes its nested branch for this target number. The class test must precede the cast to
// VykGeometry.
void VykShapeRecordWriter::WriteNestedShapes(VykGeometryBase* base)
{
    if (mRecords.TargetFormatNumber() != 201100 || base->GetAttributeType() == 14 ||
        !base->GetClassId().Is(VykGeometry::ClassId))
        return;
    auto* geometry = static_cast<VykGeometry*>(base);
    for (int d = 0; d < geometry->GetDeformerCount(2); ++d) {
        // The count and the lookup both ask for deformer kind 2, which is what the cast to
        // VykBlendShape relies on. A null entry just skips the channel loop.
        auto* blendShape = static_cast<VykBlendShape*>(geometry->GetDeformer(d, 2));
        for (int c = 0; blendShape && c < blendShape->GetBlendShapeChannelCount(); ++c) {
            VykBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c);
            if (channel && channel->GetTargetShapeCount() > 0 && channel->GetTargetShape(0))
                WriteShape(channel->GetTargetShape(0));
        }
    }
}
