// A decoder of binary VYK files of the tests' own, independent of the field
// IO's reader: little-endian records of 32-bit or 64-bit header words, their
// levels and values, the id mixing of file and footer ids, and small files
// written in memory through the field IO.
#pragma once

#include "vyksdk/iocore/base/VykWriterOrigin.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/iocore/field/VykFieldIOConstants.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykStatus.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace vyk_binary_file_decoder {

using Bytes = std::vector<uint8_t>;

inline uint64_t LoadLittle(const Bytes& bytes, size_t offset, int width)
{
    uint64_t value = 0;
    for (int i = 0; i < width; ++i)
        value |= static_cast<uint64_t>(bytes.at(offset + i)) << (8 * i);
    return value;
}

// One record of a binary file with 64-bit or 32-bit header words.
struct Record {
    size_t offset = 0;
    uint64_t endOffset = 0;
    uint64_t valueCount = 0;
    uint64_t valueListLength = 0;
    std::string name;
    size_t values = 0;   // first byte of the value list
    size_t children = 0; // first byte after the value list
};

inline Record DecodeRecord(const Bytes& bytes, size_t offset, int width)
{
    Record record;
    record.offset = offset;
    record.endOffset = LoadLittle(bytes, offset, width);
    record.valueCount = LoadLittle(bytes, offset + width, width);
    record.valueListLength = LoadLittle(bytes, offset + 2 * width, width);
    const size_t nameLength = bytes.at(offset + 3 * width);
    record.name.assign(reinterpret_cast<const char*>(&bytes.at(offset + 3 * width + 1)), nameLength);
    record.values = offset + 3 * width + 1 + nameLength;
    record.children = record.values + record.valueListLength;
    return record;
}

// The records of one level and the offset just after its null record.
struct Level {
    std::vector<Record> records;
    size_t end = 0;
};

inline Level DecodeLevel(const Bytes& bytes, size_t offset, int width)
{
    Level level;
    for (;;) {
        const Record record = DecodeRecord(bytes, offset, width);
        if (record.endOffset == 0) {
            EXPECT_EQ(record.valueCount, 0u);
            EXPECT_EQ(record.valueListLength, 0u);
            EXPECT_TRUE(record.name.empty());
            level.end = offset + 3 * width + 1;
            return level;
        }
        level.records.push_back(record);
        offset = record.endOffset;
    }
}

inline int32_t IntValue(const Bytes& bytes, const Record& record)
{
    EXPECT_EQ(record.valueCount, 1u) << record.name;
    EXPECT_EQ(bytes.at(record.values), 'I') << record.name;
    return static_cast<int32_t>(LoadLittle(bytes, record.values + 1, 4));
}

inline std::string TextValue(const Bytes& bytes, const Record& record, char code = 'S')
{
    EXPECT_EQ(record.valueCount, 1u) << record.name;
    EXPECT_EQ(bytes.at(record.values), code) << record.name;
    const size_t length = LoadLittle(bytes, record.values + 1, 4);
    return std::string(reinterpret_cast<const char*>(&bytes.at(record.values + 5)), length);
}

// The test's own id mixing and id-time text.
inline void MixForward(uint8_t* block, const uint8_t* text)
{
    block[0] ^= text[0] ^ kVykIdMixByte;
    for (int i = 1; i < 16; ++i)
        block[i] ^= text[i] ^ block[i - 1];
}

inline std::string IdTimeOf(const std::string& creationTime)
{
    int y, mo, d, h, mi, s, ms;
    EXPECT_EQ(std::sscanf(creationTime.c_str(), "%d-%d-%d %d:%d:%d:%d", &y, &mo, &d, &h, &mi, &s, &ms), 7);
    char text[32];
    std::snprintf(text, sizeof text, "%02d%02d%02d%02d%02d%04d%02d", s, mo, h, d, ms / 10, y, mi);
    return text;
}

inline Bytes ExpectedFileId(const std::string& idTime)
{
    Bytes id(kVykFileIdBase, kVykFileIdBase + 16);
    MixForward(id.data(), reinterpret_cast<const uint8_t*>(idTime.data()));
    return id;
}

