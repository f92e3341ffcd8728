// The frame of a VYK file: the binary header or ASCII banner, the header
// extension, the identification fields that open every binary section, the
// footers that close them, and the checks a reader makes of all of these.
#include "vyksdk/iocore/field/VykFieldIO.h"

#include "vyksdk/iocore/base/VykWriterOrigin.h"
#include "vyksdk/iocore/field/VykChainedFile.h"
#include "vyksdk/iocore/field/VykCipherFile.h"
#include "vyksdk/iocore/field/VykCrcFile.h"
#include "vyksdk/iocore/field/VykFieldIOConstants.h"
#include "vyksdk/iocore/field/VykFieldList.h"
#include "vyksdk/foundation/VykOldFileTicks.h"
#include "vyksdk/foundation/VykVersion.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace vyk_field_io_header_detail {

// Writes the frame around a VYK file's content and checks it again on reading. WriteHeader puts
// out the file header, the header extension and the opening of a section, and WriteFooter closes
// that section. ReadHeader goes the same way: it tells binary from ASCII, lets the extension
// replace the version, puts the cipher layer in place where needed, then walks the footers back
// from the file's end to find the sections. The file, version, creation time and section lists are
// shared through mCore, and errors collect in mStatus. Section ids are derived from the creation
// time, so it must be set before they are computed or matched.
constexpr char kBinaryMagic[] = "Tolvern VYK Binary  ";
constexpr char kOlderBinaryMagic[] = "Quorvane VYK Binary ";
// Both magic texts are exactly 20 characters, so one length serves to compare either; the zero
// byte after them is checked separately.
constexpr size_t kMagicLength = 20;
// 20 bytes of magic, a zero byte, 0x1A, the byte-order flag and a 4-byte version: 20 + 1 + 1 + 1 +
// 4 = 27.
constexpr size_t kHeaderLength = 27;
constexpr char kCreatorText[] = "VYK SDK/VYK Plugins";
constexpr char kCreatorVersion[] = VYK_SDK_CREATOR_VERSION;
// A 4-byte section size, a 4-byte section version and 120 zero bytes, which ReadFooterAt insists
// on. The 16-byte footer magic follows and is not counted here.
constexpr size_t kFooterBlockLength = 128;

// Builds the bytes by shifting, so the result does not depend on the machine's own byte order.
// 7400 (0x1CE8) becomes E8 1C 00 00 with bigEndian false and 00 00 1C E8 with it true.
void StoreWord(uint8_t* bytes, uint32_t value, bool bigEndian)
{
    for (int i = 0; i < 4; ++i) {
        const int shift = bigEndian ? 24 - 8 * i : 8 * i;
        bytes[i] = static_cast<uint8_t>(value >> shift);
    }
}

// The inverse of StoreWord. Each byte is widened to unsigned before the shift, so a high byte of
// 0x80 or more cannot overflow a signed int.
uint32_t LoadWord(const uint8_t* bytes, bool bigEndian)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const int shift = bigEndian ? 24 - 8 * i : 8 * i;
        value |= static_cast<uint32_t>(bytes[i]) << shift;
    }
    return value;
}

// The absolute value (the most negative integer counting as the largest),
// limited to [low, high].
int32_t Limit(int32_t value, int32_t low, int32_t high)
{
    // Negating INT32_MIN would overflow, hence its own case. With limits 1 and 12, -5 gives 5, 0
    // gives 1 and 13 gives 12.
    int32_t magnitude = value == INT32_MIN ? INT32_MAX : (value < 0 ? -value : value);
    if (magnitude < low)
        magnitude = low;
    if (magnitude > high)
        magnitude = high;
    return magnitude;
}

// The creation time made fit for its texts.
struct TimeFields {
    int32_t year, month, day, hour, minute, second, millisecond;
};

// Takes seven values in the order year, month, day, hour, minute, second, millisecond. The upper
// limits are what let PutDigits write every field in a fixed width; the day is limited to 31
// whatever the month.
TimeFields LimitedTime(const int32_t* fields)
{
    return {Limit(fields[0], 0, 9999), Limit(fields[1], 1, 12), Limit(fields[2], 1, 31), Limit(fields[3], 0, 23),
            Limit(fields[4], 0, 59),   Limit(fields[5], 0, 59), Limit(fields[6], 0, 999)};
}

// Writes value (0 to 10^width - 1) as exactly width decimal digits at out
// and returns the position after them.
char* PutDigits(char* out, int32_t value, int width)
{
    // Fills from the right, as the remainder yields the lowest digit first: 7 in width 2 becomes
    // "07". No terminator is written; the caller adds it after the last field.
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + width;
}

} // namespace vyk_field_io_header_detail

// Mixes 16 bytes of text into block in place. Each byte after the first also takes in the byte
// before it as already mixed, so a change in one text byte carries on through the rest of the
// block. Both arguments must hold 16 bytes.
void VykIdMixForward(uint8_t* block, const uint8_t* text)
{
    block[0] = static_cast<uint8_t>(block[0] ^ text[0] ^ kVykIdMixByte);
    for (int i = 1; i < 16; ++i)
        block[i] = static_cast<uint8_t>(block[i] ^ text[i] ^ block[i - 1]);
}

