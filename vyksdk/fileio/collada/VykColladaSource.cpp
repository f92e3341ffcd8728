/*
 * Reads the text of a COLLADA source's array as a flat list of numbers, as fixed-width rows or as
 * names. The constructor chooses the array and takes count, stride and offset from the document;
 * the read methods check these, skip offset values and then parse count * stride values. As the
 * figures come from the file, they are compared with the text's length before a vector is sized
 * from them. A read that gets at least one value and succeeds leaves mPosition just past the last
 * one; other outcomes do not change it.
 */
#include "vyksdk/fileio/collada/VykColladaSource.h"

#include "vyksdk/fileio/collada/VykColladaText.h"

#include <cmath>
#include <cstring>

namespace vyk_collada_source_detail {

// Skips count numbers (or words); false when the text ends first.
bool SkipValues(const char*& p, int64_t count, bool words)
{
    for (int64_t i = 0; i < count; ++i) {
        if (words) {
            VykString word;
            if (!VykColladaText::ParseToken(p, word, &p))
                return false;
        } else {
            double value = 0.0;
            // A failed parse that leaves an infinity still counts as a value. Resetting value each
            // round keeps an earlier infinity from passing for a new one.
            if (!VykColladaText::ParseNextListDouble(p, value) && !std::isinf(value))
                return false;
        }
    }
    return true;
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
    // The accessor's figures take precedence; the array's own count serves only when there is no
    // technique_common.
    if (technique) {
        xmlNodePtr accessor = VykColladaDom::FindChild(technique, "accessor");
        VykColladaText::ParseInt(VykColladaDom::PeekAttribute(accessor, "count"), count);
        VykColladaText::ParseInt(VykColladaDom::PeekAttribute(accessor, "stride"), stride);
        VykColladaText::ParseInt(VykColladaDom::PeekAttribute(accessor, "offset"), offset);
    } else if (array) {
        VykColladaText::ParseInt(VykColladaDom::PeekAttribute(array, "count"), count);
    }
    if (array)
        SetElement(array);
}

int64_t VykColladaSource::GetValueCount() const
{
    if (count < 0 || stride <= 0)
        return 0;
    // Widened before multiplying: 100000 rows of 100000 make 10000000000, too large for 32 bits.
    return int64_t{count} * stride;
}

bool VykColladaSource::TextCanHold(int64_t values) const
{
    if (values <= 0)
        return true;
    const char* text = GetText();
    if (!text)
        return false;
    // Allows one character per value and one separator between values: "1 2 3" has 5 characters,
    // so at most (5 + 1) / 2 = 3 values. This is only an upper bound; parsing can still run out of
    // text.
    return values <= (static_cast<int64_t>(std::strlen(text)) + 1) / 2;
}

const char* VykColladaSource::ValuesStart() const
{
    // The skipped offset values need room in the text too, so they are part of the bound.
    if (count < 0 || stride <= 0 || offset < 0 || !TextCanHold(GetValueCount() + offset))
        return nullptr;
    const char* p = GetText();
    return vyk_collada_source_detail::SkipValues(p, offset, false) ? p : nullptr;
}

bool VykColladaSource::ReadAll(std::vector<double>& values)
{
    values.clear();
    if (count < 0 || stride <= 0 || offset < 0)
        return false;
    const int64_t wanted = GetValueCount();
    if (wanted == 0)
        return true;
    const char* p = ValuesStart();
    if (!p)
        return false;
    values.resize(static_cast<size_t>(wanted));
    for (int64_t i = 0; i < wanted; ++i) {
        double value = 0.0;
        if (!VykColladaText::ParseNextListDouble(p, value) && !std::isinf(value)) {
            // The values read before the failure stay in the vector, whereas ReadRows clears its
            // rows.
            values.resize(static_cast<size_t>(i));
            return false;
        }
        values[static_cast<size_t>(i)] = value;
    }
    mPosition = p;
    return true;
}

// Makes count rows of width numbers whatever the stride. With stride 2, width 3 and pad 0, "1 2 3
// 4" becomes 1 2 0 and 3 4 0; with stride 4 and width 3, each fourth value is dropped.
bool VykColladaSource::ReadRows(int width, double pad, std::vector<double>& rows)
{
    rows.clear();
    if (count < 0 || stride <= 0 || offset < 0)
        return false;
    if (GetValueCount() == 0)
        return true;
    const char* p = ValuesStart();
    if (!p)
        return false;
    // The values go straight to their rows; components past width are read and dropped.
    rows.assign(static_cast<size_t>(count) * static_cast<size_t>(width), pad);
    double* row = rows.data();
    for (int64_t i = 0; i < count; ++i, row += width) {
        for (int c = 0; c < stride; ++c) {
            double value = 0.0;
            if (!VykColladaText::ParseNextListDouble(p, value) && !std::isinf(value)) {
                rows.clear();
                return false;
            }
            if (c < width)
                row[c] = value;
        }
    }
    mPosition = p;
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
    if (!TextCanHold(wanted + offset))
        return false;
    const char* p = GetText();
    if (!vyk_collada_source_detail::SkipValues(p, offset, true))
        return false;
    names.reserve(static_cast<size_t>(wanted));
    for (int64_t i = 0; i < wanted; ++i) {
        VykString name;
        // As in ReadAll, names read before the text ran out remain in the list.
        if (!VykColladaText::ParseToken(p, name, &p))
            return false;
        names.push_back(name);
    }
    mPosition = p;
    return true;
}
