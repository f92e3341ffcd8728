// The database record, its kinds, the three name lists and the copying and
// deleting of named objects and keyframer nodes.
#include "vyksdk/formats/3ds/toolkit/Tk3dsDatabase.h"

#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkData.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkRecords.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsError.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsFinishedObjects.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMemory.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsNodeChunks.h"

#include <cstring>

void InitDatabase3ds(Tk3dsDatabase** place)
{
    if (!place) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    // An existing record is reused and its fields are overwritten without freeing what they point
    // to, so its tree and lists must be released beforehand. The three dirty flags start as true,
    // which makes the first lookup build each list.
    if (!*place)
        *place = static_cast<Tk3dsDatabase*>(Alloc3ds("dbase3ds", 1, sizeof(Tk3dsDatabase)));
    **place = {nullptr, true, true, true, nullptr, nullptr, nullptr, nullptr, nullptr};
}

void ReleaseDatabase3ds(Tk3dsDatabase** place)
{
    if (!place || !*place)
        return;
    Tk3dsDatabase* db = *place;
    FreeFinishedObjects3ds(db);
    FreeChunkTree3ds(&db->root);
    FreeNamedChunkList3ds(&db->objectList);
    // An error pending here, even one from before the call, ends the release early: *place stays
    // set, and the record with its material and node lists remains allocated.
    if (ErrorPending3ds())
        return;
    FreeNamedChunkList3ds(&db->materialList);
    FreeNamedChunkList3ds(&db->nodeList);
    Free3ds(db);
    *place = nullptr;
}

// The root's tag alone decides the kind. A null or empty database counts as unknown without
// raising an error, so this can be asked before any check.
int32_t GetDatabaseType3ds(const Tk3dsDatabase* db)
{
    if (!db || !db->root)
        return kTk3dsUnknownDatabase;
    switch (db->root->tag) {
    case Tk3dsChunkTag::M3DMAGIC: return kTk3dsMeshFile;
    case Tk3dsChunkTag::CMAGIC: return kTk3dsProjectFile;
    case Tk3dsChunkTag::MLIBMAGIC: return kTk3dsMaterialFile;
    default: return kTk3dsUnknownDatabase;
    }
}

bool CheckDatabase3ds(const Tk3dsDatabase* db)
{
    // A pending error fails the check before anything else is tested, so no second error is raised
    // on top of the first.
    if (ErrorPending3ds())
        return false;
    if (!db) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return false;
    }
    if (!db->root) {
        RaiseError3ds(kTk3dsErrInvalidDatabase);
        return false;
    }
    return true;
}

// Objects and keyframer nodes are sought in mesh and project files only, while materials also
// occur in material libraries; the material lookups therefore pass true.
bool CheckDatabaseKind3ds(const Tk3dsDatabase* db, bool acceptMaterialFile)
{
    if (!CheckDatabase3ds(db))
        return false;
    const int32_t kind = GetDatabaseType3ds(db);
    if (kind == kTk3dsMeshFile || kind == kTk3dsProjectFile || (acceptMaterialFile && kind == kTk3dsMaterialFile))
        return true;
    RaiseError3ds(kTk3dsErrWrongDatabase);
    return false;
}

void CopyDatabase3ds(Tk3dsDatabase* source, Tk3dsDatabase* destination)
{
    if (!CheckDatabase3ds(source))
        return;
    if (!destination) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    // The destination's root is replaced without being freed, so it should come fresh from
    // InitDatabase3ds, whose dirty flags also make the lists follow the new tree. The source is
    // not const because loaded records may move from it to the copy.
    CopyChunkTree3ds(source->root, &destination->root);
}

// Afterwards the tree no longer needs its files to be open, at the price of holding all its
// records in memory. An error stops the walk, and chunks not yet reached stay attached.
void DetachDatabase3ds(Tk3dsDatabase* db)
{
    if (CheckDatabase3ds(db))
        LoadTreeData3ds(db->root);
}

Tk3dsChunk* FindMeshSection3ds(const Tk3dsDatabase* db)
{
    Tk3dsChunk* section = nullptr;
    if (db && db->root)
        FindChunkDeep3ds(db->root, Tk3dsChunkTag::MDATA, &section);
    return section;
}