// Undoes VykIdMixForward for the same text. Forward gives b1' = b1 ^ t1 ^ b0', so b1 = b1' ^ t1 ^
// b0' brings the old byte back.
void VykIdMixBackward(uint8_t* block, const uint8_t* text)
{
    // The chain needs the mixed value of the preceding byte, which the loop has overwritten by
    // then, so it is carried along in a variable.
    uint8_t previous = block[0];
    block[0] = static_cast<uint8_t>(block[0] ^ text[0] ^ kVykIdMixByte);
    for (int i = 1; i < 16; ++i) {
        const uint8_t current = block[i];
        block[i] = static_cast<uint8_t>(current ^ text[i] ^ previous);
        previous = current;
    }
}

// ---- Writing ----

bool VykFieldIO::WriteHeader(VykHeaderInfo* info)
{
    // A file that is not open stops here. The extension steps after it report through mStatus, and
    // their return values are not looked at.
    if (!WriteFileHeader())
        return false;
    BeginHeaderExtension();
    WriteHeaderExtensionFields(info);
    EndHeaderExtension();
    return BeginContent();
}

// Fails only when the file is not open. A failed write still returns true but leaves a code in
// mStatus, which later makes WriteFooter refuse to close the file.
bool VykFieldIO::WriteFileHeader()
{
    VykFieldIOCore& core = *mCore;
    if (!IsOpen()) {
        mStatus->SetCodeMessage(VykStatus::UnknownError, "Unable to create file %s", core.openedPath.Buffer());
        return false;
    }
    if (core.binary) {
        WriteBinaryFileHeader();
    } else {
        core.writeState = 1;
        WriteAsciiBanner();
    }
    // An error code set earlier is kept, so the first cause is the one reported.
    if (core.file->GetError() != 0 && mStatus->GetCode() == 0)
        mStatus->SetCode(VykStatus::UnknownError);
    core.writeState = 1;
    return true;
}

// Writes the 27 bytes that ReadBinaryFileHeader looks for, in one call, so a short write is
// noticed at once.
bool VykFieldIO::WriteBinaryFileHeader()
{
    using namespace vyk_field_io_header_detail;
    VykFieldIOCore& core = *mCore;
    if (!IsOpen())
        return false;
    uint8_t header[kHeaderLength] = {};
    std::memcpy(header, kBinaryMagic, kMagicLength);
    header[20] = 0x00;
    header[21] = 0x1A;
    // Zero marks the version word below as little-endian, so it must agree with the false passed
    // to StoreWord; the reader picks its byte order from this byte.
    header[22] = 0;
    // Versions below 6000 are written here as 3000: 5800 stores 3000, while 7400 stores 7400. The
    // true version goes into the extension as VYKVersion, and ReadHeaderExtension replaces this
    // one with it.
    const uint32_t stored = core.fileVersion < 6000 ? 3000u : static_cast<uint32_t>(core.fileVersion);
    StoreWord(header + 23, stored, false);
    if (core.file->Write(header, kHeaderLength) != kHeaderLength) {
        if (mStatus->GetCode() == 0)
            mStatus->SetCode(VykStatus::UnknownError);
        return false;
    }
    return true;
}

bool VykFieldIO::WriteAsciiBanner()
{
    int32_t major = 0;
    int32_t minor = 0;
    int32_t revision = 0;
    // ReadAsciiBanner parses this line by its word order: one word without spaces, the dotted
    // version, then "project" and "file". A change to the wording here must be matched there.
    SplitVersion(mCore->fileVersion, &major, &minor, &revision);
    char line[96];
    std::snprintf(line, sizeof line, " VYK %d.%d.%d project file", major, minor, revision);
    WriteComment(line);
    WriteComment(" ----------------------------------------------------");
    WriteComment("");
    return mStatus->GetCode() == 0;
}

// Leaves a field and its block open; the extension's fields must be written next, and
// EndHeaderExtension closes both.
bool VykFieldIO::BeginHeaderExtension()
{
    BeginWriteField("VYKHeaderExtension");
    BeginWriteBlock();
    return mStatus->GetCode() == 0;
}

bool VykFieldIO::WriteHeaderExtensionFields(VykHeaderInfo* info)
{
    using namespace vyk_field_io_header_detail;
    VykFieldIOCore& core = *mCore;
    // The reader decides by this number which fields to look for. It reads TCDefinition only above
    // 1003, which fits its being written only from file version 7700 on.
    WriteIntField("VYKHeaderVersion", core.fileVersion < 7700 ? 1003 : 1004);
    WriteIntField("VYKVersion", core.fileVersion);
    // An ASCII file gets no such field, and the reader asks for it only in binary files. The
    // values 0 and 1 are the two that ReadHeaderExtension accepts.
    if (core.binary)
        WriteIntField("EncryptionType", core.encrypted ? 1 : 0);
    // The camera block is left out altogether when there is no resolution mode; on reading, its
    // absence leaves resolution.valid false.
    if (info && info->resolution.valid && !info->resolution.resolutionMode.IsEmpty()) {
        BeginWriteField("CurrentCameraResolution");
        BeginWriteBlock();
        WriteStringField("CameraName", info->resolution.cameraName);
        WriteStringField("CameraResolutionMode", info->resolution.resolutionMode);
        WriteDoubleField("CameraResolutionW", info->resolution.width);
        WriteDoubleField("CameraResolutionH", info->resolution.height);
        EndWriteBlockAndField();
    }
    BeginWriteField("CreationTimeStamp");
    BeginWriteBlock();
    // The reader takes the time fields only if this is at least 1000.
    WriteIntField("Version", 1000);
    static constexpr const char* kTimeNames[7] = {"Year", "Month", "Day", "Hour", "Minute", "Second", "Millisecond"};
    // The values go out as they were set, without the limits that the CreationTime text and the
    // ids apply.
    for (int i = 0; i < 7; ++i)
        WriteIntField(kTimeNames[i], core.creationTime[i]);
    EndWriteBlockAndField();
    char creator[64];
    std::snprintf(creator, sizeof creator, "%s version %s", kCreatorText, kCreatorVersion);
    WriteStringField("Creator", creator);
    const bool pluginWriter = core.writer && !core.writer->IsBuiltIn();
    // The two conditions mirror the fields inside, so the block is not opened with nothing to put
    // in it. A plugin writer gets its flag below version 7700 too, where header version 1003 still
    // lets the reader find it.
    if (core.writer && (core.fileVersion >= 7700 || pluginWriter)) {
        BeginWriteField("OtherFlags");
        BeginWriteBlock();
        if (core.fileVersion >= 7700)
            WriteIntField("TCDefinition", VykGetTimeCodeDefinition());
        if (pluginWriter)
            WriteIntField("FlagIOPlugin", 1);
        EndWriteBlockAndField();
    }
    return mStatus->GetCode() == 0;
}

