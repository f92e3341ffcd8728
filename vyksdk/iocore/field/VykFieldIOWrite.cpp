// The field write interface of VykFieldIO: fields, blocks and typed values,
// each forwarded to the record encoder of the file's layout. Every operation
// does nothing once the status is set, so the first failure stops the file.
#include "vyksdk/iocore/field/VykAsciiRecord.h"
#include "vyksdk/iocore/field/VykBinaryRecord.h"
#include "vyksdk/iocore/field/VykChainedFile.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/iocore/field/VykFieldWriteValues.h"
#include "vyksdk/foundation/VykOldFileTicks.h"

#include <cstring>

namespace vyk_field_io_write_detail {

// The largest int32_t, so the size test in WriteRaw cannot fail for a binary file.
constexpr int32_t kMaxBinaryRaw = 2147483647;
// Raw bytes go into ASCII files as base64, which turns 3 bytes into 4 characters: 762 bytes become
// 1016 characters, and the 2688 of version7Mode become 3584.
constexpr int32_t kMaxAsciiRaw = 762;
constexpr int32_t kMaxAsciiRawVersion7 = 2688;

// Typed arrays go to the record writer of the file's encoding.
template <typename T>
int32_t WriteArrayRecord(VykFieldIOCore& core, int32_t tupleCount, const T* data, int32_t components,
                         int32_t strideBytes)
{
    // Neither branch looks at the status first, so callers have to ask CanEncode before coming
    // here. The element type T picks the WriteArray form of the record writer, and its return
    // value is handed back unchanged.
    if (!core.binary)
        return VykAsciiRecordWriter(core).WriteArray(tupleCount, data, components, strideBytes);
    return VykBinaryRecordWriter(core).WriteArray(tupleCount, data, components, strideBytes, 0);
}

} // namespace vyk_field_io_write_detail

// The gate in front of the record writers: it needs a status without an error and an open file. It
// reports nothing itself, so a call on a closed file is dropped silently. The writers behind it
// are temporaries built for a single call, which means that whatever must last from one call to
// the next, such as the block depth, has to live in the core.
bool VykFieldIO::CanEncode()
{
    if (!mCore->status || mCore->status->GetCode() != 0 || !mCore->file || !mCore->file->IsOpen())
        return false;
    return true;
}

// ---- Structure ----

void VykFieldIO::BeginWriteField(const char* name)
{
    // Starts a field that the caller fills with values or a block and then closes with
    // EndWriteField. After an error nothing is written.
    if (!CanEncode())
        return;
    if (mCore->binary)
        VykBinaryRecordWriter(*mCore).BeginField(name);
    else
        VykAsciiRecordWriter(*mCore).BeginField(name);
}

void VykFieldIO::EndWriteField()
{
    // Once a value inside the field has set an error, the closing part is skipped too, so the
    // output stops where the failure happened.
    if (!CanEncode())
        return;
    if (mCore->binary)
        VykBinaryRecordWriter(*mCore).EndField();
    else
        VykAsciiRecordWriter(*mCore).EndField();
}

void VykFieldIO::BeginWriteBlock()
{
    // A block belongs inside a field that has begun, and has to be closed by EndWriteBlock before
    // that field ends.
    if (!CanEncode())
        return;
    if (mCore->binary)
        VykBinaryRecordWriter(*mCore).BeginBlock();
    else
        VykAsciiRecordWriter(*mCore).BeginBlock();
}

void VykFieldIO::EndWriteBlock()
{
    if (!CanEncode())
        return;
    if (mCore->binary)
        VykBinaryRecordWriter(*mCore).EndBlock();
    else
        VykAsciiRecordWriter(*mCore).EndBlock();
}

// The block is nested in the field, so it has to be closed first. This is the counterpart of
// BeginWriteObjectField.
void VykFieldIO::EndWriteBlockAndField()
{
    EndWriteBlock();
    EndWriteField();
}

// Leaves both the field and its block open, so that the caller can add child fields before calling
// EndWriteBlockAndField. The value comes before the block, as part of the object's own field.
void VykFieldIO::BeginWriteObjectField(const char* name, const char* value, const char* typeName)
{
    BeginWriteField(name);
    WriteString(value);
    BeginWriteBlock();
    // Written after the block has begun, which makes Type a child of the object rather than a
    // sibling. A null typeName leaves it out.
    if (typeName)
        WriteStringField("Type", typeName);
}

