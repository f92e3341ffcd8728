// The "Takes" section of a VYK write: one take per animation stack other
// than "Default", with its take file name and its spans.
#pragma once

class VykDocument;
class VykNativeWriter7Impl;

class VykTakeRecordWriter
{
public:
    explicit VykTakeRecordWriter(VykNativeWriter7Impl& records) : mRecords(records) {}

    // The section of a scene (nothing for another document); true.
    bool WriteTakes(VykDocument* document);

private:
    VykNativeWriter7Impl& mRecords;
};
