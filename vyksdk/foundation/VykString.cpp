/*
 * Implements a byte string that stores no length: the length is measured with strlen each time,
 * and ownership is read from whether mText equals the address of sEmpty. Assignments funnel into
 * SetText and the += operators into AppendBytes, both of which accept text lying inside the string
 * itself. Functions that return a new string fill a fresh result through NewBuffer, often by way
 * of Substring or Concat. Replacements either overwrite matches in place or build a second string
 * that AdoptResult takes over. Buffers come from TakeBuffer or VykRealloc and, unless detached,
 * end in ReleaseBuffer, which feeds the recycled blocks.
 */
#include "vyksdk/foundation/VykString.h"

#include "vyksdk/foundation/VykAscii.h"
#include "vyksdk/foundation/VykRecycledBlocks.h"

#include <algorithm>
#include <charconv>
#include <malloc.h>
#include <cstring>
#include <utility>

namespace vyk_string_detail {

// Out-of-range writable subscripts land here, never in the shared empty buffer.
thread_local char tScratchByte = '\0';

// Enough for the "%f" text of any double (309 integer digits, sign, point, six decimals).
constexpr size_t kRealTextSize = 330;
// The longest int text, "-2147483648", has 11 characters, so the conversion always fits.
constexpr size_t kIntTextSize = 20;

// Bytes of a buffer for bytes: never fewer than a recycled block holds, so
// that the shortest texts (most names) are recycled too.
constexpr size_t BufferBytes(size_t bytes)
{
    return bytes < VykRecycledBlocks::kLeastBytes ? VykRecycledBlocks::kLeastBytes : bytes;
}

// std::to_chars writes no NUL, so the returned length is the only mark of where the text ends;
// callers must pass it on and never treat out as a C string.
size_t FormatInt(int value, char* out)
{
    return static_cast<size_t>(std::to_chars(out, out + kIntTextSize, value).ptr - out);
}

// "%f" in the C locale: fixed notation with six decimals; "inf" and "nan" as printf writes them.
size_t FormatReal(double value, char* out)
{
    const auto result = std::to_chars(out, out + kRealTextSize, value, std::chars_format::fixed, 6);
    return result.ec == std::errc() ? static_cast<size_t>(result.ptr - out) : 0;
}

// Length of text, reading at most limit bytes.
size_t BoundedLength(const char* text, size_t limit)
{
    // The limit is tested before the byte is read, so text needs no terminator within the first
    // limit bytes. "hello" with limit 3 gives 3; "hi" with limit 10 gives 2.
    size_t n = 0;
    while (n < limit && text[n])
        ++n;
    return n;
}

// Whether pointer lies inside [begin, begin + length] (the NUL included).
bool PointsInto(const char* pointer, const char* begin, size_t length)
{
    // Compared as integers because ordering pointers into unrelated objects with < has no
    // specified result in C++.
    const auto p = reinterpret_cast<uintptr_t>(pointer);
    const auto b = reinterpret_cast<uintptr_t>(begin);
    return p >= b && p <= b + length;
}

size_t CheckedAdd(size_t a, size_t b)
{
    // The limit is rearranged so that the test itself cannot wrap. A wrapped sum would yield a
    // small buffer followed by a large copy.
    if (a > SIZE_MAX - b)
        throw std::bad_alloc();
    return a + b;
}

// strcmp promises only the sign of its result; this reduces it to exactly -1, 0 or 1. For 5 it
// computes 1 - 0, for -5 it computes 0 - 1.
int Sign(int value)
{
    return (value > 0) - (value < 0);
}

// A lookup table over byte values, so that testing a character costs one read however many
// separators there are. A null list gives an empty set, and NUL is never a member because it ends
// the list.
struct ByteSet {
    bool member[256] = {};
    explicit ByteSet(const char* bytes)
    {
        for (const char* p = bytes; p && *p; ++p)
            member[static_cast<unsigned char>(*p)] = true;
    }
    // The cast matters where char is signed: a byte such as 0xE9 would otherwise become a negative
    // index.
    bool Has(char c) const { return member[static_cast<unsigned char>(c)]; }
};

} // namespace vyk_string_detail

// Its address is what marks a string as owning nothing, so code here compares against it before
// releasing or reallocating. It must stay NUL, since all empty strings read it.
char VykString::sEmpty = '\0';