// Writes a whole field from collected values, giving the binary encoder a chance to do it in one
// step.
void VykFieldIO::WriteField(const char* name, const VykFieldWriteValues& values)
{
    if (!CanEncode())
        return;
    // A false return sends the same values through the general path below, unless an error was
    // set, in which case those calls do nothing.
    if (mCore->binary && VykBinaryRecordWriter(*mCore).WriteLeafField(name, values))
        return;
    BeginWriteField(name);
    WriteValues(values);
    EndWriteField();
}

// Takes records that were prepared in advance and passes them to the binary encoder; there is no
// ASCII form.
void VykFieldIO::WriteRecordRun(VykBinaryRecordRun& run)
{
    // The status is set only if it is still clear, so an earlier error keeps its own code and
    // message.
    if (CanEncode() && !mCore->binary)
        mCore->status->SetCodeMessage(VykStatus::InvalidParameter, "Write field error : Record runs need a binary file");
    // The run is reset to its own width even when it cannot be written, so the caller can go on
    // filling it without a special case for failure.
    if (!CanEncode() || !mCore->binary) {
        run.Reset(run.GetWidth());
        return;
    }
    VykBinaryRecordWriter(*mCore).WriteRecordRun(run);
}

int VykFieldIO::GetRecordWordWidth() const
{
    return mCore->GetRecordWordWidth();
}

// Replays the values in the order they were added, through the same scalar methods a direct caller
// would use. A time therefore still follows the version rule of WriteTime, and an integer keeps
// its own code and sign.
void VykFieldIO::WriteValues(const VykFieldWriteValues& values)
{
    for (int32_t i = 0; i < values.GetCount(); ++i) {
        const VykFieldWriteValues::Value& value = values.Get(i);
        switch (value.kind) {
        case VykFieldWriteValues::Kind::Char: WriteChar(value.character); break;
        case VykFieldWriteValues::Kind::Integer: WriteIntegerValue(value.integer, value.code, value.isSigned); break;
        case VykFieldWriteValues::Kind::Float: WriteFloat(value.single); break;
        case VykFieldWriteValues::Kind::Double: WriteDouble(value.number); break;
        case VykFieldWriteValues::Kind::String: WriteString(value.text); break;
        case VykFieldWriteValues::Kind::Time: WriteTime(VykTime(value.time)); break;
        }
    }
}

void VykFieldIO::WriteNullRecord()
{
    // ASCII files close their levels with "}" alone.
    if (CanEncode() && mCore->binary)
        VykBinaryRecordWriter(*mCore).WriteNullRecord();
}

void VykFieldIO::WriteComment(const char* text)
{
    // CanEncode is not used here because it would drop the call silently; a comment for a file
    // that is not open sets an error instead.
    if (!mCore->file || !mCore->status || mCore->status->GetCode() != 0)
        return;
    if (!mCore->file->IsOpen()) {
        mCore->status->SetCodeMessage(VykStatus::UnknownError, "File not opened");
        return;
    }
    // Binary files carry no comments.
    if (mCore->binary)
        return;
    VykChainedFile* file = mCore->file;
    bool written = true;
    auto indent = [&]() {
        // The write stands before "&& written" so that it still runs after an earlier one has
        // failed; the flag only remembers that something went wrong. One tab is written for each
        // open block.
        for (int32_t i = 0; i < mCore->blockDepth; ++i)
            written = file->Write("\t", 1) == 1 && written;
    };
    indent();
    // Each line of the text is a comment line of its own: text after a line
    // end would otherwise be read as fields and braces.
    for (const char* line = text; line && *line;) {
        const char* end = std::strchr(line, '\n');
        const size_t length = end ? static_cast<size_t>(end - line) : std::strlen(line);
        written = file->Write(";", 1) == 1 && written;
        written = file->Write(line, length) == length && written;
        if (!end)
            break;
        written = file->Write("\n", 1) == 1 && written;
        indent();
        line = end + 1;
        // When the text ends in a line end, the loop stops here, so the last, empty line gets its
        // semicolon now: "a\n" gives ";a" and then ";".
        if (!*line)
            written = file->Write(";", 1) == 1 && written;
    }
    written = file->Write("\n", 1) == 1 && written;
    if (!written || file->GetError() != 0)
        mCore->status->SetCode(VykStatus::UnknownError);
}

// ---- Scalar values ----

void VykFieldIO::WriteChar(char value)
{
    // Adds one character value to the field that is currently open.
    if (!CanEncode())
        return;
    if (mCore->binary)
        VykBinaryRecordWriter(*mCore).WriteChar(value);
    else
        VykAsciiRecordWriter(*mCore).WriteChar(value);
}

