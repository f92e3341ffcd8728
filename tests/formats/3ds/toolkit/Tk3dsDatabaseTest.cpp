/*
 * Checks whole 3DS databases: loading, counting, editing, writing back, resolving parent ids,
 * finishing objects early and surviving damaged input. Tk3dsLoaded carries most tests: it writes
 * the given bytes to a temporary file, loads a database from it and, through Written, returns the
 * bytes the toolkit writes for it. Inputs are fixture files or small files composed with Node and
 * FileOfNodes, and results are mostly compared byte for byte. The toolkit signals failure through
 * a pending error, which tests check between steps because neither loading nor writing reports it
 * otherwise.
 */
#include "tests/formats/3ds/toolkit/Tk3dsFullMaterial.h"
#include "tests/formats/3ds/toolkit/Tk3dsFullMesh.h"
#include "tests/formats/3ds/toolkit/Tk3dsPeerReader.h"
#include "tests/formats/3ds/toolkit/Tk3dsTestFile.h"
#include "tests/support/VykChildProcess.h"
#include "tests/support/VykFileSizeLimit.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsCamera.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkCatalogue.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkData.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkRecords.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsDatabase.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsError.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsFileTable.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsFinishedObjects.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsHierarchy.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsLight.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMaterial.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMesh.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMeshSettings.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsNodeChunks.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMemory.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsRelease.h"
#include "vyksdk/formats/3ds/toolkit/Vyk3dsMemoryFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using Tag = Tk3dsChunkTag;

// A file that cannot be opened gives an empty string, which is why tests on fixtures assert that
// the bytes are not empty or that the load left no error.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A database loaded from a file of the given bytes, with the file kept open;
// inMemory reads the file into memory first, as the 3DS reader does.
class Tk3dsLoaded
{
public:
    // Does not check how the load went, since several tests load damaged bytes on purpose; the
    // caller looks at ErrorPending3ds.
    explicit Tk3dsLoaded(const std::string& bytes, bool inMemory = false) : mFolder("tk3dsdb")
    {
        ResetErrors3ds();
        mPath = mFolder.WriteFile("in.bin", bytes);
        if (inMemory) {
            // Builds by hand the file table entry that OpenFile3ds would make. The same object
            // serves as stream and as memory, and AddFile3ds comes last, once the entry is filled
            // in.
            auto* stream = new Vyk3dsMemoryFile();
            EXPECT_TRUE(stream->Load(mPath.c_str()));
            mFile = InitFile3ds();
            mFile->stream = stream;
            mFile->memory = stream;
            mFile->name = DupString3ds(mPath.c_str());
            mFile->mode = 1;
            AddFile3ds(mFile);
        } else {
            mFile = OpenFile3ds(mPath.c_str(), "rb");
        }
        InitDatabase3ds(&mDb);
        LoadDatabase3ds(mFile, mDb);
    }
    ~Tk3dsLoaded()
    {
        // Errors a test left pending are cleared before the cleanup runs. The database goes before
        // the files its chunks refer to, and the second reset keeps an error of the cleanup itself
        // from reaching the next test.
        ResetErrors3ds();
        ReleaseDatabase3ds(&mDb);
        CloseAllFiles3ds();
        ResetErrors3ds();
    }
    Tk3dsLoaded(const Tk3dsLoaded&) = delete;
    Tk3dsLoaded& operator=(const Tk3dsLoaded&) = delete;

    Tk3dsDatabase* Db() const { return mDb; }
    // The bytes WriteDatabase3ds gives.
    std::string Written()
    {
        // The input file stays open meanwhile, because chunks whose data was not loaded are still
        // copied from it. The output is closed before it is read back, so that buffered bytes have
        // reached it.
        const std::string out = mFolder.PathOf("out.bin");
        Tk3dsFile* file = OpenFile3ds(out.c_str(), "wb");
        WriteDatabase3ds(file, mDb);
        CloseFile3ds(file);
        return ReadAll(out);
    }

private:
    // Declared first, so it exists before the input is written into it and is destroyed last,
    // after the destructor body has closed the files.
    VykTestTempFolder mFolder;
    std::string mPath;
    Tk3dsFile* mFile = nullptr;
    Tk3dsDatabase* mDb = nullptr;
};

// Keys of every track in the tree.
uint64_t TrackKeys(Tk3dsChunk* chunk)
{
    // Follows siblings in the loop and children by recursion, so passing the root covers the whole
    // tree. Records are loaded on the way and used without a null check, so the tree must come
    // from a file that loaded without error.
    uint64_t sum = 0;
    for (; chunk; chunk = chunk->sibling) {
        if (RecordKind3ds(chunk->tag) == Tk3dsRecordKind::Track)
            sum += static_cast<const Tk3dsTrackData*>(LoadChunkData3ds(chunk))->header.keyCount;
        sum += TrackKeys(chunk->children);
    }
    return sum;
}

