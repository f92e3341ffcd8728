/*
 * Turns 64-bit tick counts into frames, time codes, seconds and text, and back again, for a fixed
 * set of frame-rate modes. Public calls first resolve the default mode or protocol to the
 * process-wide one, then work from the integer durations that Info gives for the mode; Compose
 * builds ticks from a time code and Split takes them apart, and the text readers and writers rest
 * on these two. Names, labels and nominal rates come from a table whose custom row can be changed
 * while the program runs. That row and the global settings are plain variables without a lock, so
 * set them before other threads work with times.
 */
#include "vyksdk/foundation/VykTime.h"

#include "vyksdk/foundation/VykAscii.h"
#include "vyksdk/foundation/VykNumberText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vyk_time_detail {

// Rates for the table and for rate look-ups. The built-in modes take their durations from the
// whole tick counts in Info, so the rounding of these quotients does not reach composed times.
constexpr double kNtscRate = 30000.0 / 1001.0;
constexpr double kFilmRate = 24000.0 / 1001.0;
constexpr double kNtsc60Rate = 60000.0 / 1001.0;
constexpr double kNtsc120Rate = 120000.0 / 1001.0;

// Indexed by mode. Row 14 is the only one that changes after start-up.
constinit VykFrameRateEntry gTable[kVykTimeModeCount] = {
    VykFrameRateEntry(),
    VykFrameRateEntry(120.0, "120", VykTimeMode::Frames120, 8, "120 fps", 3),
    VykFrameRateEntry(100.0, "100", VykTimeMode::Frames100, 7, "100 fps", 3),
    VykFrameRateEntry(60.0, "60", VykTimeMode::Frames60, 6, "60 fps", 3),
    VykFrameRateEntry(50.0, "50", VykTimeMode::Frames50, 5, "50 fps", 3),
    VykFrameRateEntry(48.0, "48", VykTimeMode::Frames48, 0, "48 fps", 3),
    VykFrameRateEntry(30.0, "30", VykTimeMode::Frames30, 3, "30 fps", 3),
    VykFrameRateEntry(),
    VykFrameRateEntry(kNtscRate, "29.97 drop", VykTimeMode::NTSC_DropFrame, 4, "NTSC Drop", 3),
    VykFrameRateEntry(kNtscRate, "29.97 full", VykTimeMode::NTSC_FullFrame, 9, "NTSC Full", 3),
    VykFrameRateEntry(25.0, "25", VykTimeMode::PAL, 2, "PAL", 3),
    VykFrameRateEntry(24.0, "24", VykTimeMode::Frames24, 1, "24 fps", 3),
    VykFrameRateEntry(1000.0, "1000", VykTimeMode::Frames1000, 11, "1000 fps", 0),
    VykFrameRateEntry(kFilmRate, "23.976", VykTimeMode::Film_FullFrame, 0, "23.976 fps", 3),
    VykFrameRateEntry(12.5, nullptr, VykTimeMode::Custom, 0, "Custom", 3),
    VykFrameRateEntry(96.0, "96", VykTimeMode::Frames96, 0, "96 fps", 3),
    VykFrameRateEntry(72.0, "72", VykTimeMode::Frames72, 0, "72 fps", 3),
    VykFrameRateEntry(kNtsc60Rate, "59.94", VykTimeMode::Frames5994, 0, "59.94 fps", 3),
    VykFrameRateEntry(kNtsc120Rate, "119.88", VykTimeMode::Frames11988, 0, "119.88 fps", 3),
};

// Gives VykGetFrameRateEntry something to refer to when the mode is outside the table.
constinit const VykFrameRateEntry kEmptyRow;

// Process-wide settings; -1 stands for a global row never set (read as row 6).
int gGlobalRow = -1;
// The mode last asked for, kept beside the row because the two can differ: with row 7 selected
// this holds 7 while the row itself reports mode 0.
VykTimeMode gGlobalModeNumber = VykTimeMode::Frames30;
VykTimeProtocol gGlobalProtocol = VykTimeProtocol::FrameCount;

// Ticks of the drop-frame time code.
constexpr int64_t kDropFrame = 4708704;
// Half a drop frame; Compose counts whole ten-minute blocks in this unit so that the field can be
// added in the same sum.
constexpr int64_t kDropField = 2354352;
constexpr int64_t kDropHour = 508031491968;        // 107892 frames
constexpr int64_t kDropBlock = 84671915328;        // 17982 frames: ten minutes
constexpr int64_t kDropMinute = 8466249792;        // 1798 frames: a minute with a drop
constexpr int64_t kDropFullMinute = 8475667200;    // 1800 frames
constexpr int64_t kDropSecond = 141261120;         // 30 frames
// The two frame numbers skipped in a dropped minute, as ticks; Split adds them back to turn a real
// frame position into a displayed one.
constexpr int64_t kDropTwoFrames = 9417408;

// 128 bits for intermediate results: the largest int of hours times kDropHour is about 1.09e21,
// far above the 9.2e18 that 64 bits hold. Results are checked with FitsTicks before they are
// narrowed.
__extension__ typedef __int128 Wide;

// What composing and splitting need to know of a mode.
struct ModeInfo {
    int64_t frame = 0;  // frame duration; 0 when the mode has none
    int64_t field = 0;  // field duration; 0 for modes without fields
    int64_t second = 0; // ticks of a time-code second
    int64_t nominalFps = 0; // frames of a time-code second, for modes with fields
    bool drop = false;
};

int ModeIndex(VykTimeMode mode)
{
    return static_cast<int>(mode);
}

// Modes may arrive as casts from any integer, so both ends are checked before one is used as an
// index.
bool InTable(VykTimeMode mode)
{
    return ModeIndex(mode) >= 0 && ModeIndex(mode) < kVykTimeModeCount;
}

// An unset global row reads as Frames30 without being written back.
const VykFrameRateEntry& GlobalRow()
{
    // Read only: times are composed on every thread.
    return gTable[gGlobalRow < 0 ? ModeIndex(VykTimeMode::Frames30) : gGlobalRow];
}

