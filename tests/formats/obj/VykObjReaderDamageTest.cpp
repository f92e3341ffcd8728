// Damaged and hostile OBJ and MTL input: every case either imports what can
// be read or fails with a status, and never reads outside its data.
#include "tests/formats/obj/VykObjTestSupport.h"
#include "tests/support/VykAddressSpaceLimit.h"

#include "vyksdk/scene/geometry/VykNurbs.h"
#include "tests/support/VykNamedFailure.h"

namespace vyk_obj_test {

// The start of nearly all cases: three good points, so that indexes 1 to 3 are valid and what
// follows is the damage under test.
const std::string kThreePoints = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";

// One damaged input with its expected outcome. The list feeds both the test per case and the run
// under a memory limit, which looks at the import's result alone.
struct DamageCase
{
    // Becomes part of the test's name, so it may hold letters, digits and underscores only and
    // must differ from the others.
    const char* name;
    std::string obj;
    std::string mtl;  // written as m.mtl when not empty
    bool imported;    // the import's result
    int meshes;       // mesh nodes built
    const char* notice; // a notice expected among those posted, or null
};

class VykObjDamageTest : public VykObjTest, public ::testing::WithParamInterface<DamageCase>
{
};

TEST_P(VykObjDamageTest, ReadsWhatItCanOrFailsWithAStatus)
{
    const DamageCase& c = GetParam();
    // The library has to be in the folder before the import, because the OBJ text names it with
    // "mtllib".
    if (!c.mtl.empty())
        mFolder.WriteFile("m.mtl", c.mtl);
    const bool imported = ImportText(c.obj);
    EXPECT_EQ(imported, c.imported);
    if (!imported) {
        EXPECT_EQ(mStatus.GetCode(), 1);
        EXPECT_TRUE(VykNamesFile(mStatus.GetErrorString(), "File is corrupted (or invalid)", "t.obj"));
    }
    // Checked after a failure too: the failing cases expect 0, so a refused file must leave no
    // mesh behind.
    EXPECT_EQ(mScene->GetMemberCount<VykMesh>(), c.meshes);
    if (c.notice) {
        bool found = false;
        // One notice containing the text is enough; other notices may be posted beside it.
        for (const std::string& notice : Notices())
            found = found || notice.find(c.notice) != std::string::npos;
        EXPECT_TRUE(found) << c.notice;
    }
}

// Builds one line with a long run of a single character between head and tail, such as "f 1 2 3",
// 200000 blanks and " 0", to reach parts of the reader that depend on line length.
std::string LongLine(const std::string& head, size_t length, char fill, const std::string& tail)
{
    return head + std::string(length, fill) + tail + "\n";
}

// Incomplete "v", "vn", "vt" or "vp" data and a "surf" before any "cstype" fail the import. In the
// other cases the damaged statement is dropped and the import succeeds. For example, "f 1 2" at
// the end of the file loses that face while the complete one before it still gives a mesh.
std::vector<DamageCase> DamageCases()
{
    // In HugeAndLowestIndexes, 4294967297 is 2^32 + 1: cut to 32 bits it would turn into the valid
    // index 1, and its negative into -1. BinaryNoise gives its length, 16, because the text holds
    // zero bytes at which a plain C string would end.
    return {
        DamageCase{"TruncatedVertex", kThreePoints + "v 1 2", "", false, 0, nullptr},
        DamageCase{"TruncatedNormal", kThreePoints + "vn 1 2\nf 1 2 3\n", "", false, 0, nullptr},
        DamageCase{"EmptyTexCoord", kThreePoints + "vt\n", "", false, 0, nullptr},
        DamageCase{"EmptyParameterVertex", kThreePoints + "vp x\n", "", false, 0, nullptr},
        DamageCase{"SurfaceBeforeCurveType", kThreePoints + "surf 0 1 0 1 1 2 3\nend\n", "", false, 0, nullptr},
        DamageCase{"TruncatedFace", kThreePoints + "f 1 2 3\nf 1 2", "", true, 1, nullptr},
        DamageCase{"HugeAndLowestIndexes",
                   kThreePoints + "f 1 2 -2147483648\nf 2147483647 4294967297 -4294967297\nf -1 -2 -3\n", "", true,
                   1, nullptr},
        DamageCase{"GroupOfDroppedFacesOnly", kThreePoints + "g a\nf 9 9 9\nf 1 2\ng b\nf 1 2 3\n", "", true, 1,
                   "Group \"a\""},
        DamageCase{"FaceOfManyZeroCorners", kThreePoints + LongLine("f 1 2 3", 200000, ' ', " 0") + "f 1 2 3\n",
                   "", true, 1, nullptr},
        DamageCase{"TenMegabyteLines",
                   kThreePoints + LongLine("g ", size_t(10) << 20, 'n', "") + LongLine("f 1 2 3", size_t(10) << 20,
                                                                                      ' ', " 99") +
                       LongLine("# ", size_t(10) << 20, '#', ""),
                   "", true, 1, nullptr},
        DamageCase{"MaterialLibraryIsAFolder", kThreePoints + "mtllib .\nusemtl a\nf 1 2 3\n", "", true, 1,
                   "Unable to load material library"},
        DamageCase{"TruncatedMaterialFile", kThreePoints + "mtllib m.mtl\nusemtl a\nf 1 2 3\n", "newmtl a\nKd 1 0",
                   true, 1, nullptr},
        DamageCase{"MaterialNameOnlyPartly", kThreePoints + "mtllib m.mtl\nusemtl a\nf 1 2 3\n", "newmtl", true, 1,
                   "Unable to read material"},
        DamageCase{"SurfaceDegreesAtTheLimits",
                   kThreePoints + "cstype rat bspline\ndeg 2147483647 99999999999\nsurf 0 1 0 1 1 2 3\n"
                                  "parm u 0 1\nparm v 0 1\nend\n",
                   "", true, 0, nullptr},
        DamageCase{"SurfaceWithMorePointsThanTheGrid",
                   kThreePoints + "cstype rat bspline\ndeg 0 0\nsurf 0 1 0 1 1 2 3 1 2 3\nparm u 0 1\n"
                                  "parm v 0 1\nend\n",
                   "", true, 0, nullptr},
        DamageCase{"SurfaceCutOffByTheEnd", kThreePoints + "cstype rat bspline\ndeg 0 0\nsurf 0 1 0 1 1\nparm u",
                   "", true, 0, nullptr},
        DamageCase{"CurveWithoutEnd", kThreePoints + "f 1 2 3\ncurv 0 1 1 2\nf 1 2 3\n", "", true, 1, nullptr},
        DamageCase{"BinaryNoise", std::string("\x01\x02\xff\x00 v\x00\nf\x7f 1 2\n\\", 16), "", true, 0,
                   "Object not supported"}};
}

INSTANTIATE_TEST_SUITE_P(
    Damage, VykObjDamageTest, ::testing::ValuesIn(DamageCases()),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// The same cases one after another in a child whose address space may grow
// by 256 MiB only: no count or length from a file sizes a buffer beyond it.
TEST_F(VykObjTest, DamagedInputIsReadWithin256MiB)
{
#ifdef VYK_ADDRESS_LIMIT_UNDER_ASAN
    GTEST_SKIP() << "the sanitizer's shadow memory leaves no address-space limit to set";
#else
    // Built ahead of the limited run, so that making the texts, over 30 MiB for the long lines
    // alone, is not part of what is measured.
    const std::vector<DamageCase> cases = DamageCases();
    VykExpectWithinAddressHeadroom([&] {
        bool asExpected = true;
        for (const DamageCase& c : cases) {
            // Empties the scene so that the meshes of earlier cases do not add to the memory of
            // later ones.
            mScene->Clear();
            // A library left by an earlier case stays in the folder; the cases without one do not
            // name m.mtl, so it does not reach them.
            if (!c.mtl.empty())
                mFolder.WriteFile("m.mtl", c.mtl);
            // The import stands left of the && so that it runs for each case even after an earlier
            // one has gone wrong.
            asExpected = ImportText(c.obj) == c.imported && asExpected;
        }
        return asExpected;
    });
#endif
}

} // namespace vyk_obj_test