// Tag, size, position and depth of every chunk of the tree, in walk order.
std::string ChunkTree(const Tk3dsChunk* chunk, int depth = 0)
{
    // A 16-byte file holding one version chunk gives "0:19789:16@0 1:2:10@6 ": the 0x4D4D root at
    // depth 0, then tag 2 with 10 bytes at position 6.
    std::string text;
    for (; chunk; chunk = chunk->sibling) {
        text += std::to_string(depth) + ":" + std::to_string(static_cast<unsigned>(chunk->tag)) + ":" +
                std::to_string(chunk->size) + "@" + std::to_string(chunk->position) + " ";
        text += ChunkTree(chunk->children, depth + 1);
    }
    return text;
}

// Relies on the lookup returning null just past the last match, so the first index that fails
// equals the number of nodes.
uint32_t CountNodes(Tk3dsDatabase* db, Tag tag)
{
    uint32_t count = 0;
    while (FindNodeTagByIndexAndType3ds(db, count, tag))
        ++count;
    return count;
}

TEST(Tk3dsDatabaseTest, FixturesLoadWithTheirCountsAndWriteBackByteForByte)
{
    struct Case
    {
        const char* file;
        uint32_t meshes, points, faces, texels, materials, cameras, lights;
        uint32_t objectNodes, cameraNodes, targetNodes, trackKeys;
        int32_t frames, segmentEnd;
    };
    // The expected numbers follow the member order of Case. The camera fixture has one camera node
    // and one target node, because a camera's target is a keyframer node of its own.
    const Case cases[] = {
        {"test1.3ds", 9, 288, 108, 288, 3, 0, 0, 9, 0, 0, 27, 100, 100},
        {"RotatingCube.3DS", 1, 26, 12, 26, 0, 0, 0, 1, 0, 0, 184, 300, 300},
        {"CameraRollAnimWithChildObject.3ds", 2, 52, 24, 52, 0, 1, 0, 2, 1, 1, 131, 300, 300},
        {"cube_with_diffuse_texture.3DS", 1, 32, 12, 32, 1, 0, 0, 1, 0, 0, 3, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string original = ReadAll(std::string(VYK_TEST_DATA_DIR) + "/3ds/" + c.file);
        ASSERT_FALSE(original.empty());
        Tk3dsLoaded loaded(original);
        Tk3dsDatabase* db = loaded.Db();
        ASSERT_FALSE(ErrorPending3ds()) << LastErrorText3ds();
        EXPECT_EQ(GetDatabaseType3ds(db), kTk3dsMeshFile);
        EXPECT_EQ(GetDatabaseRelease3ds(db), 2);
        EXPECT_EQ(GetKeyframerRevision3ds(db), 2);
        EXPECT_EQ(GetMeshCount3ds(db), c.meshes);
        uint32_t points = 0, faces = 0, texels = 0;
        // One mesh pointer is handed to every lookup and released once after the loop, so a null
        // start and the final free belong together.
        Tk3dsMesh* mesh = nullptr;
        for (uint32_t i = 0; i < c.meshes; ++i) {
            GetMeshByIndex3ds(db, i, &mesh);
            points += mesh->vertexCount;
            faces += mesh->faceCount;
            texels += mesh->texVertexCount;
        }
        FreeMesh3ds(&mesh);
        EXPECT_EQ(points, c.points);
        EXPECT_EQ(faces, c.faces);
        EXPECT_EQ(texels, c.texels);
        // With no materials the index wraps from 0 to 4294967295, which must find nothing, just as
        // the right-hand side then expects.
        EXPECT_EQ(FindMaterialEntryByIndex3ds(db, c.materials - 1) != nullptr, c.materials > 0);
        EXPECT_EQ(FindMaterialEntryByIndex3ds(db, c.materials), nullptr);
        EXPECT_EQ(GetCameraCount3ds(db), c.cameras);
        EXPECT_EQ(GetOmnilightCount3ds(db) + GetSpotlightCount3ds(db), c.lights);
        EXPECT_EQ(CountNodes(db, Tag::OBJECT_NODE_TAG), c.objectNodes);
        EXPECT_EQ(CountNodes(db, Tag::CAMERA_NODE_TAG), c.cameraNodes);
        EXPECT_EQ(CountNodes(db, Tag::TARGET_NODE_TAG), c.targetNodes);
        EXPECT_EQ(CountNodes(db, Tag::LIGHT_NODE_TAG) + CountNodes(db, Tag::SPOTLIGHT_NODE_TAG) +
                      CountNodes(db, Tag::AMBIENT_NODE_TAG),
                  0u);
        EXPECT_EQ(TrackKeys(db->root), c.trackKeys);
        Tk3dsKeyframerSettings* settings = nullptr;
        GetKeyframerSettings3ds(db, &settings);
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->animationLength, c.frames);
        EXPECT_TRUE(settings->segmentUsed);
        EXPECT_EQ(settings->segmentEnd, c.segmentEnd);
        FreeKeyframerSettings3ds(&settings);
        EXPECT_FALSE(ErrorPending3ds()) << LastErrorText3ds();
        // Written after all the lookups above, so this also shows that reading records leaves the
        // database unchanged. Comparing inside EXPECT_TRUE keeps the binary contents out of a
        // failure message.
        EXPECT_TRUE(loaded.Written() == original);
        EXPECT_FALSE(ErrorPending3ds()) << LastErrorText3ds();
    }
}

