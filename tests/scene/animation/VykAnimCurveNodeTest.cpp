/*
 * Exercises animation curve nodes against a live manager and scene: how a node's channels mirror
 * the property it was created from, how curves attach to channels and in what order, and how
 * evaluation picks between a curve and the static channel value. Tests build a property on a
 * holder object, turn it into a typed node, attach curves and then query the node. Later cases
 * cover lookup through nested nodes, curve collection over stacks and layers, and clearing one
 * scene while a second one stays alive. Most checks concern order, counts and pointer identity
 * rather than interpolated numbers.
 */
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykSharedPropertyDefinition.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <string>

// Gives each test its own manager, one scene and one holder object, since the framework constructs
// a fresh fixture per test. The helpers build on these three members, so they can be used only
// after SetUp has succeeded.
class VykAnimCurveNodeTest : public ::testing::Test
{
protected:
    // The order matters: the scene is created from the manager and the holder inside the scene.
    // The fatal assertions end SetUp at the first null, so a later step does not work with a
    // missing parent.
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        ASSERT_NE(mManager, nullptr);
        mScene = VykScene::Create(mManager, "scene");
        ASSERT_NE(mScene, nullptr);
        mHolder = VykObject::Create(static_cast<VykObject*>(mScene), "holder");
        ASSERT_NE(mHolder, nullptr);
    }

    // Only the manager is destroyed here; the tests leave the scene, nodes and curves they created
    // to it and do not delete them one by one.
    void TearDown() override { mManager->Destroy(); }

    // A property on the holder object with the given data type and value.
    template <typename T>
    VykProperty Property(const char* name, VykStandardDataType type, const T& value)
    {
        // The template argument must suit the data type passed beside it, as the compiler does not
        // tie the two together: VykDouble3 goes with LclTranslation, a double with Number.
        VykProperty property = VykProperty::CreateOnObject(mHolder, VykGetStandardDataType(type), name);
        property.Set(value);
        return property;
    }

    // Makes the property on the holder but the node in mScene. The property handle is a local and
    // ends with this call, while its values live on as the node's channel values.
    VykAnimCurveNode* TranslationNode(double x, double y, double z)
    {
        const VykProperty property = Property("Lcl Translation", VykStandardDataType::LclTranslation,
                                              VykDouble3(x, y, z));
        return VykAnimCurveNode::CreateTypedCurveNode(property, mScene);
    }

    // The curve gets no keys, so its default value is what evaluation yields. Tests give curves
    // different defaults to tell from a result which one was used.
    VykAnimCurve* Curve(float value)
    {
        VykAnimCurve* curve = VykAnimCurve::Create(static_cast<VykObject*>(mScene), "");
        curve->SetDefaultValue(value);
        return curve;
    }

    // Joins the names in channel order with commas, so one string comparison checks count, names
    // and order together. A node without channels gives an empty string.
    static std::string ChannelNames(const VykAnimCurveNode* node)
    {
        std::string names;
        for (int i = 0; i < node->GetChannelCount(); ++i)
            names += std::string(names.empty() ? "" : ",") + node->GetChannelName(i);
        return names;
    }

    // Plain pointers without ownership in the fixture. mHolder is replaced by the test that clears
    // mScene, because the holder lives in that scene.
    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
    VykObject* mHolder = nullptr;
};

