// The statistics of a VYK file: the object count of each type its
// "Definitions" section declares, read at open.
#pragma once

class VykNativeReader7Impl;
class VykStatistics;

class VykStatisticsRecordReader
{
public:
    explicit VykStatisticsRecordReader(VykNativeReader7Impl& records) : mRecords(records) {}

    // The counts of "Definitions" into the reading state's statistics (made
    // when missing), from the main section.
    void ReadStatistics();
    // The answer of the reader's statistics query from what the open read:
    // false without statistics (the target emptied).
    bool CopyStatistics(VykStatistics* target) const;

private:
    VykNativeReader7Impl& mRecords;
};
