// Welding the corners of 3D faces: which points merge, against a brute-force
// search written here, near and across any quantisation borders.
#include "vyksdk/formats/dxf/VykDxfMeshLists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace vyk_dxf_mesh_lists_test {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One step of a case: a corner welded (or appended as a polyface vertex is,
// unwelded, when direct is set).
struct Step
{
    double x, y, z;
    bool direct = false;
};

// The welding rule searched the slow way: the first point equal to p.
int32_t BruteFindOrAdd(std::vector<VykVector4>& points, const VykVector4& p)
{
    for (size_t i = 0; i < points.size(); ++i)
        if (points[i] == p)
            return static_cast<int32_t>(i);
    points.push_back(p);
    return static_cast<int32_t>(points.size() - 1);
}

// The index each step gets (-1 for a direct append) and the point count.
std::vector<int32_t> Weld(VykDxfMeshLists& lists, const std::vector<Step>& steps)
{
    std::vector<int32_t> indexes;
    for (const Step& s : steps) {
        const VykVector4 p(s.x, s.y, s.z, 1.0);
        if (s.direct) {
            lists.points.push_back(p);
            indexes.push_back(-1);
        } else {
            indexes.push_back(lists.FindOrAdd(p, true));
        }
    }
    return indexes;
}

TEST(VykDxfMeshListsTest, CornersWithinTheToleranceMergeIntoTheFirstEqualPoint)
{
    const double big = 3e13;
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {"within 1e-6 on every axis", {{0, 0, 0}, {1e-6, -1e-6, 0.5e-6}}, {0, 0}},
        {"just past the tolerance on one axis", {{0, 0, 0}, {0, 0, 1.000001e-6}}, {0, 1}},
        {"a chain 0.9e-6 apart merges pairwise only",
         {{0, 0, 0}, {0.9e-6, 0, 0}, {1.8e-6, 0, 0}, {2.7e-6, 0, 0}, {3.6e-6, 0, 0}, {4.5e-6, 0, 0}},
         {0, 0, 1, 1, 2, 2}},
        {"the same chain going down from 1",
         {{1, 1, 1}, {1 - 0.9e-6, 1, 1}, {1 - 1.8e-6, 1, 1}, {1 - 2.7e-6, 1, 1}},
         {0, 0, 1, 1}},
        {"negative and positive zero", {{-0.0, 0, -0.0}, {0, -0.0, 0}, {-0.4e-6, 0.4e-6, 0}}, {0, 0, 0}},
        {"the earliest of two equal points wins",
         {{0, 0, 0}, {0.8e-6, 0, 0, true}, {1.5e-6, 0, 0}, {0.5e-6, 0, 0}, {0.8e-6, 0, 0}},
         {0, -1, 1, 0, 0}},
        {"an unwelded vertex found at its exact place",
         {{5, 5, 5, true}, {5 + 0.7e-6, 5, 5, true}, {5 + 0.7e-6, 5, 5}},
         {-1, -1, 0}},
        {"far coordinates merge when equal", {{big, -big, 2}, {big, -big, 2}, {big, -big, 2.0000005}}, {0, 0, 0}},
        {"far coordinates one step apart stay apart",
         {{big, 0, 0}, {std::nextafter(big, 2 * big), 0, 0}, {-1e300, 1e300, 0}, {-1e300, 1e300, 0}},
         {0, 1, 2, 2}},
        {"across 2^40", {{1099511627776.0, 0, 0}, {std::nextafter(1099511627776.0, 0.0), 0, 0}, {1099511627776.0, 0, 0}},
         {0, 1, 0}},
        {"NaN and infinite corners never merge", {{kNaN, 0, 0}, {kNaN, 0, 0}, {kInf, 0, 0}, {kInf, 0, 0}}, {0, 1, 2, 3}},
    };
    // Each case on a new list, read point by point, and after points far
    // away, past which the look-up goes through its cells.
    for (const int32_t before : {0, 40}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(before) + " points");
            VykDxfMeshLists lists;
            for (int32_t i = 0; i < before; ++i)
                lists.points.emplace_back(-1e9 - i, 7.0, 7.0, 1.0);
            std::vector<int32_t> expected = c.expected;
            for (int32_t& index : expected)
                index += index >= 0 ? before : 0;
            EXPECT_EQ(Weld(lists, c.steps), expected);
        }
    }
}

// Far more cells than the look-up starts with: each corner stays its own
// point, and is found again, moved within the tolerance, after the growth.
TEST(VykDxfMeshListsTest, ManyCornersAreFoundAgainAfterTheCellsGrew)
{
    for (const double origin : {0.0, -4e13}) {
        SCOPED_TRACE(origin);
        auto corner = [origin](int n, double move) {
            return VykVector4(origin + (n % 40) * 0.01 + move, (n / 40 % 40) * 0.01, (n / 1600) * 0.01 - move, 1.0);
        };
        constexpr int kCount = 40 * 40 * 10;
        VykDxfMeshLists lists;
        for (int n = 0; n < kCount; ++n)
            ASSERT_EQ(lists.FindOrAdd(corner(n, 0.0), true), n);
        for (int n = kCount - 1; n >= 0; --n)
            ASSERT_EQ(lists.FindOrAdd(corner(n, 0.9e-6), true), n);
        EXPECT_EQ(lists.points.size(), size_t(kCount));
    }
}

// Points on fine lattices around several origins (each lattice step a
// fraction of the tolerance, so equal pairs straddle every border a
// quantisation may draw), some appended unwelded, in a shuffled order: the
// welded indexes and points are those of the brute-force search.
TEST(VykDxfMeshListsTest, WeldingMatchesABruteForceSearchOnDenseLattices)
{
    const double origins[] = {0.0, 1.0 / 3.0, -12345.678, 549755813887.99, 1099511627776.0, -7.5e13};
    const double steps[] = {0.5e-6, 0.37e-6, 1.1e-6};
    std::mt19937 random(20261214);
    for (const double origin : origins)
        for (const double step : steps) {
            SCOPED_TRACE(std::to_string(origin) + " step " + std::to_string(step));
            std::vector<Step> lattice;
            for (int i = 0; i < 12; ++i)
                for (int j = 0; j < 12; ++j)
                    for (int k = 0; k < 6; ++k)
                        lattice.push_back({origin + i * step, origin - j * step, k * step * 1.5, random() % 16 == 0});
            std::shuffle(lattice.begin(), lattice.end(), random);

            VykDxfMeshLists lists;
            std::vector<VykVector4> brute;
            for (const Step& s : lattice) {
                const VykVector4 p(s.x, s.y, s.z, 1.0);
                if (s.direct) {
                    lists.points.push_back(p);
                    brute.push_back(p);
                    continue;
                }
                ASSERT_EQ(lists.FindOrAdd(p, true), BruteFindOrAdd(brute, p));
            }
            ASSERT_EQ(lists.points.size(), brute.size());
        }
}

} // namespace vyk_dxf_mesh_lists_test
