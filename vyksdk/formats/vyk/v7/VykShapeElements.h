// A shape's layer elements in their stored sparse form: one index per entry
// of the base element, -1 for an entry that keeps the base value, else the
// position of the stored value (a position or an offset). The writer makes
// the sparse form, the reader's fix-up expands it again in the base's layout.
#pragma once
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/geometry/VykLayerContainer.h"

class VykStatus;

// Converts the copy's elements of kind (1 to 3 vectors, 6 UVs of every
// channel, 7 colours) to the sparse form against base; false when an element
// does not match its base element (the rest stay as they are).
bool VykSparsifyShapeElements(int kind, VykLayerContainer* base, VykLayerContainer* copy, bool absolute,
                              const VykAffineMatrix* pivot, bool zeroUnchanged);
// Rebuilds the shape's sparse elements of kind in the layout of the base's
// elements; stored positions outside the stored values are taken as
// unchanged entries.
void VykExpandShapeElements(int kind, VykLayerContainer* base, VykLayerContainer* shape, bool absolute,
                            bool zeroUnchanged);
