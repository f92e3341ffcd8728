// Building a mesh item by item: empty elements of a source's layer structure,
// and the values of one source corner or polygon appended to them.
#include "vyksdk/conversion/geometry/VykGeometryConverter.h"
#include "vyksdk/conversion/geometry/VykLayerElementAppend.h"
#include "vyksdk/conversion/geometry/VykLayerElementRemap.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"
#include "vyksdk/scene/geometry/VykLayerElementUserData.h"
#include "vyksdk/scene/geometry/VykMesh.h"

namespace vyk_append_detail {

// The item's position in the source's direct array: through its index array
// when it is IndexToDirect.
int DirectPosition(VykLayerElementArraysBase* source, int item)
{
    // Items in other reference modes sit in the direct array at their own number. With
    // IndexToDirect and an index array of 2, 0, 1, item 0 resolves to 2.
    if (source->GetReferenceMode() != eVykIndexToDirect)
        return item;
    VykLayerElementArrayTemplate<int>& index = source->GetIndexArray();
    return index.GetAt(item);
}

// Appends the source's value of the item (neutral outside its arrays) to the
// destination, and the value's position to an indexed destination.
template <typename T>
void AppendItem(VykLayerElementTemplate<T>* destination, VykLayerElementTemplate<T>* source, int item)
{
    // The value is held as a local copy before the destination is touched, so growing the
    // destination cannot disturb it.
    const T value = source->GetDirectArray().GetAt(DirectPosition(source, item));
    // The count before Add is the slot the new value takes: with three values present, position is
    // 3 and an indexed destination gets the entry 3. Equal values are not shared, so each call
    // adds a direct entry of its own.
    const int position = destination->GetDirectArray().GetCount();
    destination->GetDirectArray().Add(value);
    if (destination->IsIndexed())
        destination->GetIndexArray().Add(position);
}

} // namespace vyk_append_detail

// The mapping modes of the two elements decide what happens; where they differ, nothing is added
// and the result is still true. Callers therefore cannot tell from the result whether a value was
// appended.
template <typename T>
bool VykAppendElementValue(VykLayerElementTemplate<T>* destination, VykLayerElementTemplate<T>* source, int polygon,
                           int controlPoint, int polygonVertex, bool skipControlPoint, bool polygonMode)
{
    // A missing element counts as nothing to append rather than as a failure, because a layer need
    // not carry each kind.
    if (!destination || !source)
        return true;
    const VykMappingMode to = destination->GetMappingMode();
    const VykMappingMode from = source->GetMappingMode();
    // Polygon mode returns before the corner tests, so one call can add a polygon value or a
    // corner value but not both. A polygon of four corners takes one call in polygon mode and four
    // calls without it.
    if (polygonMode) {
        if (to == eVykByPolygon && from == eVykByPolygon)
            vyk_append_detail::AppendItem(destination, source, polygon);
        return true;
    }
    // Control points are shared between corners, so a caller passes skipControlPoint when the
    // point's value must not be added again. The polygon vertex test below ignores that flag.
    if (!skipControlPoint && to == eVykByControlPoint && from == eVykByControlPoint)
        vyk_append_detail::AppendItem(destination, source, controlPoint);
    if (to == eVykByPolygonVertex && from == eVykByPolygonVertex)
        vyk_append_detail::AppendItem(destination, source, polygonVertex);
    return true;
}

// The header only declares the template, so each value type used from another source file needs an
// explicit instantiation here. Without it such a call compiles but fails to link.
template bool VykAppendElementValue<VykVector4>(VykLayerElementTemplate<VykVector4>*, VykLayerElementTemplate<VykVector4>*,
                                                int, int, int, bool, bool);
template bool VykAppendElementValue<VykVector2>(VykLayerElementTemplate<VykVector2>*, VykLayerElementTemplate<VykVector2>*,
                                                int, int, int, bool, bool);
template bool VykAppendElementValue<VykColor>(VykLayerElementTemplate<VykColor>*, VykLayerElementTemplate<VykColor>*, int,
                                              int, int, bool, bool);

namespace vyk_append_detail {

// Finds the matching elements on layer 0 of both geometries and hands them to
// VykAppendElementValue. T must be the value type stored by that kind of element, since the casts
// below are unchecked.
template <typename T>
bool AppendLayer0(VykGeometryBase* destination, VykGeometryBase* source, int type, int polygon, int controlPoint,
                  int polygonVertex, bool skipControlPoint, bool polygonMode)
{
    if (!destination || !source)
        return false;
    VykLayer* to = destination->GetLayer(0);
    VykLayer* from = source->GetLayer(0);
    // A geometry without layer 0 has nothing to append, which counts as success; a null geometry
    // was refused above.
    if (!to || !from)
        return true;
    // UV sets are looked up by texture channel and the other kinds by element type, so the meaning
    // of slot depends on isUV, and the two must be passed together.
    const bool isUV = type == eVykLayerElementUV;
    const int slot = isUV ? eVykTextureDiffuse : type;
    auto* destinationElement = static_cast<VykLayerElementTemplate<T>*>(to->GetLayerElementOfType(slot, isUV));
    auto* sourceElement = static_cast<VykLayerElementTemplate<T>*>(from->GetLayerElementOfType(slot, isUV));
    return VykAppendElementValue(destinationElement, sourceElement, polygon, controlPoint, polygonVertex,
                                 skipControlPoint, polygonMode);
}

} // namespace vyk_append_detail

