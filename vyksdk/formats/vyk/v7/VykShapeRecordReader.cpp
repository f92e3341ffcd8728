// The shapes of a VYK read: top-level shape records, the shapes kept inside
// geometry records in either layout, and the fix-up after reading that
// expands every sparse shape to its base and moves an old-style weight onto
// its channel.
#include "vyksdk/formats/vyk/v7/VykShapeRecordReader.h"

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

double NearZero(double value)
{
    return std::fabs(value) <= 1e-6 ? 0.0 : value;
}

// Cuts after the first "::", so "Shape::Face.Smile" gives "Face.Smile"; a name without it is
// returned whole and null gives an empty string. The result points into the argument and is valid
// only as long as that is.
const char* StripShapePrefix(const char* name)
{
    const char* cut = name ? std::strstr(name, "::") : nullptr;
    return cut ? cut + 2 : (name ? name : "");
}

// A number list as read, or none (count 0) for a missing list or a
// negative count.
template <typename T>
const T* ListOrNone(const T* values, int32_t& count)
{
    // Callers loop on count alone, so a null list must not leave a positive count behind.
    if (!values || count < 0)
        count = 0;
    return values;
}

} // namespace vyk_native_reader7_shapes_detail

// A bad index is reported and replaced, not dropped, so the list keeps its length and the j-th
// index still belongs to the j-th stored value. With 8 points, index 12 becomes 0.
int32_t VykShapeRecordReader::CheckedIndex(int32_t index, int points)
{
    if (index >= 0 && index < points)
        return index;
    mRecords.ReportRecord(VykStatus::IndexOutOfRange, "Bad value in array (Shape) would cause an out of bounds access");
    return 0;
}

void VykShapeRecordReader::ReportBadPointCount()
{
    mRecords.ReportRecord(VykStatus::InvalidParameter, "[Shape] Bad number of elements in array (Control Points)");
}

// Returns the number of indices, or -1 when the field is missing, which callers can tell from an
// empty list. A negative points means the base size is not known here, and the indices are then
// kept unchecked.
int32_t VykShapeRecordReader::ReadShapeIndexes(VykShape* shape, int points)
{
    using namespace vyk_native_reader7_shapes_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    if (!io.BeginReadFieldInstance("Indexes", 0))
        return -1;
    int32_t count = 0;
    const int32_t* values = ListOrNone(VykReadIntList(io, &count), count);
    shape->SetControlPointIndicesCount(count);
    int* indices = shape->GetControlPointIndices();
    for (int32_t i = 0; i < count && indices; ++i)
        indices[i] = points < 0 ? values[i] : CheckedIndex(values[i], points);
    // One control point per index: until the shape is expanded, point j is the stored value for
    // index j and not for base point j.
    shape->InitControlPoints(count);
    io.EndReadField();
    return count;
}

// Reads a top-level shape without its base, so indices are taken raw and are checked later in
// ExpandShapePoints.
bool VykShapeRecordReader::ReadShapePoints(VykShape* shape)
{
    using namespace vyk_native_reader7_shapes_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    ReadShapeIndexes(shape, -1);
    if (io.BeginReadFieldInstance("Vertices", 0)) {
        int32_t count = 0;
        const double* values = ListOrNone(VykReadDoubleList(io, &count), count);
        io.EndReadField();
        // More points than indices cannot be matched up, so the read fails. Fewer are accepted,
        // and an incomplete last triple is ignored: 7 numbers make 2 points.
        if (shape->GetControlPointsCount() < count / 3) {
            mRecords.ReportRecord(VykStatus::InvalidParameter, "Invalid parameter while reading shape vertices");
            return false;
        }
        VykVector4* points = shape->GetControlPoints();
        for (int i = 0; i < count / 3 && points; ++i)
            points[i] = VykVector4(NearZero(values[i * 3]), NearZero(values[i * 3 + 1]), NearZero(values[i * 3 + 2]), 0.0);
    }
    return true;
}

// Appends one normal per triple, in the order of the indices, which is how
// VykShapeNormalOffsets::Rebuild expects them. False means the field is missing; an empty list
// still returns true.
bool VykShapeRecordReader::ReadShapeNormalOffsets(VykShape* shape)
{
    using namespace vyk_native_reader7_shapes_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    if (!io.BeginReadFieldInstance("Normals", 0))
        return false;
    int32_t count = 0;
    const double* values = ListOrNone(VykReadDoubleList(io, &count), count);
    if (VykLayerElementNormal* normals = VykShapeNormalsByControlPoint(shape)) {
        for (int i = 0; i < count / 3; ++i)
            normals->GetDirectArray().Add(
                VykVector4(NearZero(values[i * 3]), NearZero(values[i * 3 + 1]), NearZero(values[i * 3 + 2]), 0.0));
    }
    io.EndReadField();
    return true;
}

