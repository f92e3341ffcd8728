/*
 * Converts text along two routes: through the run time's locale (LocaleWalk, LocaleBytes) or by
 * decoding UTF-8 and UTF-16 directly (Utf8Walk, Utf16Walk). A conversion normally counts what it
 * needs, returns that count when there is no destination or 0 when it does not fit, and only then
 * writes in a second pass. The UTF-8 pair skips the counting pass when the capacity covers the
 * worst case. The locale pair terminates what it writes and leaves the NUL out of the count,
 * whereas the UTF-8 pair writes a NUL only if the source range contains one.
 */
#include "components/qx/base/utility/qxEncoding.h"

#include "components/qx/base/utility/qxCharacter.h"
#include "vyksdk/foundation/VykUnicodeSteps.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>

namespace qx_encoding_detail {

// Walks NUL-terminated text in the locale encoding and counts its UTF-16
// units; when out is given, writes at most limit of them. An invalid byte
// counts as one replacement unit and clears valid.
int64_t LocaleWalk(const char* source, char16_t* out, int64_t limit, bool& valid)
{
    std::mbstate_t state{};
    const char* p = source;
    size_t remaining = std::strlen(source);
    int64_t count = 0;
    bool room = true;
    while (remaining > 0) {
        wchar_t wide = 0;
        const size_t used = std::mbrtowc(&wide, p, remaining, &state);
        char16_t units[2] = {qxWideReplacementChar(), 0};
        int length = 1;
        // An invalid byte (-1) and a sequence cut off by the end of the text (-2) are handled
        // alike: skip one byte, reset the state and try again from the next. In a UTF-8 locale a
        // trailing E2 82 therefore yields two replacement units.
        if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2)) {
            valid = false;
            state = std::mbstate_t{};
            ++p;
            --remaining;
        } else if (used == 0) {
            break;
        } else {
            const auto code = static_cast<char32_t>(wide);
            // A value that is no Unicode scalar keeps the replacement unit already in units[0] and
            // length 1, however many bytes it used.
            if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                valid = false;
            else
                length = static_cast<int>(VykEncodeUTF16Step(code, units));
            p += used;
            remaining -= used;
        }
        if (out && room) {
            // Once a character does not fit, room stays false, so a later, shorter one cannot land
            // behind a gap. With limit 3 and count 2, a surrogate pair is refused whole rather
            // than split. Counting goes on regardless.
            if (count + length > limit) {
                room = false;
            } else {
                for (int i = 0; i < length; ++i)
                    out[count + i] = units[i];
            }
        }
        count += length;
    }
    return count;
}

// The locale bytes of one code point; 0 when the encoding cannot hold it.
size_t LocaleBytes(char32_t code, char* out)
{
    // A fresh state for each call makes the bytes of a character independent of those before it,
    // so the counting and writing passes agree.
    std::mbstate_t state{};
    const size_t used = std::wcrtomb(out, static_cast<wchar_t>(code), &state);
    return used == static_cast<size_t>(-1) ? 0 : used;
}

// Counts the UTF-16 units of UTF-8 bytes, or converts them when out is given
// (out then has room for one unit per byte).
template <bool kWrite>
int64_t Utf8Walk(const unsigned char* p, const unsigned char* end, char16_t* out, bool& valid)
{
    int64_t count = 0;
    while (p < end) {
        // Runs of ASCII go eight bytes at a time.
        uint64_t block = 0;
        // The mask tests the top bit of all eight bytes at once, whatever the byte order, and
        // memcpy avoids an unaligned read. The length test must come first, or the copy could run
        // past end.
        if (end - p >= 8 && (std::memcpy(&block, p, 8), (block & 0x8080808080808080ULL) == 0)) {
            if constexpr (kWrite) {
                for (int i = 0; i < 8; ++i)
                    out[count + i] = p[i];
            }
            count += 8;
            p += 8;
            continue;
        }
        if (*p < 0x80) {
            if constexpr (kWrite)
                out[count] = *p;
            ++count;
            ++p;
            continue;
        }
        // The loop ends only because this step moves p forward, for malformed input too.
        const char32_t code = VykDecodeUTF8Step(p, end, valid);
        if constexpr (kWrite)
            count += static_cast<int64_t>(VykEncodeUTF16Step(code, out + count));
        else
            count += static_cast<int64_t>(VykUTF16Length(code));
    }
    return count;
}