bool VykAppendLayerVector(VykGeometryBase* destination, VykGeometryBase* source, int type, int polygon,
                          int controlPoint, int polygonVertex, bool skipControlPoint, bool polygonMode)
{
    // Other types must not reach the VykVector4 cast. They append nothing, and the result then
    // just says whether both geometries were given.
    if (type != eVykLayerElementNormal && type != eVykLayerElementBinormal && type != eVykLayerElementTangent)
        return destination && source;
    return vyk_append_detail::AppendLayer0<VykVector4>(destination, source, type, polygon, controlPoint, polygonVertex,
                                                       skipControlPoint, polygonMode);
}

bool VykAppendLayerUV(VykGeometryBase* destination, VykGeometryBase* source, int type, int polygon, int controlPoint,
                      int polygonVertex, bool skipControlPoint, bool polygonMode)
{
    (void)type;
    return vyk_append_detail::AppendLayer0<VykVector2>(destination, source, eVykLayerElementUV, polygon, controlPoint,
                                                       polygonVertex, skipControlPoint, polygonMode);
}

bool VykAppendLayerColor(VykGeometryBase* destination, VykGeometryBase* source, int type, int polygon,
                         int controlPoint, int polygonVertex, bool skipControlPoint, bool polygonMode)
{
    (void)type;
    return vyk_append_detail::AppendLayer0<VykColor>(destination, source, eVykLayerElementVertexColor, polygon,
                                                     controlPoint, polygonVertex, skipControlPoint, polygonMode);
}

// The source comes first here, unlike in the other append functions, where the destination leads.
// The item is a position in the data array itself, so callers resolve an index array beforehand.
int32_t VykAppendUserDataValue(VykLayerElementUserData* source, VykLayerElementUserData* destination, int subArray,
                               int item)
{
    if (!source || !destination || subArray < 0 || subArray >= source->GetDataCount())
        return -1;
    VykLayerElementArray* from = source->GetDataArray(subArray);
    VykLayerElementArray* to = destination->GetDataArray(subArray);
    // One buffer and one type code serve both the read and the write, so the two arrays must hold
    // the same type.
    if (!from || !to || from->GetDataType() != to->GetDataType())
        return -1;
    const int type = from->GetDataType();
    // Wider types such as vectors would overrun the single double used as the buffer, so they are
    // turned away before the read.
    if (type != eVykBool && type != eVykInt && type != eVykFloat && type != eVykDouble)
        return -1;
    double value[1] = {0.0}; // large enough for any of the four
    from->GetAt(item, value, type);
    const int position = to->GetCount();
    to->Add(value, type);
    return position;
}

// Creates any layers the destination lacks, then gives each layer elements with the source's modes
// and names but without its values. AppendCornerValues relies on this, as it fills elements that
// exist and creates none. A false result can leave the layers handled so far in place.
bool VykGeometryConverter::CopyLayerStructure(VykMesh* destination, VykMesh* source)
{
    if (!destination || !source)
        return false;
    for (int i = 0; i < source->GetLayerCount(); ++i) {
        while (destination->GetLayerCount() <= i) {
            if (destination->CreateLayer() < 0)
                return false;
        }
        VykLayer* from = source->GetLayer(i);
        VykLayer* to = destination->GetLayer(i);
        if (!to)
            return false;
        // Modes are copied before any value is appended, because they decide later whether a value
        // is accepted and whether an index entry goes with it.
        auto copyModes = [](VykLayerElement* element, const VykLayerElement* model) {
            element->SetMappingMode(model->GetMappingMode());
            element->SetReferenceMode(model->GetReferenceMode());
            element->SetName(model->GetName());
        };
        if (const VykLayerElementNormal* normals = from->GetNormals()) {
            VykLayerElementNormal* element = VykLayerElementNormal::Create(destination, "");
            copyModes(element, normals);
            to->SetNormals(element);
        }
        if (const VykLayerElementMaterial* materials = from->GetMaterials()) {
            VykLayerElementMaterial* element = VykLayerElementMaterial::Create(destination, "");
            copyModes(element, materials);
            to->SetMaterials(element);
            // These lines override the modes just copied, so the order matters. The whole mesh
            // shares one index entry, 0, whatever mapping the source had, and AppendCornerValues
            // adds nothing to it. The source's name is kept.
            element->SetMappingMode(eVykAllSame);
            element->SetReferenceMode(eVykIndexToDirect);
            element->GetIndexArray().Clear();
            element->GetIndexArray().Add(0);
        }
        if (const VykLayerElementVertexColor* colors = from->GetVertexColors()) {
            VykLayerElementVertexColor* element = VykLayerElementVertexColor::Create(destination, "");
            copyModes(element, colors);
            to->SetVertexColors(element);
        }
        if (const VykLayerElementUserData* userData = from->GetUserData()) {
            // User data is cloned rather than created empty, since its data arrays must match the
            // source's in number and type for VykAppendUserDataValue to accept them. The cloned
            // values are then dropped below.
            VykLayerElementUserData* element = VykLayerElementUserData::Clone(destination, *userData);
            if (element) {
                copyModes(element, userData);
                // Index entries and data must be emptied together: a leftover entry would shift
                // those appended later away from their items.
                element->GetIndexArray().Clear();
                for (int s = 0; s < element->GetDataCount(); ++s) {
                    if (VykLayerElementArray* data = element->GetDataArray(s))
                        data->Resize(0);
                }
                to->SetUserData(element);
            }
        }
        // AppendCornerValues walks the same channel range, so the UV sets made here are the ones
        // it looks for.
        for (int channel = VykLayer::kFirstTextureChannel; channel < VykLayer::kLastTextureChannel; ++channel) {
            if (const VykLayerElementUV* uvs = from->GetUVs(channel)) {
                VykLayerElementUV* element = VykLayerElementUV::Create(destination, "");
                copyModes(element, uvs);
                to->SetUVs(element, channel);
            }
        }
    }
    return true;
}

