/*
 * Checks that curve node trees survive being written to a field image and read back, and that the
 * reader copes with old, odd or damaged input. The fixture registers a time warp under id 7 and
 * builds a sample tree with Take. Tests write an image with Store or field by field with
 * WriteChannel, then read it through RetrieveNew, which makes a new node, or Retrieve, which fills
 * an existing one. One test walks the raw fields to pin the layout. The warp set is global state,
 * so SetUp installs it before a tree is read and TearDown removes it.
 */
#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNode.h"
#include "vyksdk/scene/animation/KFCurveNodeDataType.h"
#include "vyksdk/scene/animation/KFCurveTimeWarps.h"
#include "vyksdk/scene/document/VykTimeWarpSet.h"

#include "tests/support/KFCurveLeakCheck.h"
#include "tests/support/VykFieldImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace kf_curve_node_store_test {

constexpr int64_t kSecond = VykTime::kTicksPerSecond;

KFCurveNode* Channel(const char* type, const char* name)
{
    KFCurveNode* node = KFCurveNode::CreateForDataType(KFCurveNodeDataType::Find(type), name);
    // KeyAll puts keys only where a curve exists, so without this step the channel would stay
    // empty.
    node->CreateLeafCurves();
    return node;
}

// Keys the node's own curve, if it has one, then recurses with the child's index added to the
// value. Siblings thus hold different numbers: value 1 on a translation gives X 1, Y 2 and Z 3, so
// swapped components show up in a comparison.
void KeyAll(KFCurveNode* node, double seconds, float value)
{
    auto key = [&](KFCurve* curve) {
        KFCurveKeyRecord record;
        record.SetValue(value);
        record.SetFlags(0x4);
        curve->AddKey(VykTime(std::llround(seconds * kSecond)), record);
    };
    if (node->GetCurve())
        key(node->GetCurve());
    for (int i = 0; i < node->GetCount(); ++i)
        KeyAll(node->Get(i), seconds, value + float(i));
}

// Lists the layer ids along the next-layer links, starting with the node itself; a null node gives
// an empty list.
std::vector<int32_t> ChainIds(const KFCurveNode* node)
{
    std::vector<int32_t> ids;
    for (; node; node = node->GetNextLayer())
        ids.push_back(node->GetLayerId());
    return ids;
}

// Follows first children only, which is enough for the one-child chains measured here. The node
// itself counts, so a single node has depth 1.
int Depth(const KFCurveNode* node)
{
    int depth = 0;
    for (; node; node = node->Get(0))
        ++depth;
    return depth;
}

// One field "Channel" with the name; body writes its block.
void WriteChannel(VykFieldIO& io, const char* name, const std::function<void()>& body)
{
    // The name comes before the block, in the order in which the layout test reads it. A body that
    // calls WriteChannel again therefore nests child channels in this block.
    io.BeginWriteField("Channel");
    io.WriteString(name);
    io.BeginWriteBlock();
    body();
    io.EndWriteBlock();
    io.EndWriteField();
}

// Holds the warp and its set for the length of a test; the base class is set up first and torn
// down last, so both live entirely within its span.
class KFCurveNodeStore : public KFCurveLeakCheck
{
protected:
    void SetUp() override
    {
        KFCurveLeakCheck::SetUp();
        mWarp = KFCurveNode::Create("", KFCurveNodeDataType::Find("TimeWarp"), 0, 0);
        mWarp->SetCurve(KFCurve::Create(), true);
        KeyAll(mWarp, 0.0, 0.0f);
        KeyAll(mWarp, 10.0, 20.0f); // twice as fast
        // Without this extra count, destroying the last node that uses the warp would destroy the
        // warp too, while the fixture still points to it.
        mWarp->AddReference();      // held by the take, as the import bridge does
        mSet = VykTimeWarpSet::Create();
        // Id 7 is what a stored TimeWarpID refers to, and reading turns it back into this warp
        // through the installed set.
        mSet->SetWarp(7, mWarp);
        KFCurveSetTimeWarpSet(mSet);
    }
    void TearDown() override
    {
        // The global pointer is cleared before the set is released, so it does not point to a set
        // that may be gone.
        KFCurveSetTimeWarpSet(nullptr);
        mSet->Release();
        mWarp->ReleaseReference();
        KFCurveLeakCheck::TearDown();
    }

