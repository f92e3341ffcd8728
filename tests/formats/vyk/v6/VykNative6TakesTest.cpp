// Takes of the VYK 6 layout: the "Takes" section as the writer puts it,
// checked by the tests' own decoder; takes read back with their keys, time
// warps, legacy layers, spans and offsets; and damaged take records.
#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNode.h"
#include "vyksdk/scene/animation/KFCurveNodeDataType.h"
#include "vyksdk/scene/animation/KFCurveTimeWarps.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/formats/vyk/v6/VykNativeReader6.h"
#include "vyksdk/formats/vyk/common/VykPre7Takes.h"
#include "vyksdk/foundation/VykOldFileTicks.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykTakeInfo.h"
#include "vyksdk/scene/document/VykTimeWarpSet.h"

#include "tests/formats/vyk/v7/VykNativeVyk7TestSupport.h"
#include "tests/support/VykBinaryFileDecoder.h"
#include "tests/scene/animation/RandomKeyCurve.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace vyk6_takes_test {

using vyk7_test::NativeVyk7;

// These two numbers are passed to Export as the file format: 3 writes the binary form, which the
// byte decoder reads, and 4 the ASCII form, which the tests search and edit as text.
constexpr int kBinary6 = 3;
constexpr int kAscii6 = 4;
constexpr int64_t kSecond = VykTime::kTicksPerSecond;
constexpr int64_t kFrame = kSecond / 30;

// The time goes to KFCurve::AddKey beside the record, which itself is given just the value and the
// flags. Every call uses the same flags, so keys made here differ by time and value alone.
void AddKey(KFCurve* curve, int64_t time, float value)
{
    KFCurveKeyRecord key;
    key.SetValue(value);
    key.SetFlags(0x4);
    curve->AddKey(VykTime(time), key);
}

// Keys on channel 0 of the property's curve node in layer.
VykAnimCurve* Animate(VykObject* object, const char* property, VykAnimLayer* layer,
                      std::initializer_list<std::pair<int64_t, float>> keys)
{
    // The last argument is true here and false in CurveOf: setting up a scene has to end with a
    // curve node, while looking one up must be able to report that the layer has none.
    VykAnimCurveNode* curveNode = object->FindProperty(property).GetCurveNodeOfLayer(layer, true);
    VykAnimCurve* curve = curveNode->GetCurve(0, 0);
    // An existing curve on channel 0 is reused, so a second call for the same property and layer
    // adds its keys to that curve.
    if (!curve)
        curve = curveNode->CreateCurve(curveNode->GetName(), 0);
    for (const auto& [time, value] : keys)
        AddKey(curve->GetKFCurve(), time, value);
    return curve;
}

// Null objects and null layers are accepted and give null, so the results of FindNodeByName and
// LayerOf can be passed in unchecked. A missing node, take, curve node or curve all end as the
// same null. The named property itself is not checked.
VykAnimCurve* CurveOf(VykObject* object, const char* property, VykAnimLayer* layer)
{
    VykAnimCurveNode* curveNode =
        object && layer ? object->FindProperty(property).GetCurveNodeOfLayer(layer, false) : nullptr;
    return curveNode ? curveNode->GetCurve(0, 0) : nullptr;
}

// Returns null when the scene has no stack of that name, which CurveOf in turn accepts. Index 0 is
// the stack's first layer.
VykAnimLayer* LayerOf(VykScene* scene, const char* take, int index = 0)
{
    VykAnimStack* stack = scene->FindAnimStack(take);
    return stack ? stack->GetLayer(index) : nullptr;
}

