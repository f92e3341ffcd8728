// Mesh objects in the database: counted, listed, read into Tk3dsMesh records
// and put back as NAMED_OBJECT chunks holding an N_TRI_OBJECT.
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkData.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkRecords.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsDatabase.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsError.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsFileTable.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMemory.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMesh.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsNameList.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsNodeChunks.h"

#include <cstring>
#include <utility>

namespace {

// At most keep characters of text into a buffer of keep + 1 bytes.
void Tk3dsMeshCut(char* buffer, const char* text, size_t keep)
{
    // The scan stops after keep characters, so a full field with no terminator is not read past
    // its end. With keep 10, a 14-character text gives length 10 and the terminator goes to
    // buffer[10]; null text gives an empty string.
    const size_t length = text ? strnlen(text, keep) : 0;
    std::memcpy(buffer, text ? text : "", length);
    buffer[length] = '\0';
}

// The array of a chunk's record for the mesh record: taken over when the
// chunk can read it again from its file (the chunk's data is dropped after),
// copied otherwise.
template <typename T>
T* Tk3dsMeshTake(Tk3dsChunk* chunk, T*& array, uint64_t count)
{
    // The mesh then holds null rather than an allocation of zero entries, and the chunk keeps
    // whatever pointer it had.
    if (!array || count == 0)
        return nullptr;
    if (IsFileIndexValid3ds(chunk->readIndex)) {
        // Array is a reference to the chunk's own pointer. Clearing it moves ownership to the
        // mesh, so the DropLoadedData3ds call that follows in the callers no longer reaches the
        // memory the mesh now holds.
        T* taken = array;
        array = nullptr;
        return taken;
    }
    // Without a valid read index the data in memory cannot be read again, so the chunk must keep
    // its array and the mesh gets its own.
    auto* copy = static_cast<T*>(AllocArray3ds("3dsmobj", 1, count, sizeof(T)));
    std::memcpy(copy, array, count * sizeof(T));
    return copy;
}

// Used on the way into the database, where the mesh is const and stays the caller's. The array is
// copied each time, so record and chunk tree can be freed independently.
template <typename T>
T* Tk3dsMeshCopy(const T* array, uint64_t count)
{
    if (!array || count == 0)
        return nullptr;
    auto* copy = static_cast<T*>(AllocArray3ds("3dsmobj", 2, count, sizeof(T)));
    std::memcpy(copy, array, count * sizeof(T));
    return copy;
}

// Looks only along the direct children, unlike FindChunkDeep3ds. The result is null when no child
// has the tag; parent itself must not be null.
Tk3dsChunk* Tk3dsMeshChild(Tk3dsChunk* parent, Tk3dsChunkTag tag)
{
    Tk3dsChunk* found = nullptr;
    FindSibling3ds(parent->children, tag, &found);
    return found;
}

// Runs from the FACE_ARRAY case once mesh->faceCount is set, because the smoothing groups are
// sized and limited by that count.
void Tk3dsMeshReadFaceChunks(Tk3dsChunk* faceArray, Tk3dsMesh* mesh)
{
    const uint16_t groups = GetMeshMatGroupCount3ds(faceArray);
    if (groups) {
        // The count has to be in the record first: AllocMeshArrays3ds receives just the mesh and
        // an array mask, so it takes the size from there.
        mesh->matGroupCount = groups;
        AllocMeshArrays3ds(mesh, kTk3dsMeshMatGroups);
        uint16_t index = 0;
        Tk3dsChunk* chunk = nullptr;
        FindChunkDeep3ds(faceArray, Tk3dsChunkTag::MSH_MAT_GROUP, &chunk);
        // The search resumes at chunk->sibling since it would otherwise find the same chunk again.
        // The test against groups keeps index inside the array allocated above.
        for (; chunk && index < groups && !ErrorPending3ds(); FindSibling3ds(chunk->sibling, Tk3dsChunkTag::MSH_MAT_GROUP, &chunk)) {
            auto* data = static_cast<Tk3dsMaterialGroupData*>(LoadChunkData3ds(chunk));
            if (!data)
                continue;
            // The index moves on only for a group whose data loaded. If the second of three gives
            // no data and no error is pending, the first and third go to slots 0 and 1.
            Tk3dsMaterialGroup& group = mesh->matGroups[index++];
            Tk3dsMeshCut(group.name, data->materialName, 16);
            group.faceCount = data->count;
            group.faces = Tk3dsMeshTake(chunk, data->faces, data->count);
            DropLoadedData3ds(chunk);
        }
    }
    if (Tk3dsChunk* smooth = Tk3dsMeshChild(faceArray, Tk3dsChunkTag::SMOOTH_GROUP)) {
        // Always faceCount entries: those the chunk lacks are 0.
        if (const auto* data = static_cast<const Tk3dsSmoothGroupData*>(LoadChunkData3ds(smooth))) {
            AllocMeshArrays3ds(mesh, kTk3dsMeshSmoothGroups);
            // The smaller count bounds the copy on both sides. With 12 faces, a chunk of 8 entries
            // fills the first 8, and a chunk of 20 entries is cut to 12 so the copy stays inside
            // the mesh array.
            const uint32_t kept = data->count < mesh->faceCount ? data->count : mesh->faceCount;
            if (kept)
                std::memcpy(mesh->smoothGroups, data->groups, kept * sizeof(uint32_t));
            DropLoadedData3ds(smooth);
        }
    }
    // The flag is set only when the chunk's data loads, and Tk3dsMeshPutTri writes a MSH_BOXMAP
    // only for a mesh with that flag.
    if (Tk3dsChunk* box = Tk3dsMeshChild(faceArray, Tk3dsChunkTag::MSH_BOXMAP)) {
        if (const auto* data = static_cast<const Tk3dsBoxMapData*>(LoadChunkData3ds(box))) {
            for (int i = 0; i < 6; ++i)
                Tk3dsMeshCut(mesh->boxmapNames[i], data->names[i], 16);
            mesh->useBoxmap = true;
            DropLoadedData3ds(box);
        }
    }
}

// Handles one child of N_TRI_OBJECT. The array cases share one order: free what the mesh holds,
// store the chunk's count, take or copy the array, then note its size in arraySizes. A repeated
// chunk therefore replaces the earlier one instead of leaking it.
void Tk3dsMeshReadChunk(Tk3dsChunk* chunk, Tk3dsMesh* mesh)
{
    using T = Tk3dsChunkTag;
    // The matrix is read without being kept.
    if (Tk3dsMeshMatrixData matrix; chunk->tag == T::MESH_MATRIX && CopyChunkRecord3ds(chunk, matrix)) {
        std::memcpy(mesh->localMatrix, matrix.matrix, sizeof mesh->localMatrix);
        DropLoadedData3ds(chunk);
        return;
    }
    // A chunk without data leaves the mesh fields as they were, either the setup values or those
    // of an earlier chunk.
    void* data = LoadChunkData3ds(chunk);
    if (!data)
        return;
    switch (chunk->tag) {
    case T::POINT_ARRAY: {
        auto* points = static_cast<Tk3dsPointArrayData*>(data);
        FreeMeshArrays3ds(mesh, kTk3dsMeshVertices);
        mesh->vertexCount = points->count;
        mesh->vertices = Tk3dsMeshTake(chunk, points->points, points->count);
        // The arraySizes slot describes the array actually held, so it is 0 when Tk3dsMeshTake
        // returned null. Slot 0 is for vertices, 1 for texture vertices, 2 for faces, 5 for
        // procedural data and 6 for vertex flags.
        mesh->arraySizes[0] = mesh->vertices ? points->count : 0;
        break;
    }
    case T::POINT_FLAG_ARRAY: {
        auto* flags = static_cast<Tk3dsPointFlagArrayData*>(data);
        FreeMeshArrays3ds(mesh, kTk3dsMeshVertexFlags);
        mesh->vertexFlagCount = flags->count;
        mesh->vertexFlags = Tk3dsMeshTake(chunk, flags->flags, flags->count);
        mesh->arraySizes[6] = mesh->vertexFlags ? flags->count : 0;
        break;
    }
    case T::TEX_VERTS: {
        auto* uv = static_cast<Tk3dsTexVertsData*>(data);
        FreeMeshArrays3ds(mesh, kTk3dsMeshTexVertices);
        mesh->texVertexCount = uv->count;
        mesh->texVertices = Tk3dsMeshTake(chunk, uv->points, uv->count);
        mesh->arraySizes[1] = mesh->texVertices ? uv->count : 0;
        break;
    }
    case T::FACE_ARRAY: {
        auto* faces = static_cast<Tk3dsFaceArrayData*>(data);
        // Material and smoothing groups go together with the faces, because they refer to the face
        // array being replaced.
        FreeMeshArrays3ds(mesh, kTk3dsMeshFaces | kTk3dsMeshMatGroups | kTk3dsMeshSmoothGroups);
        mesh->faceCount = faces->count;
        mesh->faces = Tk3dsMeshTake(chunk, faces->faces, faces->count);
        mesh->arraySizes[2] = mesh->faces ? faces->count : 0;
        // The subchunks come last because they need the faceCount stored above.
        if (chunk->children)
            Tk3dsMeshReadFaceChunks(chunk, mesh);
        break;
    }
    case T::MESH_COLOR:
        mesh->meshColor = static_cast<const Tk3dsByteData*>(data)->value;
        break;
    case T::MESH_TEXTURE_INFO: {
        const auto* info = static_cast<const Tk3dsMeshTextureInfoData*>(data);
        // Records that the chunk was present; without this flag Tk3dsMeshPutTri writes no
        // MESH_TEXTURE_INFO.
        mesh->useMapInfo = true;
        mesh->mapType = info->mapType;
        mesh->tileX = info->tileX;
        mesh->tileY = info->tileY;
        mesh->iconX = info->iconPosition.x;
        mesh->iconY = info->iconPosition.y;
        mesh->iconZ = info->iconPosition.z;
        mesh->iconScaling = info->iconScaling;
        std::memcpy(mesh->mapMatrix, info->matrix, sizeof mesh->mapMatrix);
        mesh->planarWidth = info->planarIconWidth;
        mesh->planarHeight = info->planarIconHeight;
        mesh->cylinderHeight = info->cylinderIconHeight;
        break;
    }
    case T::PROC_NAME:
        Tk3dsMeshCut(mesh->procName, static_cast<const Tk3dsNameData*>(data)->name, 12);
        break;
    case T::PROC_DATA: {
        auto* block = static_cast<Tk3dsBlockData*>(data);
        FreeMeshArrays3ds(mesh, kTk3dsMeshProcData);
        mesh->procDataSize = block->size;
        mesh->procData = Tk3dsMeshTake(chunk, block->bytes, block->size);
        mesh->arraySizes[5] = mesh->procData ? block->size : 0;
        break;
    }
    default:
        break;
    }
    // Comes after the switch because the cases read from the loaded record. Tags that the switch
    // ignores also pass here, so their data does not stay loaded.
    DropLoadedData3ds(chunk);
}

// The common test for a mesh among the named objects: counting, listing and reading by name all
// use it, so they agree on which objects qualify.
bool Tk3dsMeshHasTri(Tk3dsChunk* object)
{
    Tk3dsChunk* tri = nullptr;
    FindChunkDeep3ds(object, Tk3dsChunkTag::N_TRI_OBJECT, &tri);
    return tri != nullptr;
}

} // namespace

