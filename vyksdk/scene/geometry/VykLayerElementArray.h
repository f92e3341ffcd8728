// The typed arrays that hold a layer element's values: a growable block of
// fixed-size elements with a status word set by every operation, bookkeeping
// read and write locks, locked pointers kept until Release, and views converted
// to another base type that are written back on release.
#pragma once

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykVector2.h"
#include "vyksdk/foundation/VykVector4.h"
#include "vyksdk/kernel/VykColor.h"
#include "vyksdk/kernel/VykType.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

enum VykLayerElementArrayStatus : int32_t {
    eVykArraySuccess = 0,
    eVykArrayTypeMismatch = 1,
    eVykArrayConversionFailed = 2,
    eVykArrayInvalidArgument = 3,
    eVykArrayLockConflict = 4,
    eVykArrayReadLocked = 5,
    eVykArrayWriteLocked = 6,
    eVykArrayForeignPointer = 7,
    eVykArrayLockHeld = 8,
};

// Bits of the access asked of GetLocked.
enum VykLayerElementArrayAccess : int32_t {
    eVykArrayAccessNone = 0,
    eVykArrayAccessRead = 1,
    eVykArrayAccessWrite = 2,
    eVykArrayAccessReadWrite = 3,
};

// The storage of an array: one heap block (a count, a capacity in units of four
// elements, then the elements) and the element size. The hooks run when a lock
// is taken and when the write lock is given up; the default ones do nothing.
class VykLayerElementArrayStorage
{
public:
    static void* operator new(size_t size) { return VykMalloc(size); }
    static void operator delete(void* block) { VykFree(block); }

    explicit VykLayerElementArrayStorage(int elementSize) : mElementSize(elementSize) {}
    VykLayerElementArrayStorage(const VykLayerElementArrayStorage&) = delete;
    VykLayerElementArrayStorage& operator=(const VykLayerElementArrayStorage&) = delete;
    // Frees the block.
    virtual ~VykLayerElementArrayStorage();
    virtual void UnlockHook() {}
    virtual void LockHook() {}

    // The block's element count (0 without a block) and first element. The
    // array and the hooks of derived storages read and size the block through
    // these, the one place that knows its layout; hooks cannot use the array's
    // own operations, which would take the lock again and rerun the hooks.
    int GetBlockCount() const;
    char* GetBlockElements() const;
    // Count n and a block of exactly ceil(n / 4) units (at least one); the
    // elements past min(n, old count) are zero. A negative n counts as 0.
    void ResizeBlock(int count);
    // ResizeBlock without the zeroing: the elements past min(n, old count)
    // hold whatever the heap gave. Only for a caller that writes every one of
    // them before anything reads them.
    void ResizeBlockForOverwrite(int count);

    void* mBlock = nullptr;
    int32_t mElementSize = 0;
};

class VykLayerElementArray
{
public:
    static void* operator new(size_t size) { return VykMalloc(size); }
    static void operator delete(void* block) { VykFree(block); }

    // An empty array of the base type code; storage with the code's value size.
    explicit VykLayerElementArray(int dataType);
    VykLayerElementArray(const VykLayerElementArray&) = delete;
    VykLayerElementArray& operator=(const VykLayerElementArray&) = delete;
    virtual ~VykLayerElementArray();

    // A pointer to the elements (type 0 or the array's own code) or to a copy
    // converted to another code, holding the lock that the access asks for
    // until Release; null when refused.
    virtual void* GetLocked(int access, int type);
    // Ends a GetLocked: gives up its lock, writes a converted copy back when
    // the access could write, and nulls the caller's pointer.
    virtual void Release(void** pointer, int type);
    virtual size_t GetStride() const { return mStride; }
    // A new block of every element converted to the type; false when one does not convert.
    virtual bool MakeConvertedCopy(int type, void** out, size_t* outStride);

    int GetDataType() const { return mDataType; }
    VykLayerElementArrayStatus GetStatus() const { return mStatus; }
    void SetStatus(VykLayerElementArrayStatus status) { mStatus = status; }
    // Destroys the current storage and takes ownership of the given one.
    void SetStorage(VykLayerElementArrayStorage* storage);
    // As SetStorage, but the array only uses the given storage: its holder
    // keeps it for the array's whole life and frees it.
    void LendStorage(VykLayerElementArrayStorage* storage);
    VykLayerElementArrayStorage* GetStorage() const { return mStorage; }

    // The count; 0 without storage, -1 while the write lock is held.
    int GetCount();
    void SetCount(int count);
    // Count n and a block of exactly ceil(n / 4) units (at least one).
    void Resize(int count);
    // Count n (at least 1) and the elements under a write lock, as GetLocked
    // with write access gives them, but their values left unset (not zeroed,
    // not kept): the caller writes all n before Release. Null when refused.
    void* LockForOverwrite(int count);
    void AddMultiple(int count);
    void Clear();

    int InsertAt(int index, const void* item, int type);
    int Add(const void* item, int type);
    void SetAt(int index, const void* item, int type);
    void SetLast(const void* item, int type);
    void RemoveAt(int index, void* outItem, int type);
    void RemoveLast(void* outItem, int type);
    // Removes the elements at the ascending, distinct positions in one pass;
    // positions outside the array are skipped. The number removed; 0 when
    // the write lock is refused.
    int RemoveSorted(const int32_t* positions, int count);
    bool Remove(const void* item, int type);
    // Out of range: the output is zero-filled and the result false.
    bool GetAt(int index, void* outItem, int type);
    bool GetFirst(void* outItem, int type);
    bool GetLast(void* outItem, int type);
    int Find(const void* item);
    int FindAfter(int start, const void* item);
    int FindBefore(int start, const void* item);
    bool IsEqual(const VykLayerElementArray& other) const;
    // Copies the other array's count and values (the template's assignment);
    // an array of another element size leaves this one empty.
    void AssignFrom(const VykLayerElementArray& other);

