#include "vyksdk/iocore/field/VykAsciiRecord.h"

#include "vyksdk/iocore/field/VykBinaryRecord.h"
#include "vyksdk/iocore/field/VykChainedFile.h"
#include "vyksdk/iocore/field/VykFieldIOCore.h"
#include "vyksdk/iocore/field/VykFieldList.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykAscii.h"
#include "vyksdk/foundation/VykBase64.h"
#include "vyksdk/foundation/VykNumberText.h"
#include "vyksdk/foundation/VykStatus.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace vyk_ascii_record_detail {

constexpr const char* kFieldNotOpened = "Write field error : Field not opened";
constexpr const char* kNullValue = "Write field error : NULL value";

// The entity table, in the order entities are written and read back.
struct Entity {
    char character;
    const char* text;
    size_t length;
};
constexpr Entity kEntities[] = {{'"', "&quot;", 6}, {'\n', "&lf;", 4}, {'\r', "&cr;", 4}};

const Entity* FindEntity(char c)
{
    for (const Entity& entity : kEntities) {
        if (entity.character == c)
            return &entity;
    }
    return nullptr;
}

// Characters that force a name into quotes: the reader's delimiters, the
// braces and quotes of the level reader, and bytes from 0x80.
bool IsNameSpecial(char c)
{
    return c == '@' || c == ':' || c == ';' || c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r' ||
           c == '{' || c == '}' || c == '"' || static_cast<unsigned char>(c) >= 0x80;
}

// Characters that the reader would take as a delimiter or a brace, so a
// character value holding one is written in quotes.
bool NeedsQuotedChar(char c)
{
    return c == '@' || c == ':' || c == ',' || c == ' ' || c == '\t' || c == '{' || c == '}' || c == ';' ||
           c == '\0' || static_cast<unsigned char>(c) >= 0x80;
}

// Formats a number in the C locale's text; returns the length.
template <typename T>
size_t FormatNumber(char* out, size_t size, T value)
{
    return static_cast<size_t>(std::to_chars(out, out + size, value).ptr - out);
}

// "%.Ng" of a floating-point value.
template <typename T>
size_t FormatGeneral(char* out, size_t size, T value, int precision)
{
    return static_cast<size_t>(std::to_chars(out, out + size, value, std::chars_format::general, precision).ptr -
                               out);
}

// "%f" of a float with trailing zeros and then a trailing point removed.
size_t FormatFloatTrimmed(char* out, size_t size, float value)
{
    size_t length = static_cast<size_t>(
        std::to_chars(out, out + size, static_cast<double>(value), std::chars_format::fixed, 6).ptr - out);
    if (!std::memchr(out, '.', length))
        return length;
    while (length > 0 && out[length - 1] == '0')
        --length;
    if (length > 0 && out[length - 1] == '.')
        --length;
    return length;
}

// Element text of an array: "%d"/"%u" family for integers, "%.7g" for
// floats, "%.15g" for doubles, 0 or 1 for booleans.
template <typename T>
size_t FormatElement(char* out, size_t size, T value)
{
    if constexpr (std::is_same_v<T, bool>)
        return FormatNumber(out, size, value ? 1 : 0);
    else if constexpr (std::is_same_v<T, float>)
        return FormatGeneral(out, size, value, 7);
    else if constexpr (std::is_same_v<T, double>)
        return FormatGeneral(out, size, value, 15);
    else
        return FormatNumber(out, size, static_cast<std::conditional_t<std::is_signed_v<T>, int64_t, uint64_t>>(value));
}

// A decimal text as strtoull reads it in the C locale: white space, a sign,
// digits; saturates at the largest value; a minus sign negates.
uint64_t ScanUnsigned(const char* text)
{
    while (VykIsCSpace(*text))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    uint64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        const uint64_t digit = static_cast<uint64_t>(*text - '0');
        if (value > (UINT64_MAX - digit) / 10)
            return UINT64_MAX;
        value = value * 10 + digit;
    }
    return negative ? 0 - value : value;
}

int64_t ScanSigned(const char* text)
{
    int64_t value = 0;
    VykScanInt64(text, value);
    return value;
}

// Magnitudes below the normal range read as 0 (NaN passes); floats beyond
// their range become infinities.
double FlushDouble(double value)
{
    if (value == 0.0 || std::isnan(value))
        return value;
    int exponent = 0;
    std::frexp(value, &exponent);
    return exponent < -1021 ? 0.0 : value;
}

float FlushFloat(double value)
{
    constexpr double kFloatMax = 3.4028234663852886e38;
    if (std::isnan(value))
        return static_cast<float>(value);
    if (value > kFloatMax)
        return HUGE_VALF;
    if (value < -kFloatMax)
        return -HUGE_VALF;
    const float narrow = static_cast<float>(value);
    if (narrow == 0.0f)
        return narrow;
    int exponent = 0;
    std::frexp(narrow, &exponent);
    return exponent < -125 ? 0.0f : narrow;
}

