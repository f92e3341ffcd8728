// The archive-wide records of an Alembic archive on Ogawa, read from the root
// group's first six children: the two versions, the archive metadata, the
// time samplings, the indexed metadata table and the top object's group.
// Damage in any of them makes the archive unreadable.
#pragma once

#include "components/alembic/core/VykAbcMetadata.h"
#include "components/alembic/coreogawa/VykAbcOgawaBlocks.h"
#include "components/alembic/core/VykAbcTimeSampling.h"
#include "components/alembic/ogawa/VykOgawaGroup.h"

#include <cstdint>
#include <string>
#include <vector>

class VykOgawaArchive;
class VykOgawaData;
class VykStatus;

struct VykAbcOgawaRoot {
    // The oldest library version whose files are read.
    static constexpr int32_t kMinLibraryVersion = 9999;

    int32_t layoutVersion = 0;
    int32_t libraryVersion = 0;
    VykAbcMetadata archiveMetadata;
    // Never empty: an archive that stores none gets the default sampling 0.
    std::vector<VykAbcTimeSampling> samplings;
    std::vector<uint32_t> maxSamples;
    std::vector<std::string> indexedMetadata;
    VykAbcOgawaMetadataTable metadataTable;
    VykOgawaGroup topObject;
};

// Reads the root's records. Fails with InvalidFile when the root has fewer
// than six children, a child of the wrong kind, a version block that is not
// 4 bytes, a layout version other than 0, a library version below 9999, or a
// damaged sampling, metadata table or top object group.
bool VykAbcOgawaReadRoot(VykOgawaArchive& archive, VykAbcOgawaRoot& out, VykStatus* status);

// The whole block into out; false when it cannot be read.
bool VykAbcOgawaReadBlock(const VykOgawaData& data, std::string& out);
