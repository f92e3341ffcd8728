/*
 * Builds, edits, searches, compares and formats byte text held in one std::string, mText.
 * Positional edits, trims, searches and plain comparisons go to the helpers in qx_string_ops,
 * which receive a pointer and a length, while appends and prepends use std::string directly. A
 * null const char* is turned into empty text before it reaches either. The Format overloads all
 * end in FormatSized, and the NoCase comparisons work on lowered copies, so neither operand
 * changes.
 */
#include "components/qx/base/utility/qxNarrowString.h"

#include "components/qx/base/utility/qxFormat.h"
#include "components/qx/base/utility/qxHash.h"
#include "components/qx/base/utility/qxStringOps.h"

#include <cstdlib>
#include <cstring>

namespace ops = qx_string_ops;

namespace qx_narrow_string_detail {

// Gives null the length 0, to match the empty text that the callers pass in its place; strlen
// itself must not be given null.
size_t Length(const char* text)
{
    return text ? std::strlen(text) : 0;
}

// Works on a copy, one byte at a time, so the length stays the same and const comparisons can use
// it.
std::string Lowered(const std::string& text)
{
    std::string lowered = text;
    for (char& c : lowered)
        c = qxToLower(c);
    return lowered;
}

} // namespace qx_narrow_string_detail

using qx_narrow_string_detail::Length;

// Null gives an empty string, because constructing a std::string from null is undefined. Text is
// taken up to its first zero byte.
qxNarrowString::qxNarrowString(const char* text) : mText(text ? text : "") {}

qxNarrowString::qxNarrowString(const char* text, uint32_t length)
{
    // Exactly length bytes are taken, zero bytes included, so the caller must have that many
    // readable. With null the length is ignored and the string stays empty.
    if (text)
        mText.assign(text, length);
}

qxNarrowString::qxNarrowString(char c) : mText(1, c) {}

qxNarrowString::qxNarrowString(uint32_t count, char c) : mText(count, c) {}

uint32_t qxNarrowString::Reserve(uint32_t bytes)
{
    mText.reserve(bytes);
    // The capacity leaves out the terminator and may be larger than the amount asked for.
    return GetCapacity();
}

char* qxNarrowString::Copy() const
{
    // One extra byte carries the terminator, so an empty string still gets a block of 1 byte. The
    // result is null when malloc fails.
    auto* copy = static_cast<char*>(std::malloc(mText.size() + 1));
    if (copy)
        std::memcpy(copy, mText.c_str(), mText.size() + 1);
    return copy;
}

unsigned char qxNarrowString::GetAt(uint32_t position) const
{
    // at() raises std::out_of_range for the length itself too. The cast keeps high bytes positive:
    // 0xE9 comes back as 233, not as a negative char.
    return static_cast<unsigned char>(mText.at(position));
}

const char* qxNarrowString::GetPointer(uint32_t position) const
{
    ops::CheckPosition(mText, position);
    // The pointer leads into mText's own storage, so a later change to the string can leave it
    // dangling.
    return mText.c_str() + position;
}

bool qxNarrowString::IsValidRange(uint32_t start, uint32_t end) const
{
    return ops::IsValidRange(mText, start, end);
}

bool qxNarrowString::IsAscii() const
{
    // Stops at the first byte that fails; an empty string counts as ASCII.
    for (char c : mText) {
        if (!qxIsAscii(c))
            return false;
    }
    return true;
}

qxNarrowString& qxNarrowString::Append(const qxNarrowString& text)
{
    mText += text.mText;
    return *this;
}

qxNarrowString& qxNarrowString::Append(const char* text)
{
    // Null appends nothing.
    mText.append(text ? text : "");
    return *this;
}

qxNarrowString& qxNarrowString::Append(char c)
{
    mText += c;
    return *this;
}

qxNarrowString& qxNarrowString::Prepend(const qxNarrowString& text)
{
    mText.insert(0, text.mText);
    return *this;
}

qxNarrowString& qxNarrowString::Prepend(const char* text)
{
    mText.insert(0, text ? text : "");
    return *this;
}

qxNarrowString& qxNarrowString::Prepend(char c)
{
    mText.insert(mText.begin(), c);
    return *this;
}

qxNarrowString& qxNarrowString::Insert(uint32_t position, const qxNarrowString& text)
{
    // Passing the size along with the data keeps zero bytes inside text; the const char* form
    // below ends at the first one.
    ops::Insert(mText, position, text.mText.data(), text.mText.size());
    return *this;
}

qxNarrowString& qxNarrowString::Insert(uint32_t position, const char* text)
{
    // The pointer and Length treat null alike, so null inserts empty text.
    ops::Insert(mText, position, text ? text : "", Length(text));
    return *this;
}

qxNarrowString& qxNarrowString::Insert(uint32_t position, char c)
{
    ops::InsertUnit(mText, position, c);
    return *this;
}

qxNarrowString& qxNarrowString::Replace(uint32_t position, uint32_t count, const qxNarrowString& text)
{
    ops::Replace(mText, position, count, text.mText.data(), text.mText.size());
    return *this;
}

qxNarrowString& qxNarrowString::Replace(uint32_t position, uint32_t count, const char* text)
{
    ops::Replace(mText, position, count, text ? text : "", Length(text));
    return *this;
}

qxNarrowString& qxNarrowString::Replace(uint32_t position, uint32_t count, char c)
{
    ops::ReplaceUnit(mText, position, count, c);
    return *this;
}

