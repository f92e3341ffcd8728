#include "vyksdk/formats/3ds/Vyk3dsKeyReducer.h"

#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterBezierFitKeyReducer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vyk_3ds_key_reducer_detail {

// Samples per interval between two neighbouring key times of either curve:
// on each such interval both curves are cubics, so their difference has at
// most two extremes, and this many samples find its peak closely.
constexpr int kSamplesPerInterval = 32;
// Finer precisions tried, each half the one before, before giving up.
constexpr int kRetries = 4;

// Whether fitted stays within precision of source from the first to the last key of source.
bool StaysWithin(KFCurve& source, KFCurve& fitted, double precision)
{
    std::vector<int64_t> times;
    times.reserve(size_t(source.GetKeyCount() + fitted.GetKeyCount()));
    for (KFCurve* curve : {&source, &fitted})
        for (int k = 0; k < curve->GetKeyCount(); ++k)
            times.push_back(curve->GetKeyTime(k).Get());
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    int sourceHint = 0, fittedHint = 0;
    auto within = [&](int64_t ticks) {
        const VykTime time(ticks);
        const double miss = double(source.Evaluate(time, &sourceHint)) - double(fitted.Evaluate(time, &fittedHint));
        return std::fabs(miss) <= precision;
    };
    for (size_t i = 0; i + 1 < times.size(); ++i) {
        const int64_t from = times[i], span = times[i + 1] - times[i];
        for (int s = 0; s < kSamplesPerInterval; ++s)
            if (!within(from + span * s / kSamplesPerInterval))
                return false;
    }
    return times.empty() || within(times.back());
}

} // namespace vyk_3ds_key_reducer_detail

void Vyk3dsReduceKeys(VykAnimCurve* const* curves, int count, double precision)
{
    using namespace vyk_3ds_key_reducer_detail;
    for (int c = 0; c < count; ++c) {
        VykAnimCurve* curve = curves[c];
        KFCurve* engine = curve && curve->GetKeyCount() > 1 ? curve->GetKFCurve() : nullptr;
        if (!engine)
            continue;
        KFCurve source;
        source.CopyFrom(*engine, true);
        bool held = false;
        double tried = precision;
        for (int attempt = 0; attempt <= kRetries && !held; ++attempt, tried *= 0.5) {
            if (attempt > 0)
                engine->CopyFrom(source, true);
            VykAnimCurveFilterBezierFitKeyReducer reducer;
            reducer.SetPrecision(tried);
            held = reducer.Apply(curve, nullptr) && StaysWithin(source, *curve->GetKFCurve(), precision);
        }
        if (!held)
            curve->GetKFCurve()->CopyFrom(source, true);
    }
}
