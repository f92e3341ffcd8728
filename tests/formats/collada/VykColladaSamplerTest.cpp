// Samplers: read from an animation element, applied to curves and to a
// node's transform curves, and written back from a curve.
#include "vyksdk/formats/VykFormatsStartup.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/animation/VykDefaultKeyImplementation.h"
#include "vyksdk/formats/collada/VykColladaSampler.h"
#include "vyksdk/foundation/VykXml.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace vyk_collada_sampler_test {

// One source of count elements of stride values.
std::string Source(const std::string& id, const std::string& values, int count, int stride = 1,
                   const char* array = "float_array")
{
    // Count and stride are written as given and never compared with the values, so a test can
    // state a false count on purpose: values "0 1" with count 3 produce an accessor that asks for
    // more than the array holds. The array's id is the source's id plus "-a".
    return "<source id='" + id + "'><" + array + " id='" + id + "-a'>" + values + "</" + array +
           "><technique_common><accessor source='#" + id + "-a' count='" + std::to_string(count) + "' stride='" +
           std::to_string(stride) + "'/></technique_common></source>";
}

// An animation with the given sources and a sampler over the semantics listed.
std::string Animation(const std::string& sources, const std::string& inputs)
{
    // The id 'anim' is the name that the warning about key times quotes. The sampler is a direct
    // child of the animation, next to its sources.
    return "<animation id='anim'>" + sources + "<sampler id='s'>" + inputs +
           "</sampler><channel source='#s' target='Box/translate.X'/></animation>";
}

std::string Input(const char* semantic, const char* source)
{
    // The '#' is added here, so callers pass the bare source id.
    return std::string("<input semantic='") + semantic + "' source='#" + source + "'/>";
}

// A key's stored data slot: 0 right slope, 1 next-left slope.
float Data(VykAnimCurve* curve, int key, int slot)
{
    // Slot 1 of a key describes the far end of its segment: the slope arriving at key 1 is read
    // from key 0.
    return curve->GetKey(key).GetImplementation()->GetData(slot);
}

// Relies on the sources being named "t" for times and "v" for values, as in every Animation call
// of these tests.
const std::string kTimesAndValues = Input("INPUT", "t") + Input("OUTPUT", "v");

// Gives each test a manager, a scene and an empty curve, plus one sampler that Read fills from XML
// text. The parsed document stays alive between calls because mSources holds pointers into it; it
// is released by the next Read or by TearDown.
class ColladaSampler : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykFormatsKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
        mCurve = VykAnimCurve::Create(static_cast<VykObject*>(mScene), "curve");
    }
    void TearDown() override
    {
        // mRoot is still null here when a test never parsed anything, as in the writing test.
        VykXmlFreeDocumentOf(mRoot);
        mManager->Destroy();
    }
    // Parses the animation and reads it into the sampler.
    bool Read(const std::string& animation)
    {
        // Releases the document of an earlier call, so a test may call Read repeatedly, once for
        // each row of a table. The pointers in mSources go stale with it, hence the clear() before
        // the index is refilled.
        VykXmlFreeDocumentOf(mRoot);
        mRoot = VykXmlReadMemory(animation.c_str(), 0);
        mSources.clear();
        std::vector<xmlNodePtr> sources;
        VykColladaDom::CollectDescendants(mRoot, "source", sources);
        for (xmlNodePtr source : sources)
            mSources[VykColladaDom::GetAttribute(source, "id").Buffer()] = source;
        // Returns the sampler's own verdict. The tests keep it apart from the result of
        // ApplyToCurve: a sampler can read well and still have nothing that fits a curve.
        return mSampler.Read(mRoot, mSources);
    }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
    VykAnimCurve* mCurve = nullptr;
    xmlNodePtr mRoot = nullptr;
    // Maps a source id to its node inside the document of mRoot; the nodes belong to that
    // document.
    VykColladaSourceIndex mSources;
    VykColladaSampler mSampler;
};

