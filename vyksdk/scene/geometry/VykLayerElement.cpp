/*
 * Runs the life of layer elements and the data they carry, and names their types, channels and
 * modes. An element joins its container's registry when it gets an owner, and is deleted only once
 * its references and its holders are both gone. Elements with two arrays keep values in a direct
 * array and positions in an index array, with the reference mode saying which of them count;
 * copying, streaming and remapping work from that. The concrete kinds at the end mostly just pick
 * a data type and leave the rest to these shared bases. The name lookups also act as range checks,
 * because they return null for an unknown number.
 */
#include "vyksdk/scene/geometry/VykLayerElement.h"

#include "vyksdk/foundation/VykIOStream.h"
#include "vyksdk/scene/geometry/VykLayerContainer.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykSwapStream.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

// Indexed by type minus 1, so type 1 gives "LayerElementNormal" and type 13
// "LayerElementVisibility". Moving an entry changes the name of its type.
const char* const VykLayerElementTypeNames[kVykLayerElementKindCount] = {
    "LayerElementNormal", "LayerElementBinormal", "LayerElementTangent", "LayerElementMaterial",
    "LayerElementPolygonGroup", "LayerElementUV", "LayerElementColor", "LayerElementSmoothing",
    "LayerElementVertexCrease", "LayerElementEdgeCrease", "LayerElementHole", "LayerElementUserData",
    "LayerElementVisibility",
};

// The emissive entry's underscore is what files hold.
const char* const VykLayerElementTextureNames[kVykTextureChannelCount] = {
    "LayerElementTexture", "LayerElementDiffuseFactorTextures", "LayerElementEmissive_Textures",
    "LayerElementEmissiveFactorTextures", "LayerElementAmbientTextures", "LayerElementAmbientFactorTextures",
    "LayerElementSpecularTextures", "LayerElementSpecularFactorTextures", "LayerElementShininessTextures",
    "LayerElementNormalMapTextures", "LayerElementBumpTextures", "LayerElementTransparentTextures",
    "LayerElementTransparencyFactorTextures", "LayerElementReflectionTextures",
    "LayerElementReflectionFactorTextures", "LayerElementDisplacementTextures",
    "LayerElementVectorDisplacementTextures",
};

// Runs in the same channel order as the texture names above. Both tables are read with the same
// slot number, so a channel added to one needs its entry at the same place in the other.
const char* const VykLayerElementUVNames[kVykTextureChannelCount] = {
    "LayerElementUV", "LayerElementDiffuseFactorUV", "LayerElementEmissiveUV", "LayerElementEmissiveFactorUV",
    "LayerElementAmbientUV", "LayerElementAmbientFactorUV", "LayerElementSpecularUV",
    "LayerElementSpecularFactorUV", "LayerElementShininessUV", "LayerElementNormalMapUV", "LayerElementBumpUV",
    "LayerElementTransparentUV", "LayerElementTransparencyFactorUV", "LayerElementReflectionUV",
    "LayerElementReflectionFactorUV", "LayerElementDisplacementUV", "LayerElementVectorDisplacementUV",
};

namespace vyk_layer_element_detail {

constexpr const char* kNoDirectArray = "VykLayerElementArrayTemplate - mDirectArray is NULL";

// Has to pass on the reference itself: the element's base constructor stores the address of the
// type it is given, and a copy made here would leave that pointer dangling.
inline const VykDataType& Standard(VykStandardDataType which)
{
    return VykGetStandardDataType(which);
}

// Counts a missing array, or one that reports a negative count, as empty, so that a size computed
// from the counts can't go below zero.
int CountOrZero(VykLayerElementArray* array)
{
    if (!array)
        return 0;
    const int count = array->GetCount();
    return count > 0 ? count : 0;
}

} // namespace vyk_layer_element_detail

// The mode is the position in the list, so 2 gives "ByPolygonVertex". Null for any other number is
// what SetModesFromStream relies on to refuse a bad mode, so the bound must follow the list when
// it grows.
const char* VykMappingModeName(int mode)
{
    static const char* const names[] = {"NoMappingInformation", "ByVertice", "ByPolygonVertex",
                                        "ByPolygon",            "ByEdge",    "AllSame"};
    return mode >= 0 && mode < 6 ? names[mode] : nullptr;
}

