// Takes of the VYK 5 layout: the "Takes" section as written, takes read back
// with their channels, spans, time warps and offsets, and take files that
// lie beside the file or nowhere else.
#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNode.h"
#include "vyksdk/scene/animation/KFCurveNodeDataType.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/formats/vyk/common/VykPre7Takes.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/document/VykTakeInfo.h"
#include "vyksdk/scene/document/VykTimeWarpSet.h"

#include "tests/formats/vyk/common/VykFieldReadSteps.h"
#include "tests/formats/vyk/v5/VykNative5TestSupport.h"

#include <cmath>
#include <filesystem>
#include <limits>

namespace vyk5_takes_test {

using vyk5_test::Native5;

// Expected times are built from this tick count and compared as exact integers, so a key that is
// off by one tick fails a test.
constexpr int64_t kSecond = VykTime::kTicksPerSecond;

// Seconds are rounded to the nearest tick, not truncated, so a fraction such as 10.0 / 30.0 cannot
// fall one tick short of the 10 * frame that the import offset test expects.
void Key(VykAnimCurve* curve, double seconds, float value)
{
    KFCurveKeyRecord key;
    key.SetValue(value);
    key.SetFlags(0x4);
    curve->GetKFCurve()->AddKey(VykTime(std::llround(seconds * kSecond)), key);
}

// Keys on channel 0 of the property in layer, made as needed.
VykAnimCurve* Animate(VykObject* object, const char* property, VykAnimLayer* layer,
                      std::initializer_list<std::pair<double, float>> keys)
{
    // The true argument lets a missing curve node be made for this layer; CurveOf passes false at
    // the same place because a check must not create what it looks for.
    VykAnimCurveNode* curveNode = object->FindProperty(property).GetCurveNodeOfLayer(layer, true);
    VykAnimCurve* curve = curveNode->GetCurve(0, 0);
    // A curve already on channel 0 is kept and gains the new keys, so a second call for the same
    // property and layer extends the animation rather than replacing it.
    if (!curve)
        curve = curveNode->CreateCurve(curveNode->GetName(), 0);
    for (const auto& [seconds, value] : keys)
        Key(curve, seconds, value);
    return curve;
}

// Looks up the curve on channel 0 without creating anything. A null layer or a missing curve node
// gives null, so the result of Layer can be passed in unchecked and one null check covers a lost
// take, layer or channel. The object is dereferenced once the layer is not null, so it must exist
// by then.
VykAnimCurve* CurveOf(VykObject* object, const char* property, VykAnimLayer* layer)
{
    VykAnimCurveNode* curveNode = layer ? object->FindProperty(property).GetCurveNodeOfLayer(layer, false) : nullptr;
    return curveNode ? curveNode->GetCurve(0, 0) : nullptr;
}

using vyk_field_read::Enter;
using vyk_field_read::Leave;
using vyk_field_read::OpenMain;

// Supplies the scene that most of the tests write, and a layer lookup that works alike on the
// scene as built and on the scene read back.
class Native5Takes : public Native5
{
protected:
    // A scene with the take "Walk cycle 2" (Box's translation keyed at 0 and
    // 1 s), the take "Still" without keys and a "Default" stack.
    VykScene* TakeScene(float first = 1.0f, float second = 2.0f)
    {
        VykScene* scene = VykScene::Create(mManager, "takes");
        VykNode* box = VykNode::Create(scene, "Box");
        scene->GetRootNode()->AddChild(box);
        // Each stack gets one layer, so the lack of keys in "Still" is a matter of content and not
        // of a missing layer. "Default" is there to be left out: the tests expect two takes in the
        // file and no such stack after import.
        for (const char* name : {"Walk cycle 2", "Still", "Default"}) {
            VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(scene), name);
            stack->AddMember(VykAnimLayer::Create(static_cast<VykObject*>(scene), "Layer0"));
        }
        // The two values are parameters so that files of the same structure can be told apart by
        // their keys, which the take file test relies on.
        Animate(box, "Lcl Translation", Layer(scene, "Walk cycle 2"), {{0.0, first}, {1.0, second}});
        scene->ActiveAnimStackName.Set("Walk cycle 2");
        return scene;
    }

    // Gives the first layer of the named take, or null when the scene has no such stack; CurveOf
    // accepts that null.
    static VykAnimLayer* Layer(VykScene* scene, const char* take)
    {
        VykAnimStack* stack = scene->FindAnimStack(take);
        return stack ? stack->GetLayer(0) : nullptr;
    }
};

