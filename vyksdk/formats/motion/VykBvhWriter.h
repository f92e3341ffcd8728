// The writer plug-in of BVH files: the chain below the scene's first selected
// single-child node, its hierarchy and one line of values per frame.
#pragma once

#include "vyksdk/io/VykFileWriter.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/foundation/VykVector4.h"

class VykBvhFile;
class VykExporter;
class VykProgressTracker;

class VykBvhWriter : public VykFileWriter
{
public:
    VykBvhWriter(VykManager* manager, int writerId, VykStatus* status);
    ~VykBvhWriter() override;

    bool FileCreate(const char* fileName) override;
    using VykFileWriter::FileCreate;
    bool FileClose() override;
    bool IsFileOpen() override;
    // Resets the export motion settings; three channels below the root and a
    // local root from then on.
    void GetWriteOptions() override;
    // Advances the progress per frame; a cancel stops the write, which then
    // returns false with "Export cancelled".
    bool Write(VykDocument* document) override;
    void SetProgressHandler(VykProgressTracker* progress) override { mProgress = progress; }
    bool PreprocessScene(VykScene&) override { return false; }
    bool PostprocessScene(VykScene&) override { return false; }

    // Whether the node is written as an End Site rather than a joint.
    static bool IsEndSite(VykNode* node);

private:
    // Writes the joint's opening lines, or its End Site; true when the joint
    // stays open for its children. scaling receives the joint's own scaling.
    bool WriteJointStart(VykNode* node, int32_t indent, const VykVector4& scale, VykVector4& scaling);
    void WriteHierarchy(VykNode* root, const VykVector4& scale);
    void WriteFrame(VykNode* root, const VykTime& time, const VykVector4& scale);
    const VykAffineMatrix& NodeTransform(VykNode* node, const VykTime& time);

    VykBvhFile* mFile = nullptr;
    VykProgressTracker* mProgress = nullptr;
    VykNode* mRoot = nullptr;
    bool mFromGlobalPosition = false;
    bool mRotationOnly = false;
};

void* VykBvhWriterInfo(int request, int subFormat);
VykFileWriter* VykCreateBvhWriter(VykManager* manager, VykExporter* exporter, int subFormat, int writerId);
