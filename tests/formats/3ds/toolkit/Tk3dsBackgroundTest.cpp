/*
 * Takes one background record through the toolkit's chunk database: it is put into a mesh file,
 * checked chunk by chunk, read back, and put again with other values. It is then copied into a
 * project file and tried on a material file. The stages depend on their order, because the same
 * two records are reused and each Get overwrites what the one before it left in the read record.
 */
#include "tests/formats/3ds/toolkit/Tk3dsTestFile.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsBackground.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkData.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkRecords.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsDatabase.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Tag = Tk3dsChunkTag;

TEST(Tk3dsBackgroundTest, PutAndGetWithItsColoursAndItsUseChunk)
{
    ResetErrors3ds();
    Tk3dsDatabase* db = nullptr;
    InitDatabase3ds(&db);
    NewDatabase3ds(db, kTk3dsMeshFile);
    Tk3dsBackground* background = nullptr;
    InitBackground3ds(&background);
    EXPECT_EQ(background->gradientMidpoint, 0.5f);
    background->solidColor[1] = 0.5f;
    background->gradientMidpoint = 0.25f;
    // Each colour gets its value in a different component, so exchanged colours would show when
    // read back.
    background->gradientColor1[0] = 0.1f;
    background->gradientColor2[1] = 0.2f;
    background->gradientColor3[2] = 0.3f;
    background->use = 3;
    PutBackground3ds(db, background);
    ASSERT_FALSE(ErrorPending3ds()) << LastErrorText3ds();

    Tk3dsChunk* section = FindMeshSection3ds(db);
    Tk3dsChunk* bitmap = nullptr;
    FindSibling3ds(section->children, Tag::BIT_MAP, &bitmap);
    ASSERT_NE(bitmap, nullptr);
    // A null bitmap name is written as the empty name.
    EXPECT_STREQ(static_cast<Tk3dsNameData*>(bitmap->data)->name, "");
    Tk3dsChunk* gradient = nullptr;
    FindSibling3ds(section->children, Tag::V_GRADIENT, &gradient);
    // Each of the three gradient colours is written twice, as COLOR_F and then LIN_COLOR_F, which
    // makes six children.
    EXPECT_EQ(Tk3dsLiveChildTags(gradient), (std::vector<Tag>{Tag::COLOR_F, Tag::LIN_COLOR_F, Tag::COLOR_F,
                                                               Tag::LIN_COLOR_F, Tag::COLOR_F, Tag::LIN_COLOR_F}));

    Tk3dsBackground* read = nullptr;
    GetBackground3ds(db, &read);
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read->bitmapName, "");
    EXPECT_EQ(read->solidColor[1], 0.5f);
    EXPECT_EQ(read->gradientMidpoint, 0.25f);
    EXPECT_EQ(read->gradientColor1[0], 0.1f);
    EXPECT_EQ(read->gradientColor2[1], 0.2f);
    EXPECT_EQ(read->gradientColor3[2], 0.3f);
    EXPECT_EQ(read->use, 3);

    // A second Put changes the values in place; use 0 leaves no use chunk.
    const std::vector<Tag> before = Tk3dsLiveChildTags(section);
    background->use = 0;
    background->bitmapName = DupString3ds("sky.bmp");
    PutBackground3ds(db, background);
    std::vector<Tag> expected = before;
    // The first Put had use 3, so the list held this tag. With it erased, the rest must match in
    // order and number, which also rules out duplicates from the second Put.
    std::erase(expected, Tag::USE_BIT_MAP);
    EXPECT_EQ(Tk3dsLiveChildTags(section), expected);
    GetBackground3ds(db, &read);
    EXPECT_STREQ(read->bitmapName, "sky.bmp");
    EXPECT_EQ(read->use, 0);

    // Copied into a database without mesh section, which gets one.
    background->use = 2;
    // The source needs a use chunk again before the copy. The value 2 differs from the 0 read
    // last, so a Get that changed nothing would be noticed.
    PutBackground3ds(db, background);
    Tk3dsDatabase* other = nullptr;
    InitDatabase3ds(&other);
    NewDatabase3ds(other, kTk3dsProjectFile);
    CopyBackground3ds(other, db);
    GetBackground3ds(other, &read);
    EXPECT_EQ(read->use, 2);
    EXPECT_EQ(read->gradientColor3[2], 0.3f);

    // A database without mesh section leaves the record as it is.
    Tk3dsDatabase* library = nullptr;
    InitDatabase3ds(&library);
    NewDatabase3ds(library, kTk3dsMaterialFile);
    GetBackground3ds(library, &read);
    EXPECT_EQ(read->use, 2);
    // Unlike the Get above, a Put into this kind of database raises an error.
    PutBackground3ds(library, background);
    EXPECT_EQ(LastError3ds(), kTk3dsErrWrongDatabase);
    ResetErrors3ds();
    ReleaseBackground3ds(&read);
    ReleaseBackground3ds(&background);
    // Releasing without any record pointer has to be accepted as well.
    ReleaseBackground3ds(nullptr);
    ReleaseDatabase3ds(&library);
    ReleaseDatabase3ds(&other);
    ReleaseDatabase3ds(&db);
}

} // namespace
