/*
 * Appends records to one byte string, each led by its u64 length or child count, so a record's
 * offset is the string's size before it was added.
 */
#include "tests/support/alembic/VykOgawaTestWriter.h"

VykOgawaTestWriter::VykOgawaTestWriter()
{
    // The explicit length keeps the embedded zero byte, which would otherwise end the literal.
    mBytes.assign("Ogawa\xFF\x00\x01", 8);
    mBytes.append(8, '\0');
}

void VykOgawaTestWriter::PutU64(uint64_t offset, uint64_t value)
{
    if (mBytes.size() < offset + 8)
        mBytes.resize(offset + 8, '\0');
    for (int i = 0; i < 8; ++i)
        mBytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint64_t VykOgawaTestWriter::AddData(const std::string& bytes)
{
    const uint64_t offset = mBytes.size();
    PutU64(offset, bytes.size());
    mBytes += bytes;
    return offset | kDataBit;
}

uint64_t VykOgawaTestWriter::AddGroup(const std::vector<uint64_t>& children)
{
    const uint64_t offset = mBytes.size();
    PutU64(offset, children.size());
    for (uint64_t child : children)
        PutU64(mBytes.size(), child);
    return offset;
}
