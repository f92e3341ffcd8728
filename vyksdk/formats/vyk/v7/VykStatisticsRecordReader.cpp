// The object counts of "Definitions", read while the file is opened.
#include "vyksdk/formats/vyk/v7/VykStatisticsRecordReader.h"

#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"

#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/document/VykStatistics.h"

// Each "ObjectType" instance holds its name as a value ahead of its block, so the name is read
// first and the block entered for the count.
void VykStatisticsRecordReader::ReadStatistics()
{
    VykFieldIO& io = *mRecords.fieldIO;
    // A reference to the pointer, so that an object made here stays in the reading state, where
    // CopyStatistics finds it later.
    VykStatistics*& statistics = mRecords.statistics;
    if (!statistics)
        statistics = new VykCollectingStatistics();
    // The statistics object exists by now, so CopyStatistics returns true even when the main
    // section does not open.
    if (!io.OpenMainSection())
        return;
    if (io.BeginReadField("Definitions")) {
        if (io.BeginReadBlock()) {
            io.ReadIntField("Version", 100);
            const int32_t types = io.GetFieldInstanceCount("ObjectType");
            for (int32_t i = 0; i < types; ++i) {
                if (!io.BeginReadFieldInstance("ObjectType", i))
                    continue;
                const VykString name = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
                if (io.BeginReadBlock()) {
                    // A type without "Count" is added with 0; a type without a block is not added.
                    statistics->AddItem(name.Buffer(), io.ReadIntField("Count", 0));
                    io.EndReadBlock();
                }
                io.EndReadField();
            }
            io.EndReadBlock();
        }
        io.EndReadField();
    }
    io.RewindFields();
    io.CloseSection();
}

bool VykStatisticsRecordReader::CopyStatistics(VykStatistics* target) const
{
    if (!target)
        return false;
    const VykStatistics* statistics = mRecords.statistics;
    // Emptying the target keeps counts from an earlier use out of the caller's hands.
    if (!statistics) {
        target->Reset();
        return false;
    }
    *target = *statistics;
    return true;
}