bool VykFieldIO::EndHeaderExtension()
{
    EndWriteBlockAndField();
    return mStatus->GetCode() == 0;
}

// Writes the extension on its own, without the file header before it or the content after it.
bool VykFieldIO::WriteHeaderExtension(VykHeaderInfo* info)
{
    BeginHeaderExtension();
    WriteHeaderExtensionFields(info);
    EndHeaderExtension();
    return mStatus->GetCode() == 0;
}

// Starts a new section at the current position. For an encrypted binary file it first ends the
// plain part and puts the cipher layer on top, so the id fields and what follows them are
// enciphered.
bool VykFieldIO::BeginContent()
{
    VykFieldIOCore& core = *mCore;
    if (!IsOpen() || core.file->GetError() != 0) {
        if (mStatus->GetCode() == 0)
            mStatus->SetCode(VykStatus::UnknownError);
        return false;
    }
    if (core.binary && core.encrypted) {
        // The null record ends the unenciphered top level that holds the
        // header extension; the section's first record must not patch it.
        WriteNullRecord();
        core.SetRecordStart(0, 0);
        uint8_t key[VykBlockCipher::kKeySize];
        if (mStatus->GetCode() != 0 || !WriteCipherKeyBlock(key))
            return false;
        // The position is taken from the lower file just after the key block, before core.file is
        // replaced. From here on core.file is the cipher layer.
        core.file = new VykCipherFile(key, core.file->Tell(), core.file, VykChainedFile::kChainWriting, true);
    }
    // Taken after the layer is in place and before the id fields, so the start is a position of
    // the file that the section is written through and the id fields count as part of the section.
    core.sectionStarts.Add(core.file->Tell());
    core.sectionVersions.Add(core.fileVersion);
    core.currentSection = core.sectionStarts.GetCount() - 1;
    WriteSectionIdFields();
    return true;
}

// Writes a key block made from the current time and then derives the key from it. The key itself
// is not written, as ReadCipherKeyBlock derives the same one from the block. On failure the
// caller's key is left untouched.
bool VykFieldIO::WriteCipherKeyBlock(uint8_t* key)
{
    VykFieldIOCore& core = *mCore;
    if (!IsOpen())
        return false;
    uint8_t block[VykCipherKeyBlock::kSize];
    VykCipherKeyBlock::Make(static_cast<uint32_t>(std::time(nullptr)), block);
    if (core.file->Write(block, sizeof block) != sizeof block || core.file->GetError() != 0) {
        mStatus->SetCode(VykStatus::UnknownError);
        return false;
    }
    VykCipherKeyBlock::KeyOf(block, key);
    return true;
}

// The file must stand exactly on the key block; ReadHeader sees to that by seeking past the
// extension first. A short read is reported as corruption.
bool VykFieldIO::ReadCipherKeyBlock(uint8_t* key)
{
    VykFieldIOCore& core = *mCore;
    uint8_t block[VykCipherKeyBlock::kSize];
    if (!IsOpen() || core.file->Read(block, sizeof block) != sizeof block) {
        mStatus->SetCodeMessage(VykStatus::InvalidFile, "File is corrupted %s", core.fileName.Buffer());
        return false;
    }
    VykCipherKeyBlock::KeyOf(block, key);
    return true;
}

// Writes what ValidateSectionId later reads back. FileId and CreationTime belong together, since
// the reader parses the time text and uses it to undo the mixing in the ids. ASCII files get
// neither.
bool VykFieldIO::WriteSectionIdFields()
{
    using namespace vyk_field_io_header_detail;
    if (!mCore->binary)
        return mStatus->GetCode() == 0;
    uint8_t fileId[16];
    ComputeFileId(fileId);
    WriteRawField("FileId", fileId, 16);
    // 23 characters of text and the terminator.
    char timeText[24];
    FormatCreationTime(timeText);
    WriteStringField("CreationTime", timeText);
    char creator[96];
    std::snprintf(creator, sizeof creator, "%s version %s build=%s", kCreatorText, kCreatorVersion, kVykBuildId);
    WriteStringField("Creator", creator);
    return mStatus->GetCode() == 0;
}

bool VykFieldIO::WriteFooter()
{
    VykFieldIOCore& core = *mCore;
    // A file whose writing failed is left unfinished rather than made to
    // look complete.
    if (!IsOpen() || mStatus->GetCode() != 0)
        return false;
    // Section 0 passes a start of 0, which becomes a size of 0 in the footer. That is how the
    // reader knows it has reached the first section.
    const int32_t section = core.currentSection;
    const int64_t sectionStart =
        section >= 1 && section < core.sectionStarts.GetCount() ? core.sectionStarts[section] : 0;
    return WriteFooterFor(sectionStart, GetCurrentSectionVersion());
}

