// The block cipher of encrypted files (frozen vectors), the key block, and
// the enciphering layer: whole blocks only, one inner transfer per block when
// reading in sequence, written blocks held in a window that goes down in one
// transfer when a block outside it is needed or on close, header rewrites
// inside the window kept in memory, and nothing handed out beyond what is on
// disk.
#include "vyksdk/iocore/field/VykCipherFile.h"
#include "vyksdk/foundation/VykFile.h"

#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace vyk_cipher_file_test {

using Bytes = std::vector<uint8_t>;

// Two digits make one byte, so "1FB7" gives 0x1F and 0xB7. The loop tests both characters before
// using them, so a single digit left at the end is dropped and nothing is read beyond the NUL.
Bytes FromHex(const char* hex)
{
    Bytes bytes;
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
    return bytes;
}

// Byte i is first + step * i modulo 256. With first 9 and step 13, byte 19 is 9 + 247 = 256, which
// wraps to 0.
Bytes Sequence(size_t count, uint8_t first, uint8_t step)
{
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(first + step * i);
    return bytes;
}

// The fixture's cipher layer and DecipherFrom share this key, which lets a test decipher the file
// without going through the layer that wrote it.
const uint8_t kKey[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE,
                          0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

// Counts the transfers and seeks that reach the file beneath the cipher layer.
class CountingLayer : public VykChainedFile
{
public:
    CountingLayer(VykChainedFile* bottom, int32_t mode) : VykChainedFile(0, bottom, mode, true) {}
    bool Seek(int64_t offset, int origin) override
    {
        ++seeks;
        return VykChainedFile::Seek(offset, origin);
    }
    int64_t Tell() override
    {
        ++tells;
        return VykChainedFile::Tell();
    }
    size_t Read(void* buffer, size_t size) override
    {
        ++reads;
        return VykChainedFile::Read(buffer, size);
    }
    size_t Write(const void* data, size_t size) override
    {
        ++writes;
        // The counter has already gone up, so a limit of 0 refuses the very first write. A refused
        // write reports half its size and passes nothing on to the file.
        if (writes > writesBeforeFailure)
            return size / 2;
        return VykChainedFile::Write(data, size);
    }
    // Leaves writesBeforeFailure alone, so a failure set up earlier stays in force while the limit
    // is compared with a count that starts again.
    void ResetCounts() { seeks = reads = writes = tells = 0; }

    int seeks = 0;
    int tells = 0;
    int reads = 0;
    int writes = 0;
    // Writes after this many take only half of their bytes, as a full disk would.
    int writesBeforeFailure = INT32_MAX;
};

// A file on disk that starts with startOffset plain bytes (and whatever
// follows them), with a cipher layer over it.
class CipherFixture
{
public:
    // Stacks three objects: the cipher layer owns the counting layer, which owns the plain file,
    // so deleting cipher frees them all. The file is opened unbuffered and moved to startOffset,
    // where the enciphered part begins. The folder must outlive the fixture, because the path
    // points into it.
    CipherFixture(const VykTestTempFolder& folder, const Bytes& initial, int64_t startOffset, bool writing)
        : mPath(folder.WriteFile("cipher.bin", std::string(initial.begin(), initial.end())))
    {
        auto* bottom = new VykChainedFile();
        bottom->Open(mPath.c_str(), writing ? VykFile::kModeReadWrite : VykFile::kModeRead, true, 0);
        bottom->Seek(startOffset, 0);
        const int32_t mode = writing ? VykChainedFile::kChainWriting : VykChainedFile::kChainReading;
        layer = new CountingLayer(bottom, mode);
        cipher = new VykCipherFile(kKey, startOffset, layer, mode, true);
        // Whatever the constructors did beneath is wiped here, so tests count only the transfers
        // they cause themselves.
        layer->ResetCounts();
    }
    ~CipherFixture() { delete cipher; }

    // The file is read only after closing, because pending blocks go down at that point. The
    // result includes the plain bytes before startOffset. The layers live on until the fixture is
    // destroyed, so their counters can still be checked afterwards.
    Bytes Close()
    {
        EXPECT_TRUE(cipher->Close());
        const std::string bytes = VykTestTempFolder::ReadFile(mPath);
        return Bytes(bytes.begin(), bytes.end());
    }

    CountingLayer* layer = nullptr;
    VykCipherFile* cipher = nullptr;

private:
    std::string mPath;
};

// The plain content of a file's enciphered region, block by block.
Bytes DecipherFrom(const Bytes& file, size_t start)
{
    // Blocks are deciphered independently, with nothing carried from one to the next. Bytes at the
    // end that don't fill a block are left out: a file of 213 bytes read from 5 gives 13 blocks,
    // the last one at 197.
    const VykBlockCipher cipher(kKey);
    Bytes plain;
    for (size_t at = start; at + 16 <= file.size(); at += 16) {
        uint8_t block[16];
        cipher.Decipher(file.data() + at, block);
        plain.insert(plain.end(), block, block + 16);
    }
    return plain;
}

TEST(VykBlockCipherTest, EnciphersTheFrozenVectorsAndDeciphersThemBack)
{
    struct Case {
        Bytes key;
        Bytes plain;
        const char* cipher;
    };
    // The key runs down from 0xFF in steps of 3 to 0xD2, and the plain bytes run up from 1 in
    // steps of 7 to 106. No two positions share a value, so a cipher that mixed up its byte order
    // would not match.
    Bytes descendingKey(16);
    Bytes plainSteps(16);
    for (int i = 0; i < 16; ++i) {
        descendingKey[i] = static_cast<uint8_t>(0xFF - 3 * i);
        plainSteps[i] = static_cast<uint8_t>(7 * i + 1);
    }
    // The expected texts are fixed results. If the cipher's output changes, files enciphered
    // before the change no longer decipher, so don't adjust these to make the test pass.
    const Case cases[] = {
        {Bytes(16, 0), Bytes(16, 0), "1FB7A3E349E3DA1FB4919F8900EE9527"},
        {Sequence(16, 0, 1), Sequence(16, 0, 0x11), "1DE2F07801570FAE21B1C1C786D7F969"},
        {descendingKey, plainSteps, "3C8119B0133A584B0BF24E20E74CA453"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cipher);
        const VykBlockCipher cipher(c.key.data());
        uint8_t out[16];
        cipher.Encipher(c.plain.data(), out);
        EXPECT_EQ(Bytes(out, out + 16), FromHex(c.cipher));
        uint8_t back[16];
        cipher.Decipher(out, back);
        EXPECT_EQ(Bytes(back, back + 16), c.plain);
    }
}

TEST(VykBlockCipherTest, EveryKeyAndPlainBitReachesTheWholeBlock)
{
    const Bytes plain = Sequence(16, 3, 5);
    const VykBlockCipher base(kKey);
    uint8_t reference[16];
    base.Encipher(plain.data(), reference);
    // A step of 9 moves to another byte and another bit within it each time: 9 is bit 1 of byte 1,
    // 18 is bit 2 of byte 2. That gives 15 samples, the last being bit 126.
    for (int bit = 0; bit < 128; bit += 9) {
        SCOPED_TRACE(bit);
        // Key and plain text are changed in separate copies, so each result differs from the
        // reference through one flipped input bit only.
        Bytes key(kKey, kKey + 16);
        key[bit / 8] ^= static_cast<uint8_t>(1 << (bit % 8));
        Bytes flipped = plain;
        flipped[bit / 8] ^= static_cast<uint8_t>(1 << (bit % 8));
        uint8_t byKey[16];
        uint8_t byPlain[16];
        VykBlockCipher(key.data()).Encipher(plain.data(), byKey);
        base.Encipher(flipped.data(), byPlain);
        int keyChanges = 0;
        int plainChanges = 0;
        for (int i = 0; i < 16; ++i) {
            keyChanges += byKey[i] != reference[i];
            plainChanges += byPlain[i] != reference[i];
        }
        // A byte of a well-mixed block can equal the old one by chance, so 12 changed bytes out of
        // 16 are enough.
        EXPECT_GE(keyChanges, 12);
        EXPECT_GE(plainChanges, 12);
    }
}

TEST(VykCipherKeyBlockTest, HoldsEightyFifteenBitValuesAndGivesBytes38To53AsTheKey)
{
    uint8_t block[VykCipherKeyBlock::kSize];
    uint8_t again[VykCipherKeyBlock::kSize];
    uint8_t other[VykCipherKeyBlock::kSize];
    // The same number must give the same block each time, and the next number a different one.
    VykCipherKeyBlock::Make(1234567, block);
    VykCipherKeyBlock::Make(1234567, again);
    VykCipherKeyBlock::Make(1234568, other);
    EXPECT_EQ(std::memcmp(block, again, sizeof block), 0);
    EXPECT_NE(std::memcmp(block, other, sizeof block), 0);
    // Each value takes two bytes with the high one at the odd index. A high byte below 0x80 has
    // its top bit clear, which leaves 15 bits.
    for (size_t i = 1; i < sizeof block; i += 2)
        EXPECT_LT(block[i], 0x80) << i;
    uint8_t key[16];
    VykCipherKeyBlock::KeyOf(block, key);
    EXPECT_EQ(std::memcmp(key, block + 38, 16), 0);
}

TEST(VykCipherFileTest, AFileEndingAtTheStartHasNoBlocksAndAPartialWriteStartsFromZeros)
{
    VykTestTempFolder folder;
    // 37 is not a multiple of 16, so the test fails if blocks are counted from the start of the
    // file instead of the start offset.
    const Bytes prefix = Sequence(37, 1, 1);
    CipherFixture f(folder, prefix, 37, true);
    // This is an index, not a count: no blocks give -1, one block gives 0.
    EXPECT_EQ(f.cipher->GetLastBlock(), -1);
    EXPECT_EQ(f.cipher->Tell(), 37);
    uint8_t buffer[8];
    EXPECT_EQ(f.cipher->Read(buffer, sizeof buffer), 0u);

    EXPECT_EQ(f.cipher->Write("hello", 5), 5u);
    // Nothing reaches the disk before the block is complete or closed.
    EXPECT_EQ(f.layer->writes, 0);
    EXPECT_EQ(f.layer->reads, 0);
    const Bytes file = f.Close();
    // The five bytes are filled up to a whole block when the layer closes, so the file grows by 16
    // and not by 5.
    ASSERT_EQ(file.size(), 37u + 16u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 37), prefix);
    Bytes expected(16, 0);
    std::memcpy(expected.data(), "hello", 5);
    EXPECT_EQ(DecipherFrom(file, 37), expected);
    // The raw bytes must differ from the plain ones, or the block would have been stored as it
    // stood.
    EXPECT_NE(Bytes(file.begin() + 37, file.end()), expected);
}

