// Every byte the 3DS toolkit reads or writes: little-endian scalars, strings,
// the 6-byte chunk header and the small records chunk data is built from. All
// act on the current file (Tk3dsFileTable.h). A short read raises 13 and
// yields 0, a short write raises 17; each returns early while an error is pending.
#pragma once

#include <cstdint>

struct Tk3dsChunk;

struct Tk3dsPoint
{
    float x, y, z;
};

struct Tk3dsTexPoint
{
    float u, v;
};

struct Tk3dsFace
{
    uint16_t vertexA, vertexB, vertexC;
    uint16_t flags;
};

struct Tk3dsTrackHeader
{
    uint16_t flags;
    uint32_t reserved1, reserved2;
    uint32_t keyCount;
};

// In the file the frame and flags always stand; each float follows only when
// its bit is set, in this order (bit 0 tension ... bit 4 ease from).
struct Tk3dsKeyHeader
{
    uint32_t frame;
    uint16_t flags;
    float tension, continuity, bias, easeTo, easeFrom;
};

// Bytes a key header with these flags takes in the file (6 to 26).
uint32_t KeyHeaderSize3ds(uint16_t flags);

// Converters between file (little-endian) byte order and host values.
inline uint16_t WordFromFile3ds(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}
void WordToFile3ds(uint16_t value, uint8_t* bytes);
inline uint32_t DwordFromFile3ds(const uint8_t* bytes)
{
    return static_cast<uint32_t>(WordFromFile3ds(bytes)) | static_cast<uint32_t>(WordFromFile3ds(bytes + 2)) << 16;
}
void DwordToFile3ds(uint32_t value, uint8_t* bytes);
uint64_t QwordFromFile3ds(const uint8_t* bytes);
void QwordToFile3ds(uint64_t value, uint8_t* bytes);

uint8_t LoadByte3ds();
uint16_t LoadWord3ds();
uint32_t LoadDword3ds();
float LoadFloat3ds();
double LoadDouble3ds();
void StoreByte3ds(uint8_t value);
void StoreWord3ds(uint16_t value);
void StoreDword3ds(uint32_t value);
void StoreFloat3ds(float value);
void StoreDouble3ds(double value);

// Count raw bytes in one stream call; on a short read the missing bytes are 0.
void LoadBytes3ds(uint32_t count, void* buffer);
void StoreBytes3ds(uint32_t count, const void* bytes);
void SkipBytes3ds(uint32_t count);

// Whether count elements of elementSize bytes remain in the current file;
// raises 13 when they do not. Array readers call it before allocating.
bool CheckRemaining3ds(uint64_t count, uint64_t elementSize);

void StoreString3ds(const char* text);
// The text, then NULs up to width bytes; the text must be shorter than width.
void StorePaddedString3ds(const char* text, uint32_t width);
// A string of at most size bytes, NUL included; no NUL within them raises 13.
// The buffer always ends with a NUL.
void LoadStringInto3ds(char* buffer, uint32_t size);
// A string of at most maximum characters into a new exact-size block; the
// result is left untouched while an error is pending.
void LoadNewString3ds(char** result, uint32_t maximum);
// A fixed field of maximum + 1 bytes, all consumed, into a new block holding the string.
void LoadNewPaddedString3ds(char** result, uint32_t maximum);
void LoadPaddedStringInto3ds(char* buffer, uint32_t size);

void StoreChunkHeader3ds(uint32_t tag, uint32_t size);
// The tag goes into the chunk, the size into *size (0 when it cannot be read).
void LoadChunkHeader3ds(Tk3dsChunk* chunk, uint32_t* size);
// Rewrites the size of the chunk whose header starts at start as end - start.
void PatchChunkSize3ds(uint32_t start, uint32_t end);

void LoadPoint3ds(Tk3dsPoint* point);
void StorePoint3ds(const Tk3dsPoint* point);
void LoadTexPoint3ds(Tk3dsTexPoint* point);
void StoreTexPoint3ds(const Tk3dsTexPoint* point);
// Starts from the face 0, 1, 2 with flags 0.
void LoadFace3ds(Tk3dsFace* face);
void StoreFace3ds(const Tk3dsFace* face);
// Starts from flags 0, reserved 0 and 0, key count 1.
void LoadTrackHeader3ds(Tk3dsTrackHeader* header);
void StoreTrackHeader3ds(const Tk3dsTrackHeader* header);
// Flag bits above bit 4 stay in the record and select nothing.
void LoadKeyHeader3ds(Tk3dsKeyHeader* header);
void StoreKeyHeader3ds(const Tk3dsKeyHeader* header);
// The key header's file bytes written to bytes (room for
// kTk3dsLargestKeyHeader); returns their count.
constexpr uint32_t kTk3dsLargestKeyHeader = 26;
uint32_t KeyHeaderToFile3ds(const Tk3dsKeyHeader& header, uint8_t* bytes);