// A block offset written by the level reader: decimal digits only, above 0.
bool ParseOffset(const char* text, int64_t* offset)
{
    if (!*text)
        return false;
    int64_t value = 0;
    for (; *text; ++text) {
        if (*text < '0' || *text > '9' || value > (INT64_MAX - 9) / 10)
            return false;
        value = value * 10 + (*text - '0');
    }
    *offset = value;
    return value > 0;
}

bool IsLineSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Bytes the level reader takes from the file at a time: at first a little,
// since a level may be short and is read from the file each time it is
// entered, then twice as much per read up to the largest piece.
constexpr size_t kFirstRead = 1024;
constexpr size_t kReadChunk = 65536;
// The text of a level is addressed by int32 positions.
constexpr int64_t kMaxLevelText = INT32_MAX - 1;
// Array text is gathered and written in pieces of this size.
constexpr size_t kWriteChunk = 65536;

} // namespace vyk_ascii_record_detail

// ---- Tokens ----

bool VykAsciiTakeToken(char* text, int32_t length, int32_t* position, VykAsciiToken* token)
{
    while (*position < length) {
        while (*position < length && VykIsCSpace(text[*position]))
            ++*position;
        if (*position >= length)
            return false;
        int32_t start = 0;
        int32_t end = 0;
        const int32_t stop = VykAsciiNextToken(text + *position, length - *position, &start, &end,
                                               &token->delimiter, &token->emptyQuoted);
        if (stop == 0) {
            ++*position;
            continue;
        }
        token->text = text + *position + start;
        token->length = end - start;
        token->text[token->length] = '\0';
        token->quoted = start > 0;
        *position += stop + 1;
        return true;
    }
    return false;
}

int32_t VykAsciiNextToken(const char* text, int32_t length, int32_t* start, int32_t* end, char* delimiter,
                          bool* emptyQuoted)
{
    *start = 0;
    *emptyQuoted = false;
    *delimiter = ' ';
    int32_t tokenEnd = -1;
    bool seen = false;
    int32_t i = 0;
    while (i < length) {
        const char c = text[i];
        // Bytes from 0x80 are token characters: names of older files hold
        // UTF-8 text without quotes.
        if (c == 0)
            break;
        if (c == '@' || c == ':' || c == ',') {
            *delimiter = c;
            break;
        }
        if (c == '"') {
            *start = i + 1;
            int32_t j = i + 1;
            while (j < length && text[j] != '"')
                ++j;
            tokenEnd = j;
            *emptyQuoted = tokenEnd == *start;
            seen = true;
            i = j < length ? j + 1 : j;
            continue;
        }
        if (c == '\n' || c == '\r')
            break;
        if (VykIsCSpace(c)) {
            if (!seen)
                break;
            // Words followed by a colon on the same line form one name.
            for (int32_t k = i + 1; k < length; ++k) {
                const char n = text[k];
                if (n == '\n' || n == '\r' || n == '"' || n == ',' || n == '@' || n == 0)
                    break;
                if (n == ':') {
                    i = k;
                    *delimiter = ':';
                    break;
                }
            }
            break;
        }
        seen = true;
        ++i;
    }
    *end = tokenEnd >= 0 ? tokenEnd : i;
    return i;
}

size_t VykAsciiDecodeEntities(char* text, size_t length)
{
    if (!std::memchr(text, '&', length))
        return length;
    for (const vyk_ascii_record_detail::Entity& entity : vyk_ascii_record_detail::kEntities) {
        size_t out = 0;
        for (size_t in = 0; in < length;) {
            if (text[in] == '&' && length - in >= entity.length &&
                std::memcmp(text + in, entity.text, entity.length) == 0) {
                text[out++] = entity.character;
                in += entity.length;
            } else {
                text[out++] = text[in++];
            }
        }
        length = out;
    }
    text[length] = '\0';
    return length;
}

// ---- Encoder ----

VykString VykAsciiRecordWriter::QuoteFieldName(const char* name)
{
    using namespace vyk_ascii_record_detail;
    if (!name || !name[0])
        return VykString("");
    // A quote the caller put at either end asks for a quoted name; what lies
    // between is the name itself.
    const char* inner = name;
    size_t length = std::strlen(name);
    bool quote = false;
    if (inner[0] == '"') {
        ++inner;
        --length;
        quote = true;
    }
    if (length > 0 && inner[length - 1] == '"') {
        --length;
        quote = true;
    }
    bool entities = false;
    for (size_t i = 0; i < length; ++i) {
        quote = quote || IsNameSpecial(inner[i]);
        entities = entities || FindEntity(inner[i]);
    }
    if (!quote)
        return VykString(name);
    // Quotes and line ends inside a quoted name are written as the entities
    // of strings, which the reader replaces in quoted names.
    VykString quoted("\"");
    if (!entities) {
        quoted += VykString(inner, length);
    } else {
        for (size_t i = 0; i < length; ++i) {
            if (const Entity* entity = FindEntity(inner[i]))
                quoted += entity->text;
            else
                quoted += inner[i];
        }
    }
    quoted += '"';
    return quoted;
}

