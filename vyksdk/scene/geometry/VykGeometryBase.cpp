/*
 * Stores a geometry's control points and manages the elements in its layers, such as normals,
 * tangents and UV sets. Points live in one array that grows on demand; elements are found by type
 * or texture channel. Creating an element fills layers that lack the type before a new layer is
 * added, and the normal, tangent and binormal calls share one set of helpers. Points and layers
 * can be written to a stream, cleared and read back in the same order. ComputeBBox works out the
 * box properties on request; setting a point does not update them.
 */
#include "vyksdk/scene/geometry/VykGeometryBase.h"

#include "vyksdk/foundation/VykIOStream.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykSwapStream.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykDefineTableLookup.h"
#include "vyksdk/kernel/VykStringList.h"

#include <algorithm>
#include <cstring>
#include <limits>

VYK_OBJECT_IMPLEMENT(VykGeometryBase)

VykGeometryBase::VykGeometryBase(VykManager* manager, const char* name)
    : VykLayerContainer(manager, name)
{
}

VykGeometryBase::~VykGeometryBase() = default;

namespace vyk_geometry_base_detail {

// The rows of DefineProperties, in order.
constexpr const char* kPropertyNames[] = {"BBoxMin", "BBoxMax", "Primary Visibility", "Casts Shadows",
                                          "Receive Shadows"};

} // namespace vyk_geometry_base_detail

void VykGeometryBase::DefineProperties(bool forceSet)
{
    using vyk_geometry_base_detail::kPropertyNames;
    VykLayerContainer::DefineProperties(forceSet);
    // The first argument of each DefineOnObject call is the row of its name in kPropertyNames, and
    // 5 is the number of rows. A new property needs its name, its row number and this count
    // changed together.
    VykDefineTableLookup lookup(this, kPropertyNames, 5);
    const VykStandardDataType vector = VykStandardDataType::Vector;
    const VykStandardDataType boolean = VykStandardDataType::Bool;
    // The defaults are a box shrunk to the origin and the three switches turned on.
    const VykDouble3 origin(0.0, 0.0, 0.0);
    const bool on = true;
    BBoxMin = lookup.DefineOnObject(0, vector, kPropertyNames[0], &origin, eVykDouble3, forceSet);
    BBoxMax = lookup.DefineOnObject(1, vector, kPropertyNames[1], &origin, eVykDouble3, forceSet);
    PrimaryVisibility = lookup.DefineOnObject(2, boolean, kPropertyNames[2], &on, eVykBool, forceSet);
    CastShadow = lookup.DefineOnObject(3, boolean, kPropertyNames[3], &on, eVykBool, forceSet);
    ReceiveShadow = lookup.DefineOnObject(4, boolean, kPropertyNames[4], &on, eVykBool, forceSet);
}

VykObject& VykGeometryBase::Copy(const VykObject& other)
{
    if (!IsSameClassAs(&other))
        return *this;
    VykLayerContainer::Copy(other);
    const VykGeometryBase& source = static_cast<const VykGeometryBase&>(other);
    const int count = source.mControlPoints.GetCount();
    // The block copy runs only when the array took the new size and there is something to copy, so
    // an empty source just empties this array.
    if (mControlPoints.Resize(count) && count > 0)
        std::memcpy(mControlPoints.GetArray(), source.mControlPoints.GetArray(), sizeof(VykVector4) * size_t(count));
    return *this;
}

bool VykGeometryBase::WriteSwapData(VykIOStream* stream)
{
    if (!stream)
        return false;
    // The layout is the number of points, the points as one block, the number of layers, then the
    // layer records in order. ReadSwapData relies on this order, so the two methods must change
    // together.
    const int32_t count = mControlPoints.GetCount();
    if (!VykSwapWriteInt32(stream, count)
        || !VykSwapWrite(stream, mControlPoints.GetArray(), sizeof(VykVector4) * static_cast<size_t>(count)))
        return false;
    const int32_t layerCount = GetLayerCount();
    if (!VykSwapWriteInt32(stream, layerCount))
        return false;
    for (int i = 0; i < layerCount; ++i) {
        // A null layer is counted but has no record.
        const VykLayer* layer = GetLayer(i);
        if (layer && !layer->WriteToStream(stream))
            return false;
    }
    return true;
}

