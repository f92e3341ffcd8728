/*
 * Runs a table-driven CRC over a whole file through the layer's own reads. The constructor fills
 * the table that each pass looks up byte by byte. Checking on reading and appending on writing
 * both rest on one such pass, which starts at offset 0 and puts the position back. Close has to
 * finish that pass before it writes, or the four new bytes would be counted too.
 */
#include "vyksdk/iocore/field/VykCrcFile.h"

namespace vyk_crc_file_detail {

constexpr uint32_t kPolynomial = 0x04C11DB7u;

uint32_t Step(const uint32_t* table, uint32_t crc, uint8_t byte)
{
    return (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xff];
}

} // namespace vyk_crc_file_detail

VykCrcFile::VykCrcFile(int64_t startOffset, VykChainedFile* inner, int32_t mode, bool ownsInner)
    : VykChainedFile(startOffset, inner, mode, ownsInner)
{
    // Entry i is the register left after shifting i, placed in the top byte, through eight bits.
    // For i = 1 the set bit reaches the top after seven shifts and the eighth gives 0x04C11DB7.
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t entry = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            entry = (entry & 0x80000000u) ? (entry << 1) ^ vyk_crc_file_detail::kPolynomial : entry << 1;
        mTable[i] = entry;
    }
}

bool VykCrcFile::Compute(uint32_t* crc, int64_t* size)
{
    *crc = 0xFFFFFFFFu;
    *size = 0;
    if (!IsOpen())
        return false;
    const int64_t position = Tell();
    const bool atEnd = Seek(0, 2);
    const int64_t end = atEnd ? Tell() : -1;
    if (end < 0 || !Seek(0, 0)) {
        Seek(position, 0);
        return false;
    }
    // Bytes are read in pieces through this layer; the register still takes
    // them one at a time.
    uint8_t piece[4096];
    int64_t remaining = end;
    bool complete = true;
    while (remaining > 0) {
        const size_t want = remaining < static_cast<int64_t>(sizeof piece) ? static_cast<size_t>(remaining)
                                                                           : sizeof piece;
        const size_t got = Read(piece, want);
        for (size_t i = 0; i < got; ++i)
            *crc = vyk_crc_file_detail::Step(mTable, *crc, piece[i]);
        // A short read must end the loop: with got at 0, remaining would never shrink.
        if (got < want) {
            complete = false;
            break;
        }
        remaining -= static_cast<int64_t>(got);
    }
    Seek(position, 0);
    *size = end;
    return complete;
}

uint32_t VykCrcFile::ComputeCrc()
{
    uint32_t crc = 0;
    int64_t size = 0;
    Compute(&crc, &size);
    return crc;
}

bool VykCrcFile::HasValidCrc()
{
    if (mMode != kChainReading)
        return false;
    uint32_t crc = 0;
    int64_t size = 0;
    // A file shorter than its CRC cannot hold one.
    return Compute(&crc, &size) && size >= 4 && crc == kResidue;
}

bool VykCrcFile::Close()
{
    bool appended = true;
    if (mMode == kChainWriting) {
        uint32_t crc = 0;
        int64_t size = 0;
        appended = Compute(&crc, &size);
        if (appended) {
            const uint32_t value = ~crc;
            const uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                                      static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
            // Compute has put the old position back, so the end must be sought again before
            // appending.
            appended = Seek(0, 2) && Write(bytes, 4) == 4;
        }
    }
    const bool closed = VykChainedFile::Close();
    return appended && closed;
}