// Mode 0 stands for the global time mode. It is resolved once: a global mode
// that is itself 0 (the global row pointed at row 0 or 7) stays 0 and has no
// frame duration.
VykTimeMode Resolve(VykTimeMode mode)
{
    return mode == VykTimeMode::Default ? GlobalRow().GetMode() : mode;
}

VykTimeProtocol ResolveProtocol(VykTimeProtocol protocol)
{
    return protocol == VykTimeProtocol::DefaultProtocol ? gGlobalProtocol : protocol;
}

int64_t CustomFrameDuration()
{
    const double rate = gTable[ModeIndex(VykTimeMode::Custom)].GetRate();
    // Written as a negation so that a NaN rate also gives no duration.
    if (!(rate >= 1.0))
        return 0;
    const double ticks = static_cast<double>(VykTime::kTicksPerSecond) / rate;
    // A valid custom rate has a whole duration; do not let the division's last
    // bit truncate it to the tick below.
    const double nearest = std::nearbyint(ticks);
    // For the initial rate of 12.5 the quotient is 11289600 ticks. A quotient farther from a whole
    // number than this is truncated below.
    if (std::fabs(ticks - nearest) < 1e-6)
        return static_cast<int64_t>(nearest);
    return static_cast<int64_t>(ticks);
}

// Info of a resolved mode.
ModeInfo Info(VykTimeMode mode)
{
    constexpr int64_t second = VykTime::kTicksPerSecond;
    // For whole rates the frame times the rate is one real second: 4704000 x 30 = 141120000 ticks.
    // The 1000/1001 family instead has a time-code second of its nominal frame count, 4708704 x 30
    // = 141261120 ticks, which is 1.001 real seconds. A new mode needs its case here as well as
    // its table row.
    switch (mode) {
    case VykTimeMode::Frames120: return {1176000, 0, second, 0, false};
    case VykTimeMode::Frames100: return {1411200, 0, second, 0, false};
    case VykTimeMode::Frames60: return {2352000, 0, second, 0, false};
    case VykTimeMode::Frames50: return {2822400, 0, second, 0, false};
    case VykTimeMode::Frames48: return {2940000, 0, second, 0, false};
    case VykTimeMode::Frames30: return {4704000, 2352000, second, 30, false};
    case VykTimeMode::NTSC_DropFrame: return {kDropFrame, kDropField, kDropSecond, 30, true};
    case VykTimeMode::NTSC_FullFrame: return {4708704, 2354352, 141261120, 30, false};
    case VykTimeMode::PAL: return {5644800, 2822400, second, 25, false};
    case VykTimeMode::Frames24: return {5880000, 0, second, 0, false};
    case VykTimeMode::Frames1000: return {141120, 0, second, 0, false};
    case VykTimeMode::Film_FullFrame: return {5885880, 2942940, 141261120, 24, false};
    // Worked out on each call, since the rate of the custom row may have changed since the last
    // one.
    case VykTimeMode::Custom: return {CustomFrameDuration(), 0, second, 0, false};
    case VykTimeMode::Frames96: return {1470000, 0, second, 0, false};
    case VykTimeMode::Frames72: return {1960000, 0, second, 0, false};
    case VykTimeMode::Frames5994: return {2354352, 1177176, 141261120, 60, false};
    case VykTimeMode::Frames11988: return {1177176, 588588, 141261120, 120, false};
    // Mode 0 left unresolved, the empty row 7 and numbers outside the table end here; their zero
    // frame duration is what callers test before dividing.
    default: return {};
    }
}

bool FitsTicks(Wide value)
{
    return value >= INT64_MIN && value <= INT64_MAX;
}

// The ticks of a time code in a resolved mode; false when the mode has no frame
// duration or the result does not fit in 64 bits.
bool Compose(int hours, int minutes, int seconds, int64_t frames, int field, int residual,
             VykTimeMode mode, int64_t& out)
{
    const ModeInfo info = Info(mode);
    // On either false return out keeps its value, which lets SetTime leave the time as it was.
    if (info.frame == 0)
        return false;
    Wide ticks = 0;
    if (info.drop) {
        // Frames 0 and 1 of every minute not divisible by ten are skipped.
        const Wide blocks = Wide(hours) * 6 + minutes / 10;
        // Minute within the ten-minute block. Minute 0 has all 1800 frames and each of the other
        // nine has 1798, so position counts real frames from the start of the block.
        const int k = minutes % 10;
        Wide position = 0;
        if (k == 0)
            position = Wide(seconds) * 30 + frames;
        else if (seconds == 0)
            position = 1800 + Wide(k - 1) * 1798 + (frames > 2 ? frames - 2 : 0);
        else
            position = 1800 + Wide(k - 1) * 1798 + (frames > 0 ? frames : 0) + Wide(seconds) * 30 - 2;
        // 35964 is the number of fields in a block, 17982 x 2. Example: 0:01:00;02 gives k = 1 and
        // position 1800, the frame right after 0:00:59;29. Frames 0 and 1 of that second do not
        // exist and land on the same position; 0:01:01;00 gives 1800 + 30 - 2 = 1828.
        ticks = (blocks * 35964 + field) * kDropField + position * kDropFrame;
    } else {
        const Wide clock = Wide(hours) * 3600 + Wide(minutes) * 60 + seconds;
        // Modes with fields are summed in fields, so the second has the mode's own length; the
        // others use real seconds plus whole frames. Parts are not range-checked: 90 seconds
        // simply carry into the next minute.
        if (info.field != 0)
            ticks = (clock * info.nominalFps * 2 + Wide(frames) * 2 + field) * info.field;
        else
            ticks = clock * VykTime::kTicksPerSecond + Wide(frames) * info.frame;
    }
    // Hundredths of a frame. A positive residual is rounded up so that Split's truncation returns
    // the same number: 1 in an NTSC mode is 47087.04 ticks, stored as 47088 and read back as 1,
    // where 47087 would read back as 0.
    if (residual != 0)
        ticks += (Wide(residual) * info.frame + 99) / 100;
    if (!FitsTicks(ticks))
        return false;
    out = static_cast<int64_t>(ticks);
    return true;
}

