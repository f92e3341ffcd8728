// A manager with an issue log, IO settings and a scene for the DXF tests,
// drawings written from pair lists, and the peer reader (ezdxf) when present.
#pragma once

#include "tests/support/VykOracle.h"
#include "tests/support/VykTestTempFolder.h"
#include "vyksdk/formats/VykFormatsStartup.h"
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/formats/3ds/Vyk3dsFormat.h"
#include "vyksdk/formats/dxf/VykDxfFormat.h"
#include "vyksdk/formats/obj/VykObjFormat.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace vyk_dxf_test {

const std::string kDxfData = VYK_TEST_DATA_DIR "/dxf/";

using Pairs = std::vector<std::pair<int, std::string>>;

// The drawing text of the pairs, each line ended by a line feed.
inline std::string Drawing(const Pairs& pairs)
{
    std::string text;
    for (const auto& [code, value] : pairs)
        text += std::to_string(code) + "\n" + value + "\n";
    return text;
}

// An ENTITIES section around the entity pairs, ended by EOF.
inline std::string EntitiesDrawing(const Pairs& entities, const Pairs& before = {})
{
    Pairs pairs = before;
    pairs.insert(pairs.end(), {{0, "SECTION"}, {2, "ENTITIES"}});
    pairs.insert(pairs.end(), entities.begin(), entities.end());
    pairs.insert(pairs.end(), {{0, "ENDSEC"}, {0, "EOF"}});
    return Drawing(pairs);
}

// A point of the scene's Y-up world in the drawing's Z-up axes: the world's
// (x, y, z) is the drawing's (x, -z, y).
inline std::array<double, 3> DrawingPoint(const VykVector4& world)
{
    return {world[0], -world[2] + 0.0, world[1]};
}

inline std::vector<double> Triple(const VykDouble3& value)
{
    return {value[0], value[1], value[2]};
}

// Runs a command; its standard output, or false when it cannot run or fails.
inline bool RunCommand(const std::string& command, std::string& output)
{
    output.clear();
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return false;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, n);
    return pclose(pipe) == 0;
}

// Whether /usr/bin/python3 can import ezdxf.
inline bool HasEzdxf()
{
    static const int has = [] {
        std::string out;
        return RunCommand("/usr/bin/python3 -c 'import ezdxf' 2>/dev/null", out) ? 1 : 0;
    }();
    return has == 1;
}

class VykDxfTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykFormatsKernelRoles());
        VykIssueLog::Create(mManager, VykString(), VykString());
        mScene = VykScene::Create(mManager, "scene");
        mSettings = VykIOSettings::Create(mManager, "IOSRoot");
        VykFillDxfImportOptions(mSettings);
        VykFillDxfExportOptions(mSettings);
    }
    void TearDown() override
    {
        VykIssueLog::Destroy(mManager);
        mManager->Destroy();
    }

    // A fresh manager, scene and settings (for table rows).
    void Reset()
    {
        TearDown();
        SetUp();
    }

    void SetDerivation(int derivation) { mSettings->SetEnum("Import|AdvOptGrp|Dxf|ObjectDerivation", derivation); }
    void SetWeld(bool weld) { mSettings->SetBool("Import|AdvOptGrp|Dxf|WeldVertices", weld); }

    bool Import(const std::string& path, VykScene* scene = nullptr)
    {
        VykImporter* importer = VykImporter::Create(mManager, "importer");
        bool imported = importer->Initialize(path.c_str(), -1, mSettings);
        imported = imported && importer->Import(scene ? scene : mScene);
        mStatus = importer->GetStatus();
        importer->Destroy();
        return imported;
    }
    bool ImportText(const std::string& text, const std::string& name = "t.dxf")
    {
        return Import(mFolder.WriteFile(name, text));
    }
    bool Export(const std::string& path, VykScene* scene = nullptr)
    {
        VykExporter* exporter = VykExporter::Create(mManager, "exporter");
        bool exported = exporter->Initialize(path.c_str(), -1, mSettings);
        exported = exported && exporter->Export(scene ? scene : mScene);
        mStatus = exporter->GetStatus();
        exporter->Destroy();
        return exported;
    }

    VykNode* Node(const char* name) const { return mScene->FindNodeByName(name); }
    VykMesh* MeshOf(const char* name) const
    {
        VykNode* node = Node(name);
        return node ? node->GetMesh() : nullptr;
    }
    VykNode* Root() const { return Node("Vyk_Root"); }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
    VykIOSettings* mSettings = nullptr;
    VykStatus mStatus;
    VykTestTempFolder mFolder{"vykdxf"};
};

} // namespace vyk_dxf_test
