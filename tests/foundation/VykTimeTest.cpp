/*
 * Checks times held as 64-bit tick counts, at 141120000 ticks a second, and the table of frame
 * rates that turns them into time codes and back. Ticks are split into hours, minutes, seconds,
 * frames, field and residual, and composing those parts must lead back to the same field or frame.
 * The mode named Default stands for a process-wide global mode, and the custom rate is
 * process-wide too. Tests that change such a setting therefore first create a guard that puts it
 * back. Expected values are written as literal tick counts, so a change of rounding or saturation
 * shows at once.
 */
#include "vyksdk/foundation/VykTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace vyk_time_test {

// Restores the process-wide time settings that a test changes.
struct TimeSettingsGuard {
    // The settings are read when the guard is constructed, so it has to be declared before the
    // test changes one of them.
    VykTimeMode mode = VykGetGlobalTimeMode();
    VykTimeProtocol protocol = VykGetGlobalTimeProtocol();
    double customRate = VykGetTimeModeRate(VykTimeMode::Custom);
    ~TimeSettingsGuard()
    {
        VykSetCustomFrameRate(customRate);
        // Restores through the older entry because it also accepts mode 0, which
        // VykSetGlobalTimeMode ignores.
        VykTime::SetGlobalTimeMode(mode);
        VykSetGlobalTimeProtocol(protocol);
    }
};

// Lets the tables use plain numbers and reach values that the enumeration does not name.
VykTimeMode Mode(int value)
{
    return static_cast<VykTimeMode>(value);
}

struct TimeCode {
    int hours, minutes, seconds, frames, field, residual;
    bool operator==(const TimeCode&) const = default;
};

// GoogleTest prints a time code through this operator when a comparison fails.
std::ostream& operator<<(std::ostream& out, const TimeCode& c)
{
    return out << c.hours << "h " << c.minutes << "m " << c.seconds << "s " << c.frames << "f field "
               << c.field << " residual " << c.residual;
}

// Collects the output arguments of GetTime in one comparable value. The parts start at zero, and
// the result of the call goes to done when the caller passes a pointer.
TimeCode Split(int64_t ticks, VykTimeMode mode, bool* done = nullptr)
{
    TimeCode c{};
    const bool result = VykTime(ticks).GetTime(c.hours, c.minutes, c.seconds, c.frames, c.field, c.residual, mode);
    if (done)
        *done = result;
    return c;
}

// The modes that have a frame duration, with the frames of a time-code second
// and whether frames have two fields.
struct ModeFacts {
    int mode;
    // Ticks in one frame. At 30 frames a second this is 141120000 / 30 = 4704000, and the NTSC
    // rate makes it 1001/1000 as long, 4708704.
    int64_t frame;
    // The number of frame numbers in a time-code second, which is 30 even where the true rate is
    // about 29.97. Frame numbers stay below it.
    int framesPerSecond;
    bool fields;
};

const ModeFacts kModes[] = {
    {1, 1176000, 120, false},  {2, 1411200, 100, false}, {3, 2352000, 60, false},
    {4, 2822400, 50, false},   {5, 2940000, 48, false},  {6, 4704000, 30, true},
    {8, 4708704, 30, true},    {9, 4708704, 30, true},   {10, 5644800, 25, true},
    {11, 5880000, 24, false},  {12, 141120, 1000, false}, {13, 5885880, 24, true},
    {14, 11760000, 12, false}, // with the custom rate 12 {15, 1470000, 96, false}, {16, 1960000, 72, false},
    {17, 2354352, 60, true},   {18, 1177176, 120, true},
};

// A mode without a row counts as having no fields.
bool HasFields(int mode)
{
    for (const ModeFacts& facts : kModes) {
        if (facts.mode == mode)
            return facts.fields;
    }
    return false;
}

