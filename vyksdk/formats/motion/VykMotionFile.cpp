/*
 * Reads a text file one meaningful line at a time, scans keywords, words and numbers from it
 * through a cursor, and formats diagnostics and indented output. Opening for reading loads the
 * first line; after that NextLine gets its text through FillLine and ReadLineInto, which cuts
 * lines from a block that FillBlock refills. The scanners share mCursor, which points into mLine,
 * so a pointer into one line must not be kept past the next NextLine. The word and number scanners
 * also step over the separators after what they read, so the next scan starts at a token or at the
 * line's NUL.
 */
#include "vyksdk/formats/motion/VykMotionFile.h"

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykAscii.h"
#include "vyksdk/foundation/VykFileUtils.h"
#include "vyksdk/foundation/VykNumberText.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>

namespace vyk_motion_file_detail {

// Whether a file opened in mode can be read to its end: a read of an
// existing file needs a regular file (a device, a pipe or a folder would give
// endless or blocking reads).
bool CanOpen(const char* path, int mode)
{
    // The writing modes pass untested, since their file need not exist yet.
    if (mode != VykFile::kModeRead && mode != VykFile::kModeReadWrite)
        return true;
    VykFileStatus status;
    return VykFileUtils::Stat(path, &status) && (status.mode & kVykFileTypeMask) == kVykFileTypeRegular;
}

// The foundation's open mode for a stdio mode text; 0 when unknown.
int ModeFromText(const char* mode)
{
    if (!mode)
        return 0;
    // The first of r, w and a decides and later ones are ignored, so "rb+" gives read-write and
    // "rw" plain read. A text with none of them, such as "b", falls to the default and gives 0.
    char base = 0;
    bool plus = false;
    for (const char* p = mode; *p; ++p) {
        if (*p == '+')
            plus = true;
        else if (*p == 'r' || *p == 'w' || *p == 'a')
            base = base ? base : *p;
        else if (*p != 'b' && *p != 't')
            return 0;
    }
    switch (base) {
    case 'r':
        return plus ? VykFile::kModeReadWrite : VykFile::kModeRead;
    case 'w':
        return plus ? VykFile::kModeWriteRead : VykFile::kModeWrite;
    case 'a':
        return plus ? 0 : VykFile::kModeAppend;
    default:
        return 0;
    }
}

// Case-blind test that text starts with word; the end of the match or null.
const char* MatchNoCase(const char* text, const char* word)
{
    // Testing for the end of text first keeps the scan from running past its NUL. An empty word
    // matches at once, which is why the keyword loops must stop at the "" entry before trying it.
    for (; *word; ++text, ++word) {
        if (*text == '\0' || VykAsciiLower(*text) != VykAsciiLower(*word))
            return nullptr;
    }
    return text;
}

// An "inf" or "-inf" (any case) at text; the end of it, or null.
const char* MatchInfinity(const char* text, double& value)
{
    // After a minus sign nothing but "inf" can match, so "-5" returns null here and the caller
    // scans it as a number. What follows the match is not examined.
    if (text[0] == '-') {
        if (const char* end = MatchNoCase(text + 1, "inf")) {
            value = -std::numeric_limits<double>::infinity();
            return end;
        }
        return nullptr;
    }
    if (const char* end = MatchNoCase(text, "inf")) {
        value = std::numeric_limits<double>::infinity();
        return end;
    }
    return nullptr;
}

} // namespace vyk_motion_file_detail

VykMotionFile::VykMotionFile(const char* formatName, const char* skipChars, const char* commentChars,
                             bool caseSensitive, bool reportEnabled)
    : mReportEnabled(reportEnabled)
    , mCaseSensitive(caseSensitive)
    , mSkipChars(skipChars)
    , mTokenTerminators(skipChars)
    , mCommentChars(commentChars)
    , mFormatName(formatName)
{
    mLine = static_cast<char*>(VykMalloc(static_cast<size_t>(mBufferSize)));
    FillCharTable(mSkipTable, mSkipChars);
    FillCharTable(mTerminatorTable, mTokenTerminators);
    EmptyLine();
}

// IsOneOf is false for NUL whatever the set, so entry 0 of a table stays false. The loops that run
// over skip characters rely on this to stop at the end of the line.
void VykMotionFile::FillCharTable(bool* table, const char* set)
{
    for (int c = 0; c < 256; ++c)
        table[c] = IsOneOf(set, static_cast<char>(c));
}

VykMotionFile::~VykMotionFile()
{
    if (mFile.IsOpen())
        mFile.Close();
    VykFree(mLine);
    VykFree(mBlock);
}