// mText is set to the empty buffer before the body runs because SetText inspects the current
// pointer to decide whether there is a buffer to reuse. The constructors that delegate to an
// assignment rely on the same order.
VykString::VykString(const VykString& other) : mText(&sEmpty)
{
    SetText(other.mText, other.GetLen());
}

VykString::VykString(const char* text) : mText(&sEmpty)
{
    if (text)
        SetText(text, std::strlen(text));
}

// NUL bytes inside data are stored, but GetLen stops at the first one. Three bytes 'a', NUL, 'b'
// give a string of length 1, and copying that string carries over only "a".
VykString::VykString(const char* data, size_t count) : mText(&sEmpty)
{
    if (!data || count == 0)
        return;
    std::memcpy(NewBuffer(count), data, count);
}

VykString::VykString(char ch, size_t count) : mText(&sEmpty)
{
    if (count == 0)
        return;
    std::memset(NewBuffer(count), ch, count);
}

VykString::VykString(int value) : mText(&sEmpty)
{
    *this = value;
}

VykString::VykString(float value) : mText(&sEmpty)
{
    *this = value;
}

VykString::VykString(double value) : mText(&sEmpty)
{
    *this = value;
}

VykString& VykString::operator=(const VykString& other)
{
    if (this != &other)
        SetText(other.mText, other.GetLen());
    return *this;
}

VykString& VykString::operator=(VykString&& other) noexcept
{
    // Without this test, moving a string onto itself would clear its text first and then have
    // nothing left to take.
    if (this == &other)
        return *this;
    Clear();
    mText = other.mText;
    other.mText = &sEmpty;
    return *this;
}

VykString& VykString::operator=(const char* text)
{
    if (!text) {
        Clear();
        return *this;
    }
    SetText(text, std::strlen(text));
    return *this;
}

VykString& VykString::operator=(int value)
{
    char text[vyk_string_detail::kIntTextSize];
    SetText(text, vyk_string_detail::FormatInt(value, text));
    return *this;
}

VykString& VykString::operator=(float value)
{
    // The cast selects the double overload; widening a float is exact, so no digits change.
    return *this = static_cast<double>(value);
}

VykString& VykString::operator=(double value)
{
    char text[vyk_string_detail::kRealTextSize];
    SetText(text, vyk_string_detail::FormatReal(value, text));
    return *this;
}

VykString& VykString::operator=(char ch)
{
    // The shared empty buffer is not a heap block, so null is passed in its place and the call
    // allocates afresh. Any old text is simply overwritten.
    char* block = static_cast<char*>(
        VykRealloc(mText != &sEmpty ? mText : nullptr, vyk_string_detail::BufferBytes(2)));
    block[0] = ch;
    block[1] = '\0';
    mText = block;
    return *this;
}

void VykString::Assign(const char* text, size_t count)
{
    if (!text) {
        Clear();
        return;
    }
    // The text may lie inside this string, because SetText handles that case.
    SetText(text, vyk_string_detail::BoundedLength(text, count));
}

void VykString::Clear()
{
    if (mText != &sEmpty)
        ReleaseBuffer(mText);
    mText = &sEmpty;
}

void VykString::Swap(VykString& other) noexcept
{
    std::swap(mText, other.mText);
}

// Ownership passes by address, not by length: a string that was assigned the NUL character has
// length 0 but still hands out its own non-null block.
char* VykString::Detach(char*& out)
{
    out = mText != &sEmpty ? mText : nullptr;
    mText = &sEmpty;
    return out;
}

bool VykString::AllocBuffer(size_t count)
{
    // The largest accepted count is 2147483646, whose terminator brings the size to INT32_MAX. A
    // refused request still drops the old text.
    if (count >= static_cast<size_t>(INT32_MAX)) {
        Clear();
        return false;
    }
    // Only the final NUL is set, so the caller must fill the bytes before it before anything
    // measures or reads the text.
    NewBuffer(count);
    return true;
}

size_t VykString::GetLen() const
{
    return std::strlen(mText);
}

