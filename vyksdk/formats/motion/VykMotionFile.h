// The text base of the motion-capture file classes: one open file read line
// by line through a growing buffer, a cursor with keyword, word and number
// scanners, line-numbered diagnostics through callbacks, the progress of a
// read or write, and an indented print for writers. Numbers are scanned and
// printed in the "C" locale's form whatever the process locale is.
#pragma once

#include "vyksdk/io/VykWorkProgress.h"
#include "vyksdk/foundation/VykFile.h"
#include "vyksdk/foundation/VykString.h"

#include <cstdarg>
#include <cstdint>

// Receives one finished diagnostic text.
using VykMotionReportCallback = void (*)(const char* message);

// One entry of a keyword table; a table ends with an entry whose keyword is "".
struct VykMotionKeyword
{
    const char* keyword;
    int32_t count; // times MatchKeyword consumed the keyword since the last reset
};

class VykMotionFile
{
public:
    // The line buffer's first size and the growth of each continuation.
    static constexpr int32_t kInitialBufferSize = 10240;
    static constexpr int32_t kBufferGrowth = 10239;
    // The longest line read: a longer one ends the reading as a damaged file.
    static constexpr int32_t kMaxLineLength = 64 * 1024 * 1024;
    // The longest word ReadWord returns in a VykString, and the longest diagnostic.
    static constexpr int32_t kMaxWordLength = 1023;
    static constexpr int32_t kMaxMessageLength = 1023;

    // The texts are not copied: they must live as long as the object.
    // skipChars serves as both the skip characters and the token terminators.
    VykMotionFile(const char* formatName, const char* skipChars, const char* commentChars, bool caseSensitive,
                  bool reportEnabled);
    VykMotionFile(const VykMotionFile&) = delete;
    VykMotionFile& operator=(const VykMotionFile&) = delete;
    virtual ~VykMotionFile();

    // Opens in stdio mode "r" or "w" (a "+" or "a" mode is taken as given) and,
    // for reading, makes the first meaningful line current. False when the file
    // cannot be opened, and in a reading mode ("r", "r+") when it is not a
    // regular file.
    bool Open(const char* fileName, const char* mode);
    // The name given to the last Open, whether it succeeded or not.
    const VykString& GetFileName() const { return mFileName; }
    // True only when a file was open and closed cleanly; always leaves the object closed.
    bool Close();
    // Back to the first meaningful line; false when the seek fails or the file holds none.
    bool Rewind();
    // The next meaningful line (blank and comment lines are passed over); false at the end.
    bool NextLine();

    // text past any run of skip characters; null stays null.
    const char* SkipSeparators(const char* text) const;
    // Whether c is in set (the set's characters are lower-cased before comparing).
    static bool IsOneOf(const char* set, char c);
    // Just past entry's keyword when it is a case-blind prefix of text, else null.
    static const char* MatchPrefix(const char* text, const VykMotionKeyword& entry);
    static void ResetKeywordCounts(VykMotionKeyword* table);
    // The first entry matching at the cursor; the cursor moves past it and the
    // separators after it, and the entry's count grows. -1 when none matches.
    int32_t MatchKeyword(VykMotionKeyword* table);
    // The same test without moving or counting.
    int32_t FindKeyword(const VykMotionKeyword* table) const;

    bool PeekChar(char& c) const;
    bool GetChar(char& c);
    // Up to the first token terminator, at most kMaxWordLength characters.
    bool ReadWord(VykString& word);
    // At most maxChars characters and a NUL: buffer holds maxChars + 1 bytes.
    bool ReadWord(char* buffer, int32_t maxChars);
    bool ReadInt(int32_t& value);
    // A remaining text of exactly "-inf" or "inf" gives an unscaled infinity.
    bool ReadDouble(double& value, double scale);
    // count reals as count ReadDouble calls read them; false at the first
    // that fails (the cursor then stands there).
    bool ReadDoubles(double* values, int32_t count, double scale);
    // Two reals; either may be "inf" or "-inf" (any case), never scaled.
    bool ReadDoublePair(double values[2], double scale);
    // Three reals separated by white space only.
    bool ReadVector(double values[3], double scale);

