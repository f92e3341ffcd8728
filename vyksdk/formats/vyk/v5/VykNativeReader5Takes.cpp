// The takes of the older layouts as the readers take them: per listed take a
// stack with a layer "Layer0", its channels from the take file beside the
// file or from the take's block, its time warps and its import offset.
#include "vyksdk/formats/vyk/common/VykFieldBlocks.h"
#include "vyksdk/formats/vyk/common/VykNativeOptionPaths.h"
#include "vyksdk/formats/vyk/common/VykPre7Takes.h"
#include "vyksdk/formats/vyk/v5/VykNativeReader5.h"

#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNode.h"
#include "vyksdk/scene/animation/KFCurveTimeWarps.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/animation/bridge/KFCurveNodeHandle.h"
#include "vyksdk/scene/animation/bridge/VykMergeLayerAndTimewarp.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterTimeShiftAndScale.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/nodes/VykCameraSwitcher.h"
#include "vyksdk/scene/nodes/VykConstraint.h"
#include "vyksdk/scene/nodes/VykGenericNode.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykGlobalCameraSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/document/VykTakeInfo.h"
#include "vyksdk/scene/document/VykTimeWarpSet.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykManager.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace vyk_native_reader5_takes_detail {

constexpr const char* kMergeOption = "Import|AdvOptGrp|FileFormat|Vyk|Merge_Layer_and_Timewarp";

// a + b held inside the time range instead of wrapping.
int64_t SaturatedSum(int64_t a, int64_t b)
{
    if (b > 0 && a > std::numeric_limits<int64_t>::max() - b)
        return std::numeric_limits<int64_t>::max();
    if (b < 0 && a < -std::numeric_limits<int64_t>::max() - b)
        return -std::numeric_limits<int64_t>::max();
    return a + b;
}

// The property a stored channel name stands for on the object, then on a
// node's attribute.
VykProperty PropertyOf(VykObject* object, const char* stored)
{
    const char* name = std::strcmp(stored, "T") == 0   ? "Lcl Translation"
                       : std::strcmp(stored, "R") == 0 ? "Lcl Rotation"
                       : std::strcmp(stored, "S") == 0 ? "Lcl Scaling"
                                                       : stored;
    VykProperty property = object->FindProperty(name);
    if (!property.IsValid() && object->GetClassId().Is(VykNode::ClassId)) {
        VykNodeAttribute* attribute = static_cast<VykNode*>(object)->GetNodeAttribute();
        if (attribute)
            property = attribute->FindProperty(name);
    }
    return property;
}

// A curve made on a channel of a curve node while its record is read.
struct MadeCurve
{
    VykAnimCurveNode* node;
    int channel;
    VykAnimCurve* curve;
};

// Drops the curves made for channels whose records held no key: such a
// channel keeps only its static value, as it had when written.
void DropCurvesWithoutKeys(const std::vector<MadeCurve>& made)
{
    for (const MadeCurve& entry : made) {
        if (!entry.curve || entry.curve->GetKeyCount() > 0)
            continue;
        entry.node->DisconnectCurveFromChannel(entry.curve, entry.channel);
        entry.curve->Destroy();
    }
}

// What the channel records of one object are read into.
struct ChannelTarget
{
    VykAnimLayer* layer;
    // The layer's stack for the KF layers k of the VYK 6 form; null: none read.
    VykAnimStack* stack;
    std::vector<VykAnimCurveNode*>& bound;
    // Curves made to receive a channel record, each with its node and channel.
    std::vector<MadeCurve>& made;
};

// The curve object keeps the extrapolations it gives its engine: they are set
// on it from the KF curve (all four read before the first is set, for a
// KF curve that is the object's own engine).
void TakeExtrapolations(VykAnimCurve* curve, const KFCurve& from)
{
    const int32_t preType = from.GetPreExtrapolation();
    const int32_t preCount = from.GetPreExtrapolationCount();
    const int32_t postType = from.GetPostExtrapolation();
    const int32_t postCount = from.GetPostExtrapolationCount();
    curve->SetPreExtrapolation(preType);
    curve->SetPreExtrapolationCount(preCount);
    curve->SetPostExtrapolation(postType);
    curve->SetPostExtrapolationCount(postCount);
}

