#include "vyksdk/kernel/VykPropertyValue.h"

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykSlabBlocks.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/kernel/VykBlob.h"
#include "vyksdk/kernel/VykConvertValue.h"
#include "vyksdk/kernel/VykDateTime.h"
#include "vyksdk/kernel/VykDistance.h"

#include <cstring>
#include <new>

namespace vyk_property_value_detail {

// Constructs the type's default value at storage (VykGetValueSize bytes).
void ConstructDefault(int type, void* storage)
{
    std::memset(storage, 0, VykGetValueSize(type));
    switch (type) {
    case eVykString:
        new (storage) VykString();
        break;
    case eVykTime:
        new (storage) VykTime();
        break;
    case eVykBlob:
        new (storage) VykBlob();
        break;
    case eVykDistance:
        new (storage) VykDistance();
        break;
    case eVykDateTime:
        new (storage) VykDateTime();
        break;
    default:
        break;
    }
}

void DestroyInPlace(int type, void* storage)
{
    switch (type) {
    case eVykString:
        static_cast<VykString*>(storage)->~VykString();
        break;
    case eVykBlob:
        static_cast<VykBlob*>(storage)->~VykBlob();
        break;
    case eVykDistance:
        static_cast<VykDistance*>(storage)->~VykDistance();
        break;
    default:
        break;
    }
}

bool LivesOnHeap(int type, size_t slotSize)
{
    return slotSize < VykGetValueSize(type);
}

// The bytes of the block a holder of type was made in.
size_t HolderBlockSize(int type)
{
    const bool behind = VykTypeHasValue(type) && LivesOnHeap(type, VykPropertyValue::kSlotSize);
    return sizeof(VykPropertyValue) + (behind ? VykGetValueSize(type) : 0);
}

// Holders are cut from the thread's slabs, one size class per holder size
// rounded up to 16 bytes (a value up to the slot, 16 or 10 bytes, 24 or 32
// bytes, a matrix): a scene's thousands of holders cost the heap one block
// per slab, and its teardown hands whole slabs back.
constexpr size_t kHolderClassBytes[] = {16, 32, 48, 144};
thread_local VykSlabBlocks tHolderBlocks[] = {
    {kHolderClassBytes[0], 256, 2}, {kHolderClassBytes[1], 128, 1}, {kHolderClassBytes[2], 128, 2},
    {kHolderClassBytes[3], 32, 1}};

// A block for a holder of size bytes, with its slab header.
void* TakeHolderBlock(size_t size)
{
    int sizeClass = 0;
    while (kHolderClassBytes[sizeClass] < size)
        ++sizeClass;
    return tHolderBlocks[sizeClass].Take();
}

} // namespace vyk_property_value_detail

void* VykNewValue(int type)
{
    const size_t size = VykGetValueSize(type);
    if (size == 0)
        return nullptr;
    void* value = VykMalloc(size);
    vyk_property_value_detail::ConstructDefault(type, value);
    return value;
}

bool VykConstructValue(int type, void* slot, size_t slotSize)
{
    if (!slot || !VykTypeHasValue(type))
        return false;
    if (!vyk_property_value_detail::LivesOnHeap(type, slotSize)) {
        vyk_property_value_detail::ConstructDefault(type, slot);
        return true;
    }
    if (slotSize < sizeof(void*))
        return false;
    void* value = VykNewValue(type);
    std::memcpy(slot, &value, sizeof(value));
    return true;
}

void VykDeleteValue(int type, void* value)
{
    if (!value || !VykTypeHasValue(type))
        return;
    vyk_property_value_detail::DestroyInPlace(type, value);
    VykFree(value);
}

void VykDestructValue(int type, void* slot, size_t slotSize)
{
    if (!slot || !VykTypeHasValue(type))
        return;
    if (!vyk_property_value_detail::LivesOnHeap(type, slotSize)) {
        vyk_property_value_detail::DestroyInPlace(type, slot);
        return;
    }
    if (slotSize < sizeof(void*))
        return;
    void* value = nullptr;
    std::memcpy(&value, slot, sizeof(value));
    VykDeleteValue(type, value);
    value = nullptr;
    std::memcpy(slot, &value, sizeof(value));
}

void* VykGetSlotValue(int type, void* slot, size_t slotSize)
{
    return const_cast<void*>(VykGetSlotValue(type, static_cast<const void*>(slot), slotSize));
}