// The footer id goes directly after the section's top level, without padding, because
// ValidateSectionId peeks for it right there.
bool VykFieldIO::WriteFooterFor(int64_t sectionStart, int32_t sectionVersion)
{
    if (!IsOpen() || mStatus->GetCode() != 0)
        return false;
    uint8_t footerId[16];
    ComputeFooterId(footerId);
    if (mCore->file->Write(footerId, 16) != 16) {
        mStatus->SetCode(VykStatus::UnknownError);
        return false;
    }
    return WriteFooterTail(sectionStart, sectionVersion);
}

// Pads to a 16-byte boundary, then writes the 128-byte block and the 16-byte magic, 144 bytes that
// ReadFooterAt finds by counting back from the end.
bool VykFieldIO::WriteFooterTail(int64_t sectionStart, int32_t sectionVersion)
{
    using namespace vyk_field_io_header_detail;
    VykFieldIOCore& core = *mCore;
    if (!IsOpen() || mStatus->GetCode() != 0)
        return false;
    const int64_t position = core.file->Tell();
    if (position < 0) {
        mStatus->SetCode(VykStatus::UnknownError);
        return false;
    }
    // Ranges from 1 to 16 and is not 0 even on a boundary: position 1000 gets 8 bytes, position
    // 1008 gets 16. HasFooterAtEnd relies on there being at least one zero byte before the size
    // field.
    const int64_t padding = 16 - position % 16;
    const uint8_t zeros[16] = {};
    if (core.file->Write(zeros, static_cast<size_t>(padding)) != static_cast<size_t>(padding)) {
        mStatus->SetCode(VykStatus::UnknownError);
        return false;
    }
    // The size runs from the section's start to the size field itself, padding included. With
    // position 1000 and start 500 the field lies at 1008 and holds 508; the reader computes 1008 -
    // 508 = 500 again. A start of 0 gives size 0.
    const int64_t sizeField = position + padding;
    const int64_t sectionSize = sectionStart > 0 && sectionStart < position ? sizeField - sectionStart : 0;
    // The size field has 32 bits. The first section is not held to this limit, because its size is
    // stored as 0.
    if (sectionSize > static_cast<int64_t>(UINT32_MAX)) {
        mStatus->SetCodeMessage(VykStatus::UnknownError, "Section too large for its footer");
        return false;
    }
    uint8_t block[kFooterBlockLength] = {};
    StoreWord(block, static_cast<uint32_t>(sectionSize), core.bigEndian);
    StoreWord(block + 4, static_cast<uint32_t>(sectionVersion), core.bigEndian);
    const bool written = core.file->Write(block, sizeof block) == sizeof block &&
                         core.file->Write(kVykFooterMagic, 16) == 16 && core.file->GetError() == 0;
    if (!written) {
        mStatus->SetCode(VykStatus::UnknownError);
        return false;
    }
    return true;
}

// ---- Texts and ids ----

void VykFieldIO::FormatCreationTime(char* text) const
{
    using vyk_field_io_header_detail::PutDigits;
    // The text needs room for 24 bytes, for example "2024-03-15 10:20:30:456" and its terminator.
    const auto t = vyk_field_io_header_detail::LimitedTime(mCore->creationTime);
    // "YYYY-MM-DD hh:mm:ss:mmm": the limited fields always fill their widths.
    char* out = PutDigits(text, t.year, 4);
    *out++ = '-';
    out = PutDigits(out, t.month, 2);
    *out++ = '-';
    out = PutDigits(out, t.day, 2);
    *out++ = ' ';
    out = PutDigits(out, t.hour, 2);
    *out++ = ':';
    out = PutDigits(out, t.minute, 2);
    *out++ = ':';
    out = PutDigits(out, t.second, 2);
    *out++ = ':';
    out = PutDigits(out, t.millisecond, 3);
    *out = '\0';
}

// Makes the 16 bytes that the id mixing takes as text, so it needs room for 17 with the
// terminator. 2024-03-15 10:20:30:456 gives "3003101545202420".
void VykFieldIO::FormatIdTime(char* text) const
{
    using vyk_field_io_header_detail::PutDigits;
    const auto t = vyk_field_io_header_detail::LimitedTime(mCore->creationTime);
    // 16 digits: second, month, hour, day, centisecond, year, minute.
    char* out = PutDigits(text, t.second, 2);
    out = PutDigits(out, t.month, 2);
    out = PutDigits(out, t.hour, 2);
    out = PutDigits(out, t.day, 2);
    // The last digit of the milliseconds is dropped to keep the text at 16 digits, so 456 and 459
    // lead to the same ids.
    out = PutDigits(out, t.millisecond / 10, 2);
    out = PutDigits(out, t.year, 4);
    out = PutDigits(out, t.minute, 2);
    *out = '\0';
}

// Reads the form that FormatCreationTime writes and makes it the current creation time. With fewer
// than seven numbers, or a null text, it returns false and the time stays as it was.
bool VykFieldIO::ParseCreationTime(const char* text)
{
    if (!text)
        return false;
    int32_t fields[7] = {};
    if (std::sscanf(text, "%d-%d-%d %d:%d:%d:%d", &fields[0], &fields[1], &fields[2], &fields[3], &fields[4],
                    &fields[5], &fields[6]) != 7)
        return false;
    SetCreationTime(fields);
    return true;
}

