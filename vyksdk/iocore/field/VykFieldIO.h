// The field reader and writer of one VYK file. It hides where the bytes come
// from (a path, a project folder, a caller's stream, a memory block or an open
// VykFile), which layout the file has (binary or ASCII) and whether its content
// is enciphered. Failures go into the caller's VykStatus: code 1 for open,
// create, write and format failures, 3 for misuse of the write interface, 6 for
// an unsupported file version, 7 for a corrupt file or section. Writing stops at
// the first error.
#pragma once

#include "vyksdk/iocore/field/VykFieldIOCore.h"
#include "vyksdk/iocore/field/VykHeaderInfo.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/foundation/VykTimeSpan.h"
#include "vyksdk/kernel/VykClassId.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

class VykBinaryBlockView;
class VykBinaryRecordRun;
class VykChainedFile;
class VykContainedFile;
class VykEmbeddedFileCallback;
class VykFieldInstance;
class VykFieldList;
class VykFieldWriteValues;
class VykFile;
class VykIOStream;
class VykWriterOrigin;
class VykTemporaryFolders;
class VykXRefResolver;
template <typename T>
struct VykFieldArray;

class VykFieldIO
{
public:
    // Binary files from version 7500 on use 64-bit record header words; the
    // header reader refuses a file whose version does not suit the variant,
    // silently, so a reader may retry with the other one.
    VykFieldIO(bool is64BitOffsets, VykStatus* status);
    VykFieldIO(const VykFieldIO&) = delete;
    VykFieldIO& operator=(const VykFieldIO&) = delete;
    // Finishes a binary section still being written (null record and footer)
    // and closes the file.
    virtual ~VykFieldIO();

    // Field IO objects made with new live in blocks of the allocation hooks.
    static void* operator new(size_t size);
    static void operator delete(void* block);

    // ---- Opening for reading ----
    // Each reads the header; parseSections opens section 0 afterwards. info
    // (may be null) receives the header extension. data is kept for the caller.
    // A failed open leaves the object closed.

    // A file that may have a project folder (path with ".vyd") beside it; that
    // folder's "Project.txt", else "Project.bin", is then opened instead.
    bool OpenProject(const char* path, void* data = nullptr, bool checkCrc = false, bool parseSections = true,
                     VykHeaderInfo* info = nullptr);
    bool OpenFile(const char* path, void* data = nullptr, bool checkCrc = false, bool parseSections = true,
                  VykHeaderInfo* info = nullptr);
    bool OpenStream(VykIOStream* stream, void* streamData, void* data = nullptr, bool checkCrc = false,
                    bool parseSections = true, VykHeaderInfo* info = nullptr);
    // A caller's memory block, read (and, for AppendSection, written) in place.
    // A block that grows must come from VykMalloc; the final block is handed
    // back by Close(buffer, size).
    bool OpenMemory(void* block, uint64_t size, void* data = nullptr, bool checkCrc = false,
                    bool parseSections = true, VykHeaderInfo* info = nullptr);
    // An already open file, used without taking ownership. A file opened
    // "r+" or "w+" is open for update: AppendSection may write to it.
    bool OpenFileObject(VykFile* file, void* data = nullptr, bool checkCrc = false, bool parseSections = true,
                        VykHeaderInfo* info = nullptr);

    // ---- Creating for writing ----
    // binary chooses the layout; encrypted counts only with binary. The file
    // version asked for (version, or info's) goes through MapWriteVersion.

    // OpenFileForWriting with info's version (0 without info), then WriteHeader.
    bool CreateFile(const char* path, VykWriterOrigin* writer, bool binary, bool encrypted,
                    VykHeaderInfo* info = nullptr);
    // Creates path (".vyk" appended unless its extension is "vyk" or "tmp");
    // no header is written. The earlier file's ".vyd" project folder goes with
    // it: when the write unit current on the thread commits, else once the
    // new file closes. A file that does not open leaves both alone.
    bool OpenFileForWriting(const char* path, VykWriterOrigin* writer, int32_t version, bool binary, bool encrypted);
    bool CreateStream(VykIOStream* stream, void* streamData, VykWriterOrigin* writer, bool binary, bool encrypted,
                      VykHeaderInfo* info = nullptr);
    bool OpenStreamForWriting(VykIOStream* stream, void* streamData, VykWriterOrigin* writer, int32_t version,
                              bool binary, bool encrypted);
    // Writes into a growable memory file that starts with block (a VykMalloc
    // block, which the field IO then holds); Close(buffer, size) hands the
    // final block to the caller, a Close without them frees it.
    bool CreateMemory(void* block, uint64_t size, VykWriterOrigin* writer, bool binary, bool encrypted,
                      VykHeaderInfo* info = nullptr);
    // Creates path unchanged, keeping the creation time already set.
    bool CreateFileInPlace(const char* path, VykWriterOrigin* writer, bool binary, bool encrypted,
                           VykHeaderInfo* info = nullptr);

