// Blend shapes and skins baked into points for the OBJ and DXF writers,
// against arithmetic done by hand.
#include "tests/support/VykDeformationSceneTest.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/conversion/geometry/VykDeformationBaking.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/nodes/VykDeformedGeometryEvaluator.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <map>

namespace vyk_deformation_baking_test {

// Built from identity, so only the translation differs and a point (1, 1, 1) under Translation(2,
// 0, 0) lands at (3, 1, 1).
VykAffineMatrix Translation(double x, double y, double z)
{
    VykAffineMatrix m;
    m.SetIdentity();
    m.SetT(VykVector4(x, y, z, 0.0));
    return m;
}

// The counterpart of Translation for stretches about the origin; the uneven factors the normals
// test passes make x and y distinguishable.
VykAffineMatrix Scaling(double x, double y, double z)
{
    VykAffineMatrix m;
    m.SetIdentity();
    m.SetS(VykVector4(x, y, z, 0.0));
    return m;
}

// A scene of its own in a manager of the scene library.
class VykBakingScene : public ::testing::Test
{
protected:
    // The manager comes first because the scene is created in it. TearDown destroys the manager
    // alone, and each test starts with a fresh pair, so no deformer or matrix carries over from
    // one test to the next.
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
    }
    void TearDown() override { mManager->Destroy(); }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
};

using VykDeformationBakingTest = VykDeformationSceneTest<VykBakingScene>;

// A channel's shape at a percent, worked out by hand: the base at 0 and
// below, each target at its full weight, straight lines between them, and
// the last line carried on. A target without the point (null) leaves it at
// the base.
VykVector4 ShapeAt(const VykVector4& base, const std::vector<const VykVector4*>& targets,
                   const std::vector<double>& fullWeights, double percent)
{
    // Without this return the first line would be carried on backwards: -10 with a first full
    // weight of 50 gives f = -0.2 and a shape on the far side of the base.
    if (percent <= 0.0)
        return base;
    // The base is entered as a target at percent 0, which keeps at[k] and shapes[k] parallel and
    // gives the first real target a line to start from. There must be at least one target, since
    // at[1] is read below, and the full weights must rise strictly from above 0, or the division
    // by at[k] - at[k - 1] breaks down.
    std::vector<double> at = {0.0};
    std::vector<VykVector4> shapes = {base};
    for (size_t k = 0; k < targets.size(); ++k) {
        at.push_back(fullWeights[k]);
        shapes.push_back(targets[k] ? *targets[k] : base);
    }
    // Finds the line that ends at or after the percent, stopping at the last one so that larger
    // percents extend it. With full weights 50 and 100, percent 50 stays on the first line with f
    // = 1, 75 takes the second with f = 0.5, and 150 takes the second with f = 2.
    size_t k = 1;
    while (k + 1 < at.size() && percent > at[k])
        ++k;
    const double f = (percent - at[k - 1]) / (at[k] - at[k - 1]);
    VykVector4 shape;
    for (int j = 0; j < 4; ++j)
        shape[j] = shapes[k - 1][j] + (shapes[k][j] - shapes[k - 1][j]) * f;
    return shape;
}