// One mixing pass of the creation time over a fixed base, so the same time gives the same id each
// time.
void VykFieldIO::ComputeFileId(uint8_t* fileId) const
{
    char idTime[17];
    FormatIdTime(idTime);
    std::memcpy(fileId, kVykFileIdBase, 16);
    VykIdMixForward(fileId, reinterpret_cast<const uint8_t*>(idTime));
}

// Three passes: time, footer key, time. The first pass alone yields the file id, so the footer id
// is the file id with two more passes on top, and this is what MatchFooterId relies on.
void VykFieldIO::ComputeFooterId(uint8_t* footerId) const
{
    char idTime[17];
    FormatIdTime(idTime);
    const auto* timeBytes = reinterpret_cast<const uint8_t*>(idTime);
    std::memcpy(footerId, kVykFileIdBase, 16);
    VykIdMixForward(footerId, timeBytes);
    VykIdMixForward(footerId, kVykFooterKey);
    VykIdMixForward(footerId, timeBytes);
}

// Undoes the passes of both ids and compares what is left. The creation time must already be the
// one read from the section, as ValidateSectionId arranges.
bool VykFieldIO::MatchFooterId(const uint8_t* footerId, const uint8_t* fileId) const
{
    char idTime[17];
    FormatIdTime(idTime);
    const auto* timeBytes = reinterpret_cast<const uint8_t*>(idTime);
    uint8_t fromFooter[16];
    uint8_t fromFile[16];
    std::memcpy(fromFooter, footerId, 16);
    std::memcpy(fromFile, fileId, 16);
    // The passes are undone last to first; with time at both ends the order reads the same either
    // way. The results are compared with each other and not with kVykFileIdBase, so an id built on
    // another base still matches if its footer id was derived from it.
    VykIdMixBackward(fromFooter, timeBytes);
    VykIdMixBackward(fromFooter, kVykFooterKey);
    VykIdMixBackward(fromFooter, timeBytes);
    VykIdMixBackward(fromFile, timeBytes);
    return std::memcmp(fromFooter, fromFile, 16) == 0;
}

// Reads through core.file, so an enciphered id comes out deciphered. The position is put back even
// when fewer than 16 bytes were left.
bool VykFieldIO::PeekFooterId(uint8_t* footerId)
{
    VykChainedFile* file = mCore->file;
    if (!IsOpen())
        return false;
    const int64_t position = file->Tell();
    const size_t count = file->Read(footerId, 16);
    file->Seek(position, 0);
    return count == 16;
}

// ---- Reading ----

bool VykFieldIO::ReadBinaryFileHeader()
{
    using namespace vyk_field_io_header_detail;
    VykFieldIOCore& core = *mCore;
    if (!IsOpen())
        return false;
    const int64_t position = core.file->Tell();
    uint8_t header[kHeaderLength] = {};
    const bool complete = core.file->Read(header, kHeaderLength) == kHeaderLength;
    const bool magic = complete && header[20] == 0 &&
                       (std::memcmp(header, kBinaryMagic, kMagicLength) == 0 ||
                        std::memcmp(header, kOlderBinaryMagic, kMagicLength) == 0);
    if (!magic) {
        // Back to where the header was sought, because ReadHeader next tries the same bytes as an
        // ASCII banner.
        core.file->Seek(position, 0);
        return false;
    }
    // Must be known before the version is decoded; ReadFooterAt uses the same byte order for its
    // size and version.
    core.bigEndian = header[22] != 0;
    core.fileVersion = static_cast<int32_t>(LoadWord(header + 23, core.bigEndian));
    return true;
}

// Looks at the first line and goes back to its start, whether or not it is a banner. The version
// is changed only on success.
bool VykFieldIO::ReadAsciiBanner()
{
    VykChainedFile* file = mCore->file;
    if (!IsOpen())
        return false;
    const int64_t position = file->Tell();
    char line[64] = {};
    const char* read = file->ReadString(line, sizeof line, false);
    file->Seek(position, 0);
    if (!read)
        return false;
    char first = 0;
    char separator1 = 0;
    char separator2 = '.';
    char word[64] = {};
    char project[64] = {};
    char fileWord[64] = {};
    int major = 0;
    int minor = 0;
    int revision = 0;
    // "; VYK 7.4.0 project file" fills all nine values.
    const bool threeParts = std::sscanf(line, "%c %63s %d%c%d%c%d %63s %63s", &first, word, &major, &separator1, &minor,
                                        &separator2, &revision, project, fileWord) == 9;
    // With a two-part version such as "7.4 project" the first attempt has already put a space into
    // separator2 before failing at the third number. It must be reset to '.', or the separator
    // check below would refuse a valid banner.
    if (!threeParts) {
        revision = 0;
        separator2 = '.';
        if (std::sscanf(line, "%c %63s %d%c%d %63s %63s", &first, word, &major, &separator1, &minor, project,
                        fileWord) != 7)
            return false;
    }
    if (first != ';' || separator1 != '.' || separator2 != '.')
        return false;
    if (VykString(project).CompareNoCase("project") != 0 || VykString(fileWord).CompareNoCase("file") != 0)
        return false;
    // These two-part versions do not follow the general formula: 2.7 means 2001 here and not 2700.
    // A pair missing from the table falls through to the formula.
    if (!threeParts && std::strcmp(word, "Lumbrex") == 0) {
        struct OlderVersion {
            int major, minor;
            int32_t version;
        };
        static constexpr OlderVersion kOlder[] = {{1, 5, 1000}, {2, 7, 2001}, {3, 0, 3000},
                                                  {4, 0, 4000}, {4, 1, 4001}, {4, 5, 4050}};
        for (const auto& older : kOlder) {
            if (older.major == major && older.minor == minor) {
                mCore->fileVersion = older.version;
                return true;
            }
        }
    }
    // 7.4.0 gives 7 * 1000 + 4 * 100 + 0 = 7400. Unsigned arithmetic lets an absurdly large major
    // number wrap instead of overflowing.
    const uint32_t version = static_cast<uint32_t>(major) * 1000u + static_cast<uint32_t>(minor % 10) * 100u +
                             static_cast<uint32_t>(revision % 100);
    mCore->fileVersion = static_cast<int32_t>(version);
    return true;
}