    // A take tree with every layer type, layer chains, a time warp and a user name.
    KFCurveNode* Take()
    {
        // A generic node without data type, curve or distinct user name, so its optional fields
        // are left out of the image.
        KFCurveNode* top = new KFCurveNode("Transform", "Transform", nullptr, 0, 0);
        KFCurveNode* t = Channel("Lcl Translation", "Lcl Translation");
        KeyAll(t, 0.0, 1.0f);
        KeyAll(t, 2.0, 5.0f);
        t->SetTimeWarp(mWarp);
        // Layer 3 is made before layer 1 on purpose: the chain must still run 0, 1, 3.
        t->EnsureLayer(3);
        t->EnsureLayer(1);
        KeyAll(t->FindLayer(1), 1.0, 2.0f);
        KeyAll(t->FindLayer(3), 1.5, -1.0f);
        KFCurveNode* r = Channel("Lcl Rotation", "Lcl Rotation");
        KeyAll(r, 0.0, 10.0f);
        KeyAll(r, 1.0, 80.0f);
        r->EnsureLayer(2);
        KeyAll(r->FindLayer(2), 0.5, 15.0f);
        KFCurveNode* s = Channel("Lcl Scaling", "Lcl Scaling");
        KeyAll(s, 0.0, 2.0f);
        KFCurveNode* q = Channel("Vector", "Quat");
        // Layer type 4 gives the three-component vector a fourth child, W.
        q->SetLayerType(4, q);
        KeyAll(q, 0.0, 0.5f);
        // Name and user name differ here, so the user name has to be stored; in the other channels
        // it can be omitted.
        KFCurveNode* weight = new KFCurveNode("Weight", "Poids", nullptr, 0, 0);
        weight->SetCurve(KFCurve::Create(), true);
        weight->GetCurve()->SetDefaultValue(0.75f);
        weight->GetCurve()->SetColor(0.25f, 0.5f, 1.0f);
        KeyAll(weight, 1.0, 0.5f);
        // The order is part of the tests: they address the channels by index, from 0 for
        // translation to 4 for the weight.
        for (KFCurveNode* child : {t, r, s, q, weight})
            top->Add(child);
        return top;
    }

    // The fixture keeps one reference of its own, given back in TearDown.
    KFCurveNode* mWarp = nullptr;
    VykTimeWarpSet* mSet = nullptr;
};

