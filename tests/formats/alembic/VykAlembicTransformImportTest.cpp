// Transforms on nodes: static values and keyed animation with constant
// curves removed.
#include "tests/support/alembic/VykAlembicSceneBuilders.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/formats/alembic/VykAlembicTransform.h"
#include "components/alembic/archive/VykAlembicObject.h"
#include "vyksdk/scene/nodes/VykNode.h"

#include <cmath>

namespace vyk_alembic_transform_import_test {

using namespace vyk_alembic_builders;

// Writes small archives in memory, imports their transform onto a scene node and checks the local
// translation, rotation and scaling that result. Three tests go through Key, which writes, reopens
// and keys in one step, and then read the outcome with Curve, Keys and HasCurveNode. Those readers
// look at the fixture's current node and layer, so they must come after Key and see only its
// latest import. The last test calls the static import directly on the node made in SetUp.
VykTime Seconds(double seconds)
{
    VykTime time;
    time.SetSecondDouble(seconds);
    return time;
}

class AlembicTransformImport : public SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        mNode = VykNode::Create(mScene, "node");
        mScene->GetRootNode()->AddChild(mNode);
        VykAnimStack* stack = VykAnimStack::Create(mScene, "stack");
        mLayer = VykAnimLayer::Create(stack, "BaseLayer");
    }

    // Keys a new node from the archive's transform "xf" between start and stop.
    void Key(Writer& writer, const Writer::Object& xf, double start, double stop)
    {
        // A fresh node for each call keeps curves of an earlier import out of the results, since
        // the sampling test calls Key once per case on the same layer.
        mNode = VykNode::Create(mScene, "keyed");
        Writer::Object top;
        top.Add(xf);
        mBytes = writer.Write(top);
        vykabc::IFactory factory;
        mArchive = OpenBytes(mBytes);
        const vykabc::IXform object(mArchive.getTop().getChild("xf"));
        // A failed ASSERT leaves only this helper, so the calling test runs on with a node that
        // was never keyed.
        ASSERT_TRUE(object.valid());
        VykAlembicImportTransformAnimation(Seconds(start), Seconds(stop), object, mNode, mLayer);
    }

    VykAnimCurve* Curve(const char* property, const char* channel)
    {
        // With false, a property whose curve node was removed gives null, which
        // RemovesCurvesThatStayConstant relies on.
        return VykAlembicGetCurve(mNode->FindProperty(property), mLayer, channel, false);
    }

    std::vector<std::pair<double, float>> Keys(const char* property, const char* channel)
    {
        std::vector<std::pair<double, float>> keys;
        VykAnimCurve* curve = Curve(property, channel);
        // A null curve gives an empty list, the same as a curve without keys; tests that must tell
        // them apart call Curve themselves.
        for (int i = 0; curve && i < curve->GetKeyCount(); ++i)
            keys.emplace_back(curve->GetKeyTime(i).GetSecondDouble(), curve->GetKeyValue(i));
        return keys;
    }

    bool HasCurveNode(const char* property)
    {
        return mNode->FindProperty(property).GetCurveNodeOfLayer(mLayer, false) != nullptr;
    }

    vykabc::IArchive mArchive;
    VykNode* mNode = nullptr;
    VykAnimLayer* mLayer = nullptr;
};

