// Imports arbitrary bytes as an HTR file (options step included), then writes
// the chain it made back out, so both the reader and the writer see hostile
// skeletons and curves.
#include "fuzz/VykReaderFuzzSession.h"

#include "vyksdk/fileio/VykIOSettings.h"
#include "vyksdk/fileio/motion/VykHtrReader.h"
#include "vyksdk/fileio/motion/VykHtrWriter.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/nodes/VykNode.h"
#include "vyksdk/objectmodel/VykManager.h"
#include "vyksdk/objectmodel/VykScene.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vyk_reader_fuzz_session;
    static const std::string input = ProcessInputPath("vyk_htr_fuzz_", ".htr");
    static const std::string output = ProcessInputPath("vyk_htr_fuzz_out_", ".htr");
    if (!WriteInputTo(input, data, size))
        return 0;
    VykManager* manager = VykManager::Create();
    VykScene* scene = VykScene::Create(manager, "fuzz");
    VykIOSettings* settings = VykIOSettings::Create(manager, "IOSRoot");
    VykStatus status;
    bool read = false;
    {
        VykHtrReader reader(manager, 0, &status);
        reader.SetSettings(settings);
        if (reader.FileOpen(input.c_str())) {
            reader.GetReadOptions(true);
            read = reader.Read(scene);
        }
    }
    VykNode* root = scene->GetRootNode();
    if (read && root->GetChildCount() == 1 && root->GetChild(0)->GetChildCount() >= 1) {
        root->GetChild(0)->GetChild(0)->SetSelected(true);
        VykHtrWriter writer(manager, 0, &status);
        writer.SetSettings(settings);
        if (writer.FileCreate(output.c_str())) {
            writer.GetWriteOptions();
            settings->SetInt("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", 3);
            writer.Write(scene);
            writer.FileClose();
        }
    }
    manager->Destroy();
    return 0;
}