// The steps build on one another: header or banner, record width, extension, supported version,
// CRC, cipher layer, sections. On false, mStatus tells a real error from a mere mismatch of record
// width, which sets no code.
bool VykFieldIO::ReadHeader(bool reportCorrupt, bool checkCrc, bool parseSections, VykHeaderInfo* info)
{
    VykFieldIOCore& core = *mCore;
    if (info) {
        info->resolution.valid = false;
        info->timeStampPresent = false;
    }
    if (IsOpen() && ReadBinaryFileHeader()) {
        core.binary = true;
    } else {
        if (!ReadAsciiBanner()) {
            if (reportCorrupt) {
                mStatus->SetCodeMessage(VykStatus::UnknownError, "File is corrupted %s", core.fileName.Buffer());
                return false;
            }
            // Without reportCorrupt a file with neither header nor banner is taken as ASCII of
            // version 1000.
            core.fileVersion = 1000;
        }
        core.binary = false;
    }
    // A version that does not suit the record width: the caller retries with
    // the other variant.
    const uint32_t headerVersion = static_cast<uint32_t>(core.fileVersion);
    // Judged by the version in the file header, before the extension replaces it: a 5800 file
    // shows 3000 here and needs the narrow records. Versions 7401 to 7499 pass with either width.
    if ((core.is64 && headerVersion <= 7400) || (!core.is64 && headerVersion >= 7500))
        return false;
    core.version2OrLater = core.fileVersion >= 2000;

    // Stays as it is when there is no extension, so the seek below then returns to the start of
    // the content.
    int64_t position = core.file->Tell();
    if (!ReadHeaderExtension(&position, info))
        return false;
    core.file->Seek(position, 0);

    int32_t major = 0;
    int32_t minor = 0;
    int32_t revision = 0;
    // This is now the extension's version, if there was one. Unsigned, a negative version turns
    // into a huge major number and is refused.
    const uint32_t version = static_cast<uint32_t>(core.fileVersion);
    major = static_cast<int32_t>(version / 1000);
    minor = static_cast<int32_t>((version % 1000) / 100);
    revision = static_cast<int32_t>(version % 100);
    if (version / 1000 > 7 || (major == 7 && !core.version7Mode)) {
        mStatus->SetCodeMessage(VykStatus::UnsupportedFileVersion,
                                "VYK file version %d.%d.%d is not supported in this product", major, minor, revision);
        // No section starts remain, but the refused version is kept in sectionVersions.
        core.sectionStarts.Clear();
        core.sectionVersions.Clear();
        core.sectionVersions.Add(core.fileVersion);
        return false;
    }
    if (core.encrypted) {
        // Comes before the key block is read; CheckCrc leaves the position alone, so the key block
        // is still next.
        if (checkCrc && !CheckCrc())
            return false;
        uint8_t key[VykBlockCipher::kKeySize];
        if (!ReadCipherKeyBlock(key))
            return false;
        // Everything after the key block is read through the cipher layer.
        core.file = new VykCipherFile(key, core.file->Tell(), core.file, VykChainedFile::kChainReading, true);
    }
    // Has to follow the cipher layer, because the footers of an encrypted file are enciphered too
    // and are read through core.file.
    if (core.binary) {
        if (!LocateSections())
            return false;
    } else {
        UseSingleSection();
    }
    if (parseSections)
        return OpenSection(0);
    return true;
}

