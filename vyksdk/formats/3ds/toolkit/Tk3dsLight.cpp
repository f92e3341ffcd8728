/*
 * Turns lights in the chunk tree of a 3DS database into Tk3dsLight structs and back, and counts,
 * lists, copies and deletes them. A light is a named object holding an N_DIRECT_LIGHT chunk, and a
 * DL_SPOTLIGHT chunk below that makes it a spot light. Reading finds the object by name or index,
 * fills the struct with defaults and lets the chunks present override them; writing rebuilds the
 * object's chunks from the struct. Failures go through the shared pending-error state, which the
 * loops and later steps test before going on. Lookups by index use the database's object list, so
 * it is refreshed before a scan and marked dirty after a put.
 */
#include "vyksdk/formats/3ds/toolkit/Tk3dsLight.h"

#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkData.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkRecords.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsDatabase.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsError.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMemory.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsNameList.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsNodeChunks.h"

#include <cstring>

namespace {

// Kept as a bit pattern so that the default is the same float to the last bit, which a rounded
// decimal would not promise.
constexpr uint32_t kTk3dsLightColorBits = 0x3F357753; // 0.708852

// Copies the bits with memcpy because reading an integer through a float pointer would break the
// aliasing rules.
float Tk3dsLightDefaultColor()
{
    float value;
    std::memcpy(&value, &kTk3dsLightColorBits, sizeof value);
    return value;
}

// 0: no light, 1: omni light, 2: spot light.
int Tk3dsLightKind(Tk3dsChunk* object)
{
    Tk3dsChunk* light = nullptr;
    if (object)
        FindChunkDeep3ds(object, Tk3dsChunkTag::N_DIRECT_LIGHT, &light);
    if (!light)
        return 0;
    Tk3dsChunk* spot = nullptr;
    // The search starts at the light chunk, not the object, so a DL_SPOTLIGHT elsewhere in the
    // object does not make it a spot light.
    FindChunkDeep3ds(light, Tk3dsChunkTag::DL_SPOTLIGHT, &spot);
    return spot ? 2 : 1;
}

// The index-th object of the object list of that light kind (0: any light).
Tk3dsChunk* Tk3dsLightByIndex(Tk3dsDatabase* db, int kind, uint32_t index)
{
    if (!CheckDatabaseKind3ds(db, false))
        return nullptr;
    // Must come before the scan: the entries hold chunk pointers, and a put may have marked the
    // list out of date.
    UpdateNamedObjectList3ds(db);
    uint32_t seen = 0;
    for (uint32_t i = 0; db->objectList && i < db->objectList->count; ++i) {
        const int found = Tk3dsLightKind(db->objectList->entries[i].chunk);
        // The order of the tests matters: seen grows only for a light of the wanted kind, so index
        // counts among those. With mesh, omni, spot, omni and kind 1, index 1 skips the first omni
        // (seen 0), passes over the spot and returns the last entry (seen 1).
        if (found && (kind == 0 || found == kind) && seen++ == index)
            return db->objectList->entries[i].chunk;
    }
    return nullptr;
}

// The kind must match exactly, so 0 would count the objects without a light here, whereas
// Tk3dsLightByIndex takes 0 as any light. The callers pass 1 or 2.
uint32_t Tk3dsLightCount(Tk3dsDatabase* db, int kind)
{
    if (!CheckDatabaseKind3ds(db, false))
        return 0;
    UpdateNamedObjectList3ds(db);
    uint32_t count = 0;
    // The comparison adds 1 or 0.
    for (uint32_t i = 0; db->objectList && i < db->objectList->count; ++i)
        count += Tk3dsLightKind(db->objectList->entries[i].chunk) == kind;
    return count;
}

void Tk3dsLightNames(Tk3dsDatabase* db, int kind, Tk3dsNameList** list)
{
    // With an error already pending a null list raises no second one; the pending test below then
    // returns before the list is used.
    if (!list && !ErrorPending3ds()) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    // Called for its side effects, the database check and the refresh of the object list that the
    // loop below walks; the count itself is dropped.
    Tk3dsLightCount(db, kind);
    if (ErrorPending3ds())
        return;
    NewNameList3ds(list, 0);
    for (uint32_t i = 0; db->objectList && i < db->objectList->count; ++i)
        if (Tk3dsLightKind(db->objectList->entries[i].chunk) == kind)
            AddName3ds(list, db->objectList->entries[i].name);
}

// Callers pass the field's present value as otherwise, so a chunk whose data can't be loaded
// leaves the field as it was.
float Tk3dsLightFloat(Tk3dsChunk* chunk, float otherwise)
{
    const auto* data = static_cast<const Tk3dsFloatData*>(LoadChunkData3ds(chunk));
    // The value is copied out before the loaded data is dropped, since the pointer may not outlive
    // that call.
    const float value = data ? data->value : otherwise;
    DropLoadedData3ds(chunk);
    return value;
}

// The projector name goes before the struct that points to it. Clearing light->spot makes a second
// call harmless and marks the light as having no spot part.
void Tk3dsLightFreeSpot(Tk3dsLight* light)
{
    if (light->spot) {
        Free3ds(light->spot->projectorName);
        Free3ds(light->spot);
        light->spot = nullptr;
    }
}

// Expects the spot to hold its defaults already, as chunks missing from the tree change nothing.
// Several settings are plain flags: the presence of the chunk is the value. An error stops the
// walk and leaves the fields read so far.
void Tk3dsLightReadSpot(Tk3dsChunk* spotChunk, Tk3dsSpotLight* spot)
{
    using T = Tk3dsChunkTag;
    if (const auto* data = static_cast<const Tk3dsSpotlightData*>(LoadChunkData3ds(spotChunk))) {
        spot->target = data->target;
        spot->hotspot = data->hotspot;
        spot->falloff = data->falloff;
    }
    DropLoadedData3ds(spotChunk);
    for (Tk3dsChunk* child = spotChunk->children; child && !ErrorPending3ds(); child = child->sibling) {
        switch (child->tag) {
        case T::DL_RAYSHAD: spot->shadowType = 1; break;
        // Either tag turns shadows on. The local shadow numbers come separately, from
        // DL_LOCAL_SHADOW2.
        case T::DL_SHADOWED: case T::DL_LOCAL_SHADOW: spot->castShadows = true; break;
        case T::DL_LOCAL_SHADOW2:
            if (const auto* shadow = static_cast<const Tk3dsLocalShadowData*>(LoadChunkData3ds(child))) {
                spot->localShadowBias = shadow->bias;
                spot->localShadowFilter = shadow->filter;
                // Tk3dsLightPutSpot casts back to unsigned, so the 16 bits survive a round trip:
                // 40000 turns into -25536 here and is written as 40000 again.
                spot->localShadowMapSize = static_cast<int16_t>(shadow->mapSize);
                spot->useLocalShadow = true;
            }
            DropLoadedData3ds(child);
            break;
        case T::DL_SEE_CONE: spot->seeCone = true; break;
        case T::DL_SPOT_RECTANGULAR: spot->coneShape = 1; break;
        case T::DL_SPOT_OVERSHOOT: spot->overshoot = true; break;
        case T::DL_SPOT_PROJECTOR:
            if (const auto* name = static_cast<const Tk3dsNameData*>(LoadChunkData3ds(child))) {
                // Frees the earlier name first, so a second projector chunk replaces it without a
                // leak. The new name is a copy because the loaded data is dropped just below.
                Free3ds(spot->projectorName);
                spot->projectorName = name->name ? DupString3ds(name->name) : nullptr;
                spot->useProjector = true;
            }
            DropLoadedData3ds(child);
            break;
        case T::DL_SPOT_ROLL: spot->roll = Tk3dsLightFloat(child, spot->roll); break;
        case T::DL_SPOT_ASPECT: spot->aspect = Tk3dsLightFloat(child, spot->aspect); break;
        case T::DL_RAY_BIAS: spot->rayBias = Tk3dsLightFloat(child, spot->rayBias); break;
        default: break;
        }
    }
}

} // namespace

