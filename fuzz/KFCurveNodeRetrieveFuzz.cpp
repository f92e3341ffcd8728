// Retrieves legacy curve-node trees from arbitrary input: once with the input
// as a whole in-memory VYK file (binary or ASCII), and once as a recipe that
// writes nested "Channel" and "LayerChannel" fields (names, user names,
// time-warp ids, curves, layer ids and types of any value) before reading them
// back. Every tree read is evaluated with and without candidates in every
// rotation mode, keyed through its candidates, copied and stored again. The
// retrieves of the curve bridge run too: new trees and channels through the
// node handle, and field bodies into the trees of curve nodes whose channels
// hold curve objects, whose layers and time warps are then merged into those
// curves. The input also goes, as text, to the value parser of every channel
// data type.
#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNode.h"
#include "vyksdk/scene/animation/KFCurveNodeDataType.h"
#include "vyksdk/scene/animation/KFCurveSettings.h"
#include "vyksdk/scene/animation/KFCurveTimeWarps.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/animation/bridge/KFCurveNodeHandle.h"
#include "vyksdk/scene/animation/bridge/VykMergeLayerAndTimewarp.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/document/VykStaticInit.h"
#include "vyksdk/scene/document/VykTimeWarpSet.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykManager.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kf_curve_node_retrieve_fuzz {

constexpr int64_t kSecond = VykTime::kTicksPerSecond;
constexpr int kMaxRecipeDepth = 6;
constexpr int kMaxRecipeNodes = 48;

const char* const kNames[] = {"T",     "R",           "S", "X",           "Y",         "Z",        "W",
                              "r",     "",            " ", "Transform",   "Lcl Translation",
                              "X (a)", "Y  (b)",      "Translation",    "Scaling",   "Lcl Rotation"};
constexpr int kNameCount = sizeof kNames / sizeof kNames[0];
const int32_t kFlags[] = {0x2, 0x102, 0x4, 0x2108, 0x408, 0x208, 0x8, 0x1108, 0x6108};

