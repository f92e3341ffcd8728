// The mesh record's storage: defaults, arrays by flag, material group face lists.
#include "vyksdk/formats/3ds/toolkit/Tk3dsError.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMemory.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMesh.h"

#include <cstring>

namespace {

// Resizes or allocates an array of count elements; the elements added to
// what it held get the new content.
template <typename T, typename Fill>
void Tk3dsMeshSizeArray(T*& array, uint32_t& size, uint32_t count, Fill fill)
{
    // A count of 0 leaves the pointer null and the size 0 together, so a later call with a real
    // count takes the allocation branch below.
    if (count == 0) {
        Free3ds(array);
        array = nullptr;
        size = 0;
        return;
    }
    // Counts the leading elements that keep their content. Growing from 4 to 6 keeps 4 and fills
    // indices 4 and 5; shrinking from 6 to 4 keeps 4 and fills nothing.
    uint32_t kept = 0;
    if (array) {
        array = static_cast<T*>(Realloc3ds("3dsiobj", 1, array, size_t(count) * sizeof(T)));
        kept = size < count ? size : count;
    } else {
        array = static_cast<T*>(AllocArray3ds("3dsiobj", 2, count, sizeof(T)));
    }
    for (uint32_t i = kept; i < count; ++i)
        fill(array[i]);
    size = count;
}

// For a material group the cleared bytes include its faces pointer, which has to be null before
// AllocMaterialGroupFaces3ds or a later release passes it to Free3ds.
template <typename T>
void Tk3dsMeshZero(T& element)
{
    std::memset(&element, 0, sizeof element);
}

} // namespace

// Set the counts in the mesh before calling this: each flagged array is brought to its count, and
// arrays without their flag stay untouched. arraySizes records how many elements each array was
// last sized to, which is how a changed count is told from the present allocation.
void AllocMeshArrays3ds(Tk3dsMesh* mesh, uint32_t flags)
{
    if (!mesh) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    uint32_t* sizes = mesh->arraySizes;
    if (flags & kTk3dsMeshVertices)
        Tk3dsMeshSizeArray(mesh->vertices, sizes[0], mesh->vertexCount, Tk3dsMeshZero<Tk3dsPoint>);
    if (flags & kTk3dsMeshTexVertices)
        Tk3dsMeshSizeArray(mesh->texVertices, sizes[1], mesh->texVertexCount, Tk3dsMeshZero<Tk3dsTexPoint>);
    // A new face starts as 0, 1, 2, 0 instead of zeros, so its first three values differ from each
    // other.
    if (flags & kTk3dsMeshFaces)
        Tk3dsMeshSizeArray(mesh->faces, sizes[2], mesh->faceCount, [](Tk3dsFace& face) { face = {0, 1, 2, 0}; });
    if (flags & kTk3dsMeshMatGroups) {
        // Groups beyond the new count lose their face lists first.
        for (uint32_t i = mesh->matGroupCount; mesh->matGroups && i < sizes[3]; ++i) {
            Free3ds(mesh->matGroups[i].faces);
            mesh->matGroups[i].faces = nullptr;
        }
        // Groups added here have no face list yet; AllocMaterialGroupFaces3ds gives them one,
        // group by group.
        Tk3dsMeshSizeArray(mesh->matGroups, sizes[3], mesh->matGroupCount, Tk3dsMeshZero<Tk3dsMaterialGroup>);
    }
    // Smoothing groups go by face, so they follow faceCount and have no count of their own.
    if (flags & kTk3dsMeshSmoothGroups)
        Tk3dsMeshSizeArray(mesh->smoothGroups, sizes[4], mesh->faceCount, Tk3dsMeshZero<uint32_t>);
    if (flags & kTk3dsMeshProcData)
        Tk3dsMeshSizeArray(mesh->procData, sizes[5], mesh->procDataSize, Tk3dsMeshZero<uint8_t>);
    if (flags & kTk3dsMeshVertexFlags)
        Tk3dsMeshSizeArray(mesh->vertexFlags, sizes[6], mesh->vertexCount, Tk3dsMeshZero<uint16_t>);
}

// Needs the face and material group arrays in place, so AllocMeshArrays3ds has to run first. A
// faceCount of 0 is refused as an argument error and does not clear the group's list.
void AllocMaterialGroupFaces3ds(Tk3dsMesh* mesh, uint16_t group, uint16_t faceCount)
{
    if (!mesh || faceCount == 0) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    if (!mesh->faces || group >= mesh->matGroupCount || !mesh->matGroups) {
        RaiseError3ds(kTk3dsErrInvalidData);
        return;
    }
    Tk3dsMaterialGroup& entry = mesh->matGroups[group];
    // The old list is dropped, not resized: no face index is carried over into the new one.
    Free3ds(entry.faces);
    entry.faces = static_cast<uint16_t*>(AllocArray3ds("3dsiobj", 3, faceCount, sizeof(uint16_t)));
}

