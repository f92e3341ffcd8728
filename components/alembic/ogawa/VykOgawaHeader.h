// The 16-byte header at the start of an Ogawa file: magic, frozen flag,
// container version and the root group's offset.
#pragma once

#include <cstdint>

class VykOgawaByteSource;
class VykStatus;

struct VykOgawaHeader {
    static constexpr uint64_t kSize = 16;
    static constexpr uint8_t kFrozen = 0xFF;
    static constexpr uint16_t kVersion = 1;

    bool frozen = false;
    uint16_t version = 0;
    uint64_t rootOffset = 0;
};

// True when source begins with the Ogawa magic (whatever follows).
bool VykOgawaHasMagic(const VykOgawaByteSource& source);

// Reads and checks the header: the magic, the frozen flag and version 1.
// Fails with InvalidFile (no magic, unfinished file, short file) or
// UnsupportedFileVersion (another container version). The root offset is
// read but checked by the archive.
bool VykOgawaReadHeader(const VykOgawaByteSource& source, VykOgawaHeader& out, VykStatus* status);
