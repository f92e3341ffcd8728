// A test fixture for key curves: a manager for the test's keys, and a check at
// the end that every curve block and key attribute the test took is back.
#pragma once

#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

class KFCurveLeakCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mStartMemory = KFCurve::GetBlockMemory();
        mStartAttributes = KFCurve::GetLiveAttributeCount();
    }
    void TearDown() override
    {
        EXPECT_EQ(KFCurve::GetBlockMemory(), mStartMemory);
        EXPECT_EQ(KFCurve::GetLiveAttributeCount(), mStartAttributes);
        mManager->Destroy();
    }

    VykManager* mManager = nullptr;
    decltype(KFCurve::GetBlockMemory()) mStartMemory = 0;
    decltype(KFCurve::GetLiveAttributeCount()) mStartAttributes = 0;
};
