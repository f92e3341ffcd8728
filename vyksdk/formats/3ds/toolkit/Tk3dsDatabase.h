// A 3DS file in memory: its chunk tree and the cached name lists of its named
// objects, materials and keyframer nodes, rebuilt when marked dirty.
#pragma once

#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkTags.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsNameList.h"

#include <cstdint>
#include <vector>

struct Tk3dsChunk;
struct Tk3dsFile;
struct Tk3dsFinishedObjects;

struct Tk3dsDatabase
{
    Tk3dsChunk* root;
    bool objectListDirty;
    bool materialListDirty;
    bool nodeListDirty;
    Tk3dsNamedChunkList* objectList;
    Tk3dsNamedChunkList* materialList;
    Tk3dsNamedChunkList* nodeList;
    // Named objects taken out of the tree as their bytes (Tk3dsFinishedObjects.h); owned, null when none.
    Tk3dsFinishedObjects* finishedObjects;
    // Keyframer nodes taken out of the tree in the same way; owned, null when none.
    Tk3dsFinishedObjects* finishedNodes;
};

// Kinds of database, by root tag.
enum Tk3dsDatabaseKind : int32_t {
    kTk3dsUnknownDatabase = 0,
    kTk3dsMeshFile = 1,    // M3DMAGIC
    kTk3dsProjectFile = 2, // CMAGIC
    kTk3dsMaterialFile = 3 // MLIBMAGIC
};

void InitDatabase3ds(Tk3dsDatabase** place);
void ReleaseDatabase3ds(Tk3dsDatabase** place);
int32_t GetDatabaseType3ds(const Tk3dsDatabase* db);
void CopyDatabase3ds(Tk3dsDatabase* source, Tk3dsDatabase* destination);
void DetachDatabase3ds(Tk3dsDatabase* db);

// Gives the database a new root of the kind's tag, then release level 2.
void NewDatabase3ds(Tk3dsDatabase* db, int32_t kind);
// Reads the chunk headers of a file open for reading into the database.
void LoadDatabase3ds(Tk3dsFile* file, Tk3dsDatabase* db);
// Writes the tree to a file open for writing, patching every chunk size.
void WriteDatabase3ds(Tk3dsFile* file, Tk3dsDatabase* db);
// Writes the chunk and its subtree (not its siblings) at the position of the
// file of the index, as WriteDatabase3ds writes each chunk.
void WriteChunkTree3ds(Tk3dsChunk* chunk, uint8_t fileIndex);

// Checks used by every database operation: raise 2, 5 or 6 and return false.
bool CheckDatabase3ds(const Tk3dsDatabase* db);
bool CheckDatabaseKind3ds(const Tk3dsDatabase* db, bool acceptMaterialFile);

// The mesh section a record is put into, created under the root when missing;
// null after raising 2 (null record or database), 5 or 6 (not a mesh or project file).
Tk3dsChunk* MeshSectionForPut3ds(Tk3dsDatabase* db, const void* record);

// The first MDATA and KFDATA found depth first from the root; null when none.
Tk3dsChunk* FindMeshSection3ds(const Tk3dsDatabase* db);
Tk3dsChunk* FindKeyframerSection3ds(const Tk3dsDatabase* db);

void UpdateNamedObjectList3ds(Tk3dsDatabase* db);
void UpdateMaterialList3ds(Tk3dsDatabase* db);
void UpdateNodeTagList3ds(Tk3dsDatabase* db);
void DirtyNamedObjectList3ds(Tk3dsDatabase* db);
void DirtyMaterialList3ds(Tk3dsDatabase* db);
void DirtyNodeTagList3ds(Tk3dsDatabase* db);
// A put has just linked a new named object, material entry or keyframer node
// (complete with its name chunks) into the tree: its list takes it in place
// when that is cheap, else the list is rebuilt at its next use.
void NoteNewNamedObject3ds(Tk3dsDatabase* db, Tk3dsChunk* object, const char* name);
void NoteNewMaterialEntry3ds(Tk3dsDatabase* db, Tk3dsChunk* entry, const char* name);
void NoteNewNodeTag3ds(Tk3dsDatabase* db, Tk3dsChunk* node);

void FindNamedObject3ds(Tk3dsDatabase* db, const char* name, Tk3dsChunk** result);
// The index-th named object holding a chunk of the tag (spot lights: inside its light chunk).
Tk3dsChunk* FindNamedObjectByIndex3ds(Tk3dsDatabase* db, Tk3dsChunkTag tag, uint32_t index);
// Every named object FindNamedObjectByIndex3ds counts for the tag, in its
// order: one walk instead of one per index.
void ListNamedObjects3ds(Tk3dsDatabase* db, Tk3dsChunkTag tag, std::vector<Tk3dsChunk*>& objects);
void DeleteNamedObjectByName3ds(Tk3dsDatabase* db, const char* name);
void DeleteNamedObjectByIndex3ds(Tk3dsDatabase* db, Tk3dsChunkTag tag, uint32_t index);
void CopyNamedObjectByName3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, const char* name);
void CopyNamedObjectByIndex3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, Tk3dsChunkTag tag,
                               uint32_t index);

void FindMaterialEntry3ds(Tk3dsDatabase* db, const char* name, Tk3dsChunk** result);
Tk3dsChunk* FindMaterialEntryByIndex3ds(Tk3dsDatabase* db, uint32_t index);

// Node list names are the NODE_HDR name, for object nodes with an instance "name.instance".
Tk3dsChunk* FindNodeTagByNameAndType3ds(Tk3dsDatabase* db, const char* name, Tk3dsChunkTag tag);
Tk3dsChunk* FindNodeTagByIndexAndType3ds(Tk3dsDatabase* db, uint32_t index, Tk3dsChunkTag tag);
// Every keyframer node FindNodeTagByIndexAndType3ds counts for the tag, in its order.
void ListNodeTags3ds(Tk3dsDatabase* db, Tk3dsChunkTag tag, std::vector<Tk3dsChunk*>& nodes);
void DeleteNodeTagByNameAndType3ds(Tk3dsDatabase* db, const char* name, Tk3dsChunkTag tag);
void DeleteNodeTagByIndexAndType3ds(Tk3dsDatabase* db, uint32_t index, Tk3dsChunkTag tag);
void CopyNodeTagByNameAndType3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, const char* name,
                                 Tk3dsChunkTag tag);
void CopyNodeTagByIndexAndType3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, uint32_t index,
                                  Tk3dsChunkTag tag);