char& VykString::operator[](int index)
{
    // Looks for a NUL among the first index + 1 bytes, which means the text ends at or before
    // index. memchr stops at the first NUL, so it does not run past the terminator, and a small
    // index avoids measuring the whole text. For "abc", index 2 finds none and is valid; index 3
    // finds the terminator.
    if (index < 0 || std::memchr(mText, 0, static_cast<size_t>(index) + 1)) {
        vyk_string_detail::tScratchByte = '\0';
        return vyk_string_detail::tScratchByte;
    }
    return mText[index];
}

char VykString::operator[](int index) const
{
    if (index < 0 || std::memchr(mText, 0, static_cast<size_t>(index) + 1))
        return '\0';
    return mText[index];
}

VykString& VykString::operator+=(const VykString& text)
{
    AppendBytes(text.mText, text.GetLen());
    return *this;
}

VykString& VykString::operator+=(const char* text)
{
    if (text)
        AppendBytes(text, std::strlen(text));
    return *this;
}

VykString& VykString::operator+=(char ch)
{
    // Appending NUL is a no-op, unlike assigning it, which gives the string a buffer of its own.
    if (ch != '\0')
        AppendBytes(&ch, 1);
    return *this;
}

VykString& VykString::operator+=(int value)
{
    char text[vyk_string_detail::kIntTextSize];
    AppendBytes(text, vyk_string_detail::FormatInt(value, text));
    return *this;
}

VykString& VykString::operator+=(float value)
{
    return *this += static_cast<double>(value);
}

VykString& VykString::operator+=(double value)
{
    char text[vyk_string_detail::kRealTextSize];
    AppendBytes(text, vyk_string_detail::FormatReal(value, text));
    return *this;
}

void VykString::Append(const char* text, size_t count)
{
    if (!text)
        return;
    AppendBytes(text, vyk_string_detail::BoundedLength(text, count));
}

int VykString::Compare(const char* text) const
{
    return vyk_string_detail::Sign(std::strcmp(mText ? mText : "", text ? text : ""));
}

int VykString::CompareNoCase(const char* text) const
{
    return VykCompareNoCase(mText, text);
}

int VykString::Find(char ch, int start) const
{
    const size_t length = GetLen();
    // Negative starts are tested before the cast, which would otherwise turn them into huge
    // values. A start of 10 in "abc" becomes 3, so nothing is left to search.
    const size_t from = start < 0 ? 0 : std::min(static_cast<size_t>(start), length);
    // Handled apart because the memchr below covers only the text and would not reach the
    // terminator.
    if (ch == '\0')
        return static_cast<int>(length);
    const void* hit = std::memchr(mText + from, static_cast<unsigned char>(ch), length - from);
    return hit ? static_cast<int>(static_cast<const char*>(hit) - mText) : -1;
}

int VykString::Find(const char* pattern, int start) const
{
    if (!pattern)
        return 0;
    const size_t length = GetLen();
    const size_t from = start < 0 ? 0 : std::min(static_cast<size_t>(start), length);
    // The whole pattern must lie at or after the start; strstr returns its first argument for an
    // empty pattern, which gives the clipped start.
    const char* hit = std::strstr(mText + from, pattern);
    return hit ? static_cast<int>(hit - mText) : -1;
}

int VykString::ReverseFind(char ch) const
{
    // strrchr counts the terminator as part of the text, so searching for NUL returns the length.
    const char* hit = std::strrchr(mText, ch);
    return hit ? static_cast<int>(hit - mText) : -1;
}

int VykString::FindOneOf(const char* set, int start) const
{
    if (!set)
        return -1;
    const size_t length = GetLen();
    const size_t from = start < 0 ? 0 : std::min(static_cast<size_t>(start), length);
    const char* hit = std::strpbrk(mText + from, set);
    return hit ? static_cast<int>(hit - mText) : -1;
}

bool VykString::IsInSet(char ch, const char* set)
{
    // Answered before set is looked at, so NUL is a member even of a null set.
    if (ch == '\0')
        return true;
    return set && std::strchr(set, ch) != nullptr;
}

// Shared range check for Mid, Left and Right. The 64-bit parameters let callers pass any int or
// length without narrowing. For "hello" with start 3 and count 10, available is 2 and the result
// is "lo"; a start equal to the length passes the check but takes nothing.
VykString VykString::Substring(const char* text, size_t length, int64_t start, int64_t count)
{
    if (start < 0 || count <= 0 || static_cast<uint64_t>(start) > length)
        return VykString();
    const uint64_t available = length - static_cast<uint64_t>(start);
    const size_t take = static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(count), available));
    VykString result;
    if (take > 0)
        std::memcpy(result.NewBuffer(take), text + start, take);
    return result;
}

