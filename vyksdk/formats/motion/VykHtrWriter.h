// The writer plug-in of HTR files: the chain below the scene's first selected
// single-child node, in millimetres and degrees, its other pivots baked into
// the animation first.
#pragma once

#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/io/VykFileWriter.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/foundation/VykVector4.h"

class VykHtrFile;
class VykExporter;
class VykProgressTracker;

class VykHtrWriter : public VykFileWriter
{
public:
    VykHtrWriter(VykManager* manager, int writerId, VykStatus* status);
    ~VykHtrWriter() override;

    bool FileCreate(const char* fileName) override;
    using VykFileWriter::FileCreate;
    bool FileClose() override;
    bool IsFileOpen() override;
    // Resets the export motion settings; a local root from then on.
    void GetWriteOptions() override;
    // Advances the progress per segment and frame; a cancel stops the
    // write, which then returns false with "Export cancelled".
    bool Write(VykDocument* document) override;
    void SetProgressHandler(VykProgressTracker* progress) override { mProgress = progress; }
    bool PreprocessScene(VykScene&) override { return false; }
    bool PostprocessScene(VykScene&) override { return false; }

    // A childless node whose name holds "_End": written nowhere.
    static bool IsEndNode(const VykNode* node);

private:
    bool Fail(const char* message);
    void ApplyRestPose(VykScene& scene);
    // One frame of a segment: translation (file units) and rotation (degrees).
    void SampleFrame(VykNode* node, VykAnimLayer* layer, const VykTime& time, VykVector4& translation,
                     VykVector4& rotation);

    VykHtrFile* mFile = nullptr;
    VykProgressTracker* mProgress = nullptr;
    VykNode* mRoot = nullptr;
    bool mFromGlobalPosition = true;
    // Centimetres per written length unit.
    double mLengthUnit = 0.1;
};

void* VykHtrWriterInfo(int request, int subFormat);
VykFileWriter* VykCreateHtrWriter(VykManager* manager, VykExporter* exporter, int subFormat, int writerId);
