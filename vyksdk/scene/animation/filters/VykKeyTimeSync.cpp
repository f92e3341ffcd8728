#include "vyksdk/scene/animation/filters/VykKeyTimeSync.h"

#include "vyksdk/scene/animation/KFCurve.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vyk_key_time_sync_detail {

// The key times of the curves within [first, last], ascending and distinct.
std::vector<int64_t> UnionOfKeyTimes(KFCurve* const* curves, int count, int64_t first, int64_t last)
{
    std::vector<int> cursor(static_cast<size_t>(count), 0);
    for (int c = 0; c < count; ++c) {
        const double f = curves[c]->FindKey(VykTime(first));
        cursor[size_t(c)] = f < 0.0 ? 0 : int(std::ceil(f));
    }
    std::vector<int64_t> times;
    for (;;) {
        int64_t next = INT64_MAX;
        for (int c = 0; c < count; ++c) {
            if (cursor[size_t(c)] < curves[c]->GetKeyCount())
                next = std::min(next, curves[c]->GetKeyTime(cursor[size_t(c)]).Get());
        }
        if (next == INT64_MAX || next > last)
            return times;
        times.push_back(next);
        for (int c = 0; c < count; ++c) {
            if (cursor[size_t(c)] < curves[c]->GetKeyCount() && curves[c]->GetKeyTime(cursor[size_t(c)]).Get() == next)
                ++cursor[size_t(c)];
        }
    }
}

// Rebuilds curve with a key at every one of times: its own keys, and keys
// inserted where it has none, with the value it had there.
void Synchronise(KFCurve& curve, const std::vector<int64_t>& times)
{
    const int count = curve.GetKeyCount();
    KFCurve* built = KFCurve::Create();
    built->CopyFrom(curve, false);
    built->ReserveKeys(count + int(times.size()));
    built->BeginModify();
    int next = 0;  // the curve's next key not yet in built
    int after = 0; // the curve's first key after the time at hand
    int hint = 0;
    auto append = [&] {
        built->AppendKeyFrom(curve.GetKeyTime(next), curve, next);
        ++next;
    };
    for (const int64_t t : times) {
        while (after < count && curve.GetKeyTime(after).Get() <= t)
            ++after;
        const bool exists = after > 0 && curve.GetKeyTime(after - 1).Get() == t;
        // The three keys after t present, as in the whole curve: the segment,
        // the tangents at its end and the slope of the key after it, which
        // the insertion may have to keep, depend on them.
        const int lookahead = std::min(count, after + 3);
        while (next < lookahead)
            append();
        const int i = exists ? int(built->FindKey(VykTime(t))) : built->InsertKey(VykTime(t));
        built->SetKeyValueRaw(i, curve.Evaluate(VykTime(t), &hint));
    }
    while (next < count)
        append();
    built->EndModify();
    curve.BeginModify();
    curve.CopyFrom(*built, true);
    curve.EndModify();
    KFCurve::Destroy(built);
}

} // namespace vyk_key_time_sync_detail

void VykSynchroniseKeyTimes(KFCurve* const* curves, int count, VykTime start, VykTime stop)
{
    using namespace vyk_key_time_sync_detail;
    // Nothing when the span is empty.
    if (count < 1 || stop.Get() <= KFCurve::kOpenStart || (start.Get() > KFCurve::kOpenStart && stop < start))
        return;
    const std::vector<int64_t> times = UnionOfKeyTimes(curves, count, start.Get(), stop.Get());
    for (int c = 0; c < count; ++c)
        Synchronise(*curves[c], times);
}
