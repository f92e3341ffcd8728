// The chunk catalogue: per-tag data records, read and written field by field
// in file order, arrays in one stream call each.
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkCatalogue.h"

#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkRecords.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkTables.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsError.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsFileTable.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMemory.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsPrimitives.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsTagCache.h"

#include <bit>
#include <cstddef>
#include <cstring>

// Turns a chunk tag into a record kind, and from that answer allocates, reads, writes, copies and
// frees the tag's in-memory record. Flat records are driven by small layout tables; the other
// kinds have a case in each record function's switch, so a new kind has to be added to all of
// them. Loading expects the file to stand just behind the chunk's six-byte header, and sizes are
// checked against chunk and file before arrays are allocated. The file position, the pending error
// and the tag cache are shared state. A record owns its strings and arrays until FreeRecord3ds
// gets it with the same tag.
static_assert(sizeof(Tk3dsPoint) == 12 && sizeof(Tk3dsTexPoint) == 8 && sizeof(Tk3dsFace) == 8,
              "arrays of points and faces move as packed floats and words");

namespace tk3dscatalogue {

// One run of equal scalars of a fixed record: type 'b' byte, 'w' word, 'd' dword, 'f' float.
struct Field
{
    // Floats and dwords take the same four-byte path and differ only as documentation of the
    // record; the code tells apart just 'b', 'w' and everything else.
    char type;
    uint8_t count;
    // Place of the run in the memory record only. In the file the runs follow each other without
    // gaps, so the order of the fields in a layout is the file order.
    uint16_t offset;
};

// Describes a flat record twice over: its size in memory, compiler padding included, and the runs
// that make up its packed file form. FileSize derives the second from the fields, so the two sizes
// can differ.
struct FixedLayout
{
    uint16_t recordSize;
    uint8_t fieldCount;
    // Room for six runs; fieldCount says how many are in use, and the loops never look at the
    // rest.
    Field fields[6];
};

// Narrows offsetof to the 16-bit offset of Field, since brace initialisation refuses a narrowing
// that is not known to fit.
#define TK3DS_AT(record, member) static_cast<uint16_t>(offsetof(record, member))

constexpr FixedLayout kByte = {sizeof(Tk3dsByteData), 1, {{'b', 1, 0}}};
constexpr FixedLayout kWord = {sizeof(Tk3dsWordData), 1, {{'w', 1, 0}}};
constexpr FixedLayout kDword = {sizeof(Tk3dsDwordData), 1, {{'d', 1, 0}}};
constexpr FixedLayout kFloat = {sizeof(Tk3dsFloatData), 1, {{'f', 1, 0}}};
constexpr FixedLayout kColorF = {sizeof(Tk3dsColorFData), 1, {{'f', 3, 0}}};
constexpr FixedLayout kColor24 = {sizeof(Tk3dsColor24Data), 1, {{'b', 3, 0}}};
constexpr FixedLayout kPoint = {sizeof(Tk3dsPointData), 1, {{'f', 3, 0}}};
constexpr FixedLayout kRange = {sizeof(Tk3dsRangeData), 1, {{'f', 4, 0}}};
// The flags need their own run because they are a dword behind three floats: 3 * 4 + 4 = 16 bytes
// in the file.
constexpr FixedLayout kLayerFog = {sizeof(Tk3dsLayerFogData), 2,
                                   {{'f', 3, 0}, {'d', 1, TK3DS_AT(Tk3dsLayerFogData, flags)}}};
constexpr FixedLayout kView = {sizeof(Tk3dsViewData), 2,
                               {{'f', 1, TK3DS_AT(Tk3dsViewData, width)}, {'f', 3, TK3DS_AT(Tk3dsViewData, target)}}};
constexpr FixedLayout kUserView = {
    sizeof(Tk3dsUserViewData), 2,
    {{'f', 4, TK3DS_AT(Tk3dsUserViewData, width)}, {'f', 3, TK3DS_AT(Tk3dsUserViewData, target)}}};
constexpr FixedLayout kViewportLayout = {sizeof(Tk3dsViewportLayoutData), 1, {{'w', 7, 0}}};
constexpr FixedLayout kViewportSize = {sizeof(Tk3dsViewportSizeData), 1, {{'w', 4, 0}}};
// The part of a viewport in front of its camera name.
constexpr FixedLayout kViewport = {sizeof(Tk3dsViewportData), 3,
                                   {{'w', 7, 0},
                                    {'f', 4, TK3DS_AT(Tk3dsViewportData, zoom)},
                                    {'f', 2, TK3DS_AT(Tk3dsViewportData, horizontalAngle)}}};
constexpr FixedLayout kMeshMatrix = {sizeof(Tk3dsMeshMatrixData), 1, {{'f', 12, 0}}};
// One word and 21 floats make 2 + 21 * 4 = 86 bytes in the file, the longest of these layouts. The
// float run starts at the offset of tileX, so padding behind the word in memory does not shift the
// values.
constexpr FixedLayout kTextureInfo = {sizeof(Tk3dsMeshTextureInfoData), 2,
                                      {{'w', 1, 0}, {'f', 21, TK3DS_AT(Tk3dsMeshTextureInfoData, tileX)}}};
constexpr FixedLayout kSpotlight = {sizeof(Tk3dsSpotlightData), 1, {{'f', 5, 0}}};
constexpr FixedLayout kLocalShadow = {sizeof(Tk3dsLocalShadowData), 2,
                                      {{'f', 2, 0}, {'w', 1, TK3DS_AT(Tk3dsLocalShadowData, mapSize)}}};
constexpr FixedLayout kCamera = {sizeof(Tk3dsCameraData), 1, {{'f', 8, 0}}};
constexpr FixedLayout kCameraRanges = {sizeof(Tk3dsCameraRangesData), 1, {{'f', 2, 0}}};
// Two bytes, one word and two dwords give 2 + 2 + 8 = 12 bytes in the file.
constexpr FixedLayout kAutoReflection = {
    sizeof(Tk3dsAutoReflectionData), 3,
    {{'b', 2, 0}, {'w', 1, TK3DS_AT(Tk3dsAutoReflectionData, flags)}, {'d', 2, TK3DS_AT(Tk3dsAutoReflectionData, mapSize)}}};
constexpr FixedLayout kSegment = {sizeof(Tk3dsSegmentData), 1, {{'d', 2, 0}}};
constexpr FixedLayout kBoundingBox = {sizeof(Tk3dsBoundingBoxData), 1, {{'f', 6, 0}}};

#undef TK3DS_AT

// The 21 floats are copied as one run from tileX on. The last of them must therefore lie 20
// floats, or 80 bytes, behind the first; a member put between them would break the build here
// instead of shifting values silently.
static_assert(offsetof(Tk3dsMeshTextureInfoData, cylinderIconHeight) ==
                  offsetof(Tk3dsMeshTextureInfoData, tileX) + 20 * sizeof(float),
              "the texture info's floats are contiguous");
// kViewport moves four floats as one run starting at zoom, so the next member has to begin exactly
// 16 bytes later.
static_assert(offsetof(Tk3dsViewportData, horizontalAngle) == offsetof(Tk3dsViewportData, zoom) + 16,
              "zoom and center are contiguous");

// What a tag resolves to. The layout is set for the kinds Fixed and Viewport and null for the
// others, so code may follow it only after testing the kind.
struct Entry
{
    Tk3dsRecordKind kind;
    const FixedLayout* fixed;
};

// Tags are grouped by the shape of their data, not by meaning, so unrelated tags share one layout.
// A tag moved to another group changes the type behind its record pointer, and code that casts
// such records has to change with it.
Entry LookupByTag(Tk3dsChunkTag tag)
{
    using T = Tk3dsChunkTag;
    using K = Tk3dsRecordKind;
    switch (tag) {
    case T::M3D_VERSION: case T::MESH_VERSION: case T::SHADOW_RANGE: case T::KFCURTIME:
        return {K::Fixed, &kDword};
    case T::COLOR_F: case T::LIN_COLOR_F:
        return {K::Fixed, &kColorF};
    case T::COLOR_24: case T::LIN_COLOR_24: case T::MAT_MAP_COL1: case T::MAT_MAP_COL2: case T::MAT_MAP_RCOL:
    case T::MAT_MAP_GCOL: case T::MAT_MAP_BCOL:
        return {K::Fixed, &kColor24};
    case T::INT_PERCENTAGE: case T::SHADOW_MAP_SIZE: case T::SHADOW_SAMPLES: case T::MAT_SHADING:
    case T::MAT_BUMP_PERCENT: case T::MAT_MAP_TILING: case T::NODE_ID:
        return {K::Fixed, &kWord};
    case T::FLOAT_PERCENTAGE: case T::MASTER_SCALE: case T::V_GRADIENT: case T::LO_SHADOW_BIAS:
    case T::HI_SHADOW_BIAS: case T::SHADOW_FILTER: case T::RAY_BIAS: case T::DL_SPOT_ROLL: case T::DL_SPOT_ASPECT:
    case T::DL_RAY_BIAS: case T::DL_INNER_RANGE: case T::DL_OUTER_RANGE: case T::DL_MULTIPLIER:
    case T::MAT_WIRESIZE: case T::MAT_MAP_TEXBLUR: case T::MAT_MAP_USCALE: case T::MAT_MAP_VSCALE:
    case T::MAT_MAP_UOFFSET: case T::MAT_MAP_VOFFSET: case T::MAT_MAP_ANG: case T::MORPH_SMOOTH:
        return {K::Fixed, &kFloat};
    case T::MESH_COLOR:
        return {K::Fixed, &kByte};
    case T::O_CONSTS: case T::N_DIRECT_LIGHT: case T::PIVOT:
        return {K::Fixed, &kPoint};
    case T::FOG: case T::DISTANCE_CUE:
        return {K::Fixed, &kRange};
    case T::LAYER_FOG:
        return {K::Fixed, &kLayerFog};
    case T::VIEW_TOP: case T::VIEW_BOTTOM: case T::VIEW_LEFT: case T::VIEW_RIGHT: case T::VIEW_FRONT:
    case T::VIEW_BACK:
        return {K::Fixed, &kView};
    case T::VIEW_USER:
        return {K::Fixed, &kUserView};
    case T::VIEWPORT_LAYOUT:
        return {K::Fixed, &kViewportLayout};
    case T::VIEWPORT_SIZE:
        return {K::Fixed, &kViewportSize};
    // Has a layout but is not Fixed, because a camera name owned by the record follows the
    // numbers. That keeps it out of LoadFixedRecordInto3ds, which handles flat records only.
    case T::VIEWPORT_DATA: case T::VIEWPORT_DATA_3:
        return {K::Viewport, &kViewport};
    case T::MESH_MATRIX:
        return {K::Fixed, &kMeshMatrix};
    case T::MESH_TEXTURE_INFO:
        return {K::Fixed, &kTextureInfo};
    case T::DL_SPOTLIGHT:
        return {K::Fixed, &kSpotlight};
    case T::DL_LOCAL_SHADOW2:
        return {K::Fixed, &kLocalShadow};
    case T::N_CAMERA:
        return {K::Fixed, &kCamera};
    case T::CAM_RANGES:
        return {K::Fixed, &kCameraRanges};
    case T::MAT_ACUBIC:
        return {K::Fixed, &kAutoReflection};
    case T::KFSEG:
        return {K::Fixed, &kSegment};
    case T::BOUNDBOX:
        return {K::Fixed, &kBoundingBox};
    case T::BIT_MAP: case T::VIEW_CAMERA: case T::NAMED_OBJECT: case T::PROC_NAME: case T::DL_SPOT_PROJECTOR:
    case T::DL_EXCLUDE: case T::MAT_NAME: case T::MAT_MAPNAME: case T::INSTANCE_NAME:
        return {K::Name, nullptr};
    // Differs from Name only when loading: the text may run to the end of the chunk instead of
    // stopping at 63 characters.
    case T::XDATA_APPNAME: case T::XDATA_STRING:
        return {K::LongName, nullptr};
    // Exists in memory only: the record can be created, copied and freed, while LoadRecord3ds and
    // StoreRecord3ds both pass over it.
    case T::PARENT_NAME:
        return {K::ParentName, nullptr};
    // Opaque bytes that take up the whole content. Unlike Raw, a Block is not cut down to the
    // length OwnDataLayout3ds reports.
    case T::XDATA_ENTRY: case T::PROC_DATA: case T::MAT_SXP_TEXT_DATA: case T::MAT_SXP_TEXT2_DATA:
    case T::MAT_SXP_OPAC_DATA: case T::MAT_SXP_BUMP_DATA: case T::MAT_SXP_SPEC_DATA: case T::MAT_SXP_SHIN_DATA:
    case T::MAT_SXP_SELFI_DATA: case T::MAT_SXP_TEXT_MASKDATA: case T::MAT_SXP_TEXT2_MASKDATA:
    case T::MAT_SXP_OPAC_MASKDATA: case T::MAT_SXP_BUMP_MASKDATA: case T::MAT_SXP_SPEC_MASKDATA:
    case T::MAT_SXP_SHIN_MASKDATA: case T::MAT_SXP_SELFI_MASKDATA: case T::MAT_SXP_REFL_MASKDATA:
        return {K::Block, nullptr};
    case T::POINT_ARRAY:
        return {K::PointArray, nullptr};
    case T::POINT_FLAG_ARRAY:
        return {K::PointFlagArray, nullptr};
    case T::FACE_ARRAY:
        return {K::FaceArray, nullptr};
    case T::MSH_MAT_GROUP:
        return {K::MaterialGroup, nullptr};
    case T::TEX_VERTS:
        return {K::TexVerts, nullptr};
    case T::SMOOTH_GROUP:
        return {K::SmoothGroup, nullptr};
    case T::MSH_BOXMAP:
        return {K::BoxMap, nullptr};
    case T::KFHDR:
        return {K::KeyframerHeader, nullptr};
    case T::NODE_HDR:
        return {K::NodeHeader, nullptr};
    case T::POS_TRACK_TAG: case T::ROT_TRACK_TAG: case T::SCL_TRACK_TAG: case T::FOV_TRACK_TAG:
    case T::ROLL_TRACK_TAG: case T::COL_TRACK_TAG: case T::MORPH_TRACK_TAG: case T::HOT_TRACK_TAG:
    case T::FALL_TRACK_TAG: case T::HIDE_TRACK_TAG:
        return {K::Track, nullptr};
    // Tags without a record of their own. NewRecord3ds and LoadRecord3ds answer null for them
    // without raising an error.
    case T::SOLID_BGND: case T::AMBIENT_LIGHT: case T::DEFAULT_VIEW: case T::MDATA: case T::MLIBMAGIC:
    case T::M3DMAGIC: case T::XDATA_SECTION: case T::XDATA_GROUP: case T::CMAGIC: case T::N_TRI_OBJECT:
    case T::MAT_ENTRY: case T::MAT_AMBIENT: case T::MAT_DIFFUSE: case T::MAT_SPECULAR: case T::MAT_SHININESS:
    case T::MAT_SHIN2PCT: case T::MAT_SHIN3PCT: case T::MAT_TRANSPARENCY: case T::MAT_XPFALL:
    case T::MAT_REFBLUR: case T::MAT_SELF_ILPCT: case T::MAT_TEXMAP: case T::MAT_SPECMAP: case T::MAT_OPACMAP:
    case T::MAT_REFLMAP: case T::MAT_BUMPMAP: case T::MAT_TEX2MAP: case T::MAT_SHINMAP: case T::MAT_SELFIMAP:
    case T::MAT_TEXMASK: case T::MAT_TEX2MASK: case T::MAT_OPACMASK: case T::MAT_BUMPMASK: case T::MAT_SHINMASK:
    case T::MAT_SPECMASK: case T::MAT_SELFIMASK: case T::MAT_REFLMASK: case T::KFDATA: case T::AMBIENT_NODE_TAG:
    case T::OBJECT_NODE_TAG: case T::CAMERA_NODE_TAG: case T::TARGET_NODE_TAG: case T::LIGHT_NODE_TAG:
    case T::L_TARGET_NODE_TAG: case T::SPOTLIGHT_NODE_TAG:
        return {K::None, nullptr};
    // A tag not named above keeps its bytes as they are, so StoreRecord3ds can write them back
    // unchanged.
    default:
        return {K::Raw, nullptr};
    }
}

// Every fixed layout LookupByTag answers, for the codes of the tag cache.
constexpr const FixedLayout* kFixedLayouts[] = {
    &kByte,       &kWord,          &kDword,        &kFloat,          &kColorF,     &kColor24,
    &kPoint,      &kRange,         &kLayerFog,     &kView,           &kUserView,   &kViewportLayout,
    &kViewportSize, &kViewport,    &kMeshMatrix,   &kTextureInfo,    &kSpotlight,  &kLocalShadow,
    &kCamera,     &kCameraRanges,  &kAutoReflection, &kSegment,      &kBoundingBox};
constexpr int kFixedLayoutCount = int(sizeof kFixedLayouts / sizeof kFixedLayouts[0]);

// An entry as a nonzero code: the kind plus one in the low five bits, the
// layout's place in kFixedLayouts plus one above (0 without a layout); 0 for
// an entry with a layout missing from the list.
uint16_t EncodeEntry(Tk3dsChunkTag tag)
{
    // As an example, kDword stands at place 2 of the list, so its layout number is 3 and the code
    // is 3 << 5 = 96 plus the kind plus one. The kind plus one must stay below 32, or it would run
    // into the layout bits.
    const Entry entry = LookupByTag(tag);
    int layout = 0;
    if (entry.fixed) {
        while (layout < kFixedLayoutCount && kFixedLayouts[layout] != entry.fixed)
            ++layout;
        if (layout == kFixedLayoutCount)
            return 0;
        // Moves the place up by one so that 0 can stand for an entry without a layout; Lookup
        // takes the one off again.
        ++layout;
    }
    return static_cast<uint16_t>(layout << 5 | (static_cast<int>(entry.kind) + 1));
}

// Shared by all look-ups. What it holds are places in kFixedLayouts, valid for the running program
// only, so the list can be reordered freely between builds.
Tk3dsTagCache gEntries;

// LookupByTag's answer, from the tag cache after the tag's first look-up.
Entry Lookup(Tk3dsChunkTag tag)
{
    const uint16_t code = gEntries.Get(tag, EncodeEntry);
    // A code of 0 holds no entry, so the switch is asked directly. A layout forgotten in
    // kFixedLayouts therefore costs time on each look-up but still gives the right answer.
    if (code == 0)
        return LookupByTag(tag);
    // Undoes EncodeEntry: a code of 96 plus the kind part gives layout 3, which is
    // kFixedLayouts[2], the dword layout.
    const int layout = code >> 5;
    return {static_cast<Tk3dsRecordKind>((code & 31) - 1), layout ? kFixedLayouts[layout - 1] : nullptr};
}

// Size of the record itself in memory, without the strings and arrays it points to. A result of 0
// means there is no record for the kind, and NewRecord3ds and DuplicateRecord3ds turn that into
// null.
size_t RecordSize(const Entry& entry)
{
    using K = Tk3dsRecordKind;
    switch (entry.kind) {
    case K::None: return 0;
    // A viewport's recordSize is the sizeof of the whole struct, camera name pointer included,
    // although its layout describes only the numbers.
    case K::Fixed: case K::Viewport: return entry.fixed->recordSize;
    case K::Name: case K::LongName: case K::ParentName: return sizeof(Tk3dsNameData);
    case K::Raw: case K::Block: return sizeof(Tk3dsBlockData);
    case K::PointArray: return sizeof(Tk3dsPointArrayData);
    case K::PointFlagArray: return sizeof(Tk3dsPointFlagArrayData);
    case K::FaceArray: return sizeof(Tk3dsFaceArrayData);
    case K::MaterialGroup: return sizeof(Tk3dsMaterialGroupData);
    case K::TexVerts: return sizeof(Tk3dsTexVertsData);
    case K::SmoothGroup: return sizeof(Tk3dsSmoothGroupData);
    case K::BoxMap: return sizeof(Tk3dsBoxMapData);
    case K::KeyframerHeader: return sizeof(Tk3dsKeyframerHeaderData);
    case K::NodeHeader: return sizeof(Tk3dsNodeHeaderData);
    case K::Track: return sizeof(Tk3dsTrackData);
    }
    return 0;
}

uint32_t FieldWidth(char type)
{
    return type == 'b' ? 1 : type == 'w' ? 2 : 4;
}

// Adds up the packed runs and so leaves out padding. The camera layout gives 8 * 4 = 32 bytes. For
// a viewport the result covers the numbers alone, 14 + 16 + 8 = 38 bytes; the name is added by the
// caller.
uint32_t FileSize(const FixedLayout& layout)
{
    uint32_t bytes = 0;
    for (int i = 0; i < layout.fieldCount; ++i)
        bytes += FieldWidth(layout.fields[i].type) * layout.fields[i].count;
    return bytes;
}

// Fixed records are at most 80 bytes in the file.
constexpr uint32_t kMaxFixedBytes = 96;

// Reads the packed bytes in one call and then scatters the runs to their offsets. Padding in the
// record is not written. The callers have checked that the bytes are there; this function makes no
// check of its own. The file form must not exceed kMaxFixedBytes, or the stack buffer overflows.
void LoadFixed(const FixedLayout& layout, void* record)
{
    uint8_t bytes[kMaxFixedBytes];
    const uint32_t size = FileSize(layout);
    LoadBytes3ds(size, bytes);
    const uint8_t* from = bytes;
    auto* base = static_cast<uint8_t*>(record);
    for (int i = 0; i < layout.fieldCount; ++i) {
        const Field& field = layout.fields[i];
        uint8_t* to = base + field.offset;
        // File order is host order here: a run of scalars is its bytes.
        if constexpr (std::endian::native == std::endian::little) {
            const uint32_t run = FieldWidth(field.type) * field.count;
            std::memcpy(to, from, run);
            from += run;
            continue;
        }
        // On a big-endian host each scalar is converted separately, and source and target both
        // advance by its width.
        for (int n = 0; n < field.count; ++n) {
            switch (field.type) {
            case 'b': *to = *from; break;
            case 'w': { const uint16_t v = WordFromFile3ds(from); std::memcpy(to, &v, 2); break; }
            // Floats pass through as 32-bit patterns and are never loaded as floats, so the bits
            // reach the record unaltered. The memcpy also avoids aliasing and alignment trouble.
            default: { const uint32_t v = DwordFromFile3ds(from); std::memcpy(to, &v, 4); break; }
            }
            from += FieldWidth(field.type);
            to += FieldWidth(field.type);
        }
    }
}

// Gathers the runs in the order LoadFixed reads them and writes them with one call. It converts
// each scalar on every host, since the result has to go through a packed buffer anyway.
void StoreFixed(const FixedLayout& layout, const void* record)
{
    uint8_t bytes[kMaxFixedBytes];
    uint8_t* to = bytes;
    const auto* base = static_cast<const uint8_t*>(record);
    for (int i = 0; i < layout.fieldCount; ++i) {
        const Field& field = layout.fields[i];
        const uint8_t* from = base + field.offset;
        for (int n = 0; n < field.count; ++n) {
            switch (field.type) {
            case 'b': *to = *from; break;
            case 'w': { uint16_t v; std::memcpy(&v, from, 2); WordToFile3ds(v, to); break; }
            default: { uint32_t v; std::memcpy(&v, from, 4); DwordToFile3ds(v, to); break; }
            }
            from += FieldWidth(field.type);
            to += FieldWidth(field.type);
        }
    }
    // The distance the write pointer has moved is the file size, so it needs no separate FileSize
    // call.
    StoreBytes3ds(static_cast<uint32_t>(to - bytes), bytes);
}

// Bytes of the chunk's content still ahead of the current position.
uint64_t ChunkBytesLeft(const Tk3dsChunk* chunk)
{
    // A chunk's size counts its six-byte header, and its position is where that header starts.
    // With position 100, size 26 and the file at 106, the end is 126 and 20 bytes are left. The
    // sum is made in 64 bits so that a huge size cannot wrap round to a small end.
    const uint64_t end = uint64_t(chunk->position) + chunk->size;
    const uint64_t at = TellCurrentFile3ds();
    // A position at or behind the end gives 0; a plain subtraction of unsigned values would give
    // an enormous remainder instead.
    return at < end ? end - at : 0;
}

// Whether count elements of elementSize bytes stand within the chunk and the
// file; a count beyond either raises 4 before anything is allocated.
bool Fits(const Tk3dsChunk* chunk, uint64_t count, uint64_t elementSize)
{
    // Comes first because the count usually stems from a read just before; if that read failed,
    // the number means nothing and the first error should stand.
    if (ErrorPending3ds())
        return false;
    // Both limits count from the current position, so whatever was read in front of the array is
    // already taken off. The product is 64 bits wide: 65535 points of 12 bytes come to 786420. A
    // count of 0 always passes.
    if (count * elementSize > ChunkBytesLeft(chunk) || count * elementSize > RemainingBytes3ds()) {
        RaiseError3ds(kTk3dsErrInvalidChunk);
        return false;
    }
    return true;
}

// Scalars of width bytes, count of them, read in one call and turned to host order in place.
void LoadScalars(void* values, uint64_t count, uint32_t width)
{
    // An empty array has a null pointer from NewArray or NewArrayForOverwrite, so nothing may
    // touch values here.
    if (count == 0)
        return;
    LoadBytes3ds(static_cast<uint32_t>(count * width), values);
    // File order is host order here: the bytes are the values.
    if constexpr (std::endian::native == std::endian::little)
        return;
    auto* bytes = static_cast<uint8_t*>(values);
    // Only widths 2 and 4 occur; anything other than 2 is treated as four bytes. Each value is
    // read from its place before being written back to it, so no second buffer is needed.
    if (width == 2) {
        for (uint64_t i = 0; i < count; ++i) {
            const uint16_t v = WordFromFile3ds(bytes + 2 * i);
            std::memcpy(bytes + 2 * i, &v, 2);
        }
    } else {
        for (uint64_t i = 0; i < count; ++i) {
            const uint32_t v = DwordFromFile3ds(bytes + 4 * i);
            std::memcpy(bytes + 4 * i, &v, 4);
        }
    }
}

// The counterpart of LoadScalars. Conversion cannot happen in place because the caller's record is
// const, so a big-endian host goes through a stack buffer in steps. A count of 0 writes nothing
// and does not look at the pointer.
void StoreScalars(const void* values, uint64_t count, uint32_t width)
{
    if constexpr (std::endian::native == std::endian::little) {
        if (count)
            StoreBytes3ds(static_cast<uint32_t>(count * width), values);
        return;
    }
    uint8_t buffer[4096];
    const auto* from = static_cast<const uint8_t*>(values);
    // Full elements only: 4096 bytes hold 2048 words or 1024 dwords, so 2500 dwords go out in
    // steps of 1024, 1024 and 452.
    const uint64_t perStep = sizeof buffer / width;
    for (uint64_t done = 0; done < count && !ErrorPending3ds();) {
        const uint64_t step = count - done < perStep ? count - done : perStep;
        for (uint64_t i = 0; i < step; ++i, from += width) {
            if (width == 2) {
                uint16_t v;
                std::memcpy(&v, from, 2);
                WordToFile3ds(v, buffer + 2 * i);
            } else {
                uint32_t v;
                std::memcpy(&v, from, 4);
                DwordToFile3ds(v, buffer + 4 * i);
            }
        }
        StoreBytes3ds(static_cast<uint32_t>(step * width), buffer);
        done += step;
    }
}

template <typename T>
T* NewArray(uint64_t count)
{
    // Gives null for an empty array. Tracks use this one and not NewArrayForOverwrite, because
    // their loop may stop at an error before every key is filled.
    return count ? static_cast<T*>(AllocArray3ds("chunk3ds", 20, count, sizeof(T))) : nullptr;
}

// An array whose every element the caller writes at once: not zeroed.
template <typename T>
T* NewArrayForOverwrite(uint64_t count, int site)
{
    return count ? static_cast<T*>(AllocArrayForOverwrite3ds("chunk3ds", site, count, sizeof(T))) : nullptr;
}

// Returns a block the caller owns, or null when there is nothing to copy. A source with a pointer
// but a zero size thus becomes null in the copy.
void* CopyBytes(const void* from, uint64_t bytes)
{
    if (!from || bytes == 0)
        return nullptr;
    void* copy = AllocArray3ds("chunk3ds", 21, bytes, 1);
    std::memcpy(copy, from, bytes);
    return copy;
}

char* CopyText(const char* text)
{
    // Keeps a missing string missing, so a duplicate can still be told apart from a record with an
    // empty name.
    return text ? DupString3ds(text) : nullptr;
}

// A counted array of scalars: the count word, then count elements of
// scalarsPerElement scalars of width bytes.
template <typename Element>
void LoadCountedArray(const Tk3dsChunk* chunk, uint16_t* count, Element** elements, uint32_t scalarsPerElement,
                      uint32_t width)
{
    *count = LoadWord3ds();
    // The count is already in the record at this point. If the check fails, the array pointer
    // stays as it was while the error is pending, so a caller must ask for the error before
    // trusting the count.
    if (!Fits(chunk, *count, uint64_t(scalarsPerElement) * width))
        return;
    // Every element is read (a short read zeroes what it misses).
    *elements = NewArrayForOverwrite<Element>(*count, 25);
    // The element type has to be exactly as large as its scalars together, which the assertion on
    // points and faces at the top ensures. Eight points are 8 * 3 = 24 floats, or 96 bytes.
    LoadScalars(*elements, uint64_t(*count) * scalarsPerElement, width);
}

// Fills one key's slot in the values array. All slots of a track are equally large in memory,
// while in the file a morph name takes only its own length and a hide key has no value at all.
uint32_t LoadTrackValue(Tk3dsChunkTag tag, uint8_t* value)
{
    using T = Tk3dsChunkTag;
    switch (tag) {
    case T::MORPH_TRACK_TAG:
        LoadStringInto3ds(reinterpret_cast<char*>(value), kTk3dsMorphNameSize);
        return 0;
    case T::HIDE_TRACK_TAG:
        return 0;
    default:
        LoadScalars(value, TrackValueSize3ds(tag) / 4, 4);
        return 0;
    }
}

// Reads the track header, then keys and values, which alternate in the file but are kept in two
// parallel arrays: key i belongs to the value at i * valueSize.
void LoadTrack(const Tk3dsChunk* chunk, Tk3dsTrackData* track)
{
    LoadTrackHeader3ds(&track->header);
    const uint32_t valueSize = TrackValueSize3ds(chunk->tag);
    const uint32_t count = track->header.keyCount;
    // Each key takes its 6-byte header and at least one byte of value in the file.
    const uint32_t leastPerKey = 6 + (chunk->tag == Tk3dsChunkTag::HIDE_TRACK_TAG ? 0
                                      : chunk->tag == Tk3dsChunkTag::MORPH_TRACK_TAG ? 1
                                                                                     : valueSize);
    if (!Fits(chunk, count, leastPerKey))
        return;
    track->keys = NewArray<Tk3dsKeyHeader>(count);
    // A hide track has keys but no values, so its pointer is left alone and the loop below skips
    // the value read.
    if (valueSize)
        track->values = count ? AllocArray3ds("chunk3ds", 22, count, valueSize) : nullptr;
    auto* values = static_cast<uint8_t*>(track->values);
    for (uint32_t i = 0; i < count && !ErrorPending3ds(); ++i) {
        LoadKeyHeader3ds(&track->keys[i]);
        // The second error test keeps a failed key header from being followed by a value read at a
        // wrong position.
        if (!ErrorPending3ds() && values)
            LoadTrackValue(chunk->tag, values + uint64_t(i) * valueSize);
    }
}

// The keys of a track of 32-bit values (up to four a key) as their file
// bytes, many keys to a write.
void StoreKeys(const Tk3dsTrackData* track, const uint8_t* values, uint32_t valueSize)
{
    uint8_t buffer[4096];
    uint32_t used = 0;
    for (uint32_t i = 0; i < track->header.keyCount; ++i) {
        // Flushes before the worst case might not fit: the largest key header plus four 32-bit
        // values. Because the room is ensured here, the writes below need no bounds checks of
        // their own.
        if (used + kTk3dsLargestKeyHeader + 16 > sizeof buffer) {
            StoreBytes3ds(used, buffer);
            if (ErrorPending3ds())
                return;
            used = 0;
        }
        // The header's length varies from key to key, so the position advances by what was
        // actually written.
        used += KeyHeaderToFile3ds(track->keys[i], buffer + used);
        // Null values are allowed only together with a valueSize of 0, when the loop below does
        // not run. StoreTrack ensures this.
        const uint8_t* value = values ? values + uint64_t(i) * valueSize : nullptr;
        for (uint32_t at = 0; at < valueSize; at += 4, used += 4) {
            uint32_t v;
            std::memcpy(&v, value + at, 4);
            DwordToFile3ds(v, buffer + used);
        }
    }
    // Writes the last, partly filled buffer; the loop itself writes only when the next key might
    // not fit.
    if (used > 0 && !ErrorPending3ds())
        StoreBytes3ds(used, buffer);
}

void StoreTrack(Tk3dsChunkTag tag, const Tk3dsTrackData* track)
{
    StoreTrackHeader3ds(&track->header);
    const uint32_t valueSize = TrackValueSize3ds(tag);
    const auto* values = static_cast<const uint8_t*>(track->values);
    // Chooses the batched path for complete tracks whose values are whole 32-bit scalars of at
    // most 16 bytes, the room StoreKeys reserves. Morph tracks are kept out because their names
    // vary in length in the file. Tracks lacking keys or values go on to the loop below, which
    // raises the error.
    if (tag != Tk3dsChunkTag::MORPH_TRACK_TAG && track->header.keyCount > 0 && track->keys &&
        (values || !valueSize) && valueSize % 4 == 0 && valueSize <= 16) {
        StoreKeys(track, values, valueSize);
        return;
    }
    for (uint32_t i = 0; i < track->header.keyCount && !ErrorPending3ds(); ++i) {
        // A key count without keys is invalid data. The track header has been written by then, so
        // the output is incomplete and the pending error is what tells the caller.
        if (!track->keys) {
            RaiseError3ds(kTk3dsErrInvalidData);
            return;
        }
        StoreKeyHeader3ds(&track->keys[i]);
        if (!valueSize || ErrorPending3ds())
            continue;
        if (!values) {
            RaiseError3ds(kTk3dsErrInvalidData);
            return;
        }
        const uint8_t* value = values + uint64_t(i) * valueSize;
        if (tag == Tk3dsChunkTag::MORPH_TRACK_TAG) {
            const char* name = reinterpret_cast<const char*>(value);
            // Stops one byte short of the slot's end, so a name without a terminator is not read
            // into the next slot. The terminating zero is then written separately, and
            // LoadTrackValue can find the end of the text again.
            const size_t length = strnlen(name, kTk3dsMorphNameSize - 1);
            StoreBytes3ds(static_cast<uint32_t>(length), name);
            StoreByte3ds(0);
        } else {
            // Reached only by a value size that StoreKeys does not take.
            StoreScalars(value, valueSize / 4, 4);
        }
    }
}

} // namespace tk3dscatalogue