TEST(TimeModes, FrameRateTableHoldsNineteenRows)
{
    TimeSettingsGuard guard;
    // Row 14 takes its rate, name and frame duration from this setting: 141120000 / 12.5 =
    // 11289600 ticks.
    ASSERT_TRUE(VykSetCustomFrameRate(12.5));
    struct Row {
        int mode;
        double rate;
        const char* name;
        int legacyIndex;
        const char* label;
        int listFlags;
        // The value -1 leaves the duration unchecked. Mode 0 stands for the global mode, so its
        // duration is not a property of its own row.
        int64_t frame;
    };
    const Row rows[] = {
        {0, 0.0, nullptr, 0, nullptr, 0, -1},
        {1, 120.0, "120", 8, "120 fps", 3, 1176000},
        {2, 100.0, "100", 7, "100 fps", 3, 1411200},
        {3, 60.0, "60", 6, "60 fps", 3, 2352000},
        {4, 50.0, "50", 5, "50 fps", 3, 2822400},
        {5, 48.0, "48", 0, "48 fps", 3, 2940000},
        {6, 30.0, "30", 3, "30 fps", 3, 4704000},
        {7, 0.0, nullptr, 0, nullptr, 0, 0},
        {8, 30000.0 / 1001.0, "29.97 drop", 4, "NTSC Drop", 3, 4708704},
        {9, 30000.0 / 1001.0, "29.97 full", 9, "NTSC Full", 3, 4708704},
        {10, 25.0, "25", 2, "PAL", 3, 5644800},
        {11, 24.0, "24", 1, "24 fps", 3, 5880000},
        {12, 1000.0, "1000", 11, "1000 fps", 0, 141120},
        {13, 24000.0 / 1001.0, "23.976", 0, "23.976 fps", 3, 5885880},
        {14, 12.5, "12.5", 0, "Custom", 3, 11289600},
        {15, 96.0, "96", 0, "96 fps", 3, 1470000},
        {16, 72.0, "72", 0, "72 fps", 3, 1960000},
        {17, 60000.0 / 1001.0, "59.94", 0, "59.94 fps", 3, 2354352},
        {18, 120000.0 / 1001.0, "119.88", 0, "119.88 fps", 3, 1177176},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        const VykFrameRateEntry& entry = VykGetFrameRateEntry(Mode(row.mode));
        // Rows 0 and 7 carry no rate, name or label, and both report Default as their mode.
        const bool empty = row.mode == 0 || row.mode == 7;
        EXPECT_EQ(entry.GetMode(), empty ? VykTimeMode::Default : Mode(row.mode));
        EXPECT_EQ(VykGetTimeModeRate(Mode(row.mode)), row.rate);
        EXPECT_EQ(VykGetTimeModeLegacyIndex(Mode(row.mode)), row.legacyIndex);
        EXPECT_EQ(entry.GetListFlags(), row.listFlags);
        if (row.name)
            EXPECT_STREQ(VykGetTimeModeName(Mode(row.mode)), row.name);
        else
            EXPECT_EQ(VykGetTimeModeName(Mode(row.mode)), nullptr);
        if (row.label)
            EXPECT_STREQ(VykGetTimeModeLabel(Mode(row.mode)), row.label);
        else
            EXPECT_EQ(VykGetTimeModeLabel(Mode(row.mode)), nullptr);
        if (row.frame >= 0) {
            EXPECT_EQ(VykTime::GetFrameDuration(Mode(row.mode)), row.frame);
            // Every frame rate's frame is a whole number of ticks.
            if (row.rate > 0) {
                // The tolerance is for rates such as 30000/1001, which a double cannot hold
                // exactly. The product should still come to one second of ticks.
                EXPECT_NEAR(row.frame * row.rate, double(VykTime::kTicksPerSecond), 1e-3);
            }
        }
    }
}

TEST(TimeModes, ModesOutsideTheTableHaveNothing)
{
    // Mode 7 lies inside the table but its row is empty, so it must behave like -1 and 19, the
    // first numbers outside on either side.
    for (int mode : {-1, 7, 19, 1000}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(VykTime::GetFrameDuration(Mode(mode)), 0);
        EXPECT_EQ(VykGetTimeModeRate(Mode(mode)), 0.0);
        EXPECT_EQ(VykGetTimeModeName(Mode(mode)), nullptr);
        EXPECT_EQ(VykGetFrameRate(Mode(mode)), 0.0);
        // Starts as true, so the false expected below must have been written by the call.
        bool done = true;
        EXPECT_EQ(Split(123456789, Mode(mode), &done), (TimeCode{0, 0, 0, 0, 0, 0}));
        EXPECT_FALSE(done);
        VykTime t(42);
        // Without a frame duration nothing can be composed, and the time keeps its 42 ticks.
        t.SetTime(1, 2, 3, 4, 0, Mode(mode));
        EXPECT_EQ(t.Get(), 42);
        EXPECT_EQ(t.GetFrameCount(Mode(mode)), 0);
        EXPECT_EQ(t.GetFrameCountDouble(Mode(mode)), 0.0);
        EXPECT_EQ(t.GetFieldCount(Mode(mode)), 0);
    }
}

TEST(TimeValues, SecondsRoundToTheNearestTickAndSaturate)
{
    // Values too large for the tick range stop at the infinite times, and a value that is not a
    // number becomes 0. One third of a second is exactly 47040000 ticks, although the double is
    // only close to 1/3.
    const struct {
        double seconds;
        int64_t ticks;
    } cases[] = {
        {1.0, 141120000},
        {1.0 / 3.0, 47040000},
        {-0.5, -70560000},
        {0.0, 0},
        {1e300, VykTime::kInfinite},
        {-1e300, VykTime::kMinusInfinite},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        VykTime t;
        t.SetSecondDouble(c.seconds);
        EXPECT_EQ(t.Get(), c.ticks);
    }
    EXPECT_DOUBLE_EQ(VykTime(70560000).GetSecondDouble(), 0.5);
}

TEST(TimeValues, WholeCountsTruncateTowardZero)
{
    // Minus one hour, one minute, one second and one tick. Counts drop the remainder toward zero,
    // so this gives -61 minutes and -3661 seconds, where rounding down would give -62 and -3662.
    const VykTime t(-(VykTime::kTicksPerHour + VykTime::kTicksPerMinute + VykTime::kTicksPerSecond + 1));
    EXPECT_EQ(t.GetHourCount(), -1);
    EXPECT_EQ(t.GetMinuteCount(), -61);
    EXPECT_EQ(t.GetSecondCount(), -3661);
    EXPECT_EQ(VykGetMinuteCount(t.Get()), -61);
    EXPECT_EQ(VykGetSecondCount(t.Get()), -3661);
    EXPECT_EQ(VykTime(VykTime::kTicksPerMinute - 1).GetMinuteCount(), 0);
}

