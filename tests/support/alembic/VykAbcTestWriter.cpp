/*
 * Turns a tree of objects and properties into the bytes of one archive, working from the leaves
 * up, because a group can be written only once the references of its children are known. Write
 * starts the walk: WriteObject recurses over objects, WriteCompound over properties, and
 * WriteSampled stores the values, with Data and Group passing everything to mOgawa and noting
 * damageable fields. The walk also fills the metadata table and the list of stored samples, which
 * are shared by the whole archive. Samplings must be added before Write, and since this state is
 * not reset, use one writer per archive.
 */
#include "tests/support/alembic/VykAbcTestWriter.h"

#include "tests/support/alembic/VykMurmurHash3.h"

#include <algorithm>

namespace vyk_abc_test_writer_detail {

// Appends the low width bytes of the value, lowest first: 300 with width 2 gives 0x2C 0x01.
// Copying the bits keeps doubles exact, but relies on a little-endian host and on T having at most
// 8 bytes. Higher bytes are dropped silently, so the caller must pick a sufficient width.
template <typename T>
void Put(std::string& out, T value, size_t width = sizeof(T))
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(T));
    for (size_t i = 0; i < width; ++i)
        out += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

} // namespace vyk_abc_test_writer_detail

using vyk_abc_test_writer_detail::Put;

// Searches direct children only and returns the first match, or null. The pointer lasts until
// children grows, as a later Add may move the elements.
VykAbcTestWriter::Property* VykAbcTestWriter::Property::Find(const std::string& childName)
{
    for (Property& child : children)
        if (child.name == childName)
            return &child;
    return nullptr;
}

// Each value ends with a zero byte, even an empty one. A zero inside a value would make
// WriteSampled count one string more.
std::string VykAbcTestWriter::Strings(const std::vector<std::string>& values)
{
    std::string out;
    for (const std::string& value : values)
        out.append(value).push_back('\0');
    return out;
}

std::string VykAbcTestWriter::WideStrings(const std::vector<std::u32string>& values)
{
    std::string out;
    for (const std::u32string& value : values) {
        for (char32_t unit : value)
            Put(out, static_cast<uint32_t>(unit));
        Put(out, uint32_t(0));
    }
    return out;
}

VykAbcTestWriter::Property VykAbcTestWriter::Scalar(const std::string& name, VykAbcPod pod, uint8_t extent,
                                                    std::vector<std::string> samples, const std::string& metadata,
                                                    uint32_t sampling)
{
    Property property;
    property.name = name;
    property.type = VykAbcPropertyType::Scalar;
    property.dataType = {pod, extent};
    property.samples = std::move(samples);
    property.metadata = metadata;
    property.sampling = sampling;
    return property;
}

// Differs from a scalar only in type; dimensions stay empty for the caller to fill.
VykAbcTestWriter::Property VykAbcTestWriter::Array(const std::string& name, VykAbcPod pod, uint8_t extent,
                                                   std::vector<std::string> samples, const std::string& metadata,
                                                   uint32_t sampling)
{
    Property property = Scalar(name, pod, extent, std::move(samples), metadata, sampling);
    property.type = VykAbcPropertyType::Array;
    return property;
}

// Relies on Compound being the default type of a Property.
VykAbcTestWriter::Property VykAbcTestWriter::Compound(const std::string& name, const std::string& metadata)
{
    Property property;
    property.name = name;
    property.metadata = metadata;
    return property;
}

// Returns the index to give a property as its sampling. Entry 0 is there from the start, so the
// first call returns 1.
uint32_t VykAbcTestWriter::AddSampling(double timePerCycle, std::vector<double> times)
{
    mSamplings.emplace_back(timePerCycle, std::move(times));
    return static_cast<uint32_t>(mSamplings.size() - 1);
}

// Empty bytes write no block and list no field; the bare data bit stands for them.
uint64_t VykAbcTestWriter::Data(const std::string& bytes)
{
    if (bytes.empty())
        return VykOgawaTestWriter::kDataBit;
    const uint64_t reference = mOgawa.AddData(bytes);
    mFields.push_back({Field::DataLength, mOgawa.Offset(reference)});
    return reference;
}

// A group is its child count followed by the references, 8 bytes each: at position 100 with two
// children, the count is at 100 and the references at 108 and 116. An empty group is written as
// reference 0.
uint64_t VykAbcTestWriter::Group(const std::vector<uint64_t>& children)
{
    if (children.empty())
        return 0;
    const uint64_t reference = mOgawa.AddGroup(children);
    mFields.push_back({Field::GroupCount, reference});
    for (size_t i = 0; i < children.size(); ++i)
        mFields.push_back({Field::Reference, reference + 8 + 8 * i});
    return reference;
}