// Checks name, transform kind, channel names and channel values for the different kinds of source
// property, then the two inputs for which no node is made.
TEST_F(VykAnimCurveNodeTest, TypedNodesMirrorTheirPropertyComponents)
{
    VykAnimCurveNode* t = TranslationNode(1.0, 2.0, 3.0);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ("T", t->GetName());
    EXPECT_EQ(VykAnimCurveNode::eTransformTranslation, t->GetTransformKind());
    EXPECT_EQ("X,Y,Z", ChannelNames(t));
    EXPECT_EQ(3, t->GetTypedChannelCount());
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(i + 1.0, t->GetChannelValue(i));
    EXPECT_TRUE(t->GetChannel(0).GetFlag(eVykPropertyAnimatable));
    EXPECT_EQ(mScene, t->GetScene());

    // Each row pairs a property with the node name and kind it must lead to. The colour row shows
    // the fallback: a type that is no transform keeps the property's name and gets eTransformNone.
    struct Case {
        const char* property;
        VykStandardDataType type;
        const char* node;
        int32_t kind;
    } const kinds[] = {
        {"Lcl Rotation", VykStandardDataType::LclRotation, "R", VykAnimCurveNode::eTransformEulerRotation},
        {"Lcl Scaling", VykStandardDataType::LclScaling, "S", VykAnimCurveNode::eTransformScaling},
        {"Q", VykStandardDataType::LclQuaternion, "Q", VykAnimCurveNode::eTransformQuaternionRotation},
        {"Colour", VykStandardDataType::Color, "Colour", VykAnimCurveNode::eTransformNone},
    };
    for (const Case& c : kinds) {
        VykAnimCurveNode* node = VykAnimCurveNode::CreateTypedCurveNode(
            VykProperty::CreateOnObject(mHolder, VykGetStandardDataType(c.type), c.property), mScene);
        ASSERT_NE(node, nullptr) << c.property;
        EXPECT_STREQ(c.node, node->GetName());
        EXPECT_EQ(c.kind, node->GetTransformKind()) << c.property;
    }

    // One number: one channel with the property's own name and data type.
    VykAnimCurveNode* number =
        VykAnimCurveNode::CreateTypedCurveNode(Property("Roll", VykStandardDataType::Number, 7.5), mScene);
    ASSERT_NE(number, nullptr);
    EXPECT_EQ("Roll", ChannelNames(number));
    EXPECT_EQ(VykGetStandardDataType(VykStandardDataType::Number), number->GetChannel(0).GetPropertyDataType());
    EXPECT_DOUBLE_EQ(7.5, number->GetChannelValue(0));

    // A matrix: sixteen channels "0" to "F" in stored element order.
    VykDouble4x4 matrix;
    // Row is i / 4 and column i % 4, so i = 6 fills matrix[1][2] with 60.0. Channel 6 must then
    // read 60.0, which would fail if rows and columns were swapped.
    for (int i = 0; i < 16; ++i)
        matrix[i / 4][i % 4] = i * 10.0;
    VykAnimCurveNode* m =
        VykAnimCurveNode::CreateTypedCurveNode(Property("M", VykStandardDataType::Matrix, matrix), mScene);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ("0,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F", ChannelNames(m));
    for (int i = 0; i < 16; ++i)
        EXPECT_DOUBLE_EQ(i * 10.0, m->GetChannelValue(i));

    // Both arguments are required: an invalid property handle gives null, and so does a null scene
    // even with the holder's valid root property.
    EXPECT_EQ(nullptr, VykAnimCurveNode::CreateTypedCurveNode(VykProperty(), mScene));
    EXPECT_EQ(nullptr, VykAnimCurveNode::CreateTypedCurveNode(mHolder->GetRootProperty(), nullptr));
}

// The channels of typed nodes share their definitions: each reads as its own,
// and an edit of one channel's definition stays with that channel, also once
// the node it came from is gone.
TEST_F(VykAnimCurveNodeTest, ChannelEditsStayWithTheirNode)
{
    VykAnimCurveNode* first = TranslationNode(1.0, 2.0, 3.0);
    VykAnimCurveNode* second = TranslationNode(4.0, 5.0, 6.0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Each round changes the label and lower limit on the first node's channel, then reads the
    // channel at the same index on the second. Reading the edited handle back as well proves that
    // the edit took effect and was not merely dropped.
    for (int i = 0; i < 3; ++i) {
        VykProperty edited = first->GetChannel(i);
        ASSERT_TRUE(edited.SetLabel("Edited"));
        ASSERT_TRUE(edited.SetMinLimit(-1.0));
        const VykProperty kept = second->GetChannel(i);
        EXPECT_EQ(VykString(""), kept.GetLabel(false)) << i;
        EXPECT_FALSE(kept.HasMinLimit()) << i;
        EXPECT_EQ(VykString("Edited"), edited.GetLabel(false)) << i;
        EXPECT_DOUBLE_EQ(-1.0, edited.GetMinLimit()) << i;
    }
    EXPECT_EQ("X,Y,Z", ChannelNames(second));
    EXPECT_EQ(VykGetStandardDataType(VykStandardDataType::Number), second->GetChannel(2).GetPropertyDataType());

    // Destroying the edited node before creating the third checks that a new node starts from
    // unedited definitions, and that the second node can still be edited without affecting the
    // third.
    first->Destroy();
    VykAnimCurveNode* third = TranslationNode(7.0, 8.0, 9.0);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ("X,Y,Z", ChannelNames(third));
    EXPECT_EQ(VykString(""), third->GetChannel(1).GetLabel(false));
    EXPECT_FALSE(third->GetChannel(1).HasMinLimit());
    ASSERT_TRUE(second->GetChannel(1).SetLabel("Second"));
    EXPECT_EQ(VykString(""), third->GetChannel(1).GetLabel(false));
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(7.0 + i, third->GetChannelValue(i));

    // One definition per name and data type in a manager; none without one.
    const VykDataType& number = VykGetStandardDataType(VykStandardDataType::Number);
    // The lookups compare pointers, not contents. The same manager, class, type and name must
    // return the same object, while changing the name to Y or the type to Integer must return
    // another one.
    VykPropertyInfo* x = VykClassSharedDefinition(mManager, VykAnimCurveNode::ClassId, number, "X");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x, VykClassSharedDefinition(mManager, VykAnimCurveNode::ClassId, number, "X"));
    EXPECT_NE(x, VykClassSharedDefinition(mManager, VykAnimCurveNode::ClassId, number, "Y"));
    EXPECT_NE(x, VykClassSharedDefinition(mManager, VykAnimCurveNode::ClassId,
                                          VykGetStandardDataType(VykStandardDataType::Integer), "X"));
    EXPECT_EQ(nullptr, VykClassSharedDefinition(nullptr, VykAnimCurveNode::ClassId, number, "X"));
    EXPECT_EQ(nullptr, VykClassSharedDefinition(mManager, VykAnimCurveNode::ClassId, number, nullptr));
}

