/*
 * Keeps one layer's elements in three slot tables: one by element type, one for UV sets and one
 * for textures, the last two by channel. Slots are filled through Put, which keeps the elements'
 * holds in step, while SetTextures adds one reference per texture slot and notes it in a bit mask.
 * SetUVs stores the first channel's UV set in the plain UV slot as well, and copying and reading
 * restore that link. Clear empties the tables and destroys elements that no other layer holds. The
 * stream form is a fixed sequence of records, so writing and reading must walk the slots in the
 * same order.
 */
#include "vyksdk/scene/geometry/VykLayer.h"

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykIOStream.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"
#include "vyksdk/scene/geometry/VykLayerElementUserData.h"
#include "vyksdk/scene/geometry/VykSwapStream.h"

#include <functional>
#include <new>

namespace vyk_layer_detail {

constexpr int kPlainUVSlot = 5; // type 6

bool IsElementType(int type)
{
    return type >= 1 && type <= VykLayer::kElementTypeCount;
}

bool IsChannel(int channel)
{
    return channel >= VykLayer::kFirstTextureChannel && channel <= VykLayer::kLastTextureChannel;
}

// A record is the slot's number, one presence byte and, when that byte is 1, the element's own
// data. Empty slots are written too, which lets the reader expect a known number at each step.
bool WriteRecord(VykIOStream* stream, int32_t number, const VykLayerElement* element)
{
    const uint8_t present = element ? 1 : 0;
    if (!VykSwapWriteInt32(stream, number) || !VykSwapWrite(stream, &present, sizeof(present)))
        return false;
    return !element || const_cast<VykLayerElement*>(element)->WriteToStream(stream);
}

// Reads one record head; false on a short read. `matches` tells whether the
// record carries an element for the expected number.
bool ReadRecordHead(VykIOStream* stream, int32_t expected, bool& matches)
{
    int32_t number = 0;
    uint8_t present = 0;
    if (!VykSwapReadInt32(stream, number) || !VykSwapRead(stream, &present, sizeof(present)))
        return false;
    matches = number == expected && present == 1;
    return true;
}

} // namespace vyk_layer_detail

VykLayer::VykLayer(VykLayerContainer* owner)
    : mOwner(owner)
{
}

// Takes back the holds and texture references of this layer slot by slot. Unlike Clear, it calls
// neither Clear nor Destroy on the elements itself.
VykLayer::~VykLayer()
{
    // Most slots are empty: only those holding an element are let go.
    for (VykLayerElement*& slot : mElements)
        if (slot)
            Put(slot, nullptr);
    for (int i = 0; i < kTextureChannelCount; ++i) {
        if (mUVs[i])
            Put(mUVs[i], nullptr);
        if (mTextures[i])
            Put(mTextures[i], nullptr);
    }
}

VykLayer* VykLayer::New(VykLayerContainer* owner)
{
    // Memory and construction are separate steps here, so a layer made by New must end in Delete,
    // which runs the destructor and then returns the block to VykFree. A plain delete would not
    // match the allocation.
    void* block = VykMalloc(sizeof(VykLayer));
    return new (block) VykLayer(owner);
}

void VykLayer::Delete(VykLayer* layer)
{
    if (!layer)
        return;
    layer->~VykLayer();
    VykFree(layer);
}

// Tells whether a slot lies in the texture table, the only one with reference bits. The slot may
// belong to another table, and std::less orders such unrelated pointers reliably where the
// built-in < does not promise to.
int VykLayer::TextureIndexOf(const VykLayerElement* const* slot) const
{
    const VykLayerElement* const* first = mTextures;
    const std::less<const VykLayerElement* const*> before;
    if (before(slot, first) || !before(slot, first + kTextureChannelCount))
        return -1;
    return static_cast<int>(slot - first);
}

