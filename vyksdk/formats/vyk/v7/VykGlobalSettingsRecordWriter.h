// The "GlobalSettings" record of a VYK write: the scene-wide settings of a
// scene, in the header extension of VYK 7 files and among the object
// records of older ones.
#pragma once

class VykDocument;
class VykNativeWriter7Impl;

class VykGlobalSettingsRecordWriter
{
public:
    explicit VykGlobalSettingsRecordWriter(VykNativeWriter7Impl& records) : mRecords(records) {}

    // The record of a scene (nothing for another document); true.
    bool WriteGlobalSettings(VykDocument* document);

private:
    VykNativeWriter7Impl& mRecords;
};
