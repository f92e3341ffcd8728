// A byte buffer shared by reference count between copies; Modify makes a
// private copy before the first write to a shared buffer.
#pragma once

#include <cstdint>

class VykBlob
{
public:
    VykBlob() = default;
    // A new zero-filled block of size bytes; a size of 0 or less is the empty blob.
    explicit VykBlob(int size);
    // A copy of size bytes of data; a size of 0 or less (or null data) is the empty blob.
    VykBlob(const void* data, int size);
    VykBlob(const VykBlob& other);
    VykBlob(VykBlob&& other) noexcept;
    ~VykBlob() { Clear(); }

    VykBlob& operator=(const VykBlob& other);
    VykBlob& operator=(VykBlob&& other) noexcept;

    // Releases the own block, then copies as the (data, size) constructor.
    void Assign(const void* data, int size);
    // Drops this blob's share of the block (freeing it with the last share); empty afterwards.
    void Clear();

    // Equal sizes and, for a non-zero size, equal bytes.
    bool operator==(const VykBlob& other) const;
    bool operator!=(const VykBlob& other) const { return !(*this == other); }

    // The writable bytes, copied first when another blob shares them; null when empty.
    void* Modify();
    const void* GetData() const { return mData; }
    int GetSize() const { return mSize; }
    bool IsEmpty() const { return mSize == 0; }

private:
    void Release();

    int32_t* mRefCount = nullptr;
    void* mData = nullptr;
    int32_t mSize = 0;
};