// Finds the first group at any depth, then counts along its siblings. A null chunk gives 0, and
// counting stops at 65535 so the 16-bit result cannot wrap round to 0.
uint16_t GetMeshMatGroupCount3ds(Tk3dsChunk* chunk)
{
    Tk3dsChunk* group = nullptr;
    if (chunk)
        FindChunkDeep3ds(chunk, Tk3dsChunkTag::MSH_MAT_GROUP, &group);
    uint16_t count = 0;
    for (; group && count < 0xFFFF; FindSibling3ds(group->sibling, Tk3dsChunkTag::MSH_MAT_GROUP, &group))
        ++count;
    return count;
}

// Fills the record in stages: defaults, name, geometry from the children of N_TRI_OBJECT, then the
// flags from the object's own children. *place may hold an earlier record, which is reused.
void ReadMesh3ds(Tk3dsChunk* object, Tk3dsMesh** place)
{
    if (ErrorPending3ds())
        return;
    if (!object || !place) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    // Checked before the record is touched, so an object of another kind leaves the caller's mesh
    // intact.
    Tk3dsChunk* tri = Tk3dsMeshChild(object, Tk3dsChunkTag::N_TRI_OBJECT);
    if (!tri) {
        RaiseError3ds(kTk3dsErrWrongObject);
        return;
    }
    // A record passed in gives up every array it held.
    if (*place)
        FreeMeshArrays3ds(*place, 127);
    // Zero counts are enough here, since the arrays are taken or allocated later as their chunks
    // are read.
    SetupMesh3ds(place, 0, 0, 0);
    Tk3dsMesh* mesh = *place;
    if (const auto* name = static_cast<const Tk3dsNameData*>(LoadChunkData3ds(object)))
        Tk3dsMeshCut(mesh->name, name->name, 10);
    DropLoadedData3ds(object);
    // An error stops the walk and leaves the record partly filled, so the caller has to check for
    // a pending error before using it.
    for (Tk3dsChunk* chunk = tri->children; chunk && !ErrorPending3ds(); chunk = chunk->sibling)
        Tk3dsMeshReadChunk(chunk, mesh);
    // These flags are carried by the mere presence of a chunk, so no data is loaded. A flag whose
    // chunk is absent keeps its value from SetupMesh3ds.
    for (Tk3dsChunk* flag = object->children; flag; flag = flag->sibling) {
        switch (flag->tag) {
        case Tk3dsChunkTag::OBJ_HIDDEN: mesh->hidden = true; break;
        case Tk3dsChunkTag::OBJ_VIS_LOFTER: mesh->visLofter = true; break;
        case Tk3dsChunkTag::OBJ_MATTE: mesh->matte = true; break;
        case Tk3dsChunkTag::OBJ_DOESNT_CAST: mesh->doesntCast = true; break;
        case Tk3dsChunkTag::OBJ_FAST: mesh->fast = true; break;
        case Tk3dsChunkTag::OBJ_DONT_RCVSHADOW: mesh->dontRcvShadow = true; break;
        case Tk3dsChunkTag::OBJ_FROZEN: mesh->frozen = true; break;
        case Tk3dsChunkTag::OBJ_PROCEDURAL: mesh->procedural = true; break;
        default: break;
        }
    }
}