    // ---- Closing and replacing ----
    // Writes a pending binary footer and closes. With both pointers given, a
    // file created in memory hands its block (then the caller's, to free with
    // VykFree) and size through them. Always true.
    bool Close(void** buffer = nullptr, int64_t* size = nullptr);
    // path with ".vyk" appended unless its extension is "vyk", then with the
    // extension ".tmp"; the text lives until the next call.
    const char* GetTemporaryFileName(const char* path);
    // Moves the file saved under GetTemporaryFileName(path) over path (".vyk"
    // appended unless present) and removes the old project folder. The old file
    // is replaced only when the temporary file exists, and is never removed
    // before the new one has taken its place. Failures are written into message
    // (at most messageSize bytes, 260 when 0; may be null), not the status.
    bool ReplaceWithTemporaryFile(const char* path, char* message, int messageSize);
    // The version a writer really writes: 5800, 6100 and 7100 to 7700 in
    // steps of 100 stay; 7000 and 7099 become 7100; anything else 7700.
    static int32_t MapWriteVersion(int32_t version);
    // The block and size of a file created in memory; other files leave both untouched.
    void GetMemoryBuffer(void** buffer, int64_t* size);

    // ---- Versions ----
    // The number of a version identifier such as "VYK202000"; -1 for an unknown,
    // empty or null text.
    static int32_t GetVersionNumber(const char* identifier);
    // major = version / 1000, minor = (version % 1000) / 100, revision = version % 100.
    static void SplitVersion(int32_t version, int32_t* major, int32_t* minor, int32_t* revision);

    // ---- Queries and settings ----
    int32_t GetFileVersion() const { return mCore->fileVersion; }
    bool IsBinary() const { return mCore->binary; }
    bool IsEncrypted() const { return mCore->encrypted; }
    bool IsVersion2OrLater() const { return mCore->version2OrLater; }
    void SetVersion2OrLater(bool on) { mCore->version2OrLater = on; }
    // The file name with its extension ("Project" for a project folder).
    const char* GetFileName() const { return mCore->fileName.Buffer(); }
    const char* GetFullPath() const { return mCore->fullPath.Buffer(); }
    const char* GetOpenedPath() const { return mCore->openedPath.Buffer(); }
    // The path and system error number of the last CreateFile whose file
    // could not be opened; 0 when the last create opened its file.
    const char* GetCreateFailedPath() const { return mCore->createFailedPath.Buffer(); }
    int GetCreateError() const { return mCore->createError; }
    const char* GetFolder() const { return mCore->folder.Buffer(); }
    int32_t GetTimeCodeDefinition() const { return mCore->timeCodeDefinition; }
    // True when stored times use the older tick rate: file version not 7600
    // and time-code definition 127.
    bool UsesOldFileTickRate() const { return mCore->fileVersion != 7600 && mCore->timeCodeDefinition == 127; }
    void SetXRefResolver(VykXRefResolver* resolver) { mCore->xrefResolver = resolver; }
    VykXRefResolver* GetXRefResolver() const { return mCore->xrefResolver; }
    bool IsOldLayout() const { return mCore->oldLayout; }
    void SetOldLayout(bool on) { mCore->oldLayout = on; }
    void SetEmbeddedFileCallback(VykEmbeddedFileCallback* callback) { mCore->embeddedFileCallback = callback; }
    bool HasEmbeddedFileCallback() const { return mCore->embeddedFileCallback != nullptr; }
    bool WasExtractCalled() const { return mCore->extractCalled; }
    VykStatus* GetStatus() const { return mStatus; }
    bool IsOpen() const;

    // ---- The file's folders and embedded media ----
    // Texts returned as const char* live in an inner buffer until the next
    // such call.

    // The full path with its extension replaced and "/" appended; an existing
    // folder is returned as it is, a missing one only with create (made in
    // the file's folder, never through a symbolic link of that name; when
    // that fails, code 1 "Unable to create directory %s" and the path is
    // still returned). Empty without create, or for a file without a path.
    VykString GetSideFolder(bool create, const char* extension);
    VykString GetProjectFolder(bool create) { return GetSideFolder(create, ".vyd"); }
    // The media folder ("/"-terminated), made with create when not known yet:
    // through the resolver's projects when a resolver is set (preferredFolder
    // counts only then), else the ".vym" folder beside the file.
    VykString GetMediaFolder(bool create, const char* preferredFolder = nullptr);
    // Finds or makes a media folder: the one already known, preferredFolder,
    // the "EmbeddedFileProject" project, the ".vym" folder beside the file,
    // the "TemporaryFileProject" project, a ".vym" folder in the private
    // folder (GetPrivateFolder); the first that can be made becomes the media
    // folder. A step whose folder is a symbolic link still ends the search:
    // its files are then refused, never written through the link.
    bool GetProjectMediaFolder(VykXRefResolver* resolver, VykString& out, const char* preferredFolder);
    // The folder of a template name inside the media folder: templates/a/b for
    // "a.b.c", made as it goes. Empty when there is no media folder, or when
    // a dotted part is not a plain name (empty, "." or "..", or holding a
    // separator): nothing is made then.
    VykString GetTemplatesFolder(const char* name, bool create);
    // A folder the caller chose for the media, used as it is.
    void SetExtractionFolder(const char* path)
    {
        mCore->mediaFolder = path ? path : "";
        mCore->mediaRoot = mCore->mediaFolder;
    }
    const char* GetExtractionFolder() const { return mCore->mediaFolder.Buffer(); }
    // path relative to the file's folder.
    const char* GetRelativeFilePath(const char* path);
    const char* GetRelativeFolderPath(const char* path);
    // The file's folder joined with name and cleaned; an absolute name alone.
    const char* GetFullFilePath(const char* name);
    const char* GetAbsolutePath(const char* name) { return GetFullFilePath(name); }

