/*
 * Table-driven checks of VykConvertValue, VykValuesEqual and the text parsers. A Val describes a
 * typed value in plain data, Make turns it into a VykPropertyValue with real storage, and Holder
 * keeps that storage alive while raw pointers and type codes are passed to the functions being
 * tested. The conversion tables run one by one through new source, target and expected holders,
 * and the result is judged by VykValuesEqual, so a fault in that comparison can also show up as
 * conversion failures. Later tests call the comparisons on misaligned buffers, the parsers
 * directly, and the number texts under a locale with a decimal comma.
 */
#include "vyksdk/kernel/VykConvertValue.h"

#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/kernel/VykBlob.h"
#include "vyksdk/kernel/VykDateTime.h"
#include "vyksdk/kernel/VykDistance.h"
#include "vyksdk/kernel/VykHalfFloat.h"
#include "vyksdk/kernel/VykPropertyValue.h"

#include "tests/support/VykTestLocale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace vyk_convert_value_test {

// NaN is unequal to itself, so the conversion table uses it only as a source whose expected result
// has another type (0 for int, true for bool). The comparison table uses it to expect inequality.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A value of one base type, described in the test tables.
struct Val
{
    // Not explicit, so the short builders below can return a braced list. The argument order is
    // type, integer, reals, text, and a type code alone gives a bare value that Make leaves at its
    // default.
    Val(int t, int64_t i = 0, std::vector<double> r = {}, std::string x = {})
        : type(t), integer(i), reals(std::move(r)), text(std::move(x))
    {
    }

    int type = eVykUndefined;
    int64_t integer = 0;        // integer codes, bool, time ticks, half bits
    std::vector<double> reals;  // float, double, vectors, matrix, distance value
    std::string text;           // string, blob bytes, distance unit, date-time text
};

Val I8(int v) { return {eVykChar, v}; }
Val U8(int v) { return {eVykUChar, v}; }
Val I16(int v) { return {eVykShort, v}; }
Val U16(int v) { return {eVykUShort, v}; }
Val U32(uint32_t v) { return {eVykUInt, static_cast<int64_t>(v)}; }
Val I64(int64_t v) { return {eVykLongLong, v}; }
// The unsigned value travels as the signed number with the same 64 bits: UINT64_MAX is stored as
// -1, and Make copies the bytes back unchanged.
Val U64(uint64_t v) { return {eVykULongLong, static_cast<int64_t>(v)}; }
Val Half(uint16_t bits) { return {eVykHalfFloat, bits}; }
Val Bool(bool v) { return {eVykBool, v ? 1 : 0}; }
Val I32(int32_t v) { return {eVykInt, v}; }
Val F32(double v) { return {eVykFloat, 0, {v}}; }
Val F64(double v) { return {eVykDouble, 0, {v}}; }
Val D2(double a, double b) { return {eVykDouble2, 0, {a, b}}; }
Val D3(double a, double b, double c) { return {eVykDouble3, 0, {a, b, c}}; }
Val D4(double a, double b, double c, double d) { return {eVykDouble4, 0, {a, b, c, d}}; }
// All sixteen elements differ, so a result shows which ones were read: a double gets 1, and the
// text form holds the first four, 1 to 4.
Val M44() { return {eVykDouble4x4, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}}; }
Val Enum(int32_t v) { return {eVykEnum, v}; }
Val EnumM(int32_t v) { return {eVykEnumM, v}; }
Val Str(const char* v) { return {eVykString, 0, {}, v}; }
Val Time(int64_t ticks) { return {eVykTime, ticks}; }
Val Ref() { return {eVykReference}; }
Val Blob(std::string bytes) { return {eVykBlob, 0, {}, std::move(bytes)}; }
Val Dist(double v, const char* unit) { return {eVykDistance, 0, {v}, unit}; }
Val Date(const char* text) { return {eVykDateTime, 0, {}, text}; }
Val Undefined() { return {eVykUndefined}; }

// Little-endian bytes of an integer, for raw blobs.
std::string Bytes(uint64_t v, int count)
{
    // Appends the lowest byte first whatever the host order. Bytes(258, 4) gives 02 01 00 00, and
    // Bytes(0xFB, 1) is the single byte of -5.
    std::string bytes;
    for (int i = 0; i < count; ++i)
        bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
    return bytes;
}