// Binary mode keeps the line ends as they are in the file, since callers search for "\n" and
// replace text at byte positions. A file that cannot be opened gives an empty string, so the
// searches that follow end in npos.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, so the file is flushed and closed when the statement ends and can be
// imported right after. Existing content is replaced, which lets a loop write each of its cases to
// the same path.
void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The keys of a curve as (time, value) pairs.
std::vector<std::pair<int64_t, float>> KeysOf(VykAnimCurve* curve)
{
    std::vector<std::pair<int64_t, float>> keys;
    // A null curve gives an empty list instead of a crash. Two missing curves would therefore
    // compare equal, so a test that compares two looked-up curves first asserts that the one read
    // back exists.
    for (int k = 0; curve && k < curve->GetKeyCount(); ++k)
        keys.emplace_back(curve->GetKeyTime(k).Get(), curve->GetKeyValue(k));
    return keys;
}

// Adds the shared scene to the fixture of the version 7 tests, from which the tests here take
// their manager, settings, file paths and the Export and Import helpers.
class Native6Takes : public NativeVyk7
{
protected:
    // Box keyed on T, R and S in the take "Run Fast" (time warp 3), the take
    // "Still" without keys and a "Default" stack.
    VykScene* TakeScene()
    {
        VykScene* scene = VykScene::Create(mManager, "takes");
        VykNode* box = VykNode::Create(scene, "Box");
        scene->GetRootNode()->AddChild(box);
        // Each stack gets one layer, all under the same layer name, so layers are looked up
        // through their stack. Of these three stacks, the tests expect "Default" to be left out of
        // the written file.
        for (const char* name : {"Run Fast", "Still", "Default"}) {
            VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(scene), name);
            stack->AddMember(VykAnimLayer::Create(static_cast<VykObject*>(scene), "BaseLayer"));
        }
        VykAnimLayer* layer = LayerOf(scene, "Run Fast");
        Animate(box, "Lcl Translation", layer, {{0, 1.0f}, {10 * kFrame, 2.0f}, {20 * kFrame, -3.5f}});
        Animate(box, "Lcl Rotation", layer, {{5 * kFrame, 45.0f}, {15 * kFrame, 90.0f}});
        // The key at one second is the latest of the box's keys: translation ends at 20 frames and
        // rotation at 15. The keys' span of the take is therefore 0 to 1 second, which the import
        // offset test relies on.
        Animate(box, "Lcl Scaling", layer, {{0, 1.0f}, {kSecond, 2.5f}});
        // The warp node is built with its curve and keys first and then handed to the set by
        // AdoptWarp. The tests do not destroy it afterwards, unlike the free-standing tree in the
        // legacy layer test.
        KFCurveNode* warp = KFCurveNode::Create("Warp", KFCurveNodeDataType::Find("TimeWarp"), 0, 0);
        warp->SetCurve(KFCurve::Create(), true);
        AddKey(warp->GetCurve(), 0, 0.0f);
        AddKey(warp->GetCurve(), kSecond, 2.0f);
        // The set carries the take's name, which is how it is found again after reading. The
        // number 3 has to come back both as the "TW" value in the file and as the index for
        // GetWarp.
        scene->CreateTimeWarpSet("Run Fast")->AdoptWarp(3, warp);
        // This name is expected in the section's "Current" record and again as the active stack
        // after a read.
        scene->ActiveAnimStackName.Set("Run Fast");
        return scene;
    }
};

