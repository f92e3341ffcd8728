/*
 * Puts one spotlight and one omni light into a mesh database, writes it to a file, loads that into
 * a new database and checks what comes back. Values set by the test, values left at their defaults
 * and the child chunks of the spotlight are all looked at. The errors are reset first, so the
 * check for a pending error near the end speaks for this test's own calls.
 */
#include "tests/formats/3ds/toolkit/Tk3dsTestFile.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsDatabase.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsLight.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsNameList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Tag = Tk3dsChunkTag;

// Lists the direct children in file order by following the sibling links; grandchildren are not
// entered.
std::vector<Tag> ChildTags(Tk3dsChunk* parent)
{
    std::vector<Tag> tags;
    for (Tk3dsChunk* child = parent->children; child; child = child->sibling)
        tags.push_back(child->tag);
    return tags;
}

TEST(Tk3dsLightTest, SpotAndOmniLightsGoThroughAFileAndBack)
{
    VykTestTempFolder folder("tk3dslight");
    ResetErrors3ds();
    Tk3dsDatabase* db = nullptr;
    InitDatabase3ds(&db);
    NewDatabase3ds(db, kTk3dsMeshFile);

    Tk3dsLight* spot = nullptr;
    InitSpotlight3ds(&spot);
    // The test never sets a colour, so this is the default from InitSpotlight3ds.
    EXPECT_EQ(spot->color[1], 0.708852f);
    std::strcpy(spot->name, "spot");
    spot->position = {1, 2, 3};
    spot->multiplier = 2;
    spot->attenuate = true;
    // The order matters: index 2 must read back as "c".
    for (const char* name : {"a", "b", "c"})
        AddName3ds(&spot->excludes, name);
    spot->spot->hotspot = 20;
    spot->spot->useLocalShadow = true;
    spot->spot->localShadowMapSize = 1024;
    spot->spot->shadowType = 1;
    spot->spot->useProjector = true;
    // The record holds a pointer, so it gets a heap copy rather than the literal itself.
    spot->spot->projectorName = DupString3ds("proj.png");
    PutSpotlight3ds(db, spot);
    Tk3dsLight* omni = nullptr;
    InitLight3ds(&omni);
    std::strcpy(omni->name, "omni");
    omni->off = true;
    PutOmnilight3ds(db, omni);

    // Aspect 1 is not written; roll and ray bias always are.
    Tk3dsChunk* spotChunk = nullptr;
    FindChunkDeep3ds(db->root, Tag::DL_SPOTLIGHT, &spotChunk);
    // The whole list is compared, so a missing, extra or reordered chunk fails.
    EXPECT_EQ(ChildTags(spotChunk), (std::vector<Tag>{Tag::DL_SPOT_ROLL, Tag::DL_RAYSHAD, Tag::DL_RAY_BIAS,
                                                      Tag::DL_LOCAL_SHADOW, Tag::DL_LOCAL_SHADOW2,
                                                      Tag::DL_SPOT_PROJECTOR}));

    const std::string path = folder.PathOf("lights.bin");
    Tk3dsFile* out = OpenFile3ds(path.c_str(), "wb");
    WriteDatabase3ds(out, db);
    // Closed before the same path is opened for reading, so that the written bytes are complete.
    CloseFile3ds(out);
    // The first database is given up so that the checks below can only see what came from the
    // file.
    ReleaseDatabase3ds(&db);
    Tk3dsFile* in = OpenFile3ds(path.c_str(), "rb");
    InitDatabase3ds(&db);
    LoadDatabase3ds(in, db);
    EXPECT_EQ(GetSpotlightCount3ds(db), 1u);
    EXPECT_EQ(GetOmnilightCount3ds(db), 1u);

    Tk3dsLight* read = nullptr;
    GetSpotlightByIndex3ds(db, 0, &read);
    ASSERT_NE(read, nullptr);
    // The checks below go through this pointer; it is set for spotlights and null for omni lights.
    ASSERT_NE(read->spot, nullptr);
    EXPECT_STREQ(read->name, "spot");
    EXPECT_EQ(read->position.z, 3.0f);
    EXPECT_EQ(read->multiplier, 2.0f);
    EXPECT_TRUE(read->attenuate);
    ASSERT_EQ(read->excludes->count, 3u);
    EXPECT_STREQ(read->excludes->names[2], "c");
    EXPECT_EQ(read->spot->hotspot, 20.0f);
    // A local shadow reads back as a cast shadow too.
    EXPECT_TRUE(read->spot->castShadows);
    EXPECT_TRUE(read->spot->useLocalShadow);
    EXPECT_EQ(read->spot->localShadowMapSize, 1024);
    EXPECT_EQ(read->spot->shadowType, 1);
    EXPECT_STREQ(read->spot->projectorName, "proj.png");
    ReleaseLight3ds(&read);

    // A light called "spot" exists, but it is of the other kind, so the lookup by omni name must
    // find nothing.
    GetOmnilightByName3ds(db, "spot", &read);
    EXPECT_EQ(read, nullptr);
    GetOmnilightByName3ds(db, "omni", &read);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->off);
    EXPECT_EQ(read->spot, nullptr);
    // Never set by the test: the default range has to come through the file as well.
    EXPECT_EQ(read->outerRange, 100.0f);
    EXPECT_FALSE(ErrorPending3ds()) << LastErrorText3ds();

    // Indexes count spot and omni lights together.
    DeleteLightByIndex3ds(db, 0);
    // The spotlight was put first and so had index 0; the omni light stays.
    EXPECT_EQ(GetSpotlightCount3ds(db), 0u);
    EXPECT_EQ(GetOmnilightCount3ds(db), 1u);
    ReleaseLight3ds(&read);
    ReleaseLight3ds(&spot);
    ReleaseLight3ds(&omni);
    ReleaseDatabase3ds(&db);
    CloseFile3ds(in);
}

} // namespace
