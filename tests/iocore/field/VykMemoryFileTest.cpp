/*
 * Runs a read-only file over bytes and a growable file in a heap block through the VykFile
 * interface. Seeking and string reading are checked on both kinds through MemoryFileHolder;
 * refused writes, growth, truncation and failed growth use the concrete classes. Closing a
 * growable file leaves its block allocated, so the tests fetch the block with GetMemoryBuffer,
 * close the file and then call VykFree. The fetch has to come after the last write, because growth
 * may move the block, and before Close, which makes the file forget it.
 */
#include "vyksdk/iocore/field/VykMemoryFile.h"

#include "vyksdk/foundation/VykAlloc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vyk_memory_file_test {

// Either kind of memory file over a copy of some bytes; the growable one
// works in its own heap block, which the holder takes back and frees.
struct MemoryFileHolder {
    // Declared before file, so it is built first and destroyed last: the read-only file is handed
    // a pointer into it.
    std::string bytes;
    std::unique_ptr<VykFile> file;
    bool growable;
    void* block = nullptr;

    MemoryFileHolder(bool isGrowable, std::string content) : bytes(std::move(content)), growable(isGrowable)
    {
        if (!growable) {
            file.reset(new VykMemoryFile(bytes.data(), bytes.size()));
            return;
        }
        // The extra byte keeps the request above zero when the content is empty. The file is told
        // only the real size: "ab cd" allocates 6 bytes and opens with 5.
        block = VykMalloc(bytes.size() + 1);
        std::memcpy(block, bytes.data(), bytes.size());
        file.reset(new VykGrowableMemoryFile(block, bytes.size()));
    }
    ~MemoryFileHolder()
    {
        if (!growable)
            return;
        // Nothing here writes, so the block never moves; a closed file no
        // longer knows it.
        file->Close();
        // The file object still exists here and is destroyed after this body, which is why it was
        // closed first: by then it no longer refers to the freed block.
        VykFree(block);
    }
};

const char* KindName(bool growable)
{
    return growable ? "growable" : "read-only";
}

// Acts as a realloc that has run out of memory: it returns null and leaves the old block alone.
void* NullRealloc(void*, size_t)
{
    return nullptr;
}

} // namespace vyk_memory_file_test

using vyk_memory_file_test::KindName;
using vyk_memory_file_test::MemoryFileHolder;

TEST(VykMemoryFile, SeeksClampToTheSizeOnBothKinds)
{
    struct Case {
        int64_t from;
        int64_t offset;
        int origin;
        int64_t expected;
    };
    // Origins 0, 1 and 2 count from the start, the current position and the end. A target outside
    // 0 to 100 lands on the end, even when it is negative: from 50 by -200 gives -150 and ends at
    // 100, not 0. The unknown origin 9 leaves the position at 50, and Seek still returns true.
    const Case cases[] = {
        {0, 40, 0, 40},    {0, 150, 0, 100},  {0, -1, 0, 100},  {0, -1, 2, 99},   {0, 5, 2, 100},
        {0, -100, 2, 0},   {50, -200, 1, 100}, {50, 10, 1, 60}, {50, -50, 1, 0},  {50, 7, 9, 50},
    };
    for (bool growable : {false, true}) {
        MemoryFileHolder holder(growable, std::string(100, 'x'));
        VykFile& file = *holder.file;
        for (const Case& c : cases) {
            // The file is shared by the whole table, so every case first sets its own starting
            // position.
            ASSERT_TRUE(file.Seek(c.from, 0));
            EXPECT_TRUE(file.Seek(c.offset, c.origin));
            EXPECT_EQ(file.Tell(), c.expected) << KindName(growable) << " from " << c.from << " by " << c.offset
                                               << " origin " << c.origin;
            // Being at position 100 is enough to report the end; unlike feof, no failed read has
            // to come first.
            EXPECT_EQ(file.EndOfFile(), c.expected == 100);
        }
        // For the growable kind the holder's destructor closes the file again, so a second Close
        // has to be harmless.
        file.Close();
        EXPECT_FALSE(file.Seek(10, 0));
        EXPECT_EQ(file.Tell(), 0);
    }
}

