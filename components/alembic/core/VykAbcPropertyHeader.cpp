/*
 * Checks the changed range of a property and maps its sample indices to stored positions.
 */
#include "components/alembic/core/VykAbcPropertyHeader.h"

bool VykAbcPropertyHeader::HasValidChanges() const
{
    if (sampleCount == 0 || (firstChanged == 0 && lastChanged == 0))
        return true;
    return firstChanged >= 1 && firstChanged <= lastChanged && lastChanged <= sampleCount - 1;
}

uint64_t VykAbcPropertyHeader::StoredCount() const
{
    if (sampleCount == 0)
        return 0;
    if (firstChanged == 0 && lastChanged == 0)
        return 1;
    // With 10 samples, first 3 and last 6, samples 0, 3, 4, 5 and 6 are stored: 6 - 3 + 2 = 5.
    return lastChanged - firstChanged + 2;
}

uint64_t VykAbcPropertyHeader::StoredPosition(uint64_t index) const
{
    if (firstChanged == 0 && lastChanged == 0)
        return 0;
    // In that example index 2 maps to 0, 4 to 2, and 6 to 9 all to 4.
    if (index < firstChanged)
        return 0;
    if (index < lastChanged)
        return index - firstChanged + 1;
    return lastChanged - firstChanged + 1;
}