TEST(VykCipherFileTest, SequentialWritesGoDownInOneTransferAndReadsMoveOneBlockEach)
{
    VykTestTempFolder folder;
    // 200 bytes are 12 blocks and a half, so closing fills the thirteenth with 8 zeros.
    const Bytes content = Sequence(200, 9, 13);
    Bytes file;
    {
        CipherFixture f(folder, Bytes(5, 0xAA), 5, true);
        // Pieces of 7 don't line up with blocks of 16, so many of them cross a block end. The last
        // piece is 200 - 196 = 4 bytes.
        for (size_t at = 0; at < content.size(); at += 7) {
            const size_t piece = std::min<size_t>(7, content.size() - at);
            ASSERT_EQ(f.cipher->Write(content.data() + at, piece), piece);
        }
        EXPECT_EQ(f.layer->writes, 0);
        file = f.Close();
        EXPECT_EQ(f.layer->writes, 1);
        EXPECT_LE(f.layer->seeks, 1);
    }
    ASSERT_EQ(file.size(), 5u + 13u * 16u);
    Bytes plain = DecipherFrom(file, 5);
    EXPECT_EQ(Bytes(plain.begin(), plain.begin() + 200), content);
    EXPECT_EQ(Bytes(plain.begin() + 200, plain.end()), Bytes(8, 0));

    // Read back in pieces that straddle blocks.
    CipherFixture f(folder, file, 5, false);
    EXPECT_EQ(f.cipher->GetLastBlock(), 12);
    Bytes read(208);
    // The piece at 15 takes one byte from block 0 and four from block 1. A block once read has to
    // serve the following calls as well, or the count of inner reads would exceed 13.
    for (size_t at = 0; at < read.size(); at += 5)
        ASSERT_EQ(f.cipher->Read(read.data() + at, std::min<size_t>(5, read.size() - at)),
                  std::min<size_t>(5, read.size() - at));
    EXPECT_EQ(Bytes(read.begin(), read.begin() + 200), content);
    EXPECT_EQ(f.layer->reads, 13);
    // Reading in order leaves the inner file at the next block already, so no seek per block is
    // needed.
    EXPECT_LE(f.layer->seeks, 1);
    // The end of the enciphered data ends the read.
    uint8_t more[4];
    EXPECT_EQ(f.cipher->Read(more, sizeof more), 0u);
    // The read at the end moved nothing: the position is still 5 + 208.
    EXPECT_EQ(f.cipher->Tell(), 5 + 208);
}

