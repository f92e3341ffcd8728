/*
 * Tests the keyframer motions of cameras, lights and meshes: a record is set up with key counts,
 * filled, added to a database as node chunks and fetched back by name or index. Between adding and
 * fetching, the tests also look at the chunk tree itself, since one camera or spot light is spread
 * over two nodes and the chunks of a node have a fixed order. The fixture's mDb is the usual
 * database, and a project database shows which motions may be added there. Two tests go lower, to
 * the length of a parent name and to the bytes of a written node.
 */
#include "tests/formats/3ds/toolkit/Tk3dsTestFile.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsCameraMotion.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkData.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkRecords.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsDatabase.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsLightMotion.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMeshMotion.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsNameList.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsNodeChunks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Tag = Tk3dsChunkTag;

// Builds on the fixture that provides mDb and adds a view of the keyframer section reduced to its
// nodes.
class Tk3dsMotionTest : public Tk3dsMeshDatabaseTest
{
protected:
    // The nodes of the keyframer section still written, in order.
    std::vector<Tag> Nodes() const
    {
        std::vector<Tag> tags = Tk3dsLiveChildTags(FindKeyframerSection3ds(mDb));
        // The range includes both ends and relies on the node tags lying together in value; the
        // section's other chunks fall outside it and are dropped.
        std::erase_if(tags, [](Tag tag) { return tag < Tag::AMBIENT_NODE_TAG || tag > Tag::SPOTLIGHT_NODE_TAG; });
        return tags;
    }
};

// Looks among the direct children and gives null when the tag is not there. A null parent is
// allowed, so calls can be nested: if NODE_HDR is missing, the search for PARENT_NAME below it
// gives null as well.
Tk3dsChunk* MotionChild(Tk3dsChunk* parent, Tag tag)
{
    Tk3dsChunk* found = nullptr;
    FindSibling3ds(parent ? parent->children : nullptr, tag, &found);
    return found;
}

// Key i at frame 10 * i with TCB values set (tension, continuity, bias).
template <typename Track>
void MotionTcbKeys(Track& track)
{
    // The loop runs over keyCount, so the track must have been set up before; a track without keys
    // gets its flags and nothing else.
    track.flags = 0x0040;
    for (uint32_t i = 0; i < track.keyCount; ++i)
        track.keys[i] = {10 * i, 0x0007, 0.5f, -0.25f, 0.125f, 0, 0};
}

