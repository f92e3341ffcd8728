// A progress callback for tests: records every percentage reported and
// cancels the run at the report numbered cancelAt (1 for the first) or at the
// first report of cancelFrom percent or more.
#pragma once

#include <cstddef>
#include <vector>

struct VykProgressRecorder
{
    std::vector<float> percents;
    size_t cancelAt = 0;
    float cancelFrom = 1000.0f;

    static bool Report(void* data, float percent, const char*)
    {
        auto* recorder = static_cast<VykProgressRecorder*>(data);
        recorder->percents.push_back(percent);
        return recorder->percents.size() != recorder->cancelAt && percent < recorder->cancelFrom;
    }
};
