// The exporter of the marker formats (TRC, AOA, MCD, C3D): the global
// positions of the selected nodes below the chosen root (every marker when
// none is selected), sampled over the option's frame range or else the
// active take, with an occlusion flag from each node's marker. A format adds
// its marker file and its options; C3D also its scene check.
#pragma once

#include "vyksdk/io/VykFileWriter.h"
#include "vyksdk/formats/motion/VykMotionExportScope.h"
#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/foundation/VykVector4.h"

class VykAnimLayer;
class VykProgressTracker;
class VykMarkerFile;

class VykMotionWriter : public VykFileWriter
{
public:
    VykMotionWriter(VykManager* manager, int writerId, VykStatus* status);
    ~VykMotionWriter() override;

    using VykFileWriter::FileCreate;
    bool FileCreate(const char* fileName) override;
    bool FileClose() override;
    bool IsFileOpen() override;
    void GetWriteOptions() override { WriteFormatOptions(); }
    // Advances the progress per frame; a cancel stops the write, which then
    // returns false with "Export cancelled".
    bool Write(VykDocument* document) override;
    void SetProgressHandler(VykProgressTracker* progress) override { mProgress = progress; }
    bool PreprocessScene(VykScene&) override { return true; }
    bool PostprocessScene(VykScene&) override { return true; }

    // The format's marker file opened for writing; null when it cannot be opened.
    virtual VykMarkerFile* CreateMarkerFile(const char* fileName) = 0;
    virtual bool WriteFormatOptions() = 0;

    const VykString& GetDescription() const { return mDescription; }

protected:
    // Whether the format can hold the frames the export samples; a refusal
    // sets the status. Any range by default.
    virtual bool AcceptsFrames(const VykMotionExportFrames&) { return true; }

    VykMarkerFile* mMarkerFile = nullptr;
    VykString mDescription;
    VykString mFileName;

private:
    bool Fail(const char* message);
    // The selected nodes below node (optical references aside), or with
    // selected false every node with a marker.
    void CollectMarkerNodes(VykNode* node, bool selected);
    void SampleMarkerPositions(VykAnimLayer* layer, VykTime time, bool gaps);

    VykArray<VykNode*> mNodes;
    VykArray<VykVector4> mPositions;
    VykProgressTracker* mProgress = nullptr;
};