// Keyframer nodes under KFDATA, each with an id and a header naming its parent by id.
Tk3dsBytes Node(uint16_t tag, int id, const std::string& name, int parent)
{
    Tk3dsBytes body;
    // A negative id leaves out the NODE_ID chunk altogether, for files whose nodes have none.
    if (id >= 0)
        body.Chunk(0xB030, Tk3dsBytes().Word(static_cast<uint16_t>(id)));
    // The parent is stored in 16 bits, so -1 becomes 0xFFFF, which stands for no parent.
    body.Chunk(0xB010, Tk3dsBytes().Text(name).Word(0).Word(0).Word(static_cast<uint16_t>(parent)));
    return Tk3dsBytes().Chunk(tag, body);
}

std::string FileOfNodes(const std::vector<Tk3dsBytes>& nodes)
{
    Tk3dsBytes keyframer;
    // The same keyframer header that a new mesh database is given. Nodes follow it in the order of
    // the vector, which matters because written ids are counted in that order.
    keyframer.Chunk(0xB00A, Tk3dsBytes().Word(5).Text("").Dword(30));
    for (const Tk3dsBytes& node : nodes)
        keyframer.Raw(node.Str());
    return Tk3dsBytes()
        .Chunk(0x4D4D, Tk3dsBytes()
                           .Chunk(0x0002, Tk3dsBytes().Dword(3))
                           .Chunk(0x3D3D, Tk3dsBytes().Chunk(0x3D3E, Tk3dsBytes().Dword(3)))
                           .Chunk(0xB000, keyframer))
        .Str();
}

std::string ParentNameOf(Tk3dsChunk* node)
{
    Tk3dsChunk* header = nullptr;
    // The search starts at the node and goes down, so it meets the node's own header. For a node
    // without a parent the buffer comes back as an empty string.
    FindChunkDeep3ds(node, Tag::NODE_HDR, &header);
    char buffer[64];
    GetParentName3ds(header, buffer, sizeof buffer);
    return buffer;
}

// The lists made in one walk hold what the by-index lookups find, in their
// order, for every object and node kind of the shared files and the import
// seeds (which add lights, spots and targets).
TEST(Tk3dsDatabaseTest, FinishedNamedObjectsAreWrittenWhereTheyStood)
{
    // Each fixture with a mesh, a material and the mesh settings put into
    // it, its named objects finished before, between or after those puts:
    // the file is the one written from the whole tree.
    for (const char* name :
         {"test1.3ds", "RotatingCube.3DS", "CameraRollAnimWithChildObject.3ds", "cube_with_diffuse_texture.3DS"}) {
        SCOPED_TRACE(name);
        const std::string original = ReadAll(std::string(VYK_TEST_DATA_DIR) + "/3ds/" + name);
        ASSERT_FALSE(original.empty());
        {
            // With nothing changed in between, finishing must give back the original bytes.
            Tk3dsLoaded loaded(original);
            FinishNamedObjects3ds(loaded.Db());
            EXPECT_EQ(loaded.Written(), original);
        }
        // Runs the same three puts each time and finishes the named objects at the chosen step: 1
        // is before the puts, 2 after the mesh, 3 after all of them. Step 0 does not occur, so
        // written(0) leaves the whole tree in place and serves as the reference.
        const auto written = [&](int finishAt) {
            Tk3dsLoaded loaded(original);
            Tk3dsDatabase* db = loaded.Db();
            const auto step = [&](int at) {
                if (at == finishAt)
                    FinishNamedObjects3ds(db);
            };
            step(1);
            Tk3dsMesh* mesh = FullMesh();
            // A name the fixtures do not use, so the mesh is added as a new object; putting a name
            // that is already there would replace that object. The material below is renamed
            // likewise.
            std::strcpy(mesh->name, "late");
            PutMesh3ds(db, mesh);
            FreeMesh3ds(&mesh);
            step(2);
            Tk3dsMaterial* material = MatFull();
            std::strcpy(material->name, "late material");
            PutMaterial3ds(db, material);
            ReleaseMaterial3ds(&material);
            Tk3dsMeshSettings* settings = nullptr;
            InitMeshSet3ds(&settings);
            settings->masterScale = 2.5f;
            PutMeshSet3ds(db, settings);
            ReleaseMeshSet3ds(&settings);
            step(3);
            EXPECT_FALSE(ErrorPending3ds()) << LastErrorText3ds();
            return loaded.Written();
        };
        const std::string whole = written(0);
        // Makes sure the puts reached the file; otherwise the comparisons below could agree on an
        // unchanged one.
        EXPECT_GT(whole.size(), original.size());
        for (int finishAt : {1, 2, 3})
            EXPECT_EQ(written(finishAt), whole) << "finished at step " << finishAt;
    }
}