const char* VykReferenceModeName(int mode)
{
    static const char* const names[] = {"Direct", "Index", "IndexToDirect"};
    return mode >= 0 && mode < 3 ? names[mode] : nullptr;
}

// Types start at 1; 0, negative numbers and those past the last kind give null. The texture
// channels have their own lookups.
const char* VykLayerElementTypeName(int type)
{
    return type >= 1 && type <= kVykLayerElementKindCount ? VykLayerElementTypeNames[type - 1] : nullptr;
}

const char* VykLayerElementTextureName(int channel)
{
    // Channels are numbered on from the element types, so the first channel becomes slot 0. A
    // channel below the first gives a negative slot, which the range check turns into null.
    const int slot = channel - kVykTextureChannelFirst;
    return slot >= 0 && slot < kVykTextureChannelCount ? VykLayerElementTextureNames[slot] : nullptr;
}

const char* VykLayerElementUVName(int channel)
{
    const int slot = channel - kVykTextureChannelFirst;
    return slot >= 0 && slot < kVykTextureChannelCount ? VykLayerElementUVNames[slot] : nullptr;
}

// An unknown channel gives the undefined data type instead of a null, so the caller always has a
// reference it can use.
const VykDataType& VykTextureChannelDataType(int channel)
{
    const int slot = channel - kVykTextureChannelFirst;
    if (slot < 0 || slot >= kVykTextureChannelCount)
        return VykGetUndefinedDataType();
    return *VykGetTextureChannelDataType(slot);
}

// ---- base -------------------------------------------------------------------

VykLayerElement::VykLayerElement(const VykDataType& dataType)
    : mDataType(&dataType)
{
}

VykLayerElement::~VykLayerElement() = default;

// Keeps the registry and mOwner in step: the element leaves the old container before the pointer
// changes and enters the new one after. Setting the same owner again takes it out and appends it,
// which moves it to the end of the registry. The second argument is ignored.
void VykLayerElement::SetOwner(VykLayerContainer* owner, int)
{
    if (mOwner)
        mOwner->UnregisterElement(this);
    mOwner = owner;
    if (mOwner)
        mOwner->RegisterElement(this);
}

// Gives up one reference, and deletes the element only when no references and no holders remain.
// With holders left, the deletion is put off until the last Unhold.
void VykLayerElement::Destroy()
{
    // The owner is dropped too, so a still-held element never points at a
    // container that may go away before it.
    SetOwner(nullptr, 0);
    --mReferenceCount;
    if (mReferenceCount > 0)
        return;
    // The count can already be 0 on entry, for example after DropReferences, and the decrement
    // then makes it -1. Unhold tests for exactly 0, so without this reset the element would never
    // be deleted.
    mReferenceCount = 0;
    if (mHolderCount > 0) {
        mDestroyPending = true;
        return;
    }
    delete this;
}

// Stops at 0 when asked to drop more than there are: 5 dropped from 3 leaves 0. It never deletes;
// that is left to Destroy and Unhold.
void VykLayerElement::DropReferences(int references)
{
    mReferenceCount = references < mReferenceCount ? mReferenceCount - references : 0;
}

// Lets go of holds and references together, then finishes a deletion that Destroy had put off.
// Without an earlier Destroy the element stays alive even when both counts reach 0. The caller
// must not touch the element afterwards, since it may be gone.
void VykLayerElement::Unhold(int holds, int references)
{
    mHolderCount = holds < mHolderCount ? mHolderCount - holds : 0;
    DropReferences(references);
    if (mDestroyPending && mHolderCount == 0 && mReferenceCount == 0)
        delete this;
}

// The base has no data of its own to stream, so doing nothing counts as success.
bool VykLayerElement::WriteToStream(VykIOStream*)
{
    return true;
}

bool VykLayerElement::ReadFromStream(VykIOStream*)
{
    return true;
}

void VykLayerElement::CopyModesFrom(const VykLayerElement& other)
{
    mMappingMode = other.mMappingMode;
    mReferenceMode = other.mReferenceMode;
}

// Checks both numbers before storing either, so a bad pair from a stream leaves the element's
// modes as they were.
bool VykLayerElement::SetModesFromStream(int32_t mapping, int32_t reference)
{
    if (!VykMappingModeName(mapping) || !VykReferenceModeName(reference))
        return false;
    mMappingMode = mapping;
    mReferenceMode = reference;
    return true;
}

