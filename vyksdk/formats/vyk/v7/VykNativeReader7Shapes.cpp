// The reader's shapes: top-level shape records, the sparse shapes kept
// inside geometry records, and the fix-up after reading that expands every
// shape to its base and moves an old-style weight onto its channel.
#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"

#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/formats/vyk/v7/VykFieldValueLists.h"
#include "vyksdk/formats/vyk/v7/VykShapeNormalOffsets.h"
#include "vyksdk/formats/vyk/v7/VykShapeElements.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace vyk_native_reader7_shapes_detail {

// Values within 1e-6 of zero become exactly 0.0, so -0.0000005 turns into 0.0 while 0.000002 is
// kept. The points and normals of top-level shape records pass through here; ReadGeometryShape
// copies its numbers unchanged.
double NearZero(double value)
{
    return std::fabs(value) <= 1e-6 ? 0.0 : value;
}

// Cuts after the first "::", so "Shape::Face.Smile" gives "Face.Smile". A name without the
// separator comes back whole and null becomes "". The result points into the caller's buffer,
// which must outlive it.
const char* StripShapePrefix(const char* name)
{
    const char* cut = name ? std::strstr(name, "::") : nullptr;
    return cut ? cut + 2 : (name ? name : "");
}

} // namespace vyk_native_reader7_shapes_detail

// Reads the index list before the vertices because the number of indexes decides how many control
// points the shape has. Absent fields are no error: the result is false only when "Vertices" holds
// more points than the shape has room for.
bool VykNativeReader7Impl::ReadShapePoints(VykShape* shape)
{
    using namespace vyk_native_reader7_shapes_detail;
    VykFieldIO& io = *fieldIO;
    if (io.BeginReadFieldInstance("Indexes", 0)) {
        int32_t count = 0;
        const int32_t* values = VykReadIntList(io, &count);
        // A list that cannot be read counts as empty, which keeps the copy below from touching a
        // null source.
        if (!values || count < 0)
            count = 0;
        shape->SetControlPointIndicesCount(count);
        if (count > 0 && shape->GetControlPointIndices())
            std::memcpy(shape->GetControlPointIndices(), values, sizeof(int32_t) * static_cast<size_t>(count));
        shape->InitControlPoints(count);
        io.EndReadField();
    }
    if (io.BeginReadFieldInstance("Vertices", 0)) {
        int32_t count = 0;
        const double* values = VykReadDoubleList(io, &count);
        if (!values || count < 0)
            count = 0;
        io.EndReadField();
        // Three numbers make a point and an incomplete last triple is dropped, so 7 numbers give 2
        // points. More points than the shape has refuses the record, while fewer leave the
        // remaining points as InitControlPoints made them.
        if (shape->GetControlPointsCount() < count / 3) {
            ReportRecord(VykStatus::InvalidParameter, "Invalid parameter while reading shape vertices");
            return false;
        }
        VykVector4* points = shape->GetControlPoints();
        for (int i = 0; i < count / 3 && points; ++i)
            points[i] = VykVector4(NearZero(values[i * 3]), NearZero(values[i * 3 + 1]), NearZero(values[i * 3 + 2]), 0.0);
    }
    return true;
}

// Serves the records up to version 100, which keep normals in a plain "Normals" field instead of
// layers. The result tells whether the field was there, even if its list was empty.
bool VykNativeReader7Impl::ReadShapeNormalOffsets(VykShape* shape)
{
    using namespace vyk_native_reader7_shapes_detail;
    VykFieldIO& io = *fieldIO;
    if (!io.BeginReadFieldInstance("Normals", 0))
        return false;
    int32_t count = 0;
    const double* values = VykReadDoubleList(io, &count);
    if (!values || count < 0)
        count = 0;
    if (VykLayerElementNormal* normals = VykShapeNormalsByControlPoint(shape)) {
        // Entries are appended here, whereas ReadGeometryShape overwrites entries that InitNormals
        // has already made.
        for (int i = 0; i < count / 3; ++i)
            normals->GetDirectArray().Add(
                VykVector4(NearZero(values[i * 3]), NearZero(values[i * 3 + 1]), NearZero(values[i * 3 + 2]), 0.0));
    }
    io.EndReadField();
    return true;
}

// A record without "Version" counts as 100 and so takes the plain normals path; 101 and above read
// layers. Both reads run before their results are combined, so refused vertices do not keep the
// layers or normals from being read, and either success is enough.
bool VykNativeReader7Impl::ReadShape(VykShape* shape)
{
    VykFieldIO& io = *fieldIO;
    const int32_t version = io.ReadIntField("Version", 100);
    ReadObjectProperties(shape);
    const bool points = ReadShapePoints(shape);
    const bool rest = version > 100 ? ReadLayers(shape) : ReadShapeNormalOffsets(shape);
    return points || rest;
}

