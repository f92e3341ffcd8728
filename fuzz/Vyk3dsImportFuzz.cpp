// Imports arbitrary bytes as a 3DS file into a scene through the reader
// plug-in, with every option on and once more with the options that change
// the paths taken (smoothing split, reference node, key reduction) off. The
// first scene is exported again through the writer plug-in, whose output
// must stay bounded whatever key times the file held.
#include "vyksdk/formats/3ds/Vyk3dsReader.h"
#include "vyksdk/formats/3ds/Vyk3dsWriter.h"
#include "vyksdk/formats/3ds/Vyk3dsFormat.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include "tests/support/VykTestTempFolderCore.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vyk_3ds_import_fuzz {

// One manager serves many inputs and is made anew now and then, so that the
// scenes of earlier inputs do not pile up.
struct Session
{
    VykManager* manager = nullptr;
    VykIOSettings* settings = nullptr;
    int uses = 0;
};

Session gSession;

void EndSession()
{
    if (gSession.manager)
        gSession.manager->Destroy();
    gSession = Session();
}

void ImportOnce(const std::string& path, bool variant, const std::string& exportPath)
{
    for (const char* option : {"Smoothgroup", "ReferenceNode", "Filter"}) {
        const std::string name = std::string("Import|AdvOptGrp|FileFormat|Ketra_3ds|") + option;
        gSession.settings->SetBool(name.c_str(), !variant);
    }
    VykScene* scene = VykScene::Create(gSession.manager, "fuzz");
    VykStatus status;
    Vyk3dsReader reader(gSession.manager, 3, &status);
    reader.SetSettings(gSession.settings);
    if (reader.FileOpen(path.c_str()))
        reader.Read(scene);
    reader.FileClose();
    if (!exportPath.empty()) {
        VykStatus written;
        Vyk3dsWriter writer(gSession.manager, 0, &written);
        writer.SetSettings(gSession.settings);
        if (writer.FileCreate(exportPath.c_str()))
            writer.Write(scene);
        std::remove(exportPath.c_str());
    }
    scene->Destroy();
}

} // namespace vyk_3ds_import_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vyk_3ds_import_fuzz;
    if (!gSession.manager)
        std::atexit(&EndSession);
    if (!gSession.manager || ++gSession.uses > 256) {
        EndSession();
        gSession.manager = VykManager::Create();
        gSession.settings = VykIOSettings::Create(gSession.manager, "IOSRoot");
        VykFill3dsImportOptions(gSession.settings);
        VykFill3dsExportOptions(gSession.settings);
        // No texture copies: the names come from the input.
        gSession.settings->SetBool("Export|AdvOptGrp|FileFormat|Ketra_3ds|Texture", false);
    }
    // A folder of this process, removed when it ends.
    static const VykTestTempFolder folder("vyk3dsfuzz");
    const std::string path = folder.PathOf("input.3ds");
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    const bool written = std::fwrite(data, 1, size, file) == size;
    std::fclose(file);
    if (written) {
        ImportOnce(path, false, path + ".out.3ds");
        ImportOnce(path, true, "");
    }
    return 0;
}
