// The VYK 7 format reader: reads VYK files of major version 7 into a
// document or a scene. The VYK reader entry's factory probes the file and
// builds this reader for major version 7; the importer then opens the file,
// asks for the read options and reads.
#pragma once
#include "vyksdk/formats/vyk/v7/VykNativeLayoutReader.h"

class VykNativeReader7 : public VykNativeLayoutReader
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
    using VykNativeLayoutReader::GetReadOptions;
    bool GetReadOptions(VykFieldIO* fieldIO, bool parseAll) override;
    // Reads the sections from fieldIO when given, else from the open file.
    bool ReadDocument(VykDocument* document, VykFieldIO* fieldIO) override;
    // The scene information of the file's header.
    VykDocumentInfo* GetSceneInfo() override;

    // The registry's constructor hook for the 7.x probe.
    static VykFileReader* Construct(VykManager* manager, VykImporter* importer, int readerId, VykStatus* status);

protected:
    // Opens with 64-bit record offsets first and, when that fails, once more
    // with 32-bit ones (files up to header version 7400).
    bool OpenFrom(Source source, const char* name, VykFile* file, VykIOStream* stream, void* streamData) override;
};