// The binary file is decoded level by level without the SDK's reader, so a mistake shared by
// writer and reader cannot hide here. The path runs from "Takes" to the take, its model, the
// "Transform" channel, then T, R and S, and down to the key layout of each X component.
TEST_F(Native6Takes, TheDecoderFindsBannersSpansWarpsAndTransformChannels)
{
    using namespace vyk_binary_file_decoder;
    const std::string path = PathOf("run.vyk");
    VykScene* scene = TakeScene();
    ASSERT_TRUE(Export(scene, path, kBinary6));
    // The spans go to the file only: the scene gets no take record.
    EXPECT_EQ(scene->FindTakeInfo("Run Fast"), nullptr);
    std::ifstream in(path, std::ios::binary);
    const Bytes bytes{std::istreambuf_iterator<char>(in), {}};
    // Returns the first record with that name and, if a value is given, that text value, or null
    // if there is none. The pointer refers into the level passed in, so each level whose records
    // are used later is kept in a named variable.
    const auto find = [&bytes](const Level& level, const char* name, const char* value = nullptr) -> const Record* {
        for (const Record& record : level.records) {
            if (record.name == name && (!value || TextValue(bytes, record) == value))
                return &record;
        }
        return nullptr;
    };
    const Level top = DecodeLevel(bytes, 27, 4);
    const Record* takes = find(top, "Takes");
    ASSERT_NE(takes, nullptr);
    const Level section = DecodeLevel(bytes, takes->children, 4);
    ASSERT_NE(find(section, "Current", "Run Fast"), nullptr);
    std::vector<std::string> written;
    for (const Record& record : section.records) {
        if (record.name == "Take")
            written.push_back(TextValue(bytes, record));
    }
    // Comparing the whole list checks three things at once: "Default" is not written, "Still" is
    // written although it has no keys, and the takes keep the order in which their stacks were
    // created.
    EXPECT_EQ(written, (std::vector<std::string>{"Run Fast", "Still"}));
    const Level take = DecodeLevel(bytes, find(section, "Take", "Run Fast")->children, 4);
    // The space in the take's name becomes an underscore in the file name.
    ASSERT_NE(find(take, "FileName", "Run_Fast.tak"), nullptr);
    // Both spans are the keys' span, in the file's own time unit.
    std::vector<int64_t> spans;
    for (const char* span : {"LocalTime", "ReferenceTime"}) {
        const Record* record = find(take, span);
        ASSERT_NE(record, nullptr) << span;
        const std::vector<Value> values = DecodeValues(bytes, *record);
        ASSERT_EQ(values.size(), 2u) << span;
        // The stored integers are in the old tick unit and are converted before they are compared.
        // Only their order is checked here.
        EXPECT_LT(VykOldFileTicksToTime(values[0].integer), VykOldFileTicksToTime(values[1].integer)) << span;
        spans.push_back(values[0].integer);
        spans.push_back(values[1].integer);
    }
    // The list holds local start, local end, reference start and reference end, so 0 pairs with 2
    // and 1 with 3.
    EXPECT_EQ(spans[0], spans[2]);
    EXPECT_EQ(spans[1], spans[3]);
    const Record* warps = find(take, "TimeWarps");
    ASSERT_NE(warps, nullptr);
    const Level warpLevel = DecodeLevel(bytes, warps->children, 4);
    ASSERT_NE(find(warpLevel, "Version"), nullptr);
    EXPECT_EQ(IntValue(bytes, *find(warpLevel, "Version")), 100);
    ASSERT_NE(find(warpLevel, "TW"), nullptr);
    EXPECT_EQ(IntValue(bytes, *find(warpLevel, "TW")), 3);

    // Binary names keep the class after the name: "Box", "\0\1", "Model".
    const Record* model = nullptr;
    for (const Record& record : take.records) {
        // The length has to be given because the text holds a zero byte, at which a plain literal
        // would end after "Box". It is 3 characters for "Box", 2 separator bytes and 5 for
        // "Model", 10 in all.
        if (record.name == "Model" && TextValue(bytes, record) == std::string("Box\0\1Model", 10))
            model = &record;
    }
    ASSERT_NE(model, nullptr);
    const Level modelLevel = DecodeLevel(bytes, model->children, 4);
    ASSERT_NE(find(modelLevel, "Version"), nullptr);
    const std::vector<Value> version = DecodeValues(bytes, *find(modelLevel, "Version"));
    ASSERT_EQ(version.size(), 1u);
    // The type code is checked before the value: this version is stored as a double, so it is read
    // from the number member, while the warp's version above is an integer.
    EXPECT_EQ(version[0].code, 'D');
    EXPECT_DOUBLE_EQ(version[0].number, 1.1);
    const Record* transform = find(modelLevel, "Channel", "Transform");
    ASSERT_NE(transform, nullptr);
    const Level channels = DecodeLevel(bytes, transform->children, 4);
    std::vector<std::string> names;
    for (const Record& channel : channels.records) {
        names.push_back(TextValue(bytes, channel));
        // The keyed X component carries its keys in layout 4005.
        const Level components = DecodeLevel(bytes, channel.children, 4);
        const Record* x = find(components, "Channel", "X");
        ASSERT_NE(x, nullptr) << names.back();
        const Level curve = DecodeLevel(bytes, x->children, 4);
        ASSERT_NE(find(curve, "KeyVer"), nullptr) << names.back();
        EXPECT_EQ(IntValue(bytes, *find(curve, "KeyVer")), 4005) << names.back();
    }
    // The names were collected in file order, so this also fails on a different order or on a
    // further channel.
    EXPECT_EQ(names, (std::vector<std::string>{"T", "R", "S"}));

    // The ASCII form opens the section and the object groups with banners.
    const std::string asciiPath = PathOf("run.txt.vyk");
    ASSERT_TRUE(Export(TakeScene(), asciiPath, kAscii6));
    const std::string text = ReadText(asciiPath);
    const std::string rule = ";" + std::string(52, '-') + "\n";
    // The position carries over from one title to the next, so each banner has to come after the
    // one before it, not merely somewhere in the file.
    size_t at = 0;
    for (const char* title : {"Takes and animation section", "Models animation", "Generic nodes animation",
                              "Textures animation", "Materials animation", "Constraints animation"}) {
        at = text.find(std::string(";") + title + "\n", at);
        ASSERT_NE(at, std::string::npos) << title;
        const size_t next = text.find('\n', at) + 1;
        // The line under a title has to be the rule: a semicolon, 52 dashes and a line end, 54
        // characters. Leading tabs are skipped because a banner may be indented.
        EXPECT_EQ(text.substr(text.find_first_not_of('\t', next), rule.size()), rule) << title;
    }
}

