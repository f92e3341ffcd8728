// Encrypted binary VYK files through the field IO: written and read back in
// memory, on disk and in both record widths; a frozen file that locks the
// cipher and the key-block rule; the section password; the CRC check; and
// damaged files, which are refused without reading past what is there.
#include "vyksdk/iocore/field/VykCipherFile.h"
#include "vyksdk/iocore/field/VykCrcFile.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykAlloc.h"

#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace vyk_encrypted_file_test {

using Bytes = std::vector<uint8_t>;

constexpr const char kPassword[] = "open sesame";
constexpr int32_t kPointCount = 300;

// The content every test writes: a password, plain values, an array long
// enough to be compressed and a nested block.
void WriteSample(VykFieldIO& io)
{
    EXPECT_TRUE(io.WritePassword(kPassword));
    io.WriteIntField("Answer", 42);
    io.WriteStringField("Name", "encrypted scene");
    double points[kPointCount];
    for (int32_t i = 0; i < kPointCount; ++i)
        points[i] = 0.5 * i;
    io.BeginWriteField("Points");
    io.WriteDoubleArray(kPointCount, points);
    io.EndWriteField();
    io.BeginWriteField("Nested");
    io.WriteString("outer");
    io.BeginWriteBlock();
    io.WriteIntField("Inner", 7);
    io.EndWriteBlockAndField();
}

void ExpectSample(VykFieldIO& io)
{
    EXPECT_TRUE(io.IsBinary());
    EXPECT_TRUE(io.IsEncrypted());
    EXPECT_TRUE(io.IsPasswordProtected());
    EXPECT_EQ(io.ReadIntField("Answer"), 42);
    EXPECT_STREQ(io.ReadStringField("Name"), "encrypted scene");
    ASSERT_TRUE(io.BeginReadField("Points"));
    int32_t count = 0;
    const double* points = io.ReadDoubleArray(&count);
    ASSERT_EQ(count, kPointCount);
    ASSERT_NE(points, nullptr);
    for (int32_t i = 0; i < kPointCount; ++i)
        ASSERT_EQ(points[i], 0.5 * i) << i;
    io.EndReadField();
    ASSERT_TRUE(io.BeginReadField("Nested"));
    EXPECT_STREQ(io.ReadString(), "outer");
    ASSERT_TRUE(io.BeginReadBlock());
    EXPECT_EQ(io.ReadIntField("Inner"), 7);
    EXPECT_TRUE(io.EndReadBlock());
}

void Configure(VykFieldIO& io)
{
    io.SetVersion7Mode(true);
    io.SetCompressionEnabled(true);
}

Bytes WriteEncrypted(int32_t version)
{
    VykStatus status;
    VykFieldIO io(version >= 7500, &status);
    Configure(io);
    VykHeaderInfo info;
    info.fileVersion = version;
    EXPECT_TRUE(io.CreateMemory(nullptr, 0, nullptr, true, true, &info)) << status.GetErrorString();
    WriteSample(io);
    void* block = nullptr;
    int64_t size = 0;
    io.Close(&block, &size);
    EXPECT_EQ(status.GetCode(), 0) << status.GetErrorString();
    const auto* bytes = static_cast<const uint8_t*>(block);
    Bytes out(bytes, bytes + size);
    VykFree(block);
    return out;
}

// An open of a copy of bytes; the copy lives as long as the reader.
struct Reader {
    Reader(const Bytes& bytes, bool wide, bool checkCrc = false) : copy(bytes), io(wide, &status)
    {
        io.SetVersion7Mode(true);
        opened = io.OpenMemory(copy.data(), copy.size(), nullptr, checkCrc, true, nullptr);
    }
    // The file offset where the enciphered part begins; 0 without one.
    int64_t CipherStart() const
    {
        const auto* cipher = dynamic_cast<const VykCipherFile*>(io.GetCore()->file);
        return cipher ? cipher->GetStartOffset() : 0;
    }

    Bytes copy;
    VykStatus status;
    VykFieldIO io;
    bool opened = false;
};

bool Contains(const Bytes& bytes, const char* text)
{
    const size_t length = std::strlen(text);
    return std::search(bytes.begin(), bytes.end(), text, text + length) != bytes.end();
}

