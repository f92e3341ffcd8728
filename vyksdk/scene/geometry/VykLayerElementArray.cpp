/*
 * Implements an untyped, resizable element array whose values sit in one heap block behind a small
 * header, with byte-wise copying and comparing and a locking protocol around the changes. Editing
 * calls check their arguments, take the write lock, change the block through a few private
 * helpers, then unlock; mStatus records why a call was refused. GetLocked and LockForOverwrite
 * differ: their lock stays with the pointer they return until Release, and operations that may
 * reallocate the block are refused meanwhile. A view in another type is a converted copy kept in
 * mConvertedCopies, which Release writes back if it was taken for writing. The storage may be the
 * array's own, adopted or lent, and that decides who frees it.
 */
#include "vyksdk/scene/geometry/VykLayerElementArray.h"

#include "vyksdk/foundation/platform/VykPlatformMemory.h"
#include "vyksdk/kernel/VykConvertValue.h"

#include <climits>

namespace vyk_layer_element_array_detail {

// The two header words of a block; the elements follow.
struct BlockHeader
{
    // Elements in use; the slots between this and capacity * 4 are slack that callers must not
    // read.
    int32_t count;
    int32_t capacity; // in units of four elements
};

// A converted view handed out by GetLocked: its type and count are kept with
// it so that writing it back never reads past it, whatever Release is told.
struct ConvertedCopy
{
    // Release converts back from this type, not from the one its caller passes.
    int32_t type;
    int32_t count;
    size_t stride;
};

inline BlockHeader* Header(void* block)
{
    return static_cast<BlockHeader*>(block);
}

inline char* Elements(void* block)
{
    return static_cast<char*>(block) + sizeof(BlockHeader);
}

// Callers are given this address, just past the record, so Release compares against it to find the
// copy and frees the start of the allocation instead.
inline char* CopyData(void* copy)
{
    return static_cast<char*>(copy) + sizeof(ConvertedCopy);
}

// Rounds up to whole units of four and never below one, so 0 to 4 elements give 1 unit and 5 give
// 2. The 64-bit argument keeps count + 3 from overflowing near INT_MAX.
inline int32_t UnitsFor(int64_t count)
{
    const int64_t units = (count + 3) / 4;
    return static_cast<int32_t>(units < 1 ? 1 : units);
}

// Reallocates the block to the units, keeping its header and elements.
inline void* ReallocUnits(void* block, int32_t units, size_t elementSize)
{
    // The product is formed in size_t, because units * 4 * elementSize can exceed 32 bits. Slots
    // gained here hold no defined values: callers either zero them or keep the count below them.
    const size_t bytes = sizeof(BlockHeader) + static_cast<size_t>(units) * 4 * elementSize;
    void* grown = VykRealloc(block, bytes);
    if (!block)
        Header(grown)->count = 0;
    // A fresh block gets its count set to 0 just before this, so a caller may read the header
    // straight after the first allocation.
    Header(grown)->capacity = units;
    return grown;
}

} // namespace vyk_layer_element_array_detail

VykLayerElementArrayStorage::~VykLayerElementArrayStorage()
{
    VykFree(mBlock);
}

int VykLayerElementArrayStorage::GetBlockCount() const
{
    return mBlock ? vyk_layer_element_array_detail::Header(mBlock)->count : 0;
}

char* VykLayerElementArrayStorage::GetBlockElements() const
{
    return mBlock ? vyk_layer_element_array_detail::Elements(mBlock) : nullptr;
}

// Fits the capacity exactly to the count, so unlike SetCount it also gives memory back when
// shrinking. Values up to the smaller of the old and new counts survive and the rest of the block
// is zeroed. Going from 3 elements to 10 gives 3 units, and slots 3 to 11 are cleared.
void VykLayerElementArrayStorage::ResizeBlock(int count)
{
    namespace detail = vyk_layer_element_array_detail;
    if (count < 0)
        count = 0;
    // Read before the reallocation and the header update, since it marks where the surviving
    // values end.
    const int oldCount = GetBlockCount();
    const size_t size = static_cast<size_t>(mElementSize);
    const int32_t units = detail::UnitsFor(count);
    if (!mBlock || detail::Header(mBlock)->capacity != units)
        mBlock = detail::ReallocUnits(mBlock, units, size);
    const int from = oldCount < count ? oldCount : count;
    std::memset(detail::Elements(mBlock) + static_cast<size_t>(from) * size, 0,
                static_cast<size_t>(units * 4 - from) * size);
    detail::Header(mBlock)->count = count;
}

