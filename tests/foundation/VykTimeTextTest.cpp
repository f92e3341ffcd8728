/*
 * Checks how a VykTime, a count of ticks, is written as text and read back, as a time code or as a
 * frame count. Tables of cases go through FormatText, GetTimeString and ParseText, and a random
 * round trip then ties writing and reading together: the parser must accept what the six-element
 * format writes. The tests that change process-wide settings, such as the global protocol and mode
 * or the custom frame rate, put them back before they end.
 */
#include "vyksdk/foundation/VykTime.h"

#include "tests/support/VykTestLocale.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace vyk_time_text_test {

// The members read the global settings when the guard is built and the destructor writes them
// back. The guard must be declared before the first call that changes a setting, or it would save
// the changed value.
struct ProtocolGuard {
    VykTimeProtocol protocol = VykGetGlobalTimeProtocol();
    VykTimeMode mode = VykGetGlobalTimeMode();
    ~ProtocolGuard()
    {
        VykSetGlobalTimeProtocol(protocol);
        VykTime::SetGlobalTimeMode(mode);
    }
};

constexpr VykTimeProtocol kCode = VykTimeProtocol::SMPTE;
constexpr VykTimeProtocol kCount = VykTimeProtocol::FrameCount;
constexpr VykTimeMode k30 = VykTimeMode::Frames30;
constexpr VykTimeMode kDrop = VykTimeMode::NTSC_DropFrame;

constexpr int64_t kFrame30 = 4704000;
constexpr int64_t kOneTwoThreeFour = 525408576000; // 1 h 2 min 3 s 4 frames at 30 fps

std::string Format(int64_t ticks, int elements, VykTimeMode mode, VykTimeProtocol protocol)
{
    char buffer[128];
    // The fill leaves no stray zero byte behind: if FormatText failed to terminate its text, the x
    // characters would run into the string and break the comparison.
    std::memset(buffer, 'x', sizeof(buffer));
    return VykTime(ticks).FormatText(buffer, sizeof(buffer), elements, mode, protocol);
}

TEST(TimeText, FormatsTimeCodesAndFrameCounts)
{
    const struct {
        // Negative times are split downwards: -1 tick at 24 fps is hour -1 plus 59:59:23, so the
        // minus belongs to the hours alone. In the drop-frame row 8475667200 ticks are 1800 frames
        // of 4708704 ticks, labelled 01:00;02 because the labels 00 and 01 are left out at that
        // minute.
        int64_t ticks;
        // For time codes 1 to 4 say how many parts are shown, from hours to frames. 5 adds a star
        // for a remainder of 470400 ticks but not for 1 tick, and 6 shows the remainder in
        // hundredths of a frame instead, so 2352000 ticks give (50). 0 and 7 are out of range and
        // give an empty text.
        int elements;
        VykTimeMode mode;
        VykTimeProtocol protocol;
        const char* text;
    } cases[] = {
        {kOneTwoThreeFour, 5, k30, kCode, "001:02:03:04"},
        {kOneTwoThreeFour + 470400, 5, k30, kCode, "001:02:03:04*"},
        {kOneTwoThreeFour + 1, 5, k30, kCode, "001:02:03:04"},
        {kOneTwoThreeFour, 1, k30, kCode, "001"},
        {kOneTwoThreeFour, 2, k30, kCode, "001:02"},
        {kOneTwoThreeFour, 3, k30, kCode, "001:02:03"},
        {kOneTwoThreeFour, 4, k30, kCode, "001:02:03:04"},
        {kOneTwoThreeFour, 6, k30, kCode, "001:02:03:04 (00)"},
        {kOneTwoThreeFour + kFrame30 / 2, 6, k30, kCode, "001:02:03:04 (50)"},
        {8475667200, 5, kDrop, kCode, "000:01:00;02"},
        {-1, 4, VykTimeMode::Frames24, kCode, "-01:59:59:23"},
        {INT64_MAX, 5, k30, kCode, "---:--:--:--"},
        {-INT64_MAX, 5, kDrop, kCode, "- ---:--:--;--"},
        {INT64_MAX, 6, k30, kCode, "---:--:--:-- (--)"},
        {INT64_MIN, 6, k30, kCode, "- ---:--:--:-- (--)"},
        {kOneTwoThreeFour, 0, k30, kCode, ""},
        {kOneTwoThreeFour, 7, k30, kCode, ""},
        {10 * kFrame30, 5, k30, kCount, "10"},
        {-10 * kFrame30, 5, k30, kCount, "- 10"},
        {10 * kFrame30, 1, k30, kCount, "10"},
        {10 * kFrame30 + kFrame30 / 2, 5, k30, kCount, "10*"},
        {10 * kFrame30 + kFrame30 / 2, 6, k30, kCount, "10 (50)"},
        {-10 * kFrame30 - kFrame30 / 2, 6, k30, kCount, "- 10 (50)"},
        {-10 * kFrame30 - kFrame30 / 4, 6, k30, kCount, "- 10 (75)"}, // the residual of the frame below
        {INT64_MAX, 5, k30, kCount, "  ---"},
        {-INT64_MAX, 5, k30, kCount, "- ---"},
        {INT64_MAX, 3, k30, kCount, "---"},
        {INT64_MAX, 6, k30, kCount, "  --- (--)"},
        {-INT64_MAX, 6, k30, kCount, "- --- (--)"},
        {10 * kFrame30, 0, k30, kCount, ""},
        {10 * kFrame30, 5, VykTimeMode::Frames30_DROP, kCount, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ticks << " elements " << c.elements << " mode " << int(c.mode));
        EXPECT_EQ(Format(c.ticks, c.elements, c.mode, c.protocol), c.text);
    }
}

