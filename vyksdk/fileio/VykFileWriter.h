// The abstract base of every format writer: the exporter creates one through
// the format registry and drives it through these virtual operations only.
#pragma once

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykString.h"

#include <cstddef>

class VykDocument;
class VykEmbeddedFileCallback;
class VykIOSettings;
class VykIOStream;
class VykManager;
class VykNode;
class VykObject;
class VykProgressTracker;
class VykScene;
class VykStatus;

class VykFileWriter
{
public:
    static void* operator new(size_t size) { return VykMalloc(size); }
    static void operator delete(void* block) { VykFree(block); }

    // writerId is the writer's format index; status is the exporter's record
    // the writer reports into (not owned).
    VykFileWriter(VykManager* manager, int writerId, VykStatus* status);
    virtual ~VykFileWriter();
    VykFileWriter(const VykFileWriter&) = delete;
    VykFileWriter& operator=(const VykFileWriter&) = delete;

    // Streams are not supported by default: false.
    virtual bool FileCreate(VykIOStream* stream, void* streamData);
    virtual bool FileCreate(const char* name) = 0;
    virtual bool FileClose() = 0;
    virtual bool IsFileOpen() = 0;
    virtual void GetWriteOptions() = 0;
    virtual bool Write(VykDocument* document) = 0;
    virtual bool PreprocessScene(VykScene& scene) = 0;
    virtual bool PostprocessScene(VykScene& scene) = 0;
    virtual void PluginWriteParameters(VykObject& parameters);
    virtual VykIOSettings* GetSettings();
    virtual void SetSettings(VykIOSettings* settings);
    virtual void SetProgressHandler(VykProgressTracker* progress);
    virtual void SetEmbeddedFileCallback(VykEmbeddedFileCallback* callback);
    virtual bool SupportsStreams() const;

    // Stores the version identifier to produce (empty: the writer chooses); true.
    bool SetFileExportVersion(const VykString& version);
    const VykString& GetFileExportVersion() const { return mExportVersion; }
    // The built-in flag of this writer's registry entry; false without one.
    bool IsBuiltIn() const;

    void SetExportOptionDouble(double value) { mExportOptionDouble = value; }
    void SetExportOptionInt(int value) { mExportOptionInt = value; }
    double GetExportOptionDouble() const { return mExportOptionDouble; }
    int GetExportOptionInt() const { return mExportOptionInt; }

    VykManager* GetManager() const { return mManager; }
    VykStatus* GetStatus() const { return mStatus; }
    int GetWriterId() const { return mWriterId; }

protected:
    VykManager* mManager;
    VykStatus* mStatus;
    VykString mExportVersion;
    double mExportOptionDouble = 0.0;
    int mExportOptionInt = 0;
    int mWriterId;
    VykIOSettings* mSettings = nullptr;
};
