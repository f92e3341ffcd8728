// The evaluator's results keep their exact bits: a scene that uses every
// part of the node transform model (inherit types, pivots and offsets, pre-
// and post-rotation in every rotation order, limits, the rotation space for
// limits only, pivot set 1, look-at with and without an up node, two keyed
// layers blended, static values) is evaluated at several times, and a digest
// of every bit of every result is compared with the one the evaluator gave
// when the digest was recorded. A change to how records are stored or looked
// up must leave it as it is; a change to the arithmetic shows here first.
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimEvaluator.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vyk_anim_eval_exact_bits_test {

constexpr int64_t kSecond = VykTime::kTicksPerSecond;

// FNV-1a over the bytes of doubles.
class Digest
{
public:
    void Add(const double* values, int count)
    {
        for (int i = 0; i < count; ++i) {
            uint64_t bits = 0;
            std::memcpy(&bits, &values[i], sizeof(bits));
            for (int b = 0; b < 8; ++b) {
                mValue ^= (bits >> (8 * b)) & 0xffu;
                mValue *= 0x100000001b3ull;
            }
        }
    }
    void Add(const VykAffineMatrix& m) { Add(m.Buffer(), 16); }
    void Add(const VykVector4& v) { Add(&v[0], 4); }
    uint64_t Get() const { return mValue; }

private:
    uint64_t mValue = 0xcbf29ce484222325ull;
};

// A value of its own for each node, axis and key, away from round numbers.
double Value(int node, int which, int axis, int key)
{
    const double base[3] = {1.5, 17.0, 0.25};
    const double spread[3] = {3.0, 40.0, 0.5};
    const double u = double((node * 7 + which * 5 + axis * 3 + key * 11) % 13) / 13.0;
    return (which == 2 ? 0.75 : 0.0) + base[which] * u + spread[which] * (u - 0.5);
}

VykProperty Prop(VykNode* node, VykNodeProperty which) { return node->GetNodeProperties()[which]; }

const VykNodeProperty kTRS[3] = {VykNodeProperty::LclTranslation, VykNodeProperty::LclRotation,
                                 VykNodeProperty::LclScaling};

// Keys the node's T, R and S in the layer at 0, 0.4 s and 1 s, with the
// interpolations taking turns.
void Key(VykAnimLayer* layer, VykNode* node, int n, int salt)
{
    const int interpolations[3] = {eVykKeyLinear, eVykKeyCubic, eVykKeyConstant};
    for (int which = 0; which < 3; ++which) {
        VykAnimCurveNode* curveNode = layer->CreateCurveNode(Prop(node, kTRS[which]));
        for (int axis = 0; axis < 3; ++axis) {
            VykAnimCurve* curve = curveNode->CreateCurve(curveNode->GetName(), axis);
            const int64_t times[3] = {0, 2 * kSecond / 5, kSecond};
            for (int k = 0; k < 3; ++k) {
                curve->SetKeyFields(k, VykTime(times[k]), float(Value(n + salt, which, axis, k)),
                                    interpolations[(n + axis + k) % 3]);
            }
        }
    }
}

class Scene
{
public:
    Scene()
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
        mEvaluator = mScene->GetAnimationEvaluator();
        Build();
    }
    ~Scene() { mManager->Destroy(); }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    VykNode* Add(VykNode* parent)
    {
        VykNode* node = VykNode::Create(static_cast<VykObject*>(mScene), "n");
        (parent ? parent : mScene->GetRootNode())->AddChild(node);
        mNodes.push_back(node);
        const int n = int(mNodes.size());
        for (int which = 0; which < 3; ++which) {
            Prop(node, kTRS[which]).Set(VykDouble3(Value(n, which, 0, 5), Value(n, which, 1, 5),
                                                   Value(n, which, 2, 5)));
        }
        return node;
    }

    void Build()
    {
        VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(mScene), "take");
        mScene->SetCurrentAnimationStack(stack);
        VykAnimLayer* base = VykAnimLayer::Create(static_cast<VykObject*>(stack), "base");
        VykAnimLayer* upper = VykAnimLayer::Create(static_cast<VykObject*>(stack), "upper");
        upper->Weight.Set(60.0);

        // Chains below the root, one per inherit type, with a feature per
        // depth: plain, pivots and offsets, each rotation order with pre- and
        // post-rotation, limits, the rotation space for limits only.
        for (int type = 0; type < 3; ++type) {
            VykNode* parent = nullptr;
            for (int depth = 0; depth < 11; ++depth) {
                VykNode* node = Add(parent);
                node->SetInheritType(type);
                const int n = int(mNodes.size());
                switch (depth) {
                case 1:
                    node->SetRotationPivot(0, VykVector4(1, 0.5, 0, 0));
                    node->SetRotationOffset(0, VykVector4(0, 1, 0.25, 0));
                    node->SetScalingPivot(0, VykVector4(0, 0, 1, 0));
                    node->SetScalingOffset(0, VykVector4(0.5, 0, 3, 0));
                    node->SetRotationPivot(1, VykVector4(-2, 0, 1, 0));
                    node->SetScalingPivot(1, VykVector4(0, 3, 0, 0));
                    break;
                case 2: case 3: case 4: case 5: case 6: case 7:
                    node->SetRotationOrder(0, depth - 2);
                    node->SetPreRotation(0, VykVector4(10, 5 * type, 20, 0));
                    node->SetPostRotation(0, VykVector4(0, 30, -15, 0));
                    node->SetRotationActive(true);
                    break;
                case 8:
                    node->GetTranslationLimits().SetMaxActive(true, false, false);
                    node->GetTranslationLimits().SetMax(VykVector4(0.5, 0, 0, 0));
                    node->GetRotationLimits().SetMaxActive(false, false, true);
                    node->GetRotationLimits().SetMax(VykVector4(0, 0, 5, 0));
                    node->GetScalingLimits().SetMinActive(true, false, false);
                    node->GetScalingLimits().SetMin(VykVector4(0.9, 0, 0, 0));
                    Prop(node, VykNodeProperty::TranslationActive).Set(true);
                    Prop(node, VykNodeProperty::ScalingActive).Set(true);
                    node->SetRotationActive(true);
                    break;
                case 9:
                    node->SetRotationOrder(0, 5);
                    node->SetPreRotation(0, VykVector4(0, 0, 20, 0));
                    node->SetRotationSpaceForLimitOnly(0, true);
                    node->GetRotationLimits().SetMaxActive(false, false, true);
                    node->GetRotationLimits().SetMax(VykVector4(0, 0, 10, 0));
                    node->SetRotationActive(true);
                    break;
                default:
                    break;
                }
                // Most nodes keyed in the base layer, some also above it,
                // the rest static.
                if (n % 4 != 3)
                    Key(base, node, n, 0);
                if (n % 3 == 0)
                    Key(upper, node, n, 100);
                parent = node;
            }
        }
        // Look-at: one node aiming at a keyed target, one also at an up node
        // with a post-target rotation, below a scaled parent.
        VykNode* holder = Add(nullptr);
        Key(base, holder, 900, 0);
        VykNode* target = Add(nullptr);
        Key(base, target, 901, 0);
        VykNode* up = Add(holder);
        VykNode* aiming = Add(holder);
        aiming->SetTarget(target);
        VykNode* aimingUp = Add(holder);
        aimingUp->SetTarget(target);
        aimingUp->SetTargetUp(up);
        aimingUp->SetPostTargetRotation(VykVector4(0, 0, 90, 0));
        Key(upper, aimingUp, 902, 0);
    }

    // Every result of every node at the time: global, local, T, R, S.
    void AddResults(Digest& digest, int64_t time, int pivotSet, bool applyTarget)
    {
        const VykTime at(time);
        for (VykNode* node : mNodes) {
            digest.Add(mEvaluator->GetNodeGlobalTransform(node, at, pivotSet, applyTarget));
            digest.Add(mEvaluator->GetNodeLocalTransform(node, at, pivotSet, applyTarget));
            digest.Add(mEvaluator->GetNodeLocalTranslation(node, at, pivotSet, applyTarget));
            digest.Add(mEvaluator->GetNodeLocalRotation(node, at, pivotSet, applyTarget));
            digest.Add(mEvaluator->GetNodeLocalScaling(node, at, pivotSet, applyTarget));
        }
    }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
    VykAnimEvaluator* mEvaluator = nullptr;
    std::vector<VykNode*> mNodes;
};

