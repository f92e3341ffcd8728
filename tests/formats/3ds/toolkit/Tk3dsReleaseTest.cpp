/*
 * Checks the round trip between a database's release level, 0 to 3, and the numbers that stand for
 * it in the chunks. One mesh database serves both loops: the first sets a level and looks at the
 * raw records, the second overwrites the raw records and asks the level readers. A material
 * library is tried last.
 */
#include "tests/formats/3ds/toolkit/Tk3dsTestFile.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkData.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkRecords.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsDatabase.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsRelease.h"

#include <gtest/gtest.h>

namespace {

using Tag = Tk3dsChunkTag;

// Gives null when the chunk is missing. Otherwise the pointer is to the chunk's own record, so the
// second loop can change the database by assigning through it.
template <typename Record>
Record* ReleaseRecordOf(Tk3dsDatabase* db, Tag tag)
{
    Tk3dsChunk* chunk = nullptr;
    FindChunkDeep3ds(db->root, tag, &chunk);
    return chunk ? static_cast<Record*>(LoadChunkData3ds(chunk)) : nullptr;
}

// Each level's values in the version chunks and the keyframer header; a level
// above 3 leaves the versions 0 and the revision as it was.
TEST(Tk3dsReleaseTest, LevelsWriteAndReadThroughTheReleaseTable)
{
    struct Case
    {
        Tk3dsRelease level;
        uint32_t version;
        uint16_t revision;
    };
    // Order matters: level 4 has to follow level 3, as the revision 6 expected for it is the one
    // level 3 left behind.
    const Case cases[] = {{0, 1, 1}, {1, 2, 2}, {2, 3, 5}, {3, 4, 6}, {4, 0, 6}};
    ResetErrors3ds();
    Tk3dsDatabase* db = nullptr;
    InitDatabase3ds(&db);
    NewDatabase3ds(db, kTk3dsMeshFile);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        SetDatabaseRelease3ds(db, c.level);
        ASSERT_FALSE(ErrorPending3ds());
        EXPECT_EQ(ReleaseRecordOf<Tk3dsDwordData>(db, Tag::M3D_VERSION)->value, c.version);
        EXPECT_EQ(ReleaseRecordOf<Tk3dsDwordData>(db, Tag::MESH_VERSION)->value, c.version);
        EXPECT_EQ(ReleaseRecordOf<Tk3dsKeyframerHeaderData>(db, Tag::KFHDR)->revision, c.revision);
        EXPECT_EQ(GetDatabaseRelease3ds(db), c.level < 3 ? c.level : 3);
    }

    // Values outside the table read as level 3.
    struct Read
    {
        uint32_t version;
        uint16_t revision;
        Tk3dsRelease level;
    };
    // Revisions 3 and 4 lie between level 1's 2 and level 2's 5; both read as 3, not as the
    // nearest level.
    const Read reads[] = {{1, 1, 0}, {2, 2, 1}, {3, 5, 2}, {4, 4, 3}, {7, 6, 3}, {0, 3, 3}};
    for (const Read& r : reads) {
        SCOPED_TRACE(r.version);
        ReleaseRecordOf<Tk3dsDwordData>(db, Tag::M3D_VERSION)->value = r.version;
        ReleaseRecordOf<Tk3dsDwordData>(db, Tag::MESH_VERSION)->value = r.version;
        ReleaseRecordOf<Tk3dsKeyframerHeaderData>(db, Tag::KFHDR)->revision = r.revision;
        EXPECT_EQ(GetM3dVersion3ds(db), r.level);
        EXPECT_EQ(GetMeshVersion3ds(db), r.level);
        EXPECT_EQ(GetKeyframerRevision3ds(db), r.level);
    }

    // A material library is level 2 and has none of the chunks.
    Tk3dsDatabase* library = nullptr;
    InitDatabase3ds(&library);
    NewDatabase3ds(library, kTk3dsMaterialFile);
    EXPECT_EQ(GetDatabaseRelease3ds(library), 2);
    EXPECT_EQ(ReleaseRecordOf<Tk3dsDwordData>(library, Tag::MESH_VERSION), nullptr);
    ReleaseDatabase3ds(&library);
    ReleaseDatabase3ds(&db);
}

} // namespace