VykString VykString::Mid(int start, int count) const
{
    return Substring(mText, GetLen(), start, count);
}

VykString VykString::Mid(int start) const
{
    const size_t length = GetLen();
    // Checked here as well as in Substring because the subtraction below would wrap for a start
    // beyond the length.
    if (start < 0 || static_cast<size_t>(start) > length)
        return VykString();
    return Substring(mText, length, start, static_cast<int64_t>(length - static_cast<size_t>(start)));
}

VykString VykString::Left(int count) const
{
    return Substring(mText, GetLen(), 0, count);
}

VykString VykString::Right(int count) const
{
    const size_t length = GetLen();
    if (count <= 0)
        return VykString();
    // A count larger than the text starts at 0, and Substring then clips it. Right(3) of "hello"
    // starts at 2 and gives "llo"; Right(9) gives the whole text.
    const size_t start = static_cast<size_t>(count) > length ? 0 : length - static_cast<size_t>(count);
    return Substring(mText, length, static_cast<int64_t>(start), count);
}

VykString VykString::Upper() const
{
    const size_t length = GetLen();
    VykString result;
    // For an empty text this is the shared empty buffer, which stays untouched because the loop
    // does not run.
    char* out = result.NewBuffer(length);
    for (size_t i = 0; i < length; ++i)
        out[i] = VykAsciiUpper(mText[i]);
    return result;
}

VykString VykString::Lower() const
{
    const size_t length = GetLen();
    VykString result;
    char* out = result.NewBuffer(length);
    for (size_t i = 0; i < length; ++i)
        out[i] = VykAsciiLower(mText[i]);
    return result;
}

// Moves begin and end toward each other and copies what remains. In mode 2, "  a  " takes end from
// 5 to 3 and begin from 0 to 2, leaving one byte, "a". If every byte matches, end reaches begin
// and the empty range gives an empty string.
VykString VykString::Trim(int mode, char ch) const
{
    const auto matches = [ch](char c) {
        return ch == '\0' ? VykIsCSpace(c) : c == ch;
    };
    const size_t length = GetLen();
    size_t begin = 0;
    size_t end = length;
    if (mode != 1) {
        while (end > begin && matches(mText[end - 1]))
            --end;
    }
    if (mode != 0) {
        while (begin < end && matches(mText[begin]))
            ++begin;
    }
    return Substring(mText, length, static_cast<int64_t>(begin), static_cast<int64_t>(end - begin));
}

VykString VykString::Pad(int mode, int width, char fill) const
{
    if (width <= 0)
        return VykString();
    const size_t length = GetLen();
    const size_t wanted = static_cast<size_t>(width);
    const size_t take = std::min(length, wanted);
    // An unknown mode gets no padding but the text is still cut to width. The subtraction cannot
    // wrap because take is at most wanted.
    const size_t padding = mode >= 0 && mode <= 2 ? wanted - take : 0;
    // Integer division puts the odd byte behind: "abc" padded to 8 in mode 2 has padding 5, so 2
    // go in front and 3 behind.
    const size_t front = mode == 1 ? padding : mode == 2 ? padding / 2 : 0;
    VykString result;
    char* out = result.NewBuffer(take + padding);
    std::memset(out, fill, front);
    std::memcpy(out + front, mText, take);
    std::memset(out + front + take, fill, padding - front);
    return result;
}

