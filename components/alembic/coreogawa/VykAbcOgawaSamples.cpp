/*
 * Reads one stored sample of a scalar or array property into a VykAbcSample. Both readers first
 * run CheckIndex, which resets the output and sets its data type, then map the sample index to a
 * block position and check the block's size. ReadValues then splits the block into its key and its
 * numbers or strings. Whatever goes wrong passes through Fail, so a failed read leaves a cleared
 * sample and not a partly filled one.
 */
#include "components/alembic/coreogawa/VykAbcOgawaSamples.h"

#include "components/alembic/ogawa/VykOgawaArchive.h"
#include "vyksdk/foundation/VykStatus.h"

#include <bit>
#include <string>

// Numbers and dimensions are copied from the file straight into memory without swapping bytes, so
// a big-endian build would read wrong values.
static_assert(std::endian::native == std::endian::little, "samples are read in their stored byte order");

namespace vyk_abc_ogawa_samples_detail {

constexpr uint64_t kKeyBytes = 16;

bool Fail(VykStatus* status, int code, const char* message, const VykAbcPropertyHeader& header, VykAbcSample& out)
{
    // Clearing here covers failures that come after the key, values or dimensions have already
    // been filled in.
    out.Clear();
    if (status)
        status->SetCodeMessage(code, "%s (property \"%s\")", message, header.name.c_str());
    return false;
}

// Splits text stored as terminated strings; false when the bytes do not end
// with a terminator.
bool SplitStrings(const std::string& bytes, std::vector<std::string>& out)
{
    out.clear();
    if (bytes.empty())
        return true;
    // With a terminator at the very end, the find below succeeds for every start inside the text,
    // so end is never npos.
    if (bytes.back() != '\0')
        return false;
    size_t start = 0;
    // Each terminator closes one string, so empty strings count: the bytes "a", 0, 0 give "a" and
    // an empty string.
    while (start < bytes.size()) {
        const size_t end = bytes.find('\0', start);
        out.emplace_back(bytes, start, end - start);
        start = end + 1;
    }
    return true;
}

bool SplitWideStrings(const std::string& bytes, std::vector<std::u32string>& out)
{
    out.clear();
    if (bytes.size() % 4 != 0)
        return false;
    std::u32string current;
    // Starts true so that an empty block is accepted as holding no strings. Afterwards it tells
    // whether the last unit read was a terminator.
    bool terminated = true;
    for (size_t i = 0; i < bytes.size(); i += 4) {
        char32_t unit = 0;
        // Each unit is four bytes, lowest first: 41 00 00 00 becomes 0x41.
        for (int b = 3; b >= 0; --b)
            unit = (unit << 8) | static_cast<unsigned char>(bytes[i + b]);
        terminated = unit == 0;
        if (terminated) {
            out.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it is cleared before the next
            // string is collected.
            current.clear();
        } else {
            current.push_back(unit);
        }
    }
    return terminated;
}

// Reads a keyed block: the key, then the values into out's numeric storage
// or text lists; textCount receives the number of strings for text PODs.
bool ReadValues(const VykOgawaData& data, VykAbcSample& out, uint64_t& textCount)
{
    if (!data.Read(0, out.key, kKeyBytes))
        return false;
    out.hasKey = true;
    // Cannot wrap below zero, because the read of the key has just succeeded; both callers also
    // turn away blocks of 1 to 15 bytes.
    const uint64_t bytes = data.Size() - kKeyBytes;
    if (!VykAbcPodIsText(out.dataType.pod)) {
        // Storage is counted in 8-byte units, rounded up: 12 bytes of values need (12 + 7) / 8 = 2
        // units. Only the real byte count is read.
        out.storage.resize(static_cast<size_t>((bytes + 7) / 8));
        return data.Read(kKeyBytes, out.storage.data(), bytes);
    }
    std::string text(static_cast<size_t>(bytes), '\0');
    if (!data.Read(kKeyBytes, text.data(), bytes))
        return false;
    const bool ok = out.dataType.pod == VykAbcPod::String ? SplitStrings(text, out.strings)
                                                          : SplitWideStrings(text, out.wideStrings);
    textCount = out.dataType.pod == VykAbcPod::String ? out.strings.size() : out.wideStrings.size();
    return ok;
}

bool CheckIndex(const VykAbcPropertyHeader& header, uint64_t index, VykAbcSample& out, VykStatus* status)
{
    out.Clear();
    if (status)
        status->Clear();
    if (index >= header.sampleCount)
        return Fail(status, VykStatus::IndexOutOfRange, "No such sample", header, out);
    // Must be set before ReadValues, which looks at the output's type to choose between numbers
    // and text.
    out.dataType = header.dataType;
    return true;
}

} // namespace vyk_abc_ogawa_samples_detail

bool VykAbcOgawaHasStoredSamples(const VykOgawaGroup& property, const VykAbcPropertyHeader& header)
{
    const uint64_t stored = header.StoredCount();
    const uint64_t perSample = header.IsArray() ? 2 : 1;
    // Dividing the child count avoids overflow in stored * perSample. An array property with 5
    // children has room for 5 / 2 = 2 samples, so 3 stored samples fail.
    if (stored > property.ChildCount() / perSample)
        return false;
    for (uint64_t i = 0; i < stored * perSample; ++i)
        if (!property.IsChildData(static_cast<size_t>(i)))
            return false;
    return true;
}

