/*
 * Formats printf-style text into fixed buffers or into strings that grow until the text fits.
 * Narrow text goes to vsnprintf(). Wide text first passes through qxRewriteWideFormat(), which
 * swaps string and character letters, and then through FormatWideNative(), which parses each
 * directive and sends its units to a WideSink. Both report the full length even when the buffer is
 * too small; FitOrFail() turns that length into a result, and GrowInto() uses it to choose the
 * next buffer. Argument lists are copied before use, so one list can serve several attempts.
 */
#include "components/qx/base/utility/qxFormat.h"

#include "components/qx/base/utility/qxEncoding.h"

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace qx_format_detail {

constexpr uint32_t kFirstSize = 256;
constexpr uint32_t kGrowth = 1024;
// One more kGrowth on top of this still fits in 32 bits, so the size computed by NextSize() cannot
// wrap.
constexpr uint32_t kLastSize = 0xFFFFFBFF;

// The length when the text fits with a spare unit, else -1.
int32_t FitOrFail(int64_t length, int64_t size)
{
    // For size 256 a length of 254 passes and 255 fails, although 255 units and a NUL would just
    // fit.
    return (length >= 0 && length < size - 1) ? static_cast<int32_t>(length) : -1;
}

// The size of the loop's first attempt that holds a text of needed units with
// its spare unit, never past the last attempt.
uint32_t NextSize(uint32_t size, int64_t needed)
{
    // FitOrFail() needs length < size - 1, so the smallest passing size is needed + 2. From size
    // 256 with 1300 units, want is 1302, two steps are taken and the result is 2304; the skipped
    // 1280 would have failed.
    const uint64_t want = static_cast<uint64_t>(needed) + 2;
    uint64_t steps = want > size ? (want - size + kGrowth - 1) / kGrowth : 1;
    const uint64_t lastSteps = (uint64_t(kLastSize) - size + kGrowth - 1) / kGrowth;
    if (steps > lastSteps)
        steps = lastSteps;
    if (steps == 0)
        steps = 1;
    return static_cast<uint32_t>(uint64_t(size) + steps * kGrowth);
}

// Output of the wide formatter: counts every unit, stores those that fit
// below size - 1 and always ends with a NUL when size > 0.
struct WideSink {
    char16_t* buffer;
    size_t size;
    size_t length = 0;

    // The count goes on after the buffer is full, which is how the caller learns the size it
    // needs. With size 4 and six units, three are stored, length ends at 6 and Finish() puts the
    // NUL at index 3.
    void Put(char16_t unit)
    {
        if (length + 1 < size)
            buffer[length] = unit;
        ++length;
    }
    void Repeat(char16_t unit, int64_t count)
    {
        for (int64_t i = 0; i < count; ++i)
            Put(unit);
    }
    void Finish()
    {
        if (size > 0)
            buffer[length < size ? length : size - 1] = 0;
    }
};

// One parsed directive. A precision of -1 means none was given, while 0 is a real precision. The
// flags are kept as text because PutNumber() passes them on to the C formatter.
struct Directive {
    bool leftAlign = false;
    int width = 0;
    int precision = -1;
    char length[4] = {};
    char conversion = 0;
    std::string flags;
};

void PutPadded(WideSink& sink, const Directive& d, const char16_t* text, int64_t count)
{
    // Text is padded with spaces even when the '0' flag was given, since the flags string is not
    // consulted here. A text longer than the width is written whole.
    const int64_t pad = d.width > count ? d.width - count : 0;
    if (!d.leftAlign)
        sink.Repeat(u' ', pad);
    for (int64_t i = 0; i < count; ++i)
        sink.Put(text[i]);
    if (d.leftAlign)
        sink.Repeat(u' ', pad);
}

void PutWideText(WideSink& sink, const Directive& d, const char16_t* text)
{
    if (!text)
        text = u"(null)";
    int64_t count = 0;
    // The precision caps the count, so precision 3 takes "hel" from "hello".
    while (text[count] && (d.precision < 0 || count < d.precision))
        ++count;
    PutPadded(sink, d, text, count);
}

// Narrow text reaches the wide result through the locale conversion.
bool PutNarrowText(WideSink& sink, const Directive& d, const char* text)
{
    if (!text)
        text = "(null)";
    // The first call measures and the second converts, with room for a NUL. An empty text skips
    // the second call, so its zero result is not taken for a failure. Precision is applied after
    // the conversion and therefore counts 16-bit units, not bytes.
    const int32_t units = qxLocaleToWide(text, -1, nullptr, 0);
    std::u16string wide(static_cast<size_t>(units) + 1, u'\0');
    if (units > 0 && qxLocaleToWide(text, -1, wide.data(), units + 1) == 0)
        return false;
    wide.resize(static_cast<size_t>(units));
    PutWideText(sink, d, wide.c_str());
    return true;
}

bool IsLength(const Directive& d, const char* text)
{
    return std::strcmp(d.length, text) == 0;
}

// Formats one numeric directive with the C formatter and widens its ASCII
// text. Integers arrive as the widest type of their kind ("ll").
template <typename T>
bool PutNumber(WideSink& sink, const Directive& d, T value)
{
    std::string spec = "%" + d.flags;
    // A width of 0 is left out because a "0" here would be read as the zero-padding flag.
    if (d.width > 0)
        spec += std::to_string(d.width);
    if (d.precision >= 0)
        spec += "." + std::to_string(d.precision);
    // The directive's own length is not copied into the spec: PutInteger() has already narrowed
    // the value. For %hd with 70000 it passes 4464, printed here with %lld. A double or a pointer
    // gets no modifier.
    if constexpr (std::is_same_v<T, long double>)
        spec += "L";
    else if constexpr (std::is_integral_v<T>)
        spec += "ll";
    spec += d.conversion;
    // The first call measures the text and the second writes it into a string with one extra place
    // for the NUL, which the copying loop leaves out.
    const int needed = std::snprintf(nullptr, 0, spec.c_str(), value);
    if (needed < 0)
        return false;
    std::string text(static_cast<size_t>(needed) + 1, '\0');
    std::snprintf(text.data(), text.size(), spec.c_str(), value);
    for (int i = 0; i < needed; ++i)
        sink.Put(static_cast<unsigned char>(text[static_cast<size_t>(i)]));
    return true;
}

// Takes an integer argument of the directive's length and formats it.
bool PutInteger(WideSink& sink, const Directive& d, va_list& args)
{
    // The argument is kept in two forms, sign-extended in value and zero-extended in bits, and the
    // conversion letter picks one. For %hhx with -1, bits is 255 and the text is "ff"; %hhd prints
    // -1.
    const bool isSigned = d.conversion == 'd' || d.conversion == 'i';
    long long value = 0;
    unsigned long long bits = 0;
    if (IsLength(d, "l")) {
        const long v = va_arg(args, long);
        value = v;
        bits = static_cast<unsigned long>(v);
    } else if (IsLength(d, "z") || IsLength(d, "t")) {
        const ptrdiff_t v = va_arg(args, ptrdiff_t);
        value = v;
        bits = static_cast<size_t>(v);
    } else if (IsLength(d, "ll")) {
        value = va_arg(args, long long);
        bits = static_cast<unsigned long long>(value);
    } else {
        // Variadic char and short arguments arrive promoted to int, so they must be fetched as int
        // and narrowed afterwards. Fetching them by their own type would be undefined.
        const int v = va_arg(args, int);
        if (IsLength(d, "hh")) {
            value = static_cast<signed char>(v);
            bits = static_cast<unsigned char>(v);
        } else if (IsLength(d, "h")) {
            value = static_cast<short>(v);
            bits = static_cast<unsigned short>(v);
        } else {
            value = v;
            bits = static_cast<unsigned>(v);
        }
    }
    return isSigned ? PutNumber(sink, d, value) : PutNumber(sink, d, bits);
}

// Reads flags, width, precision and length of a directive from p (just after
// the '%'); false for a malformed directive.
bool ParseDirective(const char16_t*& p, va_list& args, Directive& d)
{
    for (;; ++p) {
        if (*p == u'-')
            d.leftAlign = true;
        else if (*p == u'+' || *p == u' ' || *p == u'#' || *p == u'0')
            d.flags += static_cast<char>(*p);
        else
            break;
    }
    if (d.leftAlign)
        d.flags += '-';
    if (*p == u'*') {
        d.width = va_arg(args, int);
        // A negative width from an argument means left alignment with the absolute width. INT_MIN
        // has no positive counterpart in an int, so it becomes INT_MAX.
        if (d.width < 0) {
            d.leftAlign = true;
            d.flags += '-';
            d.width = d.width == INT_MIN ? INT_MAX : -d.width;
        }
        ++p;
    } else {
        for (; *p >= u'0' && *p <= u'9'; ++p) {
            // Up to this limit, width * 10 + 9 still fits in an int. A longer run of digits makes
            // the directive malformed instead of overflowing.
            if (d.width > (INT_MAX - 9) / 10)
                return false;
            d.width = d.width * 10 + (*p - u'0');
        }
    }
    if (*p == u'.') {
        ++p;
        // A '.' without digits means precision 0. A negative precision from an argument counts as
        // not given and returns to -1.
        d.precision = 0;
        if (*p == u'*') {
            d.precision = va_arg(args, int);
            if (d.precision < 0)
                d.precision = -1;
            ++p;
        } else {
            for (; *p >= u'0' && *p <= u'9'; ++p) {
                if (d.precision > (INT_MAX - 9) / 10)
                    return false;
                d.precision = d.precision * 10 + (*p - u'0');
            }
        }
    }
    size_t n = 0;
    // I64 and I32 must be tested before the general loop, which would accept the 'I' alone and
    // leave the digits to be taken for the conversion. I32 leaves the length empty, so a plain int
    // is fetched.
    if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
        std::strcpy(d.length, "ll");
        p += 3;
        n = 2;
    } else if (p[0] == u'I' && p[1] == u'3' && p[2] == u'2') {
        p += 3;
    } else {
        // At most two letters are stored, so the zero-filled four-place array stays NUL-terminated
        // for IsLength().
        while (n < 2 && (*p == u'h' || *p == u'l' || *p == u'L' || *p == u'j' || *p == u'z' || *p == u't'
                         || *p == u'q' || *p == u'w' || *p == u'I')) {
            d.length[n++] = static_cast<char>(*p++);
        }
    }
    if (IsLength(d, "q") || IsLength(d, "j"))
        std::strcpy(d.length, "ll");
    else if (IsLength(d, "I"))
        std::strcpy(d.length, "z");
    d.conversion = static_cast<char>(*p);
    // On success p stays on the conversion letter and the caller's loop steps past it. A format
    // that ends inside a directive is refused here, which keeps that step from passing the NUL.
    return *p != 0 && *p < 128;
}

