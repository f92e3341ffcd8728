// A manager with an issue log and a scene to import OBJ files into and export
// them from, the notices of a run, and the mesh figures the tests compare.
#pragma once

#include "tests/support/VykTestTempFolder.h"
#include "vyksdk/formats/VykFormatsStartup.h"
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/formats/obj/VykObjFormat.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementArray.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace vyk_obj_test {

// What a peer program prints; ran is false when it could not be started or failed.
inline std::string RunCommand(const std::string& command, bool& ran)
{
    std::string text;
    std::FILE* pipe = popen(command.c_str(), "r");
    ran = pipe != nullptr;
    if (!pipe)
        return text;
    // fgets fills at most 511 characters, so a 600-character line arrives as pieces of 511 and 89,
    // which the appends join again.
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        text += buffer;
    // pclose waits for the command to end. A command the shell cannot find still gets past popen
    // and shows up only here, as a nonzero status; the text read until then is returned either
    // way.
    ran = pclose(pipe) == 0;
    return text;
}

const std::string kObjData = VYK_TEST_DATA_DIR "/obj/";

inline std::vector<double> Triple(const VykDouble3& value)
{
    return {value[0], value[1], value[2]};
}

// GoogleTest builds a new fixture object for each test, so no manager, scene, status or temp
// folder carries over from one test to the next.
class VykObjTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The manager comes first because the log, scene and settings are all created from it.
        mManager = VykManager::Create(VykFormatsKernelRoles());
        VykIssueLog::Create(mManager, VykString(), VykString());
        mScene = VykScene::Create(mManager, "scene");
        mSettings = VykIOSettings::Create(mManager, "IOSRoot");
        // One settings object takes both sets of options, since Import and Export both pass
        // mSettings.
        VykFillObjImportOptions(mSettings);
        VykFillObjExportOptions(mSettings);
    }
    void TearDown() override
    {
        // The log goes first, while the manager passed to it still exists.
        VykIssueLog::Destroy(mManager);
        mManager->Destroy();
    }

    bool Import(const std::string& path, VykScene* scene = nullptr)
    {
        VykImporter* importer = VykImporter::Create(mManager, "importer");
        bool imported = importer->Initialize(path.c_str(), -1, mSettings);
        // Import runs only after a successful Initialize, so after a failed one mStatus holds the
        // status Initialize left.
        imported = imported && importer->Import(scene ? scene : mScene);
        // The status is taken before the importer is destroyed, and each Import or Export
        // overwrites the previous one.
        mStatus = importer->GetStatus();
        importer->Destroy();
        return imported;
    }
    // Writes the text to a file of the temp folder and imports it.
    bool ImportText(const std::string& text, const std::string& name = "t.obj")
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

    // The distinct notices posted so far (the log keeps each text once).
    std::vector<std::string> Notices() const
    {
        std::vector<std::string> notices;
        VykIssueLog* log = mManager->GetUserNotification();
        VykIssueEntry* entry = log ? log->GetEntry(VykIssueLog::eReadingOrWriting) : nullptr;
        // A missing log or entry ends the loop at once and gives an empty list.
        for (int i = 0; entry && i < entry->GetDetailCount(); ++i)
            notices.emplace_back(entry->GetDetail(i)->Buffer());
        return notices;
    }
    int CountNotices(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& notice : Notices())
            n += notice.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    // Every notice posted, repeats included.
    int CountPostings() const
    {
        int n = 0;
        VykIssueLog* log = mManager->GetUserNotification();
        for (int i = 0; log && i < log->GetPostingCount(); ++i) {
            // Reset on each pass, so a posting that sets no entry is not counted as the one before
            // it.
            VykIssueEntry* entry = nullptr;
            log->GetPosting(i, entry);
            n += entry && entry == log->GetEntry(VykIssueLog::eReadingOrWriting) ? 1 : 0;
        }
        return n;
    }

    VykMesh* MeshOf(const char* name) const
    {
        // Searches mScene only, not another scene handed to Import.
        VykNode* node = mScene->FindNodeByName(name);
        return node ? node->GetMesh() : nullptr;
    }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
    VykIOSettings* mSettings = nullptr;
    VykStatus mStatus;
    // Destroyed with the fixture, after TearDown has run.
    VykTestTempFolder mFolder{"vykobj"};
};

} // namespace vyk_obj_test
