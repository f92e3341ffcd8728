#include "vyksdk/scene/animation/VykAnimCurveNode.h"

#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNode.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveKFCurve.h"
#include "vyksdk/scene/animation/VykAnimEvaluator.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimSources.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/animation/evaluation/VykAnimEvalStampSpan.h"
#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykConcurrentReads.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykGraphStamp.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykPropertySubtreeCopy.h"
#include "vyksdk/kernel/VykSharedPropertyDefinition.h"

#include <cstring>

VYK_OBJECT_IMPLEMENT(VykAnimCurveNode)

namespace vyk_anim_curve_node_detail {

// Whether the node is of this very class with nobody listening to it: its
// property notifications then do nothing, and reads and writes of its
// channels may go straight to the page.
bool IsPlainNode(const VykAnimCurveNode* node)
{
    return vyk_anim_sources::IsPlainObject(const_cast<VykAnimCurveNode*>(node), VykAnimCurveNode::ClassId);
}

// What the curves made on one node's channels in one call share, worked out
// once for all of them.
struct NewCurves {
    VykScene* scene;
    // Creating a curve makes one of the engine class (of this very code),
    // which does nothing on the notices of its links.
    bool engineClass;
    // The node is plain (IsPlainNode).
    bool plainNode;
};

NewCurves NewCurvesOf(const VykAnimCurveNode* node)
{
    return {vyk_anim_sources::SceneOf(node),
            vyk_anim_sources::MakesWith(VykAnimCurve::ClassId, &VykAnimCurveKFCurve::Allocate), IsPlainNode(node)};
}

// The channel's value as a float (0 when it has none); plainNode as
// IsPlainNode gives it for the channel's node.
float ChannelFloat(bool plainNode, const VykProperty& channel)
{
    if (!plainNode)
        return channel.GetFloat();
    float value = 0.0f;
    channel.GetHandle().GetValue(&value, eVykFloat);
    return value;
}

// A new curve in the scene, connected to the channel, starting from the
// value of node's own channel of that name (0 without one).
VykAnimCurve* ConnectNewCurve(const VykAnimCurveNode* node, const NewCurves& making, VykProperty channel,
                              const VykProperty& own)
{
    if (!channel.IsValid() || !making.scene)
        return nullptr;
    VykAnimCurve* curve = static_cast<VykAnimCurve*>(
        vyk_anim_sources::CreateInScene(making.scene, VykAnimCurve::ClassId, "", making.engineClass));
    if (!curve)
        return nullptr;
    // Neither a curve of the engine class nor a plain node does anything on
    // the notices of a link between a curve and a channel.
    const bool ofEngineClass = curve->GetClassId() == VykAnimCurveKFCurve::ClassId;
    VykObject* owner = channel.GetOwner();
    const bool plainOwner =
        owner == node ? making.plainNode : vyk_anim_sources::IsPlainObject(owner, VykAnimCurveNode::ClassId);
    if (ofEngineClass && plainOwner)
        vyk_anim_sources::ConnectQuietly(channel, curve);
    else
        channel.ConnectSrcObject(curve);
    // The engine's own default: the curve's SetDefaultValue would write the channel.
    const float value = own.IsValid() ? ChannelFloat(making.plainNode, own) : 0.0f;
    if (ofEngineClass)
        static_cast<VykAnimCurveKFCurve*>(curve)->SetEngineDefaultValue(value);
    else if (KFCurve* engine = curve->GetKFCurve())
        engine->SetDefaultValue(value);
    return curve;
}

const char* const kVectorNames[] = {"X", "Y", "Z", "W"};
const char* const kMatrixNames[] = {"0", "1", "2", "3", "4", "5", "6", "7",
                                    "8", "9", "A", "B", "C", "D", "E", "F"};

VykCriteria NodeCriteria() { return VykCriteria::ObjectType(VykAnimCurveNode::ClassId); }

// Curve index among the property's curve sources (a channel's curves, in
// connection order); null past them.
VykAnimCurve* CurveSource(const VykProperty& property, int index)
{
    return static_cast<VykAnimCurve*>(vyk_anim_sources::SourceOfClass(property, VykAnimCurve::ClassId, index));
}

int CurveSourceCount(const VykProperty& property)
{
    return vyk_anim_sources::CountSourcesOfClass(property, VykAnimCurve::ClassId);
}

bool IsDataType(const VykProperty& property, VykStandardDataType which)
{
    return property.GetPropertyDataType() == VykGetStandardDataType(which);
}

bool IsDataType(const VykDataType& type, VykStandardDataType which) { return type == VykGetStandardDataType(which); }

// The nodes already on the walk, so that sub curve nodes connected in a cycle
// are visited once instead of forever.
class Visited
{
public:
    // False when the node was seen already; records it otherwise.
    bool Enter(const VykAnimCurveNode* node)
    {
        for (const VykAnimCurveNode* seen : mNodes) {
            if (seen == node)
                return false;
        }
        mNodes.Add(node);
        return true;
    }

private:
    VykArray<const VykAnimCurveNode*> mNodes;
};

// Depth first below the node: each sub curve node is tested before its own
// sub curve nodes.
VykAnimCurveNode* FindSubByMappedName(const VykAnimCurveNode* node, const char* mapped, Visited& visited)
{
    if (!visited.Enter(node))
        return nullptr;
    const int count = node->GetSubCurveNodeCount();
    for (int i = 0; i < count; ++i) {
        VykAnimCurveNode* sub = node->GetSubCurveNode(i);
        if (!sub)
            continue;
        if (std::strcmp(VykAnimCurveNode::MapPropertyName(sub->GetName()), mapped) == 0)
            return sub;
        if (VykAnimCurveNode* found = FindSubByMappedName(sub, mapped, visited))
            return found;
    }
    return nullptr;
}

bool IsAnimatedWalk(const VykAnimCurveNode* node, bool recursive, Visited& visited)
{
    if (!visited.Enter(node))
        return false;
    if (recursive) {
        const int count = node->GetSubCurveNodeCount();
        for (int i = 0; i < count; ++i) {
            if (IsAnimatedWalk(node->GetSubCurveNode(i), true, visited))
                return true;
        }
    }
    const int channels = node->GetChannelCount();
    for (int i = 0; i < channels; ++i) {
        const VykAnimCurve* curve = node->GetCurve(i, 0);
        if (curve && curve->GetKeyCount() > 0)
            return true;
    }
    return false;
}

bool KeyTimeSpanWalk(const VykAnimCurveNode* node, VykTimeSpan& span, Visited& visited)
{
    if (!visited.Enter(node))
        return false;
    bool found = false;
    const int count = node->GetSubCurveNodeCount();
    for (int i = 0; i < count; ++i)
        found = KeyTimeSpanWalk(node->GetSubCurveNode(i), span, visited) || found;
    const int channels = node->GetChannelCount();
    for (int i = 0; i < channels; ++i) {
        const VykAnimCurve* curve = node->GetCurve(i, 0);
        VykTimeSpan curveSpan(VykTime(0), VykTime(0));
        if (curve && curve->GetTimeSpan(curveSpan)) {
            span.Combine(curveSpan, 1);
            found = true;
        }
    }
    return found;
}

// With first set, the curve is connected before the channel's other curves,
// which are disconnected and connected again after it in their order.
bool ConnectToChannel(VykProperty channel, VykAnimCurve* curve, bool first)
{
    if (!curve || !channel.IsValid())
        return false;
    // A curve already on the channel stays there once: a second link would
    // count it twice and outlive one disconnection.
    if (!first)
        return channel.IsConnectedSrcObject(curve) || channel.ConnectSrcObject(curve);
    VykArray<VykObject*> previous;
    while (VykObject* old = CurveSource(channel, 0)) {
        previous.Add(old);
        if (!channel.DisconnectSrcObject(old))
            break;
    }
    const bool connected = channel.ConnectSrcObject(curve);
    for (VykObject* old : previous) {
        if (!channel.IsConnectedSrcObject(old))
            channel.ConnectSrcObject(old);
    }
    return connected;
}

void AppendCurves(const VykAnimCurveNode* node, VykArray<VykAnimCurve*>& curves)
{
    const int channels = node->GetChannelCount();
    for (int i = 0; i < channels; ++i) {
        const int count = node->GetCurveCount(i);
        for (int c = 0; c < count; ++c)
            curves.Add(node->GetCurve(i, c));
    }
}

// The evaluators that may hold results for the property: the one of the
// curve node's scene, the one of the property owner's scene and the
// manager's default evaluator, each once; only those that exist.
int EvaluatorsFor(const VykAnimCurveNode* node, const VykProperty& property, VykAnimEvaluator* (&out)[3])
{
    int count = 0;
    auto add = [&out, &count](VykAnimEvaluator* evaluator) {
        for (int i = 0; i < count; ++i) {
            if (out[i] == evaluator)
                return;
        }
        if (evaluator)
            out[count++] = evaluator;
    };
    const VykScene* scene = node->GetScene();
    add(scene ? scene->GetAnimationEvaluator() : nullptr);
    const VykObject* owner = property.GetOwner();
    const VykScene* ownerScene = owner ? owner->GetScene() : nullptr;
    add(ownerScene ? ownerScene->GetAnimationEvaluator() : nullptr);
    const VykManager* manager = node->GetManager();
    add(manager ? static_cast<VykAnimEvaluator*>(manager->FindDefaultEvaluator()) : nullptr);
    return count;
}

// Drops the property's cached value and curve nodes in the evaluator, and
// the transform state of the node that owns it.
void Forget(VykAnimEvaluator* evaluator, const VykProperty& property)
{
    evaluator->InvalidateProperty(property);
    evaluator->InvalidateOwner(property.GetOwner());
}

// Drops the property in every evaluator that may hold results for it.
void ForgetEverywhere(const VykAnimCurveNode* node, const VykProperty& property)
{
    // Nothing cached anywhere (a scene being built or taken down after a
    // reset): nothing to look up the evaluators for.
    if (!VykAnimEvalState::AnyRecordsHeld())
        return;
    VykAnimEvaluator* evaluators[3] = {};
    const int count = EvaluatorsFor(node, property, evaluators);
    for (int i = 0; i < count; ++i)
        Forget(evaluators[i], property);
}

// Drops every property the node animates: the destinations of its root that
// are properties rather than object roots, read straight from the list.
void ForgetAnimated(const VykAnimCurveNode* node)
{
    const VykPropertyHandle root = node->GetRootProperty().GetHandle();
    const int count = root.GetDstCount();
    for (int i = 0; i < count; ++i) {
        const VykPropertyHandle destination = root.GetDst(i);
        if (destination.GetPage() && destination.GetId() != 0)
            ForgetEverywhere(node, VykProperty(destination));
    }
}

// A connection of the node's root with the property was made or removed.
// When the other end is a layer, the node joined or left it: every property
// the node animates is dropped too, or its cached curve node would outlive
// the membership.
void ForgetOtherEnd(const VykAnimCurveNode* node, const VykProperty& other)
{
    ForgetEverywhere(node, other);
    const VykObject* owner = other.GetOwner();
    if (owner && owner->GetClassId().Is(VykAnimLayer::ClassId))
        ForgetAnimated(node);
}

} // namespace vyk_anim_curve_node_detail