Tk3dsRecordKind RecordKind3ds(Tk3dsChunkTag tag)
{
    return tk3dscatalogue::Lookup(tag).kind;
}

// Compares with the size in memory, not with the file size. LoadFixedRecordInto3ds is told nothing
// about its target's size, so this is the question to ask before handing it a struct. A viewport
// answers false, since it is not a flat record.
bool IsFixedRecord3ds(Tk3dsChunkTag tag, size_t size)
{
    const tk3dscatalogue::Entry entry = tk3dscatalogue::Lookup(tag);
    return entry.kind == Tk3dsRecordKind::Fixed && entry.fixed->recordSize == size;
}

// Reads a flat record into memory the caller provides, without allocating. The file must stand at
// the chunk's content. False means the record is not to be used; a tag of another kind or a chunk
// smaller than its header gives false without raising an error.
bool LoadFixedRecordInto3ds(const Tk3dsChunk* chunk, void* record)
{
    using namespace tk3dscatalogue;
    if (!chunk || !record) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return false;
    }
    const Entry entry = Lookup(chunk->tag);
    if (entry.kind != Tk3dsRecordKind::Fixed || chunk->size < 6 || ErrorPending3ds())
        return false;
    // LoadRecord3ds's checks of a chunk and its fixed record, with the
    // file's place and size asked once: a chunk reaching past the file, or
    // a record past the chunk, raises 4.
    const uint64_t inChunk = ChunkBytesLeft(chunk);
    const uint64_t inFile = RemainingBytes3ds();
    const uint32_t bytes = FileSize(*entry.fixed);
    // The record may be shorter than the content, in which case the rest stays unread. A float
    // record needs 4 bytes, so its chunk must have a size of at least 6 + 4 = 10.
    if (inChunk > inFile || bytes > inChunk) {
        RaiseError3ds(kTk3dsErrInvalidChunk);
        return false;
    }
    LoadFixed(*entry.fixed, record);
    // A read that failed after the checks leaves the record unread.
    return !ErrorPending3ds();
}

