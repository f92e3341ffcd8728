// The position rules shared by qxNarrowString and qxString, over a standard
// string of either unit: 32-bit positions, 0xFFFFFFFF for "not found",
// std::out_of_range ("invalid string position") for a position beyond the
// length, lengths clamped to the end of the text.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace qx_string_ops {

constexpr uint32_t kNotFound = 0xFFFFFFFF;

template <typename String>
uint32_t Length(const String& text)
{
    return static_cast<uint32_t>(text.size());
}

template <typename String>
void CheckPosition(const String& text, uint32_t position)
{
    if (position > text.size())
        throw std::out_of_range("invalid string position");
}

template <typename String>
uint32_t Clamp(const String& text, uint32_t position, uint32_t count)
{
    const uint32_t rest = Length(text) - position;
    return count < rest ? count : rest;
}

template <typename String, typename Unit>
void Insert(String& text, uint32_t position, const Unit* units, size_t count)
{
    CheckPosition(text, position);
    text.insert(position, units, count);
}

template <typename String, typename Unit>
void Replace(String& text, uint32_t position, uint32_t count, const Unit* units, size_t unitCount)
{
    CheckPosition(text, position);
    text.replace(position, Clamp(text, position, count), units, unitCount);
}

template <typename String, typename Unit>
void InsertUnit(String& text, uint32_t position, Unit unit)
{
    CheckPosition(text, position);
    text.insert(text.begin() + position, unit);
}

template <typename String, typename Unit>
void ReplaceUnit(String& text, uint32_t position, uint32_t count, Unit unit)
{
    CheckPosition(text, position);
    text.replace(position, Clamp(text, position, count), 1, unit);
}

template <typename String>
void Erase(String& text, uint32_t position, uint32_t count)
{
    if (text.empty())
        return;
    CheckPosition(text, position);
    text.erase(position, Clamp(text, position, count));
}

template <typename String>
String SubString(const String& text, uint32_t position, uint32_t count)
{
    CheckPosition(text, position);
    return text.substr(position, Clamp(text, position, count));
}

template <typename String>
bool IsValidRange(const String& text, uint32_t start, uint32_t end)
{
    return start < text.size() && (end == kNotFound || end <= text.size());
}

// First occurrence at or after start; never found for an empty text or needle.
template <typename String, typename Unit>
uint32_t Find(const String& text, const Unit* needle, size_t needleLength, uint32_t start)
{
    if (text.empty() || needleLength == 0 || needleLength > text.size() || text.size() - needleLength < start)
        return kNotFound;
    const size_t found = text.find(needle, start, needleLength);
    return found == String::npos ? kNotFound : static_cast<uint32_t>(found);
}

// Last occurrence at or before min(start, length - needle length).
template <typename String, typename Unit>
uint32_t ReverseFind(const String& text, const Unit* needle, size_t needleLength, uint32_t start)
{
    if (text.empty() || needleLength == 0 || needleLength > text.size())
        return kNotFound;
    const size_t last = text.size() - needleLength;
    const size_t found = text.rfind(needle, start < last ? start : last, needleLength);
    return found == String::npos ? kNotFound : static_cast<uint32_t>(found);
}

// First position >= start whose unit satisfies the predicate.
template <typename String, typename Predicate>
uint32_t FindFirstOf(const String& text, Predicate matches, uint32_t start)
{
    for (size_t i = start; i < text.size(); ++i) {
        if (matches(text[i]))
            return static_cast<uint32_t>(i);
    }
    return kNotFound;
}

// Last position <= start (start kNotFound: the last unit) satisfying it.
template <typename String, typename Predicate>
uint32_t FindLastOf(const String& text, Predicate matches, uint32_t start)
{
    if (text.empty())
        return kNotFound;
    size_t i = start < text.size() - 1 ? start : text.size() - 1;
    for (;; --i) {
        if (matches(text[i]))
            return static_cast<uint32_t>(i);
        if (i == 0)
            return kNotFound;
    }
}

// Unsigned unit order over the common length, then the shorter first: -1, 0 or 1.
template <typename String>
int Compare(const String& a, const String& b)
{
    using Unsigned = std::make_unsigned_t<typename String::value_type>;
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i) {
        const auto x = static_cast<Unsigned>(a[i]);
        const auto y = static_cast<Unsigned>(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

template <typename String, typename Predicate>
void TrimLeft(String& text, Predicate remove)
{
    size_t i = 0;
    while (i < text.size() && remove(text[i]))
        ++i;
    text.erase(0, i);
}

template <typename String, typename Predicate>
void TrimRight(String& text, Predicate remove)
{
    size_t end = text.size();
    while (end > 0 && remove(text[end - 1]))
        --end;
    text.erase(end);
}

} // namespace qx_string_ops
