// The keyframer hierarchy: in a file nodes name their parent by NODE_ID, in
// memory by a PARENT_NAME text below the NODE_HDR. Loading turns ids into
// names, writing numbers the nodes afresh and turns names back into ids.
#pragma once

#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkTags.h"

#include <cstdint>
#include <cstdio>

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
