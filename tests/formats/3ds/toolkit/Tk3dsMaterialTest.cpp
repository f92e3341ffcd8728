/*
 * Checks how material records turn into MAT_ENTRY chunks and back. Records are put into the
 * fixture's database, where the tests look at the chunks directly or read them into a second
 * record to compare. One test goes the other way and reads an entry built byte by byte, with
 * children the record has no place for. Errors gather in the toolkit's shared state, so tests
 * check it before relying on a result and reset it between calls that are meant to fail.
 */
#include "tests/formats/3ds/toolkit/Tk3dsFullMaterial.h"
#include "tests/formats/3ds/toolkit/Tk3dsTestFile.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkData.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkRecords.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsDatabase.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMaterial.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsNameList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Tag = Tk3dsChunkTag;

class Tk3dsMaterialTest : public Tk3dsMeshDatabaseTest
{
protected:
    // Gives the chunk of the named material inside the database, not a copy, or null if the lookup
    // leaves the pointer unset.
    Tk3dsChunk* Entry(const char* name)
    {
        Tk3dsChunk* entry = nullptr;
        FindMaterialEntry3ds(mDb, name, &entry);
        return entry;
    }
};

// Searches the whole subtree for a whole-number percentage. With none found it gives 0xFFFF, which
// no percentage from 0 to 100 can equal, so a missing chunk fails the comparison instead of
// looking like 0.
uint16_t MatPercentIn(Tk3dsChunk* holder)
{
    Tk3dsChunk* percent = nullptr;
    FindChunkDeep3ds(holder, Tag::INT_PERCENTAGE, &percent);
    return percent ? static_cast<Tk3dsWordData*>(LoadChunkData3ds(percent))->value : 0xFFFF;
}

// Looks among the direct children only, unlike FindChunkDeep3ds. A null parent counts as having no
// children, so calls can be nested: a missing map also gives a null child.
Tk3dsChunk* MatChild(Tk3dsChunk* parent, Tag tag)
{
    Tk3dsChunk* found = nullptr;
    FindSibling3ds(parent ? parent->children : nullptr, tag, &found);
    return found;
}

TEST_F(Tk3dsMaterialTest, AMaterialWithEveryPartPutsAndGetsBackEqual)
{
    Tk3dsMaterial* material = MatFull();
    PutMaterial3ds(mDb, material);
    ASSERT_FALSE(ErrorPending3ds()) << LastErrorText3ds();
    EXPECT_EQ(GetMaterialCount3ds(mDb), 1u);
    Tk3dsMaterial* read = nullptr;
    // With a null pointer the call makes the record; the later call by name gets the same record
    // and fills it again.
    GetMaterialByIndex3ds(mDb, 0, &read);
    ASSERT_NE(read, nullptr);
    ASSERT_FALSE(ErrorPending3ds()) << LastErrorText3ds();
    MatExpectEqual(*material, *read);
    // Read again into the same record: its procedural data is replaced, not leaked.
    GetMaterialByName3ds(mDb, "all_of_it", &read);
    MatExpectEqual(*material, *read);
    Tk3dsNameList* names = nullptr;
    GetMaterialNameList3ds(mDb, &names);
    ASSERT_EQ(names->count, 1u);
    EXPECT_STREQ(names->names[0], "all_of_it");
    FreeNameList3ds(&names);
    ReleaseMaterial3ds(&read);
    ReleaseMaterial3ds(&material);
    // Releasing also clears the caller's pointer.
    EXPECT_EQ(material, nullptr);
}