// An empty pattern matches at the clipped start, so the call becomes an insertion: "abc" with "X"
// at start 1 gives "aXbc" and returns 2. Because the result is a position of 0 or more on success,
// ReplaceFirst needs only its sign.
int64_t VykString::ReplaceFrom(const char* pattern, const char* replacement, int64_t start)
{
    if (!pattern)
        return -1;
    if (!replacement)
        replacement = "";
    const size_t length = GetLen();
    const size_t from = start < 0 ? 0 : std::min(static_cast<size_t>(start), length);
    const char* hit = std::strstr(mText + from, pattern);
    if (!hit)
        return -1;
    const size_t at = static_cast<size_t>(hit - mText);
    const size_t patternLength = std::strlen(pattern);
    const size_t replacementLength = std::strlen(replacement);
    const int64_t resume = static_cast<int64_t>(at + replacementLength);
    // Equal lengths allow overwriting in place, unless the replacement lies in this very text,
    // where memcpy could overlap its source.
    if (patternLength == replacementLength && !vyk_string_detail::PointsInto(replacement, mText, length)) {
        std::memcpy(mText + at, replacement, replacementLength);
        return resume;
    }
    // Cannot wrap below zero, since a match proves the pattern fits in the text. Replacing "-" by
    // "::" in "a-b" gives 3 - 1 + 2 = 4.
    const size_t newLength = length - patternLength + replacementLength;
    VykString result;
    // The result is built in a separate string, so mText, hit and a replacement inside this text
    // stay readable until the last copy is done.
    char* out = result.NewBuffer(newLength);
    std::memcpy(out, mText, at);
    std::memcpy(out + at, replacement, replacementLength);
    std::memcpy(out + at + replacementLength, hit + patternLength, length - at - patternLength);
    AdoptResult(result, newLength == length);
    return resume;
}

bool VykString::ReplaceFirst(const char* pattern, const char* replacement, int start)
{
    return ReplaceFrom(pattern, replacement, start) >= 0;
}

bool VykString::ReplaceAll(const char* pattern, const char* replacement)
{
    if (!pattern || !*pattern)
        return false;
    if (!replacement)
        replacement = "";
    const size_t patternLength = std::strlen(pattern);
    const size_t replacementLength = std::strlen(replacement);
    size_t matches = 0;
    // Steps over the whole match, so overlapping occurrences count once: "aa" is found once in
    // "aaa". The passes below must step the same way, or the size computed from this count would
    // not fit what they write.
    for (const char* p = std::strstr(mText, pattern); p; p = std::strstr(p + patternLength, pattern))
        ++matches;
    if (matches == 0)
        return false;
    const size_t length = GetLen();
    if (patternLength == replacementLength && !vyk_string_detail::PointsInto(replacement, mText, length)) {
        for (char* hit = std::strstr(mText, pattern); hit; hit = std::strstr(hit + patternLength, pattern))
            std::memcpy(hit, replacement, replacementLength);
        return true;
    }
    // Every match is taken from the original text, left to right, so the
    // inserted text is never searched again; one pass builds the result.
    const size_t newLength = length - matches * patternLength + matches * replacementLength;
    VykString result;
    char* out = result.NewBuffer(newLength);
    const char* p = mText;
    for (const char* hit = std::strstr(p, pattern); hit; hit = std::strstr(p, pattern)) {
        const size_t before = static_cast<size_t>(hit - p);
        std::memcpy(out, p, before);
        std::memcpy(out + before, replacement, replacementLength);
        out += before + replacementLength;
        p = hit + patternLength;
    }
    // Copies the tail after the last match; the terminator was already set by NewBuffer.
    std::memcpy(out, p, static_cast<size_t>(mText + length - p));
    AdoptResult(result, newLength == length);
    return true;
}

// Replacing by NUL shortens the text without shrinking the buffer. The loop still runs to the old
// terminator, so "a,b,c" with ',' turned into NUL has both commas replaced but a length of 1.
bool VykString::ReplaceChar(char from, char to)
{
    if (from == '\0')
        return false;
    bool replaced = false;
    for (char* p = mText; *p; ++p) {
        if (*p == from) {
            *p = to;
            replaced = true;
        }
    }
    return replaced;
}

int VykString::GetTokenCount(const char* separators) const
{
    const vyk_string_detail::ByteSet set(separators);
    int count = 0;
    bool inToken = false;
    for (const char* p = mText; *p; ++p) {
        const bool separator = set.Has(*p);
        // A token is counted at its first byte, where a separator or the start of the text is left
        // behind. "a,,b" with "," gives 2.
        if (!separator && !inToken)
            ++count;
        inToken = !separator;
    }
    return count;
}