TEST(VykMemoryFile, ReadStringStopsAtLineEndsAndBlanksWithinTheBuffer)
{
    struct Case {
        const char* bytes;
        int64_t start;
        // Size of the caller's buffer with the terminating zero included: 4 over "abcdef" gives
        // "abc", and 1 leaves no room for text.
        size_t count;
        bool word;
        const char* expected; // null: no text
        int64_t positionAfter;
    };
    const Case cases[] = {
        {"ab cd", 0, 10, true, "ab", 2},      // the blank ends the word and stays unread
        {"ab cd", 0, 3, false, "ab", 2},      // count - 1 bytes at most
        {"ab cd", 0, 10, false, "ab cd", 5},  // the line runs to the end of the data
        {"ab\ncd", 0, 10, false, "ab\n", 3},  // the line feed is kept and ends the line
        {"ab\ncd", 0, 10, true, "ab\n", 3},   // a line feed ends a word too
        {" x", 0, 10, true, "", 0},           // a leading blank gives the empty word
        {"a\tb c", 0, 10, true, "a\tb", 3},   // only the blank byte ends a word
        {"abcdef", 0, 4, true, "abc", 3},
        {"abcdef", 6, 10, false, nullptr, 6}, // nothing left
        {"abcdef", 0, 1, false, nullptr, 0},  // no room for a byte
        {"abcdef", 0, 0, false, nullptr, 0},
    };
    for (bool growable : {false, true}) {
        for (const Case& c : cases) {
            // A new file per case, because a read moves the position.
            MemoryFileHolder holder(growable, c.bytes);
            VykFile& file = *holder.file;
            file.Seek(c.start, 0);
            // Guard bytes after the caller's count must survive.
            std::vector<char> buffer(c.count + 8, '#');
            char* text = file.ReadString(buffer.data(), c.count, c.word);
            SCOPED_TRACE(std::string(KindName(growable)) + " over \"" + c.bytes + "\"");
            if (c.expected) {
                // On char pointers this compares addresses: success returns the caller's own
                // buffer. The text itself is compared next.
                ASSERT_EQ(text, buffer.data());
                EXPECT_STREQ(text, c.expected);
            } else {
                EXPECT_EQ(text, nullptr);
            }
            EXPECT_EQ(file.Tell(), c.positionAfter);
            // Starts at count, not at the end of the text, so what lies between the terminator and
            // count is left open. With count 0 all eight bytes must still be '#'.
            for (size_t i = c.count; i < buffer.size(); ++i)
                ASSERT_EQ(buffer[i], '#') << "byte " << i << " written past the buffer";
        }
    }
}

