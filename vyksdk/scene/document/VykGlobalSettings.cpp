#include "vyksdk/scene/document/VykGlobalSettings.h"

#include "vyksdk/foundation/VykNumberText.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykDefineTableLookup.h"
#include "vyksdk/kernel/VykEnumNames.h"
#include "vyksdk/kernel/VykPropertyPage.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <new>
#include <typeinfo>

VYK_OBJECT_IMPLEMENT(VykGlobalSettings)

namespace vyk_global_settings_detail {

// Index 18 names the count, so mode 18 has no name of its own.
constexpr const char* kTimeModeNames[] = {
    "Default",        "Frames120", "Frames100", "Frames60",   "Frames50",       "Frames48", "Frames30",
    "Frames30_DROP",  "NTSC_DropFrame", "NTSC_FullFrame", "PAL", "Frames24", "Frames1000", "Film_FullFrame",
    "Custom",         "Frames96",  "Frames72",  "Frames5994", "TimeModeCount",
};
constexpr const char* kTimeProtocolNames[] = {"SMPTE", "FrameCount", "DefaultProtocol"};
constexpr const char* kSnapOnFrameModeNames[] = {"NoSnap", "SnapOnFrame", "PlayOnFrame", "SnapAndPlayOnFrame"};

constexpr int kDefaultTimeMode = 0;
constexpr int kCustomTimeMode = 14;
constexpr int kFallbackTimeMode = 6; // Frames30
constexpr int kDefaultProtocol = 2;
constexpr int kFallbackProtocol = 1; // FrameCount
constexpr const char* kDefaultCameraName = "Producer Perspective";

enum class DefaultKind { Integer, Number, Color, Text, Time, None };

// Whether resetting the settings to the class defaults would store nothing
// and tell no one anything: an object of this very class (which hears set
// requests only to let them be), its page reading every value from the class
// page, whose defaults read as themselves.
bool ResetStoresNothing(VykGlobalSettings* settings)
{
    if (typeid(*settings) != typeid(VykGlobalSettings))
        return false;
    const VykProperty classRoot = settings->GetClassRootProperty();
    return VykReadsOnlyFromClassPage(settings->GetRootProperty(), classRoot, nullptr, 0) &&
           VykClassDefaultsReadAsThemselves(classRoot);
}

// The write stamps of the settings' own page and of its class page; false
// when the page is not instanced from another.
bool GetSetUpStamps(const VykGlobalSettings* settings, uint64_t* page, uint64_t* classPage)
{
    const VykPropertyHandle root = settings->GetRootProperty().GetHandle();
    const VykPropertyPage* own = root.IsValid() ? root.GetPage() : nullptr;
    const VykPropertyPage* from = own ? own->GetInstancedFrom() : nullptr;
    if (!from)
        return false;
    *page = own->GetWriteStamp();
    *classPage = from->GetWriteStamp();
    return true;
}

// Per thread, the class page's write stamp at which the defaults' set-up of
// a settings object just made (axis system, no markers) was found to store
// nothing, and left that class page as it was (0: none found). A class page
// written since, or another class page, has another stamp.
thread_local uint64_t tSetUpStoresNothingAt = 0;

// Decimal text of a marker index, the name of its child property.
struct IndexName {
    char text[16];
    explicit IndexName(int index) { std::snprintf(text, sizeof(text), "%d", index); }
};

// A marker's stored text: the name, '|', the tick count, '|', 0 or 1.
VykString FormatMarker(const VykTimeMarker& marker)
{
    char tail[48];
    std::snprintf(tail, sizeof(tail), "|%lld|%d", static_cast<long long>(marker.mTime.Get()), marker.mLoop ? 1 : 0);
    VykString text(marker.mName);
    text += tail;
    return text;
}

// The tick count of a marker's time field. Integer texts, the only form this
// class writes, are read exactly over the whole 64-bit range (the infinite
// times included); other numeric forms are read as a real and truncated.
int64_t ParseMarkerTicks(const char* text)
{
    int64_t ticks = 0;
    const char* end = VykScanInt64(text, ticks);
    if (end && (*end == '\0' || VykIsCSpace(*end)))
        return ticks;
    double value = 0.0;
    if (!VykScanDouble(text, value) || std::isnan(value))
        return 0;
    constexpr double kLimit = 9223372036854775807.0; // 2^63, beyond every int64
    if (value >= kLimit)
        return INT64_MAX;
    if (value <= -kLimit)
        return INT64_MIN;
    return static_cast<int64_t>(value);
}

// Splits a stored marker text; false when it is malformed.
bool ParseMarker(const VykString& stored, VykTimeMarker& out)
{
    if (stored.GetLen() <= 3)
        return false;
    const int loopBar = stored.ReverseFind('|');
    if (loopBar < 0)
        return false;
    const bool loop = VykTextToIntC(stored.Buffer() + loopBar + 1) == 1;
    const VykString rest = stored.Left(loopBar);
    const int timeBar = rest.ReverseFind('|');
    if (timeBar < 0)
        return false;
    out.mTime = VykTime(ParseMarkerTicks(rest.Buffer() + timeBar + 1));
    out.mName = rest.Left(timeBar);
    out.mLoop = loop;
    return true;
}

// A fixed list of markers on the SDK heap.
class MarkerList
{
public:
    explicit MarkerList(int count)
    {
        if (count <= 0)
            return;
        mMarkers = static_cast<VykTimeMarker*>(VykMalloc(sizeof(VykTimeMarker) * static_cast<size_t>(count)));
        for (; mCount < count; ++mCount)
            new (&mMarkers[mCount]) VykTimeMarker();
    }
    MarkerList(const MarkerList&) = delete;
    MarkerList& operator=(const MarkerList&) = delete;
    ~MarkerList()
    {
        for (int i = 0; i < mCount; ++i)
            mMarkers[i].~VykTimeMarker();
        VykFree(mMarkers);
    }
    int GetCount() const { return mCount; }
    VykTimeMarker& operator[](int index) { return mMarkers[index]; }

private:
    VykTimeMarker* mMarkers = nullptr;
    int mCount = 0;
};

} // namespace vyk_global_settings_detail