// The platform's wide formatter: %s and %c take wide arguments, %S and %C
// narrow ones. Returns the whole length, or -1 for a malformed format.
int64_t FormatWideNative(char16_t* buffer, size_t size, const char16_t* format, va_list args)
{
    WideSink sink{buffer, size};
    va_list list;
    // Working on a copy leaves the caller's list unread, so GrowInto() can run the same arguments
    // again. The helpers take the copy by reference, so each fetch moves on to the next argument.
    va_copy(list, args);
    bool ok = true;
    for (const char16_t* p = format; *p && ok; ++p) {
        if (*p != u'%') {
            sink.Put(*p);
            continue;
        }
        ++p;
        if (*p == u'%') {
            sink.Put(u'%');
            continue;
        }
        Directive d;
        if (!ParseDirective(p, list, d)) {
            ok = false;
            break;
        }
        const bool narrowLength = IsLength(d, "h") || IsLength(d, "hh");
        const bool wideLength = IsLength(d, "l") || IsLength(d, "w");
        switch (d.conversion) {
        case 's':
        case 'S': {
            // An explicit length wins over the letter's case. A caller's %s arrives here as %S and
            // is narrow, while %hs was not rewritten and is narrow through its length.
            const bool wide = wideLength || (!narrowLength && d.conversion == 's');
            if (wide)
                PutWideText(sink, d, va_arg(list, const char16_t*));
            else
                ok = PutNarrowText(sink, d, va_arg(list, const char*));
            break;
        }
        case 'c':
        case 'C': {
            const bool wide = wideLength || (!narrowLength && d.conversion == 'c');
            const int value = va_arg(list, int);
            if (wide) {
                const char16_t unit = static_cast<char16_t>(value);
                Directive one = d;
                // The precision is dropped so that it cannot suppress the character. The unit is
                // passed with a count of 1 rather than as a terminated text, so a zero unit is
                // written too.
                one.precision = -1;
                PutPadded(sink, one, &unit, 1);
            } else {
                const char text[2] = {static_cast<char>(value), 0};
                Directive one = d;
                // A narrow character goes through the locale conversion as a one-character text.
                // Character 0 makes that text empty, so just the padding comes out.
                one.precision = 1;
                ok = PutNarrowText(sink, one, text);
            }
            break;
        }
        case 'd':
        case 'i':
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            ok = PutInteger(sink, d, list);
            break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (IsLength(d, "L"))
                ok = PutNumber(sink, d, va_arg(list, long double));
            else
                ok = PutNumber(sink, d, va_arg(list, double));
            break;
        case 'p': {
            Directive plain = d;
            plain.length[0] = 0;
            ok = PutNumber(sink, plain, va_arg(list, void*));
            break;
        }
        default:
            // %n and unknown conversions are refused.
            ok = false;
            break;
        }
    }
    va_end(list);
    // The NUL is written even after a failure, so a buffer with a size above 0 is terminated when
    // -1 is returned.
    sink.Finish();
    if (!ok || sink.length > size_t(INT32_MAX))
        return -1;
    return static_cast<int64_t>(sink.length);
}