VykString VykString::GetToken(int index, const char* separators) const
{
    if (index < 0)
        return VykString();
    const vyk_string_detail::ByteSet set(separators);
    int current = -1;
    const char* begin = nullptr;
    // begin is null between tokens and marks the first byte within one. The loop has no condition
    // because the terminator must be processed too: it acts as a boundary that closes a last
    // token. In "a,,b", index 1 starts at 'b' and is returned when p reaches the NUL.
    for (const char* p = mText;; ++p) {
        const bool boundary = *p == '\0' || set.Has(*p);
        if (!boundary && !begin) {
            begin = p;
            ++current;
        } else if (boundary && begin) {
            if (current == index)
                return Concat(begin, static_cast<size_t>(p - begin), nullptr, 0);
            begin = nullptr;
        }
        if (*p == '\0')
            return VykString();
    }
}

VykString VykString::Concat(const char* a, size_t aLength, const char* b, size_t bLength)
{
    // A null part has no bytes, whatever length comes with it.
    if (!a)
        aLength = 0;
    if (!b)
        bLength = 0;
    VykString result;
    // Both sources are read after this allocation, which touches only the new result, so they may
    // belong to any existing string, even the same one.
    char* out = result.NewBuffer(vyk_string_detail::CheckedAdd(aLength, bLength));
    if (aLength)
        std::memcpy(out, a, aLength);
    if (bLength)
        std::memcpy(out + aLength, b, bLength);
    return result;
}

// Callers must pass a text with at least count readable bytes; it may lie inside this string.
void VykString::SetText(const char* text, size_t count)
{
    if (count == 0) {
        Clear();
        return;
    }
    const bool own = mText != &sEmpty;
    const size_t length = own ? std::strlen(mText) : 0;
    // Reuses the buffer without allocating. memmove is needed because text may be this same
    // buffer.
    if (own && length == count) {
        std::memmove(mText, text, count);
        return;
    }
    const size_t bytes = vyk_string_detail::CheckedAdd(count, 1);
    // Reallocating first could move or shrink the block that text points into. Assigning the
    // string "hello" its own tail from offset 2 copies "llo" into a new 4-byte request before the
    // old block is released.
    if (own && vyk_string_detail::PointsInto(text, mText, length)) {
        // The text is part of this string: copy it out before the old buffer goes.
        char* block = TakeBuffer(bytes);
        std::memcpy(block, text, count);
        block[count] = '\0';
        ReleaseBuffer(mText);
        mText = block;
        return;
    }
    // A string without a buffer takes a new one (a name given to a new object).
    char* block = own ? static_cast<char*>(VykRealloc(mText, vyk_string_detail::BufferBytes(bytes)))
                      : TakeBuffer(bytes);
    std::memcpy(block, text, count);
    block[count] = '\0';
    mText = block;
}

void VykString::AppendBytes(const char* text, size_t count)
{
    if (count == 0)
        return;
    const bool own = mText != &sEmpty;
    const size_t length = own ? std::strlen(mText) : 0;
    // Both additions are checked before anything changes, so an overflow throws with the string
    // still intact.
    const size_t bytes = vyk_string_detail::CheckedAdd(vyk_string_detail::CheckedAdd(length, count), 1);
    // Appending part of this string: the reallocation may move it.
    const bool inside = own && vyk_string_detail::PointsInto(text, mText, length);
    const size_t offset = inside ? static_cast<size_t>(text - mText) : 0;
    char* block = own ? static_cast<char*>(VykRealloc(mText, vyk_string_detail::BufferBytes(bytes)))
                      : TakeBuffer(bytes);
    mText = block;
    // Text from inside is found again at the same offset in the new block. Appending "abc" to
    // itself copies bytes 0 to 2 to positions 3 to 5; the source ends where the destination
    // begins, so they do not overlap. The new terminator comes last.
    std::memcpy(block + length, inside ? block + offset : text, count);
    block[length + count] = '\0';
}

// After the swap the old buffer belongs to result and is released when the caller's local goes out
// of scope.
void VykString::AdoptResult(VykString& result, bool sameLength)
{
    // A text of the same length is written over the old one, without allocating.
    if (sameLength)
        SetText(result.mText, std::strlen(result.mText));
    else
        Swap(result);
}

// The old text is dropped first, so the source for the fill must not be this string's own buffer.
// With count 0 the returned pointer is the shared empty buffer, and the caller must write nothing
// to it.
char* VykString::NewBuffer(size_t count)
{
    Clear();
    if (count == 0)
        return mText;
    const size_t bytes = vyk_string_detail::CheckedAdd(count, 1);
    char* block = TakeBuffer(bytes);
    block[count] = '\0';
    mText = block;
    return block;
}