// The version decides where the normals come from: above 100 from the layer records, otherwise,
// and when no version is stored, from the plain "Normals" list.
bool VykShapeRecordReader::ReadShape(VykShape* shape)
{
    VykFieldIO& io = *mRecords.fieldIO;
    const int32_t version = io.ReadIntField("Version", 100);
    mRecords.propertyBlocks.ReadObjectProperties(shape);
    // Both parts are read into variables before being combined, so a failure in the points does
    // not skip the rest through the short-circuit of ||. One success is enough for the shape to
    // count as read.
    const bool points = ReadShapePoints(shape);
    const bool rest = version > 100 ? mRecords.layerRecords.ReadLayers(shape) : ReadShapeNormalOffsets(shape);
    return points || rest;
}

// Reads the sparse layout inside a geometry. The base is known here, so indices are checked at
// once; the points stay one per index until FixUpShapes expands them.
void VykShapeRecordReader::ReadGeometryShape(VykShape* shape, VykGeometryBase* geometry)
{
    using namespace vyk_native_reader7_shapes_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    // One normal offset per stored point, filled by "Normals".
    const int32_t stored = ReadShapeIndexes(shape, geometry->GetControlPointsCount());
    if (stored >= 0)
        shape->InitNormals(stored);
    int32_t count = 0;
    if (io.BeginReadFieldInstance("Vertices", 0)) {
        const double* values = ListOrNone(VykReadDoubleList(io, &count), count);
        int n = count / 3;
        // Surplus points are reported and dropped, and the shape is still read, unlike in
        // ReadShapePoints.
        if (n > shape->GetControlPointsCount()) {
            ReportBadPointCount();
            n = shape->GetControlPointsCount();
        }
        VykVector4* points = shape->GetControlPoints();
        for (int i = 0; i < n && points; ++i) {
            // Only x, y and z come from the file; the fourth component stays as InitControlPoints
            // left it.
            points[i][0] = values[i * 3];
            points[i][1] = values[i * 3 + 1];
            points[i][2] = values[i * 3 + 2];
        }
        io.EndReadField();
    }
    if (io.BeginReadFieldInstance("Normals", 0)) {
        const double* values = ListOrNone(VykReadDoubleList(io, &count), count);
        if (VykLayerElementNormal* normals = VykShapeNormalsByControlPoint(shape)) {
            VykLayerElementArrayTemplate<VykVector4>& array = normals->GetDirectArray();
            // Normals are written into the slots that InitNormals made, so those beyond the number
            // of indices are dropped.
            const int n = std::min(count / 3, array.GetCount());
            for (int i = 0; i < n; ++i) {
                VykVector4 normal = array.GetAt(i);
                normal[0] = values[i * 3];
                normal[1] = values[i * 3 + 1];
                normal[2] = values[i * 3 + 2];
                array.SetAt(i, normal);
            }
        }
        io.EndReadField();
    }
}

