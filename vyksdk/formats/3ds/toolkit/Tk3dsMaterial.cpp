/*
 * Translates between MAT_ENTRY chunk trees and flat Tk3dsMaterial records, and lists, copies,
 * replaces and deletes those entries. The table kTk3dsMatMaps ties each map field to its chunk
 * tags and drives setup, reading, writing and release alike. Reading goes through an entry's
 * children one by one and drops loaded data after each; writing creates or empties the entry and
 * adds its children afresh. The steps share a pending-error state that stops the loops. The
 * database also caches a material list, so code that changes entries marks it dirty or notes the
 * new entry.
 */
#include "vyksdk/formats/3ds/toolkit/Tk3dsMaterial.h"

#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkData.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkRecords.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsDatabase.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsError.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsFileTable.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMemory.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsNameList.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsNodeChunks.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <optional>

namespace {

using Tk3dsMatTag = Tk3dsChunkTag;

// One row per map. The pointer to member lets a single loop reach any map of a material as
// material->*slot.map, so a new map needs a row here instead of code in each function.
struct Tk3dsMatMapSlot
{
    Tk3dsTextureMap Tk3dsMaterial::*map;
    Tk3dsMatTag mapTag;
    Tk3dsMatTag sxpTag; // NULL_CHUNK: the map has no procedural data
};

// The maps in record order, with their chunk and procedural-data tags.
constexpr Tk3dsMatMapSlot kTk3dsMatMaps[] = {
    {&Tk3dsMaterial::texture, Tk3dsMatTag::MAT_TEXMAP, Tk3dsMatTag::MAT_SXP_TEXT_DATA},
    {&Tk3dsMaterial::textureMask, Tk3dsMatTag::MAT_TEXMASK, Tk3dsMatTag::MAT_SXP_TEXT_MASKDATA},
    {&Tk3dsMaterial::texture2, Tk3dsMatTag::MAT_TEX2MAP, Tk3dsMatTag::MAT_SXP_TEXT2_DATA},
    {&Tk3dsMaterial::texture2Mask, Tk3dsMatTag::MAT_TEX2MASK, Tk3dsMatTag::MAT_SXP_TEXT2_MASKDATA},
    {&Tk3dsMaterial::opacity, Tk3dsMatTag::MAT_OPACMAP, Tk3dsMatTag::MAT_SXP_OPAC_DATA},
    {&Tk3dsMaterial::opacityMask, Tk3dsMatTag::MAT_OPACMASK, Tk3dsMatTag::MAT_SXP_OPAC_MASKDATA},
    {&Tk3dsMaterial::bump, Tk3dsMatTag::MAT_BUMPMAP, Tk3dsMatTag::MAT_SXP_BUMP_DATA},
    {&Tk3dsMaterial::bumpMask, Tk3dsMatTag::MAT_BUMPMASK, Tk3dsMatTag::MAT_SXP_BUMP_MASKDATA},
    {&Tk3dsMaterial::specularMap, Tk3dsMatTag::MAT_SPECMAP, Tk3dsMatTag::MAT_SXP_SPEC_DATA},
    {&Tk3dsMaterial::specularMask, Tk3dsMatTag::MAT_SPECMASK, Tk3dsMatTag::MAT_SXP_SPEC_MASKDATA},
    {&Tk3dsMaterial::shininessMap, Tk3dsMatTag::MAT_SHINMAP, Tk3dsMatTag::MAT_SXP_SHIN_DATA},
    {&Tk3dsMaterial::shininessMask, Tk3dsMatTag::MAT_SHINMASK, Tk3dsMatTag::MAT_SXP_SHIN_MASKDATA},
    {&Tk3dsMaterial::selfIllumMap, Tk3dsMatTag::MAT_SELFIMAP, Tk3dsMatTag::MAT_SXP_SELFI_DATA},
    {&Tk3dsMaterial::selfIllumMask, Tk3dsMatTag::MAT_SELFIMASK, Tk3dsMatTag::MAT_SXP_SELFI_MASKDATA},
    {&Tk3dsMaterial::reflection, Tk3dsMatTag::MAT_REFLMAP, Tk3dsMatTag::NULL_CHUNK},
    {&Tk3dsMaterial::reflectionMask, Tk3dsMatTag::MAT_REFLMASK, Tk3dsMatTag::MAT_SXP_REFL_MASKDATA},
};

// Material colours are bytes / 255 in both directions.
constexpr float kTk3dsMatByteScale = 255.0f;

// The integer part of value * 255, held within a byte.
uint8_t Tk3dsMatByteOf(float value)
{
    // Truncates, so 0.5 gives 127.5 and is stored as 127, which reads back as about 0.498.
    const float scaled = value * kTk3dsMatByteScale;
    // Written as a negated comparison so that NaN ends here as 0 too, instead of reaching the
    // cast.
    if (!(scaled > 0.0f))
        return 0;
    // The bound is tested before the cast because converting a float beyond the byte range is
    // undefined.
    return scaled >= 255.0f ? 255 : static_cast<uint8_t>(scaled);
}

// Percentages as INT_PERCENTAGE words, held within 16 bits.
uint16_t Tk3dsMatPercentWord(double value)
{
    // The negated test also catches NaN, which is stored as -32768.
    if (!(value > -32768.0))
        return static_cast<uint16_t>(-32768);
    if (value >= 32767.0)
        return 32767;
    // Goes through int16_t since converting a negative double straight to an unsigned type is
    // undefined. For example, -50.0 becomes -50 and is stored as 65486; ReadPercentage3ds casts it
    // back.
    return static_cast<uint16_t>(static_cast<int16_t>(value));
}

// Drops the fraction instead of rounding: 0.29f is slightly below 0.29, so it gives 28.99 and is
// stored as 28. PutTextureMap3ds adds 0.5 first and stores 29 for the same value.
uint16_t Tk3dsMatTruncatedPercent(float value)
{
    return Tk3dsMatPercentWord(static_cast<double>(value) * 100.0);
}

// target needs maximum + 1 bytes, as the terminator comes on top of the copied characters. A null
// source gives an empty string, and strnlen keeps an unterminated source from being read past
// maximum.
void Tk3dsMatCopyName(char* target, const char* source, size_t maximum)
{
    const size_t length = source ? strnlen(source, maximum) : 0;
    if (length)
        std::memcpy(target, source, length);
    target[length] = '\0';
}

void Tk3dsMatSetColorBytes(float* color, const Tk3dsColor24Data& bytes)
{
    color[0] = bytes.red / kTk3dsMatByteScale;
    color[1] = bytes.green / kTk3dsMatByteScale;
    color[2] = bytes.blue / kTk3dsMatByteScale;
}

template <typename Record>
const Record* Tk3dsMatData(Tk3dsChunk* chunk)
{
    // The record belongs to the chunk, so a caller copies what it needs before the data is
    // dropped. Record is not checked against the tag; the caller has to pick the type that fits.
    return static_cast<const Record*>(LoadChunkData3ds(chunk));
}

// The chunk's fixed record, read without being kept by the chunk; none for a
// null chunk.
template <typename Record>
std::optional<Record> Tk3dsMatValue(Tk3dsChunk* chunk)
{
    Record record;
    return CopyChunkRecord3ds(chunk, record) ? std::optional<Record>(record) : std::nullopt;
}

// The colour inside holder: COLOR_24, else COLOR_F; then LIN_COLOR_24 replaces
// it. False when neither of the first two is there.
bool Tk3dsMatReadColor(Tk3dsChunk* holder, float* color)
{
    bool found = false;
    Tk3dsChunk* chunk = nullptr;
    FindChunkDeep3ds(holder, Tk3dsMatTag::COLOR_24, &chunk);
    if (const auto bytes = Tk3dsMatValue<Tk3dsColor24Data>(chunk)) {
        Tk3dsMatSetColorBytes(color, *bytes);
        found = true;
    } else {
        FindChunkDeep3ds(holder, Tk3dsMatTag::COLOR_F, &chunk);
        if (const auto f = Tk3dsMatValue<Tk3dsColorFData>(chunk)) {
            color[0] = f->red;
            color[1] = f->green;
            color[2] = f->blue;
            found = true;
        }
    }
    // found is not touched here: a holder with LIN_COLOR_24 alone fills color and still returns
    // false, which counts as an error for diffuse and specular.
    FindChunkDeep3ds(holder, Tk3dsMatTag::LIN_COLOR_24, &chunk);
    if (const auto bytes = Tk3dsMatValue<Tk3dsColor24Data>(chunk))
        Tk3dsMatSetColorBytes(color, *bytes);
    return found;
}

// A new chunk of the tag inserted in order below parent, with a fresh record.
template <typename Record>
Record* Tk3dsMatNewChild(Tk3dsChunk* parent, Tk3dsMatTag tag)
{
    // A null parent simply gives null, so callers can pass on a holder that could not be made
    // without testing it first.
    Tk3dsChunk* chunk = parent ? NewChildChunk3ds(tag, parent) : nullptr;
    return chunk ? static_cast<Record*>(NewChunkData3ds(chunk)) : nullptr;
}

void Tk3dsMatPutName(Tk3dsChunk* parent, Tk3dsMatTag tag, const char* name, size_t maximum)
{
    if (auto* data = Tk3dsMatNewChild<Tk3dsNameData>(parent, tag)) {
        // maximum must stay below 64 to leave room for the terminator; the callers use 16 and 12.
        char buffer[64];
        Tk3dsMatCopyName(buffer, name, maximum);
        // The chunk gets its own duplicate, because buffer is gone when the function returns.
        data->name = DupString3ds(buffer);
    }
}

void Tk3dsMatPutPercent(Tk3dsChunk* parent, uint16_t percent)
{
    if (auto* data = Tk3dsMatNewChild<Tk3dsWordData>(parent, Tk3dsMatTag::INT_PERCENTAGE))
        data->value = percent;
}

// Builds the two-level form that ReadPercentage3ds looks for: a chunk of the given tag with an
// INT_PERCENTAGE child.
Tk3dsChunk* Tk3dsMatPutPercentHolder(Tk3dsChunk* entry, Tk3dsMatTag tag, uint16_t percent)
{
    Tk3dsChunk* holder = NewChildChunk3ds(tag, entry);
    if (holder)
        Tk3dsMatPutPercent(holder, percent);
    return holder;
}

void Tk3dsMatPutColor(Tk3dsChunk* entry, Tk3dsMatTag tag, const float* color)
{
    Tk3dsChunk* holder = NewChildChunk3ds(tag, entry);
    // Both children carry the same bytes, so it makes no difference that Tk3dsMatReadColor lets
    // LIN_COLOR_24 win. With a null holder both rounds do nothing.
    for (Tk3dsMatTag colorTag : {Tk3dsMatTag::COLOR_24, Tk3dsMatTag::LIN_COLOR_24})
        if (auto* data = Tk3dsMatNewChild<Tk3dsColor24Data>(holder, colorTag))
            *data = {Tk3dsMatByteOf(color[0]), Tk3dsMatByteOf(color[1]), Tk3dsMatByteOf(color[2])};
}

// Map tints have their colour bytes directly in the tagged chunk, without the holder that material
// colours use.
void Tk3dsMatPutMapColor(Tk3dsChunk* chunk, Tk3dsMatTag tag, const float* color)
{
    if (auto* data = Tk3dsMatNewChild<Tk3dsColor24Data>(chunk, tag))
        *data = {Tk3dsMatByteOf(color[0]), Tk3dsMatByteOf(color[1]), Tk3dsMatByteOf(color[2])};
}

// The presence of the chunk is the value. Nothing is written for false, and a reader gets false
// back because InitMaterial3ds has cleared the record.
void Tk3dsMatPutFlag(Tk3dsChunk* entry, bool set, Tk3dsMatTag tag)
{
    if (set)
        NewChildChunk3ds(tag, entry);
}

// The map's chunk and, with procedural data, its procedural-data chunk.
void Tk3dsMatPutMap(Tk3dsChunk* entry, const Tk3dsMatMapSlot& slot, const Tk3dsTextureMap& map)
{
    // An empty name means there is no map, and then its procedural data is not written either.
    if (!map.name[0])
        return;
    Tk3dsChunk* chunk = NewChildChunk3ds(slot.mapTag, entry);
    PutTextureMap3ds(chunk, &map);
    // A bump map carries its strength twice, as the percentage written by PutTextureMap3ds and in
    // this chunk. Tk3dsMatReadChild lets this one win.
    if (slot.mapTag == Tk3dsMatTag::MAT_BUMPMAP)
        if (auto* data = Tk3dsMatNewChild<Tk3dsWordData>(chunk, Tk3dsMatTag::MAT_BUMP_PERCENT))
            data->value = Tk3dsMatTruncatedPercent(map.percent);
    // Procedural data needs bytes, a size and a tag to go under; the reflection map has no such
    // tag.
    if (!map.sxpData || map.sxpSize == 0 || slot.sxpTag == Tk3dsMatTag::NULL_CHUNK)
        return;
    // Goes below entry, beside the map's chunk and not inside it, which is where Tk3dsMatReadChild
    // matches the tag.
    if (auto* data = Tk3dsMatNewChild<Tk3dsBlockData>(entry, slot.sxpTag)) {
        // Whatever the fresh record holds is released before its pointer is overwritten.
        Free3ds(data->bytes);
        data->bytes = static_cast<uint8_t*>(Alloc3ds("3dsmatr", 1, map.sxpSize));
        // The chunk receives a copy, so the material keeps ownership of sxpData and can be
        // released independently.
        std::memcpy(data->bytes, map.sxpData, map.sxpSize);
        data->size = map.sxpSize;
    }
}

// The MAT_ENTRY chunk's container: the root of a library, else the mesh
// section, made when missing.
Tk3dsChunk* Tk3dsMatContainer(Tk3dsDatabase* db, bool deep)
{
    // A material library keeps its entries directly below the root, so no section is looked for or
    // made.
    if (GetDatabaseType3ds(db) == kTk3dsMaterialFile)
        return db->root;
    Tk3dsChunk* section = nullptr;
    // deep chooses between the search of FindMeshSection3ds and a look at the root's direct
    // children only.
    if (deep)
        section = FindMeshSection3ds(db);
    else
        FindSibling3ds(db->root->children, Tk3dsMatTag::MDATA, &section);
    return section ? section : NewChildChunk3ds(Tk3dsMatTag::MDATA, db->root);
}

// Stores one child of a material entry in the record. Map and procedural-data tags are matched
// through the table first and return at once; the other tags go to the switch.
void Tk3dsMatReadChild(Tk3dsChunk* child, Tk3dsMaterial* material)
{
    using T = Tk3dsMatTag;
    for (const Tk3dsMatMapSlot& slot : kTk3dsMatMaps) {
        Tk3dsTextureMap& map = material->*slot.map;
        if (child->tag == slot.mapTag) {
            ReadTextureMap3ds(child, &map);
            // Has to follow ReadTextureMap3ds, which may have set percent from the general
            // percentage; the bump chunk overrides it when present.
            if (child->tag == T::MAT_BUMPMAP) {
                Tk3dsChunk* bump = nullptr;
                FindChunkDeep3ds(child, T::MAT_BUMP_PERCENT, &bump);
                if (const auto data = Tk3dsMatValue<Tk3dsWordData>(bump))
                    map.percent = data->value / 100.0f;
            }
            return;
        }
        // Without the NULL_CHUNK test, a child with that tag would match the reflection row, whose
        // sxpTag is just a placeholder.
        if (slot.sxpTag != T::NULL_CHUNK && child->tag == slot.sxpTag) {
            if (auto* data = static_cast<Tk3dsBlockData*>(LoadChunkData3ds(child))) {
                // A second chunk of the tag replaces the first one's bytes.
                Free3ds(map.sxpData);
                // Set before the ownership choice because the first branch zeroes data->size
                // afterwards.
                map.sxpSize = data->size;
                // A valid read index means that the chunk can load its data again from its file,
                // so taking the bytes loses nothing.
                if (IsFileIndexValid3ds(child->readIndex)) {
                    // Loaded for this read only: the bytes are taken over.
                    map.sxpData = data->bytes;
                    // The chunk must forget the bytes, otherwise dropping its loaded data would
                    // free memory that the material now owns.
                    data->size = 0;
                    data->bytes = nullptr;
                } else {
                    // The chunk's only copy stays with it.
                    map.sxpData = data->size ? static_cast<uint8_t*>(Alloc3ds("3dsmatr", 2, data->size)) : nullptr;
                    if (map.sxpData)
                        std::memcpy(map.sxpData, data->bytes, data->size);
                }
            }
            return;
        }
    }
    switch (child->tag) {
    case T::MAT_NAME:
        // At most 16 characters are kept, the same limit that PutMaterial3ds writes with.
        if (const auto* data = Tk3dsMatData<Tk3dsNameData>(child))
            Tk3dsMatCopyName(material->name, data->name, 16);
        break;
    // An ambient chunk without a colour is accepted and the field keeps its value, whereas diffuse
    // and specular raise an error.
    case T::MAT_AMBIENT:
        Tk3dsMatReadColor(child, material->ambient);
        break;
    case T::MAT_DIFFUSE: case T::MAT_SPECULAR:
        if (!Tk3dsMatReadColor(child, child->tag == T::MAT_DIFFUSE ? material->diffuse : material->specular))
            RaiseError3ds(kTk3dsErrUnfoundChunk);
        break;
    case T::MAT_SHININESS: material->shininess = ReadPercentage3ds(child); break;
    case T::MAT_SHIN2PCT: material->shininessStrength = ReadPercentage3ds(child); break;
    case T::MAT_TRANSPARENCY: material->transparency = ReadPercentage3ds(child); break;
    case T::MAT_XPFALL: material->transparencyFalloff = ReadPercentage3ds(child); break;
    case T::MAT_REFBLUR: material->reflectionBlur = ReadPercentage3ds(child); break;
    case T::MAT_SELF_ILPCT: material->selfIllumination = ReadPercentage3ds(child); break;
    // Turns the sign of a falloff already read, so it depends on MAT_XPFALL coming earlier among
    // the children: 30 percent gives 0.3 and this makes it -0.3. In the reverse order the later
    // value would overwrite the sign.
    case T::MAT_XPFALLIN: material->transparencyFalloff = -material->transparencyFalloff; break;
    case T::MAT_SHADING:
        if (const auto data = Tk3dsMatValue<Tk3dsWordData>(child))
            material->shading = static_cast<int16_t>(data->value);
        break;
    case T::MAT_WIRE: material->shading = 0; break;
    case T::MAT_WIRESIZE:
        if (const auto data = Tk3dsMatValue<Tk3dsFloatData>(child))
            material->wireSize = data->value;
        break;
    // For this and the following flags the chunk's existence is enough; no data is loaded.
    case T::MAT_SELF_ILLUM: material->selfIlluminated = true; break;
    case T::MAT_TWO_SIDE: material->twoSided = true; break;
    case T::MAT_ADDITIVE: material->additive = true; break;
    case T::MAT_FACEMAP: material->faceMap = true; break;
    case T::MAT_PHONGSOFT: material->phongSoft = true; break;
    case T::MAT_WIREABS: material->wireAbsolute = true; break;
    case T::MAT_USE_REFBLUR: material->useReflectionBlur = true; break;
    case T::MAT_USE_XPFALL: material->useFalloff = true; break;
    case T::MAT_ACUBIC:
        if (const auto data = Tk3dsMatValue<Tk3dsAutoReflectionData>(child)) {
            const uint8_t flags = static_cast<uint8_t>(data->flags);
            material->autoReflection = true;
            // Both bits of each mask must be set. Flags 0x19 turn on A and B, 0x09 only A, and
            // 0x08 alone neither, because bit 0x01 is missing.
            material->autoReflFlagA = (flags & 0x09) == 0x09;
            material->autoReflFlagB = (flags & 0x11) == 0x11;
            material->autoReflMapSize = static_cast<int32_t>(data->mapSize);
            material->autoReflFrameStep = static_cast<int32_t>(data->frameStep);
        }
        break;
    default:
        // MAT_SHIN3PCT and what other tools add (MAT_DECAL, MAT_SUPERSMP, ...)
        // carry nothing the record holds.
        break;
    }
}

} // namespace

