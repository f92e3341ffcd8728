// Imports arbitrary bytes from memory as an Alembic archive into a scene,
// then reads every animated channel of every listed object at its start and
// end, as a vertex cache would.
#include "components/alembic/archive/VykAlembicArchive.h"
#include "components/alembic/archive/VykAlembicObject.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace vyk_alembic_import_fuzz {

// One manager serves many inputs and is made anew now and then, so that the
// scenes of earlier inputs do not pile up.
struct Session {
    VykManager* manager = nullptr;
    int uses = 0;
};

Session gSession;

void EndSession()
{
    if (gSession.manager)
        gSession.manager->Destroy();
    gSession.manager = nullptr;
}

void ReadChannels(VykAlembicArchive& archive)
{
    std::vector<float> buffer;
    for (int i = 0; i < archive.GetEntryCount(); ++i) {
        const VykAlembicPropertyScan* scan = archive.GetScan(i);
        vykabc::IObject object;
        if (!scan || !archive.GetObjectAt(i, object))
            continue;
        for (const VykAlembicChannelInfo& record : scan->channels) {
            int channel = -1;
            const std::string name = object.getFullName() + "[" + record.name.Buffer() + "]";
            if (!archive.FindChannel(name.c_str(), channel))
                continue;
            VykTime start, end;
            archive.GetChannelTimeRange(channel, start, end);
            archive.GetChannelSampleCount(channel);
            const int count = archive.GetChannelElementCount(channel);
            buffer.resize(size_t(count) * 3);
            archive.ReadChannelSample(channel, buffer.data(), count, start);
            archive.ReadChannelSample(channel, buffer.data(), count, end);
        }
    }
}

} // namespace vyk_alembic_import_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vyk_alembic_import_fuzz;
    if (!gSession.manager)
        std::atexit(&EndSession);
    if (!gSession.manager || ++gSession.uses > 256) {
        EndSession();
        gSession.manager = VykManager::Create();
        gSession.uses = 0;
    }
    VykScene* scene = VykScene::Create(gSession.manager, "fuzz");
    VykAlembicArchive archive(true);
    if (archive.OpenFromMemory(data, size, "/fuzz/input.abc")) {
        archive.ImportScene(scene);
        ReadChannels(archive);
    }
    return 0;
}