// A split time. Only hours can be negative; the other parts count forward from the start of that
// hour. The residual is in hundredths of the whole frame, so it already includes the field.
struct TimeCode {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int frames = 0;
    int field = 0;
    int residual = 0;
};

// Rounds toward minus infinity where the built-in division rounds toward zero: -7 / 2 gives -3
// with a remainder, which becomes -4. The divisor must not be 0.
Wide FloorDiv(Wide value, Wide divisor)
{
    Wide quotient = value / divisor;
    if (value % divisor != 0 && ((value < 0) != (divisor < 0)))
        --quotient;
    return quotient;
}

// The inverse of Compose for a resolved mode. False for a mode without a frame duration, and out
// then holds zeros. Example: -1 tick at 30 fps is hour -1, 59:59, frame 29, field 1, residual 99.
bool Split(int64_t ticks, VykTimeMode mode, TimeCode& out)
{
    out = TimeCode();
    const ModeInfo info = Info(mode);
    if (info.frame == 0)
        return false;
    const Wide hour = info.drop ? kDropHour : Wide(info.second) * 3600;
    // Flooring the hours leaves rest between 0 and one hour, so the plain divisions below deal
    // with no negative values.
    const Wide hours = FloorDiv(ticks, hour);
    Wide rest = Wide(ticks) - hours * hour;
    Wide minutes = 0;
    Wide seconds = 0;
    if (info.drop) {
        const Wide blocks = rest / kDropBlock;
        rest -= blocks * kDropBlock;
        // Two frames come back for every complete minute after the first of the block.
        rest += ((rest - kDropTwoFrames) / kDropMinute) * kDropTwoFrames;
        // With the skipped numbers back, every minute is 1800 frames long. Example: real frame
        // 1800 gives (1800 - 2) / 1798 = 1, so two frames are added; 1802 is minute 1, frame 2.
        // Frame 1799 gives 0 and stays at second 59, frame 29.
        minutes = rest / kDropFullMinute + 10 * blocks;
        rest %= kDropFullMinute;
        seconds = rest / kDropSecond;
        rest %= kDropSecond;
    } else {
        const Wide minute = Wide(info.second) * 60;
        minutes = rest / minute;
        rest %= minute;
        seconds = rest / info.second;
        rest %= info.second;
    }
    const Wide frames = rest / info.frame;
    rest %= info.frame;
    Wide field = 0;
    if (info.field != 0) {
        field = rest / info.field;
        rest %= info.field;
    }
    // With fields, rest is now what remains inside the field, so the second field contributes 50.
    // Half a field into the second field is 25 + 50 = 75.
    const Wide residual = info.field != 0 ? rest * 100 / info.frame + 50 * field
                                          : (rest * 100 / info.frame) % 100;
    // The narrowing loses nothing: the whole tick range is only about 18 million hours.
    out.hours = static_cast<int>(hours);
    out.minutes = static_cast<int>(minutes);
    out.seconds = static_cast<int>(seconds);
    out.frames = static_cast<int>(frames);
    out.field = static_cast<int>(field);
    out.residual = static_cast<int>(residual);
    return true;
}

// A double truncated toward zero into the tick range; NaN gives 0.
int64_t TicksFromDouble(double value)
{
    if (std::isnan(value))
        return 0;
    // The literal rounds to 2^63 as a double, the first value that does not fit. Converting such a
    // double to int64_t is undefined, so both ends are caught before the cast.
    if (value >= 9223372036854775807.0)
        return VykTime::kInfinite;
    if (value <= -9223372036854775807.0)
        return VykTime::kMinusInfinite;
    return static_cast<int64_t>(value);
}

// The caller passes the sign the exact result would have had.
int64_t Saturate(bool negative)
{
    return negative ? VykTime::kMinusInfinite : VykTime::kInfinite;
}

// Reads a number as the C locale's strtod does; null when there is none or it
// does not fit a double.
const char* ReadDouble(const char* text, double& out)
{
    // out is written only on success, so callers may preset a fallback value.
    bool outOfRange = false;
    double value = 0.0;
    const char* end = VykScanDouble(text, value, &outOfRange);
    if (!end || outOfRange)
        return nullptr;
    out = value;
    return end;
}

// The C locale's atof.
double ParseNumber(const char* text)
{
    // Text without a usable number gives 0, which SetCustomRate then refuses as a rate.
    double value = 0.0;
    return ReadDouble(text, value) ? value : 0.0;
}

// Appends text to out (size bytes, kept terminated) as far as it fits.
void AppendBounded(char* out, size_t size, size_t& length, const char* text)
{
    // length must start below size and is carried from call to call, so successive pieces join up;
    // one place is kept for the terminator, and a piece that does not fit is cut.
    while (*text && length + 1 < size)
        out[length++] = *text++;
    out[length] = '\0';
}

