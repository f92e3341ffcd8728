/*
 * Answers bounded reads over a memory block or an open file. Read() settles the range, the empty
 * request and the null buffer before it calls the subclass's ReadInside(), which relies on that
 * range check. ReadU64() takes the same path, and the size fixed at construction is the bound
 * throughout.
 */
#include "components/alembic/ogawa/VykOgawaByteSource.h"

#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/platform/VykPlatformFile.h"

#include <cstring>

bool VykOgawaByteSource::Read(uint64_t offset, void* out, uint64_t size) const
{
    // Comes before the empty test: an empty read past the end fails, while one at exactly Size()
    // succeeds, even with a null out.
    if (!Contains(offset, size))
        return false;
    if (size == 0)
        return true;
    // Where size_t has 32 bits, a larger size would be cut by the cast below.
    if (!out || size > SIZE_MAX)
        return false;
    return ReadInside(offset, out, static_cast<size_t>(size));
}

bool VykOgawaByteSource::ReadU64(uint64_t offset, uint64_t& value) const
{
    unsigned char bytes[8];
    if (!Read(offset, bytes, 8))
        return false;
    value = VykOgawaLoadU64(bytes);
    return true;
}

// Null data counts as size 0, so a non-empty read fails before mData is used.
VykOgawaMemorySource::VykOgawaMemorySource(const void* data, size_t size)
    : VykOgawaByteSource(data ? size : 0), mData(static_cast<const unsigned char*>(data))
{
}

bool VykOgawaMemorySource::ReadInside(uint64_t offset, void* out, size_t size) const
{
    std::memcpy(out, mData + offset, size);
    return true;
}

std::unique_ptr<VykOgawaFileSource> VykOgawaFileSource::Open(const char* path, VykStatus* status)
{
    int64_t size = 0;
    FILE* file = path ? VykPlatformOpenRegularFile(path, &size) : nullptr;
    if (!file || size < 0) {
        if (file)
            fclose(file);
        if (status)
            status->SetCodeMessage(VykStatus::InvalidFile, "Cannot open the archive \"%s\"", path ? path : "");
        return nullptr;
    }
    return std::unique_ptr<VykOgawaFileSource>(new VykOgawaFileSource(file, static_cast<uint64_t>(size)));
}

VykOgawaFileSource::~VykOgawaFileSource()
{
    fclose(mFile);
}

bool VykOgawaFileSource::ReadInside(uint64_t offset, void* out, size_t size) const
{
    if (offset > static_cast<uint64_t>(INT64_MAX))
        return false;
    return VykPlatformReadFileAt(mFile, static_cast<int64_t>(offset), out, size);
}