TEST(TimeValues, ArithmeticSaturatesAtTheInfiniteTimes)
{
    // Only 5 ticks below the upper limit, so adding 100 or multiplying must stop at the limit
    // instead of wrapping round.
    const VykTime big(VykTime::kInfinite - 5);
    EXPECT_EQ((VykTime(7) + VykTime(5)).Get(), 12);
    EXPECT_EQ((VykTime(7) - VykTime(9)).Get(), -2);
    EXPECT_EQ((VykTime(7) * 3).Get(), 21);
    EXPECT_EQ((VykTime(7) * VykTime(-3)).Get(), -21);
    // The quotient is cut toward zero: -3.5 becomes -3.
    EXPECT_EQ((VykTime(-7) / VykTime(2)).Get(), -3);
    EXPECT_EQ((big + VykTime(100)).Get(), VykTime::kInfinite);
    EXPECT_EQ((VykTime(-big.Get()) - VykTime(100)).Get(), VykTime::kMinusInfinite);
    EXPECT_EQ((big * -2).Get(), VykTime::kMinusInfinite);
    EXPECT_EQ((big * big).Get(), VykTime::kInfinite);
    // A zero divisor gives 0 instead of a crash.
    EXPECT_EQ((VykTime(7) / VykTime(0)).Get(), 0);
    // The true quotient is one more than a 64-bit integer can hold, so plain division would
    // overflow here.
    EXPECT_EQ((VykTime(INT64_MIN) / VykTime(-1)).Get(), VykTime::kInfinite);
    VykTime sum(1);
    sum += VykTime(2);
    sum -= VykTime(10);
    EXPECT_EQ(sum.Get(), -7);
    EXPECT_LT(VykTime(-1), VykTime(0));
    EXPECT_EQ(VykTime(3), VykTime(3));
}

// 1:02:03:04 field 1 and 10:59:59:03 field 1 in every mode, with the ticks that
// the time-code formulas give.
TEST(TimeCodes, ComposeAndSplitInEveryMode)
{
    TimeSettingsGuard guard;
    ASSERT_TRUE(VykSetCustomFrameRate(12.5));
    // Mode 9 numbers frames without gaps: 3723 seconds of 30 frames plus 4 make 111694 frames of
    // 4708704 ticks, plus half a frame for field 1, giving 525936338928. Mode 8 skips 2 numbers in
    // 56 of the 62 minutes, so it counts 112 frames fewer and gives 525408964080.
    const struct {
        int mode;
        int64_t early;
        int64_t late;
    } cases[] = {
        {1, 525394464000, 5588214408000},  {2, 525395404800, 5588215113600},
        {3, 525399168000, 5588217936000},  {4, 525401049600, 5588219347200},
        {5, 525401520000, 5588219700000},  {6, 525410928000, 5588227344000},
        {8, 525408964080, 5588221630992},  {9, 525936338928, 5593815571344},
        {10, 525415161600, 5588230636800}, {11, 525413280000, 5588228520000},
        {12, 525390324480, 5588211303360}, {13, 525941636220, 5593819691460},
        {14, 525434918400, 5588244748800}, {15, 525395640000, 5588215290000},
        {16, 525397600000, 5588216760000}, {17, 525925744344, 5593807331112},
        {18, 525920447052, 5593803210996},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const bool fields = HasFields(c.mode);
        VykTime t;
        t.SetTime(1, 2, 3, 4, 1, Mode(c.mode));
        EXPECT_EQ(t.Get(), c.early);
        t.SetTime(10, 59, 59, 3, 1, Mode(c.mode));
        EXPECT_EQ(t.Get(), c.late);
        // A mode without fields ignores the field passed to SetTime, so it splits back to field 0.
        const int field = fields ? 1 : 0;
        // The residual counts hundredths of a whole frame, not of a field, so the exact start of
        // the second field reads 50.
        const int residual = fields ? 50 : 0;
        EXPECT_EQ(Split(c.early, Mode(c.mode)), (TimeCode{1, 2, 3, 4, field, residual}));
        EXPECT_EQ(Split(c.late, Mode(c.mode)), (TimeCode{10, 59, 59, 3, field, residual}));
    }
}

TEST(TimeCodes, DropFrameSkipsTwoFramesEveryMinuteButTheTenth)
{
    const int64_t frame = 4708704;
    // The frame index is the nominal frame number less 2 for each minute begun, except for the
    // tenth ones. For 11:00;02 that is 19802 - 2 * 10 = 19782, because minute 10 skips nothing.
    const struct {
        int minutes, seconds, frames;
        int64_t frameIndex;
        bool canonical; // the time code is what splitting the frame gives back
    } cases[] = {
        {0, 0, 0, 0, true},
        {0, 59, 29, 1799, true},
        {1, 0, 2, 1800, true},
        {1, 0, 0, 1800, false}, // a skipped number composes like the first frame of the minute
        {1, 0, 1, 1800, false},
        {1, 1, 0, 1828, true},
        {2, 0, 2, 3598, true},
        {9, 59, 29, 17981, true},
        {10, 0, 0, 17982, true},
        {10, 0, 1, 17983, true},
        {11, 0, 2, 17982 + 1800, true},
        {59, 59, 29, 107891, true},
        {60, 0, 0, 107892, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minutes << ":" << c.seconds << ";" << c.frames);
        VykTime t;
        t.SetTime(0, c.minutes, c.seconds, c.frames, 0, VykTimeMode::NTSC_DropFrame);
        EXPECT_EQ(t.Get(), c.frameIndex * frame);
        // Sixty minutes are accepted when composing but come back as one hour, so that row is left
        // out here and its split is checked after the loop.
        if (c.canonical && c.minutes < 60) {
            EXPECT_EQ(Split(t.Get(), VykTimeMode::NTSC_DropFrame), (TimeCode{0, c.minutes, c.seconds, c.frames, 0, 0}));
        }
    }
    // These ticks are 1800 frames, the first frame of minute 1, whose number starts at 2.
    EXPECT_EQ(Split(8475667200, VykTimeMode::NTSC_DropFrame), (TimeCode{0, 1, 0, 2, 0, 0}));
    EXPECT_EQ(Split(107892 * frame, VykTimeMode::NTSC_DropFrame), (TimeCode{1, 0, 0, 0, 0, 0}));
}