bool VykGeometryBase::ReadSwapData(VykIOStream* stream)
{
    if (!stream)
        return false;
    // A count whose byte size does not fit the stream's int sizes cannot have been written.
    int32_t count = 0;
    if (!VykSwapReadCount(stream, count, std::numeric_limits<int>::max() / int(sizeof(VykVector4))))
        return false;
    // The points grow as they arrive, so a damaged count never reserves
    // memory the stream does not fill.
    constexpr int kFirstStep = 65536;
    // The first step is at most 65536 points, and later steps can double what is there. For 200000
    // points the steps are 65536, 65536 and 68928, the last cut to what remains.
    int done = 0;
    mControlPoints.Clear();
    while (done < count) {
        const int step = std::min(count - done, std::max(kFirstStep, done));
        // The array has to grow before the read, because the stream writes straight into the new
        // part. After a false result the points are incomplete and must not be used as the full
        // set.
        if (!mControlPoints.Resize(done + step)
            || !VykSwapRead(stream, mControlPoints.GetArray() + done, sizeof(VykVector4) * static_cast<size_t>(step)))
            return false;
        done += step;
    }
    int32_t layerCount = 0;
    if (!VykSwapReadCount(stream, layerCount, std::numeric_limits<int>::max()))
        return false;
    for (int i = 0; i < layerCount; ++i) {
        // Layers that already exist are refilled in place and absent ones are created, so reading
        // into a cleared geometry builds its layers up one by one.
        VykLayer* layer = GetLayer(i);
        if (!layer)
            layer = GetLayer(CreateLayer());
        if (!layer || !layer->ReadFromStream(stream))
            return false;
    }
    return true;
}

void VykGeometryBase::ClearSwapData()
{
    // Points and layers are dropped together because they are what WriteSwapData saves. Data not
    // written before this call cannot be read back.
    mControlPoints.Clear();
    ClearLayers();
}

void VykGeometryBase::Compact()
{
    // Resizing to the current count leaves the number of points as it is; at most the array's
    // storage changes.
    mControlPoints.Resize(mControlPoints.GetCount());
}

void VykGeometryBase::InitControlPoints(int count)
{
    // Clearing first keeps old points from surviving into the new set. SetControlPointCount, in
    // contrast, resizes without clearing.
    mControlPoints.Clear();
    mControlPoints.Resize(count);
}

VykVector4* VykGeometryBase::InitControlPointsForOverwrite(int count)
{
    // The old points are gone even when the result is null, which happens for a count of zero or
    // less and for a failed resize. Otherwise the caller must write each of the count points
    // before they are read.
    mControlPoints.Clear();
    if (count <= 0 || !mControlPoints.ResizeForOverwrite(count))
        return nullptr;
    return mControlPoints.GetArray();
}

void VykGeometryBase::SetControlPointAt(const VykVector4& point, int index)
{
    if (index < 0)
        return;
    // Writing past the end grows the array: with 5 points, index 7 resizes it to 8, which also
    // brings points 5 and 6 into being. Pointers obtained earlier from GetControlPoints may no
    // longer be valid after that.
    if (index >= mControlPoints.GetCount()) [[unlikely]] {
        // index + 1 would overflow at INT32_MAX.
        if (index == std::numeric_limits<int>::max())
            return;
        const VykVector4 copy = point; // the point may live in the block being moved
        mControlPoints.Resize(index + 1);
        mControlPoints.GetArray()[index] = copy;
        return;
    }
    mControlPoints.GetArray()[index] = point;
}

void VykGeometryBase::SetControlPointAt(const VykVector4& point, const VykVector4& normal, int index,
                                        bool searchIndexToDirect)
{
    // Without layer 0 the whole call is dropped, so the point is not stored either.
    if (!GetLayer(0))
        return;
    SetControlPointAt(point, index);
    // Layer 0 is looked up again: an override of the point operation may change the layers.
    const VykLayer* layer = GetLayer(0);
    if (layer && layer->GetNormals())
        SetControlPointNormalAt(normal, index, searchIndexToDirect);
}