// Bakes one channel at a time and compares it with ShapeAt. Both mesh points share a base
// position, but the second is absent from the second target, so a single bake covers a complete
// and a short target.
TEST_F(VykDeformationBakingTest, ChannelsBlendTheirTargetsByFullWeights)
{
    struct Case
    {
        std::vector<double> fullWeights;
        double percent;
    };
    // The percents fall on the base, between targets, exactly on a target, past the last one and
    // below zero, which are the places where the choice of line changes.
    const Case cases[] = {{{100}, 0},      {{100}, 50},     {{100}, 100},    {{100}, 150},
                          {{50, 100}, 25}, {{50, 100}, 50}, {{50, 100}, 75}, {{50, 100}, 100},
                          {{50, 100}, 150}, {{50, 100}, -10}};
    // The targets move along different axes, so a mix-up between them shows. At 75 with weights 50
    // and 100 the first point is halfway between them at (2, 4, 3); at 150 it is (3, 2, 3) + 2 *
    // (-2, 4, 0) = (-1, 10, 3).
    const VykVector4 base(1.0, 2.0, 3.0, 1.0);
    const VykVector4 targets[2] = {VykVector4(3.0, 2.0, 3.0, 1.0), VykVector4(1.0, 6.0, 3.0, 1.0)};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fullWeights.size()) + " targets at " + std::to_string(c.percent));
        // Each case gets a mesh of its own, since a blend shape left over from the previous case
        // would add its own movement.
        VykMesh* mesh = MakeMesh({base, base});
        VykBlendShape* blendShape = VykBlendShape::Create(mScene, "blend");
        VykBlendShapeChannel* channel = VykBlendShapeChannel::Create(mScene, "channel");
        for (size_t k = 0; k < c.fullWeights.size(); ++k)
            // The second target holds one point only: it is read no further.
            channel->AddTargetShape(MakeShape(k == 0 ? std::vector<VykVector4>{targets[0], targets[0]}
                                                     : std::vector<VykVector4>{targets[1]}),
                                    c.fullWeights[k]);
        channel->DeformPercent.Set(c.percent);
        blendShape->AddBlendShapeChannel(channel);
        mesh->AddDeformer(blendShape);
        // The bake works in place on this array, so it has to start out as a copy of the
        // undeformed points.
        std::vector<VykVector4> points = {base, base};
        BakeBlendShapes(mesh, points.data(), 2);
        std::vector<const VykVector4*> first = {&targets[0]};
        std::vector<const VykVector4*> second = {&targets[0]};
        if (c.fullWeights.size() == 2) {
            first.push_back(&targets[1]);
            // The null makes ShapeAt fall back to the base, so past 50 percent the second point
            // heads home: at 75 it is halfway from (3, 2, 3) to (1, 2, 3), which is (2, 2, 3).
            second.push_back(nullptr);
        }
        ExpectNear(points[0], ShapeAt(base, first, c.fullWeights, c.percent), "first point");
        ExpectNear(points[1], ShapeAt(base, second, c.fullWeights, c.percent), "second point");
    }
}

// Several channels of two blend shapes add up, in-between and partial
// targets included, and the baked points are those the deformation
// evaluator gives for the same percents.
TEST_F(VykDeformationBakingTest, SeveralChannelsAddUpAsTheEvaluatorDeformsThem)
{
    // The layer is needed for the percent curves that the evaluator is compared on; the bake
    // itself is given neither a layer nor a time.
    VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(mScene), "take");
    VykAnimLayer* layer = VykAnimLayer::Create(static_cast<VykObject*>(stack), "base");
    const std::vector<VykVector4> base = {VykVector4(0.0, 0.0, 0.0, 1.0), VykVector4(1.0, 0.0, 0.0, 1.0),
                                          VykVector4(0.0, 1.0, 0.0, 1.0)};
    VykNode* node = MakeNode("shaped");
    VykMesh* mesh = MakeMesh(base);
    node->SetNodeAttribute(mesh);
    // Stores the percent twice, as the property's value and as a key at time 0. BakeBlendShapes
    // takes no time while DeformByShapes is asked for time 0, so the two must agree for the
    // comparison at the end to mean anything.
    auto addChannel = [&](VykBlendShape* blendShape, double percent,
                          const std::vector<std::pair<VykShape*, double>>& targets) {
        VykBlendShapeChannel* channel = VykBlendShapeChannel::Create(mScene, "channel");
        for (const auto& [shape, fullWeight] : targets)
            channel->AddTargetShape(shape, fullWeight);
        blendShape->AddBlendShapeChannel(channel);
        channel->DeformPercent.Set(percent);
        VykAnimCurve* curve = channel->DeformPercent.GetCurve(layer, channel->DeformPercent.GetName(), nullptr, true);
        curve->SetKeyFields(curve->AddDefaultKey(VykTime(0)), VykTime(0), float(percent));
    };
    // Targets hold absolute positions, not offsets, so the shift is added to a copy of the base.
    // Only x, y and z move; w stays 1.
    auto moved = [&base](const VykVector4& by) {
        std::vector<VykVector4> points = base;
        for (VykVector4& p : points)
            for (int j = 0; j < 3; ++j)
                p[j] += by[j];
        return points;
    };
    VykBlendShape* first = VykBlendShape::Create(mScene, "first");
    VykBlendShape* second = VykBlendShape::Create(mScene, "second");
    mesh->AddDeformer(first);
    mesh->AddDeformer(second);
    // Along x by 2 at 100, driven to 150: x + 3.
    addChannel(first, 150.0, {{MakeShape(moved(VykVector4(2.0, 0.0, 0.0, 0.0))), 100.0}});
    // Along y by 4 at 50 and by 10 at 100, at 75: y + 7.
    addChannel(first, 75.0, {{MakeShape(moved(VykVector4(0.0, 4.0, 0.0, 0.0))), 50.0},
                             {MakeShape(moved(VykVector4(0.0, 10.0, 0.0, 0.0))), 100.0}});
    // Point 2 alone along z by 5 (a partial target), at exactly 100: z + 5.
    VykShape* partial = MakeShape({VykVector4(0.0, 1.0, 5.0, 1.0)});
    // The index ties the shape's only point to mesh point 2. Its position is absolute as well: (0,
    // 1, 5) against the base (0, 1, 0) is a move of 5 along z.
    partial->AddControlPointIndex(2);
    addChannel(second, 100.0, {{partial, 100.0}});

    // Each channel contributes its difference from the base, and the differences are summed. The
    // in-between channel gives 4 + (10 - 4) * 0.5 = 7, so point 2 ends at (0 + 3, 1 + 7, 0 + 5).
    std::vector<VykVector4> baked = base;
    BakeBlendShapes(mesh, baked.data(), 3);
    ExpectNear(baked[0], VykVector4(3.0, 7.0, 0.0, 1.0), "point 0");
    ExpectNear(baked[1], VykVector4(4.0, 7.0, 0.0, 1.0), "point 1");
    ExpectNear(baked[2], VykVector4(3.0, 8.0, 5.0, 1.0), "point 2");

    VykDeformedGeometryEvaluator evaluator;
    ASSERT_TRUE(evaluator.Prepare(node, mesh));
    // Starts again from the base, because deforming the baked points would apply the channels a
    // second time.
    std::vector<VykVector4> evaluated = base;
    ASSERT_TRUE(evaluator.DeformByShapes(evaluated.data(), VykTime(0)));
    for (int i = 0; i < 3; ++i)
        ExpectNear(baked[size_t(i)], evaluated[size_t(i)], "baked as evaluated");
}