TEST(Tk3dsDatabaseTest, FinishedNamedObjectsKeepTheirBytesWithOrWithoutATemporaryFile)
{
    // The bytes go to an unnamed temporary file, or stay in memory where the
    // temporary folder is missing: the file written is the same.
    const std::string original = ReadAll(std::string(VYK_TEST_DATA_DIR) + "/3ds/cube_with_diffuse_texture.3DS");
    ASSERT_FALSE(original.empty());
    for (const bool folderMissing : {false, true}) {
        SCOPED_TRACE(folderMissing ? "no temporary folder" : "temporary folder");
        // Run in a child process so that the changed TMPDIR does not reach the other tests. The
        // child reports by its returned string, and an empty one means success.
        const std::string failure = VykRunInChild(
            [&]() -> std::string {
                Tk3dsLoaded loaded(original);
                // Set after the database has been loaded, because Tk3dsLoaded needs a working
                // temporary folder for its own files.
                if (folderMissing)
                    setenv("TMPDIR", "/nonexistent/vyk-3ds-finished", 1);
                FinishNamedObjects3ds(loaded.Db());
                if (ErrorPending3ds())
                    return std::string("finishing failed: ") + LastErrorText3ds();
                return loaded.Written() == original ? "" : "the written file differs";
            },
            false);
        EXPECT_EQ(failure, "");
    }
}

TEST(Tk3dsDatabaseTest, FinishedObjectsTheTemporaryFileRefusesStayInMemory)
{
    // A full disk under the temporary folder costs the export nothing: the
    // bytes the file refused are kept in memory after those it took.
    const std::string original = ReadAll(std::string(VYK_TEST_DATA_DIR) + "/3ds/cube_with_diffuse_texture.3DS");
    ASSERT_FALSE(original.empty());
    // Limit 0 refuses the very first byte, while 16 lets the file take a beginning and then
    // refuses, so the bytes have to be joined from both places.
    for (const long limit : {0L, 16L}) {
        SCOPED_TRACE(limit);
        Tk3dsLoaded loaded(original);
        {
            // The limit applies only within this block. Loading before it and Written after it
            // create files of their own, which would run into the limit as well.
            VykFileSizeLimit lowered(limit);
            ASSERT_TRUE(lowered.IsSet());
            FinishNamedObjects3ds(loaded.Db());
        }
        ASSERT_FALSE(ErrorPending3ds()) << LastErrorText3ds();
        EXPECT_EQ(loaded.Written(), original);
    }
}

TEST(Tk3dsDatabaseTest, ListsInOneWalkMatchTheByIndexLookups)
{
    // The fixtures have no lights, so the import seeds are needed to give the light and spotlight
    // lists something to find.
    std::vector<std::filesystem::path> files;
    for (const char* name : {"test1.3ds", "RotatingCube.3DS", "CameraRollAnimWithChildObject.3ds"})
        files.push_back(std::filesystem::path(VYK_TEST_DATA_DIR) / "3ds" / name);
    const auto seeds = std::filesystem::path(VYK_TEST_DATA_DIR) / ".." / ".." / "fuzz" / "seeds" / "Vyk3dsImportFuzz";
    for (const char* name : {"writer-cameras-lights.3ds", "scene-all-kinds.3ds", "writer-shared-mesh.3ds"})
        files.push_back(seeds / name);
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        Tk3dsLoaded loaded(ReadAll(file.string()));
        Tk3dsDatabase* db = loaded.Db();
        ASSERT_FALSE(ErrorPending3ds()) << LastErrorText3ds();
        // Reused for all the lists without being cleared, so the listing functions have to replace
        // its contents; appending would make the comparison fail from the second non-empty list
        // on.
        std::vector<Tk3dsChunk*> listed;
        for (Tag tag : {Tag::N_TRI_OBJECT, Tag::N_CAMERA, Tag::N_DIRECT_LIGHT, Tag::DL_SPOTLIGHT}) {
            std::vector<Tk3dsChunk*> found;
            // The number found so far is the next index, and the loop ends at the first index with
            // no object. The result is the order the one-walk list has to match.
            while (Tk3dsChunk* object = FindNamedObjectByIndex3ds(db, tag, static_cast<uint32_t>(found.size())))
                found.push_back(object);
            ListNamedObjects3ds(db, tag, listed);
            EXPECT_EQ(listed, found) << static_cast<int>(tag);
        }
        for (Tag tag : {Tag::OBJECT_NODE_TAG, Tag::CAMERA_NODE_TAG, Tag::TARGET_NODE_TAG, Tag::LIGHT_NODE_TAG,
                        Tag::SPOTLIGHT_NODE_TAG, Tag::L_TARGET_NODE_TAG}) {
            std::vector<Tk3dsChunk*> found;
            while (Tk3dsChunk* node = FindNodeTagByIndexAndType3ds(db, static_cast<uint32_t>(found.size()), tag))
                found.push_back(node);
            ListNodeTags3ds(db, tag, listed);
            EXPECT_EQ(listed, found) << static_cast<int>(tag);
        }
    }
}

