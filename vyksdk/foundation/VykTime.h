// Time in the SDK: a signed 64-bit count of ticks at 141,120,000 ticks per
// second, so that every frame and field of every known frame rate (the NTSC
// 1001 rates included) is a whole number of ticks. Frame rates are numbered by
// VykTimeMode and described by a process-wide table; a process-wide time mode
// stands in wherever VykTimeMode::Default is passed.
#pragma once

#include "vyksdk/foundation/VykString.h"

#include <compare>
#include <cstddef>
#include <cstdint>

enum class VykTimeMode : int32_t {
    Default = 0,
    Frames120 = 1,
    Frames100 = 2,
    Frames60 = 3,
    Frames50 = 4,
    Frames48 = 5,
    Frames30 = 6,
    Frames30_DROP = 7, // no table entry and no frame duration
    NTSC_DropFrame = 8,
    NTSC_FullFrame = 9,
    PAL = 10,
    Frames24 = 11,
    Frames1000 = 12,
    Film_FullFrame = 13,
    Custom = 14,
    Frames96 = 15,
    Frames72 = 16,
    Frames5994 = 17,
    Frames11988 = 18,
};

// Number of rows of the frame-rate table (modes 0 to 18).
inline constexpr int kVykTimeModeCount = 19;

// How times are shown: as hours:minutes:seconds:frames or as frame numbers.
enum class VykTimeProtocol : int32_t {
    SMPTE = 0,
    FrameCount = 1,
    DefaultProtocol = 2, // the global time protocol
};

class VykTime
{
public:
    static constexpr int64_t kTicksPerSecond = 141120000;
    static constexpr int64_t kTicksPerMinute = 8467200000;
    static constexpr int64_t kTicksPerHour = 508032000000;
    static constexpr int64_t kInfinite = INT64_MAX;
    static constexpr int64_t kMinusInfinite = -INT64_MAX;

    constexpr VykTime(int64_t ticks = 0) : mTicks(ticks) {}

    void Set(int64_t ticks) { mTicks = ticks; }
    int64_t Get() const { return mTicks; }

    // Rounds to the nearest tick (half a hundredth of a tick away from zero, then
    // truncation); values beyond the tick range saturate, NaN gives 0.
    void SetSecondDouble(double seconds);
    double GetSecondDouble() const;

    // Whole hours, minutes and seconds, truncated toward zero.
    int64_t GetHourCount() const { return mTicks / kTicksPerHour; }
    int64_t GetMinuteCount() const { return mTicks / kTicksPerMinute; }
    int64_t GetSecondCount() const { return mTicks / kTicksPerSecond; }

    // Arithmetic on the tick counts. Results beyond the tick range saturate at
    // the infinite times; a division by zero gives 0.
    VykTime operator+(VykTime other) const;
    VykTime operator-(VykTime other) const;
    VykTime operator*(int64_t factor) const;
    VykTime operator*(VykTime other) const;
    VykTime operator/(VykTime other) const;
    VykTime& operator+=(VykTime other) { return *this = *this + other; }
    VykTime& operator-=(VykTime other) { return *this = *this - other; }
    bool operator==(const VykTime& other) const = default;
    auto operator<=>(const VykTime& other) const = default;

    // The frame duration in ticks; 0 for Frames30_DROP, for modes outside the
    // table and for Default while the global time mode is 0.
    static int64_t GetFrameDuration(VykTimeMode mode = VykTimeMode::Default);

    // Composes the time from a time code (no range check: negative and oversized
    // fields enter the sums). The field (0 or 1) counts only in modes with fields.
    // In a mode without frame duration, or when the result does not fit in 64
    // bits, the time is left unchanged.
    void SetTime(int hours, int minutes, int seconds, int64_t frames = 0, int field = 0,
                 VykTimeMode mode = VykTimeMode::Default);
    // The same, then adds residual hundredths of a frame (rounded up).
    void SetTime(int hours, int minutes, int seconds, int64_t frames, int field, int residual,
                 VykTimeMode mode);