bool VykAsciiRecordWriter::CanWrite() const
{
    return mCore.status && mCore.status->GetCode() == 0 && mCore.file && mCore.file->IsOpen();
}

bool VykAsciiRecordWriter::RequireOpenField()
{
    if (mCore.openFieldValues != 0)
        return true;
    mCore.status->SetCodeMessage(VykStatus::InvalidParameter, "%s", vyk_ascii_record_detail::kFieldNotOpened);
    return false;
}

void VykAsciiRecordWriter::Put(const char* text, size_t length)
{
    if (length == 0)
        return;
    if (mCore.file->Write(text, length) != length && mCore.status->GetCode() == 0)
        mCore.status->SetCode(VykStatus::UnknownError);
}

void VykAsciiRecordWriter::CheckFileError()
{
    if (mCore.status->GetCode() == 0 && mCore.file->GetError() != 0)
        mCore.status->SetCode(VykStatus::UnknownError);
}

void VykAsciiRecordWriter::WriteIndent(int32_t extra)
{
    if (!CanWrite())
        return;
    static constexpr char kTabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    for (int32_t count = mCore.blockDepth + extra; count > 0; count -= 16)
        Put(kTabs, static_cast<size_t>(count < 16 ? count : 16));
}

void VykAsciiRecordWriter::PutValue(const char* text, size_t length)
{
    Put(text, length);
    ++mCore.openFieldValues;
    mCore.asciiLineColumn += static_cast<int32_t>(length);
    if (mCore.asciiLineColumn > mCore.lineWidth) {
        // Continuation lines start with the indent; the next value brings its separator.
        Put("\n", 1);
        const int32_t indent = mCore.asciiLineValues;
        for (int32_t i = 0; i < indent; ++i)
            Put(" ", 1);
        mCore.asciiLineColumn = indent;
    }
    CheckFileError();
}

void VykAsciiRecordWriter::BeginField(const char* name)
{
    if (!CanWrite())
        return;
    if (mCore.openFieldValues != 0) {
        mCore.status->SetCodeMessage(VykStatus::UnknownError, "Begin Field error: last field not closed");
        return;
    }
    mCore.openFieldValues = 1;
    WriteIndent(0);
    const VykString quoted = QuoteFieldName(name);
    Put(quoted.Buffer(), quoted.GetLen());
    Put(": ", 2);
    const int32_t depth = mCore.blockDepth;
    mCore.asciiLineValues = depth * depth + 4;
    mCore.asciiLineColumn = mCore.asciiLineValues;
    CheckFileError();
}

void VykAsciiRecordWriter::EndField()
{
    if (!CanWrite())
        return;
    Put("\n", 1);
    mCore.openFieldValues = 0;
    CheckFileError();
}

void VykAsciiRecordWriter::BeginBlock()
{
    if (!CanWrite())
        return;
    // The same nesting limit as binary files keeps the indentation arithmetic small.
    if (static_cast<uint32_t>(mCore.blockDepth) + 1 >= VykFieldIOCore::kRecordLevels) {
        mCore.status->SetCodeMessage(VykStatus::InvalidParameter, "Write field error : Too many nested blocks");
        return;
    }
    RequireOpenField();
    Put(" {\n", 3);
    mCore.openFieldValues = 0;
    ++mCore.blockDepth;
    CheckFileError();
}

void VykAsciiRecordWriter::EndBlock()
{
    if (!CanWrite())
        return;
    if (mCore.blockDepth <= 0) {
        mCore.status->SetCodeMessage(VykStatus::InvalidParameter, "Write field error : No block open");
        return;
    }
    --mCore.blockDepth;
    WriteIndent(0);
    Put("}", 1);
    mCore.openFieldValues = 0;
    CheckFileError();
}

void VykAsciiRecordWriter::WriteChar(char value)
{
    if (!CanWrite() || !RequireOpenField())
        return;
    char text[12];
    size_t length = 0;
    if (mCore.openFieldValues > 1)
        text[length++] = ',';
    if (const vyk_ascii_record_detail::Entity* entity = vyk_ascii_record_detail::FindEntity(value)) {
        std::memcpy(text + length, entity->text, entity->length);
        length += entity->length;
    } else if (vyk_ascii_record_detail::NeedsQuotedChar(value)) {
        // Written bare, the reader would take it as a separator or a brace.
        text[length++] = '"';
        text[length++] = value;
        text[length++] = '"';
    } else {
        text[length++] = value;
    }
    PutValue(text, length);
}