// Overwrites the map without freeing sxpData, so a map that owns procedural data has to be
// relieved of it beforehand.
void InitTextureMap3ds(Tk3dsTextureMap* map)
{
    if (!map) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    *map = {};
    map->tiling = 1;
    map->uScale = 1.0f;
    map->vScale = 1.0f;
    // The three channel tints form an identity, red (1, 0, 0), green (0, 1, 0) and blue (0, 0, 1).
    // tint1 stays at 0 from the clearing above while tint2 becomes 1.
    for (int i = 0; i < 3; ++i) {
        map->tint2[i] = 1.0f;
        map->redTint[i] = i == 0 ? 1.0f : 0.0f;
        map->greenTint[i] = i == 1 ? 1.0f : 0.0f;
        map->blueTint[i] = i == 2 ? 1.0f : 0.0f;
    }
}

// Allocates a record when *place is null and otherwise resets the one given. The reset does not
// free procedural data, so a filled record needs that done first, as ReadMaterial3ds does.
void InitMaterial3ds(Tk3dsMaterial** place)
{
    if (!place) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    if (!*place)
        *place = static_cast<Tk3dsMaterial*>(Alloc3ds("3dsmatr", 1, sizeof(Tk3dsMaterial)));
    Tk3dsMaterial* material = *place;
    *material = {};
    material->wireSize = 1.0f;
    material->shading = 3;
    material->autoReflMapSize = 100;
    material->autoReflFrameStep = 1;
    // Must come after the record is cleared, which would wipe the map defaults set here.
    for (const Tk3dsMatMapSlot& slot : kTk3dsMatMaps)
        InitTextureMap3ds(&(material->*slot.map));
}

