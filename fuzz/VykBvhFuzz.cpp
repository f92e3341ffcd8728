// Imports arbitrary bytes as a BVH file (options step included), then writes
// the chain it made back out, so both the reader and the writer see hostile
// skeletons and curves.
#include "vyksdk/fileio/VykIOSettings.h"
#include "vyksdk/fileio/motion/VykBvhReader.h"
#include "vyksdk/fileio/motion/VykBvhWriter.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/nodes/VykNode.h"
#include "vyksdk/objectmodel/VykManager.h"
#include "vyksdk/objectmodel/VykScene.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace vyk_bvh_fuzz {

std::string TempPath(const char* name)
{
    return "/tmp/vyk_bvh_fuzz_" + std::to_string(getpid()) + name;
}

} // namespace vyk_bvh_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vyk_bvh_fuzz;
    const std::string input = TempPath(".bvh");
    if (FILE* file = std::fopen(input.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    } else {
        return 0;
    }
    VykManager* manager = VykManager::Create();
    VykScene* scene = VykScene::Create(manager, "fuzz");
    VykIOSettings* settings = VykIOSettings::Create(manager, "IOSRoot");
    VykStatus status;
    bool read = false;
    {
        VykBvhReader reader(manager, 0, &status);
        reader.SetSettings(settings);
        if (reader.FileOpen(input.c_str())) {
            reader.GetReadOptions(true);
            read = reader.Read(scene);
        }
    }
    VykNode* root = scene->GetRootNode();
    if (read && root->GetChildCount() == 1 && root->GetChild(0)->GetChildCount() >= 1) {
        root->GetChild(0)->GetChild(0)->SetSelected(true);
        VykBvhWriter writer(manager, 0, &status);
        writer.SetSettings(settings);
        if (writer.FileCreate(TempPath(".out.bvh").c_str())) {
            writer.GetWriteOptions();
            settings->SetInt("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", 3);
            writer.Write(scene);
            writer.FileClose();
        }
    }
    manager->Destroy();
    return 0;
}