Tk3dsChunk* MeshSectionForPut3ds(Tk3dsDatabase* db, const void* record)
{
    // The record is only tested for null, so each put can pass its own type. If an error is
    // already pending, a null record raises nothing new and CheckDatabaseKind3ds turns the call
    // down.
    if (!record && !ErrorPending3ds()) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return nullptr;
    }
    if (!CheckDatabaseKind3ds(db, false))
        return nullptr;
    Tk3dsChunk* section = FindMeshSection3ds(db);
    if (!section)
        section = NewChildChunk3ds(Tk3dsChunkTag::MDATA, db->root);
    return section;
}

Tk3dsChunk* FindKeyframerSection3ds(const Tk3dsDatabase* db)
{
    Tk3dsChunk* section = nullptr;
    if (db && db->root)
        FindChunkDeep3ds(db->root, Tk3dsChunkTag::KFDATA, &section);
    return section;
}

namespace {

// The chunks of the tag from the first found depth first below scope, then
// its following siblings of that tag; they fill a fresh list.
template <typename NameOf>
void Tk3dsDbRebuild(Tk3dsNamedChunkList** list, Tk3dsChunk* scope, Tk3dsChunkTag tag, NameOf nameOf)
{
    // Works in two passes over the same chain of siblings: the first counts, so that the list can
    // be allocated in one piece, the second fills it. Each search starts at chunk->sibling,
    // otherwise it would find the current chunk again and the loop would not end.
    FreeNamedChunkList3ds(list);
    Tk3dsChunk* first = nullptr;
    if (scope)
        FindChunkDeep3ds(scope, tag, &first);
    uint32_t count = 0;
    for (Tk3dsChunk* chunk = first; chunk; FindSibling3ds(chunk->sibling, tag, &chunk))
        ++count;
    NewNamedChunkList3ds(list, count);
    uint32_t filled = 0;
    for (Tk3dsChunk* chunk = first; chunk && !ErrorPending3ds(); FindSibling3ds(chunk->sibling, tag, &chunk)) {
        const char* name = nameOf(chunk);
        // A null name ends the fill. The count is then set to the entries completed so far, so the
        // unused rest of the allocation stays out of reach.
        if (!name)
            break;
        (*list)->entries[filled].name = DupString3ds(name);
        (*list)->entries[filled].chunk = chunk;
        ++filled;
    }
    (*list)->count = filled;
}

// The chunk's tag must be one whose record is a Tk3dsNameData, as the cast is unchecked. The
// string belongs to that record and goes when it is dropped, which is why the lists store
// duplicates.
const char* Tk3dsDbLoadedName(Tk3dsChunk* chunk)
{
    const auto* data = static_cast<const Tk3dsNameData*>(LoadChunkData3ds(chunk));
    return data && data->name ? data->name : nullptr;
}

bool Tk3dsDbIsNodeTag(Tk3dsChunkTag tag)
{
    const auto value = static_cast<uint32_t>(tag);
    // The keyframer node tags of the 3DS format form one block from 0xB001 to 0xB007. KFSEG
    // (0xB008) and KFHDR (0xB00A), which stand in the same section, fall outside it.
    return value >= 0xB001 && value <= 0xB007;
}

} // namespace

void UpdateNamedObjectList3ds(Tk3dsDatabase* db)
{
    if (!CheckDatabase3ds(db) || !db->objectListDirty)
        return;
    // An object without a name is listed under an empty string, because a null would end the fill
    // and hide the objects behind it.
    Tk3dsDbRebuild(&db->objectList, FindMeshSection3ds(db), Tk3dsChunkTag::NAMED_OBJECT, [](Tk3dsChunk* chunk) {
        const char* name = Tk3dsDbLoadedName(chunk);
        return name ? name : "";
    });
    // After an error the list stays dirty, so the next call rebuilds it instead of using a partial
    // one.
    db->objectListDirty = ErrorPending3ds();
}

