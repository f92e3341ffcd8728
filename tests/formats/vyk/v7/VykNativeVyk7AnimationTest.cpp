// The VYK 7 animation records: stacks, layers, curve nodes, curves with
// their keys, audio layers and audio clips through the three file types;
// the key format of the oldest target and its clamp-progressive keys; the
// scene thumbnail inside stacks of the older targets.
#include "vyksdk/scene/animation/VykAnimCurveKFCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/animation/VykDefaultKeyImplementation.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykLayeredTexture.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/materials/VykThumbnail.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykAudioLayer.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/materials/VykAudio.h"

#include "tests/formats/vyk/v7/VykNativeVyk7TestSupport.h"

#include <fstream>
#include <sstream>

namespace vyk7_animation_test {

// Keys, stack spans and evaluation points all come from this one conversion, so equal seconds give
// equal VykTime values and key times can be compared exactly.
VykTime Seconds(double seconds)
{
    VykTime time;
    time.SetSecondDouble(seconds);
    return time;
}

// Walks the objects connected as sources to the document's root property and returns the first
// whose name matches, or null. Names therefore have to be unique within a test scene. The result
// is untyped and callers cast it statically, so the name alone decides which class they assume.
VykObject* FindAnimationObject(VykDocument* document, const char* name)
{
    const VykProperty root = document->GetRootProperty();
    for (int i = 0; i < root.GetSrcObjectCount(); ++i) {
        if (std::strcmp(root.GetSrcObject(i)->GetName(), name) == 0)
            return root.GetSrcObject(i);
    }
    return nullptr;
}

// Counts matches in the raw bytes of the file, so a text needle such as a key version is
// meaningful for the text export. A file that can't be opened yields an empty string and a count
// of 0, which is why the tests assert the export before they count.
int CountInFile(const std::string& path, const std::string& needle)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    int count = 0;
    // The search resumes one byte after the last match, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

// The tests build a scene with this fixture, export it, import the file into a new scene and
// compare objects found by name. BuildAnimationScene fixes the names and key values they rely on,
// so a change there has to be followed in the expectations.
class NativeVyk7Animation : public vyk7_test::NativeVyk7
{
protected:
    // Chains stack, layer, curve node and curve together, with the curve node typed after the
    // translation of a node. A curve without keys and an audio layer with one clip stand beside
    // that chain.
    VykScene* BuildAnimationScene()
    {
        VykScene* scene = VykScene::Create(mManager, "animation");
        VykAnimStack* stack = VykAnimStack::Create(scene, "stack");
        // The span the take of the stack carries as well.
        stack->LocalStop.Set(Seconds(3.0));
        stack->ReferenceStop.Set(Seconds(3.0));
        VykAnimLayer* layer = VykAnimLayer::Create(scene, "layer");
        layer->Weight.Set(50.0);
        stack->AddMember(layer);
        VykNode* node = VykNode::Create(scene, "node");
        scene->GetRootNode()->AddChild(node);
        VykAnimCurveNode* curveNode = VykAnimCurveNode::CreateTypedCurveNode(node->FindProperty("Lcl Translation"), scene);
        curveNode->SetName("curveNode");
        layer->AddMember(curveNode);
        VykAnimCurve* curve = VykAnimCurveKFCurve::Create(scene, "curve");
        // The four keys sit at 0, 1, 2 and 3 seconds and differ in tangent mode or interpolation,
        // so one curve covers the auto, clamp-progressive, user and linear cases.
        curve->SetKeyFields(0, Seconds(0.0), 1.0f, eVykKeyCubic, eVykKeyTangentAuto);
        // Key 1 is the one the oldest target has to store differently. The test for that target
        // addresses it by this index.
        curve->SetKeyFields(1, Seconds(1.0), 4.0f, eVykKeyCubic, eVykKeyGenericClampProgressive);
        // The two slopes differ in size and sign, so a reader or writer that mixed them up would
        // change the derivatives ExpectSameKeys compares.
        curve->SetKeyFields(2, Seconds(2.0), 2.0f, eVykKeyCubic, eVykKeyTangentUser, 0.5f, -0.25f);
        curve->SetKeyFields(3, Seconds(3.0), -1.0f, eVykKeyLinear);
        // Extrapolation matters for the samples outside the keys: ExpectSameKeys evaluates at -2.5
        // and 7.0 seconds, before the first key and after the last.
        curve->SetPreExtrapolation(2);
        curve->SetPreExtrapolationCount(3);
        curve->SetPostExtrapolation(3);
        curveNode->ConnectCurveToChannel(curve, 0);
        // This curve gets neither keys nor a connection to a channel. The file type test expects
        // it to be absent after the read.
        VykAnimCurveKFCurve::Create(scene, "empty");
        VykAudioLayer* audioLayer = VykAudioLayer::Create(scene, "audioLayer");
        VykAudio* audio = VykAudio::Create(scene, "sound");
        // Nothing here creates the sound file, so the tests cover the names stored for the clip
        // and not its content.
        audio->SetFileName(PathOf("sounds/missing.wav").c_str());
        audioLayer->AddMember(audio);
        return scene;
    }

