/*
 * Converts times between two tick rates by splitting each value into whole seconds and a remainder
 * below one second, because multiplying a long time directly by the other rate could overflow 64
 * bits. Both directions share the same constants and the same values that pass through unchanged.
 * The time-code setting is a separate atomic integer and has no effect on the conversions.
 */
#include "vyksdk/foundation/VykOldFileTicks.h"

#include <atomic>

namespace vyk_old_file_ticks_detail {

constexpr int64_t kTicksPerSecond = 141120000;
constexpr int64_t kTicksPerMinute = 8467200000;
constexpr int64_t kTicksPerHour = 508032000000;
constexpr int64_t kOldFilePerSecond = kVykOldFileTicksPerSecond;
constexpr int64_t kOldFilePerMinute = 2771169480000;
constexpr int64_t kOldFilePerHour = 166270168800000;

// Set by every exporter made, on whatever thread.
constinit std::atomic<int> gTimeCodeDefinition{127};

bool StaysUnchanged(int64_t value)
{
    return value == 0 || value == INT64_MAX || value == -INT64_MAX;
}

} // namespace vyk_old_file_ticks_detail

int64_t VykOldFileTicksToTime(int64_t oldFileTicks)
{
    namespace d = vyk_old_file_ticks_detail;
    if (d::StaysUnchanged(oldFileTicks))
        return oldFileTicks;
    // Hours round toward negative infinity, so the other parts are never negative.
    int64_t hours = oldFileTicks / d::kOldFilePerHour;
    int64_t rest = oldFileTicks % d::kOldFilePerHour;
    // Division truncates toward zero, so a negative remainder borrows one hour: -46186158000
    // becomes hour -1, minute 59, second 59, which adds up to -1 second.
    if (rest < 0) {
        --hours;
        rest += d::kOldFilePerHour;
    }
    const int64_t minutes = rest / d::kOldFilePerMinute;
    const int64_t seconds = (rest % d::kOldFilePerMinute) / d::kOldFilePerSecond;
    const int64_t below = rest % d::kOldFilePerSecond;
    // The whole-second count is formed in 64 bits: at 32 bits it wraps after 68 years.
    const int64_t wholeSeconds = (hours * 60 + minutes) * 60 + seconds;
    // 164 is about half of the 327.28 old ticks in one tick, so the division rounds to nearest. A
    // remainder that rounds up to a full second simply carries into the sum.
    return wholeSeconds * d::kTicksPerSecond + (below + 164) * 141120 / 46186158;
}

int64_t VykTimeToOldFileTicks(int64_t ticks)
{
    namespace d = vyk_old_file_ticks_detail;
    if (d::StaysUnchanged(ticks))
        return ticks;
    const bool negative = ticks < 0;
    // Negating as unsigned also works for INT64_MIN, where signed negation would overflow.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(ticks) : static_cast<uint64_t>(ticks);
    const uint64_t hours = magnitude / d::kTicksPerHour;
    const uint64_t minutes = (magnitude % d::kTicksPerHour) / d::kTicksPerMinute;
    const uint64_t seconds = (magnitude % d::kTicksPerMinute) / d::kTicksPerSecond;
    const uint64_t below = magnitude % d::kTicksPerSecond;
    const uint64_t wholeSeconds = (hours * 60 + minutes) * 60 + seconds;
    // Beyond the older range the result would wrap: it saturates instead.
    const uint64_t limit = (static_cast<uint64_t>(INT64_MAX) - d::kOldFilePerSecond) / d::kOldFilePerSecond;
    // The limit keeps one second in reserve, so adding the part below a second cannot pass
    // INT64_MAX.
    if (wholeSeconds > limit)
        return negative ? -INT64_MAX : INT64_MAX;
    const int64_t result = static_cast<int64_t>(wholeSeconds * d::kOldFilePerSecond + below * 46186158 / 141120);
    return negative ? -result : result;
}

void VykSetTimeCodeDefinition(int value)
{
    vyk_old_file_ticks_detail::gTimeCodeDefinition.store(value == 0 ? 0 : 127, std::memory_order_relaxed);
}

int VykGetTimeCodeDefinition()
{
    return vyk_old_file_ticks_detail::gTimeCodeDefinition.load(std::memory_order_relaxed);
}
