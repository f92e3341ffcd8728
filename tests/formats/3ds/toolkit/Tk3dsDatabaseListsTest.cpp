// The database's lists of named objects, materials and keyframer nodes while
// records are put one after another: the same as lists rebuilt from the tree,
// and kept without walking the tree again for every record.
#include "tests/formats/3ds/toolkit/Tk3dsTestFile.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsDatabase.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsError.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsLightMotion.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMaterial.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMesh.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMeshMotion.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsNameList.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsNodeChunks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Tag = Tk3dsChunkTag;

class Tk3dsDatabaseListsTest : public Tk3dsMeshDatabaseTest
{
protected:
    void PutMesh(const char* name)
    {
        Tk3dsMesh* mesh = nullptr;
        SetupMesh3ds(&mesh, 3, 1, 0);
        std::snprintf(mesh->name, sizeof mesh->name, "%s", name);
        PutMesh3ds(mDb, mesh);
        FreeMesh3ds(&mesh);
    }
    void PutNode(const char* name, const char* instance = "")
    {
        Tk3dsMeshMotion* motion = nullptr;
        SetupMeshMotion3ds(&motion, 1, 1, 1, 0, 0);
        std::snprintf(motion->name, sizeof motion->name, "%s", name);
        std::snprintf(motion->instanceName, sizeof motion->instanceName, "%s", instance);
        AddMeshMotion3ds(mDb, motion);
        FreeMeshMotion3ds(&motion);
    }
    void PutOmniNode(const char* name)
    {
        Tk3dsOmniMotion* motion = nullptr;
        SetupOmniMotion3ds(&motion, 1, 1);
        std::snprintf(motion->name, sizeof motion->name, "%s", name);
        AddOmniMotion3ds(mDb, motion);
        FreeOmniMotion3ds(&motion);
    }
    void PutMaterial(const char* name, float shininess)
    {
        Tk3dsMaterial* material = nullptr;
        InitMaterial3ds(&material);
        std::snprintf(material->name, sizeof material->name, "%s", name);
        material->shininess = shininess;
        PutMaterial3ds(mDb, material);
        ReleaseMaterial3ds(&material);
    }

    static std::string Joined(Tk3dsNameList* list)
    {
        std::string text;
        for (uint32_t i = 0; list && i < list->count; ++i)
            text += std::string(i ? "," : "") + list->names[i];
        return text;
    }
    // What the three lists answer: names in order, and which chunk each name finds.
    std::string Answers()
    {
        std::string text;
        Tk3dsNameList* list = nullptr;
        GetMeshNameList3ds(mDb, &list);
        text += "meshes " + Joined(list) + "\n";
        FreeNameList3ds(&list);
        GetMaterialNameList3ds(mDb, &list);
        text += "materials " + Joined(list) + "\n";
        FreeNameList3ds(&list);
        for (Tag tag : {Tag::OBJECT_NODE_TAG, Tag::LIGHT_NODE_TAG}) {
            ListNodeNames3ds(mDb, tag, &list);
            text += "nodes " + Joined(list) + ":";
            for (uint32_t i = 0; list && i < list->count; ++i) {
                Tk3dsChunk* byName = FindNodeTagByNameAndType3ds(mDb, list->names[i], tag);
                text += byName == FindNodeTagByIndexAndType3ds(mDb, i, tag) ? " same" : " other";
            }
            text += "\n";
            FreeNameList3ds(&list);
        }
        return text;
    }
};

TEST_F(Tk3dsDatabaseListsTest, ListsKeptWhileRecordsArePutMatchListsRebuiltFromTheTree)
{
    PutOmniNode("lamp");
    for (const char* name : {"a", "b", "c"}) {
        PutMesh(name);
        PutMaterial("paint", 0.5f);
        PutNode(name);
        Answers(); // brings every list up to date between the puts
    }
    PutMaterial("wood", 0.25f);
    PutMesh("b");                // replaces b in place
    PutNode("b");                // retires the old node b, adds a new one
    PutNode("$$$DUMMY", "group"); // listed as "$$$DUMMY.group"
    PutOmniNode("lamp2");
    PutNode("d");
    ASSERT_FALSE(ErrorPending3ds()) << LastErrorText3ds();

    const std::string kept = Answers();
    EXPECT_EQ(kept, "meshes a,b,c\n"
                    "materials paint,wood\n"
                    "nodes a,c,b,$$$DUMMY.group,d: same same same same same\n"
                    "nodes lamp,lamp2: same same\n");
    DirtyNamedObjectList3ds(mDb);
    DirtyMaterialList3ds(mDb);
    DirtyNodeTagList3ds(mDb);
    EXPECT_EQ(Answers(), kept);
}

TEST_F(Tk3dsDatabaseListsTest, PuttingObjectsWalksNoMoreChunksEachAsTheirNumberGrows)
{
    // Chunks walked per object (a mesh, its material and its keyframer node),
    // behind a light node that every object node is inserted in front of.
    const auto walkedPerObject = [this](int objects) {
        ReleaseDatabase3ds(&mDb);
        InitDatabase3ds(&mDb);
        NewDatabase3ds(mDb, kTk3dsMeshFile);
        PutOmniNode("lamp");
        const uint64_t before = ChunksWalked3ds();
        for (int i = 0; i < objects; ++i) {
            const std::string name = "m" + std::to_string(i);
            PutMesh(name.c_str());
            PutMaterial("paint", 0.5f);
            PutNode(name.c_str());
        }
        EXPECT_FALSE(ErrorPending3ds()) << LastErrorText3ds();
        return double(ChunksWalked3ds() - before) / objects;
    };
    const double few = walkedPerObject(200);
    const double many = walkedPerObject(1600);
    EXPECT_LT(many, 1.5 * few) << few << " chunks walked per object among 200, " << many << " among 1600";
}

} // namespace