TEST_F(KFCurveNodeStore, TreesRoundTripWithLayersWarpsAndEveryLayerType)
{
    struct Case
    {
        bool binary;
        int keyVersion;
    };
    // Binary and text images are paired with different key versions, and the same expectations
    // hold for all four.
    const Case cases[] = {{true, 4005}, {false, 4005}, {true, 4004}, {false, 4009}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.binary << " " << c.keyVersion);
        KFCurveNode* take = Take();
        const VykFieldImageBytes image = VykWriteFieldImage(
            c.binary, [&](VykFieldIO& io) { take->Store(io, false, true, false, "Channel", true, c.keyVersion); });
        VykFieldImageReader reader(image);
        ASSERT_TRUE(reader.opened);
        KFCurveNode* back = KFCurveNode::RetrieveNew(reader.io, false, true);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(reader.status.GetCode(), 0);
        ASSERT_EQ(back->GetCount(), 5);
        // The three transform channels come back under short names, although Take named them "Lcl
        // Translation" and so on.
        const char* const names[5] = {"T", "R", "S", "Quat", "Weight"};
        const int32_t types[5] = {1, 2, 3, 4, 0};
        const std::vector<int32_t> chains[5] = {{0, 1, 3}, {0, 2}, {0}, {0}, {0}};
        for (int i = 0; i < 5; ++i) {
            KFCurveNode* node = back->Get(i);
            EXPECT_STREQ(node->GetName(), names[i]);
            EXPECT_EQ(node->GetLayerType(), types[i]) << names[i];
            EXPECT_EQ(ChainIds(node), chains[i]) << names[i];
            for (KFCurveNode* layer = node->GetNextLayer(); layer; layer = layer->GetNextLayer()) {
                // A layer read back must point to the base node of its chain and share the base's
                // header object, not own an equal copy.
                EXPECT_EQ(layer->GetLayerRoot(), node);
                EXPECT_EQ(layer->GetHeader(), node->GetHeader());
            }
            EXPECT_EQ(node->GetKeyCount(true), take->Get(i)->GetKeyCount(true)) << names[i];
        }
        // The same pointer, not an equal warp: the image carries just the id.
        EXPECT_EQ(back->Get(0)->GetTimeWarp(), mWarp);
        EXPECT_EQ(back->Get(3)->GetCount(), 4);
        EXPECT_STREQ(back->Get(4)->GetUserName(), "Poids");
        EXPECT_EQ(back->Get(4)->GetCurve()->GetColor()[2], 1.0f);
        // None of these times is a key time in the tree, so interpolation is compared as well as
        // stored key values.
        for (double seconds : {0.25, 0.8, 1.7}) {
            const VykTime at(std::llround(seconds * kSecond));
            // The five base channels have 3 + 3 + 3 + 4 + 1 = 14 leaf curves, which fits in the 16
            // slots.
            double expected[16], got[16];
            const int n = int(take->Evaluate(expected, at) - expected);
            EXPECT_EQ(back->Evaluate(got, at) - got, n);
            for (int k = 0; k < n; ++k)
                EXPECT_NEAR(got[k], expected[k], 1e-4) << seconds << " " << k;
        }
        KFCurveNode::Destroy(back);
        KFCurveNode::Destroy(take);
    }
}