// A holder of the value's type holding the described value.
VykPropertyValue* Make(const Val& v)
{
    // The caller owns the returned holder and must pass it to VykPropertyValue::Destroy, which
    // Holder does in its destructor.
    VykPropertyValue* holder = VykPropertyValue::Create(nullptr, v.type);
    void* p = holder->GetValue();
    // A bare type keeps the default value.
    const bool bare = v.integer == 0 && v.reals.empty() && v.text.empty();
    // A zero integer looks the same as no value, so I8(0), Bool(false) and Half(0x0000) are left
    // at the default too, and those cases count on that default being zero. F64(0.0) is not bare,
    // because its reals list has one element.
    if (!p || bare)
        return holder;
    switch (v.type) {
    case eVykFloat: {
        // The table keeps reals as double, so the value is narrowed first; copying the double's
        // own bytes would put the wrong bits into a float and write past its four bytes.
        const float f = static_cast<float>(v.reals[0]);
        std::memcpy(p, &f, sizeof(f));
        break;
    }
    case eVykDouble:
    case eVykDouble2:
    case eVykDouble3:
    case eVykDouble4:
    case eVykDouble4x4:
        // The length comes from the list, so one branch serves one to sixteen doubles. The builder
        // must supply exactly as many as the type holds, for instance three for eVykDouble3, or
        // the copy would run short or past the end.
        std::memcpy(p, v.reals.data(), v.reals.size() * sizeof(double));
        break;
    // Strings, blobs, distances and date-times are class objects already living in the holder, so
    // they are assigned or parsed through their own interface and not overwritten with raw bytes.
    case eVykString:
        *static_cast<VykString*>(p) = v.text.c_str();
        break;
    // The size is passed explicitly, so zero bytes inside the data count: Bytes(258, 4) ends in
    // two of them and must still make a four-byte blob.
    case eVykBlob:
        *static_cast<VykBlob*>(p) = VykBlob(v.text.data(), static_cast<int>(v.text.size()));
        break;
    case eVykDistance:
        *static_cast<VykDistance*>(p) = VykDistance(static_cast<float>(v.reals[0]), v.text.c_str());
        break;
    case eVykDateTime:
        // A table text that does not parse is reported here but does not stop the run, so the case
        // goes on with whatever the date-time then holds.
        EXPECT_TRUE(static_cast<VykDateTime*>(p)->FromString(v.text.c_str())) << v.text;
        break;
    case eVykReference:
        break;
    default: // integers, bool, half, time: the low bytes of the integer
        // Taking the first bytes of the 64-bit integer gives its low bytes on a little-endian host
        // only. I16(-2) copies FE FF, the 16-bit form of -2.
        std::memcpy(p, &v.integer, VykGetValueSize(v.type));
        break;
    }
    return holder;
}

// Ties the life of a made value to a scope. Use it as a local and do not copy it, because a copy
// would hold the same pointer and destroy it a second time.
struct Holder
{
    explicit Holder(const Val& v) : value(Make(v)) {}
    ~Holder() { VykPropertyValue::Destroy(value); }
    void* Get() { return value->GetValue(); }
    VykPropertyValue* value;
};

// What a value reads as, for failure messages.
std::string Show(const void* p, int type)
{
    // Handles holders that have no value storage, so a message can be built for them as well.
    if (!p)
        return "(none)";
    VykString text;
    // A blob converts to the fixed text "<blob>", which would say nothing in a message, so its
    // size is shown instead.
    if (type == eVykBlob)
        return "blob of " + std::to_string(static_cast<const VykBlob*>(p)->GetSize()) + " bytes";
    // The matrix is named by type because its text form holds only four of its sixteen numbers.
    // Other types go through VykConvertValue itself, so a broken text conversion can spoil a
    // message, but the pass or fail verdict does not depend on this text.
    if (type == eVykDouble4x4 || !VykConvertValue(&text, eVykString, p, type))
        return std::string("(") + VykGetTypeName(type) + ")";
    return text.Buffer();
}

// One row of the conversion table. Rows are built by the three helpers below, which take the
// target code from the expected or starting value so that the two cannot disagree.
struct ConversionCase
{
    Val source;
    int target;
    bool converts;
    Val expected;     // the target afterwards (for a refused pair: unchanged)
    Val targetStart;  // what the target holds before the conversion
};

ConversionCase Converts(Val source, Val expected)
{
    const int target = expected.type;
    // The target starts as a bare value of its type, so this form suits conversions that write the
    // whole target.
    return {std::move(source), target, true, std::move(expected), Val{target}};
}

// Starting from start, the target is unchanged.
ConversionCase Refuses(Val source, Val start)
{
    const int target = start.type;
    // Copied before start is moved from: the same value serves as the target's content before the
    // call and as the content expected after it.
    Val expected = start;
    return {std::move(source), target, false, std::move(expected), std::move(start)};
}