void VykAsciiRecordWriter::WriteScalar(uint64_t value, char code, bool isSigned)
{
    if (!CanWrite())
        return;
    int width = 0;
    switch (code) {
    case VykValueCode::kInt8:
        width = 8;
        break;
    case VykValueCode::kInt16:
        width = 16;
        break;
    case VykValueCode::kInt32:
        width = 32;
        break;
    case VykValueCode::kInt64:
        width = 64;
        break;
    default:
        mCore.status->SetCodeMessage(VykStatus::InvalidParameter, "Write field error : Unknown value type");
        return;
    }
    if (!RequireOpenField())
        return;
    char text[32];
    size_t length = 0;
    if (mCore.openFieldValues > 1)
        text[length++] = ',';
    const uint64_t bits = width == 64 ? value : value & ((uint64_t{1} << width) - 1);
    if (isSigned) {
        // Sign-extend the low bits of the value.
        const int shift = 64 - width;
        const int64_t signedValue = static_cast<int64_t>(bits << shift) >> shift;
        length += vyk_ascii_record_detail::FormatNumber(text + length, sizeof(text) - length, signedValue);
    } else {
        length += vyk_ascii_record_detail::FormatNumber(text + length, sizeof(text) - length, bits);
    }
    PutValue(text, length);
}

void VykAsciiRecordWriter::WriteFloat(float value)
{
    if (!CanWrite() || !RequireOpenField())
        return;
    char text[80];
    size_t length = 0;
    if (mCore.openFieldValues > 1)
        text[length++] = ',';
    length += vyk_ascii_record_detail::FormatFloatTrimmed(text + length, sizeof(text) - length, value);
    PutValue(text, length);
}

void VykAsciiRecordWriter::WriteDouble(double value)
{
    if (!CanWrite() || !RequireOpenField())
        return;
    char text[40];
    size_t length = 0;
    if (mCore.openFieldValues > 1)
        text[length++] = ',';
    length += vyk_ascii_record_detail::FormatGeneral(text + length, sizeof(text) - length, value, 15);
    PutValue(text, length);
}

void VykAsciiRecordWriter::WriteString(const char* text)
{
    if (!CanWrite())
        return;
    if (!text) {
        mCore.status->SetCodeMessage(VykStatus::InvalidParameter, "%s", vyk_ascii_record_detail::kNullValue);
        return;
    }
    if (!RequireOpenField())
        return;
    const bool first = mCore.openFieldValues == 1;
    Put(first ? "\"" : ", \"", first ? 1 : 3);
    const size_t length = std::strlen(text);
    const char* rest = text;
    const char* stop = text + length;
    while (rest < stop) {
        const char* next = rest + std::strcspn(rest, mCore.entityChars);
        Put(rest, static_cast<size_t>(next - rest));
        if (next >= stop)
            break;
        const vyk_ascii_record_detail::Entity* entity = vyk_ascii_record_detail::FindEntity(*next);
        Put(entity->text, entity->length);
        rest = next + 1;
    }
    // The column counts the quotes and separator, and the text before entities.
    mCore.asciiLineColumn += static_cast<int32_t>(first ? 1 : 3) +
                             static_cast<int32_t>(length > INT32_MAX / 2 ? INT32_MAX / 2 : length);
    PutValue("\"", 1);
}

bool VykAsciiRecordWriter::BeginRawValue(int32_t length)
{
    if (!CanWrite() || !RequireOpenField())
        return false;
    if (length < 0) {
        mCore.status->SetCodeMessage(VykStatus::InvalidParameter, "Write field error : Negative length");
        return false;
    }
    ++mCore.openFieldValues;
    return true;
}

bool VykAsciiRecordWriter::WriteRawBase64(const void* data, int32_t length)
{
    if (!CanWrite() || !RequireOpenField())
        return false;
    if (!data) {
        mCore.status->SetCodeMessage(VykStatus::InvalidParameter, "%s", vyk_ascii_record_detail::kNullValue);
        return false;
    }
    if (length < 0) {
        mCore.status->SetCodeMessage(VykStatus::InvalidParameter, "Write field error : Negative length");
        return false;
    }
    VykString encoded;
    VykBase64Encode(data, length, encoded);
    const bool first = mCore.openFieldValues == 1;
    Put(first ? "\"" : ",\n \"", first ? 1 : 4);
    Put(encoded.Buffer(), encoded.GetLen());
    Put("\"", 1);
    ++mCore.openFieldValues;
    mCore.asciiLineColumn += (first ? 1 : 3) + static_cast<int32_t>(encoded.GetLen()) + 1;
    CheckFileError();
    return mCore.status->GetCode() == 0;
}