TEST_F(Tk3dsMotionTest, ACameraMotionIsSetUpAddedInOrderAndFetchedBack)
{
    Tk3dsCameraMotion* camera = nullptr;
    // The counts are those of position, field of view, roll and target, in this order. A count of
    // 0 leaves a new track without arrays.
    SetupCameraMotion3ds(&camera, 2, 0, 1, 0);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->position.keyCount, 2u);
    EXPECT_EQ(camera->position.values[1].z, 0.0f);
    EXPECT_EQ(camera->fov.keyCount, 0u);
    EXPECT_EQ(camera->fov.values, nullptr);
    EXPECT_EQ(camera->roll.values[0], 0.0f);
    EXPECT_EQ(camera->target.keyCount, 0u);
    // On a record that exists already, a count of 0 means "leave this track alone", so this call
    // sets up field of view and target and keeps the two position keys.
    SetupCameraMotion3ds(&camera, 0, 3, 0, 2);
    EXPECT_EQ(camera->position.keyCount, 2u); // kept
    EXPECT_EQ(camera->fov.values[2], 60.0f);
    std::strcpy(camera->name, "cam");
    std::strcpy(camera->parentName, "box");
    std::strcpy(camera->targetParentName, "box");
    camera->flags1 = 0x4000;
    camera->targetFlags2 = 7;
    MotionTcbKeys(camera->position);
    MotionTcbKeys(camera->target);
    camera->position.values[1] = {1, 2, 3};
    camera->target.values[1] = {4, 5, 6};
    camera->fov.values[0] = 45.0f;
    camera->roll.values[0] = 5.0f;
    AddCameraMotion3ds(mDb, camera);
    ASSERT_FALSE(ErrorPending3ds()) << LastErrorText3ds();

    // One camera record becomes two nodes, and the target node stands before the camera node.
    EXPECT_EQ(Nodes(), (std::vector<Tag>{Tag::TARGET_NODE_TAG, Tag::CAMERA_NODE_TAG}));
    Tk3dsChunk* node = nullptr;
    FindNodeByName3ds(mDb, "cam", Tag::CAMERA_NODE_TAG, &node);
    EXPECT_EQ(Tk3dsLiveChildTags(node), (std::vector<Tag>{Tag::NODE_ID, Tag::NODE_HDR, Tag::POS_TRACK_TAG,
                                                           Tag::FOV_TRACK_TAG, Tag::ROLL_TRACK_TAG}));
    // The parent name hangs below the node header and not below the node itself, hence the two
    // steps.
    EXPECT_NE(MotionChild(MotionChild(node, Tag::NODE_HDR), Tag::PARENT_NAME), nullptr);
    EXPECT_EQ(CountCameraMotions3ds(mDb), 1u);

    Tk3dsCameraMotion* read = nullptr;
    FetchCameraMotionByIndex3ds(mDb, 0, &read);
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read->name, "cam");
    EXPECT_STREQ(read->parentName, "box");
    EXPECT_STREQ(read->targetParentName, "box");
    EXPECT_EQ(read->flags1, 0x4000);
    EXPECT_EQ(read->targetFlags2, 7);
    ASSERT_EQ(read->position.keyCount, 2u);
    EXPECT_EQ(read->position.flags, 0x0040);
    EXPECT_EQ(read->position.keys[1].frame, 10u);
    EXPECT_EQ(read->position.keys[1].continuity, -0.25f);
    EXPECT_EQ(read->position.values[1].y, 2.0f);
    EXPECT_EQ(read->fov.keyCount, 3u);
    EXPECT_EQ(read->fov.values[0], 45.0f);
    EXPECT_EQ(read->roll.values[0], 5.0f);
    ASSERT_EQ(read->target.keyCount, 2u);
    EXPECT_EQ(read->target.values[1].z, 6.0f);
    FreeCameraMotion3ds(&read);

    // Without target keys there is no target node, and the fetched target is empty.
    camera->target.keyCount = 0;
    // Adding under a name in use replaces the earlier motion with both its nodes: the old target
    // node must go too, or the list below would still show it.
    AddCameraMotion3ds(mDb, camera);
    EXPECT_EQ(Nodes(), (std::vector<Tag>{Tag::CAMERA_NODE_TAG}));
    FetchCameraMotionByName3ds(mDb, "cam", &read);
    EXPECT_EQ(read->target.keyCount, 0u);
    // The record just added still held "box" here. The name is stored with the target node, so
    // without that node it is lost and comes back empty.
    EXPECT_STREQ(read->targetParentName, "");
    FreeCameraMotion3ds(&read);

    // Cameras go into mesh files only.
    Tk3dsDatabase* project = nullptr;
    InitDatabase3ds(&project);
    NewDatabase3ds(project, kTk3dsProjectFile);
    AddCameraMotion3ds(project, camera);
    EXPECT_EQ(LastError3ds(), kTk3dsErrInvalidData);
    ResetErrors3ds();
    // Cloning is not bound by the rule that has just refused the add: the project database takes
    // the copied camera motion, and counting and removing work on it there.
    CloneCameraMotionByName3ds(project, mDb, "cam");
    EXPECT_EQ(CountCameraMotions3ds(project), 1u);
    RemoveCameraMotionByIndex3ds(project, 0);
    EXPECT_EQ(CountCameraMotions3ds(project), 0u);
    ReleaseDatabase3ds(&project);
    FreeCameraMotion3ds(&camera);
    EXPECT_EQ(camera, nullptr);
}

