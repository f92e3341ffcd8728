// A node's pivot and limit records follow the properties it is read with
// from a VYK 7 file: a node at every default holds the records an update from
// its properties gives, and a node whose file holds a pivot, a rotation order
// or a limit gets them in its records as well.
#include "vyksdk/scene/nodes/VykNode.h"

#include "tests/formats/vyk/v7/VykNativeVyk7TestSupport.h"

#include <string>

namespace vyk7_node_records_test {

using vyk7_test::NativeVyk7;

// Every pivot vector of set 0, every limit switch and bound, and the
// rotation order of two nodes agree.
void ExpectSameRecords(const VykNode& actual, const VykNode& expected)
{
    using Getter = const VykVector4& (VykNode::*)(int) const;
    for (const Getter get : {&VykNode::GetRotationOffset, &VykNode::GetRotationPivot, &VykNode::GetPreRotation,
                             &VykNode::GetPostRotation, &VykNode::GetScalingOffset, &VykNode::GetScalingPivot}) {
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ((actual.*get)(0)[i], (expected.*get)(0)[i]) << i;
    }
    int32_t actualOrder = -1;
    int32_t expectedOrder = -2;
    actual.GetRotationOrder(0, actualOrder);
    expected.GetRotationOrder(0, expectedOrder);
    EXPECT_EQ(actualOrder, expectedOrder);
    const VykLimits* pairs[][2] = {{&actual.GetTranslationLimits(), &expected.GetTranslationLimits()},
                                   {&actual.GetRotationLimits(), &expected.GetRotationLimits()},
                                   {&actual.GetScalingLimits(), &expected.GetScalingLimits()}};
    for (const auto& pair : pairs) {
        EXPECT_EQ(pair[0]->GetMask(), pair[1]->GetMask());
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(pair[0]->GetMin()[i], pair[1]->GetMin()[i]) << i;
            EXPECT_EQ(pair[0]->GetMax()[i], pair[1]->GetMax()[i]) << i;
        }
    }
}

struct NodeCase
{
    const char* name;
    VykVector4 rotationPivot;
    int32_t rotationOrder;
    bool rotationLimited;
};

const NodeCase kCases[] = {
    {"plain", VykVector4(0, 0, 0, 0), 0, false},
    {"pivoted", VykVector4(1.5, -2.0, 3.0, 0), 0, false},
    {"ordered", VykVector4(0, 0, 0, 0), 4, false},
    {"limited", VykVector4(0, 0, 0, 0), 0, true},
};

TEST_F(NativeVyk7, NodeRecordsFollowThePropertiesReadBack)
{
    VykScene* scene = VykScene::Create(mManager, "records");
    for (const NodeCase& c : kCases) {
        VykNode* node = VykNode::Create(scene, c.name);
        scene->GetRootNode()->AddChild(node);
        node->FindProperty("RotationPivot").Set(VykDouble3(c.rotationPivot[0], c.rotationPivot[1], c.rotationPivot[2]));
        node->FindProperty("RotationOrder").Set(c.rotationOrder);
        node->FindProperty("RotationActive").Set(c.rotationLimited);
    }
    for (const int format : {0, 1}) {
        SCOPED_TRACE(format == 0 ? "binary" : "ASCII");
        const std::string path = PathOf("records" + std::to_string(format) + ".vyk");
        ASSERT_TRUE(Export(scene, path, format));
        VykScene* read = VykScene::Create(mManager, "read");
        ASSERT_EQ(Import(read, path), 0);
        for (const NodeCase& c : kCases) {
            SCOPED_TRACE(c.name);
            VykNode* back = read->GetRootNode()->FindChild(c.name, false);
            ASSERT_NE(back, nullptr);
            const VykVector4& pivot = back->GetRotationPivot(0);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(pivot[i], c.rotationPivot[i]) << i;
            int32_t order = -1;
            back->GetRotationOrder(0, order);
            EXPECT_EQ(order, c.rotationOrder);
            EXPECT_EQ(back->GetRotationLimits().GetActive(), c.rotationLimited);
        }

        // A node at every default: what the update from properties gives a new node.
        VykNode* updated = VykNode::Create(read, "updated");
        updated->UpdatePivotsAndLimitsFromProperties();
        ExpectSameRecords(*read->GetRootNode()->FindChild("plain", false), *updated);
        read->Destroy();
    }
}

} // namespace vyk7_node_records_test