// Expects the "Shape" field to be open already and the geometry's control points to be read, since
// their count is the range for the indexes. A field without a block leaves the shape empty. Bad
// data is reported and then replaced or cut short, so the result is true on every path.
bool VykNativeReader7Impl::ReadGeometryShape(VykShape* shape, VykGeometryBase* geometry)
{
    VykFieldIO& io = *fieldIO;
    if (!io.BeginReadBlock())
        return true;
    if (io.BeginReadFieldInstance("Indexes", 0)) {
        int32_t count = 0;
        const int32_t* values = VykReadIntList(io, &count);
        if (!values || count < 0)
            count = 0;
        shape->SetControlPointIndicesCount(count);
        int* indices = shape->GetControlPointIndices();
        const int points = geometry->GetControlPointsCount();
        for (int32_t i = 0; i < count && indices; ++i) {
            // A bad index keeps its place in the list as 0, because dropping it would pair the
            // later indexes with the wrong vertices. For a base of 8 points, 0 to 7 are accepted
            // and 8 is reported.
            if (values[i] < 0 || values[i] >= points) {
                ReportRecord(VykStatus::IndexOutOfRange,
                             "Bad value in array (Shape) would cause an out of bounds access");
                indices[i] = 0;
            } else {
                indices[i] = values[i];
            }
        }
        shape->InitControlPoints(count);
        // One normal offset per stored point, filled by "Normals".
        shape->InitNormals(count);
        io.EndReadField();
    }
    if (io.BeginReadFieldInstance("Vertices", 0)) {
        int32_t count = 0;
        const double* values = VykReadDoubleList(io, &count);
        if (!values || count < 0)
            count = 0;
        int n = count / 3;
        // Surplus points are cut instead of refusing the shape as ReadShapePoints does: with 5
        // indexes and 18 numbers, 6 points are offered and the first 5 are stored.
        if (n > shape->GetControlPointsCount()) {
            ReportRecord(VykStatus::InvalidParameter, "[Shape] Bad number of elements in array (Control Points)");
            n = shape->GetControlPointsCount();
        }
        VykVector4* points = shape->GetControlPoints();
        for (int i = 0; i < n && points; ++i) {
            points[i][0] = values[i * 3];
            points[i][1] = values[i * 3 + 1];
            points[i][2] = values[i * 3 + 2];
        }
        io.EndReadField();
    }
    if (io.BeginReadFieldInstance("Normals", 0)) {
        int32_t count = 0;
        const double* values = VykReadDoubleList(io, &count);
        if (!values || count < 0)
            count = 0;
        if (VykLayerElementNormal* normals = VykShapeNormalsByControlPoint(shape)) {
            VykLayerElementArrayTemplate<VykVector4>& array = normals->GetDirectArray();
            // The array already has its length, so extra normals in the file are ignored and
            // missing ones keep their initial values.
            const int n = std::min(count / 3, array.GetCount());
            for (int i = 0; i < n; ++i) {
                // Reading the entry first preserves its fourth component, as the file supplies
                // only three.
                VykVector4 normal = array.GetAt(i);
                normal[0] = values[i * 3];
                normal[1] = values[i * 3 + 1];
                normal[2] = values[i * 3 + 2];
                array.SetAt(i, normal);
            }
        }
        io.EndReadField();
    }
    io.EndReadBlock();
    return true;
}