// Resets a light to its defaults. A null *place gets a new allocation, while an existing light is
// reused, so the caller's pointer stays the same.
void InitLight3ds(Tk3dsLight** place)
{
    if (!place) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    if (!*place)
        *place = static_cast<Tk3dsLight*>(Alloc3ds("3dslites", 1, sizeof(Tk3dsLight)));
    Tk3dsLight* light = *place;
    light->name[0] = '\0';
    light->position = {0, 0, 0};
    light->color[0] = light->color[1] = light->color[2] = Tk3dsLightDefaultColor();
    light->multiplier = 1.0f;
    light->off = light->attenuate = false;
    light->innerRange = 10.0f;
    light->outerRange = 100.0f;
    // A fresh empty list; the old one is freed rather than left behind.
    FreeNameList3ds(&light->excludes);
    NewNameList3ds(&light->excludes, 0);
}

// Builds on the plain light defaults, then gives the light a fresh spot part.
void InitSpotlight3ds(Tk3dsLight** place)
{
    InitLight3ds(place);
    // A null place was already reported by InitLight3ds, so this only returns.
    if (!place || !*place || ErrorPending3ds())
        return;
    Tk3dsLight* light = *place;
    // A reused light may still own a spot part; it is freed here before the pointer is
    // overwritten.
    Tk3dsLightFreeSpot(light);
    light->spot = static_cast<Tk3dsSpotLight*>(Alloc3ds("3dslites", 2, sizeof(Tk3dsSpotLight)));
    Tk3dsSpotLight* spot = light->spot;
    spot->target = {1, 1, 1};
    spot->hotspot = 44.0f;
    spot->falloff = 45.0f;
    spot->aspect = 1.0f;
    spot->localShadowBias = 1.0f;
    spot->localShadowFilter = 3.0f;
    spot->localShadowMapSize = 512;
    spot->rayBias = 1.0f;
}

