/*
 * Checks the scene's global settings object, whose values live in named properties and whose time
 * markers are text children of the "TimeMarker" property. The tests go in through two doors: the
 * typed setters and getters, and FindProperty, which shows what is really stored or plants values
 * the setters would not write. Time mode and protocol getters also depend on process-wide state,
 * so tests that change it hold a GlobalTimeGuard. Later tests cover Copy, clones that refer to
 * their source, restoring defaults, and how new objects relate to the class defaults.
 */
#include "vyksdk/scene/document/VykGlobalSettings.h"

#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <iterator>
#include <ostream>
#include <string>
#include <vector>

// Readable failure output for markers.
inline void PrintTo(const VykTimeMarker& marker, std::ostream* out)
{
    *out << "{\"" << marker.mName.Buffer() << "\", " << marker.mTime.Get() << ", " << marker.mLoop << "}";
}

namespace vyk_global_settings_test {

// Restores the process-wide time mode and protocol that a test changes.
struct GlobalTimeGuard
{
    // The member initialisers take the snapshot, so a guard must be constructed before the first
    // change to the global values.
    VykTimeMode mode = VykGetGlobalTimeMode();
    VykTimeProtocol protocol = VykGetGlobalTimeProtocol();
    // As a destructor this also runs when a failed ASSERT returns early from the test, so the
    // changed values do not leak into later tests.
    ~GlobalTimeGuard()
    {
        VykTime::SetGlobalTimeMode(mode);
        VykSetGlobalTimeProtocol(protocol);
    }
};

// GoogleTest builds a new fixture for each test, so markers and values set in one test never reach
// the next through mSettings.
class VykGlobalSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mSettings = VykGlobalSettings::Create(mManager, "GlobalSettings");
        // A fatal failure here makes GoogleTest skip the test body but still call TearDown.
        ASSERT_NE(mSettings, nullptr);
    }
    void TearDown() override { mManager->Destroy(); }

    // The stored text of marker child index; empty when there is none.
    std::string MarkerText(VykGlobalSettings* settings, const char* index) const
    {
        // Marker children are named by their decimal position, "0", "1" and so on, so the index is
        // passed as text.
        const VykProperty child = settings->FindProperty("TimeMarker").Find(index);
        return child.IsValid() ? std::string(child.GetString().Buffer()) : std::string();
    }

    // A marker child written as other code (a reader) would write it.
    static void AddRawMarker(VykGlobalSettings* settings, const char* index, const char* text)
    {
        // Creating the child directly bypasses AddTimeMarker, so the settings object is not told
        // that a marker has appeared.
        VykProperty child = VykProperty::CreateChild(settings->FindProperty("TimeMarker"),
                                                     VykGetStandardDataType(VykStandardDataType::KString), index);
        // A fatal assertion returns from the enclosing function only, so a failure here ends this
        // helper while the calling test goes on.
        ASSERT_TRUE(child.IsValid());
        child.Set(VykString(text));
    }

    VykManager* mManager = nullptr;
    VykGlobalSettings* mSettings = nullptr;
};