bool VykAsciiRecordWriter::CheckArray(int32_t tupleCount, const void* data, int32_t components, int32_t strideBytes,
                                      uint32_t elementSize)
{
    if (!CanWrite())
        return false;
    VykStatus* status = mCore.status;
    if (mCore.openFieldValues == 0) {
        status->SetCodeMessage(VykStatus::InvalidParameter, "%s", vyk_ascii_record_detail::kFieldNotOpened);
        return false;
    }
    if (tupleCount < 0) {
        status->SetCodeMessage(VykStatus::InvalidParameter, "Write Array Count : negative count");
        return false;
    }
    if (tupleCount > 0 && !data) {
        status->SetCodeMessage(VykStatus::InvalidParameter, "Write Field Error : NULL pointer received");
        return false;
    }
    if (!mCore.version7Mode) {
        status->SetCodeMessage(VykStatus::InvalidParameter,
                               "Write field error : Arrays are not supported in VYK files versions prior to 7.0");
        return false;
    }
    if (components < 1) {
        status->SetCodeMessage(VykStatus::InvalidParameter, "Write Array Error : Size must be at least one");
        return false;
    }
    // The reader takes at most this many elements, each within 32-bit byte sizes.
    const int64_t elementCount = static_cast<int64_t>(tupleCount) * components;
    if (elementCount > kVykMaxArrayElements || elementCount * elementSize > INT32_MAX) {
        status->SetCodeMessage(VykStatus::InvalidParameter,
                               "Write Array Error : Attempt to write too many entries in the array");
        return false;
    }
    if (strideBytes < 0) {
        status->SetCodeMessage(VykStatus::InvalidParameter, "Write Array Error : Negative stride");
        return false;
    }
    return true;
}

template <typename T>
int32_t VykAsciiRecordWriter::WriteAsciiArray(int32_t tupleCount, const T* data, int32_t components,
                                              int32_t strideBytes)
{
    using namespace vyk_ascii_record_detail;
    if (!CheckArray(tupleCount, data, components, strideBytes, sizeof(T)))
        return 0;
    const int64_t stride = strideBytes == 0 ? static_cast<int64_t>(components) * sizeof(T) : strideBytes;
    int64_t total = 0;
    char* chunk = static_cast<char*>(VykMalloc(kWriteChunk));
    size_t used = 0;
    auto flush = [&]() {
        Put(chunk, used);
        total += static_cast<int64_t>(used);
        used = 0;
    };
    auto append = [&](const char* text, size_t length) {
        if (used + length > kWriteChunk)
            flush();
        std::memcpy(chunk + used, text, length);
        used += length;
    };
    auto appendTabs = [&](int32_t count) {
        for (int32_t i = 0; i < count; ++i)
            append("\t", 1);
    };

    if (mCore.openFieldValues > 1)
        append(",", 1);
    char head[24];
    size_t headLength = 0;
    head[headLength++] = '*';
    headLength += FormatNumber(head + headLength, sizeof(head) - headLength,
                               static_cast<int64_t>(tupleCount) * components);
    std::memcpy(head + headLength, " {\n", 3);
    headLength += 3;
    append(head, headLength);
    int64_t run = static_cast<int64_t>(mCore.asciiLineColumn) + static_cast<int64_t>(headLength);
    appendTabs(mCore.blockDepth + 1);
    append("a: ", 3);
    run += 3;
    if (run > kVykAsciiArrayLineLength) {
        append("\n", 1);
        run = 0;
    }
    const uint8_t* tuple = reinterpret_cast<const uint8_t*>(data);
    char text[40];
    for (int32_t t = 0; t < tupleCount; ++t, tuple += stride) {
        for (int32_t c = 0; c < components; ++c) {
            T value;
            std::memcpy(&value, tuple + static_cast<size_t>(c) * sizeof(T), sizeof(T));
            size_t length = 0;
            if (c > 0)
                text[length++] = ',';
            length += FormatElement(text + length, sizeof(text) - length, value);
            append(text, length);
            run += static_cast<int64_t>(length);
        }
        if (t + 1 < tupleCount) {
            append(",", 1);
            ++run;
        }
        if (run > kVykAsciiArrayLineLength) {
            append("\n", 1);
            run = 0;
        }
    }
    if (run > 0)
        append("\n", 1);
    appendTabs(mCore.blockDepth);
    append("} ", 2);
    flush();
    VykFree(chunk);
    mCore.asciiLineColumn = 2;
    ++mCore.openFieldValues;
    CheckFileError();
    return static_cast<int32_t>(total > INT32_MAX ? INT32_MAX : total);
}

#define VYK_ASCII_RECORD_ARRAY(Type)                                                                               \
    int32_t VykAsciiRecordWriter::WriteArray(int32_t tupleCount, const Type* data, int32_t components,             \
                                             int32_t strideBytes)                                                  \
    {                                                                                                              \
        return WriteAsciiArray(tupleCount, data, components, strideBytes);                                         \
    }

