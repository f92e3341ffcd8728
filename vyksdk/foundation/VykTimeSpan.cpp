/*
 * Tests and combines time spans as half-open intervals. IsInside and Intersect branch on the
 * span's direction, while Combine takes plain minima and maxima.
 */
#include "vyksdk/foundation/VykTimeSpan.h"

#include <algorithm>

bool VykTimeSpan::IsInside(VykTime t) const
{
    if (mStop < mStart)
        return mStop <= t && t < mStart;
    return mStart <= t && t < mStop;
}

VykTimeSpan VykTimeSpan::Intersect(const VykTimeSpan& other) const
{
    const bool reversed = mStop < mStart;
    if (reversed != (other.mStop < other.mStart))
        return VykTimeSpan();
    if (reversed) {
        // With reversed spans the start is the upper bound, so {10, 2} and {8, 0} give {8, 2}.
        const VykTime start = std::min(mStart, other.mStart);
        const VykTime stop = std::max(mStop, other.mStop);
        return start < stop ? VykTimeSpan() : VykTimeSpan(start, stop);
    }
    const VykTime start = std::max(mStart, other.mStart);
    const VykTime stop = std::min(mStop, other.mStop);
    // Spans that only touch keep their meeting point: {0, 5} and {5, 9} give {5, 5}.
    return start > stop ? VykTimeSpan() : VykTimeSpan(start, stop);
}

void VykTimeSpan::Combine(const VykTimeSpan& other, int mode)
{
    if (mode == 1) {
        mStart = std::min(mStart, other.mStart);
        mStop = std::max(mStop, other.mStop);
        return;
    }
    mStart = std::max(mStart, other.mStart);
    mStop = std::min(mStop, other.mStop);
}