TEST_F(VykGlobalSettingsTest, NewObjectReadsTheDocumentedDefaults)
{
    GlobalTimeGuard guard;
    // Both global values are set to their own default so that the getters must fall through to the
    // built-in answers: mode 6 and protocol 1.
    VykTime::SetGlobalTimeMode(VykTimeMode::Default);
    VykSetGlobalTimeProtocol(VykTimeProtocol::DefaultProtocol);

    EXPECT_EQ(mSettings->GetAxisSystem(), VykAxisSystem());
    EXPECT_EQ(mSettings->GetOriginalUpAxis(), -1);
    EXPECT_EQ(mSettings->GetSystemUnit(), VykSystemUnit::cm);
    EXPECT_EQ(mSettings->GetOriginalSystemUnit(), VykSystemUnit::cm);
    EXPECT_EQ(mSettings->GetAmbientColor(), VykColor(0.0, 0.0, 0.0, 1.0));
    EXPECT_STREQ(mSettings->GetDefaultCamera().Buffer(), "Producer Perspective");
    EXPECT_EQ(mSettings->GetTimeMode(), 6);
    EXPECT_EQ(mSettings->GetTimeProtocol(), 1);
    EXPECT_EQ(mSettings->GetSnapOnFrameMode(), 0);
    // A rate is reported only while the resolved mode is Custom, 14; here the mode resolves to 6,
    // so the answer is -1.
    EXPECT_EQ(mSettings->GetCustomFrameRate(), -1.0);
    VykTimeSpan span;
    mSettings->GetTimelineDefaultTimeSpan(span);
    EXPECT_EQ(span, VykTimeSpan(0, VykTime::kTicksPerSecond));
    EXPECT_EQ(mSettings->GetCurrentTimeMarker(), -1);
    EXPECT_EQ(mSettings->GetTimeMarkerCount(), 0);
}

TEST_F(VykGlobalSettingsTest, PropertiesAreDefinedInOrderWithTheirTypesAndValueNames)
{
    struct Row {
        const char* name;
        const char* dataType;
        std::vector<std::string> enumNames;
    };
    // The position in this list is the integer that the time mode getter and setter use: Frames30
    // is 6, Frames24 is 11 and Custom is 14.
    const std::vector<std::string> modes = {
        "Default", "Frames120",      "Frames100",      "Frames60", "Frames50",  "Frames48",   "Frames30",
        "Frames30_DROP", "NTSC_DropFrame", "NTSC_FullFrame", "PAL", "Frames24", "Frames1000", "Film_FullFrame",
        "Custom",  "Frames96",       "Frames72",       "Frames5994", "TimeModeCount",
    };
    // The order of the rows is part of the check, because the loop below walks the properties as
    // siblings and never looks them up by name.
    const Row rows[] = {
        {"UpAxis", "Integer", {}},
        {"UpAxisSign", "Integer", {}},
        {"FrontAxis", "Integer", {}},
        {"FrontAxisSign", "Integer", {}},
        {"CoordAxis", "Integer", {}},
        {"CoordAxisSign", "Integer", {}},
        {"OriginalUpAxis", "Integer", {}},
        {"OriginalUpAxisSign", "Integer", {}},
        {"UnitScaleFactor", "Number", {}},
        {"OriginalUnitScaleFactor", "Number", {}},
        {"AmbientColor", "Color", {}},
        {"DefaultCamera", "KString", {}},
        {"TimeMode", "Enum", modes},
        {"TimeProtocol", "Enum", {"SMPTE", "FrameCount", "DefaultProtocol"}},
        {"SnapOnFrameMode", "Enum", {"NoSnap", "SnapOnFrame", "PlayOnFrame", "SnapAndPlayOnFrame"}},
        {"TimeSpanStart", "Time", {}},
        {"TimeSpanStop", "Time", {}},
        {"CustomFrameRate", "Number", {}},
        {"TimeMarker", "Compound", {}},
        {"CurrentTimeMarker", "Integer", {}},
    };
    VykProperty property = mSettings->GetRootProperty().GetChild();
    for (const Row& row : rows) {
        // This stops the walk when the object has fewer properties than rows, before an invalid
        // property is read.
        ASSERT_TRUE(property.IsValid()) << row.name;
        EXPECT_STREQ(property.GetName(), row.name);
        EXPECT_STREQ(property.GetPropertyDataType().GetName(), row.dataType) << row.name;
        std::vector<std::string> names;
        // Types other than Enum must report no value names, since their rows hold an empty list to
        // compare with.
        for (int i = 0; i < property.GetEnumCount(); ++i)
            names.emplace_back(property.GetEnumValue(i));
        EXPECT_EQ(names, row.enumNames) << row.name;
        // The marker parent holds no value and keeps its flags as created.
        EXPECT_EQ(property.GetFlag(eVykPropertyDefined), std::string(row.name) != "TimeMarker") << row.name;
        property = property.GetSibling();
    }
    // One step past the last row must find nothing; a property added to the object without a row
    // fails here.
    EXPECT_FALSE(property.IsValid());
}