// Covers the edge cases in which the index, name and handle lookups give different answers for the
// same input.
TEST_F(VykAnimCurveNodeTest, ChannelLookupsFollowTheirIndexAndNameRules)
{
    VykAnimCurveNode* node = TranslationNode(1.0, 2.0, 3.0);
    ASSERT_NE(node, nullptr);
    // Index -1 is the odd row: GetChannel returns the first channel, X, while GetChannelName
    // returns an empty string. Past the end, at 3 or 100, the handle is invalid and the name is
    // empty.
    struct ByIndex {
        int index;
        const char* channel; // null: invalid handle
        const char* name;
    } const byIndex[] = {{-1, "X", ""}, {0, "X", "X"}, {2, "Z", "Z"}, {3, nullptr, ""}, {100, nullptr, ""}};
    for (const ByIndex& c : byIndex) {
        SCOPED_TRACE(c.index);
        const VykProperty channel = node->GetChannel(c.index);
        EXPECT_EQ(c.channel != nullptr, channel.IsValid());
        if (c.channel) {
            EXPECT_STREQ(c.channel, channel.GetName());
        }
        EXPECT_STREQ(c.name, node->GetChannelName(c.index));
    }
    // A null name means the first channel in both lookups. An empty name still gives index 0 but
    // an invalid handle, so a caller cannot take the index alone as proof of a match. Matching is
    // case sensitive: "y" gives -1.
    struct ByName {
        const char* name;
        int index;
        const char* channel;
    } const byName[] = {{nullptr, 0, "X"}, {"", 0, nullptr}, {"Y", 1, "Y"}, {"y", -1, nullptr}, {"W", -1, nullptr}};
    for (const ByName& c : byName) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(c.index, node->GetChannelIndex(c.name));
        const VykProperty channel = node->GetChannelByName(c.name);
        EXPECT_EQ(c.channel != nullptr, channel.IsValid());
        if (c.channel) {
            EXPECT_STREQ(c.channel, channel.GetName());
        }
    }
    EXPECT_TRUE(node->SetChannelValue(2, 9.0));
    EXPECT_DOUBLE_EQ(9.0, node->GetChannelValue(2));
    EXPECT_FALSE(node->SetChannelValue(3, 9.0));

    // Channels added by users go with ResetChannels; the typed ones stay.
    VykProperty::CreateChild(node->GetChannel(0).GetParent(), VykGetStandardDataType(VykStandardDataType::Number),
                             "Extra");
    // The added child shows up as a channel straight away, making three typed channels plus one.
    // ResetChannels then returns false although it removes the extra one, so its result does not
    // tell whether channels were removed.
    EXPECT_EQ(4, node->GetChannelCount());
    EXPECT_FALSE(node->ResetChannels());
    EXPECT_EQ("X,Y,Z", ChannelNames(node));
}

// Curves connected without the third argument are appended, by index or by name alike; passing
// true inserts at the front.
TEST_F(VykAnimCurveNodeTest, ConnectingFirstPutsTheCurveBeforeTheOthersInOrder)
{
    VykAnimCurveNode* node = TranslationNode(0.0, 0.0, 0.0);
    VykAnimCurve* a = Curve(1.0f);
    VykAnimCurve* b = Curve(2.0f);
    VykAnimCurve* front = Curve(3.0f);
    VykAnimCurve* back = Curve(4.0f);
    // The channel grows as a, then a b, then front a b, then front a b back. Connecting front
    // third separates its position from the order of the calls.
    EXPECT_TRUE(node->ConnectCurveToChannel(a, 1));
    EXPECT_TRUE(node->ConnectCurveToChannelByName(b, "Y"));
    EXPECT_TRUE(node->ConnectCurveToChannel(front, 1, true));
    EXPECT_TRUE(node->ConnectCurveToChannel(back, 1, false));
    const VykAnimCurve* expected[] = {front, a, b, back};
    ASSERT_EQ(4, node->GetCurveCount(1));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], node->GetCurve(1, i)) << i;
    // Reading past the last curve gives null, and counting on a channel that does not exist gives
    // 0, so neither query needs a range check beforehand.
    EXPECT_EQ(nullptr, node->GetCurve(1, 4));
    EXPECT_EQ(0, node->GetCurveCount(5));

    EXPECT_FALSE(node->ConnectCurveToChannel(nullptr, 0));
    // Index 3 is one past the last of the three channels. These refusals must leave the
    // connections alone, which the final count confirms: four curves less the one real
    // disconnection is three.
    EXPECT_FALSE(node->ConnectCurveToChannel(a, 3));
    EXPECT_FALSE(node->ConnectCurveToChannelByName(a, ""));
    EXPECT_FALSE(node->DisconnectCurveFromChannel(a, -1));
    EXPECT_FALSE(node->DisconnectCurveFromChannel(a, 3));
    EXPECT_TRUE(node->DisconnectCurveFromChannel(a, 1));
    EXPECT_EQ(3, node->GetCurveCount(1));
}

