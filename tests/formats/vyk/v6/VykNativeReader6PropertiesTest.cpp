/*
 * Writes property blocks into small crafted files, imports them and checks what the resulting node
 * holds. Each test hands ReadNode a callback that fills one "Model" record; ReadNode writes the
 * file, imports it into mScene and returns the single node under the root, leaving the importer's
 * status in mStatusCode and mMessage. The tests then look the properties up by name and check
 * values, flags, limits, enum names and blobs. Since the node belongs to mScene, a test that reads
 * more than once has to mind what that scene still holds.
 */
#include "tests/formats/vyk/v6/VykNativeReader6Fixture.h"

#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace vyk6_properties_test {

using vyk6_test::CraftedFile6;

// Adds one write-and-import round trip to the fixture. The status members describe the latest
// ReadNode call only, so check them before reading again.
class NativeReader6Properties : public vyk6_test::NativeReader6Fixture
{
protected:
    // Reads one "Model" record whose property blocks the callback writes;
    // the node read, or null. status gets the importer's status code.
    VykNode* ReadNode(const std::function<void(VykFieldIO&)>& blocks, bool binary = true, const char* subtype = "")
    {
        CraftedFile6 file;
        file.binary = binary;
        file.types = {"Model"};
        // The lambdas capture by reference, which holds because file.Write runs them before
        // ReadNode returns.
        file.objects = [&](VykFieldIO& io) {
            CraftedFile6::BeginRecord(io, "Model", "Model::Holder", subtype);
            blocks(io);
            io.EndWriteBlockAndField();
        };
        // Without this connection the record would have no link to the scene's root, and the child
        // count below relies on finding it there.
        file.connections = [](VykFieldIO& io) { CraftedFile6::Connect(io, {"OO", "Model::Holder", "Model::Scene"}); };
        const std::string path = PathOf(binary ? "props.vyk" : "props-ascii.vyk");
        file.Write(path);
        VykImporter* importer = VykImporter::Create(mManager, "");
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and this
        // method returns a node.
        EXPECT_TRUE(importer->Initialize(path.c_str(), -1, mSettings));
        const bool read = importer->Import(mScene, false);
        // Code and message are copied out before Destroy, as the status belongs to the importer.
        mStatusCode = importer->GetStatus().GetCode();
        mMessage = importer->GetStatus().GetErrorString();
        importer->Destroy();
        VykNode* root = mScene->GetRootNode();
        // Null stands both for a failed import and for a root with no child or several, so callers
        // print mMessage when they get it.
        return read && root->GetChildCount() == 1 ? root->GetChild(0) : nullptr;
    }
    int mStatusCode = 0;
    std::string mMessage;
};

// Opens a field with a block, lets the callback fill it and closes both in the right order. The
// name picks the property layout, "Properties60" or "Properties70".
void Block(VykFieldIO& io, const char* name, const std::function<void(VykFieldIO&)>& entries)
{
    io.BeginWriteField(name);
    io.BeginWriteBlock();
    entries(io);
    io.EndWriteBlockAndField();
}