// Frame-count text: reads "frames (residual)", "(residual)" or "-(residual)".
bool ParseFrameCount(const char* text, VykTimeMode mode, int64_t& out)
{
    // Expects a resolved mode; out changes only when true is returned.
    const int64_t frame = Info(mode).frame;
    if (frame == 0)
        return false;
    double frames = 0.0;
    int64_t ticks = 0;
    int64_t hundredths = 0;
    const char* p = ReadDouble(text, frames);
    if (p) {
        const double whole = std::trunc(frames);
        // The limit lies just below 2^63, about 9.22e18, so the cast that follows is defined.
        if (!std::isfinite(whole) || std::fabs(whole) >= 9.2e18)
            return false;
        // With all other parts 0 the frame count passes straight through, in drop-frame modes too.
        if (!Compose(0, 0, 0, static_cast<int64_t>(whole), 0, 0, mode, ticks))
            return false;
        while (VykIsCSpace(*p))
            ++p;
        int residual = 0;
        if (*p == '(' && VykScanInt(p + 1, residual)) {
            // A residual shown beside a negative count belongs to the frame
            // below it, as the text of a negative time shows it.
            const int64_t r = text[0] == '-' ? -int64_t(residual) : residual;
            // Example: "-3 (20)" gives r = -20 and hundredths -80, so the time is -3.80 frames: 20
            // hundredths into the frame that starts at -4. "-3 (0)" stays exactly -3.
            hundredths = r >= 0 ? r : -100 - r;
        } else {
            // The fraction of the number itself, to the nearest hundredth.
            hundredths = static_cast<int64_t>(std::floor((frames - whole) * 100.0 + 0.5));
        }
    } else {
        // No leading number, so the text has to be a residual alone.
        const bool negative = text[0] == '-';
        const char* open = negative ? text + 1 : text;
        int value = 0;
        if (*open != '(' || !VykScanInt(open + 1, value))
            return false;
        hundredths = value;
        // "-(20)" lies 20 hundredths into the frame before zero, which is -80 hundredths.
        if (negative && value != 0)
            hundredths = value > 0 ? int64_t(value) - 100 : int64_t(value) + 100;
    }
    // For positive hundredths this is the same rounding up as in Compose, so the residual reads
    // back unchanged.
    const Wide total = Wide(ticks) + (Wide(hundredths) * frame + 99) / 100;
    if (!FitsTicks(total))
        return false;
    out = static_cast<int64_t>(total);
    return true;
}

// Time-code text: "h:m:s:f:r" with ';' and '(' also separating and '.' before a
// one-digit residual (tenths).
bool ParseTimeCode(const char* text, VykTimeMode mode, int64_t& out)
{
    // Zero-filled and one longer than the copy loop can fill, so the text stays terminated.
    char buffer[25] = {};
    bool tenths = false;
    for (size_t i = 0; text[i] && i + 1 < sizeof(buffer); ++i) {
        char c = text[i];
        if (c == '(' || c == ';') {
            c = ':';
        } else if (c == '.') {
            c = ':';
            tenths = true;
        } else if (!(c == ' ' || c == ')' || c == '-' || c == ':' || (c >= '0' && c <= '9'))) {
            // Any other character refuses the whole text, including the '*' that marks a partial
            // frame in formatted text.
            return false;
        }
        buffer[i] = c;
    }
    int values[5] = {};
    int count = 0;
    const char* p = buffer;
    // Numbers are read from hours downward and the first missing one ends the scan; parts not
    // reached stay 0, so "1:2" is one hour and two minutes.
    for (; count < 5; ++count) {
        if (count > 0) {
            while (VykIsCSpace(*p))
                ++p;
            if (*p != ':')
                break;
            ++p;
        }
        const char* end = VykScanInt(p, values[count]);
        if (!end)
            break;
        p = end;
    }
    if (count < 1)
        return false;
    int residual = values[4];
    // A single digit after '.' is tenths: 5 becomes 50 hundredths. The count is checked because a
    // '.' between earlier parts is only a separator.
    if (count == 5 && tenths && residual < 10)
        residual *= 10;
    // The field is passed as 0 because the residual covers the whole frame, second field included.
    return Compose(values[0], values[1], values[2], values[3], 0, residual, mode, out);
}

} // namespace vyk_time_detail

// The 0.005 of a tick, added away from zero before truncation, makes up for products that fall
// just short: 4703999.998 becomes 4704000 and not 4703999.
void VykTime::SetSecondDouble(double seconds)
{
    const double ticks = seconds * static_cast<double>(kTicksPerSecond) + (seconds >= 0 ? 0.005 : -0.005);
    mTicks = vyk_time_detail::TicksFromDouble(ticks);
}

// A double holds tick counts exactly only up to 2^53, about two years; beyond that the lowest
// ticks are rounded.
double VykTime::GetSecondDouble() const
{
    return static_cast<double>(mTicks) / static_cast<double>(kTicksPerSecond);
}

// Saturates instead of wrapping. A sum overflows only when both operands have the same sign, so
// the sign of this one tells the direction.
VykTime VykTime::operator+(VykTime other) const
{
    int64_t result = 0;
    if (__builtin_add_overflow(mTicks, other.mTicks, &result))
        return VykTime(vyk_time_detail::Saturate(mTicks < 0));
    return VykTime(result);
}

// A difference overflows only when the signs differ, and the exact result then has the sign of the
// left operand.
VykTime VykTime::operator-(VykTime other) const
{
    int64_t result = 0;
    if (__builtin_sub_overflow(mTicks, other.mTicks, &result))
        return VykTime(vyk_time_detail::Saturate(mTicks < 0));
    return VykTime(result);
}

VykTime VykTime::operator*(int64_t factor) const
{
    int64_t result = 0;
    if (__builtin_mul_overflow(mTicks, factor, &result))
        return VykTime(vyk_time_detail::Saturate((mTicks < 0) != (factor < 0)));
    return VykTime(result);
}

// Multiplies the raw tick counts, so the product of two one-second times is not one second.
VykTime VykTime::operator*(VykTime other) const
{
    int64_t result = 0;
    if (__builtin_mul_overflow(mTicks, other.mTicks, &result))
        return VykTime(vyk_time_detail::Saturate((mTicks < 0) != (other.mTicks < 0)));
    return VykTime(result);
}

// Whole quotient of the tick counts, truncated toward zero; a zero divisor gives 0.
VykTime VykTime::operator/(VykTime other) const
{
    if (other.mTicks == 0)
        return VykTime(0);
    // The one quotient that does not fit, 2^63; the plain division would be undefined.
    if (mTicks == INT64_MIN && other.mTicks == -1)
        return VykTime(kInfinite);
    return VykTime(mTicks / other.mTicks);
}

// Truncates toward zero, so times less than a minute before zero also give 0.
int64_t VykGetMinuteCount(int64_t ticks)
{
    return ticks / VykTime::kTicksPerMinute;
}

int64_t VykGetSecondCount(int64_t ticks)
{
    return ticks / VykTime::kTicksPerSecond;
}

