// The table of file formats one manager can read and write: reader and writer
// entries, each an extension and a description with the callbacks that create
// the reader or writer and add its options. An entry's position is its format index.
#pragma once

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/io/VykSharedOptionTree.h"

#include <cstddef>

class VykExporter;
class VykFileReader;
class VykFileWriter;
class VykImporter;
class VykIOSettings;
class VykManager;
class VykNestedDocumentFormat;
struct VykMotionFileOptionPaths;

// The requests a format's info callback answers.
enum VykFormatInfoRequest : int {
    eExtensions = 0,          // null-terminated list of extensions without the dot
    eDescriptions = 1,        // descriptions parallel to the extensions
    eVersions = 2,            // null-terminated version identifiers of one sub-format (writers)
    eCompatibilityTexts = 3,  // texts parallel to the version identifiers
    eUILabels = 4,            // display labels parallel to the version identifiers
    eNativeFlag = 0xFBFB,     // pointer to one byte; non-zero marks the SDK's own format
};

// Create callbacks get the entry's sub-format index (its position within its
// own registration call) and its format index (the reader or writer id).
using VykReaderCreateFunc = VykFileReader* (*)(VykManager* manager, VykImporter* importer, int subFormat, int readerId);
using VykWriterCreateFunc = VykFileWriter* (*)(VykManager* manager, VykExporter* exporter, int subFormat, int writerId);
using VykFormatInfoFunc = void* (*)(int request, int subFormat);
using VykIOSettingsFillFunc = bool (*)(VykIOSettings* settings);

// One readable format. The texts belong to the plug-in and are not copied.
struct VykReaderEntry
{
    const char* extension = nullptr;
    const char* description = nullptr;
    VykReaderCreateFunc create = nullptr;
    VykIOSettingsFillFunc fill = nullptr;
    int firstIndex = -1;  // reader count when the registering call began
    int subFormat = 0;    // position within its registration call
    bool native = false;
    bool builtIn = false;
    // The format's option that, off, leaves a read's animation out as the
    // import's animation switch does; null when it has none.
    const char* animationOption = nullptr;
    // The format's option that names the file's current take once the read
    // options are gathered; null when it has none.
    const char* currentTakeOption = nullptr;
};

// One writable format; versions is the plug-in's list for this sub-format or null.
struct VykWriterEntry
{
    const char* extension = nullptr;
    const char* description = nullptr;
    const char* const* versions = nullptr;
    VykWriterCreateFunc create = nullptr;
    VykIOSettingsFillFunc fill = nullptr;
    int firstIndex = -1;
    int subFormat = 0;
    bool native = false;
    bool builtIn = false;
};

class VykFormatRegistry
{
public:
    static void* operator new(size_t size) { return VykMalloc(size); }
    static void operator delete(void* block) { VykFree(block); }

    // Registers a library's formats into a new registry.
    using FormatList = void (*)(VykFormatRegistry& registry);

    // Registers the SDK's own formats (defined with their list, in
    // vyksdk/formats/VykFormatList.cpp).
    VykFormatRegistry();
    // Registers what formats registers; nothing when it is null.
    explicit VykFormatRegistry(FormatList formats);
    virtual ~VykFormatRegistry();
    VykFormatRegistry(const VykFormatRegistry&) = delete;
    VykFormatRegistry& operator=(const VykFormatRegistry&) = delete;

    // Makes one entry per extension the info callback lists. firstIndex gets
    // the index of the first entry made (-1 for none), count the number made.
    // With replace, an entry of the same extension (ignoring case) is replaced
    // in place. The lists are read only as far as both go (at most 1024
    // entries); an empty or over-long extension or an over-long description
    // makes no entry.
    void RegisterReader(VykReaderCreateFunc create, VykFormatInfoFunc info, int& firstIndex, int& count,
                        VykIOSettingsFillFunc fill = nullptr, bool replace = false);
    void RegisterWriter(VykWriterCreateFunc create, VykFormatInfoFunc info, int& firstIndex, int& count,
                        VykIOSettingsFillFunc fill = nullptr, bool replace = false);

    // Loads the library at path and registers the format its "CreateReader" and
    // "GetInfoReader" ("CreateWriter"/"GetInfoWriter") entry points describe.
    // Nothing is registered when it does not load or lacks either entry point.
    // A library that registered something stays loaded for the process's life.
    void RegisterReaderLibrary(const char* path, int& firstIndex, int& count, bool replace = false);
    void RegisterWriterLibrary(const char* path, int& firstIndex, int& count, bool replace = false);

