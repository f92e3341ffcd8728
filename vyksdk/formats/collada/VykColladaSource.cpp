#include "vyksdk/formats/collada/VykColladaSource.h"

#include "vyksdk/formats/collada/VykColladaText.h"
#include "vyksdk/formats/collada/VykColladaXmlTree.h"

#include <cmath>
#include <cstring>

namespace vyk_collada_source_detail {

// Skips count words; false when the text ends first.
bool SkipWords(const char*& p, int64_t count)
{
    for (int64_t i = 0; i < count; ++i) {
        VykString word;
        if (!VykColladaText::ParseToken(p, word, &p))
            return false;
    }
    return true;
}

// Reads the next number of a value list: one beyond the double range counts
// as read (as its infinity).
__attribute__((always_inline)) inline bool NextValue(VykColladaNumberList& list, double& value)
{
    return list.NextDouble(value) || std::isinf(value);
}

// Reads count values as NextValue reads them, the common ones in runs.
bool ReadValues(VykColladaNumberList& list, double* values, int64_t count)
{
    int64_t read = 0;
    while (read < count) {
        read += static_cast<int64_t>(list.ReadDoubles(values + read, static_cast<size_t>(count - read)));
        if (read < count) {
            if (!NextValue(list, values[read]))
                return false;
            ++read;
        }
    }
    return true;
}

// Whether a param stands for one value of an element: no type, or a type
// that is not a vector or matrix ("float3", "float4x4").
bool TakesOneValue(xmlNodePtr param)
{
    const char* type = VykColladaDom::PeekAttribute(param, "type");
    if (!type || !*type)
        return true;
    const char last = type[std::strlen(type) - 1];
    return last < '0' || last > '9';
}

} // namespace vyk_collada_source_detail

VykColladaSource::VykColladaSource(xmlNodePtr source, bool names)
{
    xmlNodePtr array = nullptr;
    if (names) {
        array = VykColladaDom::FindChild(source, "Name_array");
        if (!array)
            array = VykColladaDom::FindChild(source, "IDREF_array");
    } else {
        array = VykColladaDom::FindChild(source, "float_array");
    }
    xmlNodePtr technique = VykColladaDom::FindChild(source, "technique_common");
    if (technique) {
        xmlNodePtr accessor = VykColladaDom::FindChild(technique, "accessor");
        VykColladaText::ParseInt(VykColladaDom::PeekAttribute(accessor, "count"), count);
        VykColladaText::ParseInt(VykColladaDom::PeekAttribute(accessor, "stride"), stride);
        VykColladaText::ParseInt(VykColladaDom::PeekAttribute(accessor, "offset"), offset);
        PickNamedParams(accessor);
        // The accessor reads the array it names, which another source may hold
        // (one interleaved array read by several accessors).
        const VykString named = VykColladaDom::GetSourceId(accessor);
        if (!named.IsEmpty() && !VykColladaDom::AttributeEquals(array, "id", named.Buffer())) {
            xmlNodePtr other = VykColladaXmlTree::FindArray(source, named.Buffer());
            const bool fits = names ? VykColladaDom::IsNamed(other, "Name_array") ||
                                          VykColladaDom::IsNamed(other, "IDREF_array")
                                    : VykColladaDom::IsNamed(other, "float_array");
            if (fits)
                array = other;
        }
    } else if (array) {
        VykColladaText::ParseInt(VykColladaDom::PeekAttribute(array, "count"), count);
    }
    if (array)
        SetElement(array);
}

void VykColladaSource::PickNamedParams(xmlNodePtr accessor)
{
    std::vector<int> picked;
    int params = 0;
    for (xmlNodePtr param = VykColladaDom::FindChild(accessor, "param"); param;
         param = VykColladaDom::FindChild(accessor, "param", param), ++params) {
        if (!vyk_collada_source_detail::TakesOneValue(param))
            return;
        const char* name = VykColladaDom::PeekAttribute(param, "name");
        if (name && *name)
            picked.push_back(params);
    }
    // Params all named, or none named, read every component, as do params the
    // stride cannot hold.
    if (picked.empty() || static_cast<int>(picked.size()) == params || params > stride)
        return;
    mPicked = std::move(picked);
    mStep = stride;
    stride = static_cast<int32_t>(mPicked.size());
}

int64_t VykColladaSource::GetValueCount() const
{
    if (count < 0 || stride <= 0)
        return 0;
    return int64_t{count} * stride;
}

bool VykColladaSource::TextCanHold(int64_t values) const
{
    return values <= 0 || (GetText() && values <= (static_cast<int64_t>(std::strlen(GetText())) + 1) / 2);
}