    // Writes the bytes of a media file as one raw value of the open field,
    // once per path and file: a path met before writes nothing and succeeds.
    // The embedded-file callback may supply the bytes or refuse the file;
    // fallbackPath is read when path cannot be. False for a folder, a missing
    // file, a file above 2 GiB and a refusal. A file that shrinks while it is
    // read is padded with zero bytes and reported (code 1).
    bool WriteEmbeddedFile(const VykString& path, const VykString& fallbackPath, const VykClassId& classId);
    // Extracts the raw values of the current field (the "Content" of a media
    // object) into a file named after fileName: in folder when given, else
    // the media folder, else (a file without a path) the private folder. A
    // second file of the same name goes into "1/", "2/" and so on. fileName
    // and relativeName receive where the bytes are; extracted (may be null)
    // whether this call wrote them. The callback may take the bytes instead.
    // Only the plain file-name part of fileName is used: a name that is empty,
    // "." or ".." writes nothing and fails. The file is written under a fresh
    // name and then takes its own; no symbolic link below the folder's root
    // (GetContainedRoot) is followed: a link in the way refuses the file
    // (false, GetExtractionRefusal says why) and nothing is written elsewhere.
    virtual bool ExtractEmbeddedFile(VykString& fileName, VykString& relativeName, const char* folder,
                                     bool* extracted, const VykClassId& classId);
    // Whether the last ExtractEmbeddedFile could not write its file into its
    // base folder (the folder given, else the media folder): the bytes went
    // loose into the temporary folder, or nowhere.
    bool WasExtractionUnplaced() const { return mCore->extractionUnplaced; }
    // Why the last ExtractEmbeddedFile refused its file ("<path>: <cause>");
    // empty when it did not.
    const VykString& GetExtractionRefusal() const { return mCore->extractionRefusal; }
    // Splits a folder into the folder the caller chose or the SDK made for
    // the media (the media root when folder lies in it, else folder itself)
    // and the rest, below which nothing is reached over a symbolic link.
    void GetContainedRoot(const VykString& folder, VykString& root, VykString& relative) const;
    // Opens a fresh file for name (which may hold sub-folders) in folder, as
    // ExtractEmbeddedFile writes its files; false, with the reason in
    // GetExtractionRefusal for a link in the way.
    bool OpenContainedFile(const VykString& folder, const VykString& name, VykContainedFile& file);
    // The list that keeps the private folder (for a reader, the manager's,
    // so that extracted media outlive the reader); null: the field IO's own,
    // removed when the field IO is destroyed.
    void SetTemporaryFolders(VykTemporaryFolders* folders) { mCore->temporaryFolders = folders; }
    // The private folder ("/"-terminated): new, owner-only, never a name
    // known beforehand; made on first need. Empty when it cannot be made.
    VykString GetPrivateFolder();
    // target = baseFolder + name, or baseFolder + "N/" + name with the first
    // N from 1 on whose path is not among the embedded names (that folder
    // made with create).
    void MakeUniqueTargetPath(const char* baseFolder, const char* name, VykString& target, bool create);

    // ---- Options ----
    void SetCacheSize(int32_t kilobytes) { mCore->cacheKB = kilobytes; }
    int32_t GetCacheSize() const { return mCore->cacheKB; }
    // Allows major version 7, ASCII lines of 256, larger ASCII raw values and
    // array compression.
    void SetVersion7Mode(bool on);
    bool IsVersion7Mode() const { return mCore->version7Mode; }
    void SetCompressionEnabled(bool on) { mCore->compressionEnabled = on; }
    bool IsCompressionActive() const { return mCore->version7Mode && mCore->compressionEnabled; }
    void SetCompressionMinSize(int32_t bytes) { mCore->compressionMinSize = bytes; }
    int32_t GetCompressionMinSize() const { return mCore->compressionMinSize; }
    void SetCompressionLevel(int32_t level) { mCore->compressionLevel = level; }
    int32_t GetCompressionLevel() const { return mCore->compressionLevel; }