uint32_t GetMeshCount3ds(Tk3dsDatabase* db)
{
    // The result 0 stands both for a failed check and for a database without meshes;
    // GetMeshNameList3ds tells them apart by testing for a pending error.
    if (!CheckDatabaseKind3ds(db, false))
        return 0;
    UpdateNamedObjectList3ds(db);
    uint32_t count = 0;
    // The list may be null after the update, hence the test in the loop. Each object adds 0 or 1,
    // so lights and cameras in the same list do not count.
    for (uint32_t i = 0; db->objectList && i < db->objectList->count; ++i)
        count += Tk3dsMeshHasTri(db->objectList->entries[i].chunk);
    return count;
}

void GetMeshNameList3ds(Tk3dsDatabase* db, Tk3dsNameList** list)
{
    // A null list never reaches the code below: with no error pending it is raised here, and with
    // one pending the test after the count returns.
    if (!list && !ErrorPending3ds()) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    // Checks the database and brings the object list up to date.
    GetMeshCount3ds(db);
    if (ErrorPending3ds())
        return;
    NewNameList3ds(list, 0);
    for (uint32_t i = 0; db->objectList && i < db->objectList->count; ++i)
        if (Tk3dsMeshHasTri(db->objectList->entries[i].chunk))
            AddName3ds(list, db->objectList->entries[i].name);
}

