// Shared by the VYK 5 tests: a fixture that writes scenes with the VYK 5
// writer and reads files through the importer, and a scene of one chain of
// attribute kinds.
#pragma once
#include "vyksdk/fileio/vyk5/VykNativeWriter5.h"
#include "vyksdk/nodes/VykCamera.h"
#include "vyksdk/nodes/VykCameraSwitcher.h"
#include "vyksdk/nodes/VykLight.h"
#include "vyksdk/nodes/VykMarker.h"
#include "vyksdk/nodes/VykNode.h"
#include "vyksdk/nodes/VykSkeleton.h"
#include "vyksdk/objectmodel/VykDocumentInfo.h"

#include "tests/fileio/vyk7/VykNativeVyk7TestSupport.h"

namespace vyk5_test {

// A prefixed name as binary files store it: "Model::Cam" is "Cam", a zero
// byte, a one byte and "Model".
inline std::string BinaryName(const std::string& prefixed)
{
    const size_t cut = prefixed.find("::");
    if (cut == std::string::npos)
        return prefixed;
    return prefixed.substr(cut + 2) + std::string("\0\x01", 2) + prefixed.substr(0, cut);
}

class Native5 : public vyk7_test::NativeVyk7
{
protected:
    // Writes the scene as a file of its own (0 ASCII, 1 binary).
    bool WriteFile(VykScene* scene, const std::string& path, int fileType)
    {
        VykStatus status;
        VykNativeWriter5 writer(mManager, nullptr, 0, &status);
        writer.SetFileType(fileType);
        if (!writer.FileCreate(path.c_str()))
            return false;
        const bool written = writer.Write(scene);
        return writer.FileClose() && written;
    }

    // Below the root one chain: a camera, a light, an IK marker, a skeleton
    // root and a camera switcher; the scene has document information.
    VykScene* ChainScene()
    {
        VykScene* scene = VykScene::Create(mManager, "chain");
        VykNode* parent = scene->GetRootNode();
        const auto add = [&](const char* name, VykNodeAttribute* attribute) {
            VykNode* node = VykNode::Create(scene, name);
            node->SetNodeAttribute(attribute);
            node->SetShadingMode(0);
            parent->AddChild(node);
            parent = node;
            return node;
        };
        add("Cam", VykCamera::Create(scene, ""));
        add("Lamp", VykLight::Create(scene, ""));
        VykMarker* marker = VykMarker::Create(scene, "");
        marker->SetType(3);
        add("Mark", marker);
        add("Bone", VykSkeleton::Create(scene, ""));
        add("Switch", VykCameraSwitcher::Create(scene, ""));
        VykDocumentInfo* info = VykDocumentInfo::Create(mManager, "");
        info->mTitle = "Chain";
        scene->SetDocumentInfo(info);
        return scene;
    }
};

} // namespace vyk5_test