// Builds one blend shape for all "Shape" fields of a geometry, with a channel of its own for each
// field and the shape as that channel's only target, at 100. Layouts with shapesInGeometry set are
// handed to ReadGeometryShapes6 instead.
void VykNativeReader7Impl::ReadGeometryShapes(VykGeometryBase* base)
{
    using namespace vyk_native_reader7_shapes_detail;
    if (layout.shapesInGeometry) {
        ReadGeometryShapes6(base);
        return;
    }
    VykFieldIO& io = *fieldIO;
    const int32_t fields = io.GetFieldInstanceCount("Shape");
    if (fields <= 0 || !manager || !scene || !base->GetClassId().Is(VykGeometry::ClassId) ||
        !GetBoolOption("Import|AdvOptGrp|FileFormat|Vyk|Shape", true))
        return;
    auto* geometry = static_cast<VykGeometry*>(base);
    VykBlendShape* blendShape = VykBlendShape::Create(scene, "");
    if (!blendShape)
        return;
    geometry->AddDeformer(blendShape);
    VykString blendShapeName;
    for (int32_t f = 0; f < fields; ++f) {
        if (!io.BeginReadFieldInstance("Shape", f))
            continue;
        const VykString fullName = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
        const std::string name = StripShapePrefix(fullName.Buffer());
        // The last dot parts the blend shape's name from the channel's: "Shape::Face.Left.Smile"
        // gives the shape "Face.Left.Smile", the channel "Smile" and the blend shape "Face.Left".
        // Without a dot the channel takes the whole name.
        const size_t dot = name.rfind('.');
        const std::string channelName = dot == std::string::npos ? name : name.substr(dot + 1);
        // Only the first field can name the blend shape; if its name has no dot, the blend shape's
        // name stays empty whatever later fields say.
        if (f == 0 && dot != std::string::npos)
            blendShapeName = name.substr(0, dot).c_str();
        VykShape* shape = VykShape::Create(scene, name.c_str());
        if (!shape) {
            // The field must be closed before leaving the loop, or the reads that follow would
            // still be inside it. Channels built so far are kept.
            io.EndReadField();
            break;
        }
        ReadGeometryShape(shape, geometry);
        io.EndReadField();
        VykBlendShapeChannel* channel = VykBlendShapeChannel::Create(scene, channelName.c_str());
        // The chain stops at the first step that fails, and then both objects are destroyed so
        // that no half-connected shape or channel stays in the scene.
        if (channel && blendShape->AddBlendShapeChannel(channel) && channel->AddTargetShape(shape, 100.0))
            continue;
        shape->Destroy();
        if (channel)
            channel->Destroy();
    }
    blendShape->SetName(blendShapeName.Buffer());
    // When no field gave a usable channel, the deformer added above is removed again instead of
    // staying empty on the geometry.
    if (blendShape->GetBlendShapeChannelCount() == 0)
        blendShape->Destroy();
}

// Turns a sparse shape into a full one: it gets a copy of every base point, and the stored entries
// are then laid over that copy. With a base coordinate of 2 and a stored 0.5, an offset shape ends
// at 2.5 and an absolute one at 0.5.
void VykNativeReader7Impl::ExpandShapePoints(VykShape* shape, VykGeometry* base)
{
    const int stored = shape->GetControlPointIndicesCount();
    // The stored points are copied out first because InitControlPoints below resizes the very
    // array they live in.
    std::vector<VykVector4> points(static_cast<size_t>(stored));
    std::vector<int32_t> indices(static_cast<size_t>(stored));
    for (int j = 0; j < stored; ++j) {
        points[static_cast<size_t>(j)] = shape->GetControlPointAt(j);
        indices[static_cast<size_t>(j)] = shape->GetControlPointIndices() ? shape->GetControlPointIndices()[j] : 0;
    }
    const int count = base->GetControlPointsCount();
    shape->InitControlPoints(count);
    VykVector4* out = shape->GetControlPoints();
    const VykVector4* in = base->GetControlPoints();
    for (int i = 0; i < count && out && in; ++i)
        out[i] = in[i];
    const bool absolute = !shape->GetLegacyStyle() && shape->GetAbsoluteMode();
    // A single zero entry, at index 0 for offsets or -1 for absolute points, marks a shape equal
    // to its base. Returning here leaves the plain copy and spares the absolute form an
    // out-of-range report for its -1.
    if (stored == 1 && indices[0] == (absolute ? -1 : 0) && std::fabs(points[0][0]) <= 1e-6 &&
        std::fabs(points[0][1]) <= 1e-6 && std::fabs(points[0][2]) <= 1e-6)
        return;
    bool reported = false;
    for (int j = 0; j < stored && out; ++j) {
        const int32_t index = indices[static_cast<size_t>(j)];
        // Indices outside the base are skipped: the file may hold anything.
        if (index < 0 || index >= count) {
            if (!reported)
                ReportRecord(VykStatus::IndexOutOfRange,
                             "Bad value in array (Shape) would cause an out of bounds access");
            // One report per shape is enough; the remaining bad entries are skipped silently.
            reported = true;
            continue;
        }
        VykVector4& p = out[index];
        // An index that occurs twice adds both offsets, while for absolute points the last entry
        // wins. The fourth component stays the base's.
        for (int c = 0; c < 3; ++c)
            p[c] = absolute ? points[static_cast<size_t>(j)][c] : p[c] + points[static_cast<size_t>(j)][c];
    }
}

