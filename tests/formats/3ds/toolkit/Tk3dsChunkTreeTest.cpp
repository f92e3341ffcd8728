/*
 * Checks the chunk tree of the 3DS toolkit: building and ordering children, searching, reading
 * headers from a file, and loading, copying and storing chunk data. Trees are either built by hand
 * with BuildInOrder or read by ReadTree from the current file, which a Tk3dsTestFile made from
 * Tk3dsBytes provides. The toolkit reports failures through a pending error instead of return
 * values, so tests look at that state after the calls. Trees are released with FreeChunkTree3ds,
 * also after a failed read.
 */
#include "tests/formats/3ds/toolkit/Tk3dsTestFile.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkData.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkRecords.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsNameList.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsPrimitives.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

using Tag = Tk3dsChunkTag;

// Lists direct children only, in sibling order; deeper chunks are not visited.
std::vector<Tag> ChildTags(const Tk3dsChunk* parent)
{
    std::vector<Tag> tags;
    for (const Tk3dsChunk* child = parent->children; child; child = child->sibling)
        tags.push_back(child->tag);
    return tags;
}

// A parent of the tag with children inserted in order, one per tag.
Tk3dsChunk* BuildInOrder(Tag parentTag, std::initializer_list<Tag> tags)
{
    Tk3dsChunk* parent = nullptr;
    NewTaggedChunk3ds(&parent, parentTag);
    for (Tag tag : tags) {
        Tk3dsChunk* child = nullptr;
        NewTaggedChunk3ds(&child, tag);
        InsertChildInOrder3ds(parent, child);
    }
    return parent;
}

TEST(Tk3dsChunkTreeTest, InsertionFollowsTheRanks)
{
    struct Case
    {
        Tag parent;
        std::initializer_list<Tag> inserted;
        std::vector<Tag> expected;
    };
    // In the first case M3D_VERSION arrives after MDATA and must still move in front of it. The
    // two NAMED_OBJECT cases insert the same pair in both orders and expect one result, so the
    // order comes from the ranks and not from the calls.
    const Case cases[] = {
        {Tag::M3DMAGIC,
         {Tag::MDATA, Tag::M3D_VERSION, Tag::KFDATA, Tag::POINT_ARRAY},
         {Tag::M3D_VERSION, Tag::MDATA, Tag::KFDATA, Tag::POINT_ARRAY}},
        {Tag::NAMED_OBJECT, {Tag::OBJ_HIDDEN, Tag::N_TRI_OBJECT}, {Tag::N_TRI_OBJECT, Tag::OBJ_HIDDEN}},
        {Tag::NAMED_OBJECT, {Tag::N_TRI_OBJECT, Tag::OBJ_HIDDEN}, {Tag::N_TRI_OBJECT, Tag::OBJ_HIDDEN}},
        // Rank-0 chunks keep their insertion order at the end.
        {Tag::MDATA,
         {Tag::POINT_ARRAY, Tag::FACE_ARRAY, Tag::MASTER_SCALE, Tag::LIGHT_NODE_TAG},
         {Tag::MASTER_SCALE, Tag::POINT_ARRAY, Tag::FACE_ARRAY, Tag::LIGHT_NODE_TAG}},
    };
    for (const Case& c : cases) {
        Tk3dsChunk* parent = BuildInOrder(c.parent, c.inserted);
        EXPECT_EQ(ChildTags(parent), c.expected);
        FreeChunkTree3ds(&parent);
        EXPECT_EQ(parent, nullptr);
    }
}

