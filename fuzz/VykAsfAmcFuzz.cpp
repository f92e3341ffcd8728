// Splits one input in two at the first NUL byte (or in the middle without
// one): the first part is read as an ASF skeleton, the second as AMC motion
// over it; the skeleton then becomes nodes with the curves, and both files
// are written back, once from the skeleton read and once from a skeleton
// built from the nodes and bound to them.
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/formats/motion/VykAmcFile.h"
#include "vyksdk/formats/motion/VykAsfFile.h"
#include "vyksdk/formats/motion/VykAsfSkeleton.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include "tests/support/VykTestTempFolderCore.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace vyk_asf_amc_fuzz {

// A file in a folder of this process, removed when it ends.
std::string TempPath(const char* name)
{
    static const VykTestTempFolder folder("vykasfamcfuzz");
    return folder.PathOf(std::string("motion") + name);
}

bool WriteBytes(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    return true;
}

} // namespace vyk_asf_amc_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vyk_asf_amc_fuzz;
    const void* nul = std::memchr(data, 0, size);
    const size_t split = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - data) : size / 2;
    const std::string asf = TempPath(".asf");
    const std::string amc = TempPath(".amc");
    if (!WriteBytes(asf, data, split) || !WriteBytes(amc, data + split + (nul ? 1 : 0), size - split - (nul ? 1 : 0)))
        return 0;
    VykManager* manager = VykManager::Create();
    VykScene* scene = VykScene::Create(manager, "fuzz");
    VykIOSettings* settings = VykIOSettings::Create(manager, "IOSRoot");
    settings->GetImportMotionSettings().Init(0);
    scene->CreateAnimStackWithLayer("take");
    const bool collapse = size % 2 == 1;
    const bool base = size % 3 == 1;
    VykAsfSkeleton skeleton;
    bool read = false;
    {
        VykAsfFile file(false);
        read = file.Open(asf.c_str(), "r") && file.Read(&skeleton, collapse, base, base);
    }
    if (read) {
        VykAmcFile file(false);
        file.SetSettings(settings);
        if (file.Open(amc.c_str(), "r"))
            file.Read(scene, &skeleton, base, base);
        VykNode* top = skeleton.CreateNodes(scene, "take", true, base, base);
        if (top)
            scene->GetRootNode()->AddChild(top);
        VykAsfFile out(false);
        if (out.Open(TempPath(".out.asf").c_str(), "w"))
            out.Write(&skeleton);
        VykAmcFile motion(false);
        if (motion.Open(TempPath(".out.amc").c_str(), "w")) {
            motion.WriteHeader(&skeleton, true, 30.0, true, 1, 2);
            motion.WriteFrame(&skeleton, VykTime(0), 1, nullptr);
        }
        VykAsfSkeleton built;
        if (top && built.BuildFromScene(top, collapse, VykVector4(1, 1, 1, 1), !base) && built.BindNodes(top)) {
            VykAsfFile again(false);
            if (again.Open(TempPath(".built.asf").c_str(), "w"))
                again.Write(&built);
            VykAmcFile frames(false);
            if (frames.Open(TempPath(".built.amc").c_str(), "w")) {
                frames.WriteHeader(&built, true, 30.0, true, 1, 2);
                for (int64_t f = 0; f < 2; ++f)
                    frames.WriteFrame(&built, VykTime(f * VykTime::GetFrameDuration()), int32_t(f + 1), nullptr);
            }
            built.root->DetachFromScene();
        }
    }
    manager->Destroy();
    return 0;
}