TEST(Tk3dsDatabaseTest, ParentIdsBecomeNamesAndAreNumberedAfreshOnWrite)
{
    // The ids 5, 9 and 2 are neither sorted nor without gaps, so a parent can only be found by
    // matching ids, not by its place in the file.
    Tk3dsLoaded loaded(FileOfNodes({Node(0xB002, 5, "root", -1), Node(0xB002, 9, "child", 5),
                                    Node(0xB002, 2, "grandchild", 9)}));
    Tk3dsDatabase* db = loaded.Db();
    ASSERT_FALSE(ErrorPending3ds()) << LastErrorText3ds();
    EXPECT_EQ(ParentNameOf(FindNodeTagByNameAndType3ds(db, "child", Tag::OBJECT_NODE_TAG)), "root");
    EXPECT_EQ(ParentNameOf(FindNodeTagByNameAndType3ds(db, "grandchild", Tag::OBJECT_NODE_TAG)), "child");
    EXPECT_EQ(ParentNameOf(FindNodeTagByNameAndType3ds(db, "root", Tag::OBJECT_NODE_TAG)), "");
    // On writing, nodes are numbered in file order: 5, 9, 2 become 0, 1, 2. The parent fields
    // follow through the names, so child goes from 5 to 0 and grandchild from 9 to 1.
    EXPECT_EQ(loaded.Written(), FileOfNodes({Node(0xB002, 0, "root", -1), Node(0xB002, 1, "child", 0),
                                             Node(0xB002, 2, "grandchild", 1)}));
    EXPECT_FALSE(ErrorPending3ds()) << LastErrorText3ds();
}

TEST(Tk3dsDatabaseTest, FinishedKeyframerNodesAreWrittenAsTheWholeTreeWritesThem)
{
    // Nodes naming parents before them: finished, they are numbered and
    // point at their parents as the write of the whole tree does. A node
    // whose parent text finds only a target stays, with those after it.
    struct Case
    {
        const char* what;
        std::string file;
    };
    const std::vector<Case> cases = {
        {"a chain numbered afresh", FileOfNodes({Node(0xB002, 5, "root", -1), Node(0xB002, 9, "child", 5),
                                                  Node(0xB002, 2, "grandchild", 9)})},
        {"a camera behind its target as the parent",
         FileOfNodes({Node(0xB004, 0, "cam", -1), Node(0xB003, 1, "cam", -1), Node(0xB002, 2, "box", 1)})},
        {"a target as the parent",
         FileOfNodes({Node(0xB004, 0, "aim", -1), Node(0xB002, 1, "box", 0), Node(0xB002, 2, "lid", 1)})},
        {"nodes without ids", FileOfNodes({Node(0xB002, -1, "root", -1), Node(0xB002, -1, "child", 0)})},
        {"fixture", ReadAll(std::string(VYK_TEST_DATA_DIR) + "/3ds/CameraRollAnimWithChildObject.3ds")},
        {"fixture", ReadAll(std::string(VYK_TEST_DATA_DIR) + "/3ds/RotatingCube.3DS")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.file.empty());
        Tk3dsLoaded whole(c.file);
        // The reference is what the toolkit writes from the untouched tree, not the input, since
        // writing changes ids: the first case comes in with 5, 9, 2 and goes out with 0, 1, 2.
        const std::string expected = whole.Written();
        ASSERT_FALSE(ErrorPending3ds()) << LastErrorText3ds();
        Tk3dsLoaded loaded(c.file);
        // Named objects are finished as well as nodes, so the final write has to combine both
        // kinds of finished bytes with what remains in the tree.
        FinishNamedObjects3ds(loaded.Db());
        FinishKeyframerNodes3ds(loaded.Db());
        ASSERT_FALSE(ErrorPending3ds()) << LastErrorText3ds();
        EXPECT_EQ(loaded.Written(), expected);
        EXPECT_FALSE(ErrorPending3ds()) << LastErrorText3ds();
    }
}

// Parents are held by name while loaded, and here one name fits two nodes, so the write has to
// choose.
TEST(Tk3dsDatabaseTest, AParentNamedLikeACameraAndItsTargetIsTheCamera)
{
    // The target stands before its camera and shares its name.
    const std::string file = FileOfNodes({Node(0xB004, 0, "cam", -1), Node(0xB003, 1, "cam", -1),
                                          Node(0xB002, 2, "box", 1)});
    Tk3dsLoaded loaded(file);
    EXPECT_EQ(ParentNameOf(FindNodeTagByNameAndType3ds(loaded.Db(), "box", Tag::OBJECT_NODE_TAG)), "cam");
    // Unchanged bytes mean that box still points at id 1, the camera; had the name led to the
    // target, the parent would have been written as 0.
    EXPECT_EQ(loaded.Written(), file);
}

