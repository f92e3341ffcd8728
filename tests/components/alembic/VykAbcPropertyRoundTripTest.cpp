/*
 * Writes archives in memory with the test writer, opens them through the vykabc factory and
 * compares what the property classes return with what was written. ObjectWith hangs a test's
 * properties under one object named "holder", and Top opens the bytes and returns the root from
 * which the test reaches that holder again. The tests cover values and keys of the PODs, stored
 * dimensions, the mapping of sample indexes onto stored samples, and selection by time. In each
 * test the byte string is declared before the archive, so it is destroyed after it.
 */
#include "tests/support/alembic/VykAbcTestWriter.h"
#include "tests/support/alembic/VykMurmurHash3.h"

#include "tests/support/VykAbcReadEverything.h"

#include <gtest/gtest.h>

#include <Imath/half.h>

namespace vyk_abc_property_round_trip_test {

using namespace vykabc;
using Writer = VykAbcTestWriter;

// Opens bytes (which must outlive the archive) and returns its top object.
IObject Top(const std::string& bytes, IArchive& archive)
{
    // The factory ends with this call while the caller goes on using the archive and its objects,
    // so neither may depend on it.
    IFactory factory;
    IFactory::CoreType coreType;
    archive = factory.getArchive(bytes.data(), bytes.size(), coreType);
    return archive.getTop();
}

// Takes the list by value so that its properties can be moved into the child; a caller passing a
// named vector keeps its own copy. The child is a reference into top and is filled before top is
// returned.
Writer::Object ObjectWith(std::vector<Writer::Property> properties)
{
    Writer::Object top;
    Writer::Object& child = top.Add({"holder", "k=v", {}, {}});
    for (Writer::Property& property : properties)
        child.properties.Add(std::move(property));
    return top;
}

// The caller names T because it fixes the stored width: Bytes<int32_t>({1}) packs a 4-byte value,
// and Bytes<uint8_t>({1}) a single byte.
template <typename T>
std::string Bytes(std::initializer_list<T> values)
{
    return Writer::Pack(std::vector<T>(values));
}

TEST(VykAbcPropertyRoundTrip, ReadsEveryPodAsScalarAndArrayWithItsKey)
{
    struct Case {
        VykAbcPod pod;
        uint8_t extent;
        std::string value;   // two elements' worth for arrays
        // Size of one element, extent times value size: three int32 values make 12. The two text
        // PODs report 32 whatever the length of their texts.
        size_t numBytes;
    };
    // Each value holds two elements, so its number of PODs is twice the extent: extent 3 comes
    // with six integers. Halves are passed as their 16-bit patterns.
    const Case cases[] = {
        {VykAbcPod::Boolean, 1, Bytes<uint8_t>({1, 0}), 1},
        {VykAbcPod::Uint8, 2, Bytes<uint8_t>({1, 255, 7, 8}), 2},
        {VykAbcPod::Int8, 1, Bytes<int8_t>({-5, 5}), 1},
        {VykAbcPod::Uint16, 1, Bytes<uint16_t>({65535, 1}), 2},
        {VykAbcPod::Int16, 1, Bytes<int16_t>({-300, 300}), 2},
        {VykAbcPod::Uint32, 1, Bytes<uint32_t>({4000000000u, 3}), 4},
        {VykAbcPod::Int32, 3, Bytes<int32_t>({-1, 2, -3, 4, -5, 6}), 12},
        {VykAbcPod::Uint64, 1, Bytes<uint64_t>({UINT64_MAX, 9}), 8},
        {VykAbcPod::Int64, 1, Bytes<int64_t>({INT64_MIN, 9}), 8},
        {VykAbcPod::Float16, 1, Bytes<uint16_t>({Imath::half(1.5f).bits(), Imath::half(-2.0f).bits()}), 2},
        {VykAbcPod::Float32, 2, Bytes<float>({0.25f, -1.0f, 3.5f, 8.0f}), 8},
        {VykAbcPod::Float64, 1, Bytes<double>({1e300, -0.5}), 8},
        {VykAbcPod::String, 1, Writer::Strings({"first", ""}), 32},
        {VykAbcPod::WString, 1, Writer::WideStrings({U"\u00e9t\u00e9", U"\U0001F600"}), 32},
    };
    std::vector<Writer::Property> properties;
    for (const Case& c : cases) {
        const std::string name = VykAbcPodName(c.pod);
        // A scalar holds one element: the first half of the array's value.
        std::string scalar = c.value.substr(0, c.value.size() / 2);
        // Texts vary in length, so half of the bytes would cut through "first" instead of ending
        // after it. The scalar's text is therefore packed anew.
        if (c.pod == VykAbcPod::String)
            scalar = Writer::Strings({"first"});
        if (c.pod == VykAbcPod::WString)
            scalar = Writer::WideStrings({U"\u00e9t\u00e9"});
        properties.push_back(Writer::Scalar("s_" + name, c.pod, c.extent, {scalar}));
        properties.push_back(Writer::Array("a_" + name, c.pod, c.extent, {c.value}));
    }
    const std::string bytes = Writer().Write(ObjectWith(properties));
    IArchive archive;
    ICompoundProperty holder = Top(bytes, archive).getChild("holder").getProperties();
    // 14 PODs, each written once as a scalar and once as an array.
    ASSERT_EQ(holder.getNumProperties(), 28u);
    for (const Case& c : cases) {
        const std::string name = VykAbcPodName(c.pod);
        SCOPED_TRACE(name);
        IScalarProperty scalar(holder, "s_" + name);
        IArrayProperty array(holder, "a_" + name);
        ASSERT_TRUE(scalar.valid());
        ASSERT_TRUE(array.valid());
        EXPECT_EQ(scalar.getDataType(), DataType(c.pod, c.extent));
        EXPECT_EQ(array.getDataType().getNumBytes(), c.numBytes);
        VykAbcSample sample;
        ASSERT_TRUE(array.get(sample));
        EXPECT_EQ(sample.elementCount, 2u);
        // No dimensions were set on the written property, so the reader has to derive the single
        // dimension from the data: 6 integers at extent 3 give 2.
        EXPECT_EQ(sample.dimensions, std::vector<uint64_t>{2});
        // The key is a hash of the sample's bytes. For wide strings the length handed to the hash
        // is the byte size divided by 4, the number of 4-byte characters; the byte size would give
        // a different key.
        const auto key = VykMurmurHash3x64(c.value.data(),
                                           c.pod == VykAbcPod::WString ? c.value.size() / 4 : c.value.size());
        EXPECT_TRUE(std::equal(key.begin(), key.end(), sample.key));
        // Text samples are delivered in strings and wideStrings, so they are compared separately
        // after the loop.
        if (!VykAbcPodIsText(c.pod)) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(sample.storage.data()), c.value.size()), c.value);
        }
        // The same sample object is reused on purpose: the array read left one dimension in it,
        // and the scalar read must clear that.
        ASSERT_TRUE(scalar.get(sample));
        EXPECT_EQ(sample.elementCount, 1u);
        EXPECT_TRUE(sample.dimensions.empty());
    }
    EXPECT_EQ(IStringProperty(holder, "s_string").getValue(), "first");
    EXPECT_EQ(IWstringProperty(holder, "s_wstring").getValue(), U"\u00e9t\u00e9");
    EXPECT_EQ(IHalfProperty(holder, "s_float16_t").getValue(), Imath::half(1.5f));
    EXPECT_EQ(IInt16Property(holder, "s_int16_t").getValue(), -300);
    EXPECT_EQ(IUInt64Property(holder, "s_uint64_t").getValue(), UINT64_MAX);
    EXPECT_TRUE(IBoolProperty(holder, "s_bool_t").getValue());
    EXPECT_FALSE(IInt32Property(holder, "s_int32_t").valid()); // extent 3
    VykAbcSample texts;
    ASSERT_TRUE(IArrayProperty(holder, "a_string").get(texts));
    EXPECT_EQ(texts.strings, (std::vector<std::string>{"first", ""}));
    ASSERT_TRUE(IArrayProperty(holder, "a_wstring").get(texts));
    EXPECT_EQ(texts.wideStrings, (std::vector<std::u32string>{U"\u00e9t\u00e9", U"\U0001F600"}));
}