// Applies the stored deltas immediately, leaving a shape with as many points as its base. A base
// point (1, 2, 3) with the delta (0, 0.5, 0) becomes (1, 2.5, 3).
void VykShapeRecordReader::ReadGeometryShape6(VykShape* shape, VykGeometryBase* base)
{
    using namespace vyk_native_reader7_shapes_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    const int points = base->GetControlPointsCount();
    int32_t count = 0;
    if (io.BeginReadFieldInstance("Indexes", 0)) {
        const int32_t* values = ListOrNone(VykReadIntList(io, &count), count);
        for (int32_t i = 0; i < count; ++i)
            shape->AddControlPointIndex(CheckedIndex(values[i], points));
        io.EndReadField();
    }
    // Taken after the last index was added, so that the count and the pointer describe the
    // finished list.
    const int listed = shape->GetControlPointIndicesCount();
    const int* indices = shape->GetControlPointIndices();
    // The shape starts as a copy of its base.
    shape->InitControlPoints(points);
    VykVector4* out = shape->GetControlPoints();
    const VykVector4* in = base->GetControlPoints();
    for (int i = 0; i < points && out && in; ++i)
        out[i] = in[i];
    if (io.BeginReadFieldInstance("Vertices", 0)) {
        const double* values = ListOrNone(VykReadDoubleList(io, &count), count);
        int n = count / 3;
        // Two limits apply in turn: no more deltas than the shape has points, and no more than
        // there are indices to place them. Each excess is reported separately.
        if (shape->GetControlPointsCount() < n) {
            ReportBadPointCount();
            n = shape->GetControlPointsCount();
        }
        if (listed < n) {
            ReportBadPointCount();
            n = listed;
        }
        // Indices were brought inside the base above (bad ones became 0).
        for (int i = 0; i < n && out && indices; ++i) {
            // Deltas are added in place, so a point listed twice receives both of them.
            VykVector4& p = out[indices[i]];
            for (int c = 0; c < 3; ++c)
                p[c] += values[i * 3 + c];
        }
        io.EndReadField();
    }
    if (base->GetAttributeType() != 4)
        return;
    VykLayerElementNormal* normals = VykShapeNormalsByControlPoint(shape);
    if (!normals)
        return;
    VykLayerElementArrayTemplate<VykVector4>& array = normals->GetDirectArray();
    const VykLayer* baseLayer = base->GetLayer(0);
    // The normals also start as a copy of the base's, so points without a delta keep the base
    // normal. The const_cast is there to reach the array, which is merely read.
    if (const VykLayerElementNormal* from = baseLayer ? baseLayer->GetNormals() : nullptr) {
        auto& source = const_cast<VykLayerElementNormal*>(from)->GetDirectArray();
        array.Resize(source.GetCount());
        for (int i = 0; i < source.GetCount(); ++i)
            array.SetAt(i, source.GetAt(i));
    }
    // Without base normals the array may be empty, and there is then nothing a delta could be
    // added to, so the field is not opened.
    if (array.GetCount() > 0 && io.BeginReadFieldInstance("Normals", 0)) {
        const double* values = ListOrNone(VykReadDoubleList(io, &count), count);
        const int n = std::min(count / 3, listed);
        for (int i = 0; i < n && indices; ++i) {
            // Only normals inside the array take a delta.
            if (indices[i] >= array.GetCount())
                continue;
            VykVector4 normal = array.GetAt(indices[i]);
            for (int c = 0; c < 3; ++c)
                normal[c] += values[i * 3 + c];
            array.SetAt(indices[i], normal);
        }
        io.EndReadField();
    }
}

// Turns the "Shape" fields of a geometry into one blend shape with a channel per shape, each shape
// being its channel's target at 100. Nothing is created when there are no such fields or the
// import option is off.
void VykShapeRecordReader::ReadGeometryShapes(VykGeometryBase* base)
{
    using namespace vyk_native_reader7_shapes_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    VykScene* scene = mRecords.scene;
    const int32_t fields = io.GetFieldInstanceCount("Shape");
    if (fields <= 0 || !mRecords.manager || !scene || !base->GetClassId().Is(VykGeometry::ClassId) ||
        !mRecords.GetBoolOption("Import|AdvOptGrp|FileFormat|Vyk|Shape", true))
        return;
    auto* geometry = static_cast<VykGeometry*>(base);
    VykBlendShape* blendShape = VykBlendShape::Create(scene, "");
    if (!blendShape)
        return;
    geometry->AddDeformer(blendShape);
    std::string blendShapeName;
    for (int32_t f = 0; f < fields; ++f) {
        if (!io.BeginReadFieldInstance("Shape", f))
            continue;
        const VykString fullName = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
        // For "Shape::Face.Smile" the shape is named "Face.Smile", the channel "Smile" and the
        // blend shape "Face". The split is at the last dot, so "A.B.C" gives the channel "C" and
        // the blend shape "A.B".
        const std::string name = StripShapePrefix(fullName.Buffer());
        const size_t dot = name.rfind('.');
        const std::string channelName = dot == std::string::npos ? name : name.substr(dot + 1);
        // Only the first field can name the blend shape; when its name has no dot, the blend shape
        // ends up with an empty name.
        if (f == 0 && dot != std::string::npos)
            blendShapeName = name.substr(0, dot);
        VykShape* shape = VykShape::Create(scene, name.c_str());
        if (!shape) {
            // The field was opened above and has to be closed before leaving the loop, or the
            // reader would stay inside it.
            io.EndReadField();
            break;
        }
        if (io.BeginReadBlock()) {
            // The older layout stores deltas applied here, the newer one
            // sparse points that the fix-up expands.
            if (mRecords.layout.shapesInGeometry)
                ReadGeometryShape6(shape, geometry);
            else
                ReadGeometryShape(shape, geometry);
            io.EndReadBlock();
        }
        io.EndReadField();
        VykBlendShapeChannel* channel = VykBlendShapeChannel::Create(scene, channelName.c_str());
        // The loop continues here only if the whole chain from blend shape to channel to shape was
        // made. Otherwise the code below destroys the loose shape and its channel, and stops
        // altogether if no channel could be created.
        if (channel && blendShape->AddBlendShapeChannel(channel) && channel->AddTargetShape(shape, 100.0))
            continue;
        shape->Destroy();
        if (!channel)
            break;
        channel->Destroy();
    }
    blendShape->SetName(blendShapeName.c_str());
    // If no shape made it into a channel, the deformer added above is removed again so the
    // geometry does not keep an empty one.
    if (blendShape->GetBlendShapeChannelCount() == 0)
        blendShape->Destroy();
}

