// The single links and link groups a character body stores, with their field
// names, in file order: the same in every native layout that carries them.
#pragma once

#include <cstdint>

struct VykCharacterSingleLinkField
{
    const char* field;
    int32_t id;
};
inline constexpr VykCharacterSingleLinkField kVykCharacterSingleLinks[] = {
    {"REFERENCE", 67}, {"LEFT_FLOOR", 68}, {"RIGHT_FLOOR", 69}, {"LEFT_HANDFLOOR", 96}, {"RIGHT_HANDFLOOR", 97},
};

struct VykCharacterGroupField
{
    const char* field;
    int32_t group;
};
inline constexpr VykCharacterGroupField kVykCharacterGroupFields[] = {
    {"BASE", 0},     {"AUXILIARY", 1}, {"SPINE", 2},     {"NECK", 9},       {"ROLL", 3},  {"SPECIAL", 4},
    {"LEFTHAND", 5}, {"RIGHTHAND", 6}, {"LEFTFOOT", 10}, {"RIGHTFOOT", 11}, {"PROPS", 7},
};
// A control set stores the character's groups but the last, "PROPS".
inline constexpr int kVykControlSetGroupFieldCount = 10;