TEST_F(Tk3dsMotionTest, SpotAndOmniMotionsTakeTheirTracksAndInitialValues)
{
    Tk3dsOmniMotion* omni = nullptr;
    // Here the counts are position first, then colour.
    SetupOmniMotion3ds(&omni, 1, 2);
    EXPECT_EQ(omni->color.values[1].green, 1.0f);
    std::strcpy(omni->name, "lamp");
    Tk3dsSpotMotion* spot = nullptr;
    SetupSpotMotion3ds(&spot, 1, 1, 1, 1, 1, 1);
    EXPECT_EQ(spot->color.values[0].red, 0.0f);
    EXPECT_EQ(spot->hotspot.values[0], 90.0f);
    EXPECT_EQ(spot->falloff.values[0], 90.0f);
    std::strcpy(spot->name, "spot");
    // 30 differs from the default of 90, so the fetch below shows that the value itself made the
    // trip through the chunks.
    spot->hotspot.values[0] = 30.0f;

    // Project databases take light motions.
    Tk3dsDatabase* project = nullptr;
    InitDatabase3ds(&project);
    NewDatabase3ds(project, kTk3dsProjectFile);
    AddOmniMotion3ds(project, omni);
    AddSpotMotion3ds(project, spot);
    ASSERT_FALSE(ErrorPending3ds()) << LastErrorText3ds();
    Tk3dsChunk* node = nullptr;
    FindNodeByName3ds(project, "spot", Tag::SPOTLIGHT_NODE_TAG, &node);
    EXPECT_EQ(Tk3dsLiveChildTags(node),
              (std::vector<Tag>{Tag::NODE_ID, Tag::NODE_HDR, Tag::POS_TRACK_TAG, Tag::COL_TRACK_TAG,
                                Tag::HOT_TRACK_TAG, Tag::FALL_TRACK_TAG, Tag::ROLL_TRACK_TAG}));
    Tk3dsSpotMotion* read = nullptr;
    FetchSpotMotionByIndex3ds(project, 0, &read);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->hotspot.values[0], 30.0f);
    // The target track comes from a second node of the same name, which the fetch joins to the
    // spot light's own.
    EXPECT_EQ(read->target.keyCount, 1u);
    FreeSpotMotion3ds(&read);

    // A spot light without its target node and without some tracks: found by
    // name (target empty, flags 0), not by index.
    Tk3dsChunk* target = nullptr;
    FindNodeByName3ds(project, "spot", Tag::L_TARGET_NODE_TAG, &target);
    EmptyChunk3ds(target);
    EmptyChunk3ds(MotionChild(node, Tag::HOT_TRACK_TAG));
    // The chunks were emptied directly in the tree, so the database's list of nodes has to be
    // marked dirty before a lookup by index can notice.
    DirtyNodeTagList3ds(project);
    FetchSpotMotionByIndex3ds(project, 0, &read);
    EXPECT_EQ(read, nullptr);
    FetchSpotMotionByName3ds(project, "spot", &read);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->target.keyCount, 0u);
    EXPECT_EQ(read->targetFlags1, 0);
    EXPECT_EQ(read->hotspot.keyCount, 0u);
    // A missing track chunk empties its own track and no other: falloff, which follows the hotspot
    // in the node, is still read.
    EXPECT_EQ(read->falloff.keyCount, 1u);
    FreeSpotMotion3ds(&read);

    Tk3dsOmniMotion* readOmni = nullptr;
    FetchOmniMotionByIndex3ds(project, 0, &readOmni);
    ASSERT_NE(readOmni, nullptr);
    EXPECT_STREQ(readOmni->name, "lamp");
    EXPECT_EQ(readOmni->color.keyCount, 2u);
    Tk3dsNameList* names = nullptr;
    ListOmniMotionNames3ds(project, &names);
    EXPECT_EQ(names->count, 1u);
    FreeNameList3ds(&names);
    ListCameraMotionNames3ds(project, &names);
    // Where there are no motions of the kind, the result is a list with count 0 and not a null
    // pointer, so it can be read without a check and is freed like a filled one.
    EXPECT_EQ(names->count, 0u);
    FreeNameList3ds(&names);
    RemoveOmniMotionByName3ds(project, "lamp");
    EXPECT_EQ(CountOmniMotions3ds(project), 0u);
    FreeOmniMotion3ds(&readOmni);
    FreeOmniMotion3ds(&omni);
    FreeSpotMotion3ds(&spot);
    ReleaseDatabase3ds(&project);
}