void GetMeshByIndex3ds(Tk3dsDatabase* db, uint32_t index, Tk3dsMesh** mesh)
{
    // With an error already pending the null pointer is not reported again; ReadMesh3ds returns on
    // that error before it looks at the pointer.
    if (!mesh && !ErrorPending3ds()) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    if (Tk3dsChunk* object = FindNamedObjectByIndex3ds(db, Tk3dsChunkTag::N_TRI_OBJECT, index))
        ReadMesh3ds(object, mesh);
}

void GetMeshByName3ds(Tk3dsDatabase* db, const char* name, Tk3dsMesh** mesh)
{
    if (!mesh && !ErrorPending3ds()) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    Tk3dsChunk* object = nullptr;
    FindNamedObject3ds(db, name, &object);
    // A name that belongs to an object without N_TRI_OBJECT leaves *mesh unchanged, and this
    // function raises no error for it.
    if (object && Tk3dsMeshHasTri(object))
        ReadMesh3ds(object, mesh);
}

namespace {

// A new child of the tag with fresh data; null (and code 21) when an error is pending after.
template <typename Record>
Record* Tk3dsMeshNewChild(Tk3dsChunkTag tag, Tk3dsChunk* parent, Tk3dsChunk** made = nullptr)
{
    Tk3dsChunk* chunk = NewChildChunk3ds(tag, parent);
    void* data = chunk ? NewChunkData3ds(chunk) : nullptr;
    // Tests the pending error rather than the pointers, so a failure in an earlier child also
    // makes this one return null and the caller fills nothing.
    if (ErrorPending3ds()) {
        RaiseError3ds(21);
        return nullptr;
    }
    if (made)
        *made = chunk;
    return static_cast<Record*>(data);
}

// Builds the children of an N_TRI_OBJECT from the record. Optional parts are written only when the
// record has them, while the matrix and the colour are requested for each mesh. The arrays are
// copied, so the caller still owns the mesh afterwards.
void Tk3dsMeshPutTri(Tk3dsChunk* tri, const Tk3dsMesh* mesh)
{
    using T = Tk3dsChunkTag;
    // Both are needed: a count without an array, or an array with count 0, writes no chunk.
    // Texture vertices, flags and faces follow the same rule.
    if (mesh->vertexCount && mesh->vertices) {
        if (auto* data = Tk3dsMeshNewChild<Tk3dsPointArrayData>(T::POINT_ARRAY, tri)) {
            data->count = mesh->vertexCount;
            data->points = Tk3dsMeshCopy(mesh->vertices, mesh->vertexCount);
        }
    }
    if (mesh->texVertexCount && mesh->texVertices) {
        if (auto* data = Tk3dsMeshNewChild<Tk3dsTexVertsData>(T::TEX_VERTS, tri)) {
            data->count = mesh->texVertexCount;
            data->points = Tk3dsMeshCopy(mesh->texVertices, mesh->texVertexCount);
        }
    }
    if (mesh->useMapInfo) {
        if (auto* info = Tk3dsMeshNewChild<Tk3dsMeshTextureInfoData>(T::MESH_TEXTURE_INFO, tri)) {
            info->mapType = mesh->mapType;
            info->tileX = mesh->tileX;
            info->tileY = mesh->tileY;
            info->iconPosition = {mesh->iconX, mesh->iconY, mesh->iconZ};
            info->iconScaling = mesh->iconScaling;
            std::memcpy(info->matrix, mesh->mapMatrix, sizeof info->matrix);
            info->planarIconWidth = mesh->planarWidth;
            info->planarIconHeight = mesh->planarHeight;
            info->cylinderIconHeight = mesh->cylinderHeight;
        }
    }
    if (mesh->vertexFlagCount && mesh->vertexFlags) {
        if (auto* data = Tk3dsMeshNewChild<Tk3dsPointFlagArrayData>(T::POINT_FLAG_ARRAY, tri)) {
            data->count = mesh->vertexFlagCount;
            data->flags = Tk3dsMeshCopy(mesh->vertexFlags, mesh->vertexFlagCount);
        }
    }
    if (auto* matrix = Tk3dsMeshNewChild<Tk3dsMeshMatrixData>(T::MESH_MATRIX, tri))
        std::memcpy(matrix->matrix, mesh->localMatrix, sizeof matrix->matrix);
    if (auto* color = Tk3dsMeshNewChild<Tk3dsByteData>(T::MESH_COLOR, tri))
        color->value = mesh->meshColor;
    // Stays null unless the face chunk was made. Material groups, smoothing groups and box map are
    // children of FACE_ARRAY, so a mesh without faces writes none of them.
    Tk3dsChunk* faceChunk = nullptr;
    if (mesh->faceCount && mesh->faces) {
        if (auto* data = Tk3dsMeshNewChild<Tk3dsFaceArrayData>(T::FACE_ARRAY, tri, &faceChunk)) {
            data->count = mesh->faceCount;
            data->faces = Tk3dsMeshCopy(mesh->faces, mesh->faceCount);
        }
    }
    if (faceChunk) {
        for (uint16_t i = 0; mesh->matGroups && i < mesh->matGroupCount && !ErrorPending3ds(); ++i) {
            const Tk3dsMaterialGroup& group = mesh->matGroups[i];
            if (auto* data = Tk3dsMeshNewChild<Tk3dsMaterialGroupData>(T::MSH_MAT_GROUP, faceChunk)) {
                data->materialName = DupString3ds(group.name);
                // Keeps count and list in step: a group with faceCount 5 but a null list is
                // written with count 0 and no faces.
                data->count = group.faces ? group.faceCount : 0;
                data->faces = Tk3dsMeshCopy(group.faces, data->count);
            }
        }
        if (mesh->smoothGroups) {
            if (auto* data = Tk3dsMeshNewChild<Tk3dsSmoothGroupData>(T::SMOOTH_GROUP, faceChunk)) {
                // The array has one entry for each face, as Tk3dsMeshReadFaceChunks sets it up, so
                // faceCount is its length too.
                data->count = mesh->faceCount;
                data->groups = Tk3dsMeshCopy(mesh->smoothGroups, mesh->faceCount);
            }
        }
        if (mesh->useBoxmap) {
            if (auto* data = Tk3dsMeshNewChild<Tk3dsBoxMapData>(T::MSH_BOXMAP, faceChunk))
                for (int i = 0; i < 6; ++i)
                    data->names[i] = DupString3ds(mesh->boxmapNames[i]);
        }
    }
    // The data decides for both chunks: a procName without procData is not written.
    if (mesh->procData) {
        if (auto* name = Tk3dsMeshNewChild<Tk3dsNameData>(T::PROC_NAME, tri))
            name->name = DupString3ds(mesh->procName);
        Tk3dsChunk* procChunk = NewChildChunk3ds(T::PROC_DATA, tri);
        if (procChunk) {
            // This record is allocated here instead of through NewChunkData3ds, and is attached to
            // the chunk once size and bytes are filled in.
            auto* block = static_cast<Tk3dsBlockData*>(Alloc3ds("3dsmobj", 3, sizeof(Tk3dsBlockData)));
            block->size = mesh->procDataSize;
            block->bytes = Tk3dsMeshCopy(mesh->procData, mesh->procDataSize);
            procChunk->data = block;
        }
    }
}

} // namespace