qxNarrowString& qxNarrowString::Erase(uint32_t position, uint32_t count)
{
    ops::Erase(mText, position, count);
    return *this;
}

qxNarrowString& qxNarrowString::Assign(const qxNarrowString& text)
{
    if (this != &text)
        mText = text.mText;
    return *this;
}

qxNarrowString& qxNarrowString::Assign(const char* text)
{
    // std::string::assign must not see null, hence the separate branch.
    if (text)
        mText.assign(text);
    else
        mText.clear();
    return *this;
}

qxNarrowString qxNarrowString::SubString(uint32_t position, uint32_t count) const
{
    qxNarrowString result;
    // mText is filled directly, since going through the const char* constructor would cut the
    // piece at its first zero byte.
    result.mText = ops::SubString(mText, position, count);
    return result;
}

void qxNarrowString::ToUpper()
{
    for (char& c : mText)
        c = qxToUpper(c);
}

void qxNarrowString::ToLower()
{
    for (char& c : mText)
        c = qxToLower(c);
}

void qxNarrowString::TrimLeft(char c)
{
    ops::TrimLeft(mText, [c](char x) { return x == c; });
}

void qxNarrowString::TrimLeft()
{
    ops::TrimLeft(mText, [](char x) { return qxIsSpace(x); });
}

void qxNarrowString::TrimRight(char c)
{
    ops::TrimRight(mText, [c](char x) { return x == c; });
}

void qxNarrowString::TrimRight()
{
    ops::TrimRight(mText, [](char x) { return qxIsSpace(x); });
}

uint32_t qxNarrowString::Find(const qxNarrowString& needle, uint32_t start) const
{
    return ops::Find(mText, needle.mText.data(), needle.mText.size(), start);
}

uint32_t qxNarrowString::Find(const char* needle, uint32_t start) const
{
    // A null needle is searched for as an empty one.
    return ops::Find(mText, needle ? needle : "", Length(needle), start);
}

uint32_t qxNarrowString::Find(char c, uint32_t start) const
{
    // The address of c serves as a needle of one byte; the length of 1 makes a terminator
    // unnecessary.
    return ops::Find(mText, &c, 1, start);
}

uint32_t qxNarrowString::ReverseFind(const qxNarrowString& needle, uint32_t start) const
{
    return ops::ReverseFind(mText, needle.mText.data(), needle.mText.size(), start);
}

uint32_t qxNarrowString::ReverseFind(const char* needle, uint32_t start) const
{
    return ops::ReverseFind(mText, needle ? needle : "", Length(needle), start);
}

uint32_t qxNarrowString::ReverseFind(char c, uint32_t start) const
{
    return ops::ReverseFind(mText, &c, 1, start);
}

uint32_t qxNarrowString::FindFirstOf(qxNarrowPredicate predicate, uint32_t start) const
{
    // A null predicate matches nothing, which avoids a call through a null pointer.
    return predicate ? ops::FindFirstOf(mText, predicate, start) : kNotFound;
}

uint32_t qxNarrowString::FindLastOf(qxNarrowPredicate predicate, uint32_t start) const
{
    return predicate ? ops::FindLastOf(mText, predicate, start) : kNotFound;
}

int qxNarrowString::Compare(const qxNarrowString& other) const
{
    return ops::Compare(mText, other.mText);
}

int qxNarrowString::Compare(const char* other) const
{
    // Null compares as empty text, so an empty string and null are equal here.
    return ops::Compare(mText, std::string(other ? other : ""));
}

int qxNarrowString::CompareNoCase(const qxNarrowString& other) const
{
    using qx_narrow_string_detail::Lowered;
    return ops::Compare(Lowered(mText), Lowered(other.mText));
}

int qxNarrowString::Collate(const qxNarrowString& other) const
{
    // The order follows the C locale's collation setting and stops at the first zero byte. It can
    // therefore differ from Compare, and 0 does not prove that the bytes are equal.
    return std::strcoll(mText.c_str(), other.mText.c_str());
}

int qxNarrowString::CollateNoCase(const qxNarrowString& other) const
{
    using qx_narrow_string_detail::Lowered;
    // Both lowered temporaries live until the end of the full expression, so their c_str()
    // pointers stay valid during strcoll.
    return std::strcoll(Lowered(mText).c_str(), Lowered(other.mText).c_str());
}

int32_t qxNarrowString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The result is kept in a variable because va_end has to run before the return.
    const int32_t result = FormatSized(0, format, args);
    va_end(args);
    return result;
}

int32_t qxNarrowString::Format(const char* format, va_list args)
{
    return FormatSized(0, format, args);
}

int32_t qxNarrowString::Format(const qxNarrowString& format, va_list args)
{
    return FormatSized(0, format.GetText(), args);
}

int32_t qxNarrowString::FormatSized(uint32_t firstSize, const char* format, va_list args)
{
    // A false result becomes -1, which keeps failure apart from any real length.
    if (!qxFormatInto(mText, format, args, firstSize))
        return -1;
    return static_cast<int32_t>(mText.size());
}

uint32_t qxNarrowString::Hash() const
{
    // Hashes the bytes as they stand, by length rather than up to a terminator, so texts that
    // differ only in case are different inputs.
    return qxHashText(mText.data(), static_cast<int64_t>(mText.size()));
}