// Replaces the sparse points with a full set: every point starts at its base position, and the
// listed ones are moved or overwritten. With index 2 and the stored value (0, 1, 0), point 2
// becomes base plus (0, 1, 0) in offset mode and exactly (0, 1, 0) in absolute mode.
void VykShapeRecordReader::ExpandShapePoints(VykShape* shape, VykGeometry* base)
{
    const int stored = shape->GetControlPointIndicesCount();
    std::vector<VykVector4> points(static_cast<size_t>(stored));
    std::vector<int32_t> indices(static_cast<size_t>(stored));
    for (int j = 0; j < stored; ++j) {
        // The stored values must be copied out first, because InitControlPoints below resizes the
        // array they are in.
        points[static_cast<size_t>(j)] = shape->GetControlPointAt(j);
        indices[static_cast<size_t>(j)] = shape->GetControlPointIndices() ? shape->GetControlPointIndices()[j] : 0;
    }
    const int count = base->GetControlPointsCount();
    shape->InitControlPoints(count);
    VykVector4* out = shape->GetControlPoints();
    const VykVector4* in = base->GetControlPoints();
    for (int i = 0; i < count && out && in; ++i)
        out[i] = in[i];
    // Legacy shapes are treated as offsets even if their absolute mode is set.
    const bool absolute = !shape->GetLegacyStyle() && shape->GetAbsoluteMode();
    // A single zero entry stands for a shape equal to its base. In absolute mode it carries index
    // -1, which would otherwise be reported as out of range below; index 0 is no such marker
    // there, since a zero position for point 0 is a real value.
    if (stored == 1 && indices[0] == (absolute ? -1 : 0) && std::fabs(points[0][0]) <= 1e-6 &&
        std::fabs(points[0][1]) <= 1e-6 && std::fabs(points[0][2]) <= 1e-6)
        return;
    bool reported = false;
    for (int j = 0; j < stored && out; ++j) {
        const int32_t index = indices[static_cast<size_t>(j)];
        // Indices outside the base are skipped: the file may hold anything.
        if (index < 0 || index >= count) {
            // Reported once per shape, however many of its indices are bad.
            if (!reported)
                mRecords.ReportRecord(VykStatus::IndexOutOfRange,
                             "Bad value in array (Shape) would cause an out of bounds access");
            reported = true;
            continue;
        }
        VykVector4& p = out[index];
        // For a repeated index, offsets add up while in absolute mode the last position wins. The
        // fourth component remains the base's.
        for (int c = 0; c < 3; ++c)
            p[c] = absolute ? points[static_cast<size_t>(j)][c] : p[c] + points[static_cast<size_t>(j)][c];
    }
}