// The string forms below all end here, so a change to how strings are encoded needs to be made in
// the record writers only once per layout.
void VykFieldIO::WriteString(const char* text)
{
    if (!CanEncode())
        return;
    if (mCore->binary)
        VykBinaryRecordWriter(*mCore).WriteString(text);
    else
        VykAsciiRecordWriter(*mCore).WriteString(text);
}

void VykFieldIO::WriteCString(const char* text)
{
    WriteString(text);
}

void VykFieldIO::WriteText(const char* text)
{
    WriteString(text);
}

void VykFieldIO::WriteStringObject(const VykString& text)
{
    WriteString(text.Buffer());
}

// Stored as a 32-bit integer, 1 or 0, so it takes the same form as WriteInt. WriteBoolArray passes
// its elements on as bool instead.
void VykFieldIO::WriteBool(bool value)
{
    WriteInt(value ? 1 : 0);
}

// One integer value of the given code: binary files store its low bytes,
// ASCII files print it, with its sign when isSigned.
void VykFieldIO::WriteIntegerValue(uint64_t value, char code, bool isSigned)
{
    if (!CanEncode())
        return;
    // The binary call gets no sign, since the low bytes are the same either way; the sign matters
    // only for the printed text.
    if (mCore->binary)
        VykBinaryRecordWriter(*mCore).WriteScalar(value, code);
    else
        VykAsciiRecordWriter(*mCore).WriteScalar(value, code, isSigned);
}

// Widening to int64_t first extends the sign: -1 becomes sixty-four one bits, whose low four bytes
// are still -1 as an int32_t and which can be printed as -1.
void VykFieldIO::WriteInt(int32_t value) { WriteIntegerValue(static_cast<uint64_t>(int64_t{value}), VykValueCode::kInt32, true); }
// Shares the code of WriteInt, but the upper bits are zero and the value counts as unsigned, so
// 4294967295 is not printed as -1.
void VykFieldIO::WriteUInt32(uint32_t value) { WriteIntegerValue(value, VykValueCode::kInt32, false); }
void VykFieldIO::WriteInt64(int64_t value) { WriteIntegerValue(static_cast<uint64_t>(value), VykValueCode::kInt64, true); }
void VykFieldIO::WriteUInt64(uint64_t value) { WriteIntegerValue(value, VykValueCode::kInt64, false); }
// The same widening at one byte: -5 is extended to 64 bits, and its low byte is 0xFB.
void VykFieldIO::WriteInt8(int8_t value) { WriteIntegerValue(static_cast<uint64_t>(int64_t{value}), VykValueCode::kInt8, true); }
void VykFieldIO::WriteUInt8(uint8_t value) { WriteIntegerValue(value, VykValueCode::kInt8, false); }
void VykFieldIO::WriteInt16(int16_t value) { WriteIntegerValue(static_cast<uint64_t>(int64_t{value}), VykValueCode::kInt16, true); }
void VykFieldIO::WriteUInt16(uint16_t value) { WriteIntegerValue(value, VykValueCode::kInt16, false); }

void VykFieldIO::WriteFloat(float value)
{
    // WriteFloats calls this for its elements, so the status is tested again for each of them and
    // a failure stops the rest.
    if (!CanEncode())
        return;
    if (mCore->binary)
        VykBinaryRecordWriter(*mCore).WriteFloat(value);
    else
        VykAsciiRecordWriter(*mCore).WriteFloat(value);
}

void VykFieldIO::WriteDouble(double value)
{
    if (!CanEncode())
        return;
    if (mCore->binary)
        VykBinaryRecordWriter(*mCore).WriteDouble(value);
    else
        VykAsciiRecordWriter(*mCore).WriteDouble(value);
}

void VykFieldIO::WriteTime(VykTime value)
{
    // Sections up to version 2000 store seconds; later ones ticks, at the
    // older rate where the file asks for it.
    if (GetCurrentSectionVersion() <= 2000) {
        // Version 2000 itself still takes this path and 2001 does not. Without an open section the
        // version is 0, which leads here as well.
        WriteDouble(value.GetSecondDouble());
        return;
    }
    // The conversion changes only the number that is stored; the record is a 64-bit integer at
    // either tick rate.
    const int64_t ticks = UsesOldFileTickRate() ? VykTimeToOldFileTicks(value.Get()) : value.Get();
    WriteInt64(ticks);
}

