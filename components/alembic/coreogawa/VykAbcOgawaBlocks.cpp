/*
 * Decodes the records in an archive's data blocks into time samplings, metadata texts, and object
 * and property headers. Each parser walks its block with a BlockCursor or, for metadata, looks
 * entries up in a table, and record parsing ends only when the bytes are used up exactly. The
 * indexed metadata has to be parsed and made into a table before any headers, which refer to it by
 * index; property headers also need the number of samplings.
 */
#include "components/alembic/coreogawa/VykAbcOgawaBlocks.h"

#include <cstring>
#include <type_traits>
#include <unordered_set>

namespace vyk_abc_ogawa_blocks_detail {

// Reads little-endian fields from a block, never past its end; once a read
// fails every later one fails too.
class BlockCursor
{
public:
    // The cursor and the views that Bytes gives out point into the caller's block, which must
    // outlive them.
    explicit BlockCursor(std::string_view block) : mBlock(block) {}

    bool AtEnd() const { return mPosition == mBlock.size(); }
    size_t Remaining() const { return mBlock.size() - mPosition; }

    bool Bytes(size_t size, std::string_view& out)
    {
        // Comparing with the bytes that remain, instead of adding size to the position, cannot
        // overflow however large a size the block states.
        if (size > Remaining())
            return false;
        out = mBlock.substr(mPosition, size);
        mPosition += size;
        return true;
    }
    // An unsigned field of width bytes (1, 2 or 4).
    bool Var(unsigned width, uint64_t& out)
    {
        uint8_t v8 = 0;
        uint16_t v16 = 0;
        uint32_t v32 = 0;
        bool ok = false;
        // Any width other than 1 or 2 is read as 4 bytes, so the caller must pass one of the
        // three. On failure out becomes 0.
        if (width == 1)
            ok = Value(v8), out = v8;
        else if (width == 2)
            ok = Value(v16), out = v16;
        else
            ok = Value(v32), out = v32;
        return ok;
    }
    template <typename T>
    bool Value(T& out)
    {
        std::string_view bytes;
        if (!Bytes(sizeof(T), bytes))
            return false;
        unsigned char raw[sizeof(T)];
        for (size_t i = 0; i < sizeof(T); ++i)
            raw[i] = static_cast<unsigned char>(bytes[i]);
        // Building the value from the last byte down makes the result independent of the host's
        // byte order: the bytes 34 12 give 0x1234.
        uint64_t value = 0;
        for (size_t i = sizeof(T); i-- > 0;)
            value = (value << 8) | raw[i];
        // A double needs its bits copied, because a cast would convert the integer's numeric value
        // instead.
        if constexpr (sizeof(T) == 8 && std::is_floating_point_v<T>) {
            std::memcpy(&out, &value, 8);
        } else {
            out = static_cast<T>(value);
        }
        return true;
    }

private:
    std::string_view mBlock;
    size_t mPosition = 0;
};

} // namespace vyk_abc_ogawa_blocks_detail

using vyk_abc_ogawa_blocks_detail::BlockCursor;

bool VykAbcOgawaParseTimeSamplings(std::string_view block, std::vector<VykAbcTimeSampling>& samplings,
                                   std::vector<uint32_t>& maxSamples)
{
    samplings.clear();
    maxSamples.clear();
    BlockCursor cursor(block);
    while (!cursor.AtEnd()) {
        uint32_t maxCount = 0;
        double timePerCycle = 0.0;
        uint32_t storedCount = 0;
        // The count is checked against the bytes left before the vector is sized, so a wrong count
        // cannot ask for a huge allocation. With 20 bytes left, at most 2 times are accepted.
        if (!cursor.Value(maxCount) || !cursor.Value(timePerCycle) || !cursor.Value(storedCount)
            || storedCount == 0 || storedCount > cursor.Remaining() / 8) {
            samplings.clear();
            maxSamples.clear();
            return false;
        }
        std::vector<double> times(storedCount);
        // These reads need no check, as the room for storedCount doubles was tested above.
        for (double& time : times)
            cursor.Value(time);
        VykAbcTimeSampling sampling;
        if (!VykAbcTimeSampling::Make(timePerCycle, std::move(times), sampling)) {
            samplings.clear();
            maxSamples.clear();
            return false;
        }
        samplings.push_back(std::move(sampling));
        maxSamples.push_back(maxCount);
    }
    return true;
}