    // Compares two curves key by key and then by their shape. exactModes is false where the target
    // rewrites a tangent mode, since the slopes and evaluated values must still agree then.
    static void ExpectSameKeys(VykAnimCurve* expected, VykAnimCurve* actual, bool exactModes)
    {
        // A failed ASSERT leaves this helper but not the calling test. It has to come before the
        // loop, which indexes both curves by the expected count.
        ASSERT_EQ(actual->GetKeyCount(), expected->GetKeyCount());
        for (int i = 0; i < expected->GetKeyCount(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(actual->GetKeyTime(i), expected->GetKeyTime(i));
            EXPECT_EQ(actual->GetKeyValue(i), expected->GetKeyValue(i));
            EXPECT_EQ(actual->GetKeyInterpolation(i), expected->GetKeyInterpolation(i));
            if (exactModes) {
                EXPECT_EQ(actual->GetKeyTangentMode(i, true), expected->GetKeyTangentMode(i, true));
            }
            // Slopes may be recomputed from the tangent mode, so they are compared with float
            // tolerance, while times and values above must match exactly.
            EXPECT_FLOAT_EQ(actual->GetKeyLeftDerivative(i), expected->GetKeyLeftDerivative(i));
            EXPECT_FLOAT_EQ(actual->GetKeyRightDerivative(i), expected->GetKeyRightDerivative(i));
        }
        // The samples fall before the first key, once inside each of the three key intervals, and
        // after the last key: 0.5 lies between keys 0 and 1, 1.5 between 1 and 2, and 2.75 between
        // 2 and 3.
        for (double seconds : {-2.5, 0.5, 1.5, 2.75, 7.0})
            EXPECT_FLOAT_EQ(actual->Evaluate(Seconds(seconds)),
                            expected->Evaluate(Seconds(seconds)))
                << seconds;
    }
};

TEST_F(NativeVyk7Animation, AnimationObjectsSurviveEveryFileType)
{
    for (const int format : {0, 1, 2}) {
        SCOPED_TRACE(format);
        VykScene* scene = BuildAnimationScene();
        const std::string path = PathOf("animation" + std::to_string(format) + ".vyk");
        auto* callerSound = static_cast<VykAudio*>(FindAnimationObject(scene, "sound"));
        // Taken before the export, so that a writer that changed the clip while computing the
        // file's own relative name would be noticed.
        const VykString callerRelative = callerSound->GetRelativeFileName();
        ASSERT_TRUE(Export(scene, path, format));
        // The file holds the name relative to itself; the caller's clip keeps its own.
        EXPECT_EQ(callerSound->GetRelativeFileName(), callerRelative);
        // The read clip is expected to hold this name, so the original is given it before the two
        // are compared. This has to follow the check that the export left the original alone.
        callerSound->SetRelativeFileName("sounds/missing.wav");
        VykScene* read = VykScene::Create(mManager, "read");
        ASSERT_EQ(Import(read, path), 0);
        for (const char* name : {"stack", "layer", "curveNode", "audioLayer", "sound"}) {
            SCOPED_TRACE(name);
            VykObject* original = FindAnimationObject(scene, name);
            VykObject* copy = FindAnimationObject(read, name);
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(copy->GetRuntimeClassId(), original->GetRuntimeClassId());
            vyk7_test::ExpectSameProperties(original, copy);
        }
        // A curve without keys leaves no record.
        EXPECT_EQ(FindAnimationObject(read, "empty"), nullptr);
        VykAnimCurve* curve = static_cast<VykAnimCurve*>(FindAnimationObject(read, "curve"));
        ASSERT_NE(curve, nullptr);
        VykAnimCurve* original = static_cast<VykAnimCurve*>(FindAnimationObject(scene, "curve"));
        // No target version is passed to this export, and the clamp-progressive mode is expected
        // to survive it unchanged, hence the exact mode comparison.
        ExpectSameKeys(original, curve, true);
        EXPECT_EQ(curve->GetPreExtrapolation(), 2);
        EXPECT_EQ(curve->GetPreExtrapolationCount(), 3);
        EXPECT_EQ(curve->GetPostExtrapolation(), 3);
        // Structure lives in connections.
        VykAnimCurveNode* curveNode = static_cast<VykAnimCurveNode*>(FindAnimationObject(read, "curveNode"));
        // Compares pointers: the curve on channel 0 must be the very object found by name, not a
        // second copy with equal keys.
        EXPECT_EQ(curveNode->GetCurve(0), curve);
        EXPECT_TRUE(FindAnimationObject(read, "layer")->GetRootProperty().IsConnectedSrcObject(curveNode));
        VykAudio* sound = static_cast<VykAudio*>(FindAnimationObject(read, "sound"));
        EXPECT_EQ(sound->GetFileName(), VykString(PathOf("sounds/missing.wav").c_str()));
        EXPECT_EQ(sound->GetRelativeFileName(), VykString("sounds/missing.wav"));
        EXPECT_TRUE(sound->GetOriginalFormat());
        scene->Destroy();
        read->Destroy();
    }
}

TEST_F(NativeVyk7Animation, TheOldestTargetStoresClampProgressiveKeysAsUserKeys)
{
    VykScene* scene = BuildAnimationScene();
    VykAnimCurve* original = static_cast<VykAnimCurve*>(FindAnimationObject(scene, "curve"));
    const int32_t modeBefore = original->GetKeyTangentMode(1, true);
    const std::string newer = PathOf("newer.vyk");
    const std::string older = PathOf("older.vyk");
    ASSERT_TRUE(Export(scene, newer, 1));
    ASSERT_TRUE(Export(scene, older, 1, "VYK201100"));
    // One match is expected because a single curve in the scene has keys; the empty one adds no
    // key version.
    EXPECT_EQ(CountInFile(newer, "KeyVer: 4009"), 1);
    EXPECT_EQ(CountInFile(older, "KeyVer: 4007"), 1);
    EXPECT_EQ(CountInFile(older, "KeyVer: 4009"), 0);
    // The curve in the scene is unchanged, and the write left no copy.
    EXPECT_EQ(original->GetKeyTangentMode(1, true), modeBefore);
    // Guards the premise of the test: both 0x6000 bits are set on key 1 in the scene, so there is
    // a clamp-progressive mode to convert.
    EXPECT_EQ((modeBefore & 0x6000), 0x6000);
    VykScene* read = VykScene::Create(mManager, "read");
    ASSERT_EQ(Import(read, older), 0);
    VykAnimCurve* curve = static_cast<VykAnimCurve*>(FindAnimationObject(read, "curve"));
    ASSERT_NE(curve, nullptr);
    // The mask keeps bits 8 to 14, which include the 0x6000 bits checked above. Equality with the
    // user mode thus fails if a further mode bit in that range is left on the key.
    EXPECT_EQ(curve->GetKeyTangentMode(1, true) & 0x7f00, eVykKeyTangentUser);
    const VykTime time = original->GetKeyTime(1);
    // A user key holds its slopes explicitly, so they must equal what the original curve evaluates
    // to at that time. Otherwise the curve would change shape around key 1.
    EXPECT_FLOAT_EQ(curve->GetKeyLeftDerivative(1), original->EvaluateLeftDerivative(time));
    EXPECT_FLOAT_EQ(curve->GetKeyRightDerivative(1), original->EvaluateRightDerivative(time));
    ExpectSameKeys(original, curve, false);
}

TEST_F(NativeVyk7Animation, StacksOfTheOlderTargetsCarryTheSceneThumbnail)
{
    VykScene* scene = BuildAnimationScene();
    VykDocumentInfo* info = VykDocumentInfo::Create(mManager, "info");
    scene->SetDocumentInfo(info);
    VykThumbnail* thumbnail = VykThumbnail::Create(mManager, "sceneThumbnail");
    thumbnail->SetSize(VykThumbnail::e64x64);
    // The buffer takes its length from the thumbnail, so SetSize has to come first.
    std::vector<uint8_t> pixels(static_cast<size_t>(thumbnail->GetSizeInBytes()), 7);
    thumbnail->SetThumbnailImage(pixels.data());
    info->SetSceneThumbnail(thumbnail);
    const std::string withCopy = PathOf("v201400.vyk");
    const std::string without = PathOf("v201600.vyk");
    ASSERT_TRUE(Export(scene, withCopy, 1, "VYK201400"));
    ASSERT_TRUE(Export(scene, without, 1, "VYK201600"));
    // One in the scene information, one more inside the stack.
    EXPECT_EQ(CountInFile(withCopy, "Thumbnail: "), CountInFile(without, "Thumbnail: ") + 1);
    VykScene* read = VykScene::Create(mManager, "read");
    ASSERT_EQ(Import(read, withCopy), 0);
    // The thumbnail inside the stack must not disturb the reading of the stack's own properties.
    vyk7_test::ExpectSameProperties(FindAnimationObject(scene, "stack"), FindAnimationObject(read, "stack"));
}

// Per object of the scene: its name, class, property names, connection
// counts and, for curves, each key's time, value and tangent mode.
std::vector<std::string> AnimationSnapshot(VykScene* scene)
{
    // Lines follow the connection order of the root, so an added, removed or reordered object
    // changes the result as surely as a renamed one. Property values are not part of a line.
    std::vector<std::string> lines;
    const VykProperty root = scene->GetRootProperty();
    for (int i = 0; i < root.GetSrcObjectCount(); ++i) {
        VykObject* object = root.GetSrcObject(i);
        std::string line = std::string(object->GetName()) + " " + object->GetRuntimeClassId().GetName();
        const VykProperty own = object->GetRootProperty();
        // The number after each property name counts its source connections, which exposes a
        // connection the writer added for its own use and did not undo.
        for (VykProperty p = own.GetFirstDescendent(); p.IsValid(); p = own.GetNextDescendent(p))
            line += " " + std::string(p.GetHierarchicalName().Buffer()) + ":" + std::to_string(p.GetSrcObjectCount());
        line += " src " + std::to_string(own.GetSrcObjectCount()) + " dst " + std::to_string(own.GetDstObjectCount());
        if (object->GetClassId().Is(VykAnimCurve::ClassId)) {
            VykAnimCurve* curve = static_cast<VykAnimCurve*>(object);
            for (int k = 0; k < curve->GetKeyCount(); ++k)
                line += " " + std::to_string(curve->GetKeyTime(k).Get()) + "/" + std::to_string(curve->GetKeyValue(k)) +
                        "/" + std::to_string(curve->GetKeyTangentMode(k, true));
        }
        lines.push_back(line);
    }
    return lines;
}

TEST_F(NativeVyk7Animation, EveryTargetVersionReadsBackAndLeavesTheSceneAsItWas)
{
    for (const char* version : {"VYK201100", "VYK201200", "VYK201300", "VYK201400", "VYK201600", "VYK201800",
                                "VYK201900", "VYK202000"}) {
        SCOPED_TRACE(version);
        VykScene* scene = BuildAnimationScene();
        VykSurfacePhong* phong = VykSurfacePhong::Create(scene, "phong");
        phong->SpecularFactor.Set(0.5);
        VykLayeredTexture* layered = VykLayeredTexture::Create(scene, "layered");
        layered->GetRootProperty().ConnectSrcObject(VykFileTexture::Create(scene, "input"));
        // Blend mode and alpha are addressed by texture index, so the file texture is connected
        // first to give index 0 something to refer to.
        layered->SetTextureBlendMode(0, 3);
        layered->SetTextureAlpha(0, 0.5);
        // Taken once the scene is complete and compared directly after the export, so a difference
        // can come from the write alone.
        const std::vector<std::string> before = AnimationSnapshot(scene);
        const std::string path = PathOf(std::string(version) + ".vyk");
        ASSERT_TRUE(Export(scene, path, 0, version));
        EXPECT_EQ(AnimationSnapshot(scene), before);
        VykScene* read = VykScene::Create(mManager, "read");
        ASSERT_EQ(Import(read, path), 0);
        VykAnimCurve* original = static_cast<VykAnimCurve*>(FindAnimationObject(scene, "curve"));
        VykAnimCurve* curve = static_cast<VykAnimCurve*>(FindAnimationObject(read, "curve"));
        ASSERT_NE(curve, nullptr);
        ExpectSameKeys(original, curve, std::string(version) != "VYK201100");
        vyk7_test::ExpectSameProperties(phong, FindAnimationObject(read, "phong"));
        VykLayeredTexture* copy = static_cast<VykLayeredTexture*>(FindAnimationObject(read, "layered"));
        ASSERT_NE(copy, nullptr);
        // Neither start value is a possible expectation below, so a getter that left its argument
        // untouched would fail the test.
        int mode = -1;
        double alpha = -1.0;
        EXPECT_TRUE(copy->GetTextureBlendMode(0, mode));
        EXPECT_TRUE(copy->GetTextureAlpha(0, alpha));
        EXPECT_EQ(mode, 3);
        // After a trip through the oldest target the alpha reads as 1.0 instead of the 0.5 that
        // was set, while the blend mode survives for each version in the list.
        EXPECT_EQ(alpha, std::string(version) == "VYK201100" ? 1.0 : 0.5);
        scene->Destroy();
        read->Destroy();
    }
}

} // namespace vyk7_animation_test