void ReleaseMaterial3ds(Tk3dsMaterial** place)
{
    if (!place || !*place)
        return;
    // sxpData is the one allocation a map owns; names and tints lie inside the record and go with
    // it.
    for (const Tk3dsMatMapSlot& slot : kTk3dsMatMaps)
        Free3ds(((*place)->*slot.map).sxpData);
    Free3ds(*place);
    *place = nullptr;
}

// Returns 0 for a failed check as well as for an empty database, so a caller tells them apart by
// the pending error.
uint32_t GetMaterialCount3ds(Tk3dsDatabase* db)
{
    if (!CheckDatabaseKind3ds(db, true))
        return 0;
    // Brings the cached list up to date before it is counted. GetMaterialNameList3ds relies on
    // this when it reads the entries afterwards.
    UpdateMaterialList3ds(db);
    return db->materialList ? db->materialList->count : 0;
}

void GetMaterialNameList3ds(Tk3dsDatabase* db, Tk3dsNameList** list)
{
    if (!list && !ErrorPending3ds()) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    // Does the database check too, so db->materialList is touched below only when no error is
    // pending.
    const uint32_t count = GetMaterialCount3ds(db);
    if (ErrorPending3ds())
        return;
    NewNameList3ds(list, count);
    for (uint32_t i = 0; i < count && !ErrorPending3ds(); ++i) {
        // A missing name becomes an empty string, which keeps names[i] in step with material index
        // i.
        const char* name = db->materialList->entries[i].name;
        (*list)->names[i] = DupString3ds(name ? name : "");
    }
}

