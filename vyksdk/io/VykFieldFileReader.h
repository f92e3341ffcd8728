// A format reader over one file of the field IO with 32-bit record offsets:
// the opens by name, file object and stream, the version of the open file,
// the close and the open state that the VYK 5 and VYK 6 readers share.
#pragma once

#include "vyksdk/io/VykFileReader.h"

class VykFieldIO;
class VykImporter;

class VykFieldFileReader : public VykFileReader
{
public:
    // Takes the importer's IO settings (none without an importer).
    VykFieldFileReader(VykManager* manager, VykImporter* importer, int readerId, VykStatus* status);
    // Closes an open file.
    ~VykFieldFileReader() override;

    // The version of the open file (the last one opened while none is): the
    // major version is version / 1000. False while no version is known.
    bool GetVersion(int& major, int& minor, int& revision) override;
    // Opens the name made absolute against the current folder, with the
    // importer's header information (a local record without importer); a
    // camera resolution in the header becomes the render resolution.
    bool FileOpen(const char* name) override;
    bool FileOpen(VykFile* file) override;
    bool FileOpen(VykIOStream* stream, void* streamData) override;
    // False with code 1 "File not opened" when no file is open.
    bool FileClose() override;
    bool IsFileOpen() override;
    bool SupportsStreams() const override;
    void SetEmbeddedFileCallback(VykEmbeddedFileCallback* callback) override;
    // While set, an open reads only what tells the version and whether the
    // file opens: what a reader keeps from the header beyond that (the scene
    // information) is skipped. The reader factory's probes set it.
    void SetProbeOpen(bool probe) { mProbeOpen = probe; }
    // Reads the document through ReadDocument, between the plug-ins' read
    // events of a scene and with numbers parsed in the C locale on this
    // thread; "Invalid document handle" for none. A document of another
    // manager than the reader's is refused (code 1).
    bool Read(VykDocument* document) override;
    // The format's read of a document from fieldIO (the open file when null).
    // False with code 1 by default.
    virtual bool ReadDocument(VykDocument* document, VykFieldIO* fieldIO);

protected:
    enum class Source { Name, File, Stream };
    // The open the FileOpen overloads share: name for Source::Name, file for
    // Source::File, stream and streamData for Source::Stream.
    virtual bool OpenFrom(Source source, const char* name, VykFile* file, VykIOStream* stream, void* streamData);
    // Called after each successful open; nothing by default.
    virtual void OnFileOpened() {}

    VykFieldIO* mFieldIO = nullptr;
    VykImporter* mImporter;
    // Whether the opens by file object and stream reset and take the render
    // resolution as the open by name does.
    bool mResolutionOnEveryOpen = true;
    // Whether a close that fails keeps the field IO (else it goes whatever
    // the outcome).
    bool mKeepFileWhenCloseFails = false;
    // The version of the last file opened, told while none is open.
    int32_t mLastVersion = 0;
    bool mProbeOpen = false;
};
