// A temporary file made the toolkit's current file for one test, with its
// error stack reset before and after, and a little-endian byte builder for
// expected contents.
#pragma once

#include "tests/support/VykTestTempFolder.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsDatabase.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsError.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsFileTable.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMemory.h"
#include "vyksdk/formats/3ds/toolkit/Vyk3dsMemoryFile.h"
#include "vyksdk/foundation/VykFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Bytes in file order.
class Tk3dsBytes
{
public:
    Tk3dsBytes& Byte(uint8_t v) { return Put(v, 1); }
    Tk3dsBytes& Word(uint16_t v) { return Put(v, 2); }
    Tk3dsBytes& Dword(uint32_t v) { return Put(v, 4); }
    Tk3dsBytes& Float(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return Put(bits, 4);
    }
    Tk3dsBytes& Text(const std::string& text) { mBytes += text; mBytes += '\0'; return *this; }
    Tk3dsBytes& Raw(const std::string& bytes) { mBytes += bytes; return *this; }
    // A chunk header of this tag whose size covers the given body.
    Tk3dsBytes& Chunk(uint16_t tag, const Tk3dsBytes& body)
    {
        Word(tag).Dword(static_cast<uint32_t>(body.Str().size() + 6));
        return Raw(body.Str());
    }
    const std::string& Str() const { return mBytes; }

private:
    Tk3dsBytes& Put(uint64_t v, int width)
    {
        for (int i = 0; i < width; ++i)
            mBytes += static_cast<char>(v >> (8 * i));
        return *this;
    }
    std::string mBytes;
};

class Tk3dsTestFile
{
public:
    // Opens a file holding bytes for reading and writing (mode 1: read, 2: write).
    explicit Tk3dsTestFile(const std::string& bytes, int32_t mode = 1) : mFolder("tk3ds")
    {
        ResetErrors3ds();
        mPath = mFolder.WriteFile("data.bin", bytes);
        mFile = InitFile3ds();
        mFile->mode = mode;
        SetCurrentFile3ds(mFile);
        VykFile* stream = new VykFile();
        stream->Open(mPath.c_str(), VykFile::kModeReadWrite, true);
        SetCurrentStream3ds(stream);
        AddFile3ds(mFile);
        SetCurrentFile3ds(mFile);
    }
    ~Tk3dsTestFile()
    {
        RemoveFile3ds(mFile);
        delete mFile->stream;
        Free3ds(mFile->name);
        Free3ds(mFile);
        SetCurrentFile3ds(nullptr);
        ResetErrors3ds();
    }
    Tk3dsTestFile(const Tk3dsTestFile&) = delete;
    Tk3dsTestFile& operator=(const Tk3dsTestFile&) = delete;

    Tk3dsFile* File() const { return mFile; }
    // From now on the file is read from memory, in place, as the 3DS reader
    // reads its files.
    void HoldInMemory()
    {
        auto* memory = new Vyk3dsMemoryFile();
        EXPECT_TRUE(memory->Load(mPath.c_str()));
        SetCurrentFile3ds(mFile);
        SetCurrentStream3ds(memory);
        mFile->memory = memory;
    }
    // The file's bytes as they are on disk now.
    std::string Contents() const
    {
        // Seeking flushes what the stream buffered.
        mFile->stream->Seek(mFile->stream->Tell(), 0);
        std::ifstream in(mPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    VykTestTempFolder mFolder;
    std::string mPath;
    Tk3dsFile* mFile = nullptr;
};

// The tags of a chunk's children that are still written (emptied ones left out).
inline std::vector<Tk3dsChunkTag> Tk3dsLiveChildTags(const Tk3dsChunk* parent)
{
    std::vector<Tk3dsChunkTag> tags;
    for (const Tk3dsChunk* child = parent ? parent->children : nullptr; child; child = child->sibling)
        if (child->tag != Tk3dsChunkTag::NULL_CHUNK)
            tags.push_back(child->tag);
    return tags;
}

// A test working on a new, empty mesh-file database, with the error stack reset around it.
class Tk3dsMeshDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetErrors3ds();
        InitDatabase3ds(&mDb);
        NewDatabase3ds(mDb, kTk3dsMeshFile);
    }
    void TearDown() override
    {
        ResetErrors3ds();
        ReleaseDatabase3ds(&mDb);
    }
    Tk3dsDatabase* mDb = nullptr;
};
