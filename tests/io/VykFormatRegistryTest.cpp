/*
 * Exercises a registry that turns plug-in callbacks into numbered reader and writer entries. An
 * info callback answers requests with null-terminated lists or a flag, and registration makes
 * entries from its extension list. A lookup by extension, description or file name then gives an
 * index, which the create calls pass on to the plug-in's create callback. The callbacks here are
 * stubs that log into shared vectors, so the fixture empties those before each test. A new
 * registry may already hold entries, so expected indexes are offsets from the counts taken at
 * set-up.
 */
#include "vyksdk/io/VykFormatRegistry.h"

#include "vyksdk/io/VykFileReader.h"
#include "vyksdk/io/VykFileWriter.h"
#include "vyksdk/foundation/VykDynamicLibrary.h"

#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vyk_format_registry_test {

// Info callbacks over fixed tables, as format plug-ins answer them. The
// native sample uses its own extension, so the built-in VYK rows never match it.
const char* const kVykExtensions[] = {"tst", nullptr};
const char* const kVykDescriptions[] = {"TST (*.tst)", nullptr};
const char* const kVykVersions[] = {"VYK202000", "VYK201900", nullptr};
const unsigned char kNative = 1;

// One extension means one sub-format, so the second argument is ignored. This is the only info
// callback here that answers the native-flag request, which is what makes its entries report as
// native.
void* VykInfo(int request, int)
{
    switch (request) {
    case eExtensions:
        return const_cast<char**>(kVykExtensions);
    case eDescriptions:
        return const_cast<char**>(kVykDescriptions);
    case eVersions:
        return const_cast<char**>(kVykVersions);
    case eNativeFlag:
        return const_cast<unsigned char*>(&kNative);
    default:
        return nullptr;
    }
}

const char* const kDaeExtensions[] = {"dae", nullptr};
const char* const kDaeDescriptions[] = {"Collada DAE (*.dae)", nullptr};
// Versions and the native flag get null. A null flag answer has to read as "not native", which the
// native-flag test checks on the reader entry made from this callback.
void* DaeInfo(int request, int)
{
    if (request == eExtensions)
        return const_cast<char**>(kDaeExtensions);
    if (request == eDescriptions)
        return const_cast<char**>(kDaeDescriptions);
    return nullptr;
}

const char* const kUpperDaeExtensions[] = {"DAE", nullptr};
const char* const kUpperDaeDescriptions[] = {"Other DAE", nullptr};
// Same extension as DaeInfo but in upper case, with a different description, so a replacement has
// to match without regard to case and can be recognised by its text afterwards.
void* UpperDaeInfo(int request, int)
{
    if (request == eExtensions)
        return const_cast<char**>(kUpperDaeExtensions);
    if (request == eDescriptions)
        return const_cast<char**>(kUpperDaeDescriptions);
    return nullptr;
}

const char* const kThreeExtensions[] = {"aaa", "bbb", "ccc", nullptr};
const char* const kThreeDescriptions[] = {"A", "B", "C", nullptr};
// Each row is a complete null-terminated list of its own, so a pointer to one row can be handed
// out as the version list of a single sub-format.
const char* const kThreeVersions[3][2] = {{"A1", nullptr}, {"B1", nullptr}, {"C1", nullptr}};
void* ThreeInfo(int request, int subFormat)
{
    if (request == eExtensions)
        return const_cast<char**>(kThreeExtensions);
    if (request == eDescriptions)
        return const_cast<char**>(kThreeDescriptions);
    // Versions are the one answer that depends on the sub-format. The range check keeps an index
    // outside 0 to 2 from reading past the table and gives null instead.
    if (request == eVersions && subFormat >= 0 && subFormat < 3)
        return const_cast<char**>(kThreeVersions[subFormat]);
    return nullptr;
}

// Broken plug-in answers: fewer descriptions than extensions, an empty
// extension, and no lists at all.
const char* const kShortExtensions[] = {"one", "", "three", "four", nullptr};
// Three texts stand against four extensions, so "four" has no description at its position. The
// empty extension does have one, which keeps "three" paired with "Three".
const char* const kShortDescriptions[] = {"One", "Empty", "Three", nullptr};
void* ShortInfo(int request, int)
{
    if (request == eExtensions)
        return const_cast<char**>(kShortExtensions);
    if (request == eDescriptions)
        return const_cast<char**>(kShortDescriptions);
    return nullptr;
}

void* SilentInfo(int, int)
{
    return nullptr;
}