VYK_ASCII_RECORD_ARRAY(int8_t)
VYK_ASCII_RECORD_ARRAY(uint8_t)
VYK_ASCII_RECORD_ARRAY(bool)
VYK_ASCII_RECORD_ARRAY(int16_t)
VYK_ASCII_RECORD_ARRAY(uint16_t)
VYK_ASCII_RECORD_ARRAY(int32_t)
VYK_ASCII_RECORD_ARRAY(uint32_t)
VYK_ASCII_RECORD_ARRAY(int64_t)
VYK_ASCII_RECORD_ARRAY(uint64_t)
VYK_ASCII_RECORD_ARRAY(float)
VYK_ASCII_RECORD_ARRAY(double)

#undef VYK_ASCII_RECORD_ARRAY

// ---- Reader ----

bool VykFieldList::AppendText(const char* text, int64_t length)
{
    if (length <= 0)
        return true;
    // One byte stays free for the terminator of the last token.
    if (mTextLength + length + 1 > vyk_ascii_record_detail::kMaxLevelText)
        return false;
    if (mTextLength + length + 1 > mBufferSize) {
        int64_t size = mBufferSize > 0 ? mBufferSize : kAsciiBufferSize;
        while (size < mTextLength + length + 1)
            size *= 2;
        mBuffer = static_cast<uint8_t*>(VykRealloc(mBuffer, static_cast<size_t>(size)));
        mBufferSize = size;
        mOwnsBuffer = true;
    }
    std::memcpy(mBuffer + mTextLength, text, static_cast<size_t>(length));
    mTextLength += length;
    return true;
}

bool VykFieldList::FillLineBuffer(bool firstBlockOnly)
{
    using namespace vyk_ascii_record_detail;
    mTextLength = 0;
    mReadPosition = 0;
    mMarks.Clear();
    if (mEndOfLevel)
        return true;
    // Small files need no more than their own size of chunk.
    size_t chunkSize = kReadChunk;
    const int64_t fileSize = mFile->GetSize();
    if (fileSize > mStartOffset && fileSize - mStartOffset < static_cast<int64_t>(kReadChunk))
        chunkSize = static_cast<size_t>(fileSize - mStartOffset);
    char* chunk = static_cast<char*>(VykMalloc(chunkSize));
    int64_t chunkOffset = mStartOffset;
    // A nested level starts right after its "{", in the middle of a line, as
    // its parent's reader saw it there: both then take the same bytes for
    // comments, quotes and braces, and the level ends at the "}" that its
    // parent matched with the "{".
    bool lineStart = !mAsciiNested;
    bool leadingSpace = false;
    bool comment = false;
    bool quoted = false;
    int64_t depth = 0;
    // How the text ends: its last meaningful line a comment, its last line
    // left without a line end, and the last byte of that text outside comments.
    bool lastLineComment = false;
    bool lineOpen = false;
    char lastByte = 0;
    bool ok = true;
    bool done = false;
    size_t readSize = kFirstRead;
    while (ok && !done) {
        const size_t got = mFile->Read(chunk, readSize < chunkSize ? readSize : chunkSize);
        if (got == 0)
            break;
        if (readSize < chunkSize)
            readSize *= 2;
        // Start of the run of level text not yet appended; -1 for none.
        int64_t run = -1;
        auto flush = [&](size_t upTo) {
            if (run >= 0 && ok)
                ok = AppendText(chunk + run, static_cast<int64_t>(upTo) - run);
            run = -1;
        };
        for (size_t i = 0; i < got && ok && !done; ++i) {
            const char c = chunk[i];
            if (comment) {
                if (c == '\n') {
                    comment = false;
                    lineStart = true;
                    lineOpen = false;
                }
                continue;
            }
            if (lineStart) {
                if (IsLineSpace(c)) {
                    leadingSpace = true;
                    continue;
                }
                lineStart = false;
                lineOpen = true;
                lastLineComment = c == ';';
                if (c == ';') {
                    comment = true;
                    leadingSpace = false;
                    continue;
                }
                if (depth == 0 && leadingSpace)
                    ok = AppendText(" ", 1);
                leadingSpace = false;
            }
            if (!IsLineSpace(c))
                lastByte = c;
            if (c == '\n') {
                lineOpen = false;
                // Strings hold line ends only as entities: a quote open here never closes.
                if (quoted) {
                    ok = false;
                    break;
                }
                lineStart = true;
                if (depth == 0 && run < 0)
                    run = static_cast<int64_t>(i);
                flush(i + 1);
                continue;
            }
            if (c == '"')
                quoted = !quoted;
            if (quoted || c == '"' || (c != '{' && c != '}')) {
                if (depth == 0 && run < 0)
                    run = static_cast<int64_t>(i);
                continue;
            }
            flush(i);
            if (c == '{') {
                if (depth == 0) {
                    const int64_t blockOffset = chunkOffset + static_cast<int64_t>(i) + 1;
                    char mark[32];
                    size_t length = 0;
                    mark[length++] = ' ';
                    length += FormatNumber(mark + length, sizeof(mark) - length, blockOffset);
                    mark[length++] = '@';
                    ok = AppendText(mark, static_cast<int64_t>(length));
                    mMarks.Add(blockOffset);
                    if (firstBlockOnly)
                        done = true;
                }
                ++depth;
            } else if (--depth < 0) {
                mEndOfLevel = true;
                done = true;
            }
        }
        if (!done)
            flush(got);
        chunkOffset += static_cast<int64_t>(got);
    }
    VykFree(chunk);
    if (!ok)
        return false;
    if (done)
        return true;
    // The stream ended: every quote and brace must have closed, and a nested
    // level must have met its "}".
    if (quoted || depth != 0 || mAsciiNested)
        return false;
    // So a section's top level ends with the file. Writers end a file with
    // the last line of its last field and put comments only before the
    // fields they introduce: text that ends in a comment, or in a line cut
    // before its end (other than the "}" that closes a block), was cut short.
    return !lastLineComment && !(lineOpen && lastByte != '}');
}

