/*
 * Implements a string that holds UTF-16 text as its real value and a narrow copy that GetNarrow
 * makes on demand. The state member records which encoding the narrow copy is current for, and
 * GetNarrow trusts it alone, so code that alters the wide text has to follow up with Changed().
 * Narrow input is converted on entry by FromNarrow, and printf-style results arrive either through
 * that conversion or directly as wide text. Positions and lengths count UTF-16 units, so a
 * character outside the basic plane takes two. Searching and positional editing are delegated to
 * the helpers in qx_string_ops.
 */
#include "components/qx/base/utility/qxString.h"

#include "components/qx/base/utility/qxEncoding.h"
#include "components/qx/base/utility/qxFormat.h"
#include "components/qx/base/utility/qxHash.h"
#include "components/qx/base/utility/qxStringOps.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace ops = qx_string_ops;

namespace qx_string_detail {

// Null counts as length 0, which matches the callers that substitute u"" for a null pointer.
size_t Length(const char16_t* text)
{
    return text ? static_cast<size_t>(qxWideLength(text)) : 0;
}

// Maps unit by unit, so the length stays the same; the source is left alone because comparisons
// work on copies.
std::u16string Lowered(const std::u16string& text)
{
    std::u16string lowered = text;
    for (char16_t& c : lowered)
        c = qxToLower(c);
    return lowered;
}

// The text as the run time's 32-bit wide characters, for its collation.
std::wstring ToWcs(const std::u16string& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        // A high unit followed by a low one becomes a single code point, and ++i consumes the low
        // unit. For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. An unpaired unit fails
        // the test and is passed through as it is.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
        out += static_cast<wchar_t>(code);
    }
    return out;
}

int Sign(int value)
{
    // wcscoll promises only the sign of its result, so it is reduced to -1, 0 or 1.
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

} // namespace qx_string_detail

using qx_string_detail::Length;

qxString::qxString(const char* text, int encoding, bool* ok)
{
    // Null is given length 0 and so becomes an empty string, reported as a success.
    FromNarrow(text, text ? std::strlen(text) : 0, encoding, ok);
}

qxString::qxString(const qxNarrowString& text, int encoding, bool* ok)
{
    FromNarrow(text.GetText(), text.GetLength(), encoding, ok);
}

qxString::qxString(char c, int encoding, bool* ok)
{
    // A single byte has no terminator after it; FromNarrow makes a terminated copy from the given
    // length.
    FromNarrow(&c, 1, encoding, ok);
}

qxString::qxString(uint32_t count, char c, int encoding, bool* ok)
{
    const std::string text(count, c);
    FromNarrow(text.c_str(), text.size(), encoding, ok);
}

qxString::qxString(const char16_t* text) : wide(text ? text : u"") {}

qxString::qxString(const char16_t* text, uint32_t length)
{
    // The caller vouches for length readable units; NUL units among them are kept. Null text gives
    // an empty string whatever the length.
    if (text)
        wide.assign(text, length);
}

qxString::qxString(char16_t c) : wide(1, c) {}

qxString::qxString(uint32_t count, char16_t c) : wide(count, c) {}

// Replaces the text by converting in two passes, one to measure and one to write. The new text is
// built aside and swapped in, so a conversion that yields nothing leaves the wide text as it was.
void qxString::FromNarrow(const char* text, size_t length, int encoding, bool* ok)
{
    // Set to false up front, so that the early return for empty input has to report its success
    // itself.
    if (ok)
        *ok = false;
    if (!text || length == 0) {
        wide.clear();
        Changed();
        if (ok)
            *ok = true;
        return;
    }
    // The converters take 32-bit lengths, so longer input is cut to INT32_MAX bytes before the
    // cast.
    const auto bytes = static_cast<int32_t>(length > INT32_MAX ? INT32_MAX : length);
    const bool utf8 = encoding == kUtf8;
    // The locale conversion reads NUL-terminated text.
    const std::string terminated(text, static_cast<size_t>(bytes));
    // With a null buffer the converters only return the number of units needed. The UTF-8 one is
    // given the byte count, the locale one -1, so the latter stops at the first NUL.
    const int32_t units = utf8 ? qxUtf8ToWide(terminated.c_str(), bytes, nullptr, 0, false, ok)
                               : qxLocaleToWide(terminated.c_str(), -1, nullptr, 0, ok);
    // Empty input was dealt with above, so 0 units here means failure and nothing is changed.
    if (units == 0)
        return;
    // One spare unit is allocated and offered to the second pass as capacity.
    std::u16string converted(static_cast<size_t>(units) + 1, u'\0');
    const int32_t done = utf8 ? qxUtf8ToWide(terminated.c_str(), bytes, converted.data(), units + 1, false, ok)
                              : qxLocaleToWide(terminated.c_str(), -1, converted.data(), units + 1, ok);
    if (done != 0) {
        // Cuts the spare unit off again, so that the length is the number of units written.
        converted.resize(static_cast<size_t>(done));
        wide.swap(converted);
    }
    Changed();
}