VykGlobalSettings::VykGlobalSettings(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykGlobalSettings::~VykGlobalSettings() = default;

// ---- Object interface

void VykGlobalSettings::DefineProperties(bool forceSet)
{
    using namespace vyk_global_settings_detail;
    using T = VykStandardDataType;
    using K = DefaultKind;
    struct Row {
        VykProperty VykGlobalSettings::*member;
        const char* name;
        VykStandardDataType type;
        DefaultKind kind;
        double x, y, z;
        const char* text;
        VykEnumNames names;
    };
    constexpr VykEnumNames kNone{nullptr, 0};
    using G = VykGlobalSettings;
    // clang-format off
    static constexpr Row rows[] = {
        {&G::mUpAxisProperty,                  "UpAxis",                  T::Integer,  K::Integer, 1,  0, 0, nullptr, kNone},
        {&G::mUpAxisSignProperty,              "UpAxisSign",              T::Integer,  K::Integer, 1,  0, 0, nullptr, kNone},
        {&G::mFrontAxisProperty,               "FrontAxis",               T::Integer,  K::Integer, 2,  0, 0, nullptr, kNone},
        {&G::mFrontAxisSignProperty,           "FrontAxisSign",           T::Integer,  K::Integer, 1,  0, 0, nullptr, kNone},
        {&G::mCoordAxisProperty,               "CoordAxis",               T::Integer,  K::Integer, 0,  0, 0, nullptr, kNone},
        {&G::mCoordAxisSignProperty,           "CoordAxisSign",           T::Integer,  K::Integer, 1,  0, 0, nullptr, kNone},
        {&G::mOriginalUpAxisProperty,          "OriginalUpAxis",          T::Integer,  K::Integer, -1, 0, 0, nullptr, kNone},
        {&G::mOriginalUpAxisSignProperty,      "OriginalUpAxisSign",      T::Integer,  K::Integer, 1,  0, 0, nullptr, kNone},
        {&G::mUnitScaleFactorProperty,         "UnitScaleFactor",         T::Number,   K::Number,  1,  0, 0, nullptr, kNone},
        {&G::mOriginalUnitScaleFactorProperty, "OriginalUnitScaleFactor", T::Number,   K::Number,  1,  0, 0, nullptr, kNone},
        {&G::mAmbientColorProperty,            "AmbientColor",            T::Color,    K::Color,   0,  0, 0, nullptr, kNone},
        {&G::mDefaultCameraProperty,           "DefaultCamera",           T::KString,  K::Text,    0,  0, 0, kDefaultCameraName, kNone},
        {&G::mTimeModeProperty,                "TimeMode",                T::Enum,     K::Integer, 0,  0, 0, nullptr, VykEnumNamesOf(kTimeModeNames)},
        {&G::mTimeProtocolProperty,            "TimeProtocol",            T::Enum,     K::Integer, 2,  0, 0, nullptr, VykEnumNamesOf(kTimeProtocolNames)},
        {&G::mSnapOnFrameModeProperty,         "SnapOnFrameMode",         T::Enum,     K::Integer, 0,  0, 0, nullptr, VykEnumNamesOf(kSnapOnFrameModeNames)},
        {&G::mTimeSpanStartProperty,           "TimeSpanStart",           T::Time,     K::Time,    0,  0, 0, nullptr, kNone},
        {&G::mTimeSpanStopProperty,            "TimeSpanStop",            T::Time,     K::Time,    static_cast<double>(VykTime::kTicksPerSecond), 0, 0, nullptr, kNone},
        {&G::mCustomFrameRateProperty,         "CustomFrameRate",         T::Number,   K::Number,  -1, 0, 0, nullptr, kNone},
        {&G::mTimeMarkerProperty,              "TimeMarker",              T::Compound, K::None,    0,  0, 0, nullptr, kNone},
        {&G::mCurrentTimeMarkerProperty,       "CurrentTimeMarker",       T::Integer,  K::Integer, -1, 0, 0, nullptr, kNone},
    };
    // clang-format on
    // Each row as VykProperty::DefineOnObject defines it: the default stored
    // when the property is new (or forceSet), then the defined flag; the
    // compound row stores nothing and leaves the flag alone.
    constexpr int rowCount = static_cast<int>(std::size(rows));
    VykDefineTableLookup lookup(this, rows, rowCount);
    if (!forceSet) {
        // Every row as the class page holds it already.
        if (const int32_t* ids = lookup.TakeSettledPass()) {
            for (int i = 0; i < rowCount; ++i)
                this->*rows[i].member = VykProperty(VykPropertyHandle(lookup.GetPage(), ids[i]));
            return;
        }
    }
    for (int i = 0; i < rowCount; ++i) {
        const Row& row = rows[i];
        bool found = false;
        VykProperty property = lookup.CreateOnObject(i, row.type, row.name, &found);
        this->*row.member = property;
        if (!property.IsValid())
            continue;
        if (row.kind == K::None) {
            lookup.RowIsBare(i);
            continue;
        }
        if (forceSet || !found) {
            switch (row.kind) {
            case K::Integer:
                property.Set(static_cast<int32_t>(row.x), true);
                break;
            case K::Number:
                property.Set(row.x, true);
                break;
            case K::Color:
                property.Set(VykDouble3(row.x, row.y, row.z), true);
                break;
            case K::Text:
                property.Set(row.text, true);
                break;
            case K::Time:
                property.Set(VykTime(static_cast<int64_t>(row.x)), true);
                break;
            case K::None:
                break;
            }
        }
        if (lookup.RowIsSettled(i, row.names.names, row.names.count))
            continue;
        property.ModifyFlag(eVykPropertyDefined, true);
        VykAddEnumNames(property, row.names);
    }
}

void VykGlobalSettings::Construct(const VykObject* source)
{
    VykObject::Construct(source);
    mAxisSystem = VykAxisSystem();
    mTimeMarkerCount = 0;
    if (!source) {
        using namespace vyk_global_settings_detail;
        // RestoreDefaultSettings; the reset of a settings object just made,
        // reading everything from its class page, stores nothing.
        const bool quiet = ResetStoresNothing(this) && GetListeners().GetHandlerCount() == 0;
        if (!quiet)
            ResetPropertiesToClassDefaults();
        // The rest stores nothing either, and tells no one, over a class page
        // as it was when a set-up before found so.
        uint64_t page = 0;
        uint64_t classPage = 0;
        const bool stamped = quiet && GetSetUpStamps(this, &page, &classPage);
        if (stamped && classPage == tSetUpStoresNothingAt)
            return;
        WriteAxisSystem();
        RemoveAllTimeMarkers();
        uint64_t pageAfter = 0;
        uint64_t classPageAfter = 0;
        if (stamped && GetSetUpStamps(this, &pageAfter, &classPageAfter) && pageAfter == page &&
            classPageAfter == classPage)
            tSetUpStoresNothingAt = classPage;
        return;
    }
    if (!source->GetClassId().Is(ClassId))
        return;
    // The page is instanced from the source's page, so its markers and current
    // marker index show through; they are counted on first use.
    const VykGlobalSettings& settings = static_cast<const VykGlobalSettings&>(*source);
    mAxisSystem = settings.mAxisSystem;
}

VykObject& VykGlobalSettings::Copy(const VykObject& other)
{
    if (&other == this || other.GetClassId() != GetClassId())
        return *this;
    const VykGlobalSettings& settings = static_cast<const VykGlobalSettings&>(other);
    // The other's markers are read before anything here changes: when one page
    // is instanced from the other, the two share their marker entries.
    vyk_global_settings_detail::MarkerList markers(settings.GetTimeMarkerCount());
    for (int i = 0; i < markers.GetCount(); ++i)
        markers[i] = settings.GetTimeMarker(i);
    const int current = settings.GetCurrentTimeMarker();

    VykObject::Copy(other);
    mAxisSystem = settings.mAxisSystem;
    SetAmbientColor(settings.GetAmbientColor());
    mDefaultCameraProperty.Set(settings.GetDefaultCamera());
    SetTimeMode(settings.GetTimeMode());
    VykTimeSpan span;
    settings.GetTimelineDefaultTimeSpan(span);
    SetTimelineDefaultTimeSpan(span);
    SetCustomFrameRate(settings.GetCustomFrameRate());

    // Removing markers from a page instanced from the other's would remove the
    // other's own markers; such a page already shows them.
    if (!IsInstancedFrom(settings)) {
        RemoveAllTimeMarkers();
        for (int i = 0; i < markers.GetCount(); ++i)
            AddTimeMarker(markers[i]);
    }
    SetCurrentTimeMarker(current);
    return *this;
}

bool VykGlobalSettings::IsInstancedFrom(const VykObject& other) const
{
    for (const VykObject* source = GetReferenceSource(); source; source = source->GetReferenceSource()) {
        if (source == &other)
            return true;
    }
    return false;
}

// ---- Axis system and units

void VykGlobalSettings::WriteAxisSystem()
{
    mUpAxisProperty.Set(static_cast<int32_t>(mAxisSystem.GetUpAxis()));
    mUpAxisSignProperty.Set(static_cast<int32_t>(mAxisSystem.GetUpSign()));
    mFrontAxisProperty.Set(static_cast<int32_t>(mAxisSystem.GetFrontAxis()));
    mFrontAxisSignProperty.Set(static_cast<int32_t>(mAxisSystem.GetFrontSign()));
    mCoordAxisProperty.Set(static_cast<int32_t>(mAxisSystem.GetCoordAxis()));
    mCoordAxisSignProperty.Set(static_cast<int32_t>(mAxisSystem.GetCoordSign()));
}

void VykGlobalSettings::SetAxisSystem(const VykAxisSystem& axisSystem)
{
    mAxisSystem = axisSystem;
    WriteAxisSystem();
}

VykAxisSystem VykGlobalSettings::GetAxisSystem() const
{
    const auto axis = [](const VykProperty& property) {
        const int32_t value = property.GetInt();
        return value >= 0 && value <= 2 ? value : 0;
    };
    const auto sign = [](const VykProperty& property) { return property.GetInt() < 0 ? -1 : 1; };
    mAxisSystem.SetUp(axis(mUpAxisProperty), sign(mUpAxisSignProperty));
    mAxisSystem.SetFront(axis(mFrontAxisProperty), sign(mFrontAxisSignProperty));
    mAxisSystem.SetCoord(axis(mCoordAxisProperty), sign(mCoordAxisSignProperty));
    return mAxisSystem;
}

void VykGlobalSettings::SetOriginalUpAxis(const VykAxisSystem& axisSystem)
{
    mOriginalUpAxisProperty.Set(static_cast<int32_t>(axisSystem.GetUpAxis()));
    mOriginalUpAxisSignProperty.Set(static_cast<int32_t>(axisSystem.GetUpSign()));
}

int VykGlobalSettings::GetOriginalUpAxis() const
{
    const int32_t axis = mOriginalUpAxisProperty.GetInt();
    return axis >= 0 && axis <= 2 ? axis : -1;
}

void VykGlobalSettings::SetSystemUnit(const VykSystemUnit& unit) { mUnitScaleFactorProperty.Set(unit.GetScaleFactor()); }

VykSystemUnit VykGlobalSettings::GetSystemUnit() const
{
    return VykSystemUnit(mUnitScaleFactorProperty.GetDouble(), 1.0);
}

void VykGlobalSettings::SetOriginalSystemUnit(const VykSystemUnit& unit)
{
    mOriginalUnitScaleFactorProperty.Set(unit.GetScaleFactor());
}

VykSystemUnit VykGlobalSettings::GetOriginalSystemUnit() const
{
    return VykSystemUnit(mOriginalUnitScaleFactorProperty.GetDouble(), 1.0);
}

// ---- Appearance

void VykGlobalSettings::SetAmbientColor(const VykColor& color)
{
    mAmbientColorProperty.Set(VykDouble3(color.GetRed(), color.GetGreen(), color.GetBlue()));
}

VykColor VykGlobalSettings::GetAmbientColor() const { return VykColor(mAmbientColorProperty.GetDouble3(), 1.0); }

bool VykGlobalSettings::SetDefaultCamera(const char* name)
{
    if (!name)
        return false;
    mDefaultCameraProperty.Set(VykString(name));
    return true;
}

VykString VykGlobalSettings::GetDefaultCamera() const { return mDefaultCameraProperty.GetString(); }

// ---- Time

void VykGlobalSettings::SetTimeMode(int mode) { mTimeModeProperty.Set(static_cast<int32_t>(mode)); }

int VykGlobalSettings::GetEffectiveTimeMode() const
{
    const int stored = mTimeModeProperty.GetInt();
    if (stored != vyk_global_settings_detail::kDefaultTimeMode)
        return stored;
    return static_cast<int>(VykGetGlobalTimeMode());
}

int VykGlobalSettings::GetTimeMode() const
{
    using namespace vyk_global_settings_detail;
    const int mode = GetEffectiveTimeMode();
    return mode == kDefaultTimeMode ? kFallbackTimeMode : mode;
}

void VykGlobalSettings::SetTimeProtocol(int protocol) { mTimeProtocolProperty.Set(static_cast<int32_t>(protocol)); }

int VykGlobalSettings::GetTimeProtocol() const
{
    using namespace vyk_global_settings_detail;
    const int stored = mTimeProtocolProperty.GetInt();
    if (stored != kDefaultProtocol)
        return stored;
    const int global = static_cast<int>(VykGetGlobalTimeProtocol());
    return global == kDefaultProtocol ? kFallbackProtocol : global;
}

void VykGlobalSettings::SetSnapOnFrameMode(int mode) { mSnapOnFrameModeProperty.Set(static_cast<int32_t>(mode)); }
int VykGlobalSettings::GetSnapOnFrameMode() const { return mSnapOnFrameModeProperty.GetInt(); }

void VykGlobalSettings::SetTimelineDefaultTimeSpan(const VykTimeSpan& span)
{
    mTimeSpanStartProperty.Set(span.GetStart());
    mTimeSpanStopProperty.Set(span.GetStop());
}

void VykGlobalSettings::GetTimelineDefaultTimeSpan(VykTimeSpan& span) const
{
    span.Set(mTimeSpanStartProperty.GetTime(), mTimeSpanStopProperty.GetTime());
}

void VykGlobalSettings::SetCustomFrameRate(double rate) { mCustomFrameRateProperty.Set(rate); }

double VykGlobalSettings::GetCustomFrameRate() const
{
    if (GetEffectiveTimeMode() != vyk_global_settings_detail::kCustomTimeMode)
        return -1.0;
    return mCustomFrameRateProperty.GetDouble();
}

// ---- Time markers

int VykGlobalSettings::GetTimeMarkerCount() const
{
    // A page instanced from another object's shows that object's markers,
    // which change without this object knowing: they are counted each time.
    if (mTimeMarkerCount != 0 && !GetReferenceSource())
        return mTimeMarkerCount;
    mTimeMarkerCount = 0;
    if (!mTimeMarkerProperty.IsValid())
        return 0;
    for (VykProperty child = mTimeMarkerProperty.GetChild(); child.IsValid(); child = child.GetSibling())
        ++mTimeMarkerCount;
    return mTimeMarkerCount;
}

VykTimeMarker VykGlobalSettings::GetTimeMarker(int index, VykStatus* status) const
{
    if (status)
        status->Clear();
    VykTimeMarker marker;
    if (!mTimeMarkerProperty.IsValid()) {
        if (status)
            status->SetCode(VykStatus::UnknownError);
        return marker;
    }
    // Markers made by other code (a reader) are counted before the index test.
    if (index < 0 || index >= GetTimeMarkerCount()) {
        if (status)
            status->SetCode(VykStatus::IndexOutOfRange);
        return marker;
    }
    const vyk_global_settings_detail::IndexName name(index);
    const VykProperty child = mTimeMarkerProperty.Find(name.text, true);
    if (!child.IsValid()) {
        // The count was out of date (other code removed the entry): it is
        // counted again, and no empty marker passes for a stored one.
        mTimeMarkerCount = 0;
        if (status)
            status->SetCode(VykStatus::IndexOutOfRange);
        return marker;
    }
    VykTimeMarker parsed;
    if (!vyk_global_settings_detail::ParseMarker(child.GetString(), parsed)) {
        if (status)
            status->SetCode(VykStatus::UnknownError);
        return marker;
    }
    return parsed;
}

void VykGlobalSettings::AddTimeMarker(const VykTimeMarker& marker, VykStatus* status)
{
    StoreTimeMarker(0, marker, true, status);
}

void VykGlobalSettings::SetTimeMarker(int index, const VykTimeMarker& marker, VykStatus* status)
{
    StoreTimeMarker(index, marker, false, status);
}

void VykGlobalSettings::StoreTimeMarker(int index, const VykTimeMarker& marker, bool append, VykStatus* status)
{
    if (status)
        status->Clear();
    if (!mTimeMarkerProperty.IsValid()) {
        if (status)
            status->SetCode(VykStatus::UnknownError);
        return;
    }
    // A count still at 0 is refreshed first, so that appending after markers
    // read from a file cannot overwrite marker 0.
    const int count = GetTimeMarkerCount();
    if (append)
        index = count;
    if (index < 0 || (!append && index >= count)) {
        if (status)
            status->SetCode(VykStatus::IndexOutOfRange);
        return;
    }
    const VykString text = vyk_global_settings_detail::FormatMarker(marker);
    const vyk_global_settings_detail::IndexName name(index);
    VykProperty child = mTimeMarkerProperty.Find(name.text, true);
    if (!child.IsValid() && append) {
        child = VykProperty::CreateChild(mTimeMarkerProperty, VykGetStandardDataType(VykStandardDataType::KString),
                                         name.text, "", false);
        if (child.IsValid())
            ++mTimeMarkerCount;
    }
    if (!child.IsValid()) {
        if (status)
            status->SetCode(VykStatus::UnknownError);
        return;
    }
    child.Set(text);
}

void VykGlobalSettings::RemoveAllTimeMarkers()
{
    // A page instanced from another object's shares that object's marker
    // entries and shows them: destroying them would empty the other object
    // behind its back, so they stay, as Copy leaves them.
    if (mTimeMarkerProperty.IsValid() && !GetReferenceSource())
        mTimeMarkerProperty.DestroyChildren();
    mTimeMarkerCount = 0;
    mCurrentTimeMarkerProperty.Set(static_cast<int32_t>(-1));
}

bool VykGlobalSettings::SetCurrentTimeMarker(int index, VykStatus* status)
{
    if (status)
        status->Clear();
    if (index < -1 || index >= GetTimeMarkerCount()) {
        if (status)
            status->SetCode(VykStatus::IndexOutOfRange);
        return false;
    }
    mCurrentTimeMarkerProperty.Set(static_cast<int32_t>(index));
    return true;
}

int VykGlobalSettings::GetCurrentTimeMarker() const { return mCurrentTimeMarkerProperty.GetInt(); }

void VykGlobalSettings::RestoreDefaultSettings()
{
    ResetPropertiesToClassDefaults();
    WriteAxisSystem();
    RemoveAllTimeMarkers();
}
