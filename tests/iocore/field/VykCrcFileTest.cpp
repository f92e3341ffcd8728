// The CRC layer: its table, the register over a whole file, the residue of a
// file that ends with its own CRC, and the CRC that closing a written file
// appends.
#include "vyksdk/iocore/field/VykCrcFile.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykFile.h"

#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vyk_crc_file_test {

using Bytes = std::vector<uint8_t>;

// A chain over a copy of bytes in memory, freed with the object.
class MemoryChain
{
public:
    explicit MemoryChain(const Bytes& bytes)
    {
        // At least one byte is requested, so an empty input still gives the chain a block of its
        // own to open, with size 0.
        mBlock = VykMalloc(bytes.empty() ? 1 : bytes.size());
        // data() of an empty vector may be null, and memcpy must not be given a null pointer even
        // for zero bytes.
        if (!bytes.empty())
            std::memcpy(mBlock, bytes.data(), bytes.size());
        chain.OpenMemory(mBlock, bytes.size());
    }
    ~MemoryChain()
    {
        // The chain is asked for its block while it is still open, and the block is freed only
        // after Close. mBlock is the fallback when the chain reports none, so one block is freed
        // either way.
        void* block = nullptr;
        int64_t size = 0;
        chain.GetMemoryBuffer(&block, &size);
        chain.Close();
        VykFree(block ? block : mBlock);
    }
    Bytes Content()
    {
        void* block = nullptr;
        int64_t size = 0;
        chain.GetMemoryBuffer(&block, &size);
        const auto* bytes = static_cast<const uint8_t*>(block);
        return Bytes(bytes, bytes + size);
    }

    VykChainedFile chain;

private:
    void* mBlock = nullptr;
};

Bytes Text(const char* text)
{
    return Bytes(text, text + std::strlen(text));
}

// The bytes with their CRC appended most significant byte first.
Bytes WithCrc(const Bytes& bytes)
{
    MemoryChain memory(bytes);
    VykCrcFile crc(0, &memory.chain, VykChainedFile::kChainReading, false);
    // The stored CRC is the complement of the register. For "123456789" the register is
    // ~0xFC891918, so value is 0xFC891918 and the loop appends FC, 89, 19, 18.
    const uint32_t value = ~crc.ComputeCrc();
    Bytes out = bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
    return out;
}

// The mode is a parameter so that the same intact bytes can also be put under a writing layer,
// which must refuse them.
bool HasValidCrc(const Bytes& bytes, int32_t mode = VykChainedFile::kChainReading)
{
    MemoryChain memory(bytes);
    VykCrcFile crc(0, &memory.chain, mode, false);
    return crc.HasValidCrc();
}

TEST(VykCrcFileTest, TableFollowsThePolynomialMostSignificantBitFirst)
{
    // The chain is never opened, because looking up table entries needs no file.
    VykChainedFile none;
    const VykCrcFile crc(0, &none, VykChainedFile::kChainReading, false);
    EXPECT_EQ(crc.GetTableEntry(0), 0u);
    // Index 1 starts as 0x01000000. Seven shifts bring its bit to the top and the eighth pushes it
    // out, which XORs in the polynomial once, so the entry is the polynomial itself.
    EXPECT_EQ(crc.GetTableEntry(1), 0x04C11DB7u);
    EXPECT_EQ(crc.GetTableEntry(128), 0x690CE0EEu);
    EXPECT_EQ(crc.GetTableEntry(255), 0xB1F740B4u);
}

TEST(VykCrcFileTest, RegisterCoversTheWholeFileAndLeavesThePositionAlone)
{
    struct Case {
        const char* text;
        uint32_t crc; // the stored CRC is its complement
    };
    // The empty text shows the register's initial value, all ones, since no byte has been fed in.
    const Case cases[] = {
        {"", 0xFFFFFFFFu},
        {"123456789", ~0xFC891918u},
        {"a", ~0x19939B6Bu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MemoryChain memory(Text(c.text));
        // Starting mid-file shows that the CRC still begins at the first byte and that the
        // position is put back: for "123456789" it is 9 / 2 = 4 before and after.
        memory.chain.Seek(std::strlen(c.text) / 2, 0);
        VykCrcFile crc(0, &memory.chain, VykChainedFile::kChainReading, false);
        EXPECT_EQ(crc.ComputeCrc(), c.crc);
        EXPECT_EQ(memory.chain.Tell(), static_cast<int64_t>(std::strlen(c.text) / 2));
    }
}

TEST(VykCrcFileTest, AFileEndingWithItsCrcGivesTheResidueAndAnyChangeBreaksIt)
{
    const Bytes signedBytes = WithCrc(Text("Tolvern binary content, enciphered or not"));
    {
        MemoryChain memory(signedBytes);
        VykCrcFile crc(0, &memory.chain, VykChainedFile::kChainReading, false);
        EXPECT_EQ(crc.ComputeCrc(), VykCrcFile::kResidue);
        EXPECT_TRUE(crc.HasValidCrc());
    }
    // One bit is flipped in each byte in turn, the four CRC bytes included; byte 10, for example,
    // has bit 2 flipped. A CRC detects every single-bit change.
    for (size_t i = 0; i < signedBytes.size(); ++i) {
        Bytes changed = signedBytes;
        changed[i] ^= static_cast<uint8_t>(1u << (i % 8));
        EXPECT_FALSE(HasValidCrc(changed)) << i;
    }
    struct Case {
        const char* what;
        Bytes bytes;
        int32_t mode;
    };
    // The first case uses the intact signed bytes, so only the mode can cause its refusal.
    const Case refused[] = {
        {"a layer that writes", signedBytes, VykChainedFile::kChainWriting},
        {"a file cut short", Bytes(signedBytes.begin(), signedBytes.end() - 1), VykChainedFile::kChainReading},
        {"an empty file", Bytes(), VykChainedFile::kChainReading},
        {"a file shorter than a CRC", Bytes{0x01, 0x02}, VykChainedFile::kChainReading},
    };
    for (const Case& c : refused)
        EXPECT_FALSE(HasValidCrc(c.bytes, c.mode)) << c.what;
}

TEST(VykCrcFileTest, ClosingAWrittenFileAppendsItsCrc)
{
    VykTestTempFolder folder;
    const std::string path = folder.PathOf("signed.bin");
    const Bytes content = Text("field records");
    auto* bottom = new VykChainedFile();
    ASSERT_TRUE(bottom->Open(path.c_str(), VykFile::kModeWriteRead, true, 0));
    {
        // Here the last argument is true and the test never deletes bottom, whereas the layers
        // over chains held by the test itself pass false. Do not add a delete without changing
        // that argument.
        VykCrcFile crc(0, bottom, VykChainedFile::kChainWriting, true);
        ASSERT_EQ(crc.Write(content.data(), content.size()), content.size());
        // The CRC covers the file as written, wherever the position is left.
        ASSERT_TRUE(crc.Seek(3, 0));
        EXPECT_FALSE(crc.HasValidCrc());
        EXPECT_TRUE(crc.Close());
    }
    // The file is read only after Close, since closing is what appends the CRC. The result is 13
    // content bytes plus 4, and a CRC written at the left position 3 would overwrite content
    // instead.
    const std::string stored = VykTestTempFolder::ReadFile(path);
    const Bytes file(stored.begin(), stored.end());
    EXPECT_EQ(file, WithCrc(content));
    EXPECT_TRUE(HasValidCrc(file));
}

} // namespace vyk_crc_file_test