TEST_F(VykAnimCurveNodeTest, ACurveConnectedAgainIsOnItsChannelOnce)
{
    // Appended again it stays where it is; put first it moves to the front.
    for (bool first : {false, true}) {
        SCOPED_TRACE(first);
        VykAnimCurveNode* node = TranslationNode(0.0, 0.0, 0.0);
        VykAnimCurve* a = Curve(1.0f);
        VykAnimCurve* b = Curve(2.0f);
        EXPECT_TRUE(node->ConnectCurveToChannel(a, 0));
        EXPECT_TRUE(node->ConnectCurveToChannel(b, 0));
        // The second connection of b must report success without adding an entry. With first false
        // the order stays a, b; with first true it becomes b, a.
        EXPECT_TRUE(node->ConnectCurveToChannel(b, 0, first));
        ASSERT_EQ(2, node->GetCurveCount(0));
        EXPECT_EQ(first ? b : a, node->GetCurve(0, 0));
        // One disconnection must be enough to remove b. If the repeated connection had left a
        // second link, the count would still be 2 here.
        EXPECT_TRUE(node->DisconnectCurveFromChannel(b, 0));
        EXPECT_EQ(1, node->GetCurveCount(0));
        EXPECT_EQ(a, node->GetCurve(0, 0));
    }
}

// A created curve is connected to its channel, placed in the node's scene and given the channel's
// static value as its default.
TEST_F(VykAnimCurveNodeTest, CreatedCurvesTakeTheChannelValueAsDefault)
{
    VykAnimCurveNode* node = TranslationNode(1.0, 2.5, 3.0);
    // The name has to match as well as the index: null, empty and unrelated names are refused, the
    // last even for the valid channel 0. Index 3 is refused despite a correct name.
    EXPECT_EQ(nullptr, node->CreateCurve(nullptr, 1));
    EXPECT_EQ(nullptr, node->CreateCurve("", 1));
    EXPECT_EQ(nullptr, node->CreateCurve("Lcl Translation", 3));
    EXPECT_EQ(nullptr, node->CreateCurve("Elsewhere", 0));

    VykAnimCurve* curve = node->CreateCurve("Lcl Translation", 1);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve, node->GetCurve(1, 0));
    EXPECT_FLOAT_EQ(2.5f, curve->GetDefaultValue());
    EXPECT_EQ(mScene, curve->GetScene());

    // Here the node's own name "T" is accepted, where the call above used the property name "Lcl
    // Translation".
    VykAnimCurve* byName = node->CreateCurveByChannelName("T", "Z");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName, node->GetCurve(2, 0));
    EXPECT_FLOAT_EQ(3.0f, byName->GetDefaultValue());

    // A node outside any scene has nowhere to put a curve.
    VykAnimCurveNode* loose = VykAnimCurveNode::Create(mManager, "T");
    EXPECT_EQ(nullptr, loose->CreateCurve("T", 0));
}