// Bytes of one value in memory. Apart from morph tracks, whose names sit in fixed slots, this is
// also the size in the file. Hide tracks give 0, as does a tag that is no track, and callers take
// 0 as having no values array.
uint32_t TrackValueSize3ds(Tk3dsChunkTag tag)
{
    using T = Tk3dsChunkTag;
    switch (tag) {
    case T::POS_TRACK_TAG: case T::SCL_TRACK_TAG: return sizeof(Tk3dsPoint);
    case T::ROT_TRACK_TAG: return sizeof(Tk3dsRotationValue);
    case T::COL_TRACK_TAG: return sizeof(Tk3dsColorFData);
    case T::FOV_TRACK_TAG: case T::ROLL_TRACK_TAG: case T::HOT_TRACK_TAG: case T::FALL_TRACK_TAG:
        return sizeof(float);
    case T::MORPH_TRACK_TAG: return kTk3dsMorphNameSize;
    default: return 0;
    }
}

// Creates an empty record of the tag's type, owned by the caller and released with FreeRecord3ds.
// The rawSize counts only for Raw and Block and is ignored otherwise; with 0 such a block has no
// byte array. Tags without a record give null.
void* NewRecord3ds(Tk3dsChunkTag tag, uint32_t rawSize)
{
    using namespace tk3dscatalogue;
    const Entry entry = Lookup(tag);
    const size_t size = RecordSize(entry);
    if (size == 0)
        return nullptr;
    void* record = Alloc3ds("chunk3ds", 23, size);
    if (entry.kind == Tk3dsRecordKind::Raw || entry.kind == Tk3dsRecordKind::Block) {
        auto* block = static_cast<Tk3dsBlockData*>(record);
        block->size = rawSize;
        block->bytes = NewArray<uint8_t>(rawSize);
    }
    return record;
}

