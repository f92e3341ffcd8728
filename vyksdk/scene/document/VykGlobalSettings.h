// The scene-wide settings: axis system, units, ambient colour, default camera,
// time mode, protocol and snapping, the default timeline span, the custom frame
// rate and the named time markers, all kept as properties of one object.
#pragma once

#include "vyksdk/kernel/VykAxisSystem.h"
#include "vyksdk/kernel/VykSystemUnit.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/foundation/VykTimeSpan.h"
#include "vyksdk/kernel/VykColor.h"
#include "vyksdk/kernel/VykObjectClass.h"

#include <cstdint>

// A named point on the timeline, optionally looping.
class VykTimeMarker
{
public:
    VykTimeMarker() = default;
    VykTimeMarker(const char* name, VykTime time, bool loop) : mName(name), mTime(time), mLoop(loop) {}
    VykTimeMarker(const VykTimeMarker& other) = default;
    VykTimeMarker& operator=(const VykTimeMarker& other) = default;

    bool operator==(const VykTimeMarker& other) const
    {
        return mName == other.mName && mTime == other.mTime && mLoop == other.mLoop;
    }

    VykString mName;
    VykTime mTime;
    bool mLoop = false;
};

class VykGlobalSettings : public VykObject
{
    VYK_OBJECT_DECLARE(VykGlobalSettings, VykObject)

    // ---- Object interface
    VykObject& Copy(const VykObject& other) override;
    void Construct(const VykObject* source) override;
    void DefineProperties(bool forceSet) override;

    // ---- Axis system and units
    // Caches the system and writes its three (axis, sign) pairs.
    void SetAxisSystem(const VykAxisSystem& axisSystem);
    // Reads the six axis properties into the cache: an axis outside 0..2 reads
    // as 0, a negative sign as -1 and any other sign as +1.
    VykAxisSystem GetAxisSystem() const;
    void SetOriginalUpAxis(const VykAxisSystem& axisSystem);
    // The stored original up axis when it is 0, 1 or 2; -1 otherwise.
    int GetOriginalUpAxis() const;
    // Stores the scale factor only; the multiplier is not kept.
    void SetSystemUnit(const VykSystemUnit& unit);
    // The stored scale factor with multiplier 1.0.
    VykSystemUnit GetSystemUnit() const;
    void SetOriginalSystemUnit(const VykSystemUnit& unit);
    VykSystemUnit GetOriginalSystemUnit() const;

    // ---- Appearance
    // Stores red, green and blue; alpha is dropped.
    void SetAmbientColor(const VykColor& color);
    // The stored colour with alpha 1.0, clamped to [0, 1].
    VykColor GetAmbientColor() const;
    // False for a null name; names are not validated here.
    bool SetDefaultCamera(const char* name);
    VykString GetDefaultCamera() const;

    // ---- Time
    void SetTimeMode(int mode);
    // The stored mode; a stored Default resolves to the global time mode, and
    // to Frames30 when that is Default too.
    int GetTimeMode() const;
    void SetTimeProtocol(int protocol);
    // The stored protocol; a stored DefaultProtocol resolves to the global
    // protocol, and to FrameCount when that is DefaultProtocol too.
    int GetTimeProtocol() const;
    void SetSnapOnFrameMode(int mode);
    int GetSnapOnFrameMode() const;
    void SetTimelineDefaultTimeSpan(const VykTimeSpan& span);
    void GetTimelineDefaultTimeSpan(VykTimeSpan& span) const;
    void SetCustomFrameRate(double rate);
    // The stored rate when the effective time mode is Custom; -1.0 otherwise.
    double GetCustomFrameRate() const;

    // ---- Time markers (children of "TimeMarker" named "0", "1", ...)
    // The cached count; while it is 0 the marker children are counted anew, so
    // that markers made by other code are found. A reference clone counts the
    // markers it shows every time.
    int GetTimeMarkerCount() const;
    // An empty marker on failure: code 1 without the marker property or for a
    // malformed marker text, code 4 for an index outside the count or a marker
    // entry that is gone.
    VykTimeMarker GetTimeMarker(int index, VykStatus* status = nullptr) const;
    // Appends a marker at the end; code 1 when it cannot be stored.
    void AddTimeMarker(const VykTimeMarker& marker, VykStatus* status = nullptr);
    // Replaces an existing marker; code 4 for an index outside the count.
    void SetTimeMarker(int index, const VykTimeMarker& marker, VykStatus* status = nullptr);
    // Destroys every marker; the count becomes 0 and the current marker -1.
    // A page instanced from another object's (a reference clone) shows that
    // object's markers: they are left in place and counted again.
    void RemoveAllTimeMarkers();
    // Stores index when -1 <= index < GetTimeMarkerCount(); code 4 and false otherwise.
    bool SetCurrentTimeMarker(int index, VykStatus* status = nullptr);
    int GetCurrentTimeMarker() const;

    // Every property back to its class default, the cached axis system written
    // back into the axis properties, and no time markers (on a reference clone
    // the source's markers stay, as RemoveAllTimeMarkers leaves them).
    void RestoreDefaultSettings();

protected:
    VykGlobalSettings(VykManager* manager, const char* name);
    ~VykGlobalSettings() override;

private:
    // The common step of AddTimeMarker and SetTimeMarker.
    void StoreTimeMarker(int index, const VykTimeMarker& marker, bool append, VykStatus* status);
    // The resolved mode, or Default for a stored Default when the global mode is Default.
    int GetEffectiveTimeMode() const;
    void WriteAxisSystem();
    // Whether this object's page is instanced, directly or not, from other's.
    bool IsInstancedFrom(const VykObject& other) const;

    VykProperty mUpAxisProperty;
    VykProperty mUpAxisSignProperty;
    VykProperty mFrontAxisProperty;
    VykProperty mFrontAxisSignProperty;
    VykProperty mCoordAxisProperty;
    VykProperty mCoordAxisSignProperty;
    VykProperty mOriginalUpAxisProperty;
    VykProperty mOriginalUpAxisSignProperty;
    VykProperty mUnitScaleFactorProperty;
    VykProperty mOriginalUnitScaleFactorProperty;
    VykProperty mAmbientColorProperty;
    VykProperty mDefaultCameraProperty;
    VykProperty mTimeModeProperty;
    VykProperty mTimeProtocolProperty;
    VykProperty mSnapOnFrameModeProperty;
    VykProperty mTimeSpanStartProperty;
    VykProperty mTimeSpanStopProperty;
    VykProperty mCustomFrameRateProperty;
    // Caches, refreshed by the const getters.
    mutable VykAxisSystem mAxisSystem;
    mutable int32_t mTimeMarkerCount = 0;
    VykProperty mTimeMarkerProperty;
    VykProperty mCurrentTimeMarkerProperty;
};
