// The frame of binary VYK files: the bytes of header, header extension,
// section identification and footer (checked by a decoder of the test's own),
// the version checks of the reader, sections found from the end, and the
// section password.
#include "vyksdk/iocore/base/VykWriterOrigin.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/iocore/field/VykFieldIOConstants.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykOldFileTicks.h"
#include "vyksdk/foundation/VykFile.h"

#include "tests/support/VykBinaryFileDecoder.h"
#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace vyk_field_io_frame_test {

using namespace vyk_binary_file_decoder;

TEST(VykFieldIOFrameTest, A7700BinaryFileHasTheSpecifiedBytesFromHeaderToFooter)
{
    // The file is written to memory with a single field and then taken apart front to back, each
    // part giving the offset at which the next is expected.
    VykStatus status;
    VykFieldIO io(true, &status);
    io.SetVersion7Mode(true);
    ASSERT_TRUE(io.CreateMemory(nullptr, 0, nullptr, true, false, nullptr));
    io.WriteIntField("Answer", 42);
    void* block = nullptr;
    int64_t size = 0;
    io.Close(&block, &size);
    ASSERT_EQ(status.GetCode(), 0) << status.GetErrorString();
    const Bytes bytes = TakeBlock(block, size);

    // Header: magic, 0x00, 0x1A, byte order 0, version 7700 little-endian.
    const uint8_t header[27] = {'T', 'o', 'l', 'v', 'e', 'r', 'n', ' ', 'V', 'Y', 'K', ' ', 'B', 'i',
                                'n', 'a', 'r', 'y', ' ', ' ', 0x00, 0x1A, 0x00, 0x14, 0x1E, 0x00, 0x00};
    // Guards the comparison below against reading past a short file.
    ASSERT_GE(bytes.size(), 27u);
    // 7700 is 0x1E14, hence the bytes 14 1E 00 00 at offset 23.
    EXPECT_EQ(0, std::memcmp(bytes.data(), header, 27));

    // Records of version 7700 have 64-bit words, hence the width of 8. The five records are the
    // extension, the three of the section identification and the one field written above.
    const Level top = DecodeLevel(bytes, 27, 8);
    ASSERT_EQ(top.records.size(), 5u);
    const Record& extension = top.records[0];
    EXPECT_EQ(extension.name, "VYKHeaderExtension");
    // The extension has no values of its own; everything it carries is in its nested level.
    EXPECT_EQ(extension.valueCount, 0u);
    const Level fields = DecodeLevel(bytes, extension.children, 8);
    // The nested level, its null record included, must end exactly where the parent record says it
    // does.
    EXPECT_EQ(fields.end, extension.endOffset);
    ASSERT_EQ(fields.records.size(), 5u);
    EXPECT_EQ(fields.records[0].name, "VYKHeaderVersion");
    EXPECT_EQ(IntValue(bytes, fields.records[0]), 1004);
    EXPECT_EQ(fields.records[1].name, "VYKVersion");
    EXPECT_EQ(IntValue(bytes, fields.records[1]), 7700);
    EXPECT_EQ(fields.records[2].name, "EncryptionType");
    EXPECT_EQ(IntValue(bytes, fields.records[2]), 0);
    EXPECT_EQ(fields.records[3].name, "CreationTimeStamp");
    EXPECT_EQ(fields.records[4].name, "Creator");
    EXPECT_EQ(TextValue(bytes, fields.records[4]), "VYK SDK/VYK Plugins version 2020.1");
    const Level stamp = DecodeLevel(bytes, fields.records[3].children, 8);
    const char* stampNames[] = {"Version", "Year", "Month", "Day", "Hour", "Minute", "Second", "Millisecond"};
    ASSERT_EQ(stamp.records.size(), 8u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(stamp.records[i].name, stampNames[i]);
    EXPECT_EQ(IntValue(bytes, stamp.records[0]), 1000);

    // Section identification, right after the extension.
    EXPECT_EQ(top.records[1].offset, extension.endOffset);
    EXPECT_EQ(top.records[1].name, "FileId");
    EXPECT_EQ(top.records[2].name, "CreationTime");
    EXPECT_EQ(top.records[3].name, "Creator");
    EXPECT_EQ(TextValue(bytes, top.records[3]), "VYK SDK/VYK Plugins version 2020.1 build=0a7c31e59");
    const std::string creationTime = TextValue(bytes, top.records[2]);
    // "YYYY-MM-DD HH:MM:SS:mmm" has 23 characters.
    ASSERT_EQ(creationTime.size(), 23u);
    // The extension's time stamp and the section's text name the same moment.
    char fromStamp[32];
    std::snprintf(fromStamp, sizeof fromStamp, "%04d-%02d-%02d %02d:%02d:%02d:%03d", IntValue(bytes, stamp.records[1]),
                  IntValue(bytes, stamp.records[2]), IntValue(bytes, stamp.records[3]),
                  IntValue(bytes, stamp.records[4]), IntValue(bytes, stamp.records[5]),
                  IntValue(bytes, stamp.records[6]), IntValue(bytes, stamp.records[7]));
    EXPECT_EQ(creationTime, fromStamp);
    // Both ids depend on the creation time, so the expected bytes are worked out from the time
    // found in the file rather than fixed in the test.
    const std::string idTime = IdTimeOf(creationTime);
    const std::string fileId = TextValue(bytes, top.records[1], 'R');
    EXPECT_EQ(Bytes(fileId.begin(), fileId.end()), ExpectedFileId(idTime));
    EXPECT_EQ(top.records[4].name, "Answer");
    EXPECT_EQ(IntValue(bytes, top.records[4]), 42);

    // Footer: id, padding to a multiple of 16, size 0 and version of section 0,
    // 120 zero bytes, magic; the file ends there.
    const size_t footer = top.end;
    EXPECT_EQ(Bytes(bytes.begin() + footer, bytes.begin() + footer + 16), ExpectedFooterId(idTime));
    const size_t afterId = footer + 16;
    // The result runs from 1 to 16 and is not 0: an id ending at 1030 gets 10 bytes, one ending at
    // 1024 gets a full 16.
    const size_t padding = 16 - afterId % 16;
    for (size_t i = 0; i < padding; ++i)
        EXPECT_EQ(bytes.at(afterId + i), 0) << i;
    const size_t tail = afterId + padding;
    // Section 0 stores 0 as its size, whereas later sections store the distance back to their
    // start.
    EXPECT_EQ(LoadLittle(bytes, tail, 4), 0u);
    EXPECT_EQ(LoadLittle(bytes, tail + 4, 4), 7700u);
    for (size_t i = 8; i < 128; ++i)
        EXPECT_EQ(bytes.at(tail + i), 0) << i;
    EXPECT_EQ(0, std::memcmp(&bytes.at(tail + 128), kVykFooterMagic, 16));
    // 4 + 4 + 120 + 16 = 144 bytes from the aligned tail to the end. As 144 is 9 times 16, the
    // file length is a multiple of 16 as well.
    EXPECT_EQ(bytes.size(), tail + 144);
    EXPECT_EQ(bytes.size() % 16, 0u);

    // It reopens: one section, found from the end, whose id matches its footer.
    OpenedFile reopened(bytes, true);
    ASSERT_TRUE(reopened.opened) << reopened.status.GetErrorString();
    EXPECT_EQ(reopened.io.GetFileVersion(), 7700);
    EXPECT_EQ(reopened.io.GetExtraSectionCount(), 0);
    EXPECT_EQ(reopened.io.GetSectionVersion(0), 7700);
    EXPECT_EQ(reopened.io.ReadIntField("Answer", 0), 42);
}

TEST(VykFieldIOFrameTest, FooterPaddingRunsFromOneToSixteenBytes)
{
    // Texts of every length modulo 16 put the footer id on every residue.
    bool sawSixteen = false;
    bool sawOne = false;
    // Each extra character moves the end of the top level by one byte, so sixteen lengths in a row
    // go through all the paddings.
    for (int length = 0; length < 16; ++length) {
        const Bytes bytes = WriteSections(7700, {std::string(length, 'x')});
        const Level top = DecodeLevel(bytes, 27, 8);
        const size_t afterId = top.end + 16;
        const size_t padding = 16 - afterId % 16;
        sawSixteen = sawSixteen || padding == 16;
        sawOne = sawOne || padding == 1;
        EXPECT_EQ(bytes.size(), afterId + padding + 144) << length;
        EXPECT_EQ(bytes.size() % 16, 0u) << length;
    }
    // These two make sure the loop really met both extremes and did not pass on middle values
    // alone.
    EXPECT_TRUE(sawSixteen);
    EXPECT_TRUE(sawOne);
}

TEST(VykFieldIOFrameTest, OlderVersionsUseTheirHeaderRulesAndRecordWidth)
{
    struct Case {
        int32_t version;
        uint32_t headerVersion; // stored at offset 23
        int width;
        int32_t extensionVersion;
    };
    // For 5800 the header holds 3000, so the true version can be had from the extension alone. The
    // record width changes from 4 to 8 bytes between 7400 and 7500.
    const Case cases[] = {
        {5800, 3000, 4, 1003},
        {6100, 6100, 4, 1003},
        {7400, 7400, 4, 1003},
        {7500, 7500, 8, 1003},
        {7700, 7700, 8, 1004},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const Bytes bytes = WriteSections(c.version, {"a"});
        // Offset 23 is the last word of the 27-byte header, behind magic, two fixed bytes and the
        // byte order flag.
        EXPECT_EQ(LoadLittle(bytes, 23, 4), c.headerVersion);
        const Level top = DecodeLevel(bytes, 27, c.width);
        const Level fields = DecodeLevel(bytes, top.records.at(0).children, c.width);
        EXPECT_EQ(IntValue(bytes, fields.records.at(0)), c.extensionVersion);
        EXPECT_EQ(IntValue(bytes, fields.records.at(1)), c.version);
        // The reader takes the version from the extension.
        OpenedFile reopened(bytes, c.width == 8);
        ASSERT_TRUE(reopened.opened) << reopened.status.GetErrorString();
        EXPECT_EQ(reopened.io.GetFileVersion(), c.version);
        EXPECT_STREQ(reopened.io.ReadStringField("Text", ""), "a");
    }
}

// A bare header followed by an empty top level: the version comes from the
// header alone.
Bytes BareFile(uint32_t version, uint8_t byteOrder = 0, uint8_t afterMagic = 0)
{
    Bytes bytes = {'T', 'o', 'l', 'v', 'e', 'r', 'n', ' ', 'V', 'Y', 'K', ' ', 'B', 'i', 'n', 'a', 'r', 'y', ' ', ' '};
    bytes.push_back(afterMagic);
    bytes.push_back(0x1A);
    bytes.push_back(byteOrder);
    for (int i = 0; i < 4; ++i) {
        // With the flag set the highest byte comes first: 7300 is 0x1C84 and is written 00 00 1C
        // 84.
        const int shift = byteOrder ? 24 - 8 * i : 8 * i;
        bytes.push_back(static_cast<uint8_t>(version >> shift));
    }
    const int width = version >= 7500 ? 8 : 4;
    // One null record of three words and a name length byte: 25 zero bytes from version 7500 on,
    // 13 before.
    bytes.insert(bytes.end(), 3 * width + 1, 0);
    return bytes;
}

TEST(VykFieldIOFrameTest, RefusesVersionsThisProductCannotRead)
{
    struct Case {
        uint32_t version;
        bool version7Mode;
        bool is64;
        bool opens;
        int code;
        const char* message;
    };
    // The message splits the number into thousands, hundreds and the last two digits, so 12345
    // reads 12.3.45. Without version 7 mode 7700 is refused with a message while 6100 still opens.
    const Case cases[] = {
        {8000, true, true, false, 6, "VYK file version 8.0.0 is not supported in this product"},
        {12345, true, true, false, 6, "VYK file version 12.3.45 is not supported in this product"},
        {7700, false, true, false, 6, "VYK file version 7.7.0 is not supported in this product"},
        {7700, true, true, true, 0, ""},
        {6100, false, false, true, 0, ""},
        // The wrong record width is refused without a message, for a retry.
        {7700, true, false, false, 0, ""},
        {7400, true, true, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        OpenedFile file(BareFile(c.version), c.is64, false, c.version7Mode);
        EXPECT_EQ(file.opened, c.opens);
        EXPECT_EQ(file.status.GetCode(), c.code);
        EXPECT_STREQ(file.status.GetErrorString(), c.message);
        // Fails when the two differ: a refused file must not stay open, and an accepted one must
        // be.
        EXPECT_FALSE(c.opens ^ file.io.IsOpen());
    }
}

TEST(VykFieldIOFrameTest, ReadsTheByteOrderFlagAndRequiresAZeroAfterTheMagic)
{
    // The same version is stored with its bytes reversed, so a reader that ignored the flag would
    // see a different number.
    OpenedFile bigEndian(BareFile(7300, 1), false, false);
    ASSERT_TRUE(bigEndian.opened) << bigEndian.status.GetErrorString();
    EXPECT_EQ(bigEndian.io.GetFileVersion(), 7300);
    EXPECT_TRUE(bigEndian.io.IsBinary());

    // A non-zero byte at offset 20: not binary, and no banner either.
    OpenedFile notBinary(BareFile(7300, 0, 1), false, false);
    EXPECT_FALSE(notBinary.opened);
    EXPECT_EQ(notBinary.status.GetCode(), 1);
}

TEST(VykFieldIOFrameTest, CreationTimeTextsAreLimitedToTheirRanges)
{
    struct Case {
        int32_t fields[7];
        const char* creation;
        const char* idTime;
    };
    // Negative fields lose their sign before they are limited: -2024 gives 2024 and -1 gives 1,
    // while hour 24 becomes 23 and day 0 becomes 1. INT32_MIN has no positive counterpart in 32
    // bits and must still end at 9999. The id time holds second, month, hour, day, hundredths,
    // year and minute, so 09 02 13 29 00 2024 05 for the first case.
    const Case cases[] = {
        {{2024, 2, 29, 13, 5, 9, 7}, "2024-02-29 13:05:09:007", "0902132900202405"},
        {{-2024, -2, 0, 24, 60, 61, 1000}, "2024-02-01 23:59:59:999", "5902230199202459"},
        {{INT32_MIN, 13, 32, -1, 0, 0, 5}, "9999-12-31 01:00:00:005", "0012013100999900"},
    };
    for (const Case& c : cases) {
        VykFieldIO io(false, nullptr);
        io.SetCreationTime(c.fields);
        // 23 characters of creation time and 16 of id time, each with room for the terminating
        // zero.
        char creation[24];
        char idTime[17];
        io.FormatCreationTime(creation);
        io.FormatIdTime(idTime);
        EXPECT_STREQ(creation, c.creation);
        EXPECT_STREQ(idTime, c.idTime);
    }
}

TEST(VykFieldIOFrameTest, IdMixingIsUndoneBackwardAndAnyChangedByteBreaksTheMatch)
{
    VykFieldIO io(false, nullptr);
    const int32_t time[7] = {2021, 7, 4, 9, 30, 15, 250};
    io.SetCreationTime(time);
    uint8_t fileId[16];
    uint8_t footerId[16];
    io.ComputeFileId(fileId);
    io.ComputeFooterId(footerId);
    EXPECT_TRUE(io.MatchFooterId(footerId, fileId));

    uint8_t block[16];
    std::memcpy(block, kVykFooterKey, 16);
    // Mixing works in place, and going backward with the same file id has to restore the block
    // exactly.
    VykIdMixForward(block, fileId);
    VykIdMixBackward(block, fileId);
    EXPECT_EQ(0, std::memcmp(block, kVykFooterKey, 16));

    // Flips one bit in each byte in turn, so a match that left out part of the id would be
    // noticed.
    for (int i = 0; i < 16; ++i) {
        uint8_t changed[16];
        std::memcpy(changed, footerId, 16);
        changed[i] ^= 0x20;
        EXPECT_FALSE(io.MatchFooterId(changed, fileId)) << i;
    }
    // Just one second later: the match depends on the creation time held by the field IO as well
    // as on the two ids.
    const int32_t later[7] = {2021, 7, 4, 9, 30, 16, 250};
    io.SetCreationTime(later);
    EXPECT_FALSE(io.MatchFooterId(footerId, fileId));
}

// The offset of the text "needle" in bytes, or npos.
size_t Find(const Bytes& bytes, const std::string& needle, size_t from = 0)
{
    // Built from the full range, so zero bytes in the file do not end the search early.
    const std::string haystack(bytes.begin(), bytes.end());
    return haystack.find(needle, from);
}

TEST(VykFieldIOFrameTest, ASectionWhoseIdentificationWasChangedDoesNotOpen)
{
    const Bytes bytes = WriteSections(7700, {"content"});
    const Level top = DecodeLevel(bytes, 27, 8);
    // A digit of the creation time text, and a byte of the footer id.
    const size_t timeByte = top.records.at(2).values + 5 + 18;
    const size_t footerByte = top.end + 7;
    for (size_t offset : {timeByte, footerByte}) {
        Bytes changed = bytes;
        changed[offset] ^= 0x01;
        OpenedFile file(changed, true);
        EXPECT_FALSE(file.opened) << offset;
        EXPECT_EQ(file.status.GetCode(), 7) << offset;
        EXPECT_STREQ(file.status.GetErrorString(), "File is corrupted ") << offset;
    }
}

TEST(VykFieldIOFrameTest, SectionsAreFoundFromTheEndInFileOrder)
{
    const Bytes bytes = WriteSections(7700, {"first", "second", "third"});
    EXPECT_EQ(bytes.size() % 16, 0u);
    OpenedFile file(bytes, true);
    ASSERT_TRUE(file.opened) << file.status.GetErrorString();
    ASSERT_EQ(file.io.GetExtraSectionCount(), 2);
    EXPECT_STREQ(file.io.ReadStringField("Text", ""), "first");
    // The section has to be closed before another can be opened, as the check inside the loop
    // shows.
    file.io.CloseSection();
    const char* expected[] = {"second", "third"};
    // Extra sections count from 0 behind the main one, so extra section i has section index i + 1.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(file.io.OpenExtraSection(i)) << file.status.GetErrorString();
        EXPECT_EQ(file.io.GetSectionIndex(), i + 1);
        EXPECT_EQ(file.io.GetCurrentSectionVersion(), 7700);
        EXPECT_STREQ(file.io.ReadStringField("Text", ""), expected[i]);
        // One section at a time.
        EXPECT_FALSE(file.io.OpenMainSection());
        file.io.CloseSection();
    }
    EXPECT_FALSE(file.io.OpenExtraSection(2));
    EXPECT_EQ(file.status.GetCode(), 1);
    // Section 0 opens again.
    ASSERT_TRUE(file.io.OpenMainSection());
    EXPECT_STREQ(file.io.ReadStringField("Text", ""), "first");

    // The section sizes in the footers lead back to the starts of the sections.
    const size_t secondText = Find(bytes, "second");
    // The size word is the first of the 144 bytes that end the file.
    const size_t lastFooterSize = bytes.size() - 144;
    const uint64_t sectionSize = LoadLittle(bytes, lastFooterSize, 4);
    // The subtraction is unsigned, so a size larger than the offset would wrap to a huge number
    // and fail here.
    EXPECT_LT(lastFooterSize - sectionSize, bytes.size());
    // The start reached must lie behind the text of the second section, which means it is in the
    // third section's part of the file.
    EXPECT_GT(lastFooterSize - sectionSize, secondText);
}

TEST(VykFieldIOFrameTest, FootersThatPointOutsideTheFileAreNotTakenAsSections)
{
    const Bytes good = WriteSections(7700, {"first", "second"});
    const size_t sizeWord = good.size() - 144;
    struct Case {
        const char* what;
        uint32_t sizeValue; // replaces the last footer's section size
        size_t cut;         // bytes removed from the end
        int sections;
    };
    // The start is the offset of the size word minus the size. The second case thus leads to
    // offset 30, inside the first section, the third to 1000 bytes before the file, the fourth to
    // the byte just before the size word. 0xFFFFFFFF leaves the word as it was written.
    const Case cases[] = {
        {"intact", 0xFFFFFFFFu, 0, 2},
        {"start before the first section", static_cast<uint32_t>(sizeWord - 30), 0, 1},
        {"start before the file", static_cast<uint32_t>(sizeWord + 1000), 0, 1},
        {"start at the footer itself", 1, 0, 1},
        {"cut inside the last footer", 0xFFFFFFFFu, 40, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = good;
        if (c.sizeValue != 0xFFFFFFFFu) {
            for (int i = 0; i < 4; ++i)
                bytes[sizeWord + i] = static_cast<uint8_t>(c.sizeValue >> (8 * i));
        }
        // Cutting 40 bytes takes away the closing magic, so the last section can no longer be
        // recognised from the end.
        bytes.resize(bytes.size() - c.cut);
        OpenedFile file(bytes, true, false);
        ASSERT_TRUE(file.opened) << file.status.GetErrorString();
        EXPECT_EQ(file.io.GetExtraSectionCount() + 1, c.sections);
        // Whatever was found, every section opens or fails cleanly.
        for (int i = 0; i < c.sections; ++i) {
            // The result is ignored on purpose: a section may fail to open here, and closing it
            // afterwards must still be harmless.
            file.io.OpenSection(i);
            file.io.CloseSection();
        }
    }
}

// The texts of every section of a file, or the reason it did not open.
std::vector<std::string> SectionTexts(const Bytes& bytes)
{
    // A failure is returned as a text in the list, so comparing with the expected texts shows the
    // reason.
    OpenedFile file(bytes, true, false);
    if (!file.opened)
        return {std::string("not opened: ") + file.status.GetErrorString()};
    std::vector<std::string> texts;
    // The count leaves out section 0, hence the inclusive limit.
    for (int32_t i = 0; i <= file.io.GetExtraSectionCount(); ++i) {
        if (!file.io.OpenSection(i))
            return {std::string("section not opened: ") + file.status.GetErrorString()};
        texts.push_back(file.io.ReadStringField("Text", "absent"));
        file.io.CloseSection();
    }
    return texts;
}

// A file on disk whose truncation always fails.
class UntruncatableFile : public VykFile
{
public:
    bool Truncate(int64_t) override { return false; }
};

enum class Storage { kMemory, kFileForUpdate, kFileThatCannotTruncate };

// Opens bytes for update in storage, appends (or rewrites the last) section
// with the text "new" and gives the status and the bytes afterwards.
std::pair<bool, Bytes> AppendTo(const Bytes& bytes, Storage storage, bool replaceLast, std::string* message)
{
    VykStatus status;
    VykFieldIO io(true, &status);
    io.SetVersion7Mode(true);
    VykTestTempFolder folder("vykappend");
    const std::string path = folder.WriteFile("sections.vyk", std::string(bytes.begin(), bytes.end()));
    VykFile plainFile;
    UntruncatableFile untruncatable;
    // Chosen through the base class, so the field IO reaches the overridden Truncate without
    // knowing about it.
    VykFile& file = storage == Storage::kFileThatCannotTruncate ? untruncatable : plainFile;
    // Content without a footer is no valid section 0 yet: it is not opened.
    bool opened = false;
    if (storage == Storage::kMemory) {
        void* block = VykMalloc(bytes.size());
        std::memcpy(block, bytes.data(), bytes.size());
        opened = io.OpenMemory(block, bytes.size(), nullptr, false, false);
    } else {
        // "r+" keeps the content for the header to be read.
        opened = file.Open(path.c_str(), VykFile::kModeReadWrite, true) &&
                 io.OpenFileObject(&file, nullptr, false, false);
        EXPECT_EQ(path, std::string(io.GetOpenedPath()));
    }
    EXPECT_TRUE(opened) << status.GetErrorString();
    const bool appended = io.AppendSection(replaceLast);
    *message = status.GetErrorString();
    // A section must be open exactly when appending succeeded; the text below is written into it.
    EXPECT_EQ(io.GetSectionIndex() != -1, appended);
    if (appended)
        io.WriteStringField("Text", "new");
    Bytes result;
    if (storage == Storage::kMemory) {
        void* block = nullptr;
        int64_t size = 0;
        io.Close(&block, &size);
        result = TakeBlock(block, size);
    } else {
        // The field IO goes first because it still finishes the section through the file object,
        // and the bytes are read back after both are closed.
        io.Close();
        file.Close();
        const std::string stored = VykTestTempFolder::ReadFile(path);
        result.assign(stored.begin(), stored.end());
    }
    return {appended, result};
}

TEST(VykFieldIOFrameTest, AppendingAddsASectionOrRewritesTheLastInMemoryAndInFilesOpenForUpdate)
{
    const Bytes one = WriteSections(7700, {"first"});
    const Bytes three = WriteSections(7700, {"first", "second", "third"});
    // One section whose footer never got written: the null record that ends
    // its top level is the last byte.
    Bytes unfinished = one;
    // Everything behind the top level goes, which is the footer id, the padding and the rest of
    // the footer.
    unfinished.resize(DecodeLevel(one, 27, 8).end);
    struct Case {
        const char* what;
        const Bytes* bytes;
        Storage storage;
        bool replaceLast;
        std::vector<std::string> texts; // afterwards
    };
    // With section 0 alone a rewrite appends instead of replacing it. Content without a footer
    // first has to become a complete section before another can follow.
    const Case cases[] = {
        {"memory, append", &one, Storage::kMemory, false, {"first", "new"}},
        {"memory, one section, rewrite appends", &one, Storage::kMemory, true, {"first", "new"}},
        {"memory, rewrite the third", &three, Storage::kMemory, true, {"first", "second", "new"}},
        {"memory, append a fourth", &three, Storage::kMemory, false, {"first", "second", "third", "new"}},
        {"memory, no footer yet", &unfinished, Storage::kMemory, false, {"first", "new"}},
        {"file, rewrite the third", &three, Storage::kFileForUpdate, true, {"first", "second", "new"}},
        {"file, no footer yet", &unfinished, Storage::kFileForUpdate, false, {"first", "new"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string message;
        const auto [appended, bytes] = AppendTo(*c.bytes, c.storage, c.replaceLast, &message);
        EXPECT_TRUE(appended) << message;
        EXPECT_EQ(SectionTexts(bytes), c.texts);
        EXPECT_EQ(bytes.size() % 16, 0u);
        // A rewritten section leaves nothing of its old content behind.
        if (c.replaceLast && c.bytes == &three) {
            EXPECT_EQ(Find(bytes, "third"), std::string::npos);
        }
    }

    // A file that cannot be cut short: the rewrite fails with a message and
    // leaves the file as it was.
    std::string message;
    // The old section has to be cut off before its replacement is written, so a failed cut must
    // stop the operation while the file is still whole.
    const auto [appended, bytes] = AppendTo(three, Storage::kFileThatCannotTruncate, true, &message);
    EXPECT_FALSE(appended);
    // rfind from position 0 tests that the message starts with this text; what follows it may
    // vary.
    EXPECT_EQ(message.rfind("Unable to truncate file ", 0), 0u) << message;
    EXPECT_EQ(bytes, three);
}

TEST(VykFieldIOFrameTest, PasswordsProtectASectionUntilTheRightTextIsGiven)
{
    const char* passwords[] = {"secret", "a", "Ünïcode pässword", "with::colons"};
    for (const char* password : passwords) {
        SCOPED_TRACE(password);
        VykStatus status;
        VykFieldIO writer(true, &status);
        writer.SetVersion7Mode(true);
        ASSERT_TRUE(writer.CreateMemory(nullptr, 0, nullptr, true, false, nullptr));
        ASSERT_TRUE(writer.WritePassword(password));
        // A section takes one password; the second is refused and the first stays in force, as the
        // check after reopening shows.
        EXPECT_FALSE(writer.WritePassword("again"));
        writer.WriteIntField("Answer", 42);
        void* block = nullptr;
        int64_t size = 0;
        writer.Close(&block, &size);
        const Bytes bytes = TakeBlock(block, size);
        // The text is not stored as it is.
        if (std::strlen(password) > 3) {
            EXPECT_EQ(Find(bytes, password), std::string::npos);
        }

        OpenedFile file(bytes, true);
        ASSERT_TRUE(file.opened) << file.status.GetErrorString();
        EXPECT_TRUE(file.io.IsPasswordProtected());
        EXPECT_FALSE(file.io.CheckPassword("wrong"));
        EXPECT_FALSE(file.io.CheckPassword(nullptr));
        // Neither a wrong text nor null may lift the protection; the right one clears the flag,
        // and then the field is read.
        EXPECT_TRUE(file.io.IsPasswordProtected());
        EXPECT_TRUE(file.io.CheckPassword(password));
        EXPECT_FALSE(file.io.IsPasswordProtected());
        EXPECT_EQ(file.io.ReadIntField("Answer", 0), 42);
    }

    // A character that would scramble to a zero byte cannot be stored.
    {
        VykFieldIO writer(true, nullptr);
        writer.SetVersion7Mode(true);
        ASSERT_TRUE(writer.CreateMemory(nullptr, 0, nullptr, true, false, nullptr));
        // The whole password is refused, not just the offending character, and the section stays
        // unprotected, so another one can still be written.
        EXPECT_FALSE(writer.WritePassword("a\xA3"));
        EXPECT_FALSE(writer.IsPasswordProtected());
        EXPECT_TRUE(writer.WritePassword("ab"));
    }

    const Bytes open = WriteSections(7700, {"no password"});
    OpenedFile file(open, true);
    ASSERT_TRUE(file.opened);
    EXPECT_FALSE(file.io.IsPasswordProtected());
    // A section without a password accepts whatever text it is given.
    EXPECT_TRUE(file.io.CheckPassword("anything"));
}

TEST(VykFieldIOFrameTest, PasswordScramblingIsReversible)
{
    VykString scrambled;
    VykString plain;
    VykScramblePassword("password", scrambled);
    EXPECT_EQ(scrambled.GetLen(), 8u);
    EXPECT_NE(scrambled, VykString("password"));
    VykUnscramblePassword(scrambled, plain);
    EXPECT_EQ(plain, VykString("password"));
    // scrambled still holds the earlier result, so this also shows that null empties the output
    // instead of leaving it alone.
    VykScramblePassword(nullptr, scrambled);
    EXPECT_TRUE(scrambled.IsEmpty());
}

// A header information record that checks the extension while it is current.
class ExtensionProbe : public VykHeaderInfo
{
public:
    bool OnReadExtension(VykFieldIO* fieldIO) override
    {
        called = true;
        // Counted inside the hook because the extension is the current level there; the initial -1
        // keeps "not called" apart from a count of 0.
        otherFlags = fieldIO->GetFieldInstanceCount("OtherFlags");
        // False makes the open fail, which the end of the header information test relies on.
        return accept;
    }

    bool accept = true;
    bool called = false;
    int32_t otherFlags = -1;
};

// Stands for the writer that creates the file: the header asks it whether it
// is one of the SDK's own writers.
class StandInOrigin : public VykWriterOrigin
{
public:
    explicit StandInOrigin(bool builtIn) : mBuiltIn(builtIn) {}
    bool IsBuiltIn() const override { return mBuiltIn; }

private:
    bool mBuiltIn;
};

TEST(VykFieldIOFrameTest, HeaderExtensionCarriesTheHeaderInformation)
{
    enum WriterKind { kNoWriter, kBuiltIn, kPlugin };
    struct Case {
        int32_t version;
        WriterKind writer;
        int32_t otherFlags;
        bool flagIOPlugin;
    };
    // The built-in writer leaves its OtherFlags field at 7700 but not at 7400, a plug-in writer at
    // both, and no writer leaves none. The plug-in flag follows the kind of writer and not the
    // version.
    const Case cases[] = {
        {7700, kBuiltIn, 1, false}, {7400, kBuiltIn, 0, false}, {7400, kPlugin, 1, true},
        {7700, kPlugin, 1, true},   {7700, kNoWriter, 0, false},
    };
    // One writer of the SDK's own formats, one of a plug-in library's.
    StandInOrigin builtIn(true);
    StandInOrigin plugin(false);
    // Indexed by WriterKind, so the order must match that of the enumeration.
    VykWriterOrigin* writers[] = {nullptr, &builtIn, &plugin};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version * 10 + c.writer);
        VykStatus status;
        VykFieldIO writer(c.version >= 7500, &status);
        writer.SetVersion7Mode(true);
        VykHeaderInfo info;
        info.fileVersion = c.version;
        info.resolution.valid = true;
        info.resolution.cameraName = "Camera1";
        info.resolution.resolutionMode = "Fixed Resolution";
        info.resolution.width = 1920;
        info.resolution.height = 1080;
        ASSERT_TRUE(writer.CreateMemory(nullptr, 0, writers[c.writer], true, false, &info));
        void* block = nullptr;
        int64_t size = 0;
        writer.Close(&block, &size);
        ASSERT_EQ(status.GetCode(), 0) << status.GetErrorString();
        const Bytes bytes = TakeBlock(block, size);

        ExtensionProbe probe;
        VykStatus readStatus;
        VykFieldIO reader(c.version >= 7500, &readStatus);
        reader.SetVersion7Mode(true);
        Bytes copy = bytes;
        ASSERT_TRUE(reader.OpenMemory(copy.data(), copy.size(), nullptr, false, true, &probe))
            << readStatus.GetErrorString();
        EXPECT_TRUE(probe.called);
        EXPECT_EQ(probe.otherFlags, c.otherFlags);
        EXPECT_EQ(probe.fileVersion, c.version);
        EXPECT_TRUE(probe.resolution.valid);
        EXPECT_STREQ(probe.resolution.cameraName, "Camera1");
        EXPECT_STREQ(probe.resolution.resolutionMode, "Fixed Resolution");
        EXPECT_EQ(probe.resolution.width, 1920);
        EXPECT_EQ(probe.resolution.height, 1080);
        EXPECT_TRUE(probe.timeStampPresent);
        EXPECT_GE(probe.year, 2000);
        EXPECT_STREQ(probe.creator, "VYK SDK/VYK Plugins version 2020.1");
        EXPECT_EQ(probe.flagIOPlugin, c.flagIOPlugin);
        EXPECT_FALSE(probe.flagPLE);
    }

    // The hook's answer decides the open.
    const Bytes bytes = WriteSections(7700, {"x"});
    ExtensionProbe refusing;
    refusing.accept = false;
    VykFieldIO reader(true, nullptr);
    reader.SetVersion7Mode(true);
    Bytes copy = bytes;
    EXPECT_FALSE(reader.OpenMemory(copy.data(), copy.size(), nullptr, false, true, &refusing));
    // Shows that the open got as far as the hook and was not refused for some earlier reason.
    EXPECT_TRUE(refusing.called);
    EXPECT_FALSE(reader.IsOpen());
}

TEST(VykFieldIOFrameTest, TheFilesTimeCodeDefinitionIsReadWithOrWithoutHeaderInformation)
{
    // The definition is a process-wide setting, so it is saved here and put back at the end for
    // the tests that follow.
    const int saved = VykGetTimeCodeDefinition();
    VykSetTimeCodeDefinition(0);
    StandInOrigin writer(true);
    const Bytes bytes = WriteSections(7700, {"x"}, &writer);
    // The setting now differs from the one the file was written under, so a reader that returned
    // the current setting would give 127 and not 0.
    VykSetTimeCodeDefinition(127);
    OpenedFile file(bytes, true);
    ASSERT_TRUE(file.opened);
    EXPECT_EQ(file.io.GetTimeCodeDefinition(), 0);
    EXPECT_FALSE(file.io.UsesOldFileTickRate());
    VykSetTimeCodeDefinition(saved);
}

TEST(VykFieldIOFrameTest, WritingStopsAtTheFirstErrorAndLeavesTheFileUnfinished)
{
    VykStatus status;
    VykFieldIO io(true, &status);
    io.SetVersion7Mode(true);
    ASSERT_TRUE(io.CreateMemory(nullptr, 0, nullptr, true, false, nullptr));
    io.BeginWriteBlock(); // no field open: code 3
    EXPECT_EQ(status.GetCode(), 3);
    // Must have no effect, because the status already holds an error; the name is searched for in
    // the bytes below.
    io.WriteIntField("Late", 1);
    void* block = nullptr;
    int64_t size = 0;
    io.Close(&block, &size);
    // Closing must neither clear the first error nor replace it with another.
    EXPECT_EQ(status.GetCode(), 3);
    EXPECT_STREQ(status.GetErrorString(), "Write field error : Field not opened");
    const Bytes bytes = TakeBlock(block, size);
    EXPECT_EQ(Find(bytes, "Late"), std::string::npos);
    // No footer makes the broken file look complete.
    ASSERT_GE(bytes.size(), 16u);
    // A complete file ends with these 16 bytes, by which a reader finds its sections from the end.
    EXPECT_NE(0, std::memcmp(&bytes[bytes.size() - 16], kVykFooterMagic, 16));
}

} // namespace vyk_field_io_frame_test