TEST_F(Tk3dsMotionTest, MeshMotionsOfObjectsAndDummies)
{
    Tk3dsMeshMotion* motion = nullptr;
    // The counts are position, rotation, scale, morph and hide.
    SetupMeshMotion3ds(&motion, 1, 1, 1, 2, 0);
    EXPECT_EQ(motion->morphSmooth, 24.0f);
    EXPECT_EQ(motion->rotation.values[0].axisZ, 1.0f);
    EXPECT_EQ(motion->scale.values[0].x, 1.0f);
    // An unset morph name is a single space, not an empty string.
    EXPECT_STREQ(motion->morph.values[1].name, " ");
    // Hide keys set up later leave the morph keys as they are.
    std::strcpy(motion->morph.values[1].name, "other");
    SetupMeshMotion3ds(&motion, 0, 0, 0, 0, 3);
    EXPECT_STREQ(motion->morph.values[1].name, "other");
    EXPECT_EQ(motion->hide.keyCount, 3u);
    // Setup does not space the keys out: the third one still stands at frame 0, and giving frames
    // is left to the caller.
    EXPECT_EQ(motion->hide.keys[2].frame, 0u);

    // One kind of object node: the fields that decide its form, the chunks expected in their
    // order, and the name it is listed under.
    struct Case
    {
        const char* name;
        const char* instance;
        uint16_t flags2;
        std::vector<Tag> chunks;
        const char* listName;
    };
    const std::vector<Tag> tracks = {Tag::POS_TRACK_TAG, Tag::ROT_TRACK_TAG, Tag::SCL_TRACK_TAG,
                                     Tag::MORPH_TRACK_TAG, Tag::HIDE_TRACK_TAG};
    // The head is taken by value, so a case appends the shared tracks to its own copy.
    const auto with = [&tracks](std::vector<Tag> head) {
        head.insert(head.end(), tracks.begin(), tracks.end());
        return head;
    };
    // The record decides which optional chunks appear: a non-empty instance adds INSTANCE_NAME,
    // the name "$$$DUMMY" adds BOUNDBOX, and flags2 of 2 adds MORPH_SMOOTH. The list name joins
    // name and instance with a dot, so "box" and "group1" give "box.group1", while an empty
    // instance leaves plain "box".
    const Case cases[] = {
        {"$$$DUMMY", "group1", 0,
         with({Tag::NODE_ID, Tag::NODE_HDR, Tag::INSTANCE_NAME, Tag::BOUNDBOX, Tag::PIVOT}), "$$$DUMMY.group1"},
        {"box", "group1", 2, with({Tag::NODE_ID, Tag::NODE_HDR, Tag::INSTANCE_NAME, Tag::MORPH_SMOOTH, Tag::PIVOT}),
         "box.group1"},
        {"box", "", 0, with({Tag::NODE_ID, Tag::NODE_HDR, Tag::PIVOT}), "box"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listName);
        std::strcpy(motion->name, c.name);
        std::strcpy(motion->instanceName, c.instance);
        motion->flags2 = c.flags2;
        // Smoothing and bounds are filled in for all three cases, so a 0 read back later means
        // that the chunk was left out and not that the field was never set.
        motion->morphSmooth = 30.0f;
        motion->boundMin = {-0.5f, -0.5f, -0.5f};
        motion->boundMax = {0.5f, 0.5f, 0.5f};
        motion->pivot = {1, 2, 3};
        MotionTcbKeys(motion->rotation);
        motion->rotation.values[0] = {1.5f, 0, 1, 0};
        AddMeshMotion3ds(mDb, motion);
        ASSERT_FALSE(ErrorPending3ds()) << LastErrorText3ds();
        Tk3dsChunk* node = FindNodeTagByNameAndType3ds(mDb, c.listName, Tag::OBJECT_NODE_TAG);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(Tk3dsLiveChildTags(node), c.chunks);

        Tk3dsMeshMotion* read = nullptr;
        FetchMeshMotionByName3ds(mDb, c.listName, &read);
        ASSERT_NE(read, nullptr);
        EXPECT_STREQ(read->name, c.name);
        EXPECT_STREQ(read->instanceName, c.instance);
        EXPECT_EQ(read->pivot.z, 3.0f);
        // The bounds survive for the dummy alone; the other objects have no BOUNDBOX chunk and
        // read 0.
        EXPECT_EQ(read->boundMax.x, c.name[0] == '$' ? 0.5f : 0.0f);
        // Without a MORPH_SMOOTH chunk the fetched value is 0, not the 24 that setup gives a new
        // record.
        EXPECT_EQ(read->morphSmooth, c.flags2 ? 30.0f : 0.0f);
        EXPECT_EQ(read->rotation.values[0].angle, 1.5f);
        EXPECT_EQ(read->rotation.keys[0].bias, 0.125f);
        EXPECT_STREQ(read->morph.values[1].name, "other");
        EXPECT_EQ(read->hide.keyCount, 3u);
        // Fetching into a record that holds tracks replaces them.
        FetchMeshMotionByIndex3ds(mDb, CountMeshMotions3ds(mDb) - 1, &read);
        // Still 3 and not 6: the second fetch does not append to the keys already in the record.
        EXPECT_EQ(read->hide.keyCount, 3u);
        FreeMeshMotion3ds(&read);
    }
    EXPECT_EQ(CountMeshMotions3ds(mDb), 3u);
    // The node header name finds box.group1 first; the list name only the plain box.
    Tk3dsChunk* byHeader = nullptr;
    FindNodeByName3ds(mDb, "box", Tag::OBJECT_NODE_TAG, &byHeader);
    EXPECT_EQ(byHeader, FindNodeTagByNameAndType3ds(mDb, "box.group1", Tag::OBJECT_NODE_TAG));
    Tk3dsNameList* names = nullptr;
    ListMeshMotionNames3ds(mDb, &names);
    ASSERT_EQ(names->count, 3u);
    // The list follows the order in which the motions were added, so index 1 is the second case.
    EXPECT_STREQ(names->names[1], "box.group1");
    FreeNameList3ds(&names);

    Tk3dsCameraMotion* camera = nullptr;
    SetupCameraMotion3ds(&camera, 1, 0, 0, 0);
    std::strcpy(camera->name, "cam");
    AddCameraMotion3ds(mDb, camera);
    Tk3dsChunk* cameraNode = nullptr;
    FindNodeByName3ds(mDb, "cam", Tag::CAMERA_NODE_TAG, &cameraNode);
    Tk3dsMeshMotion* wrong = nullptr;
    // This call is handed a chunk instead of a name and type, so it has to check the node's kind
    // itself. A camera node is refused before a record is allocated.
    ExtractMeshMotion3ds(cameraNode, &wrong);
    EXPECT_EQ(LastError3ds(), kTk3dsErrWrongObject);
    EXPECT_EQ(wrong, nullptr);
    ResetErrors3ds();
    FreeCameraMotion3ds(&camera);
    FreeMeshMotion3ds(&motion);
}