// Create callbacks record what they were called with.
struct CreateCall
{
    // Position within the extension list of one registration, starting again at 0 for the next.
    int subFormat;
    // Index within the whole registry, which differs from the sub-format as soon as other entries
    // come first.
    int formatId;
};
std::vector<CreateCall> gReaderCalls;
std::vector<CreateCall> gWriterCalls;

// Returns null after logging, so a null result from CreateReader does not show whether the
// callback ran. Tests look at gReaderCalls to tell a refused index from a call that was made.
VykFileReader* RecordReader(VykManager*, VykImporter*, int subFormat, int readerId)
{
    gReaderCalls.push_back({subFormat, readerId});
    return nullptr;
}

VykFileWriter* RecordWriter(VykManager*, VykExporter*, int subFormat, int writerId)
{
    gWriterCalls.push_back({subFormat, writerId});
    return nullptr;
}

std::vector<int> gFillOrder;
// FillA logs 1 and FillB logs 2. They also return different results, so the fill test shows that a
// false result does not end the walk over the remaining entries.
bool FillA(VykIOSettings*)
{
    gFillOrder.push_back(1);
    return true;
}
bool FillB(VykIOSettings*)
{
    gFillOrder.push_back(2);
    return false;
}

class FormatRegistry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The logs are globals and outlive a fixture object, so entries left by an earlier test
        // would upset the size and order checks.
        gReaderCalls.clear();
        gWriterCalls.clear();
        gFillOrder.clear();
        mRegistry = new VykFormatRegistry(nullptr);
        // Taken before a test registers anything, so mReadersBefore + n is the n-th entry a test
        // adds, however many the constructor put there.
        mReadersBefore = mRegistry->GetReaderFormatCount();
        mWritersBefore = mRegistry->GetWriterFormatCount();
    }
    void TearDown() override { delete mRegistry; }

    // Registers the VYK, DAE and three-extension formats as readers and writers.
    void RegisterSample()
    {
        // The readers land at offsets 0 (tst) and 1 (dae). The writers land at 0 (tst), 1 to 3
        // (aaa, bbb, ccc) and 4 (tst again). Tests rely on these positions, so a changed order or
        // an added registration here shifts their expected values. The two out values are
        // overwritten by each call and not used.
        int first = 0;
        int count = 0;
        mRegistry->RegisterReader(RecordReader, VykInfo, first, count, FillA);
        mRegistry->RegisterReader(RecordReader, DaeInfo, first, count);
        mRegistry->RegisterWriter(RecordWriter, VykInfo, first, count, FillB);
        mRegistry->RegisterWriter(RecordWriter, ThreeInfo, first, count, FillA);
        mRegistry->RegisterWriter(RecordWriter, VykInfo, first, count);
    }

    VykFormatRegistry* mRegistry = nullptr;
    int mReadersBefore = 0;
    int mWritersBefore = 0;
};

} // namespace vyk_format_registry_test

using vyk_format_registry_test::FormatRegistry;
namespace frt = vyk_format_registry_test;

// Checks both out values: first is the index of the first entry added by this call, and count is
// how many it added, not the registry's total.
TEST_F(FormatRegistry, AppendsOneEntryPerListedExtensionWithItsSubFormatIndex)
{
    int first = 0;
    int count = 0;
    mRegistry->RegisterReader(frt::RecordReader, frt::VykInfo, first, count);
    EXPECT_EQ(first, mReadersBefore);
    EXPECT_EQ(count, 1);

    mRegistry->RegisterReader(frt::RecordReader, frt::ThreeInfo, first, count);
    EXPECT_EQ(first, mReadersBefore + 1);
    EXPECT_EQ(count, 3);
    ASSERT_EQ(mRegistry->GetReaderFormatCount(), mReadersBefore + 4);
    EXPECT_STREQ(mRegistry->GetReaderFormatExtension(first + 2), "ccc");
    EXPECT_STREQ(mRegistry->GetReaderFormatDescription(first + 1), "B");

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(mRegistry->CreateReader(nullptr, nullptr, mReadersBefore + i), nullptr);
    ASSERT_EQ(frt::gReaderCalls.size(), 4u);
    // The sub-format restarts with each registration while the id runs on. The "ccc" entry is the
    // fourth one added, so its id is mReadersBefore + 3, but it is sub-format 2 of its own list.
    const frt::CreateCall expected[] = {{0, mReadersBefore}, {0, mReadersBefore + 1}, {1, mReadersBefore + 2},
                                        {2, mReadersBefore + 3}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(frt::gReaderCalls[i].subFormat, expected[i].subFormat) << i;
        EXPECT_EQ(frt::gReaderCalls[i].formatId, expected[i].formatId) << i;
    }
}