// Looks for a weight property named after the shape, first on the geometry and then on its first
// node, and moves its value and animation to the channel's "DeformPercent". Without such a
// property the channel is left as it is.
void VykShapeRecordReader::MoveShapeWeight(VykShape* shape, VykGeometry* base, VykBlendShapeChannel* channel,
                                           VykScene* target)
{
    VykProperty weight = base->FindProperty(shape->GetName());
    if (!weight.IsValid() && base->GetNode(0))
        weight = base->GetNode(0)->FindProperty(shape->GetName());
    // Older VYK 6 files name the weight after the target, their record after
    // the blend shape and channel.
    if (!weight.IsValid() && mRecords.layout.shapeWeightByChannel && channel->GetName()[0])
        weight = base->FindProperty(channel->GetName());
    VykProperty percent = channel->FindProperty("DeformPercent");
    if (!weight.IsValid() || !percent.IsValid())
        return;
    // The static value is copied first; the curves are then moved, not copied, for each layer of
    // each stack.
    percent.CopyValue(weight);
    const VykCriteria ofStacks = VykCriteria::ObjectType(VykAnimStack::ClassId);
    const VykCriteria ofLayers = VykCriteria::ObjectType(VykAnimLayer::ClassId);
    const VykProperty root = target->GetRootProperty();
    for (int s = 0; s < root.GetSrcObjectCountByCriteria(ofStacks); ++s) {
        auto* stack = static_cast<VykAnimStack*>(root.GetSrcObjectByCriteria(ofStacks, s));
        for (int l = 0; stack && l < stack->GetMemberCount(ofLayers); ++l) {
            auto* layer = static_cast<VykAnimLayer*>(stack->GetMember(ofLayers, l));
            // Looked up with false, so layers that do not animate the old weight are passed over;
            // the channel's node below is requested with true to have it made when missing.
            VykAnimCurveNode* from = layer ? weight.GetCurveNodeOfLayer(layer, false) : nullptr;
            if (!from)
                continue;
            VykAnimCurveNode* to = percent.GetCurveNodeOfLayer(layer, true);
            if (!to)
                continue;
            for (int c = 0; c < from->GetChannelCount(); ++c) {
                if (c < to->GetChannelCount())
                    to->SetChannelValue(c, static_cast<float>(from->GetChannelValue(c)));
                // Curve 0 is taken each time because disconnecting shortens the list; counting
                // upwards would skip every other curve.
                while (from->GetCurveCount(c) > 0) {
                    VykAnimCurve* curve = from->GetCurve(c, 0);
                    from->DisconnectCurveFromChannel(curve, c);
                    to->ConnectCurveToChannel(curve, c);
                }
            }
            // By now the curves hang on the channel's node, so just the emptied node is removed.
            from->Destroy(false);
        }
    }
    // Must come last, since the curve nodes of every layer are found through this property.
    weight.Destroy();
}

// Runs once the scene is connected, as it follows each shape through its channel and blend shape
// to the geometry. The order per shape matters: points are expanded before the normals, because
// Rebuild generates normals from the full set of points.
void VykShapeRecordReader::FixUpShapes(VykScene* target)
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
        // A shape that does not lead to a geometry has nothing to be expanded against and stays as
        // it was read.
        if (!base)
            continue;
        // Shapes read whole hold every point and element already.
        if (mRecords.layout.shapesReadWhole) {
            MoveShapeWeight(shape, base, channel, target);
            continue;
        }
        ExpandShapePoints(shape, base);
        // Legacy shapes carry just normal offsets, which are rebuilt on a working mesh, and this
        // needs a real VykMesh. Other shapes store sparse layer elements and go through the branch
        // below.
        if (base->GetAttributeType() == 4 && shape->GetLegacyStyle() && base->GetClassId().Is(VykMesh::ClassId)) {
            if (!normalOffsets.Rebuild(shape, static_cast<VykMesh*>(base)))
                mRecords.ReportRecord(VykStatus::IndexOutOfRange,
                             "Bad value in array (EdgeVertices) would cause an out of bounds access");
        } else if (base->GetAttributeType() == 4 && !shape->GetLegacyStyle()) {
            const bool absolute = shape->GetAbsoluteMode();
            for (int kind : {eVykLayerElementNormal, eVykLayerElementBinormal, eVykLayerElementTangent})
                VykExpandShapeElements(kind, base, shape, absolute, false);
            // Colours are expanded with zeroUnchanged set, so an unchanged entry becomes (0, 0, 0,
            // 0) and not the base colour, unlike the other kinds here.
            VykExpandShapeElements(eVykLayerElementVertexColor, base, shape, absolute, true);
            // This channel is a UV channel number and hides the blend shape channel of the same
            // name, which is meant again in the MoveShapeWeight call after the loop.
            for (int channel = kVykTextureChannelFirst; channel < kVykTextureChannelFirst + kVykTextureChannelCount;
                 ++channel)
                VykExpandShapeElements(channel, base, shape, absolute, false);
        }
        MoveShapeWeight(shape, base, channel, target);
    }
}