    // ---- Sections ----
    bool OpenMainSection() { return OpenSection(0); }
    // The number of sections minus 1, at least 0.
    int32_t GetExtraSectionCount() const;
    bool OpenExtraSection(int32_t index) { return OpenSection(index + 1); }
    // False while a section is open; code 1 for an index beyond the last;
    // code 7 "File is corrupted %s" when the section does not parse or its
    // identification does not match its footer.
    bool OpenSection(int32_t index);
    // Begins a new binary section at the end of a file open for writing; with
    // replaceLast the last section of a file opened in memory is rewritten in
    // place. A truncate that fails is reported (code 1) and fails the call.
    bool AppendSection(bool replaceLast);
    // Writes the footer of a section being written, then forgets the field state.
    void CloseSection();
    int32_t GetSectionIndex() const { return mCore->currentSection; }
    int32_t IsWritingSection() const { return mCore->writeState; }
    // 0 when no section is open / the index is out of range.
    int32_t GetCurrentSectionVersion() const;
    int32_t GetSectionVersion(int32_t index) const;

    // ---- Password ----
    bool IsPasswordProtected() const { return mCore->passwordProtected; }
    // True when the section has no password, or when password (null: empty)
    // matches it, which lifts the protection. A wrong password sets code 5.
    bool CheckPassword(const char* password);
    // Writes the scrambled password as the field "NodeId" at the top level of a
    // binary section, once per section. False otherwise, and for a password
    // whose scrambled form would hold a zero byte (it could not be read back).
    bool WritePassword(const char* password);
    // Looks for "NodeId", else "Param2a", at the top level of the open section.
    void ReadPasswordField();

    // ---- File frame: header, header extension, footer ----
    // The file header, the header extension and the start of section 0.
    bool WriteHeader(VykHeaderInfo* info);
    // The 27-byte binary header or the ASCII banner.
    bool WriteFileHeader();
    bool WriteBinaryFileHeader();
    bool WriteAsciiBanner();
    bool BeginHeaderExtension();
    bool WriteHeaderExtensionFields(VykHeaderInfo* info);
    bool EndHeaderExtension();
    bool WriteHeaderExtension(VykHeaderInfo* info);
    // Begins section 0 and writes its identification fields.
    bool BeginContent();
    // "FileId", "CreationTime" and "Creator" (binary files only); true when the
    // status code is 0 afterwards.
    bool WriteSectionIdFields();
    // The footer of the current section.
    bool WriteFooter();
    // A whole footer (footer id and tail) for the section at sectionStart (0
    // for section 0) with that version.
    bool WriteFooterFor(int64_t sectionStart, int32_t sectionVersion);
    // Padding, section size and version, 120 zero bytes and the footer magic.
    bool WriteFooterTail(int64_t sectionStart, int32_t sectionVersion);

    bool ReadHeader(bool reportCorrupt, bool checkCrc, bool parseSections, VykHeaderInfo* info);
    // Reads the extension that starts at the current position; position
    // receives the first byte after it (unchanged when there is none).
    bool ReadHeaderExtension(int64_t* position, VykHeaderInfo* info);
    bool ReadAsciiBanner();
    bool ReadBinaryFileHeader();
    // Finds the sections from the footers at the end of the file. Every
    // footer's section start must lie after the header, below the footer and
    // after the previous section start found; a footer that breaks this ends
    // the search.
    bool LocateSections();
    void UseSingleSection();
    // Reads the footer that ends at end (rounded down to a multiple of 16),
    // which must lie within the file. Returns to end in every case.
    bool ReadFooterAt(int64_t end, int64_t* sectionStart, int32_t* sectionVersion);
    // True when an open binary file ends with a whole, valid footer (up to 15
    // trailing bytes allowed, as ReadFooterAt does) that closes the last
    // section found at open, and the footers chain back through every section
    // found to the footer of section 0, which carries the file's version (or
    // 0). The sections found at open fall back to a single
    // one when there is no such footer; a caller that needs a properly closed
    // file asks here. The file position is kept.
    bool HasFooterAtEnd();
    // Checks the parsed top level of a binary section against its footer id.
    bool ValidateSectionId();
    // Checks the CRC at the end of an encrypted binary file opened for
    // reading: code 1 "CRC check failed" when it does not match. True for
    // every other file.
    bool CheckCrc();
    // Writes the 160-byte key block that opens the enciphered part and gives
    // its 16 key bytes; false (code 1) when it could not be written whole.
    bool WriteCipherKeyBlock(uint8_t* key);
    // Reads the key block at the current position and gives its key; false
    // (code 7) when the file holds fewer than 160 bytes there.
    bool ReadCipherKeyBlock(uint8_t* key);