// Null without a new error means there is no data to read; null with an error means a check
// failed. Once the record is allocated it is returned even if a later read fails, so the caller
// has to look at the pending error and still free the record.
void* LoadRecord3ds(const Tk3dsChunk* chunk)
{
    using namespace tk3dscatalogue;
    using K = Tk3dsRecordKind;
    if (!chunk) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return nullptr;
    }
    const Entry entry = Lookup(chunk->tag);
    // PARENT_NAME never comes from a file; a chunk of size 0 (or below a
    // header) has no content to read.
    if (entry.kind == K::None || entry.kind == K::ParentName || chunk->size < 6 || ErrorPending3ds())
        return nullptr;
    // A chunk reaching past the file (a root is not checked when it is loaded) has no data.
    if (ChunkBytesLeft(chunk) > RemainingBytes3ds()) {
        RaiseError3ds(kTk3dsErrInvalidChunk);
        return nullptr;
    }
    if (entry.kind == K::Raw || entry.kind == K::Block) {
        // A raw tag with sub-chunks keeps only the bytes in front of them.
        uint32_t length = chunk->size - 6;
        const Tk3dsOwnData layout = OwnDataLayout3ds(chunk->tag);
        // With a chunk size of 30 the content is 24 bytes; if the layout names 4 bytes of own
        // data, only those 4 are kept and the sub-chunks behind them stay out of the block.
        if (entry.kind == K::Raw && layout.kind == Tk3dsOwnData::Kind::Fixed && layout.bytes < length)
            length = layout.bytes;
        // No bytes means no record, without an error; a length beyond the chunk or the file raises
        // one through Fits.
        if (length == 0 || !Fits(chunk, length, 1))
            return nullptr;
        auto* block = static_cast<Tk3dsBlockData*>(NewRecord3ds(chunk->tag, length));
        LoadBytes3ds(length, block->bytes);
        return block;
    }
    if (entry.kind == K::Fixed || entry.kind == K::Viewport) {
        // The viewport's name is a 64-byte field in the file whatever its length, so the whole
        // content is 38 + 64 = 102 bytes. Checking the sum before allocating means a chunk that is
        // too short gives no record at all.
        const uint32_t bytes = FileSize(*entry.fixed) + (entry.kind == K::Viewport ? 64 : 0);
        if (!Fits(chunk, bytes, 1))
            return nullptr;
    }
    // A failed array check or a hide track leaves pointers unassigned, so this code counts on
    // fresh records starting out zeroed; FreeRecord3ds would otherwise be given stray pointers.
    void* record = Alloc3ds("chunk3ds", 24, RecordSize(entry));
    switch (entry.kind) {
    case K::Fixed:
        LoadFixed(*entry.fixed, record);
        break;
    case K::Viewport: {
        auto* viewport = static_cast<Tk3dsViewportData*>(record);
        LoadFixed(*entry.fixed, viewport);
        // At most 63 characters are kept from the 64-byte field, which leaves room for the
        // terminator.
        LoadNewPaddedString3ds(&viewport->cameraName, 63);
        break;
    }
    case K::Name:
        LoadNewString3ds(&static_cast<Tk3dsNameData*>(record)->name, 63);
        break;
    case K::LongName:
        // As long as the chunk's size allows, and no longer than its content.
        LoadNewString3ds(&static_cast<Tk3dsNameData*>(record)->name, static_cast<uint32_t>(ChunkBytesLeft(chunk)));
        break;
    case K::PointArray: {
        auto* array = static_cast<Tk3dsPointArrayData*>(record);
        LoadCountedArray(chunk, &array->count, &array->points, 3, 4);
        break;
    }
    case K::PointFlagArray: {
        auto* array = static_cast<Tk3dsPointFlagArrayData*>(record);
        LoadCountedArray(chunk, &array->count, &array->flags, 1, 2);
        break;
    }
    case K::FaceArray: {
        auto* array = static_cast<Tk3dsFaceArrayData*>(record);
        LoadCountedArray(chunk, &array->count, &array->faces, 4, 2);
        break;
    }
    case K::TexVerts: {
        auto* array = static_cast<Tk3dsTexVertsData*>(record);
        LoadCountedArray(chunk, &array->count, &array->points, 2, 4);
        break;
    }
    case K::MaterialGroup: {
        auto* group = static_cast<Tk3dsMaterialGroupData*>(record);
        LoadNewString3ds(&group->materialName, 63);
        // The count follows a name of variable length, so it can be found only if the name was
        // read whole. Fits measures from the position behind the name and needs no correction for
        // it.
        if (!ErrorPending3ds())
            LoadCountedArray(chunk, &group->count, &group->faces, 1, 2);
        break;
    }
    case K::SmoothGroup: {
        auto* smooth = static_cast<Tk3dsSmoothGroupData*>(record);
        // The file holds no count for this array, so it comes from the chunk size: a size of 54
        // gives (54 - 6) / 4 = 12 entries, and a remainder below four bytes is ignored. No Fits
        // call is needed, as the chunk was checked against the file above.
        smooth->count = static_cast<uint16_t>((chunk->size - 6) / 4);
        // Every entry is read (a short read zeroes what it misses).
        smooth->groups = NewArrayForOverwrite<uint32_t>(smooth->count, 26);
        LoadScalars(smooth->groups, smooth->count, 4);
        break;
    }
    case K::BoxMap: {
        auto* box = static_cast<Tk3dsBoxMapData*>(record);
        // Bound by reference so that each new string lands in the record and is owned by it.
        for (char*& name : box->names)
            LoadNewString3ds(&name, 63);
        break;
    }
    case K::KeyframerHeader: {
        auto* header = static_cast<Tk3dsKeyframerHeaderData*>(record);
        header->revision = LoadWord3ds();
        LoadNewString3ds(&header->fileName, 512);
        header->animationLength = LoadDword3ds();
        break;
    }
    case K::NodeHeader: {
        auto* header = static_cast<Tk3dsNodeHeaderData*>(record);
        LoadNewString3ds(&header->name, 63);
        header->flags1 = LoadWord3ds();
        header->flags2 = LoadWord3ds();
        // The cast keeps the bits and makes the index signed: 0xFFFF in the file becomes -1.
        header->parentIndex = static_cast<int16_t>(LoadWord3ds());
        break;
    }
    case K::Track:
        LoadTrack(chunk, static_cast<Tk3dsTrackData*>(record));
        break;
    default:
        break;
    }
    return record;
}

