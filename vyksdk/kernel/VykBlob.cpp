/*
 * Copies of a blob share one heap block and one separately allocated count, so copying costs an
 * increment and the bytes are duplicated only when Modify finds another sharer. Assign takes in
 * outside bytes for the data constructor and for Modify, and Release gives a share back. A blob
 * either has count, data and size all set or is empty with two null pointers and size 0. The count
 * is a plain integer, so blobs sharing a block must not be copied or released on two threads at
 * once.
 */
#include "vyksdk/kernel/VykBlob.h"

#include "vyksdk/foundation/VykAlloc.h"

#include <cstring>

VykBlob::VykBlob(int size)
{
    if (size <= 0)
        return;
    int32_t* count = static_cast<int32_t*>(VykMalloc(sizeof(int32_t)));
    try {
        // No destructor runs for a blob whose constructor throws, so the count must be freed here.
        mData = VykCalloc(static_cast<size_t>(size), 1);
    } catch (...) {
        VykFree(count);
        throw;
    }
    *count = 1;
    mRefCount = count;
    mSize = size;
}

VykBlob::VykBlob(const void* data, int size)
{
    Assign(data, size);
}

VykBlob::VykBlob(const VykBlob& other)
    : mRefCount(other.mRefCount), mData(other.mData), mSize(other.mSize)
{
    if (mRefCount)
        ++*mRefCount;
}

VykBlob::VykBlob(VykBlob&& other) noexcept
    : mRefCount(other.mRefCount), mData(other.mData), mSize(other.mSize)
{
    other.mRefCount = nullptr;
    other.mData = nullptr;
    other.mSize = 0;
}

VykBlob& VykBlob::operator=(const VykBlob& other)
{
    // Equal data pointers mean that both blobs already share the block or both are empty, so the
    // count is already right.
    if (this == &other || mData == other.mData)
        return *this;
    Release();
    mRefCount = other.mRefCount;
    mData = other.mData;
    mSize = other.mSize;
    if (mRefCount)
        ++*mRefCount;
    return *this;
}

VykBlob& VykBlob::operator=(VykBlob&& other) noexcept
{
    if (this == &other)
        return *this;
    Release();
    mRefCount = other.mRefCount;
    mData = other.mData;
    mSize = other.mSize;
    other.mRefCount = nullptr;
    other.mData = nullptr;
    other.mSize = 0;
    return *this;
}

void VykBlob::Assign(const void* data, int size)
{
    // Copy first: data may point into the block this blob releases.
    void* block = nullptr;
    int32_t* count = nullptr;
    if (data && size > 0) {
        block = VykMalloc(static_cast<size_t>(size));
        std::memcpy(block, data, static_cast<size_t>(size));
        try {
            count = static_cast<int32_t*>(VykMalloc(sizeof(int32_t)));
        } catch (...) {
            VykFree(block);
            throw;
        }
        *count = 1;
    }
    Release();
    mRefCount = count;
    mData = block;
    mSize = block ? size : 0;
}

void VykBlob::Clear()
{
    Release();
}

void VykBlob::Release()
{
    if (mRefCount && --*mRefCount <= 0) {
        VykFree(mData);
        VykFree(mRefCount);
    }
    mRefCount = nullptr;
    mData = nullptr;
    mSize = 0;
}

bool VykBlob::operator==(const VykBlob& other) const
{
    if (mSize != other.mSize)
        return false;
    // Two empty blobs stop here, which keeps their null pointers away from memcmp.
    if (mSize == 0 || mData == other.mData)
        return true;
    return std::memcmp(mData, other.mData, static_cast<size_t>(mSize)) == 0;
}

void* VykBlob::Modify()
{
    // With a count of 2, Assign gives this blob a new block with count 1 and lowers the old count
    // to 1, leaving the other blob's bytes untouched.
    if (mRefCount && *mRefCount > 1)
        Assign(mData, mSize);
    return mData;
}