// For conversions that write only part of the target. D3(1, 2, 3) onto D4(9, 9, 9, 9) must give
// (1, 2, 3, 9), which shows that the fourth element is left alone.
ConversionCase ConvertsOnto(Val source, Val start, Val expected)
{
    const int target = expected.type;
    return {std::move(source), target, true, std::move(expected), std::move(start)};
}

// Every row of the conversion matrix: accepted pairs with their results
// (widening, low bytes, truncation, text forms, raw blobs), refused pairs
// (target untouched), and the limits of each numeric rule.
TEST(ConvertValue, ConvertsEachPairOfTheMatrixAsItsRuleSays)
{
    // Narrowing keeps the low bytes. The double 300.7 is cut to 300, or 0x12C, whose low byte 0x2C
    // is 44; int 70000 becomes 70000 - 65536 = 4464 as a short; 64-bit -5000000000 becomes
    // -705032704 after adding 2^32. Reals beyond the 32-bit or 64-bit range saturate instead, so
    // 1e10 gives INT32_MAX. A half tops out at 65504, so 70000 becomes infinity, 0x7C00. A
    // distance turns into a number of inches: 2.54 cm gives 1.0.
    const std::vector<ConversionCase> cases = {
        // 8-bit sources: byte copy, widening with the source's sign, reals, text, raw blob.
        Converts(I8(-1), U8(255)),
        Converts(I8(-1), I16(-1)),
        Converts(I8(-1), U32(0xFFFFFFFFu)),
        Converts(I8(-1), U64(UINT64_MAX)),
        Converts(U8(200), I32(200)),
        Converts(U8(200), I8(-56)),
        Converts(I8(-5), Str("-5")),
        Converts(I8(-5), F64(-5.0)),
        Converts(I8(-5), F32(-5.0)),
        Converts(I8(-5), D3(-5, -5, -5)),
        Converts(I8(-2), Half(0xC000)),
        Converts(I8(-5), Bool(true)),
        Converts(I8(0), Bool(false)),
        Converts(I8(-5), Blob(Bytes(0xFB, 1))),
        Refuses(I8(1), D4(9, 9, 9, 9)),
        Refuses(I8(1), Time(7)),
        Refuses(I8(1), Dist(1, "m")),
        Converts(Bool(true), I32(1)),
        Converts(Bool(true), Str("true")),
        Converts(Bool(false), Str("false")),
        Converts(Bool(true), Enum(1)),
        // 16-bit sources: no narrower targets; ushort does not go to short.
        Refuses(I16(-2), I8(9)),
        Converts(I16(-2), U16(0xFFFE)),
        Converts(I16(-2), I32(-2)),
        Converts(I16(-2), U64(UINT64_MAX - 1)),
        Converts(I16(-2), Blob(Bytes(0xFFFE, 2))),
        Refuses(U16(65535), I16(9)),
        Converts(U16(65535), I32(65535)),
        Converts(U16(65535), Str("65535")),
        // uint: 32-bit copy, zero extension, full decimal text.
        Converts(U32(4000000000u), I32(-294967296)),
        Converts(U32(4000000000u), I64(4000000000)),
        Converts(U32(4000000000u), Str("4000000000")),
        Converts(U32(4000000000u), F32(4e9)),
        Refuses(U32(1), U16(9)),
        // 64-bit integers: low 32 bits, 64-bit copy, full text with sign; no float.
        Converts(I64(-5000000000), I32(-705032704)),
        Converts(I64(-5000000000), Str("-5000000000")),
        Converts(I64(-5000000000), F64(-5e9)),
        Converts(I64(-1), U64(UINT64_MAX)),
        Converts(U64(UINT64_MAX), Str("18446744073709551615")),
        Converts(U64(UINT64_MAX), F64(18446744073709551616.0)),
        Converts(U64(UINT64_MAX), I64(-1)),
        Converts(I64(INT64_MIN), Str("-9223372036854775808")),
        Refuses(I64(1), F32(9)),
        Refuses(U64(1), I8(9)),
        // int and enums: low bytes into the narrow types, sign extension into 64 bits.
        Converts(I32(300), I8(44)),
        Converts(I32(300), U8(44)),
        Converts(I32(70000), I16(4464)),
        Converts(I32(300), Enum(300)),
        Converts(I32(-7), U64(UINT64_MAX - 6)),
        Converts(I32(300), Str("300")),
        Converts(I32(258), Blob(Bytes(258, 4))),
        Converts(Enum(2), I64(2)),
        Converts(EnumM(-3), I32(-3)),
        Converts(Enum(5), EnumM(5)),
        Refuses(I32(1), D4(9, 9, 9, 9)),
        Refuses(I32(1), M44()),
        // half: reals, text and itself only.
        Converts(Half(0x3C00), F32(1.0)),
        Converts(Half(0x3C00), F64(1.0)),
        Converts(Half(0x3C00), D2(1, 1)),
        Converts(Half(0x3C00), Str("1.000000")),
        Converts(Half(0x3C00), Half(0x3C00)),
        Converts(Half(0x3C00), Blob(Bytes(0x3C00, 2))),
        Refuses(Half(0x3C00), I32(9)),
        Refuses(Half(0x3C00), Bool(false)),
        // float and double: truncation toward zero and its limits, to bool, text.
        Converts(F64(3.9), I32(3)),
        Converts(F64(-3.9), I32(-3)),
        Converts(F64(300.7), I8(44)),
        Converts(F64(-1.5), U32(0xFFFFFFFFu)),
        Converts(F64(1e19), U64(10000000000000000000ull)),
        Converts(F64(1.8e19), U64(18000000000000000000ull)),
        Converts(F64(1e30), U64(UINT64_MAX)),
        Converts(F64(1e10), I32(INT32_MAX)),
        Converts(F64(-1e10), I32(INT32_MIN)),
        Converts(F64(-1e19), I64(INT64_MIN)),
        Converts(F64(kNaN), I32(0)),
        Converts(F64(kNaN), Bool(true)),
        Converts(F32(kNaN), Bool(true)),
        Converts(F64(0.0), Bool(false)),
        Converts(F64(2.5), Str("2.500000")),
        Converts(F32(0.1), Str("0.100000")),
        Converts(F64(1.0), Half(0x3C00)),
        Converts(F64(70000.0), Half(0x7C00)),
        Converts(F32(2.5), F64(2.5)),
        Converts(F64(2.5), D3(2.5, 2.5, 2.5)),
        Converts(F64(2.5), Blob(Bytes(0x4004000000000000ull, 8))),
        Refuses(F64(1), D4(9, 9, 9, 9)),
        Refuses(F32(1), M44()),
        Refuses(F64(1), Time(7)),
        // Vectors and the matrix.
        Converts(D2(1, 2), F64(1)),
        Converts(D2(1, 2), Str("1.000000,2.000000")),
        Refuses(D2(1, 2), D3(9, 9, 9)),
        ConvertsOnto(D3(1, 2, 3), D4(9, 9, 9, 9), D4(1, 2, 3, 9)),
        Converts(D3(1, 2, 3), Str("1.000000,2.000000,3.000000")),
        Refuses(D3(1, 2, 3), D2(9, 9)),
        Converts(D4(1, 2, 3, 4), D3(1, 2, 3)),
        Converts(D4(1, 2, 3, 4), F64(1)),
        Converts(D4(1, 2, 3, 4), Str("1.000000,2.000000,3.000000,4.000000")),
        Refuses(D4(1, 2, 3, 4), I32(9)),
        Converts(M44(), F64(1)),
        Converts(M44(), Str("1.000000,2.000000,3.000000,4.000000")),
        Refuses(M44(), D4(9, 9, 9, 9)),
        // Texts: C-style number prefixes, saturation, exact "true", blobs, date-times.
        Converts(Str("42abc"), I32(42)),
        Converts(Str("abc"), I32(0)),
        Converts(Str("  -17"), I32(-17)),
        Converts(Str("99999999999"), I32(INT32_MAX)),
        Converts(Str("-99999999999"), I32(INT32_MIN)),
        Converts(Str("300"), I8(44)),
        Converts(Str("70000"), U16(4464)),
        Converts(Str("7"), Enum(7)),
        Converts(Str("4294967295"), U32(4294967295u)),
        Converts(Str("-1"), U32(4294967295u)),
        Converts(Str("99999999999"), U32(4294967295u)),
        Converts(Str("-9223372036854775809"), I64(INT64_MIN)),
        Converts(Str("18446744073709551615"), U64(UINT64_MAX)),
        Converts(Str("true"), Bool(true)),
        Converts(Str("TRUE"), Bool(false)),
        Converts(Str("2.5e3"), F64(2500.0)),
        Converts(Str("0x10"), F64(16.0)),
        Converts(Str("1e999"), F64(std::numeric_limits<double>::infinity())),
        Converts(Str("abc"), Blob("abc")),
        Converts(Str("abc"), Str("abc")),
        Converts(Str("31/12/2020 23:59:59.999"), Date("31/12/2020 23:59:59.999")),
        Refuses(Str("32/12/2020 23:59:59.999"), Date("01/01/2000 00:00:00.000")),
        Refuses(Str("1.5"), F32(9)),
        Refuses(Str("1.5"), Half(0x4880)),
        Refuses(Str("1,2,3"), D3(9, 9, 9)),
        Refuses(Str("1"), Time(7)),
        Refuses(Str("1 cm"), Dist(9, "m")),
        // Time: seconds, the tick bytes, itself.
        Converts(Time(2 * VykTime::kTicksPerSecond), F64(2.0)),
        Converts(Time(5), Time(5)),
        Converts(Time(5), Blob(Bytes(5, 8))),
        Refuses(Time(5), I64(9)),
        // Blob, distance, date-time.
        Converts(Blob("xy"), Str("<blob>")),
        Converts(Blob("xy"), Blob("xy")),
        Refuses(Blob("xy"), I32(9)),
        Converts(Dist(2.54, "cm"), F64(1.0)),
        Converts(Dist(2.54, "cm"), Half(0x3C00)),
        Converts(Dist(1.5, "m"), Str("1.500000 m")),
        Converts(Dist(1.5, "m"), Dist(1.5, "m")),
        Refuses(Dist(1.5, "m"), I32(9)),
        Converts(Date("01/02/0003 04:05:06.007"), Str("01/02/0003 04:05:06.007")),
        Converts(Date("01/02/0003 04:05:06.007"), Date("01/02/0003 04:05:06.007")),
        Refuses(Date("01/02/0003 04:05:06.007"), F64(9)),
        // Nothing converts from or into references and the undefined type.
        Refuses(Ref(), I32(9)),
        Refuses(I32(1), Ref()),
        Refuses(Ref(), Ref()),
        Refuses(I32(1), Undefined()),
    };
    for (const ConversionCase& c : cases) {
        // Each case gets three new holders, so nothing written by one conversion can reach the
        // next.
        Holder source(c.source);
        Holder target(c.targetStart);
        Holder expected(c.expected);
        // Built before the conversion runs, so the message shows the source as it was when passed
        // in.
        const std::string context = std::string(VykGetTypeName(c.source.type)) + " " +
                                    Show(source.Get(), c.source.type) + " -> " + VykGetTypeName(c.target);
        EXPECT_EQ(VykConvertValue(target.Get(), c.target, source.Get(), c.source.type), c.converts) << context;
        // VykValuesEqual is false for these two types even on identical values, so only the
        // returned flag can be checked for them.
        if (c.target == eVykReference || c.target == eVykUndefined)
            continue;
        // For a refused pair the expected value equals the starting one, so this same check proves
        // that the target was not touched.
        EXPECT_TRUE(VykValuesEqual(target.Get(), expected.Get(), c.target))
            << context << ": got " << Show(target.Get(), c.target) << ", expected "
            << Show(expected.Get(), c.target);
    }
}