// Writes the content only, without a chunk header, in the order LoadRecord3ds reads it. The tag
// must be the one the record was made for, since it alone decides how the pointer is cast.
void StoreRecord3ds(Tk3dsChunkTag tag, const void* record)
{
    using namespace tk3dscatalogue;
    using K = Tk3dsRecordKind;
    const Entry entry = Lookup(tag);
    // A missing record is not an error: the chunk simply gets no data. With an error already
    // pending nothing more is written.
    if (!record || ErrorPending3ds() || entry.kind == K::None || entry.kind == K::ParentName)
        return;
    switch (entry.kind) {
    case K::Raw: case K::Block: {
        const auto* block = static_cast<const Tk3dsBlockData*>(record);
        if (block->size)
            StoreBytes3ds(block->size, block->bytes);
        break;
    }
    case K::Fixed:
        StoreFixed(*entry.fixed, record);
        break;
    case K::Viewport: {
        const auto* viewport = static_cast<const Tk3dsViewportData*>(record);
        StoreFixed(*entry.fixed, viewport);
        // A missing name still fills its 64 bytes, because LoadRecord3ds expects the field at full
        // width.
        StorePaddedString3ds(viewport->cameraName ? viewport->cameraName : "", 64);
        break;
    }
    case K::Name: case K::LongName:
        StoreString3ds(static_cast<const Tk3dsNameData*>(record)->name);
        break;
    case K::PointArray: {
        const auto* array = static_cast<const Tk3dsPointArrayData*>(record);
        StoreWord3ds(array->count);
        StoreScalars(array->points, uint64_t(array->count) * 3, 4);
        break;
    }
    case K::PointFlagArray: {
        const auto* array = static_cast<const Tk3dsPointFlagArrayData*>(record);
        StoreWord3ds(array->count);
        StoreScalars(array->flags, array->count, 2);
        break;
    }
    case K::FaceArray: {
        const auto* array = static_cast<const Tk3dsFaceArrayData*>(record);
        StoreWord3ds(array->count);
        StoreScalars(array->faces, uint64_t(array->count) * 4, 2);
        break;
    }
    case K::TexVerts: {
        const auto* array = static_cast<const Tk3dsTexVertsData*>(record);
        StoreWord3ds(array->count);
        StoreScalars(array->points, uint64_t(array->count) * 2, 4);
        break;
    }
    case K::MaterialGroup: {
        const auto* group = static_cast<const Tk3dsMaterialGroupData*>(record);
        StoreString3ds(group->materialName);
        StoreWord3ds(group->count);
        StoreScalars(group->faces, group->count, 2);
        break;
    }
    case K::SmoothGroup: {
        const auto* smooth = static_cast<const Tk3dsSmoothGroupData*>(record);
        // No count goes out in front of the entries; the reader works it out from the chunk size.
        // Other data added to this content would be taken for further entries.
        StoreScalars(smooth->groups, smooth->count, 4);
        break;
    }
    case K::BoxMap:
        for (const char* name : static_cast<const Tk3dsBoxMapData*>(record)->names)
            StoreString3ds(name);
        break;
    case K::KeyframerHeader: {
        const auto* header = static_cast<const Tk3dsKeyframerHeaderData*>(record);
        StoreWord3ds(header->revision);
        StoreString3ds(header->fileName);
        StoreDword3ds(header->animationLength);
        break;
    }
    case K::NodeHeader: {
        const auto* header = static_cast<const Tk3dsNodeHeaderData*>(record);
        StoreString3ds(header->name);
        StoreWord3ds(header->flags1);
        StoreWord3ds(header->flags2);
        // Gives back the same 16 bits that were read, so -1 is written as 0xFFFF.
        StoreWord3ds(static_cast<uint16_t>(header->parentIndex));
        break;
    }
    case K::Track:
        StoreTrack(tag, static_cast<const Tk3dsTrackData*>(record));
        break;
    default:
        break;
    }
}

