/*
 * Checks patches, procedural geometry and subdivision surfaces on objects made by a fresh manager
 * for each test. Patches are sized, copied, and sent through an in-memory swap stream whose bytes
 * are then damaged to prove that reading refuses them. The subdivision test is one long sequence
 * in which each step builds on the levels and meshes left by the one before, ending with meshes
 * destroyed while the subdivision still refers to them.
 */
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykPatch.h"
#include "vyksdk/scene/geometry/VykProceduralGeometry.h"
#include "vyksdk/scene/geometry/VykSubDiv.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include "tests/scene/geometry/GeometrySwapStream.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using geometry_swap_stream::MemoryStream;

class PatchesAndSubDivs : public ::testing::Test
{
protected:
    void SetUp() override { mManager = VykManager::Create(VykSceneKernelRoles()); }
    void TearDown() override { mManager->Destroy(); }
    VykManager* mManager = nullptr;
};

TEST_F(PatchesAndSubDivs, NewPatchAndItsGrid)
{
    VykPatch* patch = VykPatch::Create(mManager, "patch");
    EXPECT_EQ(patch->GetPatchUType(), eVykPatchLinear);
    EXPECT_EQ(patch->GetPatchVType(), eVykPatchLinear);
    EXPECT_EQ(patch->GetUCount(), 0);
    EXPECT_EQ(patch->GetSurfaceMode(), 4);
    EXPECT_FALSE(patch->GetUClosed() || patch->GetVCappedTop());
    EXPECT_EQ(patch->GetAttributeType(), 6);
    ASSERT_TRUE(patch->InitControlPoints(4, eVykPatchBezier, 4, eVykPatchBSpline));
    EXPECT_EQ(patch->GetControlPointsCount(), 16);
    EXPECT_EQ(patch->GetPatchVType(), eVykPatchBSpline);
    EXPECT_FALSE(patch->InitControlPoints(-1, eVykPatchBezier, 4, eVykPatchBezier));
    // 70000 * 70000 is 4900000000, which wraps to the positive 605032704 in 32 bits, so looking
    // for a negative product would not catch it.
    EXPECT_FALSE(patch->InitControlPoints(70000, eVykPatchBezier, 70000, eVykPatchBezier));
    EXPECT_EQ(patch->GetControlPointsCount(), 16);
    EXPECT_STREQ(VykPatchTypeName(1), "BezierQuadric");
    EXPECT_EQ(VykPatchTypeName(5), nullptr);

    patch->SetClosed(true, false);
    // The arguments are bottom, then top: this caps the top of V alone.
    patch->SetVCapped(false, true);
    patch->SetStep(3, 5);
    patch->SetControlPointAt(VykVector4(1.0, 2.0, 3.0, 1.0), 5);
    VykPatch* copy = VykPatch::Create(mManager, "copy");
    copy->Copy(*patch);
    EXPECT_TRUE(copy->GetUClosed());
    EXPECT_TRUE(copy->GetVCappedTop());
    EXPECT_EQ(copy->GetVStep(), 5);
    EXPECT_EQ(copy->GetControlPointAt(5)[1], 2.0);
}

TEST_F(PatchesAndSubDivs, PatchSwapDataRoundTripsAndRefusesDamage)
{
    VykPatch* fresh = VykPatch::Create(mManager, "fresh");
    MemoryStream empty;
    ASSERT_TRUE(fresh->WriteSwapData(&empty));
    MemoryStream baseOnly;
    // The qualified call bypasses the override and writes the base class part by itself, so the
    // difference in size is what the patch adds: 34 bytes.
    ASSERT_TRUE(fresh->VykGeometry::WriteSwapData(&baseOnly));
    EXPECT_EQ(empty.bytes.size(), 34 + baseOnly.bytes.size());

    VykPatch* patch = VykPatch::Create(mManager, "patch");
    patch->InitControlPoints(2, eVykPatchCardinal, 3, eVykPatchBezier);
    patch->SetUCapped(true, false);
    patch->SetSurfaceMode(7);
    // A 2 by 3 grid has 6 points, so index 5 is the last one and proves that the whole grid came
    // back.
    patch->SetControlPointAt(VykVector4(4.0, 0.0, 0.0, 1.0), 5);
    MemoryStream stream;
    ASSERT_TRUE(patch->WriteSwapData(&stream));
    VykPatch* back = VykPatch::Create(mManager, "back");
    ASSERT_TRUE(back->ReadSwapData(&stream));
    EXPECT_EQ(back->GetPatchUType(), eVykPatchCardinal);
    EXPECT_EQ(back->GetVCount(), 3);
    EXPECT_TRUE(back->GetUCappedBottom());
    EXPECT_EQ(back->GetSurfaceMode(), 7);
    EXPECT_EQ(back->GetControlPointAt(5)[0], 4.0);

    struct Case { const char* name; size_t cut; int32_t uCount; };
    // The short case keeps the true U count of 2, so its length is the only damage. In the last
    // case 0x7fffffff * 3 no longer fits in an int32.
    const Case cases[] = {{"short", 20, 2}, {"negative count", stream.bytes.size(), -2},
                          {"grid past int32", stream.bytes.size(), 0x7fffffff}};
    for (const Case& c : cases) {
        MemoryStream damaged;
        damaged.bytes = stream.bytes.substr(0, c.cut);
        // The U count sits at byte 8 of the stream, so a change to the order of the written fields
        // has to move this offset too.
        std::memcpy(&damaged.bytes[8], &c.uCount, 4);
        EXPECT_FALSE(VykPatch::Create(mManager, "damaged")->ReadSwapData(&damaged)) << c.name;
    }
    MemoryStream full;
    // A limit of 30 is below the 34 bytes that the patch adds on its own, so the write cannot
    // complete and has to report it.
    full.writeLimit = 30;
    EXPECT_FALSE(patch->WriteSwapData(&full));
}

