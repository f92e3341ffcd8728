/*
 * Moves the scene-wide mesh settings between a caller-owned record and the child chunks of a
 * database's mesh section. Reading starts from defaults and overwrites the fields whose chunks are
 * present; writing sets one child per setting, with the ambient colour nested one level deeper.
 * Copying between databases works on whole chunks and does not go through the record. The chunk
 * copier at the end takes its tag list from the caller.
 */
#include "vyksdk/formats/3ds/toolkit/Tk3dsMeshSettings.h"

#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkData.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkRecords.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsDatabase.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsError.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMemory.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsNodeChunks.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace {

// Held as a bit pattern so that the default is exactly this float, with no rounding from a decimal
// literal.
constexpr uint32_t kTk3dsAmbientBits = 0x3EC8C932; // 0.39216

// Bytes of mesh-settings colours scale by 1/256.
constexpr float kTk3dsMeshSetByteScale = 1.0f / 256.0f;

// Two results: the record, and through found the chunk that owns it. Found is set even when the
// data does not load, and the record points into the chunk, so callers copy the value first and
// drop the chunk's data after.
template <typename Record>
const Record* Tk3dsMeshSetData(Tk3dsChunk* parent, Tk3dsChunkTag tag, Tk3dsChunk** found)
{
    *found = nullptr;
    FindSibling3ds(parent->children, tag, found);
    return *found ? static_cast<const Record*>(LoadChunkData3ds(*found)) : nullptr;
}

// The colour inside holder: floats, or bytes / 256; false when neither is there.
bool Tk3dsMeshSetColor(Tk3dsChunk* holder, Tk3dsChunkTag floats, Tk3dsChunkTag bytes, float* color)
{
    Tk3dsChunk* chunk = nullptr;
    FindChunkDeep3ds(holder, floats, &chunk);
    // Floats win over bytes when both are present, since they carry the finer value.
    if (const auto* f = chunk ? static_cast<const Tk3dsColorFData*>(LoadChunkData3ds(chunk)) : nullptr) {
        color[0] = f->red;
        color[1] = f->green;
        color[2] = f->blue;
        DropLoadedData3ds(chunk);
        return true;
    }
    FindChunkDeep3ds(holder, bytes, &chunk);
    if (const auto* b = chunk ? static_cast<const Tk3dsColor24Data*>(LoadChunkData3ds(chunk)) : nullptr) {
        // Byte 128 becomes 0.5 and byte 255 becomes 0.99609375, so a byte colour never reaches
        // 1.0.
        color[0] = b->red * kTk3dsMeshSetByteScale;
        color[1] = b->green * kTk3dsMeshSetByteScale;
        color[2] = b->blue * kTk3dsMeshSetByteScale;
        DropLoadedData3ds(chunk);
        return true;
    }
    // The colour is left untouched here, so the caller's default or earlier value stands.
    return false;
}

// Null when no chunk or no data came back; callers test the result before they write the value.
void* Tk3dsMeshSetChild(Tk3dsChunk* section, Tk3dsChunkTag tag)
{
    Tk3dsChunk* chunk = nullptr;
    SetChildChunk3ds(section, tag, &chunk);
    return chunk ? NewChunkData3ds(chunk) : nullptr;
}

} // namespace

void InitMeshSet3ds(Tk3dsMeshSettings** place)
{
    if (!place) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    // An existing record is reused and all its fields are reset, so the function serves both to
    // create and to clear.
    if (!*place)
        *place = static_cast<Tk3dsMeshSettings*>(Alloc3ds("3dsmset", 1, sizeof(Tk3dsMeshSettings)));
    float ambient;
    // Copying the bytes turns the pattern into a float without an aliasing violation. The braces
    // below fill the record by position, so they depend on the order of its fields.
    std::memcpy(&ambient, &kTk3dsAmbientBits, sizeof ambient);
    **place = {1.0f, 1.0f, 1.0f, 512, 3.0f, {ambient, ambient, ambient}, {0, 0, 0}};
}

void ReleaseMeshSet3ds(Tk3dsMeshSettings** place)
{
    if (!place)
        return;
    // The caller's pointer is cleared afterwards so that it does not keep the freed address.
    Free3ds(*place);
    *place = nullptr;
}

void GetMeshSet3ds(Tk3dsDatabase* db, Tk3dsMeshSettings** place)
{
    using T = Tk3dsChunkTag;
    if (!place && !ErrorPending3ds()) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    if (!CheckDatabase3ds(db))
        return;
    // Without a mesh section *place is not touched: it gets no defaults, and a null pointer stays
    // null.
    Tk3dsChunk* section = FindMeshSection3ds(db);
    if (!section)
        return;
    // Defaults go in first, so a setting whose chunk is missing has a defined value.
    InitMeshSet3ds(place);
    Tk3dsMeshSettings* settings = *place;
    Tk3dsChunk* chunk = nullptr;
    const std::pair<T, float*> floats[] = {{T::MASTER_SCALE, &settings->masterScale},
                                           {T::LO_SHADOW_BIAS, &settings->loShadowBias},
                                           {T::RAY_BIAS, &settings->rayBias},
                                           {T::SHADOW_FILTER, &settings->shadowFilter}};
    for (const auto& [tag, field] : floats) {
        if (const auto* data = Tk3dsMeshSetData<Tk3dsFloatData>(section, tag, &chunk))
            *field = data->value;
        DropLoadedData3ds(chunk);
    }
    // The stored word is unsigned and the field signed: 65535 is read as -1, and PutMeshSet3ds
    // turns -1 back into 65535.
    if (const auto* data = Tk3dsMeshSetData<Tk3dsWordData>(section, T::SHADOW_MAP_SIZE, &chunk))
        settings->shadowMapSize = static_cast<int16_t>(data->value);
    DropLoadedData3ds(chunk);
    Tk3dsChunk* ambient = nullptr;
    FindSibling3ds(section->children, T::AMBIENT_LIGHT, &ambient);
    if (ambient) {
        // The order decides: the linear colour is read second and replaces the plain one when both
        // exist. With neither present the default remains.
        Tk3dsMeshSetColor(ambient, T::COLOR_F, T::COLOR_24, settings->ambientLight);
        Tk3dsMeshSetColor(ambient, T::LIN_COLOR_F, T::LIN_COLOR_24, settings->ambientLight);
    }
    if (const auto* data = Tk3dsMeshSetData<Tk3dsPointData>(section, T::O_CONSTS, &chunk)) {
        settings->oConsts[0] = data->point.x;
        settings->oConsts[1] = data->point.y;
        settings->oConsts[2] = data->point.z;
    }
    DropLoadedData3ds(chunk);
}

