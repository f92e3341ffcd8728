// A chained-file layer that computes the CRC-32 of the whole file beneath it
// (polynomial 0x04C11DB7, most significant bit first, initial value all ones,
// no final complement). Reading, it checks that the file ends with a valid
// CRC; writing, closing it appends one.
#pragma once

#include "vyksdk/iocore/field/VykChainedFile.h"

#include <cstdint>

class VykCrcFile : public VykChainedFile
{
public:
    // What the register holds after a whole file that ends with its CRC,
    // stored most significant byte first.
    static constexpr uint32_t kResidue = 0xC704DD7Bu;

    // Same arguments as a chained file; the field IO passes (0, the bottom
    // chained file, 1, false).
    VykCrcFile(int64_t startOffset, VykChainedFile* inner, int32_t mode, bool ownsInner);

    // The register after every byte of the file, read through this layer; the
    // position is restored. Also 0xFFFFFFFF for an empty file.
    uint32_t ComputeCrc();
    // True in mode 1 when the file holds at least its 4-byte CRC, every byte
    // could be read and the register ends on kResidue.
    bool HasValidCrc();
    // In mode 3, appends the complemented CRC of the file as written, most
    // significant byte first; then closes the layer beneath. False when the
    // CRC could not be written whole or the close fails.
    bool Close() override;

    uint32_t GetTableEntry(int index) const { return mTable[index & 0xff]; }

private:
    // The register over the whole file; false when a byte could not be read.
    bool Compute(uint32_t* crc, int64_t* size);

    uint32_t mTable[256] = {};
};
