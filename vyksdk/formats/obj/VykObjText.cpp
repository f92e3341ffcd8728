/*
 * Cuts OBJ text into statements, each a keyword and the rest of its line, and scans tokens and
 * numbers out of such text. Next drives the reader over one shared window of bytes, which is
 * either a block refilled from a file by Peek or the caller's own text. The rest of a line is
 * viewed in place when it ends inside the window, and is otherwise assembled in mLine. Either way
 * the view is good just until the following call of Next. The scanning functions keep no state,
 * and the pieces they hand back point into the text they were given.
 */
#include "vyksdk/formats/obj/VykObjText.h"

#include "vyksdk/foundation/VykFile.h"
#include "vyksdk/foundation/VykNumberText.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

namespace vyk_obj_text_detail {

constexpr size_t kBlockSize = size_t(1) << 20;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace vyk_obj_text_detail

VykObjStatementReader::VykObjStatementReader(VykFile* file, int64_t sizeHint) : mFile(file)
{
    using namespace vyk_obj_text_detail;
    size_t block = kBlockSize;
    // A small file gets a buffer of its size plus one byte, but at least 4096: a hint of 100 gives
    // 4096, 10000 gives 10001. A negative hint keeps the full block.
    if (sizeHint >= 0 && static_cast<uint64_t>(sizeHint) < kBlockSize)
        block = static_cast<size_t>(sizeHint) + 1 < 4096 ? 4096 : static_cast<size_t>(sizeHint) + 1;
    mBuffer.resize(block);
    mData = mBuffer.data();
}

// The bytes are not copied, so they must outlive the reader. With mEof set from the start, Peek
// reports the end at mEnd and never tries to refill.
VykObjStatementReader::VykObjStatementReader(std::string_view bytes) : mData(bytes.data())
{
    mEnd = bytes.size();
    mEof = true;
}

void VykObjStatementReader::SeekTo(size_t offset)
{
    // Moves within text held in memory, clamped to its end; a reader over a file ignores the call.
    if (!mFile)
        mPos = offset < mEnd ? offset : mEnd;
}

int VykObjStatementReader::Peek()
{
    if (mPos == mEnd) {
        if (mEof || !mFile)
            return -1;
        // mBase counts the bytes of the blocks already used up, so mBase + mPos stays the position
        // in the file. The read below overwrites the buffer, and pointers into it from before are
        // stale.
        mBase += mEnd;
        mPos = 0;
        mEnd = mFile->Read(mBuffer.data(), mBuffer.size());
        if (mEnd == 0) {
            mEof = true;
            return -1;
        }
    }
    // Through unsigned char, a byte of 0x80 or more stays positive and cannot be mistaken for the
    // -1 that marks the end.
    return static_cast<unsigned char>(mData[mPos]);
}

int VykObjStatementReader::Get()
{
    const int c = Peek();
    if (c >= 0)
        ++mPos;
    return c;
}

// Appends to mLine up to the next newline, which is consumed but not stored, across as many blocks
// as it takes. The end of input also counts as success; false means the statement grew too long.
bool VykObjStatementReader::AppendPhysicalLine(bool skipLeading)
{
    if (skipLeading) {
        for (int c = Peek(); c >= 0 && c != '\n' && VykObjIsSpace(static_cast<char>(c)); c = Peek())
            ++mPos;
    }
    for (;;) {
        if (Peek() < 0)
            return true;
        const char* start = mData + mPos;
        const size_t available = mEnd - mPos;
        const void* found = std::memchr(start, '\n', available);
        const size_t take = found ? static_cast<size_t>(static_cast<const char*>(found) - start) : available;
        // Checked before appending, so mLine never exceeds the limit. mTooLong is not cleared here
        // or in Next, so each later call of Next returns false too.
        if (mLine.size() + take > kMaxStatementLength) {
            mTooLong = true;
            return false;
        }
        mLine.append(start, take);
        mPos += take;
        if (found) {
            ++mPos;
            return true;
        }
    }
}

void VykObjStatementReader::TrimTrailing()
{
    size_t n = mLine.size();
    while (n > 0 && VykObjIsSpace(mLine[n - 1]))
        --n;
    mLine.resize(n);
}

bool VykObjStatementReader::Next()
{
    mKeyword.clear();
    mLine.clear();
    mLineView = std::string_view();
    if (mTooLong)
        return false;
    int c = Peek();
    while (c >= 0 && VykObjIsSpace(static_cast<char>(c))) {
        ++mPos;
        c = Peek();
    }
    if (c < 0)
        return false;
    // The keyword, taken from the buffer a run at a time.
    while (c >= 0 && mKeyword.size() < kMaxKeywordLength) {
        const char* start = mData + mPos;
        // The run stops at the block's end or the keyword limit. Characters beyond that limit are
        // left in place and become part of the rest of the line.
        const size_t limit = std::min(mEnd - mPos, kMaxKeywordLength - mKeyword.size());
        size_t take = 0;
        while (take < limit && !VykObjIsSpace(start[take]))
            ++take;
        mKeyword.append(start, take);
        mPos += take;
        if (take < limit || mKeyword.size() == kMaxKeywordLength)
            break;
        c = Peek();
    }
    // A line that ends inside the buffer without a continuation is viewed
    // where it lies: leading blanks skipped, trailing white space trimmed.
    {
        size_t start = mPos;
        while (start < mEnd && mData[start] != '\n' && VykObjIsSpace(mData[start]))
            ++start;
        const char* first = mData + start;
        if (const void* found = std::memchr(first, '\n', mEnd - start)) {
            const char* stop = static_cast<const char*>(found);
            const char* last = stop;
            while (last > first && VykObjIsSpace(last[-1]))
                --last;
            // mPos has not moved yet, so a line ending in "\" can still be read again from the
            // same place by the slower path below.
            if (last == first || last[-1] != '\\') {
                mLineView = std::string_view(first, static_cast<size_t>(last - first));
                mPos = static_cast<size_t>(stop - mData) + 1;
                return true;
            }
        }
    }
    // The rest of the line; a last "\" joins the next physical line.
    if (!AppendPhysicalLine(true))
        return false;
    TrimTrailing();
    while (!mLine.empty() && mLine.back() == '\\') {
        // The blank keeps the tokens on both sides apart: "1\" followed by "2" gives "1 2", not
        // "12".
        mLine.back() = ' ';
        if (Peek() < 0)
            break;
        if (!AppendPhysicalLine(true))
            return false;
        TrimTrailing();
    }
    mLineView = mLine;
    return true;
}

// The tokens are views into text and are valid as long as it is. Runs of white space give no empty
// tokens.
void VykObjSplit(std::string_view text, std::vector<std::string_view>& tokens)
{
    tokens.clear();
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        while (i < n && VykObjIsSpace(text[i]))
            ++i;
        const size_t start = i;
        while (i < n && !VykObjIsSpace(text[i]))
            ++i;
        if (i > start)
            tokens.push_back(text.substr(start, i - start));
    }
}

