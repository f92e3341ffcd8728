// Bind poses and characters at scale: building, querying and validating a
// bind pose of 10,000 and 100,000 bones (chains of 1,000) that skin one mesh,
// and creating and destroying characters beside plain objects that carry the
// same 241 dynamic "object" properties.
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/nodes/VykCharacter.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace vyk_character_pose_bench {

constexpr int kChainLength = 1000;
constexpr int kCharacters = 1000;

VykMatrix Translation(double x, double y)
{
    VykMatrix m;
    m[3][0] = x;
    m[3][1] = y;
    return m;
}

// A mesh node skinned by `bones` bones, in chains of 1,000 under the scene
// root, each cluster bound at the bone's global position.
struct Rig {
    explicit Rig(int bones)
    {
        manager = VykManager::Create();
        scene = VykScene::Create(manager, "scene");
        meshNode = VykNode::Create(scene, "mesh");
        scene->GetRootNode()->AddChild(meshNode);
        VykMesh* mesh = VykMesh::Create(manager, "mesh");
        meshNode->SetNodeAttribute(mesh);
        VykSkin* skin = VykSkin::Create(manager, "skin");
        mesh->AddDeformer(skin);
        VykNode* parent = nullptr;
        for (int i = 0; i < bones; ++i) {
            const int chain = i / kChainLength;
            const int depth = i % kChainLength;
            VykNode* bone = VykNode::Create(scene, "");
            (depth == 0 ? scene->GetRootNode() : parent)->AddChild(bone);
            parent = bone;
            matrices.push_back(Translation(chain, depth));
            nodes.push_back(bone);
            VykCluster* cluster = VykCluster::Create(manager, "");
            cluster->SetLink(bone);
            VykAffineMatrix link;
            link.SetT(VykVector4(chain, depth, 0, 1));
            cluster->SetTransformLinkMatrix(link);
            skin->AddCluster(cluster);
        }
    }
    ~Rig() { manager->Destroy(); }

    VykManager* manager;
    VykScene* scene;
    VykNode* meshNode;
    std::vector<VykNode*> nodes;
    std::vector<VykMatrix> matrices;
};

// One iteration: a new bind pose in the scene filled with the mesh and every
// bone (each add checked against the other bind poses), every bone found
// again, the pose validated, then destroyed.
void BindPose(benchmark::State& state)
{
    Rig rig(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        VykPose* pose = VykPose::Create(rig.manager, "bind");
        pose->SetIsBindPose(true);
        rig.scene->AddPose(pose);
        pose->Add(rig.meshNode, VykMatrix(), false, false);
        for (size_t i = 0; i < rig.nodes.size(); ++i)
            pose->Add(rig.nodes[i], rig.matrices[i], false, false);
        int found = 0;
        for (VykNode* node : rig.nodes)
            found += pose->Find(node) >= 0;
        const bool valid = pose->IsValidBindPose(rig.scene->GetRootNode());
        if (!valid || found != static_cast<int>(rig.nodes.size()))
            state.SkipWithError("the pose is incomplete");
        pose->Destroy();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BindPose)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// 1,000 characters created and destroyed.
void Characters(benchmark::State& state)
{
    VykManager* manager = VykManager::Create();
    VykCharacter::Create(manager, "kept");
    std::vector<VykCharacter*> made(kCharacters);
    for (auto _ : state) {
        for (VykCharacter*& character : made)
            character = VykCharacter::Create(manager, "");
        for (VykCharacter* character : made)
            character->Destroy();
    }
    manager->Destroy();
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(Characters)->Unit(benchmark::kMillisecond);

// The yardstick: 1,000 plain objects, each given 241 "object" properties.
void PlainObjects(benchmark::State& state)
{
    VykManager* manager = VykManager::Create();
    VykObject::Create(manager, "kept");
    char names[241][32];
    for (int i = 0; i < 241; ++i)
        std::snprintf(names[i], sizeof(names[i]), "Slot%dLink", i);
    const VykDataType& objectType = VykGetStandardDataType(VykStandardDataType::Object);
    std::vector<VykObject*> made(kCharacters);
    for (auto _ : state) {
        for (VykObject*& object : made) {
            object = VykObject::Create(manager, "");
            for (int i = 0; i < 241; ++i)
                VykProperty::CreateOnObject(object, objectType, names[i], "").SetUserTag(1000 + i);
        }
        for (VykObject* object : made)
            object->Destroy();
    }
    manager->Destroy();
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(PlainObjects)->Unit(benchmark::kMillisecond);

} // namespace vyk_character_pose_bench