// Returns 0 for empty text, the 1-based table position for listed text, and 255 when the caller
// must write the text inline in its header.
uint8_t VykAbcTestWriter::MetadataIndex(const std::string& text)
{
    if (text.empty())
        return 0;
    auto found = std::find(mTable.begin(), mTable.end(), text);
    if (found != mTable.end())
        return static_cast<uint8_t>(found - mTable.begin() + 1);
    // The table stores each length in one byte, hence the limit of 255 characters. Stopping at 254
    // entries keeps index 255 free for its inline meaning.
    if (text.size() >= 256 || mTable.size() >= 254)
        return 255;
    mTable.push_back(text);
    return static_cast<uint8_t>(mTable.size());
}

uint64_t VykAbcTestWriter::SampleBlock(const Property& property, const std::string& value)
{
    // Wide text passes its count of 4-byte units as the hash length, so 16 bytes of it hash only
    // the first 4.
    const size_t hashed = property.dataType.pod == VykAbcPod::WString ? value.size() / 4 : value.size();
    const std::array<unsigned char, 16> digest = VykMurmurHash3x64(value.data(), hashed);
    // Repeats are found by key and length, as writers find them.
    const std::string key = std::string(digest.begin(), digest.end()) + std::to_string(value.size());
    // The list spans the whole archive, so different properties can share a block.
    for (const auto& block : mSampleBlocks)
        if (block.first == key)
            return block.second;
    const uint64_t reference = Data(std::string(digest.begin(), digest.end()) + value);
    mSampleBlocks.emplace_back(key, reference);
    return reference;
}

// Stores sample 0 and the run from the first sample that differs from it to the last that differs
// from its predecessor. For A A B B C C, first is 2 and last is 4, so samples 0, 2, 3 and 4 are
// stored; 1 repeats 0 and 5 repeats 4. Both stay 0 when nothing changes or there are no samples.
uint64_t VykAbcTestWriter::WriteSampled(const Property& property, uint64_t& first, uint64_t& last)
{
    const std::vector<std::string>& samples = property.samples;
    const auto same = [&](size_t a, size_t b) {
        const auto dims = [&](size_t i) {
            return i < property.dimensions.size() ? property.dimensions[i] : std::vector<uint64_t>();
        };
        // Equal bytes with different dimensions still count as a change.
        return samples[a] == samples[b] && dims(a) == dims(b);
    };
    first = 0;
    last = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        if (first == 0 && !same(i, 0))
            first = i;
        if (!same(i, i - 1))
            last = i;
    }
    if (samples.empty())
        return 0;
    std::vector<size_t> stored{0};
    if (first != 0)
        for (size_t i = first; i <= last; ++i)
            stored.push_back(i);
    std::vector<uint64_t> children;
    for (size_t i : stored) {
        const bool array = property.type == VykAbcPropertyType::Array;
        // An array sample without bytes gets no key block. Arrays add two children per stored
        // sample, values then dimensions; scalars add one.
        children.push_back(array && samples[i].empty() ? VykOgawaTestWriter::kDataBit
                                                       : SampleBlock(property, samples[i]));
        if (!array)
            continue;
        std::vector<uint64_t> dims = i < property.dimensions.size() ? property.dimensions[i] : std::vector<uint64_t>();
        // Text given no dimensions gets its string count by counting terminators in whole units,
        // so a zero byte within a wide character doesn't count. Two strings with extent 1 give 2;
        // the extent must not be 0.
        if (dims.empty() && VykAbcPodIsText(property.dataType.pod)) {
            const size_t unit = property.dataType.pod == VykAbcPod::String ? 1 : 4;
            size_t strings = 0;
            for (size_t b = 0; b + unit <= samples[i].size(); b += unit)
                strings += samples[i].compare(b, unit, std::string(unit, '\0')) == 0;
            dims.push_back(strings / property.dataType.extent);
        }
        std::string bytes;
        for (uint64_t d : dims)
            Put(bytes, d);
        children.push_back(Data(bytes));
    }
    return Group(children);
}

