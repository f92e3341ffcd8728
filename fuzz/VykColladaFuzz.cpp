// Feeds arbitrary bytes, as a .dae file, through the COLLADA reader's
// FileOpen and Read into a scene, and writes the scene read as a COLLADA
// document again (to the null device).
#include "fuzz/VykReaderFuzzSession.h"
#include "vyksdk/formats/collada/VykColladaReader.h"
#include "vyksdk/formats/collada/VykColladaWriter.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace vyk_collada_fuzz {

// One file per process, in the temporary folder, rewritten for every input.
const std::string& InputPath()
{
    static const std::string path = vyk_reader_fuzz_session::ProcessInputPath("vyk_collada_fuzz_", ".dae");
    return path;
}

bool WriteInput(const uint8_t* data, size_t size)
{
    return vyk_reader_fuzz_session::WriteInputTo(InputPath(), data, size);
}

// One manager serves many inputs and is made anew now and then, so that the
// scenes of earlier inputs do not pile up.
struct Session
{
    VykManager* manager = nullptr;
    int uses = 0;
};

Session gSession;

void EndSession()
{
    if (gSession.manager)
        gSession.manager->Destroy();
    gSession.manager = nullptr;
    std::remove(InputPath().c_str());
}

} // namespace vyk_collada_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vyk_collada_fuzz;
    if (!gSession.manager)
        std::atexit(&EndSession);
    if (!gSession.manager || ++gSession.uses > 64) {
        EndSession();
        gSession.manager = VykManager::Create();
        gSession.uses = 0;
    }
    if (!WriteInput(data, size))
        return 0;
    VykScene* scene = VykScene::Create(gSession.manager, "fuzz");
    {
        VykColladaReader reader(gSession.manager, 0);
        if (reader.FileOpen(InputPath().c_str()))
            reader.Read(scene);
        reader.FileClose();
    }
    {
        VykStatus status;
        VykColladaWriter writer(gSession.manager, 0, &status);
        if (writer.FileCreate("/dev/null"))
            writer.Write(scene);
    }
    scene->Destroy();
    return 0;
}
