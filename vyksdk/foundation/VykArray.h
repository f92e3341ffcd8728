// The SDK's dynamic array: one pointer to a heap block that holds the element
// count, the capacity and the elements; a null pointer is a complete, empty
// array that costs no allocation. Elements are plain data, moved and copied as
// bytes. Insertion doubles the capacity (or adds one in exact mode); Resize sets
// count and capacity exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// The type-independent work of VykArray, on a raw block and an element size.
// Block layout: int32 count, int32 capacity, 8 reserved bytes, then the slots.
class VykArrayCore
{
public:
    static constexpr size_t kHeaderSize = 16;

    // Inline: element reads go through these on every access.
    static int GetCount(const void* block) { return block ? static_cast<const int32_t*>(block)[0] : 0; }
    static int GetCapacity(const void* block) { return block ? static_cast<const int32_t*>(block)[1] : 0; }
    static void* GetSlots(void* block) { return block ? static_cast<char*>(block) + kHeaderSize : nullptr; }
    static const void* GetSlots(const void* block)
    {
        return block ? static_cast<const char*>(block) + kHeaderSize : nullptr;
    }

    // True when address lies inside the block's slots (spare slots included).
    static bool HoldsAddress(const void* block, size_t elementSize, const void* address);

    // Capacity of a full block of `capacity` slots after it grows: one more in
    // exact mode, twice as many otherwise, at least 1, at most INT32_MAX;
    // -1 when the block already holds INT32_MAX slots.
    static int NextCapacity(int capacity, bool exact);

    // Inserts the bytes of item at min(index, count); -1 for a negative index.
    // item must not point into the block. Raises std::bad_alloc when the block
    // cannot grow; the array is then unchanged.
    static int InsertAt(void*& block, size_t elementSize, int index, const void* item, bool exact);
    static bool SetAt(void* block, size_t elementSize, int index, const void* item);
    static bool RemoveAt(void* block, size_t elementSize, int index);
    static void RemoveLast(void* block);
    static bool Resize(void*& block, size_t elementSize, int count);
    static bool Grow(void*& block, size_t elementSize, int count);
    // Resize and Grow that leave the elements past the old count unset.
    static bool ResizeForOverwrite(void*& block, size_t elementSize, int count);
    static bool GrowForOverwrite(void*& block, size_t elementSize, int count);
    static bool Reserve(void*& block, size_t elementSize, int capacity);
    static void Clear(void*& block);
    // Makes block an exact-size copy of source; an empty source leaves null.
    static void Assign(void*& block, const void* source, size_t elementSize);

    // Reports an element access outside 0..count-1 and stops the program: such
    // an access would read or write outside the elements.
    [[noreturn]] static void IndexFault(int index, int count);

private:
    // Sets the capacity; the slots gained are zeroed when zeroGained is set.
    static void Reallocate(void*& block, size_t elementSize, int capacity, bool zeroGained = true);
    static bool ResizeTo(void*& block, size_t elementSize, int count, bool zeroNew);
    static bool GrowBy(void*& block, size_t elementSize, int count, bool zeroNew);
};

template <typename T>
class VykArray
{
    static_assert(std::is_trivially_destructible_v<T>,
                  "VykArray never runs destructors: hold owned objects by pointer");
    static_assert(alignof(T) <= VykArrayCore::kHeaderSize, "over-aligned element type");

public:
    VykArray() = default;
    VykArray(const VykArray& other) { VykArrayCore::Assign(mBlock, other.mBlock, sizeof(T)); }
    VykArray(VykArray&& other) noexcept : mBlock(other.mBlock) { other.mBlock = nullptr; }
    ~VykArray() { VykArrayCore::Clear(mBlock); }

    // Afterwards count and capacity both equal the other's count.
    VykArray& operator=(const VykArray& other)
    {
        if (this != &other)
            VykArrayCore::Assign(mBlock, other.mBlock, sizeof(T));
        return *this;
    }

    VykArray& operator=(VykArray&& other) noexcept
    {
        if (this != &other) {
            VykArrayCore::Clear(mBlock);
            mBlock = other.mBlock;
            other.mBlock = nullptr;
        }
        return *this;
    }

