/*
 * Resolves a property's time sampling through its object's archive, with a default-constructed
 * sampling when the archive has none at that index.
 */
#include "components/alembic/core/VykAbcReaders.h"

const VykAbcTimeSampling& VykAbcSampledReader::GetTimeSampling() const
{
    static const VykAbcTimeSampling kDefault;
    const VykAbcTimeSampling* sampling =
        GetObject().GetArchive().GetTimeSampling(GetHeader().timeSamplingIndex);
    return sampling ? *sampling : kDefault;
}
