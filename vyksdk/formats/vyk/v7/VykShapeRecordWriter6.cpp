// The shape records of the older layout the VYK 6 writer writes: the first
// target of each blend-shape channel as a "Shape" sub-record of its base
// geometry, with the offsets of the points (and normals) that differ from
// the base.
#include "vyksdk/formats/vyk/v7/VykShapeRecordWriter.h"

#include "vyksdk/formats/vyk/v7/VykFieldValueLists.h"
#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"
#include "vyksdk/formats/vyk/v7/VykSceneDowngrade.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykShape.h"

#include <string>
#include <vector>

namespace vyk_shape_record_writer6_detail {

// The normal element of the first layer holding one, with its layer index.
VykLayerElementNormal* FirstNormals(VykGeometryBase* geometry, int* layerIndex)
{
    // The layer index is set only on success, so callers initialise it themselves. Empty layer
    // slots and layers without normals are passed over.
    for (int l = 0; l < geometry->GetLayerCount(); ++l) {
        VykLayer* layer = geometry->GetLayer(l);
        if (layer && layer->GetNormals()) {
            *layerIndex = l;
            return layer->GetNormals();
        }
    }
    return nullptr;
}

} // namespace vyk_shape_record_writer6_detail

void VykShapeRecordWriter::WriteTargetShapes6(VykGeometryBase* geometry)
{
    // Blend-shape targets: the first target of each channel; trimmed
    // surfaces carry none. A target is named "blend shape.channel", the one
    // form in which the record keeps both names; an unnamed blend shape
    // leaves the target's own name.
    if (geometry->GetAttributeType() == 14 || !geometry->GetClassId().Is(VykGeometry::ClassId))
        return;
    auto* base = static_cast<VykGeometry*>(geometry);
    for (int d = 0; d < base->GetDeformerCount(2); ++d) {
        auto* blendShape = static_cast<VykBlendShape*>(base->GetDeformer(d, 2));
        // Left out by the include switches.
        if (!blendShape || mRecords.leftOut.count(blendShape))
            continue;
        for (int c = 0; c < blendShape->GetBlendShapeChannelCount(); ++c) {
            VykBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c);
            // A missing channel, a channel without targets and a null first target all end up as
            // null here and are skipped together. Further targets of a channel are not written.
            VykShape* shape = channel && channel->GetTargetShapeCount() > 0 ? channel->GetTargetShape(0) : nullptr;
            if (!shape)
                continue;
            // The string is held in a local so that the pointer passed on stays valid for the
            // whole call.
            const std::string name = VykSceneDowngrade::ShapeRecordName(*blendShape, *channel, *shape);
            WriteShape6(shape, name.c_str(), base);
        }
    }
}