// Frees what the light owns before the light itself, then clears the caller's pointer, so a
// repeated call does nothing.
void ReleaseLight3ds(Tk3dsLight** place)
{
    if (!place || !*place)
        return;
    FreeNameList3ds(&(*place)->excludes);
    Tk3dsLightFreeSpot(*place);
    Free3ds(*place);
    *place = nullptr;
}

// Counts lights without a spot chunk; spot lights are not included.
uint32_t GetOmnilightCount3ds(Tk3dsDatabase* db)
{
    return Tk3dsLightCount(db, 1);
}

uint32_t GetSpotlightCount3ds(Tk3dsDatabase* db)
{
    return Tk3dsLightCount(db, 2);
}

void GetOmnilightNameList3ds(Tk3dsDatabase* db, Tk3dsNameList** list)
{
    Tk3dsLightNames(db, 1, list);
}

void GetSpotlightNameList3ds(Tk3dsDatabase* db, Tk3dsNameList** list)
{
    Tk3dsLightNames(db, 2, list);
}

// Fills *place from a named object, allocating the light if *place is null. An object without a
// light chunk among its children raises kTk3dsErrWrongObject before the caller's light is touched.
void ReadLight3ds(Tk3dsChunk* object, Tk3dsLight** place)
{
    using T = Tk3dsChunkTag;
    if (ErrorPending3ds())
        return;
    if (!object || !place) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    Tk3dsChunk* lightChunk = nullptr;
    FindSibling3ds(object->children, T::N_DIRECT_LIGHT, &lightChunk);
    if (!lightChunk) {
        RaiseError3ds(kTk3dsErrWrongObject);
        return;
    }
    Tk3dsChunk* spotChunk = nullptr;
    FindChunkDeep3ds(lightChunk, T::DL_SPOTLIGHT, &spotChunk);
    // The defaults go in before any chunk is read, since a chunk may be absent from the file and
    // its field must still hold a usable value.
    if (spotChunk)
        InitSpotlight3ds(place);
    else
        InitLight3ds(place);
    // Read only now, because the init call may just have allocated the light.
    Tk3dsLight* light = *place;
    if (const auto* name = static_cast<const Tk3dsNameData*>(LoadChunkData3ds(object))) {
        // At most 10 characters are kept: a 12-character name loses its last two.
        const size_t length = name->name ? strnlen(name->name, 10) : 0;
        std::memcpy(light->name, name->name, length);
        light->name[length] = '\0';
    }
    DropLoadedData3ds(object);
    if (const auto* position = static_cast<const Tk3dsPointData*>(LoadChunkData3ds(lightChunk)))
        light->position = position->point;
    DropLoadedData3ds(lightChunk);
    // Chunks apply in tree order, so if both a COLOR_F and a COLOR_24 are present the later one
    // sets the color.
    for (Tk3dsChunk* child = lightChunk->children; child && !ErrorPending3ds(); child = child->sibling) {
        switch (child->tag) {
        case T::DL_EXCLUDE:
            if (const auto* name = static_cast<const Tk3dsNameData*>(LoadChunkData3ds(child)))
                if (name->name)
                    AddName3ds(&light->excludes, name->name);
            DropLoadedData3ds(child);
            break;
        case T::COLOR_F:
            if (const auto* color = static_cast<const Tk3dsColorFData*>(LoadChunkData3ds(child))) {
                light->color[0] = color->red;
                light->color[1] = color->green;
                light->color[2] = color->blue;
            }
            DropLoadedData3ds(child);
            break;
        case T::COLOR_24:
            if (const auto* color = static_cast<const Tk3dsColor24Data*>(LoadChunkData3ds(child))) {
                // Bytes are scaled to the 0 to 1 range of the float color: 255 gives 1.0 and 51
                // gives 0.2.
                light->color[0] = color->red / 255.0f;
                light->color[1] = color->green / 255.0f;
                light->color[2] = color->blue / 255.0f;
            }
            DropLoadedData3ds(child);
            break;
        case T::DL_OFF: light->off = true; break;
        case T::DL_ATTENUATE: light->attenuate = true; break;
        case T::DL_INNER_RANGE: light->innerRange = Tk3dsLightFloat(child, light->innerRange); break;
        case T::DL_OUTER_RANGE: light->outerRange = Tk3dsLightFloat(child, light->outerRange); break;
        case T::DL_MULTIPLIER: light->multiplier = Tk3dsLightFloat(child, light->multiplier); break;
        default: break;
        }
    }
    if (spotChunk && light->spot)
        Tk3dsLightReadSpot(spotChunk, light->spot);
}

