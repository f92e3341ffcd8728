// The VYK 7 format reader: reads VYK files of major version 7 into a
// document or a scene. The VYK reader entry's factory probes the file and
// builds this reader for major version 7; the importer then opens the file,
// asks for the read options and reads.
#pragma once
#include "vyksdk/fileio/VykFileReader.h"

class VykFieldIO;
class VykImporter;
class VykNativeReader7Impl;

class VykNativeReader7 : public VykFileReader
{
public:
    VykNativeReader7(VykManager* manager, VykImporter* importer, int readerId, VykStatus* status);
    ~VykNativeReader7() override;

    bool GetVersion(int& major, int& minor, int& revision) override;
    // Opens with 64-bit record offsets first and, when that fails, once more
    // with 32-bit ones (files up to header version 7400). Open flags: bit 0
    // reads the global settings at open, bit 1 the statistics; they stay set
    // for later opens without flags.
    bool FileOpen(const char* name) override;
    bool FileOpen(const char* name, int openFlags) override;
    bool FileOpen(VykFile* file) override;
    bool FileOpen(VykIOStream* stream, void* streamData) override;
    bool FileClose() override;
    bool IsFileOpen() override;
    bool GetReadOptions(bool parseFileAsNeeded) override;
    virtual bool GetReadOptions(VykFieldIO* fieldIO, bool parseAll);
    bool Read(VykDocument* document) override;
    // Reads the sections from fieldIO when given, else from the open file.
    virtual bool ReadDocument(VykDocument* document, VykFieldIO* fieldIO);
    VykDocumentInfo* GetSceneInfo() override;
    // The object counts of the file's "Definitions", read at open.
    bool GetStatistics(VykStatistics* statistics) override;
    // The axis system and unit of the global settings read at open.
    bool GetAxisInfo(VykAxisSystem* axisSystem, VykSystemUnit* systemUnit) override;
    bool GetFrameRate(VykTimeMode& mode) override;
    // The takes the read options found; those still selected at the read
    // are handed to the scene.
    VykArray<VykTakeInfo*>* GetTakeInfo() override;
    // Reads a plug-in's parameters from its "PluginParameters" record.
    void PluginReadParameters(VykObject& parameters) override;
    void SetProgressHandler(VykProgressTracker* progress) override;
    void SetEmbeddedFileCallback(VykEmbeddedFileCallback* callback) override;
    // The folder embedded media are extracted to; the file must be open.
    void SetEmbeddingExtractionFolder(const char* folder) override;
    bool SupportsStreams() const override;

    // The registry's constructor hook for the 7.x probe.
    static VykFileReader* Construct(VykManager* manager, VykImporter* importer, int readerId, VykStatus* status);

private:
    enum class Source { Name, File, Stream };
    bool OpenWith(Source source, const char* path, VykFile* file, VykIOStream* stream, void* streamData);

    VykNativeReader7Impl* mImpl;
};