TEST_F(NativeReader6Properties, EntriesOfEveryKindReadTheirValuesFlagsAndLimits)
{
    // 5000 characters, to show that a long name is neither cut nor rejected.
    const std::string longName(5000, 'n');
    VykNode* node = ReadNode([&](VykFieldIO& io) {
        Block(io, "Properties60", [&](VykFieldIO& b) {
            // User entries give value, minimum and maximum in that order: 5, -1, 9 must come back
            // as value 5 with limits -1 and 9. In the flags "A" is animatable, "U" user defined
            // and "H" hidden.
            CraftedFile6::Property(b, "uChar", "Byte", "AU", [](VykFieldIO& v) {
                v.WriteInt8(5), v.WriteInt8(-1), v.WriteInt8(9);
            });
            // 1 << 40 has only zeros in its low 32 bits, so a reader that went through a 32-bit
            // integer would return 0 here.
            CraftedFile6::Property(b, "uInt64", "LongLong", "U", [](VykFieldIO& v) {
                v.WriteInt64(1ll << 40), v.WriteInt64(-4), v.WriteInt64(1ll << 41);
            });
            CraftedFile6::Property(b, "uBool", "bool", "U", [](VykFieldIO& v) {
                v.WriteInt(1), v.WriteInt(0), v.WriteInt(1);
            });
            CraftedFile6::Property(b, "uFloat", "float", "AUH", [](VykFieldIO& v) {
                v.WriteFloat(1.5f), v.WriteFloat(-2.0f), v.WriteFloat(8.0f);
            });
            // Three numbers again, but here they are the vector's components and not a value with
            // limits.
            CraftedFile6::Property(b, "uVec", "Vector3D", "", [](VykFieldIO& v) {
                v.WriteDouble(1.0), v.WriteDouble(2.0), v.WriteDouble(3.0);
            });
            CraftedFile6::Property(b, "uText", "KString", "", [](VykFieldIO& v) { v.WriteString("some text"); });
            CraftedFile6::Property(b, "uIntNoLimits", "int", "U", [](VykFieldIO& v) { v.WriteInt(7); });
            CraftedFile6::Property(b, longName.c_str(), "int", "", [](VykFieldIO& v) { v.WriteInt(11); });
            // An entry of an unknown type must be dropped without disturbing its neighbours;
            // "Visibility" follows it to prove that reading goes on.
            CraftedFile6::Property(b, "uUnknown", "NoSuchType", "", [](VykFieldIO& v) { v.WriteInt(1); });
            CraftedFile6::Property(b, "Visibility", "Visibility", "H", [](VykFieldIO& v) { v.WriteDouble(0.25); });
        });
    });
    ASSERT_NE(node, nullptr) << mMessage;
    const VykProperty byte = node->FindProperty("uChar");
    ASSERT_TRUE(byte.IsValid());
    EXPECT_EQ(byte.GetInt(), 5);
    EXPECT_TRUE(byte.GetFlag(eVykPropertyAnimatable));
    EXPECT_TRUE(byte.GetFlag(eVykPropertyUserDefined));
    EXPECT_EQ(byte.GetMinLimit(), -1.0);
    EXPECT_EQ(byte.GetMaxLimit(), 9.0);
    const VykProperty wide = node->FindProperty("uInt64");
    EXPECT_EQ(wide.GetInt64(), 1ll << 40);
    EXPECT_EQ(wide.GetMinLimit(), -4.0) << "type 6 carries limits too";
    EXPECT_EQ(wide.GetMaxLimit(), static_cast<double>(1ll << 41));
    const VykProperty flag = node->FindProperty("uBool");
    EXPECT_TRUE(flag.GetBool());
    EXPECT_EQ(flag.GetMinLimit(), 0.0);
    EXPECT_EQ(flag.GetMaxLimit(), 1.0);
    const VykProperty single = node->FindProperty("uFloat");
    EXPECT_EQ(single.GetFloat(), 1.5f);
    EXPECT_TRUE(single.GetFlag(eVykPropertyHidden));
    EXPECT_EQ(single.GetMinLimit(), -2.0);
    // Checking the last component shows that all three numbers were consumed in order.
    VykDouble3 vector;
    node->FindProperty("uVec").Get(vector);
    EXPECT_EQ(vector[2], 3.0);
    EXPECT_STREQ(node->FindProperty("uText").GetString().Buffer(), "some text");
    const VykProperty noLimits = node->FindProperty("uIntNoLimits");
    EXPECT_EQ(noLimits.GetInt(), 7);
    EXPECT_EQ(noLimits.GetMinLimit(), 0.0) << "absent limits read as zero";
    EXPECT_EQ(noLimits.GetMaxLimit(), 0.0);
    EXPECT_EQ(node->FindProperty(longName.c_str()).GetInt(), 11) << "names of any length";
    EXPECT_FALSE(node->FindProperty("uUnknown").IsValid());
    const VykProperty visibility = node->FindProperty("Visibility");
    EXPECT_EQ(visibility.GetDouble(), 0.25);
    EXPECT_FALSE(visibility.GetFlag(eVykPropertyAnimatable)) << "an entry without \"A\" clears it";
    EXPECT_TRUE(visibility.GetFlag(eVykPropertyHidden));
}