TEST_F(PatchesAndSubDivs, ProceduralGeometryIsAPlainGeometry)
{
    VykProceduralGeometry* procedural = VykProceduralGeometry::Create(mManager, "procedural");
    procedural->InitControlPoints(2);
    procedural->SetControlPointAt(VykVector4(1.0, 0.0, 0.0, 1.0), 1);
    EXPECT_EQ(procedural->GetAttributeType(), 0);
    VykObject* clone = procedural->Clone(0);
    // Clone returns the general object type; the cast is needed to reach the control points.
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(static_cast<VykProceduralGeometry*>(clone)->GetControlPointAt(1)[0], 1.0);
}

TEST_F(PatchesAndSubDivs, SubdivisionLevels)
{
    VykSubDiv* subdiv = VykSubDiv::Create(mManager, "subdiv");
    EXPECT_EQ(subdiv->GetLevelCount(), 0);
    EXPECT_EQ(subdiv->GetCurrentLevel(), -1);
    EXPECT_EQ(subdiv->GetSmoothness(), 3);
    EXPECT_EQ(subdiv->GetAttributeType(), 19);
    VykMesh* base = VykMesh::Create(mManager, "base");
    VykMesh* middle = VykMesh::Create(mManager, "middle");
    VykMesh* finest = VykMesh::Create(mManager, "finest");

    subdiv->InitSubdivLevel(0, 0, 3);
    // The call returns true even though nothing is stored, so its result does not tell whether the
    // mesh was kept.
    EXPECT_TRUE(subdiv->SetBaseMesh(base));
    EXPECT_EQ(subdiv->GetBaseMesh(), nullptr); // no level to hold it
    EXPECT_EQ(subdiv->GetFinestOrBaseMesh(), nullptr);

    // Three levels have the indices 0 to 2. The base mesh has a place of its own: after it is set,
    // GetMesh(0) is still null, and the finest mesh lands at index 2.
    subdiv->InitSubdivLevel(3, 0, 3);
    EXPECT_EQ(subdiv->GetBaseMesh(), nullptr);
    EXPECT_TRUE(subdiv->SetBaseMesh(base));
    EXPECT_EQ(subdiv->GetFinestOrBaseMesh(), base);
    EXPECT_TRUE(subdiv->SetFinestMesh(finest));
    EXPECT_EQ(subdiv->GetMesh(2), finest);
    EXPECT_EQ(subdiv->GetMesh(0), nullptr);
    EXPECT_EQ(subdiv->GetFinestOrBaseMesh(), finest);
    // Index 3 is one past the last level, so the current level does not move.
    subdiv->SetMesh(3, middle);
    EXPECT_EQ(subdiv->GetCurrentLevel(), -1);
    subdiv->SetMesh(1, middle);
    EXPECT_EQ(subdiv->GetMesh(1), middle);
    EXPECT_EQ(subdiv->GetCurrentLevel(), 1);
    // An index of -1 puts the current level back to -1 and does not replace the base mesh, which
    // is still found after the finest one is gone.
    subdiv->SetMesh(-1, middle);
    EXPECT_EQ(subdiv->GetCurrentLevel(), -1);

    // A destroyed level mesh is forgotten.
    finest->Destroy();
    EXPECT_EQ(subdiv->GetMesh(2), nullptr);
    // The fallback goes straight to the base mesh, although level 1 still holds a mesh.
    EXPECT_EQ(subdiv->GetFinestOrBaseMesh(), base);
    base->Destroy();
    EXPECT_EQ(subdiv->GetBaseMesh(), nullptr);
    subdiv->Destroy(); // leaves nothing behind in the middle mesh's listeners
    // The mesh has to outlive the subdivision here: a listener left registered would be called on
    // an object that is already gone.
    middle->Destroy();
}

} // namespace
