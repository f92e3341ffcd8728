// The global settings of a VYK read: the "GlobalSettings" record, and the
// settings read at open that answer the reader's axis and frame-rate queries.
#pragma once
#include "vyksdk/foundation/VykTime.h"

class VykAxisSystem;
class VykGlobalSettings;
class VykNativeReader7Impl;
class VykSystemUnit;

class VykGlobalSettingsRecordReader
{
public:
    explicit VykGlobalSettingsRecordReader(VykNativeReader7Impl& records) : mRecords(records) {}
    ~VykGlobalSettingsRecordReader();
    VykGlobalSettingsRecordReader(const VykGlobalSettingsRecordReader&) = delete;
    VykGlobalSettingsRecordReader& operator=(const VykGlobalSettingsRecordReader&) = delete;

    // The body, with the record's block entered: "Version" and the properties.
    bool ReadGlobalSettings(VykGlobalSettings* globalSettings);
    // The record of the main section (inside "Objects" in version 7.0
    // files), the section closed after; false without settings or section.
    bool ReadGlobalSettingsAtOpen(VykGlobalSettings* globalSettings);
    // The global settings read at open (the defaults until then); made when
    // first needed, so a probe or a read without them makes none.
    VykGlobalSettings* UseTempGlobalSettings();
    // The answers of the reader queries from the settings read at open:
    // false without them, or for a time mode of 0.
    bool CopyAxisInfo(VykAxisSystem* axisSystem, VykSystemUnit* systemUnit);
    bool CopyFrameRate(VykTimeMode& mode);

private:
    VykNativeReader7Impl& mRecords;
    VykGlobalSettings* mTempGlobalSettings = nullptr;
};