// ---- elements with two arrays ---------------------------------------------------

VykLayerElementArraysBase::~VykLayerElementArraysBase() = default;

// Turns a missing direct array into an exception, so callers that need the array don't have to
// test for null. Code that can do without it, such as Clear and GetMemorySize, reads mDirectArray
// directly.
VykLayerElementArray& VykLayerElementArraysBase::GetDirectArrayBase() const
{
    if (!mDirectArray)
        throw std::runtime_error(vyk_layer_element_detail::kNoDirectArray);
    return *mDirectArray;
}

// True when at least one array was cleared successfully; false when both are missing or both fail.
bool VykLayerElementArraysBase::Clear()
{
    bool cleared = false;
    if (mDirectArray) {
        mDirectArray->Clear();
        cleared = mDirectArray->GetStatus() == eVykArraySuccess;
    }
    if (mIndexArray) {
        mIndexArray->Clear();
        cleared = mIndexArray->GetStatus() == eVykArraySuccess || cleared;
    }
    return cleared;
}

int VykLayerElementArraysBase::GetMemorySize() const
{
    const int64_t direct = vyk_layer_element_detail::CountOrZero(mDirectArray);
    const int64_t index = vyk_layer_element_detail::CountOrZero(mIndexArray);
    const int64_t valueSize = mDirectArray ? static_cast<int64_t>(VykGetValueSize(mDirectArray->GetDataType())) : 0;
    // Worked out in 64 bits and capped, because the product can pass the int range. With 100
    // values of 16 bytes and 300 indexes it gives 1600 + 1200 = 2800.
    const int64_t size = valueSize * direct + 4 * index;
    return size > INT32_MAX ? INT32_MAX : static_cast<int>(size);
}

// Copies only the arrays that the other's reference mode uses. From a Direct source this element's
// index array keeps its old entries, and from an Index source its direct array does. The modes
// come last, so an exception over a missing direct array leaves them unchanged. The owner and the
// name are not copied.
void VykLayerElementArraysBase::AssignFrom(const VykLayerElementArraysBase& other)
{
    if (&other == this)
        return;
    if (other.mReferenceMode == eVykDirect || other.mReferenceMode == eVykIndexToDirect) {
        const VykLayerElementArray& source = other.GetDirectArrayBase();
        GetDirectArrayBase().AssignFrom(source);
    }
    if ((other.mReferenceMode == eVykIndex || other.mReferenceMode == eVykIndexToDirect) && mIndexArray
        && other.mIndexArray)
        *mIndexArray = *other.mIndexArray;
    CopyModesFrom(other);
}

bool VykLayerElementArraysBase::WriteToStream(VykIOStream* stream)
{
    if (!stream || !mIndexArray)
        return false;
    // The order is the stream's format: direct array, index array, mapping mode, reference mode,
    // name. ReadFromStream reads in this same order, so the two must change together.
    return VykSwapWriteArray(stream, GetDirectArrayBase()) && VykSwapWriteArray(stream, *mIndexArray)
           && VykSwapWriteInt32(stream, mMappingMode) && VykSwapWriteInt32(stream, mReferenceMode)
           && VykSwapWriteText(stream, mName);
}

bool VykLayerElementArraysBase::ReadFromStream(VykIOStream* stream)
{
    if (!stream || !mIndexArray)
        return false;
    int32_t mapping = 0;
    int32_t reference = 0;
    VykString name;
    // The arrays are read straight into the element, while modes and name go through locals. A
    // failure further on therefore leaves the old modes and name, but the arrays may already hold
    // new data.
    if (!VykSwapReadArray(stream, GetDirectArrayBase()) || !VykSwapReadArray(stream, *mIndexArray)
        || !VykSwapReadInt32(stream, mapping) || !VykSwapReadInt32(stream, reference)
        || !VykSwapReadText(stream, name, INT32_MAX) || !SetModesFromStream(mapping, reference))
        return false;
    // An empty name in the stream leaves the current name in place.
    if (name.GetLen() > 0)
        mName = name;
    return true;
}