// Leaves the cursor on an empty text, so scanners called after a failure or at the end of the file
// return false instead of reading an old line.
void VykMotionFile::EmptyLine()
{
    mLine[0] = '\0';
    mCursor = mLine;
}

bool VykMotionFile::Open(const char* fileName, const char* mode)
{
    mLineNumber = 0;
    mLineEnded = false;
    mFileName = fileName ? fileName : "";
    DropBlock();
    const int fileMode = vyk_motion_file_detail::ModeFromText(mode);
    // Must be set before the first NextLine, because ReadLineInto chooses its source by it. Plain
    // read mode alone uses the block; "r+" and "w+" read through the file object.
    mBlockReads = fileMode == VykFile::kModeRead;
    if (!fileName || fileMode == 0 || !vyk_motion_file_detail::CanOpen(fileName, fileMode) ||
        !mFile.Open(fileName, fileMode, false)) {
        mEndOfFile = true;
        EmptyLine();
        return false;
    }
    mEndOfFile = false;
    if (fileMode == VykFile::kModeWrite || fileMode == VykFile::kModeAppend) {
        // Nothing to read in a write-only file.
        mEndOfFile = true;
        mLinesSkipped = false;
        EmptyLine();
        return true;
    }
    // The result is dropped on purpose of the contract: a file with no meaningful line still opens
    // with true, and IsEndOfFile tells the caller that nothing was found.
    NextLine();
    return true;
}

bool VykMotionFile::Close()
{
    const bool wasOpen = mFile.IsOpen();
    const bool closed = wasOpen && mFile.Close();
    DropBlock();
    mLineNumber = 0;
    mEndOfFile = true;
    EmptyLine();
    return closed;
}

bool VykMotionFile::Rewind()
{
    // Bytes buffered from the old position must go before the next read, or lines would continue
    // from there instead of from the file's start. The block's memory is kept for reuse.
    DropBlock();
    if (!mFile.IsOpen() || !mFile.Seek(0, 0))
        return false;
    mLineNumber = 0;
    mEndOfFile = false;
    return NextLine();
}

// Called when the block is used up, so the base advances by the whole old block. For a file of
// 70000 bytes the fills give base 0 with 65536 bytes, base 65536 with 4464, then base 70000 with
// none, which returns false.
bool VykMotionFile::FillBlock()
{
    if (!mBlock)
        mBlock = static_cast<char*>(VykMalloc(kBlockSize));
    mBlockBase += static_cast<int64_t>(mBlockEnd);
    mBlockAt = 0;
    mBlockEnd = mBlock ? mFile.Read(mBlock, kBlockSize) : 0;
    return mBlockEnd > 0;
}

bool VykMotionFile::ReadLineInto(char* buffer, size_t size)
{
    if (!mBlockReads)
        return mFile.ReadString(buffer, size, false) != nullptr;
    if (size < 1)
        return false;
    size_t stored = 0;
    bool ended = false;
    while (stored < size - 1) {
        if (mBlockAt == mBlockEnd && !FillBlock()) {
            ended = true;
            break;
        }
        // Up to the first line end in the block, within the room left.
        const char* from = mBlock + mBlockAt;
        // The span is limited by both the block and the room left, so the copies below cannot
        // overrun the buffer. The "\r" is then sought only before the "\n", so whichever comes
        // first ends the line.
        const size_t span = std::min(mBlockEnd - mBlockAt, size - 1 - stored);
        const char* newline = static_cast<const char*>(std::memchr(from, '\n', span));
        const size_t before = newline ? static_cast<size_t>(newline - from) : span;
        const char* ret = static_cast<const char*>(std::memchr(from, '\r', before));
        if (!ret) {
            const size_t taken = newline ? before + 1 : before;
            std::memcpy(buffer + stored, from, taken);
            stored += taken;
            mBlockAt += taken;
            if (newline)
                break;
            // No line end in this span: either the block is used up and gets refilled, or the
            // buffer is full and the loop ends.
            continue;
        }
        // A "\r" ends the line, with the "\n" after it when both fit.
        const size_t taken = static_cast<size_t>(ret - from) + 1;
        std::memcpy(buffer + stored, from, taken);
        stored += taken;
        mBlockAt += taken;
        // The "\r" may be the block's last byte, so the block is refilled to look at the next one.
        // The copy above has to come first, because the refill overwrites the bytes that from
        // points to.
        if ((mBlockAt < mBlockEnd || FillBlock()) && mBlock[mBlockAt] == '\n' && stored < size - 1) {
            buffer[stored++] = '\n';
            ++mBlockAt;
        }
        break;
    }
    buffer[stored] = '\0';
    // A last line without a line end still counts as read; the call after it stores nothing and
    // returns false.
    return !(ended && stored == 0);
}

