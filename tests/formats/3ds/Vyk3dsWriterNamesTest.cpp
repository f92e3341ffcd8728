/*
 * Checks the small helpers that turn scene values into what a 3DS file can hold: node and material
 * names, 8.3 texture file names, texture copies, shininess, map offsets and smoothing groups. The
 * pure conversions run over tables of inputs and expected results. The texture tests share a
 * fixture with a manager, an issue log and two temporary folders. Sources are written to one
 * folder and copied to the other under short names kept in the export context, and failures are
 * read back from the log.
 */
#include "tests/support/VykTestTempFolder.h"
#include "vyksdk/formats/3ds/Vyk3dsWriterContext.h"
#include "vyksdk/formats/3ds/Vyk3dsWriterMaterial.h"
#include "vyksdk/formats/3ds/Vyk3dsWriterMesh.h"
#include "vyksdk/formats/3ds/Vyk3dsWriterTextureFiles.h"
#include "vyksdk/formats/VykFormatsStartup.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/kernel/VykManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace vyk_3ds_writer_names_test {

TEST(Vyk3dsNameCutter, NamesAreCutToTheirLimitAndNeverRepeat)
{
    struct Case
    {
        std::vector<std::pair<std::string, int>> names; // (name, limit) in order
        std::vector<std::string> expected;
    };
    // A name over the limit is cut to it the first time. When that clashes, it is cut further, to
    // 7 characters for a limit of 10, and only then counted: "Cylinder_l", "Cylinde", "Cylinde1".
    // A name that fits keeps all it can beside its counter.
    const Case cases[] = {
        {{{"Cylinder_long_name", 10}, {"Cylinder_long_name", 10}, {"Cylinder_long_name", 10}, {"Cylinder_long_name", 10}},
         {"Cylinder_l", "Cylinde", "Cylinde1", "Cylinde2"}},
        {{{"ns::Box", 10}}, {"Box"}},
        // A node and a material of one name: the material gets a counter.
        {{{"Box", 10}, {"Box", 15}}, {"Box", "Box1"}},
        // Names of the full length keep the counter within the limit.
        {{{"ABCDEFGHIJ", 10}, {"ABCDEFGHIJ", 10}, {"ABCDEFGHIJ", 10}}, {"ABCDEFGHIJ", "ABCDEFGHI1", "ABCDEFGHI2"}},
        // A counted name that is taken already moves on to the next counter.
        {{{"Box", 10}, {"Box1", 10}, {"Box", 10}}, {"Box", "Box1", "Box2"}},
        {{{"15_characters_x", 15}, {"15_characters_x", 15}}, {"15_characters_x", "15_characters_1"}},
    };
    for (const Case& c : cases) {
        // The cutter remembers the names it has handed out, whatever their limit, so each case
        // needs its own or earlier cases would cause clashes.
        Vyk3dsNameCutter cutter;
        for (size_t i = 0; i < c.names.size(); ++i) {
            const VykString name = cutter.CutAndMakeUnique(c.names[i].first.c_str(), c.names[i].second);
            EXPECT_EQ(std::string(name.Buffer()), c.expected[i]) << c.names[i].first << " #" << i;
            EXPECT_LE(name.GetLen(), static_cast<size_t>(c.names[i].second));
        }
    }
    // Ten clashes need two digits.
    Vyk3dsNameCutter cutter;
    std::string last;
    // Eleven calls: the first gets the bare name, the next nine get 1 to 9, and the last gets 10,
    // which leaves room for eight letters.
    for (int i = 0; i <= 10; ++i)
        last = cutter.CutAndMakeUnique("ABCDEFGHIJ", 10).Buffer();
    EXPECT_EQ(last, "ABCDEFGH10");
}

TEST(Vyk3dsShortNames, FileNamesBecomeTrueEightDotThreeNames)
{
    struct Case
    {
        const char* name;
        const char* expected;
        bool unchanged;
    };
    // Dots before the last one become underscores before the stem is cut to 8 characters, so
    // "my.long.texture.name" becomes "my_long_". The extension is cut to 3 on its own, even when
    // the stem already fits.
    const Case cases[] = {
        {"longtexturename.jpg", "longtext.jpg", false},
        {"abcdefghijklmnop", "abcdefgh", false},
        {"my.long.texture.name.png", "my_long_.png", false},
        {"textures.jpeg", "textures.jpe", false},
        {"ab.cd.png", "ab_cd.png", false},
        {"bricks_d.png", "bricks_d.png", true},
        {"a.jpg", "a.jpg", true},
    };
    for (const Case& c : cases) {
        std::string name = c.name;
        // The name is rewritten in place, and the result is true only when it needed no change.
        EXPECT_EQ(Vyk3dsMakeShortFileName(name), c.unchanged) << c.name;
        EXPECT_EQ(name, c.expected) << c.name;
    }
}

class Vyk3dsTextureFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykFormatsKernelRoles());
        mLog = VykIssueLog::Create(mManager, "", "");
        mContext.manager = mManager;
        mContext.folder = mOut.Path().c_str();
    }
    // The log was created from the manager, so it goes first, while the manager still exists.
    void TearDown() override
    {
        VykIssueLog::Destroy(mManager);
        mManager->Destroy();
    }
    // Returns the details posted for reading and writing problems, in order. With no such entry
    // the list is empty, which the tests take as no complaint.
    std::vector<std::string> Notices() const
    {
        std::vector<std::string> texts;
        const VykIssueEntry* entry = mLog->GetEntry(VykIssueLog::eReadingOrWriting);
        for (int i = 0; entry && i < entry->GetDetailCount(); ++i)
            texts.push_back(entry->GetDetail(i)->Buffer());
        return texts;
    }

    VykTestTempFolder mIn{"vyk3dsin"};
    VykTestTempFolder mOut{"vyk3dsout"};
    VykManager* mManager = nullptr;
    VykIssueLog* mLog = nullptr;
    Vyk3dsExportContext mContext;
};