// For every pair of codes: whether the conversion accepts it. Each row lists
// the targets its source accepts (the sources hold values that convert).
TEST(ConvertValue, AcceptsExactlyThePairsOfTheMatrix)
{
    // The order of this list sets the order of both strings compared below, so the accepted lists
    // may be written in any order. A code that appears only in an accepted list is silently
    // ignored, so a new type has to be added here as well.
    const int codes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, -17, 18, 19, 20, 21, 22, 23};
    struct Row
    {
        Val source;
        std::vector<int> accepted;
    };
    // The set shared by the 8-bit integers, bool, int, float, double and both enum sources. Of the
    // codes above it leaves out 0, 15, 16, 19, 20, 22 and 23.
    const std::vector<int> small = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17, -17, 18, 21};
    // Acceptance can depend on the content and not just the type, so each source must suit all its
    // targets. The string is a full date-time because code 23 needs one that parses, while the
    // numeric targets read only its prefix "01" and get 1.
    const std::vector<Row> rows = {
        {Undefined(), {}},
        {I8(1), small},
        {U8(1), small},
        {I16(1), {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17, -17, 18, 21}},
        {U16(1), {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17, -17, 18, 21}},
        {U32(1), {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17, -17, 18, 21}},
        {I64(1), {5, 6, 7, 8, 9, 10, 12, 13, 14, 17, -17, 18, 21}},
        {U64(1), {5, 6, 7, 8, 9, 10, 12, 13, 14, 17, -17, 18, 21}},
        {Half(0x3C00), {8, 11, 12, 13, 14, 18, 21}},
        {Bool(true), small},
        {I32(1), small},
        {F32(1), small},
        {F64(1), small},
        {D2(1, 2), {12, 13, 18, 21}},
        {D3(1, 2, 3), {12, 14, 15, 18, 21}},
        {D4(1, 2, 3, 4), {12, 14, 15, 18, 21}},
        {M44(), {12, 16, 18, 21}},
        {Enum(1), small},
        {EnumM(1), small},
        {Str("01/01/2000 00:00:00.000"), {1, 2, 3, 4, 5, 6, 7, 9, 10, 12, 17, -17, 18, 21, 23}},
        {Time(1), {12, 18, 19, 21}},
        {Ref(), {}},
        {Blob("x"), {18, 21}},
        {Dist(1, "cm"), {8, 11, 12, 18, 22}},
        {Date("01/01/2000 00:00:00.000"), {18, 23}},
    };
    for (const Row& row : rows) {
        Holder source(row.source);
        // Accepted codes are collected as text, so one failed check per source prints the whole
        // row and shows which targets were gained or lost.
        std::string accepted;
        std::string expected;
        for (int target : codes) {
            // A new bare target for each pair; only the returned flag matters here, as the results
            // are checked by the test above.
            Holder out(Val{target});
            if (VykConvertValue(out.Get(), target, source.Get(), row.source.type))
                accepted += std::to_string(target) + " ";
        }
        for (int target : codes) {
            if (std::find(row.accepted.begin(), row.accepted.end(), target) != row.accepted.end())
                expected += std::to_string(target) + " ";
        }
        EXPECT_EQ(accepted, expected) << "source " << VykGetTypeName(row.source.type);
    }
}

