// A calendar date and time of day with milliseconds, the value of date-time
// properties. Setters refuse (and clear) values outside the valid ranges.
#pragma once

#include "vyksdk/foundation/VykString.h"

#include <cstdint>

class VykDateTime
{
public:
    VykDateTime() = default;
    // Stores the fields; an invalid combination clears all of them.
    VykDateTime(int day, int month, int year, int hour = 0, int minute = 0, int second = 0,
                int millisecond = 0);

    // Valid: month 1-12, day 1-31 (not checked against the month's length),
    // year 0-32767, hour 0-23, minute 0-59, second 0-59, millisecond 0-999.
    bool IsValid() const;
    // All fields 0 (not a valid value).
    void Clear();

    // Store the fields; false, with every field cleared, when the whole value
    // is then not valid (so SetTime needs a valid date first).
    bool SetDate(int day, int month, int year);
    bool SetTime(int hour, int minute, int second, int millisecond = 0);
    // The current UTC date and time; false (cleared) when the clock cannot be read.
    bool SetNowUTC();

    int GetDay() const { return mDay; }
    int GetMonth() const { return mMonth; }
    int GetYear() const { return mYear; }
    int GetHour() const { return mHour; }
    int GetMinute() const { return mMinute; }
    int GetSecond() const { return mSecond; }
    int GetMillisecond() const { return mMillisecond; }

    bool operator==(const VykDateTime& other) const;
    bool operator!=(const VykDateTime& other) const { return !(*this == other); }

    // "DD/MM/YYYY hh:mm:ss.mmm"; the empty text for an invalid value.
    VykString ToString() const;
    // Reads the form ToString writes (fields may have fewer digits); false, with
    // the value unchanged, for null, unreadable or invalid text.
    bool FromString(const char* text);

private:
    uint16_t mMillisecond = 0;
    int16_t mYear = 0;
    uint8_t mMonth = 0;
    uint8_t mDay = 0;
    uint8_t mHour = 0;
    uint8_t mMinute = 0;
    uint8_t mSecond = 0;
};