// Writes one complete "Shape" block, always as offsets. Unlike CollectChangedPoints it compares
// exactly, without a tolerance: a shift of 0.0000001 is written here but ignored there.
void VykShapeRecordWriter::WriteShape6(VykGeometryBase* shape, const char* name, VykGeometry* base)
{
    using namespace vyk_shape_record_writer6_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    VykAffineMatrix pivot;
    base->GetPivot(pivot);
    const int count = base->GetControlPointsCount();
    const VykVector4* basePoints = base->GetControlPoints();
    const VykVector4* shapePoints = shape->GetControlPoints();
    std::vector<int32_t> indices;
    // Different point counts or a missing point array make the shape count as unchanged, so
    // neither array is read past its end.
    if (shape->GetControlPointsCount() == count && basePoints && shapePoints) {
        for (int i = 0; i < count; ++i) {
            bool same = true;
            for (int c = 0; c < 3; ++c)
                same = same && shapePoints[i][c] == basePoints[i][c];
            if (!same)
                indices.push_back(i);
        }
    }
    // The flag is taken before the placeholder index goes in, because afterwards the list is never
    // empty. An unchanged shape becomes index 0 with the offset 0, 0, 0.
    const bool deltas = !indices.empty();
    if (!deltas)
        indices.assign(1, 0);
    io.BeginWriteField("Shape");
    io.WriteString(name ? name : "");
    io.BeginWriteBlock();
    io.BeginWriteField("Indexes");
    VykWriteIntList(io, static_cast<int32_t>(indices.size()), indices.data());
    io.EndWriteField();
    std::vector<double> values(indices.size() * 3, 0.0);
    // The loop must not run for the placeholder, as the point arrays may then be null. For indices
    // 3 and 8 there are six values, and point 8 fills the last three.
    for (size_t k = 0; deltas && k < indices.size(); ++k) {
        // Both points pass through the base's pivot before the subtraction, so a scale or rotation
        // in it also acts on the offset, while a translation cancels out.
        const VykVector4 moved = pivot.MultT(shapePoints[indices[k]]);
        const VykVector4 from = pivot.MultT(basePoints[indices[k]]);
        for (int c = 0; c < 3; ++c)
            values[k * 3 + static_cast<size_t>(c)] = moved[c] - from[c];
    }
    io.BeginWriteField("Vertices");
    VykWriteDoubleList(io, static_cast<int32_t>(values.size()), values.data());
    io.EndWriteField();
    int layerIndex = 0;
    // The attribute type test also protects the cast to VykMesh further down, which is used only
    // when base normals were found.
    VykLayerElementNormal* baseNormals =
        base->GetAttributeType() == 4 ? FirstNormals(base, &layerIndex) : nullptr;
    if (baseNormals) {
        int shapeLayerIndex = 0;
        VykLayerElementNormal* shapeNormals = FirstNormals(shape, &shapeLayerIndex);
        VykLayerElementArrayTemplate<VykVector4>& from = baseNormals->GetDirectArray();
        const int mapping = baseNormals->GetMappingMode();
        const int reference = baseNormals->GetReferenceMode();
        // Shape and base normals are read at the same position, so count, mapping and reference
        // mode have to agree. When they do not, "Normals" is still written, filled with zeros.
        const bool normalDeltas = shapeNormals && shapeNormals->GetDirectArray().GetCount() == from.GetCount() &&
                                  shapeNormals->GetMappingMode() == mapping &&
                                  shapeNormals->GetReferenceMode() == reference &&
                                  (mapping == eVykByControlPoint || mapping == eVykByPolygonVertex);
        std::vector<double> normals(indices.size() * 3, 0.0);
        auto* mesh = static_cast<VykMesh*>(base);
        VykLayerElementArrayTemplate<int>& indexArray = baseNormals->GetIndexArray();
        // This loop depends on the normals matching and not on changed points, so it also runs for
        // the placeholder: a shape whose points are unchanged can still store a normal offset for
        // point 0.
        for (size_t k = 0; normalDeltas && k < indices.size(); ++k) {
            int position = indices[k];
            if (reference != eVykDirect) {
                if (mapping == eVykByPolygonVertex) {
                    // The first corner on the control point; an unused
                    // point's delta stays zero.
                    const int corners = mesh->GetPolygonVertexCount();
                    const int* vertices = mesh->GetPolygonVertices();
                    int found = -1;
                    for (int j = 0; j < corners && vertices && found < 0; ++j) {
                        if (vertices[j] == position)
                            found = j;
                    }
                    position = found;
                }
                // Turns a place in the index array into a place in the direct array: if entry 5 of
                // the index array holds 2, position 5 becomes 2. A place outside the index array,
                // or a point without a corner, becomes -1 and is skipped below.
                position = position >= 0 && position < indexArray.GetCount() ? indexArray.GetAt(position) : -1;
            }
            // Only normals inside both arrays give a delta.
            if (position < 0 || position >= from.GetCount())
                continue;
            // The shape's array needs no range check of its own, since its count was found equal
            // to the base's.
            const VykVector4 a = pivot.MultT(shapeNormals->GetDirectArray().GetAt(position));
            const VykVector4 b = pivot.MultT(from.GetAt(position));
            for (int c = 0; c < 3; ++c)
                normals[k * 3 + static_cast<size_t>(c)] = a[c] - b[c];
        }
        // The list has three values per entry of "Indexes", zero rows included, so a normal is
        // matched to its point by order alone.
        io.BeginWriteField("Normals");
        VykWriteDoubleList(io, static_cast<int32_t>(normals.size()), normals.data());
        io.EndWriteField();
    }
    // Closes the block and the "Shape" field together; everything above since the block was opened
    // belongs to this one sub-record.
    io.EndWriteBlockAndField();
}