VykVector4 VykGeometryBase::GetControlPointAt(int index) const
{
    // An index out of range gives a default vector, which the caller cannot tell from a stored
    // point of the same value.
    if (index < 0 || index >= mControlPoints.GetCount())
        return VykVector4();
    return mControlPoints.GetArray()[index];
}

// Stores a normal in one of two ways. In direct mode the value goes to position index of the
// direct array. In the other modes the value sits anywhere in the direct array, and the index
// array's entry at index holds its position.
void VykGeometryBase::SetControlPointNormalAt(const VykVector4& normal, int index, bool searchIndexToDirect)
{
    VykLayer* layer = GetLayer(0);
    VykLayerElementNormal* element = layer ? layer->GetNormals() : nullptr;
    // index + 1 must stay a valid count for the arrays that grow to it.
    if (!element || index < 0 || index == std::numeric_limits<int>::max())
        return;
    VykLayerElementArrayTemplate<VykVector4>& direct = element->GetDirectArray();
    const bool isDirect = element->GetReferenceMode() == eVykDirect;
    // -1 means that no stored value can be shared. The search is skipped in direct mode, where the
    // position is fixed by index.
    int position = -1;
    if (searchIndexToDirect && !isDirect)
        position = direct.Find(normal);
    if (position < 0) {
        if (isDirect) {
            if (index >= direct.GetCount())
                direct.Resize(index + 1);
            direct.SetAt(index, normal);
            position = index;
        } else {
            // Without the search, each call adds a value even if an equal one exists. With it, a
            // normal found at position 4 adds nothing, and the index entry simply becomes 4.
            position = direct.Add(normal);
        }
    }
    if (isDirect)
        return;
    VykLayerElementArrayTemplate<int>& indices = element->GetIndexArray();
    if (index >= indices.GetCount())
        indices.Resize(index + 1);
    indices.SetAt(index, position);
}

int VykGeometryBase::GetControlPointsCount() const
{
    return mControlPoints.GetCount();
}

VykVector4* VykGeometryBase::GetControlPoints() const
{
    // Gives write access even through a const geometry. The pointer belongs to the array and lasts
    // only until the array is resized or cleared.
    return const_cast<VykVector4*>(mControlPoints.GetArray());
}

void VykGeometryBase::SetControlPointCount(int count)
{
    mControlPoints.Resize(count);
}

unsigned int VykGeometryBase::GetMemorySize() const
{
    // Counts the points in use, not spare capacity, and the sum is made in size_t before it is
    // narrowed for the return.
    size_t size = sizeof(VykGeometryBase) + sizeof(VykVector4) * size_t(mControlPoints.GetCount());
    for (int i = 0; i < GetLayerCount(); ++i) {
        if (const VykLayer* layer = GetLayer(i))
            size += size_t(layer->GetMemorySize());
    }
    return static_cast<unsigned int>(size);
}

void VykGeometryBase::ComputeBBox()
{
    // With the points swapped out there is nothing to measure, so the box properties keep their
    // last values.
    if (!IsSwappedIn())
        return;
    const int count = mControlPoints.GetCount();
    // These zeros are the result for a geometry without points.
    VykDouble3 low(0.0, 0.0, 0.0);
    VykDouble3 high(0.0, 0.0, 0.0);
    if (count > 0) {
        // The corners start reversed, so the first point replaces both. The lowest start is
        // -largest, because min() of a double is the smallest positive normal value, not the most
        // negative one.
        const double largest = std::numeric_limits<double>::max();
        low = VykDouble3(largest, largest, largest);
        high = VykDouble3(-largest, -largest, -largest);
        const VykVector4* points = mControlPoints.GetArray();
        for (int i = 0; i < count; ++i) {
            // Only the first three components count; the fourth is ignored.
            for (int axis = 0; axis < 3; ++axis) {
                const double value = points[i][axis];
                if (value < low[axis])
                    low[axis] = value;
                // Not an else branch: the first point has to set the low and the high corner
                // alike. With x values 2 and -1, low goes 2, -1 and high stays at 2.
                if (value > high[axis])
                    high[axis] = value;
            }
        }
    }
    BBoxMin.Set(low);
    BBoxMax.Set(high);
}