// An index without an entry leaves *material as it was. An existing record is refilled, and the
// procedural data it held is freed by ReadMaterial3ds.
void GetMaterialByIndex3ds(Tk3dsDatabase* db, uint32_t index, Tk3dsMaterial** material)
{
    if (!material && !ErrorPending3ds()) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    if (Tk3dsChunk* entry = FindMaterialEntryByIndex3ds(db, index))
        ReadMaterial3ds(entry, material);
}

void GetMaterialByName3ds(Tk3dsDatabase* db, const char* name, Tk3dsMaterial** material)
{
    if (!material && !ErrorPending3ds()) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    Tk3dsChunk* entry = nullptr;
    FindMaterialEntry3ds(db, name, &entry);
    if (entry)
        ReadMaterial3ds(entry, material);
}

// Gives a fraction, not a percentage: a stored word of 50 returns 0.5, and 65486 is read as -50
// and returns -0.5. The float form is returned as stored, without dividing.
float ReadPercentage3ds(Tk3dsChunk* chunk)
{
    Tk3dsChunk* found = nullptr;
    FindChunkDeep3ds(chunk, Tk3dsMatTag::INT_PERCENTAGE, &found);
    if (const auto data = Tk3dsMatValue<Tk3dsWordData>(found))
        return static_cast<int16_t>(data->value) / 100.0f;
    FindChunkDeep3ds(chunk, Tk3dsMatTag::FLOAT_PERCENTAGE, &found);
    if (const auto data = Tk3dsMatValue<Tk3dsFloatData>(found))
        return data->value;
    // A chunk without either form reads as 0, which cannot be told from a stored 0.
    return 0.0f;
}

