/*
 * Checks the stores that keep objects' swap data outside the objects: one that appends records to
 * a temporary file and one that keeps nothing. Item supplies the data through WriteSwapData and
 * ReadSwapData, which the store calls with its stream. A typical test writes an item, overwrites
 * its text in memory and reads it back, so the text can only have come from the store. The fixture
 * sends the files to a folder of its own, which lets tests check that none are left behind.
 */
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/kernel/VykObject.h"
#include "vyksdk/kernel/VykSwapStore.h"

#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>

namespace vyk_swap_store_test {

// An object whose swap data is a fixed-size text; it can be told to fail its
// write half-way.
class Item : public VykObject
{
public:
    static constexpr int kSize = 8;

    explicit Item(const char* data) : VykObject(nullptr, "item") { Fill(data); }
    ~Item() override = default;

    // Copies at most kSize characters and ends them with a zero, for which mData has one byte
    // more. Later bytes keep their old content: filling "first" with "" changes only the first
    // byte, yet Data then reads as empty.
    void Fill(const std::string& data) { data.copy(mData, kSize); mData[std::min<size_t>(data.size(), kSize)] = '\0'; }
    std::string Data() const { return std::string(mData); }

    bool WriteSwapData(VykIOStream* stream) override
    {
        // Leaves 4 of the 8 bytes in the stream before reporting failure, so the store has to cope
        // with a partial record.
        if (mFailWrite) {
            stream->Write(mData, kSize / 2);
            return false;
        }
        return stream->Write(mData, kSize) == kSize;
    }

    // A read that yields fewer than kSize bytes counts as failed.
    bool ReadSwapData(VykIOStream* stream) override { return stream->Read(mData, kSize) == kSize; }

    char mData[kSize + 1] = {};
    bool mFailWrite = false;
};

std::string ReadAll(const std::string& path)
{
    // Binary mode keeps the marker bytes and zeros as they are in the file.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace vyk_swap_store_test

using vyk_swap_store_test::Item;

// Every store file goes to the test's own folder.
class VykSwapStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mFolder.IsValid());
        ASSERT_TRUE(VykPathUtils::SetTempFolder(mFolder.Path().c_str()));
    }
    // This runs before mFolder is destroyed, so the setting is changed while the folder still
    // exists.
    void TearDown() override { VykPathUtils::SetTempFolder(nullptr); }

    VykTestTempFolder mFolder{"vykswap"};
};

TEST_F(VykSwapStoreTest, ReadsBackTheLatestRecordAndMarksTheEarlierOneReplaced)
{
    VykTempFileSwapStore store;
    Item item("first");
    ASSERT_TRUE(store.WriteObject(&item));
    const std::string path = store.GetStream().GetPath();
    EXPECT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::path(mFolder.Path()));
    EXPECT_EQ(std::filesystem::path(path).filename().string().rfind("tolp", 0), 0u);

    item.Fill("second");
    ASSERT_TRUE(store.WriteObject(&item));
    item.Fill("");
    ASSERT_TRUE(store.ReadObject(&item));
    EXPECT_EQ(item.Data(), "second");
    // Reading leaves the record: it can be read again.
    item.Fill("");
    ASSERT_TRUE(store.ReadObject(&item));
    EXPECT_EQ(item.Data(), "second");
    // Two writes of one object count as one record, since only the latest can be read.
    EXPECT_EQ(store.GetRecordCount(), 1);

    const std::string bytes = vyk_swap_store_test::ReadAll(path);
    // A record is one marker byte followed by the 8 data bytes, so two writes make 18 bytes: the
    // store appends and does not overwrite. The marker at byte 0 is 254 because that record was
    // replaced, and the one at byte 9 is 255 for the record still in use.
    ASSERT_EQ(bytes.size(), 2u * (1 + Item::kSize));
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 254);
    EXPECT_EQ(bytes.substr(1, 5), "first");
    EXPECT_EQ(static_cast<unsigned char>(bytes[1 + Item::kSize]), 255);
}