// Like ResizeBlock but without the zeroing: the elements may hold old or undefined bytes until the
// caller has written all of them.
void VykLayerElementArrayStorage::ResizeBlockForOverwrite(int count)
{
    namespace detail = vyk_layer_element_array_detail;
    if (count < 0)
        count = 0;
    const int32_t units = detail::UnitsFor(count);
    if (!mBlock || detail::Header(mBlock)->capacity != units) {
        const size_t size = static_cast<size_t>(mElementSize);
        mBlock = detail::ReallocUnits(mBlock, units, size);
        // The caller fills the block next: a large one takes huge pages.
        VykPlatformAdviseLargeBlock(mBlock, sizeof(detail::BlockHeader) + static_cast<size_t>(units) * 4 * size);
    }
    detail::Header(mBlock)->count = count;
}

VykLayerElementArray::VykLayerElementArray(int dataType)
    : mDataType(dataType), mOwnStorage(static_cast<int32_t>(VykGetValueSize(dataType)))
{
    mStride = VykGetValueSize(dataType);
    mStorage = &mOwnStorage;
}

// A storage passed to SetStorage belongs to the array and is deleted here; a lent one is left to
// its owner. Converted views that were never released are freed too, so their pointers end with
// the array.
VykLayerElementArray::~VykLayerElementArray()
{
    // The array's own storage frees its block as a member.
    if (mStorage != &mOwnStorage && !mStorageLent)
        delete mStorage;
    for (int i = 0; i < mConvertedCopies.GetCount(); ++i)
        VykFree(mConvertedCopies[i]);
}

// Takes ownership of the storage. The previous one is let go according to its kind: the built-in
// storage is a member, so just its block is freed, an adopted one is deleted, and a lent one is
// left alone.
void VykLayerElementArray::SetStorage(VykLayerElementArrayStorage* storage)
{
    if (storage == mStorage)
        return;
    if (mStorage == &mOwnStorage) {
        VykFree(mOwnStorage.mBlock);
        mOwnStorage.mBlock = nullptr;
    } else if (!mStorageLent) {
        delete mStorage;
    }
    mStorage = storage;
    mStorageLent = false;
}

void VykLayerElementArray::LendStorage(VykLayerElementArrayStorage* storage)
{
    SetStorage(storage);
    // Must follow SetStorage, which clears the flag for the newly adopted storage.
    mStorageLent = true;
}

// Reads the header without taking a lock or running the storage's hook, so it also works while the
// write lock is held, where GetCount returns -1.
int VykLayerElementArray::CountOf() const
{
    return mStorage ? mStorage->GetBlockCount() : 0;
}

// Does no range check and needs a block. An index equal to the count is used just as an end
// address for moves and fills.
char* VykLayerElementArray::ElementAt(int index) const
{
    return mStorage->GetBlockElements() + static_cast<size_t>(index) * ElementSize();
}

// ---- lock primitives -------------------------------------------------------

int VykLayerElementArray::ReadLock()
{
    // 0 means refused, which cannot be confused with success because a granted lock returns the
    // new count, at least 1. Read locks nest and each needs its own ReadUnlock.
    if (mWriteLocked)
        return 0;
    if (mStorage)
        mStorage->LockHook();
    return ++mReadLockCount;
}

int VykLayerElementArray::ReadUnlock()
{
    if (mWriteLocked || mReadLockCount <= 0)
        return -1;
    return --mReadLockCount;
}

// Refuses while readers exist, but not when the write lock is already held. That lets an in-place
// edit run while a write-only pointer is out; BeginWriteOperation catches the operations that
// would move the block under it.
bool VykLayerElementArray::WriteLock()
{
    if (mReadLockCount > 0)
        return false;
    // A read-write pointer adds nothing to mReadLockCount, so it has to be recognised by its
    // access bits.
    if (mLockedAccess & eVykArrayAccessRead) {
        mStatus = eVykArrayLockHeld;
        return false;
    }
    if (mStorage)
        mStorage->LockHook();
    mWriteLocked = true;
    return true;
}

bool VykLayerElementArray::WriteLockDiscard()
{
    if (!WriteLock())
        return false;
    DiscardValues();
    return true;
}

void VykLayerElementArray::WriteUnlock()
{
    // The lock belongs to a pointer still handed out, so a nested operation cannot end it; Release
    // clears mLockedAccess and the lock together.
    if (mLockedAccess != 0) {
        mStatus = eVykArrayLockHeld;
        return;
    }
    if (mStorage)
        mStorage->UnlockHook();
    mWriteLocked = false;
}