// Replaces the content of one slot and moves the hold from the old element to the new. Storing the
// same element again changes nothing, so its hold and any reference bit stay as they are.
void VykLayer::Put(VykLayerElement*& slot, VykLayerElement* element)
{
    VykLayerElement* previous = slot;
    if (previous == element)
        return;
    int references = 0;
    const int texture = TextureIndexOf(&slot);
    // The reference noted for this slot belongs to the element that is leaving. The bit is cleared
    // so that SetTextures can take a fresh reference for the next one.
    if (texture >= 0 && (mTextureReferences & (1u << texture)) != 0) {
        mTextureReferences &= ~(1u << texture);
        references = 1;
    }
    // The slot is changed and the new element held before the old one is let go, so the slot no
    // longer points at the old element when its hold ends.
    slot = element;
    if (element)
        element->Hold();
    if (previous)
        previous->Unhold(1, references);
}

VykLayerElementUV* VykLayer::GetUVs(int channel)
{
    if (!vyk_layer_detail::IsChannel(channel))
        return nullptr;
    return static_cast<VykLayerElementUV*>(mUVs[channel - kFirstTextureChannel]);
}

const VykLayerElementUV* VykLayer::GetUVs(int channel) const
{
    return const_cast<VykLayer*>(this)->GetUVs(channel);
}

// The first channel fills two slots, and its element is held once for each. Passing null for that
// channel empties both.
void VykLayer::SetUVs(VykLayerElementUV* element, int channel)
{
    if (!vyk_layer_detail::IsChannel(channel))
        return;
    Put(mUVs[channel - kFirstTextureChannel], element);
    if (channel == kFirstTextureChannel)
        Put(mElements[vyk_layer_detail::kPlainUVSlot], element);
}

VykLayerElementTexture* VykLayer::GetTextures(int channel)
{
    if (!vyk_layer_detail::IsChannel(channel))
        return nullptr;
    return static_cast<VykLayerElementTexture*>(mTextures[channel - kFirstTextureChannel]);
}

const VykLayerElementTexture* VykLayer::GetTextures(int channel) const
{
    return const_cast<VykLayer*>(this)->GetTextures(channel);
}

void VykLayer::SetTextures(int channel, VykLayerElementTexture* element)
{
    // A channel outside 14..30 has no slot: storing it would write past the
    // slot table, so it is refused like the other setters refuse it.
    if (!vyk_layer_detail::IsChannel(channel))
        return;
    const int index = channel - kFirstTextureChannel;
    // Put runs first because it clears the bit of a replaced element. The test below then sees
    // whether this element already has its reference: for index 2 the bit is 4, and it is still
    // set only when the same element was stored again.
    Put(mTextures[index], element);
    if (!element)
        return;
    // One reference per slot: storing the element again takes no second one.
    const uint32_t bit = 1u << index;
    if ((mTextureReferences & bit) == 0) {
        element->AddReference();
        mTextureReferences |= bit;
    }
    element->SetDataType(VykTextureChannelDataType(channel));
}

// Types 1 to 13 ignore isUV, so type 6 leads to the plain UV slot either way. For a channel, isUV
// picks between two tables: 14 gives the first UV slot or the first texture slot. Other numbers
// give null.
VykLayerElement** VykLayer::FindSlot(int type, bool isUV)
{
    if (vyk_layer_detail::IsElementType(type))
        return &mElements[type - 1];
    if (!vyk_layer_detail::IsChannel(type))
        return nullptr;
    const int index = type - kFirstTextureChannel;
    return isUV ? &mUVs[index] : &mTextures[index];
}

VykLayerElement* VykLayer::GetLayerElementOfType(int type, bool isUV)
{
    VykLayerElement** slot = FindSlot(type, isUV);
    return slot ? *slot : nullptr;
}

const VykLayerElement* VykLayer::GetLayerElementOfType(int type, bool isUV) const
{
    return const_cast<VykLayer*>(this)->GetLayerElementOfType(type, isUV);
}

// Touches just the one slot. The mirroring done by SetUVs and the reference and data type set by
// SetTextures do not happen here.
void VykLayer::SetLayerElementOfType(VykLayerElement* element, int type, bool isUV)
{
    VykLayerElement** slot = FindSlot(type, isUV);
    if (slot)
        Put(*slot, element);
}