// Makes a deep copy that shares nothing with the source and can be freed separately. The tag must
// match the record, because it determines the sizes copied.
void* DuplicateRecord3ds(Tk3dsChunkTag tag, const void* record)
{
    using namespace tk3dscatalogue;
    using K = Tk3dsRecordKind;
    const Entry entry = Lookup(tag);
    const size_t size = RecordSize(entry);
    if (!record || size == 0)
        return nullptr;
    void* copy = Alloc3ds("chunk3ds", 25, size);
    // Takes over all plain values at once, but the pointers still refer to the source's memory.
    // The switch below must replace every one of them; a pointer left out would be freed twice,
    // once with each record.
    std::memcpy(copy, record, size);
    switch (entry.kind) {
    case K::Raw: case K::Block: {
        auto* block = static_cast<Tk3dsBlockData*>(copy);
        // The right side still reads the source's pointer out of the copy before the assignment
        // replaces it; the cases below work the same way.
        block->bytes = static_cast<uint8_t*>(CopyBytes(block->bytes, block->size));
        break;
    }
    case K::Viewport: {
        auto* viewport = static_cast<Tk3dsViewportData*>(copy);
        viewport->cameraName = CopyText(viewport->cameraName);
        break;
    }
    case K::Name: case K::LongName: case K::ParentName: {
        auto* name = static_cast<Tk3dsNameData*>(copy);
        name->name = CopyText(name->name);
        break;
    }
    case K::PointArray: {
        auto* array = static_cast<Tk3dsPointArrayData*>(copy);
        array->points = static_cast<Tk3dsPoint*>(CopyBytes(array->points, uint64_t(array->count) * sizeof(Tk3dsPoint)));
        break;
    }
    case K::PointFlagArray: {
        auto* array = static_cast<Tk3dsPointFlagArrayData*>(copy);
        array->flags = static_cast<uint16_t*>(CopyBytes(array->flags, uint64_t(array->count) * 2));
        break;
    }
    case K::FaceArray: {
        auto* array = static_cast<Tk3dsFaceArrayData*>(copy);
        array->faces = static_cast<Tk3dsFace*>(CopyBytes(array->faces, uint64_t(array->count) * sizeof(Tk3dsFace)));
        break;
    }
    case K::TexVerts: {
        auto* array = static_cast<Tk3dsTexVertsData*>(copy);
        array->points =
            static_cast<Tk3dsTexPoint*>(CopyBytes(array->points, uint64_t(array->count) * sizeof(Tk3dsTexPoint)));
        break;
    }
    case K::MaterialGroup: {
        auto* group = static_cast<Tk3dsMaterialGroupData*>(copy);
        group->materialName = CopyText(group->materialName);
        group->faces = static_cast<uint16_t*>(CopyBytes(group->faces, uint64_t(group->count) * 2));
        break;
    }
    case K::SmoothGroup: {
        auto* smooth = static_cast<Tk3dsSmoothGroupData*>(copy);
        smooth->groups = static_cast<uint32_t*>(CopyBytes(smooth->groups, uint64_t(smooth->count) * 4));
        break;
    }
    case K::BoxMap:
        for (char*& name : static_cast<Tk3dsBoxMapData*>(copy)->names)
            name = CopyText(name);
        break;
    case K::KeyframerHeader: {
        auto* header = static_cast<Tk3dsKeyframerHeaderData*>(copy);
        header->fileName = CopyText(header->fileName);
        break;
    }
    case K::NodeHeader: {
        auto* header = static_cast<Tk3dsNodeHeaderData*>(copy);
        header->name = CopyText(header->name);
        break;
    }
    case K::Track: {
        auto* track = static_cast<Tk3dsTrackData*>(copy);
        const uint64_t count = track->header.keyCount;
        track->keys = static_cast<Tk3dsKeyHeader*>(CopyBytes(track->keys, count * sizeof(Tk3dsKeyHeader)));
        // The values carry no size of their own, so it comes from the tag. A hide track gives
        // count * 0 = 0 bytes and thus null, and morph names are copied as whole slots.
        track->values = CopyBytes(track->values, count * TrackValueSize3ds(tag));
        break;
    }
    // Fixed records end up here: they hold no pointers, so the memcpy above was already the full
    // copy.
    default:
        break;
    }
    return copy;
}

