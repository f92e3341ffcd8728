// The VYK 5 reader's layer elements of the new layout: six element families
// read in file order, then placed into the geometry's layers by the "Layer"
// records. An element that no layer takes is destroyed.
#include "vyksdk/formats/vyk/v5/VykNativeReader5.h"

#include "vyksdk/formats/vyk/common/VykLayerEntryWalk.h"
#include "vyksdk/formats/vyk/v5/VykNative5FieldValues.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace vyk_native_reader5_layers_detail {

// Texture and UV elements are set on a layer under this same channel. Place passes it for both, so
// changing it in one call alone would part the textures from their UVs.
constexpr int kDiffuseChannel = 14;

// The values index kFields and the lists in ReadLayers, and the elements are read in this order. A
// new family goes before kFamilyCount, with its name at the same position in kFields and its own
// cases in CreateElement, Place and the read switch, whose defaults all treat an unlisted family
// as UV.
enum Family { kMaterial, kNormal, kColor, kGroup, kTexture, kUV, kFamilyCount };

// Each name serves twice: as the field that holds the family's elements and as the type text by
// which a layer entry refers to them.
constexpr const char* kFields[kFamilyCount] = {"LayerElementMaterial",     "LayerElementNormal",
                                               "LayerElementColor",        "LayerElementPolygonGroup",
                                               "LayerElementTexture",      "LayerElementUV"};

// Gives a new unnamed element made with the geometry. The concrete type depends on the family
// alone, and the casts in ReadLayers and Place rely on that. ReadLayers tests the result for null
// before using it.
VykLayerElementArraysBase* CreateElement(int family, VykGeometry* geometry)
{
    switch (family) {
    case kMaterial: return VykLayerElementMaterial::Create(geometry, "");
    case kNormal: return VykLayerElementNormal::Create(geometry, "");
    case kColor: return VykLayerElementVertexColor::Create(geometry, "");
    case kGroup: return VykLayerElementPolygonGroup::Create(geometry, "");
    case kTexture: return VykLayerElementTexture::Create(geometry, "");
    default: return VykLayerElementUV::Create(geometry, "");
    }
}

// The field's ints as the element's (new, empty) index array.
void ReadIndices(VykFieldIO& io, const char* field, VykLayerElementArraysBase& element)
{
    // A missing field leaves the index array empty, which is not an error. For textures that
    // emptiness later decides whether the element is kept.
    if (!io.BeginReadFieldInstance(field, 0))
        return;
    VykReadIntsInto(io, element.GetIndexArray());
    io.EndReadField();
}

// The field's n-tuples of doubles as the (new, empty) direct array; fill
// gives the doubles of an element past the n read.
template <typename T>
void ReadTuples(VykFieldIO& io, const char* field, int n, VykLayerElementArrayTemplate<T>& direct,
                const double* fill = nullptr)
{
    // Without the field the direct array stays empty and the element is still kept.
    if (!io.BeginReadFieldInstance(field, 0))
        return;
    VykReadDoubleTuplesInto(io, direct, n, fill);
    io.EndReadField();
}

// Colours are clamped as they are made, so they go one by one.
void ReadColors(VykFieldIO& io, VykLayerElementArrayTemplate<VykColor>& direct)
{
    if (!io.BeginReadFieldInstance("Colors", 0))
        return;
    const std::vector<double> read = VykReadDoubleValues(io);
    const size_t count = read.size();
    // Four doubles make one colour, and an incomplete group at the end is dropped: 10 values give
    // two colours and the last two are ignored. Testing i + 4 against the count keeps the reads
    // inside the vector.
    for (size_t i = 0; i + 4 <= count; i += 4)
        direct.Add(VykColor(read[i], read[i + 1], read[i + 2], read[i + 3]));
    io.EndReadField();
}

// The element must have been made by CreateElement for this same family, as the static casts check
// nothing. Note that SetTextures takes the channel first and SetUVs takes it last.
void Place(VykLayer* layer, int family, VykLayerElementArraysBase* element)
{
    switch (family) {
    case kMaterial: layer->SetMaterials(static_cast<VykLayerElementMaterial*>(element)); break;
    case kNormal: layer->SetNormals(static_cast<VykLayerElementNormal*>(element)); break;
    case kColor: layer->SetVertexColors(static_cast<VykLayerElementVertexColor*>(element)); break;
    case kGroup: layer->SetPolygonGroups(static_cast<VykLayerElementPolygonGroup*>(element)); break;
    case kTexture: layer->SetTextures(kDiffuseChannel, static_cast<VykLayerElementTexture*>(element)); break;
    default: layer->SetUVs(static_cast<VykLayerElementUV*>(element), kDiffuseChannel); break;
    }
}

} // namespace vyk_native_reader5_layers_detail

int VykNativeReader5::GetMappingMode(const char* text)
{
    // These files know no mapping by edge.
    const int mode = VykMappingModeFromText(text);
    return mode == eVykByEdge ? eVykNoMappingInformation : mode;
}