bool VykAbcOgawaParseIndexedMetadata(std::string_view block, std::vector<std::string>& out)
{
    out.clear();
    if (block.size() > kVykAbcMaxIndexedMetadataBytes)
        return false;
    BlockCursor cursor(block);
    while (!cursor.AtEnd()) {
        uint8_t length = 0;
        std::string_view text;
        // 254 entries at most: indexes 1 to 254, 255 meaning inline.
        if (out.size() == kVykAbcInlineMetadata - 1 || !cursor.Value(length) || !cursor.Bytes(length, text)) {
            out.clear();
            return false;
        }
        // An empty text is kept as well, because the entries after it are numbered by position.
        out.emplace_back(text);
    }
    return true;
}

VykAbcOgawaMetadataTable::VykAbcOgawaMetadataTable(const std::vector<std::string>& texts)
{
    mEntries.reserve(texts.size());
    for (const std::string& text : texts)
        mEntries.push_back(VykAbcMetadata::Parse(text));
}

bool VykAbcOgawaMetadataTable::Get(uint8_t index, VykAbcMetadata& out) const
{
    // Emptied first, so that index 0 and an index past the table both leave out empty.
    out = VykAbcMetadata();
    if (index == 0)
        return true;
    if (index > mEntries.size())
        return false;
    out = mEntries[index - 1];
    return true;
}

// The view given out points into table, so it is good only while the table lives and stays
// unchanged.
bool VykAbcOgawaIndexedMetadataText(const std::vector<std::string>& table, uint8_t index, std::string_view& out)
{
    out = std::string_view();
    if (index == 0)
        return true;
    if (index > table.size())
        return false;
    out = table[index - 1];
    return true;
}

bool VykAbcOgawaParseObjectHeaders(std::string_view block, const VykAbcOgawaMetadataTable& indexedMetadata,
                                   const std::string& parentFullName, std::vector<VykAbcObjectHeader>& out)
{
    out.clear();
    constexpr size_t kHashBytes = 32;
    if (block.size() < kHashBytes)
        return false;
    // The hashes are cut off before parsing, so a block of exactly 32 bytes succeeds with no
    // children.
    BlockCursor cursor(block.substr(0, block.size() - kHashBytes));
    // Views are enough here, because the block they point into outlives the set.
    std::unordered_set<std::string_view> names;
    // The top object's name is dropped from the prefix to avoid a double slash: a child "a" of "/"
    // becomes "/a", and a child "b" of "/a" becomes "/a/b".
    const std::string prefix = parentFullName == "/" ? std::string() : parentFullName;
    while (!cursor.AtEnd()) {
        uint32_t nameSize = 0;
        std::string_view name;
        uint8_t index = 0;
        std::string_view metadata;
        VykAbcMetadata parsed;
        // The chain stops at the first failure, so each field is read only after the size before
        // it proved good. The insert comes last and fails for a name already seen.
        bool ok = cursor.Value(nameSize) && nameSize > 0 && cursor.Bytes(nameSize, name) && cursor.Value(index)
                  && name.find('/') == std::string_view::npos && names.insert(name).second;
        if (ok && index == kVykAbcInlineMetadata) {
            uint32_t inlineSize = 0;
            ok = cursor.Value(inlineSize) && cursor.Bytes(inlineSize, metadata);
            parsed = VykAbcMetadata::Parse(metadata);
        } else if (ok) {
            ok = indexedMetadata.Get(index, parsed);
        }
        if (!ok) {
            out.clear();
            return false;
        }
        VykAbcObjectHeader header;
        header.name.assign(name);
        header.fullName = prefix + "/" + header.name;
        header.metadata = std::move(parsed);
        out.push_back(std::move(header));
    }
    return true;
}