// Changes only the fields for which a child chunk exists, so map should hold the defaults of
// InitTextureMap3ds. The writer counts on that, since it leaves out values equal to the defaults.
void ReadTextureMap3ds(Tk3dsChunk* chunk, Tk3dsTextureMap* map)
{
    using T = Tk3dsMatTag;
    if (!chunk || !map) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    for (Tk3dsChunk* child = chunk->children; child && !ErrorPending3ds(); child = child->sibling) {
        // Read in place; what was loaded for the read is dropped after.
        switch (child->tag) {
        // Should both percentage forms be present, the later child wins.
        case T::INT_PERCENTAGE:
            if (const auto data = Tk3dsMatValue<Tk3dsWordData>(child))
                map->percent = static_cast<int16_t>(data->value) / 100.0f;
            break;
        case T::FLOAT_PERCENTAGE:
            if (const auto data = Tk3dsMatValue<Tk3dsFloatData>(child))
                map->percent = data->value;
            break;
        case T::MAT_MAPNAME:
            // Twelve characters at most, so map->name holds thirteen bytes with the terminator.
            if (const auto* data = Tk3dsMatData<Tk3dsNameData>(child))
                Tk3dsMatCopyName(map->name, data->name, 12);
            break;
        case T::MAT_MAP_TILING:
            if (const auto data = Tk3dsMatValue<Tk3dsWordData>(child)) {
                const uint16_t bits = data->value;
                // Bit 0x10 alone or with 0x01 gives tiling 2, 0x01 alone gives 3 and neither gives
                // 1. The writer uses 0x11 for 2.
                map->tiling = (bits & 0x11) == 0 ? 1 : (bits & 0x10) ? 2 : 3;
                map->ignoreAlpha = (bits & 0x100) != 0;
                map->filtering = (bits & 0x20) ? 1 : 0;
                map->mirror = (bits & 0x02) != 0;
                map->negative = (bits & 0x08) != 0;
                // Bit 0x80 is tested first because 0x40 has two meanings: 0xC0 gives tint 3, 0x80
                // gives 2, 0x200 gives 4 and 0x40 alone gives 1.
                map->tint = (bits & 0x80) ? ((bits & 0x40) ? 3 : 2) : (bits & 0x200) ? 4 : (bits & 0x40) ? 1 : 0;
            }
            break;
        case T::MAT_MAP_TEXBLUR: case T::MAT_MAP_USCALE: case T::MAT_MAP_VSCALE: case T::MAT_MAP_UOFFSET:
        case T::MAT_MAP_VOFFSET: case T::MAT_MAP_ANG:
            if (const auto data = Tk3dsMatValue<Tk3dsFloatData>(child)) {
                // The last choice takes whatever tag is left, which is MAT_MAP_ANG. A tag added to
                // the case labels needs its own branch here, or it would land in rotation.
                float* field = child->tag == T::MAT_MAP_TEXBLUR  ? &map->blur
                               : child->tag == T::MAT_MAP_USCALE ? &map->uScale
                               : child->tag == T::MAT_MAP_VSCALE ? &map->vScale
                               : child->tag == T::MAT_MAP_UOFFSET ? &map->uOffset
                               : child->tag == T::MAT_MAP_VOFFSET ? &map->vOffset
                                                                 : &map->rotation;
                *field = data->value;
            }
            break;
        case T::MAT_MAP_COL1: case T::MAT_MAP_COL2: case T::MAT_MAP_RCOL: case T::MAT_MAP_GCOL:
        case T::MAT_MAP_BCOL:
            if (const auto data = Tk3dsMatValue<Tk3dsColor24Data>(child)) {
                float* color = child->tag == T::MAT_MAP_COL1   ? map->tint1
                               : child->tag == T::MAT_MAP_COL2 ? map->tint2
                               : child->tag == T::MAT_MAP_RCOL ? map->redTint
                               : child->tag == T::MAT_MAP_GCOL ? map->greenTint
                                                              : map->blueTint;
                Tk3dsMatSetColorBytes(color, *data);
            }
            break;
        default:
            break;
        }
        // By now the values, including the name, have been copied into map, so nothing in the
        // record points at the dropped data.
        DropLoadedTreeData3ds(child);
    }
}