    // Splits the time into a time code. Hours round toward negative infinity, so
    // a negative time has negative hours and non-negative other fields. The
    // residual is the part below the frame in hundredths of a frame (fields count
    // 50). False with every output 0 in a mode without frame duration.
    bool GetTime(int& hours, int& minutes, int& seconds, int& frames, int& field, int& residual,
                 VykTimeMode mode = VykTimeMode::Default) const;
    int GetResidual(VykTimeMode mode = VykTimeMode::Default) const;

    void SetFrame(int64_t frames, VykTimeMode mode = VykTimeMode::Default);
    void SetFrameDouble(double frames, VykTimeMode mode = VykTimeMode::Default);
    // Frames and fields truncated toward zero; 0 in a mode without frame duration.
    int64_t GetFrameCount(VykTimeMode mode = VykTimeMode::Default) const;
    double GetFrameCountDouble(VykTimeMode mode = VykTimeMode::Default) const;
    int64_t GetFieldCount(VykTimeMode mode = VykTimeMode::Default) const;

    // In the global time mode: the start of the frame holding the time (frame
    // index truncated toward zero), or with round the nearest frame start (the
    // later one on a tie).
    VykTime GetFramedTime(bool round = true) const;

    static bool IsDropFrame(VykTimeMode mode = VykTimeMode::Default);
    // ';' for drop frame, ':' otherwise.
    static char GetFrameSeparator(VykTimeMode mode = VykTimeMode::Default);

    // The older entries to the process-wide settings (see VykSetGlobalTimeMode).
    static void SetGlobalTimeMode(VykTimeMode mode, double customRate = 0.0);
    static VykTimeMode GetGlobalTimeMode();
    static VykTimeProtocol SetGlobalTimeProtocol(VykTimeProtocol protocol);
    static VykTimeProtocol GetGlobalTimeProtocol();

    // Time texts. Elements, by index: hours (0), minutes (1), seconds (2),
    // frames (3), residual marker "*" (4), residual "(nn)" (5).

    // Writes the time's text into buffer (size bytes, always terminated when size
    // is at least 1) and returns buffer. elements (1 to 6) counts the elements
    // shown from hours on; other counts give the empty text.
    char* FormatText(char* buffer, size_t size, int elements = 5,
                     VykTimeMode mode = VykTimeMode::Default,
                     VykTimeProtocol protocol = VykTimeProtocol::DefaultProtocol) const;
    // The elements startElement to endElement as a new string.
    VykString GetTimeString(int startElement = 0, int endElement = 5,
                            VykTimeMode mode = VykTimeMode::Default,
                            VykTimeProtocol protocol = VykTimeProtocol::DefaultProtocol) const;
    // Reads a time code ("1:02:03:04", ";" and "(" also separate, ".5" is a tenth
    // residual) or a frame count ("12.5", "12 (50)", "(50)"). False, with the time
    // unchanged, for an empty, unreadable or too long (over 18 bytes) text, and in
    // a mode without frame duration.
    bool ParseText(const char* text, VykTimeMode mode = VykTimeMode::Default,
                   VykTimeProtocol protocol = VykTimeProtocol::DefaultProtocol);

private:
    int64_t mTicks;
};

// Whole minutes and seconds of a tick count, truncated toward zero.
int64_t VykGetMinuteCount(int64_t ticks);
int64_t VykGetSecondCount(int64_t ticks);

// One row of the frame-rate table.
class VykFrameRateEntry
{
public:
    static constexpr size_t kCustomNameSize = 20;

    constexpr VykFrameRateEntry() = default;
    constexpr VykFrameRateEntry(double rate, const char* name, VykTimeMode mode, int32_t legacyIndex,
                                const char* label, int32_t listFlags)
        : mRate(rate), mName(name), mMode(mode), mLegacyIndex(legacyIndex), mLabel(label),
          mListFlags(listFlags)
    {
    }