TEST(VykMemoryFile, ReadOnlyFileRefusesWritesAndGrowableFileHandsOutItsBlock)
{
    // The read-only file refuses everything that would write or reopen.
    const std::string bytes = "0123456789";
    VykMemoryFile memory(bytes.data(), bytes.size());
    EXPECT_TRUE(memory.IsOpen());
    EXPECT_EQ(memory.GetFileMode(), VykFile::kModeRead);
    EXPECT_EQ(memory.GetSize(), 10);
    EXPECT_EQ(memory.Write("zz", 2), 0u);
    EXPECT_FALSE(memory.Print("%d", 5));
    EXPECT_FALSE(memory.Truncate(2));
    EXPECT_FALSE(memory.Open("whatever", VykFile::kModeRead, true));
    EXPECT_FALSE(memory.OpenStream(nullptr, nullptr));
    // Start values that GetMemoryBuffer could not produce by chance; finding them unchanged shows
    // that the read-only file leaves both outputs alone.
    void* block = &memory;
    int64_t size = -1;
    memory.GetMemoryBuffer(&block, &size);
    EXPECT_EQ(block, &memory);
    EXPECT_EQ(size, -1);
    // Zeroed and longer than the ten bytes read, so the string built from it below finds a
    // terminator.
    char out[16] = {};
    EXPECT_EQ(memory.Read(out, 4), 4u);
    // Only 6 of the 100 bytes asked for are left. The read has to stop there, as the buffer has
    // room for just 12 more.
    EXPECT_EQ(memory.Read(out + 4, 100), 6u);
    EXPECT_EQ(std::string(out), bytes);
    EXPECT_EQ(memory.Read(out, 1), 0u);
    EXPECT_EQ(memory.Read(nullptr, 1), 0u);
    EXPECT_FALSE(memory.OpenBuffer(nullptr, 4));
    EXPECT_TRUE(memory.IsOpen()) << "a refused open leaves the file as it was";
    EXPECT_TRUE(memory.Close());
    EXPECT_FALSE(memory.IsOpen());
    EXPECT_EQ(memory.GetSize(), 0);
    EXPECT_EQ(memory.Read(out, 1), 0u);

    // The growable file writes, formats and hands out its block.
    VykGrowableMemoryFile growable(VykMalloc(1), 0);
    EXPECT_EQ(growable.GetFileMode(), VykFile::kModeWriteRead);
    EXPECT_FALSE(growable.Open("whatever", VykFile::kModeWrite, true));
    EXPECT_FALSE(growable.OpenStream(nullptr, nullptr));
    EXPECT_FALSE(growable.OpenBuffer(static_cast<const void*>(bytes.data()), bytes.size()))
        << "a read-only view does not become growable";
    EXPECT_TRUE(growable.Print("%s-%d", "ab", 42));
    EXPECT_EQ(growable.Write(nullptr, 3), 0u);
    EXPECT_EQ(growable.GetSize(), 5);
    growable.GetMemoryBuffer(&block, &size);
    EXPECT_EQ(size, 5);
    // The length is passed explicitly because the size of 5 counts no terminator.
    EXPECT_EQ(std::string(static_cast<char*>(block), 5), "ab-42");
    growable.GetMemoryBuffer(&block, nullptr); // a null size is skipped
    growable.Close();
    EXPECT_EQ(growable.Write("x", 1), 0u);
    EXPECT_FALSE(growable.Print("x"));
    // Closing forgets the block without freeing it: the opener frees it.
    EXPECT_EQ(std::string(static_cast<char*>(block), 5), "ab-42");
    VykFree(block);
}

TEST(VykMemoryFile, GrowableFileGrowsOverwritesAndKeepsEveryByte)
{
    VykGrowableMemoryFile file(VykMalloc(1), 0);
    // Expected content, kept by the same rule as the file: overwrite up to the end, extend beyond
    // it.
    std::vector<uint8_t> model;
    size_t position = 0;
    // A failed ASSERT inside the lambda leaves only the lambda, not the test.
    const auto write = [&](const std::vector<uint8_t>& bytes) {
        ASSERT_EQ(file.Write(bytes.data(), bytes.size()), bytes.size());
        if (position + bytes.size() > model.size())
            model.resize(position + bytes.size());
        std::memcpy(model.data() + position, bytes.data(), bytes.size());
        position += bytes.size();
        ASSERT_EQ(file.Tell(), static_cast<int64_t>(position));
        ASSERT_EQ(file.GetSize(), static_cast<int64_t>(model.size()));
    };
    // Many small appends, then overwrites inside and across the end.
    for (int i = 0; i < 3000; ++i)
        write({static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 7});
    file.Seek(100, 0);
    position = 100;
    write(std::vector<uint8_t>(50, 0xAB));
    // Lands on 8990, so the next write replaces 10 bytes and adds 99990, for a size of 108990.
    file.Seek(-10, 2);
    position = model.size() - 10;
    write(std::vector<uint8_t>(100000, 0xCD));
    write(std::vector<uint8_t>(1, 0xEF));

    std::vector<uint8_t> readBack(model.size() + 10);
    file.Seek(0, 0);
    EXPECT_EQ(file.Read(readBack.data(), readBack.size()), model.size());
    readBack.resize(model.size());
    EXPECT_EQ(readBack, model);

    void* block = nullptr;
    int64_t size = 0;
    file.GetMemoryBuffer(&block, &size);
    ASSERT_EQ(size, static_cast<int64_t>(model.size()));
    EXPECT_EQ(std::memcmp(block, model.data(), model.size()), 0);
    file.Close();
    VykFree(block);
}

