// The VYK 7 format writer: saves a document or a scene into a VYK file of
// major version 7 (binary, ASCII or encrypted binary, header versions 7100
// to 7700). The registry builds it for the exporter, which creates the file,
// calls Write and destroys the writer.
#pragma once
#include "vyksdk/formats/vyk/v7/VykNativeWriterBase.h"
#include "vyksdk/formats/vyk/v7/VykSceneDowngrade.h"
#include "vyksdk/formats/vyk/v7/VykSwitcherCameraIndices.h"

#include "vyksdk/foundation/VykString.h"
#include "vyksdk/kernel/VykProperty.h"

#include <cstdint>
#include <vector>

class VykExporter;
class VykFieldIO;

class VykNativeWriter7 : public VykNativeWriterBase
{
public:
    // fileType: 0 ASCII, 1 binary, 2 encrypted binary. The exporter's IO
    // settings become the writer's.
    VykNativeWriter7(VykManager* manager, VykExporter* exporter, int fileType, int writerId, VykStatus* status);

    // Creates the file (or the stream) for the header version that the
    // export version identifier maps to; writes nothing yet. A file goes
    // through the writer's unit (VykNativeWriterFile): it replaces the
    // earlier file only at a FileClose after a complete Write. A file that
    // cannot be created gives code 1 and "File not created: <path>: <cause>".
    bool FileCreate(VykIOStream* stream, void* streamData) override;
    bool FileCreate(const char* name) override;
    // Writes the writer's preferred defaults into the IO settings.
    void GetWriteOptions() override;
    bool Write(VykDocument* document) override;
    bool PreprocessScene(VykScene& scene) override;
    bool PostprocessScene(VykScene& scene) override;
    // Writes the sections into fieldIO when given (the section is then left
    // open), else into the writer's own file, which it finishes.
    bool WriteDocument(VykDocument* document, VykFieldIO* fieldIO) override;

    // The header version an export version identifier gives, and whether it
    // replaces the identifier (an empty or unknown one becomes "VYK202000").
    static int32_t MapHeaderVersion(const char* identifier, bool* replaceIdentifier);
    // Files from header version 7500 on carry 64-bit record offsets.
    static bool Uses64BitRecords(int32_t headerVersion) { return headerVersion >= 7500; }

    // The registry's constructor hook for the three VYK 7 writer entries.
    static VykFileWriter* Construct(VykManager* manager, VykExporter* exporter, int fileType, int writerId,
                                    VykStatus* status);

private:
    bool PrepareFieldIO(int32_t* headerVersion);

    // ---- The steps for older target versions and their undoing: blend-shape
    // weights onto their geometries, light and character properties, the
    // constraint links turned round, shape properties hidden.
    void RunVersionSteps(VykScene& scene, int32_t version);

    // What PreprocessScene changed, undone by PostprocessScene.
    VykSceneDowngrade mDowngrade;
    std::vector<VykObject*> mAddedLayers;
    // The switcher's camera index in the file's form for the write.
    VykSwitcherCameraIndices mSwitcherIndices;
};