// For an enum the string after the number lists its names. Empty parts at the front or in the
// middle count as names, so "a~~b" gives three, but a trailing tilde adds none: "a~" gives just
// "a", and an empty string gives an empty list.
TEST_F(NativeReader6Properties, EnumNamesSplitAtTheTilde)
{
    const struct
    {
        const char* text;
        std::vector<std::string> names;
    } cases[] = {{"a~b~c", {"a", "b", "c"}}, {"a~~b", {"a", "", "b"}}, {"~a", {"", "a"}}, {"a~", {"a"}}, {"", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        VykNode* node = ReadNode([&](VykFieldIO& io) {
            Block(io, "Properties60", [&](VykFieldIO& b) {
                // The entry carries "U" like the limited numbers elsewhere, yet what follows the
                // value is the name list, not a minimum.
                CraftedFile6::Property(b, "uEnum", "enum", "U", [&](VykFieldIO& v) {
                    v.WriteInt(1), v.WriteString(c.text);
                });
            });
        });
        ASSERT_NE(node, nullptr) << mMessage;
        const VykProperty property = node->FindProperty("uEnum");
        std::vector<std::string> names;
        // The names are gathered into a vector so that one comparison covers both their count and
        // their order.
        for (int i = 0; i < property.GetEnumCount(); ++i)
            names.emplace_back(property.GetEnumValue(i));
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(property.GetInt(), 1);
    }
}

// A blob entry states a byte count and then carries the bytes in a nested block, and the two may
// disagree. The cases cover a count of zero, an exact count, more bytes than stated and far fewer
// than stated, in binary and in ASCII files.
TEST_F(NativeReader6Properties, BlobsTakeOnlyTheBytesTheFileHolds)
{
    std::vector<uint8_t> bytes(5000);
    // The pattern repeats every 256 bytes, and 762 is not a multiple of 256, so a lost or swapped
    // piece of the ASCII form shows up in the memcmp.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 13 + 7);
    // Writes a blob entry whose stated count and actual number of bytes are chosen separately;
    // present must not exceed the 5000 bytes prepared above.
    const auto blob = [&](VykFieldIO& b, const char* name, int32_t count, size_t present, bool ascii) {
        b.BeginWriteField("Property");
        b.WriteString(name);
        b.WriteString("Blob");
        b.WriteString("");
        b.WriteInt(count);
        b.BeginWriteBlock();
        if (present > 0) {
            // With 5000 bytes the ASCII form takes six values of 762 and a last one of 428, while
            // the binary form writes a single value.
            b.BeginWriteField("BinaryData");
            // ASCII files carry the bytes in values of 762.
            for (size_t done = 0; done < present; done += ascii ? 762 : present)
                b.WriteRaw(bytes.data() + done, static_cast<int32_t>(std::min<size_t>(ascii ? 762 : present,
                                                                                      present - done)));
            b.EndWriteField();
        }
        b.EndWriteBlockAndField();
    };
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        // ReadNode wants exactly one child under the root, so the node of the previous round has
        // to go first.
        mScene->Clear();
        VykNode* node = ReadNode(
            [&](VykFieldIO& io) {
                Block(io, "Properties60", [&](VykFieldIO& b) {
                    // Written by hand because this entry ends right after its count, with no
                    // nested block at all.
                    b.BeginWriteField("Property");
                    b.WriteString("uBlob0");
                    b.WriteString("Blob");
                    b.WriteString("");
                    b.WriteInt(0);
                    b.EndWriteField();
                    blob(b, "uBlob5000", 5000, 5000, !binary);
                    // States 3 bytes but holds 5000; the count wins and the rest is ignored.
                    blob(b, "uSurplus", 3, 5000, !binary);
                    // States two billion bytes but holds 3. The blob stays empty and the status
                    // turns into an error, yet the import still succeeds, or ReadNode would have
                    // returned null.
                    blob(b, "uHuge", 2000000000, 3, !binary);
                });
            },
            binary);
        ASSERT_NE(node, nullptr) << mMessage;
        EXPECT_EQ(node->FindProperty("uBlob0").GetBlob().GetSize(), 0);
        const VykBlob full = node->FindProperty("uBlob5000").GetBlob();
        ASSERT_EQ(full.GetSize(), 5000);
        EXPECT_EQ(std::memcmp(full.GetData(), bytes.data(), 5000), 0);
        EXPECT_EQ(node->FindProperty("uSurplus").GetBlob().GetSize(), 3);
        EXPECT_EQ(node->FindProperty("uHuge").GetBlob().GetSize(), 0) << "a count beyond the bytes allocates nothing";
        EXPECT_EQ(mStatusCode, VykStatus::UnknownError);
    }
}

