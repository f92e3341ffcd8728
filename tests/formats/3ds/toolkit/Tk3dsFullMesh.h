// A mesh record with every part set and the check that two mesh records are
// equal, shared by the mesh and round-trip tests.
#pragma once

#include "vyksdk/formats/3ds/toolkit/Tk3dsMesh.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

// A mesh with every part set: two material groups (one empty), smoothing
// groups, a box map, mapping, vertex flags, procedure data and object flags.
inline Tk3dsMesh* FullMesh()
{
    Tk3dsMesh* mesh = nullptr;
    // Sizes the arrays for 4 vertices and 2 faces; the flags ask for the optional arrays that are
    // filled below, so they must be passed here.
    SetupMesh3ds(&mesh, 4, 2, kTk3dsMeshTexVertices | kTk3dsMeshVertexFlags | kTk3dsMeshSmoothGroups);
    std::strcpy(mesh->name, "box");
    for (uint16_t i = 0; i < 4; ++i) {
        // Each vertex gets its own values, so a shifted or swapped entry is noticed: vertex 3 is
        // (3, 6, -1) with texture point (0.75, 1) and flags 103.
        mesh->vertices[i] = {float(i), float(i) * 2, -1};
        mesh->texVertices[i] = {0.25f * i, 1};
        mesh->vertexFlags[i] = uint16_t(i + 100);
    }
    mesh->faces[0] = {0, 1, 2, 7};
    mesh->faces[1] = {2, 3, 0, 3};
    mesh->smoothGroups[0] = 1;
    // Sets the highest of the 32 bits as well as a low one, so a group mask cut to 16 bits would
    // not compare equal.
    mesh->smoothGroups[1] = 0x80000002u;
    // The count goes first: the allocation call takes no number and has only the record to learn
    // it from.
    mesh->matGroupCount = 2;
    AllocMeshArrays3ds(mesh, kTk3dsMeshMatGroups);
    // Sixteen characters and the closing zero fill 17 bytes, the same limit the box map names are
    // printed with.
    std::strcpy(mesh->matGroups[0].name, "sixteen_chars_ab");
    mesh->matGroups[0].faceCount = 2;
    AllocMaterialGroupFaces3ds(mesh, 0, 2);
    mesh->matGroups[0].faces[1] = 1;
    // This group keeps no face list, which is the case ExpectSameMesh has to step around.
    std::strcpy(mesh->matGroups[1].name, "empty");
    mesh->useBoxmap = true;
    for (int i = 0; i < 6; ++i)
        std::snprintf(mesh->boxmapNames[i], 17, "side%d", i);
    mesh->useMapInfo = true;
    mesh->mapType = 2;
    mesh->tileX = 4;
    mesh->cylinderHeight = 9;
    // Ones at 0, 4 and 8 form the diagonal of the first three rows of three; index 11 is the last
    // value of the fourth row.
    mesh->localMatrix[0] = mesh->localMatrix[4] = mesh->localMatrix[8] = 1;
    mesh->localMatrix[11] = 5;
    mesh->meshColor = 3;
    mesh->hidden = mesh->frozen = true;
    mesh->procedural = true;
    std::strcpy(mesh->procName, "twelve_chars");
    // As with the material groups, the size must be in the record before the array is asked for.
    mesh->procDataSize = 5;
    AllocMeshArrays3ds(mesh, kTk3dsMeshProcData);
    std::memcpy(mesh->procData, "\1\2\3\4\5", 5);
    return mesh;
}

// Compares bytes rather than values, so floats must match to the bit. Each count is asserted
// before its array is compared, because memcmp uses the count of the first mesh for both.
inline void ExpectSameMesh(const Tk3dsMesh* a, const Tk3dsMesh* b)
{
    EXPECT_STREQ(a->name, b->name);
    ASSERT_EQ(a->vertexCount, b->vertexCount);
    EXPECT_EQ(std::memcmp(a->vertices, b->vertices, a->vertexCount * sizeof(Tk3dsPoint)), 0);
    ASSERT_EQ(a->texVertexCount, b->texVertexCount);
    EXPECT_EQ(std::memcmp(a->texVertices, b->texVertices, a->texVertexCount * sizeof(Tk3dsTexPoint)), 0);
    ASSERT_EQ(a->vertexFlagCount, b->vertexFlagCount);
    EXPECT_EQ(std::memcmp(a->vertexFlags, b->vertexFlags, a->vertexFlagCount * 2), 0);
    ASSERT_EQ(a->faceCount, b->faceCount);
    EXPECT_EQ(std::memcmp(a->faces, b->faces, a->faceCount * sizeof(Tk3dsFace)), 0);
    EXPECT_EQ(std::memcmp(a->smoothGroups, b->smoothGroups, a->faceCount * 4), 0);
    ASSERT_EQ(a->matGroupCount, b->matGroupCount);
    for (uint16_t i = 0; i < a->matGroupCount; ++i) {
        EXPECT_STREQ(a->matGroups[i].name, b->matGroups[i].name);
        ASSERT_EQ(a->matGroups[i].faceCount, b->matGroups[i].faceCount);
        // An empty group may have no face array, so nothing is compared for it.
        if (a->matGroups[i].faceCount) {
            EXPECT_EQ(std::memcmp(a->matGroups[i].faces, b->matGroups[i].faces, a->matGroups[i].faceCount * 2), 0);
        }
    }
    EXPECT_EQ(a->useBoxmap, b->useBoxmap);
    // Takes in the bytes behind each name's closing zero too, so both records need the same
    // filling there.
    EXPECT_EQ(std::memcmp(a->boxmapNames, b->boxmapNames, sizeof a->boxmapNames), 0);
    EXPECT_EQ(a->useMapInfo, b->useMapInfo);
    EXPECT_EQ(a->mapType, b->mapType);
    EXPECT_EQ(a->tileX, b->tileX);
    EXPECT_EQ(a->cylinderHeight, b->cylinderHeight);
    EXPECT_EQ(std::memcmp(a->mapMatrix, b->mapMatrix, sizeof a->mapMatrix), 0);
    EXPECT_EQ(std::memcmp(a->localMatrix, b->localMatrix, sizeof a->localMatrix), 0);
    EXPECT_EQ(a->meshColor, b->meshColor);
    EXPECT_EQ(a->hidden, b->hidden);
    EXPECT_EQ(a->frozen, b->frozen);
    EXPECT_EQ(a->matte, b->matte);
    EXPECT_EQ(a->procedural, b->procedural);
    EXPECT_STREQ(a->procName, b->procName);
    ASSERT_EQ(a->procDataSize, b->procDataSize);
    EXPECT_EQ(std::memcmp(a->procData, b->procData, a->procDataSize), 0);
}