// Stores two time values one after the other, start first, both in the form the section version
// calls for.
void VykFieldIO::WriteTimeSpan(const VykTimeSpan& span)
{
    WriteTime(span.GetStart());
    WriteTime(span.GetStop());
}

void VykFieldIO::WriteFloats(const float* values, int32_t n)
{
    // A null pointer is an error only when values are expected; with n of 0 or less nothing is
    // read or written. The status is set only if it is clear, so the first error is kept.
    if (n > 0 && !values) {
        if (CanEncode())
            mCore->status->SetCodeMessage(VykStatus::InvalidParameter, "Write field error : NULL value");
        return;
    }
    for (int32_t i = 0; i < n; ++i)
        WriteFloat(values[i]);
}

void VykFieldIO::WriteFloat3(const float* values)
{
    WriteFloats(values, 3);
}

void VykFieldIO::WriteFloat4(const float* values)
{
    WriteFloats(values, 4);
}

void VykFieldIO::WriteDoubles(const double* values, int32_t n)
{
    if (n > 0 && !values) {
        if (CanEncode())
            mCore->status->SetCodeMessage(VykStatus::InvalidParameter, "Write field error : NULL value");
        return;
    }
    if (n <= 0 || !CanEncode())
        return;
    // Binary files get the whole run in one call, while ASCII files go value by value through
    // WriteDouble.
    if (mCore->binary) {
        VykBinaryRecordWriter(*mCore).WriteDoubles(values, n);
        return;
    }
    for (int32_t i = 0; i < n; ++i)
        WriteDouble(values[i]);
}

// The stride counts doubles, not bytes. With 2 tuples of 3 components and a stride of 4, values 0
// to 2 and 4 to 6 are written and value 3 is skipped.
void VykFieldIO::WriteDoubleTuples(const double* values, int32_t tuples, int32_t components, int32_t stride)
{
    if (tuples > 0 && !values) {
        if (CanEncode())
            mCore->status->SetCodeMessage(VykStatus::InvalidParameter, "Write field error : NULL value");
        return;
    }
    // A stride smaller than the tuple would make tuples overlap; such a call writes nothing and
    // leaves the status as it is.
    if (tuples <= 0 || components <= 0 || stride < components || !CanEncode())
        return;
    if (mCore->binary) {
        VykBinaryRecordWriter(*mCore).WriteDoubleTuples(values, tuples, components, stride);
        return;
    }
    // Both factors are widened before multiplying: tuple 100000 at a stride of 30000 is offset
    // 3000000000, which does not fit in an int32_t.
    for (int32_t t = 0; t < tuples; ++t)
        WriteDoubles(values + static_cast<size_t>(t) * static_cast<size_t>(stride), components);
}

// Follows the pattern of WriteDoubles: null with a positive count is an error, and binary files
// take the run in one call.
void VykFieldIO::WriteInts(const int32_t* values, int32_t n)
{
    if (n > 0 && !values) {
        if (CanEncode())
            mCore->status->SetCodeMessage(VykStatus::InvalidParameter, "Write field error : NULL value");
        return;
    }
    if (n <= 0 || !CanEncode())
        return;
    if (mCore->binary) {
        VykBinaryRecordWriter(*mCore).WriteInt32s(values, n);
        return;
    }
    for (int32_t i = 0; i < n; ++i)
        WriteInt(values[i]);
}

void VykFieldIO::WriteDouble3(const double* values)
{
    WriteDoubles(values, 3);
}

void VykFieldIO::WriteDouble4(const double* values)
{
    WriteDoubles(values, 4);
}

// Callers can ask for this limit and split their data, since WriteRaw refuses a longer piece
// instead of dividing it.
int32_t VykFieldIO::GetMaxRawSize() const
{
    if (mCore->binary)
        return vyk_field_io_write_detail::kMaxBinaryRaw;
    return mCore->version7Mode ? vyk_field_io_write_detail::kMaxAsciiRawVersion7
                               : vyk_field_io_write_detail::kMaxAsciiRaw;
}

void VykFieldIO::WriteRaw(const void* data, int32_t length)
{
    if (!CanEncode())
        return;
    // The limit itself is allowed: in an ASCII file without version7Mode, 762 bytes pass and 763
    // set an error, which also stops everything written afterwards.
    if (length > GetMaxRawSize()) {
        mCore->status->SetCodeMessage(VykStatus::UnknownError, "Raw data size too large for current file mode");
        return;
    }
    if (!mCore->binary) {
        VykAsciiRecordWriter(*mCore).WriteRawBase64(data, length);
        return;
    }
    // The same encoder serves both steps, and the bytes follow only if it has accepted the length.
    VykBinaryRecordWriter encoder(*mCore);
    if (encoder.BeginRawValue(length))
        encoder.WriteRawBytes(data, length);
}

