// An animation stack: one take of animation. Its members are its animation
// layers in connection order, the first being the base layer; it also holds a
// description and the local and reference time spans of the take.
#pragma once

#include "vyksdk/foundation/VykTimeSpan.h"
#include "vyksdk/objectmodel/VykCollection.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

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

protected:
    VykAnimStack(VykManager* manager, const char* name);
    ~VykAnimStack() override;
};