void UpdateMaterialList3ds(Tk3dsDatabase* db)
{
    if (!CheckDatabase3ds(db) || !db->materialListDirty)
        return;
    Tk3dsChunk* scope = FindMeshSection3ds(db);
    // Without a mesh section, as in a material library, the entries are sought in the MLIBMAGIC
    // chunk.
    if (!scope)
        FindChunkDeep3ds(db->root, Tk3dsChunkTag::MLIBMAGIC, &scope);
    Tk3dsDbRebuild(&db->materialList, scope, Tk3dsChunkTag::MAT_ENTRY, [](Tk3dsChunk* entry) -> const char* {
        Tk3dsChunk* nameChunk = nullptr;
        FindChunkDeep3ds(entry, Tk3dsChunkTag::MAT_NAME, &nameChunk);
        const char* name = nameChunk ? Tk3dsDbLoadedName(nameChunk) : nullptr;
        // Unlike an unnamed object, a material without a name is an error. It is raised here
        // unless loading the name already raised one, and the null then ends the fill with the
        // list still dirty.
        if (!name && !ErrorPending3ds())
            RaiseError3ds(kTk3dsErrInvalidArg);
        return name;
    });
    db->materialListDirty = ErrorPending3ds();
}

namespace {

// The node list's name of a keyframer node: its header's name, for an object
// node with an instance "name.instance"; null without a header name.
const char* Tk3dsDbNodeListName(Tk3dsChunk* node, char* buffer, size_t size)
{
    Tk3dsChunk* headerChunk = nullptr;
    FindSibling3ds(node->children, Tk3dsChunkTag::NODE_HDR, &headerChunk);
    const auto* header =
        headerChunk ? static_cast<const Tk3dsNodeHeaderData*>(LoadChunkData3ds(headerChunk)) : nullptr;
    if (!header || !header->name)
        return nullptr;
    Tk3dsChunk* instance = nullptr;
    if (node->tag == Tk3dsChunkTag::OBJECT_NODE_TAG)
        FindSibling3ds(node->children, Tk3dsChunkTag::INSTANCE_NAME, &instance);
    const char* instanceName = instance ? Tk3dsDbLoadedName(instance) : nullptr;
    // The result points either into the loaded header record or into the caller's buffer, so it
    // must be duplicated to outlive them. A node "Box" with the instance "A" is listed as "Box.A",
    // one without an instance as "Box".
    if (!instanceName)
        return header->name;
    JoinInstanceName3ds(buffer, size, header->name, instanceName);
    return buffer;
}

// Enters a chunk that a put has just linked into the tree into an up-to-date
// list where a rebuild would place it: behind the entry of its predecessor,
// found among the last entries (those behind it rank lower, as the chunk was
// inserted in order). Anything else marks the list for rebuilding.
void Tk3dsDbNoteInserted(Tk3dsNamedChunkList* list, bool& dirty, Tk3dsChunk* chunk, const char* name, bool byTag)
{
    if (dirty || ErrorPending3ds() || !list || list->count == 0 || !chunk || !name) {
        dirty = true;
        return;
    }
    const int rank = ChunkOrder3ds(chunk->tag);
    uint32_t at = list->count;
    // Example: the list holds two object nodes (rank 4) and the ambient node (rank 3), and a
    // camera node (rank 4) is new. The loop steps back over the ambient entry and stops at 2,
    // behind the second object node. An entry without a chunk also stops it and leads to a
    // rebuild.
    while (at > 0 && list->entries[at - 1].chunk && ChunkOrder3ds(list->entries[at - 1].chunk->tag) < rank)
        --at;
    const Tk3dsChunk* before = at > 0 ? list->entries[at - 1].chunk : nullptr;
    // The sibling link confirms the position: if the tree does not hold the chunk directly behind
    // that entry's chunk, the list and the tree disagree on the order and a rebuild settles it.
    if (!before || before->sibling != chunk || !InsertNamedChunk3ds(list, at, name, chunk, byTag))
        dirty = true;
}

} // namespace

void UpdateNodeTagList3ds(Tk3dsDatabase* db)
{
    if (!CheckDatabase3ds(db) || !db->nodeListDirty)
        return;
    FreeNamedChunkList3ds(&db->nodeList);
    Tk3dsChunk* section = FindKeyframerSection3ds(db);
    uint32_t count = 0;
    for (Tk3dsChunk* node = section ? section->children : nullptr; node; node = node->sibling)
        count += Tk3dsDbIsNodeTag(node->tag);
    NewNamedChunkList3ds(&db->nodeList, count);
    uint32_t filled = 0;
    for (Tk3dsChunk* node = section ? section->children : nullptr; node && !ErrorPending3ds(); node = node->sibling) {
        if (!Tk3dsDbIsNodeTag(node->tag))
            continue;
        // The slot is taken before the name is known, so a node without a header name uses up an
        // entry that gets neither name nor chunk. Code that reads this list has to test the
        // entry's chunk for null.
        Tk3dsNamedChunk& entry = db->nodeList->entries[filled++];
        char buffer[160];
        const char* name = Tk3dsDbNodeListName(node, buffer, sizeof buffer);
        if (!name)
            continue;
        entry.name = DupString3ds(name);
        entry.chunk = node;
    }
    // A section without nodes leaves the list dirty too, so the next lookup walks the tree again.
    db->nodeListDirty = ErrorPending3ds() || count == 0;
}