// Finds the polygon sizes in the owning mesh and hands the work to the overload below. Returns 1
// when done or nothing needs doing, 0 when something required is missing, and -1 when the modes
// can't be remapped.
int VykLayerElementArraysBase::RemapIndexTo(VykMappingMode newMapping, VykLayerElementArrayTemplate<int>* indexArray)
{
    const bool ownedByMesh = mOwner && mOwner->GetClassId().Is(VykMesh::ClassId);
    if (mReferenceMode == eVykDirect)
        return -1;
    if (newMapping == mMappingMode)
        return 1;
    if (!indexArray)
        return 0;
    if (mMappingMode == eVykByPolygon && !ownedByMesh)
        return 0;
    // Only ByPolygon needs sizes. For other mappings the overload returns before it looks at them,
    // so null and 0 will do.
    if (mMappingMode != eVykByPolygon)
        return RemapIndexTo(newMapping, indexArray, nullptr, 0);
    // The cast holds because a ByPolygon element not owned by a mesh has already returned.
    const VykMesh* mesh = static_cast<const VykMesh*>(mOwner);
    const int polygonCount = mesh->GetPolygonCount();
    VykArray<int> sizes;
    sizes.Resize(polygonCount);
    for (int i = 0; i < polygonCount; ++i)
        sizes[i] = mesh->GetPolygonSize(i);
    return RemapIndexTo(newMapping, indexArray, sizes.GetArray(), polygonCount);
}

// Spreads one index per polygon over the polygon's corners. It rewrites the caller's array in
// place but changes the mapping mode of this element, so the array passed should be the one that
// goes with it.
int VykLayerElementArraysBase::RemapIndexTo(VykMappingMode newMapping, VykLayerElementArrayTemplate<int>* indexArray,
                                            const int* polygonSizes, int polygonCount)
{
    if (mReferenceMode == eVykDirect)
        return -1;
    if (newMapping == mMappingMode)
        return 1;
    if (!indexArray)
        return 0;
    if (mMappingMode < 0 || mMappingMode > eVykAllSame)
        return 1;
    if (mMappingMode != eVykByPolygon)
        return -1;
    if (newMapping < 0 || newMapping > eVykAllSame)
        return 1;
    if (newMapping != eVykByPolygonVertex)
        return -1;
    if (polygonCount < 0 || (polygonCount > 0 && !polygonSizes))
        return 0;

    const int count = indexArray->GetCount();
    if (count < 0)
        return 0;
    // Entries without a polygon, and polygons without an entry, are left out, and a negative size
    // counts as 0. The fill loop below follows the same limits, so it writes exactly this many
    // entries.
    int64_t total = 0;
    for (int i = 0; i < count && i < polygonCount; ++i)
        total += polygonSizes[i] > 0 ? polygonSizes[i] : 0;
    // Tested before the array is cleared, so a total too large for Resize leaves the caller's
    // indexes intact.
    if (total > INT32_MAX)
        return 0;
    // The array is both source and target, so the old entries must be saved before Clear. Entries
    // 5, 7 with polygon sizes 3, 4 become 5, 5, 5, 7, 7, 7, 7.
    VykArray<int> entries;
    for (int i = 0; i < count; ++i)
        entries.Add(indexArray->GetAt(i));
    indexArray->Clear();
    indexArray->Resize(static_cast<int>(total));
    int* out = indexArray->GetLocked(eVykArrayAccessReadWrite);
    int position = 0;
    for (int i = 0; out && i < count && i < polygonCount; ++i) {
        for (int corner = 0; corner < polygonSizes[i]; ++corner)
            out[position++] = entries[i];
    }
    if (out)
        indexArray->Release(&out);
    mMappingMode = eVykByPolygonVertex;
    return 1;
}

// ---- the kinds ----------------------------------------------------------------------

VykLayerElementNormal* VykLayerElementNormal::Create(VykLayerContainer* owner, const char* name)
{
    // The normal's constructor takes the data type as an argument because binormals and tangents
    // derive from it and pass their own.
    auto* element = new VykLayerElementNormal(vyk_layer_element_detail::Standard(VykStandardDataType::LayerElementNormal));
    return Finish(element, owner, name);
}

VykLayerElementBinormal::VykLayerElementBinormal()
    : VykLayerElementNormal(vyk_layer_element_detail::Standard(VykStandardDataType::LayerElementBinormal))
{
}

