/*
 * Moves the background settings between a Tk3dsBackground record and the chunks below a database's
 * mesh section. Reading starts from defaults and overwrites only what the chunks supply, while
 * writing sets the bitmap, solid colour and gradient chunks whichever of them is in use. The
 * choice itself is held by which of three use chunks is present, not by a stored number. Errors
 * are kept as a pending state that the toolkit calls share, so several steps test ErrorPending3ds
 * instead of a return value.
 */
#include "vyksdk/formats/3ds/toolkit/Tk3dsBackground.h"

#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkData.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkRecords.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsDatabase.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsError.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMemory.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMeshSettings.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsNodeChunks.h"

#include <initializer_list>
#include <utility>

namespace {

// From the first chunk of the tag found depth first in holder, then its
// following siblings of that tag, up to count colours.
void Tk3dsBgndReadColors(Tk3dsChunk* holder, Tk3dsChunkTag tag, float* const* colors, int count)
{
    Tk3dsChunk* chunk = nullptr;
    FindChunkDeep3ds(holder, tag, &chunk);
    // A colour without a chunk keeps the value it had, so the caller's defaults survive a short
    // list.
    for (int i = 0; i < count && chunk && !ErrorPending3ds(); ++i) {
        if (const auto* data = static_cast<const Tk3dsColorFData*>(LoadChunkData3ds(chunk))) {
            colors[i][0] = data->red;
            colors[i][1] = data->green;
            colors[i][2] = data->blue;
        }
        // The chunk's data is dropped only after the three floats are copied out, as data points
        // into it.
        DropLoadedData3ds(chunk);
        Tk3dsChunk* next = nullptr;
        FindSibling3ds(chunk->sibling, tag, &next);
        chunk = next;
    }
}

void Tk3dsBgndAppendColor(Tk3dsChunk* parent, Tk3dsChunkTag tag, const float* color)
{
    Tk3dsChunk* chunk = nullptr;
    NewTaggedChunk3ds(&chunk, tag);
    AppendChild3ds(parent, chunk);
    if (auto* data = static_cast<Tk3dsColorFData*>(NewChunkData3ds(chunk)))
        *data = {color[0], color[1], color[2]};
}

// Everything but the midpoint becomes zero: no bitmap name, black colours and nothing in use.
void Tk3dsBgndDefaults(Tk3dsBackground* background)
{
    *background = {};
    background->gradientMidpoint = 0.5f;
}

} // namespace

void InitBackground3ds(Tk3dsBackground** place)
{
    if (!place) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    // A record passed in is reused and its bitmapName overwritten without being freed. A caller
    // with a filled record must free the name first, as GetBackground3ds does.
    if (!*place)
        *place = static_cast<Tk3dsBackground*>(Alloc3ds("3dsbgnd", 1, sizeof(Tk3dsBackground)));
    Tk3dsBgndDefaults(*place);
}

void ReleaseBackground3ds(Tk3dsBackground** place)
{
    if (!place || !*place)
        return;
    // The name goes first, as it can be reached only through the record.
    Free3ds((*place)->bitmapName);
    Free3ds(*place);
    *place = nullptr;
}

void GetBackground3ds(Tk3dsDatabase* db, Tk3dsBackground** place)
{
    using T = Tk3dsChunkTag;
    if (!place && !ErrorPending3ds()) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    if (!CheckDatabase3ds(db))
        return;
    Tk3dsChunk* section = FindMeshSection3ds(db);
    if (!section)
        return;
    // *place must be null or point to a record set up before; an uninitialised pointer would be
    // read here. When the database has no mesh section, the function has already returned and the
    // record is unchanged.
    if (*place) {
        // A record filled before gives up its name rather than leaking it.
        Free3ds((*place)->bitmapName);
        (*place)->bitmapName = nullptr;
    }
    InitBackground3ds(place);
    Tk3dsBackground* background = *place;
    // The six chunks are found in one walk of the section.
    constexpr T kTags[] = {T::BIT_MAP, T::SOLID_BGND, T::V_GRADIENT, T::USE_BIT_MAP, T::USE_SOLID_BGND,
                           T::USE_V_GRADIENT};
    Tk3dsChunk* found[6];
    FindChunksDeep3ds(section, kTags, 6, found);
    Tk3dsChunk* chunk = found[0];
    if (chunk) {
        const auto* data = static_cast<const Tk3dsNameData*>(LoadChunkData3ds(chunk));
        // The name is duplicated because the chunk's data is dropped next. A bitmap chunk without
        // a name gives an empty string, while a missing chunk leaves null.
        background->bitmapName = DupString3ds(data && data->name ? data->name : "");
        DropLoadedData3ds(chunk);
    }
    chunk = found[1];
    if (chunk) {
        float* const solid[] = {background->solidColor};
        // Both reads fill the same array, so a LIN_COLOR_F value replaces the COLOR_F one when
        // both are there.
        Tk3dsBgndReadColors(chunk, T::COLOR_F, solid, 1);
        Tk3dsBgndReadColors(chunk, T::LIN_COLOR_F, solid, 1);
    }
    chunk = found[2];
    if (chunk) {
        if (const auto* data = static_cast<const Tk3dsFloatData*>(LoadChunkData3ds(chunk)))
            background->gradientMidpoint = data->value;
        DropLoadedData3ds(chunk);
        float* const colors[] = {background->gradientColor1, background->gradientColor2,
                                 background->gradientColor3};
        // Each pass follows the siblings of one tag, so the first, second and third chunk of that
        // tag fill colours 1, 2 and 3 even when the two tags alternate.
        Tk3dsBgndReadColors(chunk, T::COLOR_F, colors, 3);
        Tk3dsBgndReadColors(chunk, T::LIN_COLOR_F, colors, 3);
    }
    const int32_t uses[] = {3, 1, 2}; // of found[3], found[4], found[5]
    // The first use chunk in the order of kTags wins: with both a bitmap and a gradient use chunk
    // present, use becomes 3. With none it stays 0.
    for (int i = 0; i < 3; ++i) {
        if (found[3 + i]) {
            background->use = uses[i];
            break;
        }
    }
}

