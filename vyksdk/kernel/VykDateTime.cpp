/*
 * Keeps a date and time in narrow integer fields and converts it to and from text. The constructor
 * and the setters write the fields first, then test the result with IsValid and compare it with
 * the arguments, clearing everything on a mismatch. FromString instead parses into locals and a
 * temporary, driven by a table of field widths and separators, and assigns only a valid result, so
 * a failed parse leaves the old value in place.
 */
#include "vyksdk/kernel/VykDateTime.h"

#include "vyksdk/foundation/VykNumberText.h"
#include "vyksdk/foundation/platform/VykPlatformTime.h"

#include <cstdio>

namespace vyk_date_time_detail {

// Reads one "%<width>d" field as sscanf does: leading white space, then at most
// width characters of an optional sign and digits. False without a digit.
bool ReadField(const char*& p, int width, int& out)
{
    while (VykIsCSpace(*p))
        ++p;
    int used = 0;
    bool negative = false;
    // The sign uses up one character of the width, so with width 2 the text "-12" gives -1 and
    // leaves "2" unread.
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
        ++used;
    }
    int value = 0;
    int digits = 0;
    while (used < width && *p >= '0' && *p <= '9') {
        value = value * 10 + (*p - '0');
        ++p;
        ++used;
        ++digits;
    }
    if (digits == 0)
        return false;
    out = negative ? -value : value;
    return true;
}

// A space matches any run of white space, even an empty one, so "01/02/202410:20:30.000" still
// splits after the four-digit year. Any other literal must match exactly.
bool ReadLiteral(const char*& p, char literal)
{
    if (literal == ' ') {
        while (VykIsCSpace(*p))
            ++p;
        return true;
    }
    if (*p != literal)
        return false;
    ++p;
    return true;
}

// The fields of "%02d/%02d/%04d %02d:%02d:%02d.%03d": width and the text after each.
struct TextField
{
    int width;
    char after;
};
// The zero after the milliseconds means that no separator is asked for, so text following them is
// ignored.
constexpr TextField kTextFields[7] = {{2, '/'}, {2, '/'}, {4, ' '}, {2, ':'}, {2, ':'}, {2, '.'}, {3, '\0'}};

} // namespace vyk_date_time_detail

VykDateTime::VykDateTime(int day, int month, int year, int hour, int minute, int second, int millisecond)
{
    mDay = static_cast<uint8_t>(day);
    mMonth = static_cast<uint8_t>(month);
    mYear = static_cast<int16_t>(year);
    mHour = static_cast<uint8_t>(hour);
    mMinute = static_cast<uint8_t>(minute);
    mSecond = static_cast<uint8_t>(second);
    mMillisecond = static_cast<uint16_t>(millisecond);
    // A field that did not survive narrowing is out of range too.
    if (!IsValid() || mDay != day || mMonth != month || mYear != year || mHour != hour ||
        mMinute != minute || mSecond != second || mMillisecond != millisecond)
        Clear();
}

// Tests the day, month and time together, so a cleared value fails on its zero month and day. The
// unsigned fields need no lower bound where zero is allowed; the signed year does.
bool VykDateTime::IsValid() const
{
    return mMonth >= 1 && mMonth <= 12 && mDay >= 1 && mDay <= 31 && mYear >= 0 && mHour <= 23 &&
           mMinute <= 59 && mSecond <= 59 && mMillisecond <= 999;
}

void VykDateTime::Clear()
{
    *this = VykDateTime();
}

bool VykDateTime::SetDate(int day, int month, int year)
{
    mDay = static_cast<uint8_t>(day);
    mMonth = static_cast<uint8_t>(month);
    mYear = static_cast<int16_t>(year);
    // Comparing with the arguments catches narrowing: day 257 is stored as 1, which IsValid alone
    // would accept. The time already stored is kept and takes part in the test.
    if (IsValid() && mDay == day && mMonth == month && mYear == year)
        return true;
    Clear();
    return false;
}

bool VykDateTime::SetTime(int hour, int minute, int second, int millisecond)
{
    mHour = static_cast<uint8_t>(hour);
    mMinute = static_cast<uint8_t>(minute);
    mSecond = static_cast<uint8_t>(second);
    mMillisecond = static_cast<uint16_t>(millisecond);
    if (IsValid() && mHour == hour && mMinute == minute && mSecond == second && mMillisecond == millisecond)
        return true;
    Clear();
    return false;
}

bool VykDateTime::SetNowUTC()
{
    Clear();
    VykCalendarTime now;
    if (!VykPlatformGetUtcTime(now))
        return false;
    // A leap second reads as the 59th second.
    const int second = now.second > 59 ? 59 : now.second;
    // The date goes first because SetTime clears everything while the date is still zero.
    return SetDate(now.day, now.month, now.year) && SetTime(now.hour, now.minute, second, now.millisecond);
}

bool VykDateTime::operator==(const VykDateTime& other) const
{
    return mMillisecond == other.mMillisecond && mYear == other.mYear && mMonth == other.mMonth &&
           mDay == other.mDay && mHour == other.mHour && mMinute == other.mMinute && mSecond == other.mSecond;
}

VykString VykDateTime::ToString() const
{
    if (!IsValid())
        return VykString();
    // Every field is within its range here, so the text is exactly 23 bytes;
    // the buffer is sized for any int so the compiler can see nothing is cut.
    char text[80];
    std::snprintf(text, sizeof(text), "%02d/%02d/%04d %02d:%02d:%02d.%03d", mDay, mMonth, mYear, mHour,
                  mMinute, mSecond, mMillisecond);
    return VykString(text);
}

bool VykDateTime::FromString(const char* text)
{
    if (!text)
        return false;
    using vyk_date_time_detail::kTextFields;
    int values[7] = {};
    const char* p = text;
    for (int i = 0; i < 7; ++i) {
        if (!vyk_date_time_detail::ReadField(p, kTextFields[i].width, values[i]))
            return false;
        if (kTextFields[i].after && !vyk_date_time_detail::ReadLiteral(p, kTextFields[i].after))
            return false;
    }
    // Narrowing needs no comparison here: the widths limit the values to 99, 9999 and 999, and a
    // negative one fails IsValid, as -1 becomes 255 in a byte and a negative year stays negative.
    VykDateTime parsed;
    parsed.mDay = static_cast<uint8_t>(values[0]);
    parsed.mMonth = static_cast<uint8_t>(values[1]);
    parsed.mYear = static_cast<int16_t>(values[2]);
    parsed.mHour = static_cast<uint8_t>(values[3]);
    parsed.mMinute = static_cast<uint8_t>(values[4]);
    parsed.mSecond = static_cast<uint8_t>(values[5]);
    // The digits are a plain count, not a fraction: ".5" means 5 milliseconds, not 500.
    parsed.mMillisecond = static_cast<uint16_t>(values[6]);
    if (!parsed.IsValid())
        return false;
    *this = parsed;
    return true;
}
