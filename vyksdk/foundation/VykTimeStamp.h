// A calendar date and time, written into files as their creation time.
#pragma once

#include <cstdint>

class VykTimeStamp
{
public:
    VykTimeStamp() = default;
    VykTimeStamp(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                 int32_t millisecond)
        : mYear(year), mMonth(month), mDay(day), mHour(hour), mMinute(minute), mSecond(second),
          mMillisecond(millisecond)
    {
    }

    // The current local date and time, milliseconds included. False (and all
    // fields 0) when the system clock cannot be read.
    bool SetNow();

    int32_t GetYear() const { return mYear; }
    int32_t GetMonth() const { return mMonth; }
    int32_t GetDay() const { return mDay; }
    int32_t GetHour() const { return mHour; }
    int32_t GetMinute() const { return mMinute; }
    int32_t GetSecond() const { return mSecond; }
    int32_t GetMillisecond() const { return mMillisecond; }

    bool operator==(const VykTimeStamp& other) const = default;

private:
    int32_t mYear = 0;
    int32_t mMonth = 0;
    int32_t mDay = 0;
    int32_t mHour = 0;
    int32_t mMinute = 0;
    int32_t mSecond = 0;
    int32_t mMillisecond = 0;
};