bool VykFieldList::ReadAsciiText(char** text, int32_t* length)
{
    *text = nullptr;
    *length = 0;
    if (!mFile || mStartOffset < 0)
        return false;
    mEndOfLevel = false;
    // A nested level starts right after its "{".
    if (mAsciiNested) {
        char brace = 0;
        if (mStartOffset < 1 || !mFile->Seek(mStartOffset - 1, 0) || mFile->Read(&brace, 1) != 1 || brace != '{')
            return false;
    }
    if (!mFile->Seek(mStartOffset, 0) || !FillLineBuffer(false))
        return false;
    *text = reinterpret_cast<char*>(mBuffer);
    *length = static_cast<int32_t>(mTextLength);
    return true;
}

bool VykFieldList::ParseAsciiBlock()
{
    using namespace vyk_ascii_record_detail;
    char* text = nullptr;
    int32_t length = 0;
    if (!ReadAsciiText(&text, &length))
        return false;
    const char* currentName = "";
    VykFieldInstance* current = nullptr;
    // An array value waits for the offset of its block: an instance holds one
    // block offset, so each array keeps its own in its token ("*N@offset"),
    // or a field with several arrays would read every one from the last block.
    // A "*N" that no block follows is a plain value.
    const char* pendingArray = nullptr;
    auto flushArray = [&]() {
        if (pendingArray)
            current->AddToken(pendingArray);
        pendingArray = nullptr;
    };
    // Block offsets must be the marks of this level's "{", each taken once
    // and in order: an offset written into the text could name any block,
    // the level's own or one before it, again and again.
    int32_t nextMark = 0;
    bool ok = true;
    int32_t position = 0;
    VykAsciiToken next;
    while (VykAsciiTakeToken(text, length, &position, &next)) {
        char* token = next.text;
        const int32_t tokenLength = next.length;
        const char delimiter = next.delimiter;
        const bool emptyQuoted = next.emptyQuoted;
        if (delimiter == ':') {
            flushArray();
            if (next.quoted)
                VykAsciiDecodeEntities(token, static_cast<size_t>(tokenLength));
            currentName = token;
            current = AddFieldInstance(token)->GetAppendInstance();
        } else if (delimiter == '@') {
            int64_t offset = 0;
            if (!ParseOffset(token, &offset) || nextMark >= mMarks.GetCount() || offset != mMarks[nextMark]) {
                ok = false;
                break;
            }
            ++nextMark;
            if (!current)
                current = AddFieldInstance(currentName)->GetAppendInstance();
            current->SetBlockOffset(offset);
            if (pendingArray) {
                VykString array(pendingArray);
                array += '@';
                array += token;
                current->AddToken(array.Buffer(), true);
                pendingArray = nullptr;
            }
        } else if (tokenLength > 0 || emptyQuoted) {
            flushArray();
            if (!current)
                current = AddFieldInstance(currentName)->GetAppendInstance();
            VykAsciiDecodeEntities(token, static_cast<size_t>(tokenLength));
            // A quoted text is a string, whatever it starts with.
            if (token[0] == '*' && !next.quoted)
                pendingArray = token;
            else
                current->AddToken(token);
        }
    }
    if (ok)
        flushArray();
    mTextLength = 0;
    return ok;
}