// Reads bytes of the recipe; zeros once it runs out.
class Recipe
{
public:
    Recipe(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    uint8_t Byte() { return mPos < mSize ? mData[mPos++] : 0; }
    int32_t Int()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | Byte();
        return int32_t(v);
    }
    float Float()
    {
        const int32_t bits = Int();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    bool More() const { return mPos < mSize; }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
};

// Three warps, the first two warping each other.
VykTimeWarpSet* WarpSet()
{
    static VykTimeWarpSet* set = [] {
        VykTimeWarpSet* warps = VykTimeWarpSet::Create();
        KFCurveNode* nodes[3];
        for (int i = 0; i < 3; ++i) {
            nodes[i] = KFCurveNode::CreateByTypeName("", "warp", "TimeWarp", 0, 0);
            nodes[i]->SetCurve(KFCurve::Create(), true);
            nodes[i]->GetCurve()->AppendKeyFast(VykTime(0), 0.0f);
            nodes[i]->GetCurve()->AppendKeyFast(VykTime(kSecond), float(i + 1));
            nodes[i]->AddReference();
            warps->SetWarp(i + 1, nodes[i]);
        }
        nodes[0]->SetTimeWarp(nodes[1]);
        nodes[1]->SetTimeWarp(nodes[0]);
        return warps;
    }();
    return set;
}

void WriteCurve(VykFieldIO& io, Recipe& r, bool withColor)
{
    KFCurve* curve = KFCurve::Create();
    curve->SetDefaultValue(r.Float());
    int64_t t = int64_t(int8_t(r.Byte())) * (kSecond / 8);
    for (int k = r.Byte() % 6; k > 0; --k) {
        KFCurveKeyRecord key;
        key.SetValue(r.Float());
        key.SetFlags(uint32_t(kFlags[r.Byte() % (sizeof kFlags / sizeof kFlags[0])]));
        for (int w = 0; w < 2; ++w)
            key.SetDataWord(w, float(int8_t(r.Byte())) / 16.0f);
        curve->AddKey(VykTime(t), key);
        t += 1 + int64_t(r.Byte()) * (kSecond / 16);
    }
    const int versions[] = {4004, 4005, 4007, 4009};
    curve->Store(io, r.Byte() % 4 == 0, withColor, versions[r.Byte() % 4]);
    KFCurve::Destroy(curve);
}

void WriteNode(VykFieldIO& io, Recipe& r, const char* field, int depth, int& budget)
{
    --budget;
    io.BeginWriteField(field);
    io.WriteString(kNames[r.Byte() % kNameCount]);
    io.BeginWriteBlock();
    const uint8_t bits = r.Byte();
    if (bits & 1)
        io.WriteStringField("UserName", kNames[r.Byte() % kNameCount]);
    if (bits & 2)
        io.WriteIntField("TimeWarpID", int(r.Byte() % 5) - 1);
    if (bits & 4)
        WriteCurve(io, r, bits & 8);
    if (bits & 16)
        io.WriteIntField("LayerID", int(int8_t(r.Byte())));
    if (bits & 32)
        io.WriteIntField("LayerType", int(r.Byte() % 7) - 1);
    const int children = depth < kMaxRecipeDepth ? r.Byte() % 5 : 0;
    for (int i = 0; i < children && budget > 0 && r.More(); ++i)
        WriteNode(io, r, "Channel", depth + 1, budget);
    if ((bits & 64) && depth < kMaxRecipeDepth && budget > 0)
        WriteNode(io, r, "LayerChannel", depth + 1, budget);
    io.EndWriteBlock();
    io.EndWriteField();
}

void SetModes(KFCurveNode* node, uint16_t mode)
{
    node->SetQuaternionInterpolation(mode);
    for (int i = 0; i < node->GetCount(); ++i)
        SetModes(node->Get(i), mode);
}

// Evaluation, candidates, key edits, copies and storage of a tree read.
void Exercise(KFCurveNode* node)
{
    const int size = std::max({node->GetValueCount(), node->GetChainRawValueCount(), 4}) + 1;
    std::vector<double> values(size_t(size), 0.0), other(size_t(size), 0.0);
    const VykTime times[] = {VykTime(-kSecond), VykTime(0), VykTime(kSecond / 3), VykTime(2 * kSecond)};
    for (uint16_t mode : {0, 1, 2, 4}) {
        SetModes(node, mode);
        for (const VykTime& t : times) {
            node->Evaluate(values.data(), t);
            node->EvaluateWithCandidates(values.data(), t);
            node->EvaluateLayer(other.data(), t, 1);
            VykQuaternion p0, p1, p2, p3;
            node->GetRotationBezierPoints(t, p0, p1, p2, p3);
        }
    }
    const VykTime at(kSecond / 2);
    node->Evaluate(values.data(), at);
    node->SetCandidate(values.data(), at, 1);
    VykTime candidateTime;
    node->GetLayerCandidate(other.data(), candidateTime, 1);
    node->CandidateKey(nullptr, 1, nullptr, false, 4, 0, 0, true, at);
    node->SetCandidate(values.data(), at, 0);
    node->CandidateKey(nullptr, 0, nullptr, true, 8, 0x100, 0, false, VykTime(INT64_MAX));
    node->GetCandidate(values.data());
    node->KeyRemoveAt(at, nullptr, 0.25);
    node->GetNextKeyTime(VykTime(0), nullptr, true);
    node->GetPreviousKeyTime(at);
    KFCurveNode* copy = node->CopyTimeRangeWithLayers(VykTime(0), VykTime(kSecond));
    copy->Replace(node, VykTime(0), VykTime(kSecond), false, true, VykTime(kSecond / 4));
    KFCurveNode::Destroy(copy);

    VykStatus status;
    VykFieldIO writer(false, &status);
    writer.SetVersion7Mode(true);
    VykHeaderInfo info;
    info.fileVersion = 7400;
    if (writer.CreateMemory(nullptr, 0, nullptr, true, false, &info)) {
        node->Store(writer, false, true, false, "Channel", true, 4005);
        void* block = nullptr;
        int64_t length = 0;
        writer.Close(&block, &length);
        VykFree(block);
    }
}

void RetrieveAll(VykFieldIO& io)
{
    for (bool withColor : {false, true}) {
        io.RewindFields();
        for (int n = 0; n < 4; ++n) {
            KFCurveNode* node = KFCurveNode::RetrieveNew(io, false, withColor);
            if (!node)
                break;
            Exercise(node);
            KFCurveNode::Destroy(node);
        }
    }
    // Into an existing typed tree, creating nothing.
    io.RewindFields();
    KFCurveNode* top = KFCurveNode::CreateByTypeName("Transform", "Transform", "Number", 0, 0);
    top->Add(KFCurveNode::CreateForDataType(KFCurveNodeDataType::Find("Lcl Rotation"), "Lcl Rotation"));
    top->Add(KFCurveNode::CreateForDataType(KFCurveNodeDataType::Find("Lcl Translation"), "Lcl Translation"));
    top->CreateLeafCurves();
    if (top->Retrieve(io, false, false, true))
        Exercise(top);
    KFCurveNode::Destroy(top);
}

// The bridge's handle retrieves: whole trees, then channels into a parent
// and without one.
void RetrieveThroughHandles(VykFieldIO& io, uint8_t choice)
{
    io.RewindFields();
    for (int n = 0; n < 2; ++n) {
        KFCurveNode* node = KFCurveNodeHandle::RetrieveNew(&io).Get();
        if (!node)
            break;
        KFCurveNode::Destroy(node);
    }
    io.RewindFields();
    KFCurveNodeHandle parent = KFCurveNodeHandle::Create("holder");
    for (int n = 0; n < 4; ++n) {
        const KFCurveNodeHandle orphanParent;
        const KFCurveNodeHandle read =
            KFCurveNodeHandle::RetrieveChannel(&io, (choice >> n) & 1 ? parent : orphanParent, (choice >> 4) & 1);
        if (read.IsEmpty())
            break;
        if (read.Get()->GetParent() != parent.Get())
            KFCurveNode::Destroy(read.Get());
    }
    KFCurveNode::Destroy(parent.Get());
}

// Field bodies into the trees of translation, quaternion, Euler rotation,
// four-channel and one-channel curve nodes (curve objects on the channels the input picks),
// then the merge of their layers and warps into the curve objects.
void RetrieveIntoCurveNodes(VykFieldIO& io, VykManager* manager, uint8_t choice, uint8_t channels)
{
    VykScene* scene = VykScene::Create(manager, "scene");
    VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(scene), "take");
    VykAnimLayer* layer = VykAnimLayer::Create(static_cast<VykObject*>(stack), "base");
    VykObject* holder = VykObject::Create(static_cast<VykObject*>(scene), "holder");
    const VykStandardDataType types[] = {VykStandardDataType::LclTranslation, VykStandardDataType::LclQuaternion,
                                         VykStandardDataType::LclRotation, VykStandardDataType::Vector4,
                                         VykStandardDataType::Number};
    io.RewindFields();
    int bit = 0;
    int64_t widest = 0;
    const char* const names[] = {"p0", "p1", "p2", "p3", "p4"};
    for (int p = 0; p < 5; ++p) {
        VykProperty property = VykProperty::CreateOnObject(holder, VykGetStandardDataType(types[p]), names[p]);
        property.ModifyFlag(eVykPropertyAnimatable, true);
        VykAnimCurveNode* node = layer->CreateCurveNode(property);
        if (!node)
            continue;
        for (int c = 0; c < node->GetChannelCount(); ++c, ++bit) {
            if (!((channels >> (bit % 8)) & 1))
                continue;
            VykAnimCurve* curve = node->CreateCurve(node->GetName(), c);
            if (curve)
                curve->GetKFCurve()->AppendKeyFast(VykTime(kSecond * c), float(c));
        }
        KFCurveNodeHandle tree = KFCurveNodeHandle::FromCurveNode(node);
        if (io.BeginReadField("Channel")) {
            io.ReadString();
            tree.RetrieveBody(&io);
            io.EndReadField();
        }
        VykTime start, stop;
        KFCurveNode* legacy = tree.Get();
        (legacy->GetTimeWarp() ? legacy->GetTimeWarp() : legacy)->GetAnimationInterval(start, stop);
        if (stop.Get() > start.Get())
            widest = std::max(widest, int64_t((__int128(stop.Get()) - start.Get()) / 2048));
    }
    // The merge samples each whole key span: the period is widened so that no
    // input asks for more than a few thousand samples.
    KFCurveSetMergePeriod(VykTime(std::max<int64_t>(kSecond / 30, widest)));
    KFCurveSetRotationFilter(int32_t(choice % 3));
    KFCurveSetApplyConstantKeyReducer((choice >> 2) & 1);
    VykMergeLayerAndTimewarp(holder, layer);
    KFCurveSetMergePeriod(VykTime(kSecond / 30));
    scene->Destroy();
}

