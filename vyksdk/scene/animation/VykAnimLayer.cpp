#include "vyksdk/scene/animation/VykAnimLayer.h"

#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimEvalState.h"
#include "vyksdk/scene/animation/VykAnimSources.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykClassRegistration.h"

VYK_OBJECT_IMPLEMENT(VykAnimLayer)

namespace vyk_anim_layer_detail {

// The highest base type code with its own bypass bit; the code after it
// stands for "every type".
constexpr int32_t kLastBypassType = 23;
constexpr int32_t kAllBypassTypes = 24;
constexpr uint64_t kAllBypassBits = (uint64_t(1) << 24) - 1;

// Whether the object is of the node class itself, not of a class derived
// from it; the class is found by its registered name, as layers sit below
// nodes. The thread keeps the answer while the registry stays as it was:
// classes may be unregistered and registered again, each time as new records.
bool IsPlainNode(const VykObject* object)
{
    thread_local uint64_t foundIn = 0;
    thread_local VykClassId node;
    const uint64_t generation = VykClassRegistration::GetGeneration();
    if (foundIn != generation) {
        node = VykClassRegistration::Find("VykNode");
        foundIn = generation;
    }
    return object && object->GetClassId() == node;
}

constexpr double kDefaultWeight = 100.0;
constexpr bool kOff = false;
constexpr VykDouble3 kDefaultColor(0.8, 0.8, 0.8);
constexpr int32_t kFirstMode = 0;
constexpr uint64_t kNoBypass = 0;

// The layer's properties in definition order, with their defaults.
struct PropertyRow {
    VykProperty VykAnimLayer::*member;
    const char* name;
    VykStandardDataType dataType;
    VykType valueType;
    const void* defaultValue;
};

template <typename T>
constexpr VykType TypeOf(const T&)
{
    return static_cast<VykType>(VykPropertyTypeCode<T>());
}

const PropertyRow kProperties[] = {
    {&VykAnimLayer::Weight, "Weight", VykStandardDataType::Number, TypeOf(kDefaultWeight), &kDefaultWeight},
    {&VykAnimLayer::Mute, "Mute", VykStandardDataType::Bool, TypeOf(kOff), &kOff},
    {&VykAnimLayer::Solo, "Solo", VykStandardDataType::Bool, TypeOf(kOff), &kOff},
    {&VykAnimLayer::Lock, "Lock", VykStandardDataType::Bool, TypeOf(kOff), &kOff},
    {&VykAnimLayer::Color, "Color", VykStandardDataType::Color, TypeOf(kDefaultColor), &kDefaultColor},
    {&VykAnimLayer::BlendMode, "BlendMode", VykStandardDataType::Enum, TypeOf(kFirstMode), &kFirstMode},
    {&VykAnimLayer::RotationAccumulationMode, "RotationAccumulationMode", VykStandardDataType::Enum,
     TypeOf(kFirstMode), &kFirstMode},
    {&VykAnimLayer::ScaleAccumulationMode, "ScaleAccumulationMode", VykStandardDataType::Enum, TypeOf(kFirstMode),
     &kFirstMode},
    {&VykAnimLayer::BlendModeBypass, "BlendModeBypass", VykStandardDataType::ULongLong, TypeOf(kNoBypass),
     &kNoBypass},
};

} // namespace vyk_anim_layer_detail

VykAnimLayer::VykAnimLayer(VykManager* manager, const char* name)
    : VykCollection(manager, name)
{
}

VykAnimLayer::~VykAnimLayer() = default;

void VykAnimLayer::DefineProperties(bool forceSet)
{
    VykCollection::DefineProperties(forceSet);
    for (const vyk_anim_layer_detail::PropertyRow& row : vyk_anim_layer_detail::kProperties) {
        this->*row.member = VykProperty::DefineOnObject(this, VykGetStandardDataType(row.dataType), row.name,
                                                        row.defaultValue, row.valueType, forceSet);
    }
    Weight.ModifyFlag(eVykPropertyAnimatable, true);
}

VykAnimLayer* VykAnimLayer::GetThis()
{
    return this;
}

void VykAnimLayer::Reset()
{
    for (const vyk_anim_layer_detail::PropertyRow& row : vyk_anim_layer_detail::kProperties)
        (this->*row.member).Set(row.defaultValue, row.valueType);
}

void VykAnimLayer::SetBlendModeBypass(int32_t type, bool bypass)
{
    using namespace vyk_anim_layer_detail;
    if (type < 1 || type > kAllBypassTypes)
        return;
    uint64_t mask = BlendModeBypass.GetUInt64();
    if (type == kAllBypassTypes)
        mask = bypass ? kAllBypassBits : 0;
    else if (bypass)
        mask |= uint64_t(1) << type;
    else
        mask &= ~(uint64_t(1) << type);
    BlendModeBypass.Set(mask);
}

bool VykAnimLayer::GetBlendModeBypass(int32_t type) const
{
    using namespace vyk_anim_layer_detail;
    if (type < 1 || type > kLastBypassType)
        return false;
    return (BlendModeBypass.GetUInt64() >> type) & 1;
}

VykAnimCurveNode* VykAnimLayer::CreateCurveNode(VykProperty property)
{
    if (!property.IsValid() || !property.GetFlag(eVykPropertyAnimatable))
        return nullptr;
    VykScene* scene = vyk_anim_sources::SceneOf(this);
    if (!scene)
        return nullptr;
    VykAnimCurveNode* node = VykAnimCurveNode::CreateTypedCurveNode(property, scene);
    if (!node)
        return nullptr;
    // A node made just now, without curves, joins a layer of this very class
    // without notices while no evaluator caches anything: nobody would act.
    const bool quiet =
        vyk_anim_sources::IsPlainObject(node, VykAnimCurveNode::ClassId) && !VykAnimEvalState::AnyRecordsHeld();
    if (quiet && vyk_anim_sources::IsPlainObject(this, VykAnimLayer::ClassId))
        vyk_anim_sources::ConnectQuietly(GetRootProperty(), node);
    else
        GetRootProperty().ConnectSrcObject(node);
    property.ModifyFlag(eVykPropertyAnimated, true);
    // Nor does a node of that very class act on a link of one of its
    // properties other than its root; the new curve node would only join the
    // node's document, where it is already or which it does not change, with
    // no sources to take along.
    if (quiet && vyk_anim_layer_detail::IsPlainNode(property.GetOwner()))
        vyk_anim_sources::ConnectQuietly(property, node);
    else
        property.ConnectSrcObject(node);
    return node;
}