// One KF channel group onto a curve node: each channel takes the KF
// curve's default, and its keys and extrapolations into its curve, made only
// for a KF curve with keys.
void ImportKFNode(KFCurveNode* group, VykAnimCurveNode* curveNode)
{
    int n = group->GetCount() == 0 ? 1 : group->GetCount();
    if (curveNode->GetChannelCount() == 1 || curveNode->GetChannelCount() < n)
        n = curveNode->GetChannelCount();
    for (int i = 0; i < n; ++i) {
        KFCurveNode* leaf = n == 1 && group->GetCount() == 0 ? group : group->Get(i);
        const KFCurve* from = leaf ? leaf->GetCurve() : nullptr;
        if (!from)
            continue;
        curveNode->SetChannelValue(i, from->GetDefaultValue());
        VykAnimCurve* curve = curveNode->GetCurve(i, 0);
        if (!curve && from->GetKeyCount() > 0)
            curve = curveNode->CreateCurve(curveNode->GetName(), i);
        if (curve && curve->GetKFCurve()) {
            curve->GetKFCurve()->CopyFrom(*from, true);
            TakeExtrapolations(curve, *from);
        }
    }
}

// KF layer k of a channel's tree onto the property's curve node in the
// stack's layer k, made as "Layer" k when the stack lacks it.
void ImportKFLayers(KFCurveNode* tree, const VykProperty& property, VykAnimStack* stack)
{
    VykObject* owner = property.GetOwner();
    VykScene* scene = owner ? owner->GetScene() : nullptr;
    for (int32_t k = 1; stack && k < std::numeric_limits<int32_t>::max(); ++k) {
        KFCurveNode* layerTree = tree->FindLayer(k);
        if (!layerTree)
            break;
        VykAnimLayer* target = stack->GetLayer(k);
        if (!target) {
            VykString name("Layer");
            name += static_cast<int>(k);
            target = scene ? VykAnimLayer::Create(static_cast<VykObject*>(scene), name.Buffer()) : nullptr;
            if (!target)
                break;
            stack->AddMember(target);
        }
        if (VykAnimCurveNode* curveNode = property.GetCurveNodeOfLayer(target, true))
            ImportKFNode(layerTree, curveNode);
    }
}

// Reads the channel record of the field begun onto the property's curve node
// in layer: the record is retrieved into the node's KF tree, whose leaves
// share the engines of the channels' curves.
void ReadPropertyChannel(VykFieldIO& io, const VykProperty& property, ChannelTarget& target)
{
    if (!property.IsValid() || !property.GetFlag(eVykPropertyAnimatable))
        return;
    VykAnimCurveNode* curveNode = property.GetCurveNodeOfLayer(target.layer, true);
    if (!curveNode || curveNode->GetChannelCount() == 0)
        return;
    if (target.stack) {
        // The VYK 6 form: the record into a tree of its own, moved onto the
        // curve node and the stack's further layers.
        KFCurveNode* tree = KFCurveNodeHandle::Create(curveNode->GetName()).Get();
        if (!tree)
            return;
        tree->RetrieveBody(io, false, true, false);
        ImportKFNode(tree, curveNode);
        ImportKFLayers(tree, property, target.stack);
        KFCurveNode::Destroy(tree);
        return;
    }
    for (int c = 0; c < curveNode->GetChannelCount(); ++c) {
        if (!curveNode->GetCurve(c, 0))
            target.made.push_back({curveNode, c, curveNode->CreateCurve(curveNode->GetName(), c)});
    }
    KFCurveNode* tree = curveNode->GetKFCurveNode(false);
    if (!tree)
        return;
    tree->RetrieveBody(io, false, false, false);
    curveNode->SyncChannelValuesFromCurves();
    target.bound.push_back(curveNode);
}