// What a put material holds, one case per rule of the percentages, the map
// parameters and the reflection chunks.
TEST_F(Tk3dsMaterialTest, PuttingFollowsThePercentTilingTintAndReflectionRules)
{
    // One rule: set changes a default material before it is put, and check looks at the entry
    // chunk that results.
    struct Case
    {
        const char* what;
        std::function<void(Tk3dsMaterial&)> set;
        std::function<void(Tk3dsChunk* entry)> check;
    };
    const Case cases[] = {
        {"falloff inward", [](Tk3dsMaterial& m) { m.transparencyFalloff = -0.25f; },
         [](Tk3dsChunk* entry) {
             // The sign is kept apart from the size: -0.25 is stored as 25, and the presence of
             // MAT_XPFALLIN says it points inward.
             EXPECT_EQ(MatPercentIn(MatChild(entry, Tag::MAT_XPFALL)), 25);
             EXPECT_NE(MatChild(entry, Tag::MAT_XPFALLIN), nullptr);
         }},
        {"falloff outward", [](Tk3dsMaterial& m) { m.transparencyFalloff = 0.125f; },
         [](Tk3dsChunk* entry) {
             // 0.125 is 12.5 percent and goes up to 13; outward falloff has no marker chunk.
             EXPECT_EQ(MatPercentIn(MatChild(entry, Tag::MAT_XPFALL)), 13); // rounded
             EXPECT_EQ(MatChild(entry, Tag::MAT_XPFALLIN), nullptr);
         }},
        {"shininess truncated", [](Tk3dsMaterial& m) { m.shininess = 0.999f; },
         [](Tk3dsChunk* entry) { EXPECT_EQ(MatPercentIn(MatChild(entry, Tag::MAT_SHININESS)), 99); }},
        {"map percent rounded",
         [](Tk3dsMaterial& m) {
             MatMapName(m.texture, "t.bmp");
             // 99.5 percent tells the two ways apart: map percentages round to 100, while the
             // shininess case above cuts 99.9 down to 99.
             m.texture.percent = 0.995f;
         },
         [](Tk3dsChunk* entry) { EXPECT_EQ(MatPercentIn(MatChild(entry, Tag::MAT_TEXMAP)), 100); }},
        {"one scale off 1 writes both",
         [](Tk3dsMaterial& m) {
             MatMapName(m.texture, "t.bmp");
             // Only the V scale differs from 1, yet the U scale must be written with it.
             m.texture.vScale = 2.0f;
         },
         [](Tk3dsChunk* entry) {
             EXPECT_EQ(Tk3dsLiveChildTags(MatChild(entry, Tag::MAT_TEXMAP)),
                       (std::vector<Tag>{Tag::INT_PERCENTAGE, Tag::MAT_MAPNAME, Tag::MAT_MAP_TILING,
                                         Tag::MAT_MAP_USCALE, Tag::MAT_MAP_VSCALE}));
         }},
        {"defaults write no parameters", [](Tk3dsMaterial& m) { MatMapName(m.texture, "t.bmp"); },
         [](Tk3dsChunk* entry) {
             // A named map holds its percentage, name and tiling word even when everything is at
             // its default.
             EXPECT_EQ(Tk3dsLiveChildTags(MatChild(entry, Tag::MAT_TEXMAP)),
                       (std::vector<Tag>{Tag::INT_PERCENTAGE, Tag::MAT_MAPNAME, Tag::MAT_MAP_TILING}));
         }},
        {"tint 3 and decal tiling",
         [](Tk3dsMaterial& m) {
             MatMapName(m.opacity, "o.bmp");
             m.opacity.tint = 3;
             m.opacity.tiling = 2;
         },
         [](Tk3dsChunk* entry) {
             Tk3dsChunk* tiling = nullptr;
             FindChunkDeep3ds(MatChild(entry, Tag::MAT_OPACMAP), Tag::MAT_MAP_TILING, &tiling);
             // Tiling and tint share one word: decal tiling 2 with tint 3 gives 0x11 and 0xC0
             // together, 0xD1.
             EXPECT_EQ(static_cast<Tk3dsWordData*>(LoadChunkData3ds(tiling))->value, 0xC0 | 0x11);
             EXPECT_NE(MatChild(MatChild(entry, Tag::MAT_OPACMAP), Tag::MAT_MAP_COL1), nullptr);
         }},
        {"tint 4 writes the channel colours",
         [](Tk3dsMaterial& m) {
             MatMapName(m.opacity, "o.bmp");
             m.opacity.tint = 4;
         },
         [](Tk3dsChunk* entry) {
             Tk3dsChunk* map = MatChild(entry, Tag::MAT_OPACMAP);
             // Tint 4 uses three colours, one per channel, in place of the single colour that tint
             // 3 writes.
             EXPECT_EQ(MatChild(map, Tag::MAT_MAP_COL1), nullptr);
             EXPECT_NE(MatChild(map, Tag::MAT_MAP_RCOL), nullptr);
             EXPECT_NE(MatChild(map, Tag::MAT_MAP_GCOL), nullptr);
             EXPECT_NE(MatChild(map, Tag::MAT_MAP_BCOL), nullptr);
         }},
        {"bump percent inside the bump map",
         [](Tk3dsMaterial& m) {
             MatMapName(m.bump, "b.bmp");
             m.bump.percent = 0.426f;
         },
         [](Tk3dsChunk* entry) {
             // The bump amount has its own chunk among the map's children and is truncated: 42.6
             // becomes 42.
             Tk3dsChunk* bump = MatChild(MatChild(entry, Tag::MAT_BUMPMAP), Tag::MAT_BUMP_PERCENT);
             // A fatal failure inside a lambda ends only that lambda; the loop below still reads
             // back and deletes the material.
             ASSERT_NE(bump, nullptr);
             EXPECT_EQ(static_cast<Tk3dsWordData*>(LoadChunkData3ds(bump))->value, 42);
         }},
        {"automatic reflection without a map", [](Tk3dsMaterial& m) { m.autoReflection = true; },
         [](Tk3dsChunk* entry) {
             // The reflection map chunk is written although no map was named, and MAT_ACUBIC
             // stands beside it in the entry, not inside it.
             Tk3dsChunk* reflection = MatChild(entry, Tag::MAT_REFLMAP);
             EXPECT_EQ(Tk3dsLiveChildTags(reflection), (std::vector<Tag>{Tag::INT_PERCENTAGE, Tag::MAT_MAPNAME}));
             Tk3dsChunk* name = MatChild(reflection, Tag::MAT_MAPNAME);
             EXPECT_STREQ(static_cast<Tk3dsNameData*>(LoadChunkData3ds(name))->name, "");
             Tk3dsChunk* cubic = MatChild(entry, Tag::MAT_ACUBIC);
             ASSERT_NE(cubic, nullptr);
             EXPECT_EQ(static_cast<Tk3dsAutoReflectionData*>(LoadChunkData3ds(cubic))->flags, 1);
         }},
        {"no map, no procedural data, no reflection", [](Tk3dsMaterial& m) { m.texture.sxpSize = 3; },
         [](Tk3dsChunk* entry) {
             // The full list shows that a size alone, with no map name and no data, adds nothing,
             // and that these twelve chunks are what a default material always has.
             EXPECT_EQ(Tk3dsLiveChildTags(entry),
                       (std::vector<Tag>{Tag::MAT_NAME, Tag::MAT_AMBIENT, Tag::MAT_DIFFUSE, Tag::MAT_SPECULAR,
                                         Tag::MAT_SHININESS, Tag::MAT_SHIN2PCT, Tag::MAT_TRANSPARENCY,
                                         Tag::MAT_XPFALL, Tag::MAT_REFBLUR, Tag::MAT_SHADING,
                                         Tag::MAT_SELF_ILPCT, Tag::MAT_WIRESIZE}));
         }},
    };
    // Each case uses the same name and deletes its material at the end, so the next one starts
    // without an entry of that name rather than replacing one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tk3dsMaterial* material = nullptr;
        InitMaterial3ds(&material);
        std::strcpy(material->name, "m");
        c.set(*material);
        PutMaterial3ds(mDb, material);
        ASSERT_FALSE(ErrorPending3ds()) << LastErrorText3ds();
        c.check(Entry("m"));
        // Read back, the rule's value comes back as well.
        Tk3dsMaterial* read = nullptr;
        GetMaterialByName3ds(mDb, "m", &read);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->opacity.tint, material->opacity.tint);
        EXPECT_EQ(read->autoReflection, material->autoReflection);
        // The expected value repeats the rounding of the put: 0.125 reads back as 0.13, and -0.25
        // stays as it is.
        EXPECT_FLOAT_EQ(read->transparencyFalloff, std::round(material->transparencyFalloff * 100) / 100);
        ReleaseMaterial3ds(&read);
        ReleaseMaterial3ds(&material);
        DeleteMaterialByName3ds(mDb, "m");
    }
    // Proves the deletion by name worked for each case.
    EXPECT_EQ(GetMaterialCount3ds(mDb), 0u);
}