// Returns a pointer into the cached narrow copy, converting first unless the cache already holds
// this encoding. The pointer belongs to the string: an edit, or a request for the other encoding,
// may invalidate it. Being const does not make the call read-only, since narrow and state can
// change.
const char* qxString::GetNarrow(int encoding, bool* ok) const
{
    bool clean = true;
    // A copy is marked with its encoding only after a clean conversion, so a hit can report
    // success without converting.
    if (state == encoding) {
        // Current already.
    } else if (wide.empty()) {
        // Handled apart because a needed size of 0 is taken as a failure below, and an empty text
        // must not look like one.
        narrow.clear();
        state = encoding;
    } else {
        const auto length = static_cast<int32_t>(wide.size());
        const bool utf8 = encoding == kUtf8;
        const int32_t needed = utf8 ? qxWideToUtf8(wide.c_str(), length, nullptr, 0, &clean)
                                    : qxWideToLocale(wide.c_str(), length, nullptr, 0, &clean);
        // Nothing could be converted: the caller gets "" and ok false, and the stale mark makes
        // the next call try again.
        if (needed == 0) {
            narrow.clear();
            state = kStale;
            clean = false;
        } else {
            std::string converted(static_cast<size_t>(needed) + 1, '\0');
            const int32_t done = utf8 ? qxWideToUtf8(wide.c_str(), length, converted.data(), needed + 1, &clean)
                                      : qxWideToLocale(wide.c_str(), length, converted.data(), needed + 1, &clean);
            if (done != 0) {
                // The locale conversion stops at a NUL unit inside the text.
                converted.resize(utf8 ? static_cast<size_t>(done) : std::strlen(converted.c_str()));
                narrow.swap(converted);
            }
            // A lossy conversion leaves the copy stale, so the next request converts again.
            state = clean ? encoding : kStale;
        }
    }
    if (ok)
        *ok = clean;
    return narrow.c_str();
}

// The size includes the terminator: "abc" gives 4, an empty string 1. The conversion runs first
// because narrow may hold another encoding or be out of date.
uint32_t qxString::GetNarrowSize(int encoding) const
{
    GetNarrow(encoding);
    return static_cast<uint32_t>(narrow.size()) + 1;
}

std::string qxString::ToNarrowString() const
{
    GetNarrow(kLocale);
    return narrow;
}

// The copy comes from malloc and includes the terminator, so the caller must release it with free.
// Two units take (2 + 1) * 2 = 6 bytes. Null is returned when the allocation fails.
char16_t* qxString::CopyWide() const
{
    const size_t bytes = (wide.size() + 1) * sizeof(char16_t);
    auto* copy = static_cast<char16_t*>(std::malloc(bytes));
    if (copy)
        std::memcpy(copy, wide.c_str(), bytes);
    return copy;
}

// Also a malloc copy for the caller to free. A lossy conversion is copied without notice, as its
// flag is not requested here.
char* qxString::CopyNarrow(int encoding) const
{
    GetNarrow(encoding);
    auto* copy = static_cast<char*>(std::malloc(narrow.size() + 1));
    if (copy)
        std::memcpy(copy, narrow.c_str(), narrow.size() + 1);
    return copy;
}

uint32_t qxString::Reserve(uint32_t units)
{
    wide.reserve(units);
    // Reports the capacity actually reached, which may exceed the request.
    return GetCapacity();
}

