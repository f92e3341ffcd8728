/*
 * Gives a set of curves keys at the same times without changing the values they had there.
 * NeedApply compares key counts and then key times with those of the first curve. Apply steps
 * through the union of all key times from start to stop and inserts a key in every curve at each
 * one. Values come from copies taken beforehand, because the curves themselves change while keys
 * are added. The array entries must not be null.
 */
#include "vyksdk/animation/filters/VykAnimCurveFilterKeySynchronizer.h"

#include "vyksdk/animation/VykAnimCurve.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/objectmodel/VykScene.h"

#include <algorithm>
#include <cmath>
#include <vector>

bool VykAnimCurveFilterKeySynchronizer::NeedApply(VykAnimCurve** curves, int count, VykStatus* status)
{
    // Returns before the status is cleared, so the caller's status stays as it was.
    if (count < 2)
        return false;
    ClearStatus(status);
    const int keys = curves[0]->GetKeyCount();
    for (int c = 1; c < count; ++c) {
        if (curves[c]->GetKeyCount() != keys) {
            Fail(status, "Key count is different in the Curves to be filtered");
            return true;
        }
    }
    for (int j = 0; j < keys; ++j) {
        for (int c = 1; c < count; ++c) {
            if (curves[c]->GetKeyTime(j).Get() != curves[0]->GetKeyTime(j).Get()) {
                Fail(status, "Keys are not synchronized");
                return true;
            }
        }
    }
    return false;
}

bool VykAnimCurveFilterKeySynchronizer::Apply(VykAnimCurve** curves, int count, VykStatus* status)
{
    ClearStatus(status);
    if (count <= 1) {
        Fail(status, "No key were changed by filter");
        return false;
    }
    int most = 0;
    for (int c = 0; c < count; ++c)
        most = std::max(most, curves[c]->GetKeyCount());
    // Copies keep the values the curves had.
    std::vector<VykAnimCurve*> copies(static_cast<size_t>(count), nullptr);
    for (int c = 0; c < count; ++c) {
        // Room for the longest curve's keys only; the union of times may need more.
        curves[c]->ReserveKeys(most);
        curves[c]->BeginKeyChanges();
        copies[c] = VykAnimCurve::Create(static_cast<VykObject*>(curves[c]->GetScene()), "");
        if (copies[c])
            copies[c]->CopyCurve(*curves[c], true);
    }
    const int64_t open = -INT64_MAX;
    // One tick before start, so that a key exactly at start counts as later than current. An open
    // start is left alone.
    int64_t current = start.Get() == open ? open : start.Get() - 1;
    std::vector<int> hints(static_cast<size_t>(count), 0);
    while (current < stop.Get()) {
        int64_t next = INT64_MAX;
        bool found = false;
        for (int c = 0; c < count; ++c) {
            const int keys = curves[c]->GetKeyCount();
            if (keys == 0)
                continue;
            // Rounds up to the key after current. Past the last key the index is held at that key,
            // whose time then fails the test below.
            const int index = current == open ? 0
                                              : std::min(keys - 1, int(std::ceil(curves[c]->FindKey(current))));
            const int64_t t = curves[c]->GetKeyTime(std::max(index, 0)).Get();
            // The comparison with next includes equality, so a key at INT64_MAX is still found.
            if (t > current && t <= next) {
                next = t;
                found = true;
            }
        }
        if (!found || next > stop.Get())
            break;
        // With keys at 0 and 20 in one curve and at 10 in another, the passes insert at 0, 10 and
        // 20 in both.
        for (int c = 0; c < count; ++c) {
            const int i = curves[c]->InsertKey(next);
            // Times only rise, so each curve keeps its own search hint between passes.
            if (copies[c])
                curves[c]->SetKeyValue(i, copies[c]->Evaluate(next, &hints[c]));
        }
        // Leaves before next + 1 can overflow.
        if (next >= INT64_MAX - 1)
            break;
        current = next + 1;
        if (current >= stop.Get())
            break;
    }
    for (int c = 0; c < count; ++c) {
        curves[c]->EndKeyChanges();
        if (copies[c])
            copies[c]->Destroy();
    }
    return true;
}