    int GetCount() const { return VykArrayCore::GetCount(mBlock); }
    int GetCapacity() const { return VykArrayCore::GetCapacity(mBlock); }
    // The first slot; null for an array without a block.
    T* GetArray() { return static_cast<T*>(VykArrayCore::GetSlots(mBlock)); }
    const T* GetArray() const { return static_cast<const T*>(VykArrayCore::GetSlots(mBlock)); }

    // An index outside 0..count-1 stops the program (see IndexFault).
    T& operator[](int index)
    {
        CheckIndex(index);
        return GetArray()[index];
    }

    const T& operator[](int index) const
    {
        CheckIndex(index);
        return GetArray()[index];
    }

    // Inserts at min(index, count) and returns that position; -1 for a negative
    // index. An element of this same array may be inserted: the value it had
    // before the move is inserted.
    int InsertAt(int index, const T& item, bool exact = false)
    {
        if (VykArrayCore::HoldsAddress(mBlock, sizeof(T), &item)) {
            const T copy = item;
            return VykArrayCore::InsertAt(mBlock, sizeof(T), index, &copy, exact);
        }
        return VykArrayCore::InsertAt(mBlock, sizeof(T), index, &item, exact);
    }

    // Appends in doubling mode; returns the new element's index.
    int Add(const T& item)
    {
        // With room left nothing moves: stored in place (lists that grow one
        // entry per object made take this path).
        if (mBlock) {
            int32_t* header = static_cast<int32_t*>(mBlock);
            if (header[0] < header[1]) {
                GetArray()[header[0]] = item;
                return header[0]++;
            }
        }
        return InsertAt(GetCount(), item, false);
    }

    // Stores item when 0 <= index < capacity, raising the count to index + 1
    // when index >= count; false (and nothing changed) otherwise.
    bool SetAt(int index, const T& item) { return VykArrayCore::SetAt(mBlock, sizeof(T), index, &item); }

    // Removes the element at index, keeping the capacity; false for an index
    // outside 0..count-1.
    bool RemoveAt(int index) { return VykArrayCore::RemoveAt(mBlock, sizeof(T), index); }
    void RemoveLast() { VykArrayCore::RemoveLast(mBlock); }

    // Index of the first element equal to item; -1 when none.
    int Find(const T& item) const
    {
        const T* elements = GetArray();
        const int count = GetCount();
        for (int i = 0; i < count; ++i) {
            if (elements[i] == item)
                return i;
        }
        return -1;
    }

    // Removes the first element equal to item; its former index, or -1.
    int RemoveIt(const T& item)
    {
        const int index = Find(item);
        if (index >= 0)
            RemoveAt(index);
        return index;
    }

    // Sets count and capacity to count, zero-filling new elements; count 0
    // releases the block; false for a negative count.
    bool Resize(int count) { return VykArrayCore::Resize(mBlock, sizeof(T), count); }
    // Resize to the current count + count; false when that leaves 0..INT32_MAX.
    bool Grow(int count) { return VykArrayCore::Grow(mBlock, sizeof(T), count); }
    // Resize and Grow without the zero fill: the elements past the old count
    // hold whatever the heap gave. Only for a caller that writes every one of
    // them before anything reads them; large arrays filled at once skip a
    // pass over their memory.
    bool ResizeForOverwrite(int count)
    {
        static_assert(std::is_trivially_copyable_v<T>, "elements are left as raw bytes");
        return VykArrayCore::ResizeForOverwrite(mBlock, sizeof(T), count);
    }
    bool GrowForOverwrite(int count)
    {
        static_assert(std::is_trivially_copyable_v<T>, "elements are left as raw bytes");
        return VykArrayCore::GrowForOverwrite(mBlock, sizeof(T), count);
    }
    // Makes room for capacity elements without changing the count; the new
    // slots read as zero. False for a capacity below 1.
    bool Reserve(int capacity) { return VykArrayCore::Reserve(mBlock, sizeof(T), capacity); }
    void Clear() { VykArrayCore::Clear(mBlock); }

    T* begin() { return GetArray(); }
    T* end() { return GetArray() + GetCount(); }
    const T* begin() const { return GetArray(); }
    const T* end() const { return GetArray() + GetCount(); }

private:
    void CheckIndex(int index) const
    {
        const int count = GetCount();
        if (static_cast<unsigned>(index) >= static_cast<unsigned>(count))
            VykArrayCore::IndexFault(index, count);
    }

    void* mBlock = nullptr;
};