TEST_F(KFCurveNodeStore, StoredFieldsFollowTheLayout)
{
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary);
        KFCurveNode* take = Take();
        const VykFieldImageBytes image = VykWriteFieldImage(
            binary, [&](VykFieldIO& io) { take->Store(io, false, true, false, "Channel", true, 4005); });
        KFCurveNode::Destroy(take);
        VykFieldImageReader reader(image);
        VykFieldIO& io = reader.io;
        // The fields are read one by one here, because a retrieved tree would not show which
        // optional fields were left out.
        ASSERT_TRUE(io.BeginReadField("Channel"));
        EXPECT_STREQ(io.ReadString(), "Transform");
        ASSERT_TRUE(io.BeginReadBlock());
        // The count covers the current block alone: the component channels nested in these five
        // are not included.
        EXPECT_EQ(io.GetFieldInstanceCount("Channel"), 5);
        EXPECT_EQ(io.GetFieldInstanceCount("UserName"), 0);  // equal to the name
        EXPECT_EQ(io.GetFieldInstanceCount("LayerType"), 0); // generic
        EXPECT_EQ(io.GetFieldInstanceCount("LayerID"), 0);   // base layer

        ASSERT_TRUE(io.BeginReadFieldInstance("Channel", 0));
        EXPECT_STREQ(io.ReadString(), "T"); // short name of the translation type
        ASSERT_TRUE(io.BeginReadBlock());
        EXPECT_EQ(io.GetFieldInstanceCount("UserName"), 0);
        EXPECT_EQ(io.ReadIntField("TimeWarpID"), 7);
        EXPECT_EQ(io.ReadIntField("LayerType"), 1);
        EXPECT_EQ(io.GetFieldInstanceCount("LayerID"), 0);
        EXPECT_EQ(io.GetFieldInstanceCount("Channel"), 3);
        ASSERT_TRUE(io.BeginReadField("LayerChannel"));
        EXPECT_STREQ(io.ReadString(), "T"); // the layer node shares the channel's header
        ASSERT_TRUE(io.BeginReadBlock());
        EXPECT_EQ(io.ReadIntField("LayerID"), 1);
        EXPECT_EQ(io.ReadIntField("LayerType"), 1);
        // Layer 3 is stored inside the block of layer 1, not beside it, so the nesting repeats the
        // chain.
        ASSERT_TRUE(io.BeginReadField("LayerChannel"));
        ASSERT_TRUE(io.BeginReadBlock());
        EXPECT_EQ(io.ReadIntField("LayerID"), 3);
        EXPECT_EQ(io.GetFieldInstanceCount("LayerChannel"), 0);
        // The ends mirror the begins, innermost first. The reader must be back in the top block
        // before channel 4 can be looked up there.
        io.EndReadBlock();
        io.EndReadField();
        io.EndReadBlock();
        io.EndReadField();
        io.EndReadBlock();
        io.EndReadField();

        ASSERT_TRUE(io.BeginReadFieldInstance("Channel", 4));
        EXPECT_STREQ(io.ReadString(), "Weight");
        ASSERT_TRUE(io.BeginReadBlock());
        EXPECT_STREQ(io.ReadStringField("UserName"), "Poids");
        EXPECT_EQ(io.GetFieldInstanceCount("LayerType"), 0);
        EXPECT_EQ(io.GetFieldInstanceCount("LayerID"), 0);
        EXPECT_EQ(io.ReadIntField("KeyVer"), 4005);
        EXPECT_EQ(io.GetFieldInstanceCount("Color"), 1);
        io.EndReadBlock();
    }

    // Without user names, and with default values only: no keys, no layer chains.
    KFCurveNode* take = Take();
    const VykFieldImageBytes image = VykWriteFieldImage(
        true, [&](VykFieldIO& io) { take->Store(io, true, false, true, "Channel", false, 4005); });
    KFCurveNode::Destroy(take);
    VykFieldImageReader reader(image);
    ASSERT_TRUE(reader.io.BeginReadField("Channel"));
    ASSERT_TRUE(reader.io.BeginReadBlock());
    ASSERT_TRUE(reader.io.BeginReadFieldInstance("Channel", 0));
    EXPECT_STREQ(reader.io.ReadString(), "Lcl Translation"); // no short names asked
    ASSERT_TRUE(reader.io.BeginReadBlock());
    EXPECT_EQ(reader.io.GetFieldInstanceCount("LayerChannel"), 0);
    reader.io.EndReadBlock();
    reader.io.EndReadField();
    ASSERT_TRUE(reader.io.BeginReadFieldInstance("Channel", 4));
    ASSERT_TRUE(reader.io.BeginReadBlock());
    EXPECT_EQ(reader.io.GetFieldInstanceCount("UserName"), 0);
    EXPECT_EQ(reader.io.GetFieldInstanceCount("KeyVer"), 0); // keyed, but default values only
    // The curve's default value is still written when its keys are left out.
    EXPECT_EQ(reader.io.GetFieldInstanceCount("Default"), 1);
}

TEST_F(KFCurveNodeStore, LayerTypesAreRepairedOnReading)
{
    struct Case
    {
        const char* name;
        int children;
        int32_t stored; // -1: no "LayerType" field
        int32_t expected;
    };
    // The name and the number of children outweigh the stored type. "R" with three children
    // becomes 2 without a field, but with two children a stored 2 falls back to 0. "MyTranslation"
    // turns a stored 0 into 1, while "Other" with three children keeps its 2.
    const Case cases[] = {
        {"R", 3, -1, 2},          {"R", 2, 2, 0},        {"R", 4, 4, 4},     {"T", 0, -1, 1},
        {"MyTranslation", 0, 0, 1}, {"Scaling", 0, -1, 3}, {"Other", 3, 2, 2}, {"Other", 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.children << " " << c.stored);
        const VykFieldImageBytes image = VykWriteFieldImage(true, [&](VykFieldIO& io) {
            WriteChannel(io, c.name, [&] {
                for (int i = 0; i < c.children; ++i)
                    WriteChannel(io, std::string(1, "XYZW"[i]).c_str(), [&] { io.WriteDoubleField("Default", 0); });
                // Leaving the field out is a case of its own, distinct from storing 0.
                if (c.stored >= 0)
                    io.WriteIntField("LayerType", c.stored);
            });
        });
        VykFieldImageReader reader(image);
        KFCurveNode* node = KFCurveNode::RetrieveNew(reader.io, false, false);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetLayerType(), c.expected);
        EXPECT_EQ(node->GetCount(), c.children);
        KFCurveNode::Destroy(node);
    }
}

