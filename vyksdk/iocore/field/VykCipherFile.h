// The enciphering layer of encrypted binary VYK files: a chained-file layer
// that enciphers everything written from a given file offset on, and
// deciphers it on reading, in 16-byte blocks of a 16-round block cipher under
// a 128-bit key. Also the cipher itself and the key block that carries the key.
#pragma once

#include "vyksdk/iocore/field/VykChainedFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The 16-round, 128-bit-block cipher of encrypted files under a 128-bit key,
// one block at a time (electronic codebook). Its byte order is its own:
// block words and the bytes inside the key-dependent function are taken most
// significant byte first, so stored files depend on exactly this arrangement.
class VykBlockCipher
{
public:
    static constexpr size_t kBlockSize = 16;
    static constexpr size_t kKeySize = 16;

    // Builds the round keys and the key-dependent function's tables.
    explicit VykBlockCipher(const uint8_t* key);

    void Encipher(const uint8_t* plain, uint8_t* cipher) const;
    void Decipher(const uint8_t* cipher, uint8_t* plain) const;

private:
    // The key-dependent function of one 32-bit word.
    uint32_t G(uint32_t x) const;

    // 8 whitening words, then two per round.
    uint32_t mRoundKeys[40] = {};
    // The key-dependent function is linear in the mixing step: its value is
    // the XOR of one look-up per byte of x (most significant byte first), each
    // entry the mixed column of that byte's keyed permutation chain.
    uint32_t mTables[4][256] = {};
};

// The 160-byte key block written after the header extension of an encrypted
// file: 80 pseudo-random values of 0 to 32767, each stored as a 16-bit
// little-endian value. Its bytes 38 to 53 are the file's key.
struct VykCipherKeyBlock {
    static constexpr size_t kSize = 160;
    static constexpr size_t kKeyOffset = 38;

    // Fills block from a generator seeded with seed (the writer passes the
    // current time in seconds).
    static void Make(uint32_t seed, uint8_t* block);
    // Copies the 16 key bytes out of a block.
    static void KeyOf(const uint8_t* block, uint8_t* key);
};

// Enciphers on its way down to the inner layer everything written from the
// start offset on, and deciphers it on reading. While writing, the blocks
// written are held in a plain window of up to 256 KB, where writes and header
// rewrites land in memory; the window is enciphered and written beneath in
// one transfer once a block outside it is needed, and on Close.
class VykCipherFile : public VykChainedFile
{
public:
    // The last block transfer on the inner layer.
    enum : int32_t {
        kNoTransfer = 0,
        kReadTransfer = 1,
        kWriteTransfer = 3,
    };
    // The most blocks the window of a writing layer holds.
    static constexpr int64_t kWindowBlocks = 16384;

    // key: 16 bytes. startOffset: the file offset of the first enciphered
    // byte. mode: 1 reads, 3 writes. Over an open inner layer the position
    // becomes the inner layer's and the last block present is found.
    VykCipherFile(const uint8_t* key, int64_t startOffset, VykChainedFile* inner, int32_t mode, bool ownsInner);
    // Writes nothing: pending blocks are written only by Close.
    ~VykCipherFile() override;