TEST_F(ColladaSampler, BezierTangentsGiveSlopesAndWeights)
{
    // With one number per tangent, only the value of the control point is given and its time lies
    // a third of the way along the segment. The keys are 1 second apart and both hold 0, so the
    // out tangent 1.5 gives a right slope of 1.5 / (1/3) = 4.5, with the weight 1/3 checked below.
    ASSERT_TRUE(Read(Animation(Source("t", "0 1", 2) + Source("v", "0 0", 2) + Source("i", "BEZIER BEZIER", 2, 1, "Name_array") +
                                   Source("in", "0 0.5", 2) + Source("out", "1.5 0", 2),
                               kTimesAndValues + Input("INTERPOLATION", "i") + Input("IN_TANGENT", "in") +
                                   Input("OUT_TANGENT", "out"))));
    ASSERT_TRUE(mSampler.ApplyToCurve(mCurve, 0, 1.0));
    ASSERT_EQ(mCurve->GetKeyCount(), 2);
    EXPECT_EQ(mCurve->GetKeyInterpolation(0), eVykKeyCubic);
    EXPECT_EQ(mCurve->GetKeyTangentMode(0), eVykKeyTangentUser);
    EXPECT_FLOAT_EQ(Data(mCurve, 0, 0), 4.5f);
    EXPECT_FLOAT_EQ(Data(mCurve, 0, 1), 1.5f);
    EXPECT_FLOAT_EQ(Data(mCurve, 1, 0), 0.0f);  // the last key has no segment
    EXPECT_TRUE(mCurve->IsKeyRightWeighted(0));
    EXPECT_NEAR(mCurve->GetKeyRightWeight(0), 1.0 / 3.0, 1e-3);
}

TEST_F(ColladaSampler, AppliesInterpolationsByTheTable)
{
    // One row of the table: the XML to read, what ApplyToCurve returns, and the state expected of
    // key 0.
    struct Case
    {
        const char* what;
        std::string sources;
        std::string inputs;
        // False does not mean that nothing was written: the loop still expects two keys and checks
        // key 0 in those rows.
        bool applied;
        int32_t interpolation;  // of key 0
        float rightSlope;       // of key 0, NaN where the curve computes it
        // NaN here also means that the number is not compared.
        float rightWeight;
    };
    const std::string times = Source("t", "0 2", 2);
    const std::string values = Source("v", "1 5", 2);
    const std::string both = kTimesAndValues + Input("INTERPOLATION", "i");
    // NaN compares unequal to everything, itself included, so it can only serve as a marker
    // through std::isnan below.
    const float kComputed = std::numeric_limits<float>::quiet_NaN();
    // Every row has keys (0, 1) and (2, 5). In "pair tangents" key 0 has the control point (1, 3):
    // the slope is (3 - 1) / (1 - 0) = 2 and the weight is 1 of 2 seconds, 0.5. With the control
    // point (0, 7) the time distance is 0, so slope and weight are expected to be 0 instead of a
    // division by zero. The short array still holds the pair of key 0, which is why that row
    // expects the same 2 and 0.5.
    const Case cases[] = {
        {"no names: linear", times + values, kTimesAndValues, true, eVykKeyLinear, 0.0f, 1.0f / 3},
        {"step holds", times + values + Source("i", "STEP STEP", 2, 1, "Name_array"), both, true, eVykKeyConstant, 0.0f,
         1.0f / 3},
        {"bezier without tangents: automatic", times + values + Source("i", "BEZIER BEZIER", 2, 1, "Name_array"), both,
         true, eVykKeyCubic, kComputed, 1.0f / 3},
        {"bezier before linear: straight slope even with tangents",
         times + values + Source("i", "BEZIER LINEAR", 2, 1, "Name_array") + Source("in", "9 9", 2),
         both + Input("IN_TANGENT", "in"), true, eVykKeyCubic, 0.0f, 1.0f / 3},
        {"pair tangents at the key time: slope and weight 0",
         times + values + Source("i", "BEZIER BEZIER", 2, 1, "Name_array") + Source("out", "0 7 2 5", 2, 2),
         both + Input("OUT_TANGENT", "out"), true, eVykKeyCubic, 0.0f, 0.0f},
        {"pair tangents", times + values + Source("i", "BEZIER BEZIER", 2, 1, "Name_array") + Source("out", "1 3 2 5", 2, 2),
         both + Input("OUT_TANGENT", "out"), true, eVykKeyCubic, 2.0f, 0.5f},
        {"short tangent array: not overread, flat",
         times + values + Source("i", "BEZIER BEZIER", 2, 1, "Name_array") + Source("out", "1 3", 1, 2),
         both + Input("OUT_TANGENT", "out"), true, eVykKeyCubic, 2.0f, 0.5f},
        {"hermite", times + values + Source("i", "HERMITE HERMITE", 2, 1, "Name_array") + Source("out", "0.5 0", 2),
         both + Input("OUT_TANGENT", "out"), true, eVykKeyCubic, 1.0f, 1.0f / 3},
        {"hermite with another stride: false", times + values + Source("i", "HERMITE HERMITE", 2, 1, "Name_array") +
                                                   Source("out", "0.5 0 0 0", 2, 2),
         both + Input("OUT_TANGENT", "out"), false, eVykKeyCubic, 1.0f, 1.0f / 3},
        {"unknown name read as bezier, false",
         times + values + Source("i", "CARDINAL LINEAR", 2, 1, "Name_array"), both, false, eVykKeyCubic, kComputed,
         kComputed},
    };
    for (const Case& c : cases) {
        // The curve is shared by all rows, so the keys of the row before have to go first.
        mCurve->ClearKeys();
        // Reading must succeed even in the rows that expect false; an unknown name or an unusual
        // stride only matters when the sampler is applied.
        ASSERT_TRUE(Read(Animation(c.sources, c.inputs))) << c.what;
        std::vector<VykString> warnings;
        EXPECT_EQ(mSampler.ApplyToCurve(mCurve, 0, 1.0, &warnings), c.applied) << c.what;
        ASSERT_EQ(mCurve->GetKeyCount(), 2) << c.what;
        EXPECT_EQ(mCurve->GetKeyInterpolation(0), c.interpolation) << c.what;
        EXPECT_FLOAT_EQ(mCurve->GetKeyValue(1), 5.0f) << c.what;
        // Slopes and weights are compared on cubic keys only, so the numbers given in the linear
        // and constant rows are not tested.
        if (c.interpolation == eVykKeyCubic && !std::isnan(c.rightSlope)) {
            EXPECT_NEAR(Data(mCurve, 0, 0), c.rightSlope, 1e-4) << c.what;
        }
        if (c.interpolation == eVykKeyCubic && !std::isnan(c.rightWeight)) {
            EXPECT_NEAR(mCurve->GetKeyRightWeight(0), c.rightWeight, 1e-3) << c.what;
        }
        if (c.interpolation == eVykKeyConstant) {
            EXPECT_EQ(mCurve->GetKeyConstantMode(0), 0) << c.what;
        }
    }
}

