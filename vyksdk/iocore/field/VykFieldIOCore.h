// The state of one VykFieldIO: the open file chain, the field lists being
// read, the sections, the options and the record stack of the binary encoder.
// Two variants differ only in the width of the binary record header words:
// VykFieldIOCore32 (files below version 7500) and VykFieldIOCore64.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykSet.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/foundation/VykTemporaryFolders.h"

#include <cstdint>

class VykChainedFile;
class VykEmbeddedFileCallback;
class VykFieldList;
class VykWriterOrigin;
class VykXRefResolver;

class VykFieldIOCore
{
public:
    // Depth of the record stack: the top level and 199 blocks below it.
    static constexpr uint32_t kRecordLevels = 200;

    VykFieldIOCore(const VykFieldIOCore&) = delete;
    VykFieldIOCore& operator=(const VykFieldIOCore&) = delete;

    // The record entry of a level: the start position of the record most
    // recently begun there (0: none open), its end offset, value count and
    // value-list length. A level at or beyond kRecordLevels is never stored:
    // the setters ignore it, the getters give 0 and the addresses null.
    virtual void SetRecordStart(uint32_t level, uint64_t value) = 0;
    virtual void SetRecordEndOffset(uint32_t level, uint64_t value) = 0;
    virtual void SetRecordValueCount(uint32_t level, uint64_t value) = 0;
    virtual void SetRecordValueListLength(uint32_t level, uint64_t value) = 0;
    virtual uint64_t GetRecordStart(uint32_t level) const = 0;
    virtual uint64_t GetRecordEndOffset(uint32_t level) const = 0;
    virtual uint64_t GetRecordValueCount(uint32_t level) const = 0;
    virtual uint64_t GetRecordValueListLength(uint32_t level) const = 0;
    // The stored words themselves, in the machine's byte order, so that a
    // record header can be written straight from the entry.
    virtual void* GetRecordStartAddress(uint32_t level) = 0;
    virtual void* GetRecordEndOffsetAddress(uint32_t level) = 0;
    virtual void* GetRecordValueCountAddress(uint32_t level) = 0;
    virtual void* GetRecordValueListLengthAddress(uint32_t level) = 0;
    // 4 in the 32-bit variant, 8 in the 64-bit one.
    virtual int GetRecordStartWidth() const = 0;
    virtual int GetRecordEndOffsetWidth() const = 0;
    virtual int GetRecordValueCountWidth() const = 0;
    virtual int GetRecordValueListLengthWidth() const = 0;
    virtual ~VykFieldIOCore();

    // The width of every record header word, 4 or 8.
    int GetRecordWordWidth() const { return is64 ? 8 : 4; }

    VykStatus* status = nullptr;
    // The chained file opened on the path, stream, memory block or attached file.
    VykChainedFile* rawFile = nullptr;
    // Every read and write goes through it: rawFile, or a layer over it. Owned;
    // deleting it deletes rawFile too.
    VykChainedFile* file = nullptr;
    // The parsed top level of the open section (owned) and the list the read
    // interface addresses (the section's or a nested block's).
    VykFieldList* sectionFields = nullptr;
    VykFieldList* currentFields = nullptr;
    // The list of section 0, kept for a later reopening of that section.
    bool section0Cached = false;
    VykFieldList* section0Fields = nullptr;
    // 0 while no field is open for writing; 1 after a field is begun, plus one per value.
    int32_t openFieldValues = 0;
    int32_t is64 = 0;
    uint32_t recordDepth = 0;
    int32_t blockDepth = 0;
    // The ASCII writer's two line counters.
    int32_t asciiLineValues = 0;
    int32_t asciiLineColumn = 0;
    // ASCII line width: 120, or 256 in version-7 mode.
    int32_t lineWidth = 120;
    // The characters the ASCII writer replaces by entities, and a terminating 0.
    char entityChars[4] = {'"', '\n', '\r', '\0'};
    // Start offset and file version of every section, in file order.
    VykArray<int64_t> sectionStarts;
    VykArray<int32_t> sectionVersions;
    int32_t currentSection = -1;
    // 1 while a section is open for writing (its footer is still due).
    int32_t writeState = 0;
    bool version2OrLater = false;
    bool binary = false;
    bool bigEndian = false;
    bool encrypted = false;
    // Read/write buffer in KB for files opened by path.
    int32_t cacheKB = 8;
    bool version7Mode = false;
    bool compressionEnabled = false;
    int32_t compressionMinSize = 1024;
    int32_t compressionLevel = 3;
    // 0 or 127; replaced by the file's "TCDefinition" on reading.
    int32_t timeCodeDefinition = 127;
    // major * 1000 + minor * 100 + revision.
    int32_t fileVersion = 7700;
    // 0 opened for reading, 1 created for writing, 2 opened for reading and writing.
    int32_t openKind = 0;
    VykString folder;
    VykString fullPath;
    VykString fileName;
    VykString openedPath;
    // The path and system error of the last create that failed to open its
    // file; kept through the reset that follows (0 after a create that opened).
    VykString createFailedPath;
    int createError = 0;
    // The project folder of the earlier file of a file written in place (no
    // write unit current at its create): removed once the new file closes.
    VykString staleProjectFolder;
    // Kept for the caller; never read here.
    void* callerData = nullptr;
    // The writer that created the file; one that is not built in (a plug-in
    // library's) gets "OtherFlags" with "FlagIOPlugin".
    VykWriterOrigin* writer = nullptr;
    // The memory block of a file created in memory belongs to the field IO
    // until Close hands it out; it is freed when it is not handed out.
    bool ownsMemoryBlock = false;
    // Holds the texts returned by the path helpers.
    VykString scratchPath;
    VykString mediaFolder;
    // The part of mediaFolder that the caller chose or that was made private
    // for it: the folders below it are never reached over a symbolic link.
    VykString mediaRoot;
    // Where media go that have no other place (a file without a path, a media
    // folder that cannot be made): a private folder of temporaryFolders, else
    // of ownTemporaryFolders, made on first need.
    VykString privateFolder;
    VykTemporaryFolders* temporaryFolders = nullptr;
    VykTemporaryFolders ownTemporaryFolders;
    VykXRefResolver* xrefResolver = nullptr;
    // Year, month, day, hour, minute, second, millisecond.
    int32_t creationTime[7] = {};
    // The open section holds a password that was not given yet.
    bool passwordProtected = false;
    VykString storedPassword;
    // Names of embedded media files: 1 written or extracted to disk, 2 handed to the callback.
    VykCharPtrSet embeddedNames{20};
    bool extractCalled = false;
    // The last extraction could not write into its base folder.
    bool extractionUnplaced = false;
    // Why the last extraction refused its file ("<path>: <cause>"), empty
    // when it did not.
    VykString extractionRefusal;
    // A value of the open file was found malformed (an array whose count
    // contradicts its bytes, a blob shorter than its count): the file is
    // corrupt, whatever a reader reports after it.
    bool corruptValue = false;
    bool oldLayout = false;
    VykEmbeddedFileCallback* embeddedFileCallback = nullptr;

protected:
    explicit VykFieldIOCore(bool wide);
};

