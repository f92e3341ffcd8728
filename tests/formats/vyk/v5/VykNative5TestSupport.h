// Shared by the VYK 5 tests: a fixture that writes scenes with the VYK 5
// writer and reads files through the importer, and a scene of one chain of
// attribute kinds.
#pragma once
#include "vyksdk/formats/vyk/v5/VykNativeWriter5.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykCameraSwitcher.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykMarker.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"

#include "tests/formats/vyk/common/VykCraftedFields.h"
#include "tests/formats/vyk/v7/VykNativeVyk7TestSupport.h"

#include <fstream>
#include <functional>
#include <iterator>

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

// Writes a file of the version by hand: the body writes the main section's
// top-level fields. The field IO writes version 5800 only: other versions
// are patched into the header and footer words afterwards.
inline void WriteCrafted(const std::string& path, int32_t version, const std::function<void(VykFieldIO&)>& body,
                         bool binary = true)
{
    {
        VykStatus status;
        VykFieldIO io(false, &status);
        ASSERT_TRUE(vyk_crafted_fields::OpenCrafted(io, path, 5800, binary));
        body(io);
        ASSERT_TRUE(vyk_crafted_fields::CloseCrafted(io, status));
    }
    if (version == 5800)
        return;
    std::vector<char> bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const auto word = [](int32_t value) {
        return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                           static_cast<char>((value >> 16) & 0xFF), static_cast<char>((value >> 24) & 0xFF)};
    };
    const std::string from = word(5800);
    const std::string to = word(version);
    std::string text(bytes.begin(), bytes.end());
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 4))
        text.replace(at, 4, to);
    std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

// A matrix of sixteen distinct values, row * 4 + column + 0.5.
inline VykDouble4x4 SomeMatrix()
{
    VykDouble4x4 matrix;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            matrix[r][c] = r * 4 + c + 0.5;
    return matrix;
}

// A top-level "Model" with its block: name is the prefixed name.
inline void Model(VykFieldIO& io, const char* name, const std::function<void(VykFieldIO&)>& body)
{
    io.BeginWriteField("Model");
    io.WriteString(name);
    io.BeginWriteBlock();
    io.WriteIntField("Version", 194);
    body(io);
    io.EndWriteBlockAndField();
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