TEST(Tk3dsDatabaseTest, ANodeMissingItsIdRenumbersEveryNodeAndTheAmbientNodeTakesNoNumber)
{
    // The nodes come with ids 7, 4, none and 9. One missing id is enough to make the given ones
    // useless for finding parents, so c's parent 1 is looked up in the new numbering.
    Tk3dsLoaded loaded(FileOfNodes({Node(0xB001, 7, "$AMBIENT$", -1), Node(0xB002, 4, "a", -1),
                                    Node(0xB002, -1, "b", -1), Node(0xB002, 9, "c", 1)}));
    ASSERT_FALSE(ErrorPending3ds()) << LastErrorText3ds();
    // Renumbered a = 0, b = 1, c = 2: c's parent index 1 is b. Written, b has
    // no id to be named by.
    EXPECT_EQ(ParentNameOf(FindNodeTagByNameAndType3ds(loaded.Db(), "c", Tag::OBJECT_NODE_TAG)), "b");
    // The ambient node is written with id 0xFFFF and skipped in the count. b uses up number 1
    // although it gets no id chunk, which is why c has 2, and c loses its parent.
    EXPECT_EQ(loaded.Written(), FileOfNodes({Node(0xB001, 0xFFFF, "$AMBIENT$", -1), Node(0xB002, 0, "a", -1),
                                             Node(0xB002, -1, "b", -1), Node(0xB002, 2, "c", -1)}));
}

TEST(Tk3dsDatabaseTest, ANewMeshDatabaseCarriesItsVersionsAndKeyframerHeader)
{
    VykTestTempFolder folder("tk3dsdb");
    ResetErrors3ds();
    Tk3dsDatabase* db = nullptr;
    InitDatabase3ds(&db);
    NewDatabase3ds(db, kTk3dsMeshFile);
    const std::string path = folder.PathOf("new.bin");
    Tk3dsFile* file = OpenFile3ds(path.c_str(), "wb");
    WriteDatabase3ds(file, db);
    CloseFile3ds(file);
    EXPECT_FALSE(ErrorPending3ds()) << LastErrorText3ds();
    // Spells out the smallest database: the file version, the mesh section with its own version,
    // and the keyframer section with its header. FileOfNodes builds on the same frame.
    EXPECT_EQ(ReadAll(path), Tk3dsBytes()
                                 .Chunk(0x4D4D, Tk3dsBytes()
                                                    .Chunk(0x0002, Tk3dsBytes().Dword(3))
                                                    .Chunk(0x3D3D, Tk3dsBytes().Chunk(0x3D3E, Tk3dsBytes().Dword(3)))
                                                    .Chunk(0xB000, Tk3dsBytes().Chunk(
                                                                       0xB00A, Tk3dsBytes().Word(5).Text("").Dword(30))))
                                 .Str());
    ReleaseDatabase3ds(&db);
}

TEST(Tk3dsDatabaseTest, AFileOfAnotherKindLoadsAsAChildlessRoot)
{
    // The version chunk inside is well formed, yet it must not be read: a root of an unknown kind
    // is accepted without an error, and its contents are left alone.
    Tk3dsLoaded loaded(Tk3dsBytes().Chunk(0x1234, Tk3dsBytes().Chunk(0x0002, Tk3dsBytes().Dword(3))).Str());
    EXPECT_FALSE(ErrorPending3ds());
    EXPECT_EQ(GetDatabaseType3ds(loaded.Db()), kTk3dsUnknownDatabase);
    EXPECT_EQ(loaded.Db()->root->children, nullptr);
}

