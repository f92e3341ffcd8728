// The text layer of OBJ and MTL files: statements (a keyword of at most 20
// characters and the rest of its line, joined across "\" continuations) read
// from a file in blocks or from memory, and the number scans of their lines.
// Numbers are read in the "C" locale's form whatever the process's locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class VykFile;

class VykObjStatementReader
{
public:
    // A statement longer than this fails the read: no real file comes near it.
    static constexpr size_t kMaxStatementLength = size_t(64) << 20;
    static constexpr size_t kMaxKeywordLength = 20;

    // Reads the open file (not owned) block by block; sizeHint, the file's
    // size when known, keeps the block of a small file small.
    explicit VykObjStatementReader(VykFile* file, int64_t sizeHint = -1);
    // Reads the bytes, which must outlive the reader (they are not copied).
    explicit VykObjStatementReader(std::string_view bytes);

    // The next statement: false at the end of the input (keyword empty) or
    // when the statement is too long (IsTooLong).
    bool Next();
    const std::string& Keyword() const { return mKeyword; }
    // The rest of the statement's line; valid until the next call of Next.
    std::string_view Line() const { return mLineView; }
    bool IsTooLong() const { return mTooLong; }

    // Offset of the next unread byte; in-memory readers may go back to one.
    size_t Offset() const { return mPos; }
    void SeekTo(size_t offset);
    // Bytes of the input read so far.
    int64_t Consumed() const { return static_cast<int64_t>(mBase + mPos); }

private:
    int Peek();
    int Get();
    // Appends one physical line to mLine (its line break consumed).
    bool AppendPhysicalLine(bool skipLeading);
    void TrimTrailing();

    VykFile* mFile = nullptr;
    // The bytes being read: the block buffer of a file, or the caller's bytes.
    std::vector<char> mBuffer;
    const char* mData = nullptr;
    size_t mPos = 0;
    size_t mEnd = 0;
    size_t mBase = 0; // file offset of mBuffer[0] when streaming
    bool mEof = false;
    bool mTooLong = false;
    std::string mKeyword;
    // A line joined across continuations or block ends; most lines are
    // viewed in place instead.
    std::string mLine;
    std::string_view mLineView;
};

// White space as the "C" locale's isspace sees it.
inline bool VykObjIsSpace(char c)
{
    // '\t', '\n', '\v', '\f' and '\r' are 9 to 13.
    return c == ' ' || static_cast<unsigned char>(c - '\t') <= '\r' - '\t';
}

// Splits text at runs of white space.
void VykObjSplit(std::string_view text, std::vector<std::string_view>& tokens);

// Scans up to count doubles as a "%lf%lf..." conversion does: white space
// skipped before each; stops at the first that does not convert. Returns the
// number converted. rest, when given, receives the unread text.
int VykObjScanDoubles(std::string_view text, double* values, int count, std::string_view* rest = nullptr);
// One "%d" conversion into a 64-bit value, clamped to its range; false when
// nothing converts.
bool VykObjScanInt(std::string_view text, int64_t& value);

// An index written in the file against the count of elements read so far:
// 0-based, or -1 for 0 and for anything outside them (no overflow at the
// limits of any integer). Inline: the face reader calls it per corner field.
inline int32_t VykObjConvertIndex(int64_t written, int64_t count)
{
    if (written < 0 && written >= -count)
        return static_cast<int32_t>(count + written);
    if (written > 0 && written <= count)
        return static_cast<int32_t>(written - 1);
    return -1;
}