TEST_F(Tk3dsMotionTest, AReplacedNodeHandsItsApplicationDataToItsSuccessor)
{
    Tk3dsOmniMotion* omni = nullptr;
    SetupOmniMotion3ds(&omni, 1, 0);
    std::strcpy(omni->name, "lamp");
    // A database without keyframer section gets one, behind its mesh section.
    Tk3dsChunk* kfdata = FindKeyframerSection3ds(mDb);
    EmptyChunk3ds(kfdata);
    AddOmniMotion3ds(mDb, omni);
    EXPECT_EQ(Tk3dsLiveChildTags(mDb->root), (std::vector<Tag>{Tag::M3D_VERSION, Tag::MDATA, Tag::KFDATA}));
    Tk3dsChunk* node = nullptr;
    FindNodeByName3ds(mDb, "lamp", Tag::LIGHT_NODE_TAG, &node);
    Tk3dsChunk* extension = NewChildChunk3ds(Tag::XDATA_SECTION, node);
    ASSERT_NE(extension, nullptr);
    omni->position.values[0].x = 9.0f;
    AddOmniMotion3ds(mDb, omni);
    // The successor is a new chunk, unlike a replaced mesh object, which is refilled in place. The
    // old one can still be read but has become a NULL_CHUNK, so a node pointer kept across an add
    // must be looked up again.
    EXPECT_EQ(node->tag, Tag::NULL_CHUNK);
    FindNodeByName3ds(mDb, "lamp", Tag::LIGHT_NODE_TAG, &node);
    // The extension was hung on the old node; finding it below the new one shows that it was
    // handed over.
    EXPECT_NE(MotionChild(node, Tag::XDATA_SECTION), nullptr);
    EXPECT_EQ(CountOmniMotions3ds(mDb), 1u);

    // Empty tracks add no chunk.
    AddPositionTrack3ds(0, 0, omni->position.keys, omni->position.values, node);
    // A null key array counts as empty too, even with a key count of 1.
    AddPositionTrack3ds(1, 0, nullptr, omni->position.values, node);
    EXPECT_EQ(Tk3dsLiveChildTags(node),
              (std::vector<Tag>{Tag::NODE_ID, Tag::NODE_HDR, Tag::POS_TRACK_TAG, Tag::XDATA_SECTION}));
    FreeOmniMotion3ds(&omni);
}