TEST(TimeCodes, SplitEdgeCases)
{
    // The hours round down and the other parts count upward from there, so one tick before zero is
    // the last frame of hour -1. Its residual is 5879999 * 100 / 5880000, cut to 99.
    EXPECT_EQ(Split(-1, VykTimeMode::Frames24), (TimeCode{-1, 59, 59, 23, 0, 99}));
    // Half a frame is the start of the second field and also 50 hundredths of the frame.
    EXPECT_EQ(Split(2352000, VykTimeMode::Frames30), (TimeCode{0, 0, 0, 0, 1, 50}));
    EXPECT_EQ(Split(470400, VykTimeMode::Frames30), (TimeCode{0, 0, 0, 0, 0, 10}));
    EXPECT_EQ(Split(-1, VykTimeMode::NTSC_DropFrame), (TimeCode{-1, 59, 59, 29, 1, 99}));
    // Half a frame and a tenth of one: the residual covers both, 50 + 10.
    EXPECT_EQ(VykTime(2352000 + 470400).GetResidual(VykTimeMode::Frames30), 60);
    // The extreme tick values split without overflow.
    bool done = false;
    const TimeCode top = Split(INT64_MAX, VykTimeMode::NTSC_DropFrame, &done);
    EXPECT_TRUE(done);
    EXPECT_GT(top.hours, 18000000);
    const TimeCode bottom = Split(INT64_MIN, VykTimeMode::Frames1000, &done);
    EXPECT_TRUE(done);
    // The sign is carried by the hours alone, so the minutes stay at zero or above even for the
    // lowest tick value.
    EXPECT_LT(bottom.hours, -18000000);
    EXPECT_GE(bottom.minutes, 0);
}

TEST(TimeCodes, ResidualAddsHundredthsOfAFrameRoundedUp)
{
    // The ticks are (residual * frame + 99) / 100 with the division cut toward zero. For -50 that
    // is (-235200000 + 99) / 100 = -2351999, one tick short of half a frame, so negative residuals
    // also round upward.
    const struct {
        int residual;
        int64_t ticks;
    } cases[] = {
        {0, 0}, {50, 2352000}, {1, 47040}, {33, 1552320}, {-50, -2351999}, {-1, -47039},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.residual);
        VykTime t;
        t.SetTime(0, 0, 0, 0, 0, c.residual, VykTimeMode::Frames30);
        EXPECT_EQ(t.Get(), c.ticks);
    }
    VykTime t;
    t.SetTime(0, 0, 1, 0, 0, 1, VykTimeMode::Frames1000); // (141120 + 99) / 100
    EXPECT_EQ(t.Get(), 141120000 + 1412);
}

TEST(TimeCodes, OversizedFieldsEnterTheSumsButNeverOverflow)
{
    VykTime t;
    // Frame numbers past the end of a second are not cut or refused: 95 frames at 30 a second
    // simply add 95 durations.
    t.SetTime(0, 0, 0, 95, 0, VykTimeMode::Frames30);
    EXPECT_EQ(t.Get(), 95 * 4704000);
    // A negative minute is taken as a plain subtraction.
    t.SetTime(0, -1, 0, 0, 0, VykTimeMode::Frames30);
    EXPECT_EQ(t.Get(), -VykTime::kTicksPerMinute);
    // A result beyond 64 bits leaves the time unchanged.
    t.Set(77);
    // The frame count alone, times 4704000 ticks, is far beyond 64 bits.
    t.SetTime(INT32_MAX, 0, 0, INT64_MAX, 0, VykTimeMode::Frames30);
    EXPECT_EQ(t.Get(), 77);
}