void ReadChannels(VykFieldIO& io, VykObject* object, ChannelTarget& target, int depth)
{
    const int32_t count = io.GetFieldInstanceCount("Channel");
    for (int32_t i = 0; i < count; ++i) {
        if (!io.BeginReadFieldInstance("Channel", i))
            continue;
        const VykString name = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
        if (name == "Transform" && depth == 0) {
            if (io.BeginReadBlock()) {
                ReadChannels(io, object, target, depth + 1);
                io.EndReadBlock();
            }
        } else if (!name.IsEmpty()) {
            ReadPropertyChannel(io, PropertyOf(object, name.Buffer()), target);
        }
        io.EndReadField();
    }
}

// The stack a layer belongs to.
VykAnimStack* StackOf(VykAnimLayer* layer)
{
    const VykCriteria stacks = VykCriteria::ObjectType(VykAnimStack::ClassId);
    return layer ? static_cast<VykAnimStack*>(layer->GetRootProperty().GetDstObjectByCriteria(stacks, 0)) : nullptr;
}

// "LayerNames": the take's layer records and its current layer.
void ReadLayerNames(VykFieldIO& io, VykTakeInfo& take)
{
    VykInFieldBlock(io, "LayerNames", [&] {
        VykForEachFieldInstance(io, "LN", [&] {
            if (io.GetRemainingValueCount() >= 2) {
                const int32_t id = io.ReadInt();
                const VykString name = io.ReadString();
                take.AddLayer(name.Buffer(), id);
            }
        });
        take.currentLayer = io.ReadIntField("CurrentLayer", -1);
    });
}

// The stack's layer of each "LN" record takes its name; a record for the
// next layer after the last makes that layer (a layer without keys still
// has its place and name). Records naming other places are passed over.
void NameStackLayers(VykScene* scene, VykAnimStack* stack, const VykTakeInfo& take)
{
    for (int i = 0; i < take.GetLayerCount(); ++i) {
        const VykTakeLayerInfo* record = take.GetLayer(i);
        if (!record || record->id < 0 || record->name.IsEmpty())
            continue;
        VykAnimLayer* layer = record->id < stack->GetLayerCount() ? stack->GetLayer(record->id) : nullptr;
        if (!layer && record->id == stack->GetLayerCount()) {
            layer = VykAnimLayer::Create(static_cast<VykObject*>(scene), record->name.Buffer());
            if (layer)
                stack->AddMember(layer);
        }
        if (layer)
            layer->SetName(record->name.Buffer());
    }
}

// The take's warps, each a curve of the scene held by a warp node, in the
// scene's warp set of the take; that set is the current one while the take's
// channels are read.
void ReadTimeWarps(VykFieldIO& io, VykScene* scene, const VykTakeInfo& take)
{
    VykTimeWarpSet* warps = scene->CreateTimeWarpSet(take.importName.Buffer());
    if (warps && io.BeginReadField("TimeWarps")) {
        if (io.BeginReadBlock()) {
            io.ReadIntField("Version", 100);
            const int32_t count = io.GetFieldInstanceCount("TW");
            for (int32_t i = 0; i < count; ++i) {
                if (!io.BeginReadFieldInstance("TW", i))
                    continue;
                const int32_t id = io.GetRemainingValueCount() > 0 ? io.ReadInt() : 0;
                if (io.BeginReadBlock()) {
                    if (KFCurveNode* warp = KFCurveNode::RetrieveNew(io, false, false)) {
                        if (warp->GetCurve() && warp->GetCount() == 0)
                            warps->AdoptWarp(id, warp);
                        else
                            KFCurveNode::Destroy(warp);
                    }
                    io.EndReadBlock();
                }
                io.EndReadField();
            }
            io.EndReadBlock();
        }
        io.EndReadField();
    }
    KFCurveSetTimeWarpSet(warps);
}