TEST(Tk3dsChunkTreeTest, SetChildEmptiesAnExistingChild)
{
    // The error state outlives a single test, so it is cleared before the check at the end that
    // expects none other than the one provoked here.
    ResetErrors3ds();
    Tk3dsChunk* parent = BuildInOrder(Tag::MDATA, {Tag::MESH_VERSION, Tag::MASTER_SCALE});
    Tk3dsChunk* scale = parent->children->sibling;
    // A 6-byte header and a 4-byte float make 10. Size, data and a child are all filled in, so
    // that the reset below has something to clear in each of them.
    scale->size = 10;
    NewChunkData3ds(scale);
    NewTaggedChunk3ds(&scale->children, Tag::POINT_ARRAY);

    Tk3dsChunk* result = nullptr;
    SetChildChunk3ds(parent, Tag::MASTER_SCALE, &result);
    EXPECT_EQ(result, scale);
    EXPECT_EQ(result->tag, Tag::MASTER_SCALE);
    EXPECT_EQ(result->size, 0u);
    EXPECT_EQ(result->data, nullptr);
    EXPECT_EQ(result->children, nullptr);
    EXPECT_EQ(ChildTags(parent).size(), 2u);

    // No such child exists yet, so this call adds one, whereas the call above reused the chunk it
    // found.
    SetChildChunk3ds(parent, Tag::NAMED_OBJECT, &result);
    EXPECT_EQ(ChildTags(parent), (std::vector<Tag>{Tag::MESH_VERSION, Tag::MASTER_SCALE, Tag::NAMED_OBJECT}));
    SetChildChunk3ds(nullptr, Tag::MDATA, &result);
    EXPECT_EQ(LastError3ds(), kTk3dsErrInvalidArg);
    FreeChunkTree3ds(&parent);
    ResetErrors3ds();
}

TEST(Tk3dsChunkTreeTest, DeepSearchFindsTheRootFirst)
{
    Tk3dsChunk* root = BuildInOrder(Tag::MDATA, {Tag::NAMED_OBJECT});
    // The tree is MDATA > NAMED_OBJECT > MDATA, with the searched tag at the top and at the
    // bottom.
    NewTaggedChunk3ds(&root->children->children, Tag::MDATA);
    Tk3dsChunk* found = nullptr;
    FindChunkDeep3ds(root, Tag::MDATA, &found);
    EXPECT_EQ(found, root);
    FindChunkDeep3ds(root->children, Tag::MDATA, &found);
    EXPECT_EQ(found, root->children->children);
    // The variable still holds the nested chunk from the search before, so a null result shows
    // that a failed search overwrites its output.
    FindChunkDeep3ds(root, Tag::KFDATA, &found);
    EXPECT_EQ(found, nullptr);
    FreeChunkTree3ds(&root);
}

TEST(Tk3dsChunkTreeTest, OneWalkFindsWhatEachDeepSearchFinds)
{
    // KFDATA > {NODE_HDR > {PIVOT > {POS}}, PIVOT, POS_TRACK, NODE_HDR}: a tag
    // nested in an earlier subtree comes before a later sibling of the root's.
    Tk3dsChunk* root = nullptr;
    NewTaggedChunk3ds(&root, Tag::KFDATA);
    // Appended rather than inserted by rank, because the test depends on this exact sibling order.
    const Tag children[] = {Tag::NODE_HDR, Tag::PIVOT, Tag::POS_TRACK_TAG, Tag::NODE_HDR};
    for (Tag tag : children) {
        Tk3dsChunk* child = nullptr;
        NewTaggedChunk3ds(&child, tag);
        AppendChild3ds(root, child);
    }
    Tk3dsChunk* nested = nullptr;
    NewTaggedChunk3ds(&nested, Tag::PIVOT);
    AppendChild3ds(root->children, nested);
    Tk3dsChunk* deeper = nullptr;
    NewTaggedChunk3ds(&deeper, Tag::POS_TRACK_TAG);
    AppendChild3ds(nested, deeper);
    // PIVOT is asked for twice and ROT_TRACK_TAG is absent from the tree: repeated tags must all
    // get their answer, and a missing one must get null.
    const Tag tags[] = {Tag::KFDATA, Tag::PIVOT, Tag::POS_TRACK_TAG, Tag::NODE_HDR, Tag::ROT_TRACK_TAG, Tag::PIVOT};
    constexpr int kCount = int(sizeof tags / sizeof tags[0]);
    // Left uninitialised, so FindChunksDeep3ds has to write all entries, including those for tags
    // it does not find.
    Tk3dsChunk* found[kCount];
    FindChunksDeep3ds(root, tags, kCount, found);
    for (int i = 0; i < kCount; ++i) {
        Tk3dsChunk* expected = nullptr;
        FindChunkDeep3ds(root, tags[i], &expected);
        EXPECT_EQ(found[i], expected) << i;
    }
    EXPECT_EQ(found[1], nested);
    EXPECT_EQ(found[2], deeper);
    EXPECT_EQ(found[4], nullptr);
    // With no tree to walk, the entries filled by the previous call must still be set to null.
    FindChunksDeep3ds(nullptr, tags, kCount, found);
    for (Tk3dsChunk* chunk : found)
        EXPECT_EQ(chunk, nullptr);
    FreeChunkTree3ds(&root);
}

