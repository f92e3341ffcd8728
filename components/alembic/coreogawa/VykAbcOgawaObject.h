// An object's group on Ogawa: its top compound at child 0, its k child
// objects at 1 to k and their headers in the last child.
#pragma once

#include "components/alembic/core/VykAbcObjectHeader.h"

#include <cstddef>
#include <string>
#include <vector>

class VykAbcOgawaMetadataTable;
class VykOgawaArchive;
class VykOgawaGroup;
class VykStatus;

// The position in an object's group of its top compound and of child i.
constexpr size_t kVykAbcOgawaObjectProperties = 0;
constexpr size_t VykAbcOgawaChildObjectPosition(size_t child) { return child + 1; }

// Reads the child headers of the object named fullName whose group is
// object. Fails with InvalidFile when the group is not k + 2 children (the
// last a data block, the k before it groups) for k parsed headers, or the
// header block is damaged.
bool VykAbcOgawaReadChildHeaders(const VykOgawaArchive& archive, const VykOgawaGroup& object,
                                 const std::string& fullName, const VykAbcOgawaMetadataTable& indexedMetadata,
                                 std::vector<VykAbcObjectHeader>& out, VykStatus* status);
