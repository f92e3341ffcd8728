// The animation links of VykProperty: its evaluator, its evaluated value and
// the curve nodes and curves that animate it, layer by layer.
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimEvaluator.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimSources.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykProperty.h"

namespace vyk_property_animation_detail {

// Index 0 of the sources that match the stack class, which is why the static_cast needs no runtime
// check. The scene is dereferenced at once, so a caller must have ruled out null, as ResolveLayer
// does.
VykAnimStack* FirstStack(VykScene* scene)
{
    return static_cast<VykAnimStack*>(
        scene->GetRootProperty().GetSrcObjectByCriteria(VykCriteria::ObjectType(VykAnimStack::ClassId), 0));
}

// The layer the property's curve node is looked up in: the owner when it is
// a layer, else the first layer of stack (of the scene's active stack, or its
// first one, when stack is null and useActive is set).
VykAnimLayer* ResolveLayer(const VykProperty& property, VykAnimStack* stack, bool useActive)
{
    VykObject* owner = property.IsValid() ? property.GetOwner() : nullptr;
    VykScene* scene = owner ? vyk_anim_sources::SceneOf(owner) : nullptr;
    if (!scene)
        return nullptr;
    // An owning layer wins over the stack argument: a property of a layer is looked up in that
    // layer even when the caller named a stack.
    if (owner->IsRuntime(VykAnimLayer::ClassId))
        return static_cast<VykAnimLayer*>(owner);
    if (!stack && useActive)
        stack = scene->GetActiveAnimStack();
    // This step does not depend on useActive: GetCurveNodeOfStack(nullptr) comes here directly and
    // gets the first stack, without the active one being asked for.
    if (!stack)
        stack = FirstStack(scene);
    return stack ? stack->GetLayer(0) : nullptr;
}

} // namespace vyk_property_animation_detail

// The scene's evaluator goes before the manager's default. The default arrives as a plain
// VykObject, so its class is tested before the cast, and an object of another class counts as no
// evaluator.
VykAnimEvaluator* VykProperty::GetAnimationEvaluator() const
{
    VykObject* owner = IsValid() ? GetOwner() : nullptr;
    if (!owner)
        return nullptr;
    VykScene* scene = vyk_anim_sources::SceneOf(owner);
    if (scene && scene->GetAnimationEvaluator())
        return scene->GetAnimationEvaluator();
    VykManager* manager = owner->GetManager();
    VykObject* evaluator = manager ? manager->GetDefaultEvaluator() : nullptr;
    return evaluator && evaluator->IsRuntime(VykAnimEvaluator::ClassId) ? static_cast<VykAnimEvaluator*>(evaluator)
                                                                        : nullptr;
}

VykPropertyValue* VykProperty::Evaluate(const VykTime& time, bool forceEval) const
{
    VykAnimEvaluator* evaluator = GetAnimationEvaluator();
    return evaluator ? evaluator->GetPropertyValue(*this, time, forceEval) : nullptr;
}

VykAnimCurveNode* VykProperty::GetCurveNode(bool create) const
{
    VykAnimLayer* layer = vyk_property_animation_detail::ResolveLayer(*this, nullptr, true);
    return layer ? GetCurveNodeOfLayer(layer, create) : nullptr;
}

VykAnimCurveNode* VykProperty::GetCurveNodeOfStack(VykAnimStack* stack, bool create) const
{
    VykAnimLayer* layer = vyk_property_animation_detail::ResolveLayer(*this, stack, false);
    return layer ? GetCurveNodeOfLayer(layer, create) : nullptr;
}

// The lookup goes through the evaluator, because the link between property and layer is resolved
// there. Without an evaluator nothing is found, and create then goes straight to the layer.
VykAnimCurveNode* VykProperty::GetCurveNodeOfLayer(VykAnimLayer* layer, bool create) const
{
    if (!IsValid() || !layer || !GetOwner())
        return nullptr;
    VykAnimEvaluator* evaluator = GetAnimationEvaluator();
    VykAnimCurveNode* node = evaluator ? evaluator->GetCurveNode(*this, layer) : nullptr;
    if (!node && create)
        node = layer->CreateCurveNode(*this);
    return node;
}

// Asks the layer without looking for an existing node first; GetCurveNodeOfLayer with create set
// is the call that looks before it creates.
VykAnimCurveNode* VykProperty::CreateCurveNode(VykAnimLayer* layer) const
{
    return layer ? layer->CreateCurveNode(*this) : nullptr;
}

VykAnimCurve* VykProperty::GetCurve(VykAnimLayer* layer, const char* nodeName, const char* channelName,
                                    bool create) const
{
    if (!IsValid() || !layer || !nodeName || !*nodeName)
        return nullptr;
    VykAnimCurveNode* node = GetCurveNodeOfLayer(layer, create);
    // GetCurveNodeOfLayer returns null for a property without an owner before it reaches its own
    // creation step, so the layer is asked here as well.
    if (!node && create)
        node = layer->CreateCurveNode(*this);
    if (!node)
        return nullptr;
    // The node may just have been created: with an unknown channel name the result is null, but
    // that node stays.
    const int index = node->GetChannelIndex(channelName);
    if (index < 0)
        return nullptr;
    VykAnimCurve* curve = node->GetCurve(index, 0, nodeName);
    if (!curve && create)
        curve = node->CreateCurveByChannelName(nodeName, channelName);
    return curve;
}

// Both lookups pass create as false, so asking never adds a curve node. A null layer means the one
// GetCurveNode resolves.
bool VykProperty::IsAnimated(VykAnimLayer* layer) const
{
    const VykAnimCurveNode* node = layer ? GetCurveNodeOfLayer(layer, false) : GetCurveNode(false);
    return node && node->IsAnimated(false);
}
