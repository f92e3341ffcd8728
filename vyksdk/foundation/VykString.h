// The SDK's string: one pointer to a NUL-terminated byte buffer of exactly
// length + 1 bytes, or to a shared empty buffer, so empty strings never allocate.
#pragma once

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykTextEncoding.h"

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>

class VykString
{
public:
    VykString() : mText(&sEmpty) {}
    VykString(const VykString& other);
    VykString(VykString&& other) noexcept : mText(other.mText) { other.mText = &sEmpty; }
    // Null gives the empty string.
    VykString(const char* text);
    // Copies exactly count bytes (NULs included) and terminates them; null or 0 gives the empty string.
    VykString(const char* data, size_t count);
    // count copies of ch.
    VykString(char ch, size_t count);
    // The "%d" or "%f" text of the value, independent of the process locale.
    explicit VykString(int value);
    explicit VykString(float value);
    explicit VykString(double value);
    ~VykString()
    {
        if (mText != &sEmpty)
            ReleaseBuffer(mText);
        mText = &sEmpty;
    }

    VykString& operator=(const VykString& other);
    VykString& operator=(VykString&& other) noexcept;
    VykString& operator=(const char* text);
    VykString& operator=(int value);
    VykString& operator=(float value);
    VykString& operator=(double value);
    // A new 2-byte block holding ch and a NUL (for the NUL character: length 0, own buffer).
    VykString& operator=(char ch);

    // Sets the first min(count, length of text) bytes of text; null makes the string empty.
    void Assign(const char* text, size_t count);
    // Releases the buffer and points at the shared empty buffer.
    void Clear();
    // Points at the shared empty buffer without releasing anything: for raw
    // storage that holds no buffer yet.
    void ClearWithoutRelease() { mText = &sEmpty; }
    void Swap(VykString& other) noexcept;
    // Hands the buffer to the caller (through out and as the result; null when
    // the string was empty) and leaves the string empty. Free it with VykFree.
    char* Detach(char*& out);
    // Replaces the buffer with count + 1 bytes, the last one NUL, the others for
    // the caller to fill. Count 0 makes the string empty; false (and an empty
    // string) when count + 1 does not fit in a 32-bit int.
    bool AllocBuffer(size_t count);

    size_t GetLen() const;
    size_t Size() const { return GetLen(); }
    bool IsEmpty() const { return !mText || *mText == '\0'; }
    const char* Buffer() const { return mText; }
    char* Buffer() { return mText; }
    operator const char*() const { return mText; }

    // The byte at index. Out of range (negative, at or past the length): a
    // per-thread scratch byte, zeroed on each such call, so a write through it
    // harms nothing.
    char& operator[](int index);
    // The byte at index; 0 out of range.
    char operator[](int index) const;
    // Other integer types are range-checked without narrowing to int first.
    template <std::integral I>
    char& operator[](I index)
    {
        return (*this)[ClampIndex(static_cast<int64_t>(index))];
    }
    template <std::integral I>
    char operator[](I index) const
    {
        return (*this)[ClampIndex(static_cast<int64_t>(index))];
    }

    // A null C text is ignored; numbers append their "%d"/"%f" text.
    VykString& operator+=(const VykString& text);
    VykString& operator+=(const char* text);
    VykString& operator+=(char ch);
    VykString& operator+=(int value);
    VykString& operator+=(float value);
    VykString& operator+=(double value);
    // Appends the bytes of text up to count or up to its NUL, whichever comes
    // first; a null text or a count of 0 leaves the string unchanged.
    void Append(const char* text, size_t count);

    // Unsigned byte order; a null text counts as the empty text. -1, 0 or 1.
    int Compare(const char* text) const;
    // ASCII case-insensitive: negative, 0 or positive.
    int CompareNoCase(const char* text) const;