// Returns true without touching position when the extension is missing, as it is optional.
// Otherwise position receives the place where reading goes on.
bool VykFieldIO::ReadHeaderExtension(int64_t* position, VykHeaderInfo* info)
{
    VykFieldIOCore& core = *mCore;
    if (!IsOpen())
        return false;
    VykFieldList* list = MakeFieldList(core.file->Tell());
    int64_t next = 0;
    if (!list->FindLeadingBlock("VYKHeaderExtension", &next)) {
        DestroyFieldList(list);
        return true;
    }
    *position = next;
    if (!list->ParseBlock()) {
        DestroyFieldList(list);
        mStatus->SetCodeMessage(VykStatus::InvalidFile, "File is corrupted %s", core.fileName.Buffer());
        return false;
    }
    // The Read functions work on core.currentFields, so the extension's list takes its place for a
    // while. From here on failures go into result rather than returning, so that the list is put
    // back and destroyed at the end.
    VykFieldList* const previousFields = core.currentFields;
    core.currentFields = list;
    bool result = true;
    const int32_t headerVersion = ReadIntField("VYKHeaderVersion", 0);
    core.fileVersion = ReadIntField("VYKVersion", 0);
    if (info)
        info->fileVersion = core.fileVersion;
    if (core.binary) {
        const int32_t encryption = ReadIntField("EncryptionType", 0);
        core.encrypted = encryption == 1;
        if (encryption != 0 && encryption != 1) {
            mStatus->SetCodeMessage(VykStatus::UnknownError, "Encryption type is not supported");
            result = false;
        }
    }
    // The order of the tests matters: EndReadBlock is reached only if BeginReadBlock succeeded.
    if (info && headerVersion > 1000 && BeginReadField("CurrentCameraResolution") && BeginReadBlock()) {
        info->resolution.cameraName = ReadStringField("CameraName", "");
        info->resolution.resolutionMode = ReadStringField("CameraResolutionMode", "");
        info->resolution.width = ReadDoubleField("CameraResolutionW", 0.0);
        info->resolution.height = ReadDoubleField("CameraResolutionH", 0.0);
        info->resolution.valid = true;
        EndReadBlock();
    }
    if (info && headerVersion > 1001) {
        if (BeginReadField("CreationTimeStamp") && BeginReadBlock()) {
            // These values go to the caller's info only. The creation time used for the ids comes
            // from the section's CreationTime field.
            if (ReadIntField("Version", 0) >= 1000) {
                info->timeStampPresent = true;
                info->year = ReadIntField("Year", 0);
                info->month = ReadIntField("Month", 0);
                info->day = ReadIntField("Day", 0);
                info->hour = ReadIntField("Hour", 0);
                info->minute = ReadIntField("Minute", 0);
                info->second = ReadIntField("Second", 0);
                info->millisecond = ReadIntField("Millisecond", 0);
            }
            EndReadBlock();
        }
        info->creator = ReadStringField("Creator", "");
    }
    // The time-code definition is the file's, whether or not the caller asked
    // for the header information: stored times depend on it.
    if (headerVersion > 1002 && BeginReadField("OtherFlags") && BeginReadBlock()) {
        if (info) {
            info->flagPLE = ReadIntField("FlagPLE", 0) == 1;
            info->flagIOPlugin = ReadIntField("FlagIOPlugin", 0) == 1;
        }
        // Matches the writer, which puts header version 1004 and TCDefinition into files from
        // version 7700 on.
        if (headerVersion > 1003)
            core.timeCodeDefinition = ReadIntField("TCDefinition", 0);
        EndReadBlock();
    }
    // A nested block that did not parse has set code 7.
    if (mStatus->GetCode() == VykStatus::InvalidFile)
        result = false;
    // Runs while the extension's list is still current, so the handler can read fields of its own
    // from it. It is skipped after a failure, and its answer becomes the result.
    if (result && info)
        result = info->OnReadExtension(this);
    // Put back before the list is destroyed, so that currentFields does not point at a destroyed
    // list.
    core.currentFields = previousFields;
    DestroyFieldList(list);
    return result;
}

// Looks for a footer that ends at end and leaves the file there, or at 0 for a negative end. The
// out parameters may be null and are set only on success.
bool VykFieldIO::ReadFooterAt(int64_t end, int64_t* sectionStart, int32_t* sectionVersion)
{
    using namespace vyk_field_io_header_detail;
    VykChainedFile* file = mCore->file;
    if (!IsOpen())
        return false;
    const int64_t fileEnd = FindFileEnd();
    // 144 is the 128-byte block plus the 16-byte magic. Rounding end down allows up to 15 bytes
    // after the footer: ends of 1152 and 1160 both give 1008.
    const int64_t blockStart = end - end % 16 - 144;
    // The footer must lie wholly within the file.
    if (end < 0 || end > fileEnd || blockStart < 0) {
        file->Seek(end < 0 ? 0 : end, 0);
        return false;
    }
    uint8_t block[kFooterBlockLength];
    uint8_t magic[16];
    bool found = file->Seek(blockStart, 0) && file->Read(block, sizeof block) == sizeof block &&
                 file->Read(magic, sizeof magic) == sizeof magic &&
                 std::memcmp(magic, kVykFooterMagic, sizeof magic) == 0;
    // The words after the size and version are always zero.
    for (size_t i = 8; found && i < sizeof block; ++i)
        found = block[i] == 0;
    file->Seek(end, 0);
    if (!found)
        return false;
    // The size counts back from the size field to the section's start; 0 marks the first section.
    // A wrong size can give a negative start here, so callers check it.
    const uint32_t size = LoadWord(block, mCore->bigEndian);
    if (sectionStart)
        *sectionStart = size != 0 ? blockStart - static_cast<int64_t>(size) : 0;
    if (sectionVersion)
        *sectionVersion = static_cast<int32_t>(LoadWord(block + 4, mCore->bigEndian));
    return true;
}

// Needs the section lists that LocateSections fills, and walks the same footers again to confirm
// them.
bool VykFieldIO::HasFooterAtEnd()
{
    if (!IsOpen() || !mCore->binary)
        return false;
    VykFieldIOCore& core = *mCore;
    const int64_t position = core.file->Tell();
    const int64_t end = FindFileEnd();
    int64_t start = 0;
    int32_t version = 0;
    bool found = end >= 0 && ReadFooterAt(end, &start, &version);
    // The footer must close the last section found, the footer that ends
    // where each later section starts must close the one before it, down to
    // the footer of section 0 (start 0) with the version of the file's
    // header; the last byte of the padding of the footer at the end, just
    // before its size field, is zero.
    const int count = core.sectionStarts.GetCount();
    // With sections starting at 100, 4096 and 8192, the footer at the end must give 8192, the one
    // ending at 8192 must give 4096, and the one ending at 4096 must give 0.
    int64_t sectionEnd = end;
    for (int i = count - 1; found && i >= 1; --i) {
        found = start == core.sectionStarts[i];
        sectionEnd = start;
        found = found && ReadFooterAt(sectionEnd, &start, &version);
    }
    // After the loop, start and version are those of section 0. A stored version of 0 is accepted
    // as unstated.
    found = found && count > 0 && start == 0 && (version == 0 || version == core.fileVersion);
    if (found) {
        uint8_t pad = 1;
        const int64_t sizeField = end - end % 16 - 144;
        found = core.file->Seek(sizeField - 1, 0) && core.file->Read(&pad, 1) == 1 && pad == 0;
    }
    core.file->Seek(position, 0);
    return found;
}