// The common entry of the editing operations. Pass movesBlock as true if the operation may
// reallocate or free the block, since that would leave a pointer from GetLocked dangling. A true
// result must be paired with EndWriteOperation, unless the lock is handed on to a pointer as in
// LockForOverwrite.
bool VykLayerElementArray::BeginWriteOperation(bool movesBlock)
{
    if (!mStorage) {
        mStatus = eVykArrayInvalidArgument;
        return false;
    }
    // Set before the attempt, because WriteLock gives no status when readers block it; if a
    // pointer's access blocks it, it replaces this with eVykArrayLockHeld.
    mStatus = eVykArrayReadLocked;
    if (!WriteLock())
        return false;
    if (movesBlock && mLockedAccess != 0) {
        // The write lock taken again belongs to the pointer; it stays.
        mStatus = eVykArrayLockHeld;
        return false;
    }
    mStatus = eVykArraySuccess;
    return true;
}

void VykLayerElementArray::EndWriteOperation()
{
    WriteUnlock();
}

// ---- block changes (write lock held) ---------------------------------------

void VykLayerElementArray::DiscardValues()
{
    // Without a block there is nothing to discard, and none is allocated. Otherwise the count
    // stays the same and the values become zero.
    if (!mStorage || !mStorage->mBlock)
        return;
    const int count = CountOf();
    if (mLockedAccess != 0) {
        // A pointer handed out earlier still points into the block: zero the
        // values where they are instead of moving them.
        std::memset(ElementAt(0), 0, static_cast<size_t>(count) * ElementSize());
        return;
    }
    VykFree(mStorage->mBlock);
    mStorage->mBlock = nullptr;
    const int32_t units = vyk_layer_element_array_detail::UnitsFor(count);
    const size_t bytes = sizeof(vyk_layer_element_array_detail::BlockHeader)
                         + static_cast<size_t>(units) * 4 * ElementSize();
    mStorage->mBlock = VykCalloc(1, bytes);
    vyk_layer_element_array_detail::Header(mStorage->mBlock)->count = count;
    vyk_layer_element_array_detail::Header(mStorage->mBlock)->capacity = units;
}

// Appends zeroed elements. It grows to just the units needed, without the doubling InsertAt does,
// and keeps a larger capacity it finds. From 3 elements, adding 4 gives 7 in 2 units, and slots 3
// to 7 are cleared. Returns false, changing nothing, if the count would pass INT_MAX.
bool VykLayerElementArray::GrowBy(int count)
{
    namespace detail = vyk_layer_element_array_detail;
    const int oldCount = CountOf();
    const int64_t newCount = static_cast<int64_t>(oldCount) + count;
    if (newCount > INT_MAX)
        return false;
    const int32_t units = detail::UnitsFor(newCount);
    // A reference to the storage's own pointer, so that ElementAt below already sees the
    // reallocated block.
    void*& block = mStorage->mBlock;
    const int32_t capacity = block ? detail::Header(block)->capacity : 0;
    if (capacity < units)
        block = detail::ReallocUnits(block, units, ElementSize());
    const int32_t room = detail::Header(block)->capacity * 4;
    // Slack can hold leftovers, for instance after SetCount lowered the count, so it is cleared
    // before it counts as elements.
    std::memset(ElementAt(oldCount), 0, static_cast<size_t>(room - oldCount) * ElementSize());
    detail::Header(block)->count = static_cast<int32_t>(newCount);
    return true;
}

void VykLayerElementArray::ResizeExact(int count)
{
    mStorage->ResizeBlock(count);
}

// Needs a valid index and the write lock. The following elements close the gap, the freed last
// slot is zeroed and the capacity stays as it is.
void VykLayerElementArray::RemoveElement(int index, void* outItem)
{
    const int count = CountOf();
    const size_t size = ElementSize();
    if (outItem)
        std::memcpy(outItem, ElementAt(index), size);
    std::memmove(ElementAt(index), ElementAt(index + 1), static_cast<size_t>(count - index - 1) * size);
    std::memset(ElementAt(count - 1), 0, size);
    vyk_layer_element_array_detail::Header(mStorage->mBlock)->count = count - 1;
}

// ---- bulk operations --------------------------------------------------------