TEST_F(VykSwapStoreTest, KeepsEachObjectsOwnRecord)
{
    VykTempFileSwapStore store;
    Item a("alpha");
    Item b("beta");
    ASSERT_TRUE(store.WriteObject(&a));
    ASSERT_TRUE(store.WriteObject(&b));
    a.Fill("");
    b.Fill("");
    // Read in the opposite order to the writes, so the store must find each record by its object
    // and not by the file position.
    ASSERT_TRUE(store.ReadObject(&b));
    ASSERT_TRUE(store.ReadObject(&a));
    EXPECT_EQ(a.Data(), "alpha");
    EXPECT_EQ(b.Data(), "beta");
}

TEST_F(VykSwapStoreTest, RefusesWhatItCannotStoreOrDoesNotHold)
{
    VykTempFileSwapStore store;
    Item written("kept");
    Item never("never");
    Item out("out");
    // Clearing this flag marks the object's data as not in memory, so there is nothing valid to
    // write.
    out.SetObjectFlags(eVykObjectSwappedIn, false);
    ASSERT_TRUE(store.WriteObject(&written));

    EXPECT_FALSE(store.WriteObject(nullptr));
    EXPECT_FALSE(store.ReadObject(nullptr));
    EXPECT_FALSE(store.ReadObject(&never));
    EXPECT_FALSE(store.WriteObject(&out)) << "data not in memory";
    EXPECT_FALSE(store.ReadObject(&out));
    // A refused read must leave the object's data untouched.
    EXPECT_EQ(never.Data(), "never");
}

TEST_F(VykSwapStoreTest, AFailedRewriteLeavesNothingReadable)
{
    VykTempFileSwapStore store;
    Item item("good");
    Item other("other");
    ASSERT_TRUE(store.WriteObject(&item));
    ASSERT_TRUE(store.WriteObject(&other));

    item.mFailWrite = true;
    EXPECT_FALSE(store.WriteObject(&item));
    // Data written after the half record must not complete it, and another
    // object's read moving the file position must not matter.
    ASSERT_TRUE(store.WriteObject(&other));
    ASSERT_TRUE(store.ReadObject(&other));
    item.Fill("kept");
    // The earlier good record is given up too: once a rewrite has failed, the read is refused and
    // does not bring back the older "good".
    EXPECT_FALSE(store.ReadObject(&item));
    EXPECT_EQ(item.Data(), "kept");

    // A new object whose first write fails gets no record at all.
    Item fresh("fresh");
    fresh.mFailWrite = true;
    EXPECT_FALSE(store.WriteObject(&fresh));
    EXPECT_FALSE(store.ReadObject(&fresh));
    // The two are item and other: item still counts although its record cannot be read, and fresh
    // was never added.
    EXPECT_EQ(store.GetRecordCount(), 2);

    item.mFailWrite = false;
    item.Fill("again");
    // A failed write does not shut the object out: the next successful one makes it readable
    // again.
    ASSERT_TRUE(store.WriteObject(&item));
    item.Fill("");
    ASSERT_TRUE(store.ReadObject(&item));
    EXPECT_EQ(item.Data(), "again");
}

TEST_F(VykSwapStoreTest, ANewObjectAtADestroyedObjectsAddressGetsNoneOfItsData)
{
    VykTempFileSwapStore store;
    // Both objects are built in this block, so they have the same address. A store that told
    // objects apart by address alone would give the second one the data of the first. The block is
    // raw memory, so the destructors have to be called by hand.
    alignas(Item) unsigned char block[sizeof(Item)];
    Item* first = new (block) Item("secret");
    ASSERT_TRUE(store.WriteObject(first));
    first->~Item();

    Item* second = new (block) Item("mine");
    EXPECT_FALSE(store.ReadObject(second));
    EXPECT_EQ(second->Data(), "mine");
    ASSERT_TRUE(store.WriteObject(second));
    second->Fill("");
    ASSERT_TRUE(store.ReadObject(second));
    EXPECT_EQ(second->Data(), "mine");
    second->~Item();
}

TEST_F(VykSwapStoreTest, ResetForgetsEverythingAndReplacesTheFile)
{
    VykTempFileSwapStore store;
    Item item("before");
    ASSERT_TRUE(store.WriteObject(&item));
    // Copied into a string, because Reset changes the path that the stream reports.
    const std::string oldPath = store.GetStream().GetPath();
    ASSERT_TRUE(std::filesystem::exists(oldPath));

    ASSERT_TRUE(store.Reset());
    const std::string newPath = store.GetStream().GetPath();
    EXPECT_FALSE(std::filesystem::exists(oldPath));
    EXPECT_TRUE(std::filesystem::exists(newPath));
    EXPECT_NE(newPath, oldPath);
    EXPECT_FALSE(store.ReadObject(&item));
    EXPECT_EQ(store.GetRecordCount(), 0);
}