TEST(Tk3dsChunkTreeTest, NameListsGrowByFive)
{
    ResetErrors3ds();
    Tk3dsNameList* list = nullptr;
    // A requested capacity of 0 gives room for five names.
    NewNameList3ds(&list, 0);
    EXPECT_EQ(list->capacity, 5u);
    for (int i = 0; i < 5; ++i)
        AddName3ds(&list, "box");
    EXPECT_EQ(list->capacity, 5u);
    // The sixth name no longer fits, so the capacity goes from 5 to 10. The list is passed by
    // address here, and list is read afresh afterwards.
    AddName3ds(&list, "sphere");
    EXPECT_EQ(list->capacity, 10u);
    EXPECT_EQ(list->count, 6u);
    EXPECT_STREQ(list->names[5], "sphere");
    // Slots beyond count are null after the list has grown.
    EXPECT_EQ(list->names[6], nullptr);
    FreeNameList3ds(&list);
    EXPECT_EQ(list, nullptr);
    EXPECT_FALSE(ErrorPending3ds());
}

// Reads the file's root header and the headers below it.
Tk3dsChunk* ReadTree()
{
    Tk3dsChunk* root = nullptr;
    NewChunk3ds(&root);
    // The position is taken before the header is read, since reading moves the file on. Together
    // with readIndex it tells the toolkit where the chunk's data can be found later.
    root->position = TellCurrentFile3ds();
    root->readIndex = GetCurrentFileIndex3ds();
    LoadChunkHeader3ds(root, &root->size);
    ReadChunkChildren3ds(root);
    // The root comes back even when reading failed; callers check the error state themselves and
    // free whatever was built.
    return root;
}

TEST(Tk3dsChunkTreeTest, ReadsHeadersInFileOrderWithoutData)
{
    // Built from the inside out, since a chunk's size covers its header and all that it holds: the
    // 0x4110 chunk is 6 + 2 = 8 bytes, and the 0x4100 chunk around it 6 + 8 = 14.
    const Tk3dsBytes object = Tk3dsBytes().Text("box").Chunk(0x4100, Tk3dsBytes().Chunk(0x4110, Tk3dsBytes().Word(0)));
    const Tk3dsBytes mdata = Tk3dsBytes().Chunk(0x3D3E, Tk3dsBytes().Dword(3)).Chunk(0x4000, object);
    const Tk3dsBytes file = Tk3dsBytes().Chunk(0x4D4D, Tk3dsBytes().Chunk(0x0002, Tk3dsBytes().Dword(3))
                                                            .Chunk(0x3D3D, mdata)
                                                            .Chunk(0x1234, Tk3dsBytes().Dword(7)));
    Tk3dsTestFile in(file.Str());
    Tk3dsChunk* root = ReadTree();
    EXPECT_FALSE(ErrorPending3ds()) << LastErrorText3ds();
    EXPECT_EQ(root->size, file.Str().size());
    // The unknown tag 0x1234 is kept under its raw value instead of being dropped.
    EXPECT_EQ(ChildTags(root), (std::vector<Tag>{Tag::M3D_VERSION, Tag::MDATA, static_cast<Tag>(0x1234)}));
    const Tk3dsChunk* mdataChunk = root->children->sibling;
    // The 6-byte root header and the 10-byte M3D_VERSION chunk come before it: 6 + 10 = 16.
    EXPECT_EQ(mdataChunk->position, 16u);
    EXPECT_EQ(ChildTags(mdataChunk), (std::vector<Tag>{Tag::MESH_VERSION, Tag::NAMED_OBJECT}));
    const Tk3dsChunk* named = mdataChunk->children->sibling;
    ASSERT_NE(named->children, nullptr);
    EXPECT_EQ(named->children->tag, Tag::N_TRI_OBJECT);
    EXPECT_EQ(named->children->children->tag, Tag::POINT_ARRAY);
    // Reading the tree takes in headers only; a record stays null until LoadChunkData3ds asks for
    // it.
    EXPECT_EQ(named->children->children->data, nullptr);
    EXPECT_EQ(named->readIndex, in.File()->index);

    // The word sum of the 10-byte M3D_VERSION chunk: 0x0002 + 10 + 0 + 3 + 0.
    EXPECT_EQ(ChunkChecksum3ds(root->children), 15);
    FreeChunkTree3ds(&root);
}

