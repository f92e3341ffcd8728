// A read scene lists each object's destinations in the order of the written
// scene, whichever document the read went through on its way.
#include "tests/formats/vyk/v7/VykNativeVyk7TestSupport.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykCollection.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

class NativeVyk7ConnectionOrder : public vyk7_test::NativeVyk7
{
protected:
    // Each object's class and name, then its destinations' in order.
    static std::map<std::string, std::string> Destinations(VykScene* scene)
    {
        std::map<std::string, std::string> lists;
        const VykProperty members = scene->GetRootProperty();
        for (int i = 0; i < members.GetSrcObjectCount(); ++i) {
            VykObject* object = members.GetSrcObject(i);
            const VykProperty root = object->GetRootProperty();
            std::string list;
            for (int d = 0; d < root.GetDstObjectCount(); ++d) {
                VykObject* destination = root.GetDstObject(d);
                list += destination == scene ? std::string("<scene> ") : std::string(destination->GetName()) + " ";
            }
            lists[std::string(object->GetClassId().GetName()) + " " + object->GetName()] = list;
        }
        return lists;
    }
};

TEST_F(NativeVyk7ConnectionOrder, EveryObjectListsItsDestinationsAsWritten)
{
    VykScene* scene = VykScene::Create(mManager, "written");
    VykMesh* mesh = VykMesh::Create(scene, "mesh");
    VykNode* first = VykNode::Create(scene, "first");
    VykNode* second = VykNode::Create(scene, "second");
    scene->GetRootNode()->AddChild(first);
    scene->GetRootNode()->AddChild(second);
    first->SetNodeAttribute(mesh);
    VykSurfacePhong* paint = VykSurfacePhong::Create(scene, "paint");
    first->AddMaterial(paint);
    second->AddMaterial(paint);
    VykCollection* bag = VykCollection::Create(scene, "bag");
    bag->AddMember(second);
    const auto written = Destinations(scene);
    ASSERT_EQ(written.at("VykMesh mesh"), "<scene> first ");
    for (const int format : {0, 1, 2}) {
        SCOPED_TRACE(format);
        const std::string path = PathOf("order" + std::to_string(format) + ".vyk");
        ASSERT_TRUE(Export(scene, path, format));
        VykScene* read = VykScene::Create(mManager, "read");
        ASSERT_EQ(Import(read, path), 0);
        const auto back = Destinations(read);
        for (const char* object : {"VykMesh mesh", "VykNode first", "VykNode second", "VykSurfacePhong paint"}) {
            ASSERT_EQ(back.count(object), 1u) << object;
            EXPECT_EQ(back.at(object), written.at(object)) << object;
        }
        read->Destroy();
    }
}

} // namespace