const void* VykGetSlotValue(int type, const void* slot, size_t slotSize)
{
    // Only the codes with a value have a size.
    const size_t size = VykGetValueSize(type);
    if (!slot || size == 0)
        return nullptr;
    if (size <= slotSize)
        return slot;
    if (slotSize < sizeof(void*))
        return nullptr;
    const void* value = nullptr;
    std::memcpy(&value, slot, sizeof(value));
    return value;
}

VykPropertyValue::VykPropertyValue(const void* value, int type)
    : mType(type)
{
    if (!VykConstructValue(type, mSlot, kSlotSize))
        return;
    if (!value || type == eVykReference)
        return;
    try {
        VykConvertValue(GetValue(), type, value, type);
    } catch (...) {
        VykDestructValue(type, mSlot, kSlotSize);
        throw;
    }
}

VykPropertyValue* VykPropertyValue::Create(const void* value, int type)
{
    using namespace vyk_property_value_detail;
    // A value too large for the slot lives right behind its holder, in the
    // holder's block: one allocation for both.
    const size_t size = HolderBlockSize(type);
    static_assert(sizeof(VykPropertyValue) + 128 <= kHolderClassBytes[3]);
    const bool behind = size > sizeof(VykPropertyValue);
    void* block = TakeHolderBlock(size);
    if (value && (VykTypeCopiesAsBytes(type) || type == eVykBool)) {
        // What the conversion below makes of a value of the same type: its
        // bytes (a bool made 0 or 1), with the rest of the slot zero.
        VykPropertyValue* plain = new (block) VykPropertyValue(Unfilled(), type);
        void* storage = behind ? static_cast<void*>(plain + 1) : static_cast<void*>(plain->mSlot);
        VykCopyWholeValue(storage, type, value, type);
        if (behind)
            std::memcpy(plain->mSlot, &storage, sizeof(storage));
        return plain;
    }
    VykPropertyValue* holder = nullptr;
    try {
        if (!behind)
            return new (block) VykPropertyValue(value, type);
        holder = new (block) VykPropertyValue(nullptr, eVykUndefined);
        void* storage = holder + 1;
        ConstructDefault(type, storage);
        std::memcpy(holder->mSlot, &storage, sizeof(storage));
        holder->mType = type;
        if (value && type != eVykReference)
            VykConvertValue(storage, type, value, type);
        return holder;
    } catch (...) {
        if (holder)
            holder->Clear();
        VykSlabBlocks::Give(block);
        throw;
    }
}

void VykPropertyValue::Destroy(VykPropertyValue* holder)
{
    if (!holder)
        return;
    // A value copied as its bytes has nothing to destroy: the block goes as it is.
    if (!VykTypeCopiesAsBytes(holder->mType))
        holder->~VykPropertyValue();
    VykSlabBlocks::Give(holder);
}

VykPropertyValue* VykPropertyValue::Clone() const
{
    return Create(GetValue(), mType);
}

bool VykPropertyValue::Get(void* out, int outType) const
{
    const void* value = GetValue();
    if (!value || !out)
        return false;
    return VykConvertValue(out, outType, value, mType);
}

bool VykPropertyValue::Set(const void* value, int inType)
{
    // A value that replaces the held one as its bytes needs no conversion
    // (the conversion copies one held behind the slot so too).
    if (value && VykGetValueSize(mType) <= kSlotSize && VykCopyWholeValue(mSlot, mType, value, inType))
        return true;
    void* held = GetValue();
    if (!held || !value)
        return false;
    return VykConvertValue(held, mType, value, inType);
}

int VykPropertyValue::Release()
{
    const int count = --mRefCount;
    if (count <= 0)
        Destroy(this);
    return count;
}

void VykPropertyValue::Clear()
{
    // A value behind the holder is destroyed in place; its memory goes with
    // the holder's block.
    void* held = GetValue();
    if (held && held == static_cast<void*>(this + 1) && vyk_property_value_detail::LivesOnHeap(mType, kSlotSize))
        vyk_property_value_detail::DestroyInPlace(mType, held);
    else
        VykDestructValue(mType, mSlot, kSlotSize);
    std::memset(mSlot, 0, kSlotSize);
    mType = eVykUndefined;
}
