// The keyframer hierarchy: in a file nodes name their parent by NODE_ID, in
// memory by a PARENT_NAME text below the NODE_HDR. Loading turns ids into
// names, writing numbers the nodes afresh and turns names back into ids.
#pragma once

#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkTags.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>

struct Tk3dsChunk;
struct Tk3dsDatabase;

// One entry per hierarchy node; the list is the calling thread's (Tk3dsState).
struct Tk3dsHierarchyNode
{
    int16_t id;
    uint16_t tag;
    char* name;
    char* instance;
    int16_t parent;
    Tk3dsHierarchyNode* next;
    Tk3dsChunk* node; // the node chunk the entry was made from, not owned
};

// A hierarchy node as a PARENT_NAME text finds it: its place in the list
// (-1: none) and its id.
struct Tk3dsHierarchyPlace
{
    int64_t order = -1;
    int16_t id = -1;
};

// Keyframer nodes written out of the tree (Tk3dsFinishedObjects.h) before
// the nodes still in it: of each name and instance the first that is not a
// target and the first that is, and how many nodes there were (the id of
// the next node, modulo 2^16 as the ids wrap).
struct Tk3dsFinishedHierarchy
{
    struct Firsts
    {
        Tk3dsHierarchyPlace other;
        Tk3dsHierarchyPlace target;
    };
    std::unordered_map<std::string, Firsts> firsts;
    int64_t count = 0;
};

// Numbers a keyframer node that follows the finished ones and resolves its
// PARENT_NAME into its header's parent index, as a write of the database
// would, for a caller whose nodes never name a node put after them: the
// first node of the name before it that is not a target, else none. Then
// records the node among the finished ones and returns true. A node whose
// text finds only a target (a node put later could outrank it) is left as
// it is: false.
bool FinishHierarchyNode3ds(Tk3dsFinishedHierarchy& finished, Tk3dsChunk* node);

void ResolveHierarchyOnLoad3ds(Tk3dsDatabase* db);
void ResolveHierarchyOnWrite3ds(Tk3dsDatabase* db);
// Appends an entry for every hierarchy node of the root's keyframer section.
bool BuildHierarchy3ds(Tk3dsChunk* root);
bool AddHierarchyNode3ds(Tk3dsChunk* node);
void ApplyParentNames3ds(Tk3dsDatabase* db);
void ApplyNodeIds3ds(Tk3dsDatabase* db);
bool IsHierarchyNodeTag3ds(Tk3dsChunkTag tag);
void FreeHierarchy3ds();
void PrintHierarchyList3ds(FILE* stream);
void PrintHierarchyTree3ds(FILE* stream);
void PrintHierarchyBranch3ds(FILE* stream, const Tk3dsHierarchyNode* entry, int depth);