    // Texts of creationTime: "%04d-%02d-%02d %02d:%02d:%02d:%03d" (24 bytes
    // with the terminator) and the 16-character id-time text (17 bytes).
    void FormatCreationTime(char* text) const;
    void FormatIdTime(char* text) const;
    // Parses a creation-time text into creationTime; false when it does not read.
    bool ParseCreationTime(const char* text);
    // Reads 16 bytes at the current position and goes back; false when fewer are there.
    bool PeekFooterId(uint8_t* footerId);
    void ComputeFileId(uint8_t* fileId) const;
    void ComputeFooterId(uint8_t* footerId) const;
    bool MatchFooterId(const uint8_t* footerId, const uint8_t* fileId) const;
    // Sets the creation time used by the next CreateFileInPlace (year, month,
    // day, hour, minute, second, millisecond) and by MatchFooterId.
    void SetCreationTime(const int32_t* fields);
    const int32_t* GetCreationTime() const { return mCore->creationTime; }

    // =====================================================================
    // Field read interface. Filled in by the records work (VykFieldIORead.cpp).
    // A section must be open; without a current field list every operation
    // returns its empty result.
    // =====================================================================
    void RewindFields();
    int32_t GetFieldCount();
    const char* GetFieldName(int32_t index);
    int32_t GetFieldInstanceCount(const char* name);
    // The index of the field name of the current list (as BeginReadFieldAt
    // takes it); -1 when absent.
    int32_t FindFieldIndex(const char* name);
    bool BeginReadField(const char* name);
    bool BeginReadFieldInstance(const char* name, int32_t instance);
    bool BeginReadFieldAt(int32_t groupIndex, int32_t instance);
    void EndReadField();
    bool FieldHasBlock();
    bool BeginReadBlock();
    // Returns to the parent list; false at the top level. Leaving a block
    // after a malformed value was found sets code 7 again when a reader
    // replaced it.
    bool EndReadBlock();
    // A value of the file is malformed: code 7, "File is corrupted", kept
    // for the rest of the file (see EndReadBlock).
    void ReportCorruptValue();
    bool HasCorruptValue() const;
    // The records of the current field's nested block in a binary file, as
    // bytes held in memory, for reading without BeginReadBlock: false when
    // they are not at hand (the level was read through the file) or the
    // block would nest deeper than BeginReadBlock goes. Valid until the
    // field's level is left.
    bool GetHeldFieldBlock(VykBinaryBlockView* view);
    int32_t GetValueCount();
    int32_t GetRemainingValueCount();
    char GetNextValueType();

    char ReadChar();
    char ReadCharField(const char* name, char defaultValue = 0);
    const char* ReadString();
    const char* ReadStringField(const char* name, const char* defaultValue = "");
    const char* ReadCString();
    const char* ReadCStringField(const char* name, const char* defaultValue = "");
    bool ReadBool();
    bool ReadBoolField(const char* name, bool defaultValue = false);
    int32_t ReadInt();
    int32_t ReadIntField(const char* name, int32_t defaultValue = 0);
    uint32_t ReadUInt32();
    uint32_t ReadUInt32Field(const char* name, uint32_t defaultValue = 0);
    int64_t ReadInt64();
    int64_t ReadInt64Field(const char* name, int64_t defaultValue = 0);
    uint64_t ReadUInt64();
    uint64_t ReadUInt64Field(const char* name, uint64_t defaultValue = 0);
    int8_t ReadInt8();
    int8_t ReadInt8Field(const char* name, int8_t defaultValue = 0);
    uint8_t ReadUInt8();
    uint8_t ReadUInt8Field(const char* name, uint8_t defaultValue = 0);
    int16_t ReadInt16();
    int16_t ReadInt16Field(const char* name, int16_t defaultValue = 0);
    uint16_t ReadUInt16();
    uint16_t ReadUInt16Field(const char* name, uint16_t defaultValue = 0);
    float ReadFloat();
    float ReadFloatField(const char* name, float defaultValue = 0.0f);
    double ReadDouble();
    double ReadDoubleField(const char* name, double defaultValue = 0.0);
    VykTime ReadTime();
    VykTime ReadTimeField(const char* name, VykTime defaultValue = VykTime());
    VykTimeSpan ReadTimeSpan();
    VykTimeSpan ReadTimeSpanField(const char* name, const VykTimeSpan& defaultValue = VykTimeSpan());
    const void* ReadRaw(int32_t* size);
    const void* ReadRawField(const char* name, int32_t* size);
    // The bytes of the raw values that every instance of the field name in
    // the current list holds, in order up to the first value that is not a
    // non-empty raw value, counted until atMost is reached: what a reader
    // checks a byte count from the file against before sizing anything from it.
    int64_t CountRawBytes(const char* name, int64_t atMost);