TEST_F(Vyk3dsTextureFiles, EachSourceKeepsOneShortNameOfItsOwnForMapAndCopy)
{
    std::filesystem::create_directories(mIn.PathOf("a"));
    std::filesystem::create_directories(mIn.PathOf("b"));
    const std::string first = mIn.WriteFile("a/longtexturename.jpg", "first");
    const std::string second = mIn.WriteFile("b/longtexturename.jpg", "second");
    bool changed = false;
    EXPECT_EQ(Vyk3dsShortTextureName(mContext, first, &changed), "longtext.jpg");
    EXPECT_TRUE(changed);
    // The other source already owns "longtext.jpg", so the stem drops to six characters to fit
    // "~1" within eight.
    EXPECT_EQ(Vyk3dsShortTextureName(mContext, second, &changed), "longte~1.jpg");
    // Asking again for a known source returns its first name instead of counting on, so the map
    // entry and the copied file agree. The flag pointer may be null.
    EXPECT_EQ(Vyk3dsShortTextureName(mContext, first, nullptr), "longtext.jpg");
    EXPECT_TRUE(Vyk3dsCopyTextureFile(mContext, first));
    EXPECT_TRUE(Vyk3dsCopyTextureFile(mContext, second));
    EXPECT_EQ(VykTestTempFolder::ReadFile(mOut.PathOf("longtext.jpg")), "first");
    EXPECT_EQ(VykTestTempFolder::ReadFile(mOut.PathOf("longte~1.jpg")), "second");
    // A file of that name beside the 3DS file is left as it is.
    mOut.WriteFile("longtext.jpg", "kept");
    // An existing target counts as success: the call returns true, and the check below finds no
    // notice.
    EXPECT_TRUE(Vyk3dsCopyTextureFile(mContext, first));
    EXPECT_EQ(VykTestTempFolder::ReadFile(mOut.PathOf("longtext.jpg")), "kept");
    EXPECT_TRUE(Notices().empty());
}

TEST_F(Vyk3dsTextureFiles, CopiesThatCannotBeMadeAreReportedAndLeaveNothing)
{
    const std::string missing = mIn.PathOf("missing.png");
    EXPECT_FALSE(Vyk3dsCopyTextureFile(mContext, missing));
    const std::string source = mIn.WriteFile("there.png", "data");
    // The source can be read this time, but the target folder does not exist, so the failure comes
    // from writing and its notice names the target path.
    mContext.folder = mOut.PathOf("no/such/folder").c_str();
    EXPECT_FALSE(Vyk3dsCopyTextureFile(mContext, source));
    const std::vector<std::string> expected = {
        "Unable to locate texture file \"" + missing + "\"",
        "Error writing texture file \"" + mOut.PathOf("no/such/folder/there.png") + "\""};
    EXPECT_EQ(Notices(), expected);
}

TEST(Vyk3dsMaterialValues, ShininessReadsBackAsTheSameExponent)
{
    // The reader takes 2^(10 min(2 s, 1)); the writer stores its inverse.
    const std::pair<double, double> cases[] = {{1024, 1024}, {2, 2}, {100, 100}, {1, 1}, {0.5, 1}, {5000, 1024}};
    for (const auto& [exponent, back] : cases) {
        const float shininess = Vyk3dsShininessOfExponent(exponent);
        EXPECT_GE(shininess, 0.0f);
        EXPECT_LE(shininess, 0.5f);
        EXPECT_NEAR(std::pow(2.0, 10.0 * std::fmin(2.0 * shininess, 1.0)), back, back * 1e-6) << exponent;
    }
}

TEST(Vyk3dsMaterialValues, MapOffsetsFollowTranslationScalingAndRotation)
{
    struct Case
    {
        double tu, tv, su, sv, rot;
        float u, v;
    };
    const Case cases[] = {
        {0, 0, 1, 1, 0, 0.0f, 0.0f},
        {0, 0, 2, 2, 0, -0.25f, 0.25f},
        {0.5, 0.25, 1, 1, 0, -0.5f, 0.25f},
        // Scale 0 counts as 1.
        {0.5, 0.25, 0, 0, 0, -0.5f, 0.25f},
        // A quarter turn about the map centre leaves the centre in place.
        {0.5, 0.5, 1, 1, 90, -0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        // Starting at 9, which no case expects, makes an output that is never set fail the check.
        float u = 9, v = 9;
        Vyk3dsMapOffsets(c.tu, c.tv, c.su, c.sv, c.rot, &u, &v);
        EXPECT_NEAR(u, c.u, 1e-6) << c.tu << " " << c.su << " " << c.rot;
        EXPECT_NEAR(v, c.v, 1e-6) << c.tv << " " << c.sv << " " << c.rot;
    }
}

TEST(Vyk3dsMeshValues, FlatFacesAfterTheFifteenthStartAgainAtFour)
{
    // The group is 1 shifted left by twice the index: 4, 16, 64, up to bit 30 for 15. Index 16
    // would need bit 32, beyond a 32-bit mask, so the count wraps, and 31 gives 4 again.
    const std::pair<uint32_t, uint32_t> cases[] = {{1, 4}, {2, 16}, {3, 64}, {15, 1u << 30}, {16, 4}, {17, 16}, {31, 4}};
    for (const auto& [index, group] : cases)
        EXPECT_EQ(Vyk3dsFlatFaceGroup(index), group) << index;
}

} // namespace vyk_3ds_writer_names_test