// Grows the buffer until the line fits. With the first buffer, a line of 25000 characters is read
// as 10239, then 10239 at offset 10239, then the last 4522 and the line end at offset 20478, with
// the buffer at 30718 bytes. The buffer never shrinks afterwards.
bool VykMotionFile::FillLine(int32_t offset)
{
    bool readAny = false;
    for (;;) {
        char* at = mLine + offset;
        // If the file ends during a continuation, the part already read is the last line, so
        // readAny turns the failed read into a success.
        if (!ReadLineInto(at, static_cast<size_t>(mBufferSize - offset)))
            return readAny;
        readAny = true;
        const size_t length = std::strlen(at);
        const int64_t end = offset + static_cast<int64_t>(length);
        const char last = length ? at[length - 1] : '\0';
        const bool full = end == mBufferSize - 1 && last != '\n' && last != '\r';
        // A line that fills the buffer continues at the old terminator, each
        // continuation reading with a fresh window of kInitialBufferSize bytes.
        if (!full)
            return true;
        // A line longer than any file of these formats holds ends the reading.
        if (mBufferSize > kMaxLineLength - kBufferGrowth)
            return false;
        mBufferSize += kBufferGrowth;
        // The buffer may move here, which is why at is computed anew in each round. mCursor is
        // stale until NextLine sets it again or calls EmptyLine.
        mLine = static_cast<char*>(VykRealloc(mLine, static_cast<size_t>(mBufferSize)));
        offset = static_cast<int32_t>(end);
    }
}

bool VykMotionFile::NextLine()
{
    mLinesSkipped = false;
    for (bool first = true;; first = false) {
        if (!mFile.IsOpen() || !FillLine(0)) {
            mEndOfFile = true;
            EmptyLine();
            return false;
        }
        if (!first)
            mLinesSkipped = true;
        mLine[mBufferSize - 1] = '\0';
        // Blank and comment lines are counted too, so diagnostics give the line's real place in
        // the file.
        if (mLineNumber < INT32_MAX)
            ++mLineNumber;
        mCursor = mLine;
        for (char* p = mLine; *p; ++p) {
            // Tested before the skip characters, so a character in both sets starts a comment.
            // Only the first character that is not skipped matters; a comment character after
            // other text stays in the line.
            if (IsOneOf(mCommentChars, *p))
                break;
            // The line end is still in the text here, so a blank line is passed over only when its
            // line end characters are in the skip set.
            if (mSkipTable[static_cast<unsigned char>(*p)])
                continue;
            const size_t length = std::strlen(mLine);
            // Recorded before the "\n" is cut off. A "\r" stays in the line: "10 20\r\n" becomes
            // "10 20\r", and the scanners see the line's end after 20 only if "\r" is a skip
            // character.
            mLineEnded = length && (mLine[length - 1] == '\n' || mLine[length - 1] == '\r');
            if (length && mLine[length - 1] == '\n')
                mLine[length - 1] = '\0';
            mCursor = p;
            return true;
        }
    }
}

int64_t VykMotionFile::GetReadPosition()
{
    if (!mFile.IsOpen())
        return 0;
    // In block mode the file's own position is already at the end of the block, so the offset is
    // built from the block's base and the bytes consumed.
    return mBlockReads ? mBlockBase + static_cast<int64_t>(mBlockAt) : mFile.Tell();
}

void VykMotionFile::BeginReadProgress(VykProgressTracker* tracker)
{
    mProgress.Begin(tracker, mFile.IsOpen() ? mFile.GetSize() : 0);
}

int64_t VykMotionFile::GetBytesLeft()
{
    if (!mFile.IsOpen())
        return 0;
    // Bytes already in the read block are not yet read.
    const int64_t at = mFile.Tell() - static_cast<int64_t>(mBlockEnd - mBlockAt);
    const int64_t size = mFile.GetSize();
    return at >= 0 && size > at ? size - at : 0;
}

const char* VykMotionFile::SkipSeparators(const char* text) const
{
    if (!text)
        return nullptr;
    while (mSkipTable[static_cast<unsigned char>(*text)])
        ++text;
    return text;
}

bool VykMotionFile::IsOneOf(const char* set, char c)
{
    if (!set || c == '\0')
        return false;
    for (; *set; ++set) {
        // Only the set's side is lower-cased, so an upper-case c never matches a letter: the set
        // "X" contains 'x' but not 'X'.
        if (c == VykAsciiLower(*set))
            return true;
    }
    return false;
}