namespace vyk_abc_ogawa_blocks_detail {

// Fields of a property header's info word.
constexpr uint32_t kKindMask = 0x3;
constexpr uint32_t kHintShift = 2;
constexpr uint32_t kPodShift = 4;
constexpr uint32_t kHasSamplingBit = 0x100;
constexpr uint32_t kHasChangesBit = 0x200;
constexpr uint32_t kHomogeneousBit = 0x400;
constexpr uint32_t kConstantBit = 0x800;
constexpr uint32_t kExtentShift = 12;
constexpr uint32_t kMetadataShift = 20;

// Reads one header: the 32-bit info word, then the fields its flags call for, then the name and
// any inline metadata. For example, 0x203905 is a scalar (kind 1) with 2-byte fields (hint 1), POD
// code 0, extent 3, the constant flag, a stored sampling index and metadata index 2.
bool ParsePropertyHeader(BlockCursor& cursor, const VykAbcOgawaMetadataTable& indexedMetadata, size_t samplingCount,
                         VykAbcPropertyHeader& out)
{
    uint32_t info = 0;
    if (!cursor.Value(info))
        return false;
    // The hint sets the width of all later size and count fields: 0, 1 and 2 mean 1, 2 and 4
    // bytes.
    const uint32_t hint = (info >> kHintShift) & 0x3;
    if (hint == 3)
        return false;
    const unsigned width = 1u << hint;
    const uint32_t kind = info & kKindMask;
    // Kinds 2 and 3 both become arrays; the homogeneous flag is read separately below.
    out.type = kind == 0 ? VykAbcPropertyType::Compound
                         : (kind == 1 ? VykAbcPropertyType::Scalar : VykAbcPropertyType::Array);
    // A compound has none of these fields, so its name follows the info word directly.
    if (kind != 0) {
        const uint32_t pod = (info >> kPodShift) & 0xF;
        const uint32_t extent = (info >> kExtentShift) & 0xFF;
        if (pod >= kVykAbcPodCount || extent == 0)
            return false;
        out.dataType.pod = static_cast<VykAbcPod>(pod);
        out.dataType.extent = static_cast<uint8_t>(extent);
        out.homogeneous = (info & kHomogeneousBit) != 0;
        if (!cursor.Var(width, out.sampleCount))
            return false;
        // Stored change indexes win over the constant flag when both are set.
        if (info & kHasChangesBit) {
            if (!cursor.Var(width, out.firstChanged) || !cursor.Var(width, out.lastChanged))
                return false;
        } else if (info & kConstantBit) {
            out.firstChanged = 0;
            out.lastChanged = 0;
        } else {
            // With neither flag, every sample after the first counts as changed: 5 samples give 1
            // to 4, and no samples give 0 and 0. One sample gives 1 and 0, which is put right
            // below.
            out.firstChanged = out.sampleCount > 0 ? 1 : 0;
            out.lastChanged = out.sampleCount > 0 ? out.sampleCount - 1 : 0;
        }
        // A single sample is constant whatever the flags say.
        if (out.sampleCount == 1 && out.firstChanged == 1 && out.lastChanged == 0)
            out.firstChanged = 0;
        if (!out.HasValidChanges())
            return false;
        uint64_t sampling = 0;
        if ((info & kHasSamplingBit) && !cursor.Var(width, sampling))
            return false;
        // A header without a stored index uses sampling 0, so an archive with no samplings can
        // hold no scalar or array property.
        if (sampling >= samplingCount)
            return false;
        out.timeSamplingIndex = static_cast<uint32_t>(sampling);
    }
    uint64_t nameSize = 0;
    std::string_view name;
    if (!cursor.Var(width, nameSize) || nameSize == 0 || !cursor.Bytes(nameSize, name))
        return false;
    out.name.assign(name);
    const uint8_t index = static_cast<uint8_t>((info >> kMetadataShift) & 0xFF);
    if (index == kVykAbcInlineMetadata) {
        uint64_t size = 0;
        std::string_view metadata;
        if (!cursor.Var(width, size) || !cursor.Bytes(size, metadata))
            return false;
        out.metadata = VykAbcMetadata::Parse(metadata);
        return true;
    }
    return indexedMetadata.Get(index, out.metadata);
}

} // namespace vyk_abc_ogawa_blocks_detail

bool VykAbcOgawaParsePropertyHeaders(std::string_view block, const VykAbcOgawaMetadataTable& indexedMetadata,
                                     size_t samplingCount, std::vector<VykAbcPropertyHeader>& out)
{
    out.clear();
    BlockCursor cursor(block);
    // The set holds copies of the names, since each header is moved into out, which may reallocate
    // as it grows.
    std::unordered_set<std::string> names;
    while (!cursor.AtEnd()) {
        VykAbcPropertyHeader header;
        if (!vyk_abc_ogawa_blocks_detail::ParsePropertyHeader(cursor, indexedMetadata, samplingCount, header)
            || !names.insert(header.name).second) {
            out.clear();
            return false;
        }
        out.push_back(std::move(header));
    }
    return true;
}