// Splitting any time and composing the parts gives back the time less the part
// below the smallest unit (a field, or a frame for modes without fields), and the
// parts lie in their time-code ranges.
TEST(TimeCodes, RandomTicksRoundTripInEveryMode)
{
    TimeSettingsGuard guard;
    ASSERT_TRUE(VykSetCustomFrameRate(12.0));
    // The rate must be 12 because the row for mode 14 in kModes expects 11760000 ticks and 12
    // frames a second.
    std::mt19937_64 random(20240611);
    // The fixed seed above makes a failure repeatable. The range takes in negative times as well,
    // where rounding down and cutting toward zero differ.
    std::uniform_int_distribution<int64_t> anyTime(-1000 * VykTime::kTicksPerHour, 1000 * VykTime::kTicksPerHour);
    for (const ModeFacts& facts : kModes) {
        SCOPED_TRACE(facts.mode);
        const VykTimeMode mode = Mode(facts.mode);
        // The finest step that a time code without its residual can express: half a frame where
        // frames have two fields, otherwise a whole one.
        const int64_t unit = facts.fields ? facts.frame / 2 : facts.frame;
        for (int i = 0; i < 3000; ++i) {
            // The first 1000 values are whole multiples of the unit and must come back exactly.
            // The others may fall anywhere and lose the part below the unit.
            const int64_t ticks = i < 1000 ? (anyTime(random) / unit) * unit : anyTime(random);
            const TimeCode c = Split(ticks, mode);
            ASSERT_GE(c.minutes, 0);
            ASSERT_LT(c.minutes, 60);
            ASSERT_GE(c.seconds, 0);
            ASSERT_LT(c.seconds, 60);
            ASSERT_GE(c.frames, 0);
            ASSERT_LT(c.frames, facts.framesPerSecond);
            if (facts.mode == 8 && c.seconds == 0 && c.minutes % 10 != 0) {
                ASSERT_GE(c.frames, 2) << "drop-frame numbers 0 and 1 never appear";
            }
            VykTime back;
            // Composes without the residual, so the difference from the original is just the part
            // that the other fields cannot hold.
            back.SetTime(c.hours, c.minutes, c.seconds, c.frames, c.field, mode);
            const int64_t below = ticks - back.Get();
            // Never negative, even for times before zero, because splitting rounds down. Cutting
            // toward zero would put the composed time above the original.
            ASSERT_GE(below, 0) << ticks;
            ASSERT_LT(below, unit) << ticks;
            // Rebuilds the residual from the lost ticks. At 30 frames a second, field 1 and 470400
            // ticks over give 10 + 50 = 60.
            ASSERT_EQ(c.residual, below * 100 / facts.frame + 50 * c.field) << ticks;
            if (i < 1000) {
                ASSERT_EQ(below, 0) << ticks;
            }
        }
    }
}

TEST(TimeCodes, FrameAndFieldCounts)
{
    // Ten and a half frames and 5 ticks, so 10 whole frames and 21 whole fields. The 5 ticks are
    // about a millionth of a frame, which the tolerance of the double count allows for.
    const VykTime t(10 * 4704000 + 2352000 + 5);
    EXPECT_EQ(t.GetFrameCount(VykTimeMode::Frames30), 10);
    EXPECT_EQ(t.GetFieldCount(VykTimeMode::Frames30), 21);
    EXPECT_NEAR(t.GetFrameCountDouble(VykTimeMode::Frames30), 10.5, 1e-5);
    // Frame counts cut toward zero, unlike the split into a time code, which would place this time
    // in an earlier frame.
    EXPECT_EQ(VykTime(-4704001).GetFrameCount(VykTimeMode::Frames30), -1);
    VykTime u;
    u.SetFrame(-3, VykTimeMode::PAL);
    EXPECT_EQ(u.Get(), -3 * 5644800);
    // Fractions of a frame are kept: 2.5 * 5880000 = 14700000 ticks.
    u.SetFrameDouble(2.5, VykTimeMode::Frames24);
    EXPECT_EQ(u.Get(), 14700000);
    u.SetFrameDouble(1e300, VykTimeMode::Frames24);
    EXPECT_EQ(u.Get(), VykTime::kInfinite);
}

TEST(TimeCodes, FramedTimeSnapsToTheNearestFrameStart)
{
    TimeSettingsGuard guard;
    // GetFramedTime takes no mode, so the global one decides the length of the frame.
    VykSetGlobalTimeMode(VykTimeMode::Frames30);
    const int64_t f = 4704000;
    // Truncating goes toward zero and rounding goes to the nearest frame start. A time exactly
    // halfway takes the later start, so f / 2 gives f while -f / 2 gives 0, and one tick below
    // that gives -f.
    const struct {
        int64_t ticks;
        int64_t truncated;
        int64_t rounded;
    } cases[] = {
        {0, 0, 0},
        {f / 2 - 1, 0, 0},
        {f / 2, 0, f}, // a tie goes to the next frame
        {3 * f + 1, 3 * f, 3 * f},
        {-f / 2 + 1, 0, 0},
        {-f / 2, 0, 0},
        {-f / 2 - 1, 0, -f},
        {-f - f / 2 - 1, -f, -2 * f}, // negative times round to the nearest start too
        {VykTime::kInfinite, (VykTime::kInfinite / f) * f, (VykTime::kInfinite / f) * f},
        // The frame start below these lies outside the tick range: the one above is taken.
        {VykTime::kMinusInfinite, (VykTime::kMinusInfinite / f) * f, (VykTime::kMinusInfinite / f) * f},
        {INT64_MIN, (INT64_MIN / f) * f, (INT64_MIN / f) * f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ticks);
        EXPECT_EQ(VykTime(c.ticks).GetFramedTime(false).Get(), c.truncated);
        EXPECT_EQ(VykTime(c.ticks).GetFramedTime(true).Get(), c.rounded);
    }
}