char16_t qxString::GetAt(uint32_t position) const
{
    // at() checks the range, so a position equal to the length already throws std::out_of_range.
    return wide.at(position);
}

bool qxString::IsValidRange(uint32_t start, uint32_t end) const
{
    return ops::IsValidRange(wide, start, end);
}

bool qxString::IsAscii() const
{
    for (char16_t c : wide) {
        if (c >= 128)
            return false;
    }
    // An empty text counts as ASCII.
    return true;
}

qxString& qxString::Append(const qxString& text)
{
    wide += text.wide;
    Changed();
    return *this;
}

qxString& qxString::Append(const char16_t* text)
{
    wide.append(text ? text : u"");
    Changed();
    return *this;
}

qxString& qxString::Append(char16_t c)
{
    wide += c;
    Changed();
    return *this;
}

qxString& qxString::Prepend(const qxString& text)
{
    wide.insert(0, text.wide);
    Changed();
    return *this;
}

qxString& qxString::Prepend(const char16_t* text)
{
    wide.insert(0, text ? text : u"");
    Changed();
    return *this;
}

qxString& qxString::Prepend(char16_t c)
{
    wide.insert(wide.begin(), c);
    Changed();
    return *this;
}

qxString& qxString::Insert(uint32_t position, const qxString& text)
{
    ops::Insert(wide, position, text.wide.data(), text.wide.size());
    Changed();
    return *this;
}

qxString& qxString::Insert(uint32_t position, const char16_t* text)
{
    // Null text is passed on as an empty one of length 0, so both arguments agree.
    ops::Insert(wide, position, text ? text : u"", Length(text));
    Changed();
    return *this;
}

qxString& qxString::Insert(uint32_t position, char16_t c)
{
    ops::InsertUnit(wide, position, c);
    Changed();
    return *this;
}

qxString& qxString::Replace(uint32_t position, uint32_t count, const qxString& text)
{
    ops::Replace(wide, position, count, text.wide.data(), text.wide.size());
    Changed();
    return *this;
}

qxString& qxString::Replace(uint32_t position, uint32_t count, const char16_t* text)
{
    ops::Replace(wide, position, count, text ? text : u"", Length(text));
    Changed();
    return *this;
}

qxString& qxString::Replace(uint32_t position, uint32_t count, char16_t c)
{
    ops::ReplaceUnit(wide, position, count, c);
    Changed();
    return *this;
}

qxString& qxString::Erase(uint32_t position, uint32_t count)
{
    ops::Erase(wide, position, count);
    Changed();
    return *this;
}

// Replaces from left to right and resumes behind the inserted text, so a replacement that contains
// the searched text is not searched again. With "a" to "aa", "aba" becomes "aaba", the search goes
// on at 2, finds 3 and ends with "aabaa".
qxString& qxString::ReplaceAll(const qxString& from, const qxString& to)
{
    uint32_t position = Find(from);
    while (position != kNotFound) {
        Replace(position, from.GetLength(), to);
        position = Find(from, position + to.GetLength());
    }
    return *this;
}

qxString& qxString::ReplaceFirst(const qxString& from, const qxString& to)
{
    const uint32_t position = Find(from);
    // Without a match nothing is edited, so a current narrow copy stays usable.
    if (position != kNotFound)
        Replace(position, from.GetLength(), to);
    return *this;
}

qxString& qxString::ReplaceChar(char16_t from, char16_t to)
{
    for (char16_t& c : wide) {
        if (c == from)
            c = to;
    }
    Changed();
    return *this;
}

qxString& qxString::ReplaceChar(char from, char to)
{
    wchar_t wideFrom = 0;
    wchar_t wideTo = 0;
    // Puts the C library's multibyte conversion back in its initial state, so that earlier calls
    // cannot affect the two below. Both bytes are then read in the current locale.
    std::mbtowc(nullptr, nullptr, 0);
    std::mbtowc(&wideFrom, &from, 1);
    std::mbtowc(&wideTo, &to, 1);
    return ReplaceChar(static_cast<char16_t>(wideFrom), static_cast<char16_t>(wideTo));
}

qxString& qxString::Assign(const qxString& text)
{
    // Wide text, narrow copy and state are taken together, so a conversion the source has already
    // done is not repeated. Taking one without the others would let state describe the wrong copy.
    if (this != &text) {
        wide = text.wide;
        narrow = text.narrow;
        state = text.state;
    }
    return *this;
}