void PutBackground3ds(Tk3dsDatabase* db, const Tk3dsBackground* background)
{
    using T = Tk3dsChunkTag;
    Tk3dsChunk* section = MeshSectionForPut3ds(db, background);
    if (!section)
        return;
    Tk3dsChunk* chunk = nullptr;
    SetChildChunk3ds(section, T::BIT_MAP, &chunk);
    // A null bitmapName is written as an empty string, so it reads back as an empty string and not
    // as null.
    if (auto* data = chunk ? static_cast<Tk3dsNameData*>(NewChunkData3ds(chunk)) : nullptr)
        data->name = DupString3ds(background->bitmapName ? background->bitmapName : "");
    SetChildChunk3ds(section, T::SOLID_BGND, &chunk);
    if (chunk) {
        // The same values are written under both tags, so the two reads in GetBackground3ds agree.
        Tk3dsBgndAppendColor(chunk, T::COLOR_F, background->solidColor);
        Tk3dsBgndAppendColor(chunk, T::LIN_COLOR_F, background->solidColor);
    }
    SetChildChunk3ds(section, T::V_GRADIENT, &chunk);
    if (auto* data = chunk ? static_cast<Tk3dsFloatData*>(NewChunkData3ds(chunk)) : nullptr) {
        data->value = background->gradientMidpoint;
        // The colours must go in this order, because a reader tells them apart only by their
        // position among chunks of the same tag.
        for (const float* color :
             {background->gradientColor1, background->gradientColor2, background->gradientColor3}) {
            Tk3dsBgndAppendColor(chunk, T::COLOR_F, color);
            Tk3dsBgndAppendColor(chunk, T::LIN_COLOR_F, color);
        }
    }
    // With an error pending, the use chunk is left as it was.
    if (ErrorPending3ds())
        return;
    // One use chunk at most: the one there is emptied and, unless nothing is in use, reused.
    Tk3dsChunk* useChunk = nullptr;
    for (T tag : {T::USE_BIT_MAP, T::USE_SOLID_BGND, T::USE_V_GRADIENT}) {
        FindChunkDeep3ds(section, tag, &useChunk);
        if (useChunk)
            break;
    }
    // The tag is read before the chunk is emptied. It serves a use value outside 0 to 3, which
    // keeps the former choice, or the bitmap when there was none.
    const T oldTag = useChunk ? useChunk->tag : T::USE_BIT_MAP;
    if (useChunk)
        EmptyChunk3ds(useChunk);
    if (background->use == 0)
        return;
    if (!useChunk)
        useChunk = NewChildChunk3ds(T::USE_BIT_MAP, section);
    // The chunk found or made is given its tag here, so a change from bitmap to gradient needs no
    // second chunk.
    if (useChunk)
        useChunk->tag = background->use == 1   ? T::USE_SOLID_BGND
                        : background->use == 2 ? T::USE_V_GRADIENT
                        : background->use == 3 ? T::USE_BIT_MAP
                                               : oldTag;
}

void CopyBackground3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source)
{
    using T = Tk3dsChunkTag;
    if (!CheckDatabaseKind3ds(source, false) || !CheckDatabaseKind3ds(destination, false))
        return;
    Tk3dsChunk* from = FindMeshSection3ds(source);
    // A source without a mesh section leaves the destination as it is; no empty section is made
    // for it.
    if (!from)
        return;
    Tk3dsChunk* to = FindMeshSection3ds(destination);
    if (!to)
        to = NewChildChunk3ds(T::MDATA, destination->root);
    // The use chunks are copied along with the data chunks, so the choice travels with the
    // settings.
    const T tags[] = {T::BIT_MAP, T::USE_BIT_MAP, T::SOLID_BGND, T::USE_SOLID_BGND, T::V_GRADIENT, T::USE_V_GRADIENT};
    CopySectionChildren3ds(from, to, tags, sizeof tags / sizeof tags[0]);
}