bool VykFieldList::FindLeadingAsciiBlock(const char* name)
{
    if (!mFile || !name || mStartOffset < 0 || !mFile->Seek(mStartOffset, 0))
        return false;
    mEndOfLevel = false;
    const bool filled = FillLineBuffer(true);
    mEndOfLevel = false;
    char* text = reinterpret_cast<char*>(mBuffer);
    const int32_t length = filled ? static_cast<int32_t>(mTextLength) : 0;
    const char* first = nullptr;
    bool found = false;
    int32_t position = 0;
    VykAsciiToken next;
    while (VykAsciiTakeToken(text, length, &position, &next)) {
        const char* token = next.text;
        if (next.delimiter == ':') {
            if (first)
                break;
            first = token;
        } else if (next.delimiter == '@') {
            int64_t offset = 0;
            if (first && std::strcmp(first, name) == 0 && vyk_ascii_record_detail::ParseOffset(token, &offset) &&
                mMarks.GetCount() > 0 && offset == mMarks[0]) {
                mStartOffset = offset;
                mAsciiNested = true;
                found = true;
            }
            break;
        }
    }
    mTextLength = 0;
    return found;
}

bool VykFieldInstance::DecodeAsciiArray(int32_t index, VykFieldList* list, ElementKind kind, int32_t* count)
{
    using namespace vyk_ascii_record_detail;
    *count = 0;
    const char* token = mValues.GetToken(index);
    if (!token || mValues.GetValueType(index) != 'a' || !list || !list->GetFile())
        return false;
    int declared = 0;
    if (!VykScanInt(token + 1, declared) || declared < 0)
        return false;
    // The block of this array value, which only this value names.
    int64_t blockOffset = 0;
    const char* at = std::strchr(token, '@');
    if (!at || !ParseOffset(at + 1, &blockOffset))
        return false;
    size_t elementSize = 1;
    switch (kind) {
    case ElementKind::Int16:
    case ElementKind::UInt16:
        elementSize = 2;
        break;
    case ElementKind::Int32:
    case ElementKind::UInt32:
    case ElementKind::Float:
        elementSize = 4;
        break;
    case ElementKind::Int64:
    case ElementKind::UInt64:
    case ElementKind::Double:
        elementSize = 8;
        break;
    default:
        break;
    }
    if (static_cast<uint64_t>(declared) > INT32_MAX / elementSize || blockOffset <= 0)
        return false;
    VykFieldList block(list->GetFile(), blockOffset, false, false, 0);
    block.SetAsciiNested(true);
    char* text = nullptr;
    int32_t length = 0;
    // Every value takes at least two bytes of text, so the declared count is
    // checked against the text before the elements are allocated.
    if (!block.ReadAsciiText(&text, &length) || declared > length / 2 + 1)
        return false;
    void* scratch = declared > 0 ? mValues.ReplaceScratch(static_cast<size_t>(declared) * elementSize) : nullptr;
    // The block must hold one field with one instance of exactly the
    // declared number of values (the field list's rule), read here without
    // keeping a copy of every token.
    int32_t names = 0;
    int32_t values = 0;
    bool valuesBeforeName = false;
    int32_t position = 0;
    VykAsciiToken next;
    while (VykAsciiTakeToken(text, length, &position, &next)) {
        const char* token = next.text;
        if (next.delimiter == ':') {
            if (++names > 1 || valuesBeforeName)
                return false;
            continue;
        }
        if (next.delimiter == '@' || (next.length == 0 && !next.emptyQuoted))
            continue;
        if (names == 0)
            valuesBeforeName = true;
        if (values >= declared)
            return false;
        const int32_t i = values++;
        switch (kind) {
        case ElementKind::Int8:
        case ElementKind::UInt8:
            static_cast<uint8_t*>(scratch)[i] = static_cast<uint8_t>(VykTextToIntC(token));
            break;
        case ElementKind::Bool:
            static_cast<uint8_t*>(scratch)[i] = ScanUnsigned(token) != 0 ? 1 : 0;
            break;
        case ElementKind::Int16:
            static_cast<int16_t*>(scratch)[i] = static_cast<int16_t>(ScanSigned(token));
            break;
        case ElementKind::UInt16:
            static_cast<uint16_t*>(scratch)[i] = static_cast<uint16_t>(ScanUnsigned(token));
            break;
        case ElementKind::Int32:
        case ElementKind::UInt32:
            static_cast<uint32_t*>(scratch)[i] = static_cast<uint32_t>(ScanUnsigned(token));
            break;
        case ElementKind::Int64:
            static_cast<int64_t*>(scratch)[i] = ScanSigned(token);
            break;
        case ElementKind::UInt64:
            static_cast<uint64_t*>(scratch)[i] = ScanUnsigned(token);
            break;
        case ElementKind::Float:
            static_cast<float*>(scratch)[i] = FlushFloat(VykTextToDoubleC(token));
            break;
        case ElementKind::Double:
            static_cast<double*>(scratch)[i] = FlushDouble(VykTextToDoubleC(token));
            break;
        }
    }
    if (values != declared)
        return false;
    *count = declared;
    return true;
}
