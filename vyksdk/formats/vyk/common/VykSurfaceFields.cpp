/*
 * Reads the two texts of "PatchType", U before V, each helper call using up one value. A field
 * with a single text therefore sets U and leaves V linear.
 */
#include "vyksdk/formats/vyk/common/VykSurfaceFields.h"

#include "vyksdk/foundation/VykAscii.h"
#include "vyksdk/scene/geometry/VykPatch.h"

namespace {

int ReadPatchTypeText(VykFieldIO& io)
{
    const VykString text = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
    // The index found is returned as the patch type, so this order must match the enum's values:
    // "cardinal" gives 2.
    static const char* const kTexts[] = {"Bezier", "BezierQuadric", "Cardinal", "BSpline"};
    for (int i = 0; i < 4; ++i) {
        if (VykCompareNoCase(text.Buffer(), kTexts[i]) == 0)
            return i;
    }
    return eVykPatchLinear;
}

} // namespace

void VykReadPatchTypes(VykFieldIO& io, int& uType, int& vType)
{
    uType = eVykPatchLinear;
    vType = eVykPatchLinear;
    if (!io.BeginReadFieldInstance("PatchType", 0))
        return;
    uType = ReadPatchTypeText(io);
    vType = ReadPatchTypeText(io);
    io.EndReadField();
}