// Call this once the object is linked into the tree, because its predecessor's sibling link is
// what proves its place in the list.
void NoteNewNamedObject3ds(Tk3dsDatabase* db, Tk3dsChunk* object, const char* name)
{
    if (db)
        Tk3dsDbNoteInserted(db->objectList, db->objectListDirty, object, name, false);
}

void NoteNewMaterialEntry3ds(Tk3dsDatabase* db, Tk3dsChunk* entry, const char* name)
{
    if (db)
        Tk3dsDbNoteInserted(db->materialList, db->materialListDirty, entry, name, false);
}

void NoteNewNodeTag3ds(Tk3dsDatabase* db, Tk3dsChunk* node)
{
    if (!db)
        return;
    char buffer[160];
    const char* name = node && !ErrorPending3ds() ? Tk3dsDbNodeListName(node, buffer, sizeof buffer) : nullptr;
    // Nodes are entered by name and tag, matching how FindNodeTagByNameAndType3ds looks them up,
    // since a camera and its target share one name. Objects and materials go by name alone. With
    // an error pending the name stays null, which just marks the list dirty.
    Tk3dsDbNoteInserted(db->nodeList, db->nodeListDirty, node, name, true);
}

// Needed after a change to the tree or to a name that is not noted through NoteNewNamedObject3ds:
// the entries hold plain chunk pointers and copied names, which do not follow such changes.
void DirtyNamedObjectList3ds(Tk3dsDatabase* db)
{
    if (db)
        db->objectListDirty = true;
}

void DirtyMaterialList3ds(Tk3dsDatabase* db)
{
    if (db)
        db->materialListDirty = true;
}

void DirtyNodeTagList3ds(Tk3dsDatabase* db)
{
    if (db)
        db->nodeListDirty = true;
}

namespace {

Tk3dsChunk* Tk3dsDbFindByName(Tk3dsNamedChunkList* list, const char* name)
{
    return FindNamedChunk3ds(list, name, Tk3dsChunkTag::NULL_CHUNK, false);
}

// The result pointer is only tested for null, so functions that return their chunk directly pass
// the name a second time in its place.
bool Tk3dsDbCheckNamed(const Tk3dsDatabase* db, const void* name, const void* result, bool materialFile)
{
    if (ErrorPending3ds())
        return false;
    if (!name || !result) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return false;
    }
    return CheckDatabaseKind3ds(db, materialFile);
}

} // namespace

void FindNamedObject3ds(Tk3dsDatabase* db, const char* name, Tk3dsChunk** result)
{
    // When the check fails, *result is left as it was, so callers set it to null beforehand.
    if (!Tk3dsDbCheckNamed(db, name, result, false))
        return;
    UpdateNamedObjectList3ds(db);
    *result = Tk3dsDbFindByName(db->objectList, name);
}

namespace {

// Whether the named object holds a chunk of the tag (spot lights: inside its light chunk).
bool Tk3dsDbObjectHolds(Tk3dsChunk* object, Tk3dsChunkTag tag)
{
    Tk3dsChunk* found = nullptr;
    if (tag == Tk3dsChunkTag::DL_SPOTLIGHT) {
        Tk3dsChunk* light = nullptr;
        FindChunkDeep3ds(object, Tk3dsChunkTag::N_DIRECT_LIGHT, &light);
        if (light)
            FindChunkDeep3ds(light, tag, &found);
    } else {
        FindChunkDeep3ds(object, tag, &found);
    }
    return found != nullptr;
}

// The chunks of the list's entries that keep accepts, in list order.
template <typename Keep>
void Tk3dsDbCollect(const Tk3dsNamedChunkList* list, Keep keep, std::vector<Tk3dsChunk*>& chunks)
{
    for (uint32_t i = 0; list && i < list->count; ++i)
        if (keep(list->entries[i].chunk))
            chunks.push_back(list->entries[i].chunk);
}

} // namespace