// Returns 0 when the resolved mode has no frame duration; callers that divide by it must test for
// that.
int64_t VykTime::GetFrameDuration(VykTimeMode mode)
{
    return vyk_time_detail::Info(vyk_time_detail::Resolve(mode)).frame;
}

void VykTime::SetTime(int hours, int minutes, int seconds, int64_t frames, int field, VykTimeMode mode)
{
    SetTime(hours, minutes, seconds, frames, field, 0, mode);
}

// Leaves the time unchanged when the mode has no frame duration or the result does not fit in 64
// bits.
void VykTime::SetTime(int hours, int minutes, int seconds, int64_t frames, int field, int residual,
                      VykTimeMode mode)
{
    int64_t ticks = 0;
    if (vyk_time_detail::Compose(hours, minutes, seconds, frames, field, residual, vyk_time_detail::Resolve(mode), ticks))
        mTicks = ticks;
}

// The outputs are written in every case: on a false return they are all 0, because Split clears
// its result first.
bool VykTime::GetTime(int& hours, int& minutes, int& seconds, int& frames, int& field, int& residual,
                      VykTimeMode mode) const
{
    vyk_time_detail::TimeCode code;
    const bool done = vyk_time_detail::Split(mTicks, vyk_time_detail::Resolve(mode), code);
    hours = code.hours;
    minutes = code.minutes;
    seconds = code.seconds;
    frames = code.frames;
    field = code.field;
    residual = code.residual;
    return done;
}

int VykTime::GetResidual(VykTimeMode mode) const
{
    vyk_time_detail::TimeCode code;
    vyk_time_detail::Split(mTicks, vyk_time_detail::Resolve(mode), code);
    return code.residual;
}

// Takes a running count of real frames, not a displayed number: in drop-frame mode 1800 is the
// frame shown as 0:01:00;02. Like SetTime, it keeps the old time on failure.
void VykTime::SetFrame(int64_t frames, VykTimeMode mode)
{
    SetTime(0, 0, 0, frames, 0, mode);
}

// Unlike SetFrame, this replaces the time in every case: a mode without a frame duration gives 0,
// and products beyond the tick range saturate.
void VykTime::SetFrameDouble(double frames, VykTimeMode mode)
{
    mTicks = vyk_time_detail::TicksFromDouble(static_cast<double>(GetFrameDuration(mode)) * frames);
}

// Truncates toward zero, so a time less than one frame before zero is in frame 0, while GetTime
// places it in the last frame of hour -1.
int64_t VykTime::GetFrameCount(VykTimeMode mode) const
{
    const int64_t frame = GetFrameDuration(mode);
    return frame == 0 ? 0 : mTicks / frame;
}

double VykTime::GetFrameCountDouble(VykTimeMode mode) const
{
    const int64_t frame = GetFrameDuration(mode);
    return frame == 0 ? 0.0 : static_cast<double>(mTicks) / static_cast<double>(frame);
}

// Counts half frames in every mode, including those that Info lists without fields: at 24 fps a
// half is 2940000 ticks.
int64_t VykTime::GetFieldCount(VykTimeMode mode) const
{
    const int64_t half = GetFrameDuration(mode) / 2;
    return half == 0 ? 0 : mTicks / half;
}

// Works on the frame grid of the global mode. Without round the time is cut toward zero; with it
// the nearer frame start is taken, the later one at exactly half.
VykTime VykTime::GetFramedTime(bool round) const
{
    const int64_t frame = GetFrameDuration(VykTimeMode::Default);
    if (frame == 0)
        return VykTime(0);
    if (!round)
        return VykTime((mTicks / frame) * frame);
    // The frame starts on either side of the time, also for negative times.
    const vyk_time_detail::Wide start = vyk_time_detail::FloorDiv(mTicks, frame) * frame;
    // At 30 fps a time of -1 tick has start -4704000 and next 0; it is 4703999 ticks past start,
    // more than half a frame, so it rounds to 0.
    const vyk_time_detail::Wide next = start + frame;
    // Of two starts only one may lie in the tick range: that one is taken.
    const bool later = start < INT64_MIN || ((vyk_time_detail::Wide(mTicks) - start) * 2 >= frame && next <= INT64_MAX);
    return VykTime(static_cast<int64_t>(later ? next : start));
}

bool VykTime::IsDropFrame(VykTimeMode mode)
{
    return vyk_time_detail::Resolve(mode) == VykTimeMode::NTSC_DropFrame;
}

char VykTime::GetFrameSeparator(VykTimeMode mode)
{
    return IsDropFrame(mode) ? ';' : ':';
}

// Ignores mode 0 and modes outside the table. Custom passes even when it is already set, because
// the call may bring a new rate.
void VykSetGlobalTimeMode(VykTimeMode mode, double customRate)
{
    if (mode == VykTimeMode::Default || !vyk_time_detail::InTable(mode))
        return;
    if (mode != VykTimeMode::Custom && mode == vyk_time_detail::gGlobalModeNumber)
        return;
    vyk_time_detail::gGlobalModeNumber = mode;
    vyk_time_detail::gGlobalRow = vyk_time_detail::ModeIndex(mode);
    // An invalid rate is refused by the row, which keeps its former rate, but Custom is the global
    // mode by then.
    if (mode == VykTimeMode::Custom)
        vyk_time_detail::gTable[vyk_time_detail::gGlobalRow].SetCustomRate(customRate);
}

// Differs from VykSetGlobalTimeMode in two ways: mode 0 is accepted, after which default-mode
// times have no frame duration, and Custom returns early when it is already current, leaving its
// rate alone.
void VykTime::SetGlobalTimeMode(VykTimeMode mode, double customRate)
{
    if (!vyk_time_detail::InTable(mode) || mode == vyk_time_detail::GlobalRow().GetMode())
        return;
    vyk_time_detail::gGlobalModeNumber = mode;
    vyk_time_detail::gGlobalRow = vyk_time_detail::ModeIndex(mode);
    if (mode == VykTimeMode::Custom)
        vyk_time_detail::gTable[vyk_time_detail::gGlobalRow].SetCustomRate(customRate);
}