int VykLayerElementArray::GetCount()
{
    // Doubles as the status of the -1 return below: a write-locked array reports no count, and
    // callers must not take -1 for a size.
    mStatus = eVykArrayWriteLocked;
    if (!mStorage) {
        mStatus = eVykArrayInvalidArgument;
        return 0;
    }
    if (mWriteLocked)
        return -1;
    // The hook lets a storage fill itself before it is counted.
    mStorage->LockHook();
    const int count = CountOf();
    mStatus = eVykArraySuccess;
    return count;
}

// Growing adds zeroed elements. Shrinking just lowers the stored count, keeping the block for
// later growth; use Resize to give the memory back.
void VykLayerElementArray::SetCount(int count)
{
    if (!BeginWriteOperation(true))
        return;
    if (count < 0)
        count = 0;
    const int current = CountOf();
    if (count > current)
        GrowBy(count - current);
    else if (mStorage->mBlock)
        vyk_layer_element_array_detail::Header(mStorage->mBlock)->count = count;
    EndWriteOperation();
}

void VykLayerElementArray::Resize(int count)
{
    if (!BeginWriteOperation(true))
        return;
    ResizeExact(count);
    EndWriteOperation();
}

// Gives a block of exactly this count for the caller to fill, without clearing it first. On
// success there is deliberately no EndWriteOperation: recording the access makes other
// block-moving calls fail until Release.
void* VykLayerElementArray::LockForOverwrite(int count)
{
    if (count < 1) {
        mStatus = eVykArrayInvalidArgument;
        return nullptr;
    }
    if (!BeginWriteOperation(true))
        return nullptr;
    // The write lock taken here is the pointer's, given up by Release.
    mStorage->ResizeBlockForOverwrite(count);
    mLockedAccess = eVykArrayAccessWrite;
    return ElementAt(0);
}

void VykLayerElementArray::AddMultiple(int count)
{
    if (!BeginWriteOperation(true))
        return;
    // A count below 1 adds nothing and still ends with eVykArraySuccess.
    if (count >= 1 && !GrowBy(count))
        mStatus = eVykArrayInvalidArgument;
    EndWriteOperation();
}

// Frees the block itself, so the array has no elements and no capacity afterwards. IsEqual tells
// this state apart from SetCount(0), which keeps the block.
void VykLayerElementArray::Clear()
{
    if (!BeginWriteOperation(true))
        return;
    VykFree(mStorage->mBlock);
    mStorage->mBlock = nullptr;
    EndWriteOperation();
}

// ---- single elements ---------------------------------------------------------

int VykLayerElementArray::InsertAt(int index, const void* item, int type)
{
    namespace detail = vyk_layer_element_array_detail;
    mStatus = eVykArrayInvalidArgument;
    if (!item || !mStorage)
        return -1;
    if (!AcceptsType(type)) {
        mStatus = eVykArrayTypeMismatch;
        return -1;
    }
    const int count = CountOf();
    if (index < 0 || index > count || count == INT_MAX)
        return -1;
    if (!BeginWriteOperation(true))
        return -1;

    void*& block = mStorage->mBlock;
    const size_t size = ElementSize();
    // The item may be one of this array's own elements: find it again after a move.
    const char* source = static_cast<const char*>(item);
    // Remembered as an offset, because the reallocation below may move the block and leave item
    // pointing at the old one.
    const bool inside = block && source >= detail::Elements(block)
                        && source < detail::Elements(block) + static_cast<size_t>(count) * size;
    const ptrdiff_t offset = inside ? source - detail::Elements(block) : 0;
    const int32_t capacity = block ? detail::Header(block)->capacity : 0;
    if (static_cast<int64_t>(count) >= static_cast<int64_t>(capacity) * 4) {
        // Doubling keeps repeated appends cheap: capacity runs 4, 8, 16 elements. The cap at
        // INT_MAX / 4 units keeps units * 4 within an int.
        const int64_t doubled = capacity == 0 ? 1 : static_cast<int64_t>(capacity) * 2;
        block = detail::ReallocUnits(block, static_cast<int32_t>(doubled > INT_MAX / 4 ? INT_MAX / 4 : doubled), size);
    }
    char buffer[64];
    void* saved = size <= sizeof(buffer) ? buffer : VykMalloc(size);
    // The value is saved before the shift, which would overwrite or displace it when the item lies
    // in this array. With values a b c, inserting element 2 at index 0 must give c a b c.
    std::memcpy(saved, inside ? detail::Elements(block) + offset : source, size);
    std::memmove(ElementAt(index + 1), ElementAt(index), static_cast<size_t>(count - index) * size);
    std::memcpy(ElementAt(index), saved, size);
    if (saved != buffer)
        VykFree(saved);
    detail::Header(block)->count = count + 1;
    WriteUnlock();
    return index;
}