// Adds the values of one source corner, or of one polygon in polygon mode, to the layers both
// meshes have. The control point is looked up from polygon and corner, while polygonVertex is the
// caller's index for by-polygon-vertex data and is not checked against them.
bool VykGeometryConverter::AppendCornerValues(VykMesh* destination, VykMesh* source, int polygon, int corner,
                                              int polygonVertex, bool skipControlPoint, bool polygonMode)
{
    if (!destination || !source)
        return false;
    const int controlPoint = source->GetPolygonVertex(polygon, corner);
    // A corner that does not resolve to a control point fails here, before anything is appended,
    // even in polygon mode.
    if (controlPoint < 0)
        return false;
    // Layers beyond the shorter list are left alone: with three source layers and one destination
    // layer, only layer 0 is filled.
    const int layers = destination->GetLayerCount() < source->GetLayerCount() ? destination->GetLayerCount()
                                                                               : source->GetLayerCount();
    for (int i = 0; i < layers; ++i) {
        VykLayer* to = destination->GetLayer(i);
        VykLayer* from = source->GetLayer(i);
        // VykAppendLayerVector works on layer 0 whatever i is, so calling it on later passes would
        // add the same normal again.
        if (i == 0)
            VykAppendLayerVector(destination, source, eVykLayerElementNormal, polygon, controlPoint, polygonVertex,
                                 skipControlPoint, polygonMode);
        VykAppendElementValue<VykColor>(to->GetVertexColors(), from->GetVertexColors(), polygon, controlPoint,
                                        polygonVertex, skipControlPoint, polygonMode);
        for (int channel = VykLayer::kFirstTextureChannel; channel < VykLayer::kLastTextureChannel; ++channel)
            VykAppendElementValue<VykVector2>(to->GetUVs(channel), from->GetUVs(channel), polygon, controlPoint,
                                              polygonVertex, skipControlPoint, polygonMode);
        VykLayerElementUserData* fromData = from->GetUserData();
        VykLayerElementUserData* toData = to->GetUserData();
        if (!fromData || !toData)
            continue;
        const VykMappingMode mapping = fromData->GetMappingMode();
        // Here -1 means this call has nothing to add. For by-control-point data, control point 7
        // gives item 7 on a corner call, but -1 when it is skipped or in polygon mode.
        int item = -1;
        if (polygonMode)
            item = mapping == eVykByPolygon ? polygon : -1;
        else if (mapping == eVykByControlPoint && !skipControlPoint)
            item = controlPoint;
        else if (mapping == eVykByPolygonVertex)
            item = polygonVertex;
        if (item < 0 || toData->GetMappingMode() != mapping)
            continue;
        // The data arrays of one element share its index array, so the position is resolved once
        // and used for all of them.
        item = vyk_append_detail::DirectPosition(fromData, item);
        int appended = -1;
        for (int s = 0; s < fromData->GetDataCount(); ++s) {
            const int at = VykAppendUserDataValue(fromData, toData, s, item);
            if (at >= 0)
                appended = at;
        }
        // One index entry serves all the data arrays, so it is added once, after the loop. If two
        // arrays hold five values each, both appends return 5 and a single 5 is added. This needs
        // the arrays to grow in step. When no array accepted a value, no entry is added.
        if (appended >= 0 && toData->IsIndexed())
            toData->GetIndexArray().Add(appended);
    }
    return true;
}
