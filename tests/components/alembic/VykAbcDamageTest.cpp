/*
 * Damages a small archive built in memory and checks how the reader copes. SampleArchive writes
 * the intact bytes, and Fingerprint turns everything read from a byte string into one text, so two
 * readings can be compared with a string comparison. The tests overwrite recorded fields one at a
 * time, cut the archive short, or flip single bits, each time starting from an intact copy.
 */
#include "tests/support/alembic/VykAbcTestWriter.h"

#include "tests/support/VykAbcReadEverything.h"

#include <gtest/gtest.h>

namespace vyk_abc_damage_test {

using namespace vykabc;
using Writer = VykAbcTestWriter;

// The element type is spelled out by callers because it sets the stored width: {1} takes one byte
// as uint8_t, and {1, 2, 3} takes 24 as double.
template <typename T>
std::string Bytes(std::initializer_list<T> values)
{
    return Writer::Pack(std::vector<T>(values));
}

// A small archive with an animated transform above a mesh with an indexed
// parameter, text of both kinds and a material assignment.
std::string SampleArchive(Writer& writer)
{
    // The returned index ties .inherits and .vals to this 24-per-second sampling; properties added
    // without it use the default one.
    const uint32_t frames = writer.AddSampling(1.0 / 24.0, {0.0});
    Writer::Object top;
    // Add returns a reference to the new child. Each such reference is finished with before
    // another sibling joins the same parent, an order to keep in case the container moves its
    // elements as it grows.
    Writer::Object& xform =
        top.Add({"xf", "schema=AbcGeom_Xform_v3;schemaObjTitle=AbcGeom_Xform_v3:.xform", {}, {}});
    Writer::Property& ops = xform.properties.Add(Writer::Compound(".xform"));
    ops.Add(Writer::Scalar(".inherits", VykAbcPod::Boolean, 1, {Bytes<uint8_t>({1}), Bytes<uint8_t>({1})}, "",
                           frames));
    ops.Add(Writer::Scalar(".ops", VykAbcPod::Uint8, 1, {Bytes<uint8_t>({0x10}), Bytes<uint8_t>({0x10})}));
    ops.Add(Writer::Scalar(".vals", VykAbcPod::Float64, 3, {Bytes<double>({1, 2, 3}), Bytes<double>({4, 5, 6})}, "",
                           frames));
    Writer::Object& mesh =
        xform.Add({"mesh", "schema=AbcGeom_PolyMesh_v1;schemaObjTitle=AbcGeom_PolyMesh_v1:.geom", {}, {}});
    Writer::Property& geom = mesh.properties.Add(Writer::Compound(".geom"));
    geom.Add(Writer::Array("P", VykAbcPod::Float32, 3, {Bytes<float>({0, 0, 0, 1, 0, 0, 0, 1, 0})}, "geoScope=vtx"));
    geom.Add(Writer::Array(".faceIndices", VykAbcPod::Int32, 1, {Bytes<int32_t>({0, 1, 2})}));
    geom.Add(Writer::Array(".faceCounts", VykAbcPod::Int32, 1, {Bytes<int32_t>({3})}));
    Writer::Property& uv = geom.Add(Writer::Compound("uv", "geoScope=fvr"));
    uv.Add(Writer::Array(".vals", VykAbcPod::Float32, 2, {Bytes<float>({0, 0, 1, 1})}, "geoScope=fvr"));
    // Three indices, one for each corner of the triangle, pick from two coordinate pairs, so the
    // last two corners share the second pair.
    uv.Add(Writer::Array(".indices", VykAbcPod::Uint32, 1, {Bytes<uint32_t>({0, 1, 1})}));
    mesh.properties.Add(Writer::Scalar(".material.assign", VykAbcPod::String, 1, {Writer::Strings({"/m"})}));
    mesh.properties.Add(Writer::Array("names", VykAbcPod::WString, 1, {Writer::WideStrings({U"a", U"bc"})}));
    // The writer also records where its counts, lengths and references lie, which the field test
    // reads from it afterwards.
    return writer.Write(top, "_ai_Application=test");
}

// What reading an archive gives: refused, or the counts and values read.
std::string Fingerprint(const std::string& bytes)
{
    IFactory factory;
    IFactory::CoreType coreType;
    IArchive archive = factory.getArchive(bytes.data(), bytes.size(), coreType);
    if (!archive.valid())
        return "refused";
    VykAbcReadCounts counts;
    std::string values;
    // The separators keep neighbouring values apart, so 1 and 23 cannot read like 12 and 3. Of
    // wide text only the number of strings is kept, so a change within its characters does not
    // show.
    counts.onSample = [&](const VykAbcSample& sample) {
        values += std::to_string(sample.elementCount) + ":";
        for (uint64_t i = 0; i < sample.ComponentCount(); ++i)
            values += std::to_string(sample.ComponentAsDouble(i)) + ",";
        for (const std::string& text : sample.strings)
            values += text + ",";
        values += std::to_string(sample.wideStrings.size()) + ";";
    };
    VykAbcReadObject(archive.getTop(), counts);
    // The counts come first, so a part that turned invalid changes the text even if no sample
    // value does.
    return std::to_string(counts.objects) + " " + std::to_string(counts.invalidObjects) + " " +
           std::to_string(counts.properties) + " " + std::to_string(counts.invalidProperties) + " " +
           std::to_string(counts.samples) + " " + std::to_string(counts.badSamples) + " " +
           std::to_string(counts.badSchemaSamples) + " " + values;
}

TEST(VykAbcDamage, RefusesOrInvalidatesDamagedCountsLengthsAndReferences)
{
    Writer writer;
    const std::string pristine = SampleArchive(writer);
    const std::string expected = Fingerprint(pristine);
    // Without this, an archive refused even when intact would make the comparisons below
    // meaningless.
    ASSERT_NE(expected, "refused");
    struct Value {
        const char* name;
        uint64_t value;
        // Whether every field set to it must change what is read.
        bool detected;
    };
    // The values marked false may leave a reading unchanged, for instance when a field already
    // holds 0, so they count only towards the overall share.
    const Value values[] = {
        {"0", 0, false},
        {"8", 8, false},
        {"past the end", pristine.size() + 1, true},
        {"2^63", uint64_t(1) << 63, false},
        {"2^63 - 1", (uint64_t(1) << 63) - 1, true},
    };
    // Indexed by the field's kind, so the order here must follow the writer's numbering.
    const char* kinds[] = {"group count", "data length", "reference"};
    int cases = 0;
    int detected = 0;
    for (const Writer::Field& field : writer.Fields()) {
        for (const Value& value : values) {
            SCOPED_TRACE(std::string(kinds[field.kind]) + " at " + std::to_string(field.offset) + " set to " +
                         value.name);
            VykOgawaTestWriter damaged;
            // A fresh copy each time, so exactly one field differs from the intact archive.
            damaged.Bytes() = pristine;
            damaged.PutU64(field.offset, value.value);
            const std::string read = Fingerprint(damaged.Bytes());
            ++cases;
            detected += read != expected;
            // A record or count reaching past the file never reads as whole.
            if (value.detected) {
                EXPECT_NE(read, expected);
            }
        }
    }
    // With five values per field this needs at least 61 recorded fields, so a writer that stopped
    // recording them would not pass unnoticed.
    EXPECT_GT(cases, 300);
    // More than three quarters must change the reading: in integer arithmetic 305 cases give 228,
    // so at least 229 are needed.
    EXPECT_GT(detected, cases * 3 / 4);
}

TEST(VykAbcDamage, RefusesEveryArchiveCutShort)
{
    Writer writer;
    const std::string pristine = SampleArchive(writer);
    // Lengths run from 0 in steps of 7 to keep the test short and stay below the full size, which
    // would be accepted.
    for (size_t size = 0; size < pristine.size(); size += 7) {
        SCOPED_TRACE(size);
        EXPECT_EQ(Fingerprint(pristine.substr(0, size)), "refused");
    }
}

TEST(VykAbcDamage, ReadsCleanlyWithAnyBitFlipped)
{
    Writer writer;
    const std::string pristine = SampleArchive(writer);
    // Every fifth bit is tried. As 5 and 8 share no factor, the flips still reach all eight
    // positions within a byte: bits 0, 5, 10 and 15 are positions 0, 5, 2 and 7.
    for (size_t bit = 0; bit < pristine.size() * 8; bit += 5) {
        std::string damaged = pristine;
        damaged[bit / 8] = static_cast<char>(damaged[bit / 8] ^ (1 << (bit % 8)));
        // The result is dropped because a flipped bit may or may not change what is read; the test
        // asks only that reading comes to an end without crashing.
        Fingerprint(damaged);
    }
}

} // namespace vyk_abc_damage_test
