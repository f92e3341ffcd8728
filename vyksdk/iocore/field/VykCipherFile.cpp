#include "vyksdk/iocore/field/VykCipherFile.h"

#include <array>
#include <climits>
#include <cstring>
#include <random>

namespace vyk_cipher_file_detail {

// The two fixed byte permutations, each built from four 4-bit tables.
constexpr uint8_t kPermutationNibbles[2][4][16] = {
    {
        {0x8, 0x1, 0x7, 0xD, 0x6, 0xF, 0x3, 0x2, 0x0, 0xB, 0x5, 0x9, 0xE, 0xC, 0xA, 0x4},
        {0xE, 0xC, 0xB, 0x8, 0x1, 0x2, 0x3, 0x5, 0xF, 0x4, 0xA, 0x6, 0x7, 0x0, 0x9, 0xD},
        {0xB, 0xA, 0x5, 0xE, 0x6, 0xD, 0x9, 0x0, 0xC, 0x8, 0xF, 0x3, 0x2, 0x4, 0x7, 0x1},
        {0xD, 0x7, 0xF, 0x4, 0x1, 0x2, 0x6, 0xE, 0x9, 0xB, 0x3, 0x0, 0x8, 0x5, 0xC, 0xA},
    },
    {
        {0x2, 0x8, 0xB, 0xD, 0xF, 0x7, 0x6, 0xE, 0x3, 0x1, 0x9, 0x4, 0x0, 0xA, 0xC, 0x5},
        {0x1, 0xE, 0x2, 0xB, 0x4, 0xC, 0x3, 0x7, 0x6, 0xD, 0xA, 0x5, 0xF, 0x9, 0x0, 0x8},
        {0x4, 0xC, 0x7, 0x5, 0x1, 0x6, 0x9, 0xA, 0x0, 0xE, 0xD, 0x8, 0x2, 0xB, 0x3, 0xF},
        {0xB, 0x9, 0x5, 0x1, 0xC, 0x3, 0xD, 0xE, 0x6, 0x4, 0x7, 0xF, 0x2, 0x0, 0x8, 0xA},
    },
};

// The maximum-distance-separable matrix that mixes the four permuted bytes,
// over GF(2^8) modulo x^8 + x^6 + x^5 + x^3 + 1.
constexpr uint8_t kMix[4][4] = {
    {0x01, 0xEF, 0x5B, 0x5B},
    {0x5B, 0xEF, 0xEF, 0x01},
    {0xEF, 0x5B, 0x01, 0xEF},
    {0xEF, 0x01, 0xEF, 0x5B},
};
constexpr uint16_t kMixPolynomial = 0x169;

// The Reed-Solomon matrix that makes the S-box key words from the key, over
// GF(2^8) modulo x^8 + x^6 + x^3 + x^2 + 1.
constexpr uint8_t kKeyCode[4][8] = {
    {0x01, 0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E},
    {0xA4, 0x56, 0x82, 0xF3, 0x1E, 0xC6, 0x68, 0xE5},
    {0x02, 0xA1, 0xFC, 0xC1, 0x47, 0xAE, 0x3D, 0x19},
    {0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E, 0x03},
};
constexpr uint16_t kKeyCodePolynomial = 0x14D;

constexpr uint32_t kRoundKeyStep = 0x01010101u;

constexpr uint8_t Rotate4(uint8_t x)
{
    return static_cast<uint8_t>(((x >> 1) | (x << 3)) & 0xF);
}

constexpr uint8_t Permute(int which, uint8_t x)
{
    const auto& t = kPermutationNibbles[which];
    uint8_t a = static_cast<uint8_t>(x >> 4);
    uint8_t b = static_cast<uint8_t>(x & 0xF);
    uint8_t a1 = a ^ b;
    uint8_t b1 = static_cast<uint8_t>((a ^ Rotate4(b) ^ (a << 3)) & 0xF);
    a = t[0][a1];
    b = t[1][b1];
    a1 = a ^ b;
    b1 = static_cast<uint8_t>((a ^ Rotate4(b) ^ (a << 3)) & 0xF);
    a = t[2][a1];
    b = t[3][b1];
    return static_cast<uint8_t>((b << 4) | a);
}

constexpr std::array<std::array<uint8_t, 256>, 2> MakePermutations()
{
    std::array<std::array<uint8_t, 256>, 2> q{};
    for (int which = 0; which < 2; ++which)
        for (int x = 0; x < 256; ++x)
            q[which][x] = Permute(which, static_cast<uint8_t>(x));
    return q;
}

constexpr auto kPermutations = MakePermutations();

constexpr uint8_t FieldMultiply(uint8_t a, uint8_t b, uint16_t polynomial)
{
    uint16_t result = 0;
    uint16_t x = a;
    while (b != 0) {
        if (b & 1)
            result ^= x;
        x = static_cast<uint16_t>(x << 1);
        if (x & 0x100)
            x ^= polynomial;
        b = static_cast<uint8_t>(b >> 1);
    }
    return static_cast<uint8_t>(result);
}

// Products of every byte with the four distinct matrix entries, so a
// mixing step is table look-ups only.
constexpr std::array<std::array<uint8_t, 256>, 4> MakeMixProducts()
{
    constexpr uint8_t kFactors[4] = {0x01, 0x5B, 0xEF, 0x00};
    std::array<std::array<uint8_t, 256>, 4> products{};
    for (int f = 0; f < 3; ++f)
        for (int x = 0; x < 256; ++x)
            products[f][x] = FieldMultiply(static_cast<uint8_t>(x), kFactors[f], kMixPolynomial);
    return products;
}

constexpr auto kMixProducts = MakeMixProducts();

uint8_t MixProduct(uint8_t factor, uint8_t x)
{
    switch (factor) {
    case 0x01:
        return x;
    case 0x5B:
        return kMixProducts[1][x];
    default:
        return kMixProducts[2][x];
    }
}

// Byte j of a word, counted from the most significant end: this cipher's
// own byte order inside the key-dependent function.
constexpr uint8_t ByteFromTop(uint32_t word, int j)
{
    return static_cast<uint8_t>(word >> (24 - 8 * j));
}

constexpr uint32_t RotateLeft(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

constexpr uint32_t RotateRight(uint32_t x, int n)
{
    return (x >> n) | (x << (32 - n));
}

// Byte j (from the most significant end) of x after its chain of
// permutations, XORed first with the inner and then with the outer key
// word's byte of the same rank.
uint8_t KeyedByte(int j, uint8_t x, uint32_t outer, uint32_t inner)
{
    const auto& q0 = kPermutations[0];
    const auto& q1 = kPermutations[1];
    const uint8_t i = ByteFromTop(inner, j);
    const uint8_t o = ByteFromTop(outer, j);
    switch (j) {
    case 0:
        return q1[q0[q0[x] ^ i] ^ o];
    case 1:
        return q0[q0[q1[x] ^ i] ^ o];
    case 2:
        return q1[q1[q0[x] ^ i] ^ o];
    default:
        return q0[q1[q1[x] ^ i] ^ o];
    }
}

// Column j of the mixing matrix times y, as a word (the first row gives the
// least significant byte).
uint32_t MixColumn(int j, uint8_t y)
{
    uint32_t result = 0;
    for (int row = 0; row < 4; ++row)
        result |= static_cast<uint32_t>(MixProduct(kMix[row][j], y)) << (8 * row);
    return result;
}

// The key-dependent function with a two-word key list: each byte of x runs
// through its keyed chain, and the four results are mixed.
uint32_t KeyedFunction(uint32_t x, uint32_t outer, uint32_t inner)
{
    uint32_t result = 0;
    for (int j = 0; j < 4; ++j)
        result ^= MixColumn(j, KeyedByte(j, ByteFromTop(x, j), outer, inner));
    return result;
}

// One S-box key word from eight key bytes.
uint32_t KeyCodeWord(const uint8_t* bytes)
{
    uint32_t word = 0;
    for (int row = 0; row < 4; ++row) {
        uint8_t s = 0;
        for (int column = 0; column < 8; ++column)
            s ^= FieldMultiply(kKeyCode[row][column], bytes[column], kKeyCodePolynomial);
        word |= static_cast<uint32_t>(s) << (8 * row);
    }
    return word;
}

uint32_t LoadLittle(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

uint32_t LoadBig(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | static_cast<uint32_t>(bytes[3]);
}

void StoreBig(uint8_t* bytes, uint32_t value)
{
    bytes[0] = static_cast<uint8_t>(value >> 24);
    bytes[1] = static_cast<uint8_t>(value >> 16);
    bytes[2] = static_cast<uint8_t>(value >> 8);
    bytes[3] = static_cast<uint8_t>(value);
}

} // namespace vyk_cipher_file_detail

// ---- The block cipher ----

VykBlockCipher::VykBlockCipher(const uint8_t* key)
{
    using namespace vyk_cipher_file_detail;
    uint32_t words[4];
    for (int i = 0; i < 4; ++i)
        words[i] = LoadLittle(key + 4 * i);
    // Even words build the A halves of the round keys, odd words the B halves.
    for (uint32_t i = 0; i < 20; ++i) {
        const uint32_t a = KeyedFunction(2 * i * kRoundKeyStep, words[0], words[2]);
        const uint32_t b = RotateLeft(KeyedFunction((2 * i + 1) * kRoundKeyStep, words[1], words[3]), 8);
        mRoundKeys[2 * i] = a + b;
        mRoundKeys[2 * i + 1] = RotateLeft(a + 2 * b, 9);
    }
    // The S-box key words: the inner one (applied first) and the outer one.
    const uint32_t inner = KeyCodeWord(key);
    const uint32_t outer = KeyCodeWord(key + 8);
    for (int j = 0; j < 4; ++j)
        for (int x = 0; x < 256; ++x)
            mTables[j][x] = MixColumn(j, KeyedByte(j, static_cast<uint8_t>(x), outer, inner));
}

uint32_t VykBlockCipher::G(uint32_t x) const
{
    return mTables[0][x >> 24] ^ mTables[1][(x >> 16) & 0xFF] ^ mTables[2][(x >> 8) & 0xFF] ^ mTables[3][x & 0xFF];
}

void VykBlockCipher::Encipher(const uint8_t* plain, uint8_t* cipher) const
{
    using namespace vyk_cipher_file_detail;
    const uint32_t* k = mRoundKeys;
    uint32_t x0 = LoadBig(plain) ^ k[0];
    uint32_t x1 = LoadBig(plain + 4) ^ k[1];
    uint32_t x2 = LoadBig(plain + 8) ^ k[2];
    uint32_t x3 = LoadBig(plain + 12) ^ k[3];
    for (int round = 0; round < 16; round += 2) {
        uint32_t t0 = G(x0);
        uint32_t t1 = G(RotateLeft(x1, 8));
        x2 = RotateRight(x2 ^ (t0 + t1 + k[2 * round + 8]), 1);
        x3 = RotateLeft(x3, 1) ^ (t0 + 2 * t1 + k[2 * round + 9]);
        t0 = G(x2);
        t1 = G(RotateLeft(x3, 8));
        x0 = RotateRight(x0 ^ (t0 + t1 + k[2 * round + 10]), 1);
        x1 = RotateLeft(x1, 1) ^ (t0 + 2 * t1 + k[2 * round + 11]);
    }
    StoreBig(cipher, x2 ^ k[4]);
    StoreBig(cipher + 4, x3 ^ k[5]);
    StoreBig(cipher + 8, x0 ^ k[6]);
    StoreBig(cipher + 12, x1 ^ k[7]);
}

void VykBlockCipher::Decipher(const uint8_t* cipher, uint8_t* plain) const
{
    using namespace vyk_cipher_file_detail;
    const uint32_t* k = mRoundKeys;
    uint32_t x2 = LoadBig(cipher) ^ k[4];
    uint32_t x3 = LoadBig(cipher + 4) ^ k[5];
    uint32_t x0 = LoadBig(cipher + 8) ^ k[6];
    uint32_t x1 = LoadBig(cipher + 12) ^ k[7];
    for (int round = 14; round >= 0; round -= 2) {
        uint32_t t0 = G(x2);
        uint32_t t1 = G(RotateLeft(x3, 8));
        x0 = RotateLeft(x0, 1) ^ (t0 + t1 + k[2 * round + 10]);
        x1 = RotateRight(x1 ^ (t0 + 2 * t1 + k[2 * round + 11]), 1);
        t0 = G(x0);
        t1 = G(RotateLeft(x1, 8));
        x2 = RotateLeft(x2, 1) ^ (t0 + t1 + k[2 * round + 8]);
        x3 = RotateRight(x3 ^ (t0 + 2 * t1 + k[2 * round + 9]), 1);
    }
    StoreBig(plain, x0 ^ k[0]);
    StoreBig(plain + 4, x1 ^ k[1]);
    StoreBig(plain + 8, x2 ^ k[2]);
    StoreBig(plain + 12, x3 ^ k[3]);
}

// ---- The key block ----

void VykCipherKeyBlock::Make(uint32_t seed, uint8_t* block)
{
    // A generator of this object's own, so that the process-wide one of the
    // run-time library is left as it was.
    std::minstd_rand generator(seed);
    for (size_t i = 0; i < kSize / 2; ++i) {
        const uint32_t value = static_cast<uint32_t>(generator() % 32768u);
        block[2 * i] = static_cast<uint8_t>(value);
        block[2 * i + 1] = static_cast<uint8_t>(value >> 8);
    }
}

void VykCipherKeyBlock::KeyOf(const uint8_t* block, uint8_t* key)
{
    std::memcpy(key, block + kKeyOffset, VykBlockCipher::kKeySize);
}

// ---- The enciphering layer ----

VykCipherFile::VykCipherFile(const uint8_t* key, int64_t startOffset, VykChainedFile* inner, int32_t mode,
                             bool ownsInner)
    : VykChainedFile(startOffset, inner, mode, ownsInner), mPosition(startOffset), mCipher(key)
{
    if (mode != kChainClosed && IsLayerOpen()) {
        mPosition = mInner->Tell();
        mInnerTells = mPosition != -1;
        ComputeLastBlock();
    }
}

VykCipherFile::~VykCipherFile() = default;

bool VykCipherFile::IsLayerOpen() const
{
    return mInner && mInner->IsOpen();
}

bool VykCipherFile::IsWriting() const
{
    return mMode == kChainWriting || mMode == kChainWritingStream;
}

void VykCipherFile::ComputeLastBlock()
{
    mLastBlock = -1;
    if (!mInner)
        return;
    const int64_t position = mInner->Tell();
    const bool atEnd = mInner->Seek(0, 2);
    const int64_t size = atEnd ? mInner->Tell() : -1;
    mInner->Seek(position, 0);
    mLastIoBlock = -1;
    if (size > mStartOffset)
        mLastBlock = (size - 1 - mStartOffset) / 16;
}

bool VykCipherFile::BlockOf(int64_t position, int64_t* index, size_t* offset) const
{
    if (position < mStartOffset)
        return false;
    *index = (position - mStartOffset) / 16;
    *offset = static_cast<size_t>(position - mStartOffset - *index * 16);
    return true;
}

bool VykCipherFile::WriteCipherBlocks(int64_t index, const uint8_t* cipher, size_t size)
{
    if (!(mLastIoBlock == index - 1 && mLastOperation == kWriteTransfer)) {
        if (!mInner->Seek(mStartOffset + 16 * index, 0)) {
            mLastIoBlock = -1;
            return false;
        }
    }
    if (mInner->Write(cipher, size) < size) {
        mLastIoBlock = -1;
        return false;
    }
    const int64_t last = index + static_cast<int64_t>(size / 16) - 1;
    mLastIoBlock = last;
    mLastOperation = kWriteTransfer;
    if (mLastBlock < last)
        mLastBlock = last;
    return true;
}

bool VykCipherFile::WriteBlock(int64_t index, const uint8_t* plain)
{
    mCipher.Encipher(plain, mCipherBlock);
    return WriteCipherBlocks(index, mCipherBlock, sizeof mCipherBlock);
}

bool VykCipherFile::FlushWindow()
{
    if (mWindowCount == 0)
        return !mWriteFailed;
    const int64_t first = mWindowFirst;
    const size_t size = static_cast<size_t>(16 * mWindowCount);
    mWindowCount = 0;
    if (mWriteFailed)
        return false;
    // A window that starts past the end after a seek forward: the blocks
    // between are written as enciphered zeros, so that every block present
    // deciphers.
    static constexpr uint8_t kZeros[16] = {};
    bool written = true;
    while (written && mLastBlock + 1 < first)
        written = WriteBlock(mLastBlock + 1, kZeros);
    // The window is enciphered in place: its plain bytes are not needed again.
    uint8_t* bytes = mWindow.data();
    for (size_t at = 0; written && at < size; at += 16)
        mCipher.Encipher(bytes + at, bytes + at);
    written = written && WriteCipherBlocks(first, bytes, size);
    mWriteFailed = !written;
    return written;
}

bool VykCipherFile::LoadBlock(int64_t index, uint8_t* plain)
{
    if (index > mLastBlock) {
        std::memset(plain, 0, 16);
        return true;
    }
    if (!(mLastIoBlock == index - 1 && mLastOperation == kReadTransfer)) {
        if (!mInner->Seek(mStartOffset + 16 * index, 0)) {
            mLastIoBlock = -1;
            return false;
        }
    }
    const size_t count = mInner->Read(mCipherBlock, 16);
    mLastIoBlock = index;
    mLastOperation = kReadTransfer;
    if (count < 16) {
        // A block cut short on disk cannot be deciphered; its bytes are not
        // handed out.
        mLastIoBlock = -1;
        return false;
    }
    mCipher.Decipher(mCipherBlock, plain);
    return true;
}

bool VykCipherFile::UseBlock(int64_t index, bool load)
{
    if (Holds(index))
        return true;
    const bool writing = IsWriting();
    const bool appended = writing && mWindowCount > 0 && index == mWindowFirst + mWindowCount &&
                          mWindowCount < kWindowBlocks;
    if (!appended) {
        if (writing && !FlushWindow())
            return false;
        mWindowCount = 0;
        mWindowFirst = index;
    }
    const size_t needed = static_cast<size_t>(16 * (mWindowCount + 1));
    if (mWindow.size() < needed)
        mWindow.resize(writing ? static_cast<size_t>(16 * kWindowBlocks) : needed);
    uint8_t* plain = mWindow.data() + 16 * mWindowCount;
    if (!load)
        std::memset(plain, 0, 16);
    else if (!LoadBlock(index, plain))
        return false;
    ++mWindowCount;
    return true;
}

bool VykCipherFile::Open(const char* path, int mode, bool binary, uint32_t cacheKB)
{
    mPosition = mStartOffset;
    mWindowCount = 0;
    mWriteFailed = false;
    mLastIoBlock = -1;
    mLastOperation = kNoTransfer;
    const bool opened = VykChainedFile::Open(path, mode == 1 ? 1 : 4, binary, cacheKB);
    if (!opened || !mInner) {
        mLastBlock = -1;
        return false;
    }
    ComputeLastBlock();
    mInner->Seek(mStartOffset, 0);
    mInnerTells = mInner->Tell() != -1;
    return true;
}

bool VykCipherFile::Close()
{
    bool flushed = !mWriteFailed;
    if (IsWriting() && IsLayerOpen())
        flushed = FlushWindow();
    mWindowCount = 0;
    mWriteFailed = false;
    mLastIoBlock = -1;
    mLastOperation = kNoTransfer;
    const bool closed = VykChainedFile::Close();
    return flushed && closed;
}

bool VykCipherFile::Seek(int64_t offset, int origin)
{
    if (!IsLayerOpen())
        return false;
    int64_t base = 0;
    if (origin == 1) {
        base = mPosition;
    } else if (origin == 2) {
        if (!mInner->Seek(0, 2))
            return false;
        mLastIoBlock = -1;
        base = mInner->Tell();
        // Blocks still waiting to be written count as present.
        const int64_t windowEnd = mStartOffset + 16 * (mWindowFirst + mWindowCount);
        if (IsWriting() && mWindowCount > 0 && base < windowEnd)
            base = windowEnd;
    }
    if (base < 0 || (offset > 0 && base > INT64_MAX - offset) || (offset < 0 && base < INT64_MIN - offset))
        return false;
    const int64_t target = base + offset;
    if (target < 0)
        return false;
    // A writing layer leaves the layer beneath where it is: the next transfer
    // of blocks positions it unless it follows the last one.
    if (IsWriting()) {
        mPosition = target;
        return true;
    }
    mInner->ClearError();
    mInner->Seek(target, 0);
    mLastIoBlock = -1;
    if (mInner->GetError() != 0)
        return false;
    mPosition = target;
    return true;
}

int64_t VykCipherFile::Tell()
{
    if (!IsLayerOpen())
        return 0;
    // A writing layer asked the layer beneath once, when it was made or
    // opened: asking a file on disk each time costs a system call.
    const bool tells = IsWriting() ? mInnerTells : mInner->Tell() != -1;
    return tells ? mPosition : -1;
}

size_t VykCipherFile::Read(void* buffer, size_t size)
{
    if (size == 0 || !buffer || !IsLayerOpen())
        return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    size_t copied = 0;
    while (copied < size) {
        int64_t index = 0;
        size_t offset = 0;
        if (!BlockOf(mPosition, &index, &offset))
            break;
        // Beyond the last block there is nothing, unless a block still to be
        // written is held there.
        if (index > mLastBlock && !Holds(index))
            break;
        if (!UseBlock(index, true))
            break;
        size_t piece = 16 - offset;
        if (piece > size - copied)
            piece = size - copied;
        std::memcpy(out + copied, HeldBlock(index) + offset, piece);
        copied += piece;
        mPosition += static_cast<int64_t>(piece);
    }
    return copied;
}

char* VykCipherFile::ReadString(char* buffer, size_t count, bool word)
{
    (void)word;
    if (!buffer || count == 0)
        return nullptr;
    size_t stored = 0;
    while (stored + 1 < count) {
        char c = 0;
        if (Read(&c, 1) != 1) {
            buffer[stored] = '\0';
            return nullptr;
        }
        buffer[stored++] = c;
        if (c == '\n')
            break;
    }
    buffer[stored] = '\0';
    return buffer;
}

size_t VykCipherFile::Write(const void* data, size_t size)
{
    // A layer opened for reading never writes its blocks back: it takes nothing.
    if (size == 0 || !data || !IsWriting() || !IsLayerOpen() || mWriteFailed)
        return 0;
    const auto* in = static_cast<const uint8_t*>(data);
    size_t written = 0;
    while (written < size) {
        int64_t index = 0;
        size_t offset = 0;
        if (!BlockOf(mPosition, &index, &offset) || mPosition > INT64_MAX - 16)
            break;
        size_t piece = 16 - offset;
        if (piece > size - written)
            piece = size - written;
        // A block that the piece covers whole needs nothing read back.
        if (!UseBlock(index, offset != 0 || piece < 16))
            break;
        // The held blocks from this one on take as much as they can at once.
        const size_t held = static_cast<size_t>(16 * (mWindowFirst + mWindowCount - index)) - offset;
        if (held > piece)
            piece = held < size - written ? held : size - written;
        std::memcpy(HeldBlock(index) + offset, in + written, piece);
        written += piece;
        mPosition += static_cast<int64_t>(piece);
    }
    return written;
}

bool VykCipherFile::OverwritePending(int64_t offset, const void* data, size_t size)
{
    if (!IsWriting() || mWriteFailed || !data || size == 0 || mWindowCount == 0 || offset < mStartOffset)
        return false;
    const int64_t windowStart = mStartOffset + 16 * mWindowFirst;
    const int64_t windowEnd = windowStart + 16 * mWindowCount;
    if (offset < windowStart || static_cast<int64_t>(size) > windowEnd - offset)
        return false;
    std::memcpy(mWindow.data() + (offset - windowStart), data, size);
    return true;
}

bool VykCipherFile::Print(const char* format, ...)
{
    if (!IsLayerOpen())
        return false;
    va_list args;
    va_start(args, format);
    const VykFormattedText text(format, args);
    va_end(args);
    if (!text.IsValid())
        return false;
    return Write(text.GetText(), text.GetLength()) == text.GetLength();
}

bool VykCipherFile::Truncate(int64_t size)
{
    (void)size;
    return false;
}

bool VykCipherFile::EndOfFile()
{
    return false;
}

int64_t VykCipherFile::GetSize()
{
    return 0;
}

void VykCipherFile::GetMemoryBuffer(void** buffer, int64_t* size)
{
    if (IsWriting() && IsLayerOpen())
        FlushWindow();
    if (mInner)
        mInner->GetMemoryBuffer(buffer, size);
}