TEST(ConvertValue, ConvertingIntoTheSameTypeCopiesTheValue)
{
    // No entry is bare, so Make stores every one of them while the target starts at its type's
    // default. References and the undefined type are absent because they refuse even their own
    // type.
    const Val values[] = {I8(-7), U8(250), I16(-300), U16(60000), U32(4000000000u), I64(-5000000000LL),
                          U64(UINT64_MAX), Half(0x3555), I32(-123456), F32(1.25), F64(-2.5), D2(1, 2),
                          D3(1, 2, 3), D4(1, 2, 3, 4), M44(), Enum(3), EnumM(-4), Time(141120000),
                          Str("text"), Blob("ab"), Dist(2, "m"), Date("01/02/2003 04:05:06.007")};
    for (const Val& value : values) {
        Holder source(value);
        Holder target(Val(value.type));
        ASSERT_TRUE(VykConvertValue(target.Get(), value.type, source.Get(), value.type)) << VykGetTypeName(value.type);
        EXPECT_TRUE(VykValuesEqual(target.Get(), source.Get(), value.type)) << VykGetTypeName(value.type);
    }

    // A NaN keeps its bits; a bool is still read as 0 or 1.
    const uint64_t nanBits = 0x7FF8000000012345ull;
    // The NaN is assembled from its bits so that it carries a payload, 0x12345, which a conversion
    // that merely produced some other NaN would lose.
    double nan = 0.0;
    std::memcpy(&nan, &nanBits, sizeof nan);
    double copied = 0.0;
    ASSERT_TRUE(VykConvertValue(&copied, eVykDouble, &nan, eVykDouble));
    // Compared as bytes, since a value comparison of two NaNs fails even when the copy is exact.
    EXPECT_EQ(std::memcmp(&copied, &nanBits, sizeof copied), 0);
    // Bool to bool is not a plain byte copy: any nonzero byte must come out as 1, so the 2 here
    // may not survive.
    const uint8_t two = 2;
    uint8_t flag = 0;
    ASSERT_TRUE(VykConvertValue(&flag, eVykBool, &two, eVykBool));
    EXPECT_EQ(flag, 1);
}

