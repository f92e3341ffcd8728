/*
 * Drives a VykChainedFile through its path, stream, memory and attached-file ways of opening,
 * alone and beneath further layers. The tests check which chain mode results, that calls reach the
 * bottom layer, who destroys what, and that string reads stay inside the buffer. StringStream
 * plays the caller's stream and CountedLayer counts destructions, so a test can see what a chain
 * did to objects it was handed. The fixture makes a temporary folder before a test body and
 * removes it afterwards. Tables pair a callable that opens the chain with the expected outcome, so
 * one loop body serves several kinds of file.
 */
#include "vyksdk/iocore/field/VykChainedFile.h"

#include "vyksdk/iocore/field/VykBufferedFile.h"
#include "vyksdk/iocore/field/VykMemoryFile.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykFile.h"
#include "vyksdk/foundation/VykIOStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vyk_chained_file_test {

namespace fs = std::filesystem;

// A caller stream over a byte string.
class StringStream : public VykIOStream
{
public:
    explicit StringStream(std::string bytes = std::string(), bool opens = true)
        : mBytes(std::move(bytes)), mOpens(opens)
    {
    }
    int GetState() override { return mState; }
    bool Open(void*) override
    {
        mState = mOpens ? 1 : 0;
        return mOpens;
    }
    bool Close() override
    {
        mState = 2;
        return true;
    }
    bool Release() override { return true; }
    int Write(const void* data, int size) override
    {
        // The string grows only when the write runs past its end, so overwriting keeps the bytes
        // behind it. Writing 3 bytes at position 4 of a 5-byte string makes it 7 long.
        if (mPosition + static_cast<size_t>(size) > mBytes.size())
            mBytes.resize(mPosition + static_cast<size_t>(size));
        std::memcpy(&mBytes[mPosition], data, static_cast<size_t>(size));
        mPosition += static_cast<size_t>(size);
        return size;
    }
    int Read(void* buffer, int size) override
    {
        // The subtraction is unsigned, so mPosition must not lie beyond the end. At the end n is
        // 0, and Read then returns 0.
        const size_t n = std::min(static_cast<size_t>(size), mBytes.size() - mPosition);
        std::memcpy(buffer, mBytes.data() + mPosition, n);
        mPosition += n;
        return static_cast<int>(n);
    }
    int GetReaderID() override { return -1; }
    int GetWriterID() override { return -1; }
    void Seek(const int64_t& offset, const int& origin) override
    {
        // Origin 0 counts from the start, 1 from the current position and any other value from the
        // end. The sum is clamped to the string: with 6 bytes, offset -2 from the end gives 4 and
        // offset 10 from the start gives 6.
        const int64_t base = origin == 0 ? 0 : origin == 1 ? static_cast<int64_t>(mPosition) : mBytes.size();
        mPosition = static_cast<size_t>(std::clamp<int64_t>(base + offset, 0, mBytes.size()));
    }
    int64_t GetPosition() override { return static_cast<int64_t>(mPosition); }
    void SetPosition(int64_t position) override { mPosition = static_cast<size_t>(position); }
    int GetError() override { return 0; }
    void ClearError() override {}

    std::string mBytes;
    size_t mPosition = 0;
    bool mOpens;
    // 0 before opening or after a refused Open, 1 after a successful one, 2 after Close. Tests
    // read it directly to learn whether the chain closed the stream.
    int mState = 0;
};

// A forwarding layer that counts its destructions.
class CountedLayer : public VykChainedFile
{
public:
    // The layer starts in the closed mode, and ownsInner goes to the base class, which decides
    // whether inner is destroyed along with this layer. The counter must outlive the layer,
    // because the destructor writes to it.
    CountedLayer(VykChainedFile* inner, bool ownsInner, int* destroyed)
        : VykChainedFile(0, inner, kChainClosed, ownsInner), mDestroyed(destroyed)
    {
    }
    ~CountedLayer() override { ++*mDestroyed; }

private:
    int* mDestroyed;
};

class ChainedFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // A random number and the test's name together keep tests and simultaneous runs from
        // sharing a folder.
        mFolder = fs::temp_directory_path() /
                  ("vyk-chained-" + std::to_string(std::random_device{}()) + "-" + info->name());
        fs::create_directories(mFolder);
    }
    void TearDown() override
    {
        std::error_code ignored;
        // This overload reports a failure through the error code instead of throwing, so a file
        // that can't be removed doesn't fail the test.
        fs::remove_all(mFolder, ignored);
    }
    std::string PathOf(const char* name) const { return (mFolder / name).string(); }
    std::string MakeFile(const char* name, const std::string& bytes) const
    {
        const std::string path = PathOf(name);
        // The temporary stream is flushed and closed at the end of this statement, so the bytes
        // are on disk before the path is returned. Binary mode keeps "\n" one byte long on
        // platforms that would otherwise expand it.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    fs::path mFolder;
};

} // namespace vyk_chained_file_test

using vyk_chained_file_test::ChainedFileTest;
using vyk_chained_file_test::CountedLayer;
using vyk_chained_file_test::StringStream;

// A mode of 0 doesn't by itself mean failure: attaching a read-write file or a closed file
// succeeds and still leaves the mode 0. That is why result and mode are separate columns.
TEST_F(ChainedFileTest, EachWayOfOpeningSetsTheChainMode)
{
    const std::string existing = MakeFile("in.bin", "hello");
    StringStream stream("bytes");
    StringStream refusing("bytes", false);
    char memory[4] = {'a', 'b', 'c', 'd'};
    // Closing a chain closes an attached file too: these are reopened per case.
    VykFile readFile;
    VykFile readWriteFile;
    VykFile writeReadFile;
    VykFile closedFile;
    // ASSERT_TRUE returns from the function around it, here the lambda, which therefore has to
    // return void.
    const auto reopen = [&]() {
        ASSERT_TRUE(readFile.Open(existing.c_str(), VykFile::kModeRead, true));
        ASSERT_TRUE(readWriteFile.Open(existing.c_str(), VykFile::kModeReadWrite, true));
        ASSERT_TRUE(writeReadFile.Open(PathOf("wr.bin").c_str(), VykFile::kModeWriteRead, true));
    };

    struct Case {
        const char* what;
        std::function<bool(VykChainedFile&)> open;
        bool result;
        int32_t mode;
    };
    // The callables capture by reference, so the stream, memory and files above must live until
    // the loop ends. The cache size doesn't affect the mode: the write with 8 KB and the
    // unbuffered append both give 3.
    const Case cases[] = {
        {"path for reading", [&](VykChainedFile& f) { return f.Open(existing.c_str(), 1, true, 8); }, true, 1},
        {"path for writing", [&](VykChainedFile& f) { return f.Open(PathOf("o.bin").c_str(), 4, true, 8); }, true, 3},
        {"path appending, unbuffered",
         [&](VykChainedFile& f) { return f.Open(PathOf("a.bin").c_str(), 5, true, 0); }, true, 3},
        {"missing path", [&](VykChainedFile& f) { return f.Open(PathOf("none").c_str(), 1, true, 8); }, false, 0},
        {"stream rb", [&](VykChainedFile& f) { return f.OpenStream(&stream, nullptr, "rb"); }, true, 1},
        {"stream w+b", [&](VykChainedFile& f) { return f.OpenStream(&stream, nullptr, "w+b"); }, true, 2},
        {"stream that refuses", [&](VykChainedFile& f) { return f.OpenStream(&refusing, nullptr, "rb"); }, false, 0},
        {"null stream", [&](VykChainedFile& f) { return f.OpenStream(nullptr, nullptr, "rb"); }, false, 0},
        {"memory", [&](VykChainedFile& f) { return f.OpenMemory(memory, sizeof(memory)); }, true, 1},
        {"null memory", [&](VykChainedFile& f) { return f.OpenMemory(nullptr, 4); }, false, 0},
        {"attached r", [&](VykChainedFile& f) { return f.Attach(&readFile); }, true, 1},
        {"attached r+", [&](VykChainedFile& f) { return f.Attach(&readWriteFile); }, true, 0},
        {"attached w+", [&](VykChainedFile& f) { return f.Attach(&writeReadFile); }, true, 3},
        {"attached closed file", [&](VykChainedFile& f) { return f.Attach(&closedFile); }, true, 0},
        {"attached null", [&](VykChainedFile& f) { return f.Attach(nullptr); }, false, 0},
    };
    for (const Case& c : cases) {
        // The same call through a layer reaches the bottom and sets both modes.
        for (bool layered : {false, true}) {
            reopen();
            VykChainedFile* bottom = new VykChainedFile();
            // With a layer, top owns bottom through the last constructor argument; without one,
            // top is bottom. Either way the unique_ptr frees everything exactly once, and bottom
            // must not be deleted separately.
            std::unique_ptr<VykChainedFile> top(layered ? new VykChainedFile(0, bottom, 0, true) : bottom);
            EXPECT_EQ(c.open(*top), c.result) << c.what << (layered ? " (layered)" : "");
            EXPECT_EQ(top->GetChainMode(), c.mode) << c.what << (layered ? " (layered)" : "");
            EXPECT_EQ(bottom->GetChainMode(), c.mode) << c.what;
            top->Close();
            EXPECT_EQ(top->GetChainMode(), 0);
        }
    }
}