TEST_F(FormatRegistry, WriterEntriesCarryTheirVersionListsAndNativeFlag)
{
    RegisterSample();
    const int vyk = mWritersBefore;
    // Compares addresses, not texts: the registry must hand back the very array the callback
    // returned. Such a table therefore has to outlive the entry.
    EXPECT_EQ(mRegistry->GetWritableVersions(vyk), frt::kVykVersions);
    EXPECT_TRUE(mRegistry->IsNativeWriter(vyk));
    EXPECT_FALSE(mRegistry->IsBuiltInWriter(vyk));
    // Offsets 1 to 3 are the ThreeInfo writers, so i is also their sub-format and selects the
    // expected row.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(mRegistry->GetWritableVersions(vyk + 1 + i), frt::kThreeVersions[i]);
        EXPECT_FALSE(mRegistry->IsNativeWriter(vyk + 1 + i));
    }
    EXPECT_TRUE(mRegistry->IsNativeReader(mReadersBefore));
    EXPECT_FALSE(mRegistry->IsNativeReader(mReadersBefore + 1));
}

TEST_F(FormatRegistry, LooksUpExtensionsAndDescriptionsIgnoringCaseFirstEntryWins)
{
    // A built-in "dae" reader registered before the sample wins over it.
    const int builtInDae = mRegistry->FindReaderByExtension("dae");
    RegisterSample();
    struct Case
    {
        const char* text;
        int reader;  // offset from the first registered entry, -1 none
    };
    // "da" shows that a mere beginning of an extension is no match. Empty and null texts must give
    // -1 as well.
    const Case byExtension[] = {{"tst", 0}, {"TST", 0}, {"Dae", 1}, {"da", -1}, {"", -1}, {nullptr, -1}};
    for (const Case& c : byExtension) {
        // With two entries already present, offset 1 becomes index 3. A "dae" entry found before
        // the sample was added has a lower index and takes precedence.
        int expected = c.reader < 0 ? -1 : mReadersBefore + c.reader;
        if (c.reader == 1 && builtInDae >= 0)
            expected = builtInDae;
        EXPECT_EQ(mRegistry->FindReaderByExtension(c.text), expected) << (c.text ? c.text : "null");
    }
    // The VYK writer is registered twice: the first entry wins.
    EXPECT_EQ(mRegistry->FindWriterByExtension("TsT"), mWritersBefore);
    EXPECT_EQ(mRegistry->FindReaderByDescription("tst (*.tst)"), mReadersBefore);
    EXPECT_EQ(mRegistry->FindWriterByDescription("b"), mWritersBefore + 2);
    // "TST" is only the start of "TST (*.tst)", so a description has to match in full.
    EXPECT_EQ(mRegistry->FindWriterByDescription("TST"), -1);
}

// Separates two kinds of failure: a name with a dot but an unknown extension stores -1, while a
// null name or one without a dot leaves the caller's index as it was.
TEST_F(FormatRegistry, DetectsTheFormatFromTheTextAfterTheLastDot)
{
    const int builtInDae = mRegistry->FindReaderByExtension("dae");
    RegisterSample();
    struct Case
    {
        const char* fileName;
        bool found;
        int writer;  // offset from the first registered entry; -1 stored; -2 untouched
    };
    const Case cases[] = {
        {"test.tst", true, 0},
        {"TEST.TST", true, 0},
        {"/scenes/a.b/scene.tar.CCC", true, 3},
        {"C:/a.aaa/file", false, -1},     // the dot of a folder: "aaa/file" matches nothing
        {"scene.tar.gz", false, -1},       // looks up "gz"
        {"noextension", false, -2},
        {nullptr, false, -2},
    };
    for (const Case& c : cases) {
        // 99 is a marker no lookup here is expected to store, so finding it afterwards proves the
        // index was not written.
        int index = 99;
        EXPECT_EQ(mRegistry->DetectWriterFileFormat(c.fileName, index), c.found) << (c.fileName ? c.fileName : "null");
        // Maps the table's codes to real values: -2 expects the untouched 99, -1 expects a stored
        // -1, and 3 expects mWritersBefore + 3, the "ccc" writer.
        const int expected = c.writer == -2 ? 99 : c.writer == -1 ? -1 : mWritersBefore + c.writer;
        EXPECT_EQ(index, expected) << (c.fileName ? c.fileName : "null");
    }
    int index = 99;
    EXPECT_TRUE(mRegistry->DetectReaderFileFormat("model.DAE", index));
    EXPECT_EQ(index, builtInDae >= 0 ? builtInDae : mReadersBefore + 1);
}