void VykCollectAnimStackCurves(const VykAnimStack* stack, VykArray<VykAnimCurve*>& curves)
{
    curves.Clear();
    if (!stack)
        return;
    const VykCriteria criteria = vyk_anim_curve_node_detail::NodeCriteria();
    const int layers = stack->GetLayerCount();
    for (int l = 0; l < layers; ++l) {
        const VykAnimLayer* layer = stack->GetLayer(l);
        const int nodes = layer ? layer->GetMemberCount(criteria) : 0;
        for (int n = 0; n < nodes; ++n) {
            if (auto* node = static_cast<const VykAnimCurveNode*>(layer->GetMember(criteria, n)))
                vyk_anim_curve_node_detail::AppendCurves(node, curves);
        }
    }
}

void VykCollectObjectAnimCurves(const VykObject* object, const VykAnimStack* stack, VykArray<VykAnimCurve*>& curves)
{
    curves.Clear();
    if (!object || !stack)
        return;
    const VykProperty root = object->GetRootProperty();
    const int layers = stack->GetLayerCount();
    for (int l = 0; l < layers; ++l) {
        const VykAnimLayer* layer = stack->GetLayer(l);
        if (!layer)
            continue;
        for (VykProperty property = root.GetFirstDescendent(); property.IsValid();
             property = root.GetNextDescendent(property)) {
            if (const VykAnimCurveNode* node = vyk_anim_sources::CurveNodeInLayer(property, layer))
                vyk_anim_curve_node_detail::AppendCurves(node, curves);
        }
    }
}

