// Where an Ogawa reader's bytes come from: a memory block or a file read by
// positional reads. Every read is checked against the source's size before it
// is made, so a hostile offset or length can never reach past the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

class VykStatus;

class VykOgawaByteSource
{
public:
    virtual ~VykOgawaByteSource() = default;
    VykOgawaByteSource(const VykOgawaByteSource&) = delete;
    VykOgawaByteSource& operator=(const VykOgawaByteSource&) = delete;

    uint64_t Size() const { return mSize; }

    // True when [offset, offset + size) lies inside the source (no overflow).
    bool Contains(uint64_t offset, uint64_t size) const { return offset <= mSize && size <= mSize - offset; }

    // Copies size bytes at offset into out. False when the range leaves the
    // source or the read fails; out must not be used then.
    bool Read(uint64_t offset, void* out, uint64_t size) const;

    // The little-endian u64 at offset; false when it is not all inside.
    bool ReadU64(uint64_t offset, uint64_t& value) const;

protected:
    explicit VykOgawaByteSource(uint64_t size) : mSize(size) {}
    // Reads a range already known to lie inside the source.
    virtual bool ReadInside(uint64_t offset, void* out, size_t size) const = 0;

private:
    uint64_t mSize;
};

// Reads from a caller's memory block, which must outlive the source.
class VykOgawaMemorySource final : public VykOgawaByteSource
{
public:
    VykOgawaMemorySource(const void* data, size_t size);

private:
    bool ReadInside(uint64_t offset, void* out, size_t size) const override;

    const unsigned char* mData;
};

// Reads a regular file by positional reads; safe to read from several threads.
class VykOgawaFileSource final : public VykOgawaByteSource
{
public:
    // Null, with the status set, when path is not a regular file that opens.
    static std::unique_ptr<VykOgawaFileSource> Open(const char* path, VykStatus* status);
    ~VykOgawaFileSource() override;

private:
    VykOgawaFileSource(FILE* file, uint64_t size) : VykOgawaByteSource(size), mFile(file) {}
    bool ReadInside(uint64_t offset, void* out, size_t size) const override;

    FILE* mFile;
};

// The little-endian u64 at bytes (unaligned).
inline uint64_t VykOgawaLoadU64(const unsigned char* bytes)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}
