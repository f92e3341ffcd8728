#include "vyksdk/formats/dxf/VykDxfPairReader.h"

#include "vyksdk/foundation/VykNumberText.h"

#include <algorithm>
#include <cstring>

namespace vyk_dxf_pair_reader_detail {

// Character classes by byte: 1 a blank of "%d" and "%s", 2 also a line end.
struct CharClasses
{
    unsigned char of[256] = {};
    constexpr CharClasses()
    {
        for (unsigned char c : {' ', '\t', '\v', '\f'})
            of[c] = 1;
        of[static_cast<unsigned char>('\n')] = 3;
        of[static_cast<unsigned char>('\r')] = 3;
    }
};

inline constexpr CharClasses kClasses;

// A blank that does not end the line.
inline bool IsBlankInLine(char c)
{
    return kClasses.of[static_cast<unsigned char>(c)] == 1;
}

// Neither a blank nor a line end.
inline bool IsWordChar(char c)
{
    return kClasses.of[static_cast<unsigned char>(c)] == 0;
}

inline bool IsLineEnd(char c)
{
    return kClasses.of[static_cast<unsigned char>(c)] & 2;
}

} // namespace vyk_dxf_pair_reader_detail

void VykDxfPairReader::Reset(std::string bytes)
{
    mBytes = std::move(bytes);
    mPos = 0;
    mEof = false;
    mCode = 0;
    mValue = {};
}

void VykDxfPairReader::Seek(int64_t offset)
{
    mPos = static_cast<size_t>(std::clamp<int64_t>(offset, 0, static_cast<int64_t>(mBytes.size())));
    mEof = false;
}

bool VykDxfPairReader::BeginLine(const char*& begin, const char*& limit)
{
    const size_t size = mBytes.size();
    if (mPos >= size) {
        mEof = true;
        return false;
    }
    begin = mBytes.data() + mPos;
    limit = mBytes.data() + std::min(size, mPos + kMaxLine);
    return true;
}

void VykDxfPairReader::EndLine(const char* from, const char* limit)
{
    const char* data = mBytes.data();
    const size_t size = mBytes.size();
    while (from < limit && !vyk_dxf_pair_reader_detail::IsLineEnd(*from))
        ++from;
    if (from == limit) {
        // No terminator: a full line continues as the next one; a short one
        // ran into the end of the data.
        mPos = static_cast<size_t>(limit - data);
        if (mPos == size)
            mEof = true;
        return;
    }
    size_t next = static_cast<size_t>(from - data) + 1;
    // CR LF ends the line as one terminator when both fit in it.
    if (*from == '\r' && next < size && data[next] == '\n' && next < mPos + kMaxLine)
        ++next;
    mPos = next;
}

bool VykDxfPairReader::Next()
{
    using namespace vyk_dxf_pair_reader_detail;
    // Each line is scanned once: its number or word, then on to its end.
    const char* p = nullptr;
    const char* limit = nullptr;
    if (!BeginLine(p, limit))
        return false;
    // The code as "%d" reads it: blanks, a sign, digits; none keeps the old code.
    while (p < limit && IsBlankInLine(*p))
        ++p;
    bool negative = false;
    if (p < limit && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    if (p < limit && *p >= '0' && *p <= '9') {
        int64_t value = 0;
        for (; p < limit && *p >= '0' && *p <= '9'; ++p)
            value = std::min<int64_t>(value * 10 + (*p - '0'), int64_t(1) << 40);
        value = negative ? -value : value;
        mCode = static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    }
    EndLine(p, limit);
    if (mEof || !BeginLine(p, limit))
        return false;
    while (p < limit && IsBlankInLine(*p))
        ++p;
    const char* q = p;
    while (q < limit && IsWordChar(*q))
        ++q;
    EndLine(q, limit);
    if (q > p)
        mValue = std::string_view(p, static_cast<size_t>(q - p));
    return !mEof;
}

int64_t VykDxfPairReader::FindCodeZeroPair(std::string_view value, int64_t from, int64_t to) const
{
    using namespace vyk_dxf_pair_reader_detail;
    const std::string_view data(mBytes);
    const size_t begin = static_cast<size_t>(std::clamp<int64_t>(from, 0, static_cast<int64_t>(data.size())));
    const size_t end = static_cast<size_t>(std::clamp<int64_t>(to, 0, static_cast<int64_t>(data.size())));
    if (value.empty())
        return -1;
    for (size_t hit = data.find(value, begin); hit != std::string_view::npos && hit + value.size() <= end;
         hit = data.find(value, hit + 1)) {
        // The value is its line's first word: blanks before it, a blank or
        // the line's end after it.
        const size_t after = hit + value.size();
        if (after < end && IsWordChar(data[after]))
            continue;
        size_t line = hit;
        while (line > begin && IsBlankInLine(data[line - 1]))
            --line;
        if (line <= begin || !IsLineEnd(data[line - 1]))
            continue;
        // The code line before it, within the range, reads the number 0.
        size_t codeEnd = line - 1;
        if (data[codeEnd] == '\n' && codeEnd > begin && data[codeEnd - 1] == '\r')
            --codeEnd;
        size_t code = codeEnd;
        while (code > begin && !IsLineEnd(data[code - 1]))
            --code;
        if (code > 0 && code == begin && !IsLineEnd(data[code - 1]))
            continue;
        size_t p = code;
        while (p < codeEnd && IsBlankInLine(data[p]))
            ++p;
        if (p < codeEnd && (data[p] == '+' || data[p] == '-'))
            ++p;
        bool digits = false;
        bool zero = true;
        for (; p < codeEnd && data[p] >= '0' && data[p] <= '9'; ++p) {
            digits = true;
            zero = zero && data[p] == '0';
        }
        if (digits && zero)
            return static_cast<int64_t>(code);
    }
    return -1;
}

const char* VykDxfPairReader::ScanText(char (&copy)[kMaxLine + 1]) const
{
    using namespace vyk_dxf_pair_reader_detail;
    // A scan stops at the blank or line end that follows a value in the data;
    // a value cut at the longest line, or ending the data, is copied.
    const char* end = mValue.data() + mValue.size();
    if (!mValue.empty() && !IsWordChar(*end))
        return mValue.data();
    const size_t n = std::min(mValue.size(), kMaxLine);
    std::memcpy(copy, mValue.data(), n);
    copy[n] = '\0';
    return copy;
}

bool VykDxfPairReader::ScanInt(int32_t& out) const
{
    char copy[kMaxLine + 1];
    int value = 0;
    if (!VykScanInt(ScanText(copy), value))
        return false;
    out = value;
    return true;
}

bool VykDxfPairReader::ScanDouble(double& out) const
{
    // The common plain decimal, when it is the whole value, without the copy.
    const char* const last = mValue.data() + mValue.size();
    double plain = 0.0;
    if (!mValue.empty() && VykScanPlainDecimal(mValue.data(), last, plain) == last) {
        out = plain;
        return true;
    }
    char copy[kMaxLine + 1];
    double value = 0.0;
    if (!VykScanDouble(ScanText(copy), value))
        return false;
    out = value;
    return true;
}