TEST_F(Native5Takes, TakesNameTheirFilesAndTakeTheirSpansFromTheAnimation)
{
    VykScene* scene = TakeScene();
    const std::string path = PathOf("walk.vyk");
    ASSERT_TRUE(WriteFile(scene, path, 0));
    // The file name is only recorded in the take, with underscores for the spaces of the take's
    // name. The keys stay in the main file and no take file is written.
    EXPECT_FALSE(std::filesystem::exists(PathOf("Walk_cycle_2.tak")));
    // Zero spans are replaced in the file only: the keys' span, and 0 to 1
    // second for the take without keys; the scene gets no take record.
    EXPECT_EQ(scene->FindTakeInfo("Still"), nullptr);
    EXPECT_EQ(scene->FindTakeInfo("Walk cycle 2"), nullptr);
    EXPECT_EQ(scene->FindTakeInfo("Default"), nullptr);

    VykStatus status;
    VykFieldIO io(false, &status);
    ASSERT_TRUE(OpenMain(io, path));
    ASSERT_TRUE(Enter(io, "Takes"));
    EXPECT_STREQ(io.ReadStringField("Current", ""), "Walk cycle 2");
    // The scene holds three stacks, but "Default" is not written as a take.
    ASSERT_EQ(io.GetFieldInstanceCount("Take"), 2);
    ASSERT_TRUE(Enter(io, "Take", 0));
    EXPECT_STREQ(io.ReadStringField("FileName", ""), "Walk_cycle_2.tak");
    EXPECT_EQ(io.ReadTimeSpanField("ReferenceTime"), VykTimeSpan(VykTime(0), VykTime(kSecond)));
    ASSERT_TRUE(Enter(io, "Model", 0));
    EXPECT_DOUBLE_EQ(io.ReadDoubleField("Version", 0.0), 1.1);
    // RetrieveNew reads from the field that is currently entered, so it has to run while the Model
    // block is open. The node it returns belongs to the test, which destroys it after checking the
    // name.
    KFCurveNode* channel = KFCurveNode::RetrieveNew(io, false, false);
    ASSERT_NE(channel, nullptr);
    EXPECT_STREQ(channel->GetName(), "T");
    KFCurveNode::Destroy(channel);
    // One Leave for each Enter above: Model, Take, then Takes.
    Leave(io);
    Leave(io);
    Leave(io);
    const std::string text = ReadAll(path);
    // The materials banner is expected even though this scene has no material, so the banners do
    // not depend on there being channels to write.
    for (const char* banner : {";Takes and animation section", ";Models animation", ";Materials animation"})
        EXPECT_NE(text.find(banner), std::string::npos) << banner;
}

TEST_F(Native5Takes, TakesReadBackWithTheirKeysInBothLayouts)
{
    for (const int fileType : {0, 1}) {
        VykScene* scene = TakeScene();
        // Each layout gets its own file and a fresh scene to read into, so keys from the first
        // pass cannot satisfy the checks of the second.
        const std::string path = PathOf("walk" + std::to_string(fileType) + ".vyk");
        ASSERT_TRUE(WriteFile(scene, path, fileType));
        VykScene* read = VykScene::Create(mManager, "read");
        ASSERT_EQ(Import(read, path), 0);
        VykNode* box = read->FindNodeByName("Box");
        ASSERT_NE(box, nullptr);
        VykAnimCurve* curve = CurveOf(box, "Lcl Translation", Layer(read, "Walk cycle 2"));
        ASSERT_NE(curve, nullptr) << fileType;
        ASSERT_EQ(curve->GetKeyCount(), 2);
        EXPECT_EQ(curve->GetKeyValue(0), 1.0f);
        EXPECT_EQ(curve->GetKeyValue(1), 2.0f);
        EXPECT_EQ(curve->GetKeyTime(1), VykTime(kSecond));
        // The scene that was written had no take record for "Still". The record found here comes
        // from the file, with the 0 to 1 second span that the writer filled in.
        ASSERT_NE(read->FindTakeInfo("Still"), nullptr);
        EXPECT_EQ(read->FindTakeInfo("Still")->localTimeSpan, VykTimeSpan(VykTime(0), VykTime(kSecond)));
        EXPECT_EQ(read->ActiveAnimStackName.GetString(), "Walk cycle 2");
        EXPECT_EQ(read->FindAnimStack("Default"), nullptr);
    }
}