TEST_F(VykGlobalSettingsTest, TimeModeAndCustomRateResolveThroughTheGlobalMode)
{
    struct Case {
        int stored;
        VykTimeMode global;
        int expectedMode;
        double expectedRate;
    };
    const Case cases[] = {
        {0, VykTimeMode::Default, 6, -1.0},    // both Default: Frames30, and no custom rate
        {0, VykTimeMode::Frames24, 11, -1.0},  // Default takes the global mode
        {0, VykTimeMode::Custom, 14, 12.5},    // a global Custom mode makes the rate effective
        {11, VykTimeMode::Frames60, 11, -1.0}, // a stored mode wins
        {14, VykTimeMode::Frames24, 14, 12.5},
        {99, VykTimeMode::Frames30, 99, -1.0}, // unknown modes are returned as stored
    };
    GlobalTimeGuard guard;
    for (const Case& c : cases) {
        // The 25.0 given here differs from the 12.5 stored below, so a result of 12.5 can only be
        // the object's own rate.
        VykTime::SetGlobalTimeMode(c.global, 25.0);
        mSettings->SetTimeMode(c.stored);
        // The rate is stored in every row, even where it has no effect, so a result of -1 shows
        // the getter hiding it and not a missing value.
        mSettings->SetCustomFrameRate(12.5);
        EXPECT_EQ(mSettings->GetTimeMode(), c.expectedMode) << "stored " << c.stored;
        EXPECT_EQ(mSettings->GetCustomFrameRate(), c.expectedRate) << "stored " << c.stored;
    }
}

TEST_F(VykGlobalSettingsTest, TimeProtocolResolvesThroughTheGlobalProtocol)
{
    struct Case {
        int stored;
        VykTimeProtocol global;
        int expected;
    };
    // Stored 2 is DefaultProtocol and defers to the global protocol: SMPTE gives 0, and a global
    // that is itself the default gives 1. Other stored values come back unchanged, even the
    // unknown 7.
    const Case cases[] = {
        {2, VykTimeProtocol::DefaultProtocol, 1},
        {2, VykTimeProtocol::SMPTE, 0},
        {2, VykTimeProtocol::FrameCount, 1},
        {0, VykTimeProtocol::FrameCount, 0},
        {7, VykTimeProtocol::SMPTE, 7},
    };
    GlobalTimeGuard guard;
    for (const Case& c : cases) {
        VykSetGlobalTimeProtocol(c.global);
        mSettings->SetTimeProtocol(c.stored);
        EXPECT_EQ(mSettings->GetTimeProtocol(), c.expected) << "stored " << c.stored;
    }
}

TEST_F(VykGlobalSettingsTest, AxisPropertiesReadBackTolerantly)
{
    struct Case {
        const char* property;
        int value;
        int expectedUpAxis;
        int expectedUpSign;
    };
    const Case cases[] = {
        {"UpAxis", 7, 0, 1},   // outside 0..2 reads as X
        {"UpAxis", -1, 0, 1},
        {"UpAxis", 2, 2, 1},
        {"UpAxisSign", 0, 1, 1}, // anything not negative is +1
        {"UpAxisSign", -5, 1, -1},
    };
    for (const Case& c : cases) {
        // Resetting first leaves the property not under test at its default, so a row that writes
        // only UpAxisSign still expects up axis 1.
        mSettings->SetAxisSystem(VykAxisSystem());
        // Writing the property directly skips SetAxisSystem, so the getter must notice the change
        // and tolerate values outside the normal range.
        mSettings->FindProperty(c.property).Set(static_cast<int32_t>(c.value));
        const VykAxisSystem system = mSettings->GetAxisSystem();
        EXPECT_EQ(system.GetUpAxis(), c.expectedUpAxis) << c.property << " " << c.value;
        EXPECT_EQ(system.GetUpSign(), c.expectedUpSign) << c.property << " " << c.value;
    }

    // The constructor counts up axes from 1 and the stored value counts from 0, so the 3 given
    // here is read back as 2.
    const VykAxisSystem zUp(3, -1, 0);
    mSettings->SetAxisSystem(zUp);
    EXPECT_EQ(mSettings->GetAxisSystem(), zUp);
    EXPECT_EQ(mSettings->FindProperty("FrontAxisSign").GetInt(), -1);
    mSettings->SetOriginalUpAxis(zUp);
    EXPECT_EQ(mSettings->GetOriginalUpAxis(), 2);
}

