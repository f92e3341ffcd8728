// A start/stop pair of times: take spans, animation intervals, time markers.
// A span whose stop is below its start is reversed; the operations honour the
// direction.
#pragma once

#include "vyksdk/foundation/VykTime.h"

class VykTimeSpan
{
public:
    constexpr VykTimeSpan() = default;
    constexpr VykTimeSpan(VykTime start, VykTime stop) : mStart(start), mStop(stop) {}

    void Set(VykTime start, VykTime stop)
    {
        mStart = start;
        mStop = stop;
    }
    void SetStart(VykTime start) { mStart = start; }
    void SetStop(VykTime stop) { mStop = stop; }
    VykTime GetStart() const { return mStart; }
    VykTime GetStop() const { return mStop; }

    // Forward span: start <= t < stop; reversed span: stop <= t < start.
    bool IsInside(VykTime t) const;

    // The common part: {0, 0} when the directions differ or the spans do not
    // meet; a reversed result for two reversed spans.
    VykTimeSpan Intersect(const VykTimeSpan& other) const;

    // In place: mode 1 the union {smaller start, larger stop}; any other mode
    // {larger start, smaller stop}, which may be reversed when the spans do not meet.
    void Combine(const VykTimeSpan& other, int mode);

    bool operator==(const VykTimeSpan& other) const = default;

private:
    VykTime mStart;
    VykTime mStop;
};