TEST_F(Native5Takes, AStackWithoutLayersIsATakeWithoutChannels)
{
    VykScene* scene = TakeScene();
    // No layer is added, so asking this stack for layer 0 has nothing to return. Both writing and
    // reading must cope with that and still keep the stack.
    VykAnimStack::Create(static_cast<VykObject*>(scene), "Empty");
    const std::string path = PathOf("empty.vyk");
    ASSERT_TRUE(WriteFile(scene, path, 1));
    VykScene* read = VykScene::Create(mManager, "read");
    ASSERT_EQ(Import(read, path), 0);
    ASSERT_NE(read->FindAnimStack("Empty"), nullptr);
    // The empty take must not cost the other take its keys.
    EXPECT_NE(CurveOf(read->FindNodeByName("Box"), "Lcl Translation", Layer(read, "Walk cycle 2")), nullptr);
}

TEST_F(Native5Takes, ShininessKeysAreStoredTimesAHundredFromACopy)
{
    VykScene* scene = VykScene::Create(mManager, "shiny");
    VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(scene), "Take");
    VykAnimLayer* layer = VykAnimLayer::Create(static_cast<VykObject*>(scene), "Layer0");
    stack->AddMember(layer);
    VykSurfacePhong* material = VykSurfacePhong::Create(scene, "Mat");
    VykProperty shininess =
        VykProperty::CreateOnObject(material, VykGetStandardDataType(VykStandardDataType::Number), "Shininess", "");
    // The property is created by hand and made animatable before Animate asks it for a curve node.
    shininess.ModifyFlag(eVykPropertyAnimatable, true);
    VykAnimCurve* curve = Animate(material, "Shininess", layer, {{0.0, 0.3f}});
    const std::string path = PathOf("shiny.vyk");
    ASSERT_TRUE(WriteFile(scene, path, 1));
    // Checked after the write: the factor of a hundred must not leak into the scene's own curve,
    // or a second write would scale the keys again.
    EXPECT_FLOAT_EQ(curve->GetKeyValue(0), 0.3f);

    VykStatus status;
    VykFieldIO io(false, &status);
    ASSERT_TRUE(OpenMain(io, path));
    ASSERT_TRUE(Enter(io, "Takes"));
    ASSERT_TRUE(Enter(io, "Take"));
    ASSERT_TRUE(Enter(io, "Material"));
    KFCurveNode* channel = KFCurveNode::RetrieveNew(io, false, false);
    ASSERT_NE(channel, nullptr);
    EXPECT_STREQ(channel->GetName(), "Shininess");
    ASSERT_NE(channel->GetCurve(), nullptr);
    ASSERT_EQ(channel->GetCurve()->GetKeyCount(), 1);
    // 0.3 in the scene becomes 30 in the file. The comparison allows for float rounding, as 0.3f
    // times 100 need not be exactly 30.
    EXPECT_FLOAT_EQ(channel->GetCurve()->GetKeyValue(0), 30.0f);
    KFCurveNode::Destroy(channel);
}