    // Frames per second.
    double GetRate() const { return mRate; }
    // The short name that files store as "FrameRate"; the custom row's name is
    // its rate as "%g" text (empty until a rate is set). Null for empty rows.
    const char* GetName() const { return mMode == VykTimeMode::Custom ? mCustomName : mName; }
    // The row's mode; Default for the empty rows 0 and 7.
    VykTimeMode GetMode() const { return mMode; }
    // The number files store as "TimeMode" for this rate; 0 when none.
    int32_t GetLegacyIndex() const { return mLegacyIndex; }
    // Display label. Null for empty rows.
    const char* GetLabel() const { return mLabel; }
    // Bit 0: listed in list kind 0; bit 1: in list kind 1.
    int32_t GetListFlags() const { return mListFlags; }

    // Only for the custom row and a valid custom rate: sets the rate and the name;
    // false and no change otherwise.
    bool SetCustomRate(double rate);
    // The rate as a fraction; the 1001 rates have fixed fractions.
    void GetRateFraction(uint32_t& numerator, uint32_t& denominator) const;

private:
    double mRate = 0.0;
    const char* mName = nullptr;
    VykTimeMode mMode = VykTimeMode::Default;
    int32_t mLegacyIndex = 0;
    const char* mLabel = nullptr;
    int32_t mListFlags = 0;
    char mCustomName[kCustomNameSize] = {};
};

// The row of a mode (0 to 18); modes outside the table give an empty row.
const VykFrameRateEntry& VykGetFrameRateEntry(VykTimeMode mode);
// Sets the custom row's rate (VykFrameRateEntry::SetCustomRate).
bool VykSetCustomFrameRate(double rate);

// Process-wide settings. Mode 0 does nothing; a mode other than Custom that
// equals the last mode set does nothing; otherwise the global time mode becomes
// the mode (Frames30_DROP makes it 0) and, for Custom, the custom rate is set
// when valid. Modes outside the table are ignored.
void VykSetGlobalTimeMode(VykTimeMode mode, double customRate = 0.0);
VykTimeMode VykGetGlobalTimeMode();
VykTimeProtocol VykSetGlobalTimeProtocol(VykTimeProtocol protocol);
VykTimeProtocol VykGetGlobalTimeProtocol();
// Makes the global time mode 30 fps when it was never set.
void VykInitGlobalTimeMode();

// Table lookups (modes outside 0 to 18 give 0 or null).
// The rate of a mode; Default reads the global time mode.
double VykGetFrameRate(VykTimeMode mode);
// The row's fields; Default is the empty row 0.
double VykGetTimeModeRate(VykTimeMode mode);
const char* VykGetTimeModeName(VykTimeMode mode);
const char* VykGetTimeModeLabel(VykTimeMode mode);
int32_t VykGetTimeModeLegacyIndex(VykTimeMode mode);
// The mode of the first row whose legacy index equals index (so 0 gives
// Default); Frames30 when none does.
VykTimeMode VykGetTimeModeFromLegacyIndex(int32_t index);
// The mode whose name or label equals text; otherwise Custom, and the custom row
// takes the text's number as its rate when that is a valid custom rate. A null
// text counts as empty.
VykTimeMode VykGetTimeModeFromName(const char* text);
// The same look-up without touching the table, for readers that must not change
// process-wide state: the custom row counts by its label only, and for any
// text that names no row the result is Custom with the text's number (0 when
// none) in customRate (when given); customRate is 0 for a named row.
VykTimeMode VykFindTimeModeOfName(const char* text, double* customRate = nullptr);
// The first mode from 1 to 18 whose rate lies within precision of rate; Default when none.
VykTimeMode VykConvertFrameRateToTimeMode(double rate, double precision);
// The name the IO options use for the same look-up.
inline VykTimeMode VykGetTimeModeFromFrameRate(double rate, double precision)
{
    return VykConvertFrameRateToTimeMode(rate, precision);
}
// Writes into out (size bytes, always terminated when size is at least 1) the
// labels of the rows listed in kind 0 or 1, "~"-separated; other kinds give the
// empty text. Returns out.
char* VykGetTimeModeList(char* out, size_t size, int kind);
// True when rate is at least 1 and its frame duration is a whole number of ticks.
bool VykIsValidCustomFrameRate(double rate);
// The first valid custom rate among rate and the whole numbers after it, below
// 6000; written through out (when not null). False when none.
bool VykFindValidCustomFrameRate(double rate, double* out);
