/*
 * Splits a DXF text held in memory into pairs of lines, a numeric group code and then its value.
 * Next reads both lines through ReadLine and keeps the value as a view into the buffer, which
 * ScanInt and ScanDouble later convert. The end-of-data flag set by ReadLine decides whether a
 * pair counts as complete.
 */
#include "vyksdk/fileio/dxf/VykDxfPairReader.h"

#include "vyksdk/foundation/VykNumberText.h"

#include <algorithm>
#include <cstring>

namespace vyk_dxf_pair_reader_detail {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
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
    // Clamped into the buffer; an offset at its end is allowed and makes the next ReadLine report
    // the end.
    mPos = static_cast<size_t>(std::clamp<int64_t>(offset, 0, static_cast<int64_t>(mBytes.size())));
    mEof = false;
}

bool VykDxfPairReader::ReadLine(const char*& begin, const char*& end)
{
    const size_t size = mBytes.size();
    if (mPos >= size) {
        mEof = true;
        return false;
    }
    const char* data = mBytes.data();
    begin = data + mPos;
    // A line takes at most kMaxLine bytes, which also bounds the text that the scan methods copy.
    const size_t limit = std::min(size, mPos + kMaxLine);
    const char* stop = nullptr;
    for (const char* q = begin; q < data + limit; ++q) {
        if (*q == '\n' || *q == '\r') {
            stop = q;
            break;
        }
    }
    if (!stop) {
        // No terminator: a full line continues as the next one; a short one
        // ran into the end of the data.
        end = data + limit;
        mPos = limit;
        if (limit == size)
            mEof = true;
        return true;
    }
    end = stop;
    size_t next = static_cast<size_t>(stop - data) + 1;
    // CR LF ends the line as one terminator when both fit in it.
    if (*stop == '\r' && next < size && data[next] == '\n' && next < mPos + kMaxLine)
        ++next;
    mPos = next;
    return true;
}

bool VykDxfPairReader::Next()
{
    using namespace vyk_dxf_pair_reader_detail;
    const char* begin = nullptr;
    const char* end = nullptr;
    // A code line that ran into the end of the data has no value line after it, so the pair is
    // refused.
    if (!ReadLine(begin, end) || mEof)
        return false;
    // The code as "%d" reads it: blanks, a sign, digits; none keeps the old code.
    const char* p = begin;
    while (p < end && IsBlank(*p))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    if (p < end && *p >= '0' && *p <= '9') {
        int64_t value = 0;
        // Capping at 2^40 on each digit keeps a long run of digits from overflowing, and the cap
        // still lies beyond the int32 range that the clamp below enforces.
        for (; p < end && *p >= '0' && *p <= '9'; ++p)
            value = std::min<int64_t>(value * 10 + (*p - '0'), int64_t(1) << 40);
        value = negative ? -value : value;
        mCode = static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    }
    if (!ReadLine(begin, end))
        return false;
    p = begin;
    while (p < end && IsBlank(*p))
        ++p;
    if (p < end) {
        const char* q = p;
        while (q < end && !IsBlank(*q))
            ++q;
        // The value is the first word only and points into mBytes, so it must not be used after
        // Reset replaces the buffer.
        mValue = std::string_view(p, static_cast<size_t>(q - p));
    }
    return !mEof;
}

bool VykDxfPairReader::ScanInt(int32_t& out) const
{
    // The view has no terminator of its own, so the text is copied and closed with a zero before
    // scanning.
    char text[kMaxLine + 1];
    const size_t n = std::min(mValue.size(), kMaxLine);
    std::memcpy(text, mValue.data(), n);
    text[n] = '\0';
    int value = 0;
    if (!VykScanInt(text, value))
        return false;
    out = value;
    return true;
}

bool VykDxfPairReader::ScanDouble(double& out) const
{
    char text[kMaxLine + 1];
    const size_t n = std::min(mValue.size(), kMaxLine);
    std::memcpy(text, mValue.data(), n);
    text[n] = '\0';
    double value = 0.0;
    if (!VykScanDouble(text, value))
        return false;
    out = value;
    return true;
}