TEST_F(Tk3dsMaterialTest, ReplacingAMaterialKeepsItsPlaceAndItsExtensionSection)
{
    Tk3dsMaterial* material = nullptr;
    InitMaterial3ds(&material);
    for (const char* name : {"first", "second"}) {
        std::strcpy(material->name, name);
        PutMaterial3ds(mDb, material);
    }
    // Kept to compare addresses later: the replacing put must reuse this very chunk.
    Tk3dsChunk* first = Entry("first");
    Tk3dsChunk* extension = nullptr;
    NewTaggedChunk3ds(&extension, Tag::XDATA_SECTION);
    // Stands for content the material record does not hold, which a put that rebuilt the whole
    // entry would lose.
    AppendChild3ds(first, extension);
    std::strcpy(material->name, "first");
    material->shininess = 0.5f;
    PutMaterial3ds(mDb, material);
    ASSERT_FALSE(ErrorPending3ds());
    // The same chunk means the entry was refilled in place; index 0 below confirms that it still
    // comes before "second".
    EXPECT_EQ(Entry("first"), first);
    EXPECT_NE(MatChild(first, Tag::XDATA_SECTION), nullptr);
    Tk3dsMaterial* read = nullptr;
    GetMaterialByIndex3ds(mDb, 0, &read);
    EXPECT_STREQ(read->name, "first");
    EXPECT_EQ(read->shininess, 0.5f);

    // Copies between databases, by index and by name, into a library too.
    Tk3dsDatabase* library = nullptr;
    InitDatabase3ds(&library);
    NewDatabase3ds(library, kTk3dsMaterialFile);
    // Index 1 is "second", so it becomes the library's first entry, with "first" after it.
    CopyMaterialByIndex3ds(library, mDb, 1);
    CopyMaterialByName3ds(library, mDb, "first");
    // Copying a name the library already has replaces that entry, so the count stays at 2.
    CopyMaterialByName3ds(library, mDb, "first");
    EXPECT_FALSE(ErrorPending3ds());
    EXPECT_EQ(GetMaterialCount3ds(library), 2u);
    GetMaterialByName3ds(library, "first", &read);
    EXPECT_EQ(read->shininess, 0.5f);
    // Removes "second"; the count of 1 leaves "first".
    DeleteMaterialByIndex3ds(library, 0);
    EXPECT_EQ(GetMaterialCount3ds(library), 1u);
    ReleaseDatabase3ds(&library);
    ReleaseMaterial3ds(&read);
    ReleaseMaterial3ds(&material);
}

