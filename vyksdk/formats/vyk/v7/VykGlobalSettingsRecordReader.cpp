// The "GlobalSettings" record, in the objects section and at open, and the
// axis system, unit and frame rate of the settings read at open.
#include "vyksdk/formats/vyk/v7/VykGlobalSettingsRecordReader.h"

#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"

#include "vyksdk/io/VykProgressTracker.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/kernel/VykAxisSystem.h"
#include "vyksdk/kernel/VykSystemUnit.h"

// The object exists only if a query or the read at open asked for it, so the pointer may still be
// null here.
VykGlobalSettingsRecordReader::~VykGlobalSettingsRecordReader()
{
    if (mTempGlobalSettings)
        mTempGlobalSettings->Destroy();
}

VykGlobalSettings* VykGlobalSettingsRecordReader::UseTempGlobalSettings()
{
    // Later calls hand out the same object. Without a manager nothing is made or stored, so the
    // result is null and a later call tries again.
    if (!mTempGlobalSettings && mRecords.manager)
        mTempGlobalSettings = VykGlobalSettings::Create(mRecords.manager, "TempGlobalSettings");
    return mTempGlobalSettings;
}

bool VykGlobalSettingsRecordReader::ReadGlobalSettings(VykGlobalSettings* globalSettings)
{
    VykFieldIO& io = *mRecords.fieldIO;
    io.ReadIntField("Version", 1000);
    if (mRecords.progress && !mRecords.progressSuppressed)
        mRecords.progress->Advance(1.0f, globalSettings->GetName());
    mRecords.propertyBlocks.ReadPropertyBlock(globalSettings);
    return true;
}

bool VykGlobalSettingsRecordReader::ReadGlobalSettingsAtOpen(VykGlobalSettings* globalSettings)
{
    VykFieldIO& io = *mRecords.fieldIO;
    // The settings are tested first, so a null object opens no section, and ReadGlobalSettings can
    // use the object untested.
    if (!globalSettings || !io.OpenMainSection())
        return false;
    int32_t major = 0;
    int32_t minor = 0;
    int32_t revision = 0;
    VykFieldIO::SplitVersion(io.GetCurrentSectionVersion(), &major, &minor, &revision);
    // Version 7.0 files hold the record inside "Objects".
    bool inObjects = false;
    if (minor == 0 && io.BeginReadField("Objects")) {
        // True only when both the field and its block were entered, so the end below leaves both
        // or neither. A field without a block is left at once.
        inObjects = io.BeginReadBlock();
        if (!inObjects)
            io.EndReadField();
    }
    // A missing record is no failure: the settings keep what they held and the result is still
    // true.
    if (io.BeginReadField("GlobalSettings")) {
        if (io.BeginReadBlock()) {
            ReadGlobalSettings(globalSettings);
            io.EndReadBlock();
        }
        io.EndReadField();
    }
    if (inObjects) {
        io.EndReadBlock();
        io.EndReadField();
    }
    io.CloseSection();
    return true;
}

bool VykGlobalSettingsRecordReader::CopyAxisInfo(VykAxisSystem* axisSystem, VykSystemUnit* systemUnit)
{
    // Both outputs are tested first, so a null one makes no settings object.
    const VykGlobalSettings* settings = axisSystem && systemUnit ? UseTempGlobalSettings() : nullptr;
    if (!settings)
        return false;
    *axisSystem = settings->GetAxisSystem();
    *systemUnit = settings->GetSystemUnit();
    return true;
}

bool VykGlobalSettingsRecordReader::CopyFrameRate(VykTimeMode& mode)
{
    const VykGlobalSettings* settings = UseTempGlobalSettings();
    // Missing settings count as mode 0. The output is written even then, and the return value
    // tells whether it holds a mode.
    const int timeMode = settings ? settings->GetTimeMode() : 0;
    mode = static_cast<VykTimeMode>(timeMode);
    return timeMode != 0;
}