TEST(TimeText, DefaultProtocolAndModeFollowTheGlobalSettings)
{
    ProtocolGuard guard;
    VykSetGlobalTimeMode(VykTimeMode::PAL);
    VykSetGlobalTimeProtocol(kCode);
    // 5644800 ticks are one frame at 25 fps, 141120000 / 25. The same call gives a time code here
    // and a plain 3 below, because only the global protocol changes in between.
    EXPECT_EQ(Format(5644800 * 3, 4, VykTimeMode::Default, VykTimeProtocol::DefaultProtocol), "000:00:00:03");
    VykSetGlobalTimeProtocol(kCount);
    EXPECT_EQ(Format(5644800 * 3, 4, VykTimeMode::Default, VykTimeProtocol::DefaultProtocol), "3");
}

// A time that cannot be split still gives a terminated text, negative or not.
TEST(TimeText, FailedSplitGivesAnEmptyTerminatedText)
{
    for (int64_t ticks : {int64_t(-5), int64_t(5), -INT64_MAX}) {
        SCOPED_TRACE(ticks);
        EXPECT_EQ(Format(ticks, 5, VykTimeMode::Frames30_DROP, kCode), "");
        EXPECT_EQ(Format(ticks, 6, static_cast<VykTimeMode>(40), kCode), "");
    }
}

TEST(TimeText, FormatNeverWritesPastTheBuffer)
{
    // The sizes passed are smaller than the real array, so a write beyond them lands in a byte the
    // test can look at. Size 5 leaves room for four characters and the terminator in bytes 0 to 4,
    // and byte 5 must keep its fill.
    char buffer[12];
    std::memset(buffer, '#', sizeof(buffer));
    EXPECT_STREQ(VykTime(kOneTwoThreeFour).FormatText(buffer, 5, 6, k30, kCode), "001:");
    EXPECT_EQ(buffer[5], '#');
    std::memset(buffer, '#', sizeof(buffer));
    EXPECT_STREQ(VykTime(-INT64_MAX).FormatText(buffer, 3, 6, k30, kCount), "- ");
    EXPECT_EQ(buffer[3], '#');
    EXPECT_EQ(VykTime(1).FormatText(nullptr, 10, 5, k30, kCode), nullptr);
    std::memset(buffer, '#', sizeof(buffer));
    EXPECT_EQ(VykTime(1).FormatText(buffer, 0, 5, k30, kCode), buffer);
    EXPECT_EQ(buffer[0], '#');
}

