// Damaged motion files are read within a bounded address space: the reads
// run in a child process whose address space may grow by 256 MiB only, so a
// count taken from a file that sized a buffer would end the child.
#include "VykAcclaimTestData.h"
#include "VykBvhDamagedCases.h"
#include "VykBvhTestSupport.h"
#include "VykC3dDamagedCases.h"
#include "VykHtrDamagedCases.h"

#include "tests/support/VykAddressSpaceLimit.h"

namespace vyk_motion_memory_limit_test {

using namespace vyk_bvh_test;

class MotionMemoryLimit : public BvhSceneTest
{
};

TEST_F(MotionMemoryLimit, DamagedInputIsReadWithin256MiB)
{
#ifdef VYK_ADDRESS_LIMIT_UNDER_ASAN
    GTEST_SKIP() << "the sanitizer's shadow memory leaves no address-space limit to set";
#else
    std::vector<std::string> bvh;
    for (const DamagedBvh& c : DamagedBvhCases())
        bvh.push_back(mFolder.WriteFile("damaged" + std::to_string(bvh.size()) + ".bvh", c.text));
    // Skeleton and motion pairs that must not crash: a cyclic hierarchy, two
    // roots in a frame, a format the reader refuses and a huge range.
    const std::string leg = vyk_acclaim_test::kLegAsf;
    const std::string cyclic = leg.substr(0, leg.find(":hierarchy")) +
                               ":hierarchy\n  begin\n    root hip\n    hip knee\n    knee hip\n  end\n";
    const std::pair<std::string, std::string> acclaim[] = {
        {cyclic, "1\nroot 0 0 0 0 0 0\nhip 1 2 3\n"},
        {leg, "1\nroot 0 0 0 0 0 0\nroot 0 0 0 0 0 0\n"},
        {leg, ":FORMAT FIRSTFRAME-INDEXED\n1\nroot 0 0 0 0 0 0\n"},
        {leg, ":FRAME-RANGE 1-2000000000\n1\nroot 0 0 0 0 0 0\n2\nroot 1 1 1 1 1 1\n"},
    };
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& [asf, amc] : acclaim) {
        const std::string name = "pair" + std::to_string(pairs.size());
        pairs.emplace_back(mFolder.WriteFile(name + ".asf", asf), mFolder.WriteFile(name + ".amc", amc));
    }
    VykExpectWithinAddressHeadroom([&] {
        size_t refused = 0;
        for (const std::string& path : bvh) {
            mScene->Clear();
            refused += Import(path) ? 0 : 1;
        }
        for (const auto& [asf, amc] : pairs) {
            mScene->Clear();
            if (Import(asf))
                Import(amc);
        }
        return refused == bvh.size();
    });
#endif
}

TEST_F(MotionMemoryLimit, DamagedHtrAndC3dAreReadWithin256MiB)
{
#ifdef VYK_ADDRESS_LIMIT_UNDER_ASAN
    GTEST_SKIP() << "the sanitizer's shadow memory leaves no address-space limit to set";
#else
    std::vector<std::string> htr, c3d;
    for (const vyk_htr_test::DamagedHtr& c : vyk_htr_test::DamagedHtrCases())
        htr.push_back(mFolder.WriteFile("damaged" + std::to_string(htr.size()) + ".htr", c.text));
    for (const vyk_c3d_test::DamagedC3d& c : vyk_c3d_test::DamagedC3dCases())
        c3d.push_back(mFolder.WriteFile("damaged" + std::to_string(c3d.size()) + ".c3d",
                                        std::string(c.bytes.begin(), c.bytes.end())));
    VykExpectWithinAddressHeadroom([&] {
        size_t refused = 0;
        for (const std::string& path : htr) {
            mScene->Clear();
            refused += Import(path) ? 0 : 1;
        }
        for (const std::string& path : c3d)
            vyk_c3d_test::ReadEverything(path);
        return refused == htr.size();
    });
#endif
}

} // namespace vyk_motion_memory_limit_test