TEST_F(ColladaSampler, UnsupportedNamesAndBadTimesAreWarned)
{
    // 1e400 is too large for a double and becomes infinity. Read accepts it, unlike the text "nan"
    // in the next test, and the key is dropped on applying. The remaining keys move up: key 1 of
    // the curve is the third entry, at time 2 with the name CARDINAL, and key 2 shares its time.
    ASSERT_TRUE(Read(Animation(Source("t", "0 1e400 2 2", 4) + Source("v", "1 2 3 4", 4) +
                                   Source("i", "BEZIER LINEAR CARDINAL LINEAR", 4, 1, "Name_array") + Source("out", "3 3 3 3", 4),
                               kTimesAndValues + Input("INTERPOLATION", "i") + Input("OUT_TANGENT", "out"))));
    std::vector<VykString> warnings;
    EXPECT_FALSE(mSampler.ApplyToCurve(mCurve, 0, 1.0, &warnings));
    ASSERT_EQ(mCurve->GetKeyCount(), 3);  // the infinite time is left out
    // Fatal on a mismatch, since the two lines after it index the vector.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_STREQ(warnings[0].Buffer(), "A key time that is not finite is ignored in animation \"anim\".");
    EXPECT_STREQ(warnings[1].Buffer(),
                 "This interpolation type is not supported: CARDINAL It will be interpreted as BEZIER.");
    // Two keys at one time (dt = 0): flat slopes, never a division by zero.
    EXPECT_FLOAT_EQ(Data(mCurve, 1, 0), 0.0f);
    // Key 0 has no in tangent to read, so the slope arriving at key 1 is flat as well.
    EXPECT_FLOAT_EQ(Data(mCurve, 0, 1), 0.0f);
}