TEST_F(Native5Takes, TextureAndMaterialChannelsReadBackOntoTheirObjects)
{
    VykScene* scene = VykScene::Create(mManager, "shading");
    VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(scene), "Take");
    VykAnimLayer* layer = VykAnimLayer::Create(static_cast<VykObject*>(scene), "Layer0");
    stack->AddMember(layer);
    VykFileTexture* texture = VykFileTexture::Create(scene, "Tex");
    Animate(texture, "Translation", layer, {{0.0, 0.25f}, {2.0, 0.75f}});
    VykSurfacePhong* material = VykSurfacePhong::Create(scene, "Mat");
    Animate(material, "DiffuseColor", layer, {{1.0, 0.5f}});
    const std::string path = PathOf("channels.vyk");
    const VykPre7TakeFormat format;
    // The channel writer is called directly, without a take or the scene exporter around it, so
    // this test covers just the pair of functions that write and read an object's channels.
    vyk5_test::WriteCrafted(path, 5800, [&](VykFieldIO& io) {
        // Both blocks are called "Object" and carry nothing here to tell them apart but their
        // order. The reading loop relies on it: instance 0 is the texture and instance 1 the
        // material.
        for (VykObject* object : {static_cast<VykObject*>(texture), static_cast<VykObject*>(material)}) {
            io.BeginWriteField("Object");
            io.BeginWriteBlock();
            VykWritePre7ObjectChannels(io, object, layer, format, false);
            io.EndWriteBlockAndField();
        }
    });

    // The target scene has matching objects and a layer but no keys, so whatever curves are found
    // at the end came from the file.
    VykScene* other = VykScene::Create(mManager, "other");
    VykAnimStack* otherStack = VykAnimStack::Create(static_cast<VykObject*>(other), "Take");
    VykAnimLayer* otherLayer = VykAnimLayer::Create(static_cast<VykObject*>(other), "Layer0");
    otherStack->AddMember(otherLayer);
    VykFileTexture* textureBack = VykFileTexture::Create(other, "Tex");
    VykSurfacePhong* materialBack = VykSurfacePhong::Create(other, "Mat");
    VykStatus status;
    VykFieldIO io(false, &status);
    ASSERT_TRUE(OpenMain(io, path));
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(Enter(io, "Object", i));
        VykReadPre7ObjectChannels(io, i == 0 ? static_cast<VykObject*>(textureBack) : materialBack, otherLayer);
        Leave(io);
    }
    VykAnimCurve* translation = CurveOf(textureBack, "Translation", otherLayer);
    ASSERT_NE(translation, nullptr);
    ASSERT_EQ(translation->GetKeyCount(), 2);
    EXPECT_EQ(translation->GetKeyValue(1), 0.75f);
    EXPECT_EQ(translation->GetKeyTime(1), VykTime(2 * kSecond));
    VykAnimCurve* diffuse = CurveOf(materialBack, "DiffuseColor", otherLayer);
    ASSERT_NE(diffuse, nullptr);
    ASSERT_EQ(diffuse->GetKeyCount(), 1);
    EXPECT_EQ(diffuse->GetKeyValue(0), 0.5f);
}

TEST_F(Native5Takes, TimeWarpsOfATakeReadBack)
{
    VykScene* scene = TakeScene();
    // The set is tied to its take by name, and the same name finds it again after import.
    VykTimeWarpSet* warps = scene->CreateTimeWarpSet("Walk cycle 2");
    KFCurveNode* warp = KFCurveNode::Create("Warp", KFCurveNodeDataType::Find("TimeWarp"), 0, 0);
    warp->SetCurve(KFCurve::Create(), true);
    KFCurveKeyRecord key;
    key.SetValue(0.0f);
    warp->GetCurve()->AddKey(VykTime(0), key);
    key.SetValue(2.0f);
    warp->GetCurve()->AddKey(VykTime(kSecond), key);
    // The set takes over the node here, so unlike the channels retrieved in other tests it is not
    // destroyed by this one. The number 7 must survive the round trip, since GetWarp looks it up
    // below.
    ASSERT_TRUE(warps->AdoptWarp(7, warp));
    const std::string path = PathOf("warps.vyk");
    ASSERT_TRUE(WriteFile(scene, path, 1));
    VykScene* read = VykScene::Create(mManager, "read");
    ASSERT_EQ(Import(read, path), 0);
    VykTimeWarpSet* back = read->FindTimeWarpSet("Walk cycle 2");
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetWarpCount(), 1);
    KFCurveNode* warpBack = back->GetWarp(7);
    ASSERT_NE(warpBack, nullptr);
    ASSERT_NE(warpBack->GetCurve(), nullptr);
    ASSERT_EQ(warpBack->GetCurve()->GetKeyCount(), 2);
    EXPECT_EQ(warpBack->GetCurve()->GetKeyValue(1), 2.0f);
}

