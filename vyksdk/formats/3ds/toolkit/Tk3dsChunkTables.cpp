// The per-tag tables of the chunk tree: the rank of ordered insertion and the
// layout of the own data in front of a chunk's sub-chunks.
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkTables.h"

#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsTagCache.h"

// A higher rank stands earlier among siblings: MDATA with 30 comes before KFDATA with 29 under the
// same root. Tk3dsDbNoteInserted uses the same ranks to find a new chunk's place in a name list,
// so a changed number affects both the tree's order and that search.
int ChunkOrder3ds(Tk3dsChunkTag tag)
{
    using T = Tk3dsChunkTag;
    switch (tag) {
    case T::NULL_CHUNK: return 35;
    case T::SMAGIC: return 34;
    case T::LMAGIC: return 33;
    case T::M3DMAGIC: return 32;
    case T::M3D_VERSION: return 31;
    case T::MDATA: return 30;
    case T::KFDATA: return 29;
    case T::COLOR_24: return 28;
    case T::LIN_COLOR_24: return 27;
    case T::MESH_VERSION: return 26;
    case T::MAT_ENTRY: return 25;
    case T::KFHDR: return 24;
    case T::MASTER_SCALE: return 23;
    case T::VIEWPORT_LAYOUT: return 22;
    case T::LO_SHADOW_BIAS: return 21;
    case T::SHADOW_MAP_SIZE: return 20;
    case T::SHADOW_FILTER: return 19;
    case T::RAY_BIAS: return 18;
    case T::O_CONSTS: return 17;
    case T::AMBIENT_LIGHT: return 16;
    case T::SOLID_BGND: return 15;
    case T::BIT_MAP: return 14;
    case T::V_GRADIENT: return 13;
    case T::USE_BIT_MAP:
    case T::USE_SOLID_BGND:
    case T::USE_V_GRADIENT: return 12;
    case T::FOG: return 11;
    case T::LAYER_FOG: return 10;
    case T::DISTANCE_CUE: return 9;
    case T::DEFAULT_VIEW: return 8;
    case T::NAMED_OBJECT: return 7;
    case T::KFSEG: return 6;
    case T::KFCURTIME: return 5;
    // These node kinds share a rank, so the rank sets no order among them. Tk3dsDbCopyNode
    // therefore inserts a target before its camera or light itself.
    case T::OBJECT_NODE_TAG:
    case T::CAMERA_NODE_TAG:
    case T::TARGET_NODE_TAG:
    case T::L_TARGET_NODE_TAG:
    case T::SPOTLIGHT_NODE_TAG: return 4;
    case T::AMBIENT_NODE_TAG: return 3;
    case T::N_TRI_OBJECT:
    case T::N_DIRECT_LIGHT:
    case T::N_CAMERA: return 2;
    case T::OBJ_HIDDEN: return 1;
    // Tags without a rank of their own go behind all the ranked ones.
    default: return 0;
    }
}