// Releases what DuplicateRecord3ds would copy, so both switches have to name the same pointers.
// The tag picks the record's type; with a tag of another kind the wrong bytes would be taken for
// pointers. A null record is ignored.
void FreeRecord3ds(Tk3dsChunkTag tag, void* record)
{
    using namespace tk3dscatalogue;
    using K = Tk3dsRecordKind;
    if (!record)
        return;
    switch (Lookup(tag).kind) {
    case K::Raw: case K::Block: Free3ds(static_cast<Tk3dsBlockData*>(record)->bytes); break;
    case K::Viewport: Free3ds(static_cast<Tk3dsViewportData*>(record)->cameraName); break;
    case K::Name: case K::LongName: case K::ParentName: Free3ds(static_cast<Tk3dsNameData*>(record)->name); break;
    case K::PointArray: Free3ds(static_cast<Tk3dsPointArrayData*>(record)->points); break;
    case K::PointFlagArray: Free3ds(static_cast<Tk3dsPointFlagArrayData*>(record)->flags); break;
    case K::FaceArray: Free3ds(static_cast<Tk3dsFaceArrayData*>(record)->faces); break;
    case K::TexVerts: Free3ds(static_cast<Tk3dsTexVertsData*>(record)->points); break;
    case K::MaterialGroup:
        Free3ds(static_cast<Tk3dsMaterialGroupData*>(record)->materialName);
        Free3ds(static_cast<Tk3dsMaterialGroupData*>(record)->faces);
        break;
    case K::SmoothGroup: Free3ds(static_cast<Tk3dsSmoothGroupData*>(record)->groups); break;
    case K::BoxMap:
        for (char* name : static_cast<Tk3dsBoxMapData*>(record)->names)
            Free3ds(name);
        break;
    case K::KeyframerHeader: Free3ds(static_cast<Tk3dsKeyframerHeaderData*>(record)->fileName); break;
    case K::NodeHeader: Free3ds(static_cast<Tk3dsNodeHeaderData*>(record)->name); break;
    case K::Track:
        Free3ds(static_cast<Tk3dsTrackData*>(record)->keys);
        Free3ds(static_cast<Tk3dsTrackData*>(record)->values);
        break;
    default:
        break;
    }
    // Comes last, because the pointers freed above are stored in the record itself. Fixed records
    // need only this call.
    Free3ds(record);
}