TEST_F(ChainedFileTest, PathBackendIsBufferedByTheCacheSize)
{
    const std::string path = MakeFile("in.bin", "hello");
    struct Case {
        uint32_t cacheKB;
        bool buffered;
        int64_t capacity;
    };
    // The first two sizes are plain kilobytes, 8 * 1024 = 8192 and 32 * 1024 = 32768. At 64 the
    // capacity is not 65536 but 33554432, which is 32 * 1024 * 1024. 0 means no buffered backend
    // at all.
    const Case cases[] = {{8, true, 8192}, {32, true, 32768}, {64, true, 33554432}, {0, false, 0}};
    for (const Case& c : cases) {
        VykChainedFile chain;
        ASSERT_TRUE(chain.Open(path.c_str(), VykFile::kModeRead, true, c.cacheKB));
        auto* buffered = dynamic_cast<VykBufferedFile*>(chain.GetBackend());
        ASSERT_EQ(buffered != nullptr, c.buffered) << c.cacheKB << " KB";
        if (buffered) {
            EXPECT_EQ(buffered->GetCapacity(), c.capacity);
        }
        EXPECT_STREQ(chain.GetFilePathName().Buffer(), path.c_str());
        EXPECT_EQ(chain.GetFileMode(), VykFile::kModeRead);
        EXPECT_EQ(chain.GetSize(), 5);
        EXPECT_EQ(chain.GetError(), 0);
        // Both variables start with values the call would not produce, so finding them unchanged
        // proves that nothing was written. A null preset could not tell "left alone" from "set to
        // null".
        void* block = &chain;
        int64_t size = -1;
        chain.GetMemoryBuffer(&block, &size);
        EXPECT_EQ(block, &chain) << "a file on disk hands out no block";
        EXPECT_EQ(size, -1);
    }
}

