// Chunked byte sources and sinks of the "BinaryData" fields.
#include "vyksdk/formats/vyk/v7/VykChunkSink.h"
#include "vyksdk/formats/vyk/v7/VykChunkSource.h"
#include "vyksdk/foundation/VykFile.h"
#include "vyksdk/foundation/VykStatus.h"

#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vyk_chunk_test {

// Passes bytes through chunked sources and sinks, over blobs and over files in a temporary folder,
// and compares what comes out with what went in. A source is read in a loop: a null data pointer
// starts a pass, and further NextChunk calls carry on until one returns false. A sink is told its
// size by Begin and filled by Write; a file sink also needs Finish.
class ChunkSourceSink : public VykTempFolderTest
{
};

TEST_F(ChunkSourceSink, BlobSourcesHandOutTheirBytesInChunks)
{
    VykBlobChunkSource empty{VykBlob()};
    const void* data = nullptr;
    // Starting from -1 shows that the refused call itself sets the length to 0.
    int32_t length = -1;
    EXPECT_EQ(empty.GetSize(), 0);
    EXPECT_FALSE(empty.NextChunk(data, length, 100));
    EXPECT_EQ(length, 0);

    std::vector<uint8_t> bytes(250);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i);
    VykBlobChunkSource source{VykBlob(bytes.data(), 250)};
    std::vector<int32_t> lengths;
    std::vector<uint8_t> copied;
    data = nullptr;
    while (source.NextChunk(data, length, 100)) {
        lengths.push_back(length);
        copied.insert(copied.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
    }
    // 250 bytes in chunks of at most 100 give 100, 100 and the remaining 50.
    EXPECT_EQ(lengths, (std::vector<int32_t>{100, 100, 50}));
    EXPECT_EQ(copied, bytes);
    // A null data pointer starts the pass again.
    data = nullptr;
    // The limit is an upper bound: with room for 1000, the whole blob comes as one chunk.
    EXPECT_TRUE(source.NextChunk(data, length, 1000));
    EXPECT_EQ(length, 250);
}

TEST_F(ChunkSourceSink, FileSourcesRefillInWholeChunksAndRefuseFilesOf2GiB)
{
    const std::string path = PathOf("million.bin");
    std::string content(1000000, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 31);
    MakeFile("million.bin", content);
    VykFile file;
    ASSERT_TRUE(file.Open(path.c_str(), 1, true));
    VykStatus status;
    VykFileChunkSource source(&file, &status);
    EXPECT_EQ(source.GetSize(), 1000000);
    const void* data = nullptr;
    int32_t length = 0;
    std::vector<int32_t> lengths;
    std::string copied;
    while (source.NextChunk(data, length, 65536)) {
        lengths.push_back(length);
        copied.append(static_cast<const char*>(data), static_cast<size_t>(length));
    }
    ASSERT_EQ(lengths.size(), 16u);
    // 15 chunks of 65536 make 983040 bytes, so the 16th brings the remaining 16960.
    EXPECT_EQ(lengths.back(), 16960);
    for (size_t i = 0; i + 1 < lengths.size(); ++i)
        EXPECT_EQ(lengths[i], 65536);
    EXPECT_EQ(copied, content);
    file.Close();

    const std::string huge = PathOf("huge.bin");
    MakeFile("huge.bin", "");
    // 2^31 + 10 is 2147483658, above the int32_t maximum of 2147483647 that a chunk source could
    // report as its size.
    std::filesystem::resize_file(huge, (int64_t{1} << 31) + 10);
    VykFile big;
    ASSERT_TRUE(big.Open(huge.c_str(), 1, true));
    VykStatus bigStatus;
    VykFileChunkSource tooLarge(&big, &bigStatus);
    EXPECT_EQ(bigStatus.GetCode(), VykStatus::UnknownError);
    // The refused file is reported through the status, and the source then behaves like an empty
    // one.
    EXPECT_EQ(tooLarge.GetSize(), 0);
    data = nullptr;
    EXPECT_FALSE(tooLarge.NextChunk(data, length, 65536));
}

TEST_F(ChunkSourceSink, SinksTakeNoMoreThanBegunAndMakeTheirFolders)
{
    VykBlobChunkSink blob;
    EXPECT_FALSE(blob.Begin(-1));
    ASSERT_TRUE(blob.Begin(10));
    const char bytes[] = "abcdefghij";
    EXPECT_TRUE(blob.Write(bytes, 4));
    EXPECT_TRUE(blob.Write(bytes + 4, 6));
    // 4 + 6 bytes have used up the 10 begun, so even one more is refused.
    EXPECT_FALSE(blob.Write(bytes, 1));
    EXPECT_EQ(std::string(static_cast<const char*>(blob.GetBlob().GetData()), 10), "abcdefghij");

    // A file sink makes its folders and gives the file its name only when
    // finished: a block begun again starts afresh, one never finished leaves
    // the earlier file.
    const std::string target = PathOf("made/below/file.bin");
    {
        VykFileChunkSink file(PathOf("made").c_str(), "below/file.bin");
        EXPECT_FALSE(file.Write(bytes, 3));
        ASSERT_TRUE(file.Begin(3));
        EXPECT_TRUE(file.Write(bytes, 3));
        EXPECT_TRUE(file.Begin(2));
        // The second Begin dropped "abc", so these two bytes, "de", become the whole file.
        EXPECT_TRUE(file.Write(bytes + 3, 2));
        EXPECT_FALSE(std::filesystem::exists(target));
        EXPECT_TRUE(file.Finish());
    }
    EXPECT_EQ(ReadAll(target), "de");
    {
        VykFileChunkSink file(PathOf("made").c_str(), "below/file.bin");
        ASSERT_TRUE(file.Begin(3));
        // One of three bytes is written and the sink is destroyed without Finish.
        EXPECT_TRUE(file.Write(bytes, 1));
    }
    EXPECT_EQ(ReadAll(target), "de");
    // The single entry is file.bin itself: the abandoned block leaves no second file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(PathOf("made/below")),
                            std::filesystem::directory_iterator()),
              1);
}

} // namespace vyk_chunk_test
