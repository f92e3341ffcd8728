// The chunk tags of the channel cache files.
#pragma once

#include <cstdint>

// A four-character chunk tag, the first character in the most significant byte.
constexpr uint32_t VykChunkTag(const char (&tag)[5])
{
    // The cast to uint8_t comes first so that a character above 127 is not sign-extended into the
    // higher bytes. "SIZE" (0x53, 0x49, 0x5A, 0x45) gives 0x53495A45.
    return (uint32_t(uint8_t(tag[0])) << 24) | (uint32_t(uint8_t(tag[1])) << 16) | (uint32_t(uint8_t(tag[2])) << 8) |
           uint32_t(uint8_t(tag[3]));
}

// Tags are compile-time constants and can serve as case labels. The array parameter takes exactly
// four characters and the terminator, so a literal of another length does not compile. As the
// first character is the top byte, a tag stored in a file in that order has to be read as a
// big-endian number.
inline constexpr uint32_t kVykTagBool = VykChunkTag("BOOL");
inline constexpr uint32_t kVykTagCache = VykChunkTag("CACH");
inline constexpr uint32_t kVykTagChannelName = VykChunkTag("CHNM");
inline constexpr uint32_t kVykTagMyChannel = VykChunkTag("MYCH");
inline constexpr uint32_t kVykTagDoubleArray = VykChunkTag("DBLA");
inline constexpr uint32_t kVykTagDoubleVectorArray = VykChunkTag("DVCA");
inline constexpr uint32_t kVykTagEndTime = VykChunkTag("ETIM");
inline constexpr uint32_t kVykTagFloatArray = VykChunkTag("FBCA");
inline constexpr uint32_t kVykTagFloatVectorArray = VykChunkTag("FVCA");
inline constexpr uint32_t kVykTagInt32 = VykChunkTag("INT3");
inline constexpr uint32_t kVykTagIntArray = VykChunkTag("INTA");
inline constexpr uint32_t kVykTagSize = VykChunkTag("SIZE");
inline constexpr uint32_t kVykTagStartTime = VykChunkTag("STIM");
inline constexpr uint32_t kVykTagTime = VykChunkTag("TIME");
inline constexpr uint32_t kVykTagVersion = VykChunkTag("VRSN");
