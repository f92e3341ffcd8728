// The byte string of the cache library: one std::string, copied by value.
// Positions and lengths are 32-bit; searches that find nothing return
// 0xFFFFFFFF; a position beyond the length in Insert, Replace, Erase and
// SubString raises std::out_of_range ("invalid string position").
#pragma once

#include "components/qx/base/utility/qxCharacter.h"

#include <cstdarg>
#include <cstdint>
#include <string>

// Wraps a std::string so that callers work with 32-bit positions and may pass null for text in
// most places. Editing methods change the object in place and return it, so calls can be chained,
// while SubString and operator+ build new strings. The operators add no rules of their own: +=
// goes through Append and the comparisons through Compare. The text may contain zero bytes, so its
// length comes from GetLength, not from scanning GetText.
class qxNarrowString
{
public:
    // As the largest 32-bit value it is not below any position. It also serves as the default
    // count of Erase and SubString and the default start of the backward searches.
    static constexpr uint32_t kNotFound = 0xFFFFFFFF;

    qxNarrowString() = default;
    // Left implicit, so a literal can be passed wherever a const qxNarrowString& is expected.
    qxNarrowString(const char* text);
    qxNarrowString(const char* text, uint32_t length);
    // Explicit, so that a single char does not turn into a string unnoticed.
    explicit qxNarrowString(char c);
    // The count comes first. Swapped arguments still compile: ('a', 3) gives 97 bytes of value 3.
    qxNarrowString(uint32_t count, char c);

    // Not null even for an empty string. The pointer belongs to this object and may dangle after
    // the next change.
    const char* GetText() const { return mText.c_str(); }
    // The size is cast down to 32 bits, so the class relies on texts shorter than 4 GiB.
    uint32_t GetLength() const { return static_cast<uint32_t>(mText.size()); }
    // Counts the terminator: "abc" has length 3 and size 4.
    uint32_t GetSize() const { return GetLength() + 1; }
    uint32_t GetCapacity() const { return static_cast<uint32_t>(mText.capacity()); }
    uint32_t Reserve(uint32_t bytes);
    // A copy in a block from the run time's malloc; the caller frees it.
    char* Copy() const;
    unsigned char GetAt(uint32_t position) const;
    const char* GetPointer(uint32_t position) const;
    // The length itself is not a valid index: "abc" accepts 0 to 2.
    bool IsValidIndex(uint32_t position) const { return position < mText.size(); }
    bool IsValidRange(uint32_t start, uint32_t end) const;
    bool IsAscii() const;

    qxNarrowString& Append(const qxNarrowString& text);
    qxNarrowString& Append(const char* text);
    qxNarrowString& Append(char c);
    qxNarrowString& Prepend(const qxNarrowString& text);
    qxNarrowString& Prepend(const char* text);
    qxNarrowString& Prepend(char c);
    qxNarrowString& Insert(uint32_t position, const qxNarrowString& text);
    qxNarrowString& Insert(uint32_t position, const char* text);
    qxNarrowString& Insert(uint32_t position, char c);
    qxNarrowString& Replace(uint32_t position, uint32_t count, const qxNarrowString& text);
    qxNarrowString& Replace(uint32_t position, uint32_t count, const char* text);
    qxNarrowString& Replace(uint32_t position, uint32_t count, char c);
    qxNarrowString& Erase(uint32_t position, uint32_t count = kNotFound);
    qxNarrowString& Assign(const qxNarrowString& text);
    // Null empties the string.
    qxNarrowString& Assign(const char* text);
    qxNarrowString SubString(uint32_t position, uint32_t count = kNotFound) const;

    void ToUpper();
    void ToLower();
    void TrimLeft(char c);
    void TrimLeft();
    void TrimRight(char c);
    void TrimRight();

    uint32_t Find(const qxNarrowString& needle, uint32_t start = 0) const;
    uint32_t Find(const char* needle, uint32_t start = 0) const;
    uint32_t Find(char c, uint32_t start = 0) const;
    uint32_t ReverseFind(const qxNarrowString& needle, uint32_t start = kNotFound) const;
    uint32_t ReverseFind(const char* needle, uint32_t start = kNotFound) const;
    uint32_t ReverseFind(char c, uint32_t start = kNotFound) const;
    uint32_t FindFirstOf(qxNarrowPredicate predicate, uint32_t start = 0) const;
    uint32_t FindLastOf(qxNarrowPredicate predicate, uint32_t start = kNotFound) const;

    int Compare(const qxNarrowString& other) const;
    int Compare(const char* other) const;
    int CompareNoCase(const qxNarrowString& other) const;
    int Collate(const qxNarrowString& other) const;
    int CollateNoCase(const qxNarrowString& other) const;

    // printf into the string, first buffer 256 bytes or firstSize; the new
    // length, or -1 (the string unchanged) when formatting fails or gives
    // nothing.
    int32_t Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The caller starts and ends args, and should treat the list as used up after the call.
    int32_t Format(const char* format, va_list args);
    int32_t Format(const qxNarrowString& format, va_list args);
    int32_t FormatSized(uint32_t firstSize, const char* format, va_list args);

    // Exchanges the contents in constant time, without building a third string.
    void Swap(qxNarrowString& other) { mText.swap(other.mText); }
    uint32_t Hash() const;

    qxNarrowString& operator+=(const qxNarrowString& text) { return Append(text); }
    qxNarrowString& operator+=(const char* text) { return Append(text); }
    qxNarrowString& operator+=(char c) { return Append(c); }
    friend qxNarrowString operator+(const qxNarrowString& a, const qxNarrowString& b)
    {
        // The left side is copied first so that neither operand changes. Append returns a
        // reference, so the returned value is a copy of result.
        qxNarrowString result(a);
        return result.Append(b);
    }
    friend bool operator==(const qxNarrowString& a, const qxNarrowString& b) { return a.Compare(b) == 0; }
    // Compares without building a qxNarrowString from b; a null b equals an empty string.
    friend bool operator==(const qxNarrowString& a, const char* b) { return a.Compare(b) == 0; }
    friend bool operator!=(const qxNarrowString& a, const qxNarrowString& b) { return a.Compare(b) != 0; }
    friend bool operator<(const qxNarrowString& a, const qxNarrowString& b) { return a.Compare(b) < 0; }
    friend bool operator<=(const qxNarrowString& a, const qxNarrowString& b) { return a.Compare(b) <= 0; }
    friend bool operator>(const qxNarrowString& a, const qxNarrowString& b) { return a.Compare(b) > 0; }
    friend bool operator>=(const qxNarrowString& a, const qxNarrowString& b) { return a.Compare(b) >= 0; }

    // Refers to the member itself, so it shows later changes and must not outlive this object.
    const std::string& Text() const { return mText; }

private:
    std::string mText;
};