// ---- Elements by type -------------------------------------------------------

VykLayerElement* VykGeometryBase::CreateElementOfType(int type, bool isUV)
{
    // A type no slot holds would only add an empty layer.
    if (type < eVykLayerElementNormal || type > VykLayer::kLastTextureChannel)
        return nullptr;
    // Every existing layer without such an element gets one, and the last one made is returned. If
    // layers 0 and 2 lack the type, both are filled and layer 2's element comes back. A new layer
    // is added only when none could be filled, which includes a geometry without layers.
    VykLayerElement* created = nullptr;
    for (int i = 0; i < GetLayerCount(); ++i) {
        VykLayer* layer = GetLayer(i);
        if (layer && !layer->GetLayerElementOfType(type, isUV)) {
            if (VykLayerElement* element = layer->CreateLayerElementOfType(type, isUV))
                created = element;
        }
    }
    if (created)
        return created;
    VykLayer* layer = GetLayer(CreateLayer());
    return layer ? layer->CreateLayerElementOfType(type, isUV) : nullptr;
}

bool VykGeometryBase::RemoveElementOfType(int type, VykLayerElement* element, bool isUV)
{
    if (!element)
        return false;
    for (int i = 0; i < GetLayerCount(); ++i) {
        VykLayer* layer = GetLayer(i);
        // The element is matched by address, and the search stops after the first layer that holds
        // it. A false result means no layer was changed.
        if (layer && layer->GetLayerElementOfType(type, isUV) == element) {
            layer->SetLayerElementOfType(nullptr, type, isUV);
            return true;
        }
    }
    return false;
}

VykLayerElement* VykGeometryBase::GetElementOfType(int type, int i, bool isUV)
{
    VykLayer* layer = GetLayerOfType(i, type, isUV);
    return layer ? layer->GetLayerElementOfType(type, isUV) : nullptr;
}

const VykLayerElement* VykGeometryBase::GetElementOfType(int type, int i, bool isUV) const
{
    const VykLayer* layer = GetLayerOfType(i, type, isUV);
    return layer ? layer->GetLayerElementOfType(type, isUV) : nullptr;
}

// Each use writes four typed wrappers around the calls above. The static casts rest on the pairing
// of type constant and class in the uses below, so a wrong pair would compile and return a pointer
// of the wrong class.
#define VYK_GEOMETRY_ELEMENT_FAMILY(X, Type, Class)                                                          \
    Class* VykGeometryBase::CreateElement##X() { return static_cast<Class*>(CreateElementOfType(Type)); }     \
    bool VykGeometryBase::RemoveElement##X(Class* element) { return RemoveElementOfType(Type, element); }    \
    Class* VykGeometryBase::GetElement##X(int i) { return static_cast<Class*>(GetElementOfType(Type, i)); }   \
    const Class* VykGeometryBase::GetElement##X(int i) const                                                 \
    {                                                                                                        \
        return static_cast<const Class*>(GetElementOfType(Type, i));                                         \
    }

// The two crease families share one class, so there only the type constant tells vertex from edge
// creases.
VYK_GEOMETRY_ELEMENT_FAMILY(Normal, eVykLayerElementNormal, VykLayerElementNormal)
VYK_GEOMETRY_ELEMENT_FAMILY(Binormal, eVykLayerElementBinormal, VykLayerElementBinormal)
VYK_GEOMETRY_ELEMENT_FAMILY(Tangent, eVykLayerElementTangent, VykLayerElementTangent)
VYK_GEOMETRY_ELEMENT_FAMILY(Material, eVykLayerElementMaterial, VykLayerElementMaterial)
VYK_GEOMETRY_ELEMENT_FAMILY(PolygonGroup, eVykLayerElementPolygonGroup, VykLayerElementPolygonGroup)
VYK_GEOMETRY_ELEMENT_FAMILY(VertexColor, eVykLayerElementVertexColor, VykLayerElementVertexColor)
VYK_GEOMETRY_ELEMENT_FAMILY(Smoothing, eVykLayerElementSmoothing, VykLayerElementSmoothing)
VYK_GEOMETRY_ELEMENT_FAMILY(VertexCrease, eVykLayerElementVertexCrease, VykLayerElementCrease)
VYK_GEOMETRY_ELEMENT_FAMILY(EdgeCrease, eVykLayerElementEdgeCrease, VykLayerElementCrease)
VYK_GEOMETRY_ELEMENT_FAMILY(Hole, eVykLayerElementHole, VykLayerElementHole)
VYK_GEOMETRY_ELEMENT_FAMILY(UserData, eVykLayerElementUserData, VykLayerElementUserData)
VYK_GEOMETRY_ELEMENT_FAMILY(Visibility, eVykLayerElementVisibility, VykLayerElementVisibility)
#undef VYK_GEOMETRY_ELEMENT_FAMILY

