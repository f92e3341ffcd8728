// Arrays decoded straight into a caller's block: the count known before the
// block is made, the same elements as the array readers give, and damaged or
// hostile arrays refused as a corrupt file without a block the stream could
// never fill.
#include "vyksdk/iocore/field/VykCompression.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykStatus.h"

#include "tests/support/VykFieldImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vyk_field_array_into_test {

constexpr int32_t kCount = 3000;
constexpr int32_t kAfter = 42;

// The values depend only on the index, so a second call yields the expected array and exact
// comparison is valid. Element 100 is 3 * 0.25 - 0.1 = 0.65.
std::vector<double> Doubles(int32_t count)
{
    std::vector<double> values(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        values[static_cast<size_t>(i)] = (i % 97) * 0.25 - i * 1e-3;
    return values;
}

// Odd indices give negative values and even ones multiples of seven, so 3 gives -3 and 4 gives 28;
// both signs pass through the encoding.
std::vector<int32_t> Ints(int32_t count)
{
    std::vector<int32_t> values(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        values[static_cast<size_t>(i)] = i % 2 ? -i : i * 7;
    return values;
}

// A file whose field "A" holds the array (compressed or raw) and then the
// int32 kAfter.
VykFieldImageBytes Image(bool binary, bool compressed, char code, int32_t count)
{
    return VykWriteFieldImage(binary, [&](VykFieldIO& io) {
        // The minimum size is set to zero so that the compressed flag, not the length of the
        // array, decides how it is stored.
        io.SetCompressionMinSize(0);
        io.SetCompressionEnabled(compressed);
        io.BeginWriteField("A");
        // The temporary vector lives until the end of the full statement, so its data pointer
        // stays valid during the write.
        if (code == 'd')
            io.WriteDoubleArray(count, Doubles(count).data());
        else
            io.WriteIntArray(count, Ints(count).data());
        // This int shares the field with the array, so reading 42 afterwards proves that the
        // cursor stopped exactly at the end of the array.
        io.WriteInt(kAfter);
        io.EndWriteField();
    });
}

// Where the array header of "A" starts (after its code).
size_t HeaderAt(const VykFieldImageBytes& image, char code)
{
    // The literal is split because a hex escape takes all the hex digits that follow: "\x01A"
    // would be one character, not the byte 1 and then 'A'. The match is three bytes long, hence
    // the + 3. When nothing matches, npos is returned as it is, and callers must test for it
    // before using the offset.
    const std::string text(image.begin(), image.end());
    const size_t at = text.find(std::string("\x01" "A") + code);
    return at == std::string::npos ? at : at + 3;
}

void StoreU32(VykFieldImageBytes& image, size_t at, uint32_t value)
{
    // Copying bytes avoids an unaligned store, since the header can start at any offset. The
    // caller must make sure that four bytes exist at that offset.
    std::memcpy(image.data() + at, &value, sizeof value);
}

TEST(VykFieldArrayInto, DecodesTheArrayAtTheCursorIntoTheCallersBlock)
{
    for (const bool compressed : {false, true}) {
        for (const char code : {'i', 'd'}) {
            SCOPED_TRACE(std::string(compressed ? "compressed " : "raw ") + code);
            VykFieldImageReader file(Image(true, compressed, code, kCount));
            ASSERT_TRUE(file.opened);
            ASSERT_TRUE(file.io.BeginReadField("A"));
            // Asking with the wrong code must neither move the cursor nor set an error, because
            // the same array is then counted and read with the right code.
            EXPECT_EQ(file.io.GetArrayCountAhead(code == 'd' ? 'i' : 'd'), -1) << "another code";
            // The count comes before the read so that the caller can size its block first;
            // ReadArrayInto is then given that same count.
            ASSERT_EQ(file.io.GetArrayCountAhead(code), kCount);
            if (code == 'd') {
                std::vector<double> out(kCount);
                ASSERT_TRUE(file.io.ReadArrayInto(out.data(), kCount, code));
                EXPECT_EQ(out, Doubles(kCount));
            } else {
                std::vector<int32_t> out(kCount);
                ASSERT_TRUE(file.io.ReadArrayInto(out.data(), kCount, code));
                EXPECT_EQ(out, Ints(kCount));
            }
            EXPECT_EQ(file.io.ReadInt(), kAfter) << "the cursor moved past the array";
            EXPECT_EQ(file.status.GetCode(), 0) << file.status.GetErrorString();
        }
    }
}

TEST(VykFieldArrayInto, LeavesArraysItCannotCountToTheArrayReaders)
{
    // For these cases -1 is not an error, only a sign to use the ordinary reader. The status must
    // stay 0 and the array must still be readable from the same place.
    const struct {
        const char* what;
        bool binary;
        int32_t count;
        char asked;
    } cases[] = {
        {"an ASCII array", false, kCount, 'd'},
        {"an empty array", true, 0, 'd'},
        {"booleans, which are normalised", true, kCount, 'b'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VykFieldImageReader file(Image(c.binary, true, 'd', c.count));
        ASSERT_TRUE(file.opened);
        ASSERT_TRUE(file.io.BeginReadField("A"));
        EXPECT_EQ(file.io.GetArrayCountAhead(c.asked), -1);
        // Starting at -1 tells a count of 0 that the reader stored for the empty array from a
        // count it never set.
        int32_t count = -1;
        EXPECT_NE(file.io.ReadDoubleArray(&count), nullptr);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(file.status.GetCode(), 0) << file.status.GetErrorString();
    }
}

TEST(VykFieldArrayInto, ADamagedArrayIsACorruptFile)
{
    // The header holds the element count at offset 0 and the stream length at offset 8, and the
    // stream follows at offset 12. The first case therefore changes stream byte 40. The other two
    // leave the stream whole and alter the count: 3001 doubles claim 24008 bytes and 2999 claim
    // 23992, while the stream makes 24000.
    const struct {
        const char* what;
        bool compressed;
        // Changes the image given the offset of the array header.
        void (*damage)(VykFieldImageBytes&, size_t);
    } cases[] = {
        {"a stream byte changed", true, [](VykFieldImageBytes& image, size_t at) { image[at + 12 + 40] ^= 0x5A; }},
        {"a stream that makes fewer elements", true,
         [](VykFieldImageBytes& image, size_t at) { StoreU32(image, at, kCount + 1); }},
        {"a stream that makes more elements", true,
         [](VykFieldImageBytes& image, size_t at) { StoreU32(image, at, kCount - 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VykFieldImageBytes image = Image(true, c.compressed, 'd', kCount);
        const size_t at = HeaderAt(image, 'd');
        ASSERT_NE(at, std::string::npos);
        c.damage(image, at);
        VykFieldImageReader file(image);
        ASSERT_TRUE(file.opened);
        ASSERT_TRUE(file.io.BeginReadField("A"));
        const int32_t count = file.io.GetArrayCountAhead('d');
        ASSERT_GT(count, 0) << "the header alone looks sound";
        // The block is sized from the damaged count. With 2999 elements claimed, the read must
        // refuse the longer stream rather than write a 3000th element past the end.
        std::vector<double> out(static_cast<size_t>(count));
        EXPECT_FALSE(file.io.ReadArrayInto(out.data(), count, 'd'));
        EXPECT_EQ(file.status.GetCode(), VykStatus::InvalidFile);
        EXPECT_TRUE(file.io.HasCorruptValue());
        // None of the damages touches the stored stream length, so the value behind the array can
        // still be found after the refusal.
        EXPECT_EQ(file.io.ReadInt(), kAfter) << "the cursor moved past the array";
    }
}

// The largest block asked of the allocation hooks while installed.
class LargestBlock
{
public:
    // The handlers in place are saved before the new ones are set, so the destructor can put them
    // back. The maximum starts again from zero for each object, so two objects must not be alive
    // at once.
    LargestBlock()
    {
        sLargest = 0;
        mMalloc = VykGetMallocHandler();
        mRealloc = VykGetReallocHandler();
        VykSetMallocHandler([](size_t size) {
            // The size is recorded before the allocation is tried, so a huge request counts even
            // if it fails.
            sLargest = std::max(sLargest, size);
            return VykGetDefaultMallocHandler()(size);
        });
        VykSetReallocHandler([](void* block, size_t size) {
            sLargest = std::max(sLargest, size);
            return VykGetDefaultReallocHandler()(block, size);
        });
    }
    ~LargestBlock()
    {
        VykSetMallocHandler(mMalloc);
        VykSetReallocHandler(mRealloc);
    }
    // A copy would restore the saved handlers a second time, possibly while the original is still
    // measuring.
    LargestBlock(const LargestBlock&) = delete;
    LargestBlock& operator=(const LargestBlock&) = delete;
    size_t Get() const { return sLargest; }

private:
    // The maximum is static because the hooks are lambdas without captures and have no object to
    // reach it through.
    static inline size_t sLargest = 0;
    VykMallocHandler mMalloc;
    VykReallocHandler mRealloc;
};

TEST(VykFieldArrayInto, AHostileCountCostsNoBlockItsStreamCannotFill)
{
    // Values that compress little: the stream is long enough for a claim of
    // hundreds of megabytes within deflate's largest ratio.
    std::vector<double> noise(40000);
    uint64_t state = 12345;
    for (double& value : noise) {
        // Unsigned arithmetic wraps modulo 2^64, so the sequence is the same on every run. The
        // shift by 11 leaves 53 bits, which a double holds exactly, and these hardly compress.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        value = static_cast<double>(state >> 11);
    }
    VykFieldImageBytes image = VykWriteFieldImage(true, [&](VykFieldIO& io) {
        io.SetCompressionEnabled(true);
        io.BeginWriteField("A");
        io.WriteDoubleArray(static_cast<int32_t>(noise.size()), noise.data());
        io.EndWriteField();
    });
    const size_t at = HeaderAt(image, 'd');
    ASSERT_NE(at, std::string::npos);
    uint32_t length = 0;
    std::memcpy(&length, image.data() + at + 8, sizeof length);
    ASSERT_EQ(image[at + 4], 1) << "the array is stored compressed";
    // The claim is 1000 bytes for each stream byte, just under deflate's limit of about 1032 to 1,
    // so the ratio alone cannot rule it out. A stream of 300000 bytes would claim 300000000 bytes,
    // or 37500000 doubles. The 64-bit product cannot wrap.
    const uint32_t claimed = static_cast<uint32_t>(uint64_t{length} * 1000 / sizeof(double));
    // A claim within kTrustedBytes would be left to the inflate, and the test would then not reach
    // the check it is about.
    ASSERT_GT(uint64_t{claimed} * sizeof(double), VykCompressor::kTrustedBytes);
    StoreU32(image, at, claimed);
    // Installed after the image is written, so only the reader's requests count. Being declared
    // before the reader, it is destroyed after it, and the reader's own cleanup still runs under
    // these hooks.
    LargestBlock largest;
    VykFieldImageReader file(image);
    ASSERT_TRUE(file.opened);
    ASSERT_TRUE(file.io.BeginReadField("A"));
    EXPECT_EQ(file.io.GetArrayCountAhead('d'), -1);
    int32_t count = -1;
    file.io.ReadDoubleArray(&count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(file.status.GetCode(), VykStatus::InvalidFile);
    // The limit is the element count taken as bytes, an eighth of what the claimed doubles would
    // need. A block for the claim would exceed it, while ordinary buffers have room.
    EXPECT_LT(largest.Get(), size_t{claimed}) << "no block for the claimed elements";
}

TEST(VykFieldArrayInto, ALargeClaimIsCheckedAgainstWhatItsStreamInflatesTo)
{
    // Zeros compress past any ratio the check takes on trust.
    const std::vector<uint8_t> zeros(size_t{48} << 20, 0);
    std::vector<uint8_t> stream;
    class Sink : public VykCompressionSink
    {
    public:
        // The sink keeps a reference, so the vector must outlive it; Write reports the full length
        // as taken.
        explicit Sink(std::vector<uint8_t>& out) : mOut(out) {}
        int32_t Write(const void* data, uint32_t length) override
        {
            mOut.insert(mOut.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
            return static_cast<int32_t>(length);
        }

    private:
        std::vector<uint8_t>& mOut;
    } sink(stream);
    ASSERT_GT(VykCompressor::CompressArray(&sink, zeros.data(), static_cast<int32_t>(zeros.size()), 1, 0, 1, 1), 0);
    const int32_t length = static_cast<int32_t>(stream.size());
    // Dividing the output size by the trusted ratio gives the largest stream that the ratio would
    // accept unchecked. The real stream is smaller, so the answers below must come from what it
    // really inflates to.
    ASSERT_GT(zeros.size() / VykCompressor::kTrustedRatio, stream.size()) << "beyond the trusted ratio";
    EXPECT_TRUE(VykCompressor::MayInflateTo(stream.data(), length, zeros.size()));
    // The claim must match exactly: one double too many or too few is refused. The lower claim
    // must also stay above kTrustedBytes, or it would be accepted by size alone, so keep that in
    // mind when changing the 48 MiB.
    EXPECT_FALSE(VykCompressor::MayInflateTo(stream.data(), length, zeros.size() + 8));
    EXPECT_FALSE(VykCompressor::MayInflateTo(stream.data(), length, zeros.size() - 8));
    EXPECT_FALSE(VykCompressor::MayInflateTo(stream.data(), length - 4, zeros.size())) << "a cut stream";
    EXPECT_TRUE(VykCompressor::MayInflateTo(stream.data(), length, VykCompressor::kTrustedBytes))
        << "within the trusted size: left to the inflate";
}

} // namespace vyk_field_array_into_test