void ReadMaterial3ds(Tk3dsChunk* entry, Tk3dsMaterial** place)
{
    // An earlier error ends the call quietly, with the caller's record unchanged.
    if (ErrorPending3ds())
        return;
    if (!entry || !place) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    // Tested before the record is touched, so a wrong chunk leaves an existing material intact.
    if (entry->tag != Tk3dsMatTag::MAT_ENTRY) {
        RaiseError3ds(kTk3dsErrInvalidChunk);
        return;
    }
    // Procedural data a record read before holds is freed, not leaked.
    if (*place)
        for (const Tk3dsMatMapSlot& slot : kTk3dsMatMaps)
            Free3ds(((*place)->*slot.map).sxpData);
    // Follows the freeing above because it clears the sxpData pointers. It also gives defaults to
    // fields that the entry has no chunk for.
    InitMaterial3ds(place);
    Tk3dsMaterial* material = *place;
    // An error stops the loop but does not undo it: *place then holds a partly filled record that
    // the caller still has to release.
    for (Tk3dsChunk* child = entry->children; child && !ErrorPending3ds(); child = child->sibling) {
        // Extension sections (high byte 0x80) and emptied chunks hold nothing of the record.
        if ((static_cast<uint16_t>(child->tag) & 0xFF00) == 0x8000 || child->tag == Tk3dsMatTag::NULL_CHUNK)
            continue;
        // Read in place; the database keeps no data loaded here: what the
        // chunks can read again from their file is dropped after.
        Tk3dsMatReadChild(child, material);
        DropLoadedTreeData3ds(child);
    }
}

// Adds the children of one map below chunk, leaving out values that equal the defaults of
// InitTextureMap3ds. A map with an empty name adds nothing.
void PutTextureMap3ds(Tk3dsChunk* chunk, const Tk3dsTextureMap* map)
{
    using T = Tk3dsMatTag;
    if (!chunk || !map) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    if (!map->name[0])
        return;
    // Adding 0.5 makes the truncation round to the nearest percent for positive values.
    Tk3dsMatPutPercent(chunk, Tk3dsMatPercentWord(static_cast<double>(map->percent) * 100.0 + 0.5));
    Tk3dsMatPutName(chunk, T::MAT_MAPNAME, map->name, 12);
    // Tiling 1, like any unlisted value, sets no bit, which ReadTextureMap3ds turns back into 1.
    uint16_t bits = map->tiling == 2 ? 0x11 : map->tiling == 3 ? 0x01 : 0;
    bits |= map->ignoreAlpha ? 0x100 : 0;
    bits |= map->filtering == 1 ? 0x20 : 0;
    bits |= map->mirror ? 0x02 : 0;
    bits |= map->negative ? 0x08 : 0;
    static constexpr uint16_t kTintBits[] = {0, 0x40, 0x80, 0xC0, 0x200};
    // Keeps the index inside kTintBits; tint 0 or a value out of range adds no bits.
    if (map->tint >= 1 && map->tint <= 4)
        bits |= kTintBits[map->tint];
    if (auto* data = Tk3dsMatNewChild<Tk3dsWordData>(chunk, T::MAT_MAP_TILING))
        data->value = bits;
    const auto putFloat = [chunk](T tag, float value) {
        if (auto* data = Tk3dsMatNewChild<Tk3dsFloatData>(chunk, tag))
            data->value = value;
    };
    // The two scales go out as a pair when either differs: uScale 2 with vScale 1 writes both
    // chunks.
    if (map->uScale != 1.0f || map->vScale != 1.0f) {
        putFloat(T::MAT_MAP_USCALE, map->uScale);
        putFloat(T::MAT_MAP_VSCALE, map->vScale);
    }
    // Offsets follow the same pair rule, with 0 as the value left out.
    if (map->uOffset != 0.0f || map->vOffset != 0.0f) {
        putFloat(T::MAT_MAP_UOFFSET, map->uOffset);
        putFloat(T::MAT_MAP_VOFFSET, map->vOffset);
    }
    if (map->rotation != 0.0f)
        putFloat(T::MAT_MAP_ANG, map->rotation);
    if (map->blur != 0.0f)
        putFloat(T::MAT_MAP_TEXBLUR, map->blur);
    // Tints 2 and 3 use the two-colour form, 4 the three channel colours. Tint 1 is expressed by
    // its bit alone, so no colours are stored for it.
    if (map->tint == 2 || map->tint == 3) {
        Tk3dsMatPutMapColor(chunk, T::MAT_MAP_COL1, map->tint1);
        Tk3dsMatPutMapColor(chunk, T::MAT_MAP_COL2, map->tint2);
    } else if (map->tint == 4) {
        Tk3dsMatPutMapColor(chunk, T::MAT_MAP_RCOL, map->redTint);
        Tk3dsMatPutMapColor(chunk, T::MAT_MAP_GCOL, map->greenTint);
        Tk3dsMatPutMapColor(chunk, T::MAT_MAP_BCOL, map->blueTint);
    }
}

