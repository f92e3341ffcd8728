/*
 * Reads the summary section through the reader's field IO and settings, and tops up the document
 * statistics from it. The preview fills the statistics from the statistics records first, then
 * adds summary counts only for names without a positive count there, so the records win over the
 * summary.
 */
#include "vyksdk/formats/vyk/v6/VykNativeReader6.h"

#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/formats/vyk/v6/VykSummarySection.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykStatistics.h"

#include <cstring>

bool VykNativeReader6::ReadSummary(int* sectionIndex)
{
    return mFieldIO && VykReadSummarySection(*mFieldIO, mSettings, *mImpl, mSummarySceneInfo, sectionIndex);
}

bool VykNativeReader6::AppendSummary()
{
    // Reading never changes the file read: a summary the file lacks stays
    // missing, and the refusal is no error of the open.
    if (mStatus)
        mStatus->Clear();
    return false;
}

void VykNativeReader6::ReadStatisticsPreview()
{
    mImpl->statisticsRecords.ReadStatistics();
    VykStatistics* statistics = mImpl->statistics;
    if (!statistics || !ReadSummary(nullptr) || !mSettings)
        return;
    const auto present = [statistics](const char* name) {
        for (int i = 0; i < statistics->GetNbItems(); ++i) {
            VykString itemName;
            int32_t count = 0;
            if (statistics->GetItemPair(i, itemName, count) && count > 0 && itemName == name)
                return true;
        }
        return false;
    };
    for (const char* name : kVykSummaryCountNames) {
        const int32_t count = mSettings->GetInt(VykSummaryCountOption(name).Buffer(), 0);
        // A listed "Video" item also stands for "Media": with Video at 3, a summary Media count of
        // 3 adds no second item.
        const bool known = present(name) || (std::strcmp(name, "Media") == 0 && present("Video"));
        if (count > 0 && !known)
            statistics->AddItem(name, count);
    }
}