// Every operation through two layers over a growable memory file.
TEST_F(ChainedFileTest, LayersForwardEveryOperationToTheBottom)
{
    int destroyed = 0;
    // Top owns middle and middle owns bottom, so the two raw pointers are only for looking. Bottom
    // is a plain chain and doesn't add to the counter, hence the final count of 2.
    VykChainedFile* bottom = new VykChainedFile();
    CountedLayer* middle = new CountedLayer(bottom, true, &destroyed);
    std::unique_ptr<VykChainedFile> top(new CountedLayer(middle, true, &destroyed));

    // The block holds one byte and the file starts empty, so the writes below outgrow it. From
    // then on this pointer must not be used; the block to free is the one GetMemoryBuffer returns.
    void* first = VykMalloc(1);
    ASSERT_TRUE(top->OpenMemory(first, 0));
    EXPECT_TRUE(top->IsOpen());
    // Only the bottom layer holds a backend; the layers above answer by passing calls down.
    EXPECT_EQ(top->GetBackend(), nullptr);
    ASSERT_NE(bottom->GetBackend(), nullptr);
    EXPECT_EQ(top->GetFileMode(), VykFile::kModeWriteRead);
    EXPECT_EQ(top->Write("line one\nword two", 17), 17u);
    EXPECT_TRUE(top->Print(" %d", 3));
    const std::string longText(20000, 'z');
    EXPECT_TRUE(top->Print("%s", longText.c_str())) << "a text beyond 16 KB is written whole";
    // 17 bytes from Write, 2 from " 3" and the 20000 of the long text.
    EXPECT_EQ(top->GetSize(), 19 + 20000);
    EXPECT_EQ(top->Tell(), 19 + 20000);
    EXPECT_TRUE(top->EndOfFile());
    EXPECT_TRUE(top->Seek(0, 0));
    char buffer[32];
    ASSERT_NE(top->ReadString(buffer, sizeof(buffer), false), nullptr);
    EXPECT_STREQ(buffer, "line one\n");
    ASSERT_NE(top->ReadString(buffer, sizeof(buffer), true), nullptr);
    EXPECT_STREQ(buffer, "word");
    // The word read stopped at position 13, before the space it ended on. Skipping one byte leads
    // to 14, where "two 3" begins.
    EXPECT_TRUE(top->Seek(1, 1));
    char rest[6] = {};
    EXPECT_EQ(top->Read(rest, 5), 5u);
    EXPECT_EQ(std::string(rest), "two 3");
    // The memory file beneath is cut short through the layers.
    EXPECT_TRUE(top->Truncate(19));
    EXPECT_EQ(top->GetSize(), 19);
    EXPECT_EQ(top->GetError(), 0);

    // The block is handed out through the layers, so its opener can free it.
    void* block = nullptr;
    int64_t size = 0;
    // The block must be fetched before Close, which drops the backend but leaves the memory
    // allocated for the caller to free.
    top->GetMemoryBuffer(&block, &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 19);
    EXPECT_EQ(std::string(static_cast<char*>(block), 19), "line one\nword two 3");
    EXPECT_TRUE(top->Close());
    EXPECT_EQ(top->GetChainMode(), 0);
    EXPECT_FALSE(top->IsOpen());
    EXPECT_FALSE(top->Print("x"));
    VykFree(block);

    top.reset();
    EXPECT_EQ(destroyed, 2) << "each layer destroys the one it owns";
}

TEST_F(ChainedFileTest, DestroysOnlyTheLayersAndBackendsItOwns)
{
    int destroyed = 0;
    VykChainedFile bottom;
    {
        CountedLayer notOwning(&bottom, false, &destroyed);
        // Declared after the layer, this file is destroyed first. That is fine because the second
        // Open has by then replaced it as the backend.
        VykFile caller;
        ASSERT_TRUE(caller.Open(MakeFile("c.bin", "abc").c_str(), VykFile::kModeRead, true));
        ASSERT_TRUE(notOwning.Attach(&caller));
        EXPECT_EQ(bottom.GetBackend(), &caller);
        // Opening again replaces the attached file without touching it.
        ASSERT_TRUE(notOwning.Open(MakeFile("d.bin", "defg").c_str(), VykFile::kModeRead, true, 8));
        EXPECT_NE(bottom.GetBackend(), &caller);
        EXPECT_TRUE(caller.IsOpen());
        // Getting 'a', the first byte, shows that the chain neither closed the caller's file nor
        // moved its position.
        char byte = 0;
        EXPECT_EQ(caller.Read(&byte, 1), 1u);
        EXPECT_EQ(byte, 'a');
        EXPECT_EQ(notOwning.GetSize(), 4);
    }
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(bottom.GetSize(), 4) << "an inner layer not owned outlives its user";

    VykFile caller;
    ASSERT_TRUE(caller.Open(MakeFile("e.bin", "xyz").c_str(), VykFile::kModeRead, true));
    {
        // This chain is destroyed without a Close. Close would also close the attached file,
        // whereas the destructor leaves it open.
        VykChainedFile attached;
        ASSERT_TRUE(attached.Attach(&caller));
    }
    EXPECT_TRUE(caller.IsOpen()) << "destroying a chain only forgets an attached file";
    EXPECT_EQ(caller.GetSize(), 3);

    // Without a backend the calls give empty answers: false, 0, null or an empty string. Close
    // still succeeds, so it may be called on a chain that was never opened.
    VykChainedFile empty;
    EXPECT_FALSE(empty.IsOpen());
    EXPECT_EQ(empty.Read(nullptr, 0), 0u);
    EXPECT_EQ(empty.Write("a", 1), 0u);
    EXPECT_EQ(empty.ReadString(nullptr, 4, false), nullptr);
    EXPECT_EQ(empty.Tell(), 0);
    EXPECT_FALSE(empty.Seek(0, 0));
    EXPECT_EQ(empty.GetSize(), 0);
    EXPECT_STREQ(empty.GetFilePathName().Buffer(), "");
    EXPECT_EQ(empty.GetFileMode(), 0);
    EXPECT_TRUE(empty.Close());
}