// Counts the UTF-8 bytes of UTF-16 units, or converts them when out is given
// (out then has room for three bytes per unit).
template <bool kWrite>
int64_t Utf16Walk(const char16_t* p, const char16_t* end, char* out)
{
    // Needed by the decoding step but not passed on: callers of this walk cannot learn from it
    // that a surrogate was unpaired.
    bool valid = true;
    int64_t count = 0;
    while (p < end) {
        if (*p < 0x80) {
            if constexpr (kWrite)
                out[count] = static_cast<char>(*p);
            ++count;
            ++p;
            continue;
        }
        const char32_t code = VykDecodeUTF16Step(p, end, valid);
        if constexpr (kWrite)
            count += static_cast<int64_t>(VykEncodeUTF8Step(code, out + count));
        else
            count += static_cast<int64_t>(VykUTF8Length(code));
    }
    return count;
}

int32_t Clamp(int64_t count)
{
    // A count that int32_t cannot hold is reported as 0, the failure value, instead of being cut
    // to a wrong number.
    return count > INT32_MAX ? 0 : static_cast<int32_t>(count);
}

void SetOk(bool* ok, bool value)
{
    if (ok)
        *ok = value;
}

} // namespace qx_encoding_detail

using namespace qx_encoding_detail;

int32_t qxWideLength(const char16_t* text)
{
    int64_t length = 0;
    while (text && text[length])
        ++length;
    return static_cast<int32_t>(std::min<int64_t>(length, INT32_MAX));
}

int32_t qxUtf8BomLength(const char* text, int32_t length)
{
    if (!text || (length < 3 && length != -1))
        return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    // The comparisons stop at the first mismatch, so with length -1 a text shorter than three
    // bytes is not read beyond its NUL.
    return (bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) ? 3 : 0;
}

int32_t qxLocaleToWide(const char* source, int32_t sourceLength, char16_t* destination, int32_t capacity,
                       bool* ok)
{
    SetOk(ok, true);
    if (!source)
        return 0;
    // The length is only checked, never used to cut the text: one shorter than the text gives 0,
    // and a longer one still converts up to the NUL. The source must therefore be terminated even
    // when a length is given.
    if (sourceLength >= 0 && static_cast<size_t>(sourceLength) < std::strlen(source))
        return 0;
    bool valid = true;
    const int64_t needed = LocaleWalk(source, nullptr, 0, valid);
    if (!valid)
        SetOk(ok, false);
    if (!destination)
        return Clamp(needed);
    // Equality fails as well because the terminator needs a place: five units require a capacity
    // of 6.
    if (needed >= capacity)
        return 0;
    // Invalid bytes become the replacement character; whatever does not fit
    // below the limit is left as zero units.
    const int64_t limit = std::min<int64_t>(needed, capacity - 1);
    // The extra unit filled here is the terminator, since LocaleWalk writes none.
    std::fill(destination, destination + limit + 1, char16_t(0));
    LocaleWalk(source, destination, limit, valid);
    return Clamp(needed);
}


