/*
 * Exercises a line that keeps two linked arrays: point indexes, which name control points, and end
 * points, which name positions in the point index array. The fixture gives each test a new manager
 * and a line with four control points, and destroys the manager afterwards. The tests fill the
 * arrays, try values that must be refused, then shrink, copy and reset, reading the state back
 * through helpers that copy both arrays into vectors.
 */
#include "vyksdk/scene/geometry/VykLine.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class Line : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mLine = VykLine::Create(mManager, "line");
        mLine->InitControlPoints(4);
    }
    void TearDown() override { mManager->Destroy(); }

    std::vector<int> Indices() const
    {
        std::vector<int> out;
        for (int i = 0; i < mLine->GetIndexArraySize(); ++i)
            out.push_back(mLine->GetPointIndexAt(i));
        return out;
    }
    std::vector<int> Ends() const
    {
        std::vector<int> out;
        for (int i = 0; i < mLine->GetEndPointCount(); ++i)
            out.push_back(mLine->GetEndPointAt(i));
        return out;
    }

    VykManager* mManager = nullptr;
    VykLine* mLine = nullptr;
};

TEST_F(Line, PointIndexesAndEndPointsFollowTheirRules)
{
    EXPECT_FALSE(mLine->Renderable.GetBool());
    EXPECT_EQ(mLine->GetAttributeType(), 21);
    struct Step { int point; bool end; bool result; };
    // With four control points, 4 and -1 are refused and add nothing. The end flag records the
    // position just filled, not the point: point 2 lands at position 2 and the second point 0 at
    // position 4, so the ends read 2, 4.
    const Step steps[] = {{0, false, true}, {1, false, true}, {2, true, true},
                          {3, false, true}, {0, true, true},  {4, false, false}, {-1, false, false}};
    for (const Step& s : steps)
        EXPECT_EQ(mLine->AddPointIndex(s.point, s.end), s.result) << s.point;
    EXPECT_EQ(Indices(), (std::vector<int>{0, 1, 2, 3, 0}));
    EXPECT_EQ(Ends(), (std::vector<int>{2, 4}));
    EXPECT_FALSE(mLine->AddEndPoint(4)); // the same position twice
    EXPECT_FALSE(mLine->AddEndPoint(3)); // before the last end point
    EXPECT_FALSE(mLine->AddEndPoint(5)); // outside the index array
    EXPECT_FALSE(mLine->SetPointIndexAt(3, 1, true));
    EXPECT_EQ(mLine->GetPointIndexAt(1), 3); // set although the end point was refused
    EXPECT_FALSE(mLine->SetPointIndexAt(4, 1));
    EXPECT_FALSE(mLine->SetPointIndexAt(1, 5));
    EXPECT_EQ(mLine->GetPointIndexAt(-1), -1);
    EXPECT_EQ(mLine->GetEndPointAt(-1), -1);
}

TEST_F(Line, ShrinkingTheIndexArrayDropsTheEndPointsPastIt)
{
    for (int point : {0, 1, 2, 3, 0, 1})
        mLine->AddPointIndex(point);
    for (int end : {1, 3, 5})
        mLine->AddEndPoint(end);
    struct Case { int size; std::vector<int> ends; };
    // An end point survives only while its position is below the new size: size 4 drops 5, size 3
    // drops 3, size 1 drops 1. A size of -1 leaves the ends alone. The cases build on each other,
    // so their order matters.
    const Case cases[] = {{7, {1, 3, 5}}, {4, {1, 3}}, {3, {1}}, {-1, {1}}, {1, {}}};
    for (const Case& c : cases) {
        mLine->SetIndexArraySize(c.size);
        EXPECT_EQ(Ends(), c.ends) << c.size;
    }
    EXPECT_TRUE(mLine->AddEndPoint(0));
}

TEST_F(Line, CopyTakesBothArraysAndResetEmptiesEverything)
{
    mLine->AddPointIndex(2, true);
    mLine->CreateElementNormal();
    VykLine* copy = VykLine::Create(mManager, "copy");
    copy->Copy(*mLine);
    EXPECT_EQ(copy->GetIndexArraySize(), 1);
    EXPECT_EQ(copy->GetEndPointAt(0), 0);
    // Growing from one entry to three fills the new entries with 0.
    mLine->SetIndexArraySize(3);
    EXPECT_EQ(mLine->GetPointIndexAt(2), 0);
    mLine->Reset();
    EXPECT_EQ(mLine->GetIndexArraySize(), 0);
    EXPECT_EQ(mLine->GetEndPointCount(), 0);
    EXPECT_EQ(mLine->GetLayerCount(), 0);
    EXPECT_EQ(mLine->GetControlPointsCount(), 0);
}

} // namespace