// The index counts omni lights alone, from 0. An index past the last one finds no object, so the
// light is left untouched and no error is raised here.
void GetOmnilightByIndex3ds(Tk3dsDatabase* db, uint32_t index, Tk3dsLight** light)
{
    if (!light && !ErrorPending3ds()) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    if (Tk3dsChunk* object = Tk3dsLightByIndex(db, 1, index))
        ReadLight3ds(object, light);
}

// As for omni lights, but the index counts spot lights alone, so the same number names a different
// object in each function.
void GetSpotlightByIndex3ds(Tk3dsDatabase* db, uint32_t index, Tk3dsLight** light)
{
    if (!light && !ErrorPending3ds()) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    if (Tk3dsChunk* object = Tk3dsLightByIndex(db, 2, index))
        ReadLight3ds(object, light);
}

void GetOmnilightByName3ds(Tk3dsDatabase* db, const char* name, Tk3dsLight** light)
{
    Tk3dsChunk* object = nullptr;
    FindNamedObject3ds(db, name, &object);
    // A spot light of that name is passed over silently, while an object that is no light at all
    // still reaches ReadLight3ds, which reports the wrong object.
    if (object && Tk3dsLightKind(object) != 2)
        ReadLight3ds(object, light);
}

void GetSpotlightByName3ds(Tk3dsDatabase* db, const char* name, Tk3dsLight** light)
{
    Tk3dsChunk* object = nullptr;
    FindNamedObject3ds(db, name, &object);
    // Unlike the omni lookup, anything that is not a spot light is skipped here without an error.
    if (object && Tk3dsLightKind(object) == 2)
        ReadLight3ds(object, light);
}

// Adds a chunk holding one float below parent. The value comes by pointer so that a missing one
// can be reported; if the chunk can't be made, nothing is stored.
void PutFloatChunk3ds(Tk3dsChunk* parent, Tk3dsChunkTag tag, const float* value)
{
    if (!parent || !value) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    Tk3dsChunk* chunk = NewChildChunk3ds(tag, parent);
    if (auto* data = chunk ? static_cast<Tk3dsFloatData*>(NewChunkData3ds(chunk)) : nullptr)
        data->value = *value;
}

