// One "source" element of a COLLADA document read for its values: the array
// text with the accessor's count, stride and offset. Counts are checked
// against what the text can hold before anything is sized by them. An
// accessor whose params leave some unnamed reads only the named ones: the
// unnamed components are padding, and the element's width is the number of
// named params.
#pragma once

#include "vyksdk/formats/collada/VykColladaDom.h"
#include "vyksdk/formats/collada/VykColladaNumberList.h"
#include "vyksdk/formats/collada/VykColladaReusedBuffer.h"
#include "vyksdk/foundation/VykString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The rows of doubles that one source read after another writes.
using VykColladaRows = VykColladaReusedBuffer<double>;

class VykColladaSource : public VykColladaTextCursor
{
public:
    VykColladaSource() = default;
    // The first "float_array" (names: "Name_array", else "IDREF_array"); count,
    // stride and offset from "technique_common"/"accessor", else the array's
    // "count" with stride 1. An accessor that names an array another source
    // holds reads that array.
    explicit VykColladaSource(xmlNodePtr source, bool names = false);

    // count × stride, 0 when either is negative or the stride is 0.
    int64_t GetValueCount() const;
    // The components each element takes in the array: the accessor's stride,
    // which exceeds stride when unnamed params are skipped.
    int32_t GetStep() const { return mPicked.empty() ? stride : mStep; }
    // Whether the text can hold count values (each takes at least one
    // character and one separator).
    bool TextCanHold(int64_t count) const;
    // The count × stride values after offset values, as doubles; false when
    // the sizes are unusable or fewer values (or non-numbers) stand there.
    // Values after them are ignored.
    bool ReadAll(std::vector<double>& values);
    // count rows of width values: each element's first min(width, stride)
    // components, the rest of a row filled with pad. False as ReadAll.
    bool ReadRows(int width, double pad, std::vector<double>& rows);
    // The same rows into rows' room; what it holds after a failure is undefined.
    bool ReadRows(int width, double pad, VykColladaRows& rows);
    // count × stride names after offset ones; false when fewer stand there.
    bool ReadNames(std::vector<VykString>& names);

    int32_t count = 0;
    // The components of an element as read: the named params' count when
    // unnamed ones are skipped.
    int32_t stride = 1;
    int32_t offset = 0;

private:
    // The array position within an element of the component read k-th.
    int Column(int k) const { return mPicked.empty() ? k : mPicked[static_cast<size_t>(k)]; }
    // Keeps only the named params' components when the accessor leaves some
    // params unnamed; params of wider types than one value leave it as it is.
    void PickNamedParams(xmlNodePtr accessor);

    // The array positions of the named params, empty when every component is read.
    std::vector<int> mPicked;
    // The accessor's stride when mPicked is in use.
    int32_t mStep = 1;
    // ReadRows into the room that room(values) gives, asked for only once the
    // text can hold the values.
    template <class Room>
    bool ReadRowsWith(int width, double pad, Room room);
    // Sets list to read the values, after offset values, of which the last
    // element uses lastRow array positions; false when the sizes are unusable, the text cannot
    // hold them or the offset values are not there.
    bool StartValues(VykColladaNumberList& list, int lastRow) const;
    // Reads the count elements from values into rows of width doubles (the
    // first min(width, stride) components of each); false when a value is
    // missing.
    bool ReadInto(VykColladaNumberList& values, int width, double* rows) const;
};