// Rounds up to the same minimum as ReleaseBuffer, so requests and returns of short texts agree on
// size.
char* VykString::TakeBuffer(size_t bytes)
{
    return static_cast<char*>(VykRecycledBlocks::Take(vyk_string_detail::BufferBytes(bytes)));
}

void VykString::ReleaseBuffer(char* text)
{
    // The buffer holds its text and terminator at least, and more when the
    // text was shortened in place or holds a NUL of its own: such a buffer
    // is kept only when it is not much larger than its text, so that the
    // kept blocks stay within what the recycler counts.
    const size_t bytes = vyk_string_detail::BufferBytes(std::strlen(text) + 1);
    // The order of tests matters: malloc_usable_size is defined only for blocks of the C library's
    // allocator, so it is asked after the hook check. With bytes at 40 the limit is 96, and a
    // block with more usable room is freed instead of kept.
    if (bytes <= VykRecycledBlocks::kLargest && VykAllocHooksAreRunTime() &&
        malloc_usable_size(text) > 2 * bytes + 16) {
        VykFree(text);
        return;
    }
    VykRecycledBlocks::Give(text, bytes);
}

// Equality stops at the first NUL, as does the ordering below, because both go through strcmp.
bool operator==(const VykString& a, const VykString& b)
{
    return a.Compare(b.Buffer()) == 0;
}

bool operator==(const VykString& a, const char* b)
{
    return a.Compare(b) == 0;
}

// Comparing the int with 0 yields the std::strong_ordering from which C++20 derives <, <=, > and
// >=. It does not supply ==, so that is defined separately.
std::strong_ordering operator<=>(const VykString& a, const VykString& b)
{
    return a.Compare(b.Buffer()) <=> 0;
}

std::strong_ordering operator<=>(const VykString& a, const char* b)
{
    return a.Compare(b) <=> 0;
}

VykString operator+(const VykString& a, const VykString& b)
{
    return VykString::Concat(a.Buffer(), a.GetLen(), b.Buffer(), b.GetLen());
}

VykString operator+(const VykString& a, const char* b)
{
    return VykString::Concat(a.Buffer(), a.GetLen(), b, b ? std::strlen(b) : 0);
}

VykString operator+(const char* a, const VykString& b)
{
    return VykString::Concat(a, a ? std::strlen(a) : 0, b.Buffer(), b.GetLen());
}

VykString operator+(const VykString& a, char b)
{
    // A NUL character gets length 0, so the result is a plain copy of a.
    return VykString::Concat(a.Buffer(), a.GetLen(), &b, b != '\0' ? 1 : 0);
}

VykString operator+(char a, const VykString& b)
{
    return VykString::Concat(&a, a != '\0' ? 1 : 0, b.Buffer(), b.GetLen());
}

VykString operator+(const VykString& a, int b)
{
    char text[vyk_string_detail::kIntTextSize];
    // The digits are not terminated, so the length from FormatInt bounds the copy; the local array
    // need only live until Concat returns.
    return VykString::Concat(a.Buffer(), a.GetLen(), text, vyk_string_detail::FormatInt(b, text));
}

VykString operator+(int a, const VykString& b)
{
    char text[vyk_string_detail::kIntTextSize];
    return VykString::Concat(text, vyk_string_detail::FormatInt(a, text), b.Buffer(), b.GetLen());
}

VykString operator+(const VykString& a, float b)
{
    return a + static_cast<double>(b);
}

VykString operator+(float a, const VykString& b)
{
    return static_cast<double>(a) + b;
}

VykString operator+(const VykString& a, double b)
{
    char text[vyk_string_detail::kRealTextSize];
    // If the conversion returned 0, the result is just a copy of a.
    return VykString::Concat(a.Buffer(), a.GetLen(), text, vyk_string_detail::FormatReal(b, text));
}

VykString operator+(double a, const VykString& b)
{
    char text[vyk_string_detail::kRealTextSize];
    return VykString::Concat(text, vyk_string_detail::FormatReal(a, text), b.Buffer(), b.GetLen());
}
