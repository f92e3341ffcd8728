// The camera switcher's record of a VYK read, in the scene's "Switcher"
// section and in a switcher's attribute record.
#pragma once

class VykCameraSwitcher;
class VykNativeReader7Impl;

class VykSwitcherRecordReader
{
public:
    explicit VykSwitcherRecordReader(VykNativeReader7Impl& records) : mRecords(records) {}

    // "CameraId" and the names of "CameraIndexName" (without the text up to
    // "::") into the switcher, whose earlier names go; true.
    bool ReadSwitcher(VykCameraSwitcher* switcher);

private:
    VykNativeReader7Impl& mRecords;
};