TEST_F(ChainedFileTest, StreamBackendStartsAtTheStreamsBeginning)
{
    StringStream stream("abcdef");
    // Reading from the stream's current position would yield only "ef". Getting six bytes shows
    // that OpenStream went back to the start.
    stream.mPosition = 4;
    VykChainedFile chain;
    ASSERT_TRUE(chain.OpenStream(&stream, nullptr, "rb"));
    char bytes[7] = {};
    EXPECT_EQ(chain.Read(bytes, 6), 6u);
    EXPECT_EQ(std::string(bytes), "abcdef");
    chain.Close();
    EXPECT_EQ(stream.mState, 2);
}

// ReadString with a short buffer on every kind of file: at most count - 1
// bytes and a NUL, never a byte beyond.
TEST_F(ChainedFileTest, ReadStringNeverWritesPastTheBufferOnAnyKind)
{
    // The first word has 16 letters, so a 17-byte buffer holds it exactly with its NUL, 5 bytes
    // cut it short, and 40 have room for the whole 28-byte line.
    const std::string text = "abcdefghijklmnop qrstuvwxyz\nend";
    const std::string path = MakeFile("text.txt", text);
    StringStream stream(text);
    struct Kind {
        const char* what;
        std::function<bool(VykChainedFile&)> open;
    };
    const Kind kinds[] = {
        {"buffered file", [&](VykChainedFile& f) { return f.Open(path.c_str(), 1, true, 8); }},
        {"plain file", [&](VykChainedFile& f) { return f.Open(path.c_str(), 1, true, 0); }},
        {"stream",
         [&](VykChainedFile& f) {
             stream.mPosition = 0;
             return f.OpenStream(&stream, nullptr, "rb");
         }},
        {"memory", [&](VykChainedFile& f) { return f.OpenMemory(const_cast<char*>(text.data()), text.size()); }},
    };
    for (const Kind& kind : kinds) {
        for (bool word : {false, true}) {
            for (size_t count : {size_t(1), size_t(2), size_t(5), size_t(17), size_t(40)}) {
                VykChainedFile chain;
                ASSERT_TRUE(kind.open(chain)) << kind.what;
                // Sixteen guard bytes follow the count bytes the call may use. '#' doesn't occur
                // in the text, so an overrun of up to 16 bytes lands in memory the test owns and
                // shows as a changed guard.
                std::vector<char> buffer(count + 16, '#');
                char* result = chain.ReadString(buffer.data(), count, word);
                for (size_t i = count; i < buffer.size(); ++i)
                    ASSERT_EQ(buffer[i], '#') << kind.what << ": byte " << i << " of a " << count << "-byte buffer";
                // A null result is accepted, for instance where one byte leaves room for nothing
                // but the NUL; the guard bytes have been checked by then in either case.
                if (result) {
                    EXPECT_LT(std::strlen(result), count) << kind.what;
                    // Each pass opens a new chain at the start of the text, so whatever was read
                    // must be a prefix of it.
                    EXPECT_EQ(text.compare(0, std::strlen(result), result), 0) << kind.what;
                }
            }
        }
    }
}
