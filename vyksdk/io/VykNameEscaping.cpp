/*
 * Turns names into forms with a restricted character set and back, and adds or removes the
 * suffixes that mark duplicates, literal names and changed letter case. Escaping replaces a
 * character by a mark and a fixed number of digits: decimal for a byte, hexadecimal for a UTF-16
 * unit. Unescaping picks the form by the mark it finds, so the caller need not remember which was
 * used. The functions edit the name in place and return whether they did; on false the name is as
 * it was. Suffixes can be stacked, and the strippers take account of one another's marks.
 */
#include "vyksdk/io/VykNameEscaping.h"

#include "vyksdk/foundation/VykAscii.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/VykTextEncoding.h"
#include "vyksdk/kernel/VykObject.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace vyk_name_escaping_detail {

constexpr char kNarrowMark[] = "VYKASC";
constexpr char kWideMark[] = "VYKCHR";
// Shared by the narrow and the wide mark: the decoder steps back by this length plus the digits,
// so both marks must keep it.
constexpr size_t kMarkLength = 6;
constexpr size_t kNarrowDigits = 3;
// Four hexadecimal digits would hold any UTF-16 unit, so the first of the five written is 0.
constexpr size_t kWideDigits = 5;
constexpr char kClashMark[] = "_ncl1_";
constexpr char kCaseMark[] = "_ncl2_";
constexpr char kLiteralMark[] = "_ncl0_";
// Length of each of the three suffix marks; VykStripLiteralMark cuts by it, so a mark of another
// length would break its offsets.
constexpr size_t kSuffixMarkLength = 6;

struct Range
{
    // Both ends belong to the range, so a single letter is written with first equal to last.
    char16_t first;
    char16_t last;
};

