/*
 * Turns block-relative reads into source reads, testing the range by subtraction so that offset +
 * size cannot overflow.
 */
#include "components/alembic/ogawa/VykOgawaData.h"

#include "components/alembic/ogawa/VykOgawaByteSource.h"

bool VykOgawaData::Read(uint64_t offset, void* out, uint64_t size) const
{
    if (offset > mSize || size > mSize - offset)
        return false;
    // Succeeds even for the default block, which has no source.
    if (size == 0)
        return true;
    return mSource && mSource->Read(mPosition + offset, out, size);
}
