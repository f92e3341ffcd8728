// One child entry of an Ogawa group: the top bit tells a data block from a
// group, the low 63 bits are the record's offset, and offset 0 stands for an
// empty group or an empty data block that nothing is stored for.
#pragma once

#include <cstdint>

struct VykOgawaReference {
    static constexpr uint64_t kDataBit = uint64_t(1) << 63;

    uint64_t raw = 0;

    bool IsData() const { return (raw & kDataBit) != 0; }
    bool IsGroup() const { return !IsData(); }
    uint64_t Offset() const { return raw & ~kDataBit; }
    // An empty group or data block: valid, with nothing stored.
    bool IsEmpty() const { return Offset() == 0; }
};