// Looks for an old-style weight property named after the shape, on the geometry first and then on
// its first node, and moves its value and curves to the channel's "DeformPercent". Without both
// properties nothing changes.
void VykNativeReader7Impl::MoveShapeWeight(VykShape* shape, VykGeometry* base, VykBlendShapeChannel* channel,
                                           VykScene* target)
{
    VykProperty weight = base->FindProperty(shape->GetName());
    if (!weight.IsValid() && base->GetNode(0))
        weight = base->GetNode(0)->FindProperty(shape->GetName());
    // Older VYK 6 files name the weight after the target, their record after
    // the blend shape and channel.
    if (!weight.IsValid() && layout.shapeWeightByChannel && channel->GetName()[0])
        weight = base->FindProperty(channel->GetName());
    VykProperty percent = channel->FindProperty("DeformPercent");
    if (!weight.IsValid() || !percent.IsValid())
        return;
    // This carries the value only; the loops below move the animation, layer by layer in every
    // stack.
    percent.CopyValue(weight);
    const VykCriteria ofStacks = VykCriteria::ObjectType(VykAnimStack::ClassId);
    const VykCriteria ofLayers = VykCriteria::ObjectType(VykAnimLayer::ClassId);
    const VykProperty root = target->GetRootProperty();
    for (int s = 0; s < root.GetSrcObjectCountByCriteria(ofStacks); ++s) {
        auto* stack = static_cast<VykAnimStack*>(root.GetSrcObjectByCriteria(ofStacks, s));
        for (int l = 0; stack && l < stack->GetMemberCount(ofLayers); ++l) {
            auto* layer = static_cast<VykAnimLayer*>(stack->GetMember(ofLayers, l));
            VykAnimCurveNode* from = layer ? weight.GetCurveNodeOfLayer(layer, false) : nullptr;
            if (!from)
                continue;
            VykAnimCurveNode* to = percent.GetCurveNodeOfLayer(layer, true);
            if (!to)
                continue;
            for (int c = 0; c < from->GetChannelCount(); ++c) {
                if (c < to->GetChannelCount())
                    to->SetChannelValue(c, static_cast<float>(from->GetChannelValue(c)));
                // Disconnecting shortens the list, so the first curve is taken until none is left;
                // a rising index would step over every second one.
                while (from->GetCurveCount(c) > 0) {
                    VykAnimCurve* curve = from->GetCurve(c, 0);
                    from->DisconnectCurveFromChannel(curve, c);
                    to->ConnectCurveToChannel(curve, c);
                }
            }
            from->Destroy(false);
        }
    }
    // The old property goes last, since the loops above still ask it for the curve node of each
    // layer.
    weight.Destroy();
}

// Needs the scene's connections in place, as each base is reached from the shape through its
// channel and blend shape. Shapes without such a chain are left untouched.
void VykNativeReader7Impl::FixUpShapes(VykScene* target)
{
    const VykCriteria ofShapes = VykCriteria::ObjectType(VykShape::ClassId);
    const VykProperty root = target->GetRootProperty();
    // The shapes first: moving weights changes the scene's sources.
    std::vector<VykShape*> shapes;
    for (int i = 0; i < root.GetSrcObjectCountByCriteria(ofShapes); ++i) {
        if (VykObject* shape = root.GetSrcObjectByCriteria(ofShapes, i))
            shapes.push_back(static_cast<VykShape*>(shape));
    }
    // One working mesh serves the sparse shapes of every mesh base.
    VykShapeNormalOffsets normalOffsets(target->GetManager());
    for (VykShape* shape : shapes) {
        VykBlendShapeChannel* channel = shape->GetBlendShapeChannel();
        VykBlendShape* blendShape = channel ? channel->GetBlendShapeDeformer() : nullptr;
        VykGeometry* base = blendShape ? blendShape->GetGeometry() : nullptr;
        if (!base)
            continue;
        // Shapes read whole hold every point and element already.
        if (layout.shapesReadWhole) {
            MoveShapeWeight(shape, base, channel, target);
            continue;
        }
        ExpandShapePoints(shape, base);
        // Bases of another attribute type get their points expanded and nothing more. For type 4,
        // a legacy-style shape on a mesh has its normals rebuilt through the shared working mesh,
        // and any other style has its layer elements expanded kind by kind.
        if (base->GetAttributeType() == 4 && shape->GetLegacyStyle() && base->GetClassId().Is(VykMesh::ClassId)) {
            if (!normalOffsets.Rebuild(shape, static_cast<VykMesh*>(base)))
                ReportRecord(VykStatus::IndexOutOfRange,
                             "Bad value in array (EdgeVertices) would cause an out of bounds access");
        } else if (base->GetAttributeType() == 4 && !shape->GetLegacyStyle()) {
            const bool absolute = shape->GetAbsoluteMode();
            for (int kind : {eVykLayerElementNormal, eVykLayerElementBinormal, eVykLayerElementTangent})
                VykExpandShapeElements(kind, base, shape, absolute, false);
            VykExpandShapeElements(eVykLayerElementVertexColor, base, shape, absolute, true);
            // Inside this loop the name channel is a texture element kind and hides the blend
            // shape channel, which MoveShapeWeight below receives again.
            for (int channel = kVykTextureChannelFirst; channel < kVykTextureChannelFirst + kVykTextureChannelCount;
                 ++channel)
                VykExpandShapeElements(channel, base, shape, absolute, false);
        }
        // The weight moves even when rebuilding the normals failed, because that failure is only
        // reported.
        MoveShapeWeight(shape, base, channel, target);
    }
}