TEST(TimeText, TimeStringShowsTheChosenElements)
{
    VykTime dropTime;
    dropTime.SetTime(1, 2, 3, 4, 0, kDrop);
    const struct {
        int64_t ticks;
        // Positions 0 to 5 are hours, minutes, seconds, frames, the star and the bracketed
        // hundredths, with both ends included. The separator before the first part shown is
        // dropped, and a negative time carries its sign in front of that part, as in -59:23.
        int start, end;
        VykTimeMode mode;
        VykTimeProtocol protocol;
        const char* text;
    } cases[] = {
        {kOneTwoThreeFour, 0, 3, k30, kCode, "001:02:03:04"},
        {kOneTwoThreeFour, 2, 3, k30, kCode, "03:04"},
        {dropTime.Get(), 3, 3, kDrop, kCode, "04"},
        {dropTime.Get(), 2, 3, kDrop, kCode, "03;04"},
        {kOneTwoThreeFour + 470400, 0, 5, k30, kCode, "001:02:03:04* (10)"},
        {kOneTwoThreeFour + 470400, 5, 5, k30, kCode, "(10)"},
        {kOneTwoThreeFour, 4, 4, k30, kCode, ""},
        {kOneTwoThreeFour, 1, 0, k30, kCode, "02"},     // the end is raised to the start
        {kOneTwoThreeFour, 7, 1, k30, kCode, "001:02"}, // a start outside 1 to 5 starts at hours
        {kOneTwoThreeFour, -1, 2, k30, kCode, "001:02:03"},
        {kOneTwoThreeFour, 0, 9, k30, kCode, "001:02:03:04 (00)"},
        {-1, 0, 3, VykTimeMode::Frames24, kCode, "-01:59:59:23"}, // one sign only
        {-1, 2, 3, VykTimeMode::Frames24, kCode, "-59:23"},
        {10 * kFrame30 + kFrame30 / 2, 0, 5, k30, kCount, "10*"},
        {10 * kFrame30, 0, 5, k30, kCount, "10"},
        {-10 * kFrame30 - kFrame30 / 2, 0, 5, k30, kCount, "-10*"},
        {10 * kFrame30, 0, 5, VykTimeMode::Frames30_DROP, kCode, ""},
        {10 * kFrame30, 0, 5, k30, static_cast<VykTimeProtocol>(5), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ticks << " " << c.start << ".." << c.end);
        EXPECT_STREQ(VykTime(c.ticks).GetTimeString(c.start, c.end, c.mode, c.protocol).Buffer(), c.text);
    }
}

TEST(TimeText, ParsesTimeCodesAndFrameCounts)
{
    // None of the accepted texts gives 777, so a refused text that stored zero or a partial result
    // would be noticed.
    const int64_t sentinel = 777;
    const int64_t hour = VykTime::kTicksPerHour;
    const struct {
        // A fifth number, or one in brackets, counts hundredths of a frame: 5 gives 4704000 * 5 /
        // 100 = 235200 ticks. A decimal part on the frames works too, .5 giving 2352000. Leading
        // zeros count towards the limit of 18 characters.
        const char* text;
        VykTimeMode mode;
        VykTimeProtocol protocol;
        bool done;
        // In a negative frame count the bracketed hundredths run upwards from the frame below, so
        // -12 (75) and -12.25 name the same place. Both are read one tick above it: -56448000 -
        // 1176000 + 1 = -57623999.
        int64_t ticks;
    } cases[] = {
        {"001:02:03:04", k30, kCode, true, kOneTwoThreeFour},
        {"1;2;3;4", k30, kCode, true, kOneTwoThreeFour},
        {" 1 : 2 : 3 : 4", k30, kCode, true, kOneTwoThreeFour},
        {"1:2:3:4.5", k30, kCode, true, kOneTwoThreeFour + kFrame30 / 2},
        {"1:2:3:4 (50)", k30, kCode, true, kOneTwoThreeFour + kFrame30 / 2},
        {"1:2:3:4:5", k30, kCode, true, kOneTwoThreeFour + 235200},
        {"1:2", k30, kCode, true, hour + 2 * VykTime::kTicksPerMinute},
        {"-01:59:59:23", VykTimeMode::Frames24, kCode, true, -5880000},
        {"0:1:0;2", kDrop, kCode, true, 8475667200},
        {"", k30, kCode, false, sentinel},
        {"1h", k30, kCode, false, sentinel},
        {"1,2", k30, kCode, false, sentinel},
        {"1:2:3:4!", k30, kCode, false, sentinel},
        {"0000000000000000001", k30, kCode, false, sentinel}, // 19 characters
        {"000000000000000001", k30, kCode, true, hour},       // 18 characters
        {":5", k30, kCode, false, sentinel},
        {"99999999999:0", k30, kCode, false, sentinel}, // beyond the tick range
        {"1:2:3:4", VykTimeMode::Frames30_DROP, kCode, false, sentinel},
        {"12", k30, kCount, true, 12 * kFrame30},
        {" 12", k30, kCount, true, 12 * kFrame30},
        {"12.5", k30, kCount, true, 12 * kFrame30 + kFrame30 / 2},
        {"12 (25)", k30, kCount, true, 12 * kFrame30 + kFrame30 / 4},
        {"(50)", k30, kCount, true, kFrame30 / 2},
        {"-12 (75)", k30, kCount, true, -12 * kFrame30 - kFrame30 / 4 + 1}, // as a negative time is shown
        {"-12.25", k30, kCount, true, -12 * kFrame30 - kFrame30 / 4 + 1},
        {"-(25)", k30, kCount, true, -kFrame30 * 3 / 4 + 1},
        {"-(0)", k30, kCount, true, 0},
        {"x", k30, kCount, false, sentinel},
        {"-", k30, kCount, false, sentinel},
        {"inf", k30, kCount, false, sentinel},
        {"1e999", k30, kCount, false, sentinel},
        {"12", VykTimeMode::Frames30_DROP, kCount, false, sentinel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" mode " << int(c.mode));
        VykTime t(sentinel);
        EXPECT_EQ(t.ParseText(c.text, c.mode, c.protocol), c.done);
        EXPECT_EQ(t.Get(), c.ticks);
    }
    VykTime t(sentinel);
    EXPECT_FALSE(t.ParseText(nullptr, k30, kCode));
    EXPECT_EQ(t.Get(), sentinel);
}