// Writes the shared scene in each layout and reads it into a new scene, then compares keys, warp,
// spans and the active take with what was exported.
TEST_F(Native6Takes, TakesReadBackWithKeysWarpsAndSpansInBothLayouts)
{
    for (const int format : {kBinary6, kAscii6}) {
        VykScene* scene = TakeScene();
        const std::string path = PathOf("round" + std::to_string(format) + ".vyk");
        ASSERT_TRUE(Export(scene, path, format));
        // The take without keys gets 0 to 1 second in the file (checked
        // below), none in the scene.
        EXPECT_EQ(scene->FindTakeInfo("Still"), nullptr);
        // This warp set is reached without naming a scene, so one left in place by an export or
        // import would still be there for whatever runs next. It is checked after both.
        EXPECT_EQ(KFCurveGetTimeWarpSet(), nullptr);

        VykScene* read = VykScene::Create(mManager, "read");
        // No "Run_Fast.tak" lies beside the file: the take comes from the
        // main file and leaves no error.
        ASSERT_EQ(Import(read, path), 0) << format;
        VykNode* box = read->FindNodeByName("Box");
        ASSERT_NE(box, nullptr);
        VykNode* original = scene->FindNodeByName("Box");
        for (const char* property : {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"}) {
            VykAnimCurve* back = CurveOf(box, property, LayerOf(read, "Run Fast"));
            ASSERT_NE(back, nullptr) << property << " " << format;
            // Times and values are compared exactly, so the conversion to the file's time unit and
            // back may not shift a key by even one tick.
            EXPECT_EQ(KeysOf(back), KeysOf(CurveOf(original, property, LayerOf(scene, "Run Fast"))))
                << property << " " << format;
        }
        VykTimeWarpSet* warps = read->FindTimeWarpSet("Run Fast");
        ASSERT_NE(warps, nullptr);
        KFCurveNode* warp = warps->GetWarp(3);
        ASSERT_NE(warp, nullptr);
        ASSERT_NE(warp->GetCurve(), nullptr);
        ASSERT_EQ(warp->GetCurve()->GetKeyCount(), 2);
        // The second warp key, value 2 at one second, is the one that shows the warp's content was
        // read, as the first has the value 0.
        EXPECT_EQ(warp->GetCurve()->GetKeyValue(1), 2.0f);
        ASSERT_NE(read->FindTakeInfo("Still"), nullptr);
        EXPECT_EQ(read->FindTakeInfo("Still")->localTimeSpan, VykTimeSpan(VykTime(0), VykTime(kSecond)));
        // The file holds no "Default" take, so reading must not make a stack for it.
        EXPECT_EQ(read->FindAnimStack("Default"), nullptr);
        EXPECT_EQ(read->ActiveAnimStackName.GetString(), "Run Fast");
        EXPECT_EQ(KFCurveGetTimeWarpSet(), nullptr);
    }
}

// Runs six seeds in each layout, twelve files in all, and compares the curves by their evaluated
// values, since the stored keys need not match the originals one for one in their settings.
TEST_F(Native6Takes, CurvesMixingAutoAndTcbKeysKeepTheirShape)
{
    // Auto keys made through the API are time independent, which the
    // layout's keys cannot say; a TCB neighbour's segment depends on them.
    random_key_curve::Kinds kinds;
    kinds.modes = {0x100, 0x2100, 0x6100, 0x200, 0x1100};
    kinds.interpolation = eVykKeyCubic;
    kinds.weightedSides = false;
    for (const int format : {kBinary6, kAscii6}) {
        for (uint32_t seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE(testing::Message() << "format " << format << " seed " << seed);
            VykScene* scene = TakeScene();
            VykAnimCurve* curve = CurveOf(scene->FindNodeByName("Box"), "Lcl Translation", LayerOf(scene, "Run Fast"));
            ASSERT_NE(curve, nullptr);
            // The three keys from TakeScene are removed first, so the curve holds random keys
            // only. The rest of the scene stays as it was.
            curve->ClearKeys();
            random_key_curve::AddRandomKeys(*curve->GetKFCurve(), seed, kinds);
            const std::string path = PathOf("shape" + std::to_string(format) + "_" + std::to_string(seed) + ".vyk");
            ASSERT_TRUE(Export(scene, path, format));
            VykScene* read = VykScene::Create(mManager, "read");
            ASSERT_EQ(Import(read, path), 0);
            VykAnimCurve* back = CurveOf(read->FindNodeByName("Box"), "Lcl Translation", LayerOf(read, "Run Fast"));
            ASSERT_NE(back, nullptr);
            // An equal count rules out a reader or writer that keeps the shape by adding keys.
            ASSERT_EQ(back->GetKeyCount(), curve->GetKeyCount());
            const int64_t end = curve->GetKeyTime(curve->GetKeyCount() - 1).Get();
            for (int s = 0; s <= 200; ++s) {
                // Takes 201 samples from time 0 to the last key. Multiplying before dividing keeps
                // the rounding below one tick and makes step 200 land exactly on the last key;
                // step 50 is a quarter of the way.
                const VykTime t(end * s / 200);
                ASSERT_NEAR(back->Evaluate(t), curve->Evaluate(t), 2e-3) << t.GetSecondDouble() << " s";
            }
        }
    }
}

TEST_F(Native6Takes, AStackWithoutLayersIsATakeWithoutChannelsAndUnsetsTheWarps)
{
    VykScene* scene = TakeScene();
    VykAnimStack::Create(static_cast<VykObject*>(scene), "Empty");
    KFCurveNode* warp = KFCurveNode::Create("Warp", KFCurveNodeDataType::Find("TimeWarp"), 0, 0);
    warp->SetCurve(KFCurve::Create(), true);
    AddKey(warp->GetCurve(), 0, 0.0f);
    // The warp set gives the export something to put in place for a take that has no layer to
    // write, so the null check after the export covers this early end of a take as well.
    scene->CreateTimeWarpSet("Empty")->AdoptWarp(1, warp);
    const std::string path = PathOf("empty.vyk");
    EXPECT_TRUE(Export(scene, path, kAscii6));
    EXPECT_EQ(KFCurveGetTimeWarpSet(), nullptr);
    // The take is closed without any channel; the keyed take keeps its own.
    const std::string text = ReadText(path);
    const size_t take = text.find("Take: \"Empty\"");
    ASSERT_NE(take, std::string::npos);
    // A line end, one tab and a brace close a block one level deep, which is the take inside the
    // section. Blocks within the take are indented further and do not match, so the text up to
    // here is the whole take.
    const size_t end = text.find("\n\t}", take);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(text.substr(take, end - take).find("Model:"), std::string::npos);
    // Shows that models do appear in this form elsewhere in the file, so finding none in the empty
    // take means something.
    EXPECT_NE(text.find("Model: \"Model::Box\""), std::string::npos);
}

// A curve node tree with legacy layers is stored by hand as the only channel of an object block,
// and VykReadPre7ObjectChannels then reads that block onto a node whose stack has just one layer.
// The reader itself has to make the missing layers and put each legacy layer's keys into the right
// one.
TEST_F(Native6Takes, LegacyLayersGoIntoTheStacksLayersOfTheirNumber)
{
    // A "Weight" channel with legacy layers 1 and 2, each keyed.
    VykScene* scene = VykScene::Create(mManager, "layers");
    VykNode* node = VykNode::Create(scene, "N");
    scene->GetRootNode()->AddChild(node);
    VykProperty weight =
        VykProperty::CreateOnObject(node, VykGetStandardDataType(VykStandardDataType::Number), "Weight", "");
    weight.ModifyFlag(eVykPropertyAnimatable, true);
    VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(scene), "Take");
    // This is layer 0, for the tree's own curve. Layers 1 and 2 are left out on purpose of the
    // setup, as the read is expected to add them.
    stack->AddMember(VykAnimLayer::Create(static_cast<VykObject*>(scene), "Base"));
    KFCurveNode* tree = KFCurveNode::Create("Weight", KFCurveNodeDataType::Find("Number"), 0, 0);
    tree->SetCurve(KFCurve::Create(), true);
    AddKey(tree->GetCurve(), 0, 1.0f);
    tree->SetLayered(true);
    tree->EnsureLayer(1);
    tree->EnsureLayer(2);
    // Legacy layers are counted from 1. Each gets one key that tells it apart: layer 1 has value
    // 10 at frame 1, layer 2 has value 20 at frame 2.
    for (int32_t k = 1; k <= 2; ++k) {
        KFCurveNode* layer = tree->FindLayer(k);
        ASSERT_NE(layer, nullptr);
        ASSERT_NE(layer->GetCurve(), nullptr);
        AddKey(layer->GetCurve(), k * kFrame, 10.0f * k);
        // A setting of the curve, not of a key, so the check at the end shows that more than the
        // keys reaches the new layers.
        layer->GetCurve()->SetPostExtrapolation(2);
    }
    const std::string path = PathOf("layers.vyk");
    {
        // The inner scope ends the writing status and field object before the same file is opened
        // for reading.
        VykStatus status;
        VykFieldIO io(false, &status);
        VykHeaderInfo info;
        info.fileVersion = 6100;
        ASSERT_TRUE(io.CreateFile(path.c_str(), nullptr, true, false, &info));
        // The block has to be ended before the section is closed, and the section before the file.
        // The reading side below opens the same field and block by name.
        io.BeginWriteField("Object");
        io.BeginWriteBlock();
        tree->Store(io, false, true, true, "Channel", false, 4005);
        io.EndWriteBlockAndField();
        io.CloseSection();
        io.Close();
    }
    // The test owns this tree and frees it before the read, so the curves checked later can only
    // come from the file.
    KFCurveNode::Destroy(tree);

    VykStatus status;
    VykFieldIO io(false, &status);
    ASSERT_TRUE(io.OpenFile(path.c_str()));
    // The main section is opened here only if opening the file has not already made a section
    // current.
    ASSERT_TRUE(io.GetSectionIndex() >= 0 || io.OpenMainSection());
    ASSERT_TRUE(io.BeginReadField("Object") && io.BeginReadBlock());
    VykPre7TakeFormat format;
    format.layout6 = true;
    // Only the base layer is passed in; the layers for numbers 1 and 2 are expected in the stack
    // that holds it.
    VykReadPre7ObjectChannels(io, node, stack->GetLayer(0), format);
    io.EndReadBlock();
    io.EndReadField();

    ASSERT_NE(stack->GetLayer(2), nullptr);
    // Base plus two legacy layers makes three, so index 3 must be empty.
    EXPECT_EQ(stack->GetLayer(3), nullptr);
    EXPECT_EQ(KeysOf(CurveOf(node, "Weight", stack->GetLayer(0))), (std::vector<std::pair<int64_t, float>>{{0, 1.0f}}));
    for (int k = 1; k <= 2; ++k) {
        VykAnimLayer* layer = stack->GetLayer(k);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(std::string(layer->GetName()), "Layer" + std::to_string(k));
        VykAnimCurve* curve = CurveOf(node, "Weight", layer);
        ASSERT_NE(curve, nullptr) << k;
        EXPECT_EQ(KeysOf(curve), (std::vector<std::pair<int64_t, float>>{{k * kFrame, 10.0f * k}})) << k;
        EXPECT_EQ(curve->GetKFCurve()->GetPostExtrapolation(), 2) << k;
    }
}