    // Opens the layer beneath (mode 1 reads; any other opens it "w+", since
    // writing reads blocks back) and positions it at the start offset.
    bool Open(const char* path, int mode, bool binary, uint32_t cacheKB) override;
    // Writes the pending blocks when writing, then closes the layer beneath;
    // false when either fails, or when an earlier write of blocks failed.
    bool Close() override;
    // Positions on an absolute file offset (origin 0), relative to the
    // current position (1) or to the end of the enciphered data (2). Writes
    // nothing. A reading layer positions the layer beneath too and is true
    // when that took the position without error; a writing layer leaves it
    // for the next transfer of blocks. False for a position before the start
    // of the file.
    bool Seek(int64_t offset, int origin) override;
    // The absolute file offset; 0 when closed, -1 when the layer beneath
    // cannot tell its position (for a writing layer: could not when the layer
    // was made or opened).
    int64_t Tell() override;
    // Deciphered bytes from the current position; fewer than size at the end
    // of the enciphered data, 0 below the start offset.
    size_t Read(void* buffer, size_t size) override;
    // Reads bytes one by one up to a line feed (kept) or count - 1 bytes;
    // null when a read fails, even after some bytes were stored.
    char* ReadString(char* buffer, size_t count, bool word) override;
    // Takes size bytes at the current position into the window. Fewer than
    // size when pending blocks could not be written to the layer beneath or a
    // block could not be read back; 0 below the start offset and from the
    // first failed transfer of pending blocks on.
    size_t Write(const void* data, size_t size) override;
    // Writes size bytes over bytes at offset when all of them lie in the
    // window: nothing moves and nothing reaches the layer beneath. False, with
    // nothing written, otherwise.
    bool OverwritePending(int64_t offset, const void* data, size_t size) override;
    bool Print(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    bool Truncate(int64_t size) override;
    bool EndOfFile() override;
    int64_t GetSize() override;
    // Writes the pending blocks first (when writing), then asks the layer
    // beneath, so that a file made in memory hands out all of its bytes.
    void GetMemoryBuffer(void** buffer, int64_t* size) override;

    int32_t GetLastOperation() const { return mLastOperation; }
    int64_t GetPosition() const { return mPosition; }
    int64_t GetLastIoBlock() const { return mLastIoBlock; }
    int64_t GetLastBlock() const { return mLastBlock; }

private:
    // lastBlock from the size of the layer beneath.
    void ComputeLastBlock();
    // Enciphers the window and writes it beneath in one transfer (enciphered
    // zero blocks first for any gap after the last block present); the
    // window is empty afterwards. False, for good, when not all was written.
    bool FlushWindow();
    // Enciphers plain and writes it as block index.
    bool WriteBlock(int64_t index, const uint8_t* plain);
    // Writes size enciphered bytes as the blocks from index on.
    bool WriteCipherBlocks(int64_t index, const uint8_t* cipher, size_t size);
    // Reads and deciphers block index into plain (zeros beyond the last
    // block); false when the block is present but cannot be read whole.
    bool LoadBlock(int64_t index, uint8_t* plain);
    // The block that holds position and the offset inside it; false below
    // the start offset.
    bool BlockOf(int64_t position, int64_t* index, size_t* offset) const;
    // Whether block index is in the window.
    bool Holds(int64_t index) const
    {
        return mWindowCount > 0 && index >= mWindowFirst && index < mWindowFirst + mWindowCount;
    }
    // The plain bytes of block index, which the window holds.
    uint8_t* HeldBlock(int64_t index) { return mWindow.data() + 16 * (index - mWindowFirst); }
    // Makes block index one of the window (appended to it when it follows
    // the window's last block and the window has room; else in a window of
    // its own, the pending blocks written first); load says whether its
    // present content is needed.
    bool UseBlock(int64_t index, bool load);
    bool IsLayerOpen() const;
    // Mode 3 (or 2 over a caller stream): blocks are written back.
    bool IsWriting() const;

    int32_t mLastOperation = kNoTransfer;
    int64_t mPosition = 0;
    int64_t mLastIoBlock = -1;
    int64_t mLastBlock = -1;
    // The plain blocks held from mWindowFirst on; while writing, all of
    // them are pending. A reading layer holds one block at a time.
    int64_t mWindowFirst = 0;
    int64_t mWindowCount = 0;
    std::vector<uint8_t> mWindow;
    // A transfer of pending blocks failed: nothing more is taken.
    bool mWriteFailed = false;
    // The layer beneath told its position when this layer was made or opened.
    bool mInnerTells = true;
    uint8_t mCipherBlock[16] = {};
    VykBlockCipher mCipher;
};
