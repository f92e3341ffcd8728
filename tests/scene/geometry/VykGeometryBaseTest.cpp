/*
 * Checks how VykGeometryBase keeps its control points: growth by index, resizing, refused indexes,
 * bounding box, copying and the swap record. The fixture gives each test a fresh manager and one
 * unnamed geometry, and tears down through the manager alone, so tests create further objects
 * without destroying them one by one. Many tests write points and pass the expected list to
 * ExpectPoints, which compares exactly, without a tolerance. One test also puts counting handlers
 * in place of the SDK's allocation hooks; they share one global counter, so they are installed
 * just around the calls being measured.
 */
#include "vyksdk/scene/geometry/VykGeometryBase.h"

#include "tests/scene/geometry/GeometrySwapStream.h"

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace vyk_geometry_base_test {

// Counts every block the SDK asks of the allocation hooks.
int gAllocations = 0;

// The memory itself comes from the default handler, so a block obtained while counting can outlive
// the counter; no free handler is replaced.
void* CountingMalloc(size_t size)
{
    ++gAllocations;
    return VykGetDefaultMallocHandler()(size);
}

void* CountingCalloc(size_t count, size_t size)
{
    ++gAllocations;
    return VykGetDefaultCallocHandler()(count, size);
}

void* CountingRealloc(void* block, size_t size)
{
    // A resize counts like a new block, so growing an existing buffer shows up in the count as
    // well.
    ++gAllocations;
    return VykGetDefaultReallocHandler()(block, size);
}

// Counts for the length of a scope: the constructor zeroes gAllocations before installing the
// handlers, and the destructor takes them out by passing null. Counters must not be nested, since
// an inner one would reset the count and end the counting of the outer one.
struct AllocationCounter {
    AllocationCounter()
    {
        gAllocations = 0;
        VykSetMallocHandler(CountingMalloc);
        VykSetCallocHandler(CountingCalloc);
        VykSetReallocHandler(CountingRealloc);
    }
    ~AllocationCounter()
    {
        VykSetMallocHandler(nullptr);
        VykSetCallocHandler(nullptr);
        VykSetReallocHandler(nullptr);
    }
};

class GeometryBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mGeometry = VykGeometryBase::Create(mManager, "");
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use mGeometry
        // without checking it.
        ASSERT_NE(mGeometry, nullptr);
    }
    void TearDown() override { mManager->Destroy(); }

    void ExpectPoints(const VykGeometryBase* geometry, std::initializer_list<VykVector4> expected)
    {
        // ASSERT_EQ returns from this helper only: the loop is skipped when the counts differ, but
        // the calling test carries on.
        ASSERT_EQ(geometry->GetControlPointsCount(), int(expected.size()));
        int i = 0;
        for (const VykVector4& point : expected) {
            const VykVector4 actual = geometry->GetControlPointAt(i);
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(actual[c], point[c]) << "point " << i << " component " << c;
            ++i;
        }
    }

    static VykDouble3 Read3(const VykProperty& property)
    {
        return property.GetDouble3();
    }

    VykManager* mManager = nullptr;
    VykGeometryBase* mGeometry = nullptr;
};

TEST_F(GeometryBase, StartsEmptyWithVisibleShadowedDefaultsAndAZeroBox)
{
    EXPECT_EQ(mGeometry->GetControlPointsCount(), 0);
    // With no points there is no block at all, so callers get null rather than a pointer to an
    // empty array.
    EXPECT_EQ(mGeometry->GetControlPoints(), nullptr);
    EXPECT_EQ(mGeometry->GetLayerCount(), 0);
    EXPECT_STREQ(mGeometry->GetNamePrefix(), "Geometry::");
    for (const char* name : {"Primary Visibility", "Casts Shadows", "Receive Shadows"}) {
        const VykProperty property = mGeometry->FindProperty(name);
        ASSERT_TRUE(property.IsValid()) << name;
        EXPECT_TRUE(property.GetBool()) << name;
        EXPECT_TRUE(property.GetFlag(eVykPropertyDefined)) << name;
    }
    for (const char* name : {"BBoxMin", "BBoxMax"}) {
        const VykDouble3 box = mGeometry->FindProperty(name).GetDouble3();
        EXPECT_EQ(box[0], 0.0);
        EXPECT_EQ(box[1], 0.0);
        EXPECT_EQ(box[2], 0.0);
    }
}

