// A data block of an Ogawa archive: where its bytes lie and how many there
// are. Reads go through the archive's byte source and stay inside the block.
// A default-made block is the empty one.
#pragma once

#include <cstdint>

class VykOgawaByteSource;

class VykOgawaData
{
public:
    VykOgawaData() = default;

    uint64_t Size() const { return mSize; }
    // The offset of the block's first byte in the file (0 when empty).
    uint64_t Position() const { return mPosition; }

    // Copies size bytes from offset within the block into out; false when
    // the range leaves the block or the read fails.
    bool Read(uint64_t offset, void* out, uint64_t size) const;
    // The whole block into out, which holds Size() bytes.
    bool ReadAll(void* out) const { return Read(0, out, mSize); }

private:
    friend class VykOgawaArchive;
    VykOgawaData(const VykOgawaByteSource* source, uint64_t position, uint64_t size)
        : mSource(source), mPosition(position), mSize(size)
    {
    }

    const VykOgawaByteSource* mSource = nullptr;
    uint64_t mPosition = 0;
    uint64_t mSize = 0;
};
