// An animation stack: one take of animation. Its members are its animation
// layers in connection order, the first being the base layer; it also holds a
// description and the local and reference time spans of the take.
#pragma once

#include "vyksdk/foundation/VykTimeSpan.h"
#include "vyksdk/scene/document/VykCollection.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykAnimEvaluator;
class VykAnimLayer;
class VykTakeInfo;

class VykAnimStack : public VykCollection
{
    VYK_OBJECT_DECLARE(VykAnimStack, VykCollection)

    // "Description" (empty), "LocalStart", "LocalStop", "ReferenceStart",
    // "ReferenceStop" (all 0).
    VykProperty Description;
    VykProperty LocalStart;
    VykProperty LocalStop;
    VykProperty ReferenceStart;
    VykProperty ReferenceStop;

    void DefineProperties(bool forceSet) override;
    // Clears the current stack of every scene that holds this one, then
    // destructs as every object does.
    void Destruct(bool recursive) override;

    // Takes the description and both spans of the take; an empty description
    // and zero spans for a null take.
    void Reset(const VykTakeInfo* takeInfo = nullptr);

    // Stored as given: a start after the stop is kept.
    VykTimeSpan GetLocalTimeSpan() const;
    void SetLocalTimeSpan(const VykTimeSpan& span);
    VykTimeSpan GetReferenceTimeSpan() const;
    void SetReferenceTimeSpan(const VykTimeSpan& span);

    // The members of class VykAnimLayer; layer 0 is the base layer.
    int GetLayerCount() const;
    // The index-th layer; null out of range.
    VykAnimLayer* GetLayer(int index) const;

    // Collapses the layers into the base layer: every property animated in a
    // layer other than the base layer alone is sampled through evaluator (the
    // scene's) at start, start + step, ... up to the first time at or after
    // stop, and the samples become the keys of a new base-layer curve node;
    // the property's old curve nodes go once the new one exists. When the
    // base layer's weight, mute or blend mode shape its values, the
    // properties it animates alone are sampled too. The layers' own animated
    // settings are not sampled: their curve nodes go. Then the other layers
    // go, the base layer gets weight 100, additive blending, no mute and no
    // solo, so every property evaluates as before at each sample time, and
    // the local span is refitted to the base layer's keys unless it was baked
    // over exactly. The scene's current stack is kept.
    // False, changing nothing, for a single layer, no evaluator, no scene, a
    // step of 0 or less or more samples than one array can hold.
    bool BakeLayers(VykAnimEvaluator* evaluator, VykTime start, VykTime stop, VykTime step);

protected:
    VykAnimStack(VykManager* manager, const char* name);
    ~VykAnimStack() override;
};
