// What the VYK 6 and VYK 7 writers share: the record writers' state they
// both write through (owned), the life of its field IO and the accessors
// that only hand values to it.
#pragma once
#include "vyksdk/formats/vyk/common/VykNativeWriterFile.h"
#include "vyksdk/io/VykFileWriter.h"

class VykExporter;
class VykFieldIO;
class VykNativeWriter7Impl;

class VykNativeWriterBase : public VykFileWriter
{
public:
    // Closes and destroys a field IO still open, then the record state; a
    // file created by name and not closed leaves the earlier file as it was.
    ~VykNativeWriterBase() override;
    VykNativeWriterBase(const VykNativeWriterBase&) = delete;
    VykNativeWriterBase& operator=(const VykNativeWriterBase&) = delete;

    // Code 1 "File not opened" and false without a file; the field IO is
    // destroyed whatever the close gives. A file created by name replaces
    // the earlier file here, when a Write completed into it; otherwise, or
    // when a write or the close failed, the earlier file stays and the
    // result is false with "File not written: <path>: <cause>".
    bool FileClose() override;
    bool IsFileOpen() override;
    void SetProgressHandler(VykProgressTracker* progress) override;
    void SetEmbeddedFileCallback(VykEmbeddedFileCallback* callback) override;
    bool SupportsStreams() const override { return true; }
    // Writes a plug-in's parameters as the property block of its record.
    void PluginWriteParameters(VykObject& parameters) override;

    // 0 ASCII, 1 binary, 2 encrypted binary.
    int GetFileType() const;
    void SetFileType(int fileType);

    // Writes the sections into fieldIO when given, else into the writer's
    // own file; false whenever a failure was reported.
    virtual bool WriteDocument(VykDocument* document, VykFieldIO* fieldIO) = 0;

protected:
    // The exporter's IO settings become the writer's.
    VykNativeWriterBase(VykManager* manager, VykExporter* exporter, int fileType, int writerId, VykStatus* status);

    // WriteDocument into the writer's own file between the export events,
    // and for a scene between its pre- and post-pass and the plug-ins'
    // begin and end calls. False also when a write to the file failed
    // ("File not written: <path>: <cause>"), and, with nothing written, when
    // the file asks for a password and none is given (VykNativePassword.h).
    bool WriteBetweenEvents(VykDocument* document);

    VykNativeWriter7Impl* mRecords;
    // The unit of a file created by name.
    VykNativeWriterFile mFile;
};