int VykLayerElementArray::Add(const void* item, int type)
{
    return InsertAt(CountOf(), item, type);
}

// Overwrites in place and never moves the block, so it uses WriteLock directly instead of the
// movesBlock check.
void VykLayerElementArray::SetAt(int index, const void* item, int type)
{
    mStatus = eVykArrayInvalidArgument;
    if (!item || !mStorage)
        return;
    if (!AcceptsType(type)) {
        mStatus = eVykArrayTypeMismatch;
        return;
    }
    if (index < 0 || index >= CountOf())
        return;
    mStatus = eVykArrayReadLocked;
    if (!WriteLock())
        return;
    mStatus = eVykArraySuccess;
    // memmove, since item may point into this same array.
    std::memmove(ElementAt(index), item, ElementSize());
    WriteUnlock();
}

// On an empty array this passes index -1, which SetAt refuses as an invalid argument.
void VykLayerElementArray::SetLast(const void* item, int type)
{
    SetAt(CountOf() - 1, item, type);
}

// outItem is required here and receives the removed value; Remove is the way to drop an element
// without getting it back.
void VykLayerElementArray::RemoveAt(int index, void* outItem, int type)
{
    mStatus = eVykArrayInvalidArgument;
    if (!outItem || !mStorage)
        return;
    if (!AcceptsType(type)) {
        mStatus = eVykArrayTypeMismatch;
        return;
    }
    if (index < 0 || index >= CountOf())
        return;
    mStatus = eVykArrayReadLocked;
    if (!WriteLock())
        return;
    mStatus = eVykArraySuccess;
    RemoveElement(index, outItem);
    WriteUnlock();
}

// Removes many elements in one pass, moving each kept run once instead of shifting the tail per
// removal. Positions must ascend; those out of range, repeated or out of order are skipped.
// Returns how many were removed.
int VykLayerElementArray::RemoveSorted(const int32_t* positions, int count)
{
    if (!positions || count <= 0)
        return 0;
    if (!BeginWriteOperation(false))
        return 0;
    const int total = CountOf();
    const size_t size = ElementSize();
    int write = -1; // where the kept run after a removed position goes
    int removed = 0;
    int previous = -1;
    for (int i = 0; i < count; ++i) {
        const int at = positions[i];
        if (at < 0 || at >= total || at <= previous)
            continue;
        // Moves the kept run between the previous removed position and this one. For a b c d e f
        // with positions 1 and 3, c moves to slot 1 here; write becomes 2, and the tail move after
        // the loop brings e f to slots 2 and 3, giving a c e f.
        if (write >= 0 && at > previous + 1)
            std::memmove(ElementAt(write), ElementAt(previous + 1), size_t(at - previous - 1) * size);
        write = (write < 0 ? at : write + (at - previous - 1));
        previous = at;
        ++removed;
    }
    if (removed > 0) {
        if (previous + 1 < total)
            std::memmove(ElementAt(write), ElementAt(previous + 1), size_t(total - previous - 1) * size);
        // The vacated slots at the end are cleared before the count drops, as RemoveElement does
        // for one.
        std::memset(ElementAt(total - removed), 0, size_t(removed) * size);
        vyk_layer_element_array_detail::Header(mStorage->mBlock)->count = total - removed;
    }
    EndWriteOperation();
    return removed;
}

void VykLayerElementArray::RemoveLast(void* outItem, int type)
{
    RemoveAt(CountOf() - 1, outItem, type);
}

bool VykLayerElementArray::Remove(const void* item, int type)
{
    mStatus = eVykArrayInvalidArgument;
    if (!item || !mStorage)
        return false;
    if (!AcceptsType(type)) {
        mStatus = eVykArrayTypeMismatch;
        return false;
    }
    // Find takes and gives back its own read lock, so it has to finish before WriteLock, which a
    // reader would block. A value that is not found returns false with the eVykArraySuccess that
    // Find left.
    const int index = Find(item);
    if (index < 0)
        return false;
    mStatus = eVykArrayReadLocked;
    if (!WriteLock())
        return false;
    mStatus = eVykArraySuccess;
    RemoveElement(index, nullptr);
    WriteUnlock();
    return true;
}