const char* const kRecords[] = {"Model", "GenericNode", "Texture", "Material", "Constraint"};
// The VYK 6 object fields, in the order they are tried; "GenericNode" is the
// generic nodes' own record name.
const char* const kRecords6[] = {"Model",      "Shader", "Renderer", "Texture", "Material",   "Constraint",
                                 "Video",      "Device", "Instrument", "Set",   "Story Take", "GenericObject",
                                 "GenericNode"};

// The VYK 6 form also takes object fields named after the file type of a
// registered class: those the block holds, in the classes' order.
void AddRegisteredRecords(VykFieldIO& io, VykManager* manager, std::vector<const char*>& records)
{
    if (!manager)
        return;
    for (VykClassId id = manager->GetNextRegisteredClass(VykClassId()); id.IsValid();
         id = manager->GetNextRegisteredClass(id)) {
        const char* fileType = id.GetFileTypeName();
        if (!fileType || !*fileType || io.GetFieldInstanceCount(fileType) == 0)
            continue;
        const auto listed = [fileType](const char* record) { return std::strcmp(record, fileType) == 0; };
        if (std::none_of(records.begin(), records.end(), listed))
            records.push_back(fileType);
    }
}

bool ReadTakeContent(VykNativeReader7Impl& impl, VykFieldIO& io, VykScene* scene, VykTakeInfo& take,
                     const VykPre7TakeObjectFinder& find, const VykPre7TakeFormat& format)
{
    if (format.layout6)
        ReadLayerNames(io, take);
    ReadTimeWarps(io, scene, take);
    VykDocumentInfo* info = scene->GetDocumentInfo();
    if (info && !info->GetSceneThumbnail()) {
        VykFieldIO* own = impl.fieldIO;
        impl.fieldIO = &io;
        if (VykThumbnail* thumbnail = impl.sceneInfoRecords.ReadThumbnail())
            info->SetSceneThumbnail(thumbnail);
        impl.fieldIO = own;
    }
    VykAnimStack* stack = scene->FindAnimStack(take.importName.Buffer());
    VykAnimLayer* layer = stack ? stack->GetLayer(0) : nullptr;
    if (!layer) {
        KFCurveSetTimeWarpSet(nullptr);
        return false;
    }
    const bool merge = impl.GetBoolOption(kMergeOption, false);
    auto records = format.layout6 ? std::vector<const char*>(std::begin(kRecords6), std::end(kRecords6))
                                  : std::vector<const char*>(std::begin(kRecords), std::end(kRecords));
    if (format.layout6)
        AddRegisteredRecords(io, scene->GetManager(), records);
    for (const char* record : records) {
        const int32_t count = io.GetFieldInstanceCount(record);
        for (int32_t i = 0; i < count; ++i) {
            if (!io.BeginReadFieldInstance(record, i))
                continue;
            const VykString stored = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
            VykObject* object = find(record, format.layout6 ? stored.Buffer() : VykStripNamePrefix(stored).Buffer());
            if (object && io.BeginReadBlock()) {
                std::vector<VykAnimCurveNode*> bound;
                std::vector<MadeCurve> made;
                ChannelTarget target{layer, format.layout6 ? stack : nullptr, bound, made};
                ReadChannels(io, object, target, 0);
                io.EndReadBlock();
                const bool mergeable =
                    format.layout6 || (std::strcmp(record, "GenericNode") != 0 && std::strcmp(record, "Constraint") != 0);
                if (merge && mergeable)
                    VykMergeLayerAndTimewarp(object, layer);
                for (VykAnimCurveNode* curveNode : bound)
                    curveNode->ReleaseKFCurveNode();
                DropCurvesWithoutKeys(made);
            }
            io.EndReadField();
        }
    }
    if (format.layout6)
        NameStackLayers(scene, stack, take);
    KFCurveSetTimeWarpSet(nullptr);
    return true;
}

