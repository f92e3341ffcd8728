// Named objects and keyframer nodes a writer is done with, kept as their
// bytes in the file in place of their chunk trees: a database that a scene of many objects is put
// into holds its objects' bytes until it is written, in an unnamed temporary
// file (in heap blocks where none can be made), not a tree of chunks, records
// and arrays per object in memory.
#pragma once

struct Tk3dsDatabase;
struct Tk3dsFinishedHierarchy;

// Moves every named object of the database's mesh section out of the tree:
// its chunk tree is written into memory, as WriteDatabase3ds writes it, and
// freed. WriteDatabase3ds writes the kept bytes where the objects stood: in
// the mesh section, in the order they were put, before the named objects put
// later. For a writer that never puts a finished object's name again (that
// put would add a second object of the name instead of replacing the first).
void FinishNamedObjects3ds(Tk3dsDatabase* db);
// Moves the keyframer section's nodes out of the tree in the same way, in
// their order, numbered and with their parents' ids as WriteDatabase3ds
// gives them; it stops at the first node whose parent text finds only a
// target before it (a node put later could outrank it), which stays with the
// nodes after it. For a writer whose nodes name only nodes put before them
// as their parents and that never puts a finished node's name and kind again.
void FinishKeyframerNodes3ds(Tk3dsDatabase* db);
// Write the database's finished objects or nodes at the current file's position.
void StoreFinishedObjects3ds(const Tk3dsDatabase* db);
void StoreFinishedNodes3ds(const Tk3dsDatabase* db);
// The names and ids of the finished nodes; null when none were finished.
const Tk3dsFinishedHierarchy* FinishedHierarchy3ds(const Tk3dsDatabase* db);
// Frees what the database keeps of its finished objects and nodes.
void FreeFinishedObjects3ds(Tk3dsDatabase* db);
