// Builds small Ogawa files in memory for tests: records are appended in the
// order they are added, references come back as the raw u64 a group stores,
// and any u64 may be patched afterwards to damage the file on purpose.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class VykOgawaTestWriter
{
public:
    static constexpr uint64_t kDataBit = uint64_t(1) << 63;

    // A frozen version-1 header whose root offset is set by SetRoot.
    VykOgawaTestWriter();

    // Appends a data record; returns its reference (data bit set).
    uint64_t AddData(const std::string& bytes);
    // Appends a group record of the given references; returns its reference.
    uint64_t AddGroup(const std::vector<uint64_t>& children);
    void SetRoot(uint64_t groupReference) { PutU64(8, groupReference); }

    // Overwrites the u64 at offset (the file grows when needed).
    void PutU64(uint64_t offset, uint64_t value);
    uint64_t Offset(uint64_t reference) const { return reference & ~kDataBit; }

    const std::string& Bytes() const { return mBytes; }
    std::string& Bytes() { return mBytes; }

private:
    std::string mBytes;
};
