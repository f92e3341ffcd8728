// Named objects a writer is done with, kept as their bytes in the file in
// place of their chunk trees: a database that a scene of many objects is put
// into holds its objects' bytes until it is written, in an unnamed temporary
// file (in heap blocks where none can be made), not a tree of chunks, records
// and arrays per object in memory.
#pragma once

struct Tk3dsDatabase;

// Moves every named object of the database's mesh section out of the tree:
// its chunk tree is written into memory, as WriteDatabase3ds writes it, and
// freed. WriteDatabase3ds writes the kept bytes where the objects stood: in
// the mesh section, in the order they were put, before the named objects put
// later. For a writer that never puts a finished object's name again (that
// put would add a second object of the name instead of replacing the first).
void FinishNamedObjects3ds(Tk3dsDatabase* db);
// Writes the database's finished objects at the current file's position.
void StoreFinishedObjects3ds(const Tk3dsDatabase* db);
// Frees what the database keeps of its finished objects.
void FreeFinishedObjects3ds(Tk3dsDatabase* db);