    // Deliver a diagnostic when reporting is on and a receiver is set. Debug
    // and Warning return false, Error returns true.
    bool Debug(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool Warning(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool Error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void SetDebugCallback(VykMotionReportCallback callback) { mDebugCallback = callback; }
    void SetWarningCallback(VykMotionReportCallback callback) { mWarningCallback = callback; }
    void SetErrorCallback(VykMotionReportCallback callback) { mErrorCallback = callback; }

    // Replace one set and return the previous one.
    const char* SetSkipCharacters(const char* chars);
    const char* SetTokenTerminators(const char* chars);

    // Two blanks per indent level, then the formatted text; the length of the
    // formatted text, or -1 when closed or the write fails.
    int32_t Print(int32_t indent, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // A read's progress runs over the bytes of the file, reported to tracker
    // (none: nothing reported); AdvanceReadProgress moves it to the end of
    // the current line and is false once the run is cancelled. A writer
    // counts its own units through GetProgress.
    void BeginReadProgress(VykProgressTracker* tracker);
    bool AdvanceReadProgress() { return mProgress.ReachPosition(GetReadPosition()); }
    VykWorkProgress& GetProgress() { return mProgress; }
    bool IsCancelled() const { return mProgress.IsCancelled(); }

    int32_t GetLineNumber() const { return mLineNumber; }
    int32_t GetBufferSize() const { return mBufferSize; }
    const char* GetLine() const { return mLine; }
    const char* GetCursor() const { return mCursor; }
    bool IsEndOfFile() const { return mEndOfFile; }
    bool LinesSkipped() const { return mLinesSkipped; }
    // Whether the last meaningful line read was ended by a line end rather
    // than by the end of the file: a last line without one may have been cut.
    bool LastLineEnded() const { return mLineEnded; }
    // Whether reading met the end of the file: past its last line, or on a
    // last line without a line end. After a failed read it tells a file cut
    // short from a malformed one.
    bool EndedEarly() const { return mEndOfFile || !mLineEnded; }
    bool IsOpen() const { return mFile.IsOpen(); }

protected:
    // The bytes between the read position and the end of the file; 0 when
    // closed. Lets a reader bound what a count from the file may reserve.
    int64_t GetBytesLeft();
    // The offset just past the current line; 0 when closed.
    int64_t GetReadPosition();
    // Moves the cursor; the pointer must lie in the current line (or be null).
    void SetCursor(const char* cursor) { mCursor = const_cast<char*>(cursor); }

private:
    // The current line from the file; false at the end, or when the line
    // would pass kMaxLineLength.
    bool FillLine(int32_t offset);
    // One line into buffer as VykFileUtils::ReadLine reads it (ends "\n",
    // "\r" or "\r\n", at most size - 1 bytes and a NUL), from the read
    // block when the file is read only; false at the end with nothing read.
    bool ReadLineInto(char* buffer, size_t size);
    bool FillBlock();
    void DropBlock() { mBlockBase = mBlockAt = mBlockEnd = 0; }
    static void FillCharTable(bool* table, const char* set);
    void EmptyLine();
    void Report(VykMotionReportCallback callback, const char* head, const char* format, va_list args)
        __attribute__((format(printf, 4, 0)));
    bool AtLineEnd() const { return !mCursor || *mCursor == '\0'; }
    // The end of the line's buffer: a scan bounded by it stops at the line's
    // NUL well before.
    const char* LineBufferEnd() const { return mLine + mBufferSize; }

    VykFile mFile;
    VykString mFileName;
    int32_t mLineNumber = 0;
    int32_t mBufferSize = kInitialBufferSize;
    char* mLine = nullptr;
    char* mCursor = nullptr;
    bool mReportEnabled = false;
    bool mCaseSensitive = false;
    const char* mSkipChars = nullptr;
    const char* mTokenTerminators = nullptr;
    const char* mCommentChars = nullptr;
    const char* mFormatName = nullptr;
    // IsOneOf of the skip characters and token terminators, per byte.
    bool mSkipTable[256] = {};
    bool mTerminatorTable[256] = {};
    // A read-only file is read a block at a time, lines cut from the block.
    static constexpr size_t kBlockSize = 65536;
    char* mBlock = nullptr;
    int64_t mBlockBase = 0; // the file offset of the block's first byte
    size_t mBlockAt = 0;
    size_t mBlockEnd = 0;
    bool mBlockReads = false;
    bool mEndOfFile = true;
    bool mLinesSkipped = false;
    bool mLineEnded = false;
    VykWorkProgress mProgress;
    VykMotionReportCallback mDebugCallback = nullptr;
    VykMotionReportCallback mWarningCallback = nullptr;
    VykMotionReportCallback mErrorCallback = nullptr;
};