namespace {

// Tells how many bytes lie between the chunk header and the first sub-chunk. The counts are sizes
// in the file, not of the records in memory: two floats and a word take 10 bytes in the file,
// while a struct of them is usually padded to 12. A wrong count would make a reader take data for
// a chunk header.
Tk3dsOwnData OwnDataLayoutByTag(Tk3dsChunkTag tag)
{
    using T = Tk3dsChunkTag;
    using K = Tk3dsOwnData::Kind;
    switch (tag) {
    case T::M3DMAGIC: case T::SMAGIC: case T::LMAGIC: case T::MLIBMAGIC: case T::MATMAGIC: case T::CMAGIC:
    case T::MDATA: case T::SOLID_BGND: case T::AMBIENT_LIGHT: case T::DEFAULT_VIEW: case T::N_TRI_OBJECT:
    case T::XDATA_SECTION: case T::XDATA_ENTRY: case T::MAT_ENTRY: case T::MAT_AMBIENT: case T::MAT_DIFFUSE:
    case T::MAT_SPECULAR: case T::MAT_SHININESS: case T::MAT_SHIN2PCT: case T::MAT_SHIN3PCT:
    case T::MAT_TRANSPARENCY: case T::MAT_XPFALL: case T::MAT_REFBLUR: case T::MAT_SELF_ILPCT:
    case T::MAT_TEXMAP: case T::MAT_TEX2MAP: case T::MAT_OPACMAP: case T::MAT_BUMPMAP: case T::MAT_SPECMAP:
    case T::MAT_SHINMAP: case T::MAT_SELFIMAP: case T::MAT_REFLMAP: case T::MAT_TEXMASK: case T::MAT_TEX2MASK:
    case T::MAT_OPACMASK: case T::MAT_BUMPMASK: case T::MAT_SPECMASK: case T::MAT_SHINMASK:
    case T::MAT_SELFIMASK: case T::MAT_REFLMASK: case T::KFDATA: case T::AMBIENT_NODE_TAG:
    case T::OBJECT_NODE_TAG: case T::CAMERA_NODE_TAG: case T::TARGET_NODE_TAG: case T::LIGHT_NODE_TAG:
    case T::L_TARGET_NODE_TAG: case T::SPOTLIGHT_NODE_TAG:
        // Pure containers: the first sub-chunk starts right behind the 6-byte header.
        return {K::Fixed, 0};
    case T::INT_PERCENTAGE: case T::SHADOW_MAP_SIZE: case T::SHADOW_SAMPLES: case T::NODE_ID:
        return {K::Fixed, 2};
    case T::COLOR_24:
        return {K::Fixed, 3};
    case T::M3D_VERSION: case T::FLOAT_PERCENTAGE: case T::MASTER_SCALE: case T::V_GRADIENT:
    case T::LO_SHADOW_BIAS: case T::HI_SHADOW_BIAS: case T::MESH_VERSION: case T::KFCURTIME:
    case T::MORPH_SMOOTH: case T::VPDATA:
        return {K::Fixed, 4};
    case T::KFSEG:
        return {K::Fixed, 8};
    case T::DL_LOCAL_SHADOW2:
        return {K::Fixed, 10};
    case T::COLOR_F: case T::O_CONSTS: case T::N_DIRECT_LIGHT: case T::MAT_ACUBIC: case T::PIVOT:
        return {K::Fixed, 12};
    case T::VIEWPORT_LAYOUT:
        return {K::Fixed, 14};
    case T::FOG: case T::DISTANCE_CUE: case T::LAYER_FOG: case T::VIEW_TOP: case T::VIEW_BOTTOM:
    case T::VIEW_LEFT: case T::VIEW_RIGHT: case T::VIEW_FRONT: case T::VIEW_BACK:
        return {K::Fixed, 16};
    case T::DL_SPOTLIGHT:
        return {K::Fixed, 20};
    case T::BOUNDBOX:
        return {K::Fixed, 24};
    case T::VIEW_USER:
        return {K::Fixed, 28};
    case T::N_CAMERA:
        // Position and target with three floats each, then roll and lens: 8 floats of 4 bytes make
        // 32, so the sub-chunks start at offset 6 + 32 = 38.
        return {K::Fixed, 32};
    case T::MESH_MATRIX:
        return {K::Fixed, 48};
    case T::NAMED_OBJECT: case T::MAT_NAME: case T::MAT_MAPNAME: case T::BIT_MAP: case T::VIEW_CAMERA:
    case T::PROC_NAME: case T::INSTANCE_NAME:
        // The length depends on the string, so bytes stays 0 and the reader has to find the NUL.
        return {K::Name, 0};
    case T::NODE_HDR:
        return {K::NodeHeader, 0};
    case T::KFHDR:
        return {K::KeyframerHeader, 0};
    case T::FACE_ARRAY:
        return {K::FaceArray, 0};
    default:
        // For an unlisted tag the whole content counts as own data, so nothing in it is taken for
        // a sub-chunk.
        return {K::Everything, 0};
    }
}

// A layout as a nonzero code: the kind plus one in the low three bits, the
// bytes above; 0 when the bytes do not fit.
uint16_t EncodeOwnData(Tk3dsChunkTag tag)
{
    const Tk3dsOwnData layout = OwnDataLayoutByTag(tag);
    // A count below 0x1000 stays below 0x8000 after the shift by 3, so the code fits 16 bits.
    // COLOR_24, Fixed with 3 bytes, becomes 3 << 3 | 1 = 25. The plus one keeps a Fixed layout of
    // 0 bytes apart from the code 0; the six kinds use 1 to 6 of the three bits.
    if (layout.bytes >= 0x1000)
        return 0;
    return static_cast<uint16_t>(layout.bytes << 3 | (static_cast<uint32_t>(layout.kind) + 1));
}

Tk3dsTagCache gOwnData;

} // namespace

Tk3dsOwnData OwnDataLayout3ds(Tk3dsChunkTag tag)
{
    // Code 0 carries no layout, so the switch is asked directly. Otherwise the packing is undone:
    // 25 gives kind (25 & 7) - 1 = 0, which is Fixed, and 25 >> 3 = 3 bytes.
    const uint16_t code = gOwnData.Get(tag, EncodeOwnData);
    if (code == 0)
        return OwnDataLayoutByTag(tag);
    return {static_cast<Tk3dsOwnData::Kind>((code & 7) - 1), uint32_t(code >> 3)};
}