TEST(TimeCodes, DropFrameShowsItsSeparator)
{
    TimeSettingsGuard guard;
    EXPECT_TRUE(VykTime::IsDropFrame(VykTimeMode::NTSC_DropFrame));
    EXPECT_FALSE(VykTime::IsDropFrame(VykTimeMode::NTSC_FullFrame));
    EXPECT_EQ(VykTime::GetFrameSeparator(VykTimeMode::NTSC_DropFrame), ';');
    EXPECT_EQ(VykTime::GetFrameSeparator(VykTimeMode::Frames30), ':');
    VykSetGlobalTimeMode(VykTimeMode::NTSC_DropFrame);
    // Default takes its separator from the global mode set just before.
    EXPECT_EQ(VykTime::GetFrameSeparator(VykTimeMode::Default), ';');
}

TEST(TimeSettings, GlobalModeStandsInForDefault)
{
    TimeSettingsGuard guard;
    VykInitGlobalTimeMode();
    VykSetGlobalTimeMode(VykTimeMode::PAL);
    EXPECT_EQ(VykGetGlobalTimeMode(), VykTimeMode::PAL);
    EXPECT_EQ(VykTime::GetGlobalTimeMode(), VykTimeMode::PAL);
    EXPECT_EQ(VykTime::GetFrameDuration(), 5644800);
    // Asking for Default gives the rate of the global mode, here PAL.
    EXPECT_EQ(VykGetFrameRate(VykTimeMode::Default), 25.0);
    VykTime t;
    // The mode is left out, so the two frames are PAL frames of 5644800 ticks.
    t.SetTime(0, 0, 1, 2, 0);
    EXPECT_EQ(t.Get(), 141120000 + 2 * 5644800);
    // Mode 0 is ignored.
    VykSetGlobalTimeMode(VykTimeMode::Default);
    EXPECT_EQ(VykGetGlobalTimeMode(), VykTimeMode::PAL);
    // A number outside the table is ignored in the same way and the old mode stays.
    VykSetGlobalTimeMode(Mode(42));
    EXPECT_EQ(VykGetGlobalTimeMode(), VykTimeMode::PAL);
}

// A global mode of 0 (set through the older entry, or by pointing the global row
// at the empty row 7) resolves once and yields no duration instead of recursing.
TEST(TimeSettings, GlobalModeZeroResolvesOnceAndHasNoDuration)
{
    TimeSettingsGuard guard;
    // Two different routes lead to a global mode of 0, and both must give the same results.
    const auto expectNoDuration = [] {
        EXPECT_EQ(VykGetGlobalTimeMode(), VykTimeMode::Default);
        EXPECT_EQ(VykTime::GetFrameDuration(VykTimeMode::Default), 0);
        EXPECT_EQ(VykGetFrameRate(VykTimeMode::Default), 0.0);
        bool done = true;
        EXPECT_EQ(Split(141120000, VykTimeMode::Default, &done), (TimeCode{0, 0, 0, 0, 0, 0}));
        EXPECT_FALSE(done);
        VykTime t(5);
        t.SetTime(1, 0, 0, 0, 0);
        EXPECT_EQ(t.Get(), 5);
        // Unlike SetTime, which leaves the time alone, snapping to a frame of no length returns 0.
        EXPECT_EQ(t.GetFramedTime(true).Get(), 0);
        // Filled beforehand, so the empty text expected below must have been written by the call.
        char text[32] = "x";
        EXPECT_STREQ(t.FormatText(text, sizeof(text), 5, VykTimeMode::Default, VykTimeProtocol::SMPTE), "");
        EXPECT_FALSE(t.ParseText("1:00", VykTimeMode::Default, VykTimeProtocol::SMPTE));
    };
    VykTime::SetGlobalTimeMode(VykTimeMode::Default);
    expectNoDuration();
    // A usable mode in between shows that the state can be left, and keeps the second round from
    // passing on what the first one set.
    VykTime::SetGlobalTimeMode(VykTimeMode::Frames30);
    EXPECT_EQ(VykGetGlobalTimeMode(), VykTimeMode::Frames30);
    // Row 7 reports Default as its own mode, so selecting it gives a global mode of 0 although
    // VykSetGlobalTimeMode ignores 0 itself.
    VykSetGlobalTimeMode(VykTimeMode::Frames30_DROP);
    expectNoDuration();
}

TEST(TimeSettings, CustomGlobalModeTakesOnlyValidRates)
{
    TimeSettingsGuard guard;
    ASSERT_TRUE(VykSetCustomFrameRate(12.5));
    // A second does not divide into 11 whole frames. The mode still becomes custom, but the
    // refused rate leaves 12.5 in place.
    VykSetGlobalTimeMode(VykTimeMode::Custom, 11.0);
    EXPECT_EQ(VykGetGlobalTimeMode(), VykTimeMode::Custom);
    EXPECT_EQ(VykGetTimeModeRate(VykTimeMode::Custom), 12.5);
    VykSetGlobalTimeMode(VykTimeMode::Custom, 10.0);
    EXPECT_EQ(VykGetTimeModeRate(VykTimeMode::Custom), 10.0);
    EXPECT_STREQ(VykGetTimeModeName(VykTimeMode::Custom), "10");
    EXPECT_EQ(VykTime::GetFrameDuration(), 14112000);
    // The older entry does nothing while the global mode is already custom.
    VykTime::SetGlobalTimeMode(VykTimeMode::Custom, 20.0);
    EXPECT_EQ(VykGetTimeModeRate(VykTimeMode::Custom), 10.0);
    // Leaves the custom mode first, as the older entry takes a custom rate only when coming from
    // another mode.
    VykTime::SetGlobalTimeMode(VykTimeMode::Frames24);
    VykTime::SetGlobalTimeMode(VykTimeMode::Custom, 20.0);
    EXPECT_EQ(VykGetTimeModeRate(VykTimeMode::Custom), 20.0);
}