TEST_F(KFCurveNodeStore, OldSectionsDropTheTypeOfLongLclNames)
{
    struct Case
    {
        const char* type;
        const char* name;
        const char* version;
        int32_t expected;
    };
    // The type is lost only where version 4000 meets the long name; a short name or version 7400
    // keeps it. The stored type is 1 in each case, so the 3 for scaling does not come from that
    // field.
    const Case cases[] = {
        {"Lcl Translation", "Lcl Translation", "4000", 0},
        {"Lcl Translation", "T", "4000", 1},
        {"Lcl Translation", "Lcl Translation", "7400", 1},
        {"Lcl Rotation", "Lcl Rotation", "4000", 0},
        {"Lcl Scaling", "S", "4000", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.version);
        // A text image is needed because the version is edited as characters below.
        VykFieldImageBytes image = VykWriteFieldImage(false, [&](VykFieldIO& io) {
            WriteChannel(io, c.name, [&] { io.WriteIntField("LayerType", 1); });
        });
        // The section version an old file would carry.
        std::string text(image.begin(), image.end());
        const size_t at = text.find("VYKVersion: 7400");
        ASSERT_NE(at, std::string::npos);
        // The 16 characters are the length of "VYKVersion: 7400". The replacement also has a
        // four-digit version, so the text keeps its size.
        text.replace(at, 16, std::string("VYKVersion: ") + c.version);
        VykFieldImageReader reader(VykFieldImageBytes(text.begin(), text.end()));
        ASSERT_TRUE(reader.opened);
        KFCurveNode* node = Channel(c.type, c.name);
        ASSERT_TRUE(node->Retrieve(reader.io, false, true, false));
        EXPECT_EQ(node->GetLayerType(), c.expected);
        // Losing the type does not cost the node its component children.
        EXPECT_EQ(node->GetCount(), 3);
        KFCurveNode::Destroy(node);
    }
}