VykAnimCurveNode::VykAnimCurveNode(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykAnimCurveNode::~VykAnimCurveNode()
{
    ClearEvaluationSlots();
    ReleaseKFCurveNode();
}

// ---- Object slots

VykObject& VykAnimCurveNode::Copy(const VykObject& other)
{
    if (!IsSameClassAs(&other))
        return *this;
    VykObject::Copy(other);
    const auto& source = static_cast<const VykAnimCurveNode&>(other);
    mTypedChannelCount = source.mTypedChannelCount;
    mChannelRoot.CopyValue(source.mChannelRoot);
    mQuaternionInterpolation = source.mQuaternionInterpolation;
    return *this;
}

void VykAnimCurveNode::Construct(const VykObject* source)
{
    VykObject::Construct(source);
    mTypedChannelCount = 0;
    mTransformKind = eTransformNone;
    mQuaternionInterpolation = 0;
    ClearEvaluationSlots();
}

void VykAnimCurveNode::DefineProperties(bool forceSet)
{
    VykObject::DefineProperties(forceSet);
    mChannelRoot = VykProperty::DefineOnObject(this, VykGetStandardDataType(VykStandardDataType::Compound), "d",
                                               nullptr, eVykUndefined, forceSet);
    // The label is the class page's: set when that page is filled, it holds
    // for every later instance unless someone changed it since.
    if (forceSet || *mChannelRoot.GetHandle().GetLabel())
        mChannelRoot.SetLabel("");
}

void VykAnimCurveNode::Destruct(bool recursive)
{
    ClearEvaluationSlots();
    ReleaseKFCurveNode();
    // The connections go without notifications: no evaluator may keep this
    // node as the curve node of a property.
    if (!VykIsFastDestroy() && VykAnimEvalState::AnyRecordsHeld() && GetRootProperty().IsValid())
        vyk_anim_curve_node_detail::ForgetAnimated(this);
    VykObject::Destruct(recursive);
}

bool VykAnimCurveNode::ConnectNotify(const VykConnectEvent& event)
{
    // Whichever way a connection of the root was made or removed, what the
    // evaluators cached for the other end is dropped, so that no cache keeps
    // (or misses) a node that now animates it differently. While no
    // evaluator caches anything there is nothing to drop.
    const bool changed =
        event.phase == VykConnectPhase::Connected || event.phase == VykConnectPhase::Disconnected;
    if (changed && event.src && event.dst && !VykIsFastDestroy() && VykAnimEvalState::AnyRecordsHeld()) {
        const VykProperty root = GetRootProperty();
        if (*event.src == root)
            vyk_anim_curve_node_detail::ForgetOtherEnd(this, *event.dst);
        else if (*event.dst == root)
            vyk_anim_curve_node_detail::ForgetOtherEnd(this, *event.src);
    }
    return VykObject::ConnectNotify(event);
}

// ---- Creation and typing

const char* VykAnimCurveNode::MapPropertyName(const char* name)
{
    if (!name)
        return "";
    if (std::strcmp(name, "Lcl Translation") == 0)
        return "T";
    if (std::strcmp(name, "Lcl Rotation") == 0)
        return "R";
    if (std::strcmp(name, "Lcl Scaling") == 0)
        return "S";
    return name;
}

VykAnimCurveNode* VykAnimCurveNode::CreateTypedCurveNode(const VykProperty& property, VykScene* scene)
{
    using namespace vyk_anim_curve_node_detail;
    if (!scene || !property.IsValid() || !scene->GetManager())
        return nullptr;
    const VykDataType type = property.GetPropertyDataType();
    int channels = 1;
    switch (type.GetType()) {
    case eVykDouble2: channels = 2; break;
    case eVykDouble3: channels = 3; break;
    case eVykDouble4: channels = 4; break;
    case eVykDouble4x4: channels = 16; break;
    default: break;
    }
    const char* name = MapPropertyName(property.GetName());
    // A new node of this class acts on the notices of its link to the scene
    // only while an evaluator caches something.
    VykAnimCurveNode* node = static_cast<VykAnimCurveNode*>(vyk_anim_sources::CreateInScene(
        scene, ClassId, name, vyk_anim_sources::MakesWith(ClassId, &Allocate) && !VykAnimEvalState::AnyRecordsHeld()));
    if (!node)
        return nullptr;

    if (IsDataType(type, VykStandardDataType::LclTranslation) || std::strcmp(name, "T") == 0)
        node->mTransformKind = eTransformTranslation;
    else if (IsDataType(type, VykStandardDataType::LclRotation) || std::strcmp(name, "R") == 0)
        node->mTransformKind = eTransformEulerRotation;
    else if (IsDataType(type, VykStandardDataType::LclQuaternion))
        node->mTransformKind = eTransformQuaternionRotation;
    else if (IsDataType(type, VykStandardDataType::LclScaling) || std::strcmp(name, "S") == 0)
        node->mTransformKind = eTransformScaling;
    node->mTypedChannelCount = static_cast<uint8_t>(channels);

    // A new node has no channels yet: no name needs looking up first.
    if (channels == 1) {
        VykProperty channel =
            VykProperty::CreateChild(node->mChannelRoot, type, property.GetName(), "", false);
        channel.ModifyFlag(eVykPropertyAnimatable, true);
        channel.CopyValue(property);
        return node;
    }
    double values[16] = {};
    switch (channels) {
    case 2: {
        const VykDouble2 v = property.GetDouble2();
        for (int i = 0; i < 2; ++i)
            values[i] = v[i];
        break;
    }
    case 3: {
        const VykDouble3 v = property.GetDouble3();
        for (int i = 0; i < 3; ++i)
            values[i] = v[i];
        break;
    }
    case 4: {
        const VykDouble4 v = property.GetDouble4();
        for (int i = 0; i < 4; ++i)
            values[i] = v[i];
        break;
    }
    default: {
        const VykDouble4x4 m = property.GetMatrix();
        for (int i = 0; i < 16; ++i)
            values[i] = m[i / 4][i % 4];
        break;
    }
    }
    const VykDataType& number = VykGetStandardDataType(VykStandardDataType::Number);
    const char* const* names = channels == 16 ? kMatrixNames : kVectorNames;
    // Nothing can listen to a node made just now: its channels are added in
    // one step, without the value notifications the object would ignore. The
    // channels of every such node share their definitions (an edit of one
    // gives that channel its own).
    if (IsPlainNode(node)) {
        VykChildRow rows[16];
        for (int i = 0; i < channels; ++i)
            rows[i] = VykChildRow{names[i], &values[i],
                                  VykClassSharedDefinition(node->GetManager(), ClassId, number, names[i])};
        VykPropertyHandle made[16];
        VykAddChildProperties(node->mChannelRoot.GetHandle(), number, "", eVykPropertyAnimatable, rows, channels,
                              eVykDouble, made);
        return node;
    }
    for (int i = 0; i < channels; ++i) {
        VykProperty channel = VykProperty::CreateChild(node->mChannelRoot, number, names[i], "", false);
        channel.ModifyFlag(eVykPropertyAnimatable, true);
        channel.Set(values[i]);
    }
    return node;
}

void VykAnimCurveNode::SetTransformKindFromProperty(const VykProperty& property)
{
    using namespace vyk_anim_curve_node_detail;
    if (IsDataType(property, VykStandardDataType::LclTranslation))
        mTransformKind = eTransformTranslation;
    else if (IsDataType(property, VykStandardDataType::LclRotation))
        mTransformKind = eTransformEulerRotation;
    else if (IsDataType(property, VykStandardDataType::LclQuaternion))
        mTransformKind = eTransformQuaternionRotation;
    else if (IsDataType(property, VykStandardDataType::LclScaling))
        mTransformKind = eTransformScaling;
    else
        mTransformKind = eTransformNone;
}

bool VykAnimCurveNode::SetQuaternionInterpolation(uint16_t mode)
{
    if (mode > 4)
        return false;
    mQuaternionInterpolation = mode;
    if (mBoundKFCurveNode)
        mBoundKFCurveNode->SetQuaternionInterpolation(mode);
    return true;
}

// ---- Channels

int VykAnimCurveNode::GetChannelCount() const
{
    int count = 0;
    for (VykProperty channel = mChannelRoot.GetChild(); channel.IsValid(); channel = channel.GetSibling())
        ++count;
    return count;
}

VykProperty VykAnimCurveNode::GetChannel(int index) const
{
    if (index < 0)
        index = 0;
    VykProperty channel = mChannelRoot.GetChild();
    for (int i = 0; i < index && channel.IsValid(); ++i)
        channel = channel.GetSibling();
    return channel;
}

VykProperty VykAnimCurveNode::GetChannelByName(const char* name) const
{
    if (!name)
        return GetChannel(0);
    if (!*name)
        return VykProperty();
    return mChannelRoot.Find(name, true);
}

int VykAnimCurveNode::GetChannelIndex(const char* name) const
{
    if (!name || !*name)
        return 0;
    int index = 0;
    for (VykProperty channel = mChannelRoot.GetChild(); channel.IsValid(); channel = channel.GetSibling(), ++index) {
        if (std::strcmp(channel.GetName(), name) == 0)
            return index;
    }
    return -1;
}

const char* VykAnimCurveNode::GetChannelName(int index) const
{
    if (index < 0)
        return "";
    const VykProperty channel = GetChannel(index);
    return channel.IsValid() ? channel.GetName() : "";
}

bool VykAnimCurveNode::SetChannelValue(int index, double value)
{
    VykProperty channel = GetChannel(index);
    if (!channel.IsValid())
        return false;
    return channel.Set(value);
}

double VykAnimCurveNode::GetChannelValue(int index) const
{
    const VykProperty channel = GetChannel(index);
    return channel.IsValid() ? channel.GetDouble() : 0.0;
}

bool VykAnimCurveNode::ResetChannels()
{
    VykProperty channel = GetChannel(mTypedChannelCount);
    while (channel.IsValid()) {
        VykProperty next = channel.GetSibling();
        channel.Destroy();
        channel = next;
    }
    return false;
}

// ---- Curves

bool VykAnimCurveNode::ConnectCurveToChannel(VykAnimCurve* curve, int index, bool first)
{
    return vyk_anim_curve_node_detail::ConnectToChannel(GetChannel(index), curve, first);
}

bool VykAnimCurveNode::ConnectCurveToChannelByName(VykAnimCurve* curve, const char* name, bool first)
{
    return vyk_anim_curve_node_detail::ConnectToChannel(GetChannelByName(name), curve, first);
}

bool VykAnimCurveNode::DisconnectCurveFromChannel(VykAnimCurve* curve, int index)
{
    if (!curve || static_cast<unsigned>(index) >= static_cast<unsigned>(GetChannelCount()))
        return false;
    return GetChannel(index).DisconnectSrcObject(curve);
}

VykAnimCurve* VykAnimCurveNode::CreateCurve(const char* nodeName, int index)
{
    if (!nodeName || !*nodeName)
        return nullptr;
    VykAnimCurveNode* found = FindCurveNode(nodeName);
    if (!found)
        return nullptr;
    const VykProperty own = GetChannel(index);
    return vyk_anim_curve_node_detail::ConnectNewCurve(this, vyk_anim_curve_node_detail::NewCurvesOf(this),
                                                       found == this ? own : found->GetChannel(index), own);
}

VykAnimCurve* VykAnimCurveNode::CreateCurveByChannelName(const char* nodeName, const char* channelName)
{
    if (!nodeName || !*nodeName)
        return nullptr;
    VykAnimCurveNode* found = FindCurveNode(nodeName);
    if (!found)
        return nullptr;
    const VykProperty own = GetChannelByName(channelName);
    return vyk_anim_curve_node_detail::ConnectNewCurve(this, vyk_anim_curve_node_detail::NewCurvesOf(this),
                                                       found == this ? own : found->GetChannelByName(channelName),
                                                       own);
}

int VykAnimCurveNode::CreateChannelCurves(VykAnimCurve** curves, int count)
{
    if (!curves || count <= 0)
        return 0;
    const vyk_anim_curve_node_detail::NewCurves making = vyk_anim_curve_node_detail::NewCurvesOf(this);
    int made = 0;
    for (VykProperty channel = mChannelRoot.GetChild(); making.scene && made < count && channel.IsValid();
         channel = channel.GetSibling()) {
        VykAnimCurve* curve = vyk_anim_curve_node_detail::ConnectNewCurve(this, making, channel, channel);
        if (!curve)
            break;
        curves[made++] = curve;
    }
    return made;
}

int VykAnimCurveNode::GetCurveCount(int index, const char* nodeName) const
{
    const VykProperty channel = FindNodeOrThis(nodeName)->GetChannel(index);
    if (!channel.IsValid())
        return 0;
    return vyk_anim_curve_node_detail::CurveSourceCount(channel);
}

VykAnimCurve* VykAnimCurveNode::GetCurve(int index, int curveIndex, const char* nodeName) const
{
    const VykProperty channel = FindNodeOrThis(nodeName)->GetChannel(index);
    if (!channel.IsValid() || curveIndex < 0)
        return nullptr;
    return vyk_anim_curve_node_detail::CurveSource(channel, curveIndex);
}

// ---- Queries

VykAnimCurveNode* VykAnimCurveNode::FindCurveNode(const char* name)
{
    const char* mapped = MapPropertyName(name);
    if (!*mapped)
        return nullptr;
    if (IsNamed(mapped))
        return this;
    vyk_anim_curve_node_detail::Visited visited;
    return vyk_anim_curve_node_detail::FindSubByMappedName(this, mapped, visited);
}

const VykAnimCurveNode* VykAnimCurveNode::FindNodeOrThis(const char* name) const
{
    const char* mapped = MapPropertyName(name);
    if (!*mapped || IsNamed(mapped))
        return this;
    vyk_anim_curve_node_detail::Visited visited;
    const VykAnimCurveNode* found = vyk_anim_curve_node_detail::FindSubByMappedName(this, mapped, visited);
    return found ? found : this;
}

bool VykAnimCurveNode::IsNamed(const char* mapped) const
{
    // The mapped name starting with this node's name ("Translation" finds "T").
    const char* own = GetName();
    return std::strncmp(mapped, own, std::strlen(own)) == 0 || std::strcmp(MapPropertyName(own), mapped) == 0;
}

int VykAnimCurveNode::GetSubCurveNodeCount() const
{
    return vyk_anim_sources::CountSourcesOfClass(GetRootProperty(), VykAnimCurveNode::ClassId);
}

VykAnimCurveNode* VykAnimCurveNode::GetSubCurveNode(int index) const
{
    return static_cast<VykAnimCurveNode*>(
        vyk_anim_sources::SourceOfClass(GetRootProperty(), VykAnimCurveNode::ClassId, index));
}

bool VykAnimCurveNode::IsAnimated(bool recursive) const
{
    vyk_anim_curve_node_detail::Visited visited;
    return vyk_anim_curve_node_detail::IsAnimatedWalk(this, recursive, visited);
}

bool VykAnimCurveNode::GetKeyTimeSpan(VykTimeSpan& span) const
{
    vyk_anim_curve_node_detail::Visited visited;
    return vyk_anim_curve_node_detail::KeyTimeSpanWalk(this, span, visited);
}

bool VykAnimCurveNode::IsComposite() const
{
    return GetSubCurveNodeCount() > 0 &&
           vyk_anim_curve_node_detail::CurveSourceCount(GetRootProperty()) == 0 &&
           GetChannelCount() == 0;
}

// ---- Evaluation

void VykAnimCurveNode::UpdateEvaluationSlots()
{
    const uint64_t stamp = VykGraphStamp::Get();
    if (mSlotStamp == stamp && mSlotRoot == mChannelRoot.GetHandle())
        return;
    // Readers on several threads keep slots once made: the graph they read
    // does not change, though other managers' changes move the stamp.
    if (mSlotStamp != 0 && mSlotRoot == mChannelRoot.GetHandle() && VykConcurrentReads::Active())
        return;
    // Evaluators joining or leaving their containers touch neither the
    // channels nor their curves: slots made before such moves alone hold.
    if (mSlotRoot == mChannelRoot.GetHandle() && VykAnimEvalStampSpan::Holds(mSlotStamp, stamp)) {
        mSlotStamp = stamp;
        return;
    }
    // Written over the slots held: a stamp moved by changes elsewhere leaves
    // the same channels, and the array keeps its block.
    // A slot written over keeps its hint.
    int count = 0;
    for (VykProperty channel = mChannelRoot.GetChild(); channel.IsValid(); channel = channel.GetSibling(), ++count) {
        VykAnimCurve* curve = vyk_anim_curve_node_detail::CurveSource(channel, 0);
        if (count < mSlots.GetCount()) {
            mSlots[count].channel = channel.GetHandle();
            mSlots[count].curve = curve;
        } else {
            mSlots.Add(EvaluationSlot{channel.GetHandle(), curve, 0});
        }
    }
    while (mSlots.GetCount() > count)
        mSlots.RemoveLast();
    mSlotStamp = stamp;
    mSlotRoot = mChannelRoot.GetHandle();
}

int VykAnimCurveNode::GetEvaluatedChannelCount()
{
    UpdateEvaluationSlots();
    return mSlots.GetCount();
}

void VykAnimCurveNode::Evaluate(double* out, const VykTime& time)
{
    if (!out)
        return;
    UpdateEvaluationSlots();
    const int count = mSlots.GetCount();
    if (mQuaternionInterpolation != 0) {
        EvaluateLegacy(out, time);
        return;
    }
    // Readers on several threads move hints of their own.
    const bool ownHints = VykConcurrentReads::Active();
    EvaluationSlot* slots = mSlots.GetArray();
    for (int i = 0; i < count; ++i) {
        int32_t own = slots[i].hint;
        int32_t* hint = ownHints ? &own : &slots[i].hint;
        if (VykAnimCurve* curve = slots[i].curve)
            out[i] = static_cast<double>(curve->Evaluate(time, hint));
        else
            out[i] = VykProperty(slots[i].channel).GetDouble();
    }
}

bool VykAnimCurveNode::EvaluateChannels(double* out, int capacity, const VykTime& time)
{
    if (!out || capacity < GetEvaluatedChannelCount())
        return false;
    Evaluate(out, time);
    return true;
}

int VykAnimCurveNode::SyncChannelValuesFromCurves()
{
    const int count = GetChannelCount();
    for (int i = 0; i < count; ++i) {
        VykAnimCurve* curve = GetCurve(i, 0);
        const KFCurve* engine = curve ? curve->GetKFCurve() : nullptr;
        if (!engine && mBoundKFCurveNode && mBoundKFCurveNode->Get(i))
            engine = mBoundKFCurveNode->Get(i)->GetCurve();
        if (engine)
            SetChannelValue(i, static_cast<double>(engine->GetDefaultValue()));
    }
    return count;
}

void VykAnimCurveNode::ClearEvaluationSlots()
{
    mSlots.Clear();
    mSlotStamp = 0;
}
