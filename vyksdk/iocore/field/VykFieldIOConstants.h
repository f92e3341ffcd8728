// The integrity constants of binary VYK files and the password key. Stored
// files depend on every byte here: these values are fixed for good.
#pragma once

#include <cstdint>

// Every "FileId" is this block mixed with the section's creation time.
inline constexpr uint8_t kVykFileIdBase[16] = {
    0xcc, 0x89, 0xd6, 0x31, 0xe4, 0x54, 0x77, 0x8a, 0x04, 0xc1, 0x71, 0x3f, 0x69, 0x26, 0x4b, 0x31,
};

// Mixed into every footer id between two passes of the creation time.
inline constexpr uint8_t kVykFooterKey[16] = {
    0x71, 0xa9, 0x78, 0xa8, 0xa3, 0x25, 0xfb, 0x86, 0xc0, 0x38, 0x1c, 0x43, 0x7b, 0x7a, 0x54, 0xde,
};

// The last 16 bytes of every footer.
inline constexpr uint8_t kVykFooterMagic[16] = {
    0x9e, 0xe3, 0xca, 0xa3, 0x96, 0x58, 0xb4, 0x4b, 0xda, 0x84, 0x9f, 0x6c, 0x13, 0x13, 0x18, 0xe3,
};

// The fixed byte that enters the first step of the id mixing.
inline constexpr uint8_t kVykIdMixByte = 0x82;

// The password scrambler: a 5-character key and the byte of the first character.
inline constexpr char kVykPasswordKey[5] = {'q', 'T', '7', 'w', 'M'};
inline constexpr uint8_t kVykPasswordByte = 0x96;

// The build identifier written into every section's "Creator": nine hexadecimal digits.
inline constexpr const char kVykBuildId[] = "0a7c31e59";
