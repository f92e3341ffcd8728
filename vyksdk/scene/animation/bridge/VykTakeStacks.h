// Moving animation between takes and properties: one stack per take cut from
// a source stack, and curves shared between two properties' curve nodes.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/foundation/VykTime.h"

#include <cstdint>

class VykAnimStack;
class VykProperty;
class VykScene;

// One take of the older layouts: its name and the span of its keys.
struct VykTakeRange
{
    VykString name;
    VykTime start;
    VykTime stop;
};

// Results of VykCreateTakeStacks.
enum : int32_t {
    eVykTakeStacksDone = 0,
    eVykTakeStacksBadArguments = 1,
    eVykTakeStacksCreateFailed = 2,      // what was made so far stays
    eVykTakeStacksCompositeSkipped = 3,  // composite curve nodes were left out
};

// For each take, a stack named after it (description empty, local and
// reference spans the take's) appended to stacks, holding a copy of each
// layer of source with copies of its curve nodes, whose curves keep the keys
// of source's curves within [start, stop] of the take.
int32_t VykCreateTakeStacks(VykScene* scene, const VykTakeRange* takes, int takeCount, VykAnimStack* source,
                            VykArray<VykAnimStack*>& stacks);
// In each layer of stack where source has a curve node, destination's curve
// node (created when missing) gets every curve of every channel of source's
// node on the same channel, after its own: the curves are shared.
void VykLinkPropertyAnimation(VykProperty& destination, const VykProperty& source, VykAnimStack* stack);