bool VykLayerElementArray::GetAt(int index, void* outItem, int type)
{
    mStatus = eVykArrayInvalidArgument;
    if (!outItem)
        return false;
    // The output is zeroed before the remaining checks, so a refused read yields zeros and not
    // stale data. outItem therefore needs room for one element of the array's own type, whatever
    // type is passed.
    const size_t size = mStorage ? ElementSize() : VykGetValueSize(mDataType);
    std::memset(outItem, 0, size);
    if (!mStorage)
        return false;
    if (!AcceptsType(type)) {
        mStatus = eVykArrayTypeMismatch;
        return false;
    }
    mStatus = eVykArrayWriteLocked;
    if (ReadLock() == 0)
        return false;
    // Counted after ReadLock, because its hook may let the storage fill itself first.
    const bool inRange = index >= 0 && index < CountOf();
    if (inRange)
        std::memcpy(outItem, ElementAt(index), size);
    ReadUnlock();
    mStatus = inRange ? eVykArraySuccess : eVykArrayInvalidArgument;
    return inRange;
}

bool VykLayerElementArray::GetFirst(void* outItem, int type)
{
    return GetAt(0, outItem, type);
}

bool VykLayerElementArray::GetLast(void* outItem, int type)
{
    return GetAt(CountOf() - 1, outItem, type);
}

int VykLayerElementArray::Find(const void* item)
{
    return FindAfter(-1, item);
}

// Searches from start + 1, so -1 covers the whole array and passing the last hit continues the
// search. The bytes are compared, not the values: 0.0 does not match -0.0.
int VykLayerElementArray::FindAfter(int start, const void* item)
{
    mStatus = eVykArrayInvalidArgument;
    if (!item || !mStorage)
        return -1;
    const int count = CountOf();
    if (start < -1 || start >= count)
        return -1;
    mStatus = eVykArrayWriteLocked;
    if (ReadLock() == 0)
        return -1;
    int found = -1;
    for (int i = start + 1; i < CountOf(); ++i) {
        if (std::memcmp(ElementAt(i), item, ElementSize()) == 0) {
            found = i;
            break;
        }
    }
    ReadUnlock();
    mStatus = eVykArraySuccess;
    return found;
}

// Searches downwards from start - 1. The start must be an existing index and is itself left out,
// so from 0 nothing is found, with eVykArraySuccess.
int VykLayerElementArray::FindBefore(int start, const void* item)
{
    mStatus = eVykArrayInvalidArgument;
    if (!item || !mStorage || start < 0 || start >= CountOf())
        return -1;
    mStatus = eVykArrayWriteLocked;
    if (ReadLock() == 0)
        return -1;
    int found = -1;
    for (int i = start - 1; i >= 0; --i) {
        if (std::memcmp(ElementAt(i), item, ElementSize()) == 0) {
            found = i;
            break;
        }
    }
    ReadUnlock();
    mStatus = eVykArraySuccess;
    return found;
}

// Compares type, count and raw bytes, and does not take locks. An empty array that still has a
// block differs from one without a block.
bool VykLayerElementArray::IsEqual(const VykLayerElementArray& other) const
{
    if (mDataType != other.mDataType || !mStorage || !other.mStorage)
        return false;
    const bool hasBlock = mStorage->mBlock != nullptr;
    if (hasBlock != (other.mStorage->mBlock != nullptr))
        return false;
    const int count = CountOf();
    if (count != other.CountOf())
        return false;
    return count == 0
           || std::memcmp(ElementAt(0), other.ElementAt(0), static_cast<size_t>(count) * ElementSize()) == 0;
}

// The write lock merely checks that access is possible and is given up before returning. The
// pointer is usable until something moves or frees the block.
void* VykLayerElementArray::LockedElement(int index)
{
    // Tested ahead of WriteLock so that these refusals leave mStatus as it was.
    if (!mStorage || mReadLockCount > 0 || (mLockedAccess & eVykArrayAccessRead))
        return nullptr;
    if (!WriteLock())
        return nullptr;
    void* element = index >= 0 && index < CountOf() ? ElementAt(index) : nullptr;
    WriteUnlock();
    return element;
}

// As in LockedElement the pointer outlives the lock, so fetch it again after any call that may
// resize, insert or remove.
void* VykLayerElementArray::GetItemPointer(int index, int type)
{
    if (!AcceptsType(type)) {
        mStatus = eVykArrayTypeMismatch;
        return nullptr;
    }
    if (!BeginWriteOperation(false))
        return nullptr;
    void* element = nullptr;
    if (index >= 0 && index < CountOf())
        element = ElementAt(index);
    else
        mStatus = eVykArrayInvalidArgument;
    EndWriteOperation();
    return element;
}