// Damaged files: loaded, every record read and written, without a crash or
// an allocation beyond the file; each leaves its error pending except where said.
TEST(Tk3dsDatabaseTest, DamagedFilesFailCleanly)
{
    // Wraps a body in an M3DMAGIC root whose size is correct, so the damage lies in the body
    // alone.
    const auto m3d = [](const Tk3dsBytes& body) { return Tk3dsBytes().Chunk(0x4D4D, body).Str(); };
    const auto mesh = [&](const Tk3dsBytes& tri) {
        return m3d(Tk3dsBytes().Chunk(
            0x3D3D, Tk3dsBytes().Chunk(0x4000, Tk3dsBytes().Text("box").Chunk(0x4100, tri))));
    };
    // Doubling one 6-byte header 17 times gives 131,072 of them, which the resize cuts to 100,000.
    // The cut length is a multiple of 6, so no header is split.
    std::string zeroChain = Tk3dsBytes().Word(0x1234).Dword(0).Str();
    for (int i = 0; i < 17; ++i)
        zeroChain += zeroChain;
    zeroChain.resize(100000 * 6);
    // 10,001 MDATA headers, each chunk holding the ones behind it.
    Tk3dsBytes nestedBytes;
    // The outermost header claims 60,006 bytes and the last one 6, which is just itself. The sizes
    // are consistent, so the nesting alone is the damage.
    for (uint32_t level = 10001; level > 0; --level)
        nestedBytes.Word(0x3D3D).Dword(6 * level);
    const std::string nested = nestedBytes.Str();
    // Four points of 12 bytes fill the 48 bytes. The case that cuts off the last 20 bytes
    // therefore ends inside the point array, while the headers still claim the full length.
    const std::string full = mesh(Tk3dsBytes().Chunk(0x4110, Tk3dsBytes().Word(4).Raw(std::string(48, '\1'))));
    struct Case
    {
        const char* what;
        std::string bytes;
        bool loads;
    };
    // The flag loads tells whether no error is pending at the end, after the load, the reading of
    // all records and the write. Counts are checked against the bytes at hand: 1000 points need
    // 12,000 bytes where 12 follow. Zero-size chunks and cyclic parents are odd but readable, so
    // those cases expect no error.
    const Case cases[] = {
        {"an empty file", "", false},
        {"a file cut mid-array", full.substr(0, full.size() - 20), false},
        {"a child past its parent",
         m3d(Tk3dsBytes().Word(0x3D3D).Dword(6).Chunk(0x0100, Tk3dsBytes().Float(1))).substr(0, 6) +
             Tk3dsBytes().Word(0x3D3D).Dword(40).Str() + std::string(10, '\0'),
         false},
        {"a chunk past the file", Tk3dsBytes().Word(0x4D4D).Dword(1000).Raw(std::string(10, '\0')).Str(), false},
        {"size 3", m3d(Tk3dsBytes().Word(0x0002).Dword(3).Dword(0)), false},
        {"100,000 zero-size chunks", m3d(Tk3dsBytes().Raw(zeroChain)), true},
        {"10,000 nested MDATA", m3d(Tk3dsBytes().Raw(nested)), false},
        {"POINT_ARRAY count 1000 in 20 bytes", mesh(Tk3dsBytes().Chunk(0x4110, Tk3dsBytes().Word(1000).Raw(std::string(12, '\0')))),
         false},
        {"a track of 2^31 keys",
         m3d(Tk3dsBytes().Chunk(0xB000, Tk3dsBytes().Chunk(0xB002, Tk3dsBytes().Chunk(
                                                              0xB020, Tk3dsBytes().Word(0).Dword(0).Dword(0).Dword(0x80000000u))))),
         false},
        {"a raw chunk of 4 GiB", m3d(Tk3dsBytes().Word(0x1234).Dword(0xFFFFFFFFu).Dword(0)), false},
        {"a string without NUL", m3d(Tk3dsBytes().Chunk(0x3D3D, Tk3dsBytes().Chunk(0x4000, Tk3dsBytes().Raw("abcdef")))),
         false},
        {"a name record whose file ends first", m3d(Tk3dsBytes().Chunk(0x4654, Tk3dsBytes().Raw("abcdef"))), false},
        {"a name record without NUL within its limit",
         m3d(Tk3dsBytes().Chunk(0x4654, Tk3dsBytes().Raw(std::string(100, 'a')))), false},
        {"a child header cut short", Tk3dsBytes().Word(0x4D4D).Dword(9).Raw(std::string("\x02\x00\x0a", 3)).Str(),
         false},
        {"a keyframer header name without its end",
         m3d(Tk3dsBytes().Chunk(0xB000, Tk3dsBytes().Chunk(0xB00A, Tk3dsBytes().Word(5).Raw(std::string(600, 'a'))))),
         false},
        {"a face array cut in its count", mesh(Tk3dsBytes().Chunk(0x4120, Tk3dsBytes().Raw("\x01"))), false},
        {"cyclic parent ids", FileOfNodes({Node(0xB002, 0, "a", 1), Node(0xB002, 1, "b", 0), Node(0xB002, 2, "c", 2)}),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Kept outside the block, so the file-backed results can be compared after that database
        // and its files are gone.
        std::string tree, written;
        int32_t error = 0, detachError = 0;
        {
            const auto start = std::chrono::steady_clock::now();
            Tk3dsLoaded loaded(c.bytes);
            tree = ChunkTree(loaded.Db()->root);
            // Noted separately from the error after detaching: the load reads the structure, and
            // detaching is what brings in the records, so damage inside a record may show only
            // then.
            error = ErrorPending3ds() ? LastError3ds() : 0;
            DetachDatabase3ds(loaded.Db());
            detachError = ErrorPending3ds() ? LastError3ds() : 0;
            written = loaded.Written();
            EXPECT_EQ(ErrorPending3ds(), !c.loads) << LastErrorText3ds();
            // A bound against runaway loops, loose enough for a loaded machine;
            // the toolkit's error state is per thread, so no watchdog thread.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
        }
        // A file held in memory is walked and its records read in place: the
        // same chunks, records and errors.
        if (c.bytes.empty())
            continue;
        Tk3dsLoaded inMemory(c.bytes, true);
        // The text includes sizes and positions, so the walk in memory must stop at the same place
        // in a damaged file as the walk on disk.
        EXPECT_EQ(ChunkTree(inMemory.Db()->root), tree);
        EXPECT_EQ(ErrorPending3ds() ? LastError3ds() : 0, error);
        DetachDatabase3ds(inMemory.Db());
        EXPECT_EQ(ErrorPending3ds() ? LastError3ds() : 0, detachError);
        EXPECT_EQ(inMemory.Written(), written);
    }
}

TEST(Tk3dsDatabaseTest, CyclicIdsNeverMakeANodeItsOwnParentAndPrintingStops)
{
    ResetErrors3ds();
    // a and b name each other as parent, and c names itself.
    Tk3dsLoaded loaded(FileOfNodes({Node(0xB002, 0, "a", 1), Node(0xB002, 1, "b", 0), Node(0xB002, 2, "c", 2)}));
    Tk3dsDatabase* db = loaded.Db();
    ASSERT_FALSE(ErrorPending3ds()) << LastErrorText3ds();
    // The cycle of two is kept as it stands, while a node's link to itself is dropped, leaving c
    // without a parent.
    EXPECT_EQ(ParentNameOf(FindNodeTagByNameAndType3ds(db, "a", Tag::OBJECT_NODE_TAG)), "b");
    EXPECT_EQ(ParentNameOf(FindNodeTagByNameAndType3ds(db, "c", Tag::OBJECT_NODE_TAG)), "");
    ASSERT_TRUE(BuildHierarchy3ds(db->root));
    // The text is thrown away; what matters is that both printers return although a and b lead to
    // each other.
    FILE* sink = std::tmpfile();
    PrintHierarchyTree3ds(sink);
    PrintHierarchyList3ds(sink);
    std::fclose(sink);
    // The hierarchy is held by the toolkit, not by the caller, as the printers take nothing but a
    // stream. It has to be built before printing and freed afterwards.
    FreeHierarchy3ds();
}

TEST(Tk3dsDatabaseTest, HierarchyPrintersShowTheTree)
{
    Tk3dsLoaded loaded(FileOfNodes({Node(0xB002, 0, "root", -1), Node(0xB002, 1, "child", 0),
                                    Node(0xB002, 2, "grandchild", 1)}));
    ASSERT_TRUE(BuildHierarchy3ds(loaded.Db()->root));
    char text[256] = {};
    // One byte less than the array is offered to the stream, so the last zero of the initialised
    // buffer always ends the string. The text is compared after the close, which flushes it.
    FILE* sink = fmemopen(text, sizeof text - 1, "w");
    PrintHierarchyTree3ds(sink);
    PrintHierarchyList3ds(sink);
    std::fclose(sink);
    // The tree shows depth by dashes, one per level, and the list gives the parent's id, with -1
    // for the root.
    EXPECT_STREQ(text, "root\n-child\n--grandchild\n"
                       "ID:0\tName:root\tParent:-1\nID:1\tName:child\tParent:0\nID:2\tName:grandchild\tParent:1\n");
    FreeHierarchy3ds();
}

} // namespace

