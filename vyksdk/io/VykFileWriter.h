// The abstract base of every format writer: the exporter creates one through
// the format registry and drives it through these virtual operations only.
#pragma once

#include "vyksdk/iocore/base/VykWriterOrigin.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykString.h"

#include <cstddef>

class VykDocument;
class VykEmbeddedFileCallback;
class VykFieldIO;
class VykIOSettings;
class VykIOStream;
class VykManager;
class VykNode;
class VykObject;
class VykProgressTracker;
class VykScene;
class VykStatus;

class VykFileWriter : public VykWriterOrigin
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
    // Follows the chain of only children down from the scene's root node:
    // the first selected node on it, or null when the chain ends without one
    // or the root does not have exactly one child.
    virtual VykNode* FindRootNode(VykScene& scene);
    // Appends "\n    " and the name of every node at or below node whose name
    // holds a blank, a tab or a line feed (depth first); true when none does.
    virtual bool CheckSpaceInNodeNameRecursive(VykNode* node, VykString& names);
    virtual VykIOSettings* GetSettings();
    virtual void SetSettings(VykIOSettings* settings);
    virtual void SetProgressHandler(VykProgressTracker* progress);
    virtual void SetEmbeddedFileCallback(VykEmbeddedFileCallback* callback);
    virtual bool SupportsStreams() const;

    // Stores the version identifier to produce (empty: the writer chooses); true.
    bool SetFileExportVersion(const VykString& version);
    const VykString& GetFileExportVersion() const { return mExportVersion; }
    // The built-in flag of this writer's registry entry; false without one.
    bool IsBuiltIn() const override;

    // Calls every loaded plug-in's write-begin or write-end operation with the
    // scene, in the order of the manager's plug-in list.
    void PluginsWriteBegin(VykScene& scene);
    void PluginsWriteEnd(VykScene& scene);
    // Writes one "PluginParameters" field per loaded plug-in: the parameter
    // object's address when writeId is set, the plug-in's name and version,
    // and a block that PluginWriteParameters fills from the object.
    void PluginsWriteParameters(VykFieldIO& fieldIO, bool writeId);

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
