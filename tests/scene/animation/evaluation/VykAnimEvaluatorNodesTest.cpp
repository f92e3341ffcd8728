/*
 * Checks that reporting a changed owner to the evaluator drops a node's cached transform only when
 * that owner is the node itself. Each case evaluates the node to get a valid record, passes one
 * owner to InvalidateOwner, then reads the validity flag of that same record again.
 */
#include "vyksdk/scene/animation/VykAnimEvaluator.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

// The owner of a changed property loses its cached transform when it is a
// node, and only then.
TEST(VykAnimEvaluatorNodesTest, InvalidateOwnerClearsTheStateOfANodeOnly)
{
    VykManager* manager = VykManager::Create(VykSceneKernelRoles());
    ASSERT_NE(manager, nullptr);
    VykScene* scene = VykScene::Create(manager, "scene");
    VykAnimEvaluator* evaluator = scene->GetAnimationEvaluator();
    ASSERT_NE(evaluator, nullptr);
    VykNode* node = VykNode::Create(static_cast<VykObject*>(scene), "node");
    VykObject* plain = VykObject::Create(static_cast<VykObject*>(scene), "plain");
    VykCamera* camera = VykCamera::Create(static_cast<VykObject*>(scene), "camera");

    struct Case {
        const char* what;
        VykObject* owner;
        bool clears;
    } const cases[] = {
        {"no owner", nullptr, false},
        {"an object that is no node", plain, false},
        {"a node attribute", camera, false},
        {"a node", node, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The record must be valid before the call, or a false flag afterwards would prove
        // nothing.
        evaluator->GetNodeGlobalTransform(node, VykTime(0), 0, false, true);
        const VykNodeEvalState* state = evaluator->GetEvalState()->FindNodeState(node);
        ASSERT_NE(state, nullptr);
        ASSERT_TRUE(state->valid);
        evaluator->InvalidateOwner(c.owner);
        // The pointer was fetched before the call, so InvalidateOwner has to clear the flag in
        // place and keep the record.
        EXPECT_EQ(state->valid, !c.clears);
    }
    manager->Destroy();
}
