// Four-character chunk tags: in a file the characters stand in reading order;
// in memory a tag is a 32-bit value with the first character highest, so
// writing it big-endian yields the characters in order.
#pragma once

#include <cstdint>

class qxIffTag {
public:
    constexpr qxIffTag() = default;
    constexpr explicit qxIffTag(uint32_t value) : mValue(value) {}
    constexpr qxIffTag(char a, char b, char c, char d)
        : mValue((uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) | uint32_t(uint8_t(d)))
    {
    }
    // The first four characters of text (which must hold at least four).
    constexpr explicit qxIffTag(const char* text) : qxIffTag(text[0], text[1], text[2], text[3]) {}

    constexpr uint32_t value() const { return mValue; }
    constexpr operator uint32_t() const { return mValue; }

    // Reverses the byte order in place (for values just read from a file) and
    // returns the new value.
    uint32_t swap()
    {
        mValue = (mValue >> 24) | ((mValue >> 8) & 0xFF00u) | ((mValue << 8) & 0xFF0000u) | (mValue << 24);
        return mValue;
    }

    friend constexpr bool operator==(qxIffTag a, qxIffTag b) { return a.mValue == b.mValue; }
    friend constexpr bool operator!=(qxIffTag a, qxIffTag b) { return a.mValue != b.mValue; }

private:
    uint32_t mValue = 0;
};

// A tag from four characters, first character highest.
constexpr uint32_t qxIffMakeTag(char a, char b, char c, char d)
{
    return qxIffTag(a, b, c, d).value();
}

inline constexpr qxIffTag qxIffTagFOR4('F', 'O', 'R', '4');
inline constexpr qxIffTag qxIffTagFOR8('F', 'O', 'R', '8');
inline constexpr qxIffTag qxIffTagCAT4('C', 'A', 'T', '4');
inline constexpr qxIffTag qxIffTagCAT8('C', 'A', 'T', '8');
inline constexpr qxIffTag qxIffTagLIS4('L', 'I', 'S', '4');
inline constexpr qxIffTag qxIffTagLIS8('L', 'I', 'S', '8');
inline constexpr qxIffTag qxIffTagPRO4('P', 'R', 'O', '4');
inline constexpr qxIffTag qxIffTagPRO8('P', 'R', 'O', '8');
inline constexpr qxIffTag qxIffTagPATH('P', 'A', 'T', 'H');
inline constexpr qxIffTag qxIffTagINCL('I', 'N', 'C', 'L');
inline constexpr qxIffTag qxIffTagGEND('G', 'E', 'N', 'D');
inline constexpr qxIffTag qxIffTagEOVC('E', 'O', 'V', 'C');