TEST(Tk3dsChunkTreeTest, DamagedStructuresAreInvalidChunks)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        int32_t error;
    };
    // The error tells a wrong structure from missing bytes. The child past its parent claims 20
    // bytes inside a parent of 12, yet the file has 26, so it is the parent's end that it breaks.
    // The face array promises 1000 faces with 4 bytes left in the file, so the read itself fails.
    const Case cases[] = {
        {"empty file", "", kTk3dsErrReadingFile},
        {"size 3", Tk3dsBytes().Word(0x4D4D).Dword(12).Word(0x3D3D).Dword(3).Str(), kTk3dsErrInvalidChunk},
        {"child past its parent",
         Tk3dsBytes().Word(0x4D4D).Dword(12).Word(0x3D3D).Dword(20).Raw(std::string(14, '\0')).Str(),
         kTk3dsErrInvalidChunk},
        {"chunk past the file", Tk3dsBytes().Word(0x4D4D).Dword(100).Word(0x3D3D).Dword(6).Str(),
         kTk3dsErrInvalidChunk},
        {"name without NUL", Tk3dsBytes().Chunk(0x4000, Tk3dsBytes().Raw(std::string(80, 'a'))).Str(),
         kTk3dsErrReadingFile},
        {"own data past the chunk", Tk3dsBytes()
             .Chunk(0x4D4D, Tk3dsBytes().Chunk(0x0011, Tk3dsBytes().Byte(1)).Chunk(0x3D3D, Tk3dsBytes()))
             .Str(),
         kTk3dsErrInvalidChunk},
        {"face count past the chunk", Tk3dsBytes().Chunk(0x4120, Tk3dsBytes().Word(1000).Dword(0)).Str(),
         kTk3dsErrReadingFile},
    };
    for (const Case& c : cases) {
        Tk3dsTestFile in(c.bytes);
        Tk3dsChunk* root = ReadTree();
        EXPECT_EQ(LastError3ds(), c.error) << c.what;
        FreeChunkTree3ds(&root);
    }
}

TEST(Tk3dsChunkTreeTest, DeepNestingIsRefused)
{
    // 10,000 nested MDATA chunks, each 6 bytes larger than the one inside.
    constexpr uint32_t kDepth = 10000;
    std::string bytes;
    // The outermost chunk claims 60,000 bytes and the innermost 6, so the sizes all agree with
    // each other and with the file. Depth is the one thing left to refuse.
    for (uint32_t i = 0; i < kDepth; ++i)
        bytes += Tk3dsBytes().Word(0x3D3D).Dword((kDepth - i) * 6).Str();
    Tk3dsTestFile in(bytes);
    Tk3dsChunk* root = ReadTree();
    EXPECT_EQ(LastError3ds(), kTk3dsErrInvalidChunk);
    FreeChunkTree3ds(&root);
}

TEST(Tk3dsChunkTreeTest, ZeroSizeChunksAreKeptWithoutChildren)
{
    constexpr uint32_t kCount = 100000;
    std::string body;
    for (uint32_t i = 0; i < kCount; ++i)
        body += Tk3dsBytes().Word(0x3D3D).Dword(0).Str();
    // The parent's size is 100,000 headers of 6 bytes plus its own 6, or 600,006. The reader has
    // to move past a header even where the size field says 0, or it would not get beyond the first
    // child.
    Tk3dsTestFile in(Tk3dsBytes().Word(0x4D4D).Dword(kCount * 6 + 6).Raw(body).Str());
    Tk3dsChunk* root = ReadTree();
    EXPECT_FALSE(ErrorPending3ds()) << LastErrorText3ds();
    uint32_t count = 0;
    for (const Tk3dsChunk* child = root->children; child; child = child->sibling) {
        ++count;
        EXPECT_EQ(child->children, nullptr);
    }
    EXPECT_EQ(count, kCount);
    FreeChunkTree3ds(&root);
}

