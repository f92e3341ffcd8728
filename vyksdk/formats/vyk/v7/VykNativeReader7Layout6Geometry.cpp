// The VYK 6 geometry layout the reading state reads for the older versions:
// the texture element records of a channel and blend-shape targets as
// "Shape" sub-records of a geometry.
#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"
#include "vyksdk/formats/vyk/v7/VykShapeNormalOffsets.h"

#include "vyksdk/formats/vyk/v7/VykFieldValueLists.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/document/VykScene.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace vyk_native_reader7_layout6_geometry_detail {

// Cuts after the first "::", so "Geometry::Face.Smile" gives "Face.Smile" and "A::B::C" gives
// "B::C". A null name gives an empty text. The result points into the argument, which must outlive
// it.
const char* StripGeometryPrefix(const char* name)
{
    const char* cut = name ? std::strstr(name, "::") : nullptr;
    return cut ? cut + 2 : (name ? name : "");
}

} // namespace vyk_native_reader7_layout6_geometry_detail

// The position in the table is the mode value, so entries must not be reordered: "Over" gives 4
// and "MaxBlend" gives 31. Slot 0 is null and the loop starts at 1 to keep it away from strcmp. A
// null or unknown name gives 5, the place of "Normal".
int VykBlendModeFromName(const char* name)
{
    static const char* const kNames[] = {
        nullptr,       "Add",        "Modulate",     "Modulate2",  "Over",       "Normal",      "Dissolve",
        "Darken",      "Colorburn",  "Linearburn",   "Darkercolor", "Lighten",   "Screen\t",    "Colordodge",
        "Lineardodge", "Lightercolor", "Softlight",  "Hardlight\t", "Vividlight", "Linearlight", "Pinlight",
        "Hardmix",     "Difference", "Exclusion",    "Subtract",   "Divide",     "Hue",         "Saturation",
        "Color",       "Luminosity", "Overlay",      "MaxBlend"};
    for (int mode = 1; name && mode < static_cast<int>(sizeof kNames / sizeof kNames[0]); ++mode) {
        if (std::strcmp(name, kNames[mode]) == 0)
            return mode;
    }
    return 5;
}

// Appends to the list one element for each record that holds a non-empty TextureId list and whose
// element is indexed; elements from other records are destroyed again. The list can therefore be
// shorter than the record count, and a position in it need not be the record's instance number.
void VykNativeReader7Impl::ReadLayerTextures6(VykLayerContainer* owner, int channel,
                                              std::vector<VykLayerElement*>& list)
{
    VykFieldIO& io = *fieldIO;
    const char* field = VykLayerElementTextureName(channel);
    // A channel without a field name counts as having no records.
    const int32_t records = field ? io.GetFieldInstanceCount(field) : 0;
    for (int32_t r = 0; r < records; ++r) {
        if (!io.BeginReadFieldInstance(field, r))
            continue;
        VykLayerElementTexture* element = VykLayerElementTexture::Create(owner, "");
        bool kept = false;
        if (element && io.BeginReadBlock()) {
            ReadElementHead(*element, 101, false);
            element->SetBlendMode(VykBlendModeFromName(io.ReadStringField("BlendMode", "")));
            element->SetAlpha(std::clamp(io.ReadDoubleField("TextureAlpha", 0.0), 0.0, 1.0));
            if (element->IsIndexed() && io.BeginReadField("TextureId")) {
                int32_t count = 0;
                const int32_t* values = VykReadIntList(io, &count);
                // A failed read becomes an empty list, so the copy below never touches a null
                // pointer and the element is dropped.
                if (!values || count < 0)
                    count = 0;
                VykLayerElementArrayTemplate<int>& indices = element->GetIndexArray();
                indices.Resize(count);
                for (int32_t i = 0; i < count; ++i)
                    indices.SetAt(i, values[i]);
                io.EndReadField();
                kept = count > 0;
                const int mapping = element->GetMappingMode();
                const int expected = ExpectedElementCount(owner, mapping);
                // A negative expected count means there is nothing to compare with, and then the
                // values go unchecked too. Elsewhere a wrong count does not stop the value scan,
                // so both problems can be reported for one record.
                if (kept && strictCheck && expected >= 0) {
                    bool bad = count != expected;
                    if (bad)
                        ReportLayerCount("Texture");
                    // Values at or below this bound are bad: the three polygon and edge mappings
                    // accept -1, while for the others 0 is the lowest good value.
                    const int low =
                        mapping == eVykByPolygonVertex || mapping == eVykByPolygon || mapping == eVykByEdge ? -2 : -1;
                    // Ids name the node's textures, which come with the
                    // connections: they have no upper bound here, and an id
                    // past the node's textures reads as -1 when resolved.
                    for (int32_t i = 0; i < count; ++i) {
                        if (values[i] <= low) {
                            ReportRecord(VykStatus::IndexOutOfRange, "[LayerElement] Bad value in array (Texture) "
                                                                     "would cause an out of bounds access");
                            bad = true;
                            break;
                        }
                    }
                    // A rejected element is emptied, but kept stays true, so it still takes its
                    // place in the list.
                    if (bad)
                        element->Clear();
                }
            }
            io.EndReadBlock();
        }
        io.EndReadField();
        if (kept)
            list.push_back(element);
        else if (element)
            element->Destroy();
    }
}

