// Which values an animation channel drives and how its keys are scaled: the
// unit in force for nested animations, and targets that select one element
// of a value.
#include "VykColladaTestScene.h"

#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykTime.h"

#include <cmath>

namespace vyk_collada_animation_targets_test {

using namespace vyk_collada_test;

// An animation with keys at 0 and 1 second, the outputs given (stride 1),
// on the target; asset inside it when given.
std::string Animation(const std::string& id, const std::string& target, const std::string& outputs,
                      const std::string& inner = "", const std::string& asset = "")
{
    return "<animation id='" + id + "'>" + asset + "<source id='" + id + "-i'><float_array id='" + id +
           "-ia' count='2'>0 1</float_array><technique_common><accessor source='#" + id +
           "-ia' count='2' stride='1'/></technique_common></source><source id='" + id + "-o'><float_array id='" + id +
           "-oa' count='2'>" + outputs + "</float_array><technique_common><accessor source='#" + id +
           "-oa' count='2' stride='1'/></technique_common></source><sampler id='" + id +
           "-s'><input semantic='INPUT' source='#" + id + "-i'/><input semantic='OUTPUT' source='#" + id +
           "-o'/></sampler><channel source='#" + id + "-s' target='" + target + "'/>" + inner + "</animation>";
}

// Where the node places the point at the time in seconds.
VykVector4 Place(VykNode* node, double seconds, const VykVector4& point)
{
    VykTime time;
    time.SetSecondDouble(seconds);
    return node->EvaluateGlobalTransform(time).MultT(point);
}

void ExpectNear(const VykVector4& got, const VykVector4& expected, const std::string& what)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], expected[i], 1e-4) << what << " [" << i << "]: " << got[0] << " " << got[1] << " "
                                               << got[2];
}

TEST_F(ColladaTest, ScalesNestedAnimationsByTheUnitInForce)
{
    // A document in centimetres; the outer animation declares 2 cm, so the
    // nested keys of -20 are -40 document units.
    const std::string inner = Animation("in", "n/translate.X", "-20 -20");
    const std::string outer = "<animation id='out'><asset><unit meter='0.02'/></asset>" + inner + "</animation>";
    std::string text = Document("<library_animations>" + outer + "</library_animations>",
                                "<node id='n'><translate sid='translate'>0 0 0</translate></node>");
    text.replace(text.find("meter=\"1\""), 9, "meter=\"0.01\"");
    ASSERT_TRUE(ImportText(text)) << mStatus.GetErrorString();
    ExpectNear(Place(Node("n"), 0.0, VykVector4(0, 0, 0, 1)), VykVector4(-40, 0, 0, 1), "nested");
}

TEST_F(ColladaTest, AnimatesTheElementATargetSelects)
{
    struct Case
    {
        const char* what;
        std::string animations;
        const char* stack;
        VykVector4 expected;  // where the node places (1, 0, 0) at 1 second
    };
    const Case cases[] = {
        {"a rotation's angle", Animation("a", "n/rotateZ(3)", "0 90"),
         "<rotate sid='rotateZ'>0 0 1 0</rotate>", {0, 1, 0, 1}},
        {"a translation's X", Animation("a", "n/translate(0)", "0 5"), "<translate sid='translate'>0 0 0</translate>",
         {6, 0, 0, 1}},
        {"a scaling's Y, Z untouched", Animation("a", "n/scale(1)", "1 3"), "<scale sid='scale'>2 1 1</scale>",
         {2, 0, 0, 1}},
        {"a matrix element", Animation("a", "n/transform(0)(3)", "0 7"),
         "<matrix sid='transform'>1 0 0 0 0 1 0 2 0 0 1 0 0 0 0 1</matrix>", {8, 2, 0, 1}},
        {"two matrix elements", Animation("a", "n/xf(0)(3)", "0 7") + Animation("b", "n/xf(1)(3)", "0 8"),
         "<matrix sid='xf'>1 0 0 0 0 1 0 2 0 0 1 0 0 0 0 1</matrix>", {8, 8, 0, 1}},
    };
    for (const Case& c : cases) {
        mScene->Clear();
        ASSERT_TRUE(ImportText(Document("<library_animations>" + c.animations + "</library_animations>",
                                        std::string("<node id='n'>") + c.stack + "</node>")))
            << c.what << ": " << mStatus.GetErrorString();
        ExpectNear(Place(Node("n"), 1.0, VykVector4(1, 0, 0, 1)), c.expected, c.what);
    }
}

TEST_F(ColladaTest, AMatrixElementKeyedAtOtherTimesIsLeftOutAndNamed)
{
    // The element (1)(3) is keyed at 0 and 2 seconds, the element (0)(3) at
    // 0 and 1: the first element read is applied, the other named and left out.
    std::string late = Animation("b", "n/xf(1)(3)", "0 8");
    late.replace(late.find(">0 1<"), 5, ">0 2<");
    NewLog();
    ASSERT_TRUE(ImportText(Document("<library_animations>" + Animation("a", "n/xf(0)(3)", "0 7") + late +
                                        "</library_animations>",
                                    "<node id='n'><matrix sid='xf'>1 0 0 0 0 1 0 2 0 0 1 0 0 0 0 1</matrix></node>")))
        << mStatus.GetErrorString();
    EXPECT_TRUE(HasDetail("The channel n/xf(1)(3) has other key times than the other elements of its matrix; it is "
                          "not applied."));
    ExpectNear(Place(Node("n"), 1.0, VykVector4(1, 0, 0, 1)), {8, 2, 0, 1}, "element (1)(3) left out");
}

} // namespace vyk_collada_animation_targets_test
