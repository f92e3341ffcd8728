/*
 * Splits OBJ text into statements and turns their words into numbers. Next gathers a keyword and
 * the rest of its line, pulling bytes through Peek, which refills the buffer from the file when it
 * runs out; a reader made from bytes holds everything from the start and never refills. The free
 * functions then work on the text they are given and keep no state. VykObjConvertIndex comes last,
 * turning a written index into a zero-based one.
 */
#include "vyksdk/fileio/obj/VykObjText.h"

#include "vyksdk/foundation/VykFile.h"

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
    // A small file gets a buffer just over its size: a hint of 5000 gives 5001 bytes, a hint of 10
    // gives 4096. A negative hint means the size is unknown and takes the full block.
    size_t block = kBlockSize;
    if (sizeHint >= 0 && static_cast<uint64_t>(sizeHint) < kBlockSize)
        block = static_cast<size_t>(sizeHint) + 1 < 4096 ? 4096 : static_cast<size_t>(sizeHint) + 1;
    mBuffer.resize(block);
}

VykObjStatementReader::VykObjStatementReader(std::string_view bytes) : mBuffer(bytes.begin(), bytes.end())
{
    mEnd = mBuffer.size();
    mEof = true;
}

// Works only on a reader made from bytes; with a file the call does nothing. An offset past the
// end lands on the end.
void VykObjStatementReader::SeekTo(size_t offset)
{
    if (!mFile)
        mPos = offset < mEnd ? offset : mEnd;
}

// The next byte without consuming it, or -1 at the end. A refill overwrites the buffer, so
// pointers into it do not outlive a call.
int VykObjStatementReader::Peek()
{
    if (mPos == mEnd) {
        if (mEof || !mFile)
            return -1;
        // Adding the finished block while mPos returns to 0 keeps mBase + mPos unchanged across
        // the refill.
        mBase += mEnd;
        mPos = 0;
        mEnd = mFile->Read(mBuffer.data(), mBuffer.size());
        if (mEnd == 0) {
            mEof = true;
            return -1;
        }
    }
    return static_cast<unsigned char>(mBuffer[mPos]);
}

int VykObjStatementReader::Get()
{
    const int c = Peek();
    if (c >= 0)
        ++mPos;
    return c;
}

// Appends up to the next newline, which is consumed but not stored. The end of the input also ends
// a line and counts as success; false means only that the statement grew too long.
bool VykObjStatementReader::AppendPhysicalLine(bool skipLeading)
{
    if (skipLeading) {
        // Stopping at the newline keeps an empty statement from swallowing the line after it.
        for (int c = Peek(); c >= 0 && c != '\n' && VykObjIsSpace(static_cast<char>(c)); c = Peek())
            ++mPos;
    }
    for (;;) {
        if (Peek() < 0)
            return true;
        const char* start = mBuffer.data() + mPos;
        const size_t available = mEnd - mPos;
        const void* found = std::memchr(start, '\n', available);
        // Without a newline in the buffer the whole remainder is taken and the loop goes on with
        // the next block, so a line may span several.
        const size_t take = found ? static_cast<size_t>(static_cast<const char*>(found) - start) : available;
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

// False at the end of the input or once a statement was too long. mTooLong is not cleared here, so
// after that each further call fails too.
bool VykObjStatementReader::Next()
{
    mKeyword.clear();
    mLine.clear();
    if (mTooLong)
        return false;
    int c = Peek();
    while (c >= 0 && VykObjIsSpace(static_cast<char>(c))) {
        ++mPos;
        c = Peek();
    }
    if (c < 0)
        return false;
    // A word longer than the limit is cut, and its remaining characters become the start of mLine.
    while (c >= 0 && !VykObjIsSpace(static_cast<char>(c)) && mKeyword.size() < kMaxKeywordLength) {
        mKeyword.push_back(static_cast<char>(c));
        ++mPos;
        c = Peek();
    }
    // The rest of the line; a last "\" joins the next physical line.
    if (!AppendPhysicalLine(true))
        return false;
    TrimTrailing();
    while (!mLine.empty() && mLine.back() == '\\') {
        // The space keeps the words on both sides apart: "1 2\" followed by "3" must not become "1
        // 23".
        mLine.back() = ' ';
        if (Peek() < 0)
            break;
        if (!AppendPhysicalLine(true))
            return false;
        TrimTrailing();
    }
    return true;
}

// The tokens are views into text and are valid only as long as its characters are. The vector is
// emptied first, so one vector can serve many lines.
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

// Stops at the first word that is no number: "1 2 abc" with count 3 returns 2 and leaves "abc" in
// rest.
int VykObjScanDoubles(std::string_view text, double* values, int count, std::string_view* rest)
{
    using namespace vyk_obj_text_detail;
    const char* p = text.data();
    const char* end = p + text.size();
    int converted = 0;
    while (converted < count) {
        while (p < end && VykObjIsSpace(*p))
            ++p;
        const char* start = p;
        // A leading '+' is accepted as the scan conversion accepts it.
        if (start < end && *start == '+' && start + 1 < end && *(start + 1) != '-' && *(start + 1) != '+')
            ++start;
        double value = 0.0;
        const auto result = std::from_chars(start, end, value, std::chars_format::general);
        if (result.ec == std::errc::result_out_of_range) {
            // Too large or too small: the scan gives the nearest representable value.
            const char* q = start;
            const bool negative = q < end && *q == '-';
            bool tiny = false;
            const char* e = q;
            while (e < result.ptr && *e != 'e' && *e != 'E')
                ++e;
            // A negative exponent marks the value as too small: "1e-400" becomes 0, while "1e400"
            // becomes infinity.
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
    // Accumulated negatively so that the lowest value fits; clamped on overflow.
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    int64_t accumulated = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        const int digit = text[i] - '0';
        // The bound is tested before multiplying, so the step cannot overflow. Once at kMin,
        // further digits leave it there.
        if (accumulated < (kMin + digit) / 10)
            accumulated = kMin;
        else
            accumulated = accumulated * 10 - digit;
    }
    if (negative)
        value = accumulated;
    else
        value = accumulated == kMin ? std::numeric_limits<int64_t>::max() : -accumulated;
    return true;
}

// With a count of 10, written 1 gives 0, written 10 gives 9 and written -1, the latest element,
// also gives 9. Zero and anything out of range give -1.
int32_t VykObjConvertIndex(int64_t written, int64_t count)
{
    if (written < 0 && written >= -count)
        return static_cast<int32_t>(count + written);
    if (written > 0 && written <= count)
        return static_cast<int32_t>(written - 1);
    return -1;
}