// Builds the target in absolute positions: the base's points are copied, then the record's offsets
// are added at the listed indices. With Indexes {4, 7} and six numbers in Vertices, the first
// three move point 4 and the last three point 7. Damage is only reported to the status; the result
// is true in every case.
bool VykNativeReader7Impl::ReadShape6(VykShape* shape, VykGeometryBase* base)
{
    VykFieldIO& io = *fieldIO;
    if (!io.BeginReadBlock())
        return true;
    const int points = base->GetControlPointsCount();
    if (io.BeginReadFieldInstance("Indexes", 0)) {
        int32_t count = 0;
        const int32_t* values = VykReadIntList(io, &count);
        if (!values || count < 0)
            count = 0;
        for (int32_t i = 0; i < count; ++i) {
            int32_t index = values[i];
            // A bad index is replaced and not dropped, because entry i must stay paired with
            // offset i in Vertices and Normals. With 50 points, {3, 99, 5} becomes {3, 0, 5}:
            // point 5 still takes the third offset, and the second one lands on point 0.
            if (index < 0 || index >= points) {
                ReportRecord(VykStatus::IndexOutOfRange, "Bad value in array (Shape) would cause an out of bounds access");
                index = 0;
            }
            shape->AddControlPointIndex(index);
        }
        io.EndReadField();
    }
    const int listed = shape->GetControlPointIndicesCount();
    const int* indices = shape->GetControlPointIndices();
    // The shape starts as a copy of its base.
    shape->InitControlPoints(points);
    VykVector4* out = shape->GetControlPoints();
    const VykVector4* in = base->GetControlPoints();
    for (int i = 0; i < points && out && in; ++i)
        out[i] = in[i];
    if (io.BeginReadFieldInstance("Vertices", 0)) {
        int32_t count = 0;
        const double* values = VykReadDoubleList(io, &count);
        if (!values || count < 0)
            count = 0;
        // Only whole triples count, so 10 numbers give 3 offsets and the last number is ignored.
        // The two checks below lower n to the shape's points and to the listed indices, which
        // keeps the indices[i] reads inside their list.
        int n = count / 3;
        if (shape->GetControlPointsCount() < n) {
            ReportRecord(VykStatus::InvalidParameter, "[Shape] Bad number of elements in array (Control Points)");
            n = shape->GetControlPointsCount();
        }
        if (listed < n) {
            ReportRecord(VykStatus::InvalidParameter, "[Shape] Bad number of elements in array (Control Points)");
            n = listed;
        }
        // Indices were brought inside the base above (bad ones became 0).
        for (int i = 0; i < n && out && indices; ++i) {
            VykVector4& p = out[indices[i]];
            // Only x, y and z change; the fourth component stays as copied from the base. Adding
            // means that a point listed twice takes both offsets.
            for (int c = 0; c < 3; ++c)
                p[c] += values[i * 3 + c];
        }
        io.EndReadField();
    }
    if (base->GetAttributeType() == 4) {
        if (VykLayerElementNormal* normals = VykShapeNormalsByControlPoint(shape)) {
            VykLayerElementArrayTemplate<VykVector4>& array = normals->GetDirectArray();
            const VykLayer* baseLayer = base->GetLayer(0);
            // The normals start from those of the base's first layer, since the record holds only
            // differences. If the array is still empty after this, the Normals field is not read
            // at all.
            if (const VykLayerElementNormal* from = baseLayer ? baseLayer->GetNormals() : nullptr) {
                auto& source = const_cast<VykLayerElementNormal*>(from)->GetDirectArray();
                array.Resize(source.GetCount());
                for (int i = 0; i < source.GetCount(); ++i)
                    array.SetAt(i, source.GetAt(i));
            }
            if (array.GetCount() > 0 && io.BeginReadFieldInstance("Normals", 0)) {
                int32_t count = 0;
                const double* values = VykReadDoubleList(io, &count);
                if (!values || count < 0)
                    count = 0;
                // Surplus normal offsets are cut off without a report, unlike those of Vertices.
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
    }
    io.EndReadBlock();
    return true;
}

// Turns the geometry's "Shape" records into one blend shape deformer with one channel and one
// target per record. Returns true when there is nothing to read or shapes are switched off, and
// false only when an object could not be created. Channels finished before such a failure stay on
// the geometry.
bool VykNativeReader7Impl::ReadGeometryShapes6(VykGeometryBase* base)
{
    using namespace vyk_native_reader7_layout6_geometry_detail;
    VykFieldIO& io = *fieldIO;
    const int32_t fields = io.GetFieldInstanceCount("Shape");
    // The class test must come before the static_cast below, and a scene is needed because the new
    // objects are created in it.
    if (fields <= 0 || !scene || !base->GetClassId().Is(VykGeometry::ClassId) ||
        !GetBoolOption("Import|AdvOptGrp|FileFormat|Vyk|Shape", true))
        return true;
    auto* geometry = static_cast<VykGeometry*>(base);
    VykBlendShape* blendShape = VykBlendShape::Create(scene, "");
    if (!blendShape)
        return false;
    geometry->AddDeformer(blendShape);
    std::string blendShapeName;
    bool ok = true;
    for (int32_t f = 0; f < fields; ++f) {
        if (!io.BeginReadFieldInstance("Shape", f))
            continue;
        const VykString fullName = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
        const std::string name = StripGeometryPrefix(fullName.Buffer());
        // The last dot splits the name: "Face.Smile" gives blend shape "Face" and channel "Smile",
        // while the shape keeps "Face.Smile". Without a dot the channel takes the whole name. Only
        // the first record can name the blend shape.
        const size_t dot = name.rfind('.');
        const std::string channelName = dot == std::string::npos ? name : name.substr(dot + 1);
        if (f == 0 && dot != std::string::npos)
            blendShapeName = name.substr(0, dot);
        VykShape* shape = VykShape::Create(scene, name.c_str());
        if (!shape) {
            io.EndReadField();
            ok = false;
            break;
        }
        // Must run while the record's field is still open, as it reads the block inside it.
        ReadShape6(shape, geometry);
        io.EndReadField();
        VykBlendShapeChannel* channel = VykBlendShapeChannel::Create(scene, channelName.c_str());
        if (!channel) {
            // No channel holds the shape yet, so it is destroyed here before leaving the loop.
            shape->Destroy();
            ok = false;
            break;
        }
        if (blendShape->AddBlendShapeChannel(channel) && channel->AddTargetShape(shape, 100.0))
            continue;
        // A pair that could not be joined is dropped, and the loop goes on without turning the
        // result false.
        shape->Destroy();
        channel->Destroy();
    }
    blendShape->SetName(blendShapeName.c_str());
    // Reached after an early break too, so a blend shape left without channels does not stay on
    // the geometry.
    if (blendShape->GetBlendShapeChannelCount() == 0)
        blendShape->Destroy();
    return ok;
}