// ---- UV sets ------------------------------------------------------------------

VykLayerElementUV* VykGeometryBase::CreateElementUV(const char* name, int channel)
{
    // The channel doubles as the element type in the call below, so a number outside the texture
    // range would create some other kind of element.
    if (channel < VykLayer::kFirstTextureChannel || channel > VykLayer::kLastTextureChannel)
        return nullptr;
    // A name already used by a UV set on any layer or channel is refused. A null name skips this
    // test.
    if (name && GetElementUV(name))
        return nullptr;
    VykLayerElement* element = CreateElementOfType(channel, true);
    if (element)
        element->SetName(name);
    return static_cast<VykLayerElementUV*>(element);
}

bool VykGeometryBase::RemoveElementUV(VykLayerElementUV* element)
{
    if (!element)
        return false;
    for (int i = 0; i < GetLayerCount(); ++i) {
        VykLayer* layer = GetLayer(i);
        if (!layer)
            continue;
        // The caller does not say which channel the set is on, so each texture channel of a layer
        // is tried.
        for (int channel = VykLayer::kFirstTextureChannel; channel <= VykLayer::kLastTextureChannel; ++channel) {
            if (layer->GetUVs(channel) == element) {
                // Channel 14 empties the plain UV slot with it.
                layer->SetUVs(nullptr, channel);
                return true;
            }
        }
    }
    return false;
}

const VykLayerElementUV* VykGeometryBase::GetElementUV(int i, int channel) const
{
    // Any other number would name a slot of another kind of element.
    if (channel != 0 && (channel < VykLayer::kFirstTextureChannel || channel > VykLayer::kLastTextureChannel))
        return nullptr;
    // A given channel makes i count within that channel alone; channel 0 falls through to the
    // count over all channels.
    if (channel != 0)
        return static_cast<const VykLayerElementUV*>(GetElementOfType(channel, i, true));
    if (i < 0)
        return nullptr;
    // Sets are numbered layer by layer and, within a layer, by rising channel. seen goes up only
    // for slots that hold a set: if layer 0 has two and layer 1 has one, i = 2 is layer 1's.
    int seen = 0;
    for (int l = 0; l < GetLayerCount(); ++l) {
        const VykLayer* layer = GetLayer(l);
        if (!layer)
            continue;
        for (int c = VykLayer::kFirstTextureChannel; c <= VykLayer::kLastTextureChannel; ++c) {
            const VykLayerElementUV* uv = layer->GetUVs(c);
            if (uv && seen++ == i)
                return uv;
        }
    }
    return nullptr;
}

VykLayerElementUV* VykGeometryBase::GetElementUV(int i, int channel)
{
    // The object is not const here, so removing const from the shared lookup's result is valid.
    return const_cast<VykLayerElementUV*>(static_cast<const VykGeometryBase*>(this)->GetElementUV(i, channel));
}

int VykGeometryBase::GetElementUVCount(int channel) const
{
    // Channel 0 adds up the sets of all layers, matching the meaning it has in GetElementUV.
    if (channel != 0)
        return GetLayerCountOfType(channel, true);
    int count = 0;
    for (int l = 0; l < GetLayerCount(); ++l) {
        if (const VykLayer* layer = GetLayer(l))
            count += layer->GetUVSetCount();
    }
    return count;
}