Tk3dsChunk* FindNamedObjectByIndex3ds(Tk3dsDatabase* db, Tk3dsChunkTag tag, uint32_t index)
{
    if (!CheckDatabaseKind3ds(db, false))
        return nullptr;
    UpdateNamedObjectList3ds(db);
    uint32_t seen = 0;
    for (uint32_t i = 0; db->objectList && i < db->objectList->count; ++i) {
        Tk3dsChunk* object = db->objectList->entries[i].chunk;
        // The index counts matching objects, not list positions. For a mesh, a camera and a mesh,
        // N_TRI_OBJECT with index 1 gives the third entry, because seen grows only after the tag
        // test has succeeded.
        if (Tk3dsDbObjectHolds(object, tag) && seen++ == index)
            return object;
    }
    return nullptr;
}

// Applies the same test to the same list as FindNamedObjectByIndex3ds, so objects[i] is what that
// function returns for index i, with one scan instead of one for each index.
void ListNamedObjects3ds(Tk3dsDatabase* db, Tk3dsChunkTag tag, std::vector<Tk3dsChunk*>& objects)
{
    objects.clear();
    if (!CheckDatabaseKind3ds(db, false))
        return;
    UpdateNamedObjectList3ds(db);
    Tk3dsDbCollect(db->objectList, [tag](Tk3dsChunk* object) { return Tk3dsDbObjectHolds(object, tag); }, objects);
}

void DeleteNamedObjectByName3ds(Tk3dsDatabase* db, const char* name)
{
    Tk3dsChunk* object = nullptr;
    FindNamedObject3ds(db, name, &object);
    if (ErrorPending3ds())
        return;
    if (object)
        EmptyChunk3ds(object);
    // The list still has an entry for the emptied chunk, so it must be rebuilt before the next
    // lookup. A name that is not found is no error; it costs just the rebuild.
    DirtyNamedObjectList3ds(db);
}

void DeleteNamedObjectByIndex3ds(Tk3dsDatabase* db, Tk3dsChunkTag tag, uint32_t index)
{
    Tk3dsChunk* object = FindNamedObjectByIndex3ds(db, tag, index);
    if (ErrorPending3ds())
        return;
    if (object)
        EmptyChunk3ds(object);
    DirtyNamedObjectList3ds(db);
}

namespace {

void Tk3dsDbInsertObjectCopy(Tk3dsDatabase* destination, Tk3dsChunk* object)
{
    if (!object || ErrorPending3ds())
        return;
    const auto* data = static_cast<const Tk3dsNameData*>(LoadChunkData3ds(object));
    if (!data || !data->name)
        return;
    Tk3dsChunk* section = FindMeshSection3ds(destination);
    // The section is created on demand, so an object can be copied into a database that has only a
    // root.
    if (!section) {
        NewTaggedChunk3ds(&section, Tk3dsChunkTag::MDATA);
        InsertChildInOrder3ds(destination->root, section);
    }
    // An object of the same name in the destination is emptied before the copy goes in; in the
    // other order the lookup by name could hit the copy.
    DeleteNamedObjectByName3ds(destination, data->name);
    Tk3dsChunk* copy = nullptr;
    // If the object is still attached to its file, its loaded record moves to the copy, and the
    // source reads the record again when next asked.
    CopyChunkTree3ds(object, &copy);
    InsertChildInOrder3ds(section, copy);
    DirtyNamedObjectList3ds(destination);
}

} // namespace

void CopyNamedObjectByName3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, const char* name)
{
    // The destination is checked first because Tk3dsDbInsertObjectCopy uses its root without
    // testing it. A failed lookup in the source needs no test here, as the null object is turned
    // down there.
    if (!CheckDatabaseKind3ds(destination, false))
        return;
    Tk3dsChunk* object = nullptr;
    FindNamedObject3ds(source, name, &object);
    Tk3dsDbInsertObjectCopy(destination, object);
}

void CopyNamedObjectByIndex3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, Tk3dsChunkTag tag,
                               uint32_t index)
{
    if (!CheckDatabaseKind3ds(destination, false))
        return;
    Tk3dsDbInsertObjectCopy(destination, FindNamedObjectByIndex3ds(source, tag, index));
}