// The letters of the basic plane, as ranges in ascending order.
constexpr Range kLetters[] = {
    {0x0041, 0x005A}, {0x0061, 0x007A}, {0x00AA, 0x00AA}, {0x00B5, 0x00B5}, {0x00BA, 0x00BA}, {0x00C0, 0x00D6},
    {0x00D8, 0x00F6}, {0x00F8, 0x02C1}, {0x02C6, 0x02D1}, {0x02E0, 0x02E4}, {0x02EC, 0x02EC}, {0x02EE, 0x02EE},
    {0x0370, 0x0374}, {0x0376, 0x0377}, {0x037A, 0x037D}, {0x037F, 0x037F}, {0x0386, 0x0386}, {0x0388, 0x038A},
    {0x038C, 0x038C}, {0x038E, 0x03A1}, {0x03A3, 0x03F5}, {0x03F7, 0x0481}, {0x048A, 0x052F}, {0x0531, 0x0556},
    {0x0559, 0x0559}, {0x0560, 0x0588}, {0x05D0, 0x05EA}, {0x05EF, 0x05F2}, {0x0620, 0x064A}, {0x066E, 0x066F},
    {0x0671, 0x06D3}, {0x06D5, 0x06D5}, {0x06E5, 0x06E6}, {0x06EE, 0x06EF}, {0x06FA, 0x06FC}, {0x06FF, 0x06FF},
    {0x0710, 0x0710}, {0x0712, 0x072F}, {0x074D, 0x07A5}, {0x07B1, 0x07B1}, {0x07CA, 0x07EA}, {0x07F4, 0x07F5},
    {0x07FA, 0x07FA}, {0x0800, 0x0815}, {0x081A, 0x081A}, {0x0824, 0x0824}, {0x0828, 0x0828}, {0x0840, 0x0858},
    {0x0860, 0x086A}, {0x0870, 0x0887}, {0x0889, 0x088E}, {0x08A0, 0x08C9}, {0x0904, 0x0939}, {0x093D, 0x093D},
    {0x0950, 0x0950}, {0x0958, 0x0961}, {0x0971, 0x0980}, {0x0985, 0x098C}, {0x098F, 0x0990}, {0x0993, 0x09A8},
    {0x09AA, 0x09B0}, {0x09B2, 0x09B2}, {0x09B6, 0x09B9}, {0x09BD, 0x09BD}, {0x09CE, 0x09CE}, {0x09DC, 0x09DD},
    {0x09DF, 0x09E1}, {0x09F0, 0x09F1}, {0x09FC, 0x09FC}, {0x0A05, 0x0A0A}, {0x0A0F, 0x0A10}, {0x0A13, 0x0A28},
    {0x0A2A, 0x0A30}, {0x0A32, 0x0A33}, {0x0A35, 0x0A36}, {0x0A38, 0x0A39}, {0x0A59, 0x0A5C}, {0x0A5E, 0x0A5E},
    {0x0A72, 0x0A74}, {0x0A85, 0x0A8D}, {0x0A8F, 0x0A91}, {0x0A93, 0x0AA8}, {0x0AAA, 0x0AB0}, {0x0AB2, 0x0AB3},
    {0x0AB5, 0x0AB9}, {0x0ABD, 0x0ABD}, {0x0AD0, 0x0AD0}, {0x0AE0, 0x0AE1}, {0x0AF9, 0x0AF9}, {0x0B05, 0x0B0C},
    {0x0B0F, 0x0B10}, {0x0B13, 0x0B28}, {0x0B2A, 0x0B30}, {0x0B32, 0x0B33}, {0x0B35, 0x0B39}, {0x0B3D, 0x0B3D},
    {0x0B5C, 0x0B5D}, {0x0B5F, 0x0B61}, {0x0B71, 0x0B71}, {0x0B83, 0x0B83}, {0x0B85, 0x0B8A}, {0x0B8E, 0x0B90},
    {0x0B92, 0x0B95}, {0x0B99, 0x0B9A}, {0x0B9C, 0x0B9C}, {0x0B9E, 0x0B9F}, {0x0BA3, 0x0BA4}, {0x0BA8, 0x0BAA},
    {0x0BAE, 0x0BB9}, {0x0BD0, 0x0BD0}, {0x0C05, 0x0C0C}, {0x0C0E, 0x0C10}, {0x0C12, 0x0C28}, {0x0C2A, 0x0C39},
    {0x0C3D, 0x0C3D}, {0x0C58, 0x0C5A}, {0x0C5D, 0x0C5D}, {0x0C60, 0x0C61}, {0x0C80, 0x0C80}, {0x0C85, 0x0C8C},
    {0x0C8E, 0x0C90}, {0x0C92, 0x0CA8}, {0x0CAA, 0x0CB3}, {0x0CB5, 0x0CB9}, {0x0CBD, 0x0CBD}, {0x0CDD, 0x0CDE},
    {0x0CE0, 0x0CE1}, {0x0CF1, 0x0CF2}, {0x0D04, 0x0D0C}, {0x0D0E, 0x0D10}, {0x0D12, 0x0D3A}, {0x0D3D, 0x0D3D},
    {0x0D4E, 0x0D4E}, {0x0D54, 0x0D56}, {0x0D5F, 0x0D61}, {0x0D7A, 0x0D7F}, {0x0D85, 0x0D96}, {0x0D9A, 0x0DB1},
    {0x0DB3, 0x0DBB}, {0x0DBD, 0x0DBD}, {0x0DC0, 0x0DC6}, {0x0E01, 0x0E30}, {0x0E32, 0x0E33}, {0x0E40, 0x0E46},
    {0x0E81, 0x0E82}, {0x0E84, 0x0E84}, {0x0E86, 0x0E8A}, {0x0E8C, 0x0EA3}, {0x0EA5, 0x0EA5}, {0x0EA7, 0x0EB0},
    {0x0EB2, 0x0EB3}, {0x0EBD, 0x0EBD}, {0x0EC0, 0x0EC4}, {0x0EC6, 0x0EC6}, {0x0EDC, 0x0EDF}, {0x0F00, 0x0F00},
    {0x0F40, 0x0F47}, {0x0F49, 0x0F6C}, {0x0F88, 0x0F8C}, {0x1000, 0x102A}, {0x103F, 0x103F}, {0x1050, 0x1055},
    {0x105A, 0x105D}, {0x1061, 0x1061}, {0x1065, 0x1066}, {0x106E, 0x1070}, {0x1075, 0x1081}, {0x108E, 0x108E},
    {0x10A0, 0x10C5}, {0x10C7, 0x10C7}, {0x10CD, 0x10CD}, {0x10D0, 0x10FA}, {0x10FC, 0x1248}, {0x124A, 0x124D},
    {0x1250, 0x1256}, {0x1258, 0x1258}, {0x125A, 0x125D}, {0x1260, 0x1288}, {0x128A, 0x128D}, {0x1290, 0x12B0},
    {0x12B2, 0x12B5}, {0x12B8, 0x12BE}, {0x12C0, 0x12C0}, {0x12C2, 0x12C5}, {0x12C8, 0x12D6}, {0x12D8, 0x1310},
    {0x1312, 0x1315}, {0x1318, 0x135A}, {0x1380, 0x138F}, {0x13A0, 0x13F5}, {0x13F8, 0x13FD}, {0x1401, 0x166C},
    {0x166F, 0x167F}, {0x1681, 0x169A}, {0x16A0, 0x16EA}, {0x16F1, 0x16F8}, {0x1700, 0x1711}, {0x171F, 0x1731},
    {0x1740, 0x1751}, {0x1760, 0x176C}, {0x176E, 0x1770}, {0x1780, 0x17B3}, {0x17D7, 0x17D7}, {0x17DC, 0x17DC},
    {0x1820, 0x1878}, {0x1880, 0x1884}, {0x1887, 0x18A8}, {0x18AA, 0x18AA}, {0x18B0, 0x18F5}, {0x1900, 0x191E},
    {0x1950, 0x196D}, {0x1970, 0x1974}, {0x1980, 0x19AB}, {0x19B0, 0x19C9}, {0x1A00, 0x1A16}, {0x1A20, 0x1A54},
    {0x1AA7, 0x1AA7}, {0x1B05, 0x1B33}, {0x1B45, 0x1B4C}, {0x1B83, 0x1BA0}, {0x1BAE, 0x1BAF}, {0x1BBA, 0x1BE5},
    {0x1C00, 0x1C23}, {0x1C4D, 0x1C4F}, {0x1C5A, 0x1C7D}, {0x1C80, 0x1C88}, {0x1C90, 0x1CBA}, {0x1CBD, 0x1CBF},
    {0x1CE9, 0x1CEC}, {0x1CEE, 0x1CF3}, {0x1CF5, 0x1CF6}, {0x1CFA, 0x1CFA}, {0x1D00, 0x1DBF}, {0x1E00, 0x1F15},
    {0x1F18, 0x1F1D}, {0x1F20, 0x1F45}, {0x1F48, 0x1F4D}, {0x1F50, 0x1F57}, {0x1F59, 0x1F59}, {0x1F5B, 0x1F5B},
    {0x1F5D, 0x1F5D}, {0x1F5F, 0x1F7D}, {0x1F80, 0x1FB4}, {0x1FB6, 0x1FBC}, {0x1FBE, 0x1FBE}, {0x1FC2, 0x1FC4},
    {0x1FC6, 0x1FCC}, {0x1FD0, 0x1FD3}, {0x1FD6, 0x1FDB}, {0x1FE0, 0x1FEC}, {0x1FF2, 0x1FF4}, {0x1FF6, 0x1FFC},
    {0x2071, 0x2071}, {0x207F, 0x207F}, {0x2090, 0x209C}, {0x2102, 0x2102}, {0x2107, 0x2107}, {0x210A, 0x2113},
    {0x2115, 0x2115}, {0x2119, 0x211D}, {0x2124, 0x2124}, {0x2126, 0x2126}, {0x2128, 0x2128}, {0x212A, 0x212D},
    {0x212F, 0x2139}, {0x213C, 0x213F}, {0x2145, 0x2149}, {0x214E, 0x214E}, {0x2183, 0x2184}, {0x2C00, 0x2CE4},
    {0x2CEB, 0x2CEE}, {0x2CF2, 0x2CF3}, {0x2D00, 0x2D25}, {0x2D27, 0x2D27}, {0x2D2D, 0x2D2D}, {0x2D30, 0x2D67},
    {0x2D6F, 0x2D6F}, {0x2D80, 0x2D96}, {0x2DA0, 0x2DA6}, {0x2DA8, 0x2DAE}, {0x2DB0, 0x2DB6}, {0x2DB8, 0x2DBE},
    {0x2DC0, 0x2DC6}, {0x2DC8, 0x2DCE}, {0x2DD0, 0x2DD6}, {0x2DD8, 0x2DDE}, {0x2E2F, 0x2E2F}, {0x3005, 0x3006},
    {0x3031, 0x3035}, {0x303B, 0x303C}, {0x3041, 0x3096}, {0x309D, 0x309F}, {0x30A1, 0x30FA}, {0x30FC, 0x30FF},
    {0x3105, 0x312F}, {0x3131, 0x318E}, {0x31A0, 0x31BF}, {0x31F0, 0x31FF}, {0x3400, 0x4DBF}, {0x4E00, 0xA48C},
    {0xA4D0, 0xA4FD}, {0xA500, 0xA60C}, {0xA610, 0xA61F}, {0xA62A, 0xA62B}, {0xA640, 0xA66E}, {0xA67F, 0xA69D},
    {0xA6A0, 0xA6E5}, {0xA717, 0xA71F}, {0xA722, 0xA788}, {0xA78B, 0xA7CA}, {0xA7D0, 0xA7D1}, {0xA7D3, 0xA7D3},
    {0xA7D5, 0xA7D9}, {0xA7F2, 0xA801}, {0xA803, 0xA805}, {0xA807, 0xA80A}, {0xA80C, 0xA822}, {0xA840, 0xA873},
    {0xA882, 0xA8B3}, {0xA8F2, 0xA8F7}, {0xA8FB, 0xA8FB}, {0xA8FD, 0xA8FE}, {0xA90A, 0xA925}, {0xA930, 0xA946},
    {0xA960, 0xA97C}, {0xA984, 0xA9B2}, {0xA9CF, 0xA9CF}, {0xA9E0, 0xA9E4}, {0xA9E6, 0xA9EF}, {0xA9FA, 0xA9FE},
    {0xAA00, 0xAA28}, {0xAA40, 0xAA42}, {0xAA44, 0xAA4B}, {0xAA60, 0xAA76}, {0xAA7A, 0xAA7A}, {0xAA7E, 0xAAAF},
    {0xAAB1, 0xAAB1}, {0xAAB5, 0xAAB6}, {0xAAB9, 0xAABD}, {0xAAC0, 0xAAC0}, {0xAAC2, 0xAAC2}, {0xAADB, 0xAADD},
    {0xAAE0, 0xAAEA}, {0xAAF2, 0xAAF4}, {0xAB01, 0xAB06}, {0xAB09, 0xAB0E}, {0xAB11, 0xAB16}, {0xAB20, 0xAB26},
    {0xAB28, 0xAB2E}, {0xAB30, 0xAB5A}, {0xAB5C, 0xAB69}, {0xAB70, 0xABE2}, {0xAC00, 0xD7A3}, {0xD7B0, 0xD7C6},
    {0xD7CB, 0xD7FB}, {0xF900, 0xFA6D}, {0xFA70, 0xFAD9}, {0xFB00, 0xFB06}, {0xFB13, 0xFB17}, {0xFB1D, 0xFB1D},
    {0xFB1F, 0xFB28}, {0xFB2A, 0xFB36}, {0xFB38, 0xFB3C}, {0xFB3E, 0xFB3E}, {0xFB40, 0xFB41}, {0xFB43, 0xFB44},
    {0xFB46, 0xFBB1}, {0xFBD3, 0xFD3D}, {0xFD50, 0xFD8F}, {0xFD92, 0xFDC7}, {0xFDF0, 0xFDFB}, {0xFE70, 0xFE74},
    {0xFE76, 0xFEFC}, {0xFF21, 0xFF3A}, {0xFF41, 0xFF5A}, {0xFF66, 0xFFBE}, {0xFFC2, 0xFFC7}, {0xFFCA, 0xFFCF},
    {0xFFD2, 0xFFD7}, {0xFFDA, 0xFFDC},
};

