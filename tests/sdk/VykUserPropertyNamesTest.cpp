// The process-wide name pool does not keep the names of properties that are
// gone: round after round of scenes whose objects carry user properties of
// fresh names, written and read back and then destroyed, leave the pool as
// large as it was after the first round.
#include "tests/support/VykTestTempFolder.h"
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykNamePool.h"
#include "vyksdk/kernel/VykProperty.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace vyk_user_property_names_test {

constexpr int kNodes = 5;
constexpr int kPropertiesPerNode = 10;

using UserPropertyNames = VykTempFolderTest;

// Writes a scene of kNodes nodes, each with kPropertiesPerNode user
// properties named after the round, reads it back and destroys both scenes;
// false when the file does not bring the properties back.
bool RunRound(VykManager* manager, const std::string& path, int round)
{
    const VykDataType& number = VykGetStandardDataType(VykStandardDataType::Number);
    VykScene* written = VykScene::Create(manager, "written");
    for (int n = 0; n < kNodes; ++n) {
        VykNode* node = VykNode::Create(written, ("Node" + std::to_string(n)).c_str());
        written->GetRootNode()->AddChild(node);
        for (int p = 0; p < kPropertiesPerNode; ++p) {
            const std::string name = "R" + std::to_string(round) + "N" + std::to_string(n) + "P" + std::to_string(p);
            VykProperty property = VykProperty::Create(node->GetRootProperty(), name.c_str(), number);
            property.ModifyFlag(eVykPropertyUserDefined, true);
            property.Set(double(p));
        }
    }
    VykExporter* exporter = VykExporter::Create(manager, "exporter");
    const bool exported = exporter->Initialize(path.c_str()) && exporter->Export(written);
    exporter->Destroy();
    written->Destroy();

    VykScene* read = VykScene::Create(manager, "read");
    VykImporter* importer = VykImporter::Create(manager, "importer");
    const bool imported = exported && importer->Initialize(path.c_str()) && importer->Import(read);
    importer->Destroy();
    const std::string last = "R" + std::to_string(round) + "N0P" + std::to_string(kPropertiesPerNode - 1);
    VykNode* first = imported ? read->FindNodeByName("Node0") : nullptr;
    const bool found = first && first->FindProperty(last.c_str()).IsValid();
    read->Destroy();
    return found;
}

TEST_F(UserPropertyNames, NamesOfDestroyedScenesDoNotStayInThePool)
{
    VykManager* manager = VykManager::Create();
    const std::string path = PathOf("round.vyk");
    // The rounds run on threads of their own: the names a thread looked up
    // last are let go when it ends.
    bool read = false;
    std::thread([&] { read = RunRound(manager, path, 0); }).join();
    ASSERT_TRUE(read);
    VykNamePool::Compact();
    const int start = VykNamePool::GetCount();
    int failed = -1;
    std::thread([&] {
        for (int round = 1; round <= 200 && failed < 0; ++round) {
            if (!RunRound(manager, path, round))
                failed = round;
        }
    }).join();
    EXPECT_EQ(failed, -1);
    VykNamePool::Compact();
    EXPECT_EQ(VykNamePool::GetCount(), start);
    manager->Destroy();
}

} // namespace vyk_user_property_names_test
