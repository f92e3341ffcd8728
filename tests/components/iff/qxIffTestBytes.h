// Expected bytes built in the tests, and a small decoder of chunk files that
// reads tags, big-endian sizes, reserved bytes and pad bytes straight from the
// bytes, without the stream layer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace iff_test {

struct Bytes {
    std::string text;
    Bytes& tag(const char* t)
    {
        text.append(t, 4);
        return *this;
    }
    Bytes& be32(uint32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            text.push_back(char(v >> shift));
        return *this;
    }
    Bytes& be64(uint64_t v)
    {
        be32(uint32_t(v >> 32));
        return be32(uint32_t(v));
    }
    Bytes& zeros(size_t n)
    {
        text.append(n, '\0');
        return *this;
    }
    Bytes& raw(const std::string& bytes)
    {
        text += bytes;
        return *this;
    }
    // A chunk header of either width: tag, (reserved zeros,) size.
    Bytes& header(const char* t, uint64_t size, bool wide)
    {
        tag(t);
        if (wide)
            return zeros(4).be64(size);
        return be32(uint32_t(size));
    }
};

// One chunk as the decoder saw it.
struct Seen {
    int depth;
    std::string tag;
    uint64_t size;
    std::string type; // groups only
    size_t pad;       // zero bytes found after the data, up to the alignment
    bool operator==(const Seen& o) const
    {
        return depth == o.depth && tag == o.tag && size == o.size && type == o.type && pad == o.pad;
    }
};

inline uint64_t Be(const std::string& b, size_t at, int width)
{
    uint64_t v = 0;
    for (int i = 0; i < width; ++i)
        v = (v << 8) | uint8_t(b[at + i]);
    return v;
}

// Alignment a group member sets for its contents (the fourth character).
inline size_t MemberAlignment(const std::string& tag)
{
    const char c = tag[3];
    return c == '8' ? 8 : c == '4' ? 4 : 2;
}

inline bool IsGroup(const std::string& tag)
{
    const std::string family = tag.substr(0, 3);
    return family == "FOR" || family == "CAT" || family == "LIS" || family == "PRO";
}

// Decodes [begin, end) at depth with the level's alignment; false on any
// inconsistency (reserved bytes not zero, a size past the end, a non-zero pad).
inline bool Decode(const std::string& b, size_t begin, size_t end, int depth, size_t align, bool wide,
                   std::vector<Seen>& out)
{
    const size_t header = wide ? 16 : 8;
    size_t at = begin;
    while (at < end) {
        if (end - at < header)
            return false;
        const std::string tag = b.substr(at, 4);
        if (wide && Be(b, at + 4, 4) != 0)
            return false;
        const uint64_t size = wide ? Be(b, at + 8, 8) : Be(b, at + 4, 4);
        const size_t data = at + header;
        if (size > end - data)
            return false;
        Seen seen{depth, tag, size, "", 0};
        size_t own = align;
        if (IsGroup(tag)) {
            own = std::max(align, MemberAlignment(tag));
            seen.type = b.substr(data, 4);
            out.push_back(seen);
            const size_t at0 = out.size() - 1;
            if (!Decode(b, data + 4, data + size, depth + 1, own, wide, out))
                return false;
            seen = out[at0];
            at = data + size;
            // A group begun with an open size is padded to the width's alignment.
            const size_t fill = std::max(own, size_t(wide ? 8 : 4));
            while (at < end && (at - data) % fill != 0 && b[at] == '\0') {
                ++at;
                ++out[at0].pad;
            }
            continue;
        }
        at = data + size;
        while (at < end && (at - data) % own != 0) {
            if (b[at] != '\0')
                return false;
            ++at;
            ++seen.pad;
        }
        out.push_back(seen);
    }
    return true;
}

inline std::vector<Seen> DecodeFile(const std::string& b, bool wide)
{
    std::vector<Seen> out;
    if (!Decode(b, 0, b.size(), 0, 2, wide, out))
        out.push_back(Seen{-1, "BAD!", 0, "", 0});
    return out;
}

} // namespace iff_test