// The older block comes first in the record and is still ignored as a whole once a "Properties70"
// block is there: uOld must not appear. The "Null" subtype gives the node an attribute for the "N"
// entry to land on.
TEST_F(NativeReader6Properties, ABlockOfSeventyWinsAndAttributeEntriesGoToTheAttribute)
{
    VykNode* node = ReadNode(
        [](VykFieldIO& io) {
        Block(io, "Properties60", [](VykFieldIO& b) {
            CraftedFile6::Property(b, "uOld", "int", "U", [](VykFieldIO& v) { v.WriteInt(1); });
        });
        Block(io, "Properties70", [](VykFieldIO& b) {
            // Entries of this layout have four strings before the values, with the flags in the
            // fourth, so CraftedFile6::Property, which writes three, does not fit.
            b.BeginWriteField("Property");
            b.WriteString("uNew");
            b.WriteString("double");
            b.WriteString("Number");
            b.WriteString("");
            b.WriteDouble(2.5);
            b.EndWriteField();
            b.BeginWriteField("Property");
            b.WriteString("Size");
            b.WriteString("double");
            b.WriteString("");
            // "N" sends the entry to the node's attribute; the last check makes sure that the node
            // itself does not get a copy.
            b.WriteString("N");
            b.WriteDouble(12.0);
            b.EndWriteField();
        });
        },
        true, "Null");
    ASSERT_NE(node, nullptr) << mMessage;
    EXPECT_FALSE(node->FindProperty("uOld").IsValid());
    EXPECT_EQ(node->FindProperty("uNew").GetDouble(), 2.5);
    ASSERT_NE(node->GetNodeAttribute(), nullptr);
    EXPECT_EQ(node->GetNodeAttribute()->FindProperty("Size").GetDouble(), 12.0);
    EXPECT_FALSE(node->FindProperty("Size").IsValid());
}