    void ReadFloats(float* values, int32_t n);
    void ReadFloatsField(const char* name, float* values, const float* defaults, int32_t n);
    void ReadFloat3(float* values);
    void ReadFloat3Field(const char* name, float* values, const float* defaults = nullptr);
    void ReadFloat4(float* values);
    void ReadFloat4Field(const char* name, float* values, const float* defaults);
    // n values read as n calls of ReadInt or ReadDouble would read them.
    void ReadInts(int32_t* values, int32_t n);
    void ReadDoubles(double* values, int32_t n);
    // tuples runs of components values read as ReadDoubles reads them, run t
    // going to values[t * stride] on; with fill, the stride - components
    // doubles after each run take fill's values, else they stay as they are.
    // Lets a list of points go straight into an array of wider elements.
    void ReadDoubleTuples(double* values, int32_t tuples, int32_t components, int32_t stride,
                          const double* fill = nullptr);
    // The values from the cursor on before the first one of type stop or an
    // ASCII array value: the run that value-by-value list readers take.
    int32_t GetPlainValueRun(char stop);
    void ReadDoublesField(const char* name, double* values, const double* defaults, int32_t n);
    void ReadDouble3(double* values);
    void ReadDouble3Field(const char* name, double* values, const double* defaults = nullptr);
    void ReadDouble4(double* values);
    void ReadDouble4Field(const char* name, double* values, const double* defaults);

    const char* ReadCharArray(int32_t* count);
    const bool* ReadBoolArray(int32_t* count);
    const int32_t* ReadIntArray(int32_t* count);
    const int64_t* ReadInt64Array(int32_t* count);
    const float* ReadFloatArray(int32_t* count);
    const double* ReadDoubleArray(int32_t* count);
    const uint8_t* ReadUInt8Array(int32_t* count);
    const int16_t* ReadInt16Array(int32_t* count);
    const uint16_t* ReadUInt16Array(int32_t* count);
    const uint32_t* ReadUInt32Array(int32_t* count);
    const uint64_t* ReadUInt64Array(int32_t* count);
    const char* ReadCharArray2(int32_t* count) { return ReadCharArray(count); }
    const bool* ReadBoolArray2(int32_t* count) { return ReadBoolArray(count); }
    const int32_t* ReadIntArray2(int32_t* count) { return ReadIntArray(count); }
    const int64_t* ReadInt64Array2(int32_t* count) { return ReadInt64Array(count); }
    const float* ReadFloatArray2(int32_t* count) { return ReadFloatArray(count); }
    const double* ReadDoubleArray2(int32_t* count) { return ReadDoubleArray(count); }
    const uint8_t* ReadUInt8Array2(int32_t* count) { return ReadUInt8Array(count); }
    const int16_t* ReadInt16Array2(int32_t* count) { return ReadInt16Array(count); }
    const uint16_t* ReadUInt16Array2(int32_t* count) { return ReadUInt16Array(count); }
    const uint32_t* ReadUInt32Array2(int32_t* count) { return ReadUInt32Array(count); }
    const uint64_t* ReadUInt64Array2(int32_t* count) { return ReadUInt64Array(count); }
    // The element count of the binary array value of code ('i', 'l', 'f' or
    // 'd') at the cursor, known before a block is made for it: a caller can
    // size its own array once and have the value decoded straight into it.
    // -1 for any other value (ASCII and empty arrays, malformed ones, other
    // codes), which the array readers above take.
    int32_t GetArrayCountAhead(char code);
    // Decodes the array value GetArrayCountAhead counted straight into out,
    // room for its count elements, and moves past it. False, with the file
    // reported corrupt, when its bytes do not make exactly count elements.
    bool ReadArrayInto(void* out, int32_t count, char code);
    // ---- end of the field read interface ----

private:
    // The cache size a file created for writing is opened with.
    uint32_t WriteCacheKB() const;
    // The current instance of the current field of the current list; null
    // when there is none.
    VykFieldInstance* CurrentReadInstance();
    // The current instance and the index of the value at its cursor, which
    // moves on by one; null when there is no instance.
    VykFieldInstance* NextReadValue(int32_t* index);
    // A typed array at the cursor: accepted when the value's code is code
    // (or an ASCII array value); the cursor moves on only then.
    template <typename T>
    const T* ReadArrayAt(int32_t* count, char code,
                         VykFieldArray<T> (VykFieldInstance::*decode)(int32_t, bool, VykFieldList*));

public:

    // =====================================================================
    // Field write interface. Filled in by the records work (VykFieldIOWrite.cpp).
    // Every operation does nothing while the status code is not 0 or the file
    // is not open.
    // =====================================================================
    void BeginWriteField(const char* name);
    void EndWriteField();
    void BeginWriteBlock();
    void EndWriteBlock();
    void EndWriteBlockAndField();
    void BeginWriteObjectField(const char* name, const char* value, const char* typeName = nullptr);
    // A field holding the gathered values, ended: the bytes of BeginWriteField,
    // each value's write and EndWriteField; a binary file takes the record in
    // one write.
    void WriteField(const char* name, const VykFieldWriteValues& values);
    // Binary files: the run's records at the current level in one write, the
    // bytes of WriteField for each in turn; the run is emptied. Any other
    // file gets code 3.
    void WriteRecordRun(VykBinaryRecordRun& run);
    // The width of a binary file's record header words: 4 or 8 bytes.
    int GetRecordWordWidth() const;
    // The gathered values into the open field, each as its own write.
    void WriteValues(const VykFieldWriteValues& values);
    // A comment line of an ASCII file (binary files carry none); every line
    // end in text starts another comment line.
    void WriteComment(const char* text);
    // Closes the last record of the current level and writes the null record
    // that ends the level (binary files).
    void WriteNullRecord();

