// The VYK 5 reader's progress: the records it steps over, counted when the
// file is opened (the importer's progress total), and one step per record
// read, which is where a cancel is seen.
#include "vyksdk/formats/vyk/v5/VykNativeReader5.h"

#include "vyksdk/io/VykProgressTracker.h"
#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/document/VykStatistics.h"

#include <vector>

// Counts the instances of each record type into impl.statistics, and later moves the progress
// tracker one step per record read. The old layout counts its "Model" fields directly, while the
// other layout takes its type names from ReadDefinitions and counts them inside the "Objects"
// block. The fields are rewound afterwards so that reading starts from the first one. The tracker
// is optional and reached through the reader's impl.
void VykNativeReader5::OnFileOpened()
{
    VykNativeReader7Impl& impl = *mImpl;
    if (!impl.statistics)
        impl.statistics = new VykCollectingStatistics();
    impl.statistics->Reset();
    VykFieldIO& io = *mFieldIO;
    // A section found open stays open at the end; only one opened here is closed again.
    const bool open = io.GetSectionIndex() >= 0;
    if (!open && !io.OpenMainSection())
        return;
    ApplyLayoutRule(true);
    io.RewindFields();
    if (io.IsOldLayout()) {
        impl.statistics->AddItem("Model", io.GetFieldInstanceCount("Model"));
    } else {
        std::vector<VykString> typeNames;
        ReadDefinitions(typeNames);
        if (io.BeginReadField("Objects")) {
            if (io.BeginReadBlock()) {
                for (const VykString& type : typeNames)
                    impl.statistics->AddItem(type.Buffer(), io.GetFieldInstanceCount(type.Buffer()));
                io.EndReadBlock();
            }
            io.EndReadField();
        }
    }
    io.RewindFields();
    if (!open)
        io.CloseSection();
}

bool VykNativeReader5::GetStatistics(VykStatistics* statistics)
{
    return mImpl->statisticsRecords.CopyStatistics(statistics);
}

void VykNativeReader5::SetProgressHandler(VykProgressTracker* progress)
{
    mImpl->progress = progress;
}

bool VykNativeReader5::AdvanceProgress(const char* name)
{
    VykProgressTracker* progress = mImpl->progress;
    // True means carry on, so without a tracker no cancel is seen.
    if (!progress)
        return true;
    progress->Advance(1.0f, name);
    return !progress->IsCancelled();
}