// Runs CreateChannelCurves on one node and CreateCurve channel by channel on a twin made from the
// same property, then compares links, counts and defaults.
TEST_F(VykAnimCurveNodeTest, ChannelCurvesMadeInOnePassAreThoseMadeOneByOne)
{
    struct Case {
        int request;
        bool curveOnFirstChannel;
        int made;
    };
    // Asking for 5 on a node with three channels makes 3, and asking for 0 makes none. The fourth
    // row starts with a curve already on channel 0, so the new one has to go behind it.
    const Case cases[] = {{3, false, 3}, {2, false, 2}, {5, false, 3}, {3, true, 3}, {0, false, 0}};
    for (const Case& c : cases) {
        // Packs the row into one number for failure output: a request of 3 with a curve already
        // present shows as 31, without one as 30.
        SCOPED_TRACE(c.request * 10 + c.curveOnFirstChannel);
        const VykProperty property =
            Property("Lcl Translation", VykStandardDataType::LclTranslation, VykDouble3(1.0, -2.5, 3.0));
        VykAnimCurveNode* bulk = VykAnimCurveNode::CreateTypedCurveNode(property, mScene);
        VykAnimCurveNode* single = VykAnimCurveNode::CreateTypedCurveNode(property, mScene);
        ASSERT_NE(bulk, nullptr);
        ASSERT_NE(single, nullptr);
        if (c.curveOnFirstChannel) {
            bulk->ConnectCurveToChannel(Curve(9.0f), 0);
            single->ConnectCurveToChannel(Curve(9.0f), 0);
        }
        // The scene's view of its curves, made before them, counts them too.
        const VykCriteria sceneCurves = VykCriteria::ObjectType(VykAnimCurve::ClassId);
        // Taken after the preparatory curves are connected, so only those made by the bulk call
        // add to it. The second count has to come before the loop, where the twin node adds curves
        // to the same scene.
        const int before = mScene->GetRootProperty().GetSrcObjectCountByCriteria(sceneCurves);
        // Five slots match the largest request. Starting them at null lets the check at the end of
        // the pass show that slots beyond the made count were not written.
        VykAnimCurve* curves[5] = {};
        ASSERT_EQ(c.made, bulk->CreateChannelCurves(curves, c.request));
        EXPECT_EQ(before + c.made, mScene->GetRootProperty().GetSrcObjectCountByCriteria(sceneCurves));
        for (int i = 0; i < c.made; ++i) {
            VykAnimCurve* one = single->CreateCurve("Lcl Translation", i);
            ASSERT_NE(one, nullptr);
            ASSERT_NE(curves[i], nullptr);
            // Position of the new curve on its channel: 1 on channel 0 when a curve was connected
            // there beforehand, otherwise 0.
            const int behind = i == 0 && c.curveOnFirstChannel ? 1 : 0;
            EXPECT_EQ(curves[i], bulk->GetCurve(i, behind));
            EXPECT_EQ(one, single->GetCurve(i, behind));
            EXPECT_EQ(bulk->GetCurveCount(i), single->GetCurveCount(i));
            // Compares the default held by the underlying KFCurve as well as the one read through
            // the curve, so both must agree with the single path and the channel value.
            EXPECT_FLOAT_EQ(one->GetKFCurve()->GetDefaultValue(), curves[i]->GetKFCurve()->GetDefaultValue());
            EXPECT_FLOAT_EQ(static_cast<float>(bulk->GetChannelValue(i)), curves[i]->GetDefaultValue());
            // The same links in the same order: the scene first, then the channel.
            EXPECT_EQ(mScene, curves[i]->GetScene());
            EXPECT_EQ(mScene, curves[i]->GetDocument());
            const VykProperty root = curves[i]->GetRootProperty();
            ASSERT_EQ(one->GetRootProperty().GetDstCount(), root.GetDstCount());
            EXPECT_EQ(mScene->GetRootProperty(), root.GetDst(0));
            EXPECT_EQ(bulk->GetChannel(i), root.GetDst(1));
            EXPECT_TRUE(mScene->GetRootProperty().IsConnectedSrcObject(curves[i]));
        }
        for (int i = c.made; i < 5; ++i)
            EXPECT_EQ(nullptr, curves[i]);
        bulk->Destroy();
        single->Destroy();
        // The handle is const, so Destroy is called on a temporary copy that refers to the same
        // property.
        VykProperty(property).Destroy();
    }
    VykAnimCurve* none[1] = {};
    EXPECT_EQ(0, TranslationNode(0, 0, 0)->CreateChannelCurves(nullptr, 1));
    // A node outside any scene has nowhere to put a curve.
    EXPECT_EQ(0, VykAnimCurveNode::Create(mManager, "T")->CreateChannelCurves(none, 1));
    EXPECT_EQ(nullptr, none[0]);
}

// With several curves on a channel only the one at index 0 counts; a channel with no curve gives
// its static value.
TEST_F(VykAnimCurveNodeTest, EvaluationTakesTheFirstCurveOrTheStaticValue)
{
    VykAnimCurveNode* node = TranslationNode(1.0, 2.0, 3.0);
    // The curve with 99 is connected second and must not influence the result: channel 1 evaluates
    // to 20, while channels 0 and 2 keep 1 and 3.
    node->ConnectCurveToChannel(Curve(20.0f), 1);
    node->ConnectCurveToChannel(Curve(99.0f), 1);
    double out[3] = {};
    node->Evaluate(out, VykTime(5));
    EXPECT_DOUBLE_EQ(1.0, out[0]);
    EXPECT_DOUBLE_EQ(20.0, out[1]);
    EXPECT_DOUBLE_EQ(3.0, out[2]);

    // Too small a buffer is refused untouched.
    double small[2] = {-1.0, -1.0};
    EXPECT_FALSE(node->EvaluateChannels(small, 2, VykTime(5)));
    EXPECT_DOUBLE_EQ(-1.0, small[0]);
    EXPECT_FALSE(node->EvaluateChannels(nullptr, 3, VykTime(5)));
    EXPECT_TRUE(node->EvaluateChannels(out, 3, VykTime(5)));

    // A channel added after the first evaluation is evaluated too.
    VykProperty::CreateChild(node->GetChannel(0).GetParent(), VykGetStandardDataType(VykStandardDataType::Number),
                             "W")
        .Set(4.0);
    // The node now has four channels, so the buffer has to grow with it; the three-element array
    // used above would be too small.
    double four[4] = {};
    EXPECT_TRUE(node->EvaluateChannels(four, 4, VykTime(5)));
    EXPECT_DOUBLE_EQ(4.0, four[3]);

    // The count includes channels without a curve: only Y has curves, yet the result is 4.
    // Afterwards the static value of Y is 20, taken from its first curve, instead of 2.
    EXPECT_EQ(4, node->SyncChannelValuesFromCurves());
    EXPECT_DOUBLE_EQ(20.0, node->GetChannelValue(1));
    // Curves without keys do not animate the node.
    EXPECT_FALSE(node->IsAnimated(true));
}