TEST_F(FormatRegistry, ReplacingKeepsTheIndexAndGivesTheNewEntryItsOwnSubFormat)
{
    RegisterSample();
    // Looked up rather than computed, because an entry present before the sample may be the first
    // match and is then the one replaced.
    const int dae = mRegistry->FindReaderByExtension("dae");
    int first = 0;
    int count = 0;
    // The last argument asks for replacement. "DAE" matches the existing "dae" entry, so first
    // reports that entry's index, count is 1 and the total stays at mReadersBefore + 2.
    mRegistry->RegisterReader(frt::RecordReader, frt::UpperDaeInfo, first, count, nullptr, true);
    EXPECT_EQ(first, dae);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(mRegistry->GetReaderFormatCount(), mReadersBefore + 2);
    EXPECT_STREQ(mRegistry->GetReaderFormatDescription(dae), "Other DAE");

    // The replaced entry sits at index 1 of the list but is sub-format 0 of
    // its own registration.
    mRegistry->CreateReader(nullptr, nullptr, dae);
    ASSERT_EQ(frt::gReaderCalls.size(), 1u);
    EXPECT_EQ(frt::gReaderCalls[0].subFormat, 0);
    EXPECT_EQ(frt::gReaderCalls[0].formatId, dae);

    // Without the replace flag the same call appends.
    mRegistry->RegisterReader(frt::RecordReader, frt::UpperDaeInfo, first, count);
    EXPECT_EQ(first, mReadersBefore + 2);
    // The appended entry has the same extension but a higher index, so the lookup still stops at
    // the replaced one.
    EXPECT_EQ(mRegistry->FindReaderByExtension("dae"), dae);
}

TEST_F(FormatRegistry, RefusesIndexesOutOfRangeAndEntriesWithoutCreateCallback)
{
    RegisterSample();
    int first = 0;
    int count = 0;
    mRegistry->RegisterReader(nullptr, frt::DaeInfo, first, count);
    ASSERT_EQ(count, 1);
    const int readers = mRegistry->GetReaderFormatCount();
    // The first three values lie outside the valid range. The last, first, is a valid index whose
    // entry was registered with a null create callback.
    for (int index : {-1, readers, readers + 5, first}) {
        EXPECT_EQ(mRegistry->CreateReader(nullptr, nullptr, index), nullptr) << index;
        // The entry at first does have an extension, so -7 stands in for it to keep this check to
        // invalid indexes.
        EXPECT_EQ(mRegistry->GetReaderFormatExtension(index == first ? -7 : index), nullptr) << index;
    }
    EXPECT_TRUE(frt::gReaderCalls.empty());
    const int writers = mRegistry->GetWriterFormatCount();
    EXPECT_EQ(mRegistry->CreateWriter(nullptr, nullptr, writers), nullptr);
    EXPECT_EQ(mRegistry->GetWriterFormatDescription(writers), nullptr);
    EXPECT_EQ(mRegistry->GetWritableVersions(-1), nullptr);
    EXPECT_FALSE(mRegistry->IsNativeReader(readers));
    EXPECT_FALSE(mRegistry->IsBuiltInWriter(-1));
    EXPECT_TRUE(frt::gWriterCalls.empty());
}

TEST_F(FormatRegistry, ChecksWhatAnInfoCallbackHandsBack)
{
    int first = 0;
    int count = 0;
    // Descriptions end before the extensions: registration stops there
    // instead of reading past the list; the empty extension is skipped.
    mRegistry->RegisterReader(frt::RecordReader, frt::ShortInfo, first, count);
    // Of four extensions, "one" and "three" are kept, the empty one is skipped and "four" is
    // dropped for want of a description.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(first, mReadersBefore);
    EXPECT_STREQ(mRegistry->GetReaderFormatExtension(first), "one");
    EXPECT_STREQ(mRegistry->GetReaderFormatExtension(first + 1), "three");
    EXPECT_EQ(mRegistry->FindReaderByExtension(""), -1);
    // The kept entry still passes its own position as sub-format index.
    mRegistry->CreateReader(nullptr, nullptr, first + 1);
    ASSERT_EQ(frt::gReaderCalls.size(), 1u);
    // Skipped positions still count: "three" is the second entry kept but sits at position 2 of
    // the callback's list.
    EXPECT_EQ(frt::gReaderCalls[0].subFormat, 2);

    // The cast gives both list elements the same type, without which the loop could not deduce its
    // list. A callback with no answers and a null callback must both give first -1 and count 0.
    for (VykFormatInfoFunc info : {frt::SilentInfo, static_cast<VykFormatInfoFunc>(nullptr)}) {
        mRegistry->RegisterWriter(frt::RecordWriter, info, first, count);
        EXPECT_EQ(first, -1);
        EXPECT_EQ(count, 0);
    }
    EXPECT_EQ(mRegistry->GetWriterFormatCount(), mWritersBefore);
}

