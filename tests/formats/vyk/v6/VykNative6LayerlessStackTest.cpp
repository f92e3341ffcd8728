// A scene holding an animation stack without layers, written as VYK 6: the
// take is written without channels, the export succeeds and the file has its
// settings section and (binary) its summary section.
#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/formats/vyk/v6/VykNativeReader6.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykTakeInfo.h"

#include "tests/formats/vyk/v7/VykNativeVyk7TestSupport.h"

#include <fstream>
#include <iterator>
#include <string>

namespace vyk6_layerless_stack_test {

// Exports a scene with two animation stacks, one of them without a layer, and checks the file in
// three ways. The raw bytes are searched for the settings, a reader opened directly on the binary
// file lists the takes, and a full import shows what arrives in a new scene. The stack with a
// layer, its single key and the frame rate act as witnesses: they must come through although the
// layerless stack is written with them.
constexpr int kVyk6Binary = 3;
constexpr int kVyk6Ascii = 4;

// Supplies the one scene that is exported anew for each format.
class Native6LayerlessStack : public vyk7_test::NativeVyk7
{
protected:
    // "Empty" has no layer; "Walk" keys the box; the scene runs at 25 fps (PAL).
    VykScene* LayerlessScene()
    {
        VykScene* scene = VykScene::Create(mManager, "layerless");
        VykNode* box = VykNode::Create(scene, "Box");
        scene->GetRootNode()->AddChild(box);
        // No layer is added to this stack. It is created ahead of "Walk", and the take list below
        // is expected in the same order.
        VykAnimStack::Create(static_cast<VykObject*>(scene), "Empty");
        VykAnimStack* walk = VykAnimStack::Create(static_cast<VykObject*>(scene), "Walk");
        VykAnimLayer* layer = VykAnimLayer::Create(static_cast<VykObject*>(scene), "BaseLayer");
        walk->AddMember(layer);
        VykAnimCurveNode* curveNode = box->FindProperty("Lcl Translation").GetCurveNodeOfLayer(layer, true);
        VykAnimCurve* curve = curveNode->CreateCurve(curveNode->GetName(), 0);
        KFCurveKeyRecord key;
        key.SetValue(4.0f);
        key.SetFlags(0x4);
        // A single key, at one second; the import is later expected to give back a count of
        // exactly 1.
        curve->GetKFCurve()->AddKey(VykTime(VykTime::kTicksPerSecond), key);
        scene->GetGlobalSettings()->SetTimeMode(static_cast<int>(VykTimeMode::PAL));
        scene->ActiveAnimStackName.Set("Walk");
        return scene;
    }
};

TEST_F(Native6LayerlessStack, TheTakeIsWrittenWithoutChannelsAndTheFileIsWhole)
{
    for (int format : {kVyk6Binary, kVyk6Ascii}) {
        SCOPED_TRACE(format);
        VykScene* scene = LayerlessScene();
        const std::string path = PathOf("layerless" + std::to_string(format) + ".vyk");
        ASSERT_TRUE(Export(scene, path, format));

        {
            // The inner block closes the stream before other readers open the same path. Binary
            // mode keeps the bytes as they are, and the search runs over the full length, past any
            // zero bytes.
            std::ifstream in(path, std::ios::binary);
            const std::string bytes(std::istreambuf_iterator<char>(in), {});
            EXPECT_NE(bytes.find("Version5"), std::string::npos) << "the settings section";
        }
        // A binary file has a summary section, which lists both takes.
        if (format == kVyk6Binary) {
            VykStatus status;
            VykImporter* importer = VykImporter::Create(mManager, "");
            importer->SetSettings(mSettings, false);
            std::vector<std::string> names;
            {
                // The reader was built with the importer, so this block ends its life before the
                // importer is destroyed.
                VykNativeReader6 reader(mManager, importer, 0, &status);
                EXPECT_TRUE(reader.FileOpen(path.c_str(), 2));
                EXPECT_TRUE(reader.GetReadOptions(false));
                // Without a take list the names stay empty and the comparison below fails, with no
                // null access here.
                if (VykArray<VykTakeInfo*>* takes = reader.GetTakeInfo()) {
                    // Copies the names into strings of the test's own, as they are compared after
                    // the reader is gone.
                    for (VykTakeInfo* take : *takes)
                        names.emplace_back(take->name.Buffer());
                }
                reader.FileClose();
            }
            importer->Destroy();
            EXPECT_EQ(names, (std::vector<std::string>{"Empty", "Walk"}));
        }

        VykScene* read = VykScene::Create(mManager, "read");
        ASSERT_EQ(Import(read, path), 0);
        EXPECT_EQ(read->GetGlobalSettings()->GetTimeMode(), static_cast<int>(VykTimeMode::PAL))
            << "the settings section";
        // Only the stack's existence is required; nothing is asked about layers it may have after
        // the import.
        ASSERT_NE(read->FindAnimStack("Empty"), nullptr);
        VykAnimStack* walk = read->FindAnimStack("Walk");
        ASSERT_NE(walk, nullptr);
        // Asks for the child count first, so an import without nodes ends in the assertion and not
        // in a bad index.
        VykNode* box = read->GetRootNode()->GetChildCount() > 0 ? read->GetRootNode()->GetChild(0) : nullptr;
        ASSERT_NE(box, nullptr);
        // The lookup does not create a curve node, so a non-null result shows that the file
        // brought the animation.
        VykAnimCurveNode* curveNode =
            box->FindProperty("Lcl Translation").GetCurveNodeOfLayer(walk->GetLayer(0), false);
        ASSERT_NE(curveNode, nullptr);
        ASSERT_NE(curveNode->GetCurve(0, 0), nullptr);
        EXPECT_EQ(curveNode->GetCurve(0, 0)->GetKeyCount(), 1);
    }
}

} // namespace vyk6_layerless_stack_test