// Each block skins the single point p with a mesh and skin of its own, and the third argument of
// AddCluster picks the link mode: 0 normalizes, 1 adds, 2 totals one. The links' matrices are pure
// translations along different axes, so each part of the result can be traced to the matrix behind
// it.
TEST_F(VykDeformationBakingTest, SkinModes)
{
    const VykVector4 p(1.0, 1.0, 1.0, 1.0);
    std::map<VykNode*, VykAffineMatrix> globals;
    // at() throws for a node without an entry, so a bake that asks for an unexpected node fails
    // instead of receiving a default matrix.
    const VykGlobalMatrixSource source = [&globals](VykNode* node) { return globals.at(node); };
    VykNode* a = MakeNode("a");
    VykNode* b = MakeNode("b");
    VykNode* model = MakeNode("model");
    globals[a] = Translation(2.0, 0.0, 0.0);
    globals[b] = Translation(0.0, 4.0, 0.0);
    globals[model] = Translation(0.0, 2.0, 0.0);
    VykAffineMatrix identity;
    identity.SetIdentity();

    {   // Normalize, two clusters of weight 0.5: the average of both moves.
        VykMesh* mesh = MakeMesh({p});
        VykSkin* skin = VykSkin::Create(mScene, "skin");
        AddCluster(skin, a, 0, {{0, 0.5}});
        // Indices 7 and -1 lie outside the one-point mesh and must not count. The moves (2, 0, 0)
        // and (0, 4, 0) at half weight each then add (1, 2, 0) to p.
        AddCluster(skin, b, 0, {{0, 0.5}, {7, 1.0}, {-1, 1.0}});
        mesh->AddDeformer(skin);
        VykVector4 q = p;
        BakeSkin(identity, mesh, &q, 1, source);
        ExpectNear(q, VykVector4(2.0, 3.0, 1.0, 1.0), "normalize");
    }
    {   // Total one at weight 0.5 keeps half of the point itself.
        VykMesh* mesh = MakeMesh({p});
        VykSkin* skin = VykSkin::Create(mScene, "skin");
        AddCluster(skin, a, 2, {{0, 0.5}});
        mesh->AddDeformer(skin);
        VykVector4 q = p;
        BakeSkin(identity, mesh, &q, 1, source);
        ExpectNear(q, VykVector4(1.0 + 0.5 * 2.0 * 1.0, 1.0, 1.0, 1.0), "total one");
    }
    {   // Additive with an associate model: V moves by K, by R^-1 and by A.
        VykMesh* mesh = MakeMesh({p});
        VykSkin* skin = VykSkin::Create(mScene, "skin");
        VykCluster* cluster = AddCluster(skin, a, 1, {{0, 0.5}});
        cluster->SetAssociateModel(model);
        // The three moves are 2 along x from the link, -2 along y from the inverse of the model's
        // global matrix, and 3 along z from this matrix. Half of each takes p to (2, 0, 2.5).
        cluster->SetTransformAssociateModelMatrix(Translation(0.0, 0.0, 3.0));
        mesh->AddDeformer(skin);
        VykVector4 q = p;
        BakeSkin(identity, mesh, &q, 1, source);
        ExpectNear(q, VykVector4(1.0 + 0.5 * 2.0, 1.0 - 0.5 * 2.0, 1.0 + 0.5 * 3.0, 1.0), "additive");
    }
    {   // A link that has not moved since binding (K = L, R = A) moves nothing.
        VykMesh* mesh = MakeMesh({p});
        VykSkin* skin = VykSkin::Create(mScene, "skin");
        VykCluster* cluster = AddCluster(skin, a, 0, {{0, 1.0}});
        cluster->SetTransformLinkMatrix(globals[a]);
        cluster->SetTransformMatrix(Translation(4.0, 5.0, 6.0));
        mesh->AddDeformer(skin);
        VykVector4 q = p;
        // The geometry's matrix equals the cluster's transform matrix, and the link's matrix
        // equals its bind matrix, so both pairs cancel although none of the four is the identity.
        BakeSkin(Translation(4.0, 5.0, 6.0), mesh, &q, 1, source);
        ExpectNear(q, p, "K = L");
    }
}