TEST_F(VykGlobalSettingsTest, UnitsKeepOnlyTheScaleFactorAndColourDropsAlpha)
{
    // The second argument is not stored: 2.0 here and 3.0 below both come back as 1.0.
    mSettings->SetSystemUnit(VykSystemUnit(100.0, 2.0));
    mSettings->SetOriginalSystemUnit(VykSystemUnit(2.54, 3.0));
    EXPECT_EQ(mSettings->GetSystemUnit(), VykSystemUnit(100.0, 1.0));
    EXPECT_EQ(mSettings->GetOriginalSystemUnit(), VykSystemUnit(2.54, 1.0));

    mSettings->SetAmbientColor(VykColor(0.2, 0.4, 0.6, 0.0));
    EXPECT_EQ(mSettings->GetAmbientColor(), VykColor(0.2, 0.4, 0.6, 1.0));
    // The direct write puts out-of-range channels in the property; reading gives them clamped to
    // 0..1, with alpha fixed at 1.
    mSettings->FindProperty("AmbientColor").Set(VykDouble3(2.0, -1.0, 0.5));
    EXPECT_EQ(mSettings->GetAmbientColor(), VykColor(1.0, 0.0, 0.5, 1.0));

    // Null is refused and the old name stays, while any other text is accepted, whether or not a
    // camera of that name exists.
    EXPECT_FALSE(mSettings->SetDefaultCamera(nullptr));
    EXPECT_STREQ(mSettings->GetDefaultCamera().Buffer(), "Producer Perspective");
    EXPECT_TRUE(mSettings->SetDefaultCamera("Anything"));
    EXPECT_STREQ(mSettings->GetDefaultCamera().Buffer(), "Anything");
}

TEST_F(VykGlobalSettingsTest, MarkersReadBackExactly)
{
    struct Case {
        const char* name;
        int64_t ticks;
        bool loop;
    };
    // Marker text is name|ticks|loop, and the name may itself hold bars, so it has to be split
    // from the right: in "a|b|1411200|0" the last two fields are loop and ticks, and the rest is
    // the name. The tick value 9007199254740993 is 2^53 + 1, which parsing through a double would
    // turn into 9007199254740992.
    const Case cases[] = {
        {"start", 0, true},
        {"a|b", 1411200, false},          // a name holding '|'
        {"||", -5, true},                 // a name of bars only
        {"", 7, false},                   // an empty name
        {"tail|", 9007199254740993, true}, // beyond a double's exact integers
        {"end", VykTime::kInfinite, false},
        {"begin", VykTime::kMinusInfinite, true},
    };
    for (const Case& c : cases)
        mSettings->AddTimeMarker(VykTimeMarker(c.name, VykTime(c.ticks), c.loop));
    ASSERT_EQ(mSettings->GetTimeMarkerCount(), static_cast<int>(std::size(cases)));
    EXPECT_EQ(MarkerText(mSettings, "0"), "start|0|1");
    EXPECT_EQ(MarkerText(mSettings, "1"), "a|b|1411200|0");

    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        VykStatus status;
        const VykTimeMarker marker = mSettings->GetTimeMarker(i, &status);
        EXPECT_EQ(status.GetCode(), 0) << i;
        EXPECT_STREQ(marker.mName.Buffer(), cases[i].name) << i;
        EXPECT_EQ(marker.mTime.Get(), cases[i].ticks) << i;
        EXPECT_EQ(marker.mLoop, cases[i].loop) << i;
    }
}