// The first key's value shows which file was used: 5 comes from a take file, 1 from the main file.
// A take file is placed both beside the main file and one directory up, so a wrongly followed name
// would find something to read.
TEST_F(Native5Takes, TakeFilesAreReadOnlyBesideTheFile)
{
    std::filesystem::create_directories(PathOf("inner"));
    const std::string path = PathOf("inner/walk.vyk");
    ASSERT_TRUE(WriteFile(TakeScene(), path, 0));
    // Kept in memory because each case overwrites the main file; every replacement starts again
    // from the text as first written.
    const std::string original = ReadAll(path);
    // A main file of other keys stands for a take file in both places.
    for (const char* place : {"inner/Walk_cycle_2", "Walk_cycle_2"}) {
        ASSERT_TRUE(WriteFile(TakeScene(5.0f, 6.0f), PathOf(std::string(place) + ".vyk"), 0));
        std::filesystem::rename(PathOf(std::string(place) + ".vyk"), PathOf(std::string(place) + ".tak"));
    }
    struct Case
    {
        const char* fileName;
        float firstKey;
    };
    // Only the bare name is followed. The third name, resolved on paper from the main file's
    // directory, leads back to the file beside it, yet the main file's keys are still expected: a
    // name with a directory part is not used. The null entry stands for an absolute path, which is
    // known only at run time.
    const Case cases[] = {{"Walk_cycle_2.tak", 5.0f},
                          {"../Walk_cycle_2.tak", 1.0f},
                          {"inner/../Walk_cycle_2.tak", 1.0f},
                          {nullptr, 1.0f}};
    for (const Case& c : cases) {
        std::string text = original;
        const std::string absolute = PathOf("Walk_cycle_2.tak");
        const std::string name = c.fileName ? c.fileName : absolute;
        // Replaces the first occurrence only. The name must be present, as replace throws when
        // find returns npos.
        text.replace(text.find("Walk_cycle_2.tak"), std::strlen("Walk_cycle_2.tak"), name);
        MakeFile("inner/walk.vyk", text);
        VykScene* read = VykScene::Create(mManager, "read");
        // A take file name that is not followed is no import error; the keys stored in the main
        // file are used instead.
        ASSERT_EQ(Import(read, path), 0) << name;
        VykAnimCurve* curve = CurveOf(read->FindNodeByName("Box"), "Lcl Translation", Layer(read, "Walk cycle 2"));
        ASSERT_NE(curve, nullptr) << name;
        ASSERT_GT(curve->GetKeyCount(), 0) << name;
        EXPECT_EQ(curve->GetKeyValue(0), c.firstKey) << name;
    }
}

TEST_F(Native5Takes, ImportOffsetsMoveKeysAndSpansWithoutOverflow)
{
    const int64_t frame = kSecond / 30;
    struct Case
    {
        int32_t type;
        int64_t offset;
        bool animated;
        // Used only when the case is animated, since otherwise there is no curve to check.
        int64_t firstKey;
        int64_t spanStart;
    };
    // The keys start at frames 10 and 20 and the span at 0. In the second case the shift is 5 - 10
    // = -5 frames, so the first key lands on 5 and the span starts at -5. In the last case 10
    // frames plus the largest offset would overflow, so the key stays at 10, while the span's
    // start of 0 can take the whole offset.
    const Case cases[] = {
        {1, 10 * frame, true, 20 * frame, 10 * frame},   // the offset itself
        {0, 5 * frame, true, 5 * frame, -5 * frame},     // the offset less the keys' start
        {0, 5 * frame, false, 0, 5 * frame},             // nothing animated: the offset alone
        {1, std::numeric_limits<int64_t>::max(), true, 10 * frame, std::numeric_limits<int64_t>::max()},
    };
    for (const Case& c : cases) {
        VykScene* scene = VykScene::Create(mManager, "offset");
        VykNode* box = VykNode::Create(scene, "Box");
        scene->GetRootNode()->AddChild(box);
        VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(scene), "T");
        VykAnimLayer* layer = VykAnimLayer::Create(static_cast<VykObject*>(scene), "Layer0");
        stack->AddMember(layer);
        VykAnimCurve* curve = nullptr;
        if (c.animated)
            curve = Animate(box, "Lcl Translation", layer, {{10.0 / 30.0, 1.0f}, {20.0 / 30.0, 2.0f}});
        VykTakeInfo take;
        // The take is a loose record that is never added to the scene; its name matches the stack
        // "T" whose curve is to move.
        take.name = take.importName = "T";
        take.importOffsetType = c.type;
        take.importOffset = VykTime(c.offset);
        // Changes both sides in place: the span in the record passed in and the key times in the
        // scene.
        VykApplyTakeImportOffset(scene, take);
        EXPECT_EQ(take.localTimeSpan.GetStart(), VykTime(c.spanStart)) << c.type << " " << c.offset;
        if (curve) {
            EXPECT_EQ(curve->GetKeyTime(0), VykTime(c.firstKey)) << c.type << " " << c.offset;
        }
    }
}

} // namespace vyk5_takes_test