// Writes the material under its name, replacing an entry that already has it. A replaced entry is
// emptied and refilled in place; a new one is added to the library root or the mesh section.
void PutMaterial3ds(Tk3dsDatabase* db, const Tk3dsMaterial* material)
{
    using T = Tk3dsMatTag;
    if (!material && !ErrorPending3ds()) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    if (!CheckDatabaseKind3ds(db, true))
        return;
    Tk3dsChunk* container = Tk3dsMatContainer(db, true);
    if (!container)
        return;
    // The lookup, the name chunk and the list entry all use this one terminated copy, so they
    // cannot disagree.
    char name[sizeof material->name];
    Tk3dsMatCopyName(name, material->name, sizeof name - 1);
    Tk3dsChunk* entry = nullptr;
    FindMaterialEntry3ds(db, name, &entry);
    Tk3dsChunk* kept = nullptr;
    const bool replaced = entry != nullptr;
    if (replaced) {
        // Replaced in place: the entry keeps its position and its extension section.
        Tk3dsChunk* extension = nullptr;
        // Copied before the entry is emptied, since emptying removes the original along with the
        // other children.
        FindChunkDeep3ds(entry, T::XDATA_SECTION, &extension);
        if (extension)
            CopyChunkTree3ds(extension, &kept);
        EmptyChunk3ds(entry);
        // Set again because an emptied chunk does not keep its tag.
        entry->tag = T::MAT_ENTRY;
    } else {
        entry = NewChildChunk3ds(T::MAT_ENTRY, container);
    }
    // Leaving early must still mark the list, as a replaced entry may already be empty, and
    // release the copied extension, which nothing else holds.
    if (!entry || ErrorPending3ds()) {
        DirtyMaterialList3ds(db);
        FreeChunkTree3ds(&kept);
        return;
    }
    Tk3dsMatPutName(entry, T::MAT_NAME, name, 16);
    Tk3dsMatPutColor(entry, T::MAT_AMBIENT, material->ambient);
    Tk3dsMatPutColor(entry, T::MAT_DIFFUSE, material->diffuse);
    Tk3dsMatPutColor(entry, T::MAT_SPECULAR, material->specular);
    Tk3dsMatPutPercentHolder(entry, T::MAT_SHININESS, Tk3dsMatTruncatedPercent(material->shininess));
    Tk3dsMatPutPercentHolder(entry, T::MAT_SHIN2PCT, Tk3dsMatTruncatedPercent(material->shininessStrength));
    Tk3dsMatPutPercentHolder(entry, T::MAT_TRANSPARENCY, Tk3dsMatTruncatedPercent(material->transparency));
    // The word stores the size and MAT_XPFALLIN the sign: -0.3 is written as 30 plus the flag.
    // This one is rounded, while the neighbouring percentages are truncated.
    const double falloff = std::fabs(static_cast<double>(material->transparencyFalloff)) * 100.0;
    Tk3dsMatPutPercentHolder(entry, T::MAT_XPFALL, Tk3dsMatPercentWord(std::round(falloff)));
    Tk3dsMatPutFlag(entry, material->transparencyFalloff < 0.0f, T::MAT_XPFALLIN);
    Tk3dsMatPutPercentHolder(entry, T::MAT_REFBLUR, Tk3dsMatTruncatedPercent(material->reflectionBlur));
    if (auto* data = Tk3dsMatNewChild<Tk3dsWordData>(entry, T::MAT_SHADING))
        data->value = static_cast<uint16_t>(material->shading);
    Tk3dsMatPutPercentHolder(entry, T::MAT_SELF_ILPCT, Tk3dsMatTruncatedPercent(material->selfIllumination));
    Tk3dsMatPutFlag(entry, material->twoSided, T::MAT_TWO_SIDE);
    if (auto* data = Tk3dsMatNewChild<Tk3dsFloatData>(entry, T::MAT_WIRESIZE))
        data->value = material->wireSize;
    Tk3dsMatPutFlag(entry, material->useReflectionBlur, T::MAT_USE_REFBLUR);
    Tk3dsMatPutFlag(entry, material->useFalloff, T::MAT_USE_XPFALL);
    Tk3dsMatPutFlag(entry, material->selfIlluminated, T::MAT_SELF_ILLUM);
    Tk3dsMatPutFlag(entry, material->additive, T::MAT_ADDITIVE);
    Tk3dsMatPutFlag(entry, material->wire, T::MAT_WIRE);
    Tk3dsMatPutFlag(entry, material->wireAbsolute, T::MAT_WIREABS);
    Tk3dsMatPutFlag(entry, material->faceMap, T::MAT_FACEMAP);
    Tk3dsMatPutFlag(entry, material->phongSoft, T::MAT_PHONGSOFT);
    // The two reflection maps are left out here because the reflection map follows a rule of its
    // own below.
    for (const Tk3dsMatMapSlot& slot : kTk3dsMatMaps)
        if (slot.mapTag != T::MAT_REFLMAP && slot.mapTag != T::MAT_REFLMASK)
            Tk3dsMatPutMap(entry, slot, material->*slot.map);
    const Tk3dsTextureMap& reflection = material->reflection;
    // Automatic reflection needs this chunk even without a map file, and the name is then written
    // empty. Only strength and name are stored; tiling, scale and tints are not written for this
    // map.
    if (reflection.name[0] || material->autoReflection) {
        Tk3dsChunk* chunk = NewChildChunk3ds(T::MAT_REFLMAP, entry);
        if (chunk) {
            Tk3dsMatPutPercent(chunk, Tk3dsMatTruncatedPercent(reflection.percent));
            Tk3dsMatPutName(chunk, T::MAT_MAPNAME, reflection.name, 12);
        }
    }
    // Row 15 of the table is the reflection mask, so inserting or reordering rows means changing
    // this index.
    Tk3dsMatPutMap(entry, kTk3dsMatMaps[15], material->reflectionMask);
    if (material->autoReflection) {
        if (auto* data = Tk3dsMatNewChild<Tk3dsAutoReflectionData>(entry, T::MAT_ACUBIC)) {
            // The masks share bit 0x01, which is set in any case: neither flag gives 0x01, A gives
            // 0x09, B gives 0x11 and both give 0x19. The reader tests the same masks.
            data->flags = static_cast<uint16_t>((material->autoReflFlagA ? 0x09 : 0x01) |
                                                (material->autoReflFlagB ? 0x11 : 0));
            data->mapSize = static_cast<uint32_t>(material->autoReflMapSize);
            data->frameStep = static_cast<uint32_t>(material->autoReflFrameStep);
        }
    }
    // The kept extension ends in exactly one place: freed after an error, otherwise handed to the
    // entry, which then owns it.
    if (kept) {
        if (ErrorPending3ds())
            FreeChunkTree3ds(&kept);
        else
            InsertChildInOrder3ds(entry, kept);
    }
    // A replaced entry keeps its place and name, so its list entry stays right.
    if (ErrorPending3ds())
        DirtyMaterialList3ds(db);
    else if (!replaced)
        NoteNewMaterialEntry3ds(db, entry, name);
}