const VykLayerElementUV* VykGeometryBase::GetElementUV(const char* name) const
{
    if (!name)
        return nullptr;
    for (int l = 0; l < GetLayerCount(); ++l) {
        const VykLayer* layer = GetLayer(l);
        if (!layer)
            continue;
        for (int c = VykLayer::kFirstTextureChannel; c <= VykLayer::kLastTextureChannel; ++c) {
            const VykLayerElementUV* uv = layer->GetUVs(c);
            // Names are compared exactly, including case, and the first match in layer and channel
            // order wins.
            if (uv && std::strcmp(uv->GetName(), name) == 0)
                return uv;
        }
    }
    return nullptr;
}

VykLayerElementUV* VykGeometryBase::GetElementUV(const char* name)
{
    return const_cast<VykLayerElementUV*>(static_cast<const VykGeometryBase*>(this)->GetElementUV(name));
}

void VykGeometryBase::GetUVSetNames(VykStringList& names) const
{
    // The caller's old entries are dropped, even if there are no UV sets. The walk below visits
    // sets in the same order as GetElementUV does for channel 0.
    names.Clear();
    for (int l = 0; l < GetLayerCount(); ++l) {
        const VykLayer* layer = GetLayer(l);
        if (!layer)
            continue;
        for (int c = VykLayer::kFirstTextureChannel; c <= VykLayer::kLastTextureChannel; ++c) {
            if (const VykLayerElementUV* uv = layer->GetUVs(c))
                names.Add(uv->GetName(), 0);
        }
    }
}

// ---- Normals, tangents and binormals -----------------------------------------

namespace vyk_geometry_base_detail {

// The layer of that number, or one new layer when it does not exist.
VykLayer* LayerOrNew(VykGeometryBase& geometry, int number)
{
    if (VykLayer* layer = geometry.GetLayer(number))
        return layer;
    // A missing number adds a single layer: asking for layer 5 when there are two does not create
    // those in between.
    return geometry.GetLayer(geometry.CreateLayer());
}

// The layer's element of the type, created with the name when missing.
VykLayerElementNormal* VectorElement(VykLayer* layer, int type, const char* name)
{
    // An existing element keeps its name; the given one is used only for a new element.
    VykLayerElement* element = layer->GetLayerElementOfType(type);
    if (!element) {
        element = layer->CreateLayerElementOfType(type);
        if (element)
            element->SetName(name);
    }
    return static_cast<VykLayerElementNormal*>(element);
}

const VykLayerElementNormal* SourceElement(const VykGeometryBase* geometry, int layerNumber, int type)
{
    // A null geometry, a missing layer and a missing element all end in null, so callers need one
    // test.
    const VykLayer* layer = geometry ? geometry->GetLayer(layerNumber) : nullptr;
    return layer ? static_cast<const VykLayerElementNormal*>(layer->GetLayerElementOfType(type)) : nullptr;
}

} // namespace vyk_geometry_base_detail

void VykGeometryBase::InitVectorElement(int type, int count, int layerNumber, const char* name)
{
    using namespace vyk_geometry_base_detail;
    VykLayer* layer = LayerOrNew(*this, layerNumber);
    if (!layer)
        return;
    VykLayerElementNormal* element = VectorElement(layer, type, name);
    if (!element)
        return;
    // A count of zero or less means one value for each control point. With 8 control points, a
    // count of 0 or 8 maps by control point with 8 values, while 24 maps by polygon vertex with
    // 24.
    int values = GetControlPointsCount();
    element->SetMappingMode(eVykByControlPoint);
    if (count > 0) {
        if (count != values)
            element->SetMappingMode(eVykByPolygonVertex);
        values = count;
    }
    // Old indices are emptied while the element is still in its indexed mode, before the switch to
    // direct, where values are read without them.
    if (element->GetReferenceMode() != eVykDirect)
        element->GetIndexArray().Clear();
    element->SetReferenceMode(eVykDirect);
    VykLayerElementArrayTemplate<VykVector4>& direct = element->GetDirectArray();
    // Cleared before resizing so that no vectors from an earlier use remain.
    direct.Clear();
    direct.Resize(values);
}