// The growing loop over a formatter that returns the whole length of its text
// (or -1 when it fails at any size): sizes that cannot hold the text are
// skipped, since each of them would fail.
template <typename String, typename Formatter>
bool GrowInto(String& out, uint32_t firstSize, Formatter format)
{
    uint32_t size = firstSize ? firstSize : kFirstSize;
    String buffer;
    for (;;) {
        buffer.assign(size, 0);
        const int64_t needed = format(buffer.data(), size);
        const int32_t result = FitOrFail(needed, size);
        if (result > 0) {
            // Assigning through c_str() cuts the result at the first NUL, so a zero character
            // formatted into the text ends it there.
            out.assign(buffer.c_str());
            return true;
        }
        // An empty text, a failure at every size, or the last attempt.
        if (result == 0 || needed < 0 || size >= kLastSize)
            return false;
        size = NextSize(size, needed);
    }
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace qx_format_detail

using namespace qx_format_detail;

int32_t qxFormat(char* buffer, int32_t size, const char* format, va_list args)
{
    if (!buffer || !format || size <= 0)
        return -1;
    va_list list;
    va_copy(list, args);
    const int length = std::vsnprintf(buffer, static_cast<size_t>(size), format, list);
    va_end(list);
    // A text that was cut short returns -1, but the buffer still holds its terminated beginning.
    return FitOrFail(length, size);
}

int32_t qxFormat(char* buffer, int32_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int32_t result = qxFormat(buffer, size, format, args);
    va_end(args);
    return result;
}

char16_t* qxRewriteWideFormat(const char16_t* format)
{
    if (!format)
        return nullptr;
    const size_t length = static_cast<size_t>(qxWideLength(format));
    auto* copy = static_cast<char16_t*>(std::malloc((length + 1) * sizeof(char16_t)));
    if (!copy)
        return nullptr;
    // The terminator is copied as well. It stops the digit scans below, so j can reach length but
    // not pass it. The swaps replace one unit by another, so the block never needs to grow.
    std::memcpy(copy, format, (length + 1) * sizeof(char16_t));
    size_t i = 0;
    while (i < length) {
        if (copy[i] != u'%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        // Skipping both signs keeps the second '%' from starting a directive: "%%s" stays as it
        // is, while "%-10s" becomes "%-10S".
        if (copy[j] == u'%') {
            i = j + 1;
            continue;
        }
        if (copy[j] == u'-')
            ++j;
        while (IsDigit(copy[j]))
            ++j;
        if (copy[j] == u'.') {
            ++j;
            while (IsDigit(copy[j]))
                ++j;
        }
        switch (copy[j]) {
        case u'S':
            copy[j] = u's';
            break;
        case u's':
            copy[j] = u'S';
            break;
        case u'C':
            copy[j] = u'c';
            break;
        case u'c':
            copy[j] = u'C';
            break;
        default:
            // Scanning resumes at the unit that stopped it, not after it, because that unit may be
            // a '%' that starts a directive of its own.
            i = j;
            continue;
        }
        i = j + 1;
    }
    return copy;
}

int32_t qxFormatWide(char16_t* buffer, int32_t size, const char16_t* format, va_list args)
{
    if (!buffer || !format || size <= 0)
        return -1;
    char16_t* rewritten = qxRewriteWideFormat(format);
    if (!rewritten)
        return -1;
    const int64_t length = FormatWideNative(buffer, static_cast<size_t>(size), rewritten, args);
    std::free(rewritten);
    return FitOrFail(length, size);
}

int32_t qxFormatWide(char16_t* buffer, int32_t size, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const int32_t result = qxFormatWide(buffer, size, format, args);
    va_end(args);
    return result;
}

bool qxFormatInto(std::string& out, const char* format, va_list args, uint32_t firstSize)
{
    if (!format)
        return false;
    return GrowInto(out, firstSize, [&](char* buffer, uint32_t size) -> int64_t {
        // vsnprintf() consumes the list it is given, so each attempt needs a fresh copy.
        va_list list;
        va_copy(list, args);
        const int needed = std::vsnprintf(buffer, size, format, list);
        va_end(list);
        return needed;
    });
}

bool qxFormatIntoWide(std::u16string& out, const char16_t* format, va_list args, uint32_t firstSize)
{
    char16_t* rewritten = qxRewriteWideFormat(format);
    if (!rewritten)
        return false;
    // The format is rewritten once, outside the loop, and the block must outlive all attempts. A
    // null format has already been turned away, since its rewritten form is null.
    const bool done = GrowInto(out, firstSize, [&](char16_t* buffer, uint32_t size) {
        return FormatWideNative(buffer, size, rewritten, args);
    });
    std::free(rewritten);
    return done;
}
