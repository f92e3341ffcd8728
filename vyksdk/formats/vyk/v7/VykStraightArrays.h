// Array values of a binary file read straight into the reader's final
// arrays: the array is sized once from the value's count, known before any
// block is made, and the value is inflated or copied into it in place, with
// no scratch block and no second copy.
#pragma once
#include <cstdint>

class VykFieldIO;

// The tuples of components doubles the binary double array value at the
// cursor holds, when it can go straight into a final array (a whole number
// of tuples, at least one); -1 otherwise, for the list readers to take.
int32_t VykStraightTupleCount(VykFieldIO& io, int32_t components);

// Decodes that value into out, tuples of slots doubles (components at most
// 4, slots at least components): the file's components first, then the
// slots - components values of fill. Moves past the value; false, with the file reported
// corrupt, when its bytes do not make the tuples.
bool VykReadDoubleTuplesInto(VykFieldIO& io, double* out, int32_t tuples, int32_t components, int32_t slots,
                             const double* fill);