void VykGeometryBase::CopyVectorElement(const VykGeometryBase* source, int type, int layerNumber, bool keepName)
{
    using namespace vyk_geometry_base_detail;
    // The source is looked up first, so a missing source element leaves this geometry without a
    // new layer or element.
    const VykLayerElementNormal* from = SourceElement(source, layerNumber, type);
    if (!from)
        return;
    VykLayer* layer = LayerOrNew(*this, layerNumber);
    if (!layer)
        return;
    VykLayerElementNormal* element = VectorElement(layer, type, keepName ? from->GetName() : "");
    // When source and target are the same element, nothing is assigned.
    if (element && element != from)
        *element = *from;
}

bool VykGeometryBase::GetVectorArrays(int type, int layerNumber, VykLayerElementArrayTemplate<VykVector4>** direct,
                                      VykLayerElementArrayTemplate<int>** indices) const
{
    // Both results are nulled first, so a false return leaves no old pointer behind.
    if (direct)
        *direct = nullptr;
    if (indices)
        *indices = nullptr;
    const VykLayerElementNormal* element = vyk_geometry_base_detail::SourceElement(this, layerNumber, type);
    if (!element)
        return false;
    // The pointer that is not null decides which array is fetched, and direct wins if both are
    // given. If direct is null, indices must not be.
    if (direct) {
        *direct = &element->GetDirectArray();
        return true;
    }
    // A direct element has no indices to hand out, so asking for them gives false although the
    // element exists.
    if (element->GetReferenceMode() == eVykDirect)
        return false;
    element->GetDirectArray(); // an element without values is reported as such
    *indices = &element->GetIndexArray();
    return true;
}

void VykGeometryBase::InitNormals(int count)
{
    // Normals are set up on layer 0 only, and a newly created element gets an empty name; tangents
    // and binormals let the caller choose both.
    InitVectorElement(eVykLayerElementNormal, count, 0, "");
}

void VykGeometryBase::InitTangents(int count, int layer, const char* name)
{
    InitVectorElement(eVykLayerElementTangent, count, layer, name);
}

void VykGeometryBase::InitBinormals(int count, int layer, const char* name)
{
    InitVectorElement(eVykLayerElementBinormal, count, layer, name);
}

void VykGeometryBase::InitNormals(const VykGeometryBase* source)
{
    // Unlike the tangent and binormal versions, this one does not pass on the source element's
    // name when it has to create the element.
    CopyVectorElement(source, eVykLayerElementNormal, 0, false);
}

void VykGeometryBase::InitTangents(const VykGeometryBase* source, int layer)
{
    CopyVectorElement(source, eVykLayerElementTangent, layer, true);
}

void VykGeometryBase::InitBinormals(const VykGeometryBase* source, int layer)
{
    CopyVectorElement(source, eVykLayerElementBinormal, layer, true);
}

bool VykGeometryBase::GetNormals(VykLayerElementArrayTemplate<VykVector4>** out) const
{
    // The null test must come first: GetVectorArrays would take a null out as a request for
    // indices and then write through the other null pointer.
    return out && GetVectorArrays(eVykLayerElementNormal, 0, out, nullptr);
}

bool VykGeometryBase::GetTangents(VykLayerElementArrayTemplate<VykVector4>** out, int layer) const
{
    return out && GetVectorArrays(eVykLayerElementTangent, layer, out, nullptr);
}

bool VykGeometryBase::GetBinormals(VykLayerElementArrayTemplate<VykVector4>** out, int layer) const
{
    return out && GetVectorArrays(eVykLayerElementBinormal, layer, out, nullptr);
}

bool VykGeometryBase::GetNormalsIndices(VykLayerElementArrayTemplate<int>** out) const
{
    // Passing null for the direct array selects the index branch. The result is false for a
    // missing element and for one in direct mode.
    return out && GetVectorArrays(eVykLayerElementNormal, 0, nullptr, out);
}

bool VykGeometryBase::GetTangentsIndices(VykLayerElementArrayTemplate<int>** out, int layer) const
{
    return out && GetVectorArrays(eVykLayerElementTangent, layer, nullptr, out);
}

bool VykGeometryBase::GetBinormalsIndices(VykLayerElementArrayTemplate<int>** out, int layer) const
{
    return out && GetVectorArrays(eVykLayerElementBinormal, layer, nullptr, out);
}