namespace {

// The counterpart of Tk3dsLightReadSpot: flags become empty chunks that are left out when unset,
// and numbers become chunks with data.
void Tk3dsLightPutSpot(Tk3dsChunk* lightChunk, const Tk3dsSpotLight* spot)
{
    using T = Tk3dsChunkTag;
    Tk3dsChunk* spotChunk = NewChildChunk3ds(T::DL_SPOTLIGHT, lightChunk);
    if (!spotChunk)
        return;
    *static_cast<Tk3dsSpotlightData*>(NewChunkData3ds(spotChunk)) = {spot->target, spot->hotspot, spot->falloff};
    PutFloatChunk3ds(spotChunk, T::DL_SPOT_ROLL, &spot->roll);
    // An aspect of 1.0 needs no chunk, because InitSpotlight3ds sets the same value before a read.
    if (spot->aspect != 1.0f)
        PutFloatChunk3ds(spotChunk, T::DL_SPOT_ASPECT, &spot->aspect);
    if (spot->castShadows)
        NewChildChunk3ds(T::DL_SHADOWED, spotChunk);
    if (spot->shadowType == 1)
        NewChildChunk3ds(T::DL_RAYSHAD, spotChunk);
    PutFloatChunk3ds(spotChunk, T::DL_RAY_BIAS, &spot->rayBias);
    // Two chunks are needed: DL_LOCAL_SHADOW is a bare flag, and DL_LOCAL_SHADOW2 carries the
    // bias, filter and map size.
    if (spot->useLocalShadow) {
        NewChildChunk3ds(T::DL_LOCAL_SHADOW, spotChunk);
        Tk3dsChunk* shadow = NewChildChunk3ds(T::DL_LOCAL_SHADOW2, spotChunk);
        if (shadow)
            *static_cast<Tk3dsLocalShadowData*>(NewChunkData3ds(shadow)) = {
                spot->localShadowBias, spot->localShadowFilter, static_cast<uint16_t>(spot->localShadowMapSize)};
    }
    if (spot->coneShape == 1)
        NewChildChunk3ds(T::DL_SPOT_RECTANGULAR, spotChunk);
    if (spot->seeCone)
        NewChildChunk3ds(T::DL_SEE_CONE, spotChunk);
    if (spot->overshoot)
        NewChildChunk3ds(T::DL_SPOT_OVERSHOOT, spotChunk);
    // The projector chunk is written even without a name, so that useProjector is set again on
    // reading.
    if (spot->useProjector) {
        Tk3dsChunk* projector = NewChildChunk3ds(T::DL_SPOT_PROJECTOR, spotChunk);
        if (projector)
            static_cast<Tk3dsNameData*>(NewChunkData3ds(projector))->name =
                DupString3ds(spot->projectorName ? spot->projectorName : "");
    }
}

} // namespace