qxString& qxString::Assign(const char16_t* text)
{
    if (text)
        wide.assign(text);
    else
        wide.clear();
    Changed();
    return *this;
}

// Because the new string starts out empty, a failed conversion leaves this one empty and does not
// keep the old text. The source may point into this string's own narrow copy, since it is read in
// full before the assignment.
qxString& qxString::Assign(const char* text, int encoding, bool* ok)
{
    // Converted into a fresh string whose every member is then taken.
    *this = qxString(text, encoding, ok);
    return *this;
}

qxString& qxString::Assign(const qxNarrowString& text, int encoding, bool* ok)
{
    *this = qxString(text, encoding, ok);
    return *this;
}

qxString qxString::SubString(uint32_t position, uint32_t count) const
{
    qxString result;
    SubString(position, count, result);
    return result;
}

// The part ends at its first NUL unit even if count reaches further: five units "ab", NUL, "cd"
// give "ab". It is built separately and then swapped in, so out may be this same string.
void qxString::SubString(uint32_t position, uint32_t count, qxString& out) const
{
    std::u16string part = ops::SubString(wide, position, count);
    const size_t nul = part.find(u'\0');
    if (nul != std::u16string::npos)
        part.resize(nul);
    out.wide.swap(part);
    out.Changed();
}

// One unit is replaced by one unit, so the length cannot change, and mappings that would need more
// units are not made.
void qxString::ToUpper()
{
    for (char16_t& c : wide)
        c = qxToUpper(c);
    Changed();
}

void qxString::ToLower()
{
    for (char16_t& c : wide)
        c = qxToLower(c);
    Changed();
}

void qxString::TrimLeft(char16_t c)
{
    ops::TrimLeft(wide, [c](char16_t x) { return x == c; });
    Changed();
}

void qxString::TrimLeft()
{
    ops::TrimLeft(wide, [](char16_t x) { return qxIsSpace(x); });
    Changed();
}

void qxString::TrimRight(char16_t c)
{
    ops::TrimRight(wide, [c](char16_t x) { return x == c; });
    Changed();
}

void qxString::TrimRight()
{
    ops::TrimRight(wide, [](char16_t x) { return qxIsSpace(x); });
    Changed();
}

uint32_t qxString::Find(const qxString& needle, uint32_t start) const
{
    return ops::Find(wide, needle.wide.data(), needle.wide.size(), start);
}

uint32_t qxString::Find(const char16_t* needle, uint32_t start) const
{
    // A null needle is searched for as an empty one.
    return ops::Find(wide, needle ? needle : u"", Length(needle), start);
}

uint32_t qxString::Find(char16_t c, uint32_t start) const
{
    return ops::Find(wide, &c, 1, start);
}

uint32_t qxString::ReverseFind(const qxString& needle, uint32_t start) const
{
    return ops::ReverseFind(wide, needle.wide.data(), needle.wide.size(), start);
}

uint32_t qxString::ReverseFind(const char16_t* needle, uint32_t start) const
{
    return ops::ReverseFind(wide, needle ? needle : u"", Length(needle), start);
}

uint32_t qxString::ReverseFind(char16_t c, uint32_t start) const
{
    return ops::ReverseFind(wide, &c, 1, start);
}

uint32_t qxString::FindFirstOf(qxWidePredicate predicate, uint32_t start) const
{
    // A null predicate matches nothing, and it must be caught here because the search would call
    // it.
    return predicate ? ops::FindFirstOf(wide, predicate, start) : kNotFound;
}

uint32_t qxString::FindLastOf(qxWidePredicate predicate, uint32_t start) const
{
    return predicate ? ops::FindLastOf(wide, predicate, start) : kNotFound;
}