TEST(VykCipherFileTest, AWholeBlockIsWrittenBlindAndAPartialOneIsReadBackFirst)
{
    VykTestTempFolder folder;
    const Bytes first = Sequence(16, 0x40, 1);
    Bytes file;
    {
        CipherFixture f(folder, Bytes(3, 0), 3, true);
        f.cipher->Write(first.data(), first.size());
        file = f.Close();
    }
    CipherFixture f(folder, file, 3, true);
    EXPECT_EQ(f.cipher->GetLastBlock(), 0);
    const Bytes second = Sequence(16, 0x80, 3);
    // 3 + 16 is the end of block 0. The 16 bytes written there replace block 1 entirely, so there
    // is nothing worth reading back.
    ASSERT_TRUE(f.cipher->Seek(3 + 16, 0));
    EXPECT_EQ(f.cipher->Write(second.data(), 16), 16u);
    EXPECT_EQ(f.layer->reads, 0);
    // This lands 4 bytes into block 0, which the window doesn't hold. Block 1 has to go down
    // first, and block 0 must be read in because its bytes 0 to 3 and 8 to 15 are to survive the
    // write.
    ASSERT_TRUE(f.cipher->Seek(3 + 4, 0));
    EXPECT_EQ(f.cipher->Write("WXYZ", 4), 4u);
    // Block 1 went out, block 0 came back in.
    EXPECT_EQ(f.layer->writes, 1);
    EXPECT_EQ(f.layer->reads, 1);
    const Bytes after = f.Close();
    Bytes expected = first;
    std::memcpy(expected.data() + 4, "WXYZ", 4);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(DecipherFrom(after, 3), expected);
}

