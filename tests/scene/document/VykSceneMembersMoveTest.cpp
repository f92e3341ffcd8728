// Moving the members of one scene, and the children of its root node, to
// another scene that may hold members and children of its own: the move that
// tells only the moved objects (the scenes and root nodes heard by no one)
// leaves every list, view and document as the move one connection at a time.
#include "vyksdk/scene/animation/VykAnimEvaluator.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/kernel/VykConnectionMove.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

namespace vyk_scene_members_move_test {

using Kept = std::vector<const VykObject*>;

bool NotKept(const VykObject* owner, void* kept)
{
    for (const VykObject* k : *static_cast<Kept*>(kept)) {
        if (k == owner)
            return false;
    }
    return true;
}

bool SceneOrNode(const VykObject* owner)
{
    const std::type_info& type = typeid(*owner);
    return type == typeid(VykScene) || type == typeid(VykNode);
}

std::string Name(const VykObject* object) { return object ? object->GetName() : "(none)"; }

// The sources of an object's root in order, as listed and as the node view
// of a criteria query lists them.
std::string Sources(const VykObject* object)
{
    const VykProperty root = object->GetRootProperty();
    std::string text;
    for (int i = 0; i < root.GetSrcObjectCount(); ++i)
        text += " " + Name(root.GetSrcObject(i));
    const VykCriteria nodes = VykCriteria::ObjectType(VykNode::ClassId);
    text += " |";
    for (int i = 0; i < root.GetSrcObjectCountByCriteria(nodes); ++i)
        text += " " + Name(root.GetSrcObjectByCriteria(nodes, i));
    return text;
}

std::string Destinations(const VykObject* object)
{
    const VykProperty root = object->GetRootProperty();
    std::string text = Name(object) + " in " + Name(object->GetScene()) + ":";
    for (int i = 0; i < root.GetDstObjectCount(); ++i)
        text += " " + Name(root.GetDstObject(i));
    return text;
}

// A scene of nodes named prefix0, prefix1, ...: members in the order made,
// the root's children in another order, one node below another.
VykScene* MakeScene(VykManager* manager, const char* name, const char* prefix, int count)
{
    VykScene* scene = VykScene::Create(manager, name);
    std::vector<VykNode*> nodes;
    for (int i = 0; i < count; ++i)
        nodes.push_back(VykNode::Create(scene, (prefix + std::to_string(i)).c_str()));
    for (int i = count - 1; i >= 1; --i)
        scene->GetRootNode()->AddChild(nodes[size_t(i)]);
    if (count > 0)
        nodes[size_t(count - 1)]->AddChild(nodes[0]);
    // The criteria queries leave views of the root's lists behind.
    Sources(scene);
    Sources(scene->GetRootNode());
    return scene;
}

// Moves from's members and root children to to, told as deaf says, and
// describes every list afterwards.
std::string Move(int ownNodes, bool (*deaf)(const VykObject*))
{
    VykManager* manager = VykManager::Create(VykSceneKernelRoles());
    VykScene* from = MakeScene(manager, "from", "read", 5);
    VykScene* to = MakeScene(manager, "to", "own", ownNodes);
    Kept members{from->GetRootNode(), from->GetAnimationEvaluator(), from->GetGlobalSettings()};
    Kept children{from};
    VykMoveSourceConnections(from->GetRootProperty(), to->GetRootProperty(), &NotKept, &members, deaf);
    VykMoveSourceConnections(from->GetRootNode()->GetRootProperty(), to->GetRootNode()->GetRootProperty(),
                             &NotKept, &children, deaf);
    std::string text = "to:" + Sources(to) + "\nto root:" + Sources(to->GetRootNode()) + "\nfrom:" + Sources(from) +
                       "\nfrom root:" + Sources(from->GetRootNode()) + "\n";
    for (int i = 0; i < to->GetNodeCount(); ++i)
        text += Destinations(to->GetNode(i)) + "\n";
    manager->Destroy();
    return text;
}

} // namespace vyk_scene_members_move_test

TEST(SceneMembersMove, TellingOnlyTheMovedLeavesWhatTheMoveOneByOneLeaves)
{
    using namespace vyk_scene_members_move_test;
    for (const int ownNodes : {0, 3}) {
        SCOPED_TRACE("the target holds " + std::to_string(ownNodes) + " nodes of its own");
        const std::string oneByOne = Move(ownNodes, nullptr);
        EXPECT_EQ(Move(ownNodes, &SceneOrNode), oneByOne);
        // The read's nodes follow the target's own, in the read's order.
        EXPECT_NE(oneByOne.find(" read4 read3 read2 read1 |"), std::string::npos) << oneByOne;
    }
}