bool IsAsciiLetter(unsigned char c)
{
    // Plain comparisons instead of isalpha keep the result independent of the locale.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsAsciiLetterOrDigit(unsigned char c)
{
    return IsAsciiLetter(c) || (c >= '0' && c <= '9');
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void AppendNarrowSequence(std::string& out, unsigned char byte)
{
    char digits[8];
    // Padding to three digits gives sequences of equal length, which DecodeTail relies on: a
    // space, byte 32, becomes "VYKASC032".
    std::snprintf(digits, sizeof(digits), "%.3u", static_cast<unsigned>(byte));
    out += kNarrowMark;
    out += digits;
}

void AppendWideSequence(std::u16string& out, char16_t unit)
{
    char digits[8];
    // Padded to five digits for the same reason: U+00E9 becomes "VYKCHR000E9".
    std::snprintf(digits, sizeof(digits), "%.5X", static_cast<unsigned>(unit));
    for (const char* c = kWideMark; *c; ++c)
        out += static_cast<char16_t>(*c);
    for (const char* c = digits; *c; ++c)
        out += static_cast<char16_t>(*c);
}

bool EscapeWide(VykString& name, bool firstMustBeLetter, const VykString& allowed)
{
    VykAutoFree<char16_t> text;
    VykAutoFree<char16_t> allowedWide;
    size_t size = 0;
    VykUTF8ToWide(name.Buffer(), text.Out(), &size);
    VykUTF8ToWide(allowed.Buffer(), allowedWide.Out());
    // Without a converted text there is nothing to examine, and the name is reported as unchanged.
    if (!text)
        return false;
    // Bytes that are no UTF-8 have no UTF-16 unit (the conversion puts a
    // replacement character in their place): such a name is escaped byte by
    // byte, which the unescaping gives back exactly.
    VykAutoFree<char> back;
    // Converting back and comparing finds the names whose bytes did not survive the conversion.
    // The narrow mark they then carry tells VykUnescapeName to decode them bytewise.
    VykWideToUTF8(text.Get(), back.Out());
    if (!back || std::strcmp(back.Get(), name.Buffer()) != 0)
        return VykEscapeNameNarrow(name, firstMustBeLetter, allowed);
    const size_t length = VykWideLength(text);
    const char16_t* units = text.Get();
    auto isAllowed = [&](char16_t unit) { return VykIsWideCharInSet(unit, allowedWide.Get()); };

    std::u16string out;
    out.reserve(length + 16);
    bool escaped = false;
    for (size_t i = 0; i < length; ++i) {
        const char16_t unit = units[i];
        // A surrogate pair is one character: copied or escaped as a whole.
        if (IsHighSurrogate(unit) && i + 1 < length && IsLowSurrogate(units[i + 1])) {
            // Half a pair is no character, so both units must be allowed for the pair to stay.
            // Otherwise U+1F600, units D83D and DE00, becomes "VYKCHR0D83DVYKCHR0DE00".
            if (isAllowed(unit) && isAllowed(units[i + 1])) {
                out += unit;
                out += units[i + 1];
            } else {
                AppendWideSequence(out, unit);
                AppendWideSequence(out, units[i + 1]);
                escaped = true;
            }
            // The low unit has been dealt with together with the high one; the loop's own step
            // passes the latter.
            ++i;
            continue;
        }
        // Allowed units stay in any position. Where the first must be a letter, letters beyond
        // ASCII pass there but digits do not; elsewhere ASCII letters and digits pass. With
        // nothing else allowed, "é1é" becomes "é1VYKCHR000E9" and "1a" becomes "VYKCHR00031a".
        bool keep = isAllowed(unit);
        if (i == 0 && firstMustBeLetter)
            keep = keep || VykIsWideLetter(unit);
        else
            keep = keep || (unit < 0x80 && IsAsciiLetterOrDigit(static_cast<unsigned char>(unit)));
        if (keep) {
            out += unit;
        } else {
            AppendWideSequence(out, unit);
            escaped = true;
        }
    }
    if (!escaped)
        return false;
    VykAutoFree<char> utf8;
    VykWideToUTF8(out.c_str(), utf8.Out());
    name = utf8.Get();
    return true;
}

// The value of count digits at text (decimal or hexadecimal); -1 when any is
// not a digit of that base.
int64_t ParseDigits(const char* text, size_t count, bool hexadecimal)
{
    // The callers ask for at most five digits, so the value cannot overflow. Exactly count
    // characters must be readable at text unless a wrong one ends the loop earlier.
    int64_t value = 0;
    for (size_t i = 0; i < count; ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hexadecimal && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (hexadecimal && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return -1;
        value = value * (hexadecimal ? 16 : 10) + digit;
    }
    return value;
}

// The unit of a complete wide sequence at text (kMarkLength + kWideDigits
// bytes), or -1.
int32_t WideSequenceUnit(const char* text)
{
    if (std::memcmp(text, kWideMark, kMarkLength) != 0)
        return -1;
    const int64_t value = ParseDigits(text + kMarkLength, kWideDigits, true);
    // Five digits can express values up to 0xFFFFF, more than one unit holds, so larger ones are
    // refused. Zero is refused as well, since a NUL would end the name early.
    return value > 0 && value <= 0xFFFF ? static_cast<int32_t>(value) : -1;
}

void AppendCodePoint(std::string& out, uint32_t code)
{
    // Writes UTF-8 of one to four bytes. U+00E9 gives 0xC0 | 3 = C3 and 0x80 | 0x29 = A9.
    // Surrogate values must not arrive here; DecodeTail joins or rejects them first.
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Decodes the complete sequence at the end of out, when there is one; true
// when it did (the decoded text may complete another one).
bool DecodeTail(std::string& out, bool narrow)
{
    if (narrow) {
        constexpr size_t kLength = kMarkLength + kNarrowDigits;
        if (out.size() < kLength)
            return false;
        const char* at = out.data() + out.size() - kLength;
        if (std::memcmp(at, kNarrowMark, kMarkLength) != 0)
            return false;
        const int64_t value = ParseDigits(at + kMarkLength, kNarrowDigits, false);
        // Values that are no byte, such as 300, and the NUL are not decoded; the sequence then
        // stays in the name as ordinary text.
        if (value <= 0 || value > 255)
            return false;
        out.resize(out.size() - kLength);
        out += static_cast<char>(value);
        return true;
    }
    constexpr size_t kLength = kMarkLength + kWideDigits;
    if (out.size() < kLength)
        return false;
    const int32_t unit = WideSequenceUnit(out.data() + out.size() - kLength);
    // A high surrogate is left as text for now. If its low partner follows, the call made at the
    // end of that sequence decodes both.
    if (unit < 0 || IsHighSurrogate(static_cast<char16_t>(unit)))
        return false;
    if (!IsLowSurrogate(static_cast<char16_t>(unit))) {
        out.resize(out.size() - kLength);
        AppendCodePoint(out, static_cast<uint32_t>(unit));
        return true;
    }
    // A low surrogate decodes only together with the high one before it.
    if (out.size() < 2 * kLength)
        return false;
    const int32_t high = WideSequenceUnit(out.data() + out.size() - 2 * kLength);
    if (high < 0 || !IsHighSurrogate(static_cast<char16_t>(high)))
        return false;
    out.resize(out.size() - 2 * kLength);
    // Example: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The two sequences of
    // 22 bytes shrink to four bytes of UTF-8.
    AppendCodePoint(out, 0x10000 + ((static_cast<uint32_t>(high) - 0xD800) << 10) +
                             (static_cast<uint32_t>(unit) - 0xDC00));
    return true;
}

// Reads a decimal number, optionally signed, as written by "%d"; as many
// digits as follow, the value kept to 64 bits.
int64_t ParseMask(const char* text)
{
    bool negative = false;
    if (*text == '-') {
        negative = true;
        ++text;
    }
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        // Further digits are passed over once the value reaches 2 to the power 40, so a long run
        // of them cannot overflow 64 bits.
        if (value < (int64_t{1} << 40))
            value = value * 10 + (*text - '0');
    }
    return negative ? -value : value;
}

} // namespace vyk_name_escaping_detail

bool VykIsWideLetter(char16_t unit)
{
    using namespace vyk_name_escaping_detail;
    // Binary search over the half-open span from low to high. It depends on the ranges being in
    // ascending order and not overlapping. Surrogates lie in none of them, so half of a pair is
    // not a letter here.
    size_t low = 0;
    size_t high = sizeof(kLetters) / sizeof(kLetters[0]);
    while (low < high) {
        const size_t middle = (low + high) / 2;
        if (unit < kLetters[middle].first)
            high = middle;
        else if (unit > kLetters[middle].last)
            low = middle + 1;
        else
            return true;
    }
    return false;
}

bool VykEscapeNameNarrow(VykString& name, bool firstMustBeLetter, const VykString& allowed)
{
    using namespace vyk_name_escaping_detail;
    // Works on bytes, so a character of several bytes yields several sequences: "é" in UTF-8,
    // bytes 195 and 169, becomes "VYKASC195VYKASC169" unless those bytes are allowed.
    const char* text = name.Buffer();
    const size_t length = name.GetLen();
    std::string out;
    bool escaped = false;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool inAllowed = VykString::IsInSet(static_cast<char>(c), allowed.Buffer());
        bool keep;
        // In first position a byte from 0x80 up is escaped even when it is in the allowed set, and
        // a digit passes just by being in that set.
        if (i == 0 && firstMustBeLetter)
            keep = c < 0x80 && (IsAsciiLetter(c) || inAllowed);
        else
            keep = inAllowed || (c < 0x80 && IsAsciiLetterOrDigit(c));
        if (keep) {
            if (escaped)
                out += static_cast<char>(c);
            continue;
        }
        // Nothing is copied until the first byte that needs escaping; then the part before it is
        // taken over in one go. A name that needs no change thus costs no allocation for out.
        if (!escaped) {
            out.reserve(length + 16);
            out.assign(text, i);
            escaped = true;
        }
        AppendNarrowSequence(out, c);
    }
    if (!escaped)
        return false;
    name = VykString(out.data(), out.size());
    return true;
}

bool VykEscapeName(VykString& name, bool firstMustBeLetter, const VykString& allowed, bool narrow)
{
    // The narrow form can still come out when narrow is false, for names that are not valid UTF-8.
    if (narrow)
        return VykEscapeNameNarrow(name, firstMustBeLetter, allowed);
    return vyk_name_escaping_detail::EscapeWide(name, firstMustBeLetter, allowed);
}

bool VykUnescapeName(VykString& name)
{
    using namespace vyk_name_escaping_detail;
    bool narrow;
    // One form is decoded per call. When both marks occur, the narrow one wins and wide sequences
    // stay as text.
    if (name.Find(kNarrowMark) >= 0)
        narrow = true;
    else if (name.Find(kWideMark) >= 0)
        narrow = false;
    else
        return false;
    const char* text = name.Buffer();
    const size_t length = name.GetLen();
    std::string out;
    out.reserve(length);
    bool changed = false;
    for (size_t i = 0; i < length; ++i) {
        out += text[i];
        // Bytes are appended one at a time and the end of out is tested after each. It is a loop
        // because a decoded character can complete another sequence: "VYKASC05VYKASC048" first
        // becomes "VYKASC050" and then "2". Each decoding shortens out, so the loop ends.
        while (DecodeTail(out, narrow))
            changed = true;
    }
    // A mark without valid digits after it changes nothing, so a name can contain one and still
    // give false.
    if (changed)
        name = VykString(out.data(), out.size());
    return changed;
}

bool VykAppendClashSuffix(VykString& name, int32_t counter)
{
    // The mark, a sign, ten digits and the NUL come to 18 bytes, so any counter fits. "Cube" with
    // counter 3 becomes "Cube_ncl1_3".
    char text[24];
    std::snprintf(text, sizeof(text), "%s%d", vyk_name_escaping_detail::kClashMark, counter);
    name += text;
    return true;
}

bool VykStripClashSuffix(VykString& name)
{
    using namespace vyk_name_escaping_detail;
    int cut = name.Find(kClashMark);
    const int caseSuffix = name.Find(kCaseMark);
    if (cut < 0) {
        // Without the mark, a number in brackets counts as the suffix: in "Cube(2)" the brackets
        // are at 4 and 6 and the digit test passes, so the cut is at 4 and "Cube" remains.
        const int close = name.ReverseFind(')');
        if (close <= 1)
            return false;
        const int open = name.ReverseFind('(');
        // The "(digits)" form needs at least one digit and nothing else.
        if (open < 0 || open + 1 >= close)
            return false;
        for (int i = open + 1; i < close; ++i) {
            if (name[i] < '0' || name[i] > '9')
                return false;
        }
        cut = open;
    }
    VykString result = name.Left(cut);
    // A letter-case suffix behind the cut is put back, since VykRestoreLetterCase still needs it:
    // "Cube(2)_ncl2_ul1" becomes "Cube_ncl2_ul1". One that stands before the cut is in the left
    // part already.
    if (caseSuffix > cut)
        result += name.Mid(caseSuffix);
    name = result;
    return true;
}

bool VykAppendLiteralMark(VykString& name)
{
    name += vyk_name_escaping_detail::kLiteralMark;
    return true;
}

bool VykStripLiteralMark(VykString& name)
{
    using namespace vyk_name_escaping_detail;
    const std::string_view text(name.Buffer(), name.GetLen());
    // The last mark is the one that counts, so a name that contains the same text earlier keeps
    // it.
    const size_t at = text.rfind(kLiteralMark);
    if (at == std::string_view::npos)
        return false;
    // "Cube_ncl0_" has an empty tail and becomes "Cube". "Cube_ncl0__ncl1_3" becomes "Cube" too,
    // the duplicate's suffix going with the mark. Any other tail means the mark is part of the
    // name, which is then left alone.
    const std::string_view tail = text.substr(at + kSuffixMarkLength);
    if (!tail.empty()) {
        // Only the suffix of a duplicate may follow the mark.
        if (tail.size() <= kSuffixMarkLength || tail.compare(0, kSuffixMarkLength, kClashMark) != 0)
            return false;
        for (const char c : tail.substr(kSuffixMarkLength)) {
            if (c < '0' || c > '9')
                return false;
        }
    }
    // text still points into name's own buffer; the new string is built completely before the
    // assignment replaces that buffer.
    name = VykString(text.data(), at);
    return true;
}

bool VykRecordLetterCase(VykString& name, const VykString& changed)
{
    const size_t length = name.GetLen();
    // Positions are compared one by one, so spellings of different lengths cannot be described by
    // the masks.
    if (length != changed.GetLen())
        return false;
    uint32_t upper = 0;
    uint32_t lower = 0;
    const char* from = name.Buffer();
    const char* to = changed.Buffer();
    for (size_t i = 0; i < length; ++i) {
        if (from[i] == to[i])
            continue;
        const uint32_t bit = uint32_t{1} << (i % 32);
        // The direction is that of the change from name to changed. For "Cube" and "CUBE"
        // positions 1 to 3 went up, so upper is 2 + 4 + 8 = 14. A difference other than case ends
        // the attempt with name untouched.
        if (VykAsciiUpper(from[i]) == to[i])
            upper |= bit;
        else if (VykAsciiLower(from[i]) == to[i])
            lower |= bit;
        else
            return false;
    }
    // Any bit counts, bit 31 (a negative mask) included.
    if (uint64_t{upper} + uint64_t{lower} < 1)
        return false;
    // The mark of 6 characters, two parts of at most 13 each and the NUL need 33 bytes.
    char suffix[48];
    int used = std::snprintf(suffix, sizeof(suffix), "%s", vyk_name_escaping_detail::kCaseMark);
    // An empty mask is not written. "%d" shows bit 31 as a minus sign, which ParseMask accepts.
    // The example above yields "CUBE_ncl2_ul14".
    if (upper)
        used += std::snprintf(suffix + used, sizeof(suffix) - used, "ul%d", static_cast<int32_t>(upper));
    if (lower)
        std::snprintf(suffix + used, sizeof(suffix) - used, "lu%d", static_cast<int32_t>(lower));
    name = changed + suffix;
    return true;
}

bool VykRestoreLetterCase(VykString& name)
{
    using namespace vyk_name_escaping_detail;
    const int at = name.Find(kCaseMark);
    if (at < 0)
        return false;
    const char* suffix = name.Buffer() + at;
    // The search starts at the mark, so the same letters in the name proper are not taken for a
    // mask. A part that is absent counts as 0 and leaves its letters alone.
    const char* upperText = std::strstr(suffix, "ul");
    const char* lowerText = std::strstr(suffix, "lu");
    // Narrowing to 32 unsigned bits restores a negative number's pattern: -2147483648 becomes bit
    // 31 again.
    const uint32_t upper = upperText ? static_cast<uint32_t>(ParseMask(upperText + 2)) : 0;
    const uint32_t lower = lowerText ? static_cast<uint32_t>(ParseMask(lowerText + 2)) : 0;
    // Everything from the mark on is dropped, so a suffix that is still needed must be read or
    // removed before this call.
    VykString result = name.Left(at);
    char* text = result.Buffer();
    // Undoes the change, so the upper mask lowers letters: "CUBE_ncl2_ul14" gives back "Cube". The
    // bound of 32 keeps the shift defined, and at keeps the writes within the shortened name.
    for (int i = 0; i < 32 && i < at; ++i) {
        if (upper & (uint32_t{1} << i))
            text[i] = VykAsciiLower(text[i]);
    }
    for (int i = 0; i < 32 && i < at; ++i) {
        if (lower & (uint32_t{1} << i))
            text[i] = VykAsciiUpper(text[i]);
    }
    name = result;
    return true;
}

VykString VykStripNamespace(const char* text)
{
    // Both overloads leave the work to VykStripNamePrefix, so a change to the prefix rule belongs
    // there.
    return VykStripNamePrefix(text);
}

VykString VykStripNamespace(const VykString& text)
{
    return VykStripNamePrefix(text);
}