// A normal is carried as the difference of two skinned points. The tip (1, 1, 0) + (1, 0, 0) goes
// to (4, 3, 0) and the point to (2, 3, 0), leaving (2, 0, 0), which is not brought back to unit
// length. An inverse transpose would give 0.5 along x instead.
TEST_F(VykDeformationBakingTest, NormalsAreCarriedAsTips)
{
    VykNode* bone = MakeNode("bone");
    VykMesh* mesh = MakeMesh({VykVector4(1.0, 1.0, 0.0, 1.0)});
    VykSkin* skin = VykSkin::Create(mScene, "skin");
    AddCluster(skin, bone, 0, {{0, 1.0}});
    mesh->AddDeformer(skin);
    VykVector4 point(1.0, 1.0, 0.0, 1.0);
    VykVector4 normal(1.0, 0.0, 0.0, 0.0);
    VykAffineMatrix identity;
    identity.SetIdentity();
    VykBakeDeformations(identity, mesh, &point, 1, &normal, 1,
                        [](VykNode*) { return Scaling(2.0, 3.0, 1.0); });
    ExpectNear(point, VykVector4(2.0, 3.0, 0.0, 1.0), "point");
    ExpectNear(normal, VykVector4(2.0, 0.0, 0.0, 0.0), "normal");
    // Fewer normals than points: the points alone are baked.
    VykVector4 points[2] = {VykVector4(1.0, 1.0, 0.0, 1.0), VykVector4(1.0, 1.0, 0.0, 1.0)};
    // The normal still holds (2, 0, 0) from the call above. Carrying it again would make it (4, 0,
    // 0), so an unchanged value shows that it was skipped.
    VykBakeDeformations(identity, mesh, points, 2, &normal, 1, [](VykNode*) { return Scaling(2.0, 3.0, 1.0); });
    ExpectNear(normal, VykVector4(2.0, 0.0, 0.0, 0.0), "normal untouched");
}

TEST_F(VykDeformationBakingTest, StaticGlobalMatricesComposeFromTheRoot)
{
    VykNode* parent = MakeNode("parent");
    VykNode* child = VykNode::Create(mScene, "child");
    parent->AddChild(child);
    parent->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(1.0, 0.0, 0.0));
    child->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(0.0, 2.0, 0.0));
    child->GetNodeProperties()[VykNodeProperty::LclScaling].Set(VykDouble3(2.0, 2.0, 2.0));
    // The child scales first, then moves by its own translation, then by its parent's: (1, 0, 0)
    // becomes (2, 0, 0), (2, 2, 0) and finally (3, 2, 0).
    const VykAffineMatrix global = ComputeNodeGlobalMatrix(child);
    ExpectNear(global.MultT(VykVector4(0.0, 0.0, 0.0, 1.0)), VykVector4(1.0, 2.0, 0.0, 1.0), "origin");
    ExpectNear(global.MultT(VykVector4(1.0, 0.0, 0.0, 1.0)), VykVector4(3.0, 2.0, 0.0, 1.0), "point");
    child->GetNodeProperties()[VykNodeProperty::LclRotation].Set(VykDouble3(0.0, 0.0, 90.0));
    // The local matrix leaves out the parent's move along x. The point is scaled to (2, 0, 0),
    // turned to (0, 2, 0) and only then translated to (0, 4, 0).
    ExpectNear(ComputeNodeLocalMatrix(child).MultT(VykVector4(1.0, 0.0, 0.0, 1.0)), VykVector4(0.0, 4.0, 0.0, 1.0),
               "rotated");
}

} // namespace vyk_deformation_baking_test
