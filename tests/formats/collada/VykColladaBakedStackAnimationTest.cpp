// Channels the node transform model cannot hold as they are: those that
// animate the axis of a rotate (its first three values, by index or member,
// or the whole rotate), and those of a stack in another order than the
// model's. The node is placed as the stack places it, checked in world space
// at the key times and between them.
#include "VykColladaTestScene.h"

#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykTime.h"

#include <cmath>

namespace vyk_collada_baked_stack_animation_test {

using namespace vyk_collada_test;

// An animation with keys at 0 and 1 second and the outputs given (stride
// values a key) on the target.
std::string Animation(const std::string& id, const std::string& target, const std::string& outputs, int stride = 1)
{
    const std::string count = std::to_string(2 * stride);
    return "<animation id='" + id + "'><source id='" + id + "-i'><float_array id='" + id +
           "-ia' count='2'>0 1</float_array><technique_common><accessor source='#" + id +
           "-ia' count='2' stride='1'/></technique_common></source><source id='" + id + "-o'><float_array id='" + id +
           "-oa' count='" + count + "'>" + outputs + "</float_array><technique_common><accessor source='#" + id +
           "-oa' count='2' stride='" + std::to_string(stride) + "'/></technique_common></source><sampler id='" + id +
           "-s'><input semantic='INPUT' source='#" + id + "-i'/><input semantic='OUTPUT' source='#" + id +
           "-o'/></sampler><channel source='#" + id + "-s' target='" + target + "'/></animation>";
}

struct Vec
{
    double x, y, z;
};

// v turned by angle degrees about the axis (made unit).
Vec Turn(const Vec& v, Vec axis, double degrees)
{
    const double length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    axis = {axis.x / length, axis.y / length, axis.z / length};
    const double a = degrees * 3.14159265358979323846 / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    const double dot = axis.x * v.x + axis.y * v.y + axis.z * v.z;
    const Vec cross = {axis.y * v.z - axis.z * v.y, axis.z * v.x - axis.x * v.z, axis.x * v.y - axis.y * v.x};
    return {v.x * c + cross.x * s + axis.x * dot * (1 - c), v.y * c + cross.y * s + axis.y * dot * (1 - c),
            v.z * c + cross.z * s + axis.z * dot * (1 - c)};
}

// The stack of every case: translate "t", the rotate "spin", translate "o".
const char* const kStack =
    "<translate sid='t'>1 2 3</translate><rotate sid='spin'>0 0 1 90</rotate><translate sid='o'>1 0 0</translate>";

TEST_F(ColladaTest, AnimatesARotatesAxis)
{
    struct Case
    {
        const char* what;
        std::string animations;
        // At time u in [0, 1]: the axis, the angle and the first translation's X.
        Vec axis0, axis1;
        double angle0, angle1;
        double x0, x1;
    };
    const Case cases[] = {
        {"axis values by index", Animation("a", "n/spin(0)", "0 1") + Animation("b", "n/spin(2)", "1 0"),
         {0, 0, 1}, {1, 0, 0}, 90, 90, 1, 1},
        {"axis values by member", Animation("a", "n/spin.X", "0 1") + Animation("b", "n/spin.Z", "1 0"),
         {0, 0, 1}, {1, 0, 0}, 90, 90, 1, 1},
        {"the whole rotate", Animation("a", "n/spin", "0 0 1 90 0 1 0 45", 4), {0, 0, 1}, {0, 1, 0}, 90, 45, 1, 1},
        {"an axis value beside the angle and a translation",
         Animation("a", "n/spin(1)", "0 1") + Animation("b", "n/spin.ANGLE", "90 180") +
             Animation("c", "n/t.X", "1 5"),
         {0, 0, 1}, {0, 1, 1}, 90, 180, 1, 5},
    };
    const Vec points[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        ASSERT_TRUE(ImportText(Document("<library_animations>" + c.animations + "</library_animations>",
                                        std::string("<node id='n' name='n'>") + kStack + "</node>")))
            << c.what << ": " << mStatus.GetErrorString();
        VykNode* node = Node("n");
        ASSERT_NE(node, nullptr) << c.what;
        EXPECT_TRUE(HasDetail("The rotation axis of node \"n\" is animated, so its transform and animation "
                              "are baked into TRS."))
            << c.what;
        // The key times, and a time between them where the axis is not unit.
        for (const double u : {0.0, 0.5, 1.0}) {
            const Vec axis = {c.axis0.x + u * (c.axis1.x - c.axis0.x), c.axis0.y + u * (c.axis1.y - c.axis0.y),
                              c.axis0.z + u * (c.axis1.z - c.axis0.z)};
            const double angle = c.angle0 + u * (c.angle1 - c.angle0);
            const double x = c.x0 + u * (c.x1 - c.x0);
            VykTime time;
            time.SetSecondDouble(u);
            const VykAffineMatrix global = node->EvaluateGlobalTransform(time);
            for (const Vec& p : points) {
                const Vec turned = Turn({p.x + 1, p.y, p.z}, axis, angle);
                const VykVector4 got = global.MultT(VykVector4(p.x, p.y, p.z, 1.0));
                EXPECT_NEAR(got[0], turned.x + x, 1e-3) << c.what << " at " << u;
                EXPECT_NEAR(got[1], turned.y + 2, 1e-3) << c.what << " at " << u;
                EXPECT_NEAR(got[2], turned.z + 3, 1e-3) << c.what << " at " << u;
            }
        }
    }
}

TEST_F(ColladaTest, NamesAnAxisChannelWhoseOutputDoesNotFit)
{
    // A whole-rotate channel of three values does not say the angle.
    ASSERT_TRUE(ImportText(Document("<library_animations>" + Animation("a", "n/spin", "0 0 1 1 0 0", 3) +
                                        "</library_animations>",
                                    std::string("<node id='n' name='n'>") + kStack + "</node>")));
    EXPECT_TRUE(HasDetail("The channel n/spin of node \"n\" is not applied: its output does not hold the "
                          "values it addresses."));
    // The node keeps the placement the stack gives.
    const VykVector4 got = Node("n")->EvaluateGlobalTransform(VykTime()).MultT(VykVector4(0, 0, 0, 1));
    EXPECT_NEAR(got[0], 1.0, 1e-9);
    EXPECT_NEAR(got[1], 3.0, 1e-9);
    EXPECT_NEAR(got[2], 3.0, 1e-9);
}

TEST_F(ColladaTest, AnimatesAStackTheModelCannotHold)
{
    // Turned first, then moved along the turned X: no translation before a
    // rotation in the model places it so.
    const std::string stack = "<rotate sid='rotateZ'>0 0 1 90</rotate><translate sid='translate'>1 0 0</translate>";
    ASSERT_TRUE(ImportText(Document("<library_animations>" + Animation("a", "n/translate.X", "1 3") +
                                        Animation("b", "n/rotateZ.ANGLE", "90 180") + "</library_animations>",
                                    "<node id='n' name='n'>" + stack + "</node>")))
        << mStatus.GetErrorString();
    EXPECT_TRUE(HasDetail("The transform of node \"n\" is not compatible with VYK, so it is baked into TRS."));
    for (const double u : {0.0, 0.5, 1.0}) {
        VykTime time;
        time.SetSecondDouble(u);
        const VykAffineMatrix global = Node("n")->EvaluateGlobalTransform(time);
        const double x = 1 + 2 * u;
        const double angle = 90 + 90 * u;
        for (const Vec& p : {Vec{0, 0, 0}, Vec{0, 1, 0}}) {
            const Vec turned = Turn({p.x + x, p.y, p.z}, {0, 0, 1}, angle);
            const VykVector4 got = global.MultT(VykVector4(p.x, p.y, p.z, 1.0));
            EXPECT_NEAR(got[0], turned.x, 1e-3) << u;
            EXPECT_NEAR(got[1], turned.y, 1e-3) << u;
            EXPECT_NEAR(got[2], turned.z, 1e-3) << u;
        }
    }
}

} // namespace vyk_collada_baked_stack_animation_test