TEST_F(ColladaSampler, RefusesSourcesThatDoNotHoldTheirCounts)
{
    struct Case
    {
        const char* what;
        std::string sources;
        bool read;
        // Compared only in rows that read; the rows that are refused never reach the curve.
        int keys;
    };
    // Only the first row may pass: three times and four values with counts of 2 give two keys, and
    // the surplus is ignored. 2147483647 is the largest signed 32-bit value, so the count has to
    // be checked against the text before it is used as a size. In the last row each source is
    // consistent in itself, and only comparing two times with one value shows the error.
    const Case cases[] = {
        {"a longer array than its accessor is legal", Source("t", "0 1 2", 2) + Source("v", "5 6 7 8", 2), true, 2},
        {"fewer values than the accessor asks", Source("t", "0 1", 3) + Source("v", "5 6 7", 3), false, 0},
        {"a count beyond what the text can hold", Source("t", "0 1", 2147483647) + Source("v", "5 6", 2), false, 0},
        {"a negative count", Source("t", "0 1", -2) + Source("v", "5 6", 2), false, 0},
        {"a zero stride", Source("t", "0 1", 2) + Source("v", "5 6", 2, 0), false, 0},
        {"nan is no double", Source("t", "0 nan", 2) + Source("v", "5 6", 2), false, 0},
        {"fewer outputs than keys", Source("t", "0 1", 2) + Source("v", "5", 1), false, 0},
    };
    for (const Case& c : cases) {
        // A new sampler for each row, so a refused read cannot pass on data left by an earlier
        // one. The document still goes into mRoot, where the fixture releases it.
        VykColladaSampler sampler;
        VykXmlFreeDocumentOf(mRoot);
        mRoot = VykXmlReadMemory(Animation(c.sources, kTimesAndValues).c_str(), 0);
        VykColladaSourceIndex sources;
        std::vector<xmlNodePtr> found;
        VykColladaDom::CollectDescendants(mRoot, "source", found);
        for (xmlNodePtr source : found)
            sources[VykColladaDom::GetAttribute(source, "id").Buffer()] = source;
        EXPECT_EQ(sampler.Read(mRoot, sources), c.read) << c.what;
        if (c.read) {
            mCurve->ClearKeys();
            EXPECT_TRUE(sampler.ApplyToCurve(mCurve, 0, 1.0)) << c.what;
            EXPECT_EQ(mCurve->GetKeyCount(), c.keys) << c.what;
        }
    }
    // Without INPUT or OUTPUT: read, but nothing to apply.
    ASSERT_TRUE(Read(Animation(Source("t", "0 1", 2), Input("INPUT", "t"))));
    EXPECT_FALSE(mSampler.ApplyToCurve(mCurve, 0, 1.0));
}

TEST_F(ColladaSampler, AppliesMatricesToTheTransformCurves)
{
    // Each key holds 16 numbers, a 4x4 matrix written row by row, so the translation is the last
    // number of the first three rows: 1, 2, 3 at time 0. The second matrix has 2 on the diagonal,
    // a uniform scale without translation.
    ASSERT_TRUE(Read(Animation(Source("t", "0 1", 2) +
                                   Source("v", "1 0 0 1 0 1 0 2 0 0 1 3 0 0 0 1  2 0 0 0 0 2 0 0 0 0 2 0 0 0 0 1", 2, 16),
                               kTimesAndValues)));
    EXPECT_EQ(mSampler.GetOutputStride(), 16);
    // A matrix has no single value to put on one curve, so this call must refuse and leave the
    // work to ApplyToTransform.
    EXPECT_FALSE(mSampler.ApplyToCurve(mCurve, 0, 1.0));
    VykNode* node = VykNode::Create(static_cast<VykObject*>(mScene), "Box");
    VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(mScene), "take");
    VykAnimLayer* layer = VykAnimLayer::Create(static_cast<VykObject*>(stack), "layer");
    ASSERT_TRUE(mSampler.ApplyToTransform(node, layer, 0.5));  // translations follow the unit factor
    const VykProperty translation = node->FindProperty("Lcl Translation");
    const VykProperty scaling = node->FindProperty("Lcl Scaling");
    VykAnimCurve* x = translation.GetCurve(layer, "Lcl Translation", "X");
    VykAnimCurve* z = translation.GetCurve(layer, "Lcl Translation", "Z");
    VykAnimCurve* sx = scaling.GetCurve(layer, "Lcl Scaling", "X");
    // Checks the pointers before they are used; ApplyToTransform is what has to have created these
    // curves.
    ASSERT_TRUE(x && z && sx);
    // 1 * 0.5 = 0.5 for X and 3 * 0.5 = 1.5 for Z, while the scale below stays 2 because the
    // factor applies to lengths only.
    EXPECT_FLOAT_EQ(x->GetKeyValue(0), 0.5f);
    EXPECT_FLOAT_EQ(z->GetKeyValue(0), 1.5f);
    EXPECT_FLOAT_EQ(sx->GetKeyValue(1), 2.0f);
    // The animation has no INTERPOLATION input, and the keys are linear as in the "no names" row
    // of the table.
    EXPECT_EQ(x->GetKeyInterpolation(0), eVykKeyLinear);

    const double offset[3] = {10, 0, 0};
    // The offset is added to the keys as it stands, without the factor 0.5: 0.5 + 10 = 10.5.
    VykColladaSampler::OffsetTranslationCurves(node, offset);
    EXPECT_FLOAT_EQ(x->GetKeyValue(0), 10.5f);
}