// For callers already holding the write lock: it takes none itself and fails without one. On
// failure *outPointer is left untouched.
void VykLayerElementArray::GetItemPointerUnderLock(int index, void** outPointer, int type)
{
    mStatus = eVykArrayInvalidArgument;
    if (!outPointer || !mStorage || index < 0 || index >= CountOf())
        return;
    if (!AcceptsType(type)) {
        mStatus = eVykArrayTypeMismatch;
        return;
    }
    mStatus = eVykArrayReadLocked;
    if (!mWriteLocked)
        return;
    *outPointer = ElementAt(index);
    mStatus = eVykArraySuccess;
}

void* VykLayerElementArray::GetRawPointer()
{
    // Set even when the result is null. Such a pointer has no matching release, and Release does
    // not reset the flag, so IsInUse keeps reporting the array as in use.
    mRawPointerGiven = true;
    if (!mStorage || !mStorage->mBlock)
        return nullptr;
    return ElementAt(0);
}

bool VykLayerElementArray::IsInUse() const
{
    return mRawPointerGiven || mWriteLocked || mReadLockCount > 0 || mLockedAccess != 0;
}

// ---- locked views -------------------------------------------------------------

bool VykLayerElementArray::MakeConvertedCopy(int type, void** out, size_t* outStride)
{
    namespace detail = vyk_layer_element_array_detail;
    const size_t targetSize = VykGetValueSize(type);
    if (!out || targetSize == 0)
        return false;
    const int count = CountOf();
    // With no elements this still allocates the record, so a converted view of an empty array is a
    // non-null pointer with nothing to read behind it.
    void* copy = VykCalloc(1, sizeof(detail::ConvertedCopy) + static_cast<size_t>(count) * targetSize);
    detail::ConvertedCopy* record = static_cast<detail::ConvertedCopy*>(copy);
    record->type = type;
    record->count = count;
    record->stride = targetSize;
    for (int i = 0; i < count; ++i) {
        // A single value that cannot be converted abandons the whole view; the copy is not
        // registered yet, so it is freed here.
        if (!VykConvertValue(detail::CopyData(copy) + static_cast<size_t>(i) * targetSize, type, ElementAt(i),
                             mDataType)) {
            VykFree(copy);
            return false;
        }
    }
    mConvertedCopies.Add(copy);
    *out = detail::CopyData(copy);
    if (outStride)
        *outStride = targetSize;
    return true;
}

// Hands out the elements, directly or as a converted copy, and leaves the matching lock held for
// Release. Write access zeroes the values first; use read-write access to keep them.
void* VykLayerElementArray::GetLocked(int access, int type)
{
    if (!mStorage) {
        mStatus = eVykArrayInvalidArgument;
        return nullptr;
    }
    const VykLayerElementArrayStatus previousStatus = mStatus;
    mStatus = eVykArraySuccess;
    // Kept for the undo path: a write pointer may already be out, and a failed call must not strip
    // it of its access or lock.
    const int previousAccess = mLockedAccess;
    bool tookRead = false;
    bool tookWrite = false;
    if (access == eVykArrayAccessRead) {
        if (mWriteLocked) {
            mStatus = eVykArrayLockConflict;
            return nullptr;
        }
        if (ReadLock() == 0)
            return nullptr;
        tookRead = true;
    } else if (access == eVykArrayAccessWrite) {
        if (mReadLockCount > 0) {
            mStatus = eVykArrayLockConflict;
            return nullptr;
        }
        if (!WriteLockDiscard())
            return nullptr;
        tookWrite = true;
    } else if (access == eVykArrayAccessReadWrite) {
        if (mReadLockCount > 0) {
            // Refused like the read lock primitive refuses: status unchanged.
            mStatus = previousStatus;
            return nullptr;
        }
        if (mLockedAccess & eVykArrayAccessRead) {
            mStatus = eVykArrayLockHeld;
            return nullptr;
        }
        mStorage->LockHook();
        mWriteLocked = true;
        tookWrite = true;
    }
    mLockedAccess = access;

    void* result = nullptr;
    // Type 0 stands for the array's own type.
    if (type == 0 || type == mDataType) {
        // Without a block the result is null and the lock is undone, yet the status stays
        // eVykArraySuccess, so null alone does not mean an error.
        result = mStorage->mBlock ? ElementAt(0) : nullptr;
    } else {
        size_t stride = mStride;
        // While a converted view is out, mStride describes the view's elements; Release sets it
        // back.
        if (MakeConvertedCopy(type, &result, &stride))
            mStride = stride;
        else
            mStatus = eVykArrayConversionFailed;
    }
    if (result)
        return result;

    // Refused: undo the lock and give back the access of a pointer still out.
    mLockedAccess = previousAccess;
    if (tookRead && !mWriteLocked && mReadLockCount > 0)
        --mReadLockCount;
    // With an earlier access still recorded, the write lock belongs to that pointer and stays.
    if (tookWrite && previousAccess == 0) {
        mStorage->UnlockHook();
        mWriteLocked = false;
    }
    return nullptr;
}