TEST_F(VykAnimCurveNodeTest, EvaluationGivesEachCurvesOwnValueWhereverTheLastOneWas)
{
    // Where a channel's last evaluation found its key is kept for the next
    // one; times jumping back and forth, a curve put first on its channel
    // that has fewer keys than the one before and a channel added later must
    // all give the curves' values at each time.
    VykAnimCurveNode* node = TranslationNode(1.0, 2.0, 3.0);
    // Places keys one second apart from time 0. Values follow (k * 7) % 5, which runs 0, 2, 4, 1,
    // 3 and repeats, so neighbouring keys differ and a result from the wrong key segment is likely
    // to show.
    const auto keyed = [&](int keys, float scale) {
        VykAnimCurve* curve = Curve(0.0f);
        for (int k = 0; k < keys; ++k)
            curve->SetKeyFields(k, VykTime(int64_t(k) * VykTime::kTicksPerSecond), scale * float((k * 7) % 5));
        return curve;
    };
    VykAnimCurve* many = keyed(60, 1.0f);
    node->ConnectCurveToChannel(many, 0);
    node->ConnectCurveToChannel(keyed(3, -2.0f), 2);
    // The times jump in both directions and leave the keyed range. The sixty keys span 0 to 59
    // seconds, so -1.0 lies before the first key, while 59.5 and 61.0 lie after the last.
    const double seconds[] = {0.5, 58.25, 1.75, 30.5, 59.5, -1.0, 61.0, 29.9, 2.0};
    const auto expectCurveValues = [&](const char* when) {
        SCOPED_TRACE(when);
        // Four entries leave room for the channel added later. The channel count is read anew on
        // each call, so the same lambda serves before and after that change.
        double out[4] = {};
        const int channels = node->GetEvaluatedChannelCount();
        for (double s : seconds) {
            const VykTime time(int64_t(s * double(VykTime::kTicksPerSecond)));
            node->Evaluate(out, time);
            for (int c = 0; c < channels; ++c) {
                VykAnimCurve* curve = node->GetCurve(c, 0);
                // Resetting this to 0 for each query makes the expected value independent of where
                // the previous search ended. The comparison is exact, because a kept position may
                // change the speed but not the result.
                int fresh = 0;
                const double expected = curve ? double(curve->Evaluate(time, &fresh)) : node->GetChannelValue(c);
                EXPECT_EQ(out[c], expected) << s << " channel " << c;
            }
        }
    };
    expectCurveValues("first curves");
    // A position remembered from the sixty-key curve can lie far beyond the two keys of this one,
    // so it must not be used as it stands.
    node->ConnectCurveToChannel(keyed(2, 3.0f), 0, true);
    expectCurveValues("a curve of two keys put first");
    VykProperty::CreateChild(node->GetChannel(0).GetParent(), VykGetStandardDataType(VykStandardDataType::Number),
                             "W")
        .Set(4.0);
    node->ConnectCurveToChannel(keyed(40, 0.5f), 3);
    expectCurveValues("a channel added");
    // Removes the two-key curve, which puts the sixty-key curve back at index 0. The change now
    // goes from few keys to many.
    node->DisconnectCurveFromChannel(node->GetCurve(0, 0), 0);
    expectCurveValues("the first curve taken off");
}