TEST(VykAbcPropertyRoundTrip, ReadsEmptySamplesAndStoredDimensions)
{
    Writer::Property grid = Writer::Array("grid", VykAbcPod::Int32, 1, {Bytes<int32_t>({1, 2, 3, 4, 5, 6}), ""});
    // One list of dimensions per sample: 2 x 3 matches the six integers of sample 0, and the empty
    // list goes with the empty sample 1.
    grid.dimensions = {{2, 3}, {}};
    Writer::Property wrong = Writer::Array("wrong", VykAbcPod::Int32, 1, {Bytes<int32_t>({1, 2, 3})});
    wrong.dimensions = {{4}};
    Writer::Property texts = Writer::Array("texts", VykAbcPod::String, 2, {Writer::Strings({"a", "b", "c"})});
    // With extent 2, three texts make one and a half elements, while one element is claimed.
    texts.dimensions = {{1}};
    const std::string bytes = Writer().Write(ObjectWith({grid, wrong, texts}));
    IArchive archive;
    ICompoundProperty holder = Top(bytes, archive).getChild("holder").getProperties();
    VykAbcSample sample;
    IArrayProperty gridProperty(holder, "grid");
    // The cast marks 0 as a sample index, since a selector can also be built from a time.
    ASSERT_TRUE(gridProperty.get(sample, ISampleSelector(index_t(0))));
    EXPECT_EQ(sample.dimensions, (std::vector<uint64_t>{2, 3}));
    EXPECT_EQ(sample.elementCount, 6u);
    ASSERT_TRUE(gridProperty.get(sample, ISampleSelector(index_t(1))));
    EXPECT_EQ(sample.elementCount, 0u);
    // Sample 0 went into the same object before, so an empty sample must reset the element count
    // from 6 to 0 and carry no key.
    EXPECT_FALSE(sample.hasKey);
    // Dimensions that disagree with the data (4 elements claimed, 3 stored),
    // and texts that do not fill whole elements, are damaged samples.
    EXPECT_FALSE(IArrayProperty(holder, "wrong").get(sample));
    EXPECT_EQ(sample.elementCount, 0u);
    EXPECT_FALSE(IArrayProperty(holder, "texts").get(sample));
}