// Makes a new element and puts it in its slot, replacing what was there. Type 12 is the exception:
// it returns the current user data, which may be null, and ignores the name.
VykLayerElement* VykLayer::CreateElement(int type, bool isUV, const char* name)
{
    VykLayerElement* element = nullptr;
    switch (type) {
    case 1: element = VykLayerElementNormal::Create(mOwner, name); break;
    case 2: element = VykLayerElementBinormal::Create(mOwner, name); break;
    case 3: element = VykLayerElementTangent::Create(mOwner, name); break;
    case 4: element = VykLayerElementMaterial::Create(mOwner, name); break;
    case 5: element = VykLayerElementPolygonGroup::Create(mOwner, name); break;
    case 6: {
        // Goes through SetUVs so that the plain slot and the first channel share one element.
        VykLayerElementUV* uv = VykLayerElementUV::Create(mOwner, name);
        SetUVs(uv, kFirstTextureChannel);
        return uv;
    }
    case 7: element = VykLayerElementVertexColor::Create(mOwner, name); break;
    case 8: element = VykLayerElementSmoothing::Create(mOwner, name); break;
    case 9:
    case 10: element = VykLayerElementCrease::Create(mOwner, name); break;
    case 11: element = VykLayerElementHole::Create(mOwner, name); break;
    case 12: return mElements[11]; // user data needs its data types: never made here
    case 13: element = VykLayerElementVisibility::Create(mOwner, name); break;
    default: break;
    }
    // Reached with an element only for types handled by the switch, so type - 1 is a valid index.
    if (element) {
        Put(mElements[type - 1], element);
        return element;
    }
    if (!vyk_layer_detail::IsChannel(type))
        return nullptr;
    if (isUV) {
        VykLayerElementUV* uv = VykLayerElementUV::Create(mOwner, name);
        SetUVs(uv, type);
        return uv;
    }
    element = VykLayerElementTexture::Create(mOwner, name);
    // A texture made here is held by its slot but gets no reference; only SetTextures adds one.
    Put(mTextures[type - kFirstTextureChannel], element);
    return element;
}

VykLayerElement* VykLayer::CreateLayerElementOfType(int type, bool isUV)
{
    return CreateElement(type, isUV, "");
}

int VykLayer::GetUVSetCount() const
{
    int count = 0;
    for (const VykLayerElement* uv : mUVs)
        count += uv ? 1 : 0;
    return count;
}

VykArray<int32_t> VykLayer::GetUVSetChannels() const
{
    VykArray<int32_t> channels;
    for (int i = 0; i < kTextureChannelCount; ++i) {
        // Index and channel differ by the first channel number: a set at index 2 is reported as
        // channel 16, in the same order as GetUVSets.
        if (mUVs[i])
            channels.Add(kFirstTextureChannel + i);
    }
    return channels;
}

VykArray<VykLayerElementUV*> VykLayer::GetUVSets() const
{
    VykArray<VykLayerElementUV*> sets;
    for (VykLayerElement* uv : mUVs) {
        if (uv)
            sets.Add(static_cast<VykLayerElementUV*>(uv));
    }
    return sets;
}