TEST_F(VykAnimCurveNodeTest, FindsNodesByMappedNameAndSurvivesSubNodeCycles)
{
    VykAnimCurveNode* top = VykAnimCurveNode::Create(static_cast<VykObject*>(mScene), "T");
    VykAnimCurveNode* rotation = VykAnimCurveNode::Create(static_cast<VykObject*>(mScene), "R");
    VykAnimCurveNode* scaling = VykAnimCurveNode::Create(static_cast<VykObject*>(mScene), "S");
    // Builds a chain in which scaling lies below rotation and rotation below top. Finding scaling
    // from top therefore takes a search through two levels, not just the direct children.
    top->GetRootProperty().ConnectSrcObject(rotation);
    rotation->GetRootProperty().ConnectSrcObject(scaling);

    struct Case {
        const char* name;
        VykAnimCurveNode* found;
    } const cases[] = {
        {"Translation", top}, {"Lcl Translation", top}, {"Lcl Rotation", rotation}, {"Lcl Scaling", scaling},
        {"R", rotation},      {"Elsewhere", nullptr},   {"", nullptr},             {nullptr, nullptr},
    };
    // Both "Translation" and "Lcl Translation" must lead to the node named "T", and the search
    // includes the starting node itself. Null, empty and unknown names give null.
    for (const Case& c : cases)
        EXPECT_EQ(c.found, top->FindCurveNode(c.name)) << (c.name ? c.name : "(null)");

    EXPECT_TRUE(top->IsComposite());
    EXPECT_FALSE(scaling->IsComposite());

    // Sub curve nodes connected in a cycle are walked once.
    scaling->GetRootProperty().ConnectSrcObject(top);
    EXPECT_EQ(nullptr, top->FindCurveNode("Elsewhere"));
    EXPECT_FALSE(top->IsAnimated(true));
    // The span is filled with known values first, because a false result must leave the caller's
    // span as it was.
    VykTimeSpan span(VykTime(1), VykTime(2));
    EXPECT_FALSE(top->GetKeyTimeSpan(span));
    EXPECT_EQ(VykTimeSpan(VykTime(1), VykTime(2)), span);
}

TEST_F(VykAnimCurveNodeTest, QuaternionInterpolationAcceptsModesUpToFour)
{
    VykAnimCurveNode* node = TranslationNode(0.0, 0.0, 0.0);
    // Accepted values are read back each time. As 4 is the last of them, it is also the value that
    // must survive the two refused calls below.
    for (uint16_t mode : {0, 1, 4}) {
        EXPECT_TRUE(node->SetQuaternionInterpolation(mode));
        EXPECT_EQ(mode, node->GetQuaternionInterpolation());
    }
    EXPECT_FALSE(node->SetQuaternionInterpolation(5));
    EXPECT_FALSE(node->SetQuaternionInterpolation(0xffff));
    EXPECT_EQ(4, node->GetQuaternionInterpolation());
    // Through the legacy tree, a channel without curve gives its static value.
    node->SetChannelValue(0, 6.0);
    double out[3] = {};
    node->Evaluate(out, VykTime(0));
    EXPECT_DOUBLE_EQ(6.0, out[0]);
}

// The source has the translation kind and interpolation 2, so the copy's eTransformNone shows that
// the kind is left out while the typed count and the interpolation are carried over.
TEST_F(VykAnimCurveNodeTest, CopyTakesTypedCountAndInterpolationButNotTheKind)
{
    VykAnimCurveNode* node = TranslationNode(1.0, 2.0, 3.0);
    node->SetQuaternionInterpolation(2);
    VykAnimCurveNode* copy = VykAnimCurveNode::Create(static_cast<VykObject*>(mScene), "copy");
    copy->Copy(*node);
    EXPECT_EQ(3, copy->GetTypedChannelCount());
    EXPECT_EQ(2, copy->GetQuaternionInterpolation());
    EXPECT_EQ(VykAnimCurveNode::eTransformNone, copy->GetTransformKind());
}

