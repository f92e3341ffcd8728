// The group-code/value pairs of a DXF text file held in memory. Lines end at
// LF, CR LF or a lone CR and hold at most 1239 characters (a longer line reads
// as several); a code line without a number keeps the previous code, a blank
// value line the previous value, and a value is the first word of its line.
// A line that runs into the end of the data without a terminator sets the
// end-of-file flag, which fails the pair it belongs to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class VykDxfPairReader
{
public:
    static constexpr size_t kMaxLine = 1239;

    VykDxfPairReader() = default;
    explicit VykDxfPairReader(std::string bytes) { Reset(std::move(bytes)); }
    void Reset(std::string bytes);

    // Reads the next pair; false at the end of the data or when a line of the
    // pair ends the data.
    bool Next();
    int32_t Code() const { return mCode; }
    std::string_view Value() const { return mValue; }
    bool Is(int32_t code, std::string_view value) const { return mCode == code && mValue == value; }

    // Offset of the next line; Seek goes back or forth to one (clearing the
    // end-of-file flag).
    int64_t Tell() const { return static_cast<int64_t>(mPos); }
    void Seek(int64_t offset);
    // The data held.
    std::string_view Data() const { return mBytes; }
    // The offset of the code line of the first pair (0, value) from the line
    // that starts at from, its value ending by to. It is found by searching the
    // text for the value rather than reading the pairs before it: a line
    // whose first word is the value, after a line whose number is 0. -1 when
    // there is none. The read offset does not move.
    int64_t FindCodeZeroPair(std::string_view value, int64_t from, int64_t to) const;

    // The value scanned as "%d" (clamped to the int range) or "%lf" in the
    // "C" locale; false, out untouched, when no number starts it.
    bool ScanInt(int32_t& out) const;
    bool ScanDouble(double& out) const;

private:
    // The value as NUL-ended text for a scan: in place, or in copy.
    const char* ScanText(char (&copy)[kMaxLine + 1]) const;
    // The physical line at the read offset: its first character and where it
    // ends at the latest; false (setting the end-of-file flag) at the end of
    // the data.
    bool BeginLine(const char*& begin, const char*& limit);
    // Moves the read offset past that line's terminator, searched from from
    // (no terminator comes before it) up to limit.
    void EndLine(const char* from, const char* limit);

    std::string mBytes;
    size_t mPos = 0;
    bool mEof = false;
    int32_t mCode = 0;
    std::string_view mValue;
};