TEST_F(VykGlobalSettingsTest, BadMarkerIndicesAndTextsGiveAnEmptyMarker)
{
    mSettings->AddTimeMarker(VykTimeMarker("only", VykTime(3), true));
    struct Case {
        int index;
        int expectedCode;
    };
    // With one marker stored, 0 is the only valid index and 1 is the first one past the end.
    const Case outOfRange[] = {{-1, 4}, {1, 4}, {100, 4}};
    for (const Case& c : outOfRange) {
        VykStatus status;
        const VykTimeMarker marker = mSettings->GetTimeMarker(c.index, &status);
        EXPECT_EQ(status.GetCode(), c.expectedCode) << c.index;
        EXPECT_EQ(marker, VykTimeMarker()) << c.index;
    }

    // A second object is used because the raw child is named "0", a place the marker added above
    // already takes in mSettings.
    VykGlobalSettings* read = VykGlobalSettings::Create(mManager, "read");
    struct TextCase {
        const char* text;
        int expectedCode;
        VykTimeMarker expected;
    };
    // Code 1 means that the marker exists but its text cannot be read, as opposed to code 4 for an
    // index out of range. "no bars" is longer than three characters, so it fails for the missing
    // bar and not for its length.
    const TextCase texts[] = {
        {"abc", 1, VykTimeMarker()},                       // three characters or fewer
        {"no bars", 1, VykTimeMarker()},                   // no '|'
        {"one|1", 1, VykTimeMarker()},                     // no time field
        {"m|1000.9|0", 0, VykTimeMarker("m", VykTime(1000), false)}, // a real time is truncated
        {"m|12|2", 0, VykTimeMarker("m", VykTime(12), false)},       // loop only for exactly 1
    };
    for (const TextCase& c : texts) {
        // The previous row's child must go first, so that "0" is free and index 0 refers to the
        // new text.
        read->RemoveAllTimeMarkers();
        AddRawMarker(read, "0", c.text);
        VykStatus status;
        const VykTimeMarker marker = read->GetTimeMarker(0, &status);
        EXPECT_EQ(status.GetCode(), c.expectedCode) << c.text;
        EXPECT_EQ(marker, c.expected) << c.text;
    }
}

TEST_F(VykGlobalSettingsTest, MarkersWrittenByOtherCodeAreCountedAndAppendedAfter)
{
    // The planted texts use the same name|ticks|loop form, so they must read back like markers
    // added through the settings object.
    AddRawMarker(mSettings, "0", "first|10|0");
    AddRawMarker(mSettings, "1", "second|20|1");
    // Appending before anything counted the markers must not overwrite marker 0.
    mSettings->AddTimeMarker(VykTimeMarker("third", VykTime(30), false));
    ASSERT_EQ(mSettings->GetTimeMarkerCount(), 3);
    EXPECT_EQ(mSettings->GetTimeMarker(0), VykTimeMarker("first", VykTime(10), false));
    EXPECT_EQ(mSettings->GetTimeMarker(2), VykTimeMarker("third", VykTime(30), false));
}