void VykLayer::Clear()
{
    // An element may sit in several slots of this layer and in other layers.
    // Each is counted once with the slots and references this layer holds;
    // the plain UV slot holds channel 14's UV element or one the container
    // still owns, so it is only emptied, never a reason to destroy.
    struct Held {
        VykLayerElement* element;
        int slots;
        int references;
    };
    Held held[kSlotCount] = {};
    int heldCount = 0;
    // Empties a slot and adds it to the tally of its element without touching the element.
    // Settling only after all slots are counted keeps an element from being destroyed while
    // another slot of this layer still points at it.
    auto take = [&](VykLayerElement*& slot, bool referenced) {
        VykLayerElement* element = slot;
        slot = nullptr;
        if (!element)
            return;
        int i = 0;
        while (i < heldCount && held[i].element != element)
            ++i;
        if (i == heldCount)
            held[heldCount++] = {element, 0, 0};
        ++held[i].slots;
        held[i].references += referenced ? 1 : 0;
    };
    Put(mElements[vyk_layer_detail::kPlainUVSlot], nullptr);
    for (int i = 0; i < kElementTypeCount; ++i)
        take(mElements[i], false);
    for (int i = 0; i < kTextureChannelCount; ++i) {
        take(mUVs[i], false);
        take(mTextures[i], (mTextureReferences & (1u << i)) != 0);
    }
    // Reset only now, since the loop above reads the bits to count references.
    mTextureReferences = 0;
    for (int i = 0; i < heldCount; ++i) {
        VykLayerElement* element = held[i].element;
        // Takes back all of this layer's holds at once, because the slots were emptied without
        // Put.
        element->mHolderCount -= held[i].slots;
        if (element->mHolderCount > 0) {
            // Another layer still holds it: it keeps the element and its data.
            element->DropReferences(held[i].references);
            continue;
        }
        // The last holder ends its use as Destroy does, once per reference
        // its slots took and at least once.
        const int releases = held[i].references > 1 ? held[i].references : 1;
        // A texture in two channels with a reference for each has releases = 2. If its count is 2,
        // its data is cleared, one reference is dropped here and Destroy ends the last. A count of
        // 3 leaves the data untouched.
        if (element->GetReferenceCount() <= releases)
            element->Clear();
        element->DropReferences(releases - 1);
        element->Destroy();
    }
}

// Builds new elements owned by this layer's container, slot by slot. An element that sits in two
// copied slots of the source therefore becomes two separate elements here.
void VykLayer::CopyFrom(const VykLayer& other)
{
    if (&other == this)
        return;
    Clear();
    for (int type = 1; type <= kElementTypeCount; ++type) {
        const int index = type - 1;
        const VykLayerElement* source = other.mElements[index];
        // The plain UV slot is skipped and linked to the first channel's copy at the end. Copying
        // it here would make a second element in place of the shared one.
        if (!source || index == vyk_layer_detail::kPlainUVSlot)
            continue;
        const char* name = source->GetName();
        if (type == 12) {
            // Cloned because CreateElement never makes user data. The name is set in a separate
            // step, as Clone is not given one.
            auto* userData = VykLayerElementUserData::Clone(mOwner, *static_cast<const VykLayerElementUserData*>(source));
            userData->SetName(name);
            Put(mElements[index], userData);
            continue;
        }
        // The fresh element has the class belonging to the type, which is what makes the casts
        // below valid. Types 9 and 10 share one class.
        VykLayerElement* target = CreateElement(type, false, name);
        switch (type) {
        case 1: *static_cast<VykLayerElementNormal*>(target) = *static_cast<const VykLayerElementNormal*>(source); break;
        case 2: *static_cast<VykLayerElementBinormal*>(target) = *static_cast<const VykLayerElementBinormal*>(source); break;
        case 3: *static_cast<VykLayerElementTangent*>(target) = *static_cast<const VykLayerElementTangent*>(source); break;
        case 4: *static_cast<VykLayerElementMaterial*>(target) = *static_cast<const VykLayerElementMaterial*>(source); break;
        case 5: *static_cast<VykLayerElementPolygonGroup*>(target) = *static_cast<const VykLayerElementPolygonGroup*>(source); break;
        case 7: *static_cast<VykLayerElementVertexColor*>(target) = *static_cast<const VykLayerElementVertexColor*>(source); break;
        case 8: *static_cast<VykLayerElementSmoothing*>(target) = *static_cast<const VykLayerElementSmoothing*>(source); break;
        case 9:
        case 10: *static_cast<VykLayerElementCrease*>(target) = *static_cast<const VykLayerElementCrease*>(source); break;
        case 11: *static_cast<VykLayerElementHole*>(target) = *static_cast<const VykLayerElementHole*>(source); break;
        case 13: *static_cast<VykLayerElementVisibility*>(target) = *static_cast<const VykLayerElementVisibility*>(source); break;
        default: break;
        }
    }
    for (int i = 0; i < kTextureChannelCount; ++i) {
        if (const VykLayerElement* source = other.mTextures[i]) {
            // Stored straight into the slot: no reference is taken and the
            // data type stays that of a fresh texture element.
            const auto& texture = *static_cast<const VykLayerElementTexture*>(source);
            VykLayerElementTexture* copy = VykLayerElementTexture::Create(mOwner, texture.GetName());
            Put(mTextures[i], copy);
            *copy = texture;
            copy->SetBlendMode(texture.GetBlendMode());
            copy->SetAlpha(texture.GetAlpha());
        }
        if (const VykLayerElement* source = other.mUVs[i]) {
            const auto& uv = *static_cast<const VykLayerElementUV*>(source);
            VykLayerElementUV* copy = VykLayerElementUV::Create(mOwner, uv.GetName());
            Put(mUVs[i], copy);
            *copy = uv;
        }
    }
    if (mUVs[0])
        Put(mElements[vyk_layer_detail::kPlainUVSlot], mUVs[0]);
}