    // The create callback's result; null for an index out of range or an
    // entry without a create callback.
    VykFileReader* CreateReader(VykManager* manager, VykImporter* importer, int formatIndex) const;
    VykFileWriter* CreateWriter(VykManager* manager, VykExporter* exporter, int formatIndex) const;

    // First index whose text equals the given one ignoring ASCII case; -1 when none.
    int FindReaderByExtension(const char* extension) const;
    int FindWriterByExtension(const char* extension) const;
    int FindReaderByDescription(const char* description) const;
    int FindWriterByDescription(const char* description) const;

    // Looks up the text after the last '.' of fileName. False (format index
    // untouched) for a null name or one without a dot; otherwise stores the
    // look-up's result and returns whether it found an entry.
    bool DetectReaderFileFormat(const char* fileName, int& formatIndex) const;
    bool DetectWriterFileFormat(const char* fileName, int& formatIndex) const;

    int GetReaderFormatCount() const { return mReaders.GetCount(); }
    int GetWriterFormatCount() const { return mWriters.GetCount(); }
    // Null, false or 0 for an index out of range.
    const char* GetReaderFormatExtension(int index) const;
    const char* GetWriterFormatExtension(int index) const;
    const char* GetReaderFormatDescription(int index) const;
    const char* GetWriterFormatDescription(int index) const;
    const char* const* GetWritableVersions(int writerIndex) const;
    bool IsNativeReader(int index) const;
    bool IsNativeWriter(int index) const;
    bool IsBuiltInReader(int index) const;
    bool IsBuiltInWriter(int index) const;
    // The entry's animation option; a native entry without one of its own
    // (one that took the place of the native reader, say) takes the last one
    // given to the native reader's index. Null when there is none.
    const char* GetReaderAnimationOption(int index) const;
    // Gives the entry the path (kept, not copied); false for an index out of range.
    bool SetReaderAnimationOption(int index, const char* path);
    // The entry's current-take option; for an entry without one, the native
    // reader's (null when that has none either).
    const char* GetReaderCurrentTakeOption(int index) const;
    bool SetReaderCurrentTakeOption(int index, const char* path);
    int GetNativeReaderFormat() const { return mNativeReader; }
    int GetNativeWriterFormat() const { return mNativeWriter; }

    // Moves with every registering call: option trees built before may lack
    // the new entries' options.
    uint64_t GetGeneration() const { return mGeneration; }
    // The option trees the manager's settings objects share.
    VykSharedOptionTree& GetSharedOptionTree() { return mSharedOptionTree; }

    // Runs every entry's option filler, in index order; the results are not used.
    void FillReaderIOSettings(VykIOSettings* settings) const;
    void FillWriterIOSettings(VykIOSettings* settings) const;

    // Used by the built-in registration only.
    void SetBuiltInFlag(bool builtIn) { mBuiltIn = builtIn; }
    void SetNativeReaderFormat(int index) { mNativeReader = index; }
    void SetNativeWriterFormat(int index) { mNativeWriter = index; }
    // The format of documents nested in an open field file; null until set.
    void SetNestedDocumentFormat(const VykNestedDocumentFormat* format) { mNestedDocuments = format; }
    const VykNestedDocumentFormat* GetNestedDocumentFormat() const { return mNestedDocuments; }
    // The options the motion-file records of settings objects read and write,
    // as the format that defines them gives them (kept, not copied); null until set.
    void SetMotionFileOptions(const VykMotionFileOptionPaths* paths) { mMotionFileOptions = paths; }
    const VykMotionFileOptionPaths* GetMotionFileOptions() const { return mMotionFileOptions; }

private:
    const VykReaderEntry* GetReaderEntry(int index) const;
    const VykWriterEntry* GetWriterEntry(int index) const;
    // Gives the entry's field the path; the native reader's path (native)
    // follows when the entry is the native reader's.
    bool SetReaderOption(int index, const char* VykReaderEntry::*field, const char*& native, const char* path);

    VykArray<VykReaderEntry*> mReaders;
    VykArray<VykWriterEntry*> mWriters;
    int mNativeReader = -1;
    int mNativeWriter = -1;
    bool mBuiltIn = false;
    const VykNestedDocumentFormat* mNestedDocuments = nullptr;
    const VykMotionFileOptionPaths* mMotionFileOptions = nullptr;
    const char* mNativeAnimationOption = nullptr;
    const char* mNativeCurrentTakeOption = nullptr;
    uint64_t mGeneration = 0;
    VykSharedOptionTree mSharedOptionTree;
};