// Drives the reader directly instead of through Import, because the offset has to be set on the
// take's record after the read options have listed the takes and before the document is read.
TEST_F(Native6Takes, AnImportOffsetOfType1MovesKeysAndTheLocalSpan)
{
    const std::string path = PathOf("offset.vyk");
    ASSERT_TRUE(Export(TakeScene(), path, kBinary6));
    VykStatus status;
    VykNativeReader6 reader(mManager, nullptr, 0, &status);
    reader.SetSettings(mSettings);
    ASSERT_TRUE(reader.FileOpen(path.c_str(), 0));
    ASSERT_TRUE(reader.GetReadOptions(false));
    VykTakeInfo* take = nullptr;
    for (VykTakeInfo* listed : *reader.GetTakeInfo()) {
        if (listed->name == "Run Fast")
            take = listed;
    }
    ASSERT_NE(take, nullptr);
    // The record belongs to the reader's own list, so changing it here changes how ReadDocument
    // treats this take.
    take->importOffsetType = 1;
    take->importOffset = VykTime(10 * kFrame);
    VykScene* read = VykScene::Create(mManager, "read");
    ASSERT_TRUE(reader.ReadDocument(read, nullptr)) << status.GetErrorString();
    reader.FileClose();
    VykAnimCurve* curve = CurveOf(read->FindNodeByName("Box"), "Lcl Translation", LayerOf(read, "Run Fast"));
    // Every key moves by 10 frames and keeps its value: 0, 10 and 20 become 10, 20 and 30.
    EXPECT_EQ(KeysOf(curve),
              (std::vector<std::pair<int64_t, float>>{{10 * kFrame, 1.0f}, {20 * kFrame, 2.0f}, {30 * kFrame, -3.5f}}));
    ASSERT_NE(read->FindTakeInfo("Run Fast"), nullptr);
    // The span moves as a whole: 0 to 1 second becomes 10 frames to 1 second and 10 frames, with
    // its length unchanged.
    EXPECT_EQ(read->FindTakeInfo("Run Fast")->localTimeSpan,
              VykTimeSpan(VykTime(10 * kFrame), VykTime(kSecond + 10 * kFrame)));
}