bool RetrieveTake(VykNativeReader7Impl& impl, VykScene* scene, VykTakeInfo& take,
                  const VykPre7TakeObjectFinder& find, const VykPre7TakeFormat& format)
{
    VykFieldIO& io = *impl.fieldIO;
    // The VYK 6 form takes the stack of the take's name when there is one.
    VykAnimStack* stack = format.layout6 ? scene->FindAnimStack(take.name.Buffer()) : nullptr;
    if (!stack)
        stack = VykAnimStack::Create(static_cast<VykObject*>(scene), take.name.Buffer());
    if (!stack)
        return false;
    stack->Reset(&take);
    if (!format.layout6 || !stack->GetLayer(0)) {
        VykAnimLayer* layer = VykAnimLayer::Create(static_cast<VykObject*>(scene), "Layer0");
        if (layer)
            stack->AddMember(layer);
    }
    const int savedCode = impl.status ? impl.status->GetCode() : 0;
    const VykString savedMessage = impl.status ? impl.status->GetErrorString() : "";
    bool read = false;
    VykReadTakeRecordFields(io, [&](VykFieldIO& from) { read = ReadTakeContent(impl, from, scene, take, find, format); });
    if (read)
        VykApplyTakeImportOffset(scene, take);
    // VYK 5 keeps an invalid-file error from before the take; the VYK 6 form
    // any error from before it that the take left clear.
    const bool restore = format.layout6 ? savedCode != 0 && impl.status && impl.status->GetCode() == 0
                                        : savedCode == VykStatus::InvalidFile;
    if (restore && impl.status)
        impl.status->SetCodeMessage(savedCode, "%s", savedMessage.Buffer());
    return read;
}

} // namespace vyk_native_reader5_takes_detail

void VykReadPre7ObjectChannels(VykFieldIO& io, VykObject* object, VykAnimLayer* layer,
                                 const VykPre7TakeFormat& format)
{
    using namespace vyk_native_reader5_takes_detail;
    std::vector<VykAnimCurveNode*> bound;
    std::vector<MadeCurve> made;
    ChannelTarget target{layer, format.layout6 ? StackOf(layer) : nullptr, bound, made};
    ReadChannels(io, object, target, 0);
    for (VykAnimCurveNode* curveNode : bound)
        curveNode->ReleaseKFCurveNode();
    DropCurvesWithoutKeys(made);
}

void VykApplyTakeImportOffset(VykScene* scene, VykTakeInfo& take)
{
    using namespace vyk_native_reader5_takes_detail;
    VykAnimStack* stack = scene->FindAnimStack(take.importName.Buffer());
    if (!stack)
        return;
    int64_t shift = take.importOffset.Get();
    const VykCriteria nodes = VykCriteria::ObjectType(VykNode::ClassId);
    const int nodeCount = scene->GetRootProperty().GetSrcObjectCountByCriteria(nodes);
    if (take.importOffsetType != 1) {
        // The union of the nodes' intervals; the offset alone when none is animated.
        VykTimeSpan span(VykTime(INT64_MAX), VykTime(-INT64_MAX));
        for (int i = 0; i < nodeCount; ++i) {
            auto* node = static_cast<VykNode*>(scene->GetRootProperty().GetSrcObjectByCriteria(nodes, i));
            VykTimeSpan part;
            if (node && node->GetAnimationInterval(part, stack, 0) && part.GetStart() <= part.GetStop())
                span.Combine(part, 1);
        }
        if (span.GetStart() <= span.GetStop())
            shift = SaturatedSum(shift, -span.GetStart().Get());
    }
    if (shift == 0)
        return;
    VykAnimCurveFilterTimeShiftAndScale filter;
    filter.SetShift(VykTime(shift));
    filter.SetScale(1.0);
    for (int i = 0; i < nodeCount; ++i) {
        auto* node = static_cast<VykNode*>(scene->GetRootProperty().GetSrcObjectByCriteria(nodes, i));
        if (node)
            filter.Apply(node, stack, nullptr);
    }
    take.localTimeSpan.Set(VykTime(SaturatedSum(take.localTimeSpan.GetStart().Get(), shift)),
                           VykTime(SaturatedSum(take.localTimeSpan.GetStop().Get(), shift)));
}