// The record stack for one word width.
template <typename Word>
class VykFieldIOCoreOfWidth : public VykFieldIOCore
{
public:
    void SetRecordStart(uint32_t level, uint64_t value) override { Set(level, &Entry::start, value); }
    void SetRecordEndOffset(uint32_t level, uint64_t value) override { Set(level, &Entry::endOffset, value); }
    void SetRecordValueCount(uint32_t level, uint64_t value) override { Set(level, &Entry::valueCount, value); }
    void SetRecordValueListLength(uint32_t level, uint64_t value) override
    {
        Set(level, &Entry::valueListLength, value);
    }
    uint64_t GetRecordStart(uint32_t level) const override { return Get(level, &Entry::start); }
    uint64_t GetRecordEndOffset(uint32_t level) const override { return Get(level, &Entry::endOffset); }
    uint64_t GetRecordValueCount(uint32_t level) const override { return Get(level, &Entry::valueCount); }
    uint64_t GetRecordValueListLength(uint32_t level) const override { return Get(level, &Entry::valueListLength); }
    void* GetRecordStartAddress(uint32_t level) override { return Address(level, &Entry::start); }
    void* GetRecordEndOffsetAddress(uint32_t level) override { return Address(level, &Entry::endOffset); }
    void* GetRecordValueCountAddress(uint32_t level) override { return Address(level, &Entry::valueCount); }
    void* GetRecordValueListLengthAddress(uint32_t level) override { return Address(level, &Entry::valueListLength); }
    int GetRecordStartWidth() const override { return sizeof(Word); }
    int GetRecordEndOffsetWidth() const override { return sizeof(Word); }
    int GetRecordValueCountWidth() const override { return sizeof(Word); }
    int GetRecordValueListLengthWidth() const override { return sizeof(Word); }

protected:
    VykFieldIOCoreOfWidth() : VykFieldIOCore(sizeof(Word) == 8) {}

private:
    struct Entry {
        Word start = 0;
        Word endOffset = 0;
        Word valueCount = 0;
        Word valueListLength = 0;
    };

    void Set(uint32_t level, Word Entry::*field, uint64_t value)
    {
        if (level < kRecordLevels)
            mEntries[level].*field = static_cast<Word>(value);
    }

    uint64_t Get(uint32_t level, Word Entry::*field) const
    {
        return level < kRecordLevels ? static_cast<uint64_t>(mEntries[level].*field) : 0;
    }

    void* Address(uint32_t level, Word Entry::*field)
    {
        return level < kRecordLevels ? &(mEntries[level].*field) : nullptr;
    }

    Entry mEntries[kRecordLevels];
};

class VykFieldIOCore32 final : public VykFieldIOCoreOfWidth<uint32_t>
{
public:
    VykFieldIOCore32() = default;
};

class VykFieldIOCore64 final : public VykFieldIOCoreOfWidth<uint64_t>
{
public:
    VykFieldIOCore64() = default;
};