// Blocks of plain entries are read straight from the file's bytes, others
// through the field lists: each block here is read once as it is and once
// with a record of another name after its entries (which only the field
// lists take), and both reads give the same properties. The entries carry
// values of other codes than their types read, too few values, a name and
// class pair, ticks and attribute entries.
TEST_F(NativeReader6Properties, BlocksReadFromTheirBytesMatchTheFieldLists)
{
    // Both reads share this one list, so the only difference between the two files' blocks is the
    // extra record added below.
    const auto entries = [](VykFieldIO& b) {
        CraftedFile6::Property(b, "uText", "KString", "U", [](VykFieldIO& v) { v.WriteString("Class::Name"); });
        // The stored codes differ from the declared type on purpose: a double for the value, an
        // int for the minimum and a string for the maximum of an int property.
        CraftedFile6::Property(b, "uIntFromDouble", "int", "U", [](VykFieldIO& v) {
            v.WriteDouble(2.5), v.WriteInt(-3), v.WriteString("9");
        });
        CraftedFile6::Property(b, "uDoubleFromFloat", "double", "AU", [](VykFieldIO& v) {
            v.WriteFloat(1.5f), v.WriteInt(1), v.WriteDouble(4.0);
        });
        CraftedFile6::Property(b, "uFloatFromInt", "float", "U", [](VykFieldIO& v) { v.WriteInt(7); });
        CraftedFile6::Property(b, "uShort", "Short", "U", [](VykFieldIO& v) {
            v.WriteInt8(4), v.WriteInt64(-2), v.WriteInt(300);
        });
        // One component where three are expected, followed by an entry with no value at all; both
        // ways of reading must treat the shortage alike.
        CraftedFile6::Property(b, "uCut", "Vector3D", "", [](VykFieldIO& v) { v.WriteDouble(6.0); });
        CraftedFile6::Property(b, "uNone", "double", "U", [](VykFieldIO&) {});
        // The same type is stored once as a 64-bit integer and once as a double.
        CraftedFile6::Property(b, "uTicks", "KTime", "", [](VykFieldIO& v) { v.WriteInt64(46186158000); });
        CraftedFile6::Property(b, "uSeconds", "KTime", "", [](VykFieldIO& v) { v.WriteDouble(1.25); });
        CraftedFile6::Property(b, "uEnum", "enum", "U", [](VykFieldIO& v) { v.WriteInt(1), v.WriteString("a~b~"); });
        CraftedFile6::Property(b, "Visibility", "Visibility", "AH", [](VykFieldIO& v) { v.WriteDouble(0.5); });
        CraftedFile6::Property(b, "Size", "double", "N", [](VykFieldIO& v) { v.WriteDouble(12.0); });
        CraftedFile6::Property(b, "Look", "enum", "N", [](VykFieldIO& v) { v.WriteInt(2); });
    };
    VykNode* nodes[2] = {nullptr, nullptr};
    for (int other = 0; other < 2; ++other) {
        // The second read gets a scene of its own, so that the first node stays alive for the
        // comparison.
        if (other)
            mScene = VykScene::Create(mManager, "second");
        nodes[other] = ReadNode(
            [&](VykFieldIO& io) {
                Block(io, "Properties60", [&](VykFieldIO& b) {
                    entries(b);
                    // This record is not a "Property", which is what pushes the whole block onto
                    // the field lists.
                    if (other)
                        b.WriteIntField("Note", 1);
                });
            },
            true, "Null");
        ASSERT_NE(nodes[other], nullptr) << mMessage;
        EXPECT_EQ(mStatusCode, 0) << mMessage;
    }
    // First index: which read. Second index: the node, then its attribute.
    VykObject* objects[2][2] = {{nodes[0], nodes[0]->GetNodeAttribute()}, {nodes[1], nodes[1]->GetNodeAttribute()}};
    ASSERT_NE(objects[0][1], nullptr);
    ASSERT_NE(objects[1][1], nullptr);
    for (int k = 0; k < 2; ++k) {
        const VykProperty root = objects[0][k]->GetRootProperty();
        // Walks what the direct read produced and looks each property up by name in the other
        // result, the ones the node has by default included.
        for (VykProperty held = root.GetFirstDescendent(); held.IsValid(); held = root.GetNextDescendent(held)) {
            SCOPED_TRACE(held.GetName());
            const VykProperty listed = objects[1][k]->FindProperty(held.GetName());
            ASSERT_TRUE(listed.IsValid());
            // References hold no value to compare.
            EXPECT_TRUE(held.GetPropertyType() == eVykReference || held.CompareValue(listed));
            EXPECT_EQ(held.GetFlags(), listed.GetFlags());
            EXPECT_EQ(held.GetMinLimit(), listed.GetMinLimit());
            EXPECT_EQ(held.GetMaxLimit(), listed.GetMaxLimit());
            EXPECT_EQ(held.GetEnumCount(), listed.GetEnumCount());
        }
    }
    // The comparison alone would pass if both ways were wrong in the same manner, so a few results
    // are pinned to fixed values. The text keeps its "Class::" part, being a value and not an
    // object name.
    EXPECT_STREQ(nodes[0]->FindProperty("uText").GetString().Buffer(), "Class::Name");
    EXPECT_EQ(nodes[0]->FindProperty("uIntFromDouble").GetMinLimit(), -3.0);
    EXPECT_EQ(nodes[0]->FindProperty("uDoubleFromFloat").GetDouble(), 1.5);
    EXPECT_EQ(nodes[0]->GetNodeAttribute()->FindProperty("Size").GetDouble(), 12.0);
}

} // namespace vyk6_properties_test
