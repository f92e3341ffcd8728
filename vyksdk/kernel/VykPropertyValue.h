// The typeless value operations (construct, destroy by base type code) and
// VykPropertyValue, the reference-counted 16-byte holder in which a property
// page keeps one value.
#pragma once

#include "vyksdk/kernel/VykType.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// A new heap value of the type holding its default; null for codes without a value.
void* VykNewValue(int type);
// Constructs the type's default in a slot of slotSize bytes: in place when the
// value fits, else as a VykNewValue whose address the slot receives. False for
// codes without a value and for a slot too small to hold even a pointer.
bool VykConstructValue(int type, void* slot, size_t slotSize);
// Destroys a heap value made by VykNewValue and frees it; null is ignored.
void VykDeleteValue(int type, void* value);
// Undoes VykConstructValue on the same slot.
void VykDestructValue(int type, void* slot, size_t slotSize);
// The value a slot constructed with slotSize holds (in place or on the heap);
// null for codes without a value or a slot without a heap value.
void* VykGetSlotValue(int type, void* slot, size_t slotSize);
const void* VykGetSlotValue(int type, const void* slot, size_t slotSize);

class VykPropertyValue
{
public:
    static constexpr size_t kSlotSize = 8;

    // Reference count 0; the type's default value, then, unless value is null or
    // the type is eVykReference, a copy of *value (a value of the same type).
    VykPropertyValue(const void* value, int type);
    ~VykPropertyValue() { Clear(); }
    VykPropertyValue(const VykPropertyValue&) = delete;
    VykPropertyValue& operator=(const VykPropertyValue&) = delete;

    // A holder constructed as above, cut from the thread's slabs (a heap
    // block of its own while allocation hooks are installed).
    static VykPropertyValue* Create(const void* value, int type);
    // Clears and frees a holder made by Create; null is ignored.
    static void Destroy(VykPropertyValue* holder);
    // A new holder of the same type with a copy of the value (count 0).
    VykPropertyValue* Clone() const;

    // Converts the held value into out, a constructed value of outType; false
    // when there is no value or the conversion is not supported.
    bool Get(void* out, int outType) const;
    // Converts value, of inType, into the held value; same failures.
    bool Set(const void* value, int inType);

    int GetType() const { return mType; }
    size_t GetSize() const { return VykGetValueSize(mType); }
    int GetComponentCount() const { return VykGetValueComponentCount(mType); }
    // The held value (in the slot or on the heap); null when there is none.
    // Inline, as VykGetSlotValue of the slot: every read and write asks.
    void* GetValue() { return const_cast<void*>(static_cast<const VykPropertyValue*>(this)->GetValue()); }
    const void* GetValue() const
    {
        // Only the codes with a value have a size.
        const size_t size = VykGetValueSize(mType);
        if (size == 0)
            return nullptr;
        if (size <= kSlotSize)
            return mSlot;
        const void* value = nullptr;
        std::memcpy(&value, mSlot, sizeof(value));
        return value;
    }

    int AddRef() { return ++mRefCount; }
    // Lowers the count; at 0 (or below) destroys the value and frees the holder.
    // Returns the new count.
    int Release();
    int GetRefCount() const { return mRefCount; }

    // Destroys the value; the holder then holds none.
    void Clear();

private:
    // An empty holder of type whose value the caller writes (Create).
    struct Unfilled
    {
    };
    VykPropertyValue(Unfilled, int type) : mType(type) {}

    int32_t mRefCount = 0;
    int32_t mType = eVykUndefined;
    alignas(8) unsigned char mSlot[kSlotSize] = {};
};

static_assert(sizeof(VykPropertyValue) == 16);