TEST_F(VykGlobalSettingsTest, SetMarkerAndCurrentMarkerCheckTheIndex)
{
    mSettings->AddTimeMarker(VykTimeMarker("a", VykTime(1), false));
    mSettings->AddTimeMarker(VykTimeMarker("b", VykTime(2), false));

    VykStatus status;
    mSettings->SetTimeMarker(1, VykTimeMarker("B", VykTime(22), true), &status);
    EXPECT_EQ(status.GetCode(), 0);
    EXPECT_EQ(mSettings->GetTimeMarker(1), VykTimeMarker("B", VykTime(22), true));
    // Index 2 equals the count and is refused too: setting a marker replaces an existing one and
    // never appends, as the unchanged count below confirms.
    for (int index : {-1, 2}) {
        mSettings->SetTimeMarker(index, VykTimeMarker("x", VykTime(0), false), &status);
        EXPECT_EQ(status.GetCode(), 4) << index;
    }
    EXPECT_EQ(mSettings->GetTimeMarkerCount(), 2);

    struct Case {
        int index;
        bool accepted;
    };
    // The accepted range is -1 to count - 1, where -1 stands for no current marker.
    const Case cases[] = {{-2, false}, {-1, true}, {0, true}, {1, true}, {2, false}};
    for (const Case& c : cases) {
        // Starting each row from 1 gives a known value that a refused index must leave in place.
        mSettings->SetCurrentTimeMarker(1);
        EXPECT_EQ(mSettings->SetCurrentTimeMarker(c.index, &status), c.accepted) << c.index;
        EXPECT_EQ(status.GetCode(), c.accepted ? 0 : 4) << c.index;
        EXPECT_EQ(mSettings->GetCurrentTimeMarker(), c.accepted ? c.index : 1) << c.index;
    }

    // Removing the markers must also reset the current index, which would otherwise point at a
    // marker that is gone, and delete the child properties themselves.
    mSettings->RemoveAllTimeMarkers();
    EXPECT_EQ(mSettings->GetTimeMarkerCount(), 0);
    EXPECT_EQ(mSettings->GetCurrentTimeMarker(), -1);
    EXPECT_FALSE(mSettings->FindProperty("TimeMarker").GetChild().IsValid());
}