TEST(ConvertValue, ComparesValuesByTheEqualityOfTheirType)
{
    struct Case
    {
        Val a;
        Val b;
        bool equal;
    };
    // Floats, doubles and vectors compare by value, so NaN differs from itself and 0.0 equals
    // -0.0. Halves compare by bits, so the NaN pattern 0x7FFF equals itself while the two zeros,
    // 0x0000 and 0x8000, differ. Distances compare by the unit meant and not its spelling: "m"
    // matches "metres", but 1 m is not 1 cm.
    const std::vector<Case> cases = {
        {I32(5), I32(5), true},
        {I32(5), I32(6), false},
        {U64(UINT64_MAX), U64(UINT64_MAX), true},
        {F64(kNaN), F64(kNaN), false},
        {F32(kNaN), F32(kNaN), false},
        {F64(0.0), F64(-0.0), true},
        {Half(0x7FFF), Half(0x7FFF), true},
        {Half(0x0000), Half(0x8000), false},
        {D3(1, 2, 3), D3(1, 2, 3), true},
        {D3(1, 2, 3), D3(1, 2, 4), false},
        {D3(kNaN, 2, 3), D3(kNaN, 2, 3), false},
        {M44(), M44(), true},
        {Str("abc"), Str("abc"), true},
        {Str("abc"), Str("ABC"), false},
        {Blob(""), Blob(""), true},
        {Blob("ab"), Blob("ab"), true},
        {Blob("ab"), Blob("ac"), false},
        {Dist(1, "m"), Dist(1, "metres"), true},
        {Dist(1, "m"), Dist(1, "cm"), false},
        {Dist(kNaN, "m"), Dist(kNaN, "m"), false},
        {Date("01/02/2003 04:05:06.007"), Date("01/02/2003 04:05:06.007"), true},
        {Date("01/02/2003 04:05:06.007"), Date("01/02/2003 04:05:06.008"), false},
        {Time(9), Time(9), true},
        {Enum(3), Enum(3), true},
    };
    for (const Case& c : cases) {
        Holder a(c.a);
        Holder b(c.b);
        // Only the type of a is passed, so both sides of a row must be of the same type.
        EXPECT_EQ(VykValuesEqual(a.Get(), b.Get(), c.a.type), c.equal)
            << VykGetTypeName(c.a.type) << " " << Show(a.Get(), c.a.type) << " vs " << Show(b.Get(), c.b.type);
    }
    // A reference never equals anything, not even itself; neither does the undefined type.
    Holder reference(Ref());
    EXPECT_FALSE(VykValuesEqual(reference.Get(), reference.Get(), eVykReference));
    // A real, readable address is passed on both sides, so the false result comes from the type
    // code and not from a missing value. The code 24 lies outside the list used by the matrix
    // test.
    const int zero = 0;
    EXPECT_FALSE(VykValuesEqual(&zero, &zero, eVykUndefined));
    EXPECT_FALSE(VykValuesEqual(&zero, &zero, 24));
}

