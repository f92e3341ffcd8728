// The 3DS writer plug-in: fills an in-memory 3DS database through the chunk
// toolkit with the scene's meshes, materials, lights, cameras, dummies, mesh
// settings and keyframer, then stores it. Write leaves the caller's scene as
// it was, and a failed Write leaves an earlier file of the name in place.
#pragma once

#include "vyksdk/formats/3ds/Vyk3dsWriterContext.h"
#include "vyksdk/io/VykFileWriter.h"
#include "vyksdk/io/VykWorkProgress.h"

#include <string>
#include <utility>
#include <vector>

class VykExporter;
class VykObject;

class Vyk3dsWriter : public VykFileWriter
{
public:
    Vyk3dsWriter(VykManager* manager, int writerId, VykStatus* status);
    ~Vyk3dsWriter() override;

    // The registry's callbacks of the built-in 3DS writer entry.
    static VykFileWriter* Create(VykManager* manager, VykExporter* exporter, int subFormat, int writerId);
    static void* Info(int request, int subFormat);

    // Keeps the name (false for none); the file is written by Write.
    bool FileCreate(const char* name) override;
    bool FileClose() override { return true; }
    bool IsFileOpen() override { return true; }
    void GetWriteOptions() override {}
    void SetProgressHandler(VykProgressTracker* progress) override { mProgress.SetTracker(progress); }
    // PreprocessScene, the export, PostprocessScene; false with status code 1
    // and its message when the document is no scene or the file is not written.
    // The progress advances by one per node walked; a cancelled run stops
    // with false and writes nothing.
    bool Write(VykDocument* document) override;
    // Remembers every name of the scene's objects, takes the "$$$DUMMY."
    // prefix off node names read from 3DS files, then runs the renaming pass.
    bool PreprocessScene(VykScene& scene) override;
    // Gives every object its remembered name back; false carries no failure.
    bool PostprocessScene(VykScene& scene) override;

    const Vyk3dsExportOptions& GetOptions() const { return mContext.options; }
    int32_t GetMeshCounter() const { return mContext.meshCounter; }

private:
    bool Export(VykScene& scene);
    bool ReadOptions();
    void CutNames(VykScene& scene);
    void Walk(VykNode* root);
    void WriteMeshNode(VykNode* node, int type);
    void WriteLight(VykNode* node);
    void WriteCamera(VykNode* node);
    void WriteDummy(VykNode* node);
    // A node whose light or camera is left out: a dummy when it has
    // children, so that they keep their parent; nothing otherwise.
    void LeaveOutAttribute(VykNode* node);
    bool StoreDatabase();
    void Fail();

    VykString mFileName;
    VykWorkProgress mProgress;
    Vyk3dsExportContext mContext;
    double mMasterScale = 1.0;
    VykTime mAnimationStop;
    // Object names before the export.
    std::vector<std::pair<VykObject*, VykString>> mSavedNames;
};
