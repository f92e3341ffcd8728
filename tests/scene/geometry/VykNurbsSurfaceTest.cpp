/*
 * Checks NURBS surfaces through two classes: the grid, knot and multiplicity storage they
 * allocate, their span counts, the knot vector check and what a copy carries over. The tests that
 * size a grid set the orders first, because the knot counts follow from both the order and the
 * number of points. Objects are created from the fixture's manager and not destroyed one by one;
 * the manager's Destroy in TearDown is the only cleanup.
 */
#include "vyksdk/scene/geometry/VykNurbs.h"
#include "vyksdk/scene/geometry/VykNurbsSurface.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class NurbsSurfaces : public ::testing::Test
{
protected:
    void SetUp() override { mManager = VykManager::Create(VykSceneKernelRoles()); }
    void TearDown() override { mManager->Destroy(); }
    VykManager* mManager = nullptr;
};

TEST_F(NurbsSurfaces, CountsKnotsAndMultiplicities)
{
    VykNurbs* nurbs = VykNurbs::Create(mManager, "nurbs");
    EXPECT_EQ(nurbs->GetSurfaceMode(), 4);
    EXPECT_EQ(nurbs->GetNurbsUType(), eVykNurbsOpen);
    EXPECT_EQ(nurbs->GetUKnotVector(), nullptr);
    nurbs->SetOrder(4, 3);
    ASSERT_TRUE(nurbs->InitControlPoints(4, eVykNurbsPeriodic, 3, eVykNurbsOpen));
    EXPECT_EQ(nurbs->GetControlPointsCount(), 12);
    // U is periodic with 4 points at order 4, which takes 4 + 2 * 4 - 1 = 11 knots; V is open with
    // 3 points at order 3, so 3 + 3 = 6.
    EXPECT_EQ(nurbs->GetUKnotCount(), 11);
    EXPECT_EQ(nurbs->GetVKnotCount(), 6);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(nurbs->GetUMultiplicityVector()[i], 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(nurbs->GetVMultiplicityVector()[i], 1);
    EXPECT_EQ(nurbs->GetAttributeType(), 5);

    struct Bad { int u, v; };
    // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits, so a check on the wrapped product would
    // miss it. A refused size must leave the earlier 4 by 3 grid in place.
    for (const Bad b : {Bad{-1, 3}, Bad{3, -1}, Bad{65536, 65536}}) {
        EXPECT_FALSE(nurbs->InitControlPoints(b.u, eVykNurbsOpen, b.v, eVykNurbsOpen)) << b.u << " " << b.v;
        EXPECT_EQ(nurbs->GetControlPointsCount(), 12);
        EXPECT_EQ(nurbs->GetUCount(), 4);
    }

    // Index 10 is the last of the 11 U knots and index 2 the last of the 3 V multiplicities, so a
    // copy that stops short is noticed.
    nurbs->GetUKnotVector()[10] = 7.0;
    nurbs->GetVMultiplicityVector()[2] = 3;
    nurbs->SetSwapUV(true);
    VykNurbs* copy = VykNurbs::Create(mManager, "copy");
    copy->Copy(*nurbs);
    EXPECT_EQ(copy->GetUKnotVector()[10], 7.0);
    EXPECT_EQ(copy->GetVMultiplicityVector()[2], 3);
    EXPECT_TRUE(copy->GetSwapUV());
    EXPECT_EQ(copy->GetNurbsUType(), eVykNurbsPeriodic);
}

TEST_F(NurbsSurfaces, SpanCountsPerForm)
{
    struct Case { VykNurbsType type; int spans; };
    for (const Case c : {Case{eVykNurbsOpen, 3}, Case{eVykNurbsClosed, 4}, Case{eVykNurbsPeriodic, 5}}) {
        VykNurbsSurface* surface = VykNurbsSurface::Create(mManager, "surface");
        surface->SetOrder(3, 3);
        // Setting the order is not enough: the span count stays -1 until there are control points.
        EXPECT_EQ(surface->GetUSpanCount(), -1);
        ASSERT_TRUE(surface->InitControlPoints(5, c.type, 5, c.type));
        // With 5 points at order 3, an open direction has 5 - 3 + 1 = 3 spans.
        EXPECT_EQ(surface->GetUSpanCount(), c.spans);
        EXPECT_EQ(surface->GetVSpanCount(), c.spans);
        EXPECT_EQ(surface->GetAttributeType(), 16);
    }
}

TEST_F(NurbsSurfaces, KnotVectorValidity)
{
    struct Case
    {
        const char* name;
        std::vector<double> uKnots;
        bool valid;
    };
    // At order 3 a value may repeat three times but not four. The last case falls from 2 to 1 in
    // the middle.
    const Case cases[] = {
        {"clamped", {0, 0, 0, 1, 1, 1}, true},
        {"a value four times", {0, 0, 0, 0, 1, 1, 1}, false},
        {"decreasing in a window", {0, 0, 2, 1, 1, 1}, false},
    };
    for (const Case& c : cases) {
        VykNurbsSurface* surface = VykNurbsSurface::Create(mManager, "surface");
        EXPECT_FALSE(surface->IsKnotVectorValid()); // no knots yet
        // U: order 3 and count - 3 points (Open) so the knot count is the case's.
        surface->SetOrder(3, 2);
        ASSERT_TRUE(surface->InitControlPoints(int(c.uKnots.size()) - 3, eVykNurbsOpen, 2, eVykNurbsOpen));
        ASSERT_EQ(surface->GetUKnotCount(), int(c.uKnots.size()));
        for (size_t i = 0; i < c.uKnots.size(); ++i)
            surface->GetUKnotVector()[i] = c.uKnots[i];
        // V has 2 points at order 2, hence 4 knots. This vector is valid, so the outcome depends
        // on U alone.
        const double v[4] = {0, 0, 1, 1};
        for (int i = 0; i < 4; ++i)
            surface->GetVKnotVector()[i] = v[i];
        EXPECT_EQ(surface->IsKnotVectorValid(), c.valid) << c.name;
        // A larger order later reads no knot past the allocation.
        surface->SetOrder(9, 2);
        // At order 9 the first case's 3 points would call for 12 knots where 6 are allocated. The
        // answer itself is not compared.
        surface->IsKnotVectorValid();
    }
}

TEST_F(NurbsSurfaces, CurvesOnTheSurfaceAreClonedByCopy)
{
    VykNurbsSurface* source = VykNurbsSurface::Create(mManager, "source");
    VykNurbsSurface* target = VykNurbsSurface::Create(mManager, "target");
    VykNode* nodes[5];
    for (VykNode*& node : nodes)
        node = VykNode::Create(mManager, "curve");
    EXPECT_TRUE(source->AddCurveOnSurface(nodes[0]));
    // Adding a curve that is already present succeeds without making a second entry.
    EXPECT_TRUE(source->AddCurveOnSurface(nodes[0]));
    EXPECT_EQ(source->GetCurveOnSurfaceCount(), 1);
    source->AddCurveOnSurface(nodes[1]);
    for (int i = 2; i < 5; ++i)
        target->AddCurveOnSurface(nodes[i]);
    source->SetFlipNormals(true);
    target->Copy(*source);
    // The target held three curves and the source two, so a count of 2 shows that the copy
    // replaces the list instead of appending to it.
    ASSERT_EQ(target->GetCurveOnSurfaceCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(target->GetCurveOnSurface(i), nodes[0]);
        EXPECT_NE(target->GetCurveOnSurface(i), nodes[1]);
    }
    EXPECT_TRUE(target->GetFlipNormals());
    EXPECT_EQ(target->GetCurveOnSurface(2), nullptr);
    EXPECT_TRUE(source->RemoveCurveOnSurface(nodes[0]));
    EXPECT_EQ(source->GetCurveOnSurfaceCount(), 1);
}

} // namespace
