// The base of the curve filters that rewrite the keys of animation curves
// through their public interface: a time span, and the forms of NeedApply and
// Apply that descend from a stack, an object or a curve node to the array of
// curves they gather. Filters are plain objects built on the caller's stack;
// they never own the curves they are given. Failures are written to an
// optional status, always with code 1.
#pragma once

#include "vyksdk/foundation/VykTime.h"

class VykAnimCurve;
class VykAnimCurveNode;
class VykAnimStack;
class VykObject;
class VykStatus;

class VykAnimCurveFilter
{
public:
    VykAnimCurveFilter() = default;
    VykAnimCurveFilter(const VykAnimCurveFilter&) = delete;
    VykAnimCurveFilter& operator=(const VykAnimCurveFilter&) = delete;
    virtual ~VykAnimCurveFilter() = default;

    virtual const char* GetName() const { return nullptr; }
    virtual bool NeedApply(VykAnimCurve* curve, VykStatus* status);
    // Asks every curve; true whatever they answer.
    virtual bool NeedApply(VykAnimCurve** curves, int count, VykStatus* status);
    // False for an unanimated node; else every curve of every channel.
    virtual bool NeedApply(VykAnimCurveNode* node, VykStatus* status);
    // Every curve animating the object in the stack; false for null.
    virtual bool NeedApply(VykObject* object, VykAnimStack* stack, VykStatus* status);
    // Every curve of the stack's layers; false for null.
    virtual bool NeedApply(VykAnimStack* stack, VykStatus* status);
    virtual bool Apply(VykAnimCurve* curve, VykStatus* status) = 0;
    virtual bool Apply(VykAnimCurve** curves, int count, VykStatus* status);
    virtual bool Apply(VykAnimCurveNode* node, VykStatus* status);
    virtual bool Apply(VykObject* object, VykAnimStack* stack, VykStatus* status);
    virtual bool Apply(VykAnimStack* stack, VykStatus* status);
    // The whole-curve span.
    virtual void Reset();
    virtual void NotifyRange(int fromIndex, int toIndex);

    // The last key at or before the span's start (key 0 before the keys); -1 without keys.
    int GetStartKey(VykAnimCurve& curve) const;
    // The first key at or after the span's stop (the last key after them); -1 without keys.
    int GetStopKey(VykAnimCurve& curve) const;

    VykTime start = VykTime(-INT64_MAX);
    VykTime stop = VykTime(INT64_MAX);

protected:
    // Writes code 1 with the message when there is a status.
    static void Fail(VykStatus* status, const char* message);
    static void ClearStatus(VykStatus* status);
    // True, with "Invalid Time Span" in the status, when stop is before start.
    bool RefuseReversedSpan(VykStatus* status) const;
};