// Converts up to count numbers and returns how many it got, stopping at the first text that is not
// a number. With count 3, "1 2 x" returns 2 and rest begins at "x".
int VykObjScanDoubles(std::string_view text, double* values, int count, std::string_view* rest)
{
    using namespace vyk_obj_text_detail;
    const char* p = text.data();
    const char* end = p + text.size();
    int converted = 0;
    while (converted < count) {
        while (p < end && VykObjIsSpace(*p))
            ++p;
        // Nothing left converts (most lines end here, after their numbers).
        if (p == end)
            break;
        const char* start = p;
        // A leading '+' is accepted as the scan conversion accepts it.
        if (start < end && *start == '+' && start + 1 < end && *(start + 1) != '-' && *(start + 1) != '+')
            ++start;
        double value = 0.0;
        if (const char* plainEnd = VykScanPlainDecimal(start, end, value)) {
            values[converted++] = value;
            p = plainEnd;
            continue;
        }
        const auto result = std::from_chars(start, end, value, std::chars_format::general);
        if (result.ec == std::errc::result_out_of_range) {
            // Too large or too small: the scan gives the nearest representable value.
            const char* q = start;
            const bool negative = q < end && *q == '-';
            bool tiny = false;
            const char* e = q;
            while (e < result.ptr && *e != 'e' && *e != 'E')
                ++e;
            // from_chars leaves value unchanged when out of range, so the exponent's sign picks
            // the result: "1e-400" gives 0 and "-1e400" gives minus infinity.
            if (e < result.ptr && e + 1 < result.ptr && *(e + 1) == '-')
                tiny = true;
            value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
            if (negative)
                value = -value;
        } else if (result.ec != std::errc()) {
            break;
        }
        values[converted++] = value;
        p = result.ptr;
    }
    if (rest)
        *rest = std::string_view(p, static_cast<size_t>(end - p));
    return converted;
}

// Reads the leading integer and ignores what follows, so "12/3" gives 12. Without a digit it
// returns false and leaves value as it was.
bool VykObjScanInt(std::string_view text, int64_t& value)
{
    using namespace vyk_obj_text_detail;
    size_t i = 0;
    while (i < text.size() && VykObjIsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || !IsDigit(text[i]))
        return false;
    // The magnitude saturates at the largest 64-bit value; the result is
    // then clamped to the signed range.
    constexpr uint64_t kSaturated = std::numeric_limits<uint64_t>::max();
    // Up to this bound, times ten plus any digit still fits in 64 bits. kSaturated lies above it,
    // so once saturated the magnitude stays so.
    constexpr uint64_t kLastSafe = (kSaturated - 9) / 10;
    uint64_t magnitude = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
        magnitude = magnitude <= kLastSafe ? magnitude * 10 + static_cast<uint64_t>(text[i] - '0') : kSaturated;
    constexpr uint64_t kLargest = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    // The smallest value has a magnitude one above kLargest, so it takes the clamped branch and
    // comes out exact, without a negation that would overflow.
    if (negative)
        value = magnitude > kLargest ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
    else
        value = magnitude > kLargest ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(magnitude);
    return true;
}