void PutMeshSet3ds(Tk3dsDatabase* db, const Tk3dsMeshSettings* settings)
{
    using T = Tk3dsChunkTag;
    Tk3dsChunk* section = MeshSectionForPut3ds(db, settings);
    if (!section)
        return;
    // No value is filled in; the chunk keeps what NewChunkData3ds gives it.
    Tk3dsMeshSetChild(section, T::MESH_VERSION);
    if (auto* data = static_cast<Tk3dsFloatData*>(Tk3dsMeshSetChild(section, T::MASTER_SCALE)))
        data->value = settings->masterScale;
    if (auto* data = static_cast<Tk3dsFloatData*>(Tk3dsMeshSetChild(section, T::LO_SHADOW_BIAS)))
        data->value = settings->loShadowBias;
    if (auto* data = static_cast<Tk3dsWordData*>(Tk3dsMeshSetChild(section, T::SHADOW_MAP_SIZE)))
        data->value = static_cast<uint16_t>(settings->shadowMapSize);
    if (auto* data = static_cast<Tk3dsFloatData*>(Tk3dsMeshSetChild(section, T::SHADOW_FILTER)))
        data->value = settings->shadowFilter;
    if (auto* data = static_cast<Tk3dsFloatData*>(Tk3dsMeshSetChild(section, T::RAY_BIAS)))
        data->value = settings->rayBias;
    Tk3dsChunk* ambient = nullptr;
    SetChildChunk3ds(section, T::AMBIENT_LIGHT, &ambient);
    // Both forms get the same values, so GetMeshSet3ds, which lets the linear one win, reads back
    // the colour written here.
    for (T tag : {T::COLOR_F, T::LIN_COLOR_F}) {
        Tk3dsChunk* color = ambient ? NewChildChunk3ds(tag, ambient) : nullptr;
        if (auto* data = color ? static_cast<Tk3dsColorFData*>(NewChunkData3ds(color)) : nullptr)
            *data = {settings->ambientLight[0], settings->ambientLight[1], settings->ambientLight[2]};
    }
    if (auto* data = static_cast<Tk3dsPointData*>(Tk3dsMeshSetChild(section, T::O_CONSTS)))
        data->point = {settings->oConsts[0], settings->oConsts[1], settings->oConsts[2]};
}

void CopyMeshSet3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source)
{
    using T = Tk3dsChunkTag;
    if (!CheckDatabaseKind3ds(source, false) || !CheckDatabaseKind3ds(destination, false))
        return;
    Tk3dsChunk* from = nullptr;
    FindSibling3ds(source->root->children, T::MDATA, &from);
    // A source without a mesh section leaves the destination as it is; the section there is made
    // only after this test.
    if (!from)
        return;
    Tk3dsChunk* to = FindMeshSection3ds(destination);
    if (!to)
        to = NewChildChunk3ds(T::MDATA, destination->root);
    // The list limits the copy to these settings. Named objects are in the same section, and their
    // tag is left out so that they do not come along.
    const T tags[] = {T::MASTER_SCALE, T::LO_SHADOW_BIAS, T::SHADOW_MAP_SIZE, T::SHADOW_FILTER,
                      T::RAY_BIAS,     T::O_CONSTS,       T::MESH_VERSION};
    CopySectionChildren3ds(from, to, tags, sizeof tags / sizeof tags[0]);
}

// Copies the listed children of one section into another. A null target copies nothing, and a
// pending error ends the walk with the earlier copies in place.
void CopySectionChildren3ds(Tk3dsChunk* from, Tk3dsChunk* to, const Tk3dsChunkTag* tags, size_t tagCount)
{
    for (Tk3dsChunk* child = from->children; child && to && !ErrorPending3ds(); child = child->sibling) {
        if (std::find(tags, tags + tagCount, child->tag) == tags + tagCount)
            continue;
        Tk3dsChunk* old = nullptr;
        FindSibling3ds(to->children, child->tag, &old);
        // The target's old contents for this tag are cleared first, so they do not stand beside
        // the copy.
        if (old)
            EmptyChunk3ds(old);
        Tk3dsChunk* copy = nullptr;
        // The copy is a separate tree, so linking it into the target leaves child->sibling intact
        // and the walk through the source goes on.
        CopyChunkTree3ds(child, &copy);
        InsertChildInOrder3ds(to, copy);
    }
}
