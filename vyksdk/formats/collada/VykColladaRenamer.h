// The COLLADA names of a scene's objects: before a write every name becomes a
// legal, unique XML name (escaped bytes, clash suffixes, letter case kept
// apart); after a read the escapes and suffixes are undone.
#pragma once

#include "vyksdk/io/VykRenamingStrategy.h"

class VykColladaRenamer : public VykRenamingStrategy
{
public:
    VykColladaRenamer() : VykRenamingStrategy(':') {}

    // RestoreName on every object connected to the scene itself; true (also
    // for a null scene). Namespaces end empty.
    bool DecodeScene(VykScene* scene) override;
    // LegalizeName on the same objects; true.
    bool EncodeScene(VykScene* scene) override;
    // Undoes the escapes, then strips a clash suffix and restores a letter-case
    // record; true when the suffix or the record was removed.
    bool DecodeName(VykNameRecord& record) override;
    // Escapes every byte outside letters, digits, '-', '_' and '.', a leading
    // byte that is not a letter or '_', and makes the name unique (case-
    // sensitively) with "_ncl1_" and a count; true when a suffix was added.
    bool EncodeName(VykNameRecord& record, bool nameOnlyKey) override;
};