// ---- Named one-call forms: begin the field, the value, end the field ----

void VykFieldIO::WriteCharField(const char* name, char value)
{
    // The named forms need no checks of their own, because the three calls test the status
    // separately. If the value fails, EndWriteField does nothing.
    BeginWriteField(name);
    WriteChar(value);
    EndWriteField();
}

// WritePassword and the Type entry of an object field are written through this. It returns
// nothing, so a caller that has to know the outcome reads the status afterwards.
void VykFieldIO::WriteStringField(const char* name, const char* text)
{
    BeginWriteField(name);
    WriteString(text);
    EndWriteField();
}

void VykFieldIO::WriteCStringField(const char* name, const char* text)
{
    WriteStringField(name, text);
}

void VykFieldIO::WriteTextField(const char* name, const char* text)
{
    WriteStringField(name, text);
}

void VykFieldIO::WriteStringObjectField(const char* name, const VykString& text)
{
    WriteStringField(name, text.Buffer());
}

// The field holds a 32-bit integer, as WriteBool stores it.
void VykFieldIO::WriteBoolField(const char* name, bool value)
{
    BeginWriteField(name);
    WriteBool(value);
    EndWriteField();
}

void VykFieldIO::WriteIntField(const char* name, int32_t value)
{
    BeginWriteField(name);
    WriteInt(value);
    EndWriteField();
}

void VykFieldIO::WriteUInt32Field(const char* name, uint32_t value)
{
    BeginWriteField(name);
    WriteUInt32(value);
    EndWriteField();
}

void VykFieldIO::WriteInt64Field(const char* name, int64_t value)
{
    BeginWriteField(name);
    WriteInt64(value);
    EndWriteField();
}

void VykFieldIO::WriteUInt64Field(const char* name, uint64_t value)
{
    BeginWriteField(name);
    WriteUInt64(value);
    EndWriteField();
}

void VykFieldIO::WriteInt8Field(const char* name, int8_t value)
{
    BeginWriteField(name);
    WriteInt8(value);
    EndWriteField();
}

void VykFieldIO::WriteUInt8Field(const char* name, uint8_t value)
{
    BeginWriteField(name);
    WriteUInt8(value);
    EndWriteField();
}

void VykFieldIO::WriteInt16Field(const char* name, int16_t value)
{
    BeginWriteField(name);
    WriteInt16(value);
    EndWriteField();
}

void VykFieldIO::WriteUInt16Field(const char* name, uint16_t value)
{
    BeginWriteField(name);
    WriteUInt16(value);
    EndWriteField();
}

void VykFieldIO::WriteFloatField(const char* name, float value)
{
    BeginWriteField(name);
    WriteFloat(value);
    EndWriteField();
}

void VykFieldIO::WriteDoubleField(const char* name, double value)
{
    BeginWriteField(name);
    WriteDouble(value);
    EndWriteField();
}

// Whether the field holds seconds or ticks depends on the version of the open section, not on the
// caller.
void VykFieldIO::WriteTimeField(const char* name, VykTime value)
{
    BeginWriteField(name);
    WriteTime(value);
    EndWriteField();
}

// One field with two values, start and stop, rather than two fields.
void VykFieldIO::WriteTimeSpanField(const char* name, const VykTimeSpan& span)
{
    BeginWriteField(name);
    WriteTimeSpan(span);
    EndWriteField();
}

// A count of 0 or less still writes the field, with no values in it. A null pointer with a
// positive count sets an error after the field has begun.
void VykFieldIO::WriteFloatsField(const char* name, const float* values, int32_t n)
{
    BeginWriteField(name);
    WriteFloats(values, n);
    EndWriteField();
}

void VykFieldIO::WriteFloat3Field(const char* name, const float* values)
{
    WriteFloatsField(name, values, 3);
}

void VykFieldIO::WriteFloat4Field(const char* name, const float* values)
{
    WriteFloatsField(name, values, 4);
}

void VykFieldIO::WriteDoublesField(const char* name, const double* values, int32_t n)
{
    BeginWriteField(name);
    WriteDoubles(values, n);
    EndWriteField();
}

