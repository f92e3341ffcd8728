// Feeds arbitrary bytes, as a .vyk file, through the VYK reader entry (the
// factory that probes the reader by version) and the importer's Read into a
// scene, once with the strict scene check and once relaxed.
#include "vyksdk/fileio/VykIOSettings.h"
#include "vyksdk/fileio/VykImporter.h"
#include "vyksdk/objectmodel/VykManager.h"
#include "vyksdk/objectmodel/VykScene.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace vyk_reader_fuzz {

// One file per process, in the temporary folder, rewritten for every input.
const std::string& InputPath()
{
    static const std::string path = [] {
        const char* folder = getenv("TMPDIR");
        return std::string(folder && *folder ? folder : "/tmp") + "/vyk_reader_fuzz_" + std::to_string(getpid()) +
               ".vyk";
    }();
    return path;
}

bool WriteInput(const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(InputPath().c_str(), "wb");
    if (!file)
        return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

// One manager with its option tree and one target scene serve many inputs
// (building them is far slower than a read; a read empties the scene before
// it fills it); they are made anew now and then so that whatever a read left
// in the manager does not pile up.
struct Session
{
    VykManager* manager = nullptr;
    VykIOSettings* settings = nullptr;
    VykScene* scene = nullptr;
    int uses = 0;

    void Renew()
    {
        if (manager)
            manager->Destroy();
        manager = VykManager::Create();
        settings = VykIOSettings::Create(manager, "IOSRoot");
        manager->SetIOSettings(settings);
        scene = VykScene::Create(manager, "fuzzScene");
        uses = 0;
    }
};

Session gSession;

// The process-wide class registry goes with the static destructors: the last
// session's manager must go before them.
void EndSession()
{
    if (gSession.manager)
        gSession.manager->Destroy();
    gSession.manager = nullptr;
}

void ReadOnce(bool relaxed)
{
    if (!gSession.manager)
        std::atexit(&EndSession);
    if (!gSession.manager || ++gSession.uses > 256)
        gSession.Renew();
    VykManager* manager = gSession.manager;
    gSession.settings->SetBool("Import|AdvOptGrp|FileFormat|Vyk|RelaxedVykCheck", relaxed);
    gSession.settings->SetString("Import|AdvOptGrp|FileFormat|Vyk|Password", "");
    VykImporter* importer = VykImporter::Create(manager, "");
    // Format 0 is the VYK reader entry.
    if (importer->Initialize(InputPath().c_str(), 0, gSession.settings))
        importer->Import(gSession.scene, false);
    importer->Destroy();
}

} // namespace vyk_reader_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!vyk_reader_fuzz::WriteInput(data, size))
        return 0;
    vyk_reader_fuzz::ReadOnce(false);
    vyk_reader_fuzz::ReadOnce(true);
    return 0;
}