// Reports the mode stored in the selected row, not the number last asked for, so with row 7
// selected the answer is mode 0.
VykTimeMode VykGetGlobalTimeMode()
{
    return vyk_time_detail::GlobalRow().GetMode();
}

VykTimeMode VykTime::GetGlobalTimeMode()
{
    return VykGetGlobalTimeMode();
}

// Returns the protocol just set, not the previous one.
VykTimeProtocol VykSetGlobalTimeProtocol(VykTimeProtocol protocol)
{
    vyk_time_detail::gGlobalProtocol = protocol;
    return protocol;
}

VykTimeProtocol VykTime::SetGlobalTimeProtocol(VykTimeProtocol protocol)
{
    return VykSetGlobalTimeProtocol(protocol);
}

VykTimeProtocol VykGetGlobalTimeProtocol()
{
    return vyk_time_detail::gGlobalProtocol;
}

VykTimeProtocol VykTime::GetGlobalTimeProtocol()
{
    return vyk_time_detail::gGlobalProtocol;
}

// Changes no state: the table is initialised at compile time, and an unset global row already
// reads as Frames30.
void VykInitGlobalTimeMode()
{
    vyk_time_detail::GlobalRow();
}

// Only the custom row accepts a rate, and only one that VykIsValidCustomFrameRate allows.
bool VykFrameRateEntry::SetCustomRate(double rate)
{
    if (mMode != VykTimeMode::Custom || !VykIsValidCustomFrameRate(rate))
        return false;
    mRate = rate;
    char name[kCustomNameSize] = {};
    // Formats with up to six significant digits, independent of the locale; 12.5 becomes "12.5".
    // The last byte is left out of the range and stays the terminator.
    const auto result = std::to_chars(name, name + sizeof(name) - 1, rate, std::chars_format::general, 6);
    if (result.ec != std::errc())
        return false;
    // Copies the whole buffer, so no tail of a longer earlier name remains.
    std::memcpy(mCustomName, name, sizeof(mCustomName));
    return true;
}

// Gives the rate as a ratio of 32-bit numbers with as many decimals as fit; the ratio is not
// reduced to lowest terms.
void VykFrameRateEntry::GetRateFraction(uint32_t& numerator, uint32_t& denominator) const
{
    switch (mMode) {
    case VykTimeMode::NTSC_DropFrame:
    case VykTimeMode::NTSC_FullFrame:
        numerator = 2997002997u;
        denominator = 100000000u;
        return;
    case VykTimeMode::Film_FullFrame:
        numerator = 2397602397u;
        denominator = 100000000u;
        return;
    case VykTimeMode::Frames5994:
        // 59.94005994 with eight decimals would need 5994005994, more than 32 bits hold, so
        // numerator and denominator are both halved; the 119.88 rate below is quartered for the
        // same reason.
        numerator = 2997002997u;
        denominator = 50000000u;
        return;
    case VykTimeMode::Frames11988:
        numerator = 2997002997u;
        denominator = 25000000u;
        return;
    default:
        break;
    }
    // Negative, NaN and too large rates are reported as 0/1.
    const double rate = mRate >= 0.0 && mRate <= 4294967295.0 ? mRate : 0.0;
    if (rate == std::floor(rate)) {
        numerator = static_cast<uint32_t>(rate);
        denominator = 1;
        return;
    }
    // Eight decimals where the numerator fits in 32 bits, fewer for large rates.
    uint32_t scale = 100000000u;
    // Example: 12.5 keeps the full scale and gives 1250000000 / 100000000, while 62.5 would need
    // 6250000000 and drops to 625000000 / 10000000.
    while (scale > 1 && rate * scale > 4294967295.0)
        scale /= 10;
    numerator = static_cast<uint32_t>(rate * scale);
    denominator = scale;
}

// The reference points into the live table, so what it shows for Custom changes with the custom
// rate.
const VykFrameRateEntry& VykGetFrameRateEntry(VykTimeMode mode)
{
    return vyk_time_detail::InTable(mode) ? vyk_time_detail::gTable[vyk_time_detail::ModeIndex(mode)] : vyk_time_detail::kEmptyRow;
}

bool VykSetCustomFrameRate(double rate)
{
    return vyk_time_detail::gTable[vyk_time_detail::ModeIndex(VykTimeMode::Custom)].SetCustomRate(rate);
}

// Resolves mode 0 to the global mode first; VykGetTimeModeRate does not and reads the row as it
// stands.
double VykGetFrameRate(VykTimeMode mode)
{
    return VykGetFrameRateEntry(vyk_time_detail::Resolve(mode)).GetRate();
}

double VykGetTimeModeRate(VykTimeMode mode)
{
    return VykGetFrameRateEntry(mode).GetRate();
}

const char* VykGetTimeModeName(VykTimeMode mode)
{
    return VykGetFrameRateEntry(mode).GetName();
}

const char* VykGetTimeModeLabel(VykTimeMode mode)
{
    return VykGetFrameRateEntry(mode).GetLabel();
}

int32_t VykGetTimeModeLegacyIndex(VykTimeMode mode)
{
    return VykGetFrameRateEntry(mode).GetLegacyIndex();
}

// Several rows share an index, so the first in table order wins; an unknown index gives Frames30.
VykTimeMode VykGetTimeModeFromLegacyIndex(int32_t index)
{
    for (const VykFrameRateEntry& row : vyk_time_detail::gTable) {
        if (row.GetLegacyIndex() == index)
            return row.GetMode();
    }
    return VykTimeMode::Frames30;
}

namespace vyk_time_detail {

// The mode of the first row whose name or label equals text; Default when
// none does. The custom row's name is its current rate, which only
// withCustomName compares.
VykTimeMode MatchRowText(const char* text, bool withCustomName)
{
    for (const VykFrameRateEntry& row : gTable) {
        // Skips the empty rows, whose mode would look like no match to the caller.
        if (row.GetMode() == VykTimeMode::Default)
            continue;
        const bool nameCounts = withCustomName || row.GetMode() != VykTimeMode::Custom;
        if ((nameCounts && row.GetName() && std::strcmp(text, row.GetName()) == 0) ||
            (row.GetLabel() && std::strcmp(text, row.GetLabel()) == 0))
            return row.GetMode();
    }
    return VykTimeMode::Default;
}

} // namespace vyk_time_detail