TEST_F(Native6Takes, DamagedTakeRecordsReadWithoutHarm)
{
    const std::string path = PathOf("damaged.vyk");
    ASSERT_TRUE(Export(TakeScene(), path, kAscii6));
    const std::string original = ReadText(path);
    // A take file outside the file's folder is never opened: the take is read
    // from the main file.
    struct Case
    {
        // In each case one occurrence of "from" is replaced by "to". The code is what Import has
        // to return, and keys is the count expected on the translation curve, 0 also standing for
        // no curve at all.
        const char* what;
        const char* from;
        const char* to;
        int code;
        size_t keys;
    };
    // Each change is made at the last match before the translation curve's key count.
    const Case cases[] = {
        {"take file outside the folder", "Run_Fast.tak", "../x", 0, 3},
        {"key count past the keys", "KeyCount: 3", "KeyCount: 2147483647", 0, 3},
        {"unknown key layout", "KeyVer: 4005", "KeyVer: -4005", 0, 3},
        {"channel without a name", "Channel: \"T\"", "Channel: ", 0, 0},
    };
    for (const Case& c : cases) {
        // Each case starts again from the undamaged text, so the changes do not add up.
        std::string text = original;
        const size_t anchor = text.find("KeyCount: 3");
        ASSERT_NE(anchor, std::string::npos);
        // Only the translation curve has three keys, so the anchor is its count. The backward
        // search may also match at the anchor itself, which is how the key count case changes this
        // curve, while the other cases find the nearest match before it.
        const size_t at = text.rfind(c.from, anchor + std::strlen("KeyCount: 3"));
        ASSERT_NE(at, std::string::npos) << c.what;
        text.replace(at, std::strlen(c.from), c.to);
        const std::string damaged = PathOf("damaged_case.vyk");
        WriteText(damaged, text);
        VykScene* read = VykScene::Create(mManager, "read");
        EXPECT_EQ(Import(read, damaged), c.code) << c.what;
        VykAnimCurve* curve = CurveOf(read->FindNodeByName("Box"), "Lcl Translation", LayerOf(read, "Run Fast"));
        // With the count raised to 2147483647 the curve must still end up with the three keys that
        // are there.
        EXPECT_EQ(curve ? static_cast<size_t>(curve->GetKeyCount()) : 0u, c.keys) << c.what;
    }
}