void FindMaterialEntry3ds(Tk3dsDatabase* db, const char* name, Tk3dsChunk** result)
{
    if (!Tk3dsDbCheckNamed(db, name, result, true))
        return;
    UpdateMaterialList3ds(db);
    *result = Tk3dsDbFindByName(db->materialList, name);
}

Tk3dsChunk* FindMaterialEntryByIndex3ds(Tk3dsDatabase* db, uint32_t index)
{
    if (!CheckDatabaseKind3ds(db, true))
        return nullptr;
    UpdateMaterialList3ds(db);
    // An index past the end gives null without raising an error, so a caller can count up until it
    // gets null.
    return db->materialList && index < db->materialList->count ? db->materialList->entries[index].chunk : nullptr;
}

// For an object node with an instance, the name must be the joined form "name.instance" that the
// node list stores.
Tk3dsChunk* FindNodeTagByNameAndType3ds(Tk3dsDatabase* db, const char* name, Tk3dsChunkTag tag)
{
    if (!Tk3dsDbCheckNamed(db, name, name, false))
        return nullptr;
    UpdateNodeTagList3ds(db);
    return FindNamedChunk3ds(db->nodeList, name, tag, true);
}

Tk3dsChunk* FindNodeTagByIndexAndType3ds(Tk3dsDatabase* db, uint32_t index, Tk3dsChunkTag tag)
{
    if (!CheckDatabaseKind3ds(db, false))
        return nullptr;
    UpdateNodeTagList3ds(db);
    uint32_t seen = 0;
    for (uint32_t i = 0; db->nodeList && i < db->nodeList->count; ++i) {
        const Tk3dsNamedChunk& entry = db->nodeList->entries[i];
        // Entries without a chunk, left by nodes without a header name, do not count towards the
        // index.
        if (entry.chunk && entry.chunk->tag == tag && seen++ == index)
            return entry.chunk;
    }
    return nullptr;
}

void ListNodeTags3ds(Tk3dsDatabase* db, Tk3dsChunkTag tag, std::vector<Tk3dsChunk*>& nodes)
{
    nodes.clear();
    if (!CheckDatabaseKind3ds(db, false))
        return;
    UpdateNodeTagList3ds(db);
    Tk3dsDbCollect(db->nodeList, [tag](Tk3dsChunk* node) { return node && node->tag == tag; }, nodes);
}

namespace {

// The target node kind that goes with a camera or spot light node; NULL_CHUNK for others.
Tk3dsChunkTag Tk3dsDbTargetTag(Tk3dsChunkTag tag)
{
    if (tag == Tk3dsChunkTag::CAMERA_NODE_TAG)
        return Tk3dsChunkTag::TARGET_NODE_TAG;
    if (tag == Tk3dsChunkTag::SPOTLIGHT_NODE_TAG)
        return Tk3dsChunkTag::L_TARGET_NODE_TAG;
    return Tk3dsChunkTag::NULL_CHUNK;
}

// Gives the bare header name without an instance part. For cameras, lights and targets this equals
// their name in the node list, as only object nodes get an instance joined on.
const char* Tk3dsDbNodeName(Tk3dsChunk* node)
{
    Tk3dsChunk* headerChunk = nullptr;
    FindSibling3ds(node->children, Tk3dsChunkTag::NODE_HDR, &headerChunk);
    const auto* header =
        headerChunk ? static_cast<const Tk3dsNodeHeaderData*>(LoadChunkData3ds(headerChunk)) : nullptr;
    return header ? header->name : nullptr;
}

void Tk3dsDbEmptyNode(Tk3dsDatabase* db, const char* name, Tk3dsChunkTag tag)
{
    if (Tk3dsChunk* node = FindNodeTagByNameAndType3ds(db, name, tag))
        EmptyChunk3ds(node);
    // The list is marked before any further lookup: when a camera is deleted, the search for its
    // target then runs on a rebuilt list without the emptied node.
    DirtyNodeTagList3ds(db);
}

} // namespace