// Gives up the lock of a GetLocked or LockForOverwrite pointer, writes a converted copy back if
// the access included writing, and nulls the caller's pointer. A null pointer skips the ownership
// check but still gives up the lock.
void VykLayerElementArray::Release(void** pointer, int type)
{
    namespace detail = vyk_layer_element_array_detail;
    mStatus = eVykArraySuccess;
    // A pointer this array did not hand out changes nothing.
    int copyIndex = -1;
    if (pointer && *pointer) {
        for (int i = 0; i < mConvertedCopies.GetCount(); ++i) {
            if (detail::CopyData(mConvertedCopies[i]) == *pointer) {
                copyIndex = i;
                break;
            }
        }
        const bool isElements = mStorage && mStorage->mBlock && *pointer == ElementAt(0);
        if (copyIndex < 0 && !isElements) {
            mStatus = eVykArrayForeignPointer;
            return;
        }
    }

    const int released = mLockedAccess;
    if (released & eVykArrayAccessWrite) {
        // Cleared before the write-back below, which takes the write lock again and would be
        // refused by a leftover read bit.
        mLockedAccess = 0;
        if (mStorage)
            mStorage->UnlockHook();
        mWriteLocked = false;
    }
    if (released & eVykArrayAccessRead) {
        if (!mWriteLocked && mReadLockCount > 0)
            --mReadLockCount;
        // Several read views may share the access. With two out, the first Release lowers the
        // count from 2 to 1 and keeps the bit, and the second clears it.
        if (mReadLockCount == 0)
            mLockedAccess &= ~eVykArrayAccessRead;
    }
    if (!pointer || !*pointer)
        return;

    if (copyIndex >= 0) {
        void* copy = mConvertedCopies[copyIndex];
        // Taken off the list before it is freed, so the destructor does not free it again.
        mConvertedCopies.RemoveAt(copyIndex);
        if (released & eVykArrayAccessWrite) {
            const detail::ConvertedCopy record = *static_cast<detail::ConvertedCopy*>(copy);
            (void)type; // the copy knows its own type
            const int count = CountOf();
            // The array's count may no longer match the one the view was made with. A view of 5
            // over an array now holding 3 writes back 3, and elements without a counterpart stay
            // zero.
            const int written = record.count < count ? record.count : count;
            if (WriteLockDiscard()) {
                ResizeExact(count);
                for (int i = 0; i < written; ++i) {
                    if (!VykConvertValue(ElementAt(i), mDataType,
                                         detail::CopyData(copy) + static_cast<size_t>(i) * record.stride,
                                         record.type)) {
                        // Values converted before the failure stay written and the rest remain
                        // zero; the copy is freed either way.
                        mStatus = eVykArrayConversionFailed;
                        break;
                    }
                }
                WriteUnlock();
            }
        }
        VykFree(copy);
    }
    *pointer = nullptr;
    mStride = VykGetValueSize(mDataType);
}

// Copies the values byte by byte but not the data type or locks. A source without a block, or with
// a different element size, leaves this array empty. The source's lock state is not looked at.
void VykLayerElementArray::AssignFrom(const VykLayerElementArray& other)
{
    if (&other == this)
        return;
    if (!BeginWriteOperation(true))
        return;
    const int count = other.CountOf();
    if (!other.mStorage || !other.mStorage->mBlock || other.ElementSize() != ElementSize()) {
        VykFree(mStorage->mBlock);
        mStorage->mBlock = nullptr;
    } else {
        ResizeExact(count);
        if (count > 0)
            std::memcpy(ElementAt(0), other.ElementAt(0), static_cast<size_t>(count) * ElementSize());
    }
    EndWriteOperation();
}
