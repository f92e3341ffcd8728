// The wide string of the cache library: UTF-16 text that keeps a narrow copy,
// converted on demand in the run time's locale encoding (encoding 0) or in
// UTF-8 (encoding 1), until the text next changes. Positions and lengths are
// 32-bit code-unit counts with the rules of qxNarrowString.
#pragma once

#include "components/qx/base/utility/qxCharacter.h"
#include "components/qx/base/utility/qxNarrowString.h"

#include <cstdarg>
#include <cstdint>
#include <string>

class qxString
{
public:
    static constexpr uint32_t kNotFound = 0xFFFFFFFF;
    // state: the narrow copy is stale.
    static constexpr int32_t kStale = 3;
    static constexpr int kLocale = 0;
    static constexpr int kUtf8 = 1;

    qxString() = default;
    // Narrow text in an encoding; null gives an empty string with ok true.
    qxString(const char* text, int encoding = kLocale, bool* ok = nullptr);
    qxString(const qxNarrowString& text, int encoding = kLocale, bool* ok = nullptr);
    qxString(char c, int encoding = kLocale, bool* ok = nullptr);
    qxString(uint32_t count, char c, int encoding = kLocale, bool* ok = nullptr);
    qxString(const char16_t* text);
    qxString(const char16_t* text, uint32_t length);
    explicit qxString(char16_t c);
    qxString(uint32_t count, char16_t c);
    qxString(const std::u16string& text) : wide(text) {}

    const char16_t* GetWide() const { return wide.c_str(); }
    const std::u16string& Wide() const { return wide; }
    // The narrow copy for an encoding, converted when it is not current; ok as
    // the conversion reports. Valid until the string next changes.
    const char* GetNarrow(int encoding = kLocale, bool* ok = nullptr) const;
    const char* GetUtf8(bool* ok = nullptr) const { return GetNarrow(kUtf8, ok); }
    uint32_t GetNarrowSize(int encoding = kLocale) const;
    uint32_t GetUtf8Size() const { return GetNarrowSize(kUtf8); }
    std::string ToNarrowString() const;
    // Copies in blocks from the run time's malloc, which the caller frees.
    char16_t* CopyWide() const;
    char* CopyNarrow(int encoding = kLocale) const;
    // The narrow-copy state: kStale or the encoding the copy is current for.
    int32_t NarrowState() const { return state; }

    uint32_t GetLength() const { return static_cast<uint32_t>(wide.size()); }
    bool IsEmpty() const { return wide.empty(); }
    uint32_t GetCapacity() const { return static_cast<uint32_t>(wide.capacity()); }
    uint32_t Reserve(uint32_t units);
    char16_t GetAt(uint32_t position) const;
    bool IsValidIndex(uint32_t position) const { return position < wide.size(); }
    bool IsValidRange(uint32_t start, uint32_t end) const;
    bool IsAscii() const;

    qxString& Append(const qxString& text);
    qxString& Append(const char16_t* text);
    qxString& Append(char16_t c);
    qxString& Prepend(const qxString& text);
    qxString& Prepend(const char16_t* text);
    qxString& Prepend(char16_t c);
    qxString& Insert(uint32_t position, const qxString& text);
    qxString& Insert(uint32_t position, const char16_t* text);
    qxString& Insert(uint32_t position, char16_t c);
    qxString& Replace(uint32_t position, uint32_t count, const qxString& text);
    qxString& Replace(uint32_t position, uint32_t count, const char16_t* text);
    qxString& Replace(uint32_t position, uint32_t count, char16_t c);
    qxString& Erase(uint32_t position, uint32_t count = kNotFound);
    // Every occurrence, the next search starting just after the inserted text.
    qxString& ReplaceAll(const qxString& from, const qxString& to);
    qxString& ReplaceFirst(const qxString& from, const qxString& to);
    qxString& ReplaceChar(char16_t from, char16_t to);
    // Each byte becomes a wide character through the run time's mbtowc.
    qxString& ReplaceChar(char from, char to);

