// The VYK 7 format reader: reads VYK files of major version 7 into a
// document or a scene. The VYK reader entry's factory probes the file and
// builds this reader for major version 7; the importer then opens the file,
// asks for the read options and reads.
#pragma once
#include "vyksdk/io/VykFieldFileReader.h"

class VykFieldIO;
class VykImporter;
class VykNativeReader7Impl;

class VykNativeReader7 : public VykFieldFileReader
{
public:
    VykNativeReader7(VykManager* manager, VykImporter* importer, int readerId, VykStatus* status);
    ~VykNativeReader7() override;

    // Open flags: bit 0 reads the global settings at open, bit 1 the
    // statistics; they stay set for later opens without flags.
    bool FileOpen(const char* name, int openFlags) override;
    using VykFieldFileReader::FileOpen;
    // Closes the open file whatever the close reports.
    bool FileClose() override;
    bool GetReadOptions(bool parseFileAsNeeded) override;
    virtual bool GetReadOptions(VykFieldIO* fieldIO, bool parseAll);
    // Reads the sections from fieldIO when given, else from the open file.
    bool ReadDocument(VykDocument* document, VykFieldIO* fieldIO) override;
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
    // The folder embedded media are extracted to; the file must be open.
    void SetEmbeddingExtractionFolder(const char* folder) override;

    // The registry's constructor hook for the 7.x probe.
    static VykFileReader* Construct(VykManager* manager, VykImporter* importer, int readerId, VykStatus* status);

protected:
    // Opens with 64-bit record offsets first and, when that fails, once more
    // with 32-bit ones (files up to header version 7400).
    bool OpenFrom(Source source, const char* name, VykFile* file, VykIOStream* stream, void* streamData) override;

private:
    VykNativeReader7Impl* mImpl;
};
