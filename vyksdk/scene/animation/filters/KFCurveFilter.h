// The base of the filters that rewrite the keys of key-curve engines directly:
// one curve, an array of curves or every curve of a KF curve-node tree.
// Filters are plain objects built on the caller's stack; they never own the
// curves or nodes they are given. Each keeps the message of its last failure
// in its own status (always code 1).
#pragma once

#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/VykTime.h"

class KFCurve;
class KFCurveNode;

class KFCurveFilter
{
public:
    // The whole time range: minus infinity to infinity.
    static constexpr int64_t kOpenStart = INT64_MIN + 1;

    explicit KFCurveFilter(const char* name) : mName(name) {}
    KFCurveFilter(const KFCurveFilter&) = delete;
    KFCurveFilter& operator=(const KFCurveFilter&) = delete;
    virtual ~KFCurveFilter() = default;

    virtual bool NeedApply(KFCurve& curve);
    // Asks every curve; true whatever they answer.
    virtual bool NeedApply(KFCurve** curves, int count);
    // The children first when recursive, then the node's own curve; true.
    virtual bool NeedApply(KFCurveNode& node, bool recursive);
    virtual bool Apply(KFCurve& curve) = 0;
    virtual bool Apply(KFCurve** curves, int count) = 0;
    virtual bool Apply(KFCurveNode& node, bool recursive) = 0;
    // The whole range; the status cleared.
    virtual void Reset();

    const char* GetName() const { return mName; }
    VykTime GetStartTime() const { return mStart; }
    void SetStartTime(VykTime time) { mStart = time; }
    VykTime GetStopTime() const { return mStop; }
    void SetStopTime(VykTime time) { mStop = time; }
    const VykStatus& GetStatus() const { return mStatus; }

    // The last key at or before the start time, key 0 before the keys; -1
    // without keys.
    int GetStartKey(KFCurve& curve) const;
    // The last key at or before the stop time (the last key after them); -1
    // without keys.
    int GetStopKey(KFCurve& curve) const;

protected:
    void SetWholeRange()
    {
        mStart = VykTime(kOpenStart);
        mStop = VykTime(INT64_MAX);
    }
    // Code 1 with the message; false for the caller to answer.
    bool Fail(const char* message);
    // True, with "Invalid Time Span" in the status, when the stop time is
    // before the start time.
    bool RefuseReversedSpan();

    VykStatus mStatus;

private:
    const char* mName;
    VykTime mStart = VykTime(0);
    VykTime mStop = VykTime(0);
};