bool VykAbcOgawaReadScalarSample(const VykOgawaArchive& archive, const VykOgawaGroup& property,
                                 const VykAbcPropertyHeader& header, uint64_t index, VykAbcSample& out,
                                 VykStatus* status)
{
    using namespace vyk_abc_ogawa_samples_detail;
    if (!CheckIndex(header, index, out, status))
        return false;
    // Blocks are found by stored position, which the header derives from the sample index, so the
    // position needs its own check against the group.
    const uint64_t position = header.StoredPosition(index);
    VykOgawaData data;
    if (position >= property.ChildCount() || !archive.OpenData(property, static_cast<size_t>(position), data, status))
        return Fail(status, VykStatus::InvalidFile, "A scalar sample is missing", header, out);
    const uint64_t extent = header.dataType.extent;
    if (data.Size() < kKeyBytes)
        return Fail(status, VykStatus::InvalidFile, "A scalar sample is too short", header, out);
    const uint64_t valueBytes = data.Size() - kKeyBytes;
    // Three 4-byte floats need exactly 12 bytes after the key, a block of 28. Text has no fixed
    // size, so its strings are counted after they are split.
    if (!VykAbcPodIsText(header.dataType.pod) && valueBytes != extent * VykAbcPodSize(header.dataType.pod))
        return Fail(status, VykStatus::InvalidFile, "A scalar sample has the wrong size", header, out);
    uint64_t textCount = 0;
    if (!ReadValues(data, out, textCount))
        return Fail(status, VykStatus::InvalidFile, "Cannot read a scalar sample", header, out);
    if (VykAbcPodIsText(header.dataType.pod) && textCount != extent)
        return Fail(status, VykStatus::InvalidFile, "A text sample holds the wrong number of strings", header, out);
    // The whole extent forms one element: a scalar of three floats still has an element count of
    // 1.
    out.elementCount = 1;
    return true;
}

bool VykAbcOgawaReadArraySample(const VykOgawaArchive& archive, const VykOgawaGroup& property,
                                const VykAbcPropertyHeader& header, uint64_t index, VykAbcSample& out,
                                VykStatus* status)
{
    using namespace vyk_abc_ogawa_samples_detail;
    if (!CheckIndex(header, index, out, status))
        return false;
    const uint64_t position = header.StoredPosition(index);
    VykOgawaData data;
    VykOgawaData dimensions;
    // Values and dimensions alternate, so stored position 3 uses children 6 and 7. Halving the
    // child count also rules out a last block without its partner.
    if (position >= property.ChildCount() / 2
        || !archive.OpenData(property, static_cast<size_t>(2 * position), data, status)
        || !archive.OpenData(property, static_cast<size_t>(2 * position + 1), dimensions, status))
        return Fail(status, VykStatus::InvalidFile, "An array sample is missing", header, out);
    // An empty block is allowed and stands for zero elements; it has no key, so ReadValues is
    // skipped for it below.
    if (data.Size() > 0 && data.Size() < kKeyBytes)
        return Fail(status, VykStatus::InvalidFile, "An array sample is too short", header, out);
    if (dimensions.Size() % 8 != 0)
        return Fail(status, VykStatus::InvalidFile, "An array sample's dimensions are damaged", header, out);
    out.dimensions.resize(static_cast<size_t>(dimensions.Size() / 8));
    if (!dimensions.ReadAll(out.dimensions.data()))
        return Fail(status, VykStatus::InvalidFile, "Cannot read an array sample's dimensions", header, out);
    // Without stored dimensions there is nothing to compare, and the element count comes from the
    // data alone.
    bool counted = !out.dimensions.empty();
    uint64_t count = counted ? 1 : 0;
    for (uint64_t extent : out.dimensions) {
        // Tested before multiplying, since a wrapped product could match the data by accident. A
        // zero extent is kept out of the division and makes the count zero.
        if (extent != 0 && count > UINT64_MAX / extent)
            return Fail(status, VykStatus::InvalidFile, "An array sample's dimensions overflow", header, out);
        count *= extent;
    }

    const uint64_t extent = header.dataType.extent;
    const uint64_t elementBytes = extent * VykAbcPodSize(header.dataType.pod);
    uint64_t textCount = 0;
    if (data.Size() > 0 && !ReadValues(data, out, textCount))
        return Fail(status, VykStatus::InvalidFile, "Cannot read an array sample", header, out);
    const uint64_t valueBytes = data.Size() > 0 ? data.Size() - kKeyBytes : 0;
    uint64_t derived = 0;
    if (VykAbcPodIsText(header.dataType.pod)) {
        if (textCount % extent != 0)
            return Fail(status, VykStatus::InvalidFile, "An array sample holds a partial text element", header, out);
        derived = textCount / extent;
    } else {
        // With elements of three 4-byte floats, 36 value bytes give 3 elements, while 40 bytes
        // leave a remainder and fail.
        if (valueBytes % elementBytes != 0)
            return Fail(status, VykStatus::InvalidFile, "An array sample holds a partial element", header, out);
        derived = valueBytes / elementBytes;
    }
    // Dimensions 2 and 3 require exactly 6 elements in the data.
    if (counted && count != derived)
        return Fail(status, VykStatus::InvalidFile, "An array sample's dimensions disagree with its data", header,
                    out);
    out.elementCount = derived;
    // Callers always get dimensions on success: without stored ones, the sample is a flat list of
    // the derived length.
    if (!counted)
        out.dimensions.assign(1, derived);
    return true;
}