int32_t qxWideToLocale(const char16_t* source, int32_t sourceLength, char* destination, int32_t capacity,
                       bool* ok)
{
    SetOk(ok, true);
    if (!source)
        return 0;
    const int32_t length = qxWideLength(source);
    if (sourceLength >= 0 && sourceLength < length)
        return 0;
    const char16_t* end = source + length;
    bool valid = true;
    int64_t needed = 0;
    char bytes[MB_LEN_MAX > 8 ? MB_LEN_MAX : 8];
    for (const char16_t* p = source; p < end;) {
        const char32_t code = VykDecodeUTF16Step(p, end, valid);
        const size_t used = valid ? LocaleBytes(code, bytes) : 0;
        // One character that is unpaired or cannot be encoded decides for the whole text, so the
        // partial count can be dropped.
        if (!valid || used == 0) {
            valid = false;
            break;
        }
        needed += static_cast<int64_t>(used);
    }
    if (!valid) {
        // One byte per unit when some character has no representation.
        needed = length;
        SetOk(ok, false);
    }
    if (!destination)
        return Clamp(needed);
    if (needed >= capacity)
        return 0;
    if (valid) {
        int64_t used = 0;
        // Repeats the decoding of the counting pass, so the bytes add up to needed, which the
        // check above keeps below capacity.
        for (const char16_t* p = source; p < end;) {
            const char32_t code = VykDecodeUTF16Step(p, end, valid);
            const size_t count = LocaleBytes(code, bytes);
            std::memcpy(destination + used, bytes, count);
            used += static_cast<int64_t>(count);
        }
        destination[used] = '\0';
        return Clamp(needed);
    }
    const int64_t limit = std::min<int64_t>(needed, capacity - 1);
    for (int64_t i = 0; i < limit; ++i) {
        // Units are taken singly to keep one byte per unit, so anything longer is replaced too. If
        // an unpaired surrogate forces this path in a UTF-8 locale, even a valid U+00E9, two bytes
        // long, becomes the replacement character.
        const size_t count = LocaleBytes(source[i], bytes);
        destination[i] = count == 1 ? bytes[0] : qxNarrowReplacementChar();
    }
    destination[limit] = '\0';
    return Clamp(needed);
}

int32_t qxUtf8ToWide(const char* source, int32_t sourceLength, char16_t* destination, int32_t capacity,
                     bool keepBom, bool* ok)
{
    SetOk(ok, false);
    // Empty text counts as a clean conversion, null or a length below -1 does not. An empty text
    // with length -1 returns 0, not 1 for its NUL.
    if (!source || sourceLength == 0 || sourceLength < -1 || (sourceLength == -1 && !*source)) {
        SetOk(ok, source != nullptr && sourceLength >= -1);
        return 0;
    }
    const auto* begin = reinterpret_cast<const unsigned char*>(source);
    // With length -1 the terminating NUL is converted too.
    const unsigned char* end = begin + (sourceLength == -1 ? std::strlen(source) + 1 : size_t(sourceLength));
    // Three bytes holding just the mark leave nothing to convert, which gives 0 and ok false; with
    // length -1 the NUL remains and the count is 1.
    if (!keepBom)
        begin += qxUtf8BomLength(source, sourceLength);
    bool valid = true;
    const int64_t bytes = end - begin;
    // UTF-8 never needs more units than it has bytes: a destination that large
    // is converted in one pass.
    if (destination && capacity >= bytes) {
        const int64_t count = Utf8Walk<true>(begin, end, destination, valid);
        SetOk(ok, valid && count > 0);
        return Clamp(count);
    }
    const int64_t needed = Utf8Walk<false>(begin, end, nullptr, valid);
    SetOk(ok, valid && needed > 0);
    if (needed == 0 || !destination)
        return Clamp(needed);
    // Equality is enough here, unlike in the locale pair, because a NUL is part of needed when it
    // is wanted at all.
    if (capacity < needed)
        return 0;
    return Clamp(Utf8Walk<true>(begin, end, destination, valid));
}

int32_t qxWideToUtf8(const char16_t* source, int32_t sourceLength, char* destination, int32_t capacity, bool* ok)
{
    SetOk(ok, false);
    if (!source || sourceLength < -1)
        return 0;
    if (sourceLength == 0 || (sourceLength == -1 && !*source)) {
        SetOk(ok, true);
        return 0;
    }
    const char16_t* end = source + (sourceLength == -1 ? qxWideLength(source) + 1 : sourceLength);
    const int64_t units = end - source;
    // Three bytes per unit is the worst case: U+20AC takes three for one unit, a surrogate pair
    // four for two. Ten units thus go in one pass from capacity 30 up, and below that they are
    // counted first.
    if (destination && capacity >= 3 * units) {
        const int64_t count = Utf16Walk<true>(source, end, destination);
        SetOk(ok, count != 0);
        return Clamp(count);
    }
    const int64_t needed = Utf16Walk<false>(source, end, nullptr);
    // Settled before the capacity check, so a destination that is too small shows in the return
    // value 0 and not in ok.
    SetOk(ok, needed != 0);
    if (!destination)
        return Clamp(needed);
    if (capacity < needed)
        return 0;
    return Clamp(Utf16Walk<true>(source, end, destination));
}