// Values read from a byte buffer need not be aligned as their type.
TEST(ConvertValue, ComparesValuesAtAnyAlignment)
{
    const double triple[3] = {1.5, -0.0, 3.25};
    // Differs from triple in two ways: 0.0 against -0.0, which must still count as equal although
    // the bytes differ, and 3.5 against 3.25, which must not. The first two elements are therefore
    // equal as eVykDouble2, while all three are unequal as eVykDouble3.
    const double other[3] = {1.5, 0.0, 3.5};
    const int32_t number = 77;
    const double matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1};
    // The arrays start on a 16-byte boundary, so the offsets alone decide the misalignment. The
    // furthest write ends at 7 + 2 + 128 = 137 bytes, within the 160.
    alignas(16) unsigned char a[160];
    alignas(16) unsigned char b[160];
    // Runs with offsets 1, 4 and 7. Adding 40, a multiple of 8, misaligns both sides equally for
    // doubles, while the added 1 and 2 further down give the two sides different alignments.
    for (size_t offset = 1; offset < 8; offset += 3) {
        std::memcpy(a + offset, triple, sizeof triple);
        std::memcpy(b + offset + 40, triple, sizeof triple);
        EXPECT_TRUE(VykValuesEqualInline(a + offset, b + offset + 40, eVykDouble3));
        EXPECT_TRUE(VykValuesEqual(a + offset, b + offset + 40, eVykDouble));
        std::memcpy(b + offset + 40, other, sizeof other);
        EXPECT_FALSE(VykValuesEqual(a + offset, b + offset + 40, eVykDouble3));
        EXPECT_TRUE(VykValuesEqual(a + offset, b + offset + 40, eVykDouble2));
        // Reuses the same buffers, overwriting the earlier doubles, so the checks on triple and
        // other must come before this.
        std::memcpy(a + offset, &number, sizeof number);
        std::memcpy(b + offset + 1, &number, sizeof number);
        EXPECT_TRUE(VykValuesEqualInline(a + offset, b + offset + 1, eVykInt));
        std::memcpy(a + offset, matrix, sizeof matrix);
        std::memcpy(b + offset + 2, matrix, sizeof matrix);
        EXPECT_TRUE(VykValuesEqual(a + offset, b + offset + 2, eVykDouble4x4));
    }
}