const char* VykMotionFile::MatchPrefix(const char* text, const VykMotionKeyword& entry)
{
    if (!text || !entry.keyword)
        return nullptr;
    return vyk_motion_file_detail::MatchNoCase(text, entry.keyword);
}

void VykMotionFile::ResetKeywordCounts(VykMotionKeyword* table)
{
    for (; table && table->keyword && table->keyword[0]; ++table)
        table->count = 0;
}

// The first match in table order wins and a match is only a prefix, so a longer keyword must stand
// before a shorter one that begins it. With "pos" ahead of "position", the text "position 3"
// matches "pos" and MatchKeyword leaves the cursor at "ition 3".
int32_t VykMotionFile::FindKeyword(const VykMotionKeyword* table) const
{
    if (!mCursor || !table)
        return -1;
    for (int32_t index = 0; table[index].keyword && table[index].keyword[0]; ++index) {
        if (MatchPrefix(mCursor, table[index]))
            return index;
    }
    return -1;
}

int32_t VykMotionFile::MatchKeyword(VykMotionKeyword* table)
{
    const int32_t index = FindKeyword(table);
    if (index >= 0) {
        SetCursor(SkipSeparators(MatchPrefix(mCursor, table[index])));
        if (table[index].count < INT32_MAX)
            ++table[index].count;
    }
    return index;
}

bool VykMotionFile::PeekChar(char& c) const
{
    if (AtLineEnd())
        return false;
    c = *mCursor;
    return true;
}

// Unlike the word and number readers, this does not pass separators afterwards, so the next call
// can return one.
bool VykMotionFile::GetChar(char& c)
{
    if (!PeekChar(c))
        return false;
    ++mCursor;
    return true;
}

// A word over the limit is split, its rest being the next word. On a terminator that is not a skip
// character the word is empty, the result is true and the cursor stays, so a caller looping on
// words must consume that character itself, for example with GetChar.
bool VykMotionFile::ReadWord(VykString& word)
{
    if (AtLineEnd())
        return false;
    int32_t length = 0;
    while (length < kMaxWordLength && mCursor[length] &&
           !mTerminatorTable[static_cast<unsigned char>(mCursor[length])])
        ++length;
    word = VykString(mCursor, static_cast<size_t>(length));
    SetCursor(SkipSeparators(mCursor + length));
    return true;
}

bool VykMotionFile::ReadWord(char* buffer, int32_t maxChars)
{
    if (AtLineEnd() || !buffer)
        return false;
    int32_t length = 0;
    while (length < maxChars && mCursor[length] && !mTerminatorTable[static_cast<unsigned char>(mCursor[length])])
        ++length;
    std::memcpy(buffer, mCursor, static_cast<size_t>(length));
    buffer[length] = '\0';
    SetCursor(SkipSeparators(mCursor + length));
    return true;
}

bool VykMotionFile::ReadInt(int32_t& value)
{
    if (AtLineEnd())
        return false;
    int scanned = 0;
    const char* end = VykScanInt(mCursor, scanned);
    if (!end)
        return false;
    value = scanned;
    SetCursor(SkipSeparators(end));
    return true;
}

// Tries the plain decimal form first, then an infinity, then the general scanner. On failure
// neither value nor the cursor changes.
bool VykMotionFile::ReadDouble(double& value, double scale)
{
    if (AtLineEnd())
        return false;
    double plain = 0.0;
    if (const char* end = VykScanPlainDecimal(mCursor, LineBufferEnd(), plain)) {
        value = plain * scale;
        SetCursor(SkipSeparators(end));
        return true;
    }
    // Compares the whole rest of the line, so "inf 3" is no match here, whereas ReadDoublePair
    // accepts an infinity followed by more text.
    const auto same = [this](const char* word) {
        return mCaseSensitive ? std::strcmp(mCursor, word) == 0 : VykCompareNoCase(mCursor, word) == 0;
    };
    if (same("-inf") || same("inf")) {
        const bool negative = mCursor[0] == '-';
        value = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        SetCursor(SkipSeparators(mCursor + (negative ? 4 : 3)));
        return true;
    }
    double scanned = 0.0;
    const char* end = VykScanDouble(mCursor, scanned);
    if (!end)
        return false;
    value = scanned * scale;
    SetCursor(SkipSeparators(end));
    return true;
}