TEST_F(Tk3dsMotionTest, ParentNamesAreCutToTheirField)
{
    struct Case
    {
        size_t length;
        size_t kept;
        bool error;
    };
    // The field holds 22 bytes, 21 characters and the NUL. A name of 22 characters loses its last
    // one without an error; from 23 on the cut is reported.
    const Case cases[] = {{0, 0, false}, {21, 21, false}, {22, 21, false}, {23, 21, true}, {30, 21, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Tk3dsChunk* header = nullptr;
        NewTaggedChunk3ds(&header, Tag::NODE_HDR);
        const std::string name(c.length, 'p');
        AddParentName3ds(header, name.c_str());
        // Left uninitialised, so the get has to write a terminated string even where the name is
        // empty.
        char buffer[22];
        GetParentName3ds(header, buffer, sizeof buffer);
        EXPECT_EQ(std::strlen(buffer), c.kept);
        EXPECT_EQ(ErrorPending3ds(), c.error);
        ResetErrors3ds();
        FreeChunkTree3ds(&header);
    }
}

// The bytes of an omni node as written, from a chunk writer: ids and parents
// are given when the database is written, PARENT_NAME stays in memory.
TEST_F(Tk3dsMotionTest, AnOmniNodeIsWrittenWithItsChunksInOrder)
{
    Tk3dsOmniMotion* omni = nullptr;
    SetupOmniMotion3ds(&omni, 1, 1);
    std::strcpy(omni->name, "lamp");
    omni->flags1 = 0x0800;
    // Flag bit 1 announces the tension alone, so this key takes 4 + 2 + 4 = 10 bytes ahead of its
    // position value.
    omni->position.keys[0] = {5, 0x0001, 0.5f, 0, 0, 0, 0};
    omni->position.values[0] = {1, 2, 3};
    omni->color.values[0] = {0.5f, 0.25f, 1};
    AddOmniMotion3ds(mDb, omni);
    // The node id 0 and the parent 0xFFFF are not set in the record; the writer fills them in. A
    // track opens with 14 bytes (a word of flags, two dwords and the key count), then come the
    // keys, each followed by its value. The colour key has no flags, so its value follows after 6
    // bytes.
    const std::string expected =
        Tk3dsBytes()
            .Chunk(0xB005,
                   Tk3dsBytes()
                       .Chunk(0xB030, Tk3dsBytes().Word(0))
                       .Chunk(0xB010, Tk3dsBytes().Text("lamp").Word(0x0800).Word(0).Word(0xFFFF))
                       .Chunk(0xB020, Tk3dsBytes()
                                          .Word(0).Dword(0).Dword(0).Dword(1)
                                          .Dword(5).Word(1).Float(0.5f)
                                          .Float(1).Float(2).Float(3))
                       .Chunk(0xB025, Tk3dsBytes()
                                          .Word(0).Dword(0).Dword(0).Dword(1)
                                          .Dword(0).Word(0)
                                          .Float(0.5f).Float(0.25f).Float(1)))
            .Str();
    VykTestTempFolder folder("tk3dsmotion");
    const std::string path = folder.PathOf("out.bin");
    Tk3dsFile* file = OpenFile3ds(path.c_str(), "wb");
    WriteDatabase3ds(file, mDb);
    // The file is closed before the stream opens it, so that what was written is complete on disk.
    CloseFile3ds(file);
    ASSERT_FALSE(ErrorPending3ds()) << LastErrorText3ds();
    std::ifstream in(path, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The node is looked for as a run of bytes, because the file holds the rest of the database
    // around it.
    EXPECT_NE(written.find(expected), std::string::npos);
    FreeOmniMotion3ds(&omni);
}

} // namespace