// Fixes the result order of the two collecting functions: by layer, then by node within the layer,
// then by channel, then by curve on the channel.
TEST_F(VykAnimCurveNodeTest, CollectsCurvesByLayerNodeChannelAndCurve)
{
    VykProperty a = Property("a", VykStandardDataType::Vector, VykDouble3(1, 2, 3));
    VykProperty b = Property("b", VykStandardDataType::Number, 4.0);
    VykObject* other = VykObject::Create(static_cast<VykObject*>(mScene), "other");
    VykProperty c = VykProperty::CreateOnObject(other, VykGetStandardDataType(VykStandardDataType::Number), "c");
    for (VykProperty* p : {&a, &b, &c})
        p->ModifyFlag(eVykPropertyAnimatable, true);
    VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(mScene), "take");
    VykAnimLayer* first = VykAnimLayer::Create(static_cast<VykObject*>(stack), "first");
    VykAnimLayer* second = VykAnimLayer::Create(static_cast<VykObject*>(stack), "second");
    // The node for c goes into the first layer before the node for b goes into the second, so cc
    // must come ahead of bb. Two curves on channel 2 of a test the innermost level of the order.
    VykAnimCurveNode* na = first->CreateCurveNode(a);
    VykAnimCurveNode* nc = first->CreateCurveNode(c);
    VykAnimCurveNode* nb = second->CreateCurveNode(b);
    ASSERT_TRUE(na && nb && nc);
    VykAnimCurve* a0 = na->CreateCurve("a", 0);
    VykAnimCurve* a2 = na->CreateCurve("a", 2);
    VykAnimCurve* a2b = na->CreateCurve("a", 2);
    VykAnimCurve* cc = nc->CreateCurve("c", 0);
    VykAnimCurve* bb = nb->CreateCurve("b", 0);

    VykArray<VykAnimCurve*> curves;
    // A stale entry placed in the array beforehand. The expected count of 5 rather than 6 shows
    // that collecting replaces the contents instead of appending.
    curves.Add(nullptr);
    VykCollectAnimStackCurves(stack, curves);
    const VykAnimCurve* all[] = {a0, a2, a2b, cc, bb};
    ASSERT_EQ(5, curves.GetCount());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(all[i], curves[i]) << i;

    // The property c sits on the other object, so cc drops out although its node shares a layer
    // with the one for a. The remaining four keep their relative order.
    VykCollectObjectAnimCurves(mHolder, stack, curves);
    const VykAnimCurve* own[] = {a0, a2, a2b, bb};
    ASSERT_EQ(4, curves.GetCount());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(own[i], curves[i]) << i;

    // A null stack still empties the array, so results of an earlier call do not linger. The same
    // holds for the stack-wide function below, checked with a fresh entry.
    VykCollectObjectAnimCurves(mHolder, nullptr, curves);
    EXPECT_EQ(0, curves.GetCount());
    curves.Add(nullptr);
    VykCollectAnimStackCurves(nullptr, curves);
    EXPECT_EQ(0, curves.GetCount());
}

// A scene cleared with its curve nodes and curves: whatever dies, what stays
// (in a second scene) keeps no link to it, and what the cleared scene's nodes
// shared with it is let go of as a single disconnection would.
TEST_F(VykAnimCurveNodeTest, ClearingTheSceneLetsGoOfCurvesAndNodesKeptElsewhere)
{
    // Selects what ties the second scene to the first one: nothing, a curve living in the second
    // scene, a node there using a curve of the first, or a plain property there linked to such a
    // curve.
    enum class Kept { Nothing, CurveOnTheChannel, NodeOfTheCurve, SecondLinkOfTheCurve };
    for (Kept kept : {Kept::Nothing, Kept::CurveOnTheChannel, Kept::NodeOfTheCurve, Kept::SecondLinkOfTheCurve}) {
        SCOPED_TRACE(static_cast<int>(kept));
        VykScene* other = VykScene::Create(mManager, "other");
        VykObject* outside = VykObject::Create(static_cast<VykObject*>(other), "outside");
        VykProperty target =
            VykProperty::CreateOnObject(outside, VykGetStandardDataType(VykStandardDataType::Number), "target");
        VykAnimCurveNode* node = TranslationNode(1.0, 2.0, 3.0);
        VykAnimCurve* curves[3] = {};
        ASSERT_EQ(3, node->CreateChannelCurves(curves, 3));
        // One more curve on the first channel: made in the other scene when it stays.
        VykAnimCurve* extra = VykAnimCurve::Create(
            static_cast<VykObject*>(kept == Kept::CurveOnTheChannel ? other : static_cast<VykObject*>(mScene)), "");
        ASSERT_TRUE(node->ConnectCurveToChannel(extra, 0));
        VykAnimCurveNode* keeper = nullptr;
        if (kept == Kept::NodeOfTheCurve) {
            keeper = VykAnimCurveNode::CreateTypedCurveNode(target, other);
            // Puts a curve from mScene on a node in the other scene. Clearing has to remove this
            // link from the surviving side, checked below as a source count of 0 on the keeper's
            // channel.
            ASSERT_TRUE(keeper->ConnectCurveToChannel(curves[1], 0));
        }
        if (kept == Kept::SecondLinkOfTheCurve) {
            ASSERT_TRUE(target.ConnectSrcObject(curves[2]));
        }

        mScene->Clear();
        // The old holder belonged to the cleared scene. The next pass needs a new one, because
        // TranslationNode creates its property on mHolder.
        mHolder = VykObject::Create(static_cast<VykObject*>(mScene), "holder");
        // Only in this case does extra live in the other scene. In the others it was created in
        // mScene, so its pointer must not be used after Clear.
        if (kept == Kept::CurveOnTheChannel) {
            // The kept curve belongs to its own scene only.
            ASSERT_EQ(1, extra->GetRootProperty().GetDstCount());
            EXPECT_EQ(other->GetRootProperty(), extra->GetRootProperty().GetDst(0));
        }
        if (keeper) {
            EXPECT_EQ(0, keeper->GetChannel(0).GetSrcCount());
        }
        EXPECT_EQ(0, target.GetSrcCount());
        // Destroyed within the pass, after the last use of target and keeper, so the next pass
        // starts with a new second scene.
        other->Destroy();
    }
}