TEST_F(AlembicTransformImport, RemovesCurvesThatStayConstant)
{
    Writer writer;
    Key(writer, Xform("xf", {Translation(1, 2, 3)}), 0.0, 3.0);
    for (const char* property : {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"}) {
        SCOPED_TRACE(property);
        EXPECT_FALSE(HasCurveNode(property));
        for (const char* channel : {"X", "Y", "Z"})
            EXPECT_EQ(Curve(property, channel), nullptr);
    }
}

TEST_F(AlembicTransformImport, KeepsTheTranslationThatMovesAlongX)
{
    Writer writer;
    Key(writer, Xform("xf", {Translation(0, 5, 0), Translation(1, 5, 0), Translation(2, 5, 0), Translation(3, 5, 0)}),
        0.0, 3.0);
    EXPECT_TRUE(HasCurveNode("Lcl Translation"));
    EXPECT_EQ(Keys("Lcl Translation", "X"),
              (std::vector<std::pair<double, float>>{{0.0, 0.0f}, {1.0, 1.0f}, {2.0, 2.0f}, {3.0, 3.0f}}));
    // X varies, so the translation's curve node stays and Y keeps its curve, but the constant 5
    // leaves no keys on it. The null check must stop the test here because the next line
    // dereferences the curve.
    ASSERT_NE(Curve("Lcl Translation", "Y"), nullptr);
    EXPECT_EQ(Curve("Lcl Translation", "Y")->GetKeyCount(), 0);
    EXPECT_EQ(Curve("Lcl Translation", "Z")->GetKeyCount(), 0);
    EXPECT_FALSE(HasCurveNode("Lcl Rotation"));
    EXPECT_FALSE(HasCurveNode("Lcl Scaling"));
}

TEST_F(AlembicTransformImport, KeysSamplingsWithoutAUsableStepAtTheirSampleTimes)
{
    struct Case {
        const char* name;
        double timePerCycle;
        std::vector<double> times;
        double start, stop;
        std::vector<std::pair<double, float>> keys;
    };
    const double acyclic = VykAbcTimeSampling::kAcyclicTimePerCycle;
    // Every case writes the X values 0, 1, 5 and 9. In the acyclic one the sample at 4.0 lies past
    // the stop of 3.0, so 9 gets no key, and the first key is at 0.5 rather than at the start.
    // With a step of 10 only the sample at 0 falls within 0 to 3. A start of 3 with a stop of 0
    // spans nothing.
    const Case cases[] = {
        {"acyclic", acyclic, {0.5, 1.25, 2.0, 4.0}, 0.0, 3.0, {{0.5, 0.0f}, {1.25, 1.0f}, {2.0, 5.0f}}},
        {"a step whose ticks overflow", 1e12, {0.0}, 0.0, 3.0, {{0.0, 0.0f}}},
        {"a step past the span", 10.0, {0.0}, 0.0, 3.0, {{0.0, 0.0f}}},
        {"a start after the stop", 1.0, {0.0}, 3.0, 0.0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Writer writer;
        const uint32_t sampling = writer.AddSampling(c.timePerCycle, c.times);
        Key(writer, Xform("xf", {Translation(0, 0, 0), Translation(1, 0, 0), Translation(5, 0, 0), Translation(9, 0, 0)},
                          sampling),
            c.start, c.stop);
        // The size of the expected list picks the check; a lone expected key is not compared,
        // because its curve is gone by then.
        if (c.keys.size() > 1) {
            EXPECT_EQ(Keys("Lcl Translation", "X"), c.keys);
        } else {
            // A single key or none is constant: everything is removed.
            EXPECT_FALSE(HasCurveNode("Lcl Translation"));
        }
        EXPECT_FALSE(HasCurveNode("Lcl Rotation"));
    }
}

TEST_F(AlembicTransformImport, SetsStaticValuesFromTheNearestSample)
{
    const double kPi = 3.14159265358979323846;
    Imath::M44d rotation;
    rotation.setAxisAngle(Imath::V3d(0, 0, 1), kPi / 2);
    Imath::M44d scaled;
    scaled.setScale(Imath::V3d(2, 3, 4));
    Writer writer;
    Writer::Object top;
    // Imath multiplies row vectors, so the rotation applies first and the translation stays (1, 2,
    // 3); the other order would turn it to (-2, 1, 3).
    top.Add(Xform("xf", {rotation * Translation(1, 2, 3), scaled}));
    const std::string bytes = writer.Write(top);
    vykabc::IFactory factory;
    const vykabc::IArchive archive = OpenBytes(bytes);
    const vykabc::IObject xf = archive.getTop().getChild("xf");

    // Samples are one second apart by default, so 0.4 picks the first and 0.6, below, the second.
    VykAlembicImportTransform(mNode, xf, 0.4);
    VykDouble3 value;
    ASSERT_TRUE(mNode->FindProperty("Lcl Rotation").Get(value));
    EXPECT_NEAR(value[0], 0.0, 1e-9);
    EXPECT_NEAR(value[1], 0.0, 1e-9);
    EXPECT_NEAR(value[2], 90.0, 1e-9);
    ASSERT_TRUE(mNode->FindProperty("Lcl Translation").Get(value));
    EXPECT_EQ(Values(value), Values(VykDouble3(1, 2, 3)));
    VykAlembicImportTransform(mNode, xf, 0.6);
    ASSERT_TRUE(mNode->FindProperty("Lcl Scaling").Get(value));
    EXPECT_NEAR(value[0], 2.0, 1e-12);
    EXPECT_NEAR(value[1], 3.0, 1e-12);
    EXPECT_NEAR(value[2], 4.0, 1e-12);
    // Not a transform: nothing changes.
    VykAlembicImportTransform(mNode, archive.getTop(), 0.0);
    ASSERT_TRUE(mNode->FindProperty("Lcl Scaling").Get(value));
    EXPECT_NEAR(value[0], 2.0, 1e-12);
}

} // namespace vyk_alembic_transform_import_test
