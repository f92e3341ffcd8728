// The Ogawa back end of the abstract Alembic readers: opens an archive and
// builds its object and property readers as they are asked for, each from
// its group, which the container lets a reader open only once; the readers
// therefore keep what they read for the archive's lifetime.
#pragma once

#include "components/alembic/core/VykAbcReaders.h"

#include <memory>
#include <string>

class VykOgawaByteSource;
class VykStatus;

// Object and compound nesting deeper than this gives invalid readers.
constexpr int kVykAbcOgawaMaxDepth = 256;

// Opens the archive held by source (name is what the reader reports). Fails
// with the container's status for a damaged or unknown container, and with
// InvalidFile when the root records, the samplings, the metadata table, the
// top object's headers or its properties are damaged.
std::shared_ptr<VykAbcArchiveReader> VykAbcOgawaOpenArchive(std::unique_ptr<VykOgawaByteSource> source,
                                                            const std::string& name, VykStatus* status);
