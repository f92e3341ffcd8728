/*
 * Manages growable arrays as single heap blocks, a header with count and capacity followed by the
 * element slots, without knowing the element type. Elements are moved and copied as raw bytes, so
 * no constructor or destructor runs and the type must allow that. Storage is obtained through
 * Reallocate, which the inserting, resizing, reserving and assigning functions share, and a null
 * block stands for an array without storage. Functions taking the block by reference may move or
 * free it, so pointers to its elements must be fetched again afterwards.
 */
#include "vyksdk/foundation/VykArray.h"

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/platform/VykPlatformMemory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vyk_array_detail {

// Sits at the start of each block. The reserved words fill it up to kHeaderSize, the distance at
// which SlotAt expects the first element.
struct Header
{
    int32_t count;
    int32_t capacity;
    int32_t reserved[2];
};
static_assert(sizeof(Header) == VykArrayCore::kHeaderSize);

Header* HeaderOf(void* block) { return static_cast<Header*>(block); }
const Header* HeaderOf(const void* block) { return static_cast<const Header*>(block); }

char* SlotAt(void* block, size_t elementSize, int index)
{
    // No range check: callers pass an index they have already tested. With 8-byte elements and a
    // 16-byte header, slot 3 begins at byte 16 + 24 = 40.
    return static_cast<char*>(block) + VykArrayCore::kHeaderSize + static_cast<size_t>(index) * elementSize;
}

void ZeroSlots(void* block, size_t elementSize, int from, int to)
{
    // An empty or reversed range does nothing, which ResizeTo relies on when it shrinks an array.
    if (to > from)
        std::memset(SlotAt(block, elementSize, from), 0, static_cast<size_t>(to - from) * elementSize);
}

} // namespace vyk_array_detail

bool VykArrayCore::HoldsAddress(const void* block, size_t elementSize, const void* address)
{
    if (!block)
        return false;
    // Compared as integers because ordering pointers into unrelated objects is not defined by the
    // language. The range runs to the capacity, so spare slots past the count belong to it too.
    const uintptr_t first = reinterpret_cast<uintptr_t>(block) + kHeaderSize;
    const uintptr_t end = first + static_cast<size_t>(GetCapacity(block)) * elementSize;
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    return at >= first && at < end;
}

int VykArrayCore::NextCapacity(int capacity, bool exact)
{
    if (capacity >= INT32_MAX)
        return -1;
    // Computed in 64 bits so that doubling cannot overflow. Without exact the capacities run 1, 2,
    // 4, 8; from 1500000000 the doubled value is cut to 2147483647, and once that is reached the
    // result is -1.
    int64_t next = exact ? int64_t(capacity) + 1 : int64_t(capacity) * 2;
    if (next < 2)
        next = 1;
    if (next > INT32_MAX)
        next = INT32_MAX;
    return static_cast<int>(next);
}

void VykArrayCore::Reallocate(void*& block, size_t elementSize, int capacity, bool zeroGained)
{
    const uint64_t slotBytes = VykMultiplyChecked(static_cast<uint64_t>(capacity), elementSize);
    // Leaves room for the header, so that the sum passed to VykRealloc cannot wrap round to a
    // small size.
    if (slotBytes > SIZE_MAX - kHeaderSize)
        throw std::bad_alloc();
    // Both facts are taken before the reallocation, after which the old block may no longer be
    // read.
    const bool fresh = block == nullptr;
    const int oldCapacity = GetCapacity(block);
    void* grown = VykRealloc(block, static_cast<size_t>(slotBytes) + kHeaderSize);
    // The gained slots are written next (zeroed below): a large block takes huge pages.
    VykPlatformAdviseLargeBlock(grown, static_cast<size_t>(slotBytes) + kHeaderSize);
    // A new block needs a count of 0 before the header is read below.
    if (fresh)
        std::memset(grown, 0, kHeaderSize);
    // Slots gained here read as zero, so that SetAt past the count never
    // exposes uninitialised memory; a resize zeroes or fills them itself.
    if (zeroGained)
        vyk_array_detail::ZeroSlots(grown, elementSize, oldCapacity, capacity);
    vyk_array_detail::HeaderOf(grown)->capacity = capacity;
    // When the block shrinks, the elements past the new end are gone, so the count must follow.
    if (vyk_array_detail::HeaderOf(grown)->count > capacity)
        vyk_array_detail::HeaderOf(grown)->count = capacity;
    block = grown;
}

// Inserts before the given index and returns the position used. An index past the end appends:
// with 3 elements, index 10 gives position 3. The item must not lie inside the block, because it
// is copied after the block may have moved and its elements shifted.
int VykArrayCore::InsertAt(void*& block, size_t elementSize, int index, const void* item, bool exact)
{
    if (index < 0)
        return -1;
    const int count = GetCount(block);
    const int position = index < count ? index : count;
    if (count >= GetCapacity(block)) {
        const int capacity = NextCapacity(GetCapacity(block), exact);
        if (capacity < 0)
            throw std::bad_alloc();
        Reallocate(block, elementSize, capacity);
    }
    // Worked out after the growth step, since Reallocate may have changed the block's address.
    char* slot = vyk_array_detail::SlotAt(block, elementSize, position);
    // The ranges overlap, hence memmove. Inserting at 1 among 4 elements shifts the 3 from index 1
    // onwards up by one slot.
    if (position < count)
        std::memmove(slot + elementSize, slot, static_cast<size_t>(count - position) * elementSize);
    // Pointer arrays (object and page lists) append one word at a time.
    if (elementSize == sizeof(void*))
        std::memcpy(slot, item, sizeof(void*));
    else
        std::memcpy(slot, item, elementSize);
    vyk_array_detail::HeaderOf(block)->count = count + 1;
    return position;
}