std::string VykAbcTestWriter::PropertyHeader(const Property& property, uint64_t first, uint64_t last)
{
    const uint8_t index = MetadataIndex(property.metadata);
    const uint64_t n = property.samples.size();
    // One width serves all the header's numbers, so the largest decides: 300 samples need hint 1,
    // 2 bytes each. first and last are below n and fit as well.
    uint64_t largest = std::max<uint64_t>({property.name.size(), n, property.sampling});
    if (index == 255)
        largest = std::max<uint64_t>(largest, property.metadata.size());
    const uint32_t hint = largest < 256 ? 0 : (largest < 65536 ? 1 : 2);
    const size_t width = size_t(1) << hint;
    uint32_t info = hint << 2;
    const bool sampled = property.type != VykAbcPropertyType::Compound;
    const bool constant = first == 0 && last == 0;
    // A run covering everything after sample 0 is the default and is not written: A B C has first
    // 1 and last 2, so neither this flag nor the constant flag is set.
    const bool changes = !constant && (first != 1 || last != n - 1);
    if (sampled) {
        info |= property.type == VykAbcPropertyType::Scalar ? 1 : 2;
        // The pod has bits 4 to 7 and the extent bits 12 to 19; a pod value above 15 would spill
        // into the sampling flag.
        info |= static_cast<uint32_t>(property.dataType.pod) << 4;
        info |= property.sampling != 0 ? 0x100 : 0;
        info |= changes ? 0x200 : 0;
        info |= constant ? 0x800 : 0;
        info |= static_cast<uint32_t>(property.dataType.extent) << 12;
    }
    info |= static_cast<uint32_t>(index) << 20;
    std::string out;
    Put(out, info);
    if (sampled) {
        Put(out, n, width);
        if (changes) {
            Put(out, first, width);
            Put(out, last, width);
        }
        if (property.sampling != 0)
            Put(out, uint64_t(property.sampling), width);
    }
    Put(out, uint64_t(property.name.size()), width);
    out += property.name;
    if (index == 255) {
        Put(out, uint64_t(property.metadata.size()), width);
        out += property.metadata;
    }
    return out;
}

uint64_t VykAbcTestWriter::WriteCompound(const Property& compound)
{
    if (compound.children.empty())
        return 0;
    std::vector<uint64_t> children;
    std::string headers;
    for (const Property& child : compound.children) {
        uint64_t first = 0;
        uint64_t last = 0;
        // WriteSampled has to run before PropertyHeader, which needs the first and last it sets.
        children.push_back(child.type == VykAbcPropertyType::Compound ? WriteCompound(child)
                                                                        : WriteSampled(child, first, last));
        headers += PropertyHeader(child, first, last);
    }
    children.push_back(Data(headers));
    return Group(children);
}

// The group holds the object's own properties, then its child objects, then the block of child
// headers. An object's name and metadata are written by its parent, so those of the top object are
// not used.
uint64_t VykAbcTestWriter::WriteObject(const Object& object)
{
    std::vector<uint64_t> children{WriteCompound(object.properties)};
    std::string headers;
    for (const Object& child : object.children) {
        children.push_back(WriteObject(child));
        Put(headers, static_cast<uint32_t>(child.name.size()));
        headers += child.name;
        const uint8_t index = MetadataIndex(child.metadata);
        Put(headers, index);
        if (index == 255) {
            Put(headers, static_cast<uint32_t>(child.metadata.size()));
            headers += child.metadata;
        }
    }
    // This fixed tail keeps the header block non-empty even for an object without children.
    headers.append(32, '\x11');
    children.push_back(Data(headers));
    return Group(children);
}

std::string VykAbcTestWriter::Write(const Object& top, const std::string& archiveMetadata)
{
    // Runs before the table is serialized below, because the walk is what fills mTable.
    const uint64_t topGroup = WriteObject(top);
    std::string layout;
    Put(layout, int32_t(0));
    std::string version;
    Put(version, libraryVersion);
    std::string samplings;
    for (const auto& sampling : mSamplings) {
        Put(samplings, uint32_t(1));
        Put(samplings, sampling.first);
        Put(samplings, static_cast<uint32_t>(sampling.second.size()));
        for (double time : sampling.second)
            Put(samplings, time);
    }
    std::string table;
    for (const std::string& text : mTable) {
        Put(table, static_cast<uint8_t>(text.size()));
        table += text;
    }
    // The braces evaluate left to right, so the blocks are laid out in this order, after the whole
    // object tree. Empty archive metadata or an empty table adds only a bare data reference.
    const std::vector<uint64_t> root = {Data(layout),     Data(version),  topGroup, Data(archiveMetadata),
                                        Data(samplings), Data(table)};
    mOgawa.SetRoot(Group(root));
    return mOgawa.Bytes();
}