TEST_F(ColladaSampler, WritesWhatACurveHolds)
{
    VykTime time;
    mCurve->SetKeyFields(0, time, 1.0f, eVykKeyLinear);
    time.SetSecondDouble(1.0);
    mCurve->SetKeyFields(1, time, 3.0f, eVykKeyLinear);
    ASSERT_TRUE(mSampler.SetFromCurve(mCurve, 1.0));
    // With linear keys alone there are no tangents to store, which is why three inputs are written
    // below and not five.
    EXPECT_TRUE(mSampler.GetInTangents().empty());
    xmlDocPtr document = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    xmlNodePtr library = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("library_animations"));
    // Hands the library to the document, so everything that Write adds beneath it is released by
    // the one xmlFreeDoc at the end.
    xmlDocSetRootElement(document, library);
    // The two names are joined in two ways: with a dash for the sampler's id, "N-P", and with a
    // slash for the channel's target, "N/P".
    ASSERT_TRUE(mSampler.Write(library, "N", "P"));
    xmlNodePtr animation = VykColladaDom::FindChild(library, "animation");
    xmlNodePtr sampler = VykColladaDom::FindChild(animation, "sampler");
    EXPECT_STREQ(VykColladaDom::GetAttribute(sampler, "id").Buffer(), "N-P");
    std::vector<xmlNodePtr> inputs;
    VykColladaDom::CollectChildren(sampler, "input", inputs);
    EXPECT_EQ(inputs.size(), 3u);
    EXPECT_STREQ(VykColladaDom::GetAttribute(VykColladaDom::FindChild(animation, "channel"), "target").Buffer(), "N/P");

    // One cubic key among linear ones: tangents for every key, five sources.
    mCurve->SetKeyFields(1, time, 3.0f, eVykKeyCubic);
    // The same sampler is filled again, so what it held from the linear curve must be replaced.
    ASSERT_TRUE(mSampler.SetFromCurve(mCurve, 1.0));
    ASSERT_TRUE(mSampler.Write(library, "N", "Q"));
    // Passing the first animation makes the search continue after it; without that argument the
    // animation of "P" would be found again.
    animation = VykColladaDom::FindChild(library, "animation", animation);
    inputs.clear();
    VykColladaDom::CollectChildren(VykColladaDom::FindChild(animation, "sampler"), "input", inputs);
    EXPECT_EQ(inputs.size(), 5u);

    // What was written reads back.
    VykColladaSourceIndex sources;
    std::vector<xmlNodePtr> found;
    // Collects below the second animation only, so the sources of the first one cannot stand in
    // for a missing one.
    VykColladaDom::CollectDescendants(animation, "source", found);
    for (xmlNodePtr source : found)
        sources[VykColladaDom::GetAttribute(source, "id").Buffer()] = source;
    VykColladaSampler back;
    ASSERT_TRUE(back.Read(animation, sources));
    EXPECT_EQ(back.GetKeyCount(), 2);
    EXPECT_EQ(back.GetValues()[1], 3.0);
    // The cubic key comes back under the format's own name for it, BEZIER.
    EXPECT_STREQ(back.GetInterpolations()[1].Buffer(), "BEZIER");
    xmlFreeDoc(document);
}

} // namespace vyk_collada_sampler_test