// The list is marked dirty even when no entry has the name; an earlier or lookup error returns
// before that.
void DeleteMaterialByName3ds(Tk3dsDatabase* db, const char* name)
{
    Tk3dsChunk* entry = nullptr;
    FindMaterialEntry3ds(db, name, &entry);
    if (ErrorPending3ds())
        return;
    // The entry is emptied and not unlinked here, so its chunk is not taken out of the container
    // by this function.
    if (entry)
        EmptyChunk3ds(entry);
    DirtyMaterialList3ds(db);
}

// Here the list is marked dirty only when an entry was actually emptied.
void DeleteMaterialByIndex3ds(Tk3dsDatabase* db, uint32_t index)
{
    if (Tk3dsChunk* entry = FindMaterialEntryByIndex3ds(db, index)) {
        EmptyChunk3ds(entry);
        DirtyMaterialList3ds(db);
    }
}

namespace {

// Puts a copy of entry into destination in place of any material called name. The name is passed
// separately, so it has to match the one stored in the entry, or the wrong material would be
// removed.
void Tk3dsMatCopyEntry(Tk3dsDatabase* destination, Tk3dsChunk* entry, const char* name)
{
    if (!CheckDatabaseKind3ds(destination, true))
        return;
    Tk3dsChunk* container = Tk3dsMatContainer(destination, false);
    // Removing the old entry before inserting keeps the destination from holding two materials of
    // one name.
    DeleteMaterialByName3ds(destination, name);
    if (!container || ErrorPending3ds())
        return;
    Tk3dsChunk* copy = nullptr;
    // The whole tree is duplicated, extension sections included, without passing through a
    // Tk3dsMaterial, so chunks that the record cannot hold survive the copy.
    CopyChunkTree3ds(entry, &copy);
    InsertChildInOrder3ds(container, copy);
    // Needed again after the deletion has marked the list, because the insertion changes the
    // entries once more.
    DirtyMaterialList3ds(destination);
}

} // namespace

void CopyMaterialByName3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, const char* name)
{
    // The destination is checked before the source is searched, so an unsuitable target ends the
    // call early.
    if (!CheckDatabaseKind3ds(destination, true))
        return;
    Tk3dsChunk* entry = nullptr;
    FindMaterialEntry3ds(source, name, &entry);
    // A name missing from the source copies nothing, and the destination keeps its own material of
    // that name.
    if (entry && !ErrorPending3ds())
        Tk3dsMatCopyEntry(destination, entry, name);
}

void CopyMaterialByIndex3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, uint32_t index)
{
    if (!CheckDatabaseKind3ds(destination, true))
        return;
    Tk3dsChunk* entry = FindMaterialEntryByIndex3ds(source, index);
    if (!entry)
        return;
    // The copy replaces by name, so the entry's name has to be read first.
    Tk3dsChunk* nameChunk = nullptr;
    FindChunkDeep3ds(entry, Tk3dsMatTag::MAT_NAME, &nameChunk);
    const auto* data = nameChunk ? Tk3dsMatData<Tk3dsNameData>(nameChunk) : nullptr;
    // An entry without a usable name counts as an invalid chunk, unless the load has already left
    // an error pending, which is then kept.
    if (!data || !data->name) {
        if (!ErrorPending3ds())
            RaiseError3ds(kTk3dsErrInvalidChunk);
        return;
    }
    char name[64];
    // Must come before the drop on the next line, since data->name belongs to the chunk's loaded
    // data.
    Tk3dsMatCopyName(name, data->name, sizeof name - 1);
    DropLoadedData3ds(nameChunk);
    Tk3dsMatCopyEntry(destination, entry, name);
}