// Has a side effect: text that matches no row is read as a number and set as the rate of the
// custom row. The answer is Custom even when that number is refused and the old rate stays.
VykTimeMode VykGetTimeModeFromName(const char* text)
{
    if (!text)
        text = "";
    const VykTimeMode mode = vyk_time_detail::MatchRowText(text, true);
    if (mode != VykTimeMode::Default)
        return mode;
    VykSetCustomFrameRate(vyk_time_detail::ParseNumber(text));
    return VykTimeMode::Custom;
}

// The counterpart of VykGetTimeModeFromName that leaves the table alone and hands the number to
// the caller. "12.5" gives Custom with 12.5; the label "Custom" gives Custom with 0.
VykTimeMode VykFindTimeModeOfName(const char* text, double* customRate)
{
    if (!text)
        text = "";
    const VykTimeMode mode = vyk_time_detail::MatchRowText(text, false);
    if (customRate)
        *customRate = mode == VykTimeMode::Default ? vyk_time_detail::ParseNumber(text) : 0.0;
    return mode == VykTimeMode::Default ? VykTimeMode::Custom : mode;
}

// The first row within precision wins, so table order matters: 29.97 with precision 0.001 gives
// the drop-frame row, which stands before the full-frame one, while 0.05 already accepts the
// earlier 30 fps row.
VykTimeMode VykConvertFrameRateToTimeMode(double rate, double precision)
{
    for (int mode = 1; mode < kVykTimeModeCount; ++mode) {
        const double row = vyk_time_detail::gTable[mode].GetRate();
        if (row - precision <= rate && rate <= row + precision)
            return static_cast<VykTimeMode>(mode);
    }
    return VykTimeMode::Default;
}

char* VykGetTimeModeList(char* out, size_t size, int kind)
{
    if (!out || size == 0)
        return out;
    out[0] = '\0';
    if (kind != 0 && kind != 1)
        return out;
    // Kind 0 tests bit 1 and kind 1 tests bit 2 of a row's list flags; a row without the bit is
    // left out.
    const int bit = 1 << kind;
    size_t length = 0;
    for (int mode = 0; mode < kVykTimeModeCount; ++mode) {
        const VykFrameRateEntry& row = vyk_time_detail::gTable[mode];
        if (!(row.GetListFlags() & bit) || !row.GetLabel())
            continue;
        vyk_time_detail::AppendBounded(out, size, length, row.GetLabel());
        // The separator follows each listed label except that of the table's last row. A short
        // buffer cuts the list, possibly inside a label, but keeps it terminated.
        if (mode != kVykTimeModeCount - 1)
            vyk_time_detail::AppendBounded(out, size, length, "~");
    }
    return out;
}

// A rate is valid when a second divides into a whole number of ticks per frame: 7 gives 20160000
// and passes, 11 gives 12829090.9 and fails. Rates below 1, NaN and infinity fail at once.
bool VykIsValidCustomFrameRate(double rate)
{
    if (!(rate >= 1.0) || !std::isfinite(rate))
        return false;
    double whole = 0.0;
    if (std::modf(1000.0 / rate * 141120.0, &whole) == 0.0)
        return true;
    // The double quotient above misses some exact divisors (147, 294, ...):
    // test the duration's product too.
    const double ticks = std::nearbyint(static_cast<double>(VykTime::kTicksPerSecond) / rate);
    return ticks >= 1.0 && ticks * rate == static_cast<double>(VykTime::kTicksPerSecond);
}

// Tries the rate itself and then each next whole number, stopping at 6000: 11 fails, so 12 is the
// answer. out may be null and is written only on success.
bool VykFindValidCustomFrameRate(double rate, double* out)
{
    if (std::isnan(rate))
        return false;
    // No rate below 1 is valid, and the walk from there reaches 1 first.
    double candidate = rate < 1.0 ? 1.0 : rate;
    while (std::floor(candidate) < 6000.0) {
        if (VykIsValidCustomFrameRate(candidate)) {
            if (out)
                *out = candidate;
            return true;
        }
        candidate = std::floor(candidate) + 1.0;
    }
    return false;
}