namespace qx_string_detail {

// Membership in a set of units: a 256-entry table when every member is below
// 256, else a test against every member.
class UnitSet
{
public:
    // Fills the table once, so that testing a unit costs one lookup however large the set is. A
    // single member of 256 or above switches the whole set to the linear search.
    explicit UnitSet(const std::u16string& set) : mSet(set)
    {
        for (char16_t c : set) {
            if (c >= 256)
                mSmall = false;
            else
                mTable[c] = true;
        }
    }
    bool operator()(char16_t c) const
    {
        // The range test must come before the lookup: the searched text may hold units of 256 and
        // above even when the set does not, and they lie outside the table.
        if (mSmall)
            return c < 256 && mTable[c];
        return mSet.find(c) != std::u16string::npos;
    }

private:
    // Held by reference, so the set has to outlive this object; the callers use it as a temporary
    // within one search call.
    const std::u16string& mSet;
    bool mSmall = true;
    bool mTable[256] = {};
};

} // namespace qx_string_detail

uint32_t qxString::FindFirstOf(const qxString& set, uint32_t start) const
{
    // Answers the cases that cannot match before the 256-entry table is built.
    if (set.wide.empty() || start >= wide.size())
        return kNotFound;
    return ops::FindFirstOf(wide, qx_string_detail::UnitSet(set.wide), start);
}

uint32_t qxString::FindLastOf(const qxString& set, uint32_t start) const
{
    if (set.wide.empty())
        return kNotFound;
    return ops::FindLastOf(wide, qx_string_detail::UnitSet(set.wide), start);
}

int qxString::Compare(const qxString& other) const
{
    return ops::Compare(wide, other.wide);
}

int qxString::CompareNoCase(const qxString& other) const
{
    using qx_string_detail::Lowered;
    // Both sides are lowered into temporaries, so neither string nor its narrow copy is touched.
    return ops::Compare(Lowered(wide), Lowered(other.wide));
}

int qxString::Collate(const qxString& other) const
{
    using qx_string_detail::ToWcs;
    // Orders by the current C locale's collation, so the result can change with the locale.
    // wcscoll reads up to a terminator, so text behind an embedded NUL does not count. The
    // temporaries live until the whole expression is done, which keeps both pointers valid.
    return qx_string_detail::Sign(std::wcscoll(ToWcs(wide).c_str(), ToWcs(other.wide).c_str()));
}

int qxString::CollateNoCase(const qxString& other) const
{
    using qx_string_detail::Lowered;
    using qx_string_detail::ToWcs;
    // Lowering comes before widening because it works on UTF-16 units.
    return qx_string_detail::Sign(std::wcscoll(ToWcs(Lowered(wide)).c_str(), ToWcs(Lowered(other.wide)).c_str()));
}

int32_t qxString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int32_t result = FormatSized(0, format, args);
    va_end(args);
    return result;
}

int32_t qxString::Format(const char* format, va_list args)
{
    return FormatSized(0, format, args);
}

// Formats into a separate narrow buffer and then converts it from the locale's encoding. On
// failure it returns -1 and keeps the old text. The result counts UTF-16 units and not bytes: in a
// UTF-8 locale, a two-byte accented letter counts as 1.
int32_t qxString::FormatSized(uint32_t firstSize, const char* format, va_list args)
{
    std::string text;
    if (!qxFormatInto(text, format, args, firstSize))
        return -1;
    Assign(text.c_str(), kLocale);
    return static_cast<int32_t>(wide.size());
}

int32_t qxString::FormatWide(const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const int32_t result = FormatWideSized(0, format, args);
    va_end(args);
    return result;
}

int32_t qxString::FormatWide(const char16_t* format, va_list args)
{
    return FormatWideSized(0, format, args);
}

int32_t qxString::FormatWide(const qxString& format, va_list args)
{
    return FormatWideSized(0, format.GetWide(), args);
}

// Formats directly into the wide text, with no locale conversion in between, and returns its
// length in units or -1.
int32_t qxString::FormatWideSized(uint32_t firstSize, const char16_t* format, va_list args)
{
    if (!qxFormatIntoWide(wide, format, args, firstSize))
        return -1;
    Changed();
    return static_cast<int32_t>(wide.size());
}

// Exchanges the wide text alone; the narrow copy stays here and no longer matches, hence the call
// to Changed().
void qxString::Swap(std::u16string& other)
{
    wide.swap(other);
    Changed();
}

uint32_t qxString::Hash() const
{
    // Hashes the UTF-16 units by explicit length, so embedded NULs count and the state of the
    // narrow copy has no influence.
    return qxHashWideText(wide.data(), static_cast<int64_t>(wide.size()));
}
