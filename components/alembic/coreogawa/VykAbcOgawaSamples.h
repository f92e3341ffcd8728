// Reads the samples of scalar and array properties from their Ogawa groups.
// A scalar property's group holds one data block per stored sample; an array
// property's holds two per stored sample (values, then dimensions). Every
// block starts with a 16-byte key; an empty array sample is an empty block.
// Values are sized from the bytes the block really has, never from a count
// or a dimension alone.
#pragma once

#include "components/alembic/core/VykAbcPropertyHeader.h"
#include "components/alembic/core/VykAbcSample.h"

#include <cstdint>

class VykOgawaArchive;
class VykOgawaGroup;
class VykStatus;

// True when the property's group holds a data block (and, for arrays, a
// dimensions block) for every stored sample.
bool VykAbcOgawaHasStoredSamples(const VykOgawaGroup& property, const VykAbcPropertyHeader& header);

// Reads sample index of a scalar property. Fails with IndexOutOfRange past
// the sample count and InvalidFile when the block is missing, is not exactly
// extent values long, or holds another number of strings than the extent.
bool VykAbcOgawaReadScalarSample(const VykOgawaArchive& archive, const VykOgawaGroup& property,
                                 const VykAbcPropertyHeader& header, uint64_t index, VykAbcSample& out,
                                 VykStatus* status);

// Reads sample index of an array property. Fails as for scalars, and when
// the block is 1 to 15 bytes long, the values do not divide into whole
// elements, or stored dimensions disagree with the element count.
bool VykAbcOgawaReadArraySample(const VykOgawaArchive& archive, const VykOgawaGroup& property,
                                const VykAbcPropertyHeader& header, uint64_t index, VykAbcSample& out,
                                VykStatus* status);