void DeleteNodeTagByNameAndType3ds(Tk3dsDatabase* db, const char* name, Tk3dsChunkTag tag)
{
    if (!Tk3dsDbCheckNamed(db, name, name, false))
        return;
    Tk3dsDbEmptyNode(db, name, tag);
    const Tk3dsChunkTag target = Tk3dsDbTargetTag(tag);
    // Deleting a camera or spot light node also deletes the target node of the same name. Deleting
    // a target node leaves its camera or light in place.
    if (target != Tk3dsChunkTag::NULL_CHUNK && !ErrorPending3ds())
        Tk3dsDbEmptyNode(db, name, target);
}

void DeleteNodeTagByIndexAndType3ds(Tk3dsDatabase* db, uint32_t index, Tk3dsChunkTag tag)
{
    Tk3dsChunk* node = FindNodeTagByIndexAndType3ds(db, index, tag);
    if (!node || ErrorPending3ds())
        return;
    const Tk3dsChunkTag target = Tk3dsDbTargetTag(tag);
    if (target != Tk3dsChunkTag::NULL_CHUNK) {
        // The target has to be handled before the node itself is emptied, because name points into
        // the node's own header record.
        if (const char* name = Tk3dsDbNodeName(node)) {
            if (Tk3dsChunk* targetNode = FindNodeTagByNameAndType3ds(db, name, target))
                EmptyChunk3ds(targetNode);
        }
    }
    EmptyChunk3ds(node);
    DirtyNodeTagList3ds(db);
}

namespace {

void Tk3dsDbCopyNode(Tk3dsDatabase* destination, Tk3dsDatabase* source, Tk3dsChunk* node)
{
    if (!node || ErrorPending3ds())
        return;
    Tk3dsChunk* section = nullptr;
    FindSibling3ds(destination->root->children, Tk3dsChunkTag::KFDATA, &section);
    if (!section) {
        NewTaggedChunk3ds(&section, Tk3dsChunkTag::KFDATA);
        InsertChildInOrder3ds(destination->root, section);
    }
    const char* name = Tk3dsDbNodeName(node);
    if (!name)
        return;
    char lookup[50];
    Tk3dsChunk* instance = nullptr;
    if (node->tag == Tk3dsChunkTag::OBJECT_NODE_TAG)
        FindSibling3ds(node->children, Tk3dsChunkTag::INSTANCE_NAME, &instance);
    const char* instanceName = instance ? Tk3dsDbLoadedName(instance) : nullptr;
    // Builds the key in the form the node list uses, so the same string serves for the lookups in
    // the source and in the destination. It is a copy, so it stays valid when the header record
    // moves to the copied tree.
    JoinInstanceName3ds(lookup, sizeof lookup, name, instanceName);
    const Tk3dsChunkTag target = Tk3dsDbTargetTag(node->tag);
    // The recursion goes one level deep, since a target's tag has no target of its own.
    if (target != Tk3dsChunkTag::NULL_CHUNK) {
        // The target goes first, so it stands before its camera or light.
        if (Tk3dsChunk* targetNode = FindNodeTagByNameAndType3ds(source, lookup, target))
            Tk3dsDbCopyNode(destination, source, targetNode);
    }
    // A node with the same name and tag in the destination is replaced, not doubled. It is looked
    // up before the copy is inserted, so the search cannot hit the copy.
    if (Tk3dsChunk* old = FindNodeTagByNameAndType3ds(destination, lookup, node->tag))
        EmptyChunk3ds(old);
    Tk3dsChunk* copy = nullptr;
    CopyChunkTree3ds(node, &copy);
    InsertChildInOrder3ds(section, copy);
    DirtyNodeTagList3ds(destination);
}

} // namespace

void CopyNodeTagByNameAndType3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, const char* name,
                                 Tk3dsChunkTag tag)
{
    // As with objects, the destination is checked before the copy step uses its root, and a node
    // not found in the source simply copies nothing.
    if (!CheckDatabaseKind3ds(destination, false))
        return;
    Tk3dsDbCopyNode(destination, source, FindNodeTagByNameAndType3ds(source, name, tag));
}

void CopyNodeTagByIndexAndType3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, uint32_t index,
                                  Tk3dsChunkTag tag)
{
    if (!CheckDatabaseKind3ds(destination, false))
        return;
    // The index counts the source's nodes of this tag alone; a target that belongs to the chosen
    // node is found by name and comes along.
    Tk3dsDbCopyNode(destination, source, FindNodeTagByIndexAndType3ds(source, index, tag));
}
