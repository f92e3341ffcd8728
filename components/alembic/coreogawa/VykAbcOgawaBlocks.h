// Parsers of the Alembic records that the Ogawa back end stores in data
// blocks: time samplings, the indexed metadata table and an object's child
// headers and a compound's property headers. Each takes the block's bytes, checks every field against the
// block's end and fails (false, out emptied) on the first damaged one.
#pragma once

#include "components/alembic/core/VykAbcObjectHeader.h"
#include "components/alembic/core/VykAbcPropertyHeader.h"
#include "components/alembic/core/VykAbcTimeSampling.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The index of inline metadata in a header, and the largest table block.
constexpr uint8_t kVykAbcInlineMetadata = 255;
constexpr size_t kVykAbcMaxIndexedMetadataBytes = 65536;

// The samplings stored back to back, with each one's max-samples field.
// An empty block holds none.
bool VykAbcOgawaParseTimeSamplings(std::string_view block, std::vector<VykAbcTimeSampling>& samplings,
                                   std::vector<uint32_t>& maxSamples);

// The indexed metadata, parsed once per archive and shared by the headers
// that name it.
class VykAbcOgawaMetadataTable
{
public:
    VykAbcOgawaMetadataTable() = default;
    // Parses every text of the table (entry k of the file is texts[k - 1]).
    VykAbcOgawaMetadataTable(const std::vector<std::string>& texts);

    // The metadata a header's index other than inline names: 0 is empty, 1
    // to the table's size an entry. False for any other index.
    bool Get(uint8_t index, VykAbcMetadata& out) const;

private:
    std::vector<VykAbcMetadata> mEntries;
};

// The metadata texts of the table (entry k of the file is out[k - 1]).
bool VykAbcOgawaParseIndexedMetadata(std::string_view block, std::vector<std::string>& out);

// The metadata text that index names in a header, inline text aside: 0 is
// empty, 1 to the table's size an entry. False for any other index.
bool VykAbcOgawaIndexedMetadataText(const std::vector<std::string>& table, uint8_t index, std::string_view& out);

// The child headers of an object whose full name is parentFullName, from its
// header block (the records, then 32 bytes of hashes). Names must be
// non-empty, unique and free of '/'.
bool VykAbcOgawaParseObjectHeaders(std::string_view block, const VykAbcOgawaMetadataTable& indexedMetadata,
                                   const std::string& parentFullName, std::vector<VykAbcObjectHeader>& out);

// The property headers of a compound's header block, for an archive of
// samplingCount samplings. Checks each header's size hint, kind, POD code,
// extent, sampling index, metadata index, name (non-empty, unique in the
// compound) and changed indices, and that the headers end with the block.
bool VykAbcOgawaParsePropertyHeaders(std::string_view block, const VykAbcOgawaMetadataTable& indexedMetadata,
                                     size_t samplingCount, std::vector<VykAbcPropertyHeader>& out);