// Must be called with the file at the start of the first section, and leaves it there. A file
// without footers is no failure: it counts as one section.
bool VykFieldIO::LocateSections()
{
    VykFieldIOCore& core = *mCore;
    if (!IsOpen())
        return false;
    const int64_t firstStart = core.file->Tell();
    UseSingleSection();
    // Footers are read from the last to the first; the later sections are
    // gathered backwards and put in file order at the end.
    VykArray<int64_t> laterStarts;
    VykArray<int32_t> laterVersions;
    int64_t end = FindFileEnd();
    int64_t start = 0;
    int32_t version = 0;
    while (ReadFooterAt(end, &start, &version)) {
        // A start must lie before its own end, so end shrinks with each turn and the loop comes to
        // a stop.
        if (start >= end)
            break;
        if (start == 0) {
            // The footer's version takes the place of the one from the header, unless it is 0.
            if (version != 0)
                core.sectionVersions[0] = version;
            break;
        }
        // A later section starts after the first one and leaves room before
        // its footer for at least its null record and footer id; anything
        // else is not a section of this file.
        const int64_t sizeField = end - end % 16 - 144;
        // Three record words and a length byte for the null record, 16 bytes of footer id and at
        // least one of padding. With 4-byte words that is 12 + 1 + 16 + 1 = 30.
        const int64_t smallest = 3 * core.GetRecordWordWidth() + 1 + 16 + 1;
        if (start <= firstStart || start > sizeField - smallest)
            break;
        laterStarts.Add(start);
        // A later section whose footer gives version 0 is taken as 4000.
        laterVersions.Add(version != 0 ? version : 4000);
        end = start;
    }
    // Also reached when the walk ended early; the sections accepted up to then are kept.
    for (int i = laterStarts.GetCount() - 1; i >= 0; --i) {
        core.sectionStarts.Add(laterStarts[i]);
        core.sectionVersions.Add(laterVersions[i]);
    }
    core.file->Seek(firstStart, 0);
    return true;
}

// Resets the lists to one section that starts at the current position and has the file's version.
// LocateSections then adds the later ones behind it.
void VykFieldIO::UseSingleSection()
{
    VykFieldIOCore& core = *mCore;
    core.sectionStarts.Clear();
    core.sectionVersions.Clear();
    core.sectionStarts.Add(core.file ? core.file->Tell() : 0);
    core.sectionVersions.Add(core.fileVersion);
}

// Call it when the section's top level has been read and the file stands right behind it.
bool VykFieldIO::ValidateSectionId()
{
    VykFieldIOCore& core = *mCore;
    if (!IsOpen())
        return false;
    // The footer id follows the top level; reading values may move the file.
    const int64_t afterTopLevel = core.file->Tell();
    uint8_t fileId[16] = {};
    bool idFound = false;
    if (BeginReadField("FileId")) {
        int32_t size = 0;
        const void* raw = ReadRaw(&size);
        // An id of another length counts as missing, and the Source field is then tried.
        if (raw && size == 16) {
            std::memcpy(fileId, raw, 16);
            idFound = true;
        }
        EndReadField();
    }
    if (!idFound && BeginReadField("Source")) {
        // An older writer's id: its text, at most 16 bytes, zero-filled.
        const char* source = ReadString();
        if (source) {
            const size_t length = std::strlen(source);
            std::memcpy(fileId, source, length < 16 ? length : 16);
            idFound = true;
        }
        EndReadField();
    }
    bool timeFound = false;
    if (BeginReadField("CreationTime")) {
        // This also sets the current creation time, which MatchFooterId needs below. A null text
        // counts as no time.
        timeFound = ParseCreationTime(ReadString());
        EndReadField();
    }
    // The fields go back to their beginning for the next reader, and the file returns to the
    // footer id before it is peeked at.
    RewindFields();
    core.file->Seek(afterTopLevel, 0);
    uint8_t footerId[16];
    const bool peeked = PeekFooterId(footerId);
    // With both id and time present the footer id decides. One without the other is invalid. With
    // neither, a section passes unless it is the last and bytes still follow its top level.
    if (idFound && timeFound)
        return peeked && MatchFooterId(footerId, fileId);
    if (idFound || timeFound)
        return false;
    const bool lastSection = core.currentSection == core.sectionStarts.GetCount() - 1;
    return !(lastSection && afterTopLevel < FindFileEnd());
}

bool VykFieldIO::CheckCrc()
{
    VykFieldIOCore& core = *mCore;
    // True here means that there is nothing to check: the CRC is examined only in encrypted binary
    // files with an open raw file.
    if (core.openKind == 1 || !core.rawFile || !core.rawFile->IsOpen() || !(core.binary && core.encrypted))
        return true;
    // The check reads the whole file beneath any cipher layer and leaves its
    // position as it was.
    VykCrcFile* crc = new VykCrcFile(0, core.rawFile, VykChainedFile::kChainReading, false);
    const bool valid = crc->HasValidCrc();
    // Deleted before the result is acted on, so both ways out release it.
    delete crc;
    if (valid)
        return true;
    mStatus->SetCodeMessage(VykStatus::UnknownError, "CRC check failed");
    return false;
}