TEST_F(VykSwapStoreTest, TheStoreRemovesItsFileWhenDestroyed)
{
    std::string path;
    {
        VykTempFileSwapStore store;
        Item item("x");
        ASSERT_TRUE(store.WriteObject(&item));
        path = store.GetStream().GetPath();
        EXPECT_EQ(store.GetStream().GetState(), 1);
        ASSERT_TRUE(store.GetStream().Release());
        EXPECT_EQ(store.GetStream().GetState(), 2);
        // Writing must still work after the stream was released. The path is read again because
        // the record may now be in another file, and the check for an empty folder below covers
        // both.
        ASSERT_TRUE(store.WriteObject(&item));
        path = store.GetStream().GetPath();
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(std::filesystem::is_empty(mFolder.Path()));
}

TEST_F(VykSwapStoreTest, RecordsBeyondTwoGibibytesStayReadable)
{
    VykTempFileSwapStore store;
    Item early("early");
    ASSERT_TRUE(store.WriteObject(&early));
    // Stretch the (sparse) file past the 32-bit range, then append.
    VykTempFileStream& stream = store.GetStream();
    // This is 4294967313, more than 32 bits can hold even unsigned. The one byte written there
    // makes the file 4294967314 bytes long, so the next record is appended beyond that range.
    const int64_t far = (int64_t{1} << 32) + 17;
    ASSERT_TRUE(stream.SeekChecked(far, 0));
    const char pad = 0;
    ASSERT_EQ(stream.Write(&pad, 1), 1);

    Item late("late");
    ASSERT_TRUE(store.WriteObject(&late));
    late.Fill("");
    ASSERT_TRUE(store.ReadObject(&late));
    EXPECT_EQ(late.Data(), "late");
    late.Fill("later");
    // The rewrite has to go back to the first record of late, itself beyond the 32-bit range, to
    // mark it replaced. Reading early afterwards shows that the start of the file was not hit by a
    // shortened offset.
    ASSERT_TRUE(store.WriteObject(&late));
    early.Fill("");
    ASSERT_TRUE(store.ReadObject(&early));
    EXPECT_EQ(early.Data(), "early");
    late.Fill("");
    ASSERT_TRUE(store.ReadObject(&late));
    EXPECT_EQ(late.Data(), "later");
    // The last read was of late, so the position must lie behind the stretched part. A value cut
    // to 32 bits would be small.
    EXPECT_GT(stream.GetPosition(), far);
}

TEST_F(VykSwapStoreTest, TheNullStoreAcceptsWritesAndRefusesReads)
{
    VykNullSwapStore store;
    Item item("x");
    EXPECT_TRUE(store.WriteObject(&item));
    // Even a null object is accepted here, while the file store refuses it.
    EXPECT_TRUE(store.WriteObject(nullptr));
    EXPECT_FALSE(store.ReadObject(&item));
    EXPECT_TRUE(store.BeginBatch(true));
    EXPECT_FALSE(store.EndBatch(true));
    EXPECT_TRUE(std::filesystem::is_empty(mFolder.Path()));
}

TEST_F(VykSwapStoreTest, DefaultStoresAreMadeOnceAndDestroyedTogether)
{
    // The default stores are shared by the whole process. If they were there before this test, it
    // leaves them alone and returns before the part that destroys them.
    const bool existed = VykGetTempFileSwapStore() != nullptr;
    VykSwapStoreCreateDefaults();
    VykTempFileSwapStore* temp = VykGetTempFileSwapStore();
    VykNullSwapStore* null = VykGetNullSwapStore();
    ASSERT_NE(temp, nullptr);
    ASSERT_NE(null, nullptr);
    VykSwapStoreCreateDefaults();
    EXPECT_EQ(VykGetTempFileSwapStore(), temp);
    EXPECT_EQ(VykGetNullSwapStore(), null);
    if (existed)
        return;
    VykSwapStoreDestroyDefaults();
    EXPECT_EQ(VykGetTempFileSwapStore(), nullptr);
    EXPECT_EQ(VykGetNullSwapStore(), nullptr);
}