VykLayerElementBinormal* VykLayerElementBinormal::Create(VykLayerContainer* owner, const char* name)
{
    return Finish(new VykLayerElementBinormal(), owner, name);
}

VykLayerElementTangent::VykLayerElementTangent()
    : VykLayerElementNormal(vyk_layer_element_detail::Standard(VykStandardDataType::LayerElementTangent))
{
}

VykLayerElementTangent* VykLayerElementTangent::Create(VykLayerContainer* owner, const char* name)
{
    return Finish(new VykLayerElementTangent(), owner, name);
}

VykLayerElementPolygonGroup::VykLayerElementPolygonGroup()
    : VykLayerElementTemplate(vyk_layer_element_detail::Standard(VykStandardDataType::LayerElementPolygonGroup))
{
}

VykLayerElementPolygonGroup* VykLayerElementPolygonGroup::Create(VykLayerContainer* owner, const char* name)
{
    return Finish(new VykLayerElementPolygonGroup(), owner, name);
}

VykLayerElementUV::VykLayerElementUV()
    : VykLayerElementTemplate(vyk_layer_element_detail::Standard(VykStandardDataType::LayerElementUV))
{
}

VykLayerElementUV* VykLayerElementUV::Create(VykLayerContainer* owner, const char* name)
{
    return Finish(new VykLayerElementUV(), owner, name);
}

VykLayerElementVertexColor::VykLayerElementVertexColor()
    : VykLayerElementTemplate(vyk_layer_element_detail::Standard(VykStandardDataType::LayerElementVertexColor))
{
}

VykLayerElementVertexColor* VykLayerElementVertexColor::Create(VykLayerContainer* owner, const char* name)
{
    return Finish(new VykLayerElementVertexColor(), owner, name);
}

VykLayerElementSmoothing::VykLayerElementSmoothing()
    : VykLayerElementTemplate(vyk_layer_element_detail::Standard(VykStandardDataType::LayerElementSmoothing))
{
}

VykLayerElementSmoothing* VykLayerElementSmoothing::Create(VykLayerContainer* owner, const char* name)
{
    return Finish(new VykLayerElementSmoothing(), owner, name);
}

// Vertex and edge creases have separate type names, but this one class and one data type.
VykLayerElementCrease::VykLayerElementCrease()
    : VykLayerElementTemplate(vyk_layer_element_detail::Standard(VykStandardDataType::LayerElementCrease))
{
}

VykLayerElementCrease* VykLayerElementCrease::Create(VykLayerContainer* owner, const char* name)
{
    return Finish(new VykLayerElementCrease(), owner, name);
}

VykLayerElementHole::VykLayerElementHole()
    : VykLayerElementTemplate(vyk_layer_element_detail::Standard(VykStandardDataType::LayerElementHole))
{
}

VykLayerElementHole* VykLayerElementHole::Create(VykLayerContainer* owner, const char* name)
{
    return Finish(new VykLayerElementHole(), owner, name);
}

VykLayerElementVisibility::VykLayerElementVisibility()
    : VykLayerElementTemplate(vyk_layer_element_detail::Standard(VykStandardDataType::LayerElementVisibility))
{
}

VykLayerElementVisibility* VykLayerElementVisibility::Create(VykLayerContainer* owner, const char* name)
{
    return Finish(new VykLayerElementVisibility(), owner, name);
}

VykLayerElementTexture::VykLayerElementTexture()
    : VykLayerElementTemplate(vyk_layer_element_detail::Standard(VykStandardDataType::LayerElementTexture))
{
    // Texture elements start with both arrays in use, so many indexes can share one texture entry,
    // and AssignFrom copies both.
    mReferenceMode = eVykIndexToDirect;
}

VykLayerElementTexture* VykLayerElementTexture::Create(VykLayerContainer* owner, const char* name)
{
    return Finish(new VykLayerElementTexture(), owner, name);
}

VykLayerElementTexture& VykLayerElementTexture::operator=(const VykLayerElementTexture& other)
{
    AssignFrom(other);
    return *this;
}

int VykLayerElementTexture::GetMemorySize() const
{
    const int size = VykLayerElementArraysBase::GetMemorySize();
    // Compares before adding, since adding 12 to a size already capped at INT32_MAX would
    // overflow.
    return size > INT32_MAX - 12 ? INT32_MAX : size + 12;
}