TEST(VykCipherFileTest, RewritingTheBufferedBlockStaysInMemoryUntilClose)
{
    VykTestTempFolder folder;
    CipherFixture f(folder, Bytes(), 0, true);
    f.cipher->Write("0123456789", 10);
    ASSERT_TRUE(f.cipher->Seek(2, 0));
    f.cipher->Write("ab", 2);
    // The position is 4 after "ab", so going back one makes "c" replace the 'b' at 3. The position
    // is then 4 again.
    ASSERT_TRUE(f.cipher->Seek(-1, 1));
    f.cipher->Write("c", 1);
    EXPECT_EQ(f.layer->writes, 0);
    EXPECT_EQ(f.cipher->Tell(), 4);
    // Reading back while writing sees the pending bytes.
    ASSERT_TRUE(f.cipher->Seek(0, 0));
    char text[11] = {};
    EXPECT_EQ(f.cipher->Read(text, 10), 10u);
    EXPECT_STREQ(text, "01ac456789");
    const Bytes file = f.Close();
    // One transfer in total: neither the seeks nor the read back pushed the block down early.
    EXPECT_EQ(f.layer->writes, 1);
    const Bytes plain = DecipherFrom(file, 0);
    EXPECT_EQ(std::string(plain.begin(), plain.begin() + 10), "01ac456789");
}