// Writes the light as a named object of the mesh section. An object already bearing that name is
// emptied and rebuilt in place, even if it was not a light, and just its extension data is carried
// over.
void PutLight3ds(Tk3dsDatabase* db, const Tk3dsLight* light)
{
    using T = Tk3dsChunkTag;
    Tk3dsChunk* section = MeshSectionForPut3ds(db, light);
    if (!section)
        return;
    char name[sizeof light->name];
    // The length stops one short of the array, so the local copy is terminated even if light->name
    // fills its whole array.
    const size_t length = strnlen(light->name, sizeof name - 1);
    std::memcpy(name, light->name, length);
    name[length] = '\0';
    Tk3dsChunk* object = nullptr;
    FindNamedObject3ds(db, name, &object);
    Tk3dsChunk* kept = nullptr;
    if (object) {
        Tk3dsChunk* extension = nullptr;
        // The extension data must be copied before EmptyChunk3ds, which would take it away with
        // the rest of the object's contents.
        FindChunkDeep3ds(object, T::XDATA_SECTION, &extension);
        if (extension)
            CopyChunkTree3ds(extension, &kept);
        EmptyChunk3ds(object);
        object->tag = T::NAMED_OBJECT;
    } else if (section) {
        object = NewChildChunk3ds(T::NAMED_OBJECT, section);
    }
    // Until it is inserted into the tree the copy belongs to this function, so the early returns
    // have to free it.
    if (!object || ErrorPending3ds()) {
        FreeChunkTree3ds(&kept);
        return;
    }
    static_cast<Tk3dsNameData*>(NewChunkData3ds(object))->name = DupString3ds(name);
    // The object may be new, so the list has to be rebuilt before the next lookup by index or
    // count.
    DirtyNamedObjectList3ds(db);
    Tk3dsChunk* lightChunk = NewChildChunk3ds(T::N_DIRECT_LIGHT, object);
    if (!lightChunk) {
        FreeChunkTree3ds(&kept);
        return;
    }
    static_cast<Tk3dsPointData*>(NewChunkData3ds(lightChunk))->point = light->position;
    Tk3dsChunk* color = NewChildChunk3ds(T::COLOR_F, lightChunk);
    if (color)
        *static_cast<Tk3dsColorFData*>(NewChunkData3ds(color)) = {light->color[0], light->color[1], light->color[2]};
    PutFloatChunk3ds(lightChunk, T::DL_OUTER_RANGE, &light->outerRange);
    PutFloatChunk3ds(lightChunk, T::DL_INNER_RANGE, &light->innerRange);
    PutFloatChunk3ds(lightChunk, T::DL_MULTIPLIER, &light->multiplier);
    // Off and attenuate are stored by presence alone, matching how ReadLight3ds sets them.
    if (light->off)
        NewChildChunk3ds(T::DL_OFF, lightChunk);
    if (light->attenuate)
        NewChildChunk3ds(T::DL_ATTENUATE, lightChunk);
    for (uint32_t i = 0; light->excludes && i < light->excludes->count && !ErrorPending3ds(); ++i) {
        Tk3dsChunk* exclude = NewChildChunk3ds(T::DL_EXCLUDE, lightChunk);
        if (exclude && light->excludes->names[i])
            static_cast<Tk3dsNameData*>(NewChunkData3ds(exclude))->name = DupString3ds(light->excludes->names[i]);
    }
    // The spot pointer alone decides whether a spot light or an omni light is written.
    if (light->spot)
        Tk3dsLightPutSpot(lightChunk, light->spot);
    // The saved extension data goes below the new light chunk, after the light's own chunks are in
    // place. On success the tree takes it over; after an error it is freed instead.
    if (kept) {
        if (!ErrorPending3ds())
            InsertChildInOrder3ds(lightChunk, kept);
        else
            FreeChunkTree3ds(&kept);
    }
}

// The kind follows light->spot, not the function called: a light with a spot part is written as a
// spot light here too.
void PutOmnilight3ds(Tk3dsDatabase* db, const Tk3dsLight* light)
{
    PutLight3ds(db, light);
}

// Likewise, a light whose spot is null comes out as an omni light.
void PutSpotlight3ds(Tk3dsDatabase* db, const Tk3dsLight* light)
{
    PutLight3ds(db, light);
}

// Goes by name alone, with no check here that the object is a light.
void CopyLightByName3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, const char* name)
{
    CopyNamedObjectByName3ds(destination, source, name);
}

void CopySpotlightByIndex3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, uint32_t index)
{
    CopyNamedObjectByIndex3ds(destination, source, Tk3dsChunkTag::DL_SPOTLIGHT, index);
}

// The tag passed on is one that omni and spot lights both carry, so nothing here narrows the
// choice to omni lights.
void CopyLightByIndex3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, uint32_t index)
{
    CopyNamedObjectByIndex3ds(destination, source, Tk3dsChunkTag::N_DIRECT_LIGHT, index);
}

// Deletes by name without testing here whether the object is a light.
void DeleteLightByName3ds(Tk3dsDatabase* db, const char* name)
{
    DeleteNamedObjectByName3ds(db, name);
}

// The DL_SPOTLIGHT tag is what limits this to spot lights; the index is meant among those.
void DeleteSpotlightByIndex3ds(Tk3dsDatabase* db, uint32_t index)
{
    DeleteNamedObjectByIndex3ds(db, Tk3dsChunkTag::DL_SPOTLIGHT, index);
}

// As in CopyLightByIndex3ds, the tag fits both kinds of light, so an index among omni lights alone
// is not the right one to pass.
void DeleteLightByIndex3ds(Tk3dsDatabase* db, uint32_t index)
{
    DeleteNamedObjectByIndex3ds(db, Tk3dsChunkTag::N_DIRECT_LIGHT, index);
}