TEST_F(GeometryBase, GrowsExactlyToTheIndexWrittenWithZeroPointsBetween)
{
    const VykVector4 p(1.5, -2.0, 3.0, 1.0);
    // Index 5 on an empty geometry gives a count of 6: the written point plus five default ones at
    // 0 to 4.
    mGeometry->SetControlPointAt(p, 5);
    const VykVector4 zero;
    ExpectPoints(mGeometry, {zero, zero, zero, zero, zero, p});

    // Writing an existing index keeps the count; a point read from the block
    // itself survives the growth that moves the block.
    mGeometry->SetControlPointAt(VykVector4(7, 8, 9, 1), 2);
    EXPECT_EQ(mGeometry->GetControlPointsCount(), 6);
    mGeometry->SetControlPointAt(mGeometry->GetControlPoints()[5], 40);
    EXPECT_EQ(mGeometry->GetControlPointsCount(), 41);
    // The 1.5 is the x of p, read through the old block at index 5; the 8.0 shows that the earlier
    // write at index 2 moved along with the block.
    EXPECT_EQ(mGeometry->GetControlPointAt(40)[0], 1.5);
    EXPECT_EQ(mGeometry->GetControlPointAt(2)[1], 8.0);
}

TEST_F(GeometryBase, RefusesIndexesOutsideTheIntRangeWithoutWriting)
{
    mGeometry->InitControlPoints(2);
    // The largest int is refused like the negative indexes, because holding it would take a count
    // one higher than an int can express. Reads at the same indexes give a zero point instead of
    // failing.
    for (const int index : {-1, -2, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
        mGeometry->SetControlPointAt(VykVector4(9, 9, 9, 9), index);
        EXPECT_EQ(mGeometry->GetControlPointsCount(), 2) << index;
        const VykVector4 read = mGeometry->GetControlPointAt(index);
        EXPECT_EQ(read[0], 0.0) << index;
        EXPECT_EQ(read[3], 0.0) << index;
    }
    ExpectPoints(mGeometry, {VykVector4(), VykVector4()});
}

TEST_F(GeometryBase, ResizesTheControlPointsExactly)
{
    const struct {
        const char* what;
        int init;
        int setCount;
        int expectedCount;
    } cases[] = {
        {"init with 3", 3, -100, 3},      // -100: SetControlPointCount not called
        {"init with 0 leaves none", 0, -100, 0},
        {"init with a negative count leaves none", -4, -100, 0},
        {"count 0 frees the block", 3, 0, 0},
        {"a negative count changes nothing", 3, -1, 3},
        {"growing keeps the points", 3, 5, 5},
        {"shrinking keeps the first points", 3, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from ten points filled with 4, so values left over from the old block
        // would show up in the y checks below, which expect 0 or 2.
        mGeometry->SetControlPointAt(VykVector4(4, 4, 4, 4), 9);
        mGeometry->InitControlPoints(c.init);
        if (c.init > 0)
            mGeometry->SetControlPointAt(VykVector4(1, 2, 3, 4), 0);
        if (c.setCount != -100)
            mGeometry->SetControlPointCount(c.setCount);
        EXPECT_EQ(mGeometry->GetControlPointsCount(), c.expectedCount);
        EXPECT_EQ(mGeometry->GetControlPoints() == nullptr, c.expectedCount == 0);
        if (c.expectedCount > 0) {
            EXPECT_EQ(mGeometry->GetControlPointAt(0)[3], 4.0);
            // The last point's y tells what filled it. Growing from 3 to 5 reads point 4, which
            // was never written and must be 0; shrinking to 1 makes the last point also the first,
            // whose y is 2.
            EXPECT_EQ(mGeometry->GetControlPointAt(c.expectedCount - 1)[1], c.expectedCount == 1 ? 2.0 : 0.0);
        }
        // The expected count is the first index past the end, and reading there gives zero even
        // when the block has been freed.
        EXPECT_EQ(mGeometry->GetControlPointAt(c.expectedCount)[0], 0.0);
    }
}

TEST_F(GeometryBase, InitForOverwriteReplacesThePointsWithUnsetOnes)
{
    mGeometry->InitControlPoints(5);
    // The returned pointer is the geometry's own block and its contents are not set, so both
    // points are written before either is read.
    VykVector4* points = mGeometry->InitControlPointsForOverwrite(2);
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points, mGeometry->GetControlPoints());
    EXPECT_EQ(mGeometry->GetControlPointsCount(), 2);
    points[0] = VykVector4(1, 2, 3, 1);
    points[1] = VykVector4(4, 5, 6, 1);
    ExpectPoints(mGeometry, {VykVector4(1, 2, 3, 1), VykVector4(4, 5, 6, 1)});
    // A count of zero or less returns null and also drops the points already held.
    for (const int none : {0, -3}) {
        EXPECT_EQ(mGeometry->InitControlPointsForOverwrite(none), nullptr) << none;
        EXPECT_EQ(mGeometry->GetControlPointsCount(), 0) << none;
    }
}

TEST_F(GeometryBase, SettingAnExistingPointNeitherAllocatesNorAddsLayers)
{
    // The point is made before the counter starts, so its own allocation is not counted.
    mGeometry->InitControlPoints(1);
    {
        AllocationCounter counter;
        for (int i = 0; i < 1000; ++i)
            mGeometry->SetControlPointAt(VykVector4(0, 0, 0, 1), 0);
        EXPECT_EQ(gAllocations, 0);
    }
    ExpectPoints(mGeometry, {VykVector4(0, 0, 0, 1)});
    EXPECT_EQ(mGeometry->GetLayerCount(), 0);
}

TEST_F(GeometryBase, TheNormalOverloadDoesNothingWithoutLayerZero)
{
    mGeometry->InitControlPoints(2);
    // Index 1 exists and index 7 would need growth, yet neither call writes the position or adds
    // points: without layer 0 the whole call is dropped, not just the normal.
    mGeometry->SetControlPointAt(VykVector4(5, 5, 5, 1), VykVector4(0, 1, 0, 0), 1, true);
    mGeometry->SetControlPointAt(VykVector4(5, 5, 5, 1), VykVector4(0, 1, 0, 0), 7, false);
    ExpectPoints(mGeometry, {VykVector4(), VykVector4()});
    mGeometry->SetControlPointNormalAt(VykVector4(0, 1, 0, 0), 0, false);
    EXPECT_EQ(mGeometry->GetLayerCount(), 0);
}

TEST_F(GeometryBase, BoundingBoxSpansThePointsIgnoringW)
{
    const struct {
        const char* what;
        std::initializer_list<VykVector4> points;
        VykDouble3 low;
        VykDouble3 high;
    } cases[] = {
        {"two points", {VykVector4(1, 2, 3, 1), VykVector4(-1, 5, 0, 1)}, {-1, 2, 0}, {1, 5, 3}},
        {"one point is both corners", {VykVector4(-4, 0.5, 9, 100)}, {-4, 0.5, 9}, {-4, 0.5, 9}},
        {"huge values", {VykVector4(1e300, -1e300, 0, 0), VykVector4(-1e300, 1e300, 0, 0)},
         {-1e300, -1e300, 0}, {1e300, 1e300, 0}},
        {"no points gives the origin", {}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the points keeps one case out of the next, but the box properties still hold
        // the old corners. The empty case follows the 1e300 one, so its zeros show that
        // ComputeBBox overwrites them.
        mGeometry->InitControlPoints(0);
        int i = 0;
        for (const VykVector4& p : c.points)
            mGeometry->SetControlPointAt(p, i++);
        mGeometry->ComputeBBox();
        const VykDouble3 low = Read3(mGeometry->BBoxMin);
        const VykDouble3 high = Read3(mGeometry->BBoxMax);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(low[axis], c.low[axis]) << axis;
            EXPECT_EQ(high[axis], c.high[axis]) << axis;
        }
    }
}

TEST_F(GeometryBase, CopyTakesThePointsOfAnotherGeometryAndCompactKeepsThem)
{
    VykGeometryBase* other = VykGeometryBase::Create(mManager, "other");
    other->SetControlPointAt(VykVector4(1, 2, 3, 4), 2);
    mGeometry->InitControlPoints(7);
    mGeometry->Copy(*other);
    // Copy replaces the points rather than merging them: seven become the three of the other
    // geometry.
    ExpectPoints(mGeometry, {VykVector4(), VykVector4(), VykVector4(1, 2, 3, 4)});

    // Copying from itself or from an object of another class changes nothing.
    mGeometry->Copy(*mGeometry);
    VykObject* plain = VykObject::Create(mManager, "plain");
    mGeometry->Copy(*plain);
    EXPECT_EQ(mGeometry->GetControlPointsCount(), 3);

    mGeometry->Compact();
    ExpectPoints(mGeometry, {VykVector4(), VykVector4(), VykVector4(1, 2, 3, 4)});
    // After Compact the block is counted at exactly three points, with no spare capacity.
    EXPECT_EQ(mGeometry->GetMemorySize(), sizeof(VykGeometryBase) + 3 * sizeof(VykVector4));
}

TEST_F(GeometryBase, SwapDataRoundTripsThePointsAndFailsOnShortTransfers)
{
    mGeometry->SetControlPointAt(VykVector4(1, 2, 3, 1), 0);
    mGeometry->SetControlPointAt(VykVector4(-1, -2, -3, 0.5), 1);
    geometry_swap_stream::MemoryStream stream;
    ASSERT_TRUE(mGeometry->WriteSwapData(&stream));
    // The record takes 72 bytes here: a leading 4-byte point count, two points of four 8-byte
    // doubles, and 4 more bytes after the points.
    EXPECT_EQ(stream.bytes.size(), 4u + 2 * 32u + 4u);

    // The points are dropped first, so the read below cannot pass on values still in memory.
    mGeometry->ClearSwapData();
    EXPECT_EQ(mGeometry->GetControlPointsCount(), 0);
    ASSERT_TRUE(mGeometry->ReadSwapData(&stream));
    ExpectPoints(mGeometry, {VykVector4(1, 2, 3, 1), VykVector4(-1, -2, -3, 0.5)});

    // Every truncation of the record is refused.
    for (size_t keep = 0; keep < stream.bytes.size(); keep += 7) {
        // The lengths run 0, 7, 14 up to 70. At 0 the count itself is missing, at 7 the cut falls
        // inside the first point, and at 70 inside the last four bytes, after all points are
        // complete.
        geometry_swap_stream::MemoryStream truncated;
        truncated.bytes = stream.bytes.substr(0, keep);
        EXPECT_FALSE(mGeometry->ReadSwapData(&truncated)) << keep;
    }
    geometry_swap_stream::MemoryStream full;
    full.writeLimit = 10;
    EXPECT_FALSE(mGeometry->WriteSwapData(&full));

    // A negative stored count is refused and reads no points.
    geometry_swap_stream::MemoryStream negative;
    const int32_t count = -3;
    // The record holds nothing but the count, in the machine's own byte order.
    negative.bytes.assign(reinterpret_cast<const char*>(&count), sizeof(count));
    EXPECT_FALSE(mGeometry->ReadSwapData(&negative));
}

} // namespace vyk_geometry_base_test
