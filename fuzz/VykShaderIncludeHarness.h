// Runs bytes, as a shader file, through the shader-dependency processor's
// include scanner and rewriter in a folder of its own: the file sits beside
// an include target ("common.h") and is gathered, with what it includes, into
// an output folder that each run starts empty. Shared by the fuzz target and
// the test that replays its fixtures.
#pragma once

#include "vyksdk/foundation/VykFileUtils.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/scene/materials/VykBindingTable.h"
#include "vyksdk/scene/materials/VykProcessorShaderDependency.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

class VykShaderIncludeHarness
{
public:
    VykShaderIncludeHarness()
        : mManager(VykManager::Create(VykSceneKernelRoles())),
          mStamp(VykPathUtils::GetTempFileName(VykPathUtils::GetTempFolder(), "vykshfz")),
          mFolder(mStamp + ".d/"),
          mInput(mFolder + "src/input.fx"),
          mOutput(mFolder + "out/")
    {
        VykPathUtils::Create((mFolder + "src").Buffer());
        static const char kCommon[] = "#include \"common.h\"\nfloat4 tint;\n";
        WriteFile((mFolder + "src/common.h").Buffer(), kCommon, sizeof(kCommon) - 1);
        mProcessor = VykProcessorShaderDependency::Create(mManager, "fuzz");
        mProcessor->RootProcessPath.Set(mOutput.Buffer());
        mTable = VykBindingTable::Create(mManager, "table");
    }

    ~VykShaderIncludeHarness()
    {
        mProcessor->Destroy();
        mTable->Destroy();
        mManager->Destroy();
        VykPathUtils::Delete(mFolder.Buffer());
        std::remove(mStamp.Buffer());
    }

    VykShaderIncludeHarness(const VykShaderIncludeHarness&) = delete;
    VykShaderIncludeHarness& operator=(const VykShaderIncludeHarness&) = delete;

    // The processor's result for the bytes; the copies are left in the output
    // folder until the next run.
    bool Run(const uint8_t* data, size_t size)
    {
        VykPathUtils::Delete(mOutput.Buffer());
        if (!WriteFile(mInput.Buffer(), data, size))
            return false;
        mTable->DescAbsoluteURL.Set(mInput.Buffer());
        return mProcessor->ProcessObject(mTable);
    }

    const VykString& GetOutputFolder() const { return mOutput; }
    VykBindingTable* GetTable() const { return mTable; }

private:
    static bool WriteFile(const char* path, const void* data, size_t size)
    {
        FILE* file = VykFileUtils::OpenFile(path, "wb");
        if (!file)
            return false;
        const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
        return std::fclose(file) == 0 && written;
    }

    VykManager* mManager;
    VykString mStamp;
    VykString mFolder;
    VykString mInput;
    VykString mOutput;
    VykProcessorShaderDependency* mProcessor = nullptr;
    VykBindingTable* mTable = nullptr;
};