// Not all or nothing: asked for 6 numbers on a line with 4, it stores 4 and returns false at the
// line's end. A count of 0 succeeds without reading.
bool VykMotionFile::ReadDoubles(double* values, int32_t count, double scale)
{
    for (int32_t i = 0; i < count; ++i) {
        if (AtLineEnd())
            return false;
        // The plain decimals of a frame line without a call each.
        double plain = 0.0;
        if (const char* end = VykScanPlainDecimal(mCursor, LineBufferEnd(), plain)) {
            values[i] = plain * scale;
            while (mSkipTable[static_cast<unsigned char>(*end)])
                ++end;
            SetCursor(end);
            continue;
        }
        if (!ReadDouble(values[i], scale))
            return false;
    }
    return true;
}

bool VykMotionFile::ReadDoublePair(double values[2], double scale)
{
    if (AtLineEnd() || !values)
        return false;
    // Both numbers go to a local pair first, so a failure at the second leaves values and the
    // cursor untouched.
    double read[2] = {};
    const char* at = mCursor;
    for (int i = 0; i < 2; ++i) {
        if (i == 1)
            at = SkipSeparators(at);
        if (const char* end = vyk_motion_file_detail::MatchInfinity(at, read[i])) {
            at = end;
            // Skips the scaling below: "-45 inf" with scale 0.5 gives -22.5 and an unscaled
            // infinity.
            continue;
        }
        double scanned = 0.0;
        const char* end = VykScanDouble(at, scanned);
        if (!end)
            return false;
        read[i] = scanned * scale;
        at = end;
    }
    values[0] = read[0];
    values[1] = read[1];
    SetCursor(SkipSeparators(at));
    return true;
}

bool VykMotionFile::ReadVector(double values[3], double scale)
{
    if (AtLineEnd() || !values)
        return false;
    double read[3] = {};
    const char* at = mCursor;
    // The scanner passes white space before each number and nothing else, so
    // only white space separates the three.
    for (double& value : read) {
        // A comma fails the scan even when it is a skip character, so "1,2,3" returns false here,
        // with values and the cursor unchanged, though ReadDoubles can read it.
        at = VykScanDouble(at, value);
        if (!at)
            return false;
    }
    for (int i = 0; i < 3; ++i)
        values[i] = read[i] * scale;
    SetCursor(SkipSeparators(at));
    return true;
}

// The head must take a string and then an int, the format name and line number. The message
// follows it in the room left, and is left out when the head alone fills the buffer.
void VykMotionFile::Report(VykMotionReportCallback callback, const char* head, const char* format, va_list args)
{
    if (!mReportEnabled || !callback || !format)
        return;
    char text[kMaxMessageLength + 1];
    int length = VykFormatText(text, sizeof(text), head, mFormatName ? mFormatName : "", mLineNumber);
    if (length < 0) {
        length = 0;
        text[0] = '\0';
    }
    if (length < kMaxMessageLength)
        VykFormatTextV(text + length, sizeof(text) - static_cast<size_t>(length), format, args);
    text[kMaxMessageLength] = '\0';
    callback(text);
}

bool VykMotionFile::Debug(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Report(mDebugCallback, "%s read debug (line %d): ", format, args);
    va_end(args);
    return false;
}

bool VykMotionFile::Warning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Report(mWarningCallback, "%s read warning (line %d): ", format, args);
    va_end(args);
    return false;
}

bool VykMotionFile::Error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Report(mErrorCallback, "%s read error (line %d): ", format, args);
    va_end(args);
    return true;
}

// The pointer and its table must change together, since scanning uses the table. The cursor does
// not move, and the token terminators keep their own set: a new skip character does not end a word
// until it is added there too.
const char* VykMotionFile::SetSkipCharacters(const char* chars)
{
    const char* previous = mSkipChars;
    mSkipChars = chars;
    FillCharTable(mSkipTable, mSkipChars);
    return previous;
}

const char* VykMotionFile::SetTokenTerminators(const char* chars)
{
    const char* previous = mTokenTerminators;
    mTokenTerminators = chars;
    FillCharTable(mTerminatorTable, mTokenTerminators);
    return previous;
}

int32_t VykMotionFile::Print(int32_t indent, const char* format, ...)
{
    if (!mFile.IsOpen() || !format)
        return -1;
    // An indent of 3 writes 6 blanks. The clamp to INT32_MAX / 2 keeps the doubling from
    // overflowing, and zero or negative indents write none.
    if (indent > 0 && !mFile.Print("%*s", 2 * (indent > INT32_MAX / 2 ? INT32_MAX / 2 : indent), ""))
        return -1;
    va_list args;
    va_start(args, format);
    const int64_t length = mFile.PrintV(format, args);
    va_end(args);
    return length < 0 || length > INT32_MAX ? -1 : static_cast<int32_t>(length);
}