TEST(TimeSettings, ProtocolIsStoredAndReturned)
{
    TimeSettingsGuard guard;
    EXPECT_EQ(VykSetGlobalTimeProtocol(VykTimeProtocol::SMPTE), VykTimeProtocol::SMPTE);
    EXPECT_EQ(VykGetGlobalTimeProtocol(), VykTimeProtocol::SMPTE);
    // The second pair goes through the static members and uses another value, so a leftover SMPTE
    // would be noticed.
    EXPECT_EQ(VykTime::SetGlobalTimeProtocol(VykTimeProtocol::FrameCount), VykTimeProtocol::FrameCount);
    EXPECT_EQ(VykTime::GetGlobalTimeProtocol(), VykTimeProtocol::FrameCount);
}

TEST(TimeModeLookups, ModeFromNameOrLabel)
{
    TimeSettingsGuard guard;
    ASSERT_TRUE(VykSetCustomFrameRate(12.5));
    // The order matters, since a rate set by one case stays for the next. Text that matches no
    // name or label exactly, including its case, gives the custom mode, and a valid number also
    // becomes the custom rate: "12" sets 12, "  147" then sets 147, and the unusable "0.5" leaves
    // 147.
    const struct {
        const char* text;
        int mode;
        double customRateAfter;
    } cases[] = {
        {"NTSC Drop", 8, 12.5}, {"29.97 drop", 8, 12.5}, {"Custom", 14, 12.5}, {"25", 10, 12.5},
        {"PAL", 10, 12.5},      {"119.88 fps", 18, 12.5}, {"11", 14, 12.5},    {"ntsc drop", 14, 12.5},
        {"12", 14, 12.0},       {"  147", 14, 147.0},    {"0.5", 14, 147.0},  {nullptr, 14, 147.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "null");
        EXPECT_EQ(VykGetTimeModeFromName(c.text), Mode(c.mode));
        EXPECT_EQ(VykGetTimeModeRate(VykTimeMode::Custom), c.customRateAfter);
    }
    EXPECT_STREQ(VykGetTimeModeName(VykTimeMode::Custom), "147");
}

TEST(TimeModeLookups, FindingTheModeOfANameLeavesTheCustomRowAlone)
{
    TimeSettingsGuard guard;
    // The custom row's name is "96", which also names a row of its own.
    ASSERT_TRUE(VykSetCustomFrameRate(96.0));
    // The rate is 0 when a row was found or the text is no number. Otherwise it is the number
    // read, even one like 11 that would be refused as a custom rate.
    const struct {
        const char* text;
        int mode;
        double rate;
    } cases[] = {
        {"NTSC Drop", 8, 0.0}, {"25", 10, 0.0},    {"Custom", 14, 0.0}, {"96", 15, 0.0},   {"12", 14, 12.0},
        {"23.5", 14, 23.5},    {"11", 14, 11.0},   {"abc", 14, 0.0},    {nullptr, 14, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "null");
        // Starts at a value that no case expects, so an output left unwritten would show.
        double rate = -1.0;
        EXPECT_EQ(VykFindTimeModeOfName(c.text, &rate), Mode(c.mode));
        EXPECT_EQ(rate, c.rate);
        // This is the difference from VykGetTimeModeFromName, which would have stored 12 and 147
        // as the custom rate.
        EXPECT_EQ(VykGetTimeModeRate(VykTimeMode::Custom), 96.0);
        EXPECT_STREQ(VykGetTimeModeName(VykTimeMode::Custom), "96");
    }
}

TEST(TimeModeLookups, ModeFromRateAndLegacyIndex)
{
    // The second number is the largest accepted distance. Modes 8 and 9 share one rate and 8 is
    // the answer for it. A rate of 0 gives mode 7, and 31 is a whole frame away from 30, so with a
    // precision of 0.5 it finds nothing and gives 0.
    const struct {
        double rate, precision;
        int mode;
    } rates[] = {
        {29.97, 0.01, 8}, {25.0, 0.0, 10}, {0.0, 0.5, 7}, {24.0, 0.0, 11}, {23.976, 0.001, 13},
        {59.94, 0.001, 17}, {31.0, 0.5, 0}, {1000.0, 0.0, 12},
    };
    for (const auto& c : rates) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(VykConvertFrameRateToTimeMode(c.rate, c.precision), Mode(c.mode));
    }
    // Several rows carry index 0, and it gives mode 0. No row has 10 or -3, and such an index
    // gives mode 6.
    const struct {
        int index;
        int mode;
    } legacy[] = {{10, 6}, {0, 0}, {9, 9}, {4, 8}, {11, 12}, {1, 11}, {-3, 6}};
    for (const auto& c : legacy) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(VykGetTimeModeFromLegacyIndex(c.index), Mode(c.mode));
    }
}