// The objects of a take are found under the fixed field names and under the
// file type name of any registered class; other fields are passed over.
TEST_F(Native6Takes, ObjectFieldsNamedAfterRegisteredFileTypesAreRead)
{
    const VykClassId rig = mManager->RegisterRuntimeClass("TakeRig_Test", VykObject::ClassId, nullptr, "TakeRig", "Test");
    ASSERT_TRUE(rig.IsValid());
    const std::string path = PathOf("fields.vyk");
    ASSERT_TRUE(Export(TakeScene(), path, kAscii6));
    const std::string original = ReadText(path);
    const size_t take = original.find("Take: \"Run Fast\"");
    ASSERT_NE(take, std::string::npos);
    const std::string field = "Model: \"Model::Box\"";
    // The search starts at the take, so a match for the same object earlier in the file is not
    // taken by mistake.
    const size_t at = original.find(field, take);
    ASSERT_NE(at, std::string::npos);
    const struct {
        const char* name;
        size_t keys;
    } cases[] = {{"Model", 3}, {"GenericObject", 3}, {"Geometry", 3}, {"TakeRig", 3}, {"Unregistered", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = original;
        // Only the field name before the colon changes, as in TakeRig: "Model::Box", so the object
        // is still named as the box. The position stays valid because every case edits a fresh
        // copy.
        text.replace(at, std::strlen("Model"), c.name);
        const std::string changed = PathOf("fields_case.vyk");
        WriteText(changed, text);
        VykScene* read = VykScene::Create(mManager, "read");
        // The unregistered name is no error either: the import succeeds and the box just gets no
        // translation curve, or one without keys.
        ASSERT_EQ(Import(read, changed), 0);
        VykAnimCurve* curve = CurveOf(read->FindNodeByName("Box"), "Lcl Translation", LayerOf(read, "Run Fast"));
        EXPECT_EQ(curve ? static_cast<size_t>(curve->GetKeyCount()) : 0u, c.keys);
    }
    mManager->UnregisterRuntimeClass(rig);
}

} // namespace vyk6_takes_test