TEST(VykCipherFileTest, PositionsAreAbsoluteAndTheLayerReportsNoSize)
{
    VykTestTempFolder folder;
    Bytes file;
    {
        CipherFixture f(folder, Bytes(7, 1), 7, true);
        const Bytes content = Sequence(40, 0, 1);
        f.cipher->Write(content.data(), content.size());
        // A block still pending counts towards the end.
        ASSERT_TRUE(f.cipher->Seek(0, 2));
        // The 40 bytes take up three blocks, and the end lies after the last whole block, at 7 +
        // 48 = 55 and not at 47.
        EXPECT_EQ(f.cipher->Tell(), 7 + 48);
        file = f.Close();
    }
    CipherFixture f(folder, file, 7, false);
    uint8_t buffer[20];
    ASSERT_EQ(f.cipher->Read(buffer, 20), 20u);
    // 7 plain bytes plus the 20 read: positions count from the start of the file, not from the
    // start of the enciphered part.
    EXPECT_EQ(f.cipher->Tell(), 27);
    // 28 bytes are still unread at this point, yet the size is 0 and the end isn't reported.
    // Callers can't learn the length this way; a seek from origin 2 finds the end.
    EXPECT_EQ(f.cipher->GetSize(), 0);
    EXPECT_FALSE(f.cipher->EndOfFile());
    EXPECT_FALSE(f.cipher->Truncate(7));

    struct Case {
        int64_t offset;
        int origin;
        bool accepted;
        int64_t position;
    };
    // The cases depend on their order, as each starts where the one before left off: 30, 30 - 3 =
    // 27, 55, 55 - 48 = 7. Refused seeks must leave the position at 7. Adding INT64_MAX to 7 would
    // overflow, so that seek has to be turned down without forming the sum.
    const Case cases[] = {
        {30, 0, true, 30},          {-3, 1, true, 27},   {0, 2, true, 7 + 48}, {-48, 2, true, 7},
        {-100, 0, false, 7},        {INT64_MAX, 1, false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(f.cipher->Seek(c.offset, c.origin), c.accepted);
        EXPECT_EQ(f.cipher->Tell(), c.position);
    }
    // Below the enciphered region nothing is read, and nothing is written
    // through a layer opened for reading.
    ASSERT_TRUE(f.cipher->Seek(2, 0));
    EXPECT_EQ(f.cipher->Read(buffer, 4), 0u);
    ASSERT_TRUE(f.cipher->Seek(7, 0));
    EXPECT_EQ(f.cipher->Write("x", 1), 0u);
    // The refused write didn't move the position, so this still reads the first content byte,
    // which is 0.
    EXPECT_EQ(f.cipher->Read(buffer, 1), 1u);
    EXPECT_EQ(buffer[0], 0);
}

TEST(VykCipherFileTest, ReadsOnlyWholeBlocksOfACutFileAndKeepsDamageInItsBlock)
{
    VykTestTempFolder folder;
    const Bytes content = Sequence(48, 0x20, 1);
    Bytes file;
    {
        CipherFixture f(folder, Bytes(), 0, true);
        f.cipher->Write(content.data(), content.size());
        file = f.Close();
    }
    struct Case {
        const char* what;
        size_t cut;
        size_t flip;
        size_t readable;
    };
    // The undamaged file has 48 bytes. Cutting 5 leaves 43, of which two blocks are whole, so 32
    // can be read; cutting 47 leaves no whole block. Byte 20 lies in block 20 / 16 = 1. SIZE_MAX
    // stands for no flip.
    const Case cases[] = {
        {"cut inside the last block", 5, SIZE_MAX, 32},
        {"cut at a block end", 16, SIZE_MAX, 32},
        {"cut to one byte", 47, SIZE_MAX, 0},
        {"flip in block 1", 0, 20, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes damaged(file.begin(), file.end() - static_cast<long>(c.cut));
        if (c.flip != SIZE_MAX)
            damaged[c.flip] ^= 0x01;
        CipherFixture f(folder, damaged, 0, false);
        // The buffer asks for 64 bytes, more than the file holds, so the returned count has to
        // come from the whole blocks present.
        Bytes read(64, 0xEE);
        EXPECT_EQ(f.cipher->Read(read.data(), read.size()), c.readable);
        for (size_t block = 0; block * 16 < c.readable; ++block) {
            // The block with the flipped byte must differ and the others must match. Read still
            // returns all 48 bytes, so damage isn't reported; it shows only as wrong content.
            const bool hit = c.flip != SIZE_MAX && c.flip / 16 == block;
            EXPECT_EQ(std::memcmp(read.data() + 16 * block, content.data() + 16 * block, 16) == 0, !hit) << block;
        }
    }
}

TEST(VykCipherFileTest, ReadsLinesAndFormatsText)
{
    VykTestTempFolder folder;
    Bytes file;
    {
        CipherFixture f(folder, Bytes(), 0, true);
        // The text is 8 + 7 = 15 bytes long, which leaves a single zero to fill the block.
        EXPECT_TRUE(f.cipher->Print("first %d\nsecond\n", 1));
        file = f.Close();
    }
    CipherFixture f(folder, file, 0, false);
    char line[32];
    // A count of 0 has no room even for the NUL and gives null. A count of 1 gives an empty string
    // and uses up nothing, as the full first line read next shows.
    EXPECT_EQ(f.cipher->ReadString(line, 0, false), nullptr);
    EXPECT_STREQ(f.cipher->ReadString(line, 1, false), "");
    // The space stays in the result although the last argument is true. This layer reads on to the
    // end of the line, while the chain over memory stops at a space.
    EXPECT_STREQ(f.cipher->ReadString(line, sizeof line, true), "first 1\n");
    // A count of 4 takes three characters and a NUL; the rest of the line waits for the next call.
    EXPECT_STREQ(f.cipher->ReadString(line, 4, false), "sec");
    EXPECT_STREQ(f.cipher->ReadString(line, sizeof line, false), "ond\n");
    // The zero tail of the last block, then the end: a failed read gives null.
    EXPECT_EQ(f.cipher->ReadString(line, sizeof line, false), nullptr);
}

TEST(VykCipherFileTest, WritingPastTheEndFillsTheGapWithEncipheredZeros)
{
    VykTestTempFolder folder;
    CipherFixture f(folder, Bytes(), 0, true);
    f.cipher->Write("a", 1);
    // Position 50 lies in block 3, so blocks 1 and 2 are never written by the caller. They still
    // have to be enciphered, because raw zeros on disk would not decipher to zeros. Block 3 ends
    // at 64, which is the file size.
    ASSERT_TRUE(f.cipher->Seek(50, 0));
    f.cipher->Write("z", 1);
    const Bytes file = f.Close();
    ASSERT_EQ(file.size(), 64u);
    Bytes expected(64, 0);
    expected[0] = 'a';
    expected[50] = 'z';
    EXPECT_EQ(DecipherFrom(file, 0), expected);
}

TEST(VykCipherFileTest, RewritesInsideTheWindowStayInMemoryAndOthersAreRefused)
{
    VykTestTempFolder folder;
    CipherFixture f(folder, Bytes(9, 0x33), 9, true);
    // 1000 bytes need 63 blocks, or 1008 bytes, so the last block has a zero tail of 8.
    const Bytes content = Sequence(1000, 1, 7);
    ASSERT_EQ(f.cipher->Write(content.data(), content.size()), content.size());
    struct Case {
        const char* what;
        int64_t offset;
        size_t size;
        bool taken;
    };
    // The tail case ends exactly at 1008 and is taken; one byte more goes past the window and is
    // refused. Offset 5 lies before the enciphered part, which starts at 9. The case across blocks
    // covers content bytes 30 to 53, which touch blocks 1, 2 and 3.
    const Case cases[] = {
        {"the first bytes written", 9, 12, true},
        {"across blocks", 9 + 30, 24, true},
        {"the zero tail of the last block", 9 + 1000, 8, true},
        {"past the window", 9 + 1000, 9, false},
        {"before the enciphered part", 5, 8, false},
        {"nothing", 20, 0, false},
    };
    Bytes expected = content;
    expected.resize(1008, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes patch(c.size, 0xC5);
        // A rewrite is taken whole or not at all, so the expected bytes change only when the call
        // accepts.
        EXPECT_EQ(f.cipher->OverwritePending(c.offset, patch.data(), patch.size()), c.taken);
        if (c.taken)
            std::fill_n(expected.begin() + (c.offset - 9), c.size, 0xC5);
    }
    // Nothing reached the layer beneath, and the position stayed; telling it
    // asks nothing beneath either.
    EXPECT_EQ(f.cipher->Tell(), 9 + 1000);
    // None of the counters can be negative, so a sum of 0 means each one is 0. This has to be
    // checked before Close, which does the transfer.
    EXPECT_EQ(f.layer->writes + f.layer->reads + f.layer->seeks + f.layer->tells, 0);
    const Bytes file = f.Close();
    EXPECT_EQ(f.layer->writes, 1);
    EXPECT_EQ(DecipherFrom(file, 9), expected);

    // A layer that reads takes no rewrite.
    CipherFixture reader(folder, file, 9, false);
    EXPECT_FALSE(reader.cipher->OverwritePending(9, "x", 1));
}

// Writes, rewrites through a seek or in place, and seeks past the end, over
// more than two windows, against a plain copy of what was written.
TEST(VykCipherFileTest, ManyWindowsOfWritesAndRewritesDecipherToWhatWasWritten)
{
    VykTestTempFolder folder;
    constexpr int64_t kStart = 21;
    const int64_t windowBytes = 16 * VykCipherFile::kWindowBlocks;
    CipherFixture f(folder, Bytes(kStart, 0x11), kStart, true);
    // Holds the plain content from kStart on. Its indexes, like end and back, are relative to
    // kStart, while the cipher layer takes absolute positions.
    Bytes model;
    // The fixed seed lets a failing run be repeated with the same build.
    std::mt19937 random(2718);
    int64_t end = 0;
    int rewrites = 0;
    // Going beyond two windows forces blocks down to disk while writing is still under way, so
    // later rewrites meet both pending and stored blocks.
    while (end < 2 * windowBytes + 50000) {
        // A piece has at least 25 bytes, so end - 24 below is at least 1 and the remainder is
        // never taken by zero.
        const Bytes piece = Sequence(25 + random() % 3000, static_cast<uint8_t>(random()), 3);
        const size_t at = static_cast<size_t>(f.cipher->Tell() - kStart);
        ASSERT_EQ(f.cipher->Write(piece.data(), piece.size()), piece.size());
        // Growing with zeros also fills in a gap left by an earlier seek. Taking the larger size
        // keeps the model from shrinking.
        model.resize(std::max(model.size(), at + piece.size()), 0);
        std::copy(piece.begin(), piece.end(), model.begin() + static_cast<long>(at));
        end = std::max(end, static_cast<int64_t>(at + piece.size()));
        // A header rewrite somewhere before: in place when it can, else
        // through a seek there and back, as the record writer does.
        const int64_t back = static_cast<int64_t>(random() % static_cast<uint32_t>(end - 24));
        // The fill value changes with each rewrite, so an older header left in place can be told
        // from the new one. A header is at most 24 bytes and starts no later than end - 25, so it
        // never extends the content.
        const Bytes header(1 + random() % 24, static_cast<uint8_t>(0x80 + rewrites++));
        if (!f.cipher->OverwritePending(kStart + back, header.data(), header.size())) {
            ASSERT_TRUE(f.cipher->Seek(kStart + back, 0));
            ASSERT_EQ(f.cipher->Write(header.data(), header.size()), header.size());
            // The next piece is written at the current position, so the detour has to finish at
            // the end again.
            ASSERT_TRUE(f.cipher->Seek(kStart + end, 0));
        }
        std::copy(header.begin(), header.end(), model.begin() + back);
        // Now and then a gap, which reads back as zeros.
        if (random() % 50 == 0) {
            // A gap of 1 to 100 bytes. The model takes it in only with the next write, and a seek
            // alone doesn't lengthen the file, so a gap left in the last round is missing from
            // both.
            end += 1 + random() % 100;
            ASSERT_TRUE(f.cipher->Seek(kStart + end, 0));
        }
    }
    // Reading back while writing sees the pending and the written bytes alike.
    ASSERT_TRUE(f.cipher->Seek(kStart + 5, 0));
    // These bytes were written at the very beginning and have left the window, so they come from
    // disk. The blocks still pending must not be lost in the exchange, which the comparison after
    // Close would reveal.
    Bytes early(64);
    ASSERT_EQ(f.cipher->Read(early.data(), early.size()), early.size());
    EXPECT_EQ(early, Bytes(model.begin() + 5, model.begin() + 69));

    const Bytes file = f.Close();
    EXPECT_EQ(Bytes(file.begin(), file.begin() + kStart), Bytes(kStart, 0x11));
    ASSERT_EQ((file.size() - static_cast<size_t>(kStart)) % 16, 0u);
    Bytes expected = model;
    expected.resize(file.size() - static_cast<size_t>(kStart), 0);
    // Rounds up to whole blocks, as 1000 becomes 1015 / 16 * 16 = 1008. A file with one block too
    // many or too few fails here.
    ASSERT_EQ(expected.size(), (model.size() + 15) / 16 * 16);
    EXPECT_TRUE(DecipherFrom(file, kStart) == expected);
}

TEST(VykCipherFileTest, AFailedTransferShortensTheWriteAndEveryLaterOneAndTheClose)
{
    VykTestTempFolder folder;
    CipherFixture f(folder, Bytes(), 0, true);
    // Set after the fixture has reset the counts, so the first transfer the test causes is the one
    // refused.
    f.layer->writesBeforeFailure = 0;
    // Exactly one window full. The write is held in memory and succeeds, so the failure can't show
    // yet.
    const Bytes window(16 * VykCipherFile::kWindowBlocks, 0x42);
    ASSERT_EQ(f.cipher->Write(window.data(), window.size()), window.size());
    // The next block does not fit the window, which the disk refuses.
    EXPECT_EQ(f.cipher->Write("0123456789abcdef", 16), 0u);
    // The failure sticks: later writes take nothing, and even a rewrite at offset 0 is turned
    // down. Close fails as well, so a caller who ignored the short write still finds out. The
    // layer is closed directly because the fixture's own Close expects success.
    EXPECT_EQ(f.cipher->Write("more", 4), 0u);
    EXPECT_FALSE(f.cipher->OverwritePending(0, "x", 1));
    EXPECT_FALSE(f.cipher->Close());
}

} // namespace vyk_cipher_file_test