TEST(ConvertValue, TextParsersReadTheNumberPrefixAndSaturate)
{
    struct Case
    {
        const char* text;
        int32_t asInt;
        int8_t asChar;
        uint16_t asUShort;
        uint32_t asUInt;
        int64_t asInt64;
        uint64_t asUInt64;
        double asDouble;
    };
    // The narrow parsers take the low bytes of the saturated int. "5000000000" saturates to
    // 0x7FFFFFFF, giving -1 as a char and 65535 as a ushort; the large negative text saturates to
    // 0x80000000, giving 0 for both. For the unsigned types "-1" wraps to the maximum, and a
    // magnitude out of range gives the maximum even with a minus sign. Integer parsing stops at
    // the point, so "-2.5e-1" is -2 while the double is -0.25.
    const Case cases[] = {
        {"42", 42, 42, 42, 42u, 42, 42u, 42.0},
        {"  +7xyz", 7, 7, 7, 7u, 7, 7u, 7.0},
        {"-1", -1, -1, 65535, 4294967295u, -1, UINT64_MAX, -1.0},
        {"", 0, 0, 0, 0u, 0, 0u, 0.0},
        {"x12", 0, 0, 0, 0u, 0, 0u, 0.0},
        {"-", 0, 0, 0, 0u, 0, 0u, 0.0},
        {"300", 300, 44, 300, 300u, 300, 300u, 300.0},
        {"3.75", 3, 3, 3, 3u, 3, 3u, 3.75},
        {"-2.5e-1", -2, -2, 65534, 4294967294u, -2, UINT64_MAX - 1, -0.25},
        {"5000000000", INT32_MAX, -1, 65535, 4294967295u, 5000000000, 5000000000u, 5e9},
        {"99999999999999999999", INT32_MAX, -1, 65535, 4294967295u, INT64_MAX, UINT64_MAX, 1e20},
        {"-99999999999999999999", INT32_MIN, 0, 0, 4294967295u, INT64_MIN, UINT64_MAX, -1e20},
        {"\t\n 12", 12, 12, 12, 12u, 12, 12u, 12.0},
    };
    for (const Case& c : cases) {
        // The outputs start at 1, a result no row expects, so a parser that returned true without
        // writing would be caught, also in the rows that expect 0.
        int32_t i = 1;
        int8_t ch = 1;
        uint16_t us = 1;
        uint32_t u = 1;
        int64_t i64 = 1;
        uint64_t u64 = 1;
        double d = 1.0;
        // The parsers return true even for "", "-" and "x12", which read as 0, so a caller cannot
        // use the result to tell whether a number was present.
        EXPECT_TRUE(VykTextToInt(c.text, i));
        EXPECT_TRUE(VykTextToChar(c.text, ch));
        EXPECT_TRUE(VykTextToUShort(c.text, us));
        EXPECT_TRUE(VykTextToUInt(c.text, u));
        EXPECT_TRUE(VykTextToInt64(c.text, i64));
        EXPECT_TRUE(VykTextToUInt64(c.text, u64));
        EXPECT_TRUE(VykTextToDouble(c.text, d));
        EXPECT_EQ(i, c.asInt) << c.text;
        EXPECT_EQ(ch, c.asChar) << c.text;
        EXPECT_EQ(us, c.asUShort) << c.text;
        EXPECT_EQ(u, c.asUInt) << c.text;
        EXPECT_EQ(i64, c.asInt64) << c.text;
        EXPECT_EQ(u64, c.asUInt64) << c.text;
        EXPECT_DOUBLE_EQ(d, c.asDouble) << c.text;
    }
    // Starts as true so that the false for "True" has to be written by the parser; only the exact
    // lower-case "true" reads as true.
    bool flag = true;
    EXPECT_TRUE(VykTextToBool("True", flag));
    EXPECT_FALSE(flag);
    EXPECT_TRUE(VykTextToBool("true", flag));
    EXPECT_TRUE(flag);
    VykHalfFloat half;
    // The parser does read a half from text, although VykConvertValue refuses the string to half
    // pair. 1.5 has the bits 0x3E00: exponent field 15 for a scale of 1, and half of the mantissa
    // range.
    EXPECT_TRUE(VykTextToHalf("1.5", half));
    EXPECT_EQ(half.GetBits(), 0x3E00);
    // A null text reads like an empty one; starting from 5 shows that the 0 is really written.
    int32_t fromNull = 5;
    EXPECT_TRUE(VykTextToInt(nullptr, fromNull));
    EXPECT_EQ(fromNull, 0);
}

// Number texts are written and read the same whatever the process locale.
TEST(ConvertValue, NumberTextsIgnoreTheProcessLocale)
{
    // Declared outside the block because the checks run after it, once the locale object is gone.
    double parsed = 0.0;
    VykString text;
    {
        const VykDecimalCommaLocale comma;
        // Without such a locale on the machine the test would prove nothing, so it is reported as
        // skipped and not as passed.
        if (!comma.IsActive())
            GTEST_SKIP() << "no locale with a decimal comma installed";
        // A parser that followed the locale would stop at the point and return 2, and a
        // locale-aware writer would produce "2,500000".
        VykTextToDouble("2.5", parsed);
        const double value = 2.5;
        VykConvertValue(&text, eVykString, &value, eVykDouble);
    }
    // 2.5 is exact in binary, so plain equality is enough here.
    EXPECT_EQ(parsed, 2.5);
    EXPECT_STREQ(text, "2.500000");
}

} // namespace vyk_convert_value_test