inline Bytes ExpectedFooterId(const std::string& idTime)
{
    Bytes id = ExpectedFileId(idTime);
    MixForward(id.data(), kVykFooterKey);
    MixForward(id.data(), reinterpret_cast<const uint8_t*>(idTime.data()));
    return id;
}

// Takes a memory file's block into a byte vector and frees it.
inline Bytes TakeBlock(void* block, int64_t size)
{
    Bytes bytes(static_cast<const uint8_t*>(block), static_cast<const uint8_t*>(block) + size);
    VykFree(block);
    return bytes;
}

// A binary file written in memory: each entry of `contents` is one section
// holding the field "Text" with that string.
inline Bytes WriteSections(int32_t version, const std::vector<std::string>& contents, VykWriterOrigin* writer = nullptr)
{
    VykStatus status;
    VykFieldIO io(version >= 7500, &status);
    io.SetVersion7Mode(true);
    VykHeaderInfo info;
    info.fileVersion = version;
    EXPECT_TRUE(io.CreateMemory(nullptr, 0, writer, true, false, &info)) << status.GetErrorString();
    for (size_t i = 0; i < contents.size(); ++i) {
        if (i > 0) {
            io.CloseSection();
            EXPECT_TRUE(io.AppendSection(false));
        }
        io.WriteStringField("Text", contents[i].c_str());
    }
    void* block = nullptr;
    int64_t size = 0;
    io.Close(&block, &size);
    EXPECT_EQ(status.GetCode(), 0) << status.GetErrorString();
    return TakeBlock(block, size);
}

// Opens bytes in memory; the block handed to the field IO is a copy.
struct OpenedFile {
    VykStatus status;
    VykFieldIO io;
    Bytes copy;
    bool opened = false;

    OpenedFile(const Bytes& bytes, bool is64, bool parseSections = true, bool version7Mode = true)
        : io(is64, &status), copy(bytes)
    {
        io.SetVersion7Mode(version7Mode);
        opened = io.OpenMemory(copy.data(), copy.size(), nullptr, false, parseSections);
    }
};

} // namespace vyk_binary_file_decoder

namespace vyk_binary_file_decoder {

// One scalar value of a record; arrays keep their code and element count.
struct Value {
    char code = 0;
    int64_t integer = 0; // C, Z, Y, I, L; the element count of an array
    double number = 0.0; // F, D
    std::string text;    // S, R
};

inline std::vector<Value> DecodeValues(const Bytes& bytes, const Record& record)
{
    std::vector<Value> values;
    size_t at = record.values;
    for (uint64_t v = 0; v < record.valueCount; ++v) {
        Value value;
        value.code = static_cast<char>(bytes.at(at++));
        switch (value.code) {
        case 'C':
        case 'Z':
            value.integer = static_cast<int8_t>(bytes.at(at));
            at += 1;
            break;
        case 'Y':
            value.integer = static_cast<int16_t>(LoadLittle(bytes, at, 2));
            at += 2;
            break;
        case 'I':
            value.integer = static_cast<int32_t>(LoadLittle(bytes, at, 4));
            at += 4;
            break;
        case 'L':
            value.integer = static_cast<int64_t>(LoadLittle(bytes, at, 8));
            at += 8;
            break;
        case 'F': {
            const uint32_t word = static_cast<uint32_t>(LoadLittle(bytes, at, 4));
            float number = 0.0f;
            std::memcpy(&number, &word, 4);
            value.number = number;
            at += 4;
            break;
        }
        case 'D': {
            const uint64_t word = LoadLittle(bytes, at, 8);
            std::memcpy(&value.number, &word, 8);
            at += 8;
            break;
        }
        case 'S':
        case 'R': {
            const size_t length = LoadLittle(bytes, at, 4);
            value.text.assign(reinterpret_cast<const char*>(&bytes.at(at + 4)), length);
            at += 4 + length;
            break;
        }
        default: // arrays: count, encoding, byte length, data
            value.integer = static_cast<int64_t>(LoadLittle(bytes, at, 4));
            at += 12 + LoadLittle(bytes, at + 8, 4);
            break;
        }
        values.push_back(value);
    }
    EXPECT_EQ(at, record.children) << record.name;
    return values;
}

} // namespace vyk_binary_file_decoder