// Releases only the flagged arrays and resets their arraySizes slots. Counts such as vertexCount
// stay as they were, so AllocMeshArrays3ds can build the same arrays again.
void FreeMeshArrays3ds(Tk3dsMesh* mesh, uint32_t flags)
{
    if (!mesh) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    // The pointer arrives by value, so the lambda cannot clear the mesh's own field; its result
    // tells the caller to do that.
    const auto release = [&](void* array, uint32_t flag, int slot) {
        if (flags & flag) {
            Free3ds(array);
            mesh->arraySizes[slot] = 0;
            return true;
        }
        return false;
    };
    if (release(mesh->vertices, kTk3dsMeshVertices, 0))
        mesh->vertices = nullptr;
    if (release(mesh->texVertices, kTk3dsMeshTexVertices, 1))
        mesh->texVertices = nullptr;
    if (release(mesh->faces, kTk3dsMeshFaces, 2))
        mesh->faces = nullptr;
    // The face lists hang from the group entries and must go while the array holding their
    // pointers still exists.
    if ((flags & kTk3dsMeshMatGroups) && mesh->matGroups) {
        // SetupMesh3ds sets matGroupCount to 0 on a reused mesh while arraySizes[3] still counts
        // the old groups. With 0 and 3, the larger number makes the loop reach all three face
        // lists.
        const uint32_t groups = mesh->arraySizes[3] > mesh->matGroupCount ? mesh->arraySizes[3] : mesh->matGroupCount;
        for (uint32_t i = 0; i < groups; ++i)
            Free3ds(mesh->matGroups[i].faces);
    }
    if (release(mesh->matGroups, kTk3dsMeshMatGroups, 3))
        mesh->matGroups = nullptr;
    if (release(mesh->smoothGroups, kTk3dsMeshSmoothGroups, 4))
        mesh->smoothGroups = nullptr;
    if (release(mesh->procData, kTk3dsMeshProcData, 5))
        mesh->procData = nullptr;
    if (release(mesh->vertexFlags, kTk3dsMeshVertexFlags, 6))
        mesh->vertexFlags = nullptr;
}

// Accepts a null place or a null mesh without raising an error. The arrays are released before the
// record, which holds the only pointers to them used here.
void FreeMesh3ds(Tk3dsMesh** place)
{
    if (!place)
        return;
    if (*place) {
        FreeMeshArrays3ds(*place, 127);
        Free3ds(*place);
    }
    *place = nullptr;
}

// Creates the mesh when *place is null, else resets the fields of the one given. Array pointers
// and arraySizes are not reset, so on reuse the vertices and faces that still fit the new counts
// keep their old content.
void SetupMesh3ds(Tk3dsMesh** place, uint16_t vertexCount, uint16_t faceCount, uint32_t flags)
{
    if (!place) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    if (!*place)
        *place = static_cast<Tk3dsMesh*>(Alloc3ds("3dsiobj", 4, sizeof(Tk3dsMesh)));
    Tk3dsMesh* mesh = *place;
    mesh->name[0] = '\0';
    mesh->hidden = mesh->visLofter = mesh->matte = mesh->doesntCast = false;
    mesh->fast = mesh->dontRcvShadow = mesh->frozen = false;
    mesh->vertexCount = vertexCount;
    mesh->faceCount = faceCount;
    mesh->vertexFlagCount = mesh->texVertexCount = mesh->matGroupCount = 0;
    mesh->procDataSize = 0;
    mesh->useMapInfo = false;
    mesh->mapType = 0;
    mesh->tileX = mesh->tileY = 1.0f;
    mesh->iconX = mesh->iconY = mesh->iconZ = 0.0f;
    mesh->iconScaling = 1.0f;
    std::memset(mesh->mapMatrix, 0, sizeof mesh->mapMatrix);
    // Has to follow the memset: only elements 0 and 4 become 1, the others stay 0.
    mesh->mapMatrix[0] = mesh->mapMatrix[4] = 1.0f;
    mesh->planarWidth = mesh->planarHeight = mesh->cylinderHeight = 1.0f;
    std::memset(mesh->localMatrix, 0, sizeof mesh->localMatrix);
    mesh->useBoxmap = false;
    std::memset(mesh->boxmapNames, 0, sizeof mesh->boxmapNames);
    mesh->meshColor = 0;
    mesh->procName[0] = '\0';
    AllocMeshArrays3ds(mesh, kTk3dsMeshVertices | kTk3dsMeshFaces);
    if ((flags & kTk3dsMeshTexVertices) && !ErrorPending3ds()) {
        // The count goes in before the allocation, because AllocMeshArrays3ds would take the 0 set
        // above as a request to free the array.
        mesh->texVertexCount = vertexCount;
        AllocMeshArrays3ds(mesh, kTk3dsMeshTexVertices);
    }
    if ((flags & kTk3dsMeshVertexFlags) && !ErrorPending3ds()) {
        mesh->vertexFlagCount = vertexCount;
        AllocMeshArrays3ds(mesh, kTk3dsMeshVertexFlags);
    }
    if ((flags & kTk3dsMeshSmoothGroups) && !ErrorPending3ds())
        AllocMeshArrays3ds(mesh, kTk3dsMeshSmoothGroups);
}