namespace {

TEST(Tk3dsDatabaseTest, TwoThreadsLoadReadAndWriteTheirOwnFilesAtOnce)
{
    const char* files[] = {"test1.3ds", "CameraRollAnimWithChildObject.3ds"};
    // Each thread writes its own element, and the main thread reads both after the joins, so no
    // lock is needed.
    bool same[2] = {false, false};
    const auto work = [&](int which) {
        const std::string original = ReadAll(std::string(VYK_TEST_DATA_DIR) + "/3ds/" + files[which]);
        for (int round = 0; round < 3; ++round) {
            Tk3dsLoaded loaded(original);
            // With all records brought into memory first, the write no longer depends on loading
            // them on demand, so both ways of holding data are used while the other thread works.
            DetachDatabase3ds(loaded.Db());
            same[which] = !ErrorPending3ds() && loaded.Written() == original;
            // Stops at the first bad round, as a later good one would overwrite the result.
            if (!same[which])
                return;
        }
    };
    std::thread first(work, 0);
    std::thread second(work, 1);
    first.join();
    second.join();
    EXPECT_TRUE(same[0]);
    EXPECT_TRUE(same[1]);
}

} // namespace

namespace {

TEST(Tk3dsDatabaseTest, ASecondReaderCountsTheWrittenFilesAsTheOriginals)
{
    if (!Tk3dsPeerAvailable())
        GTEST_SKIP() << "the second 3DS reader is not installed";
    struct Case
    {
        const char* file;
        Tk3dsPeerCounts counts;
    };
    // Nodes are counted together here: the camera fixture has 4, made up of 2 object nodes, 1
    // camera node and 1 target node. The other numbers agree with the fixture table of the
    // round-trip test.
    const Case cases[] = {
        {"test1.3ds", {9, 288, 108, 288, 3, 0, 0, 9, 100, 27}},
        {"RotatingCube.3DS", {1, 26, 12, 26, 0, 0, 0, 1, 300, 184}},
        {"CameraRollAnimWithChildObject.3ds", {2, 52, 24, 52, 0, 1, 0, 4, 300, 131}},
        {"cube_with_diffuse_texture.3DS", {1, 32, 12, 32, 1, 0, 0, 1, 100, 3}},
    };
    VykTestTempFolder folder("tk3dspeer");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Tk3dsLoaded loaded(ReadAll(std::string(VYK_TEST_DATA_DIR) + "/3ds/" + c.file));
        // The reader gets the file the toolkit wrote, not the fixture, so this check does not rest
        // on the toolkit understanding its own output.
        const std::string path = folder.WriteFile("written.bin", loaded.Written());
        Tk3dsPeerCounts counts;
        ASSERT_TRUE(Tk3dsPeerCount(path, &counts));
        EXPECT_TRUE(counts == c.counts);
    }
}

} // namespace
