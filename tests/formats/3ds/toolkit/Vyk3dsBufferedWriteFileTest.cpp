#include "vyksdk/formats/3ds/toolkit/Vyk3dsBufferedWriteFile.h"

#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

class Vyk3dsBufferedWriteFileTest : public VykTempFolderTest
{
};

// A write at a position: size bytes of value, or a seek to the end first
// when atEnd is set; repeated as often as given, each time with the next value.
struct Step
{
    int64_t position;
    size_t size;
    uint8_t value;
    bool atEnd;
    int repeat = 1;
};

// The file holds what a flat buffer written the same way holds: patches that
// go back across the places where the bytes are split, writes past the end
// (the gap reads as zeros), small values one by one through every size of
// the window and its flushes, and a file of several megabytes.
TEST_F(Vyk3dsBufferedWriteFileTest, HoldsWhatAFlatBufferWrittenAlikeHolds)
{
    const std::vector<Step> steps = {
        {0, 6, 0x11, false},           // a chunk header, patched last
        {0, 70000, 0x22, true},        // across the first split
        {65530, 12, 0x33, false},      // a patch over that split
        {300000, 5, 0x44, false},      // past the end: a gap of zeros first
        {0, 4, 0x99, true, 400000},    // small values, as the toolkit stores them
        {0, 5000000, 0x55, true},      // megabytes in one write
        {196600, 100, 0x66, false},    // another split, long after it was written
        {0, 6, 0x77, false},           // the header's size
        {0, 3, 0x88, true},
    };
    const std::string path = PathOf("written.bin");
    std::vector<uint8_t> expected;
    {
        Vyk3dsBufferedWriteFile file;
        ASSERT_TRUE(file.Open(path.c_str(), VykFile::kModeWrite, true));
        for (const Step& step : steps) {
            for (int i = 0; i < step.repeat; ++i) {
                const int64_t position = step.atEnd ? static_cast<int64_t>(expected.size()) : step.position;
                ASSERT_TRUE(step.atEnd ? file.Seek(0, 2) : file.Seek(position, 0));
                const std::vector<uint8_t> bytes(step.size, static_cast<uint8_t>(step.value + i));
                ASSERT_EQ(file.Write(bytes.data(), bytes.size()), bytes.size());
                if (expected.size() < position + bytes.size())
                    expected.resize(position + bytes.size());
                std::copy(bytes.begin(), bytes.end(), expected.begin() + position);
                ASSERT_EQ(file.Tell(), position + static_cast<int64_t>(bytes.size()));
                ASSERT_EQ(file.GetSize(), static_cast<int64_t>(expected.size()));
            }
        }
        ASSERT_TRUE(file.Close());
    }
    const std::string written = ReadAll(path);
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), reinterpret_cast<const uint8_t*>(written.data())));
}

} // namespace

namespace {

// A device that refuses every write: the window's first flush fails, and
// so do the writes after it and the close, rather than reporting the file
// written.
TEST_F(Vyk3dsBufferedWriteFileTest, AFileThatRefusesItsBytesFailsTheWritesAndTheClose)
{
    Vyk3dsBufferedWriteFile file;
    if (!file.Open("/dev/full", VykFile::kModeWrite, true))
        GTEST_SKIP() << "no /dev/full on this system";
    const std::vector<uint8_t> bytes(size_t(3) << 20, 0x5a);
    size_t written = file.Write(bytes.data(), 1000);
    EXPECT_EQ(written, 1000u);
    written = file.Write(bytes.data(), bytes.size());
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(file.Write(bytes.data(), 10), 0u);
    EXPECT_FALSE(file.Close());
}

} // namespace