TEST(VykAbcPropertyRoundTrip, MapsSampleIndexesThroughTheChangedRuns)
{
    const auto v = [](int32_t value) { return Bytes<int32_t>({value}); };
    struct Case {
        const char* name;
        std::vector<int32_t> values;
        bool constant;
    };
    // In {1, 1, 2, 3, 3, 3} the value changes at samples 2 and 3, and samples 4 and 5 repeat the
    // last change. {5, 6, 5, 5} ends on its first value and still must not count as constant.
    const Case cases[] = {
        {"constant", {7, 7, 7, 7}, true},
        {"one sample", {7}, true},
        {"changes in the middle", {1, 1, 2, 3, 3, 3}, false},
        {"changes at once and stops", {1, 2, 2, 2}, false},
        {"changes to the end", {1, 1, 1, 2}, false},
        {"every sample differs", {1, 2, 3, 4}, false},
        {"returns to the first value", {5, 6, 5, 5}, false},
    };
    std::vector<Writer::Property> properties;
    for (const Case& c : cases) {
        std::vector<std::string> samples;
        for (int32_t value : c.values)
            samples.push_back(v(value));
        properties.push_back(Writer::Scalar(c.name, VykAbcPod::Int32, 1, samples));
    }
    const std::string bytes = Writer().Write(ObjectWith(properties));
    IArchive archive;
    ICompoundProperty holder = Top(bytes, archive).getChild("holder").getProperties();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IInt32Property property(holder, c.name);
        // Repeated samples count as well: the constant property reports 4 samples, not 1.
        ASSERT_EQ(property.getNumSamples(), c.values.size());
        EXPECT_EQ(property.isConstant(), c.constant);
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(property.getValue(ISampleSelector(static_cast<index_t>(i))), c.values[i]);
        // An index past the end reads the last sample.
        EXPECT_EQ(property.getValue(ISampleSelector(index_t(100))), c.values.back());
    }
}