// Works in three passes: read the elements into one list per family, let the layer entries pick
// from those lists by index, then destroy what was not picked. The element lists must be complete
// before the entries are walked, since an entry holds just a family name and a position. Missing
// fields are tolerated, and the result is true in every case.
bool VykNativeReader5::ReadLayers(VykGeometry* geometry)
{
    using namespace vyk_native_reader5_layers_detail;
    VykFieldIO& io = *mFieldIO;
    // An element's position here is the typed index that a layer entry uses, so the order of
    // reading must be kept.
    std::vector<VykLayerElementArraysBase*> lists[kFamilyCount];
    for (int family = 0; family < kFamilyCount; ++family) {
        const int32_t count = io.GetFieldInstanceCount(kFields[family]);
        for (int32_t i = 0; i < count; ++i) {
            if (!io.BeginReadFieldInstance(kFields[family], i))
                continue;
            VykLayerElementArraysBase* element = io.BeginReadBlock() ? CreateElement(family, geometry) : nullptr;
            if (!element) {
                io.EndReadField();
                continue;
            }
            // The name is cut after the first "::", so "A::B" becomes "B" and "A::B::C" becomes
            // "B::C". A name without "::" is taken whole.
            if (io.ReadIntField("Version", 0) > 100) {
                const char* name = io.ReadStringField("Name", "");
                const char* cut = std::strstr(name, "::");
                element->SetName(cut ? cut + 2 : name);
            }
            element->SetMappingMode(static_cast<VykMappingMode>(GetMappingMode(io.ReadStringField("MappingInformationType", ""))));
            // The reference mode has to be set before the arrays are read: indexToDirect and the
            // IsIndexed tests below depend on it.
            element->SetReferenceMode(static_cast<VykReferenceMode>(
                VykReferenceModeFromText(io.ReadStringField("ReferenceInformationType", ""))));
            const bool indexToDirect = element->GetReferenceMode() == eVykIndexToDirect;
            bool keep = true;
            switch (family) {
            case kMaterial: ReadIndices(io, "Materials", *element); break;
            case kNormal: {
                // A normal is stored as three doubles, and this value supplies its fourth
                // component.
                constexpr double kNormalW = 0.0;
                ReadTuples(io, "Normals", 3, static_cast<VykLayerElementNormal*>(element)->GetDirectArray(), &kNormalW);
                break;
            }
            case kColor: {
                ReadColors(io, static_cast<VykLayerElementVertexColor*>(element)->GetDirectArray());
                // In any other reference mode a "ColorIndex" field is left unread and the colours
                // stand on their own.
                if (indexToDirect)
                    ReadIndices(io, "ColorIndex", *element);
                break;
            }
            case kGroup: ReadIndices(io, "PolygonGroup", *element); break;
            case kTexture: {
                auto* texture = static_cast<VykLayerElementTexture*>(element);
                const VykString blend = io.ReadStringField("BlendMode", "");
                // The comparison is exact, and a missing or unknown text gives 0.
                texture->SetBlendMode(blend == "Add"         ? 1
                                      : blend == "Modulate"  ? 2
                                      : blend == "Modulate2" ? 3
                                      : blend == "Over"      ? 4
                                      : blend == "MaxBlend"  ? 31
                                                             : 0);
                // A missing alpha counts as 0.0, and a stored one is brought into range: 1.5
                // becomes 1.0 and -0.2 becomes 0.0.
                texture->SetAlpha(std::clamp(io.ReadDoubleField("TextureAlpha", 0.0), 0.0, 1.0));
                if (element->IsIndexed())
                    ReadIndices(io, "TextureId", *element);
                // Only an indexed texture element with ids joins its list.
                keep = element->IsIndexed() && element->GetIndexArray().GetCount() > 0;
                break;
            }
            default: {
                ReadTuples(io, "UV", 2, static_cast<VykLayerElementUV*>(element)->GetDirectArray());
                if (indexToDirect)
                    ReadIndices(io, "UVIndex", *element);
                break;
            }
            }
            io.EndReadBlock();
            io.EndReadField();
            if (keep)
                lists[family].push_back(element);
            else
                element->Destroy();
        }
    }
    // Remembers which elements a layer took. A set suits this because several entries may name the
    // same element, which must still count as taken once.
    std::set<VykLayerElementArraysBase*> placed;
    // An entry gives a layer number, a family name and a position in that family's list. The layer
    // is created before the rest of the entry is checked, so an entry of unknown type can still
    // bring its layer into being.
    VykForEachLayerEntry(io, [&](int32_t number, const VykString& type, int32_t typed) {
        if (number >= 0 && !geometry->GetLayer(number))
            geometry->CreateLayer();
        // The layer is looked up again after the creation; if there is still none with this
        // number, the entry is skipped below.
        VykLayer* layer = number >= 0 ? geometry->GetLayer(number) : nullptr;
        int family = -1;
        for (int f = 0; f < kFamilyCount; ++f)
            family = type == kFields[f] ? f : family;
        if (!layer || typed < 0 || family < 0)
            return;
        std::vector<VykLayerElementArraysBase*>& list = lists[family];
        // The check above has turned away negative positions, so the cast to size_t cannot turn
        // one into a huge index.
        if (static_cast<size_t>(typed) < list.size()) {
            Place(layer, family, list[static_cast<size_t>(typed)]);
            placed.insert(list[static_cast<size_t>(typed)]);
        } else if (typed == 0 && (family == kMaterial || family == kTexture)) {
            // A material or texture entry that asks for position 0 of a list too short to have it
            // gets a new element instead, one value for the whole surface. This happens, for
            // example, when the texture elements were dropped for lack of ids. The new element
            // does not join the list, so a second layer asking for position 0 gets its own, and
            // the sweep below does not meet it.
            VykLayerElementArraysBase* fresh = CreateElement(family, geometry);
            if (fresh) {
                fresh->SetMappingMode(eVykAllSame);
                fresh->SetReferenceMode(eVykDirect);
                Place(layer, family, fresh);
                placed.insert(fresh);
            }
        }
    });
    // Elements no layer took would belong to nothing: they go.
    for (auto& list : lists) {
        for (VykLayerElementArraysBase* element : list) {
            if (!placed.count(element))
                element->Destroy();
        }
    }
    return true;
}