// The six-element time code of any time reads back to the time less what lies
// below a hundredth of a frame.
TEST(TimeText, FormattedTimeCodesParseBack)
{
    // The fixed seed repeats the same times on each run. The bound of 99 hours keeps the texts
    // within the parser's 18 characters even with three-digit frames: 099:59:59:999 (99) is
    // exactly 18 long.
    std::mt19937_64 random(7);
    std::uniform_int_distribution<int64_t> anyTime(-99 * VykTime::kTicksPerHour, 99 * VykTime::kTicksPerHour);
    for (VykTimeMode mode : {k30, kDrop, VykTimeMode::Film_FullFrame, VykTimeMode::Frames1000, VykTimeMode::PAL}) {
        SCOPED_TRACE(int(mode));
        const int64_t frame = VykTime::GetFrameDuration(mode);
        for (int i = 0; i < 2000; ++i) {
            const int64_t ticks = anyTime(random);
            char text[64];
            VykTime(ticks).FormatText(text, sizeof(text), 6, mode, kCode);
            VykTime back;
            ASSERT_TRUE(back.ParseText(text, mode, kCode)) << text;
            const int64_t lost = ticks - back.Get();
            // The text cuts a time down to a hundredth of a frame, negative times included, so the
            // value read back can't be later than the original. At 30 fps the bound below is 47040
            // + 1 ticks.
            ASSERT_GE(lost, 0) << text;
            ASSERT_LE(lost, frame / 100 + 1) << text;
            // Negative frame counts are left out: the parse table reads -12 (75) one tick above
            // the exact place, so a time on that place would come back later and break the lower
            // bound.
            if (ticks >= 0) {
                VykTime(ticks).FormatText(text, sizeof(text), 6, mode, kCount);
                ASSERT_TRUE(back.ParseText(text, mode, kCount)) << text;
                ASSERT_GE(ticks - back.Get(), 0) << text;
                ASSERT_LE(ticks - back.Get(), frame / 100 + 1) << text;
            }
        }
    }
}

// Numbers are read the same whatever the process locale.
TEST(TimeText, NumbersIgnoreTheProcessLocale)
{
    VykTime t;
    bool parsed = false;
    VykTimeMode mode = VykTimeMode::Default;
    std::string name;
    {
        const VykDecimalCommaLocale comma;
        if (!comma.IsActive())
            GTEST_SKIP() << "no locale with a decimal comma installed";
        parsed = t.ParseText("12.5", k30, kCount);
        // Looking up 2.5 also changes the process-wide custom rate, so the old rate is saved
        // first. The name must be read before the rate is put back, or it would show the old one.
        const double rate = VykGetTimeModeRate(VykTimeMode::Custom);
        mode = VykGetTimeModeFromName("2.5");
        name = VykGetTimeModeName(VykTimeMode::Custom);
        VykSetCustomFrameRate(rate);
    }
    EXPECT_TRUE(parsed);
    EXPECT_EQ(t.Get(), 12 * kFrame30 + kFrame30 / 2);
    EXPECT_EQ(mode, VykTimeMode::Custom);
    EXPECT_EQ(name, "2.5");
}

} // namespace vyk_time_text_test