// A MAT_ENTRY as other tools write it: a long name, a byte colour, a float
// percentage, a decal flag the record does not hold, then a map.
TEST_F(Tk3dsMaterialTest, ReadingPassesOverUnlistedChildrenAndCutsLongNames)
{
    // Nested calls build nested chunks. MAT_TWO_SIDE's number comes last on purpose, so that
    // stopping early at a skipped child would leave twoSided false.
    Tk3dsBytes entry;
    entry.Chunk(0xA000, Tk3dsBytes().Text("a_name_of_twenty_chars"))
        .Chunk(0xA020, Tk3dsBytes().Chunk(0x0011, Tk3dsBytes().Byte(255).Byte(0).Byte(51)))
        .Chunk(0xA040, Tk3dsBytes().Chunk(0x0031, Tk3dsBytes().Float(0.75f)))
        .Chunk(0xA082, Tk3dsBytes())
        .Chunk(0xA086, Tk3dsBytes())
        .Chunk(0xA200, Tk3dsBytes()
                           .Chunk(0x0030, Tk3dsBytes().Word(60))
                           .Chunk(0xA300, Tk3dsBytes().Text("a_long_file_name.bmp"))
                           .Chunk(0xA351, Tk3dsBytes().Word(0x0001 | 0x0040 | 0x0100))
                           .Chunk(0xA360, Tk3dsBytes().Byte(255).Byte(0).Byte(0)))
        .Chunk(0xA081, Tk3dsBytes());
    Tk3dsTestFile file(Tk3dsBytes().Chunk(0xAFFF, entry).Str());
    Tk3dsChunk* chunk = nullptr;
    NewChunk3ds(&chunk);
    uint32_t size = 0;
    // The root chunk is set up by hand in this order: the header gives the size, and the file
    // index after it is stored as the place to read from. Only then can the children be read.
    LoadChunkHeader3ds(chunk, &size);
    chunk->size = size;
    chunk->readIndex = file.File()->index;
    ReadChunkChildren3ds(chunk);
    ASSERT_FALSE(ErrorPending3ds()) << LastErrorText3ds();
    Tk3dsMaterial* read = nullptr;
    ReadMaterial3ds(chunk, &read);
    EXPECT_FALSE(ErrorPending3ds()) << LastErrorText3ds();
    // The 22 characters are cut to 16, while the map's file name below is cut to 12.
    EXPECT_STREQ(read->name, "a_name_of_twenty");
    EXPECT_EQ(read->diffuse[0], 1.0f);
    // Byte 51 of 255 is 0.2.
    EXPECT_EQ(read->diffuse[2], 0.2f);
    EXPECT_EQ(read->shininess, 0.75f);
    EXPECT_STREQ(read->texture.name, "a_long_file_");
    EXPECT_EQ(read->texture.percent, 0.6f);
    // The tiling word 0x0141 yields three fields at once: tiling 3, tint 1 and ignoreAlpha.
    EXPECT_EQ(read->texture.tiling, 3);
    EXPECT_EQ(read->texture.tint, 1);
    EXPECT_TRUE(read->texture.ignoreAlpha);
    EXPECT_EQ(read->texture.tint1[0], 1.0f);
    EXPECT_TRUE(read->twoSided); // after the skipped chunks
    // The database keeps no data loaded by reading.
    EXPECT_EQ(chunk->children->data, nullptr);
    ReleaseMaterial3ds(&read);

    // A diffuse colour without colour chunk is missing a chunk; a chunk that is no material is refused.
    ResetErrors3ds();
    // The name is the first child, so its sibling is the diffuse colour.
    Tk3dsChunk* diffuse = chunk->children->sibling;
    // Empties the diffuse chunk but leaves it in the tree, so the entry is still a material with a
    // part missing.
    FreeChunkTree3ds(&diffuse->children);
    ReadMaterial3ds(chunk, &read);
    EXPECT_EQ(LastError3ds(), kTk3dsErrUnfoundChunk);
    // Clears the first error so that the next check sees only the one raised by the wrong chunk
    // type.
    ResetErrors3ds();
    ReadMaterial3ds(diffuse, &read);
    EXPECT_EQ(LastError3ds(), kTk3dsErrInvalidChunk);
    ResetErrors3ds();
    ReleaseMaterial3ds(&read);
    // Frees the whole tree, the diffuse chunk included, so that pointer must not be used
    // afterwards.
    FreeChunkTree3ds(&chunk);
}

} // namespace