Bytes WithCrc(const Bytes& bytes)
{
    void* block = VykMalloc(bytes.size());
    std::memcpy(block, bytes.data(), bytes.size());
    VykChainedFile chain;
    chain.OpenMemory(block, bytes.size());
    VykCrcFile crc(0, &chain, VykChainedFile::kChainReading, false);
    const uint32_t value = ~crc.ComputeCrc();
    chain.Close();
    VykFree(block);
    Bytes out = bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
    return out;
}

TEST(VykEncryptedFileTest, WritesAndReadsBackInBothRecordWidths)
{
    for (int32_t version : {7700, 7500, 7400}) {
        SCOPED_TRACE(version);
        const Bytes file = WriteEncrypted(version);
        // The header extension stays readable; the sections do not.
        EXPECT_TRUE(Contains(file, "EncryptionType"));
        for (const char* hidden : {"Answer", "FileId", "encrypted scene", "Nested", "NodeId"})
            EXPECT_FALSE(Contains(file, hidden)) << hidden;

        Reader reader(file, version >= 7500);
        ASSERT_TRUE(reader.opened) << reader.status.GetErrorString();
        ExpectSample(reader.io);
        // The enciphered part holds whole blocks only.
        const int64_t start = reader.CipherStart();
        ASSERT_GT(start, 27 + 160);
        EXPECT_EQ((static_cast<int64_t>(file.size()) - start) % 16, 0);
        EXPECT_EQ(reader.status.GetCode(), 0);
    }
}

TEST(VykEncryptedFileTest, OnDiskFilesAreWrittenUnbufferedAndReadBack)
{
    VykTestTempFolder folder;
    const std::string path = folder.PathOf("secret.vyk");
    {
        VykStatus status;
        VykFieldIO io(true, &status);
        Configure(io);
        io.SetCacheSize(16);
        ASSERT_TRUE(io.CreateFile(path.c_str(), nullptr, true, true, nullptr)) << status.GetErrorString();
        WriteSample(io);
        io.Close();
        EXPECT_EQ(status.GetCode(), 0) << status.GetErrorString();
        // The object keeps its cache size for the files it opens later.
        EXPECT_EQ(io.GetCacheSize(), 16);
    }
    VykStatus status;
    VykFieldIO io(true, &status);
    io.SetVersion7Mode(true);
    ASSERT_TRUE(io.OpenFile(path.c_str())) << status.GetErrorString();
    ExpectSample(io);
    io.Close();
}

TEST(VykEncryptedFileTest, ThePasswordOpensTheSectionAndAnyOtherIsRefused)
{
    const Bytes file = WriteEncrypted(7700);
    struct Case {
        const char* password;
        bool accepted;
    };
    const Case cases[] = {{kPassword, true}, {"open sesamE", false}, {"", false}, {nullptr, false},
                          {"open sesame ", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password ? c.password : "(null)");
        Reader reader(file, true);
        ASSERT_TRUE(reader.opened) << reader.status.GetErrorString();
        EXPECT_EQ(reader.io.CheckPassword(c.password), c.accepted);
        EXPECT_EQ(reader.io.IsPasswordProtected(), !c.accepted);
        EXPECT_EQ(reader.status.GetCode(), c.accepted ? 0 : 5);
        if (!c.accepted) {
            EXPECT_STREQ(reader.status.GetErrorString(), "Invalid password");
        }
    }
}

TEST(VykEncryptedFileTest, AFrozenFileStillReadsAndItsFirstBlockDeciphersWithTheKeyBlockKey)
{
    const std::string stored = VykTestTempFolder::ReadFile(VYK_TEST_DATA_DIR "/vykfield/encrypted-7700.vyk");
    const Bytes file(stored.begin(), stored.end());
    ASSERT_FALSE(file.empty());
    Reader reader(file, true);
    ASSERT_TRUE(reader.opened) << reader.status.GetErrorString();
    ExpectSample(reader.io);
    EXPECT_TRUE(reader.io.CheckPassword(kPassword));

    // By hand: the key is bytes 38 to 53 of the 160 bytes before the
    // enciphered part, whose first record is "FileId" with one 16-byte value.
    const int64_t start = reader.CipherStart();
    ASSERT_GE(start, 160);
    const VykBlockCipher cipher(file.data() + start - 160 + 38);
    uint8_t plain[32];
    cipher.Decipher(file.data() + start, plain);
    cipher.Decipher(file.data() + start + 16, plain + 16);
    const uint8_t valueCount[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(plain + 8, valueCount, 8), 0);
    EXPECT_EQ(plain[24], 6);
    EXPECT_EQ(std::memcmp(plain + 25, "FileId", 6), 0);
}