bool VykArrayCore::SetAt(void* block, size_t elementSize, int index, const void* item)
{
    // The limit is the capacity, not the count, and the array is not grown. With count 2 and
    // capacity 8, writing index 5 raises the count to 6 and brings slots 2 to 4 into the array as
    // they are.
    if (index < 0 || index >= GetCapacity(block))
        return false;
    std::memmove(vyk_array_detail::SlotAt(block, elementSize, index), item, elementSize);
    if (index >= GetCount(block))
        vyk_array_detail::HeaderOf(block)->count = index + 1;
    return true;
}

bool VykArrayCore::RemoveAt(void* block, size_t elementSize, int index)
{
    const int count = GetCount(block);
    if (index < 0 || index >= count)
        return false;
    char* slot = vyk_array_detail::SlotAt(block, elementSize, index);
    // Removing index 1 of 5 moves the 3 elements behind it down. The capacity stays, and the slot
    // freed at the end keeps its old bytes.
    std::memmove(slot, slot + elementSize, static_cast<size_t>(count - index - 1) * elementSize);
    vyk_array_detail::HeaderOf(block)->count = count - 1;
    return true;
}

void VykArrayCore::RemoveLast(void* block)
{
    if (GetCount(block) > 0)
        --vyk_array_detail::HeaderOf(block)->count;
}

// Makes count and capacity both equal to the requested count, so a later append has to reallocate.
// A negative count returns false and leaves the array unchanged.
bool VykArrayCore::ResizeTo(void*& block, size_t elementSize, int count, bool zeroNew)
{
    const int oldCount = GetCount(block);
    if (count == oldCount && (!block || GetCapacity(block) == oldCount))
        return true;
    // Resizing to zero frees the storage rather than keeping an empty block.
    if (count == 0) {
        Clear(block);
        return true;
    }
    if (count < 0)
        return false;
    // The slots past the old count are zeroed once, below, or left to the caller.
    if (count != GetCapacity(block))
        Reallocate(block, elementSize, count, false);
    if (zeroNew)
        vyk_array_detail::ZeroSlots(block, elementSize, oldCount, count);
    vyk_array_detail::HeaderOf(block)->count = count;
    vyk_array_detail::HeaderOf(block)->capacity = count;
    return true;
}

bool VykArrayCore::GrowBy(void*& block, size_t elementSize, int count, bool zeroNew)
{
    // Added in 64 bits so that the limit can be tested before narrowing. A negative count shrinks:
    // 5 elements grown by -2 leave 3, and a total below zero is refused by ResizeTo.
    const int64_t total = int64_t(GetCount(block)) + count;
    if (total > INT32_MAX)
        return false;
    return ResizeTo(block, elementSize, static_cast<int>(total), zeroNew);
}

bool VykArrayCore::Resize(void*& block, size_t elementSize, int count)
{
    return ResizeTo(block, elementSize, count, true);
}

bool VykArrayCore::Grow(void*& block, size_t elementSize, int count)
{
    return GrowBy(block, elementSize, count, true);
}

bool VykArrayCore::ResizeForOverwrite(void*& block, size_t elementSize, int count)
{
    // The new slots hold unspecified bytes until the caller writes them, so they must be filled
    // before they are read.
    return ResizeTo(block, elementSize, count, false);
}

bool VykArrayCore::GrowForOverwrite(void*& block, size_t elementSize, int count)
{
    return GrowBy(block, elementSize, count, false);
}

bool VykArrayCore::Reserve(void*& block, size_t elementSize, int capacity)
{
    if (capacity < 1)
        return false;
    const int oldCapacity = GetCapacity(block);
    // A smaller request succeeds without giving storage back, and the count is left as it is in
    // either case.
    if (capacity <= oldCapacity)
        return true;
    // Reallocate zeroes the slots it adds; the spare ones it keeps are zeroed here.
    Reallocate(block, elementSize, capacity);
    vyk_array_detail::ZeroSlots(block, elementSize, GetCount(block), oldCapacity);
    return true;
}

void VykArrayCore::Clear(void*& block)
{
    VykFree(block);
    // A null block makes the next growth start afresh with a zeroed header.
    block = nullptr;
}

// Makes block a byte copy of source with no spare capacity, reusing the storage when its capacity
// already matches. The source must be a different block, since a reallocation could release it
// before the copy.
void VykArrayCore::Assign(void*& block, const void* source, size_t elementSize)
{
    const int count = GetCount(source);
    if (count == 0) {
        Clear(block);
        return;
    }
    // Every slot is copied over right after.
    if (GetCapacity(block) != count)
        Reallocate(block, elementSize, count, false);
    std::memcpy(GetSlots(block), GetSlots(source), static_cast<size_t>(count) * elementSize);
    vyk_array_detail::HeaderOf(block)->count = count;
    vyk_array_detail::HeaderOf(block)->capacity = count;
}

// Reports the bad index and ends the process, so control does not return to the failed access.
void VykArrayCore::IndexFault(int index, int count)
{
    std::fprintf(stderr, "VykArray: index %d is outside the %d elements\n", index, count);
    std::abort();
}