// Writes the types in ascending order, then a texture and a UV record for each channel. A first UV
// set shared with the plain slot is written twice, once as type 6 and once under its channel.
// Stops at the first failed write.
bool VykLayer::WriteToStream(VykIOStream* stream) const
{
    using vyk_layer_detail::WriteRecord;
    if (!stream)
        return false;
    for (int type = 1; type <= kElementTypeCount; ++type) {
        if (!WriteRecord(stream, type, mElements[type - 1]))
            return false;
    }
    for (int i = 0; i < kTextureChannelCount; ++i) {
        const int32_t channel = kFirstTextureChannel + i;
        if (!WriteRecord(stream, channel, mTextures[i]) || !WriteRecord(stream, channel, mUVs[i]))
            return false;
    }
    return true;
}

// Reads one record into the slot's present element, making one only when the slot is empty. A
// record marked empty leaves the slot as it was, so reading does not clear earlier content.
bool VykLayer::ReadElement(VykIOStream* stream, int32_t number, bool isUV)
{
    bool matches = false;
    if (!vyk_layer_detail::ReadRecordHead(stream, number, matches))
        return false;
    if (!matches)
        return true;
    VykLayerElement* element = GetLayerElementOfType(number, isUV);
    if (!element && number == 12) {
        // The user-data form carries its own data types, so an element can
        // be rebuilt from it; otherwise its bytes would be left unread and
        // every record after it lost.
        element = VykLayerElementUserData::Create(mOwner, 0, VykArray<VykDataType>(), VykArray<const char*>(), "");
        Put(mElements[11], element);
    }
    if (!element)
        element = CreateElement(number, isUV, "");
    // Links the plain slot and the first channel whichever of the two records comes with data.
    // When both do, the second finds the element of the first and reads into it.
    if (number == 6 || (isUV && number == kFirstTextureChannel))
        SetUVs(static_cast<VykLayerElementUV*>(element), kFirstTextureChannel);
    return element->ReadFromStream(stream);
}

// Must follow the order of WriteToStream exactly, with the texture before the UV set in each
// channel. A failure returns at once and leaves the elements read so far in place.
bool VykLayer::ReadFromStream(VykIOStream* stream)
{
    if (!stream)
        return false;
    for (int type = 1; type <= kElementTypeCount; ++type) {
        if (!ReadElement(stream, type, false))
            return false;
    }
    for (int channel = kFirstTextureChannel; channel <= kLastTextureChannel; ++channel) {
        if (!ReadElement(stream, channel, false) || !ReadElement(stream, channel, true))
            return false;
    }
    return true;
}

// Adds what each held element reports to the size of the layer object itself; empty slots add
// nothing beyond their place in it.
int32_t VykLayer::GetMemorySize() const
{
    int32_t size = static_cast<int32_t>(sizeof(VykLayer));
    for (const VykLayerElement* element : mElements)
        size += element ? element->GetMemorySize() : 0;
    for (int i = 0; i < kTextureChannelCount; ++i) {
        size += mUVs[i] ? mUVs[i]->GetMemorySize() : 0;
        size += mTextures[i] ? mTextures[i]->GetMemorySize() : 0;
    }
    return size;
}