// Writes the time into the caller's buffer, cut to size and terminated. elements chooses the
// detail: 1 to 4 the plain parts, 5 adds a '*' for a partial frame, 6 adds the residual; other
// values leave the text empty.
char* VykTime::FormatText(char* buffer, size_t size, int elements, VykTimeMode mode,
                          VykTimeProtocol protocol) const
{
    if (!buffer || size == 0)
        return buffer;
    buffer[0] = '\0';
    if (elements < 1 || elements > 6)
        return buffer;
    const VykTimeMode resolved = vyk_time_detail::Resolve(mode);
    const bool plusInfinite = mTicks >= kInfinite;
    const bool minusInfinite = mTicks <= kMinusInfinite;
    const bool negative = mTicks < 0;

    // Any protocol other than SMPTE is written as a frame count.
    if (vyk_time_detail::ResolveProtocol(protocol) != VykTimeProtocol::SMPTE) {
        const int64_t frame = vyk_time_detail::Info(resolved).frame;
        const int64_t count = frame == 0 ? 0 : mTicks / frame;
        // Only the magnitude is printed, because the sign comes from the ticks: a time less than a
        // frame before zero shows as "- 0". The smallest count has no positive counterpart and is
        // clamped.
        const long long n = count == INT64_MIN ? INT64_MAX : count < 0 ? -count : count;
        const char* sign = negative ? "- " : "";
        if (elements <= 4) {
            if (plusInfinite || minusInfinite)
                std::snprintf(buffer, size, "---");
            else
                std::snprintf(buffer, size, "%s%lld", sign, n);
        } else if (elements == 5) {
            if (plusInfinite || minusInfinite)
                std::snprintf(buffer, size, "%s", plusInfinite ? "  ---" : "- ---");
            else
                std::snprintf(buffer, size, "%s%lld%s", sign, n, GetResidual(resolved) != 0 ? "*" : "");
        } else {
            // The residual counts up from the frame start below the time while the count is cut
            // toward zero, so -3.80 frames is written "- 3 (20)".
            if (plusInfinite || minusInfinite)
                std::snprintf(buffer, size, "%s", plusInfinite ? "  --- (--)" : "- --- (--)");
            else
                std::snprintf(buffer, size, "%s%lld (%02d)", sign, n, GetResidual(resolved));
        }
        return buffer;
    }

    // Negative times show their sign on the hours alone: -1 tick at 30 fps with 6 elements is
    // "-01:59:59:29 (99)".
    vyk_time_detail::TimeCode code;
    if (!vyk_time_detail::Split(mTicks, resolved, code))
        return buffer;
    const char separator = GetFrameSeparator(resolved);
    switch (elements) {
    case 1:
        std::snprintf(buffer, size, "%03d", code.hours);
        break;
    case 2:
        std::snprintf(buffer, size, "%03d:%02d", code.hours, code.minutes);
        break;
    case 3:
        std::snprintf(buffer, size, "%03d:%02d:%02d", code.hours, code.minutes, code.seconds);
        break;
    case 4:
        std::snprintf(buffer, size, "%03d:%02d:%02d%c%02d", code.hours, code.minutes, code.seconds,
                      separator, code.frames);
        break;
    case 5:
        if (plusInfinite || minusInfinite)
            std::snprintf(buffer, size, "%s---:--:--%c--", minusInfinite ? "- " : "", separator);
        else
            std::snprintf(buffer, size, "%03d:%02d:%02d%c%02d%s", code.hours, code.minutes, code.seconds,
                          separator, code.frames, code.residual != 0 ? "*" : "");
        break;
    default:
        if (plusInfinite || minusInfinite)
            std::snprintf(buffer, size, "%s---:--:--%c-- (--)", minusInfinite ? "- " : "", separator);
        else
            std::snprintf(buffer, size, "%03d:%02d:%02d%c%02d (%02d)", code.hours, code.minutes,
                          code.seconds, separator, code.frames, code.residual);
        break;
    }
    return buffer;
}

// Builds the text from a range of elements: 0 hours, 1 minutes, 2 seconds, 3 frames, 4 the '*'
// mark, 5 the residual. The range matters only for SMPTE.
VykString VykTime::GetTimeString(int startElement, int endElement, VykTimeMode mode,
                                 VykTimeProtocol protocol) const
{
    const VykTimeMode resolved = vyk_time_detail::Resolve(mode);
    const VykTimeProtocol form = vyk_time_detail::ResolveProtocol(protocol);
    VykString text;
    char piece[48];
    // Formats the magnitude and leaves the sign to the end: -1.5 frames becomes "1*" here and
    // "-1*" on return.
    if (form == VykTimeProtocol::FrameCount) {
        const int64_t frame = vyk_time_detail::Info(resolved).frame;
        const double frames = frame == 0 ? 0.0 : std::fabs(static_cast<double>(mTicks)) / static_cast<double>(frame);
        const double whole = std::floor(frames);
        // A count at or beyond 2^63 cannot be cast, so it is clamped.
        const long long count = whole >= 9223372036854775807.0 ? INT64_MAX : static_cast<long long>(whole);
        std::snprintf(piece, sizeof(piece), "%lld%s", count, frames != whole ? "*" : "");
        text = piece;
    } else if (form == VykTimeProtocol::SMPTE) {
        vyk_time_detail::TimeCode code;
        if (!vyk_time_detail::Split(mTicks, resolved, code))
            return text;
        // A start outside 1 to 5 means hours, and an end before the start gives the start element
        // alone.
        if (startElement < 1 || startElement > 5)
            startElement = 0;
        if (endElement < startElement)
            endElement = startElement;
        for (int element = startElement; element <= endElement && element <= 5; ++element) {
            // The first piece written has no separator before it, whichever element the range
            // starts with.
            const char* lead = text.IsEmpty() ? "" : ":";
            switch (element) {
            case 0:
                std::snprintf(piece, sizeof(piece), "%03d", code.hours);
                break;
            case 1:
                std::snprintf(piece, sizeof(piece), "%s%02d", lead, code.minutes);
                break;
            case 2:
                std::snprintf(piece, sizeof(piece), "%s%02d", lead, code.seconds);
                break;
            case 3:
                if (text.IsEmpty())
                    std::snprintf(piece, sizeof(piece), "%02d", code.frames);
                else
                    std::snprintf(piece, sizeof(piece), "%c%02d", GetFrameSeparator(resolved), code.frames);
                break;
            case 4:
                std::snprintf(piece, sizeof(piece), "%s", code.residual != 0 ? "*" : "");
                break;
            default:
                std::snprintf(piece, sizeof(piece), "%s(%02d)", text.IsEmpty() ? "" : " ", code.residual);
                break;
            }
            text += piece;
        }
    } else {
        // A protocol that is still neither form after resolving gives empty text.
        return text;
    }
    // Negative hours already carry their sign.
    if (mTicks < 0 && !text.IsEmpty() && text.Buffer()[0] != '-')
        text = VykString("-") + text;
    return text;
}

// Accepts at most 18 characters and reads them as a time code for SMPTE, otherwise as a frame
// count.
bool VykTime::ParseText(const char* text, VykTimeMode mode, VykTimeProtocol protocol)
{
    if (!text || !*text || std::strlen(text) > 18)
        return false;
    const VykTimeMode resolved = vyk_time_detail::Resolve(mode);
    int64_t ticks = 0;
    const bool done = vyk_time_detail::ResolveProtocol(protocol) == VykTimeProtocol::SMPTE
                          ? vyk_time_detail::ParseTimeCode(text, resolved, ticks)
                          : vyk_time_detail::ParseFrameCount(text, resolved, ticks);
    // Text that cannot be read leaves the time as it was.
    if (done)
        mTicks = ticks;
    return done;
}