// Writes the mesh over the object of the same name, or as a new one. A replaced object keeps its
// chunk and its extension data, while its other contents are rebuilt from the record.
void PutMesh3ds(Tk3dsDatabase* db, const Tk3dsMesh* mesh)
{
    using T = Tk3dsChunkTag;
    if (!mesh && !ErrorPending3ds()) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    if (!CheckDatabaseKind3ds(db, false))
        return;
    Tk3dsChunk* section = FindMeshSection3ds(db);
    // A database without a mesh section gets one under the root, so a new object has a parent.
    if (!section)
        section = NewChildChunk3ds(T::MDATA, db->root);
    // The same cut name serves for the lookup, the chunk and the object list, so they cannot
    // disagree over a name that fills the whole field.
    char name[sizeof mesh->name];
    Tk3dsMeshCut(name, mesh->name, sizeof name - 1);
    Tk3dsChunk* object = nullptr;
    FindNamedObject3ds(db, name, &object);
    Tk3dsChunk* kept = nullptr;
    const bool replaced = object != nullptr;
    if (replaced) {
        // The extension data has to be copied before EmptyChunk3ds clears the object. The copy is
        // outside the tree, so every path below must either insert it or free it.
        Tk3dsChunk* extension = nullptr;
        FindChunkDeep3ds(object, T::XDATA_SECTION, &extension);
        if (extension)
            CopyChunkTree3ds(extension, &kept);
        EmptyChunk3ds(object);
        // Set again so that the emptied chunk is a NAMED_OBJECT whatever tag the emptying left.
        object->tag = T::NAMED_OBJECT;
    } else {
        object = NewChildChunk3ds(T::NAMED_OBJECT, section);
    }
    // The object may already be emptied at this point, so the name list is marked for rebuilding
    // and the detached copy is released.
    if (!object || ErrorPending3ds()) {
        DirtyNamedObjectList3ds(db);
        FreeChunkTree3ds(&kept);
        return;
    }
    auto* objectName = static_cast<Tk3dsNameData*>(NewChunkData3ds(object));
    objectName->name = DupString3ds(name);
    // A replaced object keeps its place and name, so its entry stays right.
    if (!replaced)
        NoteNewNamedObject3ds(db, object, name);
    Tk3dsChunk* tri = NewChildChunk3ds(T::N_TRI_OBJECT, object);
    if (tri)
        Tk3dsMeshPutTri(tri, mesh);
    // Each set flag becomes an empty child chunk, the form ReadMesh3ds looks for. OBJ_PROCEDURAL
    // also needs procData, matching the condition for PROC_DATA in Tk3dsMeshPutTri.
    const std::pair<bool, T> flags[] = {{mesh->hidden, T::OBJ_HIDDEN},       {mesh->visLofter, T::OBJ_VIS_LOFTER},
                                        {mesh->matte, T::OBJ_MATTE},         {mesh->doesntCast, T::OBJ_DOESNT_CAST},
                                        {mesh->fast, T::OBJ_FAST},           {mesh->dontRcvShadow, T::OBJ_DONT_RCVSHADOW},
                                        {mesh->frozen, T::OBJ_FROZEN},
                                        {mesh->procedural && mesh->procData, T::OBJ_PROCEDURAL}};
    for (const auto& [set, tag] : flags)
        if (set && !ErrorPending3ds())
            NewChildChunk3ds(tag, object);
    // The copy goes under the new N_TRI_OBJECT, at whatever depth of the old object it was found.
    // Once inserted it belongs to the tree; otherwise it is freed here.
    if (kept) {
        if (tri && !ErrorPending3ds())
            InsertChildInOrder3ds(tri, kept);
        else
            FreeChunkTree3ds(&kept);
    }
}

void CopyMeshByName3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, const char* name)
{
    // By name there is no test for N_TRI_OBJECT here; the name alone selects the object.
    CopyNamedObjectByName3ds(destination, source, name);
}

void CopyMeshByIndex3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, uint32_t index)
{
    // Passes the same tag as GetMeshByIndex3ds, so one index means the same mesh for reading,
    // copying and deleting while the database is unchanged.
    CopyNamedObjectByIndex3ds(destination, source, Tk3dsChunkTag::N_TRI_OBJECT, index);
}

void DeleteMeshByName3ds(Tk3dsDatabase* db, const char* name)
{
    DeleteNamedObjectByName3ds(db, name);
}

void DeleteMeshByIndex3ds(Tk3dsDatabase* db, uint32_t index)
{
    DeleteNamedObjectByIndex3ds(db, Tk3dsChunkTag::N_TRI_OBJECT, index);
}