    void* GetItemPointer(int index, int type);
    void GetItemPointerUnderLock(int index, void** outPointer, int type);
    void* GetRawPointer();
    bool IsInUse() const;

    // The lock primitives.
    int ReadLock();
    int ReadUnlock();
    bool WriteLock();
    bool WriteLockDiscard();
    void WriteUnlock();

    int GetReadLockCount() const { return mReadLockCount; }
    bool IsWriteLocked() const { return mWriteLocked; }

protected:
    // The write-lock protocol of the bulk operations: false when refused. An
    // operation that may move or free the block is refused with LockHeld while
    // a locked pointer is out, so that pointer never dangles.
    bool BeginWriteOperation(bool movesBlock);
    void EndWriteOperation();
    // The element at index under a transient write lock; null when refused or out of range.
    void* LockedElement(int index);

    bool AcceptsType(int type) const { return type == 0 || type == mDataType; }
    int CountOf() const;
    char* ElementAt(int index) const;
    size_t ElementSize() const { return static_cast<size_t>(mStorage->mElementSize); }
    // Block growth and shrinking on an array whose write lock is held.
    bool GrowBy(int count);
    void ResizeExact(int count);
    void DiscardValues();
    void RemoveElement(int index, void* outItem);

    int32_t mDataType = 0;
    VykLayerElementArrayStatus mStatus = eVykArraySuccess;
    int32_t mReadLockCount = 0;
    bool mWriteLocked = false;
    // The storage the array starts with lives in the array itself (one
    // allocation less per array); one given by SetStorage replaces it.
    VykLayerElementArrayStorage mOwnStorage;
    VykLayerElementArrayStorage* mStorage = nullptr;
    size_t mStride = 0;
    int32_t mLockedAccess = 0;
    bool mRawPointerGiven = false;
    // The storage in use is one LendStorage gave (not freed here); beside
    // the flag above, in room the array has anyway.
    bool mStorageLent = false;
    // The converted views handed out, each with its type and count.
    VykArray<void*> mConvertedCopies;
};

// The base type code of an element type.
template <typename T>
constexpr int VykLayerElementBaseType()
{
    if constexpr (std::is_pointer_v<T>)
        return eVykReference;
    else if constexpr (std::is_same_v<T, bool>)
        return eVykBool;
    else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, int32_t>)
        return eVykInt;
    else if constexpr (std::is_same_v<T, float>)
        return eVykFloat;
    else if constexpr (std::is_same_v<T, double>)
        return eVykDouble;
    else if constexpr (std::is_same_v<T, VykVector2> || std::is_same_v<T, VykDouble2>)
        return eVykDouble2;
    else if constexpr (std::is_same_v<T, VykVector4> || std::is_same_v<T, VykColor>
                       || std::is_same_v<T, VykDouble4>)
        return eVykDouble4;
    else
        static_assert(sizeof(T) == 0, "no base type for this element type");
}

// The value that the array's operator[] yields outside the array: white opaque
// for colours, zero for everything else.
template <typename T>
inline T VykLayerElementDummyValue()
{
    if constexpr (std::is_same_v<T, VykColor>)
        return VykColor(1.0, 1.0, 1.0, 1.0);
    else
        return T{};
}

template <typename T>
class VykLayerElementArrayTemplate : public VykLayerElementArray
{
public:
    static void* operator new(size_t size) { return VykMalloc(size); }
    static void operator delete(void* block) { VykFree(block); }

    static constexpr int kBaseType = VykLayerElementBaseType<T>();

    VykLayerElementArrayTemplate() : VykLayerElementArray(kBaseType) {}
    ~VykLayerElementArrayTemplate() override = default;

    // A zero value when out of range.
    T GetAt(int index)
    {
        T value{};
        std::memset(static_cast<void*>(&value), 0, sizeof(T));
        VykLayerElementArray::GetAt(index, &value, kBaseType);
        return value;
    }
    void SetAt(int index, const T& item) { VykLayerElementArray::SetAt(index, &item, kBaseType); }
    int Add(const T& item) { return VykLayerElementArray::Add(&item, kBaseType); }
    int InsertAt(int index, const T& item) { return VykLayerElementArray::InsertAt(index, &item, kBaseType); }
    T RemoveAt(int index)
    {
        T value{};
        VykLayerElementArray::RemoveAt(index, &value, kBaseType);
        return value;
    }
    int Find(const T& item) { return VykLayerElementArray::Find(&item); }
    T* GetLocked(int access = eVykArrayAccessRead)
    {
        return static_cast<T*>(VykLayerElementArray::GetLocked(access, kBaseType));
    }
    void Release(T** pointer)
    {
        void* raw = *pointer;
        VykLayerElementArray::Release(&raw, kBaseType);
        *pointer = static_cast<T*>(raw);
    }
    T* LockForOverwrite(int count) { return static_cast<T*>(VykLayerElementArray::LockForOverwrite(count)); }
    using VykLayerElementArray::GetLocked;
    using VykLayerElementArray::Release;

    // The element, or the dummy (restored to its value first, so a write made
    // through an earlier out-of-range reference does not show).
    T& operator[](int index)
    {
        void* element = LockedElement(index);
        if (element)
            return *static_cast<T*>(element);
        mDummy = VykLayerElementDummyValue<T>();
        return mDummy;
    }

    VykLayerElementArrayTemplate& operator=(const VykLayerElementArrayTemplate& other)
    {
        AssignFrom(other);
        return *this;
    }

private:
    T mDummy = VykLayerElementDummyValue<T>();
};
