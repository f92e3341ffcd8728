#include "vyksdk/formats/collada/VykColladaWriterMatrixTimes.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykDefaultKeyImplementation.h"

#include <algorithm>
#include <limits>

namespace vyk_collada_writer_matrix_times_detail {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

int64_t FloorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The grid frames k * step strictly inside (a, b): the first one and how many.
int64_t FramesInside(int64_t a, int64_t b, int64_t step, int64_t& first)
{
    first = FloorDiv(a, step) + 1;
    const int64_t last = FloorDiv(b - 1, step);
    if (last < first)
        return 0;
    // Counted unsigned: the span may cover more than half the tick range.
    const uint64_t count = static_cast<uint64_t>(last) - static_cast<uint64_t>(first) + 1;
    return count > static_cast<uint64_t>(kMax) ? kMax : static_cast<int64_t>(count);
}

int64_t SaturatingAdd(int64_t a, int64_t b)
{
    return a > kMax - b ? kMax : a + b;
}

} // namespace vyk_collada_writer_matrix_times_detail

void VykColladaWriterMatrixTimes::AddCurve(VykAnimCurve* curve, bool rotation)
{
    const int count = curve ? curve->GetKeyCount() : 0;
    if (count <= 0)
        return;
    Curve entry;
    entry.curve = curve;
    entry.rotation = rotation;
    entry.times.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        entry.times.push_back(curve->GetKeyTime(i).Get());
    mCurves.push_back(std::move(entry));
}

uint8_t VykColladaWriterMatrixTimes::SpanNeeds(int64_t a, int64_t b) const
{
    uint8_t needs = eNone;
    for (const Curve& entry : mCurves) {
        // The curve's segment that holds the span: from its last key at or
        // before a to the next key (at or after b, as every key time is a
        // span end). Outside its keys a curve holds its end values.
        const auto after = std::upper_bound(entry.times.begin(), entry.times.end(), a);
        if (after == entry.times.begin() || after == entry.times.end())
            continue;
        const int k = static_cast<int>(after - entry.times.begin()) - 1;
        VykAnimCurve* curve = entry.curve;
        const float v0 = curve->GetKeyValue(k);
        const float v1 = curve->GetKeyValue(k + 1);
        switch (curve->GetKeyInterpolation(k)) {
        case eVykKeyConstant:
            if (*after == b && v0 != v1)
                needs |= eHold;
            break;
        case eVykKeyLinear:
            if (entry.rotation && v0 != v1)
                needs |= eFrames;
            break;
        default:
            if (v0 != v1 || curve->GetKeyRightDerivative(k) != 0.0f || curve->GetKeyLeftDerivative(k + 1) != 0.0f)
                needs |= eFrames;
            break;
        }
    }
    return needs;
}

bool VykColladaWriterMatrixTimes::Plan(int64_t period, int64_t& budget, std::vector<int64_t>& times,
                                       int64_t& stepOut) const
{
    using namespace vyk_collada_writer_matrix_times_detail;
    times.clear();
    const int64_t step = period > 0 ? period : 1;
    stepOut = step;
    std::vector<int64_t> keys;
    for (const Curve& entry : mCurves)
        keys.insert(keys.end(), entry.times.begin(), entry.times.end());
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());

    // The needs of each span, and the frames they would take at the period.
    std::vector<uint8_t> needs(keys.empty() ? 0 : keys.size() - 1);
    int64_t wanted = 0;
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        needs[i] = SpanNeeds(keys[i], keys[i + 1]);
        int64_t first = 0;
        if (needs[i] & eFrames)
            wanted = SaturatingAdd(wanted, FramesInside(keys[i], keys[i + 1], step, first));
        if (needs[i] & eHold)
            wanted = SaturatingAdd(wanted, 2);
    }
    const int64_t allowed = std::max<int64_t>(0, std::min(kMaxNodeSamples, budget));
    int64_t frameStep = step;
    if (wanted > allowed && allowed > 0) {
        // Sparser frames first; the bound below cuts what still exceeds it.
        const int64_t factor = wanted / allowed + 1;
        frameStep = step > kMax / factor ? kMax : step * factor;
    }
    stepOut = wanted > allowed ? (allowed > 0 ? frameStep : kMax) : step;

    int64_t added = 0;
    times.reserve(keys.size() + static_cast<size_t>(std::min(wanted, allowed)));
    for (size_t i = 0; i < keys.size(); ++i) {
        times.push_back(keys[i]);
        if (i + 1 == keys.size() || needs[i] == eNone)
            continue;
        const int64_t a = keys[i];
        const int64_t b = keys[i + 1];
        int64_t last = a;
        if (needs[i] & eFrames) {
            int64_t first = 0;
            const int64_t count = FramesInside(a, b, frameStep, first);
            for (int64_t k = 0; k < count && added < allowed; ++k, ++added) {
                last = (first + k) * frameStep;
                times.push_back(last);
            }
        }
        // A step jumps at one end of its span (after its key or at the next
        // one): a frame after the start and a frame before the end hold it.
        if (needs[i] & eHold) {
            const int64_t h = std::min(step, b / 2 - a / 2);
            for (const int64_t hold : {a + h, b - h}) {
                if (hold > last && hold < b && added < allowed) {
                    times.push_back(hold);
                    last = hold;
                    ++added;
                }
            }
        }
    }
    budget -= added;
    return wanted <= allowed;
}