TEST(TimeModeLookups, ListOfLabelsStaysInsideTheBuffer)
{
    // The labels follow the order of the modes, joined by a tilde. Missing are the two rows
    // without a label and 1000 fps, whose list flags are 0.
    const char* expected = "120 fps~100 fps~60 fps~50 fps~48 fps~30 fps~NTSC Drop~NTSC Full~PAL~24 fps~"
                           "23.976 fps~Custom~96 fps~72 fps~59.94 fps~119.88 fps";
    char list[256];
    for (int kind : {0, 1}) {
        EXPECT_STREQ(VykGetTimeModeList(list, sizeof(list), kind), expected);
    }
    EXPECT_STREQ(VykGetTimeModeList(list, sizeof(list), 2), "");
    // Longer than the size passed below, so the bytes after the first 8 act as markers for a write
    // past the end.
    char small[12];
    std::memset(small, '#', sizeof(small));
    // The first label takes 7 characters and its terminator the eighth. No further label fits.
    EXPECT_STREQ(VykGetTimeModeList(small, 8, 0), "120 fps");
    EXPECT_EQ(small[8], '#');
}

TEST(TimeModeLookups, CustomRateIsValidWhenItsFrameIsWhole)
{
    // A rate is valid when it is at least 1 and 141120000 divided by it is whole: 12.5 gives
    // 11289600, while 13.5 gives a fraction. A rate of 0.5 would divide evenly but is too low, and
    // at 141120000 a frame is a single tick.
    const struct {
        double rate;
        bool valid;
    } cases[] = {
        {12.0, true},  {12.5, true}, {11.0, false}, {10.0, true}, {13.5, false}, {29.97, false},
        {0.5, false},  {1.0, true},  {-10.0, false}, {141120000.0, true},
        {147.0, true}, // 960000 ticks: whole, although the quotient of doubles misses it
        {std::numeric_limits<double>::quiet_NaN(), false}, {std::numeric_limits<double>::infinity(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(VykIsValidCustomFrameRate(c.rate), c.valid);
    }
    // A valid rate is returned as it is, and otherwise a higher whole number is taken. So 11 gives
    // 12, although 11.25 would also divide evenly into 12544000 ticks. Rates below the valid range
    // give 1, and the search has an upper end, beyond which nothing is found.
    const struct {
        double rate;
        bool found;
        double result;
    } searches[] = {
        {11.0, true, 12.0}, {13.5, true, 14.0}, {12.5, true, 12.5}, {-1e18, true, 1.0}, {5999.5, false, 0.0},
        {1e300, false, 0.0},
    };
    for (const auto& c : searches) {
        SCOPED_TRACE(c.rate);
        double result = 0.0;
        EXPECT_EQ(VykFindValidCustomFrameRate(c.rate, &result), c.found);
        EXPECT_EQ(result, c.result);
    }
}

TEST(TimeModeLookups, CustomRateChangesOnlyTheCustomRow)
{
    TimeSettingsGuard guard;
    // A separate entry that is not part of the table. It refuses the rate because its mode is not
    // Custom, and keeps 25.
    VykFrameRateEntry other(25.0, "25", VykTimeMode::PAL, 2, "PAL", 3);
    EXPECT_FALSE(other.SetCustomRate(50.0));
    EXPECT_EQ(other.GetRate(), 25.0);
    EXPECT_FALSE(VykSetCustomFrameRate(11.0));
    EXPECT_TRUE(VykSetCustomFrameRate(1.5));
    // The name is rebuilt from the rate, so it changes along with the frame duration.
    EXPECT_STREQ(VykGetTimeModeName(VykTimeMode::Custom), "1.5");
    EXPECT_EQ(VykTime::GetFrameDuration(VykTimeMode::Custom), 94080000);
}

TEST(TimeModeLookups, RateFractions)
{
    // Whole rates get a denominator of 1. Others are taken to eight decimals with further digits
    // cut off, so 23.9760239760 gives 2397602397. At 59.94 the numerator 5994005994 would not fit
    // 32 bits, so both parts are halved, and at 119.88 they are divided by 4. The result need not
    // be in lowest terms: 12.5 stays 1250000000 / 100000000.
    const struct {
        VykFrameRateEntry entry;
        uint32_t numerator, denominator;
    } cases[] = {
        {VykGetFrameRateEntry(VykTimeMode::NTSC_DropFrame), 2997002997u, 100000000u},
        {VykGetFrameRateEntry(VykTimeMode::NTSC_FullFrame), 2997002997u, 100000000u},
        {VykGetFrameRateEntry(VykTimeMode::Film_FullFrame), 2397602397u, 100000000u},
        {VykGetFrameRateEntry(VykTimeMode::Frames5994), 2997002997u, 50000000u},
        {VykGetFrameRateEntry(VykTimeMode::Frames11988), 2997002997u, 25000000u},
        {VykGetFrameRateEntry(VykTimeMode::Frames24), 24u, 1u},
        {VykGetFrameRateEntry(Mode(7)), 0u, 1u},
        {VykFrameRateEntry(12.5, "12.5", VykTimeMode::Custom, 0, "Custom", 3), 1250000000u, 100000000u},
        // Eight decimals would overflow 32 bits: fewer are used.
        {VykFrameRateEntry(1102.5, "", VykTimeMode::Custom, 0, "Custom", 3), 1102500000u, 1000000u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry.GetRate());
        // Neither 7 is an expected result, so both outputs must have been written, even for the
        // empty row with its 0 / 1.
        uint32_t numerator = 7, denominator = 7;
        c.entry.GetRateFraction(numerator, denominator);
        EXPECT_EQ(numerator, c.numerator);
        EXPECT_EQ(denominator, c.denominator);
    }
}

} // namespace vyk_time_test
