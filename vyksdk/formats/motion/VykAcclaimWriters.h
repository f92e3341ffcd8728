// The writer plug-ins of ASF skeletons and AMC motion. The ASF writer builds
// a skeleton from the chain's node tree and leaves it in the export motion
// settings, where a later AMC export with the same IO settings samples the
// nodes' motion through it.
#pragma once

#include "vyksdk/io/VykFileWriter.h"

class VykExporter;
class VykMotionFile;
class VykProgressTracker;

// What both writers share: the open file object, the status texts and the
// root node of the chain to write.
class VykAcclaimWriter : public VykFileWriter
{
public:
    VykAcclaimWriter(VykManager* manager, int writerId, VykStatus* status);
    ~VykAcclaimWriter() override;

    using VykFileWriter::FileCreate;
    bool FileCreate(const char* fileName) override;
    bool FileClose() override;
    bool IsFileOpen() override;
    bool PreprocessScene(VykScene&) override { return false; }
    bool PostprocessScene(VykScene&) override { return false; }
    // A write advances the progress per bone or frame; a cancel stops it,
    // returning false with "Export cancelled".
    void SetProgressHandler(VykProgressTracker* progress) override { mProgress = progress; }

protected:
    virtual VykMotionFile* CreateFile() = 0;
    // Resets the export motion settings and sets the format's options in
    // "Export|AdvOptGrp|FileFormat|<group>".
    void ResetWriteOptions(const char* group, bool writeDefaultAsBase);
    // Sets the status; always false.
    bool Fail(int code, const char* message);
    // The document checks and the chain's root every write starts with; null
    // with the status set.
    VykNode* CheckDocumentAndFindRoot(VykDocument* document);

    VykMotionFile* mFile = nullptr;
    VykProgressTracker* mProgress = nullptr;
};

class VykAsfWriter : public VykAcclaimWriter
{
public:
    using VykAcclaimWriter::VykAcclaimWriter;
    void GetWriteOptions() override;
    bool Write(VykDocument* document) override;

protected:
    VykMotionFile* CreateFile() override;
};

class VykAmcWriter : public VykAcclaimWriter
{
public:
    using VykAcclaimWriter::VykAcclaimWriter;
    void GetWriteOptions() override;
    bool Write(VykDocument* document) override;

protected:
    VykMotionFile* CreateFile() override;
};

void* VykAsfWriterInfo(int request, int subFormat);
void* VykAmcWriterInfo(int request, int subFormat);
VykFileWriter* VykCreateAsfWriter(VykManager* manager, VykExporter* exporter, int subFormat, int writerId);
VykFileWriter* VykCreateAmcWriter(VykManager* manager, VykExporter* exporter, int subFormat, int writerId);