TEST_F(FormatRegistry, FillsOptionsInIndexOrderSkippingEntriesWithoutFiller)
{
    RegisterSample();
    mRegistry->FillReaderIOSettings(nullptr);
    // Only the tst reader was registered with a filler; the dae reader has none and leaves no
    // trace.
    EXPECT_EQ(frt::gFillOrder, std::vector<int>({1}));
    frt::gFillOrder.clear();
    mRegistry->FillWriterIOSettings(nullptr);
    // The filler runs once per entry, not once per registration: FillB for tst, then FillA for
    // each of aaa, bbb and ccc. The second tst writer has no filler.
    EXPECT_EQ(frt::gFillOrder, std::vector<int>({2, 1, 1, 1}));
}

TEST_F(FormatRegistry, RegistersTheReaderOfAPluginLibrary)
{
    int first = 0;
    int count = 0;
    mRegistry->RegisterReaderLibrary(VYK_TEST_FORMAT_PLUGIN, first, count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(first, mReadersBefore);
    EXPECT_FALSE(mRegistry->IsBuiltInReader(first));
    EXPECT_FALSE(mRegistry->IsNativeReader(first));

    int index = -1;
    ASSERT_TRUE(mRegistry->DetectReaderFileFormat("/data/values.tsv", index));
    // The library adds two readers in one call, and "tsv" is the second, hence first + 1.
    EXPECT_EQ(index, first + 1);
    EXPECT_STREQ(mRegistry->GetReaderFormatDescription(index), "Test values (*.tsv)");

    // The library's reader is built for its sub-format and knows its id.
    VykFileReader* reader = mRegistry->CreateReader(nullptr, nullptr, index);
    ASSERT_NE(reader, nullptr);
    int major = -1;
    int minor = -1;
    int revision = -1;
    EXPECT_TRUE(reader->GetVersion(major, minor, revision));
    // The expected major version equals the sub-format index of the tsv entry, while the reader id
    // checked next is the registry-wide index.
    EXPECT_EQ(major, 1);
    EXPECT_EQ(reader->GetReaderId(), index);
    // Unlike the recording stubs, this callback returns a real object, and the caller has to
    // delete it.
    delete reader;
}

TEST_F(FormatRegistry, RegistersNothingFromALibraryThatDoesNotLoadOrLacksAnEntryPoint)
{
    VykTestTempFolder temp("vykformats");
    ASSERT_TRUE(temp.IsValid());
    // The file exists but has no library content, which sets it apart from the missing path. The
    // string must outlive the paths array, which keeps its c_str() pointer.
    const std::string notALibrary = temp.WriteFile("fake.so", "not a library");
    // The test library exports "CreateWriter" but not "GetInfoWriter".
    const char* paths[] = {"/nonexistent/format.so", "", nullptr, notALibrary.c_str(), VYK_TEST_FORMAT_PLUGIN};
    for (const char* path : paths) {
        // Starting from 5 shows that a failed registration writes -1 and 0 rather than leaving the
        // caller's values alone.
        int first = 5;
        int count = 5;
        mRegistry->RegisterWriterLibrary(path, first, count);
        EXPECT_EQ(first, -1) << (path ? path : "null");
        EXPECT_EQ(count, 0) << (path ? path : "null");
        // The last path is the working plug-in, whose reader would register successfully and break
        // the unchanged reader count checked after the loop.
        if (path != paths[4]) {
            mRegistry->RegisterReaderLibrary(path, first, count);
            EXPECT_EQ(count, 0) << (path ? path : "null");
        }
    }
    EXPECT_EQ(mRegistry->GetReaderFormatCount(), mReadersBefore);
    EXPECT_EQ(mRegistry->GetWriterFormatCount(), mWritersBefore);
}