TEST(VykEncryptedFileTest, TheCrcCheckNeedsAFileThatEndsWithItsCrc)
{
    const Bytes file = WriteEncrypted(7700);
    struct Case {
        const char* what;
        Bytes bytes;
        bool checkCrc;
        bool opens;
    };
    Bytes damagedCrc = WithCrc(file);
    damagedCrc.back() ^= 0x80;
    const Case cases[] = {
        {"no CRC, not checked", file, false, true},
        {"no CRC, checked", file, true, false},
        {"CRC, checked", WithCrc(file), true, true},
        {"CRC, not checked", WithCrc(file), false, true},
        {"wrong CRC, checked", damagedCrc, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reader reader(c.bytes, true, c.checkCrc);
        EXPECT_EQ(reader.opened, c.opens) << reader.status.GetErrorString();
        if (c.opens) {
            ExpectSample(reader.io);
        } else {
            EXPECT_EQ(reader.status.GetCode(), 1);
            EXPECT_STREQ(reader.status.GetErrorString(), "CRC check failed");
        }
    }
}

// Every read of every field and value; damaged content must only give empty
// results.
void Walk(VykFieldIO& io, int depth)
{
    for (int32_t g = 0; g < io.GetFieldCount(); ++g) {
        const int32_t instances = io.GetFieldInstanceCount(io.GetFieldName(g));
        for (int32_t i = 0; i < instances; ++i) {
            if (io.BeginReadFieldAt(g, i)) {
                int32_t count = 0;
                for (int32_t v = io.GetValueCount(); v > 0; --v) {
                    io.ReadString();
                    io.ReadDoubleArray(&count);
                }
            }
            if (depth < 8 && io.BeginReadFieldAt(g, i) && io.BeginReadBlock()) {
                Walk(io, depth + 1);
                io.EndReadBlock();
            }
        }
    }
}

TEST(VykEncryptedFileTest, CutOrDamagedFilesAreRefusedCleanly)
{
    const Bytes file = WriteEncrypted(7700);
    const int64_t start = Reader(file, true).CipherStart();
    ASSERT_GT(start, 160);
    // Every cut from inside the key block up to the footer fails as a corrupt
    // file. A cut inside the footer (at most 191 bytes with its padding and
    // the cipher's last block) leaves a file not closed properly: it may open
    // as one section, but then with all of its content.
    for (size_t length = static_cast<size_t>(start) - 100; length < file.size(); ++length) {
        Reader reader(Bytes(file.begin(), file.begin() + static_cast<long>(length)), true);
        if (length + 191 < file.size() || !reader.opened) {
            EXPECT_FALSE(reader.opened) << length;
            EXPECT_EQ(reader.status.GetCode(), 7) << length;
        } else {
            ExpectSample(reader.io);
        }
    }
    // A changed byte anywhere: the open either fails with a code of the
    // field IO, or what is read stays within the file.
    for (size_t at = 0; at < file.size(); ++at) {
        Bytes damaged = file;
        damaged[at] ^= static_cast<uint8_t>(0x5A);
        Reader reader(damaged, true);
        if (reader.opened) {
            Walk(reader.io, 0);
        } else {
            const int32_t code = reader.status.GetCode();
            EXPECT_TRUE(code == 0 || code == 1 || code == 6 || code == 7) << at << ": " << code;
        }
        // Damage inside the enciphered part is caught by the section check.
        if (static_cast<int64_t>(at) >= start && static_cast<int64_t>(at) < start + 64) {
            EXPECT_FALSE(reader.opened) << at;
        }
    }
}

} // namespace vyk_encrypted_file_test