TEST_F(VykGlobalSettingsTest, CopyTakesMarkersAndResolvedValues)
{
    GlobalTimeGuard guard;
    // The source's stored mode stays at Default, so its getter resolves to 11 through this global
    // value.
    VykTime::SetGlobalTimeMode(VykTimeMode::Frames24);
    mSettings->SetAxisSystem(VykAxisSystem(3, 1, 0));
    mSettings->SetDefaultCamera("Producer Top");
    mSettings->SetCustomFrameRate(50.0); // not effective: the mode resolves to Frames24
    mSettings->SetTimelineDefaultTimeSpan(VykTimeSpan(10, 20));
    for (int i = 0; i < 3; ++i)
        mSettings->AddTimeMarker(VykTimeMarker("m|x", VykTime(i * 100), i == 1));
    // This has to follow the additions, because an index at or beyond the marker count is refused.
    mSettings->SetCurrentTimeMarker(2);

    VykGlobalSettings* target = VykGlobalSettings::Create(mManager, "target");
    // The target starts with more markers than the source, so the copy must drop the surplus two
    // as well as replace the first three.
    for (int i = 0; i < 5; ++i)
        target->AddTimeMarker(VykTimeMarker("old", VykTime(i), false));
    target->Copy(*mSettings);

    EXPECT_EQ(target->GetAxisSystem(), VykAxisSystem(3, 1, 0));
    EXPECT_STREQ(target->GetDefaultCamera().Buffer(), "Producer Top");
    // The stored values are read directly here: the copy holds the resolved mode 11, not the
    // source's 0, and the rate -1, not the source's stored 50.
    EXPECT_EQ(target->FindProperty("TimeMode").GetInt(), 11);
    EXPECT_EQ(target->FindProperty("CustomFrameRate").GetDouble(), -1.0);
    VykTimeSpan span;
    target->GetTimelineDefaultTimeSpan(span);
    EXPECT_EQ(span, VykTimeSpan(10, 20));
    ASSERT_EQ(target->GetTimeMarkerCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(target->GetTimeMarker(i), mSettings->GetTimeMarker(i)) << i;
    EXPECT_EQ(target->GetCurrentTimeMarker(), 2);
}

TEST_F(VykGlobalSettingsTest, AnInstancedCloneShowsTheMarkersAndLeavesTheSourceWhole)
{
    mSettings->AddTimeMarker(VykTimeMarker("a", VykTime(1), false));
    mSettings->AddTimeMarker(VykTimeMarker("b", VykTime(2), true));
    mSettings->SetCurrentTimeMarker(1);

    VykObject* clone = mSettings->Clone(1);
    ASSERT_NE(clone, nullptr);
    VykGlobalSettings* instance = static_cast<VykGlobalSettings*>(clone);
    // The clone is checked before the source, so a read through the clone that disturbed the
    // source's markers would be caught.
    for (VykGlobalSettings* settings : {instance, mSettings}) {
        ASSERT_EQ(settings->GetTimeMarkerCount(), 2);
        EXPECT_EQ(settings->GetTimeMarker(1), VykTimeMarker("b", VykTime(2), true));
        EXPECT_EQ(settings->GetCurrentTimeMarker(), 1);
    }
}

// A reference clone's page shows the source's markers: clearing the clone
// must not empty the source behind its back.
TEST_F(VykGlobalSettingsTest, ClearingAnInstancedCloneLeavesTheSourcesMarkers)
{
    struct Way {
        const char* name;
        void (VykGlobalSettings::*clear)();
    };
    // Both ways of clearing are run through one body by member pointer, with a new source per way
    // so that the first cannot affect the second.
    const Way ways[] = {
        {"remove all markers", &VykGlobalSettings::RemoveAllTimeMarkers},
        {"restore defaults", &VykGlobalSettings::RestoreDefaultSettings},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        VykGlobalSettings* source = VykGlobalSettings::Create(mManager, "source");
        source->AddTimeMarker(VykTimeMarker("a", VykTime(1), false));
        source->AddTimeMarker(VykTimeMarker("b", VykTime(2), true));
        source->SetCurrentTimeMarker(1);
        VykObject* clone = source->Clone(1);
        ASSERT_NE(clone, nullptr);
        auto* instance = static_cast<VykGlobalSettings*>(clone);

        (instance->*way.clear)();
        // The current index of the clone is its own value once cleared, while the source must keep
        // its 1, as checked below.
        EXPECT_EQ(instance->GetCurrentTimeMarker(), -1);
        ASSERT_EQ(source->GetTimeMarkerCount(), 2);
        VykStatus status;
        EXPECT_EQ(source->GetTimeMarker(1, &status), VykTimeMarker("b", VykTime(2), true));
        EXPECT_EQ(status.GetCode(), 0);
        EXPECT_EQ(source->GetCurrentTimeMarker(), 1);
        // The clone answers from what it shows, never an empty marker as success.
        for (int i = 0; i < instance->GetTimeMarkerCount(); ++i) {
            // The test does not fix how many markers the cleared clone shows. If it shows none,
            // the loop has nothing to check; if it still shows the source's, they must read the
            // same and report success.
            VykStatus own;
            EXPECT_EQ(instance->GetTimeMarker(i, &own), source->GetTimeMarker(i)) << i;
            EXPECT_EQ(own.GetCode(), 0) << i;
        }
    }
}

// The other way round: the source's markers go, and a reference clone that
// had counted them must not answer an empty marker with success.
TEST_F(VykGlobalSettingsTest, AnInstancedCloneFollowsTheSourcesMarkers)
{
    mSettings->AddTimeMarker(VykTimeMarker("a", VykTime(1), false));
    mSettings->AddTimeMarker(VykTimeMarker("b", VykTime(2), true));
    auto* instance = static_cast<VykGlobalSettings*>(mSettings->Clone(1));
    ASSERT_NE(instance, nullptr);
    // This makes the clone count the markers while there are two, so a count kept from here would
    // be out of date after the removal.
    ASSERT_EQ(instance->GetTimeMarkerCount(), 2);

    mSettings->RemoveAllTimeMarkers();
    VykStatus status;
    // The marker is asked for before the count, so GetTimeMarker must find the change itself and
    // cannot rely on GetTimeMarkerCount having refreshed anything.
    EXPECT_EQ(instance->GetTimeMarker(1, &status), VykTimeMarker());
    EXPECT_EQ(status.GetCode(), 4);
    EXPECT_EQ(instance->GetTimeMarkerCount(), 0);

    // Additions must show through as well, with the new marker at index 0 because the list had
    // been emptied.
    mSettings->AddTimeMarker(VykTimeMarker("c", VykTime(3), false));
    ASSERT_EQ(instance->GetTimeMarkerCount(), 1);
    EXPECT_EQ(instance->GetTimeMarker(0), VykTimeMarker("c", VykTime(3), false));
}

TEST_F(VykGlobalSettingsTest, RestoreDefaultsKeepsTheCachedAxisSystem)
{
    const VykAxisSystem zUp(3, 1, 0);
    mSettings->SetAxisSystem(zUp);
    mSettings->SetTimeMode(11);
    mSettings->SetSystemUnit(VykSystemUnit::m);
    mSettings->AddTimeMarker(VykTimeMarker("a", VykTime(1), false));
    mSettings->SetCurrentTimeMarker(0);

    mSettings->RestoreDefaultSettings();
    // The axis system is the exception: it stays at the value set above, while the mode, unit,
    // markers and current index go back to their defaults.
    EXPECT_EQ(mSettings->GetAxisSystem(), zUp);
    // The stored value is checked because GetTimeMode would resolve 0 to another mode.
    EXPECT_EQ(mSettings->FindProperty("TimeMode").GetInt(), 0);
    EXPECT_EQ(mSettings->GetSystemUnit(), VykSystemUnit::cm);
    EXPECT_EQ(mSettings->GetTimeMarkerCount(), 0);
    EXPECT_EQ(mSettings->GetCurrentTimeMarker(), -1);
}

// A settings object made later stores what the set-up of one just made gives
// over its class page as that page is then: nothing where the class defaults
// are the set-up's values, its own copies where a class default was changed
// since an earlier one was made.
TEST_F(VykGlobalSettingsTest, NewSettingsFollowTheirClassPage)
{
    struct Change {
        const char* what;
        const char* property;
        int value;
        // What the new object's property reads, and whether it holds it
        // itself (0) or reads the class page's (1).
        int expected;
        int inheritType;
    };
    // In the "up axis" row the class value becomes 2, so a new object must hold its own 1 rather
    // than inherit. The last row shows that inheriting resumes once the class value is back.
    const Change changes[] = {
        {"nothing", nullptr, 0, 1, 1},
        {"up axis", "UpAxis", 2, 1, 0},
        {"current marker", "CurrentTimeMarker", 3, -1, 0},
        {"nothing again", nullptr, 0, 1, 1},
    };
    for (const Change& change : changes) {
        VykProperty classProperty;
        int before = 0;
        if (change.property) {
            classProperty = mSettings->GetClassRootProperty().Find(change.property);
            ASSERT_TRUE(classProperty.IsValid()) << change.what;
            before = classProperty.GetInt();
            // The class value must change before Create, since what the new object stores depends
            // on the class page at that moment.
            classProperty.Set(change.value);
        }
        VykGlobalSettings* made = VykGlobalSettings::Create(mManager, "made");
        // Rows without a change look at UpAxis, whose default of 1 is the expected value in their
        // table entries.
        const VykProperty read = made->FindProperty(change.property ? change.property : "UpAxis");
        EXPECT_EQ(read.GetInt(), change.expected) << change.what;
        EXPECT_EQ(read.GetValueInheritType(), change.inheritType) << change.what;
        EXPECT_EQ(made->GetAxisSystem(), VykAxisSystem()) << change.what;
        EXPECT_EQ(made->GetCurrentTimeMarker(), -1) << change.what;
        made->Destroy();
        // Settings created later read this same class page, so the old value must return before
        // the next row. The checks above are EXPECTs, so a failure still reaches this step.
        if (change.property)
            classProperty.Set(before);
    }
}

} // namespace vyk_global_settings_test