TEST(Tk3dsChunkTreeTest, ExtraDataEntriesKeepOnlyValuesThatFit)
{
    // The 0x8003 value claims 100 bytes but has just its header here. The reader has to go on
    // right behind that header to find the 0x8004 value, and must not leave an error pending.
    const Tk3dsBytes entry = Tk3dsBytes()
                                 .Chunk(0x8002, Tk3dsBytes().Text("app"))
                                 .Word(0x8003).Dword(100) // runs past the entry: dropped
                                 .Chunk(0x8004, Tk3dsBytes().Float(1.0f));
    Tk3dsTestFile in(Tk3dsBytes().Chunk(0x8000, Tk3dsBytes().Chunk(0x8001, entry)).Str());
    Tk3dsChunk* root = ReadTree();
    EXPECT_FALSE(ErrorPending3ds()) << LastErrorText3ds();
    EXPECT_EQ(ChildTags(root->children), (std::vector<Tag>{Tag::XDATA_APPNAME, Tag::XDATA_FLOAT}));
    FreeChunkTree3ds(&root);
}

TEST(Tk3dsChunkTreeTest, DataLoadsOnDemandAndCopiesHandItOver)
{
    const Tk3dsBytes file = Tk3dsBytes().Chunk(0x4D4D, Tk3dsBytes()
                                                           .Chunk(0x0100, Tk3dsBytes().Float(2.5f))
                                                           .Chunk(0x1234, Tk3dsBytes())
                                                           .Chunk(0x1235, Tk3dsBytes().Dword(0xDEADBEEF)));
    Tk3dsTestFile in(file.Str());
    Tk3dsChunk* root = ReadTree();
    ASSERT_FALSE(ErrorPending3ds()) << LastErrorText3ds();
    Tk3dsChunk* scale = root->children;
    Tk3dsChunk* empty = scale->sibling;
    Tk3dsChunk* raw = empty->sibling;

    // Neither a container such as the root nor a chunk without bytes has a record, so null here is
    // no failure.
    EXPECT_EQ(LoadChunkData3ds(root), nullptr);
    EXPECT_EQ(LoadChunkData3ds(empty), nullptr);
    const auto* data = static_cast<Tk3dsBlockData*>(LoadChunkData3ds(raw));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data->bytes), data->size), Tk3dsBytes().Dword(0xDEADBEEF).Str());
    DropLoadedData3ds(raw);
    EXPECT_EQ(raw->data, nullptr);

    // A copy of a file-backed chunk takes its record; the source reads it again.
    LoadChunkData3ds(scale);
    // Remembered to show that the copy receives this very record and not a duplicate of it.
    void* record = scale->data;
    Tk3dsChunk* copy = nullptr;
    CopyChunkTree3ds(scale, &copy);
    EXPECT_EQ(copy->data, record);
    EXPECT_EQ(scale->data, nullptr);
    ASSERT_NE(LoadChunkData3ds(scale), nullptr);
    EXPECT_EQ(static_cast<Tk3dsFloatData*>(scale->data)->value, 2.5f);

    // A detached tree duplicates its data on copy and writes it back unchanged.
    Tk3dsChunk* detached = nullptr;
    CopyChunkTree3ds(raw, &detached);
    // Loading the whole tree cuts its tie to the file, as readIndex shows. From here on the record
    // in memory is the sole source, so a copy has to duplicate it rather than take it away.
    LoadTreeData3ds(detached);
    EXPECT_EQ(detached->readIndex, kTk3dsNoFile);
    Tk3dsChunk* twin = nullptr;
    CopyChunkTree3ds(detached, &twin);
    ASSERT_NE(twin->data, nullptr);
    EXPECT_NE(twin->data, detached->data);
    {
        Tk3dsTestFile out("", 2);
        // Storing goes to the file named by writeIndex, so it must be set first. The expected
        // contents are the four data bytes alone, without a chunk header.
        twin->writeIndex = out.File()->index;
        StoreChunkData3ds(twin);
        EXPECT_EQ(out.Contents(), Tk3dsBytes().Dword(0xDEADBEEF).Str());
    }
    EXPECT_FALSE(ErrorPending3ds()) << LastErrorText3ds();
    FreeChunkTree3ds(&twin);
    FreeChunkTree3ds(&detached);
    FreeChunkTree3ds(&copy);
    FreeChunkTree3ds(&root);
}

} // namespace
