// The ASCII record layout of VYK files: one line per field ("Name: values"),
// nested fields inside " {" ... "}" indented by tabs, strings quoted with the
// entities &quot; &lf; &cr;, arrays as a "*N {" block holding one field "a",
// raw data as quoted base64. The encoder works on the state of a
// VykFieldIOCore and does nothing once the status code is set or the file is
// closed. The reading side is VykFieldList::ParseAsciiBlock.
#pragma once

#include "vyksdk/foundation/VykString.h"

#include <cstddef>
#include <cstdint>

class VykFieldIOCore;

// Line width of ASCII field lines, and in version-7 mode.
inline constexpr int32_t kVykAsciiLineWidth = 120;
inline constexpr int32_t kVykAsciiLineWidthVersion7 = 256;
// Array element lines break after a tuple once this many characters are on the line.
inline constexpr int32_t kVykAsciiArrayLineLength = 2048;

// Scans one token of text[0 .. length): start and end delimit the token,
// delimiter receives ':' (a name), ',' or ' ' (a value), or '@' (a block
// offset); emptyQuoted tells an empty "" value. Returns where scanning
// stopped; 0 when no token starts at text[0].
// One token taken from a level's text: terminated in place, with the
// delimiter that ended it and whether it was an empty quoted text.
struct VykAsciiToken
{
    char* text = nullptr;
    int32_t length = 0;
    char delimiter = ' ';
    bool emptyQuoted = false;
    // The token was written in quotes.
    bool quoted = false;
};

// Takes the next token from *position on (spaces skipped) and moves past it;
// false at the end of the text.
bool VykAsciiTakeToken(char* text, int32_t length, int32_t* position, VykAsciiToken* token);

int32_t VykAsciiNextToken(const char* text, int32_t length, int32_t* start, int32_t* end, char* delimiter,
                          bool* emptyQuoted);

// Replaces every entity of the table by its character, in place; returns the new length.
size_t VykAsciiDecodeEntities(char* text, size_t length);

class VykAsciiRecordWriter
{
public:
    explicit VykAsciiRecordWriter(VykFieldIOCore& core) : mCore(core) {}

    // The name as written: quoted when it holds any of "@:;, \t\n\r{}\"" or a
    // byte from 0x80, or when the caller put a quote at either end (that quote
    // is then the quoting); inside the quotes '"', line feed and carriage
    // return become their entities. Other names are written bare.
    static VykString QuoteFieldName(const char* name);

    // Writes the depth tabs, the quoted name and ": ".
    void BeginField(const char* name);
    // Ends the field line.
    void EndField();
    // " {" and a line end; one level deeper.
    void BeginBlock();
    // One level up; the depth tabs and "}". The field's EndField ends the line.
    void EndBlock();
    // Writes blockDepth + extra tabs.
    void WriteIndent(int32_t extra);

    void WriteChar(char value);
    // code is 'Z', 'Y', 'I' or 'L'; the low bytes of value are printed in
    // decimal, as a signed number when isSigned.
    void WriteScalar(uint64_t value, char code, bool isSigned);
    void WriteFloat(float value);
    void WriteDouble(double value);
    void WriteString(const char* text);

    // Counts one raw value without writing, so that every later piece is
    // written as a value of its own.
    bool BeginRawValue(int32_t length);
    // One raw value as quoted base64.
    bool WriteRawBase64(const void* data, int32_t length);

    // One array value of tupleCount tuples of components elements,
    // strideBytes apart (0: packed), as a "*N" block. Returns the bytes of
    // text written (at most INT32_MAX); 0 when nothing was written.
    int32_t WriteArray(int32_t tupleCount, const int8_t* data, int32_t components, int32_t strideBytes);
    int32_t WriteArray(int32_t tupleCount, const uint8_t* data, int32_t components, int32_t strideBytes);
    int32_t WriteArray(int32_t tupleCount, const bool* data, int32_t components, int32_t strideBytes);
    int32_t WriteArray(int32_t tupleCount, const int16_t* data, int32_t components, int32_t strideBytes);
    int32_t WriteArray(int32_t tupleCount, const uint16_t* data, int32_t components, int32_t strideBytes);
    int32_t WriteArray(int32_t tupleCount, const int32_t* data, int32_t components, int32_t strideBytes);
    int32_t WriteArray(int32_t tupleCount, const uint32_t* data, int32_t components, int32_t strideBytes);
    int32_t WriteArray(int32_t tupleCount, const int64_t* data, int32_t components, int32_t strideBytes);
    int32_t WriteArray(int32_t tupleCount, const uint64_t* data, int32_t components, int32_t strideBytes);
    int32_t WriteArray(int32_t tupleCount, const float* data, int32_t components, int32_t strideBytes);
    int32_t WriteArray(int32_t tupleCount, const double* data, int32_t components, int32_t strideBytes);

private:
    bool CanWrite() const;
    bool RequireOpenField();
    // Writes bytes; a short write sets code 1.
    void Put(const char* text, size_t length);
    // Writes a scalar value's text (separator included) and wraps the line
    // when the column passes the line width.
    void PutValue(const char* text, size_t length);
    // The checks every array write makes before anything is written.
    bool CheckArray(int32_t tupleCount, const void* data, int32_t components, int32_t strideBytes,
                    uint32_t elementSize);
    template <typename T>
    int32_t WriteAsciiArray(int32_t tupleCount, const T* data, int32_t components, int32_t strideBytes);
    void CheckFileError();

    VykFieldIOCore& mCore;
};