bool VykColladaSource::StartValues(VykColladaNumberList& list, int lastRow) const
{
    if (count < 0 || stride <= 0 || offset < 0 || !GetText())
        return false;
    // The last element is read up to its lastRow values, the array may end there.
    const int64_t step = GetStep();
    const int64_t needed = count == 0 ? 0 : int64_t{offset} + (count - 1) * step + lastRow;
    // Each value takes at least one character and one separator.
    const size_t length = std::strlen(GetText());
    if (needed > (static_cast<int64_t>(length) + 1) / 2)
        return false;
    list = VykColladaNumberList(GetText(), length);
    for (int32_t i = 0; i < offset; ++i) {
        double value = 0.0;
        if (!vyk_collada_source_detail::NextValue(list, value))
            return false;
    }
    return true;
}

bool VykColladaSource::ReadAll(std::vector<double>& values)
{
    values.clear();
    if (count < 0 || stride <= 0 || offset < 0)
        return false;
    const int64_t wanted = GetValueCount();
    if (wanted == 0)
        return true;
    if (!mPicked.empty())
        return ReadRows(stride, 0.0, values);
    VykColladaNumberList list(nullptr);
    if (!StartValues(list, stride))
        return false;
    values.resize(static_cast<size_t>(wanted));
    for (int64_t i = 0; i < wanted; ++i) {
        if (!vyk_collada_source_detail::NextValue(list, values[static_cast<size_t>(i)])) {
            values.resize(static_cast<size_t>(i));
            return false;
        }
    }
    mPosition = list.GetCursor();
    return true;
}

template <class Room>
bool VykColladaSource::ReadRowsWith(int width, double pad, Room room)
{
    if (count < 0 || stride <= 0 || offset < 0)
        return false;
    if (GetValueCount() == 0)
        return true;
    VykColladaNumberList list(nullptr);
    const int kept = stride < width ? stride : width;
    if (!StartValues(list, Column(kept - 1) + 1))
        return false;
    double* const rows = room(static_cast<size_t>(count) * static_cast<size_t>(width));
    // Components past the stride take pad; the values go straight to the others.
    for (int c = stride; c < width; ++c) {
        for (size_t i = 0; i < static_cast<size_t>(count); ++i)
            rows[i * static_cast<size_t>(width) + static_cast<size_t>(c)] = pad;
    }
    if (!ReadInto(list, width, rows))
        return false;
    mPosition = list.GetCursor();
    return true;
}

bool VykColladaSource::ReadRows(int width, double pad, std::vector<double>& rows)
{
    rows.clear();
    if (ReadRowsWith(width, pad, [&rows](size_t values) {
            rows.resize(values);
            return rows.data();
        }))
        return true;
    rows.clear();
    return false;
}

bool VykColladaSource::ReadRows(int width, double pad, VykColladaRows& rows)
{
    return ReadRowsWith(width, pad, [&rows](size_t values) { return rows.Room(values); });
}

bool VykColladaSource::ReadInto(VykColladaNumberList& values, int width, double* rows) const
{
    using vyk_collada_source_detail::NextValue;
    using vyk_collada_source_detail::ReadValues;
    // Read through a local copy, which the loops keep in registers; the
    // position is handed back only on success, which alone uses it.
    VykColladaNumberList list = values;
    if (stride == width && mPicked.empty()) {
        if (!ReadValues(list, rows, GetValueCount()))
            return false;
    } else {
        const int kept = stride < width ? stride : width;
        const int step = GetStep();
        for (int64_t i = 0; i < count; ++i, rows += width) {
            int next = 0;
            if (mPicked.empty()) {
                if (!ReadValues(list, rows, kept))
                    return false;
                next = kept;
            }
            for (int k = 0; k < kept && !mPicked.empty(); ++k) {
                double dropped = 0.0;
                for (; next < Column(k); ++next) {
                    if (!NextValue(list, dropped))
                        return false;
                }
                if (!NextValue(list, rows[k]))
                    return false;
                ++next;
            }
            // The values the last element does not use may lie past the array.
            for (int c = next; c < step && i + 1 < count; ++c) {
                double dropped = 0.0;
                if (!NextValue(list, dropped))
                    return false;
            }
        }
    }
    values = list;
    return true;
}

bool VykColladaSource::ReadNames(std::vector<VykString>& names)
{
    names.clear();
    if (count < 0 || stride <= 0 || offset < 0)
        return false;
    const int64_t wanted = GetValueCount();
    if (wanted == 0)
        return true;
    const int64_t step = GetStep();
    if (!TextCanHold(int64_t{count} * step + offset))
        return false;
    const char* p = GetText();
    if (!vyk_collada_source_detail::SkipWords(p, offset))
        return false;
    names.reserve(static_cast<size_t>(wanted));
    size_t picked = 0;
    for (int64_t i = 0; i < int64_t{count} * step; ++i) {
        VykString name;
        if (!VykColladaText::ParseToken(p, name, &p))
            return false;
        // Only the named params' words are kept when some are unnamed.
        const int column = static_cast<int>(i % step);
        if (!mPicked.empty() && mPicked[picked] != column)
            continue;
        names.push_back(name);
        if (!mPicked.empty())
            picked = (picked + 1) % mPicked.size();
    }
    mPosition = p;
    return true;
}
