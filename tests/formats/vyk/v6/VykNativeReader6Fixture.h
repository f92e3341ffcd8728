// The VYK 6 reader tests' fixture: a manager with IO settings, the scene the
// files are read into, and helpers to find what the read made.
#pragma once
#include "tests/formats/vyk/v6/VykNativeReader6CraftedFile.h"

#include "vyksdk/formats/VykFormatsStartup.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include "tests/support/VykTestTempFolder.h"

#include <functional>
#include <string>

namespace vyk6_test {

class NativeReader6Fixture : public VykTempFolderTest
{
protected:
    void SetUp() override
    {
        VykTempFolderTest::SetUp();
        mManager = VykManager::Create(VykFormatsKernelRoles());
        mSettings = VykIOSettings::Create(mManager, "IOSRoot");
        mManager->SetIOSettings(mSettings);
        mScene = VykScene::Create(mManager, "scene");
    }
    void TearDown() override { mManager->Destroy(); }

    // The root's child of that name, or null.
    VykNode* Child(const char* name) const
    {
        VykNode* root = mScene->GetRootNode();
        for (int i = 0; i < root->GetChildCount(); ++i) {
            if (std::string(root->GetChild(i)->GetName()) == name)
                return root->GetChild(i);
        }
        return nullptr;
    }

    // A "Model" record with a "Version" field when version is not 0, then
    // what body writes.
    static void ModelRecord(VykFieldIO& io, const char* name, const char* subtype,
                            const std::function<void(VykFieldIO&)>& body, int version)
    {
        CraftedFile6::BeginRecord(io, "Model", name, subtype);
        if (version != 0)
            io.WriteIntField("Version", version);
        if (body)
            body(io);
        io.EndWriteBlockAndField();
    }

    VykManager* mManager = nullptr;
    VykIOSettings* mSettings = nullptr;
    VykScene* mScene = nullptr;
};

} // namespace vyk6_test