TEST(VykAnimEvalExactBitsTest, EveryResultKeepsItsBits)
{
    Scene scene;
    Digest digest;
    struct Pass {
        int64_t time;
        int pivotSet;
        bool applyTarget;
        bool reset;
    };
    // Static values, times inside and between the keys, a pivot set 1 pass,
    // passes without targets, and passes over records a reset emptied.
    const Pass passes[] = {
        {VykTime::kInfinite, 0, true, false}, {0, 0, true, false},           {kSecond / 3, 0, true, false},
        {kSecond / 3, 1, false, true},        {2 * kSecond / 5, 0, false, false}, {7 * kSecond / 9, 0, true, true},
        {kSecond, 1, true, true},             {2 * kSecond, 0, true, false},
    };
    for (const Pass& pass : passes) {
        if (pass.reset)
            scene.mEvaluator->Reset();
        scene.AddResults(digest, pass.time, pass.pivotSet, pass.applyTarget);
    }
    // Also the order of asking: a leaf first evaluates its ancestors on the way.
    scene.mEvaluator->Reset();
    for (auto it = scene.mNodes.rbegin(); it != scene.mNodes.rend(); ++it)
        digest.Add(scene.mEvaluator->GetNodeGlobalTransform(*it, VykTime(kSecond / 7), 0, true));
    EXPECT_EQ(0xce48434b68a271ccull, digest.Get()) << std::hex << digest.Get();
}

} // namespace vyk_anim_eval_exact_bits_test