TEST_F(KFCurveNodeStore, ChannelsFindTheChildTheyFill)
{
    const VykFieldImageBytes image = VykWriteFieldImage(false, [&](VykFieldIO& io) {
        // The T block tries several child names: X and Y match despite a suffix in parentheses,
        // with one or two spaces before it, and "Nope" matches no child and is skipped.
        WriteChannel(io, "Top", [&] {
            WriteChannel(io, "T", [&] {
                WriteChannel(io, "X (foo)", [&] { io.WriteDoubleField("Default", 5); });
                WriteChannel(io, "Y  (bar)", [&] { io.WriteDoubleField("Default", 6); });
                WriteChannel(io, "Nope", [&] { io.WriteDoubleField("Default", 1); });
                WriteChannel(io, "Z", [&] {
                    io.WriteDoubleField("Default", 7);
                    io.WriteIntField("TimeWarpID", 7);
                });
            });
        });
        // A second channel at the outer level; the later RetrieveNew call continues here, after
        // Top has been consumed.
        WriteChannel(io, "Leaf", [&] {
            io.WriteDoubleField("Default", 2);
            WriteChannel(io, "Sub", [&] { io.WriteDoubleField("Default", 3); });
        });
    });
    VykFieldImageReader reader(image);
    KFCurveNode* top = new KFCurveNode("Top", "Top", nullptr, 0, 0);
    // Its name is "Lcl Translation" while the image says "T", so the match has to come from the
    // data type.
    KFCurveNode* translation = Channel("Lcl Translation", "Lcl Translation");
    top->Add(translation);
    ASSERT_TRUE(top->Retrieve(reader.io, false, false, false));
    EXPECT_EQ(top->GetCount(), 1); // found by type, nothing created
    ASSERT_EQ(translation->GetCount(), 3);
    EXPECT_EQ(translation->Get(0)->GetCurve()->GetDefaultValue(), 5.0f);
    EXPECT_EQ(translation->Get(1)->GetCurve()->GetDefaultValue(), 6.0f);
    EXPECT_EQ(translation->Get(2)->GetCurve()->GetDefaultValue(), 7.0f);
    // A component's warp goes to the node it belongs to.
    EXPECT_EQ(translation->GetTimeWarp(), mWarp);
    EXPECT_EQ(translation->Get(2)->GetTimeWarp(), nullptr);

    // A node with a curve of its own takes no child channel.
    KFCurveNode* leaf = KFCurveNode::RetrieveNew(reader.io, false, false);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->GetCount(), 0);
    EXPECT_EQ(leaf->GetCurve()->GetDefaultValue(), 2.0f);
    // Both outer channels have been read, and running out of channels gives null.
    EXPECT_EQ(KFCurveNode::RetrieveNew(reader.io, false, false), nullptr);
    KFCurveNode::Destroy(leaf);
    KFCurveNode::Destroy(top);
}

TEST_F(KFCurveNodeStore, DamagedChannelsAreReportedAndNeverOverflow)
{
    // An empty channel name is reported and still read.
    const VykFieldImageBytes image = VykWriteFieldImage(true, [&](VykFieldIO& io) {
        WriteChannel(io, "Top", [&] { WriteChannel(io, "", [&] { io.WriteDoubleField("Default", 4); }); });
    });
    VykFieldImageReader reader(image);
    KFCurveNode* top = KFCurveNode::RetrieveNew(reader.io, false, false);
    ASSERT_NE(top, nullptr);
    // The error is recorded in the status, but reading goes on: the tree is returned and the
    // unnamed child has its default of 4.
    EXPECT_EQ(reader.status.GetCode(), 1);
    EXPECT_STREQ(reader.status.GetErrorString(), "Incomplete Animation data.");
    ASSERT_EQ(top->GetCount(), 1);
    EXPECT_EQ(top->Get(0)->GetCurve()->GetDefaultValue(), 4.0f);
    KFCurveNode::Destroy(top);

    // Channels nested far deeper than any writer goes.
    const VykFieldImageBytes shallow = VykWriteFieldImage(false, [&](VykFieldIO& io) {
        WriteChannel(io, "a", [] {});
    });
    std::string text(shallow.begin(), shallow.end());
    // Cuts everything from the first channel on, which leaves a valid file head to append the
    // handmade nesting to.
    text.erase(text.find("Channel:"));
    // 400 blocks are opened before the first is closed, so each channel lies inside the one
    // before.
    for (int i = 0; i < 400; ++i)
        text += "Channel: \"a\" {\n";
    for (int i = 0; i < 400; ++i)
        text += "}\n";
    VykFieldImageReader deep(VykFieldImageBytes(text.begin(), text.end()));
    ASSERT_TRUE(deep.opened);
    KFCurveNode* chain = KFCurveNode::RetrieveNew(deep.io, false, true);
    ASSERT_NE(chain, nullptr);
    // The limit is reported and the part read so far is still returned, so the caller has a tree
    // to destroy even after an error.
    EXPECT_NE(deep.status.GetCode(), 0);
    EXPECT_LE(Depth(chain), KFCurveNode::kMaxRetrieveDepth);
    KFCurveNode::Destroy(chain);
}

} // namespace kf_curve_node_store_test
