// A manager with a scene and an issue log, and the COLLADA reader run on a
// file or on document text written to a temporary file.
#pragma once

#include "vyksdk/formats/VykFormatsStartup.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/formats/collada/VykColladaReader.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace vyk_collada_test {

inline const std::string kFixtures = VYK_TEST_DATA_DIR "/collada/";

// A document around body: <COLLADA version="1.4.1"> with an asset in metres,
// Y up, a visual scene "Scene" holding nodes and the scene instance.
inline std::string Document(const std::string& libraries, const std::string& nodes,
                            const std::string& version = "1.4.1")
{
    return "<?xml version=\"1.0\"?>\n<COLLADA version=\"" + version +
           "\"><asset><unit meter=\"1\"/><up_axis>Y_UP</up_axis></asset>" + libraries +
           "<library_visual_scenes><visual_scene id=\"Scene\">" + nodes +
           "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#Scene\"/></scene></COLLADA>";
}

// The scene's index-th member of the class T; null when there is none.
template <class T>
T* Member(VykScene* scene, int index = 0)
{
    const VykCriteria criteria = VykCriteria::ObjectType(T::ClassId);
    return index < scene->GetMemberCount(criteria) ? static_cast<T*>(scene->GetMember(criteria, index)) : nullptr;
}

class ColladaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykFormatsKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
        mLog = VykIssueLog::Create(mManager, "", "");
    }
    void TearDown() override { mManager->Destroy(); }

    // FileOpen and Read through a new reader; the status is kept.
    bool ImportFile(const std::string& path)
    {
        VykColladaReader reader(mManager, 0);
        bool read = reader.FileOpen(path.c_str());
        read = read && reader.Read(mScene);
        mStatus = *reader.GetStatus();
        return read;
    }
    bool ImportText(const std::string& text)
    {
        return ImportFile(mFolder.WriteFile("document.dae", text));
    }
    // A fresh issue log in place of the manager's.
    void NewLog()
    {
        VykIssueLog::Destroy(mManager);
        mLog = VykIssueLog::Create(mManager, "", "");
    }
    // The details of the issue log's entry 7, in order.
    // The details of the reading-or-writing entry; with issueClass, only
    // those posted with that severity.
    std::vector<std::string> Details(int issueClass = 0) const
    {
        std::vector<std::string> details;
        const VykIssueEntry* entry = mLog->GetEntry(VykIssueLog::eReadingOrWriting);
        for (int i = 0; entry && i < entry->GetDetailCount(); ++i) {
            if (issueClass == 0 || entry->GetDetailClass(i) == issueClass)
                details.push_back(entry->GetDetail(i)->Buffer());
        }
        return details;
    }
    bool HasDetail(const std::string& text) const
    {
        for (const std::string& detail : Details()) {
            if (detail == text)
                return true;
        }
        return false;
    }
    VykNode* Node(const char* name) { return mScene->GetRootNode()->FindChild(name); }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
    VykIssueLog* mLog = nullptr;
    VykStatus mStatus;
    VykTestTempFolder mFolder{"vykdae"};
};

} // namespace vyk_collada_test
