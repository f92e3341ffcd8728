// A scene with helpers to make nodes, scalings and a current layer, for the
// tests of the whole-scene passes. Made with the scene library's roles.
#pragma once

#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/document/VykSceneStartup.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"

#include <gtest/gtest.h>

#include <cstdint>

// Gives each test its own manager and scene, made in SetUp before the test body runs, because Node
// and CurrentLayer create their objects from mScene. Node and Scaled return the node, so calls can
// be nested while a tree is built. TearDown destroys only the manager explicitly, so pointers from
// the helpers are for use within one test.
class VykScenePassesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
    }
    void TearDown() override { mManager->Destroy(); }

    VykNode* Node(const char* name, VykNode* parent, VykNodeAttribute* attribute, bool legacy, int32_t inherit)
    {
        // A null parent puts the node under the scene's root node; a null attribute skips the
        // attribute step.
        VykNode* node = VykNode::Create(mScene, name);
        (parent ? parent : mScene->GetRootNode())->AddChild(node);
        if (attribute)
            node->SetNodeAttribute(attribute);
        node->legacyModelVersion = legacy;
        node->SetInheritType(inherit);
        return node;
    }

    // A current stack "take" with one layer.
    VykAnimLayer* CurrentLayer()
    {
        VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(mScene), "take");
        mScene->SetCurrentAnimationStack(stack);
        return VykAnimLayer::Create(static_cast<VykObject*>(stack), "base");
    }
    static VykNode* Scaled(VykNode* node, VykDouble3 scaling)
    {
        node->GetNodeProperties()[VykNodeProperty::LclScaling].Set(scaling);
        return node;
    }

    static int32_t Inherit(const VykNode* node)
    {
        // Comes back as -1 should GetInheritType leave it unwritten.
        int32_t type = -1;
        node->GetInheritType(type);
        return type;
    }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
};
