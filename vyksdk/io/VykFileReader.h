// The abstract base of every format reader: the importer creates one through
// the format registry and drives it through these virtual operations only.
#pragma once

#include "vyksdk/iocore/field/VykHeaderInfo.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/foundation/VykTime.h"

#include <cstddef>

class VykAxisSystem;
class VykDocument;
class VykDocumentInfo;
class VykEmbeddedFileCallback;
class VykFile;
class VykIOSettings;
class VykIOStream;
class VykManager;
class VykNode;
class VykObject;
class VykPluginModule;
class VykProgressTracker;
class VykScene;
class VykStatistics;
class VykStatus;
class VykSystemUnit;
class VykTakeInfo;
template <typename T>
class VykArray;

// A new plain object in the manager named the plug-in's name followed by
// " Parameters": what readers and writers hand a plug-in to fill or read.
VykObject* VykCreatePluginParameters(VykManager* manager, const VykPluginModule& plugin);

class VykFileReader
{
public:
    static void* operator new(size_t size) { return VykMalloc(size); }
    static void operator delete(void* block) { VykFree(block); }

    // readerId is the reader's format index; status is the importer's record
    // the reader reports into (not owned).
    VykFileReader(VykManager* manager, int readerId, VykStatus* status);
    virtual ~VykFileReader();
    VykFileReader(const VykFileReader&) = delete;
    VykFileReader& operator=(const VykFileReader&) = delete;

    // Defaults: 0.0.0 and false.
    virtual bool GetVersion(int& major, int& minor, int& revision);
    // Takes over file (made with new) and destroys it: opens its path directly
    // when a file exists there, else copies its bytes into a new temporary
    // file named "kvykreader..." and opens that. The copy is removed when the
    // copy fails and when the reader is destroyed.
    virtual bool FileOpen(VykFile* file);
    // Ignores the flags and opens by name.
    virtual bool FileOpen(const char* name, int openFlags);
    // Streams are not supported by default: false.
    virtual bool FileOpen(VykIOStream* stream, void* streamData);
    virtual bool FileOpen(const char* name) = 0;
    virtual bool FileClose() = 0;
    virtual bool IsFileOpen() = 0;
    virtual bool GetReadOptions(bool parseFileAsNeeded) = 0;
    virtual bool Read(VykDocument* document) = 0;
    virtual void PluginReadParameters(VykObject& parameters);
    virtual bool GetAxisInfo(VykAxisSystem* axisSystem, VykSystemUnit* systemUnit);
    virtual bool GetStatistics(VykStatistics* statistics);
    // Default: mode 0 and false.
    virtual bool GetFrameRate(VykTimeMode& mode);
    virtual VykDocumentInfo* GetSceneInfo();
    virtual VykArray<VykTakeInfo*>* GetTakeInfo();
    // Copies the render resolution when it is valid.
    virtual bool GetDefaultRenderResolution(VykString& cameraName, VykString& resolutionMode, double& width,
                                            double& height);
    virtual VykIOSettings* GetSettings();
    virtual void SetSettings(VykIOSettings* settings);
    virtual void SetProgressHandler(VykProgressTracker* progress);
    virtual void SetEmbeddingExtractionFolder(const char* folder);
    virtual void SetEmbeddedFileCallback(VykEmbeddedFileCallback* callback);
    virtual bool SupportsStreams() const;
    // True when no two nodes below root (root included) share a name;
    // otherwise appends "\n    " and each repeated name once, in the order
    // met, to names and returns false. option is handed on and not used.
    virtual bool CheckDuplicateNodeNames(VykNode* root, VykString& names, int option);

    // The built-in flag of this reader's registry entry; false without one.
    bool IsBuiltIn() const;
    // Only the first call sets the resolution; later calls change nothing.
    void SetDefaultRenderResolution(const char* cameraName, const char* resolutionMode, double width,
                                    double height);

    // The caller's document, set while the read goes into a staging document
    // in its place (null otherwise): the caller then makes the plug-in calls
    // and sends the import events of the read, with its own document, and the
    // reader makes none; nothing of the file resolves against that document,
    // which the read replaces.
    void SetCallerDocument(VykDocument* document) { mCallerDocument = document; }
    VykDocument* GetCallerDocument() const { return mCallerDocument; }
    bool PluginNoticesByCaller() const { return mCallerDocument != nullptr; }
    // Calls every loaded plug-in's read-begin or read-end operation with the
    // scene, in the order of the manager's plug-in list.
    void PluginsReadBegin(VykScene& scene);
    void PluginsReadEnd(VykScene& scene);
    // For a file that names a plug-in: hands the plug-in an object named
    // name + " Parameters" that PluginReadParameters fills. A plug-in that is
    // not loaded is a notice on the issue log's entry 7 (when there is a log).
    void PluginsReadParameters(const char* name, const char* version);

    VykManager* GetManager() const { return mManager; }
    VykStatus* GetStatus() const { return mStatus; }
    int GetReaderId() const { return mReaderId; }
    // The temporary copy FileOpen(VykFile*) made; empty when none.
    const VykString& GetTemporaryCopy() const { return mTemporaryCopy; }
    // A reader factory that has opened the importer's file by its name with
    // this reader, as the importer would, marks it so: the importer's open by
    // name then keeps that open instead of opening the file again. Taking
    // the mark clears it.
    void MarkOpenedForImporter() { mOpenedForImporter = true; }
    bool TakeOpenedForImporter()
    {
        const bool opened = mOpenedForImporter;
        mOpenedForImporter = false;
        return opened;
    }

protected:
    VykManager* mManager;
    VykStatus* mStatus;
    VykRenderResolution mRenderResolution;
    int mReaderId;
    VykIOSettings* mSettings = nullptr;

private:
    VykString mTemporaryCopy;
    VykDocument* mCallerDocument = nullptr;
    bool mOpenedForImporter = false;
};