TEST(VykAbcPropertyRoundTrip, SelectsSamplesByTimeOnEveryKindOfSampling)
{
    Writer writer;
    const double frame = 1.0 / 24.0;
    // AddSampling returns the index that the properties below pass to Writer::Scalar. The first
    // argument is the time per cycle, the second the times within one cycle, so the cyclic
    // sampling places three samples in each frame.
    const uint32_t uniform = writer.AddSampling(frame, {frame});
    const uint32_t cyclic = writer.AddSampling(frame, {0.75 * frame, frame, 1.25 * frame});
    // An acyclic sampling has no times beyond the listed ones, which is why its property gets
    // three samples and the others six.
    const uint32_t acyclic = writer.AddSampling(VykAbcTimeSampling::kAcyclicTimePerCycle, {0.0, 0.5, 2.0});
    // Sample i holds the value i, so a value read back is the index that was selected.
    std::vector<std::string> samples;
    for (int32_t i = 0; i < 6; ++i)
        samples.push_back(Bytes<int32_t>({i}));
    const std::string bytes = writer.Write(ObjectWith({
        Writer::Scalar("uniform", VykAbcPod::Int32, 1, samples, "", uniform),
        Writer::Scalar("cyclic", VykAbcPod::Int32, 1, samples, "", cyclic),
        Writer::Scalar("acyclic", VykAbcPod::Int32, 1, {samples[0], samples[1], samples[2]}, "", acyclic),
    }));
    IArchive archive;
    ICompoundProperty holder = Top(bytes, archive).getChild("holder").getProperties();
    using T = ISampleSelector::TimeIndexType;
    struct Case {
        const char* property;
        double time;
        int32_t floor, ceil, near;
    };
    // At 1.45 frames the cyclic neighbours are sample 2 (1.25) and sample 3 (1.75) with their
    // middle at 1.5, so the nearest is 2; at 1.6 it is 3. Times before the first or after the last
    // sample take that end sample for floor, ceil and nearest alike.
    const Case cases[] = {
        // uniform: sample i at (i + 1) / 24
        {"uniform", 1 * frame, 0, 0, 0},
        {"uniform", 2.5 * frame, 1, 2, 1}, // a tie goes to the earlier sample
        {"uniform", 2.6 * frame, 1, 2, 2},
        {"uniform", -1.0, 0, 0, 0},
        {"uniform", 100.0, 5, 5, 5},
        // cyclic: 0.75, 1, 1.25, 1.75, 2, 2.25 frames
        {"cyclic", 1.75 * frame, 3, 3, 3},
        {"cyclic", 1.45 * frame, 2, 3, 2},
        {"cyclic", 1.6 * frame, 2, 3, 3},
        {"cyclic", 0.0, 0, 0, 0},
        {"cyclic", 3.0 * frame, 5, 5, 5},
        // acyclic: 0, 0.5, 2
        {"acyclic", 0.5, 1, 1, 1},
        {"acyclic", 1.0, 1, 2, 1},
        {"acyclic", 1.5, 1, 2, 2},
        {"acyclic", 1.25, 1, 2, 1},
        {"acyclic", 9.0, 2, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " at " + std::to_string(c.time));
        IInt32Property property(holder, c.property);
        EXPECT_EQ(property.getValue(ISampleSelector(c.time, T::kFloorIndex)), c.floor);
        EXPECT_EQ(property.getValue(ISampleSelector(c.time, T::kCeilIndex)), c.ceil);
        EXPECT_EQ(property.getValue(ISampleSelector(c.time, T::kNearIndex)), c.near);
    }
    // Sample 3 opens the second cycle: 0.75 frames plus one whole frame.
    EXPECT_EQ(IInt32Property(holder, "cyclic").getTimeSampling()->getSampleTime(3), 1.75 * frame);
}

} // namespace vyk_abc_property_round_trip_test