    // Byte index or -1. Start positions are clipped to [0, length].
    // The NUL character is found at the length.
    int Find(char ch, int start = 0) const;
    // An empty pattern is found at the clipped start; a null pattern yields 0.
    int Find(const char* pattern, int start = 0) const;
    int ReverseFind(char ch) const;
    // A null set yields -1.
    int FindOneOf(const char* set, int start = 0) const;
    // True when ch occurs in set; the NUL character always does.
    static bool IsInSet(char ch, const char* set);

    // New strings; the string itself is unchanged.
    VykString Mid(int start, int count) const;
    VykString Mid(int start) const;
    VykString Left(int count) const;
    VykString Right(int count) const;
    VykString Upper() const;
    VykString Lower() const;
    // Removes ch (whitespace when ch is NUL) from the end (mode 0), the front
    // (mode 1) or both ends (any other mode).
    VykString Trim(int mode = 2, char ch = '\0') const;
    // The first width bytes, filled up to width with fill: behind (mode 0), in
    // front (mode 1) or half in front, the larger half behind (mode 2); other
    // modes add no fill.
    VykString Pad(int mode, int width, char fill = ' ') const;

    // Replaces the first occurrence of pattern at or after start; true when one
    // was replaced. A null pattern replaces nothing; a null replacement counts
    // as the empty text.
    bool ReplaceFirst(const char* pattern, const char* replacement, int start = 0);
    // Replaces every occurrence left to right; inserted text is not searched
    // again. True when anything was replaced; a null or empty pattern replaces
    // nothing.
    bool ReplaceAll(const char* pattern, const char* replacement);
    // In place; true when any byte was replaced.
    bool ReplaceChar(char from, char to);

    // Tokens are separated by runs of any bytes of separators; leading and
    // trailing separators make no empty token. A null set counts as empty.
    int GetTokenCount(const char* separators) const;
    // Token number index from 0; empty when out of range.
    VykString GetToken(int index, const char* separators) const;

    // The first aLength bytes of a followed by the first bLength bytes of b, in
    // one buffer of the exact size. A null part counts as empty.
    static VykString Concat(const char* a, size_t aLength, const char* b, size_t bLength);

private:
    static int ClampIndex(int64_t index) { return index < 0 || index > INT32_MAX ? -1 : static_cast<int>(index); }

    void SetText(const char* text, size_t count);
    void AppendBytes(const char* text, size_t count);
    // Releases the buffer and gives the string a new one of count + 1 bytes,
    // NUL at count; count 0 leaves it empty. Returns the buffer to fill.
    char* NewBuffer(size_t count);
    // Buffers of the allocation functions, of at least a few bytes, that
    // come from and go back to the thread's recycled blocks, so that the
    // names objects take and drop all the time cost no heap search. A buffer
    // given back counts as long as its text.
    static char* TakeBuffer(size_t bytes);
    static void ReleaseBuffer(char* text);
    // Takes the text of a replacement's result: in place when sameLength, else its buffer.
    void AdoptResult(VykString& result, bool sameLength);
    // ReplaceFirst's work: the position after the inserted text, or -1.
    int64_t ReplaceFrom(const char* pattern, const char* replacement, int64_t start);
    static VykString Substring(const char* text, size_t length, int64_t start, int64_t count);

    static char sEmpty;
    char* mText;
};

bool operator==(const VykString& a, const VykString& b);
bool operator==(const VykString& a, const char* b);
std::strong_ordering operator<=>(const VykString& a, const VykString& b);
std::strong_ordering operator<=>(const VykString& a, const char* b);

// Concatenation; a null C text gives a copy of the string.
VykString operator+(const VykString& a, const VykString& b);
VykString operator+(const VykString& a, const char* b);
VykString operator+(const char* a, const VykString& b);
VykString operator+(const VykString& a, char b);
VykString operator+(char a, const VykString& b);
VykString operator+(const VykString& a, int b);
VykString operator+(int a, const VykString& b);
VykString operator+(const VykString& a, float b);
VykString operator+(float a, const VykString& b);
VykString operator+(const VykString& a, double b);
VykString operator+(double a, const VykString& b);