void ParseEveryType(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), std::min<size_t>(size, 512));
    for (int i = 0; i < KFCurveNodeDataType::GetCount(); ++i) {
        const KFCurveNodeDataType* type = KFCurveNodeDataType::GetAt(i);
        alignas(16) unsigned char value[256] = {};
        type->ParseValues(text.c_str(), value);
        char formatted[64];
        type->FormatValues(formatted, size > 0 ? data[0] % 65 : 0, value);
        type->GetComponentName(size > 1 ? int8_t(data[1]) : 0);
    }
}

} // namespace kf_curve_node_retrieve_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kf_curve_node_retrieve_fuzz;
    // One manager for the whole run (the last one to go releases the key
    // curve module), destroyed at exit before the leak check.
    static VykManager* manager = [] {
        VykRunStaticInit();
        KFCurve::InitModule();
        VykManager* created = VykManager::Create();
        std::atexit([] { manager->Destroy(); });
        return created;
    }();
    KFCurveSetTimeWarpSet(WarpSet());

    ParseEveryType(data, size);

    // The input as a whole file.
    {
        std::vector<uint8_t> copy(data, data + size);
        if (copy.empty())
            copy.push_back(0);
        VykStatus status;
        VykFieldIO io(false, &status);
        io.SetVersion7Mode(true);
        if (io.OpenMemory(copy.data(), size)) {
            RetrieveAll(io);
            RetrieveThroughHandles(io, size > 0 ? data[0] : 0);
            RetrieveIntoCurveNodes(io, manager, size > 1 ? data[1] : 0, size > 2 ? data[2] : 0xff);
        }
    }

    // The input as a recipe of nested channels.
    if (size == 0)
        return 0;
    Recipe recipe(data + 1, size - 1);
    VykStatus status;
    VykFieldIO writer(false, &status);
    writer.SetVersion7Mode(true);
    VykHeaderInfo info;
    info.fileVersion = 7400;
    if (!writer.CreateMemory(nullptr, 0, nullptr, data[0] % 2 == 0, false, &info))
        return 0;
    int budget = kMaxRecipeNodes;
    for (int n = 1 + data[0] / 64; n > 0 && budget > 0; --n)
        WriteNode(writer, recipe, "Channel", 0, budget);
    void* block = nullptr;
    int64_t length = 0;
    writer.Close(&block, &length);
    if (block && length > 0) {
        VykStatus readStatus;
        VykFieldIO reader(false, &readStatus);
        reader.SetVersion7Mode(true);
        if (reader.OpenMemory(block, uint64_t(length))) {
            RetrieveAll(reader);
            RetrieveThroughHandles(reader, data[0]);
            RetrieveIntoCurveNodes(reader, manager, size > 1 ? data[1] : 0, size > 2 ? data[2] : 0xff);
        }
    }
    VykFree(block);
    return 0;
}