TEST(VykMemoryFile, GrowableFileIsCutShortOrGrownWithZerosByTruncate)
{
    struct Case {
        int64_t position; // before the truncate
        int64_t size;
        bool result;
        const char* content; // afterwards; the zeros of growth as '0'
        int64_t positionAfter;
    };
    // A cut pulls the position back only if it lies past the new end: 7 becomes 4, while 2 stays.
    // Growth from 7 to 10 adds three zeros and leaves the position at 1. A negative size is
    // refused and changes nothing.
    const Case cases[] = {
        {7, 4, true, "abcd", 4},        {2, 4, true, "abcd", 2},          {3, 0, true, "", 0},
        {1, 10, true, "abcdefg000", 1}, {7, 7, true, "abcdefg", 7},       {7, -1, false, "abcdefg", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        VykGrowableMemoryFile file(VykMalloc(1), 0);
        ASSERT_EQ(file.Write("abcdefg", 7), 7u);
        file.Seek(c.position, 0);
        EXPECT_EQ(file.Truncate(c.size), c.result);
        EXPECT_EQ(file.Tell(), c.positionAfter);
        std::string content(static_cast<size_t>(file.GetSize()), '#');
        file.Seek(0, 0);
        EXPECT_EQ(file.Read(content.data(), content.size()), content.size());
        // The expected text is a C string and would end at a real zero byte, so zeros are turned
        // into '0' before comparing.
        std::replace(content.begin(), content.end(), '\0', '0');
        EXPECT_EQ(content, c.content);
        // Writing goes on from the new end.
        file.Seek(0, 2);
        EXPECT_EQ(file.Write("z", 1), 1u);
        EXPECT_EQ(file.GetSize(), static_cast<int64_t>(std::strlen(c.content)) + 1);
        // Fetched only now because the write above may have moved the block.
        void* block = nullptr;
        file.GetMemoryBuffer(&block, nullptr);
        file.Close();
        EXPECT_FALSE(file.Truncate(0)) << "closed";
        VykFree(block);
    }
}

TEST(VykMemoryFile, GrowableFileRaisesWhenTheBlockCannotGrow)
{
    // The handler outlives this test, so it is put back right after the throw and before the
    // remaining checks. EXPECT_THROW does not leave the test on failure, so the restore is still
    // reached.
    const VykReallocHandler previous = VykGetReallocHandler();
    void* first = VykMalloc(4);
    VykGrowableMemoryFile file(first, 4);
    EXPECT_EQ(file.Write("abcd", 4), 4u) << "writes inside the block need no growth";
    VykSetReallocHandler(vyk_memory_file_test::NullRealloc);
    // Position and size are both 4, so this one byte needs a bigger block. The failure arrives as
    // an exception, not as a short count.
    EXPECT_THROW(file.Write("e", 1), std::bad_alloc);
    VykSetReallocHandler(previous);
    EXPECT_EQ(file.GetSize(), 4);
    void* block = nullptr;
    file.GetMemoryBuffer(&block, nullptr);
    // The failed growth kept the old block in place, so freeing it once is correct.
    EXPECT_EQ(block, first);
    file.Close();
    VykFree(block);
}