    qxString& Assign(const qxString& text);
    // Null empties the string.
    qxString& Assign(const char16_t* text);
    qxString& Assign(const char* text, int encoding = kLocale, bool* ok = nullptr);
    qxString& Assign(const qxNarrowString& text, int encoding = kLocale, bool* ok = nullptr);
    // At most count units from a position, up to the first NUL unit.
    qxString SubString(uint32_t position, uint32_t count = kNotFound) const;
    void SubString(uint32_t position, uint32_t count, qxString& out) const;

    void ToUpper();
    void ToLower();
    void TrimLeft(char16_t c);
    void TrimLeft();
    void TrimRight(char16_t c);
    void TrimRight();

    uint32_t Find(const qxString& needle, uint32_t start = 0) const;
    uint32_t Find(const char16_t* needle, uint32_t start = 0) const;
    uint32_t Find(char16_t c, uint32_t start = 0) const;
    uint32_t ReverseFind(const qxString& needle, uint32_t start = kNotFound) const;
    uint32_t ReverseFind(const char16_t* needle, uint32_t start = kNotFound) const;
    uint32_t ReverseFind(char16_t c, uint32_t start = kNotFound) const;
    uint32_t FindFirstOf(qxWidePredicate predicate, uint32_t start = 0) const;
    uint32_t FindFirstOf(const qxString& set, uint32_t start = 0) const;
    uint32_t FindLastOf(qxWidePredicate predicate, uint32_t start = kNotFound) const;
    uint32_t FindLastOf(const qxString& set, uint32_t start = kNotFound) const;

    // Exactly -1, 0 or 1.
    int Compare(const qxString& other) const;
    int CompareNoCase(const qxString& other) const;
    int Collate(const qxString& other) const;
    int CollateNoCase(const qxString& other) const;

    // Narrow printf, assigned with the locale encoding; the new length in
    // units, or -1 (unchanged) when formatting fails or gives nothing.
    int32_t Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int32_t Format(const char* format, va_list args);
    int32_t FormatSized(uint32_t firstSize, const char* format, va_list args);
    // Wide printf (qx convention: %s, %c narrow; %S, %C 16-bit).
    int32_t FormatWide(const char16_t* format, ...);
    int32_t FormatWide(const char16_t* format, va_list args);
    int32_t FormatWide(const qxString& format, va_list args);
    int32_t FormatWideSized(uint32_t firstSize, const char16_t* format, va_list args);

    void Swap(std::u16string& other);
    uint32_t Hash() const;

    qxString& operator=(const char16_t* text) { return Assign(text); }
    qxString& operator+=(const qxString& text) { return Append(text); }
    qxString& operator+=(const char16_t* text) { return Append(text); }
    qxString& operator+=(char16_t c) { return Append(c); }
    friend qxString operator+(const qxString& a, const qxString& b)
    {
        qxString result(a);
        return result.Append(b);
    }
    friend bool operator==(const qxString& a, const qxString& b) { return a.Compare(b) == 0; }
    friend bool operator!=(const qxString& a, const qxString& b) { return a.Compare(b) != 0; }
    friend bool operator<(const qxString& a, const qxString& b) { return a.Compare(b) < 0; }
    friend bool operator<=(const qxString& a, const qxString& b) { return a.Compare(b) <= 0; }
    friend bool operator>(const qxString& a, const qxString& b) { return a.Compare(b) > 0; }
    friend bool operator>=(const qxString& a, const qxString& b) { return a.Compare(b) >= 0; }

private:
    // Fills wide from narrow text (the string's other members untouched).
    void FromNarrow(const char* text, size_t length, int encoding, bool* ok);
    void Changed() { state = kStale; }

    std::u16string wide;
    mutable std::string narrow;
    mutable int32_t state = kStale;
};