void VykFieldIO::WriteDouble3Field(const char* name, const double* values)
{
    // The array must hold at least three values, since the count is fixed here and cannot be
    // checked against the data.
    WriteDoublesField(name, values, 3);
}

void VykFieldIO::WriteDouble4Field(const char* name, const double* values)
{
    WriteDoublesField(name, values, 4);
}

// The size is tested after the field has begun, so callers with long data should compare it with
// GetMaxRawSize beforehand.
void VykFieldIO::WriteRawField(const char* name, const void* data, int32_t length)
{
    BeginWriteField(name);
    WriteRaw(data, length);
    EndWriteField();
}

// ---- Typed arrays ----

int32_t VykFieldIO::WriteCharArray(int32_t tupleCount, const int8_t* data, int32_t components, int32_t strideBytes)
{
    // The array methods return what the record writer returns, or 0 when the status or the file
    // does not allow writing. The stride is handed on unchanged.
    return CanEncode() ? vyk_field_io_write_detail::WriteArrayRecord(*mCore, tupleCount, data, components, strideBytes)
                       : 0;
}

int32_t VykFieldIO::WriteUInt8Array(int32_t tupleCount, const uint8_t* data, int32_t components, int32_t strideBytes)
{
    return CanEncode() ? vyk_field_io_write_detail::WriteArrayRecord(*mCore, tupleCount, data, components, strideBytes)
                       : 0;
}

int32_t VykFieldIO::WriteBoolArray(int32_t tupleCount, const bool* data, int32_t components, int32_t strideBytes)
{
    // The elements stay bool all the way to the record writer, which therefore needs a WriteArray
    // form for that type.
    return CanEncode() ? vyk_field_io_write_detail::WriteArrayRecord(*mCore, tupleCount, data, components, strideBytes)
                       : 0;
}

int32_t VykFieldIO::WriteInt16Array(int32_t tupleCount, const int16_t* data, int32_t components, int32_t strideBytes)
{
    return CanEncode() ? vyk_field_io_write_detail::WriteArrayRecord(*mCore, tupleCount, data, components, strideBytes)
                       : 0;
}

int32_t VykFieldIO::WriteUInt16Array(int32_t tupleCount, const uint16_t* data, int32_t components,
                                     int32_t strideBytes)
{
    return CanEncode() ? vyk_field_io_write_detail::WriteArrayRecord(*mCore, tupleCount, data, components, strideBytes)
                       : 0;
}

int32_t VykFieldIO::WriteIntArray(int32_t tupleCount, const int32_t* data, int32_t components, int32_t strideBytes)
{
    return CanEncode() ? vyk_field_io_write_detail::WriteArrayRecord(*mCore, tupleCount, data, components, strideBytes)
                       : 0;
}

int32_t VykFieldIO::WriteUInt32Array(int32_t tupleCount, const uint32_t* data, int32_t components,
                                     int32_t strideBytes)
{
    // Signed and unsigned arrays reach the writer as different element types, whereas the scalar
    // methods share one code and pass the sign separately.
    return CanEncode() ? vyk_field_io_write_detail::WriteArrayRecord(*mCore, tupleCount, data, components, strideBytes)
                       : 0;
}

int32_t VykFieldIO::WriteInt64Array(int32_t tupleCount, const int64_t* data, int32_t components, int32_t strideBytes)
{
    return CanEncode() ? vyk_field_io_write_detail::WriteArrayRecord(*mCore, tupleCount, data, components, strideBytes)
                       : 0;
}

int32_t VykFieldIO::WriteUInt64Array(int32_t tupleCount, const uint64_t* data, int32_t components,
                                     int32_t strideBytes)
{
    return CanEncode() ? vyk_field_io_write_detail::WriteArrayRecord(*mCore, tupleCount, data, components, strideBytes)
                       : 0;
}

int32_t VykFieldIO::WriteFloatArray(int32_t tupleCount, const float* data, int32_t components, int32_t strideBytes)
{
    return CanEncode() ? vyk_field_io_write_detail::WriteArrayRecord(*mCore, tupleCount, data, components, strideBytes)
                       : 0;
}

int32_t VykFieldIO::WriteDoubleArray(int32_t tupleCount, const double* data, int32_t components,
                                     int32_t strideBytes)
{
    // Unlike WriteDoubles, this passes the ASCII case on as a whole array too, so the layout of
    // the values is left to the record writer.
    return CanEncode() ? vyk_field_io_write_detail::WriteArrayRecord(*mCore, tupleCount, data, components, strideBytes)
                       : 0;
}