bool VykReadPre7Takes(VykNativeReader7Impl& impl, VykScene* scene, const VykPre7TakeObjectFinder& find,
                        const VykPre7TakeFormat& format)
{
    using namespace vyk_native_reader5_takes_detail;
    VykFieldIO& io = *impl.fieldIO;
    bool result = true;
    if (io.BeginReadField("Takes")) {
        if (io.BeginReadBlock()) {
            const int32_t count = io.GetFieldInstanceCount("Take");
            for (int32_t i = 0; i < count; ++i) {
                if (!io.BeginReadFieldInstance("Take", i))
                    continue;
                const VykString name = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
                VykTakeInfo* take = nullptr;
                for (VykTakeInfo* listed : impl.takeInfos) {
                    if (!name.IsEmpty() && listed->name == name) {
                        take = listed;
                        break;
                    }
                }
                if (take && take->select && io.BeginReadBlock()) {
                    if (RetrieveTake(impl, scene, *take, find, format))
                        scene->SetTakeInfo(*take);
                    else
                        result = false;
                    io.EndReadBlock();
                }
                io.EndReadField();
            }
            io.EndReadBlock();
        }
        io.EndReadField();
    }
    const VykString current = impl.GetStringOption(kVykImportVykCurrentTakeName, "");
    if (scene->FindTakeInfo(current.Buffer()))
        scene->ActiveAnimStackName.Set(current.Buffer());
    return result;
}

bool VykNativeReader5::ReadTakes(VykScene* scene)
{
    VykNode* switcherNode = nullptr;
    if (VykCameraSwitcher* switcher = scene->GetGlobalCameraSettings().GetCameraSwitcher())
        switcherNode = switcher->GetNode(0);
    return VykReadPre7Takes(*mImpl, scene, [&](const char* record, const char* name) -> VykObject* {
        const VykString kind(record);
        if (kind == "Model") {
            if (std::strcmp(name, "Camera Switcher") == 0)
                return switcherNode;
            // By the name the file gives, then by the plain name.
            VykString full("Model::");
            full += name;
            for (const std::string& key : {std::string(full.Buffer()), std::string(name)}) {
                const auto found = mObjects.find(key);
                if (found != mObjects.end() && found->second && found->second->GetClassId().Is(VykNode::ClassId))
                    return found->second;
            }
            const auto model = mModels.find(name);
            return model == mModels.end() ? nullptr : model->second;
        }
        if (kind == "GenericNode")
            return scene->GetGenericNode(name);
        if (kind == "Texture") {
            for (int i = 0; i < scene->GetTextureCount(); ++i) {
                VykTexture* texture = scene->GetTexture(i);
                if (texture && texture->GetClassId().Is(VykFileTexture::ClassId) && VykString(texture->GetName()) == name)
                    return texture;
            }
            return nullptr;
        }
        if (kind == "Material") {
            for (int i = 0; i < scene->GetMaterialCount(); ++i) {
                VykSurfaceMaterial* material = scene->GetMaterial(i);
                if (material && VykString(material->GetName()) == name)
                    return material;
            }
            return nullptr;
        }
        const VykCriteria constraints = VykCriteria::ObjectType(VykConstraint::ClassId);
        for (int i = 0; i < scene->GetRootProperty().GetSrcObjectCountByCriteria(constraints); ++i) {
            VykObject* constraint = scene->GetRootProperty().GetSrcObjectByCriteria(constraints, i);
            if (constraint && VykString(constraint->GetName()) == name)
                return constraint;
        }
        return nullptr;
    });
}