    void WriteChar(char value);
    void WriteCharField(const char* name, char value);
    void WriteString(const char* text);
    void WriteStringField(const char* name, const char* text);
    void WriteCString(const char* text);
    void WriteCStringField(const char* name, const char* text);
    void WriteText(const char* text);
    void WriteTextField(const char* name, const char* text);
    void WriteStringObject(const VykString& text);
    void WriteStringObjectField(const char* name, const VykString& text);
    void WriteBool(bool value);
    void WriteBoolField(const char* name, bool value);
    void WriteInt(int32_t value);
    void WriteIntField(const char* name, int32_t value);
    void WriteUInt32(uint32_t value);
    void WriteUInt32Field(const char* name, uint32_t value);
    void WriteInt64(int64_t value);
    void WriteInt64Field(const char* name, int64_t value);
    void WriteUInt64(uint64_t value);
    void WriteUInt64Field(const char* name, uint64_t value);
    void WriteInt8(int8_t value);
    void WriteInt8Field(const char* name, int8_t value);
    void WriteUInt8(uint8_t value);
    void WriteUInt8Field(const char* name, uint8_t value);
    void WriteInt16(int16_t value);
    void WriteInt16Field(const char* name, int16_t value);
    void WriteUInt16(uint16_t value);
    void WriteUInt16Field(const char* name, uint16_t value);
    void WriteFloat(float value);
    void WriteFloatField(const char* name, float value);
    void WriteDouble(double value);
    void WriteDoubleField(const char* name, double value);
    void WriteTime(VykTime value);
    void WriteTimeField(const char* name, VykTime value);
    void WriteTimeSpan(const VykTimeSpan& span);
    void WriteTimeSpanField(const char* name, const VykTimeSpan& span);
    void WriteFloats(const float* values, int32_t n);
    void WriteFloatsField(const char* name, const float* values, int32_t n);
    void WriteFloat3(const float* values);
    void WriteFloat3Field(const char* name, const float* values);
    void WriteFloat4(const float* values);
    void WriteFloat4Field(const char* name, const float* values);
    // n values written as n calls of WriteInt would write them.
    void WriteInts(const int32_t* values, int32_t n);
    void WriteDoubles(const double* values, int32_t n);
    // The first components doubles of each of tuples tuples, stride doubles
    // apart, written as WriteDoubles writes them: a list of points straight
    // from an array of wider elements.
    void WriteDoubleTuples(const double* values, int32_t tuples, int32_t components, int32_t stride);
    void WriteDoublesField(const char* name, const double* values, int32_t n);
    void WriteDouble3(const double* values);
    void WriteDouble3Field(const char* name, const double* values);
    void WriteDouble4(const double* values);
    void WriteDouble4Field(const char* name, const double* values);
    void WriteRaw(const void* data, int32_t length);
    void WriteRawField(const char* name, const void* data, int32_t length);
    // 2147483647 in binary files; 2688 in ASCII files in version-7 mode, else 762.
    int32_t GetMaxRawSize() const;

    int32_t WriteCharArray(int32_t tupleCount, const int8_t* data, int32_t components = 1, int32_t strideBytes = 0);
    int32_t WriteUInt8Array(int32_t tupleCount, const uint8_t* data, int32_t components = 1, int32_t strideBytes = 0);
    int32_t WriteBoolArray(int32_t tupleCount, const bool* data, int32_t components = 1, int32_t strideBytes = 0);
    int32_t WriteInt16Array(int32_t tupleCount, const int16_t* data, int32_t components = 1, int32_t strideBytes = 0);
    int32_t WriteUInt16Array(int32_t tupleCount, const uint16_t* data, int32_t components = 1,
                             int32_t strideBytes = 0);
    int32_t WriteIntArray(int32_t tupleCount, const int32_t* data, int32_t components = 1, int32_t strideBytes = 0);
    int32_t WriteUInt32Array(int32_t tupleCount, const uint32_t* data, int32_t components = 1,
                             int32_t strideBytes = 0);
    int32_t WriteInt64Array(int32_t tupleCount, const int64_t* data, int32_t components = 1, int32_t strideBytes = 0);
    int32_t WriteUInt64Array(int32_t tupleCount, const uint64_t* data, int32_t components = 1,
                             int32_t strideBytes = 0);
    int32_t WriteFloatArray(int32_t tupleCount, const float* data, int32_t components = 1, int32_t strideBytes = 0);
    int32_t WriteDoubleArray(int32_t tupleCount, const double* data, int32_t components = 1,
                             int32_t strideBytes = 0);
    // ---- end of the field write interface ----

private:
    // Whether a write may go on: the status is clear and the file open. The
    // encoder itself checks the status and the file again.
    bool CanEncode();
    void WriteIntegerValue(uint64_t value, char code, bool isSigned);

public:

    // The core, for the encoder and the field lists of this subsystem.
    VykFieldIOCore* GetCore() const { return mCore; }

private:
    // The media-folder steps: a folder under a project folder (named after
    // the hash of the file's path), or path itself; each sets mediaFolder.
    bool MakeProjectMediaFolder(const VykString& projectFolder, VykString& out);
    bool UseMediaFolder(const VykString& path, VykString& out);
    bool MakeDefaultMediaFolder(VykString& out);
    // Makes the folder relative below root and takes it as the media folder
    // (root as its root). A symbolic link in the way still makes it the media
    // folder, so that its files are refused rather than put elsewhere.
    bool TakeMediaFolder(const VykString& root, const VykString& relative, VykString& out);
    // Opens the fallback source of an embedded file: the path as it is, then
    // a relative one against the file's folder; null when neither is a file.
    FILE* OpenFallbackSource(const VykString& fallbackPath);
    // Writes every raw value of the current field instance into file;
    // false when there was no value, the last one was empty or a write failed.
    bool WriteFieldValuesTo(VykContainedFile& file);
    // Step 6 of an extraction: writes the opened target (out; null when the
    // target exists and was not opened), then names it. The names are
    // recorded only once the file is in place, so a later content of the same
    // name is extracted after a failure.
    bool FinishExtraction(VykContainedFile* out, const VykString& target, VykString& fileName,
                          VykString& relativeName, bool* extracted);
    // Reset: forgets the file, the paths, the sections and the field state.
    void Reset();
    // Forgets the field lists, the open section and the writer's record state.
    void ResetFieldState();
    // Finishes what is open, resets and makes a fresh chained file.
    void PrepareOpen();
    // The shared steps of the create operations; false (code 3) when the
    // record width does not suit the version of a binary file.
    bool BeginCreate(VykWriterOrigin* writer, bool binary, bool encrypted, int32_t version, bool refreshTime);
    // Writes a pending footer and closes the file (without handing out memory).
    void FinishOpenFile(void** buffer, int64_t* size);
    // Reads the header after an open; closes the file when that fails.
    bool ReadHeaderOrClose(bool reportCorrupt, bool checkCrc, bool parseSections, VykHeaderInfo* info);
    // A field list over the open file at start, with the file's layout, byte
    // order and record width; DestroyFieldList destroys it (null is ignored).
    VykFieldList* MakeFieldList(int64_t start);
    static void DestroyFieldList(VykFieldList* list);
    // The scrambled form of password; false when a character would scramble
    // to a zero byte.
    static bool ScramblePassword(const char* password, VykString& out);
    // The end of the file, found by seeking; -1 when it cannot be found.
    int64_t FindFileEnd();
    // Takes the creation time from section 0's "CreationTime" (its footer id
    // depends on it); false when the section does not parse. The file
    // position is kept.
    bool ReadSection0CreationTime();

    // Failures are reported here when the caller gives no status record.
    VykStatus mOwnStatus;
    VykStatus* mStatus = nullptr;
    VykFieldIOCore* mCore = nullptr;
};

// Hands a resolver to a field IO for a scope (one read of its file) and puts
// back the one the field IO held before.
class VykFieldIOResolverScope
{
public:
    VykFieldIOResolverScope(VykFieldIO* io, VykXRefResolver* resolver)
        : mIo(io), mPrevious(io ? io->GetXRefResolver() : nullptr)
    {
        if (mIo)
            mIo->SetXRefResolver(resolver);
    }
    ~VykFieldIOResolverScope()
    {
        if (mIo)
            mIo->SetXRefResolver(mPrevious);
    }
    VykFieldIOResolverScope(const VykFieldIOResolverScope&) = delete;
    VykFieldIOResolverScope& operator=(const VykFieldIOResolverScope&) = delete;

private:
    VykFieldIO* mIo;
    VykXRefResolver* mPrevious;
};

// The id mixing of the file frame, on a 16-byte block and a 16-byte text:
// forward mixing and its inverse.
void VykIdMixForward(uint8_t* block, const uint8_t* text);
void VykIdMixBackward(uint8_t* block, const uint8_t* text);

// The password scrambler and its inverse, on texts of any length; out
// receives as many characters as text has.
void VykScramblePassword(const char* text, VykString& out);
void VykUnscramblePassword(const char* text, VykString& out);

// The adler32 checksum of path as upper-case hexadecimal without leading
// zeros ("%lX").
VykString VykPathHashName(const char* path);
// "/" appended unless text is empty or ends in "/" or "\\".
void VykAppendSeparator(VykString& text);
